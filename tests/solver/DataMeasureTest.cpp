/*
 * Measures stored runs between two cursors and compares the results with closed forms or small
 * tables worked out by hand. Fixtures built on Run fill a CData with a sine, a ramp or a low-pass
 * response, while the tests on Run itself add their own few points. Tran, Freq and Phase recompute
 * for the given cursors at each call, then read one result, with NaN standing for no value. Trace
 * settings are shared with the run and changed between calls, so their order matters. The last
 * tests cover peak and unity gain searches, phase unwrapping, pasted spectra and annotations.
 */
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "solver/Data.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace data_measure_test {

namespace {

// Marks "no value" in results and expected tables alike. NaN compares unequal to itself, so it has
// to be tested with std::isnan and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
using M = CData::EMeasurement;

// The run is given pointers to trace and tran. They are declared before it, so they are destroyed
// after it.
struct Run : ::testing::Test {
    CTrace trace;
    CTran tran;
    std::unique_ptr<CData> run;

    // Replaces the run and drops its points, but leaves the other trace settings as they are. The
    // kind of run is set on the trace before the CData is built from it.
    void Make(bool transient) {
        trace.transient = transient;
        run = std::make_unique<CData>(&trace, &tran);
        // Several tests address points by their index or count on blocks at fixed indices, so the
        // points must stay as they were added.
        run->compress = false;
    }
    void SetUp() override { Make(true); }

