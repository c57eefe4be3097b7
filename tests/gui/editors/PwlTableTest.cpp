/*
 * Turns text, files and edits into a checked piecewise linear table and tests each way in. Rows
 * hold their cells as text, and Check parses them, sorts them, fills in From and works out the
 * intervals, their integrals and the sample range. Edits such as splitting or removing change the
 * rows only, so the tests call Check after them before they compare. When Check finds a fault it
 * shows one message and brings back the last table that passed, with its symmetry. That memory
 * belongs to the table object, so a test of the restore must keep the same object.
 */
#include "gui/editors/PwlTable.h"

#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "platform/StringList.h"
#include "solver/PWL.h"
#include "support/gui/PwlPrompts.h"
#include "values/NumText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pwl_table_test {
namespace {

using Prompts = kx9test::PwlPromptLog;

// The labels of a capacitor's C(V) table with its integral Q(V), from the element itself.
PwlLabels CapacitorLabels() {
    // The pointer owns the new element, and the labels are returned by value before it is
    // destroyed. If no element is made, empty labels come back and the label test fails instead of
    // crashing.
    const std::unique_ptr<CCmp> c = ElemSet.NewCmp("C_C", nullptr);
    return c ? PwlLabelsOf(c->pwl) : PwlLabels{};
}

// The fixture is new for each test, so labels, table and prompts start afresh. Tests that change
// the labels must do so before the next Load or Check, which reads them.
struct PwlTableTest : ::testing::Test {
    PwlLabels labels = CapacitorLabels();
    PwlTable table;
    Prompts prompts;

