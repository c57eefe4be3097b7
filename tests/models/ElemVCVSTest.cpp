// The controlled sources: tables, document form, checks, stamps against hand values, the
// Function lag, the oscillator, the one-shot and the pulse-width modulator, alone and in
// stored circuits.

#include "models/ElemVCVS.h"

#include "ElemTestSupport.h"
#include "models/ElemV.h"
#include "support/DocRunner.h"
#include "support/XmlText.h"
#include "values/Compare.h"
#include "values/NumText.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace elem_vcvs_test {

namespace {

using namespace kx9test;

constexpr double kVcvsInf = std::numeric_limits<double>::infinity();
constexpr double kVcvsPi = 3.14159265358979323846;

TEST(ElemVCVS, TypesStandInTheRegistry) {
    const struct {
        const char* code;
        std::int32_t id, help, extra;
        const char* display;
        const char* value_model;
        const char* oscillator;
    } rows[] = {
        {"V_VCVS", 71, 10660, 1, "Voltage controlled\nvoltage source", "V", "VCO"},
        {"V_CCVS", 72, 10670, 2, "Current controlled\nvoltage source", "V", "CCO"},
        {"I_VCCS", 33, 10310, 1, "Voltage controlled\ncurrent source", "I", "VCO"},
        {"I_CCCS", 34, 10320, 2, "Current controlled\ncurrent source", "I", "CCO"},
    };
    for (int i = 0; i < 4; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemVCVS::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, 4);
        EXPECT_EQ(row->help_id, rows[i].help);
        EXPECT_STREQ(row->display_name, rows[i].display);
        EXPECT_EQ(row->label_points[3].name, (TPoint{40, 58}));
        const char* names[] = {"Linear",           "V",        "Function", "PWL",
                               rows[i].oscillator, "One-shot", "PWM",      "SubCir"};
        names[1] = rows[i].value_model;
        const std::int32_t ids[] = {MODEL_LINEAR, MODEL_V,        MODEL_FUNCTION, MODEL_PWL,
                                    MODEL_VCO,    MODEL_ONE_SHOT, MODEL_PWM,      MODEL_SUBCIR};
        for (int m = 0; m < 8; ++m) {
            const SElemModel& model = row->models[m];
            ASSERT_NE(model.name, nullptr);
            EXPECT_STREQ(model.name, names[m]);
            EXPECT_EQ(model.id, ids[m]);
            EXPECT_EQ(model.extra, ids[m] == MODEL_SUBCIR ? 0 : rows[i].extra) << names[m];
            EXPECT_EQ(model.flags & TRACE_FLAG_AC_SOURCE, 0) << names[m];
            EXPECT_EQ((model.flags & TRACE_FLAG_STATE) != 0, ids[m] == MODEL_PWL) << names[m];
        }
        EXPECT_EQ(row->models[8].name, nullptr);
        EXPECT_EQ(row->models[5].main_value, 2);
    }
    // The control pins change sides in the second view.
    EXPECT_EQ(CElemVCVS::view_vc[1].pins[2].position, (TPoint{0, 1}));
    EXPECT_EQ(CElemVCVS::view_cc[0].pins[2].position, (TPoint{2, 1}));
    EXPECT_EQ(CElemVCVS::view_cc[1].picture, CElemVCVS::pict_cc2);
}

TEST(ElemVCVS, DefaultsAndPWLLabels) {
    auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
    EXPECT_EQ(e->model, MODEL_LINEAR);
    EXPECT_EQ(e->m_k.value, 1.0);
    EXPECT_EQ(e->m_function, "x");
    EXPECT_EQ(e->m_v1.value, 10.0);
    EXPECT_EQ(e->m_width.value, 0.1);
    EXPECT_STREQ(e->m_wave.Text(), "Sin");
    EXPECT_EQ(e->GetCmpPinType(3), 1);
    auto f = MakeElem<CElemVCVS>("I_CCCS", "F1");
    EXPECT_EQ(f->pwl.m_slope_label, "K (A/A)");
    EXPECT_EQ(f->pwl.m_function_title, "I(I)");
    auto h = MakeElem<CElemVCVS>("V_CCVS", "H1");
    EXPECT_EQ(h->pwl.m_arg_label, "A");
    EXPECT_EQ(h->pwl.m_table_title, "K(I)");
}

