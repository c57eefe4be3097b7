/*
 * Exercises the amplifier element CElemO first as data and then inside running circuits. The data
 * tests cover the registry rows, constructor defaults, parameter tables, check messages, stored
 * attributes and saved initial conditions. The circuit tests wire an amplifier to ideal sources
 * and resistors, start the calculator and compare what a probe recorded with a closed form. The
 * element's model field links the two halves, since it selects which members are checked, bound to
 * the parameter table, saved as the initial condition and used in the run. Model and parameters
 * are therefore set before the calculator starts.
 */
#include "blocks/ElemO.h"

#include "BlockRun.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_o_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// The row index is also the index into m_elemtype, so the order of this table has to match the
// order of the class's table.
TEST(ElemO, TypesStandInTheRegistry) {
    struct SRow {
        const char* code;
        int id, pins, extra;
    };
    const SRow rows[] = {{"O_O", 41, 2, 1},        {"O_O_COMP", 118, 2, 1}, {"O_OD", 42, 3, 1},
                         {"O_OD_COMP", 119, 3, 1}, {"O_REF", 50, 4, 1},     {"O_FD", 49, 5, 1},
                         {"O_VC", 46, 3, 1},       {"O_CV", 47, 3, 2},      {"O_CC", 48, 3, 2},
                         {"O_OS", 43, 3, 1},       {"O_VCG", 44, 4, 1},     {"O_CCG", 45, 4, 2}};
    for (int i = 0; i < 12; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        // ASSERT ends the test on an unknown code or a misplaced row, before the lines below read
        // through the pointer.
        ASSERT_EQ(row, &CElemO::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->models[0].extra, rows[i].extra) << rows[i].code;
    }
    EXPECT_EQ(CElemO::m_models_os[2].id, MODEL_FUNCTION); // no Comparator row
    // A null name directly after the first entry leaves the gain block with a single named model.
    EXPECT_EQ(CElemO::m_models_vcg[1].name, nullptr);
    EXPECT_EQ(CElemO::m_elemtype[4].label_points[2].name, (TPoint{64, 96}));
}

TEST(ElemO, ConstructorDefaultsFollowTheType) {
    auto o = MakeElem<CElemO>("O_O", "A1");
    EXPECT_EQ(o->m_gain.value, 1.0);
    // Infinite f1 means no pole and is a legal value, as is the infinite gain that O_CC starts
    // with below.
    EXPECT_EQ(o->m_f1.value, kInf);
    EXPECT_EQ(o->m_hi.value, 15.0);
    EXPECT_EQ(o->m_lo.value, -15.0);
    EXPECT_EQ(o->m_hyst.value, 0.1);
    EXPECT_EQ(o->m_func, "x");
    EXPECT_TRUE(o->m_ic.IsEmpty());
    EXPECT_EQ(o->m_weight, 0);
    EXPECT_EQ(o->m_form, 0);
    EXPECT_TRUE(std::isnan(o->m_out));
    auto cc = MakeElem<CElemO>("O_CC", "A2");
    EXPECT_EQ(cc->m_gain.value, kInf);
    EXPECT_EQ(cc->m_hi.value, 1.0);
    EXPECT_EQ(cc->m_lo.value, -1.0);
    EXPECT_FALSE(cc->m_voltage_input);
    EXPECT_FALSE(cc->m_voltage_output);
    // The titles follow the kinds of input and output: O_CC takes and delivers a current, hence
    // K(I) and I(I).
    EXPECT_EQ(cc->pwl.m_table_title, "K(I)");
    EXPECT_EQ(cc->pwl.m_function_title, "I(I)");
    EXPECT_EQ(MakeElem<CElemO>("O_OS", "A3")->m_weight, 1);
    // m_form tells the output arrangements apart: 0 for the plain output, 1 for O_REF with its
    // reference pin and 2 for O_FD with its pair of outputs.
    EXPECT_EQ(MakeElem<CElemO>("O_REF", "A4")->m_form, 1);
    EXPECT_EQ(MakeElem<CElemO>("O_FD", "A5")->m_form, 2);
    EXPECT_EQ(MakeElem<CElemO>("O_VCG", "A6")->pwl.m_function_title, "");
}