    // The transient result k between L and R, NaN for no value.
    double Tran(int k, double L, double R, bool withFrequency = true) {
        run->CalcTranData(withFrequency, L, R);
        double v = 0.0;
        const bool ok = run->GetDataVar(k, 0.0, &v);
        // The return value and the written value have to agree. Since v starts as 0.0, a call that
        // returns false passes only if it has written NaN itself.
        EXPECT_EQ(ok, !std::isnan(v)) << k;
        return ok ? v : kNaN;
    }
    // Decibels are chosen when the result is read, not when it is computed. Unlike Tran, a failed
    // read is turned into NaN here without looking at what was written.
    double Freq(int k, double L, double R, bool db = false) {
        run->CalcFreqData(false, L, R);
        double v = 0.0;
        return run->GetFreqDataVar(k, 0.0, &v, db) ? v : kNaN;
    }
    double Phase(int k, double L, double R) {
        run->CalcFreqData(false, L, R);
        double v = 0.0;
        return run->GetFreqDataVarPhase(k, 0.0, &v) ? v : kNaN;
    }
    // Reads a name; found is NaN-coded: NaN when the name gave no value.
    bool Name(const char* name, double L, double R, double* value) {
        bool found = false;
        *value = -12345.0;
        // Two answers are kept apart: the return value says whether the name is understood, found
        // whether it has a value. "slope" on a transient trace is understood and has none.
        const bool known = run->GetTraceValueAt(name, L, R, value, &found);
        if (!found) *value = kNaN;
        return known;
    }
};

// Prints the expression and its value on failure, and lets the caller stream more text behind it.
// The argument is evaluated again for the message when the check fails, so it should have no side
// effects.
#define EXPECT_NO_VALUE(x) EXPECT_TRUE(std::isnan(x)) << #x " = " << (x)

// A sine of amplitude 2 about 0.5 at 1 kHz, sampled every microsecond for
// 5 ms: many blocks, so the full-block summaries carry the body.
struct SineRun : Run {
    static constexpr double kAmp = 2.0, kOffset = 0.5, kF = 1000.0;
    static double Y(double t) { return kOffset + kAmp * std::sin(2 * kPi * kF * t); }
    void SetUp() override {
        Make(true);
        // The upper bound is included: 5001 points, the last at 5 ms.
        for (int i = 0; i <= 5000; ++i)
            ASSERT_TRUE(run->AddDataPoint(i * 1e-6, Y(i * 1e-6)));
    }
};

TEST_F(SineRun, ResultsOverWholePeriodsMatchTheClosedForms) {
    // Four whole periods between cursors that lie between samples.
    const double L = 0.3000004e-3, R = L + 4e-3;
    // The left cursor is at 300.0004 us, between samples 300 and 301, so both ends of the span
    // need interpolation.
    for (int pass = 0; pass < 2; ++pass) { // the second pass reuses the block summaries
        EXPECT_NEAR(Tran(M::kMean, L, R), kOffset, 1e-5);
        // With offset 0.5 and amplitude 2 this is sqrt(0.25 + 2) = 1.5; the offset drops out of
        // the deviation below, leaving 2 / sqrt(2) = 1.414.
        EXPECT_NEAR(Tran(M::kRms, L, R), std::sqrt(kOffset * kOffset + kAmp * kAmp / 2), 1e-5);
        EXPECT_NEAR(Tran(M::kSd, L, R), kAmp / std::sqrt(2.0), 1e-5);
        EXPECT_NEAR(Tran(M::kIntegral, L, R), kOffset * 4e-3, 1e-9);
        EXPECT_NEAR(Tran(M::kPeriod, L, R), 1e-3, 1e-9);
        EXPECT_NEAR(Tran(M::kFreq, L, R), 1000.0, 1e-3);
        // The peaks can be held to 1e-9 because they fall on samples: the sine is highest at 1.25
        // ms, which is sample 1250.
        EXPECT_NEAR(Tran(M::kMax, L, R), kOffset + kAmp, 1e-9);
        EXPECT_NEAR(Tran(M::kMin, L, R), kOffset - kAmp, 1e-9);
        EXPECT_NEAR(Tran(M::kPp, L, R), 2 * kAmp, 1e-9);
        // Values at the cursors are looser than the peaks, since a straight line between samples 1
        // us apart can miss this sine by about 1e-5.
        EXPECT_NEAR(Tran(M::kLeft, L, R), Y(L), 2e-5);
        EXPECT_NEAR(Tran(M::kRight, L, R), Y(R), 2e-5);
        EXPECT_NEAR(Tran(M::kDelta, L, R), Y(R) - Y(L), 4e-5);
        EXPECT_NO_VALUE(Tran(M::kSlope, L, R));
    }
    // Without the frequency request the crossings are not read.
    EXPECT_NO_VALUE(Tran(M::kPeriod, L, R, false));
}

TEST_F(SineRun, CursorsInEitherOrderMeasureTheSameSpan) {
    const double L = 0.25e-3, R = 2.25e-3;
    const double mean = Tran(M::kMean, L, R);
    const double rms = Tran(M::kRms, L, R);
    EXPECT_NEAR(mean, kOffset, 1e-5);
    // Exact equality is meant: swapping the cursors must lead to the same span and the same
    // arithmetic, not just to a close result.
    EXPECT_EQ(Tran(M::kMean, R, L), mean);
    EXPECT_EQ(Tran(M::kRms, R, L), rms);
    EXPECT_NEAR(Tran(M::kDelta, R, L), Y(L) - Y(R), 1e-9); // right - left as placed
}

TEST_F(SineRun, ASettingChangeIsNotAnsweredFromOldBlockSummaries) {
    const double L = 0.0, R = 4e-3;
    // Fills the block summaries with analog extremes, which the digital results after the mode
    // change must not pick up.
    EXPECT_NEAR(Tran(M::kMax, L, R), 2.5, 1e-9);
    // Digital with threshold 0.5: high exactly half the time.
    trace.mode = TRACE_DIGITAL;
    // The threshold equals the sine's offset, so the trace is high for one half of each period and
    // low for the other.
    trace.dig_threshold = 0.5;
    EXPECT_EQ(Tran(M::kMax, L, R), 1.0);
    EXPECT_EQ(Tran(M::kMin, L, R), 0.0);
    EXPECT_NEAR(Tran(M::kMean, L, R), 0.5, 2e-3);
    // A digital edge is tied to a sample, 1 us apart here, so the period is allowed two sample
    // steps of error.
    EXPECT_NEAR(Tran(M::kPeriod, L, R), 1e-3, 2e-6);
    EXPECT_NO_VALUE(Tran(M::kRms, L, R));
    EXPECT_NO_VALUE(Tran(M::kSd, L, R));
    trace.mode = TRACE_ANALOG;
    // Going back to analog has to bring back 2.5; a summary left from the digital pass would give
    // 1.
    EXPECT_NEAR(Tran(M::kMax, L, R), 2.5, 1e-9);
}

// A ramp 3t + 1 stored every 10 ms over 10 s: the straight line between the
// points is the ramp itself, so the results are exact up to rounding.
struct RampRun : Run {
    void SetUp() override {
        Make(true);
        for (int i = 0; i <= 1000; ++i)
            ASSERT_TRUE(run->AddDataPoint(i * 0.01, 3 * i * 0.01 + 1));
    }
};

TEST_F(RampRun, ResultsMatchTheClosedForms) {
    struct Row {
        double L, R; // cursors
        double a, b; // the span they measure
    };
    const Row rows[] = {
        {2.005, 7.5, 2.005, 7.5},
        {0.0, 10.0, 0.0, 10.0},
        {3.3333, 3.33339, 3.3333, 3.33339}, // within one segment
        {-5.0, 20.0, 0.0, 10.0},            // both cursors outside: the stored span
    };
    // Expected values are worked out from a and b, the part of the cursor span that holds data,
    // while the calls get the cursors L and R themselves.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.L);
        const double w = r.b - r.a;
        const double ya = 3 * r.a + 1, yb = 3 * r.b + 1;
        const double mean = (ya + yb) / 2;
        // The mean square of 3t + 1 is the integral of its square, (yb^3 - ya^3) / 9, over the
        // width. From 0 to 10 that is (29791 - 1) / 90 = 331, or 16^2 plus a variance of 75.
        const double ms = (yb * yb * yb - ya * ya * ya) / (9 * w);
        EXPECT_NEAR(Tran(M::kMean, r.L, r.R), mean, 1e-9 * mean);
        EXPECT_NEAR(Tran(M::kIntegral, r.L, r.R), mean * w, 1e-9 * mean * w);
        EXPECT_NEAR(Tran(M::kRms, r.L, r.R), std::sqrt(ms), 1e-9 * mean);
        // Values on a ramp are spread evenly over 3 * w, which gives the division by sqrt(12). In
        // the narrow row the deviation is only about 8e-5 beside a mean of 11, hence the fixed
        // part of the tolerance.
        EXPECT_NEAR(Tran(M::kSd, r.L, r.R), 3 * w / std::sqrt(12.0), 1e-5 * w + 1e-6);
        EXPECT_NEAR(Tran(M::kMin, r.L, r.R), ya, 1e-9 * ya);
        EXPECT_NEAR(Tran(M::kMax, r.L, r.R), yb, 1e-9 * yb);
        EXPECT_NO_VALUE(Tran(M::kPeriod, r.L, r.R)); // no crossing of the mean twice
    }
    // Cursors outside the data have no value of their own.
    EXPECT_NO_VALUE(Tran(M::kLeft, -5.0, 20.0));
    EXPECT_NO_VALUE(Tran(M::kRight, -5.0, 20.0));
    EXPECT_NO_VALUE(Tran(M::kDelta, -5.0, 20.0));
    // One cursor outside does not take the value from the other: the left one sits on the first
    // point, where the ramp is 1.
    EXPECT_EQ(Tran(M::kLeft, 0.0, 20.0), 1.0);
}