TEST(ElemVCVS, ParameterTablesBindTheirValues) {
    struct Row {
        const char* code;
        std::int32_t model;
        std::vector<const char*> names;
        std::vector<const char*> units;
    };
    const Row rows[] = {
        {"V_CCVS", MODEL_LINEAR, {"K"}, {"V/A"}},
        {"I_VCCS", MODEL_LINEAR, {"K"}, {"A/V"}},
        {"I_CCCS", MODEL_V, {"I"}, {"A"}},
        {"V_VCVS", MODEL_FUNCTION, {"f", "IC"}, {"V", "V"}},
        {"I_VCCS", MODEL_VCO, {"I1", "I0", "dFdV", "Type", "Phase"}, {"A", "A", "Hz/V", "", "deg"}},
        {"V_CCVS", MODEL_VCO, {"V1", "V0", "dFdI", "Type", "Phase"}, {"V", "V", "Hz/A", "", "deg"}},
        {"I_CCCS", MODEL_ONE_SHOT, {"I1", "I0", "Width", "Threshold"}, {"A", "A", "s", "A"}},
        {"V_VCVS", MODEL_PWM, {"V1", "V0", "F", "Vmax", "Phase"}, {"V", "V", "Hz", "V", "deg"}},
        {"I_CCCS", MODEL_PWM, {"I1", "I0", "F", "Imax", "Phase"}, {"A", "A", "Hz", "A", "deg"}},
        {"I_VCCS", MODEL_PWL, {"pwl"}, {""}},
    };
    CParamBinding binding;
    for (const Row& r : rows) {
        auto e = MakeElem<CElemVCVS>(r.code, "E1");
        e->model = r.model;
        const std::map<std::string, const void*> fields = {{"K", &e->m_k},
                                                           {"V", &e->m_v},
                                                           {"I", &e->m_v},
                                                           {"f", &e->m_function},
                                                           {"IC", &e->m_ic},
                                                           {"V1", &e->m_v1},
                                                           {"I1", &e->m_v1},
                                                           {"V0", &e->m_v0},
                                                           {"I0", &e->m_v0},
                                                           {"dFdV", &e->m_sensitivity},
                                                           {"dFdI", &e->m_sensitivity},
                                                           {"Type", &e->m_wave},
                                                           {"Phase", &e->m_phase},
                                                           {"Width", &e->m_width},
                                                           {"Threshold", &e->m_threshold},
                                                           {"F", &e->m_frequency},
                                                           {"Vmax", &e->m_max},
                                                           {"Imax", &e->m_max},
                                                           {"pwl", &e->pwl}};
        CParam* p = e->GetParams();
        ASSERT_NE(p, nullptr) << r.code;
        for (std::size_t k = 0; k < r.names.size(); ++k) {
            ASSERT_NE(p[k].name, nullptr) << r.code << " " << r.names[k];
            EXPECT_STREQ(p[k].name, r.names[k]) << r.code;
            EXPECT_EQ(std::string(p[k].unit ? p[k].unit : ""), r.units[k]) << r.names[k];
            EXPECT_EQ(p[k].value, fields.at(r.names[k])) << r.code << " " << r.names[k];
        }
        EXPECT_EQ(p[r.names.size()].name, nullptr) << r.code;
    }
    auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
    e->model = MODEL_VCO;
    e->m_wave.index = 2;
    EXPECT_EQ(e->GetParams()[3].GetText(), "Triangle");
    EXPECT_EQ(e->GetParams()[3].kind, CParam::kChoice);
}