    // Replaces the whole table object, which also drops the table that passed before and any saved
    // negative rows. The result is that of Check alone: text with a wrong number of fields shows a
    // message and still returns true.
    bool Load(const std::string& text) {
        table = PwlTable{};
        table.SetText(text, prompts.Get());
        return table.Check(labels, nullptr, prompts.Get());
    }
    // Checks the present table again after an edit, with the last table that passed still there to
    // come back.
    bool Check() { return table.Check(labels, nullptr, prompts.Get()); }
    std::vector<std::string> Tos() const {
        std::vector<std::string> t;
        for (const PwlRow& r : table.rows)
            t.push_back(r.to);
        return t;
    }
    std::vector<std::string> Values() const {
        std::vector<std::string> v;
        for (const PwlRow& r : table.rows)
            v.push_back(r.value);
        return v;
    }
};

TEST_F(PwlTableTest, CapacitorTableNamesItsFunctionAndIntegral) {
    EXPECT_EQ(labels.unit, "V");
    EXPECT_EQ(labels.valueName, "C, F");
    EXPECT_EQ(labels.funcName, "C(V)");
    EXPECT_EQ(labels.intName, "Q(V)");
    EXPECT_EQ(PwlFromHeader(labels), "From, V");
    EXPECT_EQ(PwlValueHeader(labels), "C, F");
    EXPECT_EQ(PwlToHeader(labels), "To, V");
    // Without a unit the comma goes too, and an unnamed value column gets a general heading.
    EXPECT_EQ(PwlFromHeader({}), "From");
    EXPECT_EQ(PwlValueHeader({}), "Value");
    EXPECT_EQ(PwlToHeader({}), "To");
}

// The errors are kept apart from the outcome, because faulty text can still end in a valid default
// table.
struct TextCase {
    std::string text;
    bool symmetric;
    std::vector<PwlRow> rows;
    std::vector<std::string> errors;
};

// Text alternates value and breakpoint and ends with a value, so the number of fields must be odd.
// "1,2" and empty text break this and become one interval with the value 1. A breakpoint at 0 is
// what makes a table non-symmetric.
TEST_F(PwlTableTest, TextBecomesRowsWithTheirSymmetry) {
    const TextCase cases[] = {
        {"1.0", true, {{"0", "1", "inf"}}, {}},
        {"1,0,2", false, {{"-inf", "1", "0"}, {"0", "2", "inf"}}, {}},
        {"1,2,3", true, {{"0", "1", "2"}, {"2", "3", "inf"}}, {}},
        {"1,2", true, {{"0", "1", "inf"}}, {"Wrong number of PWL parameters"}},
        {"", true, {{"0", "1", "inf"}}, {"Wrong number of PWL parameters"}},
        {"5m, 1k, 2", true, {{"0", "5e-3", "1e+3"}, {"1e+3", "2", "inf"}}, {}},
    };
    for (const TextCase& c : cases) {
        prompts = {};
        EXPECT_TRUE(Load(c.text)) << c.text;
        EXPECT_EQ(table.symmetric, c.symmetric) << c.text;
        EXPECT_EQ(table.rows, c.rows) << c.text;
        EXPECT_EQ(prompts.errors, c.errors) << c.text;
        // zeroRow is the row whose To is 0, here the first one. A symmetric table has no such row
        // and holds -1.
        EXPECT_EQ(table.zeroRow, c.symmetric ? -1 : 0) << c.text;
    }
}

TEST_F(PwlTableTest, TextOfTheRowsLeavesOutTheLastInf) {
    ASSERT_TRUE(Load("1,0,2"));
    EXPECT_EQ(table.Text(), "1,0,2");
    // Three rows give five fields, because the To of the last row is left out. The cells appear in
    // normal form, so 3u comes back as 3e-6.
    ASSERT_TRUE(Load("1e-6, 2, 3u, 5, 4n"));
    EXPECT_EQ(table.Text(), "1e-6,2,3e-6,5,4e-9");
}

// An empty message stands for text that must pass the check.
struct MessageCase {
    std::string text;
    std::string message;
    bool withIntegral;
};

TEST_F(PwlTableTest, EveryCellFaultShowsItsMessageAndTheLastGoodTableComesBack) {
    const MessageCase cases[] = {
        {"1,-1,3", "To <= 0", true},
        {"1,0.5,3,0,2", "", true}, // a 0 among the breakpoints: non-symmetric, passes
        {"1,\"\",3", "Empty cell", true},
        {"1,2,abc", "abc\nWrong variable name or number format: 'abc'", true},
        {"1/0,2,3", "1/0\nDivision by zero", true},
        {"1,inf,3", "Infinite value not allowed", true},
        {"inf,2,3", "Infinite value not allowed", true},
        {"inf,2,3", "", false}, // without an integral an infinite value is allowed
        {"inf-inf,2,3", "inf-inf\nNot a number", true},
    };
    for (const MessageCase& c : cases) {
        // An empty integral name makes a table without an integral, and then an infinite value has
        // no sum to spoil.
        if (!c.withIntegral) labels.intName.clear();
        // The last table that passed: it must come back after the fault.
        ASSERT_TRUE(Load("4,7,5"));
        const std::vector<PwlRow> good = table.rows;
        prompts = {};
        // SetText is called on the same table rather than through Load, which would throw away the
        // good table that has to come back.
        table.SetText(c.text, prompts.Get());
        EXPECT_EQ(Check(), c.message.empty()) << c.text;
        if (c.message.empty()) {
            EXPECT_TRUE(prompts.errors.empty()) << c.text;
        } else {
            EXPECT_EQ(prompts.errors, std::vector<std::string>{c.message}) << c.text;
            EXPECT_EQ(table.rows, good) << c.text;
        }
        // Gives the next case its integral back, in case this one cleared the name.
        labels = CapacitorLabels();
    }
}

TEST_F(PwlTableTest, AFaultBeforeAnyTablePassedLeavesOneIntervalOfOne) {
    table.SetText("1,-1,3", prompts.Get());
    EXPECT_FALSE(Check());
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"To <= 0"});
    // With no earlier table to return to, the check falls back to a symmetric table with the value
    // 1 from 0 to inf.
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "inf"}}));
    // The computed intervals must match the replaced rows, not the three fields that failed.
    EXPECT_EQ(table.intervals.size(), 1u);
}

TEST_F(PwlTableTest, ZeroValueIsRefusedInAnInverseTable) {
    labels = {"V", "R, Ohm", "R(V)", "I(V)", true};
    ASSERT_TRUE(Load("5,1,7"));
    // An inverse table integrates 1 / value, so a zero cell would mean a division by zero.
    // Changing the cell directly leaves the loaded table as the last good one.
    table.rows[1].value = "0";
    EXPECT_FALSE(Check());
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"Zero value not allowed"});
    // The 7 is back in the second row, so the rejected zero did not stay.
    EXPECT_EQ(Values(), (std::vector<std::string>{"5", "7"}));
}

TEST_F(PwlTableTest, TheRestoredTableKeepsItsSymmetry) {
    // A non-symmetric table passed; made symmetric, its breakpoint -1 fails, and the table that
    // passed comes back whole, not its breakpoints read as a symmetric table.
    ASSERT_TRUE(Load("1,-1,2,0,3"));
    const std::vector<PwlRow> good = table.rows;
    // Only the flag changes here, the rows are left alone. MakeSymmetric would cut off the
    // negative rows and the fault would not arise.
    table.symmetric = true;
    EXPECT_FALSE(Check());
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"To <= 0"});
    EXPECT_FALSE(table.symmetric);
    EXPECT_EQ(table.rows, good);
}