TEST_F(RampRun, CursorsBeyondOneEndOfTheDataGiveNothing) {
    // Both cursors lie on the same side of the data, -3 to -2 or 10.5 to 11.5, so no stored span
    // is left to measure. Cursors on opposite sides would measure the whole run.
    for (const double L : {-3.0, 10.5}) {
        for (int k = 0; k < CData::kMeasurements; ++k)
            EXPECT_NO_VALUE(Tran(k, L, L + 1.0));
    }
}

TEST_F(Run, TwoPointRunAnalogAndDigital) {
    ASSERT_TRUE(run->AddDataPoint(0.0, 0.0));
    ASSERT_TRUE(run->AddDataPoint(1.0, 2.0));
    struct Row {
        int mode;
        double L, R;
        double left, right, mean, integral, rms, sd, min, max;
    };
    // The analog rows follow the line y = 2t. In the third one the mean square over 0.25 to 0.75
    // is 13/12, the squared mean 1 plus a variance of 1/12. With both cursors at 0.5 the width is
    // zero, so the mean is the value there and the integral is 0.
    const Row rows[] = {
        {0, 0.0, 1.0, 0, 2, 1, 1, std::sqrt(4.0 / 3), std::sqrt(1.0 / 3), 0, 2},
        {0, 0.5, 0.5, 1, 1, 1, 0, 1, 0, 1, 1}, // both cursors at one time
        {0, 0.25, 0.75, 0.5, 1.5, 1, 0.5, std::sqrt(13.0 / 12), std::sqrt(1.0 / 12), 0.5, 1.5},
        {1, 0.0, 1.0, 0, 1, 0, 0, kNaN, kNaN, 0, 1}, // digital, threshold 1.5: 0 holds to t = 1
        {1, 0.25, 0.75, 0, 0, 0, 0, kNaN, kNaN, 0, 0},
    };
    // Set once for all rows, though only the digital ones depend on it. The points 0 and 2 become
    // 0 and 1, and the level is held between them: at 0.75, where the line would reach 1.5, it is
    // still 0.
    trace.dig_threshold = 1.5;
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.mode << " " << r.L << " " << r.R);
        trace.mode = r.mode;
        const double got[] = {Tran(M::kLeft, r.L, r.R), Tran(M::kRight, r.L, r.R),
                              Tran(M::kMean, r.L, r.R), Tran(M::kIntegral, r.L, r.R),
                              Tran(M::kRms, r.L, r.R),  Tran(M::kSd, r.L, r.R),
                              Tran(M::kMin, r.L, r.R),  Tran(M::kMax, r.L, r.R)};
        // The order must match that of got, entry by entry, as the loop compares them by index
        // only.
        const double want[] = {r.left, r.right, r.mean, r.integral, r.rms, r.sd, r.min, r.max};
        for (int i = 0; i < 8; ++i) {
            if (std::isnan(want[i]))
                EXPECT_NO_VALUE(got[i]) << i;
            else
                EXPECT_NEAR(got[i], want[i], 1e-12) << i;
        }
        EXPECT_NEAR(Tran(M::kPp, r.L, r.R), r.max - r.min, 1e-12);
        EXPECT_NEAR(Tran(M::kDelta, r.L, r.R), r.right - r.left, 1e-12);
    }
}

TEST_F(Run, TwoPointsAtOneInstantReadAsTheLaterValue) {
    ASSERT_TRUE(run->AddDataPoint(1.0, 4.0));
    ASSERT_TRUE(run->AddDataPoint(1.0, -3.0));
    ASSERT_TRUE(run->AddDataPoint(2.0, -3.0));
    EXPECT_NEAR(Tran(M::kMean, 0.0, 3.0), -3.0, 1e-12); // from the step to the end
    EXPECT_NEAR(Tran(M::kIntegral, 0.0, 3.0), -3.0, 1e-12);
    // The value replaced at t = 1 has no width and so no part in the mean, but it still counts for
    // the extremes.
    EXPECT_EQ(Tran(M::kMax, 0.0, 3.0), 4.0);
}