TEST(ElemVCVS, EveryAttributeIsWrittenAndReadBack) {
    auto e = MakeElem<CElemVCVS>("I_CCCS", "F1");
    e->model = MODEL_PWM;
    e->m_k.SetVal(kVcvsInf);
    e->m_function = "2*x + sin(t)";
    e->m_v.SetVal(-3);
    e->m_v0.SetVal(0.5);
    e->m_v1.text = "=amp";
    e->m_sensitivity.SetVal(250);
    e->m_wave.index = 3;
    e->m_threshold.SetVal(1.5e-3);
    e->m_width.SetVal(2e-6);
    e->m_max.SetVal(4);
    e->m_frequency.SetVal(20e3);
    e->m_phase.SetVal(45);
    e->m_ic.SetVal(7);
    CXMLNode node("Cmp");
    ASSERT_TRUE(e->SerializeCmp(&node, false, true));
    const std::string text = OneLine(node);
    for (const char* part :
         {R"( k="inf")", R"( f=")", R"( v="-3")", R"( v0="500e-3")", R"( v1_str="%3damp")",
          R"( dfdv="250")", R"( vcotype="3")", R"( thr="1.5e-3")", R"( width="2e-6")",
          R"( max="4")", R"( fpwm="20e+3")", R"( phase="45")", R"( ic="7")"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    auto tree = ParseTree(text);
    auto back = MakeElem<CElemVCVS>("I_CCCS", "");
    ASSERT_TRUE(back->SerializeCmp(tree.get(), false, true));
    EXPECT_EQ(back->model, MODEL_PWM);
    EXPECT_EQ(back->m_function, e->m_function);
    EXPECT_EQ(back->m_wave.index, 3);
    EXPECT_EQ(back->m_k.value, kVcvsInf);
    EXPECT_EQ(back->m_ic.value, 7.0);
    CXMLNode again("Cmp");
    ASSERT_TRUE(back->SerializeCmp(&again, false, true));
    EXPECT_EQ(OneLine(again), text);
    // Without the IC argument the IC is neither written nor read.
    CXMLNode plain("Cmp");
    ASSERT_TRUE(e->SerializeCmp(&plain, false, false));
    EXPECT_EQ(OneLine(plain).find(" ic="), std::string::npos);
    auto tree_ic = ParseTree(text);
    auto kept = MakeElem<CElemVCVS>("I_CCCS", "");
    ASSERT_TRUE(kept->SerializeCmp(tree_ic.get(), false, false));
    EXPECT_EQ(kept->m_ic.value, 0.0);
    EXPECT_FALSE(e->SerializeCmp(nullptr, false, false));
}

TEST_F(ElemCalc, ControlledSourceChecksNameTheirParameters) {
    const struct {
        const char* code;
        std::int32_t model;
        void (*setup)(CElemVCVS&);
        const char* errors;
    } cases[] = {
        {"V_VCVS", MODEL_FUNCTION, [](CElemVCVS& c) { c.m_ic.invalid = true; },
         "X1 : IC : formula error\n"},
        {"I_VCCS", MODEL_FUNCTION, [](CElemVCVS& c) { c.m_ic.SetVal(kVcvsInf); },
         "X1 : IC = infinite\n"},
        {"I_VCCS", MODEL_V, [](CElemVCVS& c) { c.m_v.invalid = true; }, "X1 : I : formula error\n"},
        {"V_CCVS", MODEL_V, [](CElemVCVS& c) { c.m_v.SetVal(-kVcvsInf); }, "X1 : V = infinite\n"},
        {"V_VCVS", MODEL_LINEAR, [](CElemVCVS& c) { c.m_k.invalid = true; },
         "X1 : K : formula error\n"},
        {"I_CCCS", MODEL_LINEAR, [](CElemVCVS& c) { c.m_k.SetVal(kVcvsInf); }, ""},
        {"V_VCVS", MODEL_VCO,
         [](CElemVCVS& c) {
             c.m_v0.invalid = true;
             c.m_v1.SetVal(kVcvsInf);
             c.m_sensitivity.invalid = true;
             c.m_phase.SetVal(kVcvsInf);
         },
         "X1 : V0 : formula error\nX1 : V1 = infinite\nX1 : dFdV : formula error\n"
         "X1 : Phase = infinite\n"},
        {"I_CCCS", MODEL_VCO,
         [](CElemVCVS& c) {
             c.m_v0.SetVal(kVcvsInf);
             c.m_v1.invalid = true;
             c.m_sensitivity.SetVal(kVcvsInf);
             c.m_phase.invalid = true;
         },
         "X1 : I0 = infinite\nX1 : I1 : formula error\nX1 : dFdI = infinite\n"
         "X1 : Phase : formula error\n"},
        {"V_VCVS", MODEL_PWM,
         [](CElemVCVS& c) {
             c.m_max.SetVal(0);
             c.m_frequency.invalid = true;
         },
         "X1 : Vmax <= 0\nX1 : F : formula error\n"},
        {"I_VCCS", MODEL_PWM,
         [](CElemVCVS& c) {
             c.m_max.invalid = true;
             c.m_frequency.SetVal(-1);
         },
         "X1 : Vmax : formula error\nX1 : F <= 0\n"},
        {"V_CCVS", MODEL_PWM,
         [](CElemVCVS& c) {
             c.m_max.SetVal(kVcvsInf);
             c.m_frequency.SetVal(kVcvsInf);
             c.m_v1.invalid = true;
         },
         "X1 : V1 : formula error\nX1 : Imax = infinite\nX1 : F = infinite\n"},
        {"I_CCCS", MODEL_PWM, [](CElemVCVS& c) { c.m_max.SetVal(-2); }, "X1 : Imax <= 0\n"},
        {"V_VCVS", MODEL_ONE_SHOT, [](CElemVCVS& c) { c.m_width.SetVal(-1); }, "X1 : Width < 0\n"},
        {"I_VCCS", MODEL_ONE_SHOT,
         [](CElemVCVS& c) {
             c.m_width.invalid = true;
             c.m_v0.SetVal(kVcvsInf);
         },
         "X1 : I0 = infinite\nX1 : Width : formula error\n"},
        {"V_VCVS", MODEL_ONE_SHOT, [](CElemVCVS& c) { c.m_width.SetVal(kVcvsInf); },
         "X1 : Width = infinite\n"},
        {"V_VCVS", MODEL_ONE_SHOT,
         [](CElemVCVS& c) {
             c.m_width.SetEmpty();
             c.m_threshold.invalid = true;
         },
         ""},
        {"V_VCVS", MODEL_PWL, [](CElemVCVS& c) { c.m_k.invalid = true; }, ""},
    };
    for (const auto& c : cases) {
        calc.ClearError();
        auto cmp = MakeElem<CElemVCVS>(c.code, "X1");
        cmp->model = c.model;
        c.setup(*cmp);
        EXPECT_EQ(cmp->CheckParams(&calc), *c.errors == 0) << c.code << " " << c.errors;
        EXPECT_EQ(calc.GetError(), c.errors) << c.code;
    }
}

// Hand values of the four linear sources and the two ideal amplifiers, from 1 V at net 1.
TEST(ControlledSourceDocument, LinearGainsGiveTheirHandValues) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/ControlledDC.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    ASSERT_FALSE(r.rows.empty());
    const struct {
        const char* trace;
        double value;
    } expected[] = {
        {"V(E1)", 2.0},   // K = 2 V/V on 1 V across pins 3 (+) and 2
        {"I(E1)", 2e-3},  // into 1 k, leaving the source at pin 1
        {"V(G1)", 1.0},   // 1 mA/V x 1 V into 1 k
        {"V(F1)", 3.0},   // 3 A/A x 1 mA into 1 k
        {"V(H1)", 0.5},   // 1 kV/A x 0.5 mA
        {"V(E2)", 4.0},   // ideal amplifier, gain 1 + 3k / 1k
        {"I(F2)", -1e-3}, // ideal current amplifier: the control current is 0
        {"V(R10)", -1.0}, // so its control node sits at 0 V
    };
    for (const auto& e : expected) {
        const int column = r.Column(e.trace);
        ASSERT_GT(column, 0) << e.trace;
        for (const std::vector<double>& row : r.rows) {
            if (std::isnan(row[column])) continue;
            EXPECT_NEAR(row[column], e.value, 1e-12 + 1e-12 * std::fabs(e.value))
                << e.trace << " at " << row[0];
        }
    }
}

