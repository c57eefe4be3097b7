// Small generated switching circuits (diodes, switches, thyristors, coupled inductors, pulse
// and sine sources, resistors, capacitors), each run on the dense way, on the sparse way and on
// the sparse way with every factorisation made afresh: where the dense way solves, the other
// two solve as well, to the same points and the same values within rounding. The first row is
// a stored document whose diodes stand at zero current and zero volts.

#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace calc_switching_diff_test {
namespace {

// The document of one seed. The draws are the generator's raw numbers, the same on every
// standard library.
class CCircuitMaker {
public:
    explicit CCircuitMaker(std::uint32_t seed) : rng_(seed) {}

    std::string Document() {
        const int nets = 4 + Pick(3);
        const double period = Choose({1e-5, 2e-5, 5e-5});
        const double amplitude = Choose({2.0, 5.0, 10.0});
        // The source, then a chain of resistors so that every net is reached, and a large
        // resistor from every net to ground.
        const bool sine = Pick(2) == 0;
        std::ostringstream source;
        std::ostringstream signal;
        source << "model=\"" << (sine ? "Sin" : "Pulse") << "\" v=\"" << amplitude << "\"";
        signal << "          <Signal u0=\"" << (sine ? 0.0 : -amplitude) << "\" u1=\"" << amplitude
               << "\" p=\"" << period << "\" w=\"" << period / 2
               << "\" cw=\"0\" s=\"0\" r=\"0\" f=\"0\" d=\"0\" dec=\"0\" ph=\"0\" "
                  "list=\"0%2c0\" function=\"0\" file=\"\" trace=\"\" c=\"0\" type=\"0\" "
                  "f0=\"100\" f1=\"10e+3\" />\n";
        Add("V_V", "V", {0, 1}, source.str(), false, signal.str());
        for (int net = 2; net <= nets; net++)
            Resistor(net, 1 + Pick(net - 1), Choose({1.0, 10.0, 100.0, 470.0}));
        for (int net = 1; net <= nets; net++)
            Resistor(net, 0, 1e5);
        const int parts = 5 + Pick(5);
        for (int p = 0; p < parts; p++) {
            const int a = Pick(nets + 1);
            int b = Pick(nets + 1);
            if (b == a) b = (a + 1) % (nets + 1);
            const int c = Pick(nets + 1);
            int d = Pick(nets + 1);
            if (d == c) d = (c + 1) % (nets + 1);
            std::ostringstream params;
            switch (Pick(6)) {
            case 0:
                Resistor(a, b, Choose({1.0, 4.7, 47.0, 1000.0}));
                break;
            case 1:
                params << "model=\"C\" c=\"" << Choose({1e-9, 1e-8, 1e-7, 4.7e-6}) << "\"";
                Add("C_C", "C", {a, b}, params.str(), true);
                break;
            case 2:
                params << "model=\"Diode\" vd=\"" << Choose({0.0, 0.0, 0.7}) << "\"";
                Add("D_D", "D", {a, b}, params.str(), true);
                break;
            case 3:
                // A periodic switch, with a resistor beside it.
                params << "model=\"Pulse\" a=\"1\" p=\"" << period * Choose({1.0, 2.0, 0.5})
                       << "\" w=\"" << period / Choose({2.0, 4.0}) << "\" cw=\"0\" d=\""
                       << period / Choose({3.0, 5.0}) << "\" list=\"0%2c0\" file=\"\" c=\"0\"";
                Add("S_S", "S", {a, b}, params.str(), false);
                Resistor(a, b, 1e4);
                break;
            case 4:
                // Cathode, anode, and the gate driven from the source.
                params << "model=\"Thyristor\" vd=\"0.7\" thr=\"" << amplitude / 2 << "\" hold=\""
                       << Choose({1e-4, 1e-2}) << "\"";
                Add("D_VCT", "T", {a, b, 0, 1}, params.str(), false);
                break;
            default:
                // Two coupled coils, each with a resistor beside it.
                params << "model=\"L\" l1=\"" << Choose({1e-5, 1e-4}) << "\" l2=\""
                       << Choose({1e-5, 1e-4}) << "\" k12=\"" << Choose({0.5, 0.9}) << "\"";
                Add("L_CL", "L", {a, b, c, d}, params.str(), false);
                Resistor(a, b, 100);
                Resistor(c, d, 100);
                break;
            }
        }
        std::ostringstream doc;
        doc << "<?xml version=\"1.0\"?>\n<KX9>\n"
            << "  <Version ver=\"3\" rev=\"12\" core=\"59\" build=\"0\" date=\"08/21/2022\" />\n"
            << "  <Doc>\n    <Cir>\n      <Cmps>\n"
            << cmps_.str() << "      </Cmps>\n    </Cir>\n    <Tran>\n      <Traces>\n"
            << traces_.str() << "      </Traces>\n"
            << "      <Settings start=\"0\" screen=\"" << 4 * period << "\" step=\"" << period / 40
            << "\" />\n    </Tran>\n"
            << "    <Advanced to=\"100\" />\n  </Doc>\n</KX9>\n";
        return doc.str();
    }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    double Choose(std::initializer_list<double> values) {
        return values.begin()[Pick(static_cast<int>(values.size()))];
    }