// The palette's comparator types exist only until conversion, which rewrites type_id from 118 to
// 41 or from 119 to 42 and selects the comparator model. The other defaults must then be those of
// the target type, such as a gain of 1 for O_O and an infinite one for O_OD.
TEST(ElemO, PaletteComparatorBecomesAnAmplifierWithItsDefaults) {
    auto o = MakeElem<CElemO>("O_O_COMP", "A1");
    ElemSet.ConvertSelectionToCmp(o.get());
    EXPECT_EQ(o->type_id, 41);
    EXPECT_EQ(o->model, MODEL_COMPARATOR);
    EXPECT_EQ(o->m_weight, 0);
    EXPECT_EQ(o->m_gain.value, 1.0);
    auto od = MakeElem<CElemO>("O_OD_COMP", "A2");
    ElemSet.ConvertSelectionToCmp(od.get());
    EXPECT_EQ(od->type_id, 42);
    EXPECT_EQ(od->m_weight, -1);
    EXPECT_EQ(od->m_gain.value, kInf);
}

TEST(ElemO, GetParamsBindsEveryTableToItsMembers) {
    CParamBinding binding;
    auto o = MakeElem<CElemO>("O_VC", "A1");
    o->model = MODEL_OPAMP;
    // The returned table is a static member of the class, and GetParams points its rows at the
    // members of this element. It has to be called again after each change of model, because
    // another model can mean another table.
    CParam* p = o->GetParams();
    ASSERT_EQ(p, CElemO::m_param_opamp_vc);
    EXPECT_EQ(p[0].Formula(), &o->m_gain);
    EXPECT_EQ(p[2].Formula(), &o->m_hi);
    EXPECT_EQ(p[3].Formula(), &o->m_lo);
    EXPECT_EQ(p[4].Formula(), &o->m_opamp_ic);
    o->model = MODEL_COMPARATOR;
    p = o->GetParams();
    ASSERT_EQ(p, CElemO::m_param_comp_vc);
    EXPECT_EQ(p[0].Formula(), &o->m_hyst);
    EXPECT_EQ(p[3].Formula(), &o->m_delay);
    EXPECT_EQ(p[4].value, &o->m_comp_ic);
    // The comparator's IC is a plain High or Low choice and not a formula, so its row is compared
    // through value. The same goes for the expression text m_func below.
    o->model = MODEL_LINEAR;
    EXPECT_EQ(o->GetParams()[2].Formula(), &o->m_ic);
    o->model = MODEL_FUNCTION;
    p = o->GetParams();
    ASSERT_EQ(p, CElemO::m_param_func_c);
    EXPECT_EQ(p[0].value, &o->m_func);
    EXPECT_EQ(p[1].Formula(), &o->m_func_ic);
}

// One way to break a valid element, with the message it must cause. The message leaves out the
// element's name and the line end, which the test adds.
struct SMessageCase {
    const char* code;
    int model;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(CElemO&);
    const char* message;
};

class Messages : public ElemCalc, public testing::WithParamInterface<SMessageCase> {};

// The element must pass its check before it is spoiled, so the message that follows can come only
// from the one change made by the case.
TEST_P(Messages, NameTheParameterAndTheFault) {
    const SMessageCase c = GetParam();
    auto o = MakeElem<CElemO>(c.code, "A1");
    o->model = c.model;
    o->m_f1.SetVal(1e6);
    o->m_delay.SetVal(1e-6);
    EXPECT_TRUE(o->CheckParams(&calc)) << calc.GetError();
    c.spoil(*o);
    EXPECT_FALSE(o->CheckParams(&calc));
    // Comparing the whole text, not searching in it, also rules out a second message caused by the
    // same fault.
    EXPECT_EQ(calc.GetError(), AnsiString("A1 : ") + c.message + "\n");
}