// f = 2 x on a control ramp of 1000 V/s: each point holds twice the control of the point
// before it; the first holds the IC.
TEST(ControlledSourceDocument, FunctionLagsOneStep) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/VcvsFunctionLag.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    const int in = r.Column("V(V1)");
    const int out = r.Column("V(E1)");
    ASSERT_GT(in, 0);
    ASSERT_GT(out, 0);
    ASSERT_GT(r.rows.size(), 50u);
    EXPECT_EQ(r.rows[0][0], 0.0);
    EXPECT_EQ(r.rows[0][out], -1.0);
    for (std::size_t i = 1; i < r.rows.size(); ++i) {
        const double t_before = r.rows[i - 1][0];
        EXPECT_NEAR(r.rows[i][out], 2 * 1000 * t_before, 1e-9) << r.rows[i][0];
        EXPECT_NEAR(r.rows[i][in], 1000 * r.rows[i][0], 1e-9);
    }
}

// The same function in AC is its slope: exactly twice the input.
TEST_F(ElemRun, FunctionSourceIsItsSlopeInAC) {
    CElemV* v = AddElem<CElemV>("V_V", "V1", {0, 1});
    v->model = MODEL_SIN;
    AddR("R1", 1, 0, 1000);
    CElemVCVS* e = AddElem<CElemVCVS>("V_VCVS", "E1", {0, 2, 0, 1});
    e->model = MODEL_FUNCTION;
    e->m_function = "2*x + x*x";
    AddR("R2", 2, 3, 1000);
    AddC("C2", 3, 0, 1e-6);
    ASSERT_NO_FATAL_FAILURE(PrepareAC());
    // The operating point has x = 0: the slope of 2 x + x^2 there is 2.
    EXPECT_NEAR(e->m_slope, 2.0, 1e-9);
    for (double f : {10.0, 159.0, 1e4}) {
        ASSERT_TRUE(calc.CalcFreq(f, v->first_extra)) << calc.GetError();
        EXPECT_NEAR(calc.y[2], 2.0, 1e-12) << f;
        EXPECT_NEAR(calc.y_imag[2], 0.0, 1e-12) << f;
        const std::complex<double> at_c(calc.y[3], calc.y_imag[3]);
        const std::complex<double> exact = 2.0 / std::complex<double>(1, 2 * kVcvsPi * f * 1e-3);
        EXPECT_NEAR(std::abs(at_c - exact), 0.0, 1e-9) << f;
    }
}

TEST_F(ElemRun, FunctionErrorStopsTheRunWithTheEvaluatorsText) {
    doc.step = 1e-4;
    AddElem<CElemV>("V_V", "V1", {0, 1})->m_v.SetVal(1);
    AddR("R1", 1, 0, 1000);
    CElemVCVS* e = AddElem<CElemVCVS>("V_VCVS", "E1", {0, 2, 0, 1});
    e->model = MODEL_FUNCTION;
    e->m_function = "x + nosuchname";
    AddR("R2", 2, 0, 1000);
    EXPECT_FALSE(calc.sim_start() && RunTo(1e-3));
    EXPECT_EQ(calc.GetError().find("E1 : "), 0u) << calc.GetError();
}

