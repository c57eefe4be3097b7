// The logic generators: tables, document form, parameter binding and messages, the inverting
// view, state and initial conditions, output drivers, and a stored document of gates with
// hysteresis and waveform generators checked against hand values.

#include "models/ElemLG.h"

#include "ElemTestSupport.h"
#include "models/ElemV.h"
#include "support/DocRunner.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace elem_lg_test {

namespace {

using namespace kx9test;

// Four element types share one class, and the tests follow it from its static tables through
// serialising, checking and saved state to whole runs. In a run AddLG places a generator with its
// output on the first net and its control on the nets after it; parameters are set before
// sim_start, and the probe's points are then compared with levels worked out by hand. The last
// test runs a stored document instead and finds its signals by column name. Logic levels are 0 V
// and 5 V and are mostly compared exactly.
constexpr double kLgInf = std::numeric_limits<double>::infinity();

TEST(ElemLG, TypesStandInTheRegistry) {
    const struct {
        const char* code;
        std::int32_t id, pins, help, extra;
        const SElemModel* models;
        // The models in the order the table must list them; the position matters as well as the
        // name.
        std::vector<const char*> order;
    } rows[] = {
        {"Y_LG",
         106,
         1,
         10890,
         0,
         CElemLG::m_models_lg,
         {"Low", "High", "Step", "Single", "Pulse", "Clock", "List", "File"}},
        {"Y_CLG",
         107,
         2,
         10900,
         0,
         CElemLG::m_models_clg,
         {"Gate", "Low", "High", "One-shot", "Step", "Single", "Pulse", "Clock", "List", "File"}},
        {"Y_VCLG", 108, 3, 10910, 0, CElemLG::m_models_vclg, {"Gate", "High", "Low", "One-shot"}},
        {"Y_CCLG", 109, 3, 10920, 1, CElemLG::m_models_cclg, {"Gate", "High", "Low", "One-shot"}},
    };
    for (int i = 0; i < 4; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemLG::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->help_id, rows[i].help);
        EXPECT_EQ(row->orientation_rule, 0);
        EXPECT_EQ(row->models, rows[i].models);
        EXPECT_EQ(row->label_points[3].name, (TPoint{40, 32}));
        // The model list ends at a row with a null name. The assertion in the loop stops a longer
        // list before it reads past order, and the count after the loop catches a shorter one.
        std::size_t m = 0;
        for (; row->models[m].name; ++m) {
            ASSERT_LT(m, rows[i].order.size());
            const SElemModel& model = row->models[m];
            EXPECT_STREQ(model.name, rows[i].order[m]);
            EXPECT_EQ(model.flags, TRACE_FLAG_VOLTAGE);
            EXPECT_EQ(model.extra, rows[i].extra);
            std::int32_t value = -1;
            if (model.id == MODEL_FILE) value = 0;
            // The main value is an index into the model's parameters, or -1 for none. For the
            // One-shot it is the width: entry 0 on Y_CLG, but entry 1 on the two types that have a
            // threshold ahead of it.
            if (model.id == MODEL_ONE_SHOT) value = i == 1 ? 0 : 1;
            EXPECT_EQ(model.main_value, value) << rows[i].code << model.name;
        }
        EXPECT_EQ(m, rows[i].order.size());
        EXPECT_EQ(row->views[1].picture, CElemLG::pict_lgn);
        // A null pin table ends the views, so there are two: the plain one and the inverted one.
        EXPECT_EQ(row->views[2].pins, nullptr);
    }
    EXPECT_STREQ(CElemLG::m_elemtype[3].display_name, "Current controlled\nlogic generator");
    EXPECT_EQ(CElemLG::m_elemtype[2].views[0].pins[2].position, (TPoint{0, 1}));
    EXPECT_EQ(CElemLG::m_elemtype[2].body->left, 0);
}

