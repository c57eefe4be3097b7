/*
 * Checks how a piecewise linear table is built from a text of slopes and breakpoints, and how a
 * component's state picks the segment in use. The fixture owns one component and works on the
 * table inside it. Its build helper sets the text and flags and then runs InitPWL, after which
 * FindSegment maps a value to a signed segment number, CheckPWL moves the state towards it and
 * GetKU reads the slope and offset for that state. Segment numbers start at m_base, while the
 * arrays start at 0, so a segment's array index is its number less m_base.
 */
#include "solver/PWL.h"

#include "document/Cmp.h"
#include "document/Doc.h"
#include "solver/Calc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace pwl_test {

namespace {

const SElemModel kModels[] = {
    {.name = "PWL", .id = MODEL_PWL, .main_value = -1, .extra = 1, .flags = 15},
    {},
};
const SElemType kType = {.code = "R_R", .type_id = 51, .pins = 2, .models = kModels};

class PWL : public testing::Test {
protected:
    // The name is what the expected fault messages begin with, as in "R1 : ".
    PWL() { cmp.name = "R1"; }

    // Builds the text, with the titles of a resistor when function is set.
    bool Build(const char* text, bool function = false, bool inverse = false) {
        table.m_text = text;
        table.m_inverse = inverse;
        table.m_function_title = function ? "I(V)" : "";
        // Neither the old table nor the error text is cleared here, so a second build in one test
        // starts from what the first left behind.
        return table.InitPWL(&calc);
    }

    std::vector<double> Slopes() const { return table.m_k; }

