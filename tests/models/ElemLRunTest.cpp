// Whole-circuit runs of the inductor unit through the solver's state machine and the AC point,
// checked against closed forms.

#include "ElemTestSupport.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "models/ElemC.h"
#include "models/ElemL.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "support/DocRunner.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace elem_l_run_test {

namespace {

using namespace kx9test;

constexpr double kPi = 3.14159265358979323846;

class LRun : public ElemRun {
protected:
    CElemR* AddR(const char* name, int a, int b, double r) {
        CElemR* cmp = AddElem<CElemR>("R_R", name, {a, b});
        cmp->m_r.SetVal(r);
        return cmp;
    }

    CElemL* AddL(const char* name, int a, int b, double l) {
        CElemL* cmp = AddElem<CElemL>("L_L", name, {a, b});
        cmp->m_l.SetVal(l);
        return cmp;
    }
};

TEST_F(LRun, StepIntoResistorAndInductorFollowsTheExactExponential) {
    // 1 V at 0+ into R = 1k and L = 1 H: i = 1 mA (1 - exp(-t / 1 ms)).
    doc.step = 5e-6;
    const double tau = 1e-3;
    Add<CTestStepV>("V1", 0, 1, 0.0, 1.0, 0.0);
    AddR("R1", 1, 2, 1000.0);
    CElemL* l = AddL("L1", 0, 2, 1.0); // its current flows from net 2 to ground
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5 * tau)) << calc.GetError();
    ASSERT_GT(p->points.size(), 100u);
    EXPECT_EQ(p->points[0].x[l->first_extra], 0.0);
    for (std::size_t i = 1; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        EXPECT_NEAR(p->points[i].x[l->first_extra], 1e-3 * (1 - std::exp(-t / tau)), 2e-8) << t;
        EXPECT_NEAR(p->V(i), std::exp(-t / tau), 2e-5) << t;
    }
    calc.GetCurState();
    EXPECT_NEAR(l->m_i, 1e-3 * (1 - std::exp(-calc.t / tau)), 2e-8);
}

TEST_F(LRun, TankOscillatesWithItsResonantPeriod) {
    // C = 1u charged to 1 V across L = 1m holding 0 A: v = cos(t / sqrt(LC)).
    doc.step = 1e-6;
    const double period = 2 * kPi * std::sqrt(1e-3 * 1e-6);
    CElemC* c = AddElem<CElemC>("C_C", "C1", {0, 1});
    c->m_c.SetVal(1e-6);
    c->m_ic.SetVal(1.0);
    CElemL* l = AddL("L1", 0, 1, 1e-3);
    l->m_ic.SetVal(0.0);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2.2 * period)) << calc.GetError();
    EXPECT_DOUBLE_EQ(p->V(0), 1.0);
    // Downward zero crossings, by linear interpolation: a quarter and five quarters in.
    std::vector<double> crossings;
    double peak = 0;
    for (std::size_t i = 1; i < p->points.size(); i++) {
        const double v0 = p->V(i - 1);
        const double v1 = p->V(i);
        peak = std::max(peak, std::fabs(v1));
        if (v0 > 0 && v1 <= 0) {
            const double t0 = p->points[i - 1].t;
            const double t1 = p->points[i].t;
            crossings.push_back(t0 + (t1 - t0) * v0 / (v0 - v1));
        }
        EXPECT_NEAR(v1, std::cos(2 * kPi * p->points[i].t / period), 2e-3) << p->points[i].t;
    }
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_NEAR(crossings[0], period / 4, period * 2e-4);
    EXPECT_NEAR(crossings[1] - crossings[0], period, period * 2e-4);
    EXPECT_NEAR(peak, 1.0, 1e-3);
}

TEST_F(LRun, ControlledInductorKeepsItsFluxWhenItsTableChanges) {
    // L = 1m below 1 V of control, 2m above, holding 1 A and discharging into 1 ohm (tau 1 ms).
    // The control steps to 1.5 V at 0.4 ms: the flux stays, so the current halves and decays
    // on with tau 2 ms.
    doc.step = 2e-6;
    const double at = 4e-4;
    AddR("R1", 1, 0, 1.0);
    CElemL* l = AddElem<CElemL>("L_VCL", "L1", {0, 1, 0, 2});
    l->pwl.m_text = "1m, 1, 2m";
    l->m_ic.SetVal(1.0);
    Add<CTestStepV>("V1", 0, 2, 0.0, 1.5, at);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2e-3)) << calc.GetError();
    const auto& pts = p->points;
    const int e = l->first_extra;
    EXPECT_EQ(pts[0].x[e], 1.0);
    std::size_t j = 0;
    for (std::size_t i = 1; i < pts.size() && j == 0; i++)
        if (pts[i].x[e] < 0.8 * pts[i - 1].x[e]) j = i;
    ASSERT_GT(j, 1u);
    const double tc = pts[j - 1].t;
    EXPECT_GT(tc, at);
    EXPECT_LE(tc - at, doc.step * (1 + 1e-9));
    for (std::size_t i = 0; i < j; i++)
        EXPECT_NEAR(pts[i].x[e], std::exp(-pts[i].t / 1e-3), 2e-5) << pts[i].t;
    // Flux kept: 2m times the new current is 1m times the old one.
    const double flux = 1e-3 * std::exp(-tc / 1e-3);
    ASSERT_GT(pts.size(), j + 100);
    for (std::size_t i = j; i < pts.size(); i++)
        EXPECT_NEAR(2e-3 * pts[i].x[e], flux * std::exp(-(pts[i].t - tc) / 2e-3), 2e-8) << pts[i].t;
    EXPECT_EQ(l->state, 1);
}