// Square at 1 Hz/V on 1000 V: level 0 in the first half of each 1 ms cycle, level 1 in the
// second; the sawtooth at 2 Hz/V runs from 0 to 1 mA twice as often.
TEST(ControlledSourceDocument, OscillatorFollowsItsFrequencyPerVolt) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/VcoTwoWaves.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    const int square = r.Column("V(E1)");
    const int saw = r.Column("V(G1)");
    ASSERT_GT(square, 0);
    ASSERT_GT(saw, 0);
    ASSERT_GT(r.rows.size(), 200u);
    int highs = 0;
    int checked = 0;
    int ramp_points = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        const double w1 = std::fmod(t * 1000, 1.0);
        if (!std::isnan(row[square]) && std::fabs(w1 - 0.5) > 1e-6 && w1 > 1e-6 && w1 < 1 - 1e-6) {
            EXPECT_EQ(row[square], w1 >= 0.5 ? 10.0 : 0.0) << t;
            highs += w1 >= 0.5;
            ++checked;
        }
        const double w2 = std::fmod(t * 2000, 1.0);
        if (!std::isnan(row[saw]) && w2 > 1e-6 && w2 < 1 - 1e-6) {
            // 1 mA into 1 k at the top of the ramp.
            EXPECT_NEAR(row[saw], w2, 1e-6) << t;
            ++ramp_points;
        }
    }
    // The square is stored where it changes: its first point after each of the six edges.
    EXPECT_GE(checked, 5);
    EXPECT_GE(highs, 3);
    EXPECT_GT(ramp_points, 200);
}

// The sine's phase stays exact after many cycles: 10^6 Hz for 1 s gives its zero crossing.
TEST_F(ElemCalc, OscillatorSineStaysOnPhaseOverManyCycles) {
    auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
    e->model = MODEL_VCO;
    e->m_v1.SetVal(1);
    e->m_sensitivity.SetVal(1e6);
    SetNodes(*e, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    e->first_extra = 3;
    calc.x[2] = 1.0;
    ASSERT_TRUE(e->CalcFunc(&calc, CALC_INIT, 0));
    const struct {
        double t, value;
    } points[] = {{0.25e-6, 1.0}, {0.5e-6, 0.0}, {0.75e-6, -1.0},
                  {0.5, 0.0},     {1.0, 0.0},    {1.0 + 0.25e-6, 1.0}};
    for (const auto& p : points) {
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_SOURCES, p.t));
        EXPECT_NEAR(-calc.y[3], p.value, 1e-6) << p.t;
    }
    EXPECT_NEAR(e->m_phase_acc, 1e6 + 0.25, 1e-6);
}

// A negative control runs the phase backwards; the waves stay between their levels.
TEST_F(ElemCalc, OscillatorRunningBackwardsStaysBetweenItsLevels) {
    auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
    e->model = MODEL_VCO;
    e->m_v0.SetVal(1);
    e->m_v1.SetVal(3);
    e->m_sensitivity.SetVal(1e3);
    SetNodes(*e, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    e->first_extra = 3;
    calc.x[2] = -1.0;
    const struct {
        int wave;
        double t, value;
    } points[] = {
        {3, 0.25e-3, 1 + 0.75 * 2}, // sawtooth at w = 0.75
        {2, 0.25e-3, 1 + 0.5 * 2},  // triangle at w = 0.75
        {1, 0.25e-3, 3},            // square in its second half
        {1, 0.75e-3, 1},
    };
    for (const auto& p : points) {
        e->m_wave.index = p.wave;
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_INIT, 0));
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_SOURCES, p.t));
        EXPECT_NEAR(-calc.y[3], p.value, 1e-9) << p.wave << " " << p.t;
    }
    // A waveform index outside the list sets nothing but keeps the time.
    e->m_wave.index = 7;
    calc.y[3] = 0.5;
    ASSERT_TRUE(e->CalcFunc(&calc, CALC_SOURCES, 1e-3));
    EXPECT_EQ(calc.y[3], 0.5);
    EXPECT_EQ(e->m_last_t, 1e-3);
}

// One period of the modulator driven like the step control: t starts at each proposed event.
struct VcvsPwmCase {
    double control, phase;
    std::vector<double> events;    // the next events, one per call, from t = 0
    std::vector<int> levels;       // the output flag after each call
    std::vector<double> max_steps; // the maximum step asked after each call (0: unchanged)
};