TEST_F(Run, EveryPointAtOneInstantGivesItsValue) {
    ASSERT_TRUE(run->AddDataPoint(1.0, 5.0));
    ASSERT_TRUE(run->AddDataPoint(1.0, 7.0));
    // The span has zero width, so an average cannot come from dividing an integral by it; the
    // value stored last, 7, is taken instead.
    EXPECT_EQ(Tran(M::kMean, 0.0, 2.0), 7.0);
    EXPECT_EQ(Tran(M::kRms, 0.0, 2.0), 7.0);
    EXPECT_EQ(Tran(M::kSd, 0.0, 2.0), 0.0);
    EXPECT_EQ(Tran(M::kIntegral, 0.0, 2.0), 0.0);
}

TEST_F(Run, OnePointRuns) {
    ASSERT_TRUE(run->AddDataPoint(2.0, -3.0));
    EXPECT_EQ(Tran(M::kMin, 0.0, 5.0), -3.0);
    EXPECT_EQ(Tran(M::kMax, 0.0, 5.0), -3.0);
    EXPECT_EQ(Tran(M::kMean, 0.0, 5.0), -3.0);
    // The root mean square of a single -3 is its magnitude, while the mean keeps the sign.
    EXPECT_EQ(Tran(M::kRms, 0.0, 5.0), 3.0);
    EXPECT_EQ(Tran(M::kSd, 0.0, 5.0), 0.0);
    EXPECT_EQ(Tran(M::kLeft, 2.0, 5.0), -3.0);
    EXPECT_NO_VALUE(Tran(M::kRight, 2.0, 5.0));
    // A single point has no integral at all, whereas two points at one instant give an integral of
    // 0.
    EXPECT_NO_VALUE(Tran(M::kIntegral, 0.0, 5.0));
    EXPECT_NO_VALUE(Tran(M::kPeriod, 0.0, 5.0));

    // Starts over with an empty frequency run; the transient point above is gone.
    Make(false);
    ASSERT_TRUE(run->AddFreqDataPoint(100.0, 0.5, -45.0));
    EXPECT_EQ(Freq(M::kMin, 1.0, 1e3), 0.5);
    EXPECT_EQ(Freq(M::kMax, 1.0, 1e3), 0.5);
    EXPECT_EQ(Phase(M::kMax, 1.0, 1e3), -45.0);
    EXPECT_EQ(Freq(M::kLeft, 100.0, 1e3), 0.5);
    EXPECT_NO_VALUE(Freq(M::kSlope, 1.0, 1e3));
}

TEST_F(Run, EmptyRunAndNaNCursorsGiveNothing) {
    for (int k = 0; k < CData::kMeasurements; ++k)
        EXPECT_NO_VALUE(Tran(k, 0.0, 1.0));
    // The run now has data, so the missing results below can only come from the NaN cursors.
    ASSERT_TRUE(run->AddDataPoint(0.0, 1.0));
    ASSERT_TRUE(run->AddDataPoint(1.0, 1.0));
    for (int k = 0; k < CData::kMeasurements; ++k)
        EXPECT_NO_VALUE(Tran(k, kNaN, kNaN));
    double v = 0.0;
    EXPECT_FALSE(run->GetDataVar(-1, 0.0, &v));
    // kMeasurements is one past the last valid index, so this and the -1 above test both ends of
    // the range.
    EXPECT_FALSE(run->GetDataVar(CData::kMeasurements, 0.0, &v));
}

TEST_F(Run, DigitalSquareWavePeriodAndMean) {
    // 0 on [2k, 2k+1), 5 on [2k+1, 2k+2) for 20 cycles; threshold 2.5.
    for (int i = 0; i <= 40; ++i)
        ASSERT_TRUE(run->AddDataPoint(i, i % 2 ? 5.0 : 0.0));
    // The threshold is left at its default here, which has to lie between 0 and 5 for the trace to
    // toggle.
    trace.mode = TRACE_DIGITAL;
    EXPECT_NEAR(Tran(M::kMean, 0.5, 20.5), 0.5, 1e-12);
    // Between 0.5 and 20.5 the trace is high on [1,2), [3,4) and so on up to [19,20): ten seconds
    // at level 1, half of the span.
    EXPECT_NEAR(Tran(M::kIntegral, 0.5, 20.5), 10.0, 1e-12);
    EXPECT_NEAR(Tran(M::kPeriod, 0.5, 20.5), 2.0, 1e-12);
    EXPECT_NEAR(Tran(M::kFreq, 0.5, 20.5), 0.5, 1e-12);
    // One crossing of each kind is not a period.
    EXPECT_NO_VALUE(Tran(M::kPeriod, 0.5, 3.0));
}

