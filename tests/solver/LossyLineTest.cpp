// The line of cells: its sizing and messages, the memory it counts, the lossless shift and the
// scattering of one boundary and the DC state of a matched lossy line against closed forms.

#include "solver/LossyLine.h"

#include "document/Doc.h"
#include "document/Tran.h"
#include "solver/Calc.h"
#include "support/TestCmps.h"

#include <cmath>
#include <gtest/gtest.h>

namespace lossy_line_test {

namespace {

class LossyLine : public testing::Test {
protected:
    void SetUp() override {
        line.SetAnalysis(&tran);
        line.z0 = 50.0;
    }
    // Builds a line of delay t on the step, true when it was made.
    bool Create(double t, double step) {
        line.delay = t;
        calc.tran_step = step;
        calc.ClearError();
        return line.CreateLine(&calc);
    }
    // n shifts of the matched line fed with va = 1 from a source of 2 z0 behind z0: the far
    // end's wave, which a matched load turns into z0 times itself.
    double FarAfter(int shifts) {
        line.WriteLineDelay(0, 0, 0);
        for (int j = 1; j <= shifts; ++j)
            line.WriteLineDelay(j * calc.tran_step, 1, 0);
        double far = 0;
        double near = 0;
        line.GetLine(&far, &near);
        return far;
    }