// Limits are named Vhi and Vlo for voltage outputs, but Ihi and Ilo for O_VC and O_CC. The
// crossed-limit cases move only the lower limit and rely on the default upper one: 16 or 20 lies
// above 15 V, and 2 lies above the smaller default of the current outputs. There is no "infinite"
// case for K or f1, as both may be infinite.
INSTANTIATE_TEST_SUITE_P(
    EveryCheck, Messages,
    testing::Values(
        SMessageCase{"O_O", MODEL_FUNCTION, [](CElemO& o) { Bad(o.m_func_ic); },
                     "IC : formula error"},
        SMessageCase{"O_O", MODEL_FUNCTION, [](CElemO& o) { o.m_func_ic.SetVal(kInf); },
                     "IC = infinite"},
        SMessageCase{"O_O", MODEL_LINEAR, [](CElemO& o) { Bad(o.m_gain); }, "K : formula error"},
        SMessageCase{"O_O", MODEL_LINEAR, [](CElemO& o) { Bad(o.m_f1); }, "f1 : formula error"},
        SMessageCase{"O_O", MODEL_LINEAR, [](CElemO& o) { o.m_f1.SetVal(-1); }, "f1 < 0"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { Bad(o.m_gain); }, "K : formula error"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { o.m_f1.SetVal(-1); }, "f1 < 0"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { Bad(o.m_hi); }, "Vhi : formula error"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { o.m_hi.SetVal(kInf); }, "Vhi = infinite"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { Bad(o.m_lo); }, "Vlo : formula error"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { o.m_lo.SetVal(-kInf); },
                     "Vlo = infinite"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { o.m_lo.SetVal(16); }, "Vhi < Vlo"},
        SMessageCase{"O_OD", MODEL_OPAMP, [](CElemO& o) { Bad(o.m_opamp_ic); },
                     "IC : formula error"},
        SMessageCase{"O_VC", MODEL_OPAMP, [](CElemO& o) { Bad(o.m_hi); }, "Ihi : formula error"},
        SMessageCase{"O_CC", MODEL_OPAMP, [](CElemO& o) { o.m_hi.SetVal(kInf); }, "Ihi = infinite"},
        SMessageCase{"O_VC", MODEL_OPAMP, [](CElemO& o) { Bad(o.m_lo); }, "Ilo : formula error"},
        SMessageCase{"O_VC", MODEL_OPAMP, [](CElemO& o) { o.m_lo.SetVal(-kInf); },
                     "Ilo = infinite"},
        SMessageCase{"O_VC", MODEL_OPAMP, [](CElemO& o) { o.m_lo.SetVal(2); }, "Ihi < Ilo"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { Bad(o.m_hyst); },
                     "Hysteresis : formula error"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { o.m_hyst.SetVal(kInf); },
                     "Hysteresis = infinite"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { o.m_hyst.SetVal(-0.1); },
                     "Hysteresis < 0"},
        // The current output's upper limit is named as the parameter it is.
        SMessageCase{"O_VC", MODEL_COMPARATOR, [](CElemO& o) { Bad(o.m_hi); },
                     "Ihi : formula error"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { o.m_lo.SetVal(20); }, "Vhi < Vlo"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { Bad(o.m_delay); },
                     "Delay : formula error"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { o.m_delay.SetVal(kInf); },
                     "Delay = infinite"},
        SMessageCase{"O_OD", MODEL_COMPARATOR, [](CElemO& o) { o.m_delay.SetVal(-1e-6); },
                     "Delay < 0"}));

TEST_F(ElemCalc, EveryFailedCheckIsReported) {
    auto o = MakeElem<CElemO>("O_OD", "A1");
    o->model = MODEL_OPAMP;
    Bad(o->m_gain);
    o->m_f1.SetVal(-1);
    o->m_hi.SetVal(kInf);
    Bad(o->m_opamp_ic);
    EXPECT_FALSE(o->CheckParams(&calc));
    // The lines come in the order of the checks, and a failed one doesn't keep the later ones from
    // running.
    EXPECT_EQ(calc.GetError(), "A1 : K : formula error\nA1 : f1 < 0\nA1 : Vhi = infinite\n"
                               "A1 : IC : formula error\n");
    calc.ClearError();
    // The spoiled members are still in place, yet the check passes: only the parameters of the
    // selected model count, and PWL uses none of those spoiled here.
    o->model = MODEL_PWL;
    EXPECT_TRUE(o->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "");
}

