// The controlled switches: tables, document form, parameter binding and messages, the stepped
// resistance, state, and runs of the threshold with hysteresis, the Steps ramp, the changeover
// contacts and the logic-controlled waveform and one-shot, checked against hand values.

#include "models/ElemCS.h"

#include "ElemTestSupport.h"
#include "models/ElemS.h"
#include "models/ElemV.h"
#include "support/DocRunner.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace elem_cs_test {

namespace {

using namespace kx9test;

constexpr double kCsInf = std::numeric_limits<double>::infinity();
// The flags expected of a single-contact model unless the registry test narrows them: voltage,
// current, power and state.
constexpr std::int32_t kCsVIPS =
    TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER | TRACE_FLAG_STATE;

// Counts the rows before the terminator, which is the row with a null name; a table without one
// would be read past its end.
int CsModelCount(const SElemModel* models) {
    int n = 0;
    while (models[n].name)
        ++n;
    return n;
}

TEST(ElemCS, TypesStandInTheRegistry) {
    const struct {
        const char* code;
        std::int32_t id, pins, orientation, extra, help, models;
    } rows[] = {
        {"S_LCS", 62, 3, 1, 1, 10530, 12}, {"S_VCS", 58, 4, 1, 1, 10540, 6},
        {"S_CCS", 59, 4, 1, 2, 10550, 6},  {"S_LCS3", 63, 4, 0, 2, 10570, 12},
        {"S_VCS3", 60, 5, 0, 2, 10580, 6}, {"S_CCS3", 61, 5, 0, 3, 10590, 6},
    };
    // The index serves both the table above and m_elemtype, so the two must stay in the same
    // order.
    for (int i = 0; i < 6; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemCS::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->orientation_rule, rows[i].orientation);
        EXPECT_EQ(row->help_id, rows[i].help);
        ASSERT_EQ(CsModelCount(row->models), rows[i].models) << rows[i].code;
        // The last three types are the changeover ones; the flags and the picture expected below
        // depend on this split.
        const bool changeover = i >= 3;
        for (const SElemModel* m = row->models; m->name; ++m) {
            const bool subcir = m->id == MODEL_SUBCIR;
            EXPECT_EQ(m->extra, subcir ? 0 : rows[i].extra) << rows[i].code << m->name;
            // The cases go from general to special and the last match wins. Clock on S_LCS3 first
            // gets voltage and state, then state alone because the type is a changeover; SubCir
            // overrides everything before it.
            std::int32_t flags = kCsVIPS;
            if (m->id == MODEL_CLOCK) flags = TRACE_FLAG_VOLTAGE | TRACE_FLAG_STATE;
            if (m->id == MODEL_ON || m->id == MODEL_OFF || changeover) flags = TRACE_FLAG_STATE;
            if (subcir) flags = changeover ? 0 : TRACE_FLAG_VOLTAGE;
            EXPECT_EQ(m->flags, flags) << rows[i].code << m->name;
        }
        EXPECT_EQ(row->picture, changeover ? CElemS::pict_s3 : CElemS::pict_s);
    }
    const char* logic_order[] = {"Switch", "Off",   "On",   "One-shot", "Step",  "Single",
                                 "Pulse",  "Clock", "List", "File",     "Steps", "SubCir"};
    const std::int32_t logic_values[] = {-1, -1, -1, 0, -1, -1, -1, -1, -1, 0, -1, 0};
    for (int m = 0; m < 12; ++m) {
        EXPECT_STREQ(CElemCS::m_models_lcs[m].name, logic_order[m]);
        EXPECT_EQ(CElemCS::m_models_lcs[m].main_value, logic_values[m]) << logic_order[m];
    }
    // Row 10 is Steps in the logic order, and its main value is 0 here but -1 in the
    // single-contact table, so the two tables cannot stand in for each other.
    EXPECT_EQ(CElemCS::m_models_lcs3[10].main_value, 0);
    const char* order[] = {"Switch", "Off", "On", "One-shot", "Steps", "SubCir"};
    // The 1 for One-shot fits a parameter list that has Threshold before Width; the logic table
    // has 0 there because its list starts with Width.
    const std::int32_t values[] = {0, -1, -1, 1, 0, 0};
    for (int m = 0; m < 6; ++m) {
        EXPECT_STREQ(CElemCS::m_models_ccs3[m].name, order[m]);
        EXPECT_EQ(CElemCS::m_models_vcs[m].main_value, values[m]) << order[m];
    }
    EXPECT_STREQ(CElemCS::m_elemtype[3].display_name, "SPDT logic\ncontrolled switch");
    EXPECT_EQ(CElemCS::m_elemtype[4].label_points[3].value, (TPoint{24, 54}));
    EXPECT_EQ(CElemCS::m_elemtype[5].views[3].pins[4].position, (TPoint{2, 0}));
    EXPECT_TRUE(CElemCS::m_elemtype[5].views[3].pins[4].first);
    EXPECT_EQ(CElemCS::m_elemtype[1].body->bottom, 1);
}