TEST_F(ElemCalc, PulseWidthModulatorSwitchesAtItsDutyWithItsStepLimits) {
    const VcvsPwmCase cases[] = {
        // c = 0.25 of 1 V at 1 kHz: high 0.25 ms, low 0.75 ms.
        {0.25,
         0,
         {0.25e-3, 1e-3, 1.25e-3, 2e-3},
         {1, 0, 1, 0},
         {62.5e-6, 187.5e-6, 62.5e-6, 187.5e-6}},
        // c = 2 V: high for the whole period, never low.
        {2.0, 0, {1e-3, 2e-3, 3e-3}, {1, 1, 1}, {0.25e-3, 0.25e-3, 0.25e-3}},
        // c <= 0: never high.
        {-0.5, 0, {1e-3, 2e-3}, {0, 0}, {0.25e-3, 0.25e-3}},
        {0.0, 0, {1e-3, 2e-3}, {0, 0}, {0.25e-3, 0.25e-3}},
        // Phase 90: the first period starts a quarter period late.
        {0.5, 90, {0.25e-3, 0.75e-3, 1.25e-3}, {0, 1, 0}, {0, 0.125e-3, 0.125e-3}},
    };
    for (const VcvsPwmCase& c : cases) {
        auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
        e->model = MODEL_PWM;
        e->m_frequency.SetVal(1e3);
        e->m_phase.SetVal(c.phase);
        SetNodes(*e, {0, 1, 0, 2});
        ASSERT_TRUE(calc.AllocMatr(4, 4));
        e->first_extra = 3;
        calc.x[2] = c.control;
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_INIT, 0));
        EXPECT_EQ(e->state, 0);
        double t = 0;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            double next = std::numeric_limits<double>::quiet_NaN();
            double max_step = 0;
            double cap = 0;
            e->CalcNewStep(&calc, t, next, max_step, cap);
            EXPECT_NEAR(next, c.events[i], 1e-15) << c.control << " call " << i;
            EXPECT_EQ(e->state, c.levels[i]) << c.control << " call " << i;
            EXPECT_NEAR(max_step, c.max_steps[i], 1e-15) << c.control << " call " << i;
            t = next;
        }
    }
}

TEST_F(ElemCalc, PulseWidthModulatorStampsItsLevel) {
    auto e = MakeElem<CElemVCVS>("I_VCCS", "G1");
    e->model = MODEL_PWM;
    e->m_v0.SetVal(-2e-3);
    e->m_v1.SetVal(5e-3);
    SetNodes(*e, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    e->first_extra = 3;
    for (int level : {0, 1}) {
        calc.ZeroMatr();
        e->state = level;
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_STAMP, 0));
        EXPECT_EQ(calc.signal_row[3], 1);
        EXPECT_EQ(-calc.u[3], level ? 5e-3 : -2e-3);
    }
}

// The stored modulator at a quarter duty: every edge is a point, the steps keep to a quarter
// of the part they are in.
TEST(ControlledSourceDocument, PulseWidthModulatorInACircuit) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/PwmQuarterDuty.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    const int out = r.Column("V(E1)");
    ASSERT_GT(out, 0);
    ASSERT_GT(r.rows.size(), 20u);
    int edges = 0;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const double t = r.rows[i][0];
        const double w = std::fmod(t * 1000 + 1e-9, 1.0) - 1e-9;
        if (std::fabs(w) < 1e-9 || std::fabs(w - 0.25) < 1e-9) ++edges;
        if (i > 0) {
            const double h = t - r.rows[i - 1][0];
            const double w_mid = std::fmod((t - h / 2) * 1000, 1.0);
            EXPECT_LE(h, (w_mid < 0.25 ? 62.5e-6 : 187.5e-6) * (1 + 1e-9)) << t;
        }
        if (std::isnan(r.rows[i][out]) || i == 0) continue;
        // The level over the step that ends at t.
        const double w_before = std::fmod((t - 1e-9) * 1000, 1.0);
        EXPECT_EQ(r.rows[i][out], w_before < 0.25 ? 10.0 : 0.0) << t;
    }
    EXPECT_GE(edges, 6);
}