    CDoc doc;
    CCalc calc{&doc};
    CTran tran;
    kx9test::CTestR owner{"T1", 1, 2, 1.0};
    CLossyLine line{&owner};
};

TEST_F(LossyLine, CellsAreTheDelayInStepsRoundedUpAndAtLeastTwo) {
    struct Row {
        double t, step;
        int cells;
    };
    for (const Row& row :
         {Row{1e-9, 0.3e-9, 4}, Row{1e-9, 1e-9, 2}, Row{1e-9, 5e-9, 2}, Row{1e-6, 1e-9, 1000}}) {
        ASSERT_TRUE(Create(row.t, row.step)) << calc.GetError();
        EXPECT_EQ(line.Cells(), row.cells) << row.t << " " << row.step;
        EXPECT_EQ(line.Bytes(), 16u * std::uint64_t(row.cells));
        EXPECT_EQ(tran.memory_in_use.load(), line.Bytes());
    }
    line.ClearLine();
    EXPECT_EQ(line.Cells(), 0);
    EXPECT_EQ(tran.memory_in_use.load(), 0u);
}

TEST_F(LossyLine, RefusedLinesSayWhyAndHoldNothing) {
    struct Row {
        double t, step;
        const char* message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Row& row :
         {Row{0, 1e-9, "T1 : t <= 0.0\n"}, Row{-1e-9, 1e-9, "T1 : t <= 0.0\n"},
          Row{1e-9, 0, "T1 : step <= 0.0\n"}, Row{1e-9, -1, "T1 : step <= 0.0\n"},
          // Beyond the cells an int can count, and so never allocated.
          Row{1, 1e-300, "T1 : No enough memory\n"}, Row{inf, 1e-9, "T1 : No enough memory\n"}}) {
        ASSERT_TRUE(Create(1e-9, 1e-9));
        EXPECT_FALSE(Create(row.t, row.step)) << row.t << " " << row.step;
        EXPECT_EQ(calc.GetError(), row.message);
        EXPECT_EQ(line.Cells(), 0);
        EXPECT_EQ(line.Bytes(), 0u);
        EXPECT_EQ(tran.memory_in_use.load(), 0u);
        line.WriteLineDelay(1, 3, 4);
        double far = 1;
        double near = 1;
        line.GetLine(&far, &near);
        EXPECT_EQ(far, 0.0);
        EXPECT_EQ(near, 0.0);
    }
}

TEST_F(LossyLine, LosslessWavesArriveNMinusOneShiftsAfterTheyEnter) {
    // Four cells on a step of 1 ns; the starting state stands for the shift at 0.
    ASSERT_TRUE(Create(4e-9, 1e-9));
    ASSERT_EQ(line.Cells(), 4);
    line.WriteLineDelay(0, 0.5, -0.5);
    double far = 0;
    double near = 0;
    line.GetLine(&far, &near);
    EXPECT_EQ(far, 0.5);
    EXPECT_EQ(near, -0.5);
    // entered[s]: the near value that shift s entered, j at j ns; entered[0] the starting
    // state.
    std::vector<double> entered{0.5};
    for (int j = 1; j <= 12; ++j) {
        line.WriteLineDelay(j * 1e-9, j, -j);
        entered.push_back(j);
        // Writes between shift times move nothing.
        line.WriteLineDelay((j + 0.5) * 1e-9, 100, 100);
        line.GetLine(&far, &near);
        const std::size_t s = entered.size() - 1;
        const double want = s >= 3 ? entered[s - 3] : 0.5;
        EXPECT_EQ(far, want) << j;
        EXPECT_EQ(near, -want) << j;
    }
}

TEST_F(LossyLine, OneBoundaryScattersAsItsResistanceOrConductance) {
    // Two cells, one boundary of r1 = 1 Ohm/ns x 2 ns = 2 Ohm in series, rho = r1 / z0:
    // tau = 2 / (2 + rho), gamma = rho / (2 + rho). In shunt, g1 z0 = k:
    // tau = 2 / (2 + k), gamma = -k / (2 + k).
    struct Row {
        double r, G, tau, gamma;
    };
    const double rho = 2.0 / 50.0;
    const double k = 0.004 * 2.0 * 50.0;
    line.fr = std::numeric_limits<double>::infinity();
    for (const Row& row : {Row{1.0, 0.0, 2 / (2 + rho), rho / (2 + rho)},
                           Row{0.0, 0.004, 2 / (2 + k), -k / (2 + k)}}) {
        line.r = row.r;
        line.G = row.G;
        ASSERT_TRUE(Create(2e-9, 1e-9));
        ASSERT_EQ(line.Cells(), 2);
        EXPECT_EQ(line.SectionCount(), 0);
        EXPECT_FALSE(line.Dielectric());
        line.WriteLineDelay(0, 0, 0);
        line.WriteLineDelay(1e-9, 1, 0); // enters cell 0
        line.WriteLineDelay(2e-9, 1, 0); // meets the boundary
        double far = 0;
        double near = 0;
        line.GetLine(&far, &near);
        EXPECT_NEAR(far, row.tau, 1e-15) << row.r;
        EXPECT_NEAR(near, row.gamma, 1e-15) << row.r;
    }
}

TEST_F(LossyLine, SkinLadderAndDielectricAreSizedFromTheirFrequencies) {
    // r1 = 1 Ohm on 1 ns cells, fr = 1 MHz: L/R of the first section 1 / (21.6 MHz) = 46 ns,
    // each next one a tenth of it; the ladder ends with the first at or below the step.
    line.r = 1.0;
    line.fr = 1.0;
    ASSERT_TRUE(Create(11e-9, 1e-9));
    ASSERT_EQ(line.Cells(), 11);
    EXPECT_EQ(line.SectionCount(), 3); // 46 ns, 4.6 ns, 0.46 ns
    EXPECT_EQ(line.Bytes(), 16u * 11 + 3 * 8u * 10);
    ASSERT_TRUE(Create(11e-12, 1e-12));
    EXPECT_EQ(line.SectionCount(), 4);
    line.fr = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(Create(11e-9, 1e-9));
    EXPECT_EQ(line.SectionCount(), 0);
    // A dielectric loss keeps one state per boundary in shunt only, two with series loss.
    line.G = 0.001;
    line.fG = 100.0;
    ASSERT_TRUE(Create(11e-9, 1e-9));
    EXPECT_TRUE(line.Dielectric());
    EXPECT_EQ(line.Bytes(), 16u * 11 + 2 * 8u * 10);
    line.r = 0.0;
    ASSERT_TRUE(Create(11e-9, 1e-9));
    EXPECT_TRUE(line.Dielectric());
    EXPECT_EQ(line.Bytes(), 16u * 11 + 8u * 10);
    EXPECT_EQ(tran.memory_in_use.load(), line.Bytes());
}

TEST_F(LossyLine, MatchedLineSettlesToItsDirectCurrentDivider) {
    // A source of 2 z0 behind z0 into the line, z0 at its far end: the load takes
    // 2 z0 z0 / (2 z0 + R) with R = r t0 in series, or with Gt = G t0 in shunt
    // 2 z0 / (z0 + 1 / (1/z0 + Gt)) / (1/z0 + Gt) (lossless cells are wires in DC). The
    // far wave is the load's voltage over z0.
    const double z0 = 50.0;
    const double t0 = 20e-9;
    struct Row {
        double r, fr, G, fG;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Row& row : {Row{1.0, inf, 0, inf}, Row{1.0, 1.0, 0, inf}, Row{0, inf, 0.001, inf},
                           Row{0, inf, 0.001, 50.0}}) {
        line.r = row.r;
        line.fr = row.fr;
        line.G = row.G;
        line.fG = row.fG;
        ASSERT_TRUE(Create(t0, 1e-9));
        const double R = row.r * t0 * 1e9;
        const double gt = 1 / z0 + row.G * t0 * 1e9;
        const double load = R > 0 ? 2 * z0 * z0 / (2 * z0 + R) : 2 * z0 / gt / (z0 + 1 / gt);
        EXPECT_NEAR(FarAfter(20000) * z0, load, 1e-9 * load)
            << row.r << " " << row.fr << " " << row.G << " " << row.fG;
    }
}

} // namespace

} // namespace lossy_line_test
