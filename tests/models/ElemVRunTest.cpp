// Whole-circuit runs of the independent sources through the solver's state machine and the AC
// point, checked against closed forms.

#include "ElemTestSupport.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "models/ElemV.h"
#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TestRunCmps.h"
#include "values/Compare.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace elem_v_run_test {

namespace {

using namespace kx9test;

constexpr double kPi = 3.14159265358979323846;

// The capacitor voltage of an RC with time constant tau driven by a 1 V pulse of width w and
// period 2 w from delay d: piece k starts at d + k w, high for even k, from where the last
// piece left it.
double PulseRC(double t, double d, double w, double tau) {
    if (t <= d) return 0.0;
    double start = 0;
    int k = 0;
    for (; d + (k + 1) * w < t; ++k) {
        const double target = k % 2 == 0 ? 1.0 : 0.0;
        start = target + (start - target) * std::exp(-w / tau);
    }
    const double target = k % 2 == 0 ? 1.0 : 0.0;
    return target + (start - target) * std::exp(-(t - d - k * w) / tau);
}

class SourceRun : public ElemRun {
protected:
    CElemV* AddV(const char* code, const char* name, std::vector<int> nets, std::int32_t model) {
        CElemV* cmp = AddElem<CElemV>(code, name, nets);
        cmp->model = model;
        return cmp;
    }
    CTestProbe* Probe(int net) { return Add<CTestProbe>("M1", net); }
    bool Run(double end) { return calc.sim_start() && RunTo(end); }
};

TEST_F(SourceRun, DividerFedByAVoltageSource) {
    doc.step = 1e-4;
    AddV("V_V", "V1", {0, 1}, MODEL_V)->m_v.SetVal(10);
    AddR("R1", 1, 2, 1000);
    AddR("R2", 2, 0, 3000);
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), 5u);
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_NEAR(p->V(i), 7.5, 1e-12) << p->points[i].t;
}

TEST_F(SourceRun, CurrentSourceDrivesItsValueOutOfPinOne) {
    doc.step = 1e-4;
    AddV("I_I", "I1", {0, 1}, MODEL_V)->m_v.SetVal(2e-3);
    AddR("R1", 1, 0, 1000);
    // A sine current of 1 mA amplitude, period 1 ms, into 2 k.
    CElemV* sine = AddV("I_I", "I2", {0, 2}, MODEL_SIN);
    sine->m_waveform.m_u1.SetVal(1e-3);
    sine->m_waveform.m_p.SetVal(1e-3);
    AddR("R2", 2, 0, 2000);
    CTestProbe* p1 = Probe(1);
    CTestProbe* p2 = Probe(2);
    ASSERT_TRUE(Run(2e-3)) << calc.GetError();
    ASSERT_GT(p1->points.size(), 20u);
    for (std::size_t i = 0; i < p1->points.size(); ++i) {
        const double t = p1->points[i].t;
        EXPECT_NEAR(p1->V(i), 2.0, 1e-12) << t;
        EXPECT_NEAR(p2->V(i), 2.0 * std::sin(2 * kPi * t / 1e-3), 1e-9) << t;
    }
}

// A pulse of 1 V, period 2 ms, width 1 ms, delay 0.5 ms into R = 1k, C = 0.5u (tau 0.5 ms): on
// each edge the capacitor starts from where the last piece left it.
TEST_F(SourceRun, RCDrivenByAPulseFollowsTheExactExponentials) {
    doc.step = 5e-6;
    const double tau = 0.5e-3, d = 0.5e-3, w = 1e-3, p = 2e-3;
    CElemV* v = AddV("V_V", "V1", {0, 1}, MODEL_PULSE);
    v->m_waveform.m_u1.SetVal(1);
    v->m_waveform.m_p.SetVal(p);
    v->m_waveform.m_w.SetVal(w);
    v->m_waveform.m_d.SetVal(d);
    AddR("R1", 1, 2, 1000);
    AddC("C1", 2, 0, 0.5e-6);
    CTestProbe* probe = Probe(2);
    ASSERT_TRUE(Run(4.5e-3)) << calc.GetError();
    const auto exact = [&](double t) { return PulseRC(t, d, w, tau); };
    std::size_t edges_hit = 0;
    for (std::size_t i = 0; i < probe->points.size(); ++i) {
        const double t = probe->points[i].t;
        EXPECT_NEAR(probe->V(i), exact(t), 2e-4) << t;
        for (int k = 0; k < 5; ++k)
            if (CompareValues(t, d + k * w) == 0) ++edges_hit;
    }
    EXPECT_EQ(edges_hit, 5u);
    EXPECT_EQ(calc.GetError(), "");
}