// Parameters of all models are stored, not just those of the selected one. A comparator thus keeps
// its function text and op-amp IC, and switching the model after loading loses nothing.
TEST(ElemO, EveryAttributeIsWrittenAndReadBack) {
    auto o = MakeElem<CElemO>("O_OD", "A1");
    o->model = MODEL_COMPARATOR;
    o->m_gain.SetVal(2.5);
    o->m_f1.SetVal(1e6);
    o->m_hi.SetVal(5);
    o->m_lo.SetVal(-0.5);
    o->m_hyst.SetVal(0.02);
    o->m_func = "2*x+sin(t)";
    o->m_delay.SetVal(1e-6);
    o->m_comp_ic = 1;
    o->m_func_ic.SetVal(0.25);
    o->m_opamp_ic.SetVal(-3);
    o->m_ic.SetVal(4);
    CXMLNode node("Cmp");
    node.write = true;
    ASSERT_TRUE(o->SerializeCmp(&node, false, true));
    for (const char* name :
         {"k", "f1", "hi", "lo", "hyst", "f", "delay", "comp_ic", "func_ic", "opamp_ic", "ic"})
        EXPECT_TRUE(Has(node, name)) << name;

    // The reader starts from constructor defaults with no model chosen, so the values expected
    // below, model included, have to come from the node.
    auto back = MakeElem<CElemO>("O_OD", "A2");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_COMPARATOR);
    EXPECT_EQ(back->m_gain.value, 2.5);
    EXPECT_EQ(back->m_f1.value, 1e6);
    EXPECT_EQ(back->m_hi.value, 5.0);
    EXPECT_EQ(back->m_lo.value, -0.5);
    EXPECT_EQ(back->m_hyst.value, 0.02);
    EXPECT_EQ(back->m_func, "2*x+sin(t)");
    EXPECT_EQ(back->m_delay.value, 1e-6);
    EXPECT_EQ(back->m_comp_ic, 1);
    EXPECT_EQ(back->m_func_ic.value, 0.25);
    EXPECT_EQ(back->m_opamp_ic.value, -3.0);
    EXPECT_EQ(back->m_ic.value, 4.0);

    // Without initial conditions none of them is written; the gain block keeps only the table.
    CXMLNode plain("Cmp");
    // A second node is used because the first already holds the IC attributes, which would hide
    // whether this call had written them.
    plain.write = true;
    ASSERT_TRUE(o->SerializeCmp(&plain, false, false));
    EXPECT_FALSE(Has(plain, "ic"));
    EXPECT_FALSE(Has(plain, "comp_ic"));
    auto vcg = MakeElem<CElemO>("O_VCG", "A3");
    CXMLNode gain("Cmp");
    gain.write = true;
    ASSERT_TRUE(vcg->SerializeCmp(&gain, false, true));
    EXPECT_FALSE(Has(gain, "k"));
}

TEST(ElemO, SaveICTakesTheStateOfEachModel) {
    auto o = MakeElem<CElemO>("O_O", "A1");
    o->m_out = 1.0 / 3.0;
    o->state = 1;
    // The state text carries the output as exact hexadecimal under "v" and the zone or comparator
    // side as an integer under "s".
    EXPECT_EQ(get_csv_hex(o->GetState(), "v", 0), 1.0 / 3.0);
    EXPECT_EQ(get_csv_int(o->GetState(), "s", 0), 1);
    // The same m_out goes to a different member for each model: m_ic, m_opamp_ic or m_func_ic.
    // Each comparison therefore also shows that the selected model picks the target.
    o->model = MODEL_LINEAR;
    EXPECT_EQ(o->SaveIC(false), "IC");
    o->SaveIC(true);
    EXPECT_EQ(o->m_ic.value, 1.0 / 3.0);
    o->model = MODEL_OPAMP;
    o->SaveIC(true);
    EXPECT_EQ(o->m_opamp_ic.value, 1.0 / 3.0);
    o->model = MODEL_FUNCTION;
    o->SaveIC(true);
    EXPECT_EQ(o->m_func_ic.value, 1.0 / 3.0);
    o->model = MODEL_COMPARATOR;
    EXPECT_EQ(o->SaveIC(false), "IC");
    // A comparator saves its side, not its output voltage, and the returned label spells that side
    // out. PWL has no initial condition to save, so its label is empty.
    EXPECT_EQ(o->SaveIC(true), "IC=High");
    EXPECT_EQ(o->m_comp_ic, 1);
    o->state = 0;
    EXPECT_EQ(o->SaveIC(true), "IC=Low");
    o->model = MODEL_PWL;
    EXPECT_EQ(o->SaveIC(true), "");
}

// Runs: the first stored point is the operating point.
class AmpRun : public BlockRun {
protected:
    // Each amplifier made here is called A1, so a test that needs a second one adds it directly
    // under another name.
    CElemO* Amp(const char* code, std::vector<int> nets, int model) {
        CElemO* o = AddElem<CElemO>(code, "A1", nets);
        o->model = model;
        return o;
    }
    // Starts the run and takes its first point; false with the run's text.
    bool OperatingPoint(CTestProbe*& probe, int net) {
        // The probe has to be in the circuit before sim_start, and this call also starts the run.
        // The rest of the circuit must therefore be complete when OperatingPoint is called.
        probe = Add<CTestProbe>("M1", net);
        return calc.sim_start() && RunTo(doc.step) && !probe->points.empty();
    }
};