TEST(ElemCS, DefaultsPinTypesAndBinding) {
    CParamBinding binding;
    auto s = MakeElem<CElemCS>("S_VCS", "S1");
    EXPECT_EQ(s->model, MODEL_SWITCH);
    EXPECT_EQ(s->m_active, 1);
    EXPECT_EQ(s->m_width.value, 0.1);
    EXPECT_EQ(s->m_roff.value, 1000.0);
    EXPECT_EQ(s->m_ron.value, 1.0);
    EXPECT_EQ(s->m_steps.value, 10.0);
    EXPECT_EQ(s->m_ramp.value, 0.1);
    EXPECT_EQ(s->GetSignal(), &s->m_waveform);
    // The waveform belongs to the switch and must point back to this very object, not to another
    // element.
    EXPECT_EQ(s->m_waveform.m_owner, s.get());
    const struct {
        const char* code;
        std::vector<std::int32_t> types;
    } pins[] = {
        {"S_LCS", {1, 1, 2}},        {"S_LCS3", {1, 1, 2, 1}}, {"S_VCS", {1, 1, 2, 2}},
        {"S_VCS3", {1, 1, 2, 2, 1}}, {"S_CCS", {1, 1, 1, 1}},  {"S_CCS3", {1, 1, 1, 1, 1}},
    };
    // Type 2 falls on the pins that only sense: the logic input at pin 2 and the voltage control
    // pair at pins 2 and 3. A current control flows through its pins, so the current-controlled
    // types have 1 throughout. The changeover types add their second contact as the last pin.
    for (const auto& row : pins) {
        auto cmp = MakeElem<CElemCS>(row.code, "S");
        for (std::size_t p = 0; p < row.types.size(); ++p)
            EXPECT_EQ(cmp->GetCmpPinType(static_cast<std::int32_t>(p)), row.types[p])
                << row.code << p;
    }
    // GetParams returns a static table whose value pointers lead to this element's fields. The
    // table is shared between elements, so it has to be fetched again after a change of model or
    // element, as this test does each time.
    CParam* p = s->GetParams();
    ASSERT_EQ(p, CElemCS::m_param_vcs_switch);
    EXPECT_STREQ(p[0].unit, "V");
    EXPECT_EQ(p[0].value, &s->m_threshold);
    EXPECT_EQ(p[1].value, &s->m_hysteresis);
    EXPECT_EQ(p[2].value, &s->m_active);
    EXPECT_EQ(p[3].value, &s->m_ic);
    s->model = MODEL_STEPS;
    p = s->GetParams();
    const char* names[] = {"Threshold", "Hysteresis", "Roff",  "Ron",
                           "Slope",     "Ramp",       "Steps", "IC"};
    const void* fields[] = {&s->m_threshold, &s->m_hysteresis, &s->m_roff,  &s->m_ron,
                            &s->m_slope,     &s->m_ramp,       &s->m_steps, &s->m_ic};
    for (int k = 0; k < 8; ++k) {
        EXPECT_STREQ(p[k].name, names[k]);
        EXPECT_EQ(p[k].value, fields[k]) << names[k];
    }
    EXPECT_EQ(p[8].kind, CParam::kEnd);
    EXPECT_EQ(p[4].GetText(), "Linear");
    // The entry points at m_slope itself, so a changed index shows in the text without another
    // GetParams call.
    s->m_slope.index = 2;
    EXPECT_EQ(p[4].GetText(), "Log");
    auto c = MakeElem<CElemCS>("S_CCS3", "S2");
    c->model = MODEL_ONE_SHOT;
    p = c->GetParams();
    EXPECT_STREQ(p[0].unit, "A");
    EXPECT_EQ(p[1].value, &c->m_width);
    // The logic one-shot's width is the switch's own, a waveform's width the signal's.
    auto l = MakeElem<CElemCS>("S_LCS", "S3");
    l->model = MODEL_ONE_SHOT;
    EXPECT_EQ(l->GetParams()[0].value, &l->m_width);
    l->model = MODEL_SINGLE;
    p = l->GetParams();
    EXPECT_EQ(p[0].value, &l->m_waveform.m_w);
    EXPECT_EQ(p[2].value, &l->m_active);
    l->model = MODEL_LIST;
    p = l->GetParams();
    EXPECT_EQ(p[0].kind, CParam::kSwitchList);
    EXPECT_EQ(p[0].value, &l->m_waveform.m_list);
}

// Writes the switch into a new node and returns its text on one line. The with_ic argument decides
// whether the models that have an initial condition add their ic attribute.
std::string CsWrite(CElemCS& cmp, bool with_ic) {
    CXMLNode node("Cmp");
    EXPECT_TRUE(cmp.SerializeCmp(&node, false, with_ic));
    return OneLine(node);
}

