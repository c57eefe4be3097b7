// Whole-circuit runs of the resistor and capacitor units: transient runs through the solver's
// state machine and the AC point, checked against closed forms.

#include "ElemTestSupport.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace elem_rc_run_test {

namespace {

using namespace kx9test;

constexpr double kPi = 3.14159265358979323846;

using RCRun = ElemRun;

TEST_F(RCRun, StepResponseFollowsTheExactExponential) {
    // 2 V step at 0+ into R = 2k, C = 0.5u: tau = 1 ms.
    doc.step = 5e-6;
    const double tau = 2000.0 * 0.5e-6;
    Add<CTestStepV>("V1", 0, 1, 0.0, 2.0, 0.0);
    AddR("R1", 1, 2, 2000.0);
    AddC("C1", 2, 0, 0.5e-6);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5 * tau)) << calc.GetError();
    ASSERT_GT(p->points.size(), 20u);
    EXPECT_EQ(p->points[0].t, 0.0);
    EXPECT_EQ(p->V(0), 0.0);
    // At every stored point, and so at the points near 0.5, 1, 2 and 4 tau.
    std::size_t checked[4] = {0, 0, 0, 0};
    const double marks[4] = {0.5 * tau, tau, 2 * tau, 4 * tau};
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), 2.0 * (1 - std::exp(-t / tau)), 2e-5) << t;
        for (int m = 0; m < 4; m++)
            if (std::fabs(t - marks[m]) < doc.step) checked[m]++;
    }
    for (int m = 0; m < 4; m++)
        EXPECT_GT(checked[m], 0u) << marks[m];
    EXPECT_TRUE(calc.sim_stop());
    EXPECT_EQ(calc.GetError(), "");
}

TEST_F(RCRun, InitialConditionDischargesThroughTheResistor) {
    // C = 1u from 3 V into R = 1k: 3 exp(-t / 1 ms), the initial point exactly 3 V.
    doc.step = 5e-6;
    AddR("R1", 1, 0, 1000.0);
    CElemC* c = AddC("C1", 1, 0, 1e-6);
    c->m_ic.SetVal(3.0);
    // Pin 1 on ground, pin 0 on net 1: the net is 3 V below ground.
    SetNodes(*c, {1, 0});
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), 20u);
    EXPECT_DOUBLE_EQ(p->V(0), -3.0);
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), -3.0 * std::exp(-t / 1e-3), 3e-5) << t;
    }
    // At a pause the state takes the present solution: the voltage from pin 0 to pin 1.
    calc.GetCurState();
    EXPECT_NEAR(c->m_v, 3.0 * std::exp(-calc.t / 1e-3), 1e-4);
}

TEST_F(RCRun, ParallelCapacitorsWithDifferentICsLoseOneAndShareTheOther) {
    // C1 = C2 = 1u across R = 1k, holding 1 V and 2 V: one IC goes, the pair
    // discharges from the kept one with tau = 2 ms.
    doc.step = 1e-5;
    AddR("R1", 1, 0, 1000.0);
    CElemC* c1 = AddC("C1", 0, 1, 1e-6);
    CElemC* c2 = AddC("C2", 0, 1, 1e-6);
    c1->m_ic.SetVal(1.0);
    c2->m_ic.SetVal(2.0);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(calc.sim_execute()) << calc.GetError(); // build
    // The search's first look at the built circuit: the first capacitor in the run's order
    // whose current the elimination left undetermined gives its IC up, with the message.
    ASSERT_TRUE(calc.state_init());
    ASSERT_TRUE(calc.calc_stat());
    CElemC* reported = nullptr;
    for (CElemC* c : {c1, c2}) {
        if (!c->CalcFunc(&calc, CALC_CHECK_IC, 0)) {
            reported = c;
            EXPECT_EQ(calc.GetError(), c->name + " : IC removed");
            break;
        }
    }
    ASSERT_NE(reported, nullptr);
    EXPECT_TRUE(std::isnan(reported->m_v));
    calc.ClearError();
    c1->m_v = 1.0;
    c2->m_v = 2.0;

    ASSERT_TRUE(calc.sim_execute()) << calc.GetError(); // initial conditions
    EXPECT_EQ(calc.run_state, 3);
    // The run dropped the same one; the net holds the other's voltage.
    EXPECT_TRUE(reported->ic_excluded);
    EXPECT_NE(c1->ic_excluded, c2->ic_excluded);
    const double kept = reported == c1 ? 2.0 : 1.0;
    ASSERT_EQ(p->points.size(), 1u);
    EXPECT_DOUBLE_EQ(p->V(0), kept);
    EXPECT_DOUBLE_EQ(c1->m_v, kept);
    EXPECT_DOUBLE_EQ(c2->m_v, kept);
    ASSERT_TRUE(RunTo(4e-3)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), kept * std::exp(-t / 2e-3), 2e-5) << t;
    }
}

