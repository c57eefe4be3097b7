// The cursor measurements of whole traces, as the graph windows show them and expressions read
// them: solved circuits and drawn waveforms against their closed forms.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "models/ElemTestSupport.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestRunCmps.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace trace_measures_test {

namespace {

using namespace kx9test;
using M = CData::EMeasurement;

constexpr double kPi = 3.14159265358979323846;

// Each test gets its own fixture, and so a fresh document whose circuit, traces and cursors it
// sets up itself.
class Measures : public testing::Test {
protected:
    // With this spacing a 1 kHz period spans 200 steps. A straight line between points that far
    // apart misses the crest of a 3 V sine by at most about 0.4 mV, which is inside the 1e-3
    // tolerances used below.
    void SetUp() override { doc.step = 5e-6; }

    // Builds a component, wires its pins to the given nets in order and hands it to the document.
    // The returned pointer does not own it. The id is what a trace names in its cmp_id, so the two
    // must agree.
    template <class T>
    T* AddElem(const char* code, const char* name, std::vector<int> nets, int id) {
        std::unique_ptr<T> cmp = MakeElem<T>(code, name);
        EXPECT_NE(cmp, nullptr);
        SetNodes(*cmp, nets);
        cmp->id = id;
        // Taken before the move, which leaves cmp empty.
        T* raw = cmp.get();
        doc.cmps->list.push_back(std::move(cmp));
        return raw;
    }

    // The transient list takes ownership and the returned pointer is for reading only. Tests that
    // solve a circuit call this before sim_start; the others fill the trace's run by hand.
    CTrace* AddTrace(int kind, int cmpId, const char* expr) {
        auto trace = std::make_unique<CTrace>(doc.tran->traces.get());
        trace->kind = kind;
        trace->cmp_id = cmpId;
        trace->expr = expr;
        CTrace* raw = trace.get();
        doc.tran->traces->Add(std::move(trace));
        return raw;
    }

    // The cursors belong to the trace list, not to the call, so they stay where they were put
    // after it returns; the RC test's expressions rely on that. Only for transient traces, as it
    // expects ac to be false.
    STraceMeasures Measure(const CTrace* trace, double left, double right) {
        CTraces& list = *doc.tran->traces;
        list.left_cursor = left;
        list.right_cursor = right;
        STraceMeasures m;
        EXPECT_TRUE(list.MeasureTrace(trace, &m));
        EXPECT_FALSE(m.ac);
        return m;
    }