TEST(ElemLG, PinTypesAndBinding) {
    CParamBinding binding;
    const struct {
        const char* code;
        std::vector<std::int32_t> types;
    } pins[] = {{"Y_LG", {2}}, {"Y_CLG", {2, 2}}, {"Y_VCLG", {2, 2, 2}}, {"Y_CCLG", {2, 1, 1}}};
    for (const auto& row : pins) {
        auto g = MakeElem<CElemLG>(row.code, "G");
        EXPECT_EQ(g->GetSignal(), &g->m_waveform);
        for (std::size_t p = 0; p < row.types.size(); ++p)
            EXPECT_EQ(g->GetCmpPinType(static_cast<std::int32_t>(p)), row.types[p]) << row.code;
    }
    auto g = MakeElem<CElemLG>("Y_CCLG", "G1");
    EXPECT_EQ(g->model, MODEL_V);
    CParam* p = g->GetParams();
    ASSERT_EQ(p, CElemLG::m_param_cclg_v);
    EXPECT_STREQ(p[0].unit, "A");
    EXPECT_EQ(p[0].value, &g->m_threshold);
    EXPECT_EQ(p[1].value, &g->m_hysteresis);
    EXPECT_EQ(p[2].kind, CParam::kHighLow);
    EXPECT_EQ(p[2].value, &g->m_ic);
    EXPECT_EQ(p[2].GetText(), "Low");
    g->model = MODEL_ONE_SHOT;
    // The table depends on the model, so the pointer is fetched again after the change: entry 1
    // was the hysteresis and is now the waveform's width.
    p = g->GetParams();
    EXPECT_EQ(p[1].value, &g->m_waveform.m_w);
    auto c = MakeElem<CElemLG>("Y_CLG", "G2");
    c->model = MODEL_CLOCK;
    p = c->GetParams();
    ASSERT_EQ(p, CElemLG::m_param_clock);
    EXPECT_EQ(p[1].value, &c->m_waveform.m_cw);
    c->model = MODEL_LIST;
    p = c->GetParams();
    EXPECT_EQ(p[0].kind, CParam::kLogicList);
    EXPECT_EQ(p[1].value, &c->m_waveform.m_c);
}

