// The independent sources' tables, document form, parameter binding and checks, stamps and
// saved state.

#include "models/ElemV.h"

#include "ElemTestSupport.h"
#include "solver/StaticSolve.h"
#include "support/XmlText.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace elem_v_test {

namespace {

using namespace kx9test;

// Both signs are used in the checks below: an infinite value is reported as such whether it is
// positive or negative.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The row found by its code must be the very element of the static m_elemtype array, so the order
// V_V, V_CV, I_I, I_CI is fixed here together with the ids. The controlled types have a third pin
// and one model more than the two-pin types.
TEST(ElemV, TypesStandInTheRegistry) {
    const struct {
        const char* code;
        std::int32_t id, pins, first_models, help;
        const char* display;
    } rows[] = {
        {"V_V", 69, 2, 12, 10640, "Voltage source"},
        {"V_CV", 70, 3, 13, 10650, "Logic controlled\nvoltage source"},
        {"I_I", 31, 2, 12, 10290, "Current source"},
        {"I_CI", 32, 3, 13, 10300, "Logic controlled\ncurrent source"},
    };
    for (int i = 0; i < 4; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemV::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->help_id, rows[i].help);
        EXPECT_STREQ(row->display_name, rows[i].display);
        int count = 0;
        // A model table carries no length; it ends at the entry with a null name. For the V_V row
        // the loop stops at index 12, for V_CV at 13.
        while (row->models[count].name)
            ++count;
        EXPECT_EQ(count, rows[i].first_models) << rows[i].code;
        for (int m = 0; m < count; ++m)
            EXPECT_EQ(row->models[m].extra, row->models[m].id == MODEL_SUBCIR ? 0 : 1);
    }
    // The names as they stand in the controlled tables. The list begins with the voltage name V,
    // while a current source calls the same model I, hence the exception at m = 0.
    const char* order[] = {"V",     "One-shot", "Step", "Single", "Pulse", "Clock", "Sin",
                           "Sweep", "Function", "List", "File",   "Trace", "SubCir"};
    for (int m = 0; m < 13; ++m)
        EXPECT_STREQ(CElemV::m_models_ci[m].name, m == 0 ? "I" : order[m]);
    // With no One-shot in second place, Step moves up from index 2 to index 1, so a model index
    // from a controlled table does not fit a two-pin one.
    EXPECT_STREQ(CElemV::m_models_v[1].name, "Step");
    EXPECT_EQ(CElemV::m_elemtype[1].label_points[0].value, (TPoint{48, 30}));
    EXPECT_EQ(CElemV::m_elemtype[1].views[0].pins[2].position, (TPoint{1, 1}));
}

TEST(ElemV, OnlyTheIndependentSourcesAreACInputs) {
    // A name that is missing from the table gives -1, which equals none of the flag sets expected
    // below, so a renamed model fails instead of passing unnoticed.
    const auto flags = [](const SElemModel* models, const char* name) {
        for (const SElemModel* m = models; m->name; ++m)
            if (std::string(m->name) == name) return m->flags;
        return -1;
    };
    // The same model differs between tables: Sin loses the AC flag when the source is controlled,
    // and Clock offers a current trace in the current tables but not in the voltage ones.
    constexpr std::int32_t V = TRACE_FLAG_VOLTAGE, I = TRACE_FLAG_CURRENT, P = TRACE_FLAG_POWER,
                           A = TRACE_FLAG_AC_SOURCE;
    EXPECT_EQ(flags(CElemV::m_models_v, "V"), V | I | P | A);
    EXPECT_EQ(flags(CElemV::m_models_v, "Sin"), V | I | P | A);
    EXPECT_EQ(flags(CElemV::m_models_v, "Clock"), V | A);
    EXPECT_EQ(flags(CElemV::m_models_i, "Clock"), V | I | A);
    EXPECT_EQ(flags(CElemV::m_models_v, "SubCir"), V);
    EXPECT_EQ(flags(CElemV::m_models_cv, "Sin"), V | I | P);
    EXPECT_EQ(flags(CElemV::m_models_cv, "Clock"), V);
    EXPECT_EQ(flags(CElemV::m_models_ci, "Clock"), V | I);
    EXPECT_EQ(flags(CElemV::m_models_ci, "One-shot"), V | I | P);
}