TEST_F(AmpRun, LinearGainWithoutPoleIsExact) {
    doc.step = 1e-6;
    Add<CTestV>("V1", 0, 1, 0.3);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_LINEAR);
    o->m_gain.SetVal(10);
    AddR("RL", 2, 0, 1000);
    CTestProbe* p = nullptr;
    ASSERT_TRUE(OperatingPoint(p, 2)) << calc.GetError();
    // f1 keeps its infinite default, so there is no settling: 0.3 V times 10 gives 3 V at every
    // point, the first included.
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_DOUBLE_EQ(p->V(i), 3.0);
}

TEST_F(AmpRun, LinearPoleGivesTheExponentialStepResponse) {
    // K = 10, f1 = 1 MHz: tau = 10 / (2 pi 1e6); a 0.1 V step at 0+.
    const double tau = 10 / (2 * kPi * 1e6);
    doc.step = tau / 200;
    Add<CTestStepV>("V1", 0, 1, 0.0, 0.1, 0.0);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_LINEAR);
    o->m_gain.SetVal(10);
    o->m_f1.SetVal(1e6);
    // m_ic is empty by default. Setting it to 0 fixes the first point at 0 V, where the
    // exponential starts.
    o->m_ic.SetVal(0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(5 * tau)) << calc.GetError();
    ASSERT_GT(p->points.size(), 500u);
    EXPECT_EQ(p->V(0), 0.0);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        // The final value is 10 times 0.1 V. After one tau the output should be 1 - 1/e, about
        // 0.632 V.
        EXPECT_NEAR(p->V(i), 1.0 - std::exp(-t / tau), 2e-5) << t;
    }
}

// Ideal OpAmp (K, f1 infinite), inverting: 10k from the source to the - input, 100k feedback.
class Inverting : public AmpRun, public testing::WithParamInterface<double> {};

TEST_P(Inverting, SettlesAtTheGainOrAtTheLimit) {
    const double vin = GetParam();
    Add<CTestV>("V1", 0, 1, vin);
    AddR("R1", 1, 2, 10e3);
    AddR("R2", 2, 3, 100e3);
    // The nets follow the pin order + input, output, - input. The + input is grounded and net 2 is
    // the summing node.
    CElemO* o = Amp("O_OD", {0, 3, 2}, MODEL_OPAMP);
    CTestProbe* p = nullptr;
    ASSERT_TRUE(OperatingPoint(p, 3)) << calc.GetError();
    const double expected = std::max(-15.0, std::min(15.0, -10 * vin));
    EXPECT_NEAR(p->V(0), expected, 1e-9);
    // The state gives the rail in use: 1 for the upper, -1 for the lower and 0 between them. An
    // input of 2 V asks for -20 V and ends at -15 V with state -1, while -0.5 V gives 5 V with
    // state 0.
    EXPECT_EQ(o->state, std::fabs(10 * vin) > 15 ? (vin > 0 ? -1 : 1) : 0);
}

// Two inputs stay between the rails, and the other two reach one rail each.
INSTANTIATE_TEST_SUITE_P(Inputs, Inverting, testing::Values(1.0, -0.5, 2.0, -3.0));

TEST_F(AmpRun, IdealOpAmpWithoutFeedbackSitsAtItsRail) {
    Add<CTestV>("V1", 0, 1, 1e-3);
    CElemO* o = Amp("O_OD", {1, 2, 0}, MODEL_OPAMP);
    AddR("RL", 2, 0, 1e3);
    CTestProbe* p = nullptr;
    ASSERT_TRUE(OperatingPoint(p, 2)) << calc.GetError();
    EXPECT_EQ(o->state, 1);
    // The output is the limit itself and not a product of gain and input, so the comparison can be
    // exact.
    EXPECT_EQ(p->V(0), 15.0);
}

TEST_F(AmpRun, OpAmpWithFinitePoleEntersItsLimitAtTheZoneCheck) {
    // K = 1e5, f1 = 1 MHz follower driven by a 20 V step: the output rises with the
    // loop's tau = 1 / (2 pi f1 (1 + 1/K)) towards 20 V and is held at 15 V.
    const double tau = 1 / (2 * kPi * 1e6);
    doc.step = tau / 100;
    SetCustomSteps(doc, 1e-3, 0.1);
    Add<CTestStepV>("V1", 0, 1, 0.0, 20.0, 0.0);
    // The output net is also the - input, which closes the loop at unity gain.
    CElemO* o = Amp("O_OD", {1, 2, 2}, MODEL_OPAMP);
    o->m_gain.SetVal(1e5);
    o->m_f1.SetVal(1e6);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(4 * tau)) << calc.GetError();
    EXPECT_EQ(o->state, 1);
    EXPECT_EQ(p->V(p->points.size() - 1), 15.0);
    // The finite gain scales both the final value and the time constant by K / (1 + K), because 1
    // + 1/K is 1/k.
    const double k = 1e5 / (1 + 1e5);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        const double free = 20 * k * (1 - std::exp(-t / (tau * k)));
        // Close to the limit the moment of switching decides the value, so the free exponential is
        // compared only below 14.9 V.
        if (free < 14.9) {
            EXPECT_NEAR(p->V(i), free, 2e-3) << t;
        }
        // At 15 V the free output still rises by 5 V per tau. One step of tau / 100 can therefore
        // overshoot by 0.05 V before the limit takes hold.
        EXPECT_LE(p->V(i), 15.0 + 0.05) << t;
    }
}

