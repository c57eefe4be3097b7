// The AC sweep's points solved four at a time against the same sweep one point at a time: every
// point's solution the same to the bit, also where a point's pivots fail and it goes alone, where
// the points do not fill the last four, and where the sweep is stopped in the middle of four.

#include "document/FreqSweep.h"
#include "solver/Calc.h"
#include "solver/ComplexLU.h"
#include "solver/LcLadderDocument.h"
#include "support/CaseName.h"
#include "support/DocRunner.h"
#include "support/TempFolder.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace calc_freq_lanes_test {
namespace {

using kx9::freq::PointResult;

// The ladder of 40 sections with a balanced bridge of capacitors on net 1: 1.1 nF from net 1 to
// net 60 and 3.3 nF from net 60 to ground, 2.2 nF from net 1 to net 61 and 6.6 nF from net 61 to
// ground; a 0 V source VM between nets 60 and 61 carries a current that is only a
// cancellation's remainder, which the solve makes 0. Log sweep over 1 kHz to 10 MHz.
std::string Bridge(int points) {
    std::string text = kx9test::LcLadderDocument(40, false, 1e3, 1e7, points);
    text.replace(text.find("scale=\"1\""), 9, "scale=\"0\"");
    std::string arms;
    int id = 900;
    const auto cmp = [&](const std::string& type, const std::string& name, int a, int b,
                         const std::string& values) {
        arms += "        <Cmp type=\"" + type + "\" id=\"" + std::to_string(id++) + "\" name=\"" +
                name + "\" descr=\"\" view=\"0\" node0=\"" + std::to_string(a) + "\" node1=\"" +
                std::to_string(b) + "\" " + values + " />\n";
    };
    cmp("C_C", "A1", 1, 60, "model=\"C\" c=\"1.1e-9\" ic=\"0\"");
    cmp("C_C", "A2", 60, 0, "model=\"C\" c=\"3.3e-9\" ic=\"0\"");
    cmp("C_C", "A3", 1, 61, "model=\"C\" c=\"2.2e-9\" ic=\"0\"");
    cmp("C_C", "A4", 61, 0, "model=\"C\" c=\"6.6e-9\" ic=\"0\"");
    cmp("V_V", "VM", 60, 61, "model=\"V\" v=\"0\"");
    text.insert(text.find("      </Cmps>"), arms);
    text.insert(text.find("      </Traces>"), "        <Trace id=\"904\" expr=\"I(VM)\" name=\"\" "
                                              "type=\"I\" ac_out=\"mag_phase\" />\n");
    return text;
}

// One point as the sweep handed it over: its solution's bits.
struct SPoint {
    int i = 0;
    double f = 0;
    bool solved = false;
    std::vector<std::uint64_t> re, im;
    bool operator==(const SPoint&) const = default;
};

struct SSweep {
    kx9test::RunResult result;
    std::vector<SPoint> points;
};

// The sweep, `at_once` points at most together, stopped before storing point `stop` (-1: never).
SSweep Sweep(const std::string& path, int at_once, int stop = -1) {
    SSweep sweep;
    kx9test::RunOptions options;
    options.ac = true;
    options.solve_path = CCalc::SOLVE_SPARSE;
    options.freq_points_at_once = at_once;
    options.freq_point = [&sweep, stop](int i, double f, bool solved, const CCalc& calc) {
        SPoint p{.i = i, .f = f, .solved = solved, .re = {}, .im = {}};
        for (int k = 0; k < calc.unknown_count; k++) {
            p.re.push_back(std::bit_cast<std::uint64_t>(calc.y[k]));
            p.im.push_back(std::bit_cast<std::uint64_t>(calc.y_imag[k]));
        }
        sweep.points.push_back(std::move(p));
        return i == stop ? PointResult::Stop : PointResult::Next;
    };
    sweep.result = kx9test::RunDocument(path, options);
    return sweep;
}

struct SCase {
    const char* what;
    bool floating;
    double from, to;
    int points;
    long long together; // the points solved four at a time
    int alone_at;       // the point whose pivots fail and that goes alone (-1: none)
};

void PrintTo(const SCase& c, std::ostream* os) {
    *os << c.what;
}

class FreqLanes : public kx9test::TempFolderTest, public testing::WithParamInterface<SCase> {};

// The first point stamps and checks the form and goes alone; the others four at a time.
TEST_P(FreqLanes, PointsSolvedTogetherAreThePointsSolvedAloneToTheBit) {
    if (!CComplexLU::LanesAvailable()) GTEST_SKIP() << "the processor runs no lanes";
    const SCase& c = GetParam();
    const std::string path = Path("Ladder.kx9");
    WriteBytes(path, kx9test::LcLadderDocument(40, c.floating, c.from, c.to, c.points));
    const SSweep alone = Sweep(path, 1);
    const SSweep together = Sweep(path, 0);
    ASSERT_TRUE(alone.result.ok) << alone.result.error;
    EXPECT_EQ(together.result.error, alone.result.error);
    EXPECT_EQ(alone.result.freq_together, 0);
    EXPECT_EQ(together.result.freq_together, c.together);
    EXPECT_EQ(together.result.sparse_solves, alone.result.sparse_solves);
    ASSERT_EQ(alone.points.size(), std::size_t(c.points));
    ASSERT_EQ(together.points.size(), alone.points.size());
    for (std::size_t k = 0; k < alone.points.size(); k++) {
        EXPECT_EQ(together.points[k], alone.points[k]) << c.what << ", point " << k;
        EXPECT_EQ(alone.points[k].solved, true) << c.what << ", point " << k;
    }
    EXPECT_EQ(together.result.csv, alone.result.csv);
    if (c.alone_at >= 0) {
        // That point is the dense rules' (its net held at 0): the sparse solves leave it out.
        EXPECT_EQ(alone.points[std::size_t(c.alone_at)].f, 0.0);
        EXPECT_EQ(alone.result.sparse_solves, c.points - 1);
    } else {
        EXPECT_EQ(alone.result.sparse_solves, c.points);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreqLanes,
    testing::Values(
        // 29 points after the first: seven fours and one alone.
        SCase{"ladder of 30 points", false, 1e6, 20e6, 30, 28, -1},
        // 10 after the first: two fours and a last two.
        SCase{"ladder of 11 points", false, 1e6, 20e6, 11, 10, -1},
        // 0 Hz at point 3, the third of the first four: points 1 and 2 are taken and 3 goes
        // alone, stamped with the capacitors' entries left out; so does point 4, which orders
        // the factors of the whole pattern again; then four and a last two.
        SCase{"floating net at 0 Hz in the middle of four", true, -600, 1400, 11, 8, 3}),
    [](const testing::TestParamInfo<SCase>& info) { return kx9test::CaseName(info.param.what); });

class FreqLanesBridge : public kx9test::TempFolderTest {};

// The lanes settle a cancellation's remainder to 0 as the one point does.
TEST_F(FreqLanesBridge, ACancellationsRemainderIsZeroInEveryLane) {
    if (!CComplexLU::LanesAvailable()) GTEST_SKIP() << "the processor runs no lanes";
    const std::string path = Path("Bridge.kx9");
    WriteBytes(path, Bridge(9));
    const SSweep alone = Sweep(path, 1);
    const SSweep together = Sweep(path, 0);
    ASSERT_TRUE(together.result.ok) << together.result.error;
    EXPECT_EQ(together.result.freq_together, 8);
    EXPECT_EQ(together.points, alone.points);
    const int magnitude = together.result.Column("I(VM)");
    ASSERT_GE(magnitude, 0);
    ASSERT_EQ(together.result.rows.size(), 9u);
    for (const auto& row : together.result.rows)
        EXPECT_EQ(row[std::size_t(magnitude)], 0.0) << "f = " << row[0];
}

class FreqLanesStop : public kx9test::TempFolderTest {};

// A stop at a point among four solved together ends the sweep there, as one point at a time.
TEST_F(FreqLanesStop, AStopInTheMiddleOfFourEndsTheSweepAtThatPoint) {
    if (!CComplexLU::LanesAvailable()) GTEST_SKIP() << "the processor runs no lanes";
    const std::string path = Path("Ladder.kx9");
    WriteBytes(path, kx9test::LcLadderDocument(40, false, 1e6, 20e6, 30));
    // Point 6 is the second of the four from point 5.
    const SSweep alone = Sweep(path, 1, 6);
    const SSweep together = Sweep(path, 0, 6);
    ASSERT_TRUE(together.result.ok) << together.result.error;
    ASSERT_EQ(together.points.size(), 7u);
    EXPECT_EQ(together.points, alone.points);
    EXPECT_EQ(together.result.rows.size(), 6u);
    EXPECT_EQ(together.result.csv, alone.result.csv);
    EXPECT_EQ(together.result.freq_together, 8);
}

} // namespace
} // namespace calc_freq_lanes_test
