// The ideal delay: its tables, checks, attributes and state, and whole runs against the
// delayed input, its initial condition and its AC factor exp(-j w t0).

#include "models/ElemDelay.h"

#include "ElemTestSupport.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"
#include "values/Compare.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>

namespace elem_delay_test {

namespace {

using namespace kx9test;

// Checks the delay element at two levels. The first tests call its methods directly, on a bare
// object or with the fixture's calc. The runs put a source on node 1 and the delay from node 1 to
// node 2, set the parameters before sim_start, advance with RunTo and judge the points kept by the
// probes. The AC tests go through PrepareAC, then CalcFreq for each frequency, and read the answer
// from y and y_imag, indexed by node.
constexpr double kPi = 3.14159265358979323846;

TEST(ElemDelay, TypeModelsAndDefaults) {
    const SElemType* row = ElemSet.GetElemType("X_Delay");
    ASSERT_EQ(row, &CElemDelay::m_elemtype[0]);
    EXPECT_EQ(row->type_id, 81);
    EXPECT_EQ(row->help_id, 10740);
    EXPECT_EQ(row->models[0].id, MODEL_DELAY);
    EXPECT_EQ(row->models[0].extra, 1);
    EXPECT_EQ(row->models[1].id, MODEL_SUBCIR);
    auto d = MakeElem<CElemDelay>("X_Delay", "D1");
    EXPECT_EQ(d->m_t0.value, 0.0);
    EXPECT_TRUE(d->m_ic.IsEmpty());
    EXPECT_TRUE(std::isnan(d->m_last));
    CParam* p = d->GetParams();
    ASSERT_EQ(p, CElemDelay::m_param);
    // One static table serves the element type, yet its rows must lead to this object's own
    // formulas, so GetParams has to bind them before it returns the table.
    EXPECT_EQ(p[0].Formula(), &d->m_t0);
    EXPECT_EQ(p[1].Formula(), &d->m_ic);
    d->first_extra = 7;
    d->nodes[1] = 4;
    // The outputs start at values that differ from the expected nodes and index, so one left
    // unwritten shows up. The factor r is the opposite case: it must come back as the 3.0 passed
    // in.
    std::int32_t a = -1, b = -1, k = -1;
    double r = 3.0;
    EXPECT_TRUE(d->GetTraceNodes(nullptr, 0, a, b, k, r));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(k, 7);
    EXPECT_EQ(r, 3.0);
}

TEST_F(ElemCalc, DelayChecksReportEveryFault) {
    auto d = MakeElem<CElemDelay>("X_Delay", "D1");
    EXPECT_TRUE(d->CheckParams(&calc));
    d->m_t0.SetVal(-1.0);
    d->m_ic.SetVal(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(d->CheckParams(&calc));
    // Both faults come out of one call, delay first, so the check may not return at the first
    // failure.
    EXPECT_EQ(calc.GetError(), "D1 : t < 0\nD1 : IC = infinite\n");
    calc.ClearError();
    // The bad values from above are still stored, but an invalid formula takes precedence: its
    // message replaces the range message instead of joining it.
    d->m_t0.invalid = true;
    d->m_ic.invalid = true;
    EXPECT_FALSE(d->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "D1 : t : formula error\nD1 : IC : formula error\n");
}

TEST(ElemDelay, AttributesStateAndTools) {
    auto d = MakeElem<CElemDelay>("X_Delay", "D1");
    d->m_t0.SetVal(1e-3);
    d->m_ic.SetVal(2.0);
    CXMLNode node("Cmp");
    ASSERT_TRUE(d->SerializeCmp(&node, false, true));
    EXPECT_EQ(node.GetAttribute("t", ""), "1e-3");
    EXPECT_EQ(node.GetAttribute("ic", ""), "2");
    // Clearing write turns the same node from target to source; SerializeCmp then reads the
    // attributes it has just written.
    node.write = false;
    auto back = MakeElem<CElemDelay>("X_Delay", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_t0.value, 1e-3);
    EXPECT_EQ(back->m_ic.value, 2.0);
    CXMLNode no_ic("Cmp");
    ASSERT_TRUE(d->SerializeCmp(&no_ic, true, false));
    EXPECT_FALSE(no_ic.AttributeExists("ic"));
    EXPECT_FALSE(d->SerializeCmp(nullptr, false, true));

    ASSERT_TRUE(d->m_buffer.WriteDelay(0.5, 3.0));
    AnsiString want;
    // The state is the buffer's record under the key s: its two numbers in hex, joined without a
    // separator.
    add_csv_string(want, "s", double_to_hex(0.5) + double_to_hex(3.0));
    EXPECT_EQ(d->GetState(), want);

    SCirTools tools;
    // Tool 4 multiplies the delay by the factor, 1e-3 x 2 = 2e-3, while tool 1 empties the initial
    // condition.
    tools.tool = 4;
    tools.factor = 2.0;
    d->CirTools(&tools);
    EXPECT_EQ(d->m_t0.value, 2e-3);
    tools.tool = 1;
    d->CirTools(&tools);
    EXPECT_TRUE(d->m_ic.IsEmpty());
}

TEST(DelayRun, StepComesOutOneDelayLaterWithTheStepLimited) {
    // 1 V step at 2 ms through t0 = 1 ms: the output rises at 3 ms, along the input's ramp of
    // the step after 2 ms; the step never exceeds 0.5 ms.
    ElemRunDoc r;
    r.Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 2e-3);
    CElemDelay* d = r.AddElem<CElemDelay>("X_Delay", "D1", {1, 2});
    d->m_t0.SetVal(1e-3);
    CTestProbe* in = r.Add<CTestProbe>("PI", 1);
    CTestProbe* out = r.Add<CTestProbe>("PO", 2);
    ASSERT_TRUE(r.calc.sim_start());
    ASSERT_TRUE(r.RunTo(6e-3)) << r.calc.GetError();
    const auto& pts = out->points;
    // With steps of at most 0.5 ms, 6 ms takes at least 12 steps and so more than 12 points.
    ASSERT_GT(pts.size(), 12u);
    // The input's stored points, linearly between them.
    auto input_at = [&](double t) {
        // Times before the first record, such as t - 1 ms early in the run, take the first input
        // value.
        if (t <= in->points[0].t) return in->V(0);
        for (std::size_t i = 1; i < in->points.size(); i++)
            if (in->points[i].t >= t) {
                // Earlier points were passed over because they lie before t, so t0 < t <= t1 and
                // the division below cannot be by zero.
                const double t0 = in->points[i - 1].t;
                const double t1 = in->points[i].t;
                return in->V(i - 1) + (in->V(i) - in->V(i - 1)) * (t - t0) / (t1 - t0);
            }
        return in->V(in->points.size() - 1);
    };
    for (std::size_t i = 0; i < pts.size(); i++) {
        const double t = pts[i].t;
        if (i > 0) {
            EXPECT_LE(t - pts[i - 1].t, 0.5e-3 * (1 + 1e-9)) << t;
        }
        if (t <= 3e-3 * (1 + 1e-9)) {
            EXPECT_NEAR(out->V(i), 0.0, 1e-12) << t;
        }
        // The output at 4 ms, for example, is compared with the input at 3 ms, read from the
        // points the solver really took rather than from an ideal step.
        EXPECT_NEAR(out->V(i), input_at(t - 1e-3), 1e-9) << t;
    }
    EXPECT_NEAR(out->V(pts.size() - 1), 1.0, 1e-12);
}

TEST(DelayRun, InitialConditionHoldsUntilTheDelayAndNoneRepeatsTheFirstInput) {
    for (bool with_ic : {true, false}) {
        ElemRunDoc r;
        r.doc.step = 1e-4;
        r.Add<CTestV>("V1", 0, 1, 1.0);
        CElemDelay* d = r.AddElem<CElemDelay>("X_Delay", "D1", {1, 2});
        d->m_t0.SetVal(1e-3);
        if (with_ic) d->m_ic.SetVal(2.0);
        CTestProbe* out = r.Add<CTestProbe>("PO", 2);
        ASSERT_TRUE(r.calc.sim_start());
        ASSERT_TRUE(r.RunTo(3e-3)) << r.calc.GetError();
        ASSERT_GT(out->points.size(), 20u);
        for (std::size_t i = 0; i < out->points.size(); i++) {
            const double t = out->points[i].t;
            // With an IC the output is 2 V up to and including 1 ms, then 1 V. Without one it is 1
            // V from the first point. The small factor keeps a point at 1 ms on the early side
            // despite rounding.
            const double want = with_ic && t <= 1e-3 * (1 + 1e-9) ? 2.0 : 1.0;
            // Points less than two steps after the delay are left out, where the output passes
            // from the IC to the delayed input.
            if (with_ic && std::fabs(t - 1e-3) < 2 * r.doc.step && t > 1e-3) continue;
            EXPECT_NEAR(out->V(i), want, 1e-12) << with_ic << " " << t;
        }
    }
}

TEST(DelayRun, WithoutDelayTheOutputFollowsTheInput) {
    ElemRunDoc r;
    r.doc.step = 1e-5;
    r.Add<CTestSine>("V1", 0, 1, 2.0, 1e3);
    // The delay keeps its default of 0, so input and output must agree within the same point, not
    // one step later.
    r.AddElem<CElemDelay>("X_Delay", "D1", {1, 2});
    CTestProbe* p = r.Add<CTestProbe>("P", 1);
    ASSERT_TRUE(r.calc.sim_start());
    ASSERT_TRUE(r.RunTo(2e-3)) << r.calc.GetError();
    ASSERT_GT(p->points.size(), 100u);
    for (const auto& pt : p->points)
        EXPECT_NEAR(pt.x[2], pt.x[1], 1e-12) << pt.t;
}

TEST(DelayRun, ACFactorIsUnitWithThePhaseOfTheDelay) {
    for (double t0 : {0.0, 1e-3}) {
        ElemRunDoc r;
        CTestV* v1 = r.Add<CTestV>("V1", 0, 1, 1.0);
        r.AddElem<CElemDelay>("X_Delay", "D1", {1, 2})->m_t0.SetVal(t0);
        ASSERT_NO_FATAL_FAILURE(r.PrepareAC());
        for (double f : {10.0, 125.0, 400.0}) {
            ASSERT_TRUE(r.calc.CalcFreq(f, v1->first_extra)) << r.calc.GetError();
            const std::complex<double> out(r.calc.y[2], r.calc.y_imag[2]);
            // The distance in the complex plane tests amplitude and phase together, with no angle
            // to wrap. For f = 125 Hz and t0 = 1 ms the angle is -pi/4, so the output is about
            // 0.707 - 0.707j.
            EXPECT_NEAR(std::abs(out - std::polar(1.0, -2 * kPi * f * t0)), 0.0, 1e-9) << f;
        }
    }
}

TEST(DelayRun, InfiniteDelayPassesNothingInAC) {
    // The input never comes out (the output holds its first record for ever), so the
    // small-signal output is 0 at every frequency, 0 Hz included, where w t0 would be 0 x inf.
    ElemRunDoc r;
    CTestV* v1 = r.Add<CTestV>("V1", 0, 1, 1.0);
    CElemDelay* d = r.AddElem<CElemDelay>("X_Delay", "D1", {1, 2});
    d->m_t0.SetVal(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(d->CheckParams(&r.calc)) << r.calc.GetError();
    ASSERT_NO_FATAL_FAILURE(r.PrepareAC());
    for (double f : {0.0, 10.0, 125.0}) {
        ASSERT_TRUE(r.calc.CalcFreq(f, v1->first_extra)) << f << " " << r.calc.GetError();
        EXPECT_EQ(r.calc.y[1], 1.0) << f;
        // A NaN from 0 x inf would fail this comparison, since NaN equals nothing.
        EXPECT_EQ(r.calc.y[2], 0.0) << f;
        EXPECT_EQ(r.calc.y_imag[2], 0.0) << f;
    }
}

TEST(DelayRun, SecondDriverOfTheOutputIsAShortCircuit) {
    ElemRunDoc r;
    r.Add<CTestV>("V1", 0, 1, 1.0);
    r.AddElem<CElemDelay>("X_Delay", "D1", {1, 2});
    r.AddElem<CElemDelay>("X_Delay", "D2", {1, 2});
    // The start still succeeds with two drivers on node 2; the conflict is reported by the run,
    // which names both elements.
    ASSERT_TRUE(r.calc.sim_start());
    EXPECT_FALSE(r.RunTo(1e-3));
    EXPECT_NE(r.calc.GetError().find("Short circuit: D1, D2"), AnsiString::npos)
        << r.calc.GetError();
}

} // namespace

} // namespace elem_delay_test