TEST_F(AmpRun, FullyDifferentialOutputsSitAroundTheCommonModePin) {
    // K = 2, 1 V across the inputs, 2.5 V at the common-mode pin.
    Add<CTestV>("V1", 0, 1, 1.0);
    Add<CTestV>("V2", 0, 4, 2.5);
    CElemO* o = Amp("O_FD", {1, 5, 0, 3, 4}, MODEL_LINEAR);
    o->m_gain.SetVal(2);
    AddR("RL", 3, 5, 1e3);
    CTestProbe* inverted = Add<CTestProbe>("M2", 5);
    CTestProbe* p = nullptr;
    ASSERT_TRUE(OperatingPoint(p, 3)) << calc.GetError();
    // Each output moves by half of the amplified difference: 2.5 V plus and minus 2 * 1 V / 2.
    EXPECT_NEAR(p->V(0), 3.5, 1e-12);
    EXPECT_NEAR(inverted->V(0), 1.5, 1e-12);
}

TEST_F(AmpRun, ReferenceOutputAddsTheReferenceVoltage) {
    Add<CTestV>("V1", 0, 1, 0.7);
    Add<CTestV>("V2", 0, 2, 0.2);
    Add<CTestV>("V3", 0, 4, 1.5);
    // The pins are + input, output, - input and reference. The gain applies to 0.7 - 0.2 = 0.5 V
    // only, and the 1.5 V of the reference is added unscaled.
    CElemO* o = Amp("O_REF", {1, 3, 2, 4}, MODEL_LINEAR);
    o->m_gain.SetVal(1);
    AddR("RL", 3, 0, 1e3);
    CTestProbe* p = nullptr;
    ASSERT_TRUE(OperatingPoint(p, 3)) << calc.GetError();
    EXPECT_NEAR(p->V(0), 1.5 + 0.5, 1e-12);
}

TEST_F(AmpRun, CurrentInputGivesTheTransresistanceForEveryModel) {
    // 1 mA into pin 0 and out of pin 2, K = 1000 V/A: 1 V; the comparator's limit is its
    // output, so it stays out.
    for (int model : {MODEL_LINEAR, MODEL_OPAMP, MODEL_FUNCTION, MODEL_PWL}) {
        CDoc d;
        CTestI* src = AddCmp<CTestI>(*d.cmps, "I1", 2, 1, 1e-3);
        (void)src;
        auto o = MakeElem<CElemO>("O_CV", "A1");
        SetNodes(*o, {1, 3, 2});
        o->model = model;
        // The models take the factor from different members: Linear and OpAmp from m_gain,
        // Function from m_func and PWL from its table text. Setting all three lets one circuit
        // serve the whole loop. A single number in the table is one gain with no breakpoint.
        o->m_gain.SetVal(1000);
        o->m_func = "1000*x";
        o->pwl.m_text = "1000";
        d.cmps->list.push_back(std::move(o));
        // The 1 mA circulates through the source and the amplifier's input pins. R0 carries none
        // of it and only ties that loop to ground.
        AddCmp<CTestR>(*d.cmps, "R0", 2, 0, 1.0);
        AddCmp<CTestR>(*d.cmps, "RL", 3, 0, 1e3);
        CTestProbe* p = AddCmp<CTestProbe>(*d.cmps, "M1", 3);
        d.step = 1e-6;
        ASSERT_TRUE(d.calc->sim_start()) << model;
        ASSERT_TRUE(kx9test::RunTo(*d.calc, 3e-6)) << d.calc->GetError();
        // The Function model's first point is its initial output.
        EXPECT_NEAR(p->V(p->points.size() - 1), 1.0, 1e-9) << model;
    }
}