TEST_F(PwlTableTest, SortingMovesRowsAndTheSelectionFollows) {
    // The intervals are out of order: value 1 ends at 3, value 2 at 1 and value 3 at inf. Sorting
    // by To moves each value with its end, and From is then filled in from the row before.
    table.SetText("1,3,2,1,3", prompts.Get());
    table.selRow = 1; // the interval of the value 2 that ends at 1
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows,
              (std::vector<PwlRow>{{"0", "2", "1"}, {"1", "1", "3"}, {"3", "3", "inf"}}));
    // The selected interval moved from row 1 to row 0, and the selection moved with it.
    EXPECT_EQ(table.selRow, 0);

    // The ends 5, 4, 3, 2 are fully reversed. The selected value 9 ends at 5 and goes from the
    // first place to the fourth, row 3, just before the interval to inf.
    table.SetText("9,5,8,4,7,3,6,2,5", prompts.Get());
    table.selRow = 0;
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "3", "4", "5", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"6", "7", "8", "9", "5"}));
    EXPECT_EQ(table.selRow, 3);
}

TEST_F(PwlTableTest, EqualBreakpointsMergeAndTheLowerRowKeepsItsValue) {
    // The two breakpoints differ by 1e-13, which counts as equal. The interval between them, with
    // the value 5, disappears.
    table.SetText("1,2,5,2.0000000000001,3", prompts.Get());
    table.selRow = 1;
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "2"}, {"2", "3", "inf"}}));
    // The selected row is the one that went, so the selection falls to the row it was merged into.
    EXPECT_EQ(table.selRow, 0);
}

TEST_F(PwlTableTest, ANonSymmetricTableAlwaysGetsItsZeroBreakpoint) {
    ASSERT_TRUE(Load("1,-1,2,0,3"));
    // This moves the breakpoint at 0 away. The check puts 0 back, and because it falls into the
    // interval from -0.5 to inf, both parts of that interval carry its value 3.
    table.rows[1].to = "-0.5";
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"-1", "-500e-3", "0", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2", "3", "3"}));
    // The row that ends at 0 moved down by one, and zeroRow has to follow it.
    EXPECT_EQ(table.zeroRow, 2);
    EXPECT_EQ(table.rows[0].from, "-inf");
    EXPECT_EQ(table.rows[3].from, "0");
}

TEST_F(PwlTableTest, ALastToThatIsNoLongerInfAddsAnInterval) {
    ASSERT_TRUE(Load("1,2,3"));
    // The axis must stay covered up to inf, so the check adds an interval from 5 on with the value
    // of the row that used to be last.
    table.rows[1].to = "5";
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows,
              (std::vector<PwlRow>{{"0", "1", "2"}, {"2", "3", "5"}, {"5", "3", "inf"}}));
}

// x = (i - zeroIndex) h must hold a sample on 0 and cover the range asked.
TEST(PwlRange, AlignedRangeHasASampleOnZero) {
    const struct {
        double xMin, xMax;
        bool symmetric;
    } cases[] = {{-1, 1, true},
                 {-1.5, 1.5, true},
                 {-4.5, 1.5, false},
                 {-0.01, 7, false},
                 {-300, 0.2, false}};
    for (const auto& c : cases) {
        const PwlRange r = AlignPwlRange(c.xMin, c.xMax, c.symmetric);
        // There are 1001 samples, hence 1000 steps between the two ends.
        const double h = (r.xMax - r.xMin) / 1000.0;
        // The tolerance grows with the width, since the rounding error of the step does so too.
        EXPECT_NEAR(r.xMin + r.zeroIndex * h, 0.0, 1e-12 * (r.xMax - r.xMin)) << c.xMin;
        // Shifting the samples onto 0 may widen the range but must not cut off a part of what was
        // asked.
        EXPECT_GE(r.xMax, c.xMax);
        EXPECT_LE(r.xMin, c.xMin + 1e-12);
        EXPECT_GE(r.zeroIndex, 0);
        EXPECT_LE(r.zeroIndex, 1000);
        if (c.symmetric) {
            // Equal ends put zero in the middle, with 500 steps on each side.
            EXPECT_EQ(r.zeroIndex, 500);
        }
    }
    // s = 6 / 999 and k = int(1.5 / s + 1) = 250 samples above 0.
    const PwlRange r = AlignPwlRange(-4.5, 1.5, false);
    // 1.5 / s is 249.75, and adding 1 before the cut gives 250, enough to reach 1.5. That leaves
    // 750 steps below 0, which reach about -4.5045. Dividing by 999 instead of 1000 leaves one
    // spare step to pay for the shift.
    EXPECT_DOUBLE_EQ(r.xMax, 250 * 6.0 / 999);
    EXPECT_EQ(r.zeroIndex, 750);
}