TEST_F(RCRun, ControlledCapacitorKeepsItsChargeWhenItsTableChanges) {
    // C = 1n below 1 V of control, 2n above; charged to 1 V and discharging into 1 M
    // (tau 1 ms). The control steps from 0 to 1.5 V at 0.4 ms: the charge stays, so the
    // voltage halves and decays on with tau 2 ms.
    doc.step = 2e-6;
    const double at = 4e-4;
    AddR("R1", 1, 0, 1e6);
    CElemC* c = AddElem<CElemC>("C_VCC", "C1", {0, 1, 0, 2});
    c->pwl.m_text = "1n, 1, 2n";
    c->m_ic.SetVal(1.0);
    Add<CTestStepV>("V1", 0, 2, 0.0, 1.5, at);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2e-3)) << calc.GetError();
    // The change is found at the first point past the instant, where the new zone commits
    // with the voltage of that point; from there the charge of the old capacitance carries on
    // in the new one.
    const auto& pts = p->points;
    std::size_t j = 0;
    for (std::size_t i = 1; i < pts.size() && j == 0; i++)
        if (p->V(i) < 0.8 * p->V(i - 1)) j = i;
    ASSERT_GT(j, 1u);
    const double tc = pts[j - 1].t;
    EXPECT_GT(tc, at);
    EXPECT_LE(tc - at, doc.step * (1 + 1e-9));
    for (std::size_t i = 0; i < j; i++)
        EXPECT_NEAR(p->V(i), std::exp(-pts[i].t / 1e-3), 2e-5) << pts[i].t;
    // Charge kept: 2n times the new voltage is 1n times the old one.
    const double q = 1e-9 * std::exp(-tc / 1e-3);
    ASSERT_GT(pts.size(), j + 100);
    for (std::size_t i = j; i < pts.size(); i++)
        EXPECT_NEAR(2e-9 * p->V(i), q * std::exp(-(pts[i].t - tc) / 2e-3), 2e-14) << pts[i].t;
    EXPECT_EQ(c->state, 1);
    calc.GetCurState();
    EXPECT_NEAR(c->m_v, p->V(pts.size() - 1), 1e-15);
}