    CDoc doc;
    // Must stay declared after doc: members are initialised in declaration order and this one
    // binds to an object that doc holds.
    CCalc& calc = *doc.calc;
};

TEST_F(Measures, ASolvedSineHasTheRmsOfItsAmplitudeOverRootTwo) {
    constexpr double kAmp = 3.0, kF = 1000.0;
    AddCmp<CTestSine>(*doc.cmps, "V1", 0, 1, kAmp, kF)->id = 1;
    AddElem<CElemR>("R_R", "R1", {1, 0}, 2)->m_r.SetVal(1000.0);
    CTrace* v = AddTrace(TRACE_V, 2, "V(R1)");
    ASSERT_TRUE(calc.sim_start());
    // The run goes past the right cursor at 4.25 ms, so both cursors lie within the stored points.
    ASSERT_TRUE(RunTo(calc, 5.5e-3)) << calc.GetError();
    // Four whole periods from a quarter period on.
    const STraceMeasures m = Measure(v, 0.25e-3, 4.25e-3);
    // Over whole periods the mean vanishes, so the standard deviation equals the RMS: 3 / sqrt(2)
    // = 2.1213.
    EXPECT_NEAR(m.value[M::kRms], kAmp / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(m.value[M::kMean], 0.0, 1e-3);
    EXPECT_NEAR(m.value[M::kSd], kAmp / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(m.value[M::kMax], kAmp, 1e-3);
    EXPECT_NEAR(m.value[M::kMin], -kAmp, 1e-3);
    // Twice the tolerance of the maximum and the minimum, whose errors add up here.
    EXPECT_NEAR(m.value[M::kPp], 2 * kAmp, 2e-3);
    EXPECT_NEAR(m.value[M::kPeriod], 1e-3, 1e-7);
    EXPECT_NEAR(m.value[M::kFreq], kF, 0.1);
    EXPECT_NEAR(m.value[M::kIntegral], 0.0, 1e-6);
    // sin at a quarter period and at 4.25 periods: both the amplitude (read on the straight
    // line between the stored points).
    EXPECT_NEAR(std::fabs(m.value[M::kLeft]), kAmp, 1e-3);
    EXPECT_NEAR(m.value[M::kDelta], 0.0, 1e-3);
    // The slope and the phases are AC results, so they are NaN for a transient trace.
    EXPECT_TRUE(std::isnan(m.value[M::kSlope]));
    EXPECT_TRUE(std::isnan(m.phase[M::kLeft]));
}

TEST_F(Measures, AnRcStepHasItsExponentialAtTheCursorsAndItsMeanBetween) {
    // 2 V step into R1 = 2k and C1 = 0.5u: tau = 1 ms.
    constexpr double kTau = 1e-3;
    AddCmp<CTestStepV>(*doc.cmps, "V1", 0, 1, 0.0, 2.0, 0.0)->id = 1;
    AddElem<CElemR>("R_R", "R1", {1, 2}, 2)->m_r.SetVal(2000.0);
    AddElem<CElemC>("C_C", "C1", {0, 2}, 3)->m_c.SetVal(0.5e-6);
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(calc, 4 * kTau)) << calc.GetError();
    const auto exact = [](double t) { return 2.0 * (1 - std::exp(-t / kTau)); };
    constexpr double L = 1e-3, R = 3e-3;
    const STraceMeasures m = Measure(v, L, R);
    // With the cursors at one and three time constants the values are 1.2642 and 1.9004, which
    // makes the delta 0.6362.
    EXPECT_NEAR(m.value[M::kLeft], exact(L), 5e-5);
    EXPECT_NEAR(m.value[M::kRight], exact(R), 5e-5);
    EXPECT_NEAR(m.value[M::kDelta], exact(R) - exact(L), 1e-4);
    // The voltage only rises, so its extremes between the cursors are the cursor values
    // themselves.
    EXPECT_NEAR(m.value[M::kMin], exact(L), 5e-5);
    EXPECT_NEAR(m.value[M::kMax], exact(R), 5e-5);
    // The integral of 2 (1 - e^(-t/tau)) from L to R.
    const double integral = 2 * (R - L) - 2 * kTau * (std::exp(-L / kTau) - std::exp(-R / kTau));
    // In numbers: 4e-3 - 2e-3 * (0.36788 - 0.04979) = 3.3638e-3, and divided by the 2 ms window a
    // mean of 1.6819.
    EXPECT_NEAR(m.value[M::kIntegral], integral, 1e-7);
    EXPECT_NEAR(m.value[M::kMean], integral / (R - L), 5e-5);
    // A monotonic rise crosses its mean once: no period.
    EXPECT_TRUE(std::isnan(m.value[M::kPeriod]));
    EXPECT_TRUE(std::isnan(m.value[M::kFreq]));

    // Expressions read the same cursors and the same results.
    CVarList vars;
    double out = 0.0;
    // The trace list passed last gives the expression its cursors, still at L and R from Measure.
    ASSERT_TRUE(formula("V(C1).mean", out, &doc, &vars, nullptr, false, doc.tran->traces.get()))
        << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, m.value[M::kMean]);
    ASSERT_TRUE(
        formula("V(C1).right-V(C1).left", out, &doc, &vars, nullptr, false, doc.tran->traces.get()))
        << m_global_errstr;
    EXPECT_DOUBLE_EQ(out, m.value[M::kDelta]);
}

TEST_F(Measures, ASquareWaveHasTheMeanOfItsDutyCycle) {
    // 0 V and 5 V, high a quarter of each 1 ms period, with vertical edges.
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    // No solver runs here: the points go straight into the trace's run.
    CData* run = v->CreateRunData(true);
    ASSERT_NE(run, nullptr);
    // Two points at one time make a vertical edge. For k = 2 they are (2 ms, 5), (2.25 ms, 5),
    // (2.25 ms, 0) and (3 ms, 0), and the next period's first point (3 ms, 5) makes the rising
    // edge.
    for (int k = 0; k < 10; ++k) {
        const double t = k * 1e-3;
        ASSERT_TRUE(run->AddDataPoint(t, 5.0));
        ASSERT_TRUE(run->AddDataPoint(t + 0.25e-3, 5.0));
        ASSERT_TRUE(run->AddDataPoint(t + 0.25e-3, 0.0));
        ASSERT_TRUE(run->AddDataPoint(t + 1e-3, 0.0));
    }
    // Six whole periods, with both cursors on rising edges.
    const STraceMeasures m = Measure(v, 2e-3, 8e-3);
    // High for a quarter of the time: mean 1.25, RMS sqrt(25 / 4) = 2.5, standard deviation
    // sqrt(6.25 - 1.5625) = 2.165. The drawn shape has no curvature to approximate, hence the
    // tight tolerances.
    EXPECT_NEAR(m.value[M::kMean], 5.0 * 0.25, 1e-12);
    EXPECT_NEAR(m.value[M::kRms], 5.0 * 0.5, 1e-12);
    EXPECT_NEAR(m.value[M::kSd], std::sqrt(25.0 * 0.25 - 1.25 * 1.25), 1e-12);
    EXPECT_NEAR(m.value[M::kIntegral], 5.0 * 0.25 * 6e-3, 1e-15);
    EXPECT_NEAR(m.value[M::kPeriod], 1e-3, 1e-12);
    EXPECT_NEAR(m.value[M::kFreq], 1000.0, 1e-6);
    EXPECT_EQ(m.value[M::kPp], 5.0);
}

TEST_F(Measures, AnAcRollOffHasItsSlopeAndPhasesBetweenTheCursors) {
    // A one-pole roll-off above its corner: |H| = 1 / (f / fc), phase -90 degrees, sampled
    // at ten points a decade.
    CTraces& list = *doc.freq->traces;
    // Built by hand because AddTrace adds to the transient list, while this trace belongs to the
    // AC one.
    auto owned = std::make_unique<CTrace>(&list);
    owned->kind = TRACE_V;
    owned->cmp_id = 1;
    owned->expr = "V(R1)";
    CTrace* t = owned.get();
    list.Add(std::move(owned));
    CData* run = t->CreateRunData(true);
    ASSERT_NE(run, nullptr);
    constexpr double kFc = 10.0;
    // 41 points from 100 Hz to 1 MHz; the cursors below fall on i = 10 and i = 30.
    for (int i = 0; i <= 40; ++i) {
        const double f = 100.0 * std::pow(10.0, i / 10.0);
        const double phase = -std::atan(f / kFc) * 180 / kPi;
        ASSERT_TRUE(run->AddFreqDataPoint(f, 1.0 / std::hypot(1.0, f / kFc), phase));
    }
    list.left_cursor = 1000.0;
    list.right_cursor = 100000.0;
    STraceMeasures m;
    ASSERT_TRUE(list.MeasureTrace(t, &m));
    EXPECT_TRUE(m.ac);
    // In dB per decade: the gain falls from -40.0004 dB to -80 dB over two decades, or -19.9998,
    // within the tolerance of the ideal -20.
    EXPECT_NEAR(m.value[M::kSlope], -20.0, 1e-3);
    EXPECT_NEAR(m.value[M::kLeft], 1.0 / std::hypot(1.0, 100.0), 1e-12);
    EXPECT_NEAR(m.phase[M::kLeft], -std::atan(100.0) * 180 / kPi, 1e-9);
    EXPECT_NEAR(m.phase[M::kRight], -std::atan(10000.0) * 180 / kPi, 1e-9);
    // The phase goes from -89.427 to -89.994 degrees, a delta of -0.567, right minus left as for
    // the values.
    EXPECT_NEAR(m.phase[M::kDelta], (std::atan(100.0) - std::atan(10000.0)) * 180 / kPi, 1e-9);
    // The mean is a transient result, and a slope has no phase.
    EXPECT_TRUE(std::isnan(m.value[M::kMean]));
    EXPECT_TRUE(std::isnan(m.phase[M::kSlope]));
}

TEST_F(Measures, ATraceWithoutARunHasNoMeasures) {
    CTrace* v = AddTrace(TRACE_V, 3, "V(C1)");
    STraceMeasures m;
    // Filled with a number first, so that the NaNs below can only come from the failed call
    // overwriting them.
    m.value.fill(1.0);
    EXPECT_FALSE(doc.tran->traces->MeasureTrace(v, &m));
    for (double x : m.value)
        EXPECT_TRUE(std::isnan(x));
    EXPECT_FALSE(doc.tran->traces->MeasureTrace(nullptr, &m));
}

} // namespace

} // namespace trace_measures_test