TEST_F(PwlTableTest, RangeReachesHalfAnIntervalBeyondTheOuterBreakpoints) {
    ASSERT_TRUE(Load("1.0"));
    // Without a breakpoint the range asked is -1 to 1. With s = 2 / 999 it takes 500 steps to get
    // past 1, so xMax is slightly above 1.
    EXPECT_DOUBLE_EQ(table.range.xMax, 500 * 2.0 / 999);
    ASSERT_TRUE(Load("2,1,4"));
    // The outer breakpoint 1 ends an interval of width 1. Half of that is added, which makes 1.5.
    EXPECT_DOUBLE_EQ(table.range.xMax, 500 * 3.0 / 999); // 1.5 aligned
    EXPECT_DOUBLE_EQ(table.range.xMin, -table.range.xMax);
    ASSERT_TRUE(Load("1,-3,2,0,3,1,4"));
    // The outer intervals are 3 and 1 wide, so the ends are -3 - 1.5 and 1 + 0.5. This is the
    // range of the test above, with zero at 750.
    EXPECT_DOUBLE_EQ(table.range.xMax, 250 * 6.0 / 999); // from -4.5 to 1.5
    EXPECT_DOUBLE_EQ(table.range.xMin, -750 * 6.0 / 999);
    EXPECT_EQ(table.range.zeroIndex, 750);
}

// Breakpoints whose range overflows, or whose sample step is no normal number, cannot be
// sampled: the check refuses them and the table that passed before comes back.
TEST_F(PwlTableTest, UnsampleableBreakpointRangeIsRefused) {
    // 1.7e308 overflows once half an interval is added. With 1e308 on both sides each end is
    // finite, but the width of 3e308 is not. The breakpoints near 1e-322 and 1e-310 give a step
    // below the smallest normal double, about 2.2e-308.
    for (const char* text :
         {"1,1.7e308,2", "1,1e-322,2", "1,-1e308,2,0,3,1e308,4", "1,1e-310,2,2e-310,3"}) {
        ASSERT_TRUE(Load("2,1,4"));
        const PwlRange before = table.range;
        // The check must add exactly one message for each text, so the list starts empty.
        prompts.errors.clear();
        table.SetText(text, prompts.Get());
        EXPECT_FALSE(Check()) << text;
        EXPECT_EQ(prompts.errors, std::vector<std::string>{kPwlRangeMessage}) << text;
        EXPECT_EQ(table.Text(), "2,1,4") << text;
        // The range must come back with the rows, since the samples are placed by it.
        EXPECT_EQ(table.range.xMax, before.xMax) << text;
        EXPECT_EQ(table.range.zeroIndex, before.zeroIndex) << text;
    }
    // Two finite ends can still have an infinite width, here 3e308. A width of 2e300 in the last
    // of these calls is large but can be sampled.
    EXPECT_FALSE(CanSamplePwlRange(-1.5e308, 1.5e308, false));
    EXPECT_FALSE(CanSamplePwlRange(0.0, 1.5e-322, true));
    EXPECT_TRUE(CanSamplePwlRange(-1e300, 1e300, false));
    // The default range stands in for one that cannot be sampled.
    const PwlRange r = AlignPwlRange(0.0, 1.5e-322, true);
    // The default ends are exactly -1 and 1, not the slightly wider ones that aligning would give.
    EXPECT_EQ(r.xMax, 1.0);
    EXPECT_EQ(r.zeroIndex, 500);
}

