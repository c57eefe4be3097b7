// Circuits far beyond the size of a dense matrix: they run on the entry rows and the sparse
// factors, with memory linear in the unknowns, and solve to the closed form.

#include "document/Doc.h"
#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace calc_large_test {
namespace {

constexpr double kTau = 1e-6; // 1 kOhm times 1 nF

// An RC ladder: 1 kOhm between neighbouring nets, 1 nF from each net to ground, 1 V on the
// first capacitor, 10 ns steps; traced at the first, the middle and the last capacitor.
std::string LadderDocument(int stages) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<KX9>\n  <Version ver=\"3\" rev=\"12\" core=\"59\" "
        "build=\"0\" date=\"12/16/2026\" ID=\"0\" />\n  <Doc>\n    <Cir>\n"
        "      <Cmps>\n";
    int id = 1;
    for (int k = 1; k <= stages; k++)
        text += "        <Cmp type=\"C_C\" id=\"" + std::to_string(id++) + "\" name=\"C" +
                std::to_string(k) + "\" descr=\"\" view=\"0\" node0=\"0\" node1=\"" +
                std::to_string(k) + "\" model=\"C\" c=\"1e-9\" ic=\"" + (k == 1 ? "1" : "0") +
                "\" />\n";
    for (int k = 1; k < stages; k++)
        text += "        <Cmp type=\"R_R\" id=\"" + std::to_string(id++) + "\" name=\"R" +
                std::to_string(k) + "\" descr=\"\" view=\"0\" node0=\"" + std::to_string(k) +
                "\" node1=\"" + std::to_string(k + 1) + "\" model=\"R\" r=\"1e+3\" />\n";
    text += "      </Cmps>\n    </Cir>\n    <Tran>\n      <Traces>\n";
    // A trace's id is its component's: capacitor k has id k.
    for (const int k : {1, (stages + 1) / 2, stages})
        text += "        <Trace id=\"" + std::to_string(k) + "\" expr=\"V(C" + std::to_string(k) +
                ")\" name=\"\" type=\"V\" mode=\"analog\" bus_format=\"hex\" />\n";
    text += "      </Traces>\n      <Settings start=\"0\" screen=\"10e-6\" step=\"10e-9\" />\n"
            "    </Tran>\n  </Doc>\n</KX9>\n";
    return text;
}

// The ladder's closed form: the modes of the path with open ends, cos(m pi (k - 1/2) / N),
// decaying at (2 - 2 cos(m pi / N)) / tau, weighted for 1 V on the first capacitor.
double LadderVoltage(int stages, int k, double t) {
    const double n = stages;
    double v = 1.0 / n;
    for (int m = 1; m < stages; m++) {
        const double rate = (2 - 2 * std::cos(m * std::numbers::pi / n)) / kTau;
        v += 2.0 / n * std::cos(m * std::numbers::pi / (2 * n)) *
             std::cos(m * std::numbers::pi * (k - 0.5) / n) * std::exp(-rate * t);
    }
    return v;
}

class CalcLarge : public kx9test::TempFolderTest {
protected:
    kx9test::RunResult RunLadder(int stages, double until) {
        const std::string path = Path("Ladder.kx9");
        WriteBytes(path, LadderDocument(stages));
        kx9test::RunOptions options;
        options.until = until;
        return kx9test::RunDocument(path, options);
    }

    // Every tenth point of each trace against the closed form.
    static void ExpectClosedForm(const kx9test::RunResult& r, int stages, double tolerance) {
        ASSERT_GT(r.rows.size(), 20u);
        for (const int k : {1, (stages + 1) / 2, stages}) {
            const int column = r.Column("V(C" + std::to_string(k) + ")");
            ASSERT_GE(column, 0) << k;
            for (std::size_t p = 0; p < r.rows.size(); p += 10) {
                const double t = r.rows[p][0];
                if (std::isnan(r.rows[p][column])) continue;
                ASSERT_NEAR(r.rows[p][column], LadderVoltage(stages, k, t), tolerance)
                    << "C" << k << " at t=" << t;
            }
        }
    }
};

// Each stage is a net and its capacitor's current. A dense matrix of 40,001 unknowns would
// take 12.8 GB; the run refused such a circuit before it looked at which elimination the run
// would use.
TEST_F(CalcLarge, LadderOfTwentyThousandStagesRuns) {
    const kx9test::RunResult r = RunLadder(20000, 2e-6);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.unknowns, 40001);
    EXPECT_GT(r.sparse_solves, 0);
    // The trapezoidal rule at 10 ns against a time constant of 1 us.
    ExpectClosedForm(r, 20000, 2e-4);
}

TEST_F(CalcLarge, HundredThousandUnknownsRunInLinearMemory) {
    const kx9test::RunResult small = RunLadder(10000, 0.3e-6);
    const kx9test::RunResult big = RunLadder(50000, 0.3e-6);
    ASSERT_TRUE(small.ok) << small.error;
    ASSERT_TRUE(big.ok) << big.error;
    EXPECT_EQ(big.unknowns, 100001);
    ExpectClosedForm(big, 50000, 2e-4);
    // The bytes per unknown stay as they were at a fifth of the size: no term in N^2. Dense
    // rows would take 18 N bytes per unknown, 1.8 MB here.
    const double per_small = double(small.matrix_bytes) / small.unknowns;
    const double per_big = double(big.matrix_bytes) / big.unknowns;
    EXPECT_LT(per_big, 1.1 * per_small);
    EXPECT_LT(per_big, 4096.0);
}

TEST(CalcLargeBounds, EntryRowsAreBoundByTheMemoryAvailable) {
    CDoc doc;
    CCalc calc(&doc);
    // 65,536 unknowns on entry rows take 9.6 MB of arrays before any stamp.
    ASSERT_TRUE(calc.AllocMatr(65536, 65536));
    EXPECT_TRUE(calc.sparse_rows);
    EXPECT_EQ(calc.matrix_bytes,
              CCalc::ArrayBytes(65536, 65536) + 2 * 65536 * std::int64_t(sizeof(SSparseRow)));
    calc.available_memory = [] { return std::uint64_t(9'000'000); };
    EXPECT_FALSE(calc.AllocMatr(65536, 65536));
    EXPECT_EQ(calc.GetError(), "Schematic too big");
    EXPECT_EQ(calc.unknown_count, 0);
    EXPECT_TRUE(calc.x.empty());
    calc.error_text.clear();
    ASSERT_TRUE(calc.AllocMatr(20000, 20000));
    // The dense copies of an elimination on them keep the bound of one dense matrix.
    EXPECT_FALSE(calc.MakeDense());
    EXPECT_EQ(calc.GetError(), "Schematic too big");
    EXPECT_EQ(calc.matrix_bytes,
              CCalc::ArrayBytes(20000, 20000) + 2 * 20000 * std::int64_t(sizeof(SSparseRow)));
    // Within it, they are made only where the memory is there: an overcommitted block
    // would fail only when touched.
    ASSERT_TRUE(calc.AllocMatr(2000, 2000));
    EXPECT_FALSE(calc.MakeDense());
    EXPECT_EQ(calc.GetError(), "No enough memory");
    calc.available_memory = nullptr;
    EXPECT_TRUE(calc.MakeDense());
}

} // namespace
} // namespace calc_large_test