TEST_F(Run, BusWithFractionBits) {
    trace.mode = TRACE_BUS;
    // With two fraction bits, differences and means are divided by 2^2 = 4, while the values at
    // the cursors and the extremes stay whole bus numbers.
    trace.bus_fp = 2;
    for (const auto& [t, y] : std::vector<std::pair<double, double>>{
             {0, 4.2}, {1, 4.2}, {1, 7.6}, {2, 7.6}, {3, 4.0}, {4, 8.0}, {5, 4.0}, {6, 8.0}})
        ASSERT_TRUE(run->AddDataPoint(t, y));
    // Values step from 4 to 8 between the cursors.
    EXPECT_EQ(Tran(M::kLeft, 0.5, 1.5), 4.0);
    EXPECT_EQ(Tran(M::kRight, 0.5, 1.5), 8.0);
    // The stored 4.2 and 7.6 read as the whole numbers 4 and 8, so the difference is (8 - 4) / 4 =
    // 1.
    EXPECT_EQ(Tran(M::kDelta, 0.5, 1.5), 1.0);
    EXPECT_EQ(Tran(M::kPp, 0.5, 1.5), 1.0);
    EXPECT_EQ(Tran(M::kMin, 0.5, 1.5), 4.0);
    EXPECT_EQ(Tran(M::kMax, 0.5, 1.5), 8.0);
    EXPECT_EQ(Tran(M::kMean, 0.5, 1.5), 6.0 / 4); // (4 * 0.5 + 8 * 0.5) / 2^2
    EXPECT_NO_VALUE(Tran(M::kRms, 0.5, 1.5));
    // The period comes from crossings of the bus's own mean: 4 and 8 alternate
    // every second from t = 2 on.
    EXPECT_NEAR(Tran(M::kPeriod, 2.0, 6.0), 2.0, 1e-12);
    trace.bus_fp = 33; // taken modulo 32
    // 33 modulo 32 leaves one fraction bit, so the same difference of 4 is now divided by 2.
    EXPECT_EQ(Tran(M::kDelta, 0.5, 1.5), 2.0);
}

// A first-order low-pass with corner 1 kHz, 50 points a decade from 10 Hz to 10 MHz.
struct RollOff : Run {
    static constexpr double kFc = 1e3;
    // Index 0 is 10 Hz and each 50 steps are a decade, so F(100) is the corner itself, F(200) is
    // 100 kHz and F(300) is 10 MHz.
    static double F(int k) { return std::pow(10.0, 1.0 + k / 50.0); }
    static std::complex<double> H(double f) { return 1.0 / std::complex<double>(1.0, f / kFc); }
    static double Deg(std::complex<double> h) { return std::arg(h) * 180.0 / kPi; }
    void SetUp() override {
        Make(false);
        for (int k = 0; k <= 300; ++k)
            ASSERT_TRUE(run->AddFreqDataPoint(F(k), std::abs(H(F(k))), Deg(H(F(k)))));
    }
};

TEST_F(RollOff, SlopeMagnitudesAndPhases) {
    const double L = F(200), R = F(250); // 100 kHz and 1 MHz
    const double hl = std::abs(H(L)), hr = std::abs(H(R));
    // Decibels per decade: the ratio of the magnitudes in dB over the number of decades between
    // the cursors, here one.
    const double slope = 20 * std::log10(hr / hl) / std::log10(R / L);
    EXPECT_NEAR(Freq(M::kSlope, L, R), slope, 1e-9);
    EXPECT_NEAR(slope, -20.0, 0.01);
    EXPECT_NEAR(Freq(M::kSlope, R, L), slope, 1e-9);
    EXPECT_NEAR(Freq(M::kLeft, L, R), hl, 1e-12);
    EXPECT_NEAR(Freq(M::kMax, L, R), hl, 1e-12);
    EXPECT_NEAR(Freq(M::kMin, L, R), hr, 1e-12);
    EXPECT_NEAR(Freq(M::kPp, L, R), hl - hr, 1e-12);
    EXPECT_NEAR(Freq(M::kDelta, L, R), hr - hl, 1e-12);
    EXPECT_NEAR(Freq(M::kMax, L, R, true), 20 * std::log10(hl), 1e-9);
    // In decibels the peak to peak value is the difference of the two levels, which is the dB
    // value of their ratio and not that of hl - hr.
    EXPECT_NEAR(Freq(M::kPp, L, R, true), 20 * std::log10(hl / hr), 1e-9);
    // The slope is in decibels already, so asking for dB must not convert it a second time.
    EXPECT_NEAR(Freq(M::kSlope, L, R, true), slope, 1e-9);
    EXPECT_NO_VALUE(Freq(M::kMean, L, R));

    EXPECT_NEAR(Phase(M::kLeft, L, R), Deg(H(L)), 1e-9);
    EXPECT_NEAR(Phase(M::kRight, L, R), Deg(H(R)), 1e-9);
    EXPECT_NEAR(Phase(M::kDelta, L, R), Deg(H(R)) - Deg(H(L)), 1e-9);
    // The phase falls from 0 towards -90 degrees as the frequency rises, so the lowest value is at
    // the right cursor.
    EXPECT_NEAR(Phase(M::kMin, L, R), Deg(H(R)), 1e-9);
    EXPECT_NEAR(Phase(M::kMax, L, R), Deg(H(L)), 1e-9);
    EXPECT_NEAR(Phase(M::kPp, L, R), Deg(H(L)) - Deg(H(R)), 1e-9);
    EXPECT_NO_VALUE(Phase(M::kSlope, L, R));

    // Both cursors at one frequency: the slope of the segment around them.
    const double fa = F(100), fb = F(101), mid = std::sqrt(fa * fb);
    // Points 100 and 101 enclose mid, and with no distance between the cursors their segment
    // supplies the slope, about -10 dB per decade near the corner.
    EXPECT_NEAR(Freq(M::kSlope, mid, mid),
                20 * std::log10(std::abs(H(fb)) / std::abs(H(fa))) / std::log10(fb / fa), 1e-9);
}

