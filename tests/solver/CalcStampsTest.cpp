/*
 * Checks the matrix stamps of the solver by calling them one at a time on a small CCalc and
 * reading back B, u, x, y, the links and the excluded marks. The first table covers what a single
 * stamp writes to an empty matrix, and the separate tests cover repeated stamps, error texts,
 * links, function outputs and logic levels. The later tables set x by hand and ask CheckDState
 * whether a diode would switch, first as a trial and then as a commit. Each test builds its own
 * CDoc and CCalc and calls AllocMatr before it stamps or reads a matrix, so no matrix state passes
 * between tests.
 */
#include "document/Doc.h"
#include "solver/Calc.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace calc_stamps_test {

namespace {

// Stands for an open resistance, an unlimited gain, a drop that is never reached or an absent
// breakdown, depending on the argument it is passed as.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A test name from a row's description.
std::string RowName(const char* text) {
    // GoogleTest accepts only letters, digits and underscores in a parameter name and rejects
    // duplicates, so two rows of a table must differ in more than punctuation. "R to reference"
    // becomes R_to_reference, and "off, breakdown" becomes off__breakdown.
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char* p = text; *p; p++)
        name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
}

// Works for any row type with a name field, so the three tables share it.
template <class Row>
std::string NameOf(const testing::TestParamInfo<Row>& info) {
    return RowName(info.param.name);
}

// An expected cell is assigned and not summed, so a cell listed twice would keep only its last
// value.
struct Entry {
    int row;
    int col;
    double value;
};

// A row fails on a missing entry and equally on an extra one, since cells that are not listed are
// expected to be exactly zero. Row and column 0 belong to the reference and are listed like the
// others.
struct StampCase {
    const char* name;
    // Runs once on a freshly allocated matrix; its return value is compared with result.
    std::function<bool(CCalc&)> stamp;
    std::vector<Entry> b;      // every non-zero entry of B
    std::vector<Entry> u;      // every non-zero stored entry of u (col unused)
    // In the rows that name an unknown here, its equation is reduced to a 1 on the diagonal with
    // zero in u, which states that the current is 0. A leaking diode is not excluded, because its
    // current still depends on the potentials.
    std::vector<int> excluded; // excluded unknowns
    // False means the stamp refused its values. Those rows list no entries, so a refused stamp
    // must leave the matrix untouched.
    bool result;
};

// Unknowns: 1, 2, 3 nets, 4 and 5 branch currents.
class CalcStamp : public testing::TestWithParam<StampCase> {};

TEST_P(CalcStamp, WritesExactlyItsEntries) {
    const StampCase& c = GetParam();
    CDoc doc;
    CCalc calc(&doc);
    // Fatal on failure, because the loops below index all six rows and columns.
    ASSERT_TRUE(calc.AllocMatr(6, 6));
    EXPECT_EQ(c.stamp(calc), c.result);
    std::vector<std::vector<double>> expect(6, std::vector<double>(6, 0.0));
    for (const Entry& e : c.b)
        expect[e.row][e.col] = e.value;
    // Exact comparison is possible because the values are stored as given or come from divisions
    // such as 1/4 that have no rounding error.
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++)
            EXPECT_EQ(calc.b_matrix[i][j], expect[i][j])
                << c.name << " B[" << i << "][" << j << "]";
    std::vector<double> expect_u(6, 0.0);
    for (const Entry& e : c.u)
        expect_u[e.row] = e.value;
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(calc.u[i], expect_u[i]) << c.name << " u[" << i << "]";
    std::vector<char> expect_x(6, 0);
    for (const int k : c.excluded)
        expect_x[k] = 1;
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(calc.excluded[i], expect_x[i]) << c.name << " " << i;
}