// Each model writes the attributes of its own values; each text reads back to the same text.
TEST(ElemCS, AttributesWrittenAndReadBack) {
    const struct {
        const char* code;
        std::int32_t model;
        bool with_ic;
        const char* attributes;
    } rows[] = {
        {"S_VCS", MODEL_SWITCH, true, R"( model="Switch" a="0" thr="2" hyst="1" ic="1" />)"},
        {"S_VCS", MODEL_SWITCH, false, R"( model="Switch" a="0" thr="2" hyst="1" />)"},
        {"S_CCS3", MODEL_ONE_SHOT, true, R"( model="One-shot" a="0" thr="2" width="3e-3" />)"},
        {"S_LCS3", MODEL_STEPS, true,
         R"( model="Steps" a="0" thr="2" hyst="1" roff="2e+3" ron="500e-3" steps="4")"
         R"( slope="2" steps_width="1e-3" ic="1" />)"},
        {"S_VCS3", MODEL_STEPS, false,
         R"( model="Steps" a="0" thr="2" hyst="1" roff="2e+3" ron="500e-3" steps="4")"
         R"( slope="2" steps_width="1e-3" />)"},
        {"S_LCS", MODEL_PULSE, true, R"( model="Pulse" a="0"><Signal u0="0" u1="10" p="4e-3" )"},
        {"S_CCS", MODEL_ON, false, R"( model="On" a="0"><Signal )"},
    };
    for (const auto& row : rows) {
        auto s = MakeElem<CElemCS>(row.code, "S1");
        s->model = row.model;
        // The values are set whatever the model is. An attribute that belongs to another model
        // would therefore get into the text and break the match, since the expected strings run on
        // to the closing mark or to the Signal child.
        s->m_active = 0;
        s->m_threshold.SetVal(2);
        s->m_hysteresis.SetVal(1);
        s->m_width.SetVal(3e-3);
        s->m_roff.SetVal(2000);
        s->m_ron.SetVal(0.5);
        s->m_steps.SetVal(4);
        s->m_slope.index = 2;
        // The ramp is stored as steps_width, apart from the one-shot's width, so the two times
        // cannot be mixed up on reading.
        s->m_ramp.SetVal(1e-3);
        s->m_ic = 1;
        s->m_waveform.m_p.SetVal(4e-3);
        const std::string text = CsWrite(*s, row.with_ic);
        EXPECT_NE(text.find(row.attributes), std::string::npos) << text;
        auto tree = ParseTree(text);
        auto back = MakeElem<CElemCS>(row.code, "");
        // A parsed node has to be switched to reading first; SerializeCmp uses one routine for
        // both directions and this flag selects which.
        tree->write = false;
        ASSERT_TRUE(back->SerializeCmp(tree.get(), false, row.with_ic));
        EXPECT_EQ(back->model, row.model);
        EXPECT_EQ(back->m_active, 0);
        // Comparing text with text covers the attributes that have no check of their own below.
        EXPECT_EQ(CsWrite(*back, row.with_ic), text);
        if (row.model == MODEL_STEPS) {
            EXPECT_EQ(back->m_slope.index, 2);
            EXPECT_EQ(back->m_ramp.value, 1e-3);
            // Without the ic attribute the element read back ends at 0, although the one written
            // held 1.
            EXPECT_EQ(back->m_ic, row.with_ic ? 1 : 0);
        }
        if (row.model == MODEL_PULSE) {
            EXPECT_EQ(back->m_waveform.m_p.value, 4e-3);
        }
    }
    auto s = MakeElem<CElemCS>("S_VCS", "S1");
    EXPECT_FALSE(s->SerializeCmp(nullptr, false, false));
}

TEST_F(ElemCalc, ControlledSwitchMessages) {
    const struct {
        const char* code;
        std::int32_t model;
        // Spoils one or more values of a fresh switch. The lambdas capture nothing, so they
        // convert to this plain function pointer.
        void (*setup)(CElemCS&);
        // The complete error text, one line for each fault; an empty text means that CheckParams
        // must succeed. What is checked depends on the model: a One-shot passes with a hysteresis
        // of -1, while an infinite threshold is reported even for On.
        const char* errors;
    } cases[] = {
        {"S_VCS", MODEL_SWITCH, [](CElemCS& s) { s.m_threshold.invalid = true; },
         "S1 : Threshold : formula error\n"},
        {"S_CCS", MODEL_ON, [](CElemCS& s) { s.m_threshold.SetVal(kCsInf); },
         "S1 : Threshold = infinite\n"},
        {"S_VCS", MODEL_SWITCH, [](CElemCS& s) { s.m_hysteresis.invalid = true; },
         "S1 : Hysteresis : formula error\n"},
        {"S_VCS", MODEL_SWITCH, [](CElemCS& s) { s.m_hysteresis.SetVal(kCsInf); },
         "S1 : Hysteresis = infinite\n"},
        {"S_VCS3", MODEL_SWITCH, [](CElemCS& s) { s.m_hysteresis.SetVal(-1); },
         "S1 : Hysteresis < 0\n"},
        {"S_VCS", MODEL_ONE_SHOT, [](CElemCS& s) { s.m_hysteresis.SetVal(-1); }, ""},
        {"S_LCS", MODEL_ONE_SHOT, [](CElemCS& s) { s.m_width.invalid = true; },
         "S1 : Width : formula error\n"},
        {"S_LCS", MODEL_ONE_SHOT, [](CElemCS& s) { s.m_width.SetVal(-1); }, "S1 : Width < 0\n"},
        {"S_CCS3", MODEL_ONE_SHOT, [](CElemCS& s) { s.m_width.SetVal(kCsInf); },
         "S1 : Width = infinite\n"},
        {"S_VCS", MODEL_STEPS, [](CElemCS& s) { s.m_roff.SetVal(0); }, ""},
        {"S_VCS", MODEL_STEPS,
         [](CElemCS& s) {
             // Log divides the range by a constant ratio, so neither resistance may be 0 and the
             // message reads "<= 0". With the default Linear slope the case before this one passes
             // with an Roff of 0.
             s.m_slope.index = 2;
             s.m_roff.SetVal(0);
             s.m_ron.SetVal(-1);
         },
         "S1 : Roff <= 0\nS1 : Ron <= 0\n"},
        {"S_LCS", MODEL_STEPS,
         [](CElemCS& s) {
             // With a Linear slope only a negative resistance is refused, hence "< 0". The fault
             // in Roff does not keep Ron from being checked.
             s.m_roff.SetVal(-1);
             s.m_ron.invalid = true;
         },
         "S1 : Roff < 0\nS1 : Ron : formula error\n"},
        {"S_LCS3", MODEL_STEPS,
         [](CElemCS& s) {
             s.m_roff.invalid = true;
             s.m_ron.SetVal(kCsInf);
         },
         "S1 : Roff : formula error\nS1 : Ron = infinite\n"},
        {"S_CCS", MODEL_STEPS,
         [](CElemCS& s) {
             // Five faults at once give five lines, so no check hides a later one. The messages
             // call m_ramp Width, the same word as for the one-shot's m_width.
             s.m_hysteresis.SetVal(-1);
             s.m_roff.SetVal(kCsInf);
             s.m_ron.SetVal(-2);
             s.m_ramp.SetVal(-1);
             s.m_steps.SetVal(-1);
         },
         "S1 : Hysteresis < 0\nS1 : Roff = infinite\nS1 : Ron < 0\nS1 : Width < 0\n"
         "S1 : Steps < 0\n"},
        {"S_VCS", MODEL_STEPS,
         [](CElemCS& s) {
             s.m_ramp.invalid = true;
             s.m_steps.SetVal(kCsInf);
         },
         "S1 : Width : formula error\nS1 : Steps = infinite\n"},
        {"S_VCS", MODEL_STEPS,
         [](CElemCS& s) {
             s.m_ramp.SetVal(kCsInf);
             s.m_steps.invalid = true;
         },
         "S1 : Width = infinite\nS1 : Steps : formula error\n"},
        {"S_LCS", MODEL_PULSE, [](CElemCS& s) { s.m_waveform.m_p.SetVal(0); },
         "S1 : Period <= 0\n"},
        {"S_LCS3", MODEL_PULSE,
         [](CElemCS& s) {
             // The switch's own values and those of its waveform are both checked, and the
             // switch's line comes first.
             s.m_threshold.invalid = true;
             s.m_waveform.m_p.SetVal(0);
         },
         "S1 : Threshold : formula error\nS1 : Period <= 0\n"},
        {"S_LCS", MODEL_OFF, [](CElemCS& s) { s.m_width.SetVal(-1); }, ""},
    };
    for (const auto& c : cases) {
        // One calc serves all the cases and its error text accumulates, so it is cleared before
        // each of them.
        calc.ClearError();
        auto cmp = MakeElem<CElemCS>(c.code, "S1");
        cmp->model = c.model;
        c.setup(*cmp);
        // The comparison is true just for the empty string, so the expected result follows from
        // the expected text.
        EXPECT_EQ(cmp->CheckParams(&calc), *c.errors == 0) << c.errors;
        EXPECT_EQ(calc.GetError(), c.errors);
    }
}