    CDoc doc;
    CCalc calc{&doc};
    CCmp cmp{&kType};
    // Bound to the component's own table, so a state set through cmp is the one the table reads;
    // cmp has to be declared before it.
    CPWL& table = cmp.pwl;
};

TEST_F(PWL, DefaultTextIsOneSegmentOfSlopeOne) {
    ASSERT_TRUE(table.InitPWL(&calc));
    EXPECT_EQ(table.m_count, 1);
    EXPECT_EQ(table.m_base, 0);
    EXPECT_EQ(table.m_top, 0);
    double k = 0, u = 7;
    // u starts at 7 so that the 0 expected below must have been written by the call.
    table.GetKU(&k, &u);
    EXPECT_EQ(k, 1.0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(table.m_built_text, "1.0");
}

TEST_F(PWL, SymmetricTableIsMirrored) {
    ASSERT_TRUE(Build("1, 2, 10", true));
    ASSERT_EQ(table.m_count, 3);
    EXPECT_EQ(table.m_base, -1);
    EXPECT_EQ(table.m_top, 1);
    EXPECT_EQ(table.m_x[1], -2.0);
    EXPECT_EQ(table.m_x[2], 2.0);
    EXPECT_EQ(Slopes(), (std::vector<double>{10, 1, 10}));
    // F = 10 v + 18 below -2, v between, 10 v - 18 above 2: continuous and odd.
    EXPECT_EQ(table.m_u, (std::vector<double>{18, 0, -18}));
    // A breakpoint belongs to the segment above it, so nextafter is needed to reach the one below.
    // At 2 both lines must agree: 1 x 2 + 0 = 2 and 10 x 2 - 18 = 2.
    for (double v : {-2.0, 2.0}) {
        const std::int32_t below = table.FindSegment(std::nextafter(v, -10.0)) - table.m_base;
        const std::int32_t above = table.FindSegment(v) - table.m_base;
        EXPECT_NEAR(table.m_k[below] * v + table.m_u[below],
                    table.m_k[above] * v + table.m_u[above], 1e-12);
    }
}

// The inverse flag is set, yet 100 stays 100 and the slope 0 is accepted: without a title neither
// reciprocals nor offsets are worked out.
TEST_F(PWL, WithoutFunctionTitleNoOffsetsAndSlopesAsWritten) {
    ASSERT_TRUE(Build("100, 1, 0", false, true));
    EXPECT_EQ(Slopes(), (std::vector<double>{0, 100, 0}));
    EXPECT_EQ(table.m_u, (std::vector<double>{0, 0, 0}));
}

// Slopes 4 and 0.5 become 0.25 and 2, while the breakpoint 1 stays as written.
TEST_F(PWL, InverseTableTakesReciprocals) {
    ASSERT_TRUE(Build("4, 1, 0.5", true, true));
    EXPECT_EQ(Slopes(), (std::vector<double>{2, 0.25, 2}));
    // F = 2 v + u0 below -1 meets 0.25 v at -1: u0 = 1.75.
    EXPECT_DOUBLE_EQ(table.m_u[0], 1.75);
    EXPECT_EQ(table.m_u[1], 0.0);
    EXPECT_DOUBLE_EQ(table.m_u[2], -1.75);
}

// With a first breakpoint of 0 the text lists its segments from left to right and nothing is
// mirrored. No breakpoint lies below 0, so the numbering starts at 0 and the segment above the
// breakpoint is 1.
TEST_F(PWL, FullFormWithBreakpointAtZero) {
    ASSERT_TRUE(Build("0, 0, 1e6", true));
    ASSERT_EQ(table.m_count, 2);
    EXPECT_EQ(table.m_base, 0);
    EXPECT_EQ(table.m_top, 1);
    EXPECT_EQ(Slopes(), (std::vector<double>{0, 1e6}));
    EXPECT_EQ(table.m_u, (std::vector<double>{0, 0}));
    EXPECT_EQ(table.FindSegment(-1e-9), 0);
    EXPECT_EQ(table.FindSegment(0.0), 1);
}

TEST_F(PWL, FullFormWithNegativeBreakpointsAndOffsets) {
    // Slopes 3 below -1, 1 from -1 to 0, 2 above 0: F(-1) = -1, so u = 2 below -1.
    ASSERT_TRUE(Build("3, -1, 1, 0, 2", true));
    ASSERT_EQ(table.m_count, 3);
    // One breakpoint, -1, lies below 0; the one at 0 does not lower the base.
    EXPECT_EQ(table.m_base, -1);
    EXPECT_EQ(table.m_top, 1);
    EXPECT_EQ(Slopes(), (std::vector<double>{3, 1, 2}));
    EXPECT_DOUBLE_EQ(table.m_u[0], 2.0);
    EXPECT_EQ(table.m_u[1], 0.0);
    EXPECT_DOUBLE_EQ(table.m_u[2], 0.0);
}

TEST_F(PWL, ScaleLettersAndBlanks) {
    ASSERT_TRUE(Build("1k,2m,3u"));
    EXPECT_EQ(Slopes(), (std::vector<double>{3e-6, 1000, 3e-6}));
    EXPECT_EQ(table.m_x[2], 2e-3);
}

// One faulty text with its flags; message leaves out the owner's prefix and the line end, which
// the test adds.
struct SBadText {
    const char* text;
    bool function;
    bool inverse;
    const char* message;
};

class PWLFaults : public PWL, public testing::WithParamInterface<SBadText> {};

TEST_P(PWLFaults, ReportsAgainstTheOwner) {
    const SBadText& row = GetParam();
    EXPECT_FALSE(Build(row.text, row.function, row.inverse));
    EXPECT_EQ(calc.GetError(), AnsiString("R1 : ") + row.message + "\n");
}

// Counts of 0, 2 and 4 are refused because a table needs one more slope than breakpoints. In "1,
// 0, 0" the faulty zero is the last slope, which has no reciprocal; the breakpoint 0 is allowed.
INSTANTIATE_TEST_SUITE_P(
    Texts, PWLFaults,
    testing::Values(SBadText{"", false, false, "Wrong number of PWL parameters"},
                    SBadText{"1, 2", false, false, "Wrong number of PWL parameters"},
                    SBadText{"1, 2, 3, 4", false, false, "Wrong number of PWL parameters"},
                    SBadText{"1, 0, 0", true, true, "Zero value not allowed"},
                    SBadText{"inf", true, false, "Infinite value not allowed"}));

TEST_F(PWL, NumberFaultCarriesTheReadersMessage) {
    EXPECT_FALSE(Build("1, abc, 10"));
    const AnsiString error = calc.GetError();
    EXPECT_EQ(error.rfind("R1 : PWL error: ", 0), 0u) << error;
    // Something must stand between the prefix and the line end; its wording is left open.
    EXPECT_GT(error.size(), AnsiString("R1 : PWL error: \n").size());
}

TEST_F(PWL, ChecksOnlyWithAFunctionTitle) {
    EXPECT_TRUE(Build("1, 0, 0", false, true));
    EXPECT_EQ(Slopes(), (std::vector<double>{1, 0}));
    EXPECT_TRUE(Build("inf"));
    EXPECT_TRUE(std::isinf(table.m_k[0]));
    // An inverse table takes an infinite resistance as conductance 0.
    table.ClearPWL();
    EXPECT_TRUE(Build("inf", true, true));
    EXPECT_EQ(table.m_k[0], 0.0);
}

TEST_F(PWL, FailedTextFailsAgainWithoutARelease) {
    // Regression: a second build of a faulty text answered true with no segments.
    EXPECT_FALSE(Build("1, 2"));
    // Messages gather in calc, so the exact comparison below needs the first one removed.
    calc.ClearError();
    EXPECT_FALSE(table.InitPWL(&calc));
    EXPECT_EQ(calc.GetError(), "R1 : Wrong number of PWL parameters\n");
    calc.ClearError();
    EXPECT_FALSE(Build("1, 0, 0", true, true));
    calc.ClearError();
    EXPECT_FALSE(table.InitPWL(&calc));
    EXPECT_EQ(calc.GetError(), "R1 : Zero value not allowed\n");
}

TEST_F(PWL, SameTextTwiceKeepsTheState) {
    ASSERT_TRUE(Build("1, 2, 10"));
    // Set by hand to a segment other than 0, so that a reset by the second build would show.
    cmp.state = 1;
    ASSERT_TRUE(table.InitPWL(&calc));
    EXPECT_EQ(cmp.state, 1);
    table.m_text = "1, 3, 10";
    ASSERT_TRUE(table.InitPWL(&calc));
    // A new text starts again in segment 0, since the old number belonged to the old table.
    EXPECT_EQ(cmp.state, 0);
    EXPECT_EQ(table.m_x[2], 3.0);
}

TEST_F(PWL, ClearFreesSegmentsAndKeepsTexts) {
    ASSERT_TRUE(Build("1, 2, 10", true));
    table.ClearPWL();
    EXPECT_EQ(table.m_count, 0);
    EXPECT_EQ(table.m_base, 0);
    EXPECT_EQ(table.m_top, 0);
    EXPECT_TRUE(table.m_x.empty() && table.m_k.empty() && table.m_u.empty());
    EXPECT_EQ(table.m_built_text, "");
    EXPECT_EQ(table.m_text, "1, 2, 10");
    EXPECT_EQ(table.m_function_title, "I(V)");
}

TEST_F(PWL, SegmentChangesAtExactBreakpoints) {
    // Breakpoints -4, -2, 2, 4.
    ASSERT_TRUE(Build("1, 2, 10, 4, 100"));
    // The neighbouring doubles just below -4 and 2 pin the rule that a segment includes its lower
    // breakpoint and excludes its upper one.
    struct {
        double v;
        std::int32_t segment;
    } rows[] = {{-1e9, -2}, {std::nextafter(-4.0, -5.0), -2}, {-4.0, -1}, {-2.0, 0},
                {0.0, 0},   {std::nextafter(2.0, 0.0), 0},    {2.0, 1},   {4.0, 2},
                {1e9, 2}};
    for (const auto& row : rows)
        EXPECT_EQ(table.FindSegment(row.v), row.segment) << row.v;
}

// The answer tells whether the value lies in another segment than the state; the state is written
// just when commit is set. The last call gives false because 3 is still in segment 1.
TEST_F(PWL, CheckWithoutCommitWritesNothing) {
    ASSERT_TRUE(Build("1, 2, 10"));
    EXPECT_FALSE(table.CheckPWL(0.5, false));
    EXPECT_TRUE(table.CheckPWL(2.0, false));
    EXPECT_EQ(cmp.state, 0);
    EXPECT_TRUE(table.CheckPWL(2.0, true));
    EXPECT_EQ(cmp.state, 1);
    EXPECT_FALSE(table.CheckPWL(3.0, true));
}

// From segment 1 the value -5 belongs to -2, on the other side of 0, so the first call stops at 0
// and a second one completes the move. Starting from 0, it passes over -1 directly.
TEST_F(PWL, CrossingTheOriginStopsInSegmentZero) {
    ASSERT_TRUE(Build("1, 2, 10, 4, 100"));
    cmp.state = 1;
    EXPECT_TRUE(table.CheckPWL(-5.0, true));
    EXPECT_EQ(cmp.state, 0);
    EXPECT_TRUE(table.CheckPWL(-5.0, true));
    EXPECT_EQ(cmp.state, -2);
    EXPECT_TRUE(table.CheckPWL(5.0, true));
    EXPECT_EQ(cmp.state, 0);
}

// Either output may be null when the caller wants just the other.
TEST_F(PWL, SlopeAndOffsetFollowTheState) {
    ASSERT_TRUE(Build("1, 2, 10", true));
    double k = 0, u = 0;
    cmp.state = -1;
    table.GetKU(&k, &u);
    EXPECT_EQ(k, 10.0);
    EXPECT_EQ(u, 18.0);
    cmp.state = 1;
    table.GetKU(&k, nullptr);
    EXPECT_EQ(k, 10.0);
    table.GetKU(nullptr, &u);
    EXPECT_EQ(u, -18.0);
}

// Segments run from -2 to 2, so 7 reads segment 2 and -7 reads segment -2, both of slope 100. A
// cleared table has no end to read and gives 0 for both outputs.
TEST_F(PWL, StateOutsideTheTableReadsItsEnd) {
    ASSERT_TRUE(Build("1, 2, 10, 4, 100"));
    double k = 0;
    cmp.state = 7;
    table.GetKU(&k, nullptr);
    EXPECT_EQ(k, 100.0);
    cmp.state = -7;
    table.GetKU(&k, nullptr);
    EXPECT_EQ(k, 100.0);
    table.ClearPWL();
    double u = 5;
    table.GetKU(&k, &u);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(u, 0.0);
}

} // namespace

} // namespace pwl_test
