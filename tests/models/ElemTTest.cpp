// The bipolar transistor unit: its tables, checks and attributes, and circuits through the
// solver's switching-state search and the AC point.

#include "models/ElemT.h"

#include "ElemTestSupport.h"
#include "models/ElemR.h"
#include "support/TestCmps.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>

namespace elem_t_test {

namespace {

using namespace kx9test;

constexpr double kInf = INFINITY;

TEST(ElemT, TypesAndDefaults) {
    const SElemType* npn = ElemSet.GetElemType("T_TNPN");
    const SElemType* pnp = ElemSet.GetElemType("T_TPNP");
    ASSERT_EQ(npn, &CElemT::m_elemtype[0]);
    ASSERT_EQ(pnp, &CElemT::m_elemtype[1]);
    EXPECT_EQ(npn->type_id, 65);
    EXPECT_EQ(pnp->type_id, 66);
    EXPECT_EQ(pnp->help_id, 10610);
    EXPECT_EQ(npn->orientation_rule, -1);
    EXPECT_EQ(CElemT::m_models[0].id, MODEL_LINEAR);
    EXPECT_EQ(CElemT::m_models[2].extra, 3);
    auto t = MakeElem<CElemT>("T_TNPN", "Q1");
    EXPECT_EQ(t->model, MODEL_LINEAR);
    EXPECT_EQ(t->m_gain.value, 1.0);
    // By the tau = B / (2 pi f1) used further down, an infinite f1 means no pole, so the default
    // gain does not fall with frequency.
    EXPECT_TRUE(std::isinf(t->m_f1.value));
    EXPECT_EQ(t->m_vbe.value, 0.7);
    EXPECT_TRUE(t->m_ic.IsEmpty());
    // Until a run or a test sets it the current is NaN. It needs isnan here, as NaN never compares
    // equal, even to itself.
    EXPECT_TRUE(std::isnan(t->m_current));
    t->model = MODEL_TRANSISTOR;
    CParam* p = t->GetParams();
    ASSERT_EQ(p, CElemT::m_param_t);
    // The table belongs to the class, yet after GetParams its entries point into this object, so
    // read them before another transistor binds the same table.
    EXPECT_EQ(p[3].Formula(), &t->m_vsat);
    EXPECT_EQ(p[6].Switch(), &t->m_bc_ic);
}

struct SCheckRow {
    std::int32_t model;
    double b, f1, vbe, vsat; // NaN: a formula error
    // The whole expected error text, one line per message; an empty string means that CheckParams
    // must return true.
    const char* error;
};

// ElemCalc already brings the test base class, so only the parameter interface is added;
// testing::TestWithParam would bring in a second one.
class ElemTChecks : public ElemCalc, public testing::WithParamInterface<SCheckRow> {};

TEST_P(ElemTChecks, Messages) {
    const SCheckRow& row = GetParam();
    auto t = MakeElem<CElemT>("T_TNPN", "Q1");
    t->model = row.model;
    const std::pair<CFormula*, double> values[] = {
        {&t->m_gain, row.b}, {&t->m_f1, row.f1}, {&t->m_vbe, row.vbe}, {&t->m_vsat, row.vsat}};
    for (const auto& [f, v] : values) {
        // NaN is only a marker in the rows: it raises the formula's invalid flag and is never
        // stored as a value.
        if (std::isnan(v))
            f->invalid = true;
        else
            f->SetVal(v);
    }
    // Each row runs in a fresh fixture, so calc holds no messages from earlier rows and needs no
    // ClearError.
    EXPECT_EQ(t->CheckParams(&calc), row.error[0] == 0);
    EXPECT_EQ(calc.GetError(), row.error);
}

// Each model checks only the parameters it uses. The switch looks at Vbe alone, so its row with B
// = NaN and f1 = -1 passes. The transistor needs a finite B > 0 and f1 > 0, and allows Vsat up to
// and including Vbe: 0.7 passes, 0.8 fails. The linear model ignores Vbe and Vsat and also takes
// an infinite B and f1 = 0. Checking goes on after a first error, as the row with two messages
// shows.
INSTANTIATE_TEST_SUITE_P(
    Rows, ElemTChecks,
    testing::Values(SCheckRow{MODEL_SWITCH, 1, 1, NAN, 0, "Q1 : Vbe : formula error\n"},
                    SCheckRow{MODEL_SWITCH, 1, 1, kInf, 0, "Q1 : Vbe = infinite\n"},
                    SCheckRow{MODEL_SWITCH, 1, 1, -1, 0, "Q1 : Vbe < 0\n"},
                    SCheckRow{MODEL_SWITCH, NAN, -1, 0.7, -1, ""},
                    SCheckRow{MODEL_TRANSISTOR, NAN, 1, 0.7, 0, "Q1 : B : formula error\n"},
                    SCheckRow{MODEL_TRANSISTOR, 0, 1, 0.7, 0, "Q1 : B <= 0\n"},
                    SCheckRow{MODEL_TRANSISTOR, kInf, 1, 0.7, 0, "Q1 : B = infinite\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, NAN, 0.7, 0, "Q1 : f1 : formula error\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 0, 0.7, 0, "Q1 : f1 <= 0\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 1, NAN, 0, "Q1 : Vbe : formula error\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 1, -1, -2, "Q1 : Vbe < 0\nQ1 : Vsat < 0\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 1, kInf, 0, "Q1 : Vbe = infinite\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 1, 0.7, NAN, "Q1 : Vsat : formula error\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 1, 0.7, 0.8, "Q1 : Vsat > Vbe\n"},
                    SCheckRow{MODEL_TRANSISTOR, 100, 1, 0.7, 0.7, ""},
                    SCheckRow{MODEL_TRANSISTOR, 100, kInf, 0.7, 0.2, ""},
                    SCheckRow{MODEL_LINEAR, NAN, 1, 0.7, 0, "Q1 : B : formula error\n"},
                    SCheckRow{MODEL_LINEAR, 1, NAN, 0.7, 0, "Q1 : f1 : formula error\n"},
                    SCheckRow{MODEL_LINEAR, 1, -1, 0.7, 0, "Q1 : f1 < 0\n"},
                    SCheckRow{MODEL_LINEAR, kInf, 0, -1, 5, ""}));

TEST(ElemT, AttributesRoundTrip) {
    auto t = MakeElem<CElemT>("T_TPNP", "Q1");
    t->model = MODEL_TRANSISTOR;
    t->m_gain.SetVal(120);
    t->m_f1.SetVal(3e8);
    t->m_vbe.SetVal(0.65);
    t->m_vsat.SetVal(0.1);
    t->m_ic.SetVal(1e-3);
    t->m_s_ic = 1;
    t->m_be_ic = 1;
    t->m_bc_ic = 1;
    CXMLNode node("Cmp");
    ASSERT_TRUE(t->SerializeCmp(&node, false, true));
    // The gain is stored under the key "k", although its error messages call it B.
    EXPECT_EQ(node.GetAttribute("k", ""), "120");
    // SerializeCmp works in both directions and the node's write flag picks one; left set, the
    // next call would write the new element's defaults over the node.
    node.write = false;
    auto back = MakeElem<CElemT>("T_TPNP", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_TRANSISTOR);
    EXPECT_EQ(back->m_gain.value, 120.0);
    EXPECT_EQ(back->m_f1.value, 3e8);
    EXPECT_EQ(back->m_vbe.value, 0.65);
    EXPECT_EQ(back->m_vsat.value, 0.1);
    EXPECT_EQ(back->m_ic.value, 1e-3);
    EXPECT_EQ(back->m_s_ic, 1);
    EXPECT_EQ(back->m_be_ic, 1);
    EXPECT_EQ(back->m_bc_ic, 1);
    CXMLNode no_ic("Cmp");
    // With the second argument true the initial conditions are left out, while ordinary parameters
    // such as vsat are still written.
    ASSERT_TRUE(t->SerializeCmp(&no_ic, true, false));
    for (const char* key : {"ic", "s_ic", "be_ic", "bc_ic"})
        EXPECT_FALSE(no_ic.AttributeExists(key)) << key;
    EXPECT_TRUE(no_ic.AttributeExists("vsat"));
}

TEST(ElemT, StateTextAndSaveIC) {
    auto t = MakeElem<CElemT>("T_TNPN", "Q1");
    t->model = MODEL_TRANSISTOR;
    // With false, SaveIC only names the parameters it would set; with true it copies the present
    // state into them and returns the assignments.
    EXPECT_EQ(t->SaveIC(false), "IC,ICbe,ICbc");
    t->m_current = 0.0098;
    // Bit 0 of the state is the base-emitter diode and bit 1 the base-collector diode, so 3 means
    // both conduct and both initial conditions become On.
    t->state = 3;
    AnsiString expected;
    add_csv_hex(expected, "i", 0.0098);
    add_csv_int(expected, "s", 3);
    add_csv_int(expected, "sw", 0);
    EXPECT_EQ(t->GetState(), expected);
    EXPECT_EQ(t->SaveIC(true), "IC=9.8e-3,ICbe=On,ICbc=On");
    EXPECT_EQ(t->m_ic.value, 0.0098);
    EXPECT_EQ(t->m_bc_ic, 1);
    t->model = MODEL_SWITCH;
    t->m_switch = 1;
    EXPECT_EQ(t->SaveIC(false), "IC");
    // For the switch model IC is the contact, an On/Off value kept in m_s_ic, and not a current in
    // m_ic.
    EXPECT_EQ(t->SaveIC(true), "IC=On");
    EXPECT_EQ(t->m_s_ic, 1);
    t->model = MODEL_LINEAR;
    EXPECT_EQ(t->SaveIC(false), "IC");
    t->model = MODEL_SUBCIR;
    EXPECT_EQ(t->SaveIC(true), "");
}

class TransistorRun : public ElemRun {
protected:
    CElemR* AddR(const char* name, int a, int b, double r) {
        CElemR* cmp = AddElem<CElemR>("R_R", name, {a, b});
        cmp->m_r.SetVal(r);
        return cmp;
    }
};

class Saturation : public TransistorRun, public testing::WithParamInterface<const char*> {};

TEST_P(Saturation, SettlesSaturatedWithVsatAcrossIt) {
    // B = 100, Vbe 0.7, Vsat 0.2; the base through 10k from 5 V, the collector through 1k from
    // 10 V (all negated for the PNP): the active region would need 43 mA, the load passes
    // 9.8 mA, so the search ends saturated.
    const bool pnp = AnsiString(GetParam()) == "T_TPNP";
    // The sign turns every source and every expected value round, so one body serves both
    // polarities.
    const double s = pnp ? -1 : 1;
    Add<CTestV>("V1", 0, 1, 5.0 * s);
    Add<CTestV>("V2", 0, 2, 10.0 * s);
    AddR("RB", 1, 3, 1e4);
    AddR("RC", 2, 4, 1e3);
    // The pins are base, emitter, collector: net 3, ground and net 4.
    CElemT* q = AddElem<CElemT>(GetParam(), "Q1", {3, 0, 4});
    q->model = MODEL_TRANSISTOR;
    q->m_gain.SetVal(100);
    q->m_vsat.SetVal(0.2);
    auto* p = Add<CTestProbe>("M1", 4);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(q->state, 3);
    // The argument of V is the index of the recorded point, not a net; the net, 4, was given to
    // the probe.
    EXPECT_NEAR(p->V(0), 0.2 * s, 1e-12);
    EXPECT_NEAR(p->points[0].x[3], 0.7 * s, 1e-12);
    double i = 0, im = 0;
    // Trace 1 is the collector current: (10 - 0.2) V / 1 k = 9.8 mA.
    q->GetTraceData(&calc, 1, &i, &im);
    EXPECT_NEAR(i, 9.8e-3 * s, 1e-15);
    // The state keeps the transfer current: alpha times the emitter diode's 9.8 + 0.43 mA.
    calc.GetCurState();
    // This is about 10.13 mA, more than the traced 9.8 mA: the other 0.33 mA goes back through the
    // conducting base-collector diode.
    EXPECT_NEAR(q->m_current, 100.0 / 101.0 * 10.23e-3 * s, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Types, Saturation, testing::Values("T_TNPN", "T_TPNP"));

TEST_F(TransistorRun, ActiveRegionWithALargeCollectorResistor) {
    // The same drive with 1 k of collector load at 100 V: 43 mA fit, so it stays active with
    // the collector current B times the base current.
    Add<CTestV>("V1", 0, 1, 5.0);
    Add<CTestV>("V2", 0, 2, 100.0);
    AddR("RB", 1, 3, 1e4);
    AddR("RC", 2, 4, 1e3);
    CElemT* q = AddElem<CElemT>("T_TNPN", "Q1", {3, 0, 4});
    q->model = MODEL_TRANSISTOR;
    q->m_gain.SetVal(100);
    auto* p = Add<CTestProbe>("M1", 4);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    EXPECT_EQ(q->state, 1);
    // The base gets (5 - 0.7) V / 10 k = 0.43 mA, so 43 mA flow through 1 k and drop 43 V, leaving
    // 57 V at the collector.
    EXPECT_NEAR(p->V(0), 100.0 - 43.0, 1e-9);
}

TEST_F(TransistorRun, SwitchClosesAfterItsDiodeTurnsOn) {
    // The base steps to 5 V through 1k at 1 ms; the switch then shorts the collector.
    doc.step = 1e-5;
    Add<CTestStepV>("V1", 0, 1, 0.0, 5.0, 1e-3);
    Add<CTestV>("V2", 0, 2, 10.0);
    AddR("RB", 1, 3, 1e3);
    AddR("RC", 2, 4, 1e3);
    CElemT* q = AddElem<CElemT>("T_TNPN", "Q1", {3, 0, 4});
    q->model = MODEL_SWITCH;
    auto* p = Add<CTestProbe>("M1", 4);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2e-3)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        // Points within one step after the edge are left unchecked, since the contact closes
        // somewhere in there. Outside it the values are exact: an open contact draws no current
        // through RC, and a closed one ties the collector to ground.
        if (t <= 1e-3) {
            EXPECT_EQ(p->V(i), 10.0) << t;
        } else if (t > 1e-3 + doc.step) {
            EXPECT_EQ(p->V(i), 0.0) << t;
        }
    }
    EXPECT_EQ(q->state, 1);
    // The contact is kept apart from the diode's state, and both must be on at the end.
    EXPECT_EQ(q->m_switch, 1);
}

TEST_F(TransistorRun, LinearCurrentGainRollsOffAboveItsPole) {
    // B = 100, f1 = 1 MHz: tau = 100 / (2 pi 1e6); the current gain into a shorted collector
    // is B / (1 + j w tau), 100/sqrt(2) at 10 kHz.
    CTestI* i1 = Add<CTestI>("I1", 0, 1, 1.0);
    // Emitter and collector both sit on ground, which is the shorted collector; the model stays at
    // its default, linear.
    CElemT* q = AddElem<CElemT>("T_TNPN", "Q1", {1, 0, 0});
    q->m_gain.SetVal(100);
    q->m_f1.SetVal(1e6);
    // The order matters: the elements get their extra unknowns and the matrix is built before the
    // operating point is solved, and CalcFreq works on the circuit linearized at that point.
    calc.InitCalc(false);
    ASSERT_TRUE(calc.InitCmps(doc.cmps.get())) << calc.GetError();
    calc.NodeChange();
    ASSERT_TRUE(calc.CreateMatr());
    ASSERT_EQ(calc.calc_steady_state(), 0) << calc.GetError();
    ASSERT_TRUE(calc.Linearize()) << calc.GetError();
    const double tau = 100 / (2 * 3.14159265358 * 1e6);
    for (double f : {10.0, 1e4, 1e5}) {
        ASSERT_TRUE(calc.CalcFreq(f, i1->first_extra)) << f;
        // The first extra unknown is the collector current and the next one the base current;
        // their ratio does not depend on the size of the drive.
        const std::complex<double> ib(calc.y[q->first_extra + 1], calc.y_imag[q->first_extra + 1]);
        const std::complex<double> ic(calc.y[q->first_extra], calc.y_imag[q->first_extra]);
        const std::complex<double> expected =
            100.0 / std::complex<double>(1, 2 * 3.14159265358 * f * tau);
        EXPECT_NEAR(std::abs(ic / ib - expected), 0.0, 1e-9 * 100) << f;
    }
    ASSERT_TRUE(calc.CalcFreq(1e4, i1->first_extra));
    const std::complex<double> g(calc.y[q->first_extra], calc.y_imag[q->first_extra]);
    const std::complex<double> b(calc.y[q->first_extra + 1], calc.y_imag[q->first_extra + 1]);
    // At 10 kHz w tau = 2 pi 1e4 * 100 / (2 pi 1e6) = 1, so the gain is 100 / |1 + j| = 70.7.
    EXPECT_NEAR(std::abs(g / b), 100 / std::sqrt(2.0), 1e-6);
}

TEST_F(TransistorRun, LinearWithoutGainStillShortsTheBase) {
    Add<CTestV>("V1", 0, 1, 5.0);
    AddR("RB", 1, 3, 1e3);
    Add<CTestV>("V2", 0, 2, 10.0);
    AddR("RC", 2, 4, 1e3);
    CElemT* q = AddElem<CElemT>("T_TNPN", "Q1", {3, 0, 4});
    q->m_gain.SetVal(100);
    // With f1 = 0 the formula for tau has no finite value; the model then passes no collector
    // current at all.
    q->m_f1.SetVal(0);
    auto* p = Add<CTestProbe>("M1", 4);
    ASSERT_TRUE(OperatingPoint(p)) << calc.GetError();
    // With its gain working, 5 mA of base current would call for 500 mA and pull this net to -490
    // V; 10 V shows that RC carries nothing.
    EXPECT_EQ(p->V(0), 10.0);
    // The linear model has no Vbe drop, so the base sits at 0 V and takes the full 5 V / 1 k = 5
    // mA.
    EXPECT_NEAR(p->points[0].x[3], 0.0, 1e-12);
    EXPECT_NEAR(p->points[0].x[q->first_extra + 1], 5e-3, 1e-15);
}

} // namespace

} // namespace elem_t_test
