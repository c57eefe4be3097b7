/*
 * Checks the small-signal frequency solve against an RC low-pass whose response is known in closed
 * form. Components go into a document, the solver is initialised, brought to a steady state and
 * linearized, and only then is CalcFreq called with a frequency and the row to excite. The complex
 * answer is read from the parallel arrays y and y_imag. A separate case requires a NaN capacitance
 * to be reported as an error.
 */
#include "document/Cmps.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace calc_freq_test {

namespace {

using namespace kx9test;

// Rounded to twelve digits, about 3e-12 off in relative terms. The omega check allows only a few
// units in the last place, so a more exact constant here could break it.
constexpr double kTwoPi = 6.28318530716;

// R = 1k, C = 1u low-pass driven by a unit excitation of the source's row.
class RcLowPass : public testing::Test {
protected:
    void SetUp() override {
        v1 = Add<CTestV>("V1", 0, 1, 1.0);
        Add<CTestR>("R1", 1, 2, 1000.0);
        Add<CTestC>("C1", 2, 0, 1e-6);
        calc.InitCalc(false);
        ASSERT_TRUE(calc.InitCmps(doc.cmps.get()));
        calc.NodeChange();
        ASSERT_TRUE(calc.CreateMatr());
        ASSERT_EQ(calc.calc_steady_state(), 0);
        ASSERT_TRUE(calc.Linearize());
    }

    template <class T, class... Args>
    T* Add(Args... args) {
        return AddCmp<T>(*doc.cmps, args...);
    }

    std::complex<double> Out() const { return {calc.y[2], calc.y_imag[2]}; }

    // Must be declared before calc, which binds to the solver this document holds.
    CDoc doc;
    CCalc& calc = *doc.calc;
    CTestV* v1 = nullptr;
};

TEST_F(RcLowPass, CornerFrequencyGivesHalfPowerAndMinus45Degrees) {
    const double fc = 1 / (kTwoPi * 1000.0 * 1e-6);
    ASSERT_TRUE(calc.CalcFreq(fc, v1->first_extra)) << calc.GetError();
    // At fc the product omega R C is 1, so the output is 1 / (1 + j) = 0.5 - 0.5j: magnitude
    // 0.7071, angle -45 degrees.
    EXPECT_NEAR(std::abs(Out()), 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(std::arg(Out()) * 180 / M_PI, -45.0, 1e-9);
    EXPECT_DOUBLE_EQ(calc.omega, kTwoPi * fc);
    EXPECT_EQ(calc.t, fc);
    // The source's own node carries the excitation.
    EXPECT_NEAR(calc.y[1], 1.0, 1e-12);
    EXPECT_NEAR(calc.y_imag[1], 0.0, 1e-12);
}

TEST_F(RcLowPass, ResponseFollowsTheClosedFormOverFrequency) {
    for (double f : {0.0, 1.0, 15.9, 159.0, 1000.0, 1e5}) {
        ASSERT_TRUE(calc.CalcFreq(f, v1->first_extra)) << f;
        // 1e-3 is R times C in seconds; at 1000 Hz the denominator is 1 + 6.283j and the magnitude
        // about 0.157.
        const std::complex<double> h = 1.0 / std::complex<double>(1.0, kTwoPi * f * 1e-3);
        EXPECT_NEAR(std::abs(Out() - h), 0.0, 1e-12 * std::max(1.0, std::abs(h))) << f;
    }
}

TEST_F(RcLowPass, AnExcitationOutsideTheSystemDrivesNothing) {
    // An index past the last unknown still counts as a successful solve, with exact zeros
    // throughout.
    ASSERT_TRUE(calc.CalcFreq(100.0, calc.unknown_count + 5));
    for (int i = 0; i < calc.unknown_count; i++) {
        EXPECT_EQ(calc.y[i], 0.0);
        EXPECT_EQ(calc.y_imag[i], 0.0);
    }
}

} // namespace

namespace {

using namespace kx9test;

TEST(ACPoint, ANaNInTheComplexMatrixGivesAnInvalidSolution) {
    // The low-pass beside a net held by R3 = 1k and a capacitor of NaN farads: the NaN is the
    // only imaginary entry of its column, next to the finite conductance of R3.
    CDoc doc;
    CCalc& calc = *doc.calc;
    CTestV* v1 = AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
    AddCmp<CTestR>(*doc.cmps, "R1", 1, 2, 1000.0);
    AddCmp<CTestC>(*doc.cmps, "C1", 2, 0, 1e-6);
    AddCmp<CTestR>(*doc.cmps, "R3", 3, 0, 1000.0);
    AddCmp<CTestC>(*doc.cmps, "C3", 3, 0, std::numeric_limits<double>::quiet_NaN());
    calc.InitCalc(false);
    ASSERT_TRUE(calc.InitCmps(doc.cmps.get()));
    calc.NodeChange();
    ASSERT_TRUE(calc.CreateMatr());
    // The NaN capacitance must not disturb the steady state; only the frequency solve below may
    // fail.
    ASSERT_EQ(calc.calc_steady_state(), 0) << calc.GetError();
    ASSERT_TRUE(calc.Linearize());
    EXPECT_FALSE(calc.CalcFreq(100.0, v1->first_extra));
    EXPECT_EQ(calc.GetError(), "Infinite or invalid solution");
}

} // namespace

} // namespace calc_freq_test