// The one-shot fires on the rising control, holds level 1 for its width and ends at a located
// event; a rising control restarts it.
TEST_F(ElemCalc, OneShotFiresOnTheRisingControl) {
    auto e = MakeElem<CElemVCVS>("V_CCVS", "H1");
    e->model = MODEL_ONE_SHOT;
    e->m_threshold.SetVal(1e-3);
    e->m_width.SetVal(2e-3);
    SetNodes(*e, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(5, 5));
    e->first_extra = 3;
    ASSERT_TRUE(e->CalcFunc(&calc, CALC_INIT, 0));
    bool changed = false;
    calc.x[4] = 0.5e-3;
    ASSERT_TRUE(e->CheckZone(&calc, false, changed));
    EXPECT_FALSE(changed);
    calc.x[4] = 2e-3;
    calc.t = 1e-3;
    ASSERT_TRUE(e->CheckZone(&calc, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(e->state, 0);
    ASSERT_TRUE(e->CheckZone(&calc, true, changed));
    EXPECT_EQ(e->state, 1);
    EXPECT_EQ(e->state_aux, 1);
    double next = 1;
    double max_step = 0;
    double cap = 0;
    e->CalcNewStep(&calc, 1e-3, next, max_step, cap);
    EXPECT_EQ(next, 3e-3);
    EXPECT_EQ(max_step, 0.5e-3);
    // Falling below and rising again restarts the pulse from there.
    calc.x[4] = 0;
    changed = false;
    ASSERT_TRUE(e->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(e->state_aux, 0);
    calc.x[4] = 5e-3;
    calc.t = 2e-3;
    ASSERT_TRUE(e->CheckZone(&calc, true, changed));
    next = 1;
    e->CalcNewStep(&calc, 2e-3, next, max_step, cap);
    EXPECT_EQ(next, 4e-3);
    e->CalcNewStep(&calc, 4e-3, next, max_step, cap);
    EXPECT_EQ(e->state, 0);
    // Operation 11 keeps the control level in step with the solution.
    calc.x[4] = 0;
    ASSERT_TRUE(e->CalcFunc(&calc, CALC_UPDATE_INPUTS, 4e-3));
    EXPECT_EQ(e->state_aux, 0);
}

// Slope 2 up to 1 V, 0.5 above, mirrored: 3 V gives 2 + 0.5 x 2 = 3 V, -3 V gives -3 V, and the
// segment follows the control from the first point on.
TEST_F(ElemRun, PiecewiseLinearTransferFollowsItsSegments) {
    doc.step = 1e-4;
    CElemV* v = AddElem<CElemV>("V_V", "V1", {0, 1});
    v->model = MODEL_PULSE;
    v->m_waveform.m_u0.SetVal(3);
    v->m_waveform.m_u1.SetVal(-3);
    v->m_waveform.m_p.SetVal(1e-3);
    v->m_waveform.m_w.SetVal(0.5e-3);
    v->m_waveform.m_d.SetVal(0.5e-3);
    AddR("R1", 1, 0, 1000);
    CElemVCVS* e = AddElem<CElemVCVS>("V_VCVS", "E1", {0, 2, 0, 1});
    e->model = MODEL_PWL;
    e->pwl.m_text = "2,1,0.5";
    AddR("R2", 2, 0, 1000);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start() && RunTo(2e-3)) << calc.GetError();
    ASSERT_GT(p->points.size(), 10u);
    for (std::size_t i = 0; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        const double w = std::fmod(t - 0.5e-3 + 1e-3, 1e-3);
        if (std::fabs(w) < 1e-9 || std::fabs(w - 0.5e-3) < 1e-9) continue;
        const bool high = t > 0.5e-3 && w < 0.5e-3;
        EXPECT_NEAR(p->V(i), high ? -3.0 : 3.0, 1e-9) << t;
    }
}

TEST_F(ElemCalc, StateAndInitialConditions) {
    auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
    EXPECT_EQ(e->GetState(), "");
    EXPECT_EQ(e->SaveIC(true), "");
    e->model = MODEL_FUNCTION;
    e->m_y = 1.25;
    EXPECT_EQ(e->SaveIC(false), "IC");
    EXPECT_EQ(e->SaveIC(true), "IC=1.25");
    EXPECT_EQ(e->m_ic.value, 1.25);
    e->model = MODEL_VCO;
    e->m_phase.SetVal(100);
    e->m_phase_acc = 2.75;
    EXPECT_EQ(e->SaveIC(false), "Phase");
    EXPECT_EQ(e->SaveIC(true), "Phase=10");
    EXPECT_NEAR(e->m_phase.value, 10.0, 1e-9);
}

// A modulator paused at t_s saves its train as a Phase: a new run from 0 starts its first
// period where the paused run would have started its next one, ph - t_s later.
TEST_F(ElemRun, PwmSaveICContinuesTheTrain) {
    doc.step = 1e-4;
    AddElem<CElemV>("V_V", "V1", {0, 1})->m_v.SetVal(0.25);
    AddR("R1", 1, 0, 1000);
    CElemVCVS* e = AddElem<CElemVCVS>("V_VCVS", "E1", {0, 2, 0, 1});
    e->model = MODEL_PWM;
    e->m_frequency.SetVal(1e3);
    AddR("R2", 2, 0, 1000);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start() && RunTo(1.6e-3)) << calc.GetError();
    calc.GetCurState();
    const double paused = calc.t;
    ASSERT_GE(paused, 1.6e-3);
    ASSERT_LT(paused, 2e-3);
    EXPECT_EQ(e->SaveIC(false), "Phase");
    const AnsiString saved = e->SaveIC(true);
    const double first = 2e-3 - paused;
    EXPECT_NEAR(e->m_phase.value, 360 * first * 1e3, 1e-6);
    EXPECT_EQ(saved, "Phase=" + sprintf3(e->m_phase.value, 12));
    p->points.clear();
    ASSERT_TRUE(calc.sim_start() && RunTo(1.5e-3)) << calc.GetError();
    int highs = 0;
    for (std::size_t i = 1; i < p->points.size(); ++i) {
        const double t = p->points[i].t;
        const double before = t - 1e-9;
        const bool high = before > first && std::fmod(before - first, 1e-3) < 0.25e-3;
        EXPECT_EQ(p->V(i), high ? 10.0 : 0.0) << t;
        highs += high;
    }
    EXPECT_GT(highs, 2);
}

// An output across one node with a value, or two grounded outputs on a net, stop the run with
// the names.
TEST_F(ElemRun, ControlledOutputFaultsNameTheSource) {
    doc.step = 1e-4;
    AddElem<CElemV>("V_V", "V1", {0, 1})->m_v.SetVal(1);
    CElemVCVS* e = AddElem<CElemVCVS>("V_VCVS", "E1", {2, 2, 0, 1});
    e->model = MODEL_V;
    e->m_v.SetVal(3);
    AddR("R2", 2, 0, 1000);
    EXPECT_FALSE(calc.sim_start() && RunTo(1e-3));
    EXPECT_EQ(calc.GetError().rfind("E1 : Short circuit", 0), 0u) << calc.GetError();
    e->nodes[0] = 0;
    e->model = MODEL_LINEAR;
    CElemVCVS* h = AddElem<CElemVCVS>("V_CCVS", "H1", {2, 0, 0, 3});
    AddR("R3", 1, 3, 1000);
    calc.ClearError();
    EXPECT_FALSE(calc.sim_start() && RunTo(1e-3));
    EXPECT_EQ(calc.GetError().rfind("Short circuit: E1, H1", 0), 0u) << calc.GetError();
    h->nodes[0] = 4;
    h->nodes[1] = 0;
    AddR("R4", 4, 0, 1000);
    calc.ClearError();
    EXPECT_TRUE(calc.sim_start() && RunTo(1e-3)) << calc.GetError();
}

// The linear sources in AC: K times the control, the current-controlled ones through their
// control short.
TEST_F(ElemRun, LinearGainsHoldInAC) {
    CElemV* v = AddElem<CElemV>("V_V", "V1", {0, 1});
    v->model = MODEL_SIN;
    AddR("R1", 1, 0, 1000);
    AddElem<CElemVCVS>("V_VCVS", "E1", {0, 2, 0, 1})->m_k.SetVal(-4);
    AddR("R2", 2, 0, 1000);
    AddElem<CElemVCVS>("I_CCCS", "F1", {0, 3, 0, 4})->m_k.SetVal(2);
    AddR("R3", 1, 4, 1000);
    AddR("R4", 3, 0, 500);
    ASSERT_NO_FATAL_FAILURE(PrepareAC());
    for (double f : {10.0, 1e3}) {
        ASSERT_TRUE(calc.CalcFreq(f, v->first_extra)) << calc.GetError();
        EXPECT_NEAR(calc.y[2], -4.0, 1e-12);
        EXPECT_NEAR(calc.y_imag[2], 0.0, 1e-12);
        // 2 x 1 mA into 500 Ohm.
        EXPECT_NEAR(calc.y[3], 1.0, 1e-12);
    }
}

// A continued run with an unchanged model keeps the source's working values; a changed model,
// or a run started afresh (run model cleared), sets them up again.
TEST_F(ElemCalc, ContinuedRunKeepsTheSourcesWorkingValues) {
    auto e = MakeElem<CElemVCVS>("V_VCVS", "E1");
    const struct {
        std::int32_t model;
        double* value;
        double fresh;
    } rows[] = {
        {MODEL_FUNCTION, &e->m_y, 0.0},      // the IC
        {MODEL_VCO, &e->m_phase_acc, 0.0},   // no cycles yet
        {MODEL_PWM, &e->m_phase_acc, 0.25},  // Phase 90 at 1 Hz
        {MODEL_ONE_SHOT, &e->m_last_t, 0.0}, // no pulse
    };
    e->m_phase.SetVal(90);
    for (const auto& r : rows) {
        e->model = r.model;
        e->run_model = r.model;
        *r.value = 7.5;
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_INIT, 3.0));
        EXPECT_EQ(*r.value, 7.5) << r.model;
        e->run_model = 0;
        ASSERT_TRUE(e->CalcFunc(&calc, CALC_INIT, 0.0));
        EXPECT_EQ(*r.value, r.fresh) << r.model;
    }
}

} // namespace

} // namespace elem_vcvs_test