// The equations read B x + u = 0, which is why sources appear negated in u. For "V" row 4 gives
// -x1 + x2 - 3 = 0, so node 2 lies 3 V above node 1. For "SwitchR finite" it gives x4 = (x2 - x1)
// / 4, a current that leaves node 2 and enters node 1. An infinite gain leaves only the control
// condition: "VCVS infinite" states x3 - x0 = 0, and with both controls on one node that row
// cancels to nothing.
const StampCase kStamps[] = {
    {"R",
     [](CCalc& c) { return c.SetR(1, 2, 4.0); },
     {{1, 1, -0.25}, {1, 2, 0.25}, {2, 1, 0.25}, {2, 2, -0.25}},
     {},
     {},
     true},
    {"R to reference",
     [](CCalc& c) { return c.SetR(0, 2, 2.0); },
     {{0, 0, -0.5}, {0, 2, 0.5}, {2, 0, 0.5}, {2, 2, -0.5}},
     {},
     {},
     true},
    {"R infinite", [](CCalc& c) { return c.SetR(1, 2, kInf); }, {}, {}, {}, true},
    {"R on one node", [](CCalc& c) { return c.SetR(1, 1, 0.0); }, {}, {}, {}, true},
    {"R zero", [](CCalc& c) { return c.SetR(1, 2, 0.0); }, {}, {}, {}, false},
    {"Short",
     [](CCalc& c) { return c.SetShort(1, 2, 4, 3.0); },
     {{1, 4, 1}, {2, 4, -1}, {4, 1, -1}, {4, 2, 1}},
     {{4, 0, -3.0}},
     {},
     true},
    {"Short on one node", [](CCalc& c) { return c.SetShort(1, 1, 4, 0.0); }, {}, {}, {}, true},
    {"V",
     [](CCalc& c) { return c.SetV(1, 2, 4, 3.0); },
     {{1, 4, -1}, {2, 4, 1}, {4, 1, -1}, {4, 2, 1}},
     {{4, 0, -3.0}},
     {},
     true},
    {"V zero on one node", [](CCalc& c) { return c.SetV(2, 2, 4, 0.0); }, {}, {}, {}, true},
    {"V on one node", [](CCalc& c) { return c.SetV(2, 2, 4, 1.0); }, {}, {}, {}, false},
    {"Open",
     [](CCalc& c) { return c.SetOpen(1, 2, 4, 0.5); },
     {{1, 4, 1}, {2, 4, -1}, {4, 4, 1}},
     {{4, 0, -0.5}},
     {},
     true},
    {"I",
     [](CCalc& c) { return c.SetI(1, 2, 4, 0.5); },
     {{1, 4, -1}, {2, 4, 1}, {4, 4, 1}},
     {{4, 0, -0.5}},
     {},
     true},
    {"I on one node",
     [](CCalc& c) { return c.SetI(2, 2, 4, 0.5); },
     {{4, 4, 1}},
     {{4, 0, -0.5}},
     {},
     true},
    {"Switch closed",
     [](CCalc& c) { return c.SetSwitch(1, 2, 4, 1); },
     {{1, 4, 1}, {2, 4, -1}, {4, 1, -1}, {4, 2, 1}},
     {},
     {},
     true},
    {"Switch closed on one node",
     [](CCalc& c) { return c.SetSwitch(2, 2, 4, 1); },
     {},
     {},
     {},
     true},
    {"Switch open", [](CCalc& c) { return c.SetSwitch(1, 2, 4, 0); }, {{4, 4, 1}}, {}, {4}, true},
    {"SwitchR zero",
     [](CCalc& c) { return c.SetSwitchR(1, 2, 4, 0.0); },
     {{1, 4, 1}, {2, 4, -1}, {4, 1, -1}, {4, 2, 1}},
     {},
     {},
     true},
    {"SwitchR finite",
     [](CCalc& c) { return c.SetSwitchR(1, 2, 4, 4.0); },
     {{1, 4, 1}, {2, 4, -1}, {4, 1, -0.25}, {4, 2, 0.25}, {4, 4, -1}},
     {},
     {},
     true},
    {"SwitchR infinite",
     [](CCalc& c) { return c.SetSwitchR(1, 2, 4, kInf); },
     {{1, 4, 1}, {2, 4, -1}, {4, 4, 1}},
     {},
     {4},
     true},
    {"SwitchR on one node",
     [](CCalc& c) { return c.SetSwitchR(2, 2, 4, 4.0); },
     {{4, 4, 1}},
     {},
     {4},
     true},
    {"VCVS",
     [](CCalc& c) { return c.SetVCVS(1, 2, 3, 0, 4, 5.0); },
     {{1, 4, -1}, {2, 4, 1}, {4, 1, -1}, {4, 2, 1}, {4, 3, 5}, {4, 0, -5}},
     {},
     {},
     true},
    {"VCVS infinite",
     [](CCalc& c) { return c.SetVCVS(1, 2, 3, 0, 4, kInf); },
     {{1, 4, -1}, {2, 4, 1}, {4, 3, 1}, {4, 0, -1}},
     {},
     {},
     true},
    {"VCVS infinite, one control node",
     [](CCalc& c) { return c.SetVCVS(1, 2, 3, 3, 4, kInf); },
     {{1, 4, -1}, {2, 4, 1}},
     {},
     {},
     true},
    {"CCVS",
     [](CCalc& c) { return c.SetCCVS(1, 2, 4, 5, 2.0); },
     {{1, 4, -1}, {2, 4, 1}, {4, 1, -1}, {4, 2, 1}, {4, 5, -2}},
     {},
     {},
     true},
    {"CCVS infinite",
     [](CCalc& c) { return c.SetCCVS(1, 2, 4, 5, kInf); },
     {{1, 4, -1}, {2, 4, 1}, {4, 5, -1}},
     {},
     {},
     true},
    {"CCCS",
     [](CCalc& c) { return c.SetCCCS(1, 2, 4, 5, 2.0); },
     {{1, 4, -1}, {2, 4, 1}, {4, 4, 1}, {4, 5, -2}},
     {},
     {},
     true},
    {"CCCS infinite",
     [](CCalc& c) { return c.SetCCCS(1, 2, 4, 5, -kInf); },
     {{1, 4, -1}, {2, 4, 1}, {4, 5, -1}},
     {},
     {},
     true},
    {"VCCS",
     [](CCalc& c) { return c.SetVCCS(1, 2, 3, 0, 4, 2.0); },
     {{1, 4, -1}, {2, 4, 1}, {4, 4, 1}, {4, 3, 2}, {4, 0, -2}},
     {},
     {},
     true},
    {"VCCS infinite",
     [](CCalc& c) { return c.SetVCCS(1, 2, 3, 0, 4, kInf); },
     {{1, 4, -1}, {2, 4, 1}, {4, 3, 1}, {4, 0, -1}},
     {},
     {},
     true},
    {"D on",
     [](CCalc& c) { return c.SetD(1, 2, 4, 1, 0.7, false); },
     {{1, 4, 1}, {2, 4, -1}, {4, 1, -1}, {4, 2, 1}},
     {{4, 0, -0.7}},
     {},
     true},
    {"D on without drop on one node",
     [](CCalc& c) { return c.SetD(2, 2, 4, 1, 0.0, false); },
     {},
     {},
     {},
     true},
    {"D off", [](CCalc& c) { return c.SetD(1, 2, 4, 0, 0.7, false); }, {{4, 4, 1}}, {}, {4}, true},
    {"D on with infinite drop",
     [](CCalc& c) { return c.SetD(1, 2, 4, 1, kInf, false); },
     {{4, 4, 1}},
     {},
     {4},
     true},
    {"D off leaking",
     [](CCalc& c) { return c.SetD(1, 2, 4, 0, 0.7, true); },
     {{4, 4, 1}, {4, 1, 1e-11}, {4, 2, -1e-11}},
     {},
     {},
     true},
    {"D off, solver leak variant",
     [](CCalc& c) {
         // The solver-wide flag has the same effect as passing true for the last argument, so the
         // expected entries equal those of the row before.
         c.diode_leak = true;
         return c.SetD(1, 2, 4, 0, 0.7, false);
     },
     {{4, 4, 1}, {4, 1, 1e-11}, {4, 2, -1e-11}},
     {},
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Table, CalcStamp, testing::ValuesIn(kStamps), NameOf<StampCase>);

// Each failure overwrites the previous message instead of appending to it, first the preset text
// and then the resistance error.
TEST(CalcStamps, MessagesReplaceTheText) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.SetError("old");
    EXPECT_FALSE(calc.SetR(1, 2, 0.0));
    EXPECT_EQ(calc.GetError(), "Zero resistance");
    // Both ends are on node 3, so no potentials can satisfy a non-zero voltage. The table shows
    // that 0 V in the same place is accepted.
    EXPECT_FALSE(calc.SetV(3, 3, 1, -2.0));
    EXPECT_EQ(calc.GetError(), "Short circuit");
}