TEST_F(SourceRun, ShortedZeroVoltSourceIsAccepted) {
    doc.step = 1e-4;
    AddV("V_V", "V1", {1, 1}, MODEL_V)->m_v.SetVal(0);
    AddV("V_V", "V2", {0, 1}, MODEL_V)->m_v.SetVal(2);
    AddR("R1", 1, 0, 1000);
    CTestProbe* p = Probe(1);
    ASSERT_TRUE(Run(5e-4)) << calc.GetError();
    EXPECT_NEAR(p->V(0), 2.0, 1e-12);
}

TEST_F(SourceRun, ShortedVoltageSourceStopsTheRunWithItsName) {
    doc.step = 1e-4;
    AddV("V_V", "V1", {1, 1}, MODEL_V)->m_v.SetVal(5);
    AddR("R1", 1, 0, 1000);
    EXPECT_FALSE(Run(5e-4));
    EXPECT_EQ(calc.GetError().rfind("V1 : Short circuit", 0), 0u) << calc.GetError();
    EXPECT_EQ(calc.GetError().find("Short circuit:"), std::string::npos) << calc.GetError();
}

TEST_F(SourceRun, TwoGroundedSourcesOnOneNetNameBoth) {
    doc.step = 1e-4;
    AddV("V_V", "V1", {0, 1}, MODEL_V)->m_v.SetVal(1);
    AddV("V_V", "V2", {1, 0}, MODEL_PULSE);
    AddR("R1", 1, 0, 1000);
    EXPECT_FALSE(Run(5e-4));
    EXPECT_EQ(calc.GetError().rfind("Short circuit: V1, V2", 0), 0u) << calc.GetError();
}

// A control pulse of 5 V high from 1 to 3 ms and from 5 to 7 ms gates a step of delay 0.5 ms:
// each rising control edge restarts the step from its beginning.
TEST_F(SourceRun, ControlledSourceRestartsAtEachRisingEdge) {
    doc.step = 1e-5;
    CElemV* control = AddV("V_V", "V1", {0, 3}, MODEL_PULSE);
    control->m_waveform.m_u1.SetVal(5);
    control->m_waveform.m_p.SetVal(4e-3);
    control->m_waveform.m_w.SetVal(2e-3);
    control->m_waveform.m_d.SetVal(1e-3);
    AddR("R3", 3, 0, 1000);
    CElemV* gated = AddV("V_CV", "V2", {0, 1, 3}, MODEL_STEP);
    gated->m_waveform.m_u0.SetVal(-1);
    gated->m_waveform.m_u1.SetVal(4);
    gated->m_waveform.m_d.SetVal(0.5e-3);
    AddR("R1", 1, 0, 1000);
    CTestProbe* p = Probe(1);
    ASSERT_TRUE(Run(8e-3)) << calc.GetError();
    const auto high = [](double t) { return (t > 1.5e-3 && t < 3e-3) || (t > 5.5e-3 && t < 7e-3); };
    const double margin = 3e-5;
    int highs = 0;
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        if (high(t - margin) != high(t + margin)) continue;
        EXPECT_NEAR(p->V(i), high(t) ? 4.0 : -1.0, 1e-12) << t;
        highs += high(t);
    }
    EXPECT_GT(highs, 100);
    EXPECT_EQ(gated->GetState(), "");
}