TEST(ElemV, DefaultsAndTheEmbeddedWaveform) {
    auto v = MakeElem<CElemV>("V_V", "V1");
    EXPECT_EQ(v->model, MODEL_V);
    EXPECT_EQ(v->m_v.value, 10.0);
    // The waveform is a member of the source and points back to it as its owner, so the two
    // addresses must agree in both directions.
    EXPECT_EQ(v->GetSignal(), &v->m_waveform);
    EXPECT_EQ(v->m_waveform.m_owner, v.get());
    EXPECT_EQ(v->m_waveform.m_u1.value, 10.0);
    EXPECT_EQ(v->GetCmpPinType(0), 1);
    auto ci = MakeElem<CElemV>("I_CI", "I1");
    EXPECT_EQ(ci->GetCmpPinType(1), 1);
    EXPECT_EQ(ci->GetCmpPinType(2), 2);
}

// The rows belong to static tables, yet their value pointers lead into the element whose GetParams
// was called. A row therefore has to be read before another element of the same model binds the
// table to itself.
TEST(ElemV, ParameterTablesBindTheWaveform) {
    CParamBinding binding;
    auto i = MakeElem<CElemV>("I_I", "I1");
    i->model = MODEL_PULSE;
    CParam* p = i->GetParams();
    ASSERT_EQ(p, CElemV::m_param_i_pulse);
    const char* names[] = {"I1", "I0", "Period", "Width", "Slope", "Rise", "Fall", "Delay"};
    const char* units[] = {"A", "A", "s", "s", nullptr, "s", "s", "s"};
    CSignal& s = i->m_waveform;
    // Listed in the order of the table rows, so that row k must point at the k-th address: row 2,
    // Period, at m_p.
    const void* fields[] = {&s.m_u1, &s.m_u0, &s.m_p, &s.m_w, &s.m_s, &s.m_r, &s.m_f, &s.m_d};
    for (int k = 0; k < 8; ++k) {
        EXPECT_STREQ(p[k].name, names[k]);
        EXPECT_EQ(p[k].unit == nullptr, units[k] == nullptr) << names[k];
        if (units[k] && p[k].unit) {
            EXPECT_STREQ(p[k].unit, units[k]);
        }
        EXPECT_EQ(p[k].value, fields[k]) << names[k];
    }
    // Kind 0 closes the table after the eight rows. Row 4, Slope, is a choice shown as text, which
    // is why it has no unit.
    EXPECT_EQ(p[8].kind, 0);
    EXPECT_EQ(p[4].GetText(), "Linear");
    i->model = MODEL_SWEEP;
    p = i->GetParams();
    EXPECT_EQ(p[5].value, &s.m_type);
    EXPECT_EQ(p[5].GetText(), "Linear");
    i->model = MODEL_TRACE;
    p = i->GetParams();
    EXPECT_EQ(p[0].kind, CParam::kTrace);
    EXPECT_EQ(p[0].value, &s.m_trace);
    EXPECT_EQ(p[1].value, &s.m_c);
    EXPECT_EQ(p[1].GetText(), "No");
    auto v = MakeElem<CElemV>("V_V", "V1");
    v->model = MODEL_FUNCTION;
    p = v->GetParams();
    EXPECT_EQ(p[0].kind, CParam::kExpression);
    EXPECT_EQ(p[0].GetText(), "10");
    v->model = MODEL_V;
    p = v->GetParams();
    EXPECT_STREQ(p[0].name, "V");
    EXPECT_EQ(p[0].value, &v->m_v);
}