TEST_F(RCRun, PiecewiseLinearResistorChangesSegmentAtItsBreakpoint) {
    // 2 V through 1k into C = 1u; across C a resistor of 10k below 1 V and 1k above.
    // Below: towards 20/11 V with tau = 10/11 ms; the crossing of 1 V at
    // tau ln(20/9); above: C dv/dt = 2.9 mA - v / 500, towards 1.45 V with tau 0.5 ms.
    doc.step = 1e-5;
    SetCustomSteps(doc, 1e-3, 0.1);
    Add<CTestStepV>("V1", 0, 1, 0.0, 2.0, 0.0);
    AddR("R1", 1, 2, 1000.0);
    AddC("C1", 2, 0, 1e-6);
    CElemR* r = AddElem<CElemR>("R_R", "R2", {0, 2});
    r->model = MODEL_PWL;
    r->pwl.m_text = "10k, 1, 1k";
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(3e-3)) << calc.GetError();
    EXPECT_EQ(r->state, 1);

    const double tau1 = 1000.0 * 10000.0 / 11000.0 * 1e-6;
    const double t1 = tau1 * std::log(20.0 / 9.0);
    const double h_min = 1e-3 * doc.step;
    // The located point: the last one on the first segment, at 1 V.
    std::size_t a = 0;
    for (std::size_t i = 0; i < p->points.size(); i++)
        if (p->V(i) <= 1.0 + 1e-9) a = i;
    ASSERT_GT(a, 0u);
    ASSERT_LT(a + 1, p->points.size());
    EXPECT_NEAR(p->V(a), 1.0, 1e-5);
    EXPECT_LE(p->points[a].t, t1 + 1e-8);
    EXPECT_GE(p->points[a].t, t1 - 1.5 * h_min - 1e-8);
    // Off the regular grid: the step was halved to find it.
    EXPECT_LT(p->points[a].t - p->points[a - 1].t, doc.step * 0.999);

    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        if (i <= a) {
            EXPECT_NEAR(p->V(i), 20.0 / 11.0 * (1 - std::exp(-t / tau1)), 2e-4) << t;
        } else {
            const double dt = t - p->points[a].t;
            EXPECT_NEAR(p->V(i), 1.45 - (1.45 - p->V(a)) * std::exp(-dt / 5e-4), 2e-4) << t;
        }
    }
}

TEST_F(RCRun, LowPassACPointAtTheCornerAndOverFrequency) {
    // R = 1k, C = 1u driven by a unit excitation of the source's row.
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 1.0);
    AddR("R1", 1, 2, 1000.0);
    AddC("C1", 2, 0, 1e-6);
    PrepareAC();

    const double fc = 1 / (2 * kPi * 1000.0 * 1e-6);
    ASSERT_TRUE(calc.CalcFreq(fc, v1->first_extra)) << calc.GetError();
    const std::complex<double> out(calc.y[2], calc.y_imag[2]);
    EXPECT_NEAR(std::abs(out), 1 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(std::arg(out) * 180 / kPi, -45.0, 1e-7);
    for (double f : {1.0, 100.0, 1e4}) {
        ASSERT_TRUE(calc.CalcFreq(f, v1->first_extra)) << f;
        const double wrc = 2 * kPi * f * 1e-3;
        EXPECT_NEAR(calc.y[2], 1 / (1 + wrc * wrc), 1e-9) << f;
        EXPECT_NEAR(calc.y_imag[2], -wrc / (1 + wrc * wrc), 1e-9) << f;
    }
}

} // namespace

namespace {

using namespace kx9test;

TEST(RCRunDocument, DischargeOfAStoredDocument) {
    // R1 = 1k across C1 = 1u holding 3 V, step 5u: 3 exp(-t / 1 ms) on net 1.
    std::string error;
    std::unique_ptr<CDoc> loaded = LoadDocument(KX9_TEST_DATA_DIR "/RCDischarge.kx9", error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(error, "");
    CDoc& doc = *loaded;
    ASSERT_EQ(doc.cmps->Count(), 2);
    EXPECT_EQ(doc.step, 5e-6);
    CElemC* c = nullptr;
    CElemR* r = nullptr;
    for (int i = 0; i < 2; i++) {
        if (!c) c = dynamic_cast<CElemC*>(doc.cmps->GetAt(i));
        if (!r) r = dynamic_cast<CElemR*>(doc.cmps->GetAt(i));
    }
    ASSERT_NE(c, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_r.value, 1000.0);
    EXPECT_EQ(c->m_c.value, 1e-6);
    EXPECT_EQ(c->m_ic.value, 3.0);
    CTestProbe* p = AddCmp<CTestProbe>(*doc.cmps, "M1", 1);
    CCalc& calc = *doc.calc;
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(calc, 3e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), 100u);
    EXPECT_EQ(p->V(0), 3.0);
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->V(i), 3.0 * std::exp(-t / 1e-3), 3e-5) << t;
    }
}

} // namespace

} // namespace elem_rc_run_test