TEST_F(RollOff, SlopeOnlyForMagnitudesOfNonVswrTraces) {
    const double L = F(200), R = F(250);
    trace.ac_out = 1;
    EXPECT_NO_VALUE(Freq(M::kSlope, L, R));
    EXPECT_NEAR(Freq(M::kLeft, L, R), std::real(H(L)), 1e-12); // real part view
    trace.ac_out = 2; // the imaginary part dips to -1/2 at the corner
    // The minimum can be checked closely because the corner, F(100), is a stored point: there H =
    // 1 / (1 + j), whose imaginary part is -1/2.
    EXPECT_NEAR(Freq(M::kMin, F(50), F(150)), std::imag(H(F(100))), 1e-9);
    EXPECT_NEAR(Freq(M::kMin, F(50), F(150)), -0.5, 1e-9);
    trace.ac_out = 0;
    trace.kind = TRACE_VSWR;
    EXPECT_NO_VALUE(Freq(M::kSlope, L, R));
    trace.kind = TRACE_V;
    // With both settings restored the slope is back, so its absence above came from the settings
    // and not from the data.
    EXPECT_FALSE(std::isnan(Freq(M::kSlope, L, R)));
}

TEST_F(Run, DecibelsNeedAMagnitudeWithALogarithm) {
    Make(false);
    ASSERT_TRUE(run->AddFreqDataPoint(10.0, 0.0, 0.0));
    ASSERT_TRUE(run->AddFreqDataPoint(20.0, 1.0, 0.0));
    EXPECT_NO_VALUE(Freq(M::kLeft, 10.0, 20.0, true));
    EXPECT_EQ(Freq(M::kRight, 10.0, 20.0, true), 0.0);
    // The lower extreme is the zero magnitude, which has no logarithm, so the difference in dB has
    // no value either. The linear one is simply 1 - 0.
    EXPECT_NO_VALUE(Freq(M::kPp, 10.0, 20.0, true));
    EXPECT_EQ(Freq(M::kPp, 10.0, 20.0, false), 1.0);
}

TEST_F(RollOff, NamesOfAcTraces) {
    const double L = F(200), R = F(250);
    double v = 0.0;
    ASSERT_TRUE(Name("phase.max", L, R, &v));
    EXPECT_NEAR(v, Deg(H(L)), 1e-9);
    ASSERT_TRUE(Name("PhAsE.MIN", L, R, &v));
    EXPECT_NEAR(v, Deg(H(R)), 1e-9);
    ASSERT_TRUE(Name("phase", L, R, &v)); // the phase at the right cursor
    EXPECT_NEAR(v, Deg(H(R)), 1e-9);
    ASSERT_TRUE(Name("", L, R, &v));
    EXPECT_NEAR(v, std::abs(H(R)), 1e-12);
    ASSERT_TRUE(Name("slope", L, R, &v));
    EXPECT_NEAR(v, -20.0, 0.01);
    ASSERT_TRUE(Name("phase.slope", L, R, &v));
    // The name is accepted, as the ASSERT before shows, but a phase has no slope and so the value
    // is missing.
    EXPECT_NO_VALUE(v);
    ASSERT_TRUE(Name("mean", L, R, &v));
    EXPECT_NO_VALUE(v);

    // (f) asks for the value at f: the magnitude, its phase, or dB on a dB scale.
    ASSERT_TRUE(Name("(100k)", L, R, &v));
    EXPECT_NEAR(v, std::abs(H(1e5)), 1e-12);
    ASSERT_TRUE(Name("phase.(100k)", L, R, &v));
    EXPECT_NEAR(v, Deg(H(1e5)), 1e-9);
    trace.ac_vlog = true;
    trace.ac_db = true;
    ASSERT_TRUE(Name("(100k)", L, R, &v));
    // At 100 kHz, two decades above the corner, the magnitude is about 0.01, so about -40 dB is
    // expected once the trace is set to a dB scale.
    EXPECT_NEAR(v, 20 * std::log10(std::abs(H(1e5))), 1e-9);
    ASSERT_TRUE(Name("max", L, R, &v));
    EXPECT_NEAR(v, 20 * std::log10(std::abs(H(L))), 1e-9);
    ASSERT_TRUE(Name("(1G)", L, R, &v)); // beyond the data
    EXPECT_NO_VALUE(v);
}