TEST_F(AmpRun, ComparatorSwitchesAtTheEdgesOfItsHysteresisBand) {
    // 1 V sine at 1 kHz into a comparator of 0.1 V hysteresis: high above +0.05 V on the
    // rising side, low below -0.05 V on the falling side.
    doc.step = 1e-6;
    SetCustomSteps(doc, 1e-3, 0.1);
    Add<CTestSine>("V1", 0, 1, 1.0, 1e3);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_COMPARATOR);
    o->m_hi.SetVal(5);
    o->m_lo.SetVal(0);
    AddR("RL", 2, 0, 1e3);
    CTestProbe* in = Add<CTestProbe>("M0", 1);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(1.2e-3)) << calc.GetError();
    // The sine passes 0.05 V about 7.96 us after its zero crossing. Half a period later the same
    // offset takes it through -0.05 V, which gives t_down.
    const double t_up = std::asin(0.05) / (2 * kPi * 1e3);
    const double t_down = 0.5e-3 + t_up;
    int ups = 0, downs = 0;
    for (std::size_t i = 1; i < p->points.size(); ++i) {
        if (p->V(i) == 5.0 && p->V(i - 1) == 0.0) {
            ++ups;
            // Rising edges repeat with the 1 ms period, so fmod folds both onto the same expected
            // time.
            EXPECT_NEAR(std::fmod(p->points[i].t, 1e-3), t_up, 2e-6);
        }
        if (p->V(i) == 0.0 && p->V(i - 1) == 5.0) {
            ++downs;
            EXPECT_NEAR(p->points[i].t, t_down, 2e-6);
        }
        // Inside the band the output keeps its side.
        if (std::fabs(in->V(i)) < 0.045) {
            EXPECT_EQ(p->V(i), p->V(i - 1)) << p->points[i].t;
        }
    }
    // The run of 1.2 ms covers the rise near 8 us, the fall near 508 us and the next rise near
    // 1008 us.
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(downs, 1);
}

TEST_F(AmpRun, ComparatorDelayShiftsTheEdgeAndSwallowsShortPulses) {
    // Steps of the input at 2 us (to 1 V) and, for the short pulse, back at 2.5 us.
    for (bool short_pulse : {false, true}) {
        CDoc d;
        d.step = 1e-8;
        AddCmp<CTestStepV>(*d.cmps, "V1", 0, 1, 0.0, 1.0, 2e-6);
        // V2 in series pulls net 3 back to 0 V at 2.5 us. The pulse there lasts 0.5 us, less than
        // the delay of 1 us, so the output must never change.
        if (short_pulse) AddCmp<CTestStepV>(*d.cmps, "V2", 1, 3, 0.0, -1.0, 2.5e-6);
        auto o = MakeElem<CElemO>("O_O", "A1");
        SetNodes(*o, {short_pulse ? 3 : 1, 2});
        o->model = MODEL_COMPARATOR;
        o->m_delay.SetVal(1e-6);
        o->m_hi.SetVal(1);
        o->m_lo.SetVal(0);
        // The list takes over the element two lines down, so a plain pointer is kept for reading
        // its state after the run.
        CElemO* cmp = o.get();
        d.cmps->list.push_back(std::move(o));
        AddCmp<CTestR>(*d.cmps, "RL", 2, 0, 1e3);
        CTestProbe* p = AddCmp<CTestProbe>(*d.cmps, "M1", 2);
        ASSERT_TRUE(d.calc->sim_start());
        ASSERT_TRUE(kx9test::RunTo(*d.calc, 5e-6)) << d.calc->GetError();
        for (std::size_t i = 0; i < p->points.size(); ++i) {
            const double t = p->points[i].t;
            // The change is found at the first point past the input's step, within a step.
            if (t >= 3e-6 && t <= 3e-6 + d.step) continue;
            // Without the short pulse the step at 2 us appears at the output 1 us later, at 3 us.
            const bool high = !short_pulse && t > 3e-6;
            EXPECT_EQ(p->V(i), high ? 1.0 : 0.0) << short_pulse << " " << t;
        }
        EXPECT_EQ(cmp->state, short_pulse ? 0 : 1);
    }
}

TEST_F(AmpRun, FunctionModelFollowsItsExpression) {
    doc.step = 1e-3;
    Add<CTestV>("V1", 0, 1, 0.5);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_FUNCTION);
    // x stands for the amplifier's input and t for the time, so the constant part is 3 * 0.5 V =
    // 1.5 V.
    o->m_func = "3*x+t";
    AddR("RL", 2, 0, 1e3);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(10e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), 5u);
    // The output of a step is the expression at the step's start.
    for (std::size_t i = 1; i < p->points.size(); ++i)
        EXPECT_NEAR(p->V(i), 1.5 + p->points[i - 1].t, 1e-12) << p->points[i].t;
}