TEST(ElemLG, AttributesWrittenAndReadBack) {
    auto g = MakeElem<CElemLG>("Y_VCLG", "G1");
    g->m_threshold.SetVal(2.5);
    // A formula is saved twice, as its text with the equals sign escaped to %3d and as its last
    // value, here still 0.
    g->m_hysteresis.text = "=h";
    g->m_ic = 1;
    g->m_waveform.m_w.SetVal(2e-3);
    for (bool with_ic : {true, false}) {
        CXMLNode node("Cmp");
        ASSERT_TRUE(g->SerializeCmp(&node, false, with_ic));
        const std::string text = OneLine(node);
        EXPECT_NE(text.find(R"( model="Gate" thr="2.5" hyst_str="%3dh" hyst="0")"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(R"("><Signal u0="0" u1="10" p="1" w="2e-3" )"), std::string::npos)
            << text;
        EXPECT_EQ(text.find(R"( ic="1")") != std::string::npos, with_ic) << text;
        // Reading starts from the printed text and not from the node in memory, so escaping and
        // nesting are tested too.
        auto tree = ParseTree(text);
        tree->write = false;
        auto back = MakeElem<CElemLG>("Y_VCLG", "");
        ASSERT_TRUE(back->SerializeCmp(tree.get(), false, with_ic));
        EXPECT_EQ(back->m_threshold.value, 2.5);
        EXPECT_EQ(back->m_waveform.m_w.value, 2e-3);
        // Without the attribute the new element keeps its default of 0.
        EXPECT_EQ(back->m_ic, with_ic ? 1 : 0);
        CXMLNode again("Cmp");
        ASSERT_TRUE(back->SerializeCmp(&again, false, with_ic));
        // Writing the copy again must give the same text. This also covers what is not compared
        // singly, such as the formula text of the hysteresis.
        EXPECT_EQ(OneLine(again), text);
    }
    EXPECT_FALSE(g->SerializeCmp(nullptr, false, false));
}

TEST_F(ElemCalc, LogicGeneratorMessages) {
    const struct {
        const char* code;
        std::int32_t model;
        // Applies the fault of the case to a fresh element. The lambdas capture nothing, so they
        // convert to this plain function pointer.
        void (*setup)(CElemLG&);
        const char* errors;
    } cases[] = {
        {"Y_VCLG", MODEL_V, [](CElemLG& g) { g.m_threshold.invalid = true; },
         "G1 : Threshold : formula error\n"},
        {"Y_CCLG", MODEL_V,
         [](CElemLG& g) {
             g.m_threshold.SetVal(kLgInf);
             // The second fault sits beside the infinite threshold to show that one call reports
             // both, in parameter order.
             g.m_hysteresis.SetVal(-1);
         },
         "G1 : Threshold = infinite\nG1 : Hysteresis < 0\n"},
        {"Y_VCLG", MODEL_V, [](CElemLG& g) { g.m_hysteresis.invalid = true; },
         "G1 : Hysteresis : formula error\n"},
        {"Y_VCLG", MODEL_V, [](CElemLG& g) { g.m_hysteresis.SetVal(kLgInf); },
         "G1 : Hysteresis = infinite\n"},
        {"Y_CLG", MODEL_V, [](CElemLG& g) { g.m_hysteresis.SetVal(-1); }, ""},
        {"Y_CLG", MODEL_ONE_SHOT, [](CElemLG& g) { g.m_waveform.m_w.invalid = true; },
         "G1 : Width : formula error\n"},
        {"Y_CLG", MODEL_ONE_SHOT, [](CElemLG& g) { g.m_threshold.invalid = true; }, ""},
        {"Y_VCLG", MODEL_ONE_SHOT,
         [](CElemLG& g) {
             g.m_waveform.m_w.SetVal(-1);
             // For the One-shot the width is checked ahead of the threshold. Y_CLG takes a logic
             // control, so the same invalid threshold passes there without a message.
             g.m_threshold.invalid = true;
         },
         "G1 : Width < 0\nG1 : Threshold : formula error\n"},
        {"Y_CCLG", MODEL_ONE_SHOT,
         [](CElemLG& g) {
             g.m_waveform.m_w.SetVal(kLgInf);
             g.m_threshold.SetVal(-kLgInf);
         },
         "G1 : Width = infinite\nG1 : Threshold = infinite\n"},
        {"Y_LG", MODEL_PULSE, [](CElemLG& g) { g.m_waveform.m_p.SetVal(0); }, "G1 : Period <= 0\n"},
        {"Y_CLG", MODEL_STEP, [](CElemLG& g) { g.m_waveform.m_d.invalid = true; },
         "G1 : Delay : formula error\n"},
        {"Y_LG", MODEL_ON, [](CElemLG& g) { g.m_waveform.m_p.SetVal(0); }, ""},
    };
    for (const auto& c : cases) {
        // One calc serves the whole table and its messages add up, so the text is cleared before
        // each case.
        calc.ClearError();
        auto g = MakeElem<CElemLG>(c.code, "G1");
        g->model = c.model;
        c.setup(*g);
        EXPECT_EQ(g->CheckParams(&calc), *c.errors == 0) << c.errors;
        EXPECT_EQ(calc.GetError(), c.errors);
    }
}

// A gate drawn inverted keeps the level at its output: its saved IC is the output level, and a
// new run starts the output there.
TEST(ElemLG, GateStateAndInitialConditionInTheSecondView) {
    auto g = MakeElem<CElemLG>("Y_VCLG", "G1");
    g->view = 1;
    g->state = 1; // internal high: the output is Low
    EXPECT_EQ(g->GetState(), "s=1");
    EXPECT_EQ(g->SaveIC(false), "IC");
    EXPECT_EQ(g->SaveIC(true), "IC=Low");
    // Internal high in the inverted view means Low at the output, so 0 is what gets stored, not
    // the internal 1.
    EXPECT_EQ(g->m_ic, 0);
    g->state = 0;
    // A run_model of 0 stands for a new run: CALC_INIT then sets the state from m_ic. With m_ic =
    // 0 the inverted output must be Low, which needs an internal 1.
    g->run_model = 0;
    ASSERT_TRUE(g->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(g->OutputOf(g->state), 0);
    g->m_ic = 1;
    ASSERT_TRUE(g->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(g->OutputOf(g->state), 1);
    EXPECT_EQ(g->state, 0);
    g->run_model = MODEL_V; // a continued run keeps the level it had
    // The IC is still 1, which a new run would turn into state 0. State 1 surviving the call shows
    // that the IC was not applied.
    g->state = 1;
    ASSERT_TRUE(g->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(g->state, 1);
    g->model = MODEL_ONE_SHOT;
    EXPECT_EQ(g->GetState(), "");
    EXPECT_EQ(g->SaveIC(true), "");
    auto lg = MakeElem<CElemLG>("Y_LG", "G2");
    lg->model = MODEL_PULSE;
    lg->m_waveform.m_kind = MODEL_PULSE;
    // Time 2.25 lies a quarter into a period of 1. The saved delay of -0.25 lets the next run
    // begin at that same phase.
    ASSERT_TRUE(lg->CalcFunc(nullptr, CALC_SOURCES, 2.25));
    EXPECT_EQ(lg->SaveIC(false), "Delay");
    EXPECT_EQ(lg->SaveIC(true), "Delay=-250e-3");
}

class LgRun : public ElemRun {
protected:
    // Adds a generator and sets its model at once. The first net is the output; control nets
    // follow, none for Y_LG, one for Y_CLG and two for the voltage and current controlled types.
    CElemLG* AddLG(const char* code, const char* name, std::vector<int> nets, std::int32_t model) {
        CElemLG* g = AddElem<CElemLG>(code, name, nets);
        g->model = model;
        return g;
    }
};

TEST_F(LgRun, OutputsRefuseASecondDriverAndTheGround) {
    doc.step = 1e-4;
    AddLG("Y_LG", "G1", {1}, MODEL_ON);
    AddLG("Y_LG", "G2", {1}, MODEL_OFF);
    AddR("R1", 1, 0, 1000);
    // The refusal may come from the start or from the run; RunTo is not called if the start has
    // failed.
    EXPECT_FALSE(calc.sim_start() && RunTo(1e-3));
    // Searching backwards from position 0 tests for a prefix, so the message has to open with the
    // first driver.
    EXPECT_EQ(calc.GetError().rfind("Short circuit: G1", 0), 0u) << calc.GetError();
    EXPECT_NE(calc.GetError().find("G2"), std::string::npos) << calc.GetError();
}

TEST_F(LgRun, GroundedOutputStopsTheRun) {
    doc.step = 1e-4;
    // Net 0 is the ground, which the generator would have to drive to its High level.
    AddLG("Y_LG", "G1", {0}, MODEL_ON);
    AddR("R1", 1, 0, 1000);
    EXPECT_FALSE(calc.sim_start() && RunTo(1e-3));
    EXPECT_NE(calc.GetError().find("G1 : grounded output "), std::string::npos) << calc.GetError();
}

// The current-controlled gate senses the current that a logic output drives through 1 k into
// its control port: a High of 5 V gives 5 mA, above the threshold of 4 mA with hysteresis
// 1 mA. The sensing short is stamped with the analog elements, before any logic output
// replaces its net's row, so the order of the components does not matter.
TEST_F(LgRun, CurrentControlledGateSensesALogicDrivenCurrent) {
    doc.step = 1e-4;
    for (bool sensor_first : {true, false}) {
        // Clearing the list ends the elements of the previous pass, so the generator and probe
        // pointers are taken afresh each time.
        doc.cmps->list.clear();
        CElemLG* sense = nullptr;
        if (!sensor_first) AddLG("Y_LG", "G1", {1}, MODEL_ON);
        // Output on net 3, control port between nets 1 and 2. The port acts as a short, which is
        // why net 2 must also read 5 V.
        sense = AddLG("Y_CCLG", "G2", {3, 1, 2}, MODEL_V);
        sense->m_threshold.SetVal(4e-3);
        sense->m_hysteresis.SetVal(1e-3);
        if (sensor_first) AddLG("Y_LG", "G1", {1}, MODEL_ON);
        AddR("R1", 2, 0, 1000);
        AddR("R2", 3, 0, 1000);
        CTestProbe* probe = Add<CTestProbe>("M1", 3);
        ASSERT_TRUE(calc.sim_start() && RunTo(5e-4)) << calc.GetError();
        ASSERT_FALSE(probe->points.empty());
        const CTestProbe::SPoint& last = probe->points.back();
        EXPECT_EQ(sense->extra_count, 1);
        // 5 V over 1 k gives 5 mA, past the upper switching bound of 4 + 1/2 = 4.5 mA, so the
        // output is High.
        EXPECT_NEAR(last.x[sense->first_extra], 5e-3, 1e-15) << sensor_first;
        EXPECT_NEAR(last.x[2], 5.0, 1e-12) << sensor_first;
        EXPECT_EQ(last.x[3], 5.0) << sensor_first;
        // The run is stopped before the next pass clears the components it was using.
        calc.sim_stop();
    }
}

// A logic control high from 1 to 3 ms and from 5 to 7 ms. A gated pulse generator (period
// 1 ms, width 0.25 ms, delay 0.5 ms) starts afresh at each rising control and rests Low while
// the control is low; a One-shot of 0.5 ms is High for 0.5 ms after each rising control.
TEST_F(LgRun, LogicControlGatesTheWaveformAndFiresTheOneShot) {
    doc.step = 1e-5;
    CElemV* control = AddElem<CElemV>("V_V", "Vc", {0, 1});
    control->model = MODEL_PULSE;
    control->m_waveform.m_u1.SetVal(5);
    // Period 4 ms, width 2 ms and delay 1 ms give the two high spans, 1 to 3 ms and 5 to 7 ms.
    control->m_waveform.m_p.SetVal(4e-3);
    control->m_waveform.m_w.SetVal(2e-3);
    control->m_waveform.m_d.SetVal(1e-3);
    AddR("Rc", 1, 0, 1000);
    CElemLG* pulse = AddLG("Y_CLG", "G1", {2, 1}, MODEL_PULSE);
    pulse->m_waveform.m_p.SetVal(1e-3);
    pulse->m_waveform.m_w.SetVal(0.25e-3);
    // Counted from the rising control, so the first span has pulses at 1.5 to 1.75 ms and 2.5 to
    // 2.75 ms, and the second repeats them 4 ms later.
    pulse->m_waveform.m_d.SetVal(0.5e-3);
    CElemLG* shot = AddLG("Y_CLG", "G2", {3, 1}, MODEL_ONE_SHOT);
    shot->m_waveform.m_w.SetVal(0.5e-3);
    AddR("R2", 2, 0, 1000);
    AddR("R3", 3, 0, 1000);
    CTestProbe* probe = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start() && RunTo(8e-3)) << calc.GetError();
    int pulse_high = 0, shot_high = 0;
    for (const CTestProbe::SPoint& p : probe->points) {
        // The expected levels come from the helper. Points within 30 us of an edge, three steps
        // here, are skipped, since the solver may switch a little late.
        const SGatedWaves w = GatedWavesAt(p.t, 30e-6);
        if (w.near_edge) continue;
        EXPECT_EQ(p.x[2], w.pulse_on ? 5.0 : 0.0) << p.t;
        EXPECT_EQ(p.x[3], w.shot_on ? 5.0 : 0.0) << p.t;
        pulse_high += w.pulse_on;
        shot_high += w.shot_on;
    }
    // The counts make sure that High levels were really compared, so an output resting Low cannot
    // pass.
    EXPECT_GT(pulse_high, 20);
    EXPECT_GT(shot_high, 20);
    EXPECT_EQ(pulse->GetState(), "");
}

// A control of 0 -> 5 V over 1 ms and back over the next. Gates with threshold 2.5 V and
// hysteresis 1 V go high above 3 V (0.6 ms) and low below 2 V (1.6 ms), the one drawn inverted
// the other way round; the current gate (threshold 2.5 mA, hysteresis 1 mA, through 1 k) the
// same; a High generator drawn inverted stays High; an inverted pulse (period 0.5 ms, width
// 0.25 ms from 0.1 ms) is Low while its pulse is high.
TEST(LogicGeneratorDocument, GatesSwitchAtTheHysteresisBounds) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/LogicGenerators.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int g1 = r.Column("V(G1)");
    const int g2 = r.Column("V(G2)");
    const int g3 = r.Column("V(G3)");
    const int g4 = r.Column("V(G4)");
    const int g5 = r.Column("V(G5)");
    // Column 0 holds the time, so a signal's column must be above 0. This also stops a failed
    // lookup before it is used as an index.
    ASSERT_GT(g1, 0);
    ASSERT_GT(g2, 0);
    ASSERT_GT(g3, 0);
    ASSERT_GT(g4, 0);
    ASSERT_GT(g5, 0);
    // The ramp reaches 3 V at 3/5 of 1 ms, and falls back to 2 V at 1 + 3/5 = 1.6 ms. Switching
    // may come up to 30 us late.
    const double up = 0.6e-3, down = 1.6e-3, late = 30e-6;
    double rose = -1, fell = -1;
    int rows = 0;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        // A cell may hold NaN in place of a value, so each column is tested before it is compared.
        if (!std::isnan(row[g1])) {
            if (rose < 0 && row[g1] == 5.0) rose = t;
            // Looked for only after the rise, since the gate is also at 0 V before it.
            if (rose >= 0 && fell < 0 && row[g1] == 0.0) fell = t;
        }
        if (!std::isnan(row[g3])) {
            EXPECT_EQ(row[g3], 5.0) << t;
        }
        const double phase = std::fmod(t - 0.1e-3, 0.5e-3);
        // Rows on an edge are skipped, where either level could be recorded. Rounding can leave
        // the remainder just above 0 or just below a full period, so both ends are tested as well
        // as the middle.
        const bool pulse_edge =
            t > 0.1e-3 - 1e-9 && (std::fabs(phase) < 1e-9 || std::fabs(phase - 0.25e-3) < 1e-9 ||
                                  std::fabs(phase - 0.5e-3) < 1e-9);
        if (!std::isnan(row[g5]) && !pulse_edge) {
            // Before 0.1 ms the remainder is negative and would pass the second test alone, hence
            // the first. At 0.2 ms the phase is 0.1 ms and the output Low; at 0.4 ms it is 0.3 ms
            // and the output High.
            const bool pulse = t > 0.1e-3 && phase < 0.25e-3;
            EXPECT_EQ(row[g5], pulse ? 0.0 : 5.0) << t;
        }
        // Within the allowance after a bound the gates may have switched or not, so these rows
        // prove nothing about the level.
        if ((t > up && t < up + late) || (t > down && t < down + late)) continue;
        const bool high = t > up && t < down;
        ++rows;
        for (int column : {g1, g4}) {
            if (!std::isnan(row[column])) {
                EXPECT_EQ(row[column], high ? 5.0 : 0.0) << t << " " << r.names[column];
            }
        }
        // The inverted gate starts at its IC, Low, and goes High at once on the low control.
        if (!std::isnan(row[g2]) && t > late) {
            // The inverse of the other gates: Low while the control keeps the gate high, High
            // otherwise.
            EXPECT_EQ(row[g2], high ? 0.0 : 5.0) << t;
        }
    }
    EXPECT_GT(rows, 10);
    // Both times start at -1, so a gate that did not switch fails here. The lower limit catches
    // switching too early, such as at the bare threshold of 2.5 V, reached at 0.5 ms.
    EXPECT_GE(rose, up - 1e-12);
    EXPECT_LE(rose, up + late);
    EXPECT_GE(fell, down - 1e-12);
    EXPECT_LE(fell, down + late);
}

} // namespace

} // namespace elem_lg_test
