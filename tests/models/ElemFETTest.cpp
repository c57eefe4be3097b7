// The field-effect transistor unit: its tables, checks and attributes, and its states found by
// the solver's switching-state search.

#include "models/ElemFET.h"

#include "ElemTestSupport.h"
#include "models/ElemR.h"
#include "support/TestCmps.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>

namespace elem_fet_test {

namespace {

using namespace kx9test;

// Tests the transistor first as a bare object, for its tables, messages, attributes and saved
// initial conditions, then inside a solved circuit. FETRun builds that circuit with the gate on
// node 1, the source on ground and the drain on node 3 behind a load resistor. A test adjusts the
// element after Circuit and before OperatingPoint, then compares the state found with the channel
// current and drain voltage in the probe's first point. The states seen are 0 off, 1 resistive, 2
// and 3 saturated in either direction, and 4 body diode.
constexpr double kInf = INFINITY;

TEST(ElemFET, TypesAndDefaults) {
    ASSERT_EQ(ElemSet.GetElemType("T_NFET"), &CElemFET::m_elemtype[0]);
    ASSERT_EQ(ElemSet.GetElemType("T_PFET"), &CElemFET::m_elemtype[1]);
    EXPECT_EQ(CElemFET::m_elemtype[0].type_id, 67);
    EXPECT_EQ(CElemFET::m_elemtype[1].help_id, 10630);
    EXPECT_EQ(CElemFET::m_models_n[3].id, MODEL_FET_D);
    EXPECT_EQ(CElemFET::m_models_n[3].overlay, CElemFET::pict_nfetd);
    EXPECT_EQ(CElemFET::m_models_p[3].overlay, CElemFET::pict_pfetd);
    auto f = MakeElem<CElemFET>("T_NFET", "M1");
    EXPECT_EQ(f->m_rdson.value, 1.0);
    EXPECT_EQ(f->m_vd.value, 0.7);
    EXPECT_TRUE(f->m_ic.IsEmpty());
    f->model = MODEL_FET_D;
    CParam* p = f->GetParams();
    // The parameter table follows the model, so the model has to be set before GetParams; this one
    // adds the diode voltage and an IC choice whose entry 4, Diode, matches state 4.
    ASSERT_EQ(p, CElemFET::m_param_fetd);
    EXPECT_EQ(p[3].Formula(), &f->m_vd);
    EXPECT_EQ(p[4].Choice(), &f->m_fetd_ic);
    EXPECT_STREQ(f->m_fetd_ic.texts[4], "Diode");
}

// One case for CheckParams: a model, values for five formulas and the exact text expected. An
// empty text means that the check must pass.
struct SCheckRow {
    std::int32_t model;
    double s, vth, rdson, vd, f1; // NaN: a formula error
    const char* error;
};

class ElemFETChecks : public ElemCalc, public testing::WithParamInterface<SCheckRow> {};

TEST_P(ElemFETChecks, Messages) {
    const SCheckRow& row = GetParam();
    auto f = MakeElem<CElemFET>("T_PFET", "M1");
    f->model = row.model;
    // Pairs each formula of the element with its column of the row. The array is const, but the
    // pointers still write into f.
    const std::pair<CFormula*, double> values[] = {{&f->m_gain, row.s},
                                                   {&f->m_vth, row.vth},
                                                   {&f->m_rdson, row.rdson},
                                                   {&f->m_vd, row.vd},
                                                   {&f->m_f1, row.f1}};
    for (const auto& [v, x] : values) {
        // NaN is a marker in the table and is not stored as a value; it sets the flag that a
        // failed formula would leave.
        if (std::isnan(x))
            v->invalid = true;
        else
            v->SetVal(x);
    }
    // The return value and the messages must agree: true exactly when the row expects no text.
    EXPECT_EQ(f->CheckParams(&calc), row.error[0] == 0);
    EXPECT_EQ(calc.GetError(), row.error);
}

// The rows also fix what a model ignores. The switch looks at Vth alone, so negative S, Rdson, Vd
// and f1 pass; the linear model accepts an infinite S; the plain FET says nothing of Vd = -1,
// which the diode model reports. Two faults in one element give two lines, S before Vd.
INSTANTIATE_TEST_SUITE_P(
    Rows, ElemFETChecks,
    testing::Values(SCheckRow{MODEL_SWITCH, 1, NAN, 1, 0.7, 1, "M1 : Vth : formula error\n"},
                    SCheckRow{MODEL_SWITCH, 1, kInf, 1, 0.7, 1, "M1 : Vth = infinite\n"},
                    SCheckRow{MODEL_SWITCH, -1, -3, -1, -1, -1, ""},
                    SCheckRow{MODEL_LINEAR, NAN, 0, 1, 0.7, 1, "M1 : S : formula error\n"},
                    SCheckRow{MODEL_LINEAR, 1, 0, 1, 0.7, NAN, "M1 : f1 : formula error\n"},
                    SCheckRow{MODEL_LINEAR, kInf, 0, 1, 0.7, -1, "M1 : f1 < 0\n"},
                    SCheckRow{MODEL_FET, NAN, 0, 1, 0.7, 1, "M1 : S : formula error\n"},
                    SCheckRow{MODEL_FET, -1, 0, 1, 0.7, 1, "M1 : S < 0\n"},
                    SCheckRow{MODEL_FET, kInf, 0, 1, 0.7, 1, "M1 : S = infinite\n"},
                    SCheckRow{MODEL_FET, 1, NAN, 1, 0.7, 1, "M1 : Vth : formula error\n"},
                    SCheckRow{MODEL_FET, 1, -kInf, 1, 0.7, 1, "M1 : Vth = infinite\n"},
                    SCheckRow{MODEL_FET, 1, 0, NAN, 0.7, 1, "M1 : Rdson : formula error\n"},
                    SCheckRow{MODEL_FET, 1, 0, -1, -1, 1, "M1 : Rdson < 0\n"},
                    SCheckRow{MODEL_FET, 1, 0, kInf, 0.7, 1, "M1 : Rdson = infinite\n"},
                    SCheckRow{MODEL_FET_D, 1, 0, 1, NAN, 1, "M1 : Vd : formula error\n"},
                    SCheckRow{MODEL_FET_D, -1, 0, 1, -1, 1, "M1 : S < 0\nM1 : Vd < 0\n"}));

TEST(ElemFET, AttributesRoundTripAndSaveIC) {
    auto f = MakeElem<CElemFET>("T_NFET", "M1");
    f->model = MODEL_FET_D;
    f->m_gain.SetVal(0.1);
    f->m_f1.SetVal(1e6);
    f->m_vth.SetVal(2);
    f->m_rdson.SetVal(0.05);
    f->m_vd.SetVal(0.6);
    f->m_ic.SetVal(0.5);
    f->m_s_ic = 1;
    f->m_fet_ic.index = 2;
    f->m_fetd_ic.index = 4;
    CXMLNode node("Cmp");
    ASSERT_TRUE(f->SerializeCmp(&node, false, true));
    node.write = false;
    auto back = MakeElem<CElemFET>("T_NFET", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_gain.value, 0.1);
    EXPECT_EQ(back->m_f1.value, 1e6);
    EXPECT_EQ(back->m_vth.value, 2.0);
    EXPECT_EQ(back->m_rdson.value, 0.05);
    EXPECT_EQ(back->m_vd.value, 0.6);
    EXPECT_EQ(back->m_ic.value, 0.5);
    EXPECT_EQ(back->m_s_ic, 1);
    EXPECT_EQ(back->m_fet_ic.index, 2);
    EXPECT_EQ(back->m_fetd_ic.index, 4);
    CXMLNode no_ic("Cmp");
    // These flags leave out the initial conditions: the four IC attributes must be missing
    // although the element has values for them.
    ASSERT_TRUE(f->SerializeCmp(&no_ic, true, false));
    for (const char* key : {"ic", "s_ic", "fet_ic", "fetd_ic"})
        EXPECT_FALSE(no_ic.AttributeExists(key)) << key;

    // Called with false, SaveIC just names the parameter it would set. With true it also stores
    // the present state there and returns the name with the value.
    EXPECT_EQ(f->SaveIC(false), "IC");
    f->state = 4;
    // Cleared first, so that the 4 found afterwards can come only from SaveIC.
    f->m_fetd_ic.index = 0;
    EXPECT_EQ(f->SaveIC(true), "IC=Diode");
    EXPECT_EQ(f->m_fetd_ic.index, 4);
    f->model = MODEL_FET;
    f->state = 3;
    EXPECT_EQ(f->SaveIC(true), "IC=Minus");
    f->model = MODEL_SWITCH;
    f->state = 1;
    f->m_s_ic = 0;
    EXPECT_EQ(f->SaveIC(true), "IC=On");
    f->model = MODEL_LINEAR;
    // The linear model has no switching state to save, so its IC is the current: 0.25 A, written
    // as 250e-3.
    f->m_current = 0.25;
    EXPECT_EQ(f->SaveIC(true), "IC=250e-3");
    EXPECT_EQ(f->m_ic.value, 0.25);
}

// Holds the common test circuit. Parameters set after Circuit returns still count, because nothing
// is solved until OperatingPoint.
class FETRun : public ElemRun {
protected:
    CElemR* AddR(const char* name, int a, int b, double r) {
        CElemR* cmp = AddElem<CElemR>("R_R", name, {a, b});
        cmp->m_r.SetVal(r);
        return cmp;
    }
    // The gate at vg, the source grounded, the drain through load from supply.
    CElemFET* Circuit(const char* code, std::int32_t fet_model, double vg, double supply,
                      double load) {
        Add<CTestV>("VG", 0, 1, vg);
        Add<CTestV>("VD", 0, 2, supply);
        AddR("RL", 2, 3, load);
        // The pins run gate, source, drain, so the nets 1, 0, 3 put the drain on the load
        // resistor.
        CElemFET* f = AddElem<CElemFET>(code, "M1", {1, 0, 3});
        f->model = fet_model;
        f->m_gain.SetVal(0.1);
        f->m_vth.SetVal(2);
        f->m_rdson.SetVal(1);
        probe = Add<CTestProbe>("P1", 3);
        return f;
    }
    // Null until Circuit has run; it then watches the drain node.
    CTestProbe* probe = nullptr;
};

// One operating point: the circuit's values, then the state and the signed channel current the
// solver must find. A negative current flows from source to drain.
struct SRegionRow {
    const char* code;
    std::int32_t model;
    double vg, supply, load, vth;
    int state;
    double current; // of the channel, drain to source
};

class FETRegions : public FETRun, public testing::WithParamInterface<SRegionRow> {};

TEST_P(FETRegions, SettleInTheirState) {
    const SRegionRow& row = GetParam();
    CElemFET* f = Circuit(row.code, row.model, row.vg, row.supply, row.load);
    f->m_vth.SetVal(row.vth);
    ASSERT_TRUE(OperatingPoint(probe)) << calc.GetError();
    EXPECT_EQ(f->state, row.state);
    // The channel current is an unknown of its own, found in the solution vector at the element's
    // first_extra.
    const double i = probe->points[0].x[f->first_extra];
    EXPECT_NEAR(i, row.current, 1e-12);
    // The load line gives the drain voltage: 10 - 10 x 0.3 = 7 V when saturated, and 10 - 100 x
    // 10/101 = about 0.099 V when resistive, below the Vdsat of 0.3 V.
    EXPECT_NEAR(probe->V(0), row.supply - row.load * row.current, 1e-9);
}

// The load picks the region. At the saturation current of 0.3 A, 100 ohm would drop 30 V, more
// than the 10 V supply, so the channel turns resistive and 1 ohm joins the 100. With 10 ohm the
// drop is 3 V and the channel stays saturated.
INSTANTIATE_TEST_SUITE_P(
    Rows, FETRegions,
    testing::Values(
        // u = 3 V, Isat 0.3 A, Vdsat 0.3 V: 100 ohm passes 10/101 A resistively.
        SRegionRow{"T_NFET", MODEL_FET, 5, 10, 100, 2, 1, 10.0 / 101},
        // 10 ohm: saturated at Isat.
        SRegionRow{"T_NFET", MODEL_FET, 5, 10, 10, 2, 2, 0.3},
        // Below the threshold: off with no current at all.
        SRegionRow{"T_NFET", MODEL_FET, 1, 10, 100, 2, 0, 0.0},
        SRegionRow{"T_NFET", MODEL_FET_D, 5, 10, 10, 2, 2, 0.3},
        // The P-FET with its gate 5 V below its source, Vth -2: u = -3 V, the drain pulled
        // negative: resistive or saturated from source to drain.
        SRegionRow{"T_PFET", MODEL_FET, -5, -10, 100, -2, 1, -10.0 / 101},
        SRegionRow{"T_PFET", MODEL_FET, -5, -10, 10, -2, 3, -0.3},
        SRegionRow{"T_PFET", MODEL_FET, 0, -10, 10, -2, 0, 0.0},
        // A positive vds on the P-FET: state 2, as the N-FET would.
        SRegionRow{"T_PFET", MODEL_FET, -5, 10, 10, -2, 2, 0.3}));

TEST_F(FETRun, BodyDiodeConductsWhenTheDrainFallsBelowTheSource) {
    // Gate off, the drain pulled to -10 V through 10 ohm: the body diode holds
    // v(s) - v(d) = 0.7 and passes 0.93 A from source to drain.
    CElemFET* f = Circuit("T_NFET", MODEL_FET_D, 0, -10, 10);
    ASSERT_TRUE(OperatingPoint(probe)) << calc.GetError();
    EXPECT_EQ(f->state, 4);
    EXPECT_NEAR(probe->V(0), -0.7, 1e-12);
    // The 10 ohm load has 10 - 0.7 = 9.3 V across it, hence 0.93 A. The sign is negative because
    // the channel current counts from drain to source.
    EXPECT_NEAR(probe->points[0].x[f->first_extra], -0.93, 1e-12);
}

TEST_F(FETRun, PChannelBodyDiodeConductsFromDrainToSource) {
    CElemFET* f = Circuit("T_PFET", MODEL_FET_D, 0, 10, 10);
    // Circuit sets a threshold of +2 V, with which a P-channel gate at 0 V would be on; -2 V turns
    // the channel off and leaves the diode alone to conduct.
    f->m_vth.SetVal(-2);
    ASSERT_TRUE(OperatingPoint(probe)) << calc.GetError();
    EXPECT_EQ(f->state, 4);
    EXPECT_NEAR(probe->V(0), 0.7, 1e-12);
    EXPECT_NEAR(probe->points[0].x[f->first_extra], 0.93, 1e-12);
}

TEST_F(FETRun, BodyDiodeReleasesWhenItsCurrentReverses) {
    // A stored diode state with the drain above the source: the current would run backwards,
    // so the search leaves the diode for the off state.
    CElemFET* f = Circuit("T_NFET", MODEL_FET_D, 0, 10, 10);
    // Starts the search in the diode state, so the test covers leaving it and not just failing to
    // enter it.
    f->m_fetd_ic.index = 4;
    ASSERT_TRUE(OperatingPoint(probe)) << calc.GetError();
    EXPECT_EQ(f->state, 0);
    // Exact, since without current the load drops nothing.
    EXPECT_EQ(probe->V(0), 10.0);
}

TEST_F(FETRun, SwitchAtExactlyTheThresholdStaysOpen) {
    // The gate-source voltage equals Vth for both polarities, so neither may count equality as on.
    for (const char* code : {"T_NFET", "T_PFET"}) {
        CDoc d;
        CCalc& c = *d.calc;
        AddCmp<CTestV>(*d.cmps, "VG", 0, 1, 2.0);
        AddCmp<CTestV>(*d.cmps, "VD", 0, 2, 10.0);
        auto r = MakeElem<CElemR>("R_R", "RL");
        r->m_r.SetVal(10);
        SetNodes(*r, {2, 3});
        d.cmps->list.push_back(std::move(r));
        auto f = MakeElem<CElemFET>(code, "M1");
        f->model = MODEL_SWITCH;
        f->m_vth.SetVal(2);
        SetNodes(*f, {1, 0, 3});
        // The list takes ownership in the next line, which empties f; the raw pointer stays good
        // while the document d lives.
        CElemFET* raw = f.get();
        d.cmps->list.push_back(std::move(f));
        ASSERT_TRUE(c.sim_start());
        ASSERT_TRUE(kx9test::RunTo(c, 1e-3)) << c.GetError();
        EXPECT_EQ(raw->state, 0) << code;
        EXPECT_EQ(c.x[3], 10.0) << code;
    }
}

} // namespace

} // namespace elem_fet_test