TEST_F(PwlTableTest, IntegralsAddUpFromZeroOnBothSides) {
    ASSERT_TRUE(Load("2,1,4"));
    const double xMax = table.range.xMax;
    ASSERT_EQ(table.intervals.size(), 2u);
    // An interval holds the integral at its upper end: the value 2 over [0, 1] gives 2.
    EXPECT_DOUBLE_EQ(table.intervals[0].integral, 2.0);
    // The last interval stops at the end of the range and not at inf, which keeps its integral
    // finite.
    EXPECT_DOUBLE_EQ(table.intervals[1].to, xMax);
    EXPECT_DOUBLE_EQ(table.intervals[1].integral, 2.0 + (xMax - 1.0) * 4.0);
    // integralX0 and integral0 are the point where the integral curve begins. A symmetric table
    // begins at 0 with 0.
    EXPECT_EQ(table.integralX0, 0.0);
    EXPECT_EQ(table.integral0, 0.0);

    ASSERT_TRUE(Load("1,-3,2,0,3,1,4"));
    const double lo = table.range.xMin, hi = table.range.xMax;
    ASSERT_EQ(table.intervals.size(), 4u);
    EXPECT_DOUBLE_EQ(table.intervals[0].integral, -6.0); // at -3: 3 V of 2 below 0
    // The interval that ends at 0 has the integral 0, since both sides count from there. Values to
    // the left are the area with a minus sign.
    EXPECT_DOUBLE_EQ(table.intervals[1].integral, 0.0);
    EXPECT_DOUBLE_EQ(table.intervals[2].integral, 3.0);
    EXPECT_DOUBLE_EQ(table.intervals[3].integral, 3.0 + (hi - 1.0) * 4.0);
    // A non-symmetric curve begins at the lower end of the range. There lo is about -4.5045, and
    // the value 1 over the part below -3 takes the integral from -6 to about -7.5045.
    EXPECT_DOUBLE_EQ(table.integralX0, lo);
    EXPECT_DOUBLE_EQ(table.integral0, -6.0 + (lo + 3.0) * 1.0);

    // An inverse table integrates 1 / value.
    labels = {"V", "R, Ohm", "R(V)", "I(V)", true};
    ASSERT_TRUE(Load("2,1,4"));
    // The value 2 counts as 1 / 2 here, so [0, 1] gives 0.5 instead of 2.
    EXPECT_DOUBLE_EQ(table.intervals[0].integral, 0.5);
    EXPECT_DOUBLE_EQ(table.intervals[1].integral, 0.5 + (table.range.xMax - 1.0) / 4.0);
}

TEST_F(PwlTableTest, SplittingPlacesTheNewBreakpointByTheSelectedRow) {
    ASSERT_TRUE(Load("1.0"));
    // The only row is both first and last, and runs from 0 to inf. With no finite middle to take,
    // the new breakpoint is put at 1, and both parts keep the value.
    table.SplitSelected();
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "1"}, {"1", "1", "inf"}}));

    ASSERT_TRUE(Load("1,0,2"));
    // From is -inf here, so the middle cannot be computed: 0 - 1 gives -1.
    table.SplitSelected(); // the first row of a non-symmetric table: one below its To
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"-1", "0", "inf"}));

    ASSERT_TRUE(Load("1,4,2"));
    table.SplitSelected(); // the first row of a symmetric one: half its To
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "4", "inf"}));

    ASSERT_TRUE(Load("1,2,2,3,5"));
    // An endless row is split one above its From: 3 + 1 = 4. Both parts keep the value 5.
    table.selRow = 2; // the last row, [3, inf)
    table.SplitSelected();
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "3", "4", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2", "5", "5"}));

    ASSERT_TRUE(Load("1,2,2,3,5"));
    // The row runs from 2 to 3, so the new breakpoint is 2.5 and the value 2 appears twice.
    table.selRow = 1; // a middle row: the mean of its ends
    table.SplitSelected();
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"2", "2.5", "3", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2", "2", "5"}));
}

TEST_F(PwlTableTest, RemovingARowLetsTheNextOneTakeItsPlaceButKeepsZero) {
    ASSERT_TRUE(Load("1,2,2,3,5"));
    // Removes the row with the value 2 over [2, 3). The next row, with the value 5, then reaches
    // down to 2, so no gap is left.
    table.selRow = 1;
    EXPECT_TRUE(table.RemoveSelected());
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "2"}, {"2", "5", "inf"}}));

    table.selRow = 1; // the last row: the one before runs to inf
    EXPECT_TRUE(table.RemoveSelected());
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "inf"}}));
    EXPECT_FALSE(table.RemoveSelected()); // the only interval stays

    ASSERT_TRUE(Load("1,-1,2,0,3"));
    // A non-symmetric table needs its breakpoint at 0, so the row that ends there cannot be
    // removed and the count stays the same.
    table.selRow = 1; // ends at 0
    EXPECT_FALSE(table.RemoveSelected());
    EXPECT_EQ(table.Count(), 3);
}