TEST(ElemV, ConstantSourceStoresOnlyItsValue) {
    auto v = MakeElem<CElemV>("V_V", "V1");
    v->m_v.SetVal(2.5);
    CXMLNode node("Cmp");
    ASSERT_TRUE(v->SerializeCmp(&node, false, false));
    // A constant source writes no Signal child; its value stands as an attribute of the component
    // node itself.
    EXPECT_EQ(node.GetNode("Signal", 0), nullptr);
    EXPECT_EQ(node.GetAttribute("v", ""), "2.5");
}

TEST(ElemV, WaveformSourceReadsBackByteExact) {
    auto i = MakeElem<CElemV>("I_CI", "I3");
    i->model = MODEL_SIN;
    i->m_v.SetVal(-1);
    i->m_waveform.m_p.SetVal(20e-3);
    i->m_waveform.m_ph.SetVal(-90);
    // A formula is stored beside its last value: the text goes into u1_str with the equals sign
    // escaped as %3d, and u1 keeps the number 10.
    i->m_waveform.m_u1.text = "=amp";
    i->m_waveform.m_list = "0,1,2m,3";
    CXMLNode node("Cmp");
    ASSERT_TRUE(i->SerializeCmp(&node, false, false));
    const std::string text = OneLine(node);
    EXPECT_NE(text.find(R"( model="Sin" v="-1"><Signal )"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(<Signal u0="0" u1_str="%3damp" u1="10" p="20e-3" )"), std::string::npos)
        << text;
    auto tree = ParseTree(text);
    auto back = MakeElem<CElemV>("I_CI", "");
    ASSERT_TRUE(back->SerializeCmp(tree.get(), false, false));
    EXPECT_EQ(back->model, MODEL_SIN);
    EXPECT_EQ(back->m_waveform.m_ph.value, -90.0);
    // Writing the element that was read back and comparing the whole text also covers fields
    // without a check of their own, such as the list, which the sine model is given here as well.
    CXMLNode again("Cmp");
    ASSERT_TRUE(back->SerializeCmp(&again, false, false));
    EXPECT_EQ(OneLine(again), text);
}

// The same fields are reported under the names the user sees: m_v as V or I, the waveform levels
// as V1 or as I0 and I1. The one-shot cases expect several messages, so the check goes on after
// its first finding.
TEST_F(ElemCalc, ValueChecksNameTheSourceKind) {
    const struct {
        const char* code;
        std::int32_t model;
        void (*setup)(CElemV&);
        const char* errors;
    } cases[] = {
        {"V_V", MODEL_V, [](CElemV& c) { c.m_v.invalid = true; }, "X1 : V : formula error\n"},
        {"I_I", MODEL_V, [](CElemV& c) { c.m_v.SetVal(-kInf); }, "X1 : I = infinite\n"},
        {"I_I", MODEL_V, [](CElemV& c) { c.m_v.SetVal(-5); }, ""},
        {"I_CI", MODEL_ONE_SHOT,
         [](CElemV& c) {
             c.m_waveform.m_u0.invalid = true;
             c.m_waveform.m_u1.SetVal(kInf);
             c.m_waveform.m_w.SetVal(-1);
         },
         "X1 : I0 : formula error\nX1 : I1 = infinite\nX1 : Width < 0\n"},
        {"V_CV", MODEL_ONE_SHOT,
         [](CElemV& c) {
             c.m_waveform.m_u1.invalid = true;
             c.m_waveform.m_w.SetVal(kInf);
         },
         "X1 : V1 : formula error\nX1 : Width = infinite\n"},
        {"V_CV", MODEL_ONE_SHOT, [](CElemV& c) { c.m_waveform.m_w.SetEmpty(); }, ""},
        {"V_V", MODEL_PULSE, [](CElemV& c) { c.m_waveform.m_p.SetVal(0); }, "X1 : Period <= 0\n"},
        {"I_I", MODEL_STEP, [](CElemV& c) { c.m_waveform.m_u0.SetVal(kInf); },
         "X1 : I0 : infinite\n"},
        {"V_V", MODEL_FUNCTION, [](CElemV& c) { c.m_waveform.m_d.invalid = true; }, ""},
    };
    for (const auto& c : cases) {
        // The cases share one solver object and its messages accumulate, so the text of the
        // previous case has to go first.
        calc.ClearError();
        auto cmp = MakeElem<CElemV>(c.code, "X1");
        cmp->model = c.model;
        c.setup(*cmp);
        // An empty expected text means that the check must succeed, so one field gives both the
        // result and the message.
        EXPECT_EQ(cmp->CheckParams(&calc), *c.errors == 0) << c.errors;
        EXPECT_EQ(calc.GetError(), c.errors);
    }
}

TEST(ElemV, StateAndInitialConditionsOfTheWaveform) {
    auto v = MakeElem<CElemV>("V_V", "V1");
    EXPECT_EQ(v->GetState(), "");
    EXPECT_EQ(v->SaveIC(false), "");
    v->model = MODEL_PULSE;
    // No run has started the waveform, so the model it is working on and its last time are set by
    // hand.
    v->m_waveform.m_kind = MODEL_PULSE;
    v->m_waveform.m_last_t = 2.25;
    EXPECT_EQ(v->SaveIC(false), "Delay");
    // Called with false, SaveIC gives just the name of the parameter; with true it also gives the
    // new value, which the waveform then holds. The time 2.25 becomes a delay of -0.25, as the 2
    // before it are whole periods and do not change the phase.
    EXPECT_EQ(v->SaveIC(true), "Delay=-250e-3");
    EXPECT_EQ(v->m_waveform.m_d.value, -0.25);
    auto cv = MakeElem<CElemV>("V_CV", "V2");
    cv->model = MODEL_PULSE;
    EXPECT_EQ(cv->GetState(), "");
    EXPECT_EQ(cv->SaveIC(true), "");
}

// A voltage source of 3 V from net 1 to net 2, a current source of 2 mA from ground to net 3.
TEST_F(ElemCalc, ConstantStampsHoldTheirValueAndDirection) {
    auto v = MakeElem<CElemV>("V_V", "V1");
    v->m_v.SetVal(3);
    SetNodes(*v, {1, 2});
    auto i = MakeElem<CElemV>("I_I", "I1");
    i->m_v.SetVal(2e-3);
    SetNodes(*i, {0, 3});
    // Nets 0 to 3 take the first four unknowns and the two sources one more each, at 4 and 5,
    // which makes six. The indices are assigned by hand and must be in place before the stamps use
    // them.
    ASSERT_TRUE(calc.AllocMatr(6, 6));
    v->first_extra = 4;
    i->first_extra = 5;
    ASSERT_TRUE(v->CalcFunc(&calc, CALC_STAMP, 0));
    ASSERT_TRUE(i->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetR(1, 0, 1000);
    calc.SetR(2, 0, 1000);
    calc.SetR(3, 0, 500);
    ASSERT_TRUE(StaticSolve(calc));
    // The 3 V drive 1.5 mA through the two 1k resistors in series by way of ground, which puts net
    // 2 at 1.5 V and net 1 at -1.5 V.
    EXPECT_NEAR(calc.x[2] - calc.x[1], 3.0, 1e-12);
    EXPECT_NEAR(calc.x[2], 1.5, 1e-12);
    EXPECT_NEAR(calc.x[3], 1.0, 1e-12); // 2 mA into 500 Ohm
    EXPECT_NEAR(calc.x[5], 2e-3, 1e-15);
    EXPECT_NEAR(calc.x[4], 1.5e-3, 1e-15); // leaves the source at pin 1
}

} // namespace

} // namespace elem_v_test