    void Resistor(int a, int b, double r) {
        std::ostringstream params;
        params << "model=\"R\" r=\"" << r << "\"";
        Add("R_R", "R", {a, b}, params.str(), true);
    }

    // A component of its own id and name, with its child elements; traced: its voltage and
    // current are traces.
    void Add(const char* type, const char* letter, std::vector<int> nets, const std::string& params,
             bool traced, const std::string& children = {}) {
        const int id = ++ids_;
        const std::string name = letter + std::to_string(id);
        cmps_ << "        <Cmp type=\"" << type << "\" id=\"" << id << "\" name=\"" << name
              << "\" descr=\"\" view=\"0\"";
        for (std::size_t i = 0; i < nets.size(); i++)
            cmps_ << " node" << i << "=\"" << nets[i] << "\"";
        cmps_ << " " << params;
        if (children.empty())
            cmps_ << " />\n";
        else
            cmps_ << ">\n" << children << "        </Cmp>\n";
        if (!traced) return;
        for (const char* kind : {"V", "I"})
            traces_ << "        <Trace id=\"" << id << "\" expr=\"" << kind << "(" << name
                    << ")\" name=\"\" type=\"" << kind
                    << "\" mode=\"analog\" bus_format=\"dec\" />\n";
    }

    std::mt19937 rng_;
    int ids_ = 0;
    std::ostringstream cmps_;
    std::ostringstream traces_;
};

// warm: with the factors kept in their pivot order and the switching searches going on from
// where earlier ones settled or guessing ahead along a closing chain; cold: without any.
kx9test::RunResult RunWay(const std::string& path, int solve_path, bool warm) {
    kx9test::RunOptions options;
    options.solve_path = solve_path;
    options.sparse_refactor = warm;
    options.remember_transitions = warm;
    options.guess_ahead = warm;
    return kx9test::RunDocument(path, options);
}

// The table with every missing value (a point the store merged with the one before, its
// value unchanged) filled with the value before it.
std::vector<std::vector<double>> Held(std::vector<std::vector<double>> rows) {
    for (std::size_t r = 1; r < rows.size(); r++)
        for (std::size_t c = 0; c < rows[r].size() && c < rows[r - 1].size(); c++)
            if (std::isnan(rows[r][c])) rows[r][c] = rows[r - 1][c];
    return rows;
}

// Every row of a against the row of b that holds at its time (the last at or before it),
// each value within a relative 1e-9 of the largest value of its kind (voltage or current) in
// the run: the rounding of the two ways' sums, carried through the steps. The stored points
// may differ: a value that rounding leaves changing by an ulp is stored at every step, one
// that stays exact is merged with the point before.
void ExpectHeldValuesOf(const std::vector<std::vector<double>>& a,
                        const std::vector<std::vector<double>>& b,
                        const std::vector<std::string>& names) {
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const std::size_t width = names.size();
    double largest_v = 1e-3;
    double largest_i = 1e-6;
    for (const auto& row : a)
        for (std::size_t c = 1; c < width && c < row.size(); c++)
            if (!std::isnan(row[c])) {
                double& largest = names[c][0] == 'V' ? largest_v : largest_i;
                largest = std::max(largest, std::fabs(row[c]));
            }
    std::vector<double> scale(width, largest_i);
    for (std::size_t c = 1; c < width; c++)
        if (names[c][0] == 'V') scale[c] = largest_v;
    EXPECT_NEAR(a.back()[0], b.back()[0], 1e-12 * std::fabs(a.back()[0]));
    std::size_t j = 0;
    for (std::size_t r = 0; r < a.size(); r++) {
        const double t = a[r][0];
        while (j + 1 < b.size() && b[j + 1][0] <= t + 1e-12 * std::fabs(t))
            j++;
        ASSERT_EQ(a[r].size(), b[j].size());
        for (std::size_t c = 1; c < width; c++) {
            const double u = a[r][c];
            const double v = b[j][c];
            if (std::isnan(u) && std::isnan(v)) continue;
            ASSERT_LE(std::fabs(u - v), 1e-9 * scale[c])
                << names[c] << " at t = " << t << ": " << u << " against " << v;
        }
    }
}

void ExpectSameRun(const kx9test::RunResult& a, const kx9test::RunResult& b) {
    ASSERT_EQ(a.names, b.names);
    const std::vector<std::vector<double>> ra = Held(a.rows);
    const std::vector<std::vector<double>> rb = Held(b.rows);
    ExpectHeldValuesOf(ra, rb, a.names);
    ExpectHeldValuesOf(rb, ra, a.names);
}

class CalcSwitchingDiff : public kx9test::TempFolderTest {
protected:
    // Runs the documents of the seeds (0: the stored one) the three ways; the number of
    // those that the dense way solves.
    int RunSeeds(const std::vector<std::uint32_t>& seeds) {
        int solved = 0;
        for (const std::uint32_t seed : seeds) {
            std::string path = std::string(KX9_TEST_DATA_DIR) + "/RcDiodesSparse.kx9";
            if (seed > 0) {
                path = Path("Generated" + std::to_string(seed) + ".kx9");
                WriteBytes(path, CCircuitMaker(seed).Document());
            }
            SCOPED_TRACE(path);
            const kx9test::RunResult dense = RunWay(path, CCalc::SOLVE_DENSE, true);
            if (seed == 0) {
                EXPECT_TRUE(dense.ok) << dense.error;
            }
            if (!dense.ok) continue;
            solved++;
            const kx9test::RunResult sparse = RunWay(path, CCalc::SOLVE_SPARSE, true);
            const kx9test::RunResult cold = RunWay(path, CCalc::SOLVE_SPARSE, false);
            EXPECT_TRUE(sparse.ok) << sparse.error;
            EXPECT_TRUE(cold.ok) << cold.error;
            if (!sparse.ok || !cold.ok) continue;
            EXPECT_GT(sparse.sparse_solves, 0);
            ExpectSameRun(dense, sparse);
            ExpectSameRun(dense, cold);
        }
        return solved;
    }
};

TEST_F(CalcSwitchingDiff, SparseAndColdRunsFollowTheDenseRun) {
    // The stored document, a hundred seeds, and two from a wider search whose sparse runs
    // kept the remainders of cancellations: one stopped with "No solution", one took another
    // state.
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t seed = 0; seed <= 100; seed++)
        seeds.push_back(seed);
    seeds.push_back(283);
    seeds.push_back(310);
    // The generator makes circuits that mostly solve: the test is not empty.
    EXPECT_GE(RunSeeds(seeds), static_cast<int>(seeds.size() / 2));
}

} // namespace
} // namespace calc_switching_diff_test