TEST_F(PwlTableTest, PointsAddedInARangeSkipZeroAndExistingOnes) {
    ASSERT_TRUE(Load("1.0"));
    // The steps from 0 to 1 hit 11 points. Zero is skipped because a symmetric table starts there,
    // which leaves the ten breakpoints expected below.
    EXPECT_TRUE(table.AddPointsCommand("0", "1", ".1", prompts.Get()));
    ASSERT_TRUE(Check());
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back(sprintf3(i / 10.0, 12));
    expected.push_back("inf");
    EXPECT_EQ(Tos(), expected);
    EXPECT_TRUE(prompts.questions.empty());

    // Again: every point exists already.
    EXPECT_TRUE(table.AddPointsCommand("0", "1", ".1", prompts.Get()));
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), expected);

    ASSERT_TRUE(Load("1,0,2"));
    // The points are -1, -0.5, 0.5 and 1, as the one at 0 exists already. Each new interval takes
    // the value of the one it was cut from: 1 below zero and 2 above.
    EXPECT_TRUE(table.AddPointsCommand("-1", "1", "0.5", prompts.Get()));
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"-1", "-500e-3", "0", "500e-3", "1", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "1", "1", "2", "2", "2"}));
}

TEST_F(PwlTableTest, ThousandPointsAskFirstAndAgainAfterEveryThousand) {
    ASSERT_TRUE(Load("1.0"));
    // A No to the first question stops the command before it adds a point, so it returns false.
    prompts.answers = {false};
    EXPECT_FALSE(table.AddPointsCommand("0", "1", "0.001", prompts.Get()));
    EXPECT_EQ(prompts.questions,
              std::vector<std::string>{"Number of points >= 1000\nAdd points anyway?"});
    EXPECT_EQ(table.Count(), 1);

    // 0.001 to 0.999 from the first 1000 passes (0 is skipped), then the question again.
    prompts = {};
    // The second No comes too late to refuse: the points added so far stay and the command returns
    // true.
    prompts.answers = {true, false};
    EXPECT_TRUE(table.AddPointsCommand("0", "1", "0.001", prompts.Get()));
    EXPECT_EQ(prompts.questions,
              (std::vector<std::string>{"Number of points >= 1000\nAdd points anyway?",
                                        "1000 points added. Continue?"}));
    // The 999 new breakpoints and the row there was before make 1000 rows.
    EXPECT_EQ(table.Count(), 1000);

    // Yes goes on to the end.
    ASSERT_TRUE(Load("1.0"));
    prompts = {};
    EXPECT_TRUE(table.AddPointsCommand("0", "1", "0.001", prompts.Get()));
    // 0 to 1 in steps of 0.001 takes 1001 passes, so the question after a thousand comes up just
    // once.
    EXPECT_EQ(prompts.questions.size(), 2u);
    // 1000 breakpoints, with 1 now among them, and the interval to inf.
    EXPECT_EQ(table.Count(), 1001);
}

// The two numbers count only where the message is empty. Refused cases leave them at 0 and the
// test does not compare them.
struct RangeCase {
    std::string from, to;
    bool symmetric;
    std::string message;
    double rangeFrom, rangeTo;
};

TEST_F(PwlTableTest, RangeOfTheAddRemovePageIsCheckedWithItsMessages) {
    const RangeCase cases[] = {
        {"-1", "2", true, "", 0.0, 2.0},
        {"-1", "2", false, "", -1.0, 2.0},
        {"2", "1", false, "To < From", 0, 0},
        {"2", "1", true, "To < From", 0, 0},
        {"0", "-1", true, "To <= 0", 0, 0},
        {"inf", "1", false, "From = infinite", 0, 0},
        {"0", "-inf", false, "To = infinite", 0, 0},
        {"x", "1", false, "Invalid value\nSyntax error: 'x' is invalid character", 0, 0},
    };
    for (const RangeCase& c : cases) {
        prompts = {};
        // Setting the flag is enough, as no text is loaded here. It decides between the first two
        // cases: -1 becomes 0 in a symmetric table and stays -1 in the other kind.
        table.symmetric = c.symmetric;
        double from = 0, to = 0;
        EXPECT_EQ(table.AcceptRange(c.from, c.to, from, to, prompts.Get()), c.message.empty())
            << c.from << " " << c.to;
        if (c.message.empty()) {
            EXPECT_TRUE(prompts.errors.empty());
            EXPECT_EQ(from, c.rangeFrom);
            EXPECT_EQ(to, c.rangeTo);
        } else {
            EXPECT_EQ(prompts.errors, std::vector<std::string>{c.message});
        }
    }
    ASSERT_TRUE(Load("1.0"));
    // A step that is zero or negative would not lead from From to To, so it is refused before any
    // point is made.
    for (const char* step : {"0", "-1"}) {
        prompts = {};
        EXPECT_FALSE(table.AddPointsCommand("0", "1", step, prompts.Get()));
        EXPECT_EQ(prompts.errors, std::vector<std::string>{"Step <= 0"});
    }
    prompts = {};
    // An infinite step is positive, so the test for Step <= 0 does not catch it and it has a
    // message of its own.
    EXPECT_FALSE(table.AddPointsCommand("0", "1", "inf", prompts.Get()));
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"Step = infinite"});
    // None of the three refused steps may have added a row.
    EXPECT_EQ(table.Count(), 1);
}