TEST(CalcStamps, AdditiveStampsAdd) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.SetR(1, 2, 2.0);
    calc.SetR(1, 2, 2.0);
    EXPECT_EQ(calc.b_matrix[1][1], -1.0);
    // AddU subtracts its argument from u, so 2 and 3 add up to -5, while SetU below discards that
    // sum and stores -1.
    calc.AddU(1, 2.0);
    calc.AddU(1, 3.0);
    EXPECT_EQ(calc.u[1], -5.0);
    calc.SetU(1, 1.0);
    EXPECT_EQ(calc.u[1], -1.0);
    calc.SetY(2, 4.0);
    EXPECT_EQ(calc.y[2], -4.0);
    // Clearing a row does not leave it empty: the 1 on the diagonal and the zero in u state x1 =
    // 0, which keeps the row solvable.
    calc.ClearB(1);
    EXPECT_EQ(calc.b_matrix[1][1], 1.0);
    EXPECT_EQ(calc.b_matrix[1][2], 0.0);
    EXPECT_EQ(calc.u[1], 0.0);
}

TEST(CalcStamps, LeakageFollowsTheRunTolerance) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    // The leakage is ten times this tolerance, so 1e-9 gives 1e-8 per volt in the row of the diode
    // current.
    calc.run_zero = 1e-9;
    calc.SetD(1, 2, 3, 0, 0.7, true);
    EXPECT_DOUBLE_EQ(calc.b_matrix[3][1], 1e-8);
    EXPECT_DOUBLE_EQ(calc.b_matrix[3][2], -1e-8);
}