TEST_F(AmpRun, FunctionWithAnUnknownNameStopsTheRunWithTheEvaluatorsText) {
    doc.step = 1e-3;
    Add<CTestV>("V1", 0, 1, 0.5);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_FUNCTION);
    o->m_func = "x*nosuchname";
    AddR("RL", 2, 0, 1e3);
    // The unknown name doesn't prevent the start; it is reported once the run evaluates the
    // expression.
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(10e-3));
    EXPECT_EQ(calc.GetError().rfind("A1 : ", 0), 0u) << calc.GetError();
    // "A1 : " and a line end make up six characters, so a longer text must hold a message from the
    // evaluator.
    EXPECT_GT(calc.GetError().size(), 6u);
}

TEST_F(AmpRun, GainBlockTakesTheSegmentItsControlSelects) {
    // Gain 1 below 0 V of control and 10 above; the control steps to 1 V at 1 ms.
    doc.step = 1e-4;
    Add<CTestV>("V1", 0, 1, 0.2);
    Add<CTestStepV>("V2", 0, 3, -1.0, 1.0, 1e-3);
    CElemO* o = Amp("O_VCG", {1, 2, 0, 3}, MODEL_PWL);
    // Gains and breakpoints alternate: 1 up to 0 V of control, then 10. The input of 0.2 V gives
    // 0.2 V at first and 2 V after the control's step.
    o->pwl.m_text = "1, 0, 10";
    AddR("RL", 2, 0, 1e3);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(2e-3)) << calc.GetError();
    EXPECT_NEAR(p->V(0), 0.2, 1e-12);
    EXPECT_NEAR(p->V(p->points.size() - 1), 2.0, 1e-12);
}

TEST_F(AmpRun, TwoOutputsOnOneNodeAreAShortCircuit) {
    Add<CTestV>("V1", 0, 1, 0.5);
    Amp("O_O", {1, 2}, MODEL_LINEAR);
    CElemO* o = AddElem<CElemO>("O_O", "A2", {1, 2});
    o->model = MODEL_LINEAR;
    ASSERT_TRUE(calc.sim_start());
    // Both outputs ask for the same 0.5 V, yet the run must fail: two ideal sources in parallel
    // leave the split of their currents undetermined. The fault shows up when solving, not in
    // sim_start.
    EXPECT_FALSE(RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("Short circuit: "), AnsiString::npos) << calc.GetError();
}

TEST_F(AmpRun, LinearIntegratorACGainAndPhase) {
    // Linear with K infinite and f1 = 1 kHz is tau dy/dt = x: |H| = f1 / f, phase -90 degrees.
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 0.0);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_LINEAR);
    o->m_gain.SetVal(kInf);
    o->m_f1.SetVal(1e3);
    AddR("RL", 2, 0, 1e3);
    ASSERT_TRUE(StartAC()) << calc.GetError();
    for (double f : {100.0, 1e3, 1e4}) {
        const std::complex<double> h = ACValue(f, v1->first_extra, 2);
        // The expected gains are 10, 1 and 0.1, so the tolerance is made relative to each of them.
        EXPECT_NEAR(std::abs(h), 1e3 / f, 1e-6 * 1e3 / f) << f;
        EXPECT_NEAR(std::arg(h) * 180 / kPi, -90.0, 1e-6) << f;
    }
}

TEST_F(AmpRun, FunctionModelIsLinearisedForTheAC) {
    CTestV* v1 = Add<CTestV>("V1", 0, 1, 2.0);
    CElemO* o = Amp("O_O", {1, 2}, MODEL_FUNCTION);
    o->m_func = "x*x";
    AddR("RL", 2, 0, 1e3);
    ASSERT_TRUE(StartAC()) << calc.GetError();
    // The slope of x*x is 2x, taken at the 2 V operating point, hence 4. It has no frequency
    // dependence, so the AC value is real.
    EXPECT_NEAR(o->m_slope, 4.0, 1e-9);
    const std::complex<double> h = ACValue(1e3, v1->first_extra, 2);
    EXPECT_NEAR(h.real(), 4.0, 1e-9);
    EXPECT_NEAR(h.imag(), 0.0, 1e-12);
}

} // namespace

} // namespace elem_o_test