TEST_F(PwlTableTest, RemovingPointsInARangeKeepsTheZeroBreakpoint) {
    ASSERT_TRUE(Load("1,-2,2,-1,3,0,4,1,5,2,6"));
    // Both ends belong to the range, so -1 and 1 go and only the 0 between them stays. Each
    // removed breakpoint takes its row with it, here the values 2 and 4, and the next interval
    // reaches down over the gap.
    table.RemovePoints(-1, 1);
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"-2", "0", "2", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "3", "5", "6"}));
}

TEST_F(PwlTableTest, SymmetricThenNonSymmetricBringsTheNegativeRowsBack) {
    ASSERT_TRUE(Load("1,-1,2,0,3,1,4"));
    const std::vector<PwlRow> before = table.rows;
    // The rows that end at -1 and at 0 move to negRows, and the table now starts with the interval
    // from 0.
    table.MakeSymmetric();
    ASSERT_TRUE(Check());
    EXPECT_TRUE(table.symmetric);
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "3", "1"}, {"1", "4", "inf"}}));
    EXPECT_EQ(table.negRows.size(), 2u);
    table.MakeSymmetric(); // a second click keeps what the first one cut off
    EXPECT_EQ(table.negRows.size(), 2u);
    // The saved rows are put back in front, so the round trip restores the table exactly.
    table.MakeNonSymmetric();
    ASSERT_TRUE(Check());
    EXPECT_FALSE(table.symmetric);
    EXPECT_EQ(table.rows, before);

    // Without saved rows the negative axis takes the first interval's value.
    ASSERT_TRUE(Load("3,1,4"));
    // Load made a new table, so no rows are saved. One row for the negative axis is added, ending
    // at 0 with the value 3 of the first interval.
    table.MakeNonSymmetric();
    ASSERT_TRUE(Check());
    EXPECT_EQ(Tos(), (std::vector<std::string>{"0", "1", "inf"}));
    EXPECT_EQ(Values(), (std::vector<std::string>{"3", "3", "4"}));
}

TEST_F(PwlTableTest, DeletingAllDataAsksAndKeepsTheSymmetry) {
    ASSERT_TRUE(Load("1,2,3"));
    // Holds one answer only. It serves the first ClearAll, and the second finds none and counts as
    // Yes.
    prompts.answers = {false};
    EXPECT_FALSE(table.ClearAll(prompts.Get()));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_TRUE(table.ClearAll(prompts.Get()));
    ASSERT_TRUE(Check());
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "inf"}}));
    // The question is logged for both calls, whatever the answer was.
    EXPECT_EQ(prompts.questions, (std::vector<std::string>(2, "Do you want to delete all data?")));

    ASSERT_TRUE(Load("1,-1,2,0,3"));
    EXPECT_TRUE(table.ClearAll(prompts.Get()));
    ASSERT_TRUE(Check());
    // A non-symmetric table cannot shrink to one row, because its breakpoint at 0 must stay. It is
    // left with the value 1 on each side.
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"-inf", "1", "0"}, {"0", "1", "inf"}}));
}

// Binary mode keeps the line ends as they are on disk, so the tests can compare CR LF byte by
// byte. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // before the table reads them.
    std::ofstream(name, std::ios::binary) << bytes;
}