// Besides their matrix entries these stamps record how one unknown follows from another. The link
// sits on the second node and points to the first.
TEST(CalcStamps, ClosedSwitchAndConductingDiodeLinkTheirEnds) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(6, 6));
    calc.SetSwitch(1, 2, 4, 1);
    // Kind 1 is a plain equality, here x2 = x1.
    EXPECT_EQ(calc.links[2].kind, 1);
    EXPECT_EQ(calc.links[2].target, 1);
    calc.SetD(3, 1, 5, 1, 0.7, false);
    // 1 is taken by nothing yet: the link x1 = x3 + 0.7 is made on 1.
    EXPECT_EQ(calc.links[1].kind, 2);
    // Kind 2 adds a constant to the target. Node 1 is already the target of the link on 2, but
    // that does not stop it from carrying a link itself.
    EXPECT_EQ(calc.links[1].target, 3);
    EXPECT_EQ(calc.links[1].value, 0.7);
    EXPECT_FALSE(calc.links[1].reversed);
}

TEST(CalcStamps, FunctionOutputs) {
    CDoc doc;
    CCalc calc(&doc);
    // Five matrix rows and seven unknowns: indices 5 and 6 have a place in x but no equation.
    ASSERT_TRUE(calc.AllocMatr(5, 7));
    // A function node outside the matrix takes its value directly.
    EXPECT_TRUE(calc.IsFunctionNode(5));
    EXPECT_FALSE(calc.IsFunctionNode(4));
    EXPECT_TRUE(calc.SetFunction(nullptr, 6, 0, 0, 2.5));
    EXPECT_EQ(calc.x[6], 2.5);
    // FillFunction picks its destination by index: x for a node outside the matrix, and y for a
    // signal row, as further below.
    calc.FillFunction(5, -1.0);
    EXPECT_EQ(calc.x[5], -1.0);

    // Fixed value: the row states x1 = 3.
    calc.SetB(1, 2, 7.0);
    // The 7 written just before must vanish, which shows that the old row is cleared before the
    // fixed value goes in.
    calc.SetFunction(nullptr, 1, 0, 1, 3.0);
    EXPECT_EQ(calc.b_matrix[1][1], 1.0);
    EXPECT_EQ(calc.b_matrix[1][2], 0.0);
    EXPECT_EQ(calc.u[1], -3.0);
    EXPECT_EQ(calc.links[1].kind, 2);
    // A fixed value is a link to the reference, x1 = x0 + 3.
    EXPECT_EQ(calc.links[1].target, 0);
    EXPECT_EQ(calc.links[1].value, 3.0);

    // Through a branch: x2 = y3.
    calc.SetFunction(nullptr, 2, 3, 0, 0.0);
    // Unknown 3 acts as the current of a source between the reference and node 2, and row 3
    // compares the two potentials with the signal.
    EXPECT_EQ(calc.b_matrix[0][3], -1.0);
    EXPECT_EQ(calc.b_matrix[2][3], 1.0);
    EXPECT_EQ(calc.b_matrix[3][0], -1.0);
    EXPECT_EQ(calc.b_matrix[3][2], 1.0);
    EXPECT_EQ(calc.signal_row[3], 1);
    EXPECT_EQ(calc.links[2].kind, 3);
    EXPECT_EQ(calc.links[2].signal, 3);
    // Only y is filled here, and it is negated like u, so row 3 reads x2 - x0 - 1.25 = 0.
    calc.FillFunction(3, 1.25);
    EXPECT_EQ(calc.y[3], -1.25);

    // Its own row as the signal: x4 = y4.
    calc.SetB(4, 1, 2.0);
    // With neither a branch nor a fixed value the node's own row takes the signal. The 2 stored
    // before is cleared, leaving x4 on the left side.
    calc.SetFunction(nullptr, 4, 0, 0, 9.0);
    EXPECT_EQ(calc.b_matrix[4][4], 1.0);
    EXPECT_EQ(calc.b_matrix[4][1], 0.0);
    EXPECT_EQ(calc.signal_row[4], 1);
    EXPECT_EQ(calc.links[4].kind, 3);
    EXPECT_EQ(calc.links[4].signal, 4);
}