TEST_F(LRun, CoupledPairInducesMOverL1OfThePrimaryVoltage) {
    // L1 = 1m, L2 = 4m, K = 0.3: M = 0.6m. The open secondary carries no current, so its
    // voltage is M di1/dt = (M / L1) v1 = 0.6 v1 at every point.
    doc.step = 2e-6;
    Add<CTestSine>("V1", 0, 1, 1.0, 1000.0);
    CElemL* pair = AddElem<CElemL>("L_CL", "L1", {0, 1, 0, 2});
    pair->m_l.SetVal(1e-3);
    pair->m_l2.SetVal(4e-3);
    pair->m_k12.SetVal(0.3);
    CTestProbe* p = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), 500u);
    double largest = 0;
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const auto& x = p->points[i].x;
        EXPECT_NEAR(x[2], 0.6 * x[1], 1e-9) << p->points[i].t;
        EXPECT_NEAR(x[pair->first_extra + 1], 0.0, 1e-12);
        largest = std::max(largest, std::fabs(x[1]));
    }
    EXPECT_GT(largest, 0.99);
}

TEST_F(LRun, HighPassACPointAtTheCorner) {
    // R = 1k into L to ground: V(L) / V = j w L / (R + j w L).
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 1.0);
    AddR("R1", 1, 2, 1000.0);
    AddL("L1", 0, 2, 0.1);
    PrepareAC();
    for (double f : {100.0, 1000.0 / (2 * kPi * 0.1), 1e5}) {
        ASSERT_TRUE(calc.CalcFreq(f, v1->first_extra)) << f;
        const std::complex<double> jwl(0, 2 * kPi * f * 0.1);
        const std::complex<double> expected = jwl / (1000.0 + jwl);
        EXPECT_NEAR(calc.y[2], expected.real(), 1e-9) << f;
        EXPECT_NEAR(calc.y_imag[2], expected.imag(), 1e-9) << f;
    }
}

} // namespace