TEST_F(RampRun, NamesOfTransientTraces) {
    double v = 0.0;
    struct Row {
        const char* name;
        bool known;
        double value; // NaN: no value
    };
    // The cursors are at 2 and 8 for all rows, where the ramp is 7 and 25: the mean is 16, the
    // difference 18 and the integral 16 * 6 = 96. A name in parentheses brings its own time and
    // ignores them. "rmss" and "max2" show that a known beginning is not enough.
    const Row rows[] = {
        {"mean", true, 3 * 5.0 + 1},
        {"MEAN", true, 3 * 5.0 + 1},
        {"left", true, 7.0},
        {"", true, 3 * 8.0 + 1}, // the right cursor
        {"delta", true, 18.0},
        {"pp", true, 18.0},
        {"integral", true, 6 * 16.0},
        {"phase.mean", true, 16.0}, // the phase prefix means nothing on a transient trace
        {"(1.5)", true, 5.5},
        {"(1500m)", true, 5.5},
        {"(1.5x", true, 5.5}, // the last character closes whatever it is
        {"(20)", true, kNaN}, // outside the data
        {"slope", true, kNaN},
        {"(x)", false, kNaN},
        {"()", true, 1.0}, // an empty number text reads as 0
        {"(", true, 1.0},
        {"rmss", false, kNaN},
        {"max2", false, kNaN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Name(r.name, 2.0, 8.0, &v), r.known);
        if (std::isnan(r.value))
            EXPECT_NO_VALUE(v);
        else
            EXPECT_NEAR(v, r.value, 1e-9);
    }
}

TEST_F(RampRun, NamesTakeTheCursorsOfTheTraceList) {
    CTraces list;
    list.left_cursor = 1.0;
    list.right_cursor = 3.0;
    // The trace now points at a local list, so the pointer has to be cleared again before the list
    // goes out of scope.
    trace.owner = &list;
    double v = 0.0;
    bool found = false;
    ASSERT_TRUE(run->GetTraceValue("mean", &v, &found));
    ASSERT_TRUE(found);
    EXPECT_NEAR(v, 7.0, 1e-12);
    trace.owner = nullptr; // no list, no cursors
    // Cleared because the successful read above left it true, which would hide a call that does
    // not touch it.
    found = false;
    ASSERT_TRUE(run->GetTraceValue("mean", &v, &found));
    EXPECT_FALSE(found);
    // The time stands in the name itself, so a value is found even without cursors: 3 * 2 + 1 = 7.
    ASSERT_TRUE(run->GetTraceValue("(2)", &v, &found));
    EXPECT_TRUE(found);
    EXPECT_NEAR(v, 7.0, 1e-12);
}

TEST_F(Run, FindMaxWalksToTheNearestPeak) {
    // A parabola with its peak of 0 at t = 5 and its lowest values, -25, at both ends.
    for (int i = 0; i <= 100; ++i)
        ASSERT_TRUE(run->AddDataPoint(i * 0.1, -(i * 0.1 - 5) * (i * 0.1 - 5)));
    struct Row {
        double from;
        bool forward, maximum;
        double want;
    };
    // From 8 forward the curve only falls, so a search for a maximum stays where it is. A search
    // for a minimum from 2 passes the peak and ends at 10. Starts outside the data, -4 and 50,
    // still reach the peak.
    const Row rows[] = {
        {2.0, true, true, 5.0},  {8.0, false, true, 5.0},  {8.0, true, true, 8.0},
        {2.0, false, true, 2.0}, {2.0, true, false, 10.0}, {8.0, false, false, 0.0},
        {-4.0, true, true, 5.0}, {50.0, false, true, 5.0},
    };
    for (const Row& r : rows) {
        double x = r.from;
        ASSERT_TRUE(run->FindMax(&x, r.forward, r.maximum));
        EXPECT_NEAR(x, r.want, 1e-12) << r.from << " " << r.forward << " " << r.maximum;
    }
    Make(true);
    double x = 1.0;
    EXPECT_FALSE(run->FindMax(&x, true, true));
}

TEST_F(Run, FindGainWalksToTheUnityCrossing) {
    Make(false);
    const double a[] = {3.0, 2.0, 1.5, 0.8, 0.5, 1.0};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(run->AddFreqDataPoint(i + 1.0, a[i], 0.0));
    struct Row {
        double from;
        bool forward;
        double want;
    };
    // The result is a stored frequency, not an interpolated one. Going forward from 1 it is 4, the
    // first point below 1 (0.8); going back from 5 it is 3, the first one above (1.5). With no
    // crossing on the way back from 1, the first point is the answer.
    const Row rows[] = {
        {1.0, true, 4.0}, {1.5, true, 4.0},  {5.0, false, 3.0},
        {5.0, true, 6.0}, {1.0, false, 1.0}, {6.5, true, 6.5}, // magnitude exactly 1: unchanged
        {4.0, true, 6.0},
    };
    for (const Row& r : rows) {
        double x = r.from;
        ASSERT_TRUE(run->FindGain(&x, r.forward));
        EXPECT_EQ(x, r.want) << r.from << " " << r.forward;
    }
}