// Width 1 ms, triggered when a control ramp from 0 to 5 V over 1.5 to 2.5 ms crosses the
// threshold of 2.5 V at 2 ms.
TEST_F(SourceRun, OneShotHoldsV1ForItsWidth) {
    doc.step = 1e-3;
    SetCustomSteps(doc, 1e-4, 0.1);
    CElemV* control = AddV("V_V", "V1", {0, 2}, MODEL_STEP);
    control->m_waveform.m_u1.SetVal(5);
    control->m_waveform.m_r.SetVal(1e-3);
    control->m_waveform.m_d.SetVal(1.5e-3);
    AddR("R2", 2, 0, 1000);
    CElemV* shot = AddV("V_CV", "V2", {0, 1, 2}, MODEL_ONE_SHOT);
    shot->m_waveform.m_w.SetVal(1e-3);
    AddR("R1", 1, 0, 1000);
    CTestProbe* p = Probe(1);
    ASSERT_TRUE(Run(5e-3)) << calc.GetError();
    const double end = shot->m_one_end;
    // The crossing is located at 2 ms; the pulse starts where the solver commits it, one
    // restart step of 0.1 x 0.25 ms later at most.
    EXPECT_GE(end, 3e-3 - 1e-9);
    EXPECT_LE(end, 3e-3 + 25e-6 + 1e-9);
    bool end_hit = false;
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        end_hit = end_hit || CompareValues(t, end) == 0;
        if (t > end - 1e-3 + 1e-9 && t < end - 1e-9) {
            EXPECT_EQ(p->V(i), 10.0) << t;
            EXPECT_LE(t - p->points[i - 1].t, 0.25e-3 * (1 + 1e-9)) << t;
        } else if (t < end - 1e-3 - 1e-9 || t > end + 1e-9) {
            EXPECT_EQ(p->V(i), 0.0) << t;
        }
    }
    EXPECT_TRUE(end_hit);
}

TEST_F(SourceRun, SineSourceIsTheACInput) {
    CElemV* v = AddV("V_V", "V1", {0, 1}, MODEL_SIN);
    AddR("R1", 1, 2, 1000);
    AddC("C1", 2, 0, 1e-6);
    ASSERT_NO_FATAL_FAILURE(PrepareAC());
    for (double f : {10.0, 1 / (2 * kPi * 1e-3), 1e4}) {
        ASSERT_TRUE(calc.CalcFreq(f, v->first_extra)) << calc.GetError();
        const std::complex<double> out(calc.y[2], calc.y_imag[2]);
        const std::complex<double> exact = 1.0 / std::complex<double>(1, 2 * kPi * f * 1e-3);
        EXPECT_NEAR(std::abs(out - exact), 0.0, 1e-9) << f;
    }
}

// The same circuit stored as a document, pulse of 2 V: the source's own trace is the pulse and
// the capacitor's the exponentials, read from the runner's table.
TEST(SourceDocument, StoredPulseDrivenRC) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/RCPulse.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    EXPECT_EQ(r.csv.substr(0, r.csv.find('\n')), "t,V(V1),V(C1)");
    const int source = r.Column("V(V1)");
    const int cap = r.Column("V(C1)");
    ASSERT_GT(source, 0);
    ASSERT_GT(cap, 0);
    ASSERT_GT(r.rows.size(), 500u);
    EXPECT_NEAR(r.rows.back()[0], 4.5e-3, 1e-12);
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        if (!std::isnan(row[cap])) {
            EXPECT_NEAR(row[cap], 2 * PulseRC(t, 0.5e-3, 1e-3, 0.5e-3), 4e-4) << t;
        }
        const double phase = std::fmod(t - 0.5e-3, 2e-3);
        if (std::isnan(row[source]) || t < 0.5e-3 + 1e-9 || std::fabs(phase) < 1e-9 ||
            std::fabs(phase - 1e-3) < 1e-9)
            continue;
        EXPECT_EQ(row[source], phase < 1e-3 ? 2.0 : 0.0) << t;
    }
}

} // namespace

} // namespace elem_v_run_test