// R(j) by hand: Linear from 1000 towards 1 in elevenths, Cos on half a cosine, Log by decades.
TEST(ElemCS, StepResistanceFollowsItsSlope) {
    auto s = MakeElem<CElemCS>("S_VCS", "S1");
    const struct {
        // Slopes 0, 1 and 2 are Linear, Cos and Log; another index such as 3 gives 0. An n of 0
        // gives Ron instead of a division by zero. For Cos with n = 4 and j = 1 the angle is 45
        // degrees, and 1000 - 999 * 0.5 * (1 - 0.7071) is about 853.7 ohm.
        std::int32_t slope, n, j;
        double r;
    } rows[] = {
        {0, 11, 0, 1000},
        {0, 11, 1, 1000 - 999.0 / 11},
        {0, 11, 5, 1000 - 5 * 999.0 / 11},
        {0, 11, 11, 1},
        {1, 4, 2, 500.5},
        {1, 4, 4, 1},
        {1, 4, 1, 1000 - 999 * 0.5 * (1 - std::sqrt(0.5))},
        {2, 3, 1, 100},
        {2, 3, 2, 10},
        {2, 3, 3, 1},
        {3, 3, 1, 0},
        {0, 1, 0, 1000},
        {0, 1, 1, 1},
        {2, 0, 1, 1},
    };
    for (const auto& row : rows) {
        s->m_slope.index = row.slope;
        s->m_n = row.n;
        // The tolerance has a relative and an absolute part; the absolute one keeps the row that
        // expects 0 from demanding an exact match.
        EXPECT_NEAR(s->StepResistance(row.j), row.r, 1e-9 * row.r + 1e-9)
            << row.slope << " " << row.n << " " << row.j;
    }
}

