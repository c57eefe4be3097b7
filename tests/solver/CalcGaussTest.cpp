#include "document/Doc.h"
#include "solver/Calc.h"
#include "solver/StaticSolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace calc_gauss_test {

namespace {

using kx9test::StaticSolve;

// Every network is solved by the dense elimination and by the sparse factors: the sparse
// way gives the same solution or, on a singular matrix, leaves it to the dense rules.
class CalcNetwork : public testing::TestWithParam<int> {
protected:
    CalcNetwork() { calc.solve_path = GetParam(); }
    bool Size(int n) { return calc.AllocMatr(n, n); }

    CDoc doc;
    CCalc calc{&doc};
};

TEST_P(CalcNetwork, Divider) {
    // 10 V at net 1, 1 k from 1 to 2, 3 k from 2 to ground; source current unknown 3.
    ASSERT_TRUE(Size(4));
    ASSERT_TRUE(calc.SetV(0, 1, 3, 10.0));
    ASSERT_TRUE(calc.SetR(1, 2, 1000.0));
    ASSERT_TRUE(calc.SetR(2, 0, 3000.0));
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[1], 10.0);
    EXPECT_DOUBLE_EQ(calc.x[2], 7.5);
    // 2.5 mA flows from ground through the source into net 1.
    EXPECT_DOUBLE_EQ(calc.x[3], 2.5e-3);
    EXPECT_EQ(calc.x[0], 0.0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(calc.singular[i], 0);
    EXPECT_EQ(calc.sparse_solves, GetParam() == CCalc::SOLVE_SPARSE ? 1 : 0);
}

TEST_P(CalcNetwork, Bridge) {
    // 10 V at 1; 1 k 1-2, 2 k 2-0, 3 k 1-3, 1 k 3-0, 5 k 2-3. By hand:
    // 100 - 17 V2 + 2 V3 = 0 and 50 + 3 V2 - 23 V3 = 0, so V2 = 480/77, V3 = 230/77.
    ASSERT_TRUE(Size(5));
    calc.SetV(0, 1, 4, 10.0);
    calc.SetR(1, 2, 1000.0);
    calc.SetR(2, 0, 2000.0);
    calc.SetR(1, 3, 3000.0);
    calc.SetR(3, 0, 1000.0);
    calc.SetR(2, 3, 5000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_NEAR(calc.x[2], 480.0 / 77.0, 1e-12);
    EXPECT_NEAR(calc.x[3], 230.0 / 77.0, 1e-12);
    // Source current: (10 - V2)/1k + (10 - V3)/3k.
    EXPECT_NEAR(calc.x[4], (10 - 480.0 / 77.0) / 1000 + (10 - 230.0 / 77.0) / 3000, 1e-15);
}

TEST_P(CalcNetwork, LadderHalvesAtEveryNode) {
    // R-2R ladder, R = 1 k: 8 V at 1, R between neighbours, 2R from 2, 3, 4 to
    // ground and a second 2R ending the ladder at 4.
    ASSERT_TRUE(Size(6));
    calc.SetV(0, 1, 5, 8.0);
    for (int n = 1; n < 4; n++)
        calc.SetR(n, n + 1, 1000.0);
    for (int n = 2; n <= 4; n++)
        calc.SetR(n, 0, 2000.0);
    calc.SetR(4, 0, 2000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_NEAR(calc.x[2], 4.0, 1e-13);
    EXPECT_NEAR(calc.x[3], 2.0, 1e-13);
    EXPECT_NEAR(calc.x[4], 1.0, 1e-13);
    // The ladder's input resistance is 2R.
    EXPECT_NEAR(calc.x[5], 8.0 / 2000.0, 1e-16);
}

TEST_P(CalcNetwork, CurrentSourceIntoResistor) {
    // 1 mA from ground through the source into net 1, 2 k to ground.
    ASSERT_TRUE(Size(3));
    calc.SetI(0, 1, 2, 1e-3);
    calc.SetR(1, 0, 2000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[1], 2.0);
    EXPECT_DOUBLE_EQ(calc.x[2], 1e-3);
}

TEST_P(CalcNetwork, OpenBranchCurrentEntersTheFirstNode) {
    ASSERT_TRUE(Size(3));
    calc.SetOpen(1, 0, 2, 1e-3);
    calc.SetR(1, 0, 2000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[1], 2.0);
}

TEST_P(CalcNetwork, ZeroResistanceIsRefusedAndAShortJoinsTheNets) {
    ASSERT_TRUE(Size(5));
    EXPECT_FALSE(calc.SetR(1, 2, 0.0));
    EXPECT_EQ(calc.GetError(), "Zero resistance");
    // 5 V at 1, a short from 1 to 2, 1 k from 2 to ground.
    calc.SetV(0, 1, 3, 5.0);
    calc.SetShort(1, 2, 4, 0.0);
    calc.SetR(2, 0, 1000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[2], 5.0);
    // The short's current enters 1: 5 mA flow from 2 into 1 inside the short.
    EXPECT_DOUBLE_EQ(calc.x[4], -5e-3);
}

TEST_P(CalcNetwork, ClosedSwitchAndZeroSwitchResistanceShort) {
    for (int variant = 0; variant < 2; variant++) {
        ASSERT_TRUE(Size(5));
        calc.SetV(0, 1, 3, 5.0);
        if (variant == 0)
            calc.SetSwitch(1, 2, 4, 1);
        else
            calc.SetSwitchR(1, 2, 4, 0.0);
        calc.SetR(2, 0, 1000.0);
        ASSERT_TRUE(StaticSolve(calc));
        EXPECT_EQ(calc.x[2], 5.0) << variant;
        EXPECT_DOUBLE_EQ(calc.x[4], -5e-3) << variant;
    }
}

TEST_P(CalcNetwork, SwitchResistanceAndOpenSwitch) {
    // 6 V at 1, a 2 k switch resistance from 1 to 2, 1 k to ground.
    ASSERT_TRUE(Size(5));
    calc.SetV(0, 1, 3, 6.0);
    calc.SetSwitchR(1, 2, 4, 2000.0);
    calc.SetR(2, 0, 1000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[2], 2.0);
    EXPECT_DOUBLE_EQ(calc.x[4], (2.0 - 6.0) / 2000.0);

    ASSERT_TRUE(Size(5));
    calc.SetV(0, 1, 3, 6.0);
    calc.SetSwitch(1, 2, 4, 0);
    calc.SetR(2, 0, 1000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_EQ(calc.x[4], 0.0);
    EXPECT_EQ(calc.singular[2], 0);
}

TEST_P(CalcNetwork, ControlledSources) {
    // 2 V at 1 with 1 k to ground, so 2 mA through source current 5.
    //  VCVS: x2 = 3 x1 = 6 V into 1 k.
    //  CCCS: 2 x5 = 4 mA from ground into 3, 500 R to ground: 2 V.
    //  VCCS: 1 mS x2 = 6 mA from ground into 4, 1 k: 6 V.
    ASSERT_TRUE(Size(9));
    calc.SetV(0, 1, 5, 2.0);
    calc.SetR(1, 0, 1000.0);
    calc.SetVCVS(0, 2, 0, 1, 6, 3.0);
    calc.SetR(2, 0, 1000.0);
    calc.SetCCCS(0, 3, 7, 5, 2.0);
    calc.SetR(3, 0, 500.0);
    calc.SetVCCS(0, 4, 0, 2, 8, 1e-3);
    calc.SetR(4, 0, 1000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[5], 2e-3);
    EXPECT_DOUBLE_EQ(calc.x[2], 6.0);
    EXPECT_DOUBLE_EQ(calc.x[3], 2.0);
    EXPECT_DOUBLE_EQ(calc.x[4], 6.0);
}

TEST_P(CalcNetwork, CurrentControlledVoltageSource) {
    // 1 mA into 1 through 1 k; the CCVS makes x2 = 500 * x3 = 0.5 V into 1 k.
    ASSERT_TRUE(Size(5));
    calc.SetI(0, 1, 3, 1e-3);
    calc.SetR(1, 0, 1000.0);
    calc.SetCCVS(0, 2, 4, 3, 500.0);
    calc.SetR(2, 0, 1000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[2], 0.5);
    EXPECT_DOUBLE_EQ(calc.x[4], 0.5e-3);
}

TEST_P(CalcNetwork, InfiniteGainForcesTheControlToZero) {
    // An ideal amplifier: inverting stage with 1 k in and 3 k feedback, 1 V in.
    // Output 3 drives the virtual ground 2 to 0, so x3 = -3 V.
    ASSERT_TRUE(Size(6));
    calc.SetV(0, 1, 4, 1.0);
    calc.SetR(1, 2, 1000.0);
    calc.SetR(2, 3, 3000.0);
    calc.SetVCVS(0, 3, 0, 2, 5, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_NEAR(calc.x[2], 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(calc.x[3], -3.0);
}

TEST_P(CalcNetwork, ConductingDiodeWithDrop) {
    // 5 V at 1, diode anode 1 cathode 2 dropping 0.7 V, 1 k to ground.
    ASSERT_TRUE(Size(5));
    calc.SetV(0, 1, 3, 5.0);
    calc.SetD(2, 1, 4, 1, 0.7, false);
    calc.SetR(2, 0, 1000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[2], 4.3);
    EXPECT_DOUBLE_EQ(calc.x[4], 4.3e-3);
    int state = 1;
    EXPECT_FALSE(calc.CheckDState(true, state, 2, 1, 4, 0.7,
                                  std::numeric_limits<double>::infinity(), false));
}

TEST_P(CalcNetwork, FixedFunctionOutputDrivesANet) {
    ASSERT_TRUE(Size(3));
    calc.SetR(1, 2, 1000.0);
    calc.SetR(2, 0, 1000.0);
    calc.SetFunction(nullptr, 1, 0, 1, 4.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_EQ(calc.x[1], 4.0);
    EXPECT_DOUBLE_EQ(calc.x[2], 2.0);
}

TEST_P(CalcNetwork, SignalFunctionOutputThroughABranch) {
    ASSERT_TRUE(Size(4));
    calc.SetR(1, 0, 1000.0);
    calc.SetFunction(nullptr, 1, 2, 0, 0.0);
    calc.FillFunction(2, 3.0);
    calc.SetR(1, 3, 1000.0);
    calc.SetR(3, 0, 2000.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_EQ(calc.x[1], 3.0);
    EXPECT_DOUBLE_EQ(calc.x[3], 2.0);
}

TEST_P(CalcNetwork, FloatingNodeIsFixedAtZero) {
    // Net 2 has nothing on it.
    ASSERT_TRUE(Size(4));
    calc.SetV(0, 1, 3, 1.0);
    calc.SetR(1, 0, 1.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_EQ(calc.singular[2], 0);
    // The empty row makes the matrix singular: the dense rules decide.
    EXPECT_EQ(calc.sparse_solves, 0);
}

TEST_P(CalcNetwork, IsolatedPairOfNetsCancelsToZero) {
    // Two nets joined only by one resistor: the second row is the negative
    // of the first and cancels; both rows are then fixed at 0.
    ASSERT_TRUE(Size(3));
    calc.SetR(1, 2, 3.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_EQ(calc.x[1], 0.0);
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_EQ(calc.singular[1], 0);
    EXPECT_EQ(calc.singular[2], 0);
}

TEST_P(CalcNetwork, CurrentIntoAFloatingNodeIsInfinite) {
    // 1 mA into net 1, which has no other branch.
    ASSERT_TRUE(Size(3));
    calc.SetI(0, 1, 2, 1e-3);
    calc.UpdateFlags();
    calc.x[2] = calc.u[2];
    calc.gauss();
    EXPECT_EQ(calc.singular[1], -1);
    EXPECT_EQ(calc.x[1], 0.0);
}

TEST_P(CalcNetwork, LoopOfShortsFixesTheLoopCurrentAtZero) {
    // 1 V at 1 with 1 k to ground, and two shorts 1-2 and 2-1 forming a loop.
    // The two branch rows cancel; the empty row fixes the free loop current at 0.
    ASSERT_TRUE(Size(6));
    calc.SetV(0, 1, 3, 1.0);
    calc.SetR(1, 0, 1000.0);
    calc.SetShort(1, 2, 4, 0.0);
    calc.SetShort(2, 1, 5, 0.0);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_DOUBLE_EQ(calc.x[1], 1.0);
    EXPECT_DOUBLE_EQ(calc.x[2], 1.0);
    EXPECT_DOUBLE_EQ(calc.x[3], 1e-3);
    EXPECT_EQ(calc.x[4], 0.0);
    EXPECT_EQ(calc.x[5], 0.0);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(calc.singular[i], 0) << i;
}

TEST_P(CalcNetwork, ParallelSourcesOfDifferentVoltagesAreInfinite) {
    // x1 = 1 and x1 = 2: the second row leaves 1 = 0 behind, so the current
    // unknown of its column has no finite value, nor has the other current.
    ASSERT_TRUE(Size(4));
    calc.SetV(0, 1, 2, 1.0);
    calc.SetV(0, 1, 3, 2.0);
    calc.SetR(1, 0, 1000.0);
    StaticSolve(calc);
    EXPECT_EQ(calc.singular[1], 0);
    EXPECT_EQ(calc.singular[2], -1);
    EXPECT_EQ(calc.singular[3], -1);
}

TEST_P(CalcNetwork, ExcludedUnknownsStayAtZero) {
    ASSERT_TRUE(Size(4));
    calc.SetV(0, 1, 2, 1.0);
    calc.SetR(1, 0, 1.0);
    calc.SetD(1, 0, 3, 0, 0.7, false);
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_EQ(calc.excluded[3], 1);
    EXPECT_EQ(calc.x[3], 0.0);
    // Not -0, which the CSV would write as such: the sparse factors solve an excluded
    // unknown as an identity row of a zero right-hand side.
    EXPECT_FALSE(std::signbit(calc.x[3]));
    EXPECT_EQ(calc.singular[3], 0);
    EXPECT_DOUBLE_EQ(calc.x[1], 1.0);
    EXPECT_DOUBLE_EQ(calc.x[2], 1.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, CalcNetwork,
                         testing::Values(int(CCalc::SOLVE_DENSE), int(CCalc::SOLVE_SPARSE)),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == CCalc::SOLVE_DENSE ? "Dense" : "Sparse";
                         });

// Cancellation rule, a - m.
struct RuleCase {
    double a, m, zero, expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.a << " - " << c.m << " at " << c.zero;
}

class CalcRule : public testing::TestWithParam<RuleCase> {};

TEST_P(CalcRule, SubtractsWithCancellation) {
    CDoc doc;
    doc.zero = GetParam().zero;
    CCalc calc(&doc);
    EXPECT_EQ(calc.sub_rule(GetParam().a, GetParam().m), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CalcRule,
                         testing::Values(RuleCase{1.0, 1.0000000000001, 1e-12, 0.0},
                                         RuleCase{1.0, 1.0, 1e-12, 0.0},
                                         RuleCase{0.0, 2.0, 1e-12, -2.0},
                                         RuleCase{3.0, 0.0, 1e-12, 3.0},
                                         RuleCase{1.0, 0.5, 1e-12, 0.5},
                                         RuleCase{1.0, 1.0 + 1e-11, 1e-12, 1.0 - (1.0 + 1e-11)},
                                         RuleCase{1.0, 1.0 + 1e-11, 1e-10, 0.0},
                                         RuleCase{-2.0, -2.0000000000001, 1e-12, 0.0},
                                         RuleCase{1e300, -1e300, 1e-12, 2e300},
                                         RuleCase{std::numeric_limits<double>::max(),
                                                  -std::numeric_limits<double>::max(), 1e-12,
                                                  std::numeric_limits<double>::infinity()}));

TEST(CalcGauss, EliminationCancelsRemainders) {
    // Rows x1 + x2 = 1 and (1+1e-13) x1 + x2 = 1 + 1e-13: the difference of
    // the rows is a pure remainder, so the second row vanishes and x2 is
    // free (fixed at 0) instead of an ill-conditioned value.
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.SetB(1, 1, 1.0);
    calc.SetB(1, 2, 1.0);
    calc.SetB(2, 1, 1.0 + 1e-13);
    calc.SetB(2, 2, 1.0);
    calc.x = {0, -1.0, -(1.0 + 1e-13)};
    calc.UpdateFlags();
    calc.gauss();
    EXPECT_EQ(calc.singular[2], 0);
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_DOUBLE_EQ(calc.x[1], 1.0);
}

TEST(CalcGauss, RowWithOnlyItsDiagonal) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.SetB(1, 1, 1.0);
    calc.SetB(2, 2, 4.0);
    calc.x = {0, 0.0, -2.0};
    calc.UpdateFlags();
    calc.gauss();
    EXPECT_EQ(calc.x[1], 0.0);
    EXPECT_EQ(calc.singular[1], 0);
    EXPECT_EQ(calc.x[2], 0.5);
}

TEST(CalcGauss, EmptyRows) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.x = {0, 0.0, 1.0};
    calc.UpdateFlags();
    calc.gauss();
    EXPECT_EQ(calc.x[1], 0.0);
    EXPECT_EQ(calc.singular[1], 0);
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_EQ(calc.singular[2], -1);
}

TEST(CalcGauss, DependenceOnAnInfiniteUnknownIsInfinite) {
    // x1 + x2 = 1 with x2 demanded non-zero by an empty row: x1 is infinite too.
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.SetB(1, 1, 1.0);
    calc.SetB(1, 2, 1.0);
    calc.x = {0, -1.0, -1.0};
    calc.UpdateFlags();
    calc.gauss();
    EXPECT_EQ(calc.singular[2], -1);
    EXPECT_EQ(calc.singular[1], -1);
}

TEST(CalcGauss, PivotExchangesRows) {
    // 2 x2 = 4 in row 1 and x1 + x2 = 5 in row 2: the first column's only
    // entry is in row 2.
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.SetB(1, 2, 2.0);
    calc.SetB(2, 1, 1.0);
    calc.SetB(2, 2, 1.0);
    calc.x = {0, -4.0, -5.0};
    calc.UpdateFlags();
    calc.gauss();
    EXPECT_EQ(calc.x[1], 3.0);
    EXPECT_EQ(calc.x[2], 2.0);
}

TEST(CalcGauss, SumAAddsAMultipleOfARow) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.SetB(1, 1, 2.0);
    calc.SetB(1, 3, 1.0);
    calc.SetB(2, 1, 1.0);
    calc.SetB(2, 2, 5.0);
    calc.UpdateFlags();
    calc.b_flags[2][0] = 0;
    calc.sum_A(calc.b_matrix.data(), calc.b_flags.data(), -0.5, 1, 2);
    EXPECT_EQ(calc.b_matrix[2][1], 0.0);
    EXPECT_EQ(calc.b_flags[2][1], 0);
    EXPECT_EQ(calc.b_matrix[2][2], 5.0);
    EXPECT_EQ(calc.b_matrix[2][3], -0.5);
    EXPECT_EQ(calc.b_flags[2][3], 1);
    EXPECT_EQ(calc.b_flags[2][0], 1);
}

// Networks big enough for the vector loops, each solved by them and by the row loops: the
// solutions, the singular-row classes and every flag must be the same, and every entry the
// same number (a zero may differ in its sign).
struct VectorCase {
    const char* name;
    int n;
    int kind;
};

void PrintTo(const VectorCase& c, std::ostream* os) {
    *os << c.name;
}

class CalcVectorElimination : public testing::TestWithParam<VectorCase> {
protected:
    // Net 1 is driven by 1 V through source current n - 1; the rest by kind.
    static void Stamp(CCalc& calc, int n, int kind) {
        ASSERT_TRUE(calc.AllocMatr(n, n));
        calc.SetV(0, 1, n - 1, 1.0);
        unsigned seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % 1000;
        };
        // Kind 4 keeps unknown n - 2 for a second source on net 1.
        const int nets = kind == 4 ? n - 2 : n - 1;
        for (int i = 1; i < nets; i++) {
            calc.SetR(i, 0, 1000.0 + next());
            for (int j = i + 1; j < nets; j++) {
                // Kind 1 is a ladder with a few long links, the others are dense.
                if (kind == 1 && j != i + 1 && (i * 7 + j) % 11 != 0) continue;
                calc.SetR(i, j, 100.0 + next());
            }
        }
        switch (kind) {
        case 2:
            // Unknowns taken out of the elimination.
            for (int i = 3; i < nets; i += 5)
                calc.SetXzero(i);
            break;
        case 3:
            // Entries that cancel exactly or within the tolerance as they are eliminated:
            // rows that repeat an earlier row, one of them with a remainder of 1e-14.
            for (int j = 1; j < n; j++) {
                calc.SetB(6, j, calc.BAt(5, j));
                calc.SetB(9, j, calc.BAt(8, j) * (1 + 1e-14));
            }
            break;
        case 4:
            // A pair of nets joined only to each other (both fixed at 0), a net with
            // nothing but a current source on it, and a second source of another voltage
            // on net 1 (both infinite).
            for (const int k : {10, 11, 20}) {
                for (int j = 0; j < n; j++) {
                    calc.SetB(k, j, 0.0);
                    calc.SetB(j, k, 0.0);
                }
            }
            calc.SetR(10, 11, 500.0);
            calc.SetI(0, 20, 25, 1e-3);
            calc.SetV(0, 1, n - 2, 2.0);
            break;
        case 5:
            // Entries whose products overflow, an infinite one and a NaN.
            calc.AddB(4, 7, 1e300);
            calc.AddB(7, 4, -1e300);
            calc.AddB(8, 8, 1e305);
            calc.AddB(12, 15, std::numeric_limits<double>::infinity());
            calc.AddB(16, 17, std::numeric_limits<double>::quiet_NaN());
            break;
        case 6:
            // An infinite entry ahead of a NaN in one row, numbers after both: the pivot rows
            // that inherit them have infinite products with every row they step.
            calc.AddB(2, 9, std::numeric_limits<double>::infinity());
            calc.AddB(2, 11, std::numeric_limits<double>::quiet_NaN());
            break;
        case 7:
        case 8:
            // Every entry a number of its own: random over twelve decades with both signs, or
            // the ill-conditioned 1 / (i + j - 1) plus a small random part, whose steps leave
            // remainders near the tolerance.
            for (int i = 1; i < n; i++) {
                for (int j = 1; j < n; j++) {
                    const double r = static_cast<double>(next()) / 1000.0;
                    calc.SetB(i, j,
                              kind == 7 ? (next() % 2 ? -1 : 1) * (r + 0.001) *
                                              std::pow(10.0, static_cast<int>(next() % 12) - 6)
                                        : 1.0 / (i + j - 1) + 1e-9 * r);
                }
                calc.AddU(i, static_cast<double>(next()) - 500.0);
            }
            break;
        case 9:
            // Rows that repeat earlier rows after many steps: exactly, scaled by a power of two,
            // and with a remainder of 1e-14; what is left of them must be exactly 0.
            for (int j = 1; j < n; j++) {
                calc.SetB(60, j, calc.BAt(40, j));
                calc.SetB(75, j, calc.BAt(30, j) * 2);
                calc.SetB(90, j, calc.BAt(50, j) * (1 + 1e-14));
            }
            break;
        case 10:
            // Case 5's overflowing, infinite and NaN entries, in a later block of columns.
            calc.AddB(39, 42, 1e300);
            calc.AddB(42, 39, -1e300);
            calc.AddB(43, 43, 1e305);
            calc.AddB(47, 50, std::numeric_limits<double>::infinity());
            calc.AddB(51, 52, std::numeric_limits<double>::quiet_NaN());
            break;
        default:
            break;
        }
        calc.UpdateFlags();
        for (int i = 1; i < n; i++)
            calc.x[i] = calc.excluded[i] ? 0.0 : calc.u[i];
    }
};

TEST_P(CalcVectorElimination, GivesWhatTheRowLoopsGive) {
    const VectorCase& c = GetParam();
    CDoc doc;
    CCalc rows(&doc);
    rows.solve_path = CCalc::SOLVE_DENSE;
    rows.sparse_rows_from = c.n;
    rows.vector_elimination = false;
    Stamp(rows, c.n, c.kind);
    rows.gauss();
    // Every vector width the processor has.
    for (int width = 2; width <= CCalc::WidestVector(); width *= 2) {
        SCOPED_TRACE("vectors of " + std::to_string(width));
        CCalc vector(&doc);
        vector.solve_path = CCalc::SOLVE_DENSE;
        vector.sparse_rows_from = c.n;
        vector.vector_width = width;
        Stamp(vector, c.n, c.kind);
        ASSERT_TRUE(vector.FlagsMatchValues());
        vector.gauss();
        for (int i = 0; i < c.n; i++) {
            EXPECT_EQ(std::memcmp(&rows.x[i], &vector.x[i], sizeof(double)), 0)
                << i << ": " << rows.x[i] << " " << vector.x[i];
            EXPECT_EQ(rows.singular[i], vector.singular[i]) << i;
            if (i == 0 || rows.excluded[i]) continue;
            for (int j = 1; j < c.n; j++) {
                if (rows.excluded[j]) continue;
                EXPECT_EQ(rows.b_flags[i][j], vector.b_flags[i][j]) << i << "," << j;
                const double a = rows.b_matrix[i][j];
                const double b = vector.b_matrix[i][j];
                if (a != 0 || b != 0) {
                    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << "," << j << ": " << a;
                }
            }
        }
    }
    int singular = 0;
    for (int i = 0; i < c.n; i++)
        singular += rows.singular[i] != 0;
    // The singular network has infinite unknowns; the others none.
    if (c.kind == 4) {
        EXPECT_GT(singular, 2);
        EXPECT_EQ(rows.singular[20], -1);
        EXPECT_EQ(rows.singular[c.n - 1], -1);
        EXPECT_EQ(rows.x[10], 0.0);
        EXPECT_EQ(rows.singular[10], 0);
    } else if (c.kind == 9) {
        // What the repeated rows leave cancels to exactly 0 (the one with a remainder only by
        // the rule), so each is an empty row and fixes one unknown at exactly 0.
        EXPECT_EQ(singular, 0);
        int zeros = 0;
        for (int i = 1; i < c.n; i++)
            zeros += rows.x[i] == 0;
        EXPECT_EQ(zeros, 3);
    } else if (c.kind < 5 || c.kind == 7) {
        EXPECT_EQ(singular, 0);
        // A regular network's source current is a number.
        EXPECT_TRUE(std::isfinite(rows.x[c.n - 1]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, CalcVectorElimination,
    testing::Values(VectorCase{"Dense30", 30, 0}, VectorCase{"Dense67", 67, 0},
                    VectorCase{"Ladder90", 90, 1}, VectorCase{"Excluded41", 41, 2},
                    VectorCase{"Cancelling33", 33, 3}, VectorCase{"Singular40", 40, 4},
                    VectorCase{"Overflow36", 36, 5}, VectorCase{"InfinityAheadOfNaN34", 34, 6},
                    VectorCase{"Random131", 131, 7}, VectorCase{"IllConditioned61", 61, 8},
                    VectorCase{"RepeatedRows101", 101, 9}, VectorCase{"Excluded143", 143, 2},
                    VectorCase{"OverflowLater75", 75, 10}, VectorCase{"Dense210", 210, 0},
                    VectorCase{"Cancelling70", 70, 3}, VectorCase{"Overflow66", 66, 5},
                    VectorCase{"InfinityAheadOfNaN70", 70, 6},
                    VectorCase{"IllConditioned97", 97, 8}),
    [](const testing::TestParamInfo<VectorCase>& info) { return std::string(info.param.name); });

// The vector path's precondition: one flag that disagrees with its entry, in any column of
// the vector loops or their tails, makes the flags not match, unless its column is excluded.
TEST(CalcGauss, FlagsMatchValuesFindsEveryDisagreeingFlag) {
    constexpr int n = 40;
    constexpr int row = 7;
    constexpr int excluded_col = 13;
    CDoc doc;
    const auto stamp = [&doc](CCalc& calc, bool exclude) {
        ASSERT_TRUE(calc.AllocMatr(n, n));
        for (int i = 1; i < n; i++) {
            calc.SetR(i, 0, 1000.0 + i);
            if (i + 1 < n) calc.SetR(i, i + 1, 100.0);
        }
        if (exclude) calc.SetXzero(excluded_col);
        calc.UpdateFlags();
    };
    struct Disagreement {
        double value;
        char flag;
    };
    const Disagreement cases[] = {
        {0.0, 1}, {2.5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const bool exclude : {false, true}) {
        {
            CCalc calc(&doc);
            stamp(calc, exclude);
            EXPECT_TRUE(calc.FlagsMatchValues()) << exclude;
        }
        for (int j = 1; j < n; j++) {
            for (const Disagreement& d : cases) {
                CCalc calc(&doc);
                stamp(calc, exclude);
                calc.b_matrix[row][j] = d.value;
                calc.b_flags[row][j] = d.flag;
                const bool ignored = exclude && j == excluded_col;
                EXPECT_EQ(calc.FlagsMatchValues(), ignored)
                    << "column " << j << ", value " << d.value << ", excluded " << exclude;
            }
        }
    }
}

// (B + iC) X = rhs, stored negated.
class CalcComplex : public testing::Test {
protected:
    void Solve(double b11, double c11, double b12, double c12, double b21, double c21, double b22,
               double c22, double rhs1r, double rhs1i, double rhs2r, double rhs2i) {
        ASSERT_TRUE(calc.AllocMatr(3, 3));
        calc.SetB(1, 1, b11);
        calc.SetC(1, 1, c11);
        calc.SetB(1, 2, b12);
        calc.SetC(1, 2, c12);
        calc.SetB(2, 1, b21);
        calc.SetC(2, 1, c21);
        calc.SetB(2, 2, b22);
        calc.SetC(2, 2, c22);
        calc.UpdateFlags();
        re = {0, -rhs1r, -rhs2r};
        im = {0, -rhs1i, -rhs2i};
        calc.gauss_complex(re.data(), im.data());
    }

    CDoc doc;
    CCalc calc{&doc};
    std::vector<double> re, im;
};

TEST_F(CalcComplex, TwoByTwoByHand) {
    // [1+i 2; i 3-i] X = [5+i; 6-5i] has X = (1+2i, 3-i):
    // (1+i)(1+2i) + 2(3-i) = 5+i and i(1+2i) + (3-i)^2 = 6-5i.
    Solve(1, 1, 2, 0, 0, 1, 3, -1, 5, 1, 6, -5);
    EXPECT_NEAR(re[1], 1.0, 1e-14);
    EXPECT_NEAR(im[1], 2.0, 1e-14);
    EXPECT_NEAR(re[2], 3.0, 1e-14);
    EXPECT_NEAR(im[2], -1.0, 1e-14);
    EXPECT_EQ(re[0], 0.0);
    EXPECT_EQ(im[0], 0.0);
}

TEST_F(CalcComplex, PivotExchangeAndRealPivot) {
    // [0 1+i; 2 i] X = [-1+i; 1] has X = (1, i):
    // (1+i) i = -1+i and 2 + i*i = 1.
    Solve(0, 0, 1, 1, 2, 0, 0, 1, -1, 1, 1, 0);
    EXPECT_NEAR(re[1], 1.0, 1e-15);
    EXPECT_NEAR(im[1], 0.0, 1e-15);
    EXPECT_NEAR(re[2], 0.0, 1e-15);
    EXPECT_NEAR(im[2], 1.0, 1e-15);
}

TEST_F(CalcComplex, RcLowPassAtItsCornerFrequency) {
    // Net 1 with 1 S and j*1 S (omega C = 1) to ground, both stored negated, and
    // the unit excitation (stored -1): -(1+j) V = 1, so V = -0.5 + 0.5j.
    ASSERT_TRUE(calc.AllocMatr(2, 2));
    calc.SetR(1, 0, 1.0);
    calc.AddC(1, 1, -1.0);
    calc.UpdateFlags();
    re = {0, -1.0};
    im = {0, 0.0};
    calc.gauss_complex(re.data(), im.data());
    EXPECT_NEAR(re[1], -0.5, 1e-15);
    EXPECT_NEAR(im[1], 0.5, 1e-15);
}

TEST_F(CalcComplex, RowWithoutDiagonalIsUndetermined) {
    Solve(1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0);
    EXPECT_EQ(re[1], 2.0);
    EXPECT_EQ(calc.singular[2], 1);
    EXPECT_EQ(re[2], 0.0);
}

} // namespace

} // namespace calc_gauss_test