TEST(CalcStamps, LogicLevelsComeFromTheDocument) {
    CDoc doc;
    doc.logic_low = 0.5;
    doc.logic_high = 3.3;
    doc.logic_threshold = 1.65;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 4));
    EXPECT_EQ(calc.LogicalToDouble(1), 3.3);
    EXPECT_EQ(calc.LogicalToDouble(0), 0.5);
    // A level of 2 gives the low voltage, just as 0 does.
    EXPECT_EQ(calc.LogicalToDouble(2), 0.5);
    // Node 3 lies outside the three matrix rows, so the level goes straight to x, whereas node 1
    // below gets a fixed row and a link.
    EXPECT_TRUE(calc.SetLogical(3, 1));
    EXPECT_EQ(calc.x[3], 3.3);
    EXPECT_TRUE(calc.SetLogical(1, 0));
    EXPECT_EQ(calc.b_matrix[1][1], 1.0);
    EXPECT_EQ(calc.u[1], -0.5);
    EXPECT_EQ(calc.links[1].kind, 2);
    EXPECT_EQ(calc.links[1].value, 0.5);
    // A potential exactly at the threshold still counts as low; the comparison is strict.
    calc.x[2] = 1.65;
    EXPECT_FALSE(calc.GetLogical(2));
    calc.x[2] = 1.66;
    EXPECT_TRUE(calc.GetLogical(2));
}