TEST(ElemCS, StatePicturesAndInitialConditions) {
    auto s = MakeElem<CElemCS>("S_VCS", "S1");
    s->state = 1;
    EXPECT_EQ(s->GetState(), "s=1");
    // With false, SaveIC only names what it would save; with true it also copies the contact's
    // state into m_ic, as the next checks show.
    EXPECT_EQ(s->SaveIC(false), "IC");
    EXPECT_EQ(s->SaveIC(true), "IC=On");
    EXPECT_EQ(s->m_ic, 1);
    s->state = 0;
    EXPECT_EQ(s->SaveIC(true), "IC=Off");
    EXPECT_EQ(s->m_ic, 0);
    // A One-shot has no initial condition, so its state text and its saved text are both empty,
    // even though state is still a member.
    s->model = MODEL_ONE_SHOT;
    EXPECT_EQ(s->GetState(), "");
    EXPECT_EQ(s->SaveIC(true), "");
    s->model = MODEL_STEPS;
    s->state = 1;
    EXPECT_EQ(s->SaveIC(true), "IC=On");
    const struct {
        // The picture follows the model and m_active. A Switch with m_active 0 is drawn closed (1)
        // and with 1 open (0), while List, File and Steps are drawn open even with m_active 0. On
        // and Off show their own position.
        std::int32_t model, active, on;
    } rows[] = {
        {MODEL_ON, 1, 1},       {MODEL_OFF, 0, 0},  {MODEL_SWITCH, 1, 0}, {MODEL_SWITCH, 0, 1},
        {MODEL_ONE_SHOT, 0, 1}, {MODEL_STEP, 0, 1}, {MODEL_SINGLE, 0, 1}, {MODEL_PULSE, 0, 1},
        {MODEL_CLOCK, 0, 1},    {MODEL_LIST, 0, 0}, {MODEL_FILE, 0, 0},   {MODEL_STEPS, 0, 0},
    };
    auto l = MakeElem<CElemCS>("S_LCS", "S2");
    for (const auto& row : rows) {
        l->model = row.model;
        l->m_active = row.active;
        EXPECT_EQ(l->GetCmpPicts(), row.on) << row.model << " " << row.active;
    }
}

// A control of 0 -> 5 V over 1 ms and back over the next: threshold 2 V and hysteresis 1 V
// close the contact at 2.5 V (0.5 ms) and open it at 1.5 V (1.7 ms); with "Active" Off the
// contact does the opposite; the current-controlled switch senses 1 mA per volt of the control
// (threshold 2 mA, hysteresis 1 mA); the changeover switch puts 7.5 V or 0 V on its common.
TEST(ControlledSwitchDocument, VoltageControlClosesAndOpensAtTheHysteresisBounds) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/VCSHysteresis.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int s1 = r.Column("V(S1)");
    const int s2 = r.Column("V(S2)");
    const int s3 = r.Column("V(S3)");
    const int common = r.Column("V(R5)");
    ASSERT_GT(s1, 0);
    ASSERT_GT(s2, 0);
    ASSERT_GT(s3, 0);
    ASSERT_GT(common, 0);
    // The solver may find an edge up to one late span after it happens, so rows within 30 us after
    // each edge are not judged.
    const double on = 0.5e-3, off = 1.7e-3, late = 30e-6;
    double closed_at = -1, opened_at = -1;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        // A trace with no value at this time holds NaN, which would fail every comparison, so the
        // row is skipped.
        if (std::isnan(row[s1])) continue;
        if (closed_at < 0 && row[s1] == 0.0) closed_at = t;
        // Opening is looked for only after a closing has been seen; otherwise the 10 V of the open
        // contact at the start would count as the opening.
        if (closed_at >= 0 && opened_at < 0 && row[s1] == 10.0) opened_at = t;
        // The first 60 us are left out as well, which gives the circuit time to leave its
        // start-up.
        const bool settled =
            t > 2 * late && (t < on || t > on + late) && (t < off || t > off + late);
        if (!settled) continue;
        const bool closed = t > on && t < off;
        EXPECT_EQ(row[s1], closed ? 0.0 : 10.0) << t;
        if (!std::isnan(row[s2])) {
            EXPECT_EQ(row[s2], closed ? 10.0 : 0.0) << t;
        }
        if (!std::isnan(row[s3])) {
            EXPECT_EQ(row[s3], closed ? 0.0 : 10.0) << t;
        }
        if (!std::isnan(row[common])) {
            EXPECT_NEAR(row[common], closed ? 7.5 : 0.0, 1e-12) << t;
        }
    }
    // The slack of 1e-12 absorbs rounding only: the contact may act late, up to 30 us, but not
    // before the control reaches its bound.
    EXPECT_GE(closed_at, on - 1e-12);
    EXPECT_LE(closed_at, on + late);
    EXPECT_GE(opened_at, off - 1e-12);
    EXPECT_LE(opened_at, off + late);
}