TEST_F(PwlTableTest, SavedDataFileReopensToTheSameTableAndBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string first = dir.filePath("first.txt").toStdString();
    const std::string second = dir.filePath("second.csv").toStdString();
    ASSERT_TRUE(Load("1.5u,-2,2,0,3.25,1k,4"));
    ASSERT_TRUE(table.WriteDataFile(first, prompts.Get()));
    // Each line is a value and its To. Unlike the text form, the file writes out the last inf, and
    // the cells are saved in normal form, so 1.5u becomes 1.5e-6.
    EXPECT_EQ(ReadBytes(first), "1.5e-6,-2\r\n2,0\r\n3.25,1e+3\r\n4,inf\r\n");
    const std::vector<PwlRow> saved = table.rows;

    PwlTable other;
    // Read into a new table, so nothing can be left over from the one that was saved.
    ASSERT_TRUE(other.ReadDataFile(first, prompts.Get()));
    ASSERT_TRUE(other.Check(labels, nullptr, prompts.Get()));
    EXPECT_EQ(other.rows, saved);
    // The file has no field for the symmetry. It follows from the 0 among the breakpoints.
    EXPECT_FALSE(other.symmetric);
    ASSERT_TRUE(other.WriteDataFile(second, prompts.Get()));
    // The extension has no effect on the content, and a second round of writing changes no byte.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
    EXPECT_TRUE(prompts.errors.empty());
}

// Holds the whole file as bytes, line ends included, and the single message that reading it must
// show.
struct FileCase {
    std::string bytes;
    std::string message;
};

// Line numbers in the messages count from 1, and a blank line counts as a line. A missing value
// and a missing To give the same message.
TEST_F(PwlTableTest, FaultyDataFileIsRefusedAndTheTableStays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = dir.filePath("bad.txt").toStdString();
    const FileCase cases[] = {
        {"", "Open PWL data|Error: Empty file"},
        {"1,2\r\n3\r\n5,inf\r\n", "Open PWL data|Error: Line 2 has too few fields"},
        {"1,2\r\n\r\n5,inf\r\n", "Open PWL data|Error: Line 2 has too few fields"},
        {"1,2\r\n,3\r\n5,inf\r\n", "Open PWL data|Error: Line 2 has too few fields"},
        {"1,2\r\n3,4x\r\n5,inf\r\n",
         "Open PWL data|Error: Line 2: Syntax error: 'x' is invalid character"},
        {"1,2\r\nq,4\r\n5,inf\r\n",
         "Open PWL data|Error: Line 2: Syntax error: 'q' is invalid character"},
    };
    for (const FileCase& c : cases) {
        // Each case starts from a valid table, so that rows changed by a read that broke off
        // halfway would show.
        ASSERT_TRUE(Load("7,1,8"));
        const std::vector<PwlRow> before = table.rows;
        WriteBytes(name, c.bytes);
        prompts = {};
        EXPECT_FALSE(table.ReadDataFile(name, prompts.Get())) << c.bytes;
        EXPECT_EQ(prompts.errors, std::vector<std::string>{c.message}) << c.bytes;
        // The first line of most cases is valid, yet it must not reach the table when a later one
        // fails.
        EXPECT_EQ(table.rows, before) << c.bytes;
        EXPECT_TRUE(table.symmetric);
    }
    prompts = {};
    EXPECT_FALSE(table.ReadDataFile(dir.filePath("none.txt").toStdString(), prompts.Get()));
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"Open PWL data|Error: Cannot open file"});

    // The last line's To is not read; a symmetric file stays symmetric.
    WriteBytes(name, "1,2\n3,whatever\n");
    prompts = {};
    ASSERT_TRUE(table.ReadDataFile(name, prompts.Get()));
    ASSERT_TRUE(Check());
    EXPECT_TRUE(table.symmetric);
    EXPECT_EQ(table.rows, (std::vector<PwlRow>{{"0", "1", "2"}, {"2", "3", "inf"}}));
}

// eps is an absolute distance and the limit itself still counts as equal: 5 and 4 with eps 1 give
// 0. It does not scale with the numbers, so 1e6 and 1e6 + 1 differ at eps 0.5. With eps 0 even
// 1e-13 makes a difference.
TEST(PwlCompareValue, ZeroWithinEpsElseTheSignOfTheDifference) {
    const struct {
        double a, b, eps;
        int expected;
    } cases[] = {
        {1.0, 1.0, 0.0, 0},      {1.0, 1.05, 0.1, 0},   {1.05, 1.0, 0.1, 0},  {1.0, 1.2, 0.1, -1},
        {1.2, 1.0, 0.1, 1},      {0.0, 1e-13, 0.0, -1}, {-3.0, -3.5, 0.6, 0}, {-3.0, -3.5, 0.4, 1},
        {1e6, 1e6 + 1, 0.5, -1}, {5.0, 4.0, 1.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareValue(c.a, c.b, c.eps), c.expected) << c.a << " " << c.b << " " << c.eps;
}

} // namespace
} // namespace pwl_table_test