// sum_new adds to the accumulator and returns whether the sum is non-zero. A remainder that is
// tiny against the terms is set to exactly 0, so rounding noise cannot pass for a real value.
TEST(CalcStamps, SumNewCancels) {
    CDoc doc;
    CCalc calc(&doc);
    double acc = 1.0;
    // The remainder is about 1e-13 against terms of about 1, so it counts as cancelled.
    EXPECT_FALSE(calc.sum_new(acc, -(1.0 - 1e-13)));
    EXPECT_EQ(acc, 0.0);
    acc = 1.0;
    EXPECT_TRUE(calc.sum_new(acc, -0.5));
    EXPECT_EQ(acc, 0.5);
    acc = 0.0;
    EXPECT_TRUE(calc.sum_new(acc, 2.0));
    EXPECT_EQ(acc, 2.0);
    // Adding 0 to 2 returns true: the result reports the sum, not whether it changed.
    EXPECT_TRUE(calc.sum_new(acc, 0.0));
    acc = 0.0;
    EXPECT_FALSE(calc.sum_new(acc, 0.0));
    acc = 1.0;
    EXPECT_FALSE(calc.sum_new(acc, -1.0));
    EXPECT_EQ(acc, 0.0);
}

// Diode between cathode 1 and anode 2 with current unknown 3.
struct DiodeCase {
    const char* name;
    // 1 conducts forward, 0 is off and -1 conducts in reverse.
    int state;
    double x1, x2, x3;
    // Both limits apply to x2 - x1, so a breakdown is negative. The reverse flag must be set for
    // vr to count.
    double vf, vr;
    bool reverse;
    int expected; // the state after a commit
};

class CalcDiodeState : public testing::TestWithParam<DiodeCase> {};

// The same question is asked twice, first as a trial and then as a commit. Both must give the same
// answer, but only the commit may write the state, so the trial has to come first.
TEST_P(CalcDiodeState, ChangesOnlyOnCommit) {
    const DiodeCase& c = GetParam();
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    // Index 0 is the reference; the four values match the four allocated unknowns.
    calc.x = {0, c.x1, c.x2, c.x3};
    int state = c.state;
    EXPECT_EQ(calc.CheckDState(false, state, 1, 2, 3, c.vf, c.vr, c.reverse), c.expected != c.state)
        << c.name;
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(calc.CheckDState(true, state, 1, 2, 3, c.vf, c.vr, c.reverse), c.expected != c.state)
        << c.name;
    EXPECT_EQ(state, c.expected) << c.name;
}

// A conducting diode is judged by the sign of its current, an off diode by its voltage. At 0.8 V
// it exceeds the drop of 0.7 and turns on; at -6 V it is below -5 and breaks down if reverse is
// allowed, while -4 V leaves it off.
const DiodeCase kDiodes[] = {
    {"conducting forward", 1, 0, 0.7, 1e-3, 0.7, kInf, false, 1},
    {"current turns negative", 1, 0, 0.7, -1e-3, 0.7, kInf, false, 0},
    {"reverse conduction ends", -1, 0, -5, 1e-3, 0.7, -5, true, 0},
    {"reverse conduction stays", -1, 0, -5, -1e-3, 0.7, -5, true, -1},
    {"off, above the drop", 0, 0, 0.8, 0, 0.7, kInf, false, 1},
    {"off, below the drop", 0, 0, 0.6, 0, 0.7, kInf, false, 0},
    // 1 + 1e-13 - 1 cancels against 1 and turns nothing on.
    {"off, difference cancels", 0, 1.0, 1.0 + 1e-13, 0, 0.0, kInf, false, 0},
    {"off, exact zero", 0, 2.0, 2.0, 0, 0.0, kInf, false, 0},
    {"off, infinite drop", 0, 0, 100, 0, kInf, kInf, false, 0},
    {"off, breakdown", 0, 0, -6, 0, 0.7, -5, true, -1},
    {"off, breakdown not allowed", 0, 0, -6, 0, 0.7, -5, false, 0},
    {"off, above breakdown", 0, 0, -4, 0, 0.7, -5, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, CalcDiodeState, testing::ValuesIn(kDiodes), NameOf<DiodeCase>);

TEST(CalcStamps, DiodeStateFollowsSingularUnknownsOnCommit) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.x = {0, 0, 0.7, 1e-3};
    int state = 1;
    // Marks the diode current as singular. Its value of 1e-3 alone would keep the diode
    // conducting, so the switch to off comes from the mark.
    calc.singular[3] = 1;
    // A trial ignores the mark and reports no change.
    EXPECT_FALSE(calc.CheckDState(false, state, 1, 2, 3, 0.7, kInf, false));
    EXPECT_TRUE(calc.CheckDState(true, state, 1, 2, 3, 0.7, kInf, false));
    EXPECT_EQ(state, 0);
    calc.singular[3] = 0;
    calc.x = {0, 0, 0, 0};
    // The state is now 0 and all potentials are equal, so voltage gives no reason to turn on; the
    // mark on the anode does.
    calc.singular[2] = -1;
    EXPECT_TRUE(calc.CheckDState(true, state, 1, 2, 3, 0.7, kInf, false));
    EXPECT_EQ(state, 1);
}