// Steps 10 (N = 11), Ron 1, Roff 1000, ramp 1 ms, Linear, carrying 1 mA: a control edge at
// 0.2 ms moves the resistance one eleventh of the way at once and one more every 0.1 ms, to
// 1 ohm 1 ms after the edge; the falling edge at 2.2 ms walks it back.
TEST(ControlledSwitchDocument, StepsRampTheResistanceInTime) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/StepsRamp.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    const int v = r.Column("V(S1)");
    ASSERT_GT(v, 0);
    // The interval is the ramp over N - 1, here 1 ms / 10, because the first of the eleven steps
    // is taken at the edge itself.
    const double interval = 0.1e-3, late = 30e-6;
    const auto resistance = [](int j) { return 1000 - 999.0 * j / 11; };
    double rise = -1, fall = -1;
    std::vector<double> seen;
    for (const std::vector<double>& row : r.rows) {
        const double t = row[0];
        if (std::isnan(row[v])) continue;
        // The contact carries a constant 1 mA, so its voltage divided by 1e-3 is its resistance.
        const double ohms = row[v] / 1e-3;
        // The first step already drops to about 909 ohm, so any value under 999 marks the rising
        // edge.
        if (rise < 0 && ohms < 999) rise = t;
        // The resistance is above 1 ohm during the way down too, so the fall is looked for only
        // from 2.2 ms on.
        if (rise >= 0 && fall < 0 && t > 2.2e-3 - 1e-12 && ohms > 1 + 1e-6) fall = t;
        int j = 0;
        double since = 0;
        if (fall >= 0) {
            since = t - fall;
            // On the way back the index goes from 11 to 10 at the edge and then loses one per
            // interval, stopping at 0.
            j = std::max(0, 10 - static_cast<int>(std::floor(since / interval + 1e-9)));
        } else if (rise >= 0) {
            since = t - rise;
            // The index is 1 at the edge and gains one per interval up to 11. After 0.25 ms it is
            // 1 + 2 = 3, which is 1000 - 999 * 3 / 11, about 727.5 ohm. The 1e-9 keeps a time that
            // rounding puts just short of an interval from counting as the one before.
            j = std::min(11, 1 + static_cast<int>(std::floor(since / interval + 1e-9)));
        }
        EXPECT_NEAR(ohms, resistance(j), 1e-6) << t;
        // Keeps a level only when it differs from the last one, so seen lists the steps in order
        // without the time spent on each.
        if (seen.empty() || std::fabs(seen.back() - ohms) > 1e-6) seen.push_back(ohms);
    }
    EXPECT_GE(rise, 0.2e-3 - 1e-12);
    EXPECT_LE(rise, 0.2e-3 + late);
    EXPECT_GE(fall, 2.2e-3 - 1e-12);
    EXPECT_LE(fall, 2.2e-3 + late);
    // Every step up and down, each once: 1000, 909.2 ... 1, then 91.8 ... 1000.
    ASSERT_EQ(seen.size(), 23u);
    for (int j = 0; j <= 11; ++j)
        EXPECT_NEAR(seen[j], resistance(j), 1e-6) << j;
    // The way up fills entries 0 to 11, and the way down shares its top level with it. Index 10 is
    // therefore entry 12 and index 0 is entry 22, which makes 23 in all.
    for (int j = 10; j >= 0; --j)
        EXPECT_NEAR(seen[22 - j], resistance(j), 1e-6) << j;
}

// The step control of the ramp: the next step time is the next event and a quarter of the
// interval ramp / (N - 1) the largest step; reaching it moves the index one step on.
TEST(ElemCS, StepsProposeEachStepOfTheRamp) {
    auto s = MakeElem<CElemCS>("S_VCS", "S1");
    s->model = MODEL_STEPS;
    s->m_ramp.SetVal(1e-3);
    s->m_n = 11;
    s->state = 1;
    s->m_j = 1;
    s->m_next_t = 0.3e-3;
    // CalcNewStep changes these arguments in place, so each call starts from what the one before
    // left unless the test resets them.
    double next = 0, max_step = 1, cap = 0;
    // The time 0.25 ms is before m_next_t, so the call proposes the event without moving the
    // index. The largest step is 1 ms / 10 / 4 = 25 us.
    s->CalcNewStep(nullptr, 0.25e-3, next, max_step, cap);
    EXPECT_EQ(next, 0.3e-3);
    EXPECT_DOUBLE_EQ(max_step, 25e-6);
    EXPECT_EQ(s->m_j, 1);
    // Reaching 0.3 ms moves the index from 1 to 2 and puts the next event one interval of 0.1 ms
    // later.
    s->CalcNewStep(nullptr, 0.3e-3, next, max_step, cap);
    EXPECT_EQ(s->m_j, 2);
    EXPECT_DOUBLE_EQ(next, 0.4e-3);
    s->m_j = 10;
    s->m_next_t = 1.2e-3;
    // No event time is negative, so a -1 still there after the call shows that no event was
    // proposed.
    next = -1;
    s->CalcNewStep(nullptr, 1.2e-3, next, max_step, cap);
    EXPECT_EQ(s->m_j, 11);
    EXPECT_EQ(next, -1); // at Ron: no further event
    // With the contact off the same calls walk down: 2 to 1 at 2 ms with another event at 2.1 ms,
    // then 1 to 0, after which there is nothing left to propose.
    s->state = 0;
    s->m_j = 2;
    s->m_next_t = 2e-3;
    s->CalcNewStep(nullptr, 2e-3, next, max_step, cap);
    EXPECT_EQ(s->m_j, 1);
    EXPECT_DOUBLE_EQ(next, 2.1e-3);
    next = -1;
    s->CalcNewStep(nullptr, 2.1e-3, next, max_step, cap);
    EXPECT_EQ(s->m_j, 0);
    EXPECT_EQ(next, -1);
}

// Ramp 0 once walked one step per accepted time step, so the time to Ron depended on the step
// size; the whole ramp now happens at the control edge.
TEST(ElemCS, StepsWithoutRampReachTheEndAtOnce) {
    auto s = MakeElem<CElemCS>("S_VCS", "S1");
    s->model = MODEL_STEPS;
    // The interval is 0 / 10 = 0, so all the remaining steps are due in the same call and no
    // further event is needed.
    s->m_ramp.SetVal(0);
    s->m_n = 11;
    s->state = 1;
    s->m_j = 1;
    s->m_next_t = 1e-3;
    double next = -1, max_step = 1, cap = 0;
    s->CalcNewStep(nullptr, 1e-3, next, max_step, cap);
    EXPECT_EQ(s->m_j, 11);
    EXPECT_EQ(next, -1);
    s->state = 0;
    // The way down is checked as well: one call takes the index from 10 straight to 0.
    s->m_j = 10;
    s->CalcNewStep(nullptr, 2e-3, next, max_step, cap);
    EXPECT_EQ(s->m_j, 0);
    EXPECT_EQ(next, -1);
}