TEST_F(Run, AdjustPhaseUnwrapsAFallingPhase) {
    Make(false);
    // std::remainder folds the phase into -180 to 180 degrees, which puts jumps into it: point 9
    // is stored as -180 and point 10 as 160, not -200.
    for (int k = 0; k <= 40; ++k)
        ASSERT_TRUE(run->AddFreqDataPoint(k + 1.0, 1.0, std::remainder(-20.0 * k, 360.0)));
    run->AdjustPhase();
    for (int k = 0; k <= 40; ++k) {
        double f = 0, a = 0, b = 0;
        ASSERT_TRUE(run->GetFreqDataAt(k, &f, &a, &b));
        EXPECT_EQ(b, -20.0 * k) << k;
    }
}

TEST_F(Run, PhaseSummariesFollowTheUnwrapping) {
    Make(false);
    // One degree per point, folded in the same way; the cursors at 200 and 600 pick out points 199
    // to 599, whose true phases are -199 to -599.
    for (int k = 0; k < 600; ++k)
        ASSERT_TRUE(run->AddFreqDataPoint(k + 1.0, 1.0, std::remainder(-1.0 * k, 360.0)));
    // The block of points 256 to 511 lies wholly between the cursors: its
    // summary is kept, and must not outlive the unwrapping.
    EXPECT_EQ(Phase(M::kMax, 200.0, 600.0), 180.0);
    run->AdjustPhase();
    // An outdated summary would show here: the folded phase of point 256 is 104, far above the
    // right answer of -199.
    EXPECT_EQ(Phase(M::kMax, 200.0, 600.0), -199.0);
    EXPECT_EQ(Phase(M::kMin, 200.0, 600.0), -599.0);
}

TEST_F(Run, PastedSpectrumLeavesOutBinZero) {
    Make(false);
    CData source(&trace, &tran);
    // The magnitudes of all bins come first, then as many phases, so ten numbers make five bins.
    // Bin j lies at j * spectrum_step.
    source.spectrum = {9.0, 1.0, 2.0, 3.0, 4.0, /* phases */ 0.0, 10.0, 200.0, 30.0, 40.0};
    source.spectrum_step = 50.0;
    // Pasting has to replace this point: the count afterwards is 4, not 5.
    ASSERT_TRUE(run->AddFreqDataPoint(1.0, 1.0, 1.0));
    run->PasteFFT(&source);
    ASSERT_EQ(run->GetCount(), 4);
    // Bins 1 to 4 at multiples of 50. The phase 200 comes out as -160, folded into the range up to
    // 180 degrees.
    const double want[4][3] = {{50, 1, 10}, {100, 2, -160}, {150, 3, 30}, {200, 4, 40}};
    for (int j = 0; j < 4; ++j) {
        double f = 0, a = 0, b = 0;
        ASSERT_TRUE(run->GetFreqDataAt(j, &f, &a, &b));
        EXPECT_EQ(f, want[j][0]);
        EXPECT_EQ(a, want[j][1]);
        EXPECT_EQ(b, want[j][2]);
    }

    std::vector<double> read;
    double f = 0, a = 0, b = 0;
    // GetFirst puts the reading position back to the start; GetNextFFTData then moves on by one
    // bin per call until it returns false. Read this way, bin 0 is included and the phases stay as
    // stored, so five bins of three numbers give 15.
    source.GetFirst(0);
    while (source.GetNextFFTData(&f, &a, &b))
        read.insert(read.end(), {f, a, b});
    ASSERT_EQ(read.size(), 15u);
    EXPECT_EQ(read[0], 0.0);
    EXPECT_EQ(read[1], 9.0);
    EXPECT_EQ(read[12], 200.0);
    EXPECT_EQ(read[14], 40.0);

    CData single(&trace, &tran);
    // Only bin 0 exists and it is left out, so pasting yields an empty run and also removes the
    // four earlier points.
    single.spectrum = {1.0, 0.0};
    run->PasteFFT(&single);
    EXPECT_EQ(run->GetCount(), 0);
}

TEST_F(Run, AnnotateAndDeleteAnnotation) {
    run->Annotate(1.5);
    run->Annotate(2.5);
    ASSERT_EQ(run->annotations->GetAnnotationsSize(), 2);
    CAnnotation* first = run->annotations->GetAnnotationAt(0);
    EXPECT_EQ(first->t, 1.5);
    EXPECT_EQ(first->run, run.get());
    // Belongs to the same run but was never added to its list. Deleting goes by the object itself,
    // so both stored annotations must remain.
    CAnnotation stranger(run.get());
    run->DeleteAnnotation(&stranger);
    EXPECT_EQ(run->annotations->GetAnnotationsSize(), 2);
    // The list gives up this annotation, so first must not be used after the call.
    run->DeleteAnnotation(first);
    ASSERT_EQ(run->annotations->GetAnnotationsSize(), 1);
    EXPECT_EQ(run->annotations->GetAnnotationAt(0)->t, 2.5);
}

} // namespace

} // namespace data_measure_test

#undef EXPECT_NO_VALUE
