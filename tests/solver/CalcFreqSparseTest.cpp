// The AC point on the complex sparse factors against the dense elimination: the stored
// documents' sweeps agree within rounding, a ladder beyond the size of the dense matrices
// runs, and a frequency without a solution fails the same way on both.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "solver/LcLadderDocument.h"
#include "support/CaseName.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace calc_freq_sparse_test {
namespace {

namespace fs = std::filesystem;
using namespace kx9test;

kx9test::RunResult Sweep(const std::string& path, int solve_path) {
    kx9test::RunOptions options;
    options.ac = true;
    options.solve_path = solve_path;
    return kx9test::RunDocument(path, options);
}

// Every value equal within rounding, relative to the column's largest magnitude.
void ExpectSameSweep(const kx9test::RunResult& dense, const kx9test::RunResult& sparse,
                     const std::string& what) {
    ASSERT_EQ(dense.ok, sparse.ok) << what << ": " << dense.error << " / " << sparse.error;
    EXPECT_EQ(dense.error, sparse.error) << what;
    ASSERT_EQ(dense.names, sparse.names) << what;
    ASSERT_EQ(dense.rows.size(), sparse.rows.size()) << what;
    for (std::size_t c = 0; c < dense.names.size(); c++) {
        const bool phase = dense.names[c].ends_with(".phase");
        double scale = 0;
        for (const auto& row : dense.rows)
            if (std::isfinite(row[c])) scale = std::max(scale, std::abs(row[c]));
        double magnitude_scale = 0;
        if (phase)
            for (const auto& row : dense.rows)
                if (std::isfinite(row[c - 1]))
                    magnitude_scale = std::max(magnitude_scale, std::abs(row[c - 1]));
        for (std::size_t r = 0; r < dense.rows.size(); r++) {
            const double a = dense.rows[r][c];
            const double b = sparse.rows[r][c];
            if (std::isnan(a)) {
                EXPECT_TRUE(std::isnan(b)) << what << " " << dense.names[c] << " row " << r;
                continue;
            }
            // The phase of a value within rounding of zero is rounding's (the dense
            // elimination leaves such a remainder exactly 0, the sparse factors need not).
            if (phase && std::abs(dense.rows[r][c - 1]) <= 1e-9 * magnitude_scale) continue;
            const double tolerance = phase ? 1e-6 * 360 : 1e-9 * std::max(scale, 1e-300);
            EXPECT_NEAR(a, b, tolerance) << what << " " << dense.names[c] << " row " << r;
        }
    }
}

std::vector<std::string> StoredDocuments() {
    std::vector<std::string> paths;
    const fs::path tests = fs::path(KX9_TEST_DATA_DIR).parent_path().parent_path();
    for (const fs::path& folder :
         {tests.parent_path() / "examples", tests / "blocks" / "data", tests / "models" / "data",
          tests / "solver" / "data", tests / "document" / "data"}) {
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".kx9") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FreqSparse, EveryStoredDocumentSweepsAsTheDenseElimination) {
    const std::vector<std::string> paths = StoredDocuments();
    ASSERT_GT(paths.size(), 10u);
    int swept = 0;
    for (const std::string& path : paths) {
        const kx9test::RunResult dense = Sweep(path, CCalc::SOLVE_DENSE);
        const kx9test::RunResult sparse = Sweep(path, CCalc::SOLVE_SPARSE);
        ExpectSameSweep(dense, sparse, path);
        EXPECT_EQ(dense.sparse_solves, 0) << path;
        if (dense.ok && dense.rows.size() > 1) {
            ++swept;
            EXPECT_GT(sparse.sparse_solves, 0) << path;
        }
    }
    EXPECT_GT(swept, 5);
}

// The ladder's output magnitude for 1 V at the source, from the load back to the source.
double LadderOut(int sections, double f) {
    const double omega = 6.28318530716 * f;
    const std::complex<double> jwl(0, omega * 1e-6);
    const std::complex<double> jwc(0, omega * 1e-9);
    const std::complex<double> out = 1.0;
    std::complex<double> v = out;
    std::complex<double> i = out / 50.0;
    for (int k = 0; k < sections; k++) {
        i += jwc * v;
        v += jwl * i;
    }
    v += 50.0 * i;
    return std::abs(out / v);
}

class FreqSparseLadder : public kx9test::TempFolderTest {};

TEST_F(FreqSparseLadder, ALadderBeyondTheDenseSizeLimitSweeps) {
    // 6,000 unknowns and more than the 11,180 that n^2 arrays were refused above.
    const std::string path = Path("Ladder.kx9");
    WriteBytes(path, kx9test::LcLadderDocument(6000, false, 1e3, 1e4, 3));
    const kx9test::RunResult r = Sweep(path, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GT(r.unknowns, 12000);
    ASSERT_EQ(r.rows.size(), 3u);
    const int v = r.Column("V(C5999)");
    ASSERT_GE(v, 0);
    for (const auto& row : r.rows)
        EXPECT_NEAR(row[v], LadderOut(6000, row[0]), 1e-6) << "f = " << row[0];
}

TEST_F(FreqSparseLadder, ALadderOnEntryRowsSweepsAsTheDenseElimination) {
    const std::string path = Path("Ladder.kx9");
    WriteBytes(path, kx9test::LcLadderDocument(100, false, 1e4, 1e8, 20));
    const kx9test::RunResult dense = Sweep(path, CCalc::SOLVE_DENSE);
    const kx9test::RunResult sparse = Sweep(path, 0);
    ASSERT_TRUE(dense.ok) << dense.error;
    EXPECT_GT(sparse.unknowns, CCalc::kSparseFrom);
    EXPECT_EQ(sparse.sparse_solves, 20);
    ExpectSameSweep(dense, sparse, "ladder");
    const int v = sparse.Column("V(C99)");
    ASSERT_GE(v, 0);
    for (const auto& row : sparse.rows)
        EXPECT_NEAR(row[v], LadderOut(100, row[0]), 1e-9 * std::max(1.0, row[v]))
            << "f = " << row[0];
}

struct SFormCase {
    const char* what;
    bool delayed; // a delay (stamped at each point) from the source's net into 1 kOhm
    int sections;
    int points;
};

void PrintTo(const SFormCase& c, std::ostream* os) {
    *os << c.what;
}

class FreqSparseForm : public kx9test::TempFolderTest,
                       public testing::WithParamInterface<SFormCase> {};

// A sweep of resistors, coils, capacitors and sources stamps before its first point and writes
// each point's values from those stamps; with a delay among them each point stamps. Either way
// the sweep is the dense elimination's, which stamps every point.
TEST_P(FreqSparseForm, AStampedOnceSweepIsTheSweepStampedAtEveryPoint) {
    const SFormCase& c = GetParam();
    std::string text = kx9test::LcLadderDocument(c.sections, false, 1e6, 20e6, c.points);
    if (c.delayed) {
        const std::string out = std::to_string(c.sections + 3);
        const std::string delay =
            "        <Cmp type=\"X_Delay\" id=\"9000\" name=\"D1\" descr=\"\" view=\"0\" "
            "node0=\"1\" node1=\"" +
            out +
            "\" model=\"Delay\" t=\"1e-8\" />\n"
            "        <Cmp type=\"R_R\" id=\"9001\" name=\"RD\" descr=\"\" view=\"0\" "
            "node0=\"0\" node1=\"" +
            out + "\" model=\"R\" r=\"1e3\" />\n";
        text.insert(text.find("      </Cmps>"), delay);
    }
    const std::string path = Path("Form.kx9");
    WriteBytes(path, text);
    const kx9test::RunResult dense = Sweep(path, CCalc::SOLVE_DENSE);
    const kx9test::RunResult sparse = Sweep(path, CCalc::SOLVE_SPARSE);
    ASSERT_TRUE(dense.ok) << dense.error;
    ASSERT_EQ(sparse.rows.size(), std::size_t(c.points));
    EXPECT_EQ(sparse.sparse_solves, c.points);
    ExpectSameSweep(dense, sparse, c.what);
    if (c.delayed) {
        EXPECT_GE(sparse.stamp_passes, c.points);
    } else {
        // Stamped at two frequencies and at the first point, which checks them.
        EXPECT_EQ(sparse.stamp_passes, 3);
        const int v = sparse.Column("V(C" + std::to_string(c.sections - 1) + ")");
        ASSERT_GE(v, 0);
        for (const auto& row : sparse.rows)
            EXPECT_NEAR(row[v], LadderOut(c.sections, row[0]), 1e-9 * std::max(1.0, row[v]))
                << "f = " << row[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FreqSparseForm,
                         testing::Values(SFormCase{"ladder", false, 60, 30},
                                         SFormCase{"ladder with a delay", true, 60, 30}),
                         [](const testing::TestParamInfo<SFormCase>& info) {
                             return kx9test::CaseName(info.param.what);
                         });

// V1 = 1 V drives net 1 through R0 = 1 Ohm into net 2, which a chain of 71 resistors of 1 Ohm
// ties to ground (the unknowns of entry rows). Nets 3 and 5 are one, joined by a 0 V source
// V2 that shorts R3 = 100 kOhm; they reach net 1 through R5 = 100 GOhm and net 2 through
// C8 = 1 mF and through R1 = 1 MOhm to net 6 and C4 = 100 F on to net 2. At 0 Hz the
// capacitors' entries drop out and nets 3, 5 and 6 hang on R5 alone: the factors' pivots fail
// and the point is stamped in a layout of fewer entries. Linear sweep -0.2 Hz to 0.2 Hz in five
// points, 0 Hz the middle one.
std::string HangingNetDocument() {
    std::string text =
        "<?xml version=\"1.0\"?>\n<KX9>\n  <Version ver=\"3\" rev=\"12\" core=\"59\" "
        "build=\"0\" date=\"12/17/2026\" ID=\"0\" />\n  <Doc>\n    <Cir>\n      <Cmps>\n";
    int id = 1;
    const auto cmp = [&](const std::string& type, const std::string& name, int a, int b,
                         const std::string& values) {
        text += "        <Cmp type=\"" + type + "\" id=\"" + std::to_string(id++) + "\" name=\"" +
                name + "\" descr=\"\" view=\"0\" node0=\"" + std::to_string(a) + "\" node1=\"" +
                std::to_string(b) + "\" " + values + " />\n";
    };
    cmp("V_V", "V1", 0, 1, "model=\"V\" v=\"1\"");
    cmp("R_R", "R0", 1, 2, "model=\"R\" r=\"1\"");
    for (int k = 0; k < 70; k++)
        cmp("R_R", "RP" + std::to_string(k), k == 0 ? 2 : 99 + k, 100 + k, "model=\"R\" r=\"1\"");
    cmp("R_R", "RPE", 169, 0, "model=\"R\" r=\"1\"");
    const int r1 = id;
    cmp("R_R", "R1", 3, 6, "model=\"R\" r=\"1e6\"");
    cmp("V_V", "V2", 3, 5, "model=\"V\" v=\"0\"");
    cmp("R_R", "R3", 5, 3, "model=\"R\" r=\"1e5\"");
    cmp("C_C", "C4", 6, 2, "model=\"C\" c=\"100\" ic=\"0\"");
    cmp("R_R", "R5", 3, 1, "model=\"R\" r=\"1e11\"");
    const int c8 = id;
    cmp("C_C", "C8", 2, 5, "model=\"C\" c=\"1e-3\" ic=\"0\"");
    text += "      </Cmps>\n    </Cir>\n    <Freq>\n      <Traces>\n";
    text += "        <Trace id=\"2\" expr=\"V(R0)\" name=\"\" type=\"V\" ac_out=\"mag_phase\" />\n";
    text += "        <Trace id=\"" + std::to_string(r1) +
            "\" expr=\"V(R1)\" name=\"\" type=\"V\" ac_out=\"mag_phase\" />\n";
    text += "        <Trace id=\"" + std::to_string(c8) +
            "\" expr=\"V(C8)\" name=\"\" type=\"V\" ac_out=\"mag_phase\" />\n      </Traces>\n";
    text += "      <Settings type=\"0\" list=\"\" test=\"\" from=\"-0.2\" to=\"0.2\" points=\"5\" "
            "scale=\"1\" id=\"1\" alg=\"0\" dcop=\"false\" />\n    </Freq>\n  </Doc>\n</KX9>\n";
    return text;
}

// The magnitudes of V(R0), V(R1) and V(C8) at f by hand: nets 3 and 5 are x, Yx the
// admittance from x to net 2 (C8 beside R1 in series with C4), Rp = 71 Ohm.
std::vector<double> HangingNetOut(double f) {
    const double omega = 6.28318530716 * f;
    const std::complex<double> jw(0, omega);
    const double r5 = 1e11;
    const std::complex<double> y4 = jw * 100.0 / (1.0 + jw * 100.0 * 1e6);
    const std::complex<double> yx = jw * 1e-3 + y4;
    // Through R5 and x into net 2 beside R0; net 2 divides against Rp.
    const std::complex<double> through = yx / (1.0 + r5 * yx);
    const std::complex<double> y = 1.0 + through;
    const std::complex<double> v2 = y / (y + 1.0 / 71.0);
    const std::complex<double> x_over_2 = (1.0 - v2) / (1.0 + r5 * yx);
    // R1 carries the current of C4's branch: x - v6 = x_over_2 * R1 * y4.
    return {std::abs(1.0 - v2), std::abs(x_over_2 * 1e6 * y4), std::abs(x_over_2)};
}

class FreqSparseFormLayout : public kx9test::TempFolderTest,
                             public testing::WithParamInterface<int> {};

// The form's values were once written over the layout of the 0 Hz point's stamps, each into
// another entry, and the next points solved that matrix: they go by their own stamps until the
// factors are gathered in the form's layout again.
TEST_P(FreqSparseFormLayout, PointsAfterAPointOfFewerEntriesSolveTheirOwnCircuit) {
    const std::string path = Path("Hanging.kx9");
    WriteBytes(path, HangingNetDocument());
    kx9test::RunOptions options;
    options.ac = true;
    options.solve_path = CCalc::SOLVE_SPARSE;
    options.freq_points_at_once = GetParam();
    const kx9test::RunResult r = kx9test::RunDocument(path, options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GT(r.unknowns, CCalc::kSparseFrom);
    ASSERT_EQ(r.rows.size(), 5u);
    const int columns[] = {r.Column("V(R0)"), r.Column("V(R1)"), r.Column("V(C8)")};
    for (const double f : {-0.2, -0.1, 0.0, 0.1, 0.2}) {
        const std::vector<double> want = HangingNetOut(f);
        const auto row = std::find_if(r.rows.begin(), r.rows.end(), [f](const auto& row) {
            return std::abs(row[0] - f) < 1e-12;
        });
        ASSERT_NE(row, r.rows.end()) << "f = " << f;
        for (std::size_t k = 0; k < 3; k++) {
            ASSERT_GE(columns[k], 0);
            // Within rounding of the nets' voltages of about 1 V.
            EXPECT_NEAR((*row)[std::size_t(columns[k])], want[k], 1e-12)
                << r.names[std::size_t(columns[k])] << ", f = " << f;
        }
    }
    // Stamped at two frequencies and the first point, at 0 Hz, and at the next point, which
    // gathers the form's layout again; the last point takes the form's values.
    EXPECT_EQ(r.stamp_passes, 5);
}

// One point at a time, and as many together as the solver takes.
INSTANTIATE_TEST_SUITE_P(Cases, FreqSparseFormLayout, testing::Values(1, 0),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("Alone")
                                                    : std::string("Together");
                         });

struct SBridgeCase {
    const char* what;
    const char* arm;  // the component type of the four arms, "R_R" or "C_C"
    double values[4]; // net 1 to 2, 2 to ground, 1 to 3, 3 to ground
};

// A balanced bridge: V1 drives net 1, the arms divide it alike into nets 2 and 3, and a 0 V
// source VM between the two carries no current at any frequency. Its current is a
// cancellation of the arms' currents, whose rounding remainder the dense elimination sets to
// 0; the sparse factors must too.
std::string BridgeDocument(const SBridgeCase& c) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<KX9>\n  <Version ver=\"3\" rev=\"12\" core=\"59\" "
        "build=\"0\" date=\"12/17/2026\" ID=\"0\" />\n  <Doc>\n    <Cir>\n      <Cmps>\n";
    int id = 1;
    const auto cmp = [&](const std::string& type, const std::string& name, int a, int b,
                         const std::string& values) {
        text += "        <Cmp type=\"" + type + "\" id=\"" + std::to_string(id++) + "\" name=\"" +
                name + "\" descr=\"\" view=\"0\" node0=\"" + std::to_string(a) + "\" node1=\"" +
                std::to_string(b) + "\" " + values + " />\n";
    };
    cmp("V_V", "V1", 0, 1, "model=\"V\" v=\"1\"");
    const bool resistor = std::string(c.arm) == "R_R";
    const int ends[4][2] = {{1, 2}, {2, 0}, {1, 3}, {3, 0}};
    for (int k = 0; k < 4; k++) {
        char value[64];
        std::snprintf(value, sizeof value,
                      resistor ? "model=\"R\" r=\"%.17g\"" : "model=\"C\" c=\"%.17g\" ic=\"0\"",
                      c.values[k]);
        cmp(c.arm, "A" + std::to_string(k + 1), ends[k][0], ends[k][1], value);
    }
    cmp("V_V", "VM", 2, 3, "model=\"V\" v=\"0\"");
    text += "      </Cmps>\n    </Cir>\n    <Freq>\n      <Traces>\n        <Trace id=\"6\" "
            "expr=\"I(VM)\" name=\"\" type=\"I\" ac_out=\"mag_phase\" />\n      </Traces>\n"
            "      <Settings type=\"0\" list=\"\" test=\"\" from=\"1e3\" to=\"1e7\" points=\"5\" "
            "scale=\"0\" id=\"1\" alg=\"0\" dcop=\"false\" />\n    </Freq>\n  </Doc>\n</KX9>\n";
    return text;
}

void PrintTo(const SBridgeCase& c, std::ostream* os) {
    *os << c.what;
}

class FreqSparseBridge : public kx9test::TempFolderTest,
                         public testing::WithParamInterface<SBridgeCase> {};

TEST_P(FreqSparseBridge, ACancellationsRemainderIsZeroAsOnTheDensePath) {
    const SBridgeCase& c = GetParam();
    const std::string path = Path("Bridge.kx9");
    WriteBytes(path, BridgeDocument(c));
    for (const int solve_path : {CCalc::SOLVE_DENSE, CCalc::SOLVE_SPARSE}) {
        const kx9test::RunResult r = Sweep(path, solve_path);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.sparse_solves, solve_path == CCalc::SOLVE_SPARSE ? 5 : 0) << c.what;
        // A magnitude of 0 is both parts 0, whose phase is 0.
        const int magnitude = r.Column("I(VM)");
        const int phase = r.Column("I(VM).phase");
        ASSERT_GE(magnitude, 0);
        ASSERT_GE(phase, 0);
        ASSERT_EQ(r.rows.size(), 5u);
        for (const auto& row : r.rows) {
            EXPECT_EQ(row[magnitude], 0.0) << c.what << " path " << solve_path << " f = " << row[0];
            EXPECT_EQ(row[phase], 0.0) << c.what << " path " << solve_path << " f = " << row[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreqSparseBridge,
    testing::Values(
        SBridgeCase{"resistors 1k1 3k3 2k2 6k6", "R_R", {1.1e3, 3.3e3, 2.2e3, 6.6e3}},
        SBridgeCase{"resistors 4k7 10k 2k35 5k", "R_R", {4.7e3, 10e3, 2.35e3, 5e3}},
        SBridgeCase{"resistors of tenths of an Ohm", "R_R", {0.1, 0.3, 0.7, 2.1}},
        SBridgeCase{"capacitors 4n7 10n 2n35 5n", "C_C", {4.7e-9, 10e-9, 2.35e-9, 5e-9}},
        SBridgeCase{"capacitors 1n1 3n3 2n2 6n6", "C_C", {1.1e-9, 3.3e-9, 2.2e-9, 6.6e-9}}),
    [](const testing::TestParamInfo<SBridgeCase>& info) {
        return kx9test::CaseName(info.param.what);
    });

struct SPoleCase {
    const char* what;
    double c3; // the capacitor from net 3 to ground
    double f;
    bool solved;
    const char* error;
};

// V1 drives R1 = 1k into net 2, C1 = 1u from net 2 to net 3, C3 from net 3 to ground: at f = 0
// net 3 is held by nothing, and a NaN capacitance gives no solution at any frequency. The
// sparse factors refuse such a matrix and the dense rules answer, as on the dense path.
class FreqSparsePole : public testing::TestWithParam<SPoleCase> {};

TEST_P(FreqSparsePole, GivesTheDensePathsAnswer) {
    const SPoleCase& c = GetParam();
    std::vector<double> re[2], im[2];
    std::string error[2];
    for (const int path : {CCalc::SOLVE_DENSE, CCalc::SOLVE_SPARSE}) {
        CDoc doc;
        CCalc& calc = *doc.calc;
        CTestV* v1 = AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
        AddCmp<CTestR>(*doc.cmps, "R1", 1, 2, 1000.0);
        AddCmp<CTestC>(*doc.cmps, "C1", 2, 3, 1e-6);
        AddCmp<CTestC>(*doc.cmps, "C3", 3, 0, c.c3);
        calc.InitCalc(false);
        calc.solve_path = path;
        ASSERT_TRUE(calc.InitCmps(doc.cmps.get()));
        calc.NodeChange();
        ASSERT_TRUE(calc.CreateMatr());
        ASSERT_EQ(calc.calc_steady_state(), 0) << calc.GetError();
        ASSERT_TRUE(calc.Linearize());
        const int k = path == CCalc::SOLVE_SPARSE;
        EXPECT_EQ(calc.CalcFreq(c.f, v1->first_extra), c.solved) << c.what << " " << k;
        error[k] = calc.GetError();
        re[k].assign(calc.y.begin(), calc.y.begin() + calc.unknown_count);
        im[k].assign(calc.y_imag.begin(), calc.y_imag.begin() + calc.unknown_count);
        EXPECT_EQ(calc.sparse_solves, 0) << c.what;
    }
    EXPECT_EQ(error[0], c.error) << c.what;
    EXPECT_EQ(error[1], c.error) << c.what;
    if (c.solved) {
        EXPECT_EQ(re[0], re[1]) << c.what;
        EXPECT_EQ(im[0], im[1]) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FreqSparsePole,
                         testing::Values(SPoleCase{"floating net at 0 Hz", 1e-6, 0.0, true, ""},
                                         SPoleCase{"NaN capacitor",
                                                   std::numeric_limits<double>::quiet_NaN(), 100.0,
                                                   false, "Infinite or invalid solution"}));

} // namespace
} // namespace calc_freq_sparse_test