// A new run takes the start state of its model; a run continued with the same model keeps the
// contact, the step index and the step time. N is the integer part of steps + 1.5, and a count
// beyond the integer range stays at its top instead of an undefined conversion.
TEST(ElemCS, InitialisationStartsOrContinues) {
    auto s = MakeElem<CElemCS>("S_VCS3", "S1");
    s->model = MODEL_STEPS;
    s->m_ic = 1;
    // This is a new run, so m_ic of 1 closes the contact and puts the index at N. The default of
    // 10 steps gives the integer part of 11.5, which is 11.
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(s->m_n, 11);
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(s->m_j, 11);
    // An equal run_model marks the run as continued, so the values set next must survive the
    // initialisation. N is still worked out again: 2.4 + 1.5 = 3.9 gives 3.
    s->run_model = MODEL_STEPS;
    s->state = 0;
    s->m_j = 4;
    s->m_next_t = 2.5;
    s->m_steps.SetVal(2.4);
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(s->m_n, 3);
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(s->m_j, 4);
    EXPECT_EQ(s->m_next_t, 2.5);
    s->m_steps.SetVal(1e12);
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(s->m_n, std::numeric_limits<std::int32_t>::max());
    // The model now differs from run_model, so the switch starts afresh and m_ic of 0 overrides
    // the state of 1.
    s->model = MODEL_SWITCH;
    s->m_ic = 0;
    s->state = 1;
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(s->state, 0);
    // On starts closed although m_ic is still 0; its start state comes from the model alone.
    s->model = MODEL_ON;
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(s->state, 1);
    s->model = MODEL_ONE_SHOT;
    // Leftovers of an earlier pulse have to be cleared, or a new run would begin with the one-shot
    // already timing.
    s->state_aux = 1;
    s->m_next_t = 3;
    ASSERT_TRUE(s->CalcFunc(nullptr, CALC_INIT, 0));
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(s->state_aux, 0);
    EXPECT_EQ(s->m_next_t, 0);
}

// Builds small circuits around a controlled switch and runs them in time; the tests set the
// remaining values before sim_start.
class CsRun : public ElemRun {
protected:
    // The nets are given in pin order: contact, common or other contact side, then the control
    // pins and, for a changeover type, the second contact last.
    CElemCS* AddCS(const char* code, const char* name, std::vector<int> nets, std::int32_t model) {
        CElemCS* s = AddElem<CElemCS>(code, name, nets);
        s->model = model;
        return s;
    }
    // Puts a source between ground and the net. A positive value raises the net for V_V and drives
    // current into it for I_I.
    CElemV* AddSource(const char* code, const char* name, int net, double v) {
        CElemV* source = AddElem<CElemV>(code, name, {0, net});
        source->m_v.SetVal(v);
        return source;
    }
};

// A control current of 3 mA (threshold 2 mA) closes the first contact of an S_CCS3: the control
// current, the first contact's 5 mA and the idle second contact are three unknowns.
TEST_F(CsRun, CurrentControlledChangeoverHasThreeUnknowns) {
    doc.step = 1e-5;
    AddSource("V_V", "V1", 1, 10);
    // The 3 mA enter net 5 and return to ground through the control pins of the switch, pins 2 and
    // 3.
    AddSource("I_I", "I1", 5, 3e-3);
    AddR("R1", 1, 2, 1000);
    AddR("R2", 3, 0, 1000);
    AddR("R3", 1, 4, 2000);
    CElemCS* s = AddCS("S_CCS3", "S1", {2, 3, 0, 5, 4}, MODEL_SWITCH);
    s->m_threshold.SetVal(2e-3);
    CTestProbe* probe = Add<CTestProbe>("M1", 3);
    ASSERT_TRUE(calc.sim_start() && RunTo(2e-4)) << calc.GetError();
    ASSERT_GT(probe->points.size(), 2u);
    const CTestProbe::SPoint& first = probe->points.front();
    const CTestProbe::SPoint& last = probe->points.back();
    // The unknowns follow each other from here: the first contact's current, the control current
    // and the second contact's current.
    const int k = s->first_extra;
    EXPECT_EQ(s->extra_count, 3);
    // Only the size of the current is checked, so the test does not depend on its sign convention.
    EXPECT_NEAR(std::fabs(first.x[k + 1]), 3e-3, 1e-15);
    EXPECT_NEAR(first.x[3], 10.0 / 3, 1e-12); // IC Off: the common on the second contact
    EXPECT_EQ(first.x[k], 0.0);
    EXPECT_EQ(s->state, 1);
    // Net 3 now hangs on R1 instead of R3: 10 V over 1000 + 1000 ohm gives 5 V and 5 mA. Before,
    // 2000 + 1000 ohm gave 3.33 V.
    EXPECT_NEAR(last.x[3], 5.0, 1e-12);
    EXPECT_NEAR(std::fabs(last.x[k]), 5e-3, 1e-15);
    EXPECT_NEAR(std::fabs(last.x[k + 1]), 3e-3, 1e-15);
    EXPECT_EQ(last.x[k + 2], 0.0);
}