namespace {

TEST(LRunDocument, StoredTankSwingsBetweenItsCapacitorAndItsInductor) {
    // C1 = 1u at 1 V across L1 = 1m at 0 A: v = cos(w t), i(L1) = sqrt(C / L) sin(w t).
    const kx9test::RunResult r = kx9test::RunDocument(KX9_TEST_DATA_DIR "/LCTank.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int v = r.Column("V(C1)");
    const int i = r.Column("I(L1)");
    ASSERT_GE(v, 1);
    ASSERT_GE(i, 1);
    ASSERT_GT(r.rows.size(), 100u);
    const double w = 1 / std::sqrt(1e-9);
    for (const auto& row : r.rows) {
        if (!std::isnan(row[v])) {
            EXPECT_NEAR(row[v], std::cos(w * row[0]), 2e-3) << row[0];
        }
        if (!std::isnan(row[i])) {
            EXPECT_NEAR(row[i], std::sqrt(1e-3) * std::sin(w * row[0]), 1e-4) << row[0];
        }
    }
    EXPECT_GE(r.rows.back()[0], 4e-4 * (1 - 1e-9));
}

// The stored free-wheeling stage: Vin = 12 V through S1 onto net 2, the ideal diode D1 from
// ground to net 2, L1 = 100 uH holding 1.05 A from net 2 into C1 = 10 uF at 6 V across
// Rload = 5 ohm. Open, S1 leaves the stored current only the diode, which must carry it from
// the start; closed, S1 carries it and the diode blocks. Either way net 2 sits at vs, and
// with alpha = 1 / (2 R C) = 1e4 and wd = sqrt(1 / (L C) - alpha^2) = 3e4:
//   v(t) = vs + exp(-alpha t) (a cos wd t + b sin wd t),  i(t) = C v'(t) + v(t) / R,
// with a = 6 - vs and b fixed by C v'(0) = 1.05 - 6 / R.
struct FreewheelCase {
    const char* name;
    std::int32_t switch_model;
    double vs;
    bool diode_carries;
};

void PrintTo(const FreewheelCase& c, std::ostream* os) {
    *os << c.name;
}

class FreewheelDocument : public testing::TestWithParam<FreewheelCase> {};

TEST_P(FreewheelDocument, StoredCurrentIsTheFirstPointAndFollowsTheClosedForm) {
    const FreewheelCase& c = GetParam();
    std::string error;
    std::unique_ptr<CDoc> doc = LoadDocument(KX9_TEST_DATA_DIR "/FreewheelIC.kx9", error);
    ASSERT_TRUE(doc) << error;
    CCmp* s1 = doc->cmps->GetCmpName("S1");
    ASSERT_NE(s1, nullptr);
    s1->model = c.switch_model;
    const kx9test::RunResult r = kx9test::RunDoc(*doc);
    ASSERT_TRUE(r.ok) << r.error;
    const int il = r.Column("I(L1)");
    const int vc = r.Column("V(C1)");
    const int id = r.Column("I(D1)");
    ASSERT_GT(il, 0);
    ASSERT_GT(vc, 0);
    ASSERT_GT(id, 0);
    ASSERT_GT(r.rows.size(), 100u);
    EXPECT_EQ(r.rows[0][0], 0.0);
    EXPECT_EQ(r.rows[0][il], 1.05);
    EXPECT_EQ(r.rows[0][vc], 6.0);
    EXPECT_EQ(r.rows[0][id], c.diode_carries ? 1.05 : 0.0);

    // The largest distance of each column from the closed form.
    const double rl = 5, cap = 10e-6, alpha = 1e4, wd = 3e4;
    const double a = 6 - c.vs;
    const double b = ((1.05 - 6 / rl) / cap + alpha * a) / wd;
    double worst_v = 0, worst_i = 0, worst_d = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        const double e = std::exp(-alpha * t);
        const double v = c.vs + e * (a * std::cos(wd * t) + b * std::sin(wd * t));
        const double dv =
            e * ((wd * b - alpha * a) * std::cos(wd * t) - (alpha * b + wd * a) * std::sin(wd * t));
        const double i = cap * dv + v / rl;
        if (!std::isnan(row[vc])) worst_v = std::max(worst_v, std::fabs(row[vc] - v));
        if (!std::isnan(row[il])) worst_i = std::max(worst_i, std::fabs(row[il] - i));
        if (!std::isnan(row[id]))
            worst_d = std::max(worst_d, std::fabs(row[id] - (c.diode_carries ? i : 0.0)));
    }
    EXPECT_LT(worst_v, 1e-4);
    EXPECT_LT(worst_i, 1e-4);
    EXPECT_LT(worst_d, 1e-4);
    EXPECT_GE(r.rows.back()[0], 15e-6 * (1 - 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Switch, FreewheelDocument,
                         testing::Values(FreewheelCase{"Open", MODEL_OFF, 0.0, true},
                                         FreewheelCase{"Closed", MODEL_ON, 12.0, false}),
                         [](const testing::TestParamInfo<FreewheelCase>& info) {
                             return std::string(info.param.name);
                         });

// Turned round, the diode cannot carry the stored current: the search gives the ICs up as it
// always did instead of finding no solution. The inductor starts as a short, which the
// conducting diode holds at ground together with the capacitor, and nothing ever moves.
TEST(FreewheelReversed, StoredCurrentThatNoStateCanCarryIsGivenUp) {
    std::string error;
    std::unique_ptr<CDoc> doc = LoadDocument(KX9_TEST_DATA_DIR "/FreewheelIC.kx9", error);
    ASSERT_TRUE(doc) << error;
    CCmp* d1 = doc->cmps->GetCmpName("D1");
    ASSERT_NE(d1, nullptr);
    std::swap(d1->nodes[0], d1->nodes[1]);
    const kx9test::RunResult r = kx9test::RunDoc(*doc);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.names, (std::vector<std::string>{"t", "I(L1)", "V(C1)", "I(D1)"}));
    ASSERT_FALSE(r.rows.empty());
    EXPECT_EQ(r.rows[0], (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
    for (const std::vector<double>& row : r.rows)
        for (std::size_t k = 1; k < row.size(); k++)
            if (!std::isnan(row[k])) {
                EXPECT_EQ(row[k], 0.0) << r.names[k] << " at " << row[0];
            }
    EXPECT_GE(r.rows.back()[0], 15e-6 * (1 - 1e-9));
}

} // namespace

} // namespace elem_l_run_test