// An off diode between cathode 1 and anode 2 whose excess over its drop (or beyond its
// breakdown) is a few times the cancellation tolerance of the potentials: the search turns it
// on, a trial step sees no switching in it. Farther out, both do.
struct TrialBandCase {
    const char* name;
    double x1, x2;
    double vf, vr;
    bool reverse;
    // The answer of the trial call, which may differ from the commit here, unlike in the table
    // above.
    bool trial_changes;
    int committed;
};

class CalcDiodeTrialBand : public testing::TestWithParam<TrialBandCase> {};

TEST_P(CalcDiodeTrialBand, TrialStepIgnoresAnExcessWithinTheRoundingOfThePotentials) {
    const TrialBandCase& c = GetParam();
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.x = {0, c.x1, c.x2, 0};
    int state = 0;
    EXPECT_EQ(calc.CheckDState(false, state, 1, 2, 3, c.vf, c.vr, c.reverse), c.trial_changes)
        << c.name;
    EXPECT_EQ(state, 0) << c.name;
    // Every row switches on commit, including those whose trial saw nothing.
    EXPECT_TRUE(calc.CheckDState(true, state, 1, 2, 3, c.vf, c.vr, c.reverse)) << c.name;
    EXPECT_EQ(state, c.committed) << c.name;
}

// The tolerance scales with the larger voltage involved. For the 0.7 V drop the band is about
// 2.8e-12, so 2e-12 falls inside and 1e-11 outside; for the 5 V breakdown it is 2e-11, so 1e-11 is
// inside and 1e-10 outside. Each excess is still above a single tolerance, which is enough for the
// commit.
const TrialBandCase kTrialBand[] = {
    // The tolerance of 2.5 V is 2.5e-12 V; the band is four of them.
    {"forward 3e-12 at 2.5 V", 2.5, 2.5 + 3e-12, 0.0, kInf, false, false, 1},
    {"forward 2e-11 at 2.5 V", 2.5, 2.5 + 2e-11, 0.0, kInf, false, true, 1},
    {"over the drop by 2e-12", 0.0, 0.7 + 2e-12, 0.7, kInf, false, false, 1},
    {"over the drop by 1e-11", 0.0, 0.7 + 1e-11, 0.7, kInf, false, true, 1},
    {"beyond breakdown by 1e-11", 0.0, -5 - 1e-11, 0.7, -5, true, false, -1},
    {"beyond breakdown by 1e-10", 0.0, -5 - 1e-10, 0.7, -5, true, true, -1},
};

INSTANTIATE_TEST_SUITE_P(Table, CalcDiodeTrialBand, testing::ValuesIn(kTrialBand),
                         NameOf<TrialBandCase>);

} // namespace

} // namespace calc_stamps_test