// A logic control high from 1 to 3 ms and from 5 to 7 ms. A Pulse switch (period 1 ms, width
// 0.25 ms, delay 0.5 ms) starts its pulse afresh at each rising control and rests open while
// the control is low; a One-shot (width 0.5 ms) closes for 0.5 ms after each rising control.
TEST_F(CsRun, LogicControlRestartsTheWaveformAndFiresTheOneShot) {
    doc.step = 1e-5;
    CElemV* control = AddElem<CElemV>("V_V", "Vc", {0, 1});
    control->model = MODEL_PULSE;
    control->m_waveform.m_u1.SetVal(5);
    control->m_waveform.m_p.SetVal(4e-3);
    control->m_waveform.m_w.SetVal(2e-3);
    control->m_waveform.m_d.SetVal(1e-3);
    AddR("Rc", 1, 0, 1000);
    AddSource("V_V", "V2", 2, 10);
    AddR("R1", 2, 3, 1000);
    AddR("R2", 2, 4, 1000);
    // The contact ties net 3 to ground, so a closed switch reads 0 V and an open one the full 10 V
    // through R1.
    CElemCS* pulse = AddCS("S_LCS", "S1", {0, 3, 1}, MODEL_PULSE);
    pulse->m_waveform.m_p.SetVal(1e-3);
    pulse->m_waveform.m_w.SetVal(0.25e-3);
    // Counted from each rising control, the pulses come at 1.5, 2.5, 5.5 and 6.5 ms, each lasting
    // 0.25 ms.
    pulse->m_waveform.m_d.SetVal(0.5e-3);
    CElemCS* shot = AddCS("S_LCS", "S2", {0, 4, 1}, MODEL_ONE_SHOT);
    shot->m_width.SetVal(0.5e-3);
    CTestProbe* probe = Add<CTestProbe>("M1", 3);
    ASSERT_TRUE(calc.sim_start() && RunTo(8e-3)) << calc.GetError();
    int pulse_closed = 0, shot_closed = 0;
    for (const CTestProbe::SPoint& p : probe->points) {
        const SGatedWaves w = GatedWavesAt(p.t, 30e-6);
        // Points within 30 us of an edge may show either position, so they are not judged.
        if (w.near_edge) continue;
        EXPECT_EQ(p.x[3], w.pulse_on ? 0.0 : 10.0) << p.t;
        EXPECT_EQ(p.x[4], w.shot_on ? 0.0 : 10.0) << p.t;
        pulse_closed += w.pulse_on;
        shot_closed += w.shot_on;
    }
    // Without these counts the test would also pass if neither contact were ever expected to be
    // closed at a judged point.
    EXPECT_GT(pulse_closed, 20);
    EXPECT_GT(shot_closed, 20);
}

// A changeover Steps switch started On: the first contact is at Ron and the second at the
// complementary step, Roff; 1 mA into each contact reads its resistance.
TEST_F(CsRun, ChangeoverStepsTakeComplementarySteps) {
    doc.step = 1e-5;
    AddSource("I_I", "I1", 1, 1e-3);
    AddSource("I_I", "I2", 2, 1e-3);
    // The common and both control pins are on ground, so the control stays at 0 V and the contact
    // keeps the On it gets from m_ic.
    CElemCS* s = AddCS("S_VCS3", "S1", {1, 0, 0, 0, 2}, MODEL_STEPS);
    s->m_ic = 1;
    s->m_ron.SetVal(2);
    s->m_roff.SetVal(500);
    CTestProbe* probe = Add<CTestProbe>("M1", 1);
    ASSERT_TRUE(calc.sim_start() && RunTo(1e-4)) << calc.GetError();
    ASSERT_FALSE(probe->points.empty());
    EXPECT_EQ(s->m_j, 11);
    for (const CTestProbe::SPoint& p : probe->points) {
        // With 1 mA, Ron of 2 ohm reads 2 mV on the first contact. The second contact is at step
        // 11 - 11 = 0, so 500 ohm read 0.5 V.
        EXPECT_NEAR(p.x[1], 2e-3, 1e-15) << p.t;
        EXPECT_NEAR(p.x[2], 0.5, 1e-12) << p.t;
    }
}

// Steps 0 makes one step (N = 1): the contact is Roff or Ron at once, with no ramp.
TEST_F(CsRun, StepsZeroIsAnIdealSwitchBetweenRoffAndRon) {
    doc.step = 1e-5;
    CElemV* control = AddElem<CElemV>("V_V", "Vc", {0, 1});
    control->model = MODEL_STEP;
    control->m_waveform.m_u1.SetVal(5);
    // The control rises to 5 V after this delay of 0.1 ms, which is the edge that the loop below
    // leaves out.
    control->m_waveform.m_d.SetVal(0.1e-3);
    AddR("Rc", 1, 0, 1000);
    AddSource("I_I", "I1", 2, 1e-3);
    CElemCS* s = AddCS("S_LCS", "S1", {0, 2, 1}, MODEL_STEPS);
    // N is the integer part of 0 + 1.5, which is 1, so the index can only be 0 for Roff or 1 for
    // Ron.
    s->m_steps.SetVal(0);
    s->m_ron.SetVal(10);
    CTestProbe* probe = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start() && RunTo(0.5e-3)) << calc.GetError();
    EXPECT_EQ(s->m_n, 1);
    for (const CTestProbe::SPoint& p : probe->points) {
        if (std::fabs(p.t - 0.1e-3) < 30e-6) continue;
        // The 1 mA reads 1 V across the default Roff of 1000 ohm before the edge and 10 mV across
        // 10 ohm after it.
        EXPECT_NEAR(p.x[2], p.t < 0.1e-3 ? 1.0 : 0.01, 1e-12) << p.t;
    }
}

} // namespace

} // namespace elem_cs_test
