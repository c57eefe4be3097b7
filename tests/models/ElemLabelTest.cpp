// Net labels: their models and tables, document form, checks, the source and IC models in
// stored circuits, V(label) and the label as the AC input.

#include "models/ElemLabel.h"

#include "ElemTestSupport.h"
#include "document/Cmps.h"
#include "models/ElemV.h"
#include "support/DocRunner.h"
#include "support/XmlText.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

namespace elem_label_test {

namespace {

using namespace kx9test;

// Builds a label outside a document. Setting model directly gives it no nodes, so a test that
// stamps must call CreateCmpNodes and fill nodes[0] itself.
std::unique_ptr<CElemLabel> NewLabelForTest(const char* name, std::int32_t model) {
    auto label = std::make_unique<CElemLabel>(&CElemLabel::m_elemtype);
    label->name = name;
    label->model = model;
    return label;
}

// Walks the static model table in step with the expected rows, so the order of the models is
// checked as well as their contents. The params column compares addresses: a source model must
// share the voltage source's own table, not hold an equal copy.
TEST(ElemLabel, ModelsAndTheirRows) {
    const SElemType& type = CElemLabel::m_elemtype;
    EXPECT_STREQ(type.code, "label");
    EXPECT_EQ(type.type_id, 5);
    EXPECT_EQ(type.pins, 1);
    EXPECT_EQ(type.help_id, 10100);
    EXPECT_EQ(type.orientation_rule, 0);
    EXPECT_STREQ(type.display_name, "Label");
    // Flag sets differ by model: Clock has no power flag, while Label, IC and SubCir have the
    // voltage flag alone.
    constexpr std::int32_t V = TRACE_FLAG_VOLTAGE, I = TRACE_FLAG_CURRENT, P = TRACE_FLAG_POWER,
                           A = TRACE_FLAG_AC_SOURCE;
    const struct {
        const char* name;
        std::int32_t id, main_value, extra, flags;
        const CParam* table;
    } rows[] = {
        {"Label", MODEL_LABEL, 0, 0, V, nullptr},
        {"V", MODEL_V, 0, 1, V | I | P | A, CElemV::m_param_v},
        {"Step", MODEL_STEP, -1, 1, V | I | P | A, CElemV::m_param_v_step},
        {"Single", MODEL_SINGLE, -1, 1, V | I | P | A, CElemV::m_param_v_single},
        {"Pulse", MODEL_PULSE, -1, 1, V | I | P | A, CElemV::m_param_v_pulse},
        {"Clock", MODEL_CLOCK, -1, 1, V | I | A, CElemV::m_param_v_clock},
        {"Sin", MODEL_SIN, -1, 1, V | I | P | A, CElemV::m_param_v_sin},
        {"Sweep", MODEL_SWEEP, -1, 1, V | I | P | A, CElemV::m_param_v_sweep},
        {"Function", MODEL_FUNCTION, 0, 1, V | I | P | A, CElemV::m_param_v_func},
        {"List", MODEL_LIST, -1, 1, V | I | P | A, CElemLabel::m_param_list},
        {"File", MODEL_FILE, 0, 1, V | I | P | A, CElemV::m_param_file},
        {"Trace", MODEL_TRACE, 0, 1, V | I | P | A, CElemLabel::m_param_trace},
        {"IC", MODEL_IC, 0, 1, V, CElemLabel::m_param_ic},
        {"SubCir", MODEL_SUBCIR, 0, 0, V, nullptr},
    };
    int i = 0;
    for (const auto& r : rows) {
        const SElemModel& m = CElemLabel::m_models[i++];
        // Has to be an ASSERT: in a table shorter than the rows, the loop must stop at the null
        // name before that pointer is compared as a string and before i moves past the terminator.
        ASSERT_NE(m.name, nullptr);
        EXPECT_STREQ(m.name, r.name);
        EXPECT_EQ(m.id, r.id) << r.name;
        EXPECT_EQ(m.main_value, r.main_value) << r.name;
        EXPECT_EQ(m.extra, r.extra) << r.name;
        EXPECT_EQ(m.flags, r.flags) << r.name;
        EXPECT_EQ(m.params, r.table) << r.name;
        EXPECT_EQ(m.overlay, nullptr);
    }
    // After 14 rows i is 14, so this entry must be the terminator; an added model without a row
    // here fails at this point.
    EXPECT_EQ(CElemLabel::m_models[i].name, nullptr);
    EXPECT_STREQ(CElemLabel::m_param_list[0].name, "list");
    EXPECT_EQ(CElemLabel::m_param_list[0].kind, CParam::kSourceList);
    EXPECT_EQ(CElemLabel::m_param_trace[0].kind, CParam::kText);
}

// GetParams picks a static table by the current model and points its value entries at the fields
// of the label that asked. The tables are shared between labels, so the pointers must be checked
// against this label's own members.
TEST(ElemLabel, DefaultsPinTypeAndBinding) {
    auto label = NewLabelForTest("n1", MODEL_LABEL);
    EXPECT_TRUE(label->IsLabel());
    EXPECT_EQ(label->m_v.value, 10.0);
    EXPECT_EQ(label->m_r.value, 0.001);
    EXPECT_EQ(label->GetSignal(), &label->m_waveform);
    EXPECT_EQ(label->m_waveform.m_owner, label.get());
    EXPECT_EQ(CElemLabel(&CElemLabel::m_elemtype).name, "");
    // The pin type follows the model: 2 for a plain label, 1 for the source and IC models tried
    // below.
    EXPECT_EQ(label->GetCmpPinType(0), 2);
    CParamBinding binding;
    EXPECT_EQ(label->GetParams(), nullptr);
    for (std::int32_t model : {MODEL_V, MODEL_SIN, MODEL_IC})
        EXPECT_EQ(NewLabelForTest("n1", model)->GetCmpPinType(0), 1) << model;
    // The same object changes model from here on, which shows that the table is chosen at each
    // call and not fixed at construction.
    label->model = MODEL_IC;
    CParam* p = label->GetParams();
    ASSERT_EQ(p, CElemLabel::m_param_ic);
    EXPECT_EQ(p[0].value, &label->m_v);
    EXPECT_EQ(p[1].value, &label->m_r);
    EXPECT_STREQ(p[1].unit, "Ohm");
    label->model = MODEL_LIST;
    p = label->GetParams();
    EXPECT_EQ(p[0].value, &label->m_waveform.m_list);
    EXPECT_EQ(p[2].value, &label->m_waveform.m_d);
    label->model = MODEL_TRACE;
    EXPECT_EQ(label->GetParams()[0].value, &label->m_waveform.m_trace);
    label->model = MODEL_PULSE;
    p = label->GetParams();
    EXPECT_EQ(p[0].value, &label->m_waveform.m_u1);
    EXPECT_EQ(p[7].value, &label->m_waveform.m_d);
    label->model = MODEL_V;
    EXPECT_EQ(label->GetParams()[0].value, &label->m_v);
}

// Each model makes a full round trip: write, search the text, parse it, read it into a fresh
// label, write again. The second text must equal the first, so a value that is lost or changed in
// reading shows up even when no row names it.
TEST(ElemLabel, EachModelWritesItsOwnAttributes) {
    const struct {
        std::int32_t model;
        // An empty string is found at position 0 and so matches any text. The lacks column can't
        // be left empty for the same reason: its check would then fail for every text.
        const char* has;
        const char* lacks;
    } rows[] = {
        {MODEL_LABEL, "", " v="},
        {MODEL_V, R"( v="2.5")", "<Signal"},
        {MODEL_IC, R"( r="1e-3" v="2.5")", "<Signal"},
        {MODEL_SWEEP, R"(<Signal u0="0" u1="10" )", " v="},
        {MODEL_SUBCIR, "", " v="},
    };
    for (const auto& r : rows) {
        auto label = NewLabelForTest("n1", r.model);
        // Set for every model, so a missing v attribute comes from the choice of model and not
        // from a value left at its default.
        label->m_v.SetVal(2.5);
        label->m_waveform.m_f0.SetVal(50);
        label->m_waveform.m_f1.SetVal(5e3);
        label->m_waveform.m_type.index = 1;
        CXMLNode node("Cmp");
        ASSERT_TRUE(label->SerializeCmp(&node, false, true));
        const std::string text = OneLine(node);
        EXPECT_NE(text.find(r.has), std::string::npos) << text;
        EXPECT_EQ(text.find(r.lacks), std::string::npos) << text;
        auto tree = ParseTree(text);
        // Starts as a nameless plain label, so for the other models both the model and the name
        // can only have come from the parsed text.
        auto back = NewLabelForTest("", MODEL_LABEL);
        // The arguments are the same as for writing; the parsed node, in place of a fresh one, is
        // what makes this call read.
        ASSERT_TRUE(back->SerializeCmp(tree.get(), false, true));
        EXPECT_EQ(back->model, r.model);
        EXPECT_EQ(back->name, "n1");
        CXMLNode again("Cmp");
        ASSERT_TRUE(back->SerializeCmp(&again, false, true));
        EXPECT_EQ(OneLine(again), text);
        if (r.model == MODEL_SWEEP) {
            EXPECT_EQ(back->m_waveform.m_f0.value, 50.0);
            EXPECT_EQ(back->m_waveform.m_f1.value, 5e3);
            EXPECT_EQ(back->m_waveform.m_type.index, 1);
        }
    }
    // A null node is refused with false rather than dereferenced.
    EXPECT_FALSE(NewLabelForTest("n1", MODEL_V)->SerializeCmp(nullptr, false, false));
}

// Only parameters that the current model uses are checked. A plain label therefore passes with an
// invalid voltage, and Function passes with an invalid m_d.
TEST_F(ElemCalc, LabelChecksNameTheirParameters) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::int32_t model;
        void (*setup)(CElemLabel&);
        // The full expected text, one line per fault. An empty string means that the check must
        // pass.
        const char* errors;
    } cases[] = {
        {MODEL_V, [](CElemLabel& c) { c.m_v.invalid = true; }, "n1 : V : formula error\n"},
        {MODEL_V, [](CElemLabel& c) { c.m_v.SetVal(inf); }, "n1 : V = infinite\n"},
        {MODEL_IC,
         [](CElemLabel& c) {
             // Negative infinity is reported without its sign. The second fault is still reported
             // after it, so the check goes through all the parameters instead of stopping at the
             // first bad one.
             c.m_v.SetVal(-inf);
             c.m_r.invalid = true;
         },
         "n1 : V = infinite\nn1 : R : formula error\n"},
        {MODEL_IC, [](CElemLabel& c) { c.m_r.SetVal(inf); }, ""},
        {MODEL_PULSE, [](CElemLabel& c) { c.m_waveform.m_p.SetVal(0); }, "n1 : Period <= 0\n"},
        {MODEL_LABEL, [](CElemLabel& c) { c.m_v.invalid = true; }, ""},
        {MODEL_FUNCTION, [](CElemLabel& c) { c.m_waveform.m_d.invalid = true; }, ""},
    };
    for (const auto& c : cases) {
        // All cases share one calc, and messages add up in its error text, so it is emptied before
        // each case.
        calc.ClearError();
        auto label = NewLabelForTest("n1", c.model);
        c.setup(*label);
        EXPECT_EQ(label->CheckParams(&calc), *c.errors == 0) << c.errors;
        EXPECT_EQ(calc.GetError(), c.errors);
    }
}

// A label of model V = 5 drives its net; V(label) and its current read the net and the
// branch, and a plain label on another net reads that net.
TEST(LabelDocument, LabelSourceDrivesItsNet) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/LabelSource.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, "");
    const int v = r.Column("V(out)");
    const int i = r.Column("I(out)");
    const int mid = r.Column("V(mid)");
    // Column 0 holds the run variable, so a trace must be found at an index above 0.
    ASSERT_GT(v, 0);
    ASSERT_GT(i, 0);
    ASSERT_GT(mid, 0);
    ASSERT_FALSE(r.rows.empty());
    for (const std::vector<double>& row : r.rows) {
        // A NaN cell is a row without a value for this trace; it is skipped, because every
        // comparison with NaN would fail.
        if (!std::isnan(row[v])) {
            EXPECT_NEAR(row[v], 5.0, 1e-12);
        }
        if (!std::isnan(row[mid])) {
            EXPECT_NEAR(row[mid], 2.5, 1e-12);
        }
        // 5 V into 1 k parallel to 2 k.
        if (!std::isnan(row[i])) {
            // 5 V / 1 k + 5 V / 2 k = 5 mA + 2.5 mA = 7.5 mA, with a positive sign for current
            // delivered to the net.
            EXPECT_NEAR(row[i], 7.5e-3, 1e-14);
        }
    }
}

// Two sources on one net, or one on the ground net, stop the run with both names or the
// driver's own.
TEST(LabelDocument, LabelSourceFaultsNameTheDrivers) {
    std::string error;
    std::unique_ptr<CDoc> doc = LoadDocument(KX9_TEST_DATA_DIR "/LabelSource.kx9", error);
    ASSERT_TRUE(doc) << error;
    CCmp* mid = doc->cmps->GetCmpName("mid");
    ASSERT_NE(mid, nullptr);
    // Turns the plain label into a second source in the loaded document. Copying the node number
    // of out on the next step puts both on one net without a second data file.
    mid->model = MODEL_SIN;
    mid->nodes[0] = doc->cmps->GetCmpName("out")->nodes[0];
    RunResult r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Short circuit: "), std::string::npos) << r.error;
    // The two names are searched for separately, so their order in the message is left open.
    EXPECT_NE(r.error.find("mid"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("out"), std::string::npos) << r.error;

    // Node 0 is ground. The label is still a Sin source, and the same document is run again after
    // its failed run.
    mid->nodes[0] = 0;
    r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("mid : grounded output "), std::string::npos) << r.error;
}

// Model IC ties the net to 2 V through 1 mOhm while the initial state is found; from the first
// step the RC discharges freely with tau = 1 ms.
TEST(LabelDocument, LabelICIsReleasedAfterTheFirstStep) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/LabelIC.kx9");
    ASSERT_TRUE(r.ok) << r.error;
    const int c = r.Column("V(C1)");
    const int label = r.Column("V(cap)");
    ASSERT_GT(c, 0);
    ASSERT_GT(label, 0);
    ASSERT_GT(r.rows.size(), 100u);
    EXPECT_EQ(r.rows[0][0], 0.0);
    // The tie and the load form a divider: 2 V * 1000 / 1000.001 = 1.999998 V. The 2e-6 V below 2
    // V is far above the tolerance, so the tie resistance really is tested.
    EXPECT_NEAR(r.rows[0][c], 2.0 * 1000 / (1000 + 1e-3), 1e-12);
    for (const std::vector<double>& row : r.rows) {
        // The curve starts at exactly 2 V; the 2e-6 V lost in the tie is well inside the 1e-4
        // tolerance.
        const double exact = 2.0 * std::exp(-row[0] / 1e-3);
        if (!std::isnan(row[c])) {
            EXPECT_NEAR(row[c], exact, 1e-4) << row[0];
        }
        if (!std::isnan(row[label]) && !std::isnan(row[c])) {
            // Exact equality is intended: both traces read the same net voltage, with no
            // calculation that could round differently.
            EXPECT_EQ(row[label], row[c]);
        }
    }
    // The run must reach three time constants, where about 0.1 V is left; 1e-12 allows for
    // rounding in the summed time steps.
    EXPECT_GE(r.rows.back()[0], 3e-3 - 1e-12);
}

// On a net that a voltage source fixes the tie cannot hold (R = 0): the IC goes with its
// message and the run goes on at the source's voltage.
TEST(LabelDocument, LabelICOnAFixedNetIsRemoved) {
    std::string error;
    std::unique_ptr<CDoc> doc = LoadDocument(KX9_TEST_DATA_DIR "/LabelIC.kx9", error);
    ASSERT_TRUE(doc) << error;
    auto* label = static_cast<CElemLabel*>(doc->cmps->GetCmpName("cap"));
    ASSERT_NE(label, nullptr);
    // With zero resistance the label demands its own 2 V on the net, which contradicts the 5 V
    // source added below.
    label->m_r.SetVal(0);
    auto v = ElemSet.NewCmp("V_V", doc->cmps.get());
    ASSERT_TRUE(v);
    v->name = "V1";
    v->nodes[0] = 0;
    // Pin 1 is the positive side: with pin 0 on ground, the net sits at +5 V.
    v->nodes[1] = label->nodes[0];
    static_cast<CElemV*>(v.get())->m_v.SetVal(5);
    // Ownership passes to the document and v is empty afterwards, so the name, nodes and voltage
    // have to be set before this.
    doc->cmps->list.push_back(std::move(v));
    CCalc& calc = *doc->calc;
    // The stages are called by hand up to the static solution, because CALC_CHECK_IC judges the
    // tie against solved values. The order matters: build, then initial state, then solve.
    ASSERT_TRUE(calc.sim_start()) << calc.GetError();
    ASSERT_TRUE(calc.sim_execute()) << calc.GetError(); // build
    ASSERT_TRUE(calc.state_init());
    ASSERT_TRUE(calc.calc_stat());
    // False reports that the IC was given up in this call, which also writes the message and
    // clears m_ic_active.
    EXPECT_FALSE(label->CalcFunc(&calc, CALC_CHECK_IC, 0));
    EXPECT_EQ(calc.GetError(), "cap : IC removed");
    EXPECT_FALSE(label->m_ic_active);
    // Asked again, the dropped IC has nothing more to give up.
    EXPECT_TRUE(label->CalcFunc(&calc, CALC_CHECK_IC, 0));
    // Undoes the effects of the manual calls, so that the full run meets an active IC and an empty
    // error text.
    label->m_ic_active = true;
    calc.ClearError();
    const RunResult r = RunDoc(*doc);
    // The run has to succeed even though the IC can't hold: its removal is a message, not a
    // failure.
    ASSERT_TRUE(r.ok) << r.error;
    const int column = r.Column("V(cap)");
    for (const std::vector<double>& row : r.rows)
        if (!std::isnan(row[column])) {
            EXPECT_NEAR(row[column], 5.0, 1e-12) << row[0];
        }
}

// A label of model V is the AC input of an RC low-pass, and V(label) reads the output net.
TEST(LabelDocument, LabelIsTheACSource) {
    const RunResult r = RunDocument(KX9_TEST_DATA_DIR "/LabelACSource.kx9", RunOptions{true, {}});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.names, (std::vector<std::string>{"f", "V(out)", "V(out).phase"}));
    ASSERT_EQ(r.rows.size(), 7u);
    for (const std::vector<double>& row : r.rows) {
        const double wrc = 2 * 3.14159265358 * row[0] * 1e-3;
        // Gain of a first-order low-pass with RC = 1 ms, for an input of amplitude 1. Near 159.155
        // Hz wrc is 1, which gives 0.7071 here and -45 degrees in the next column.
        EXPECT_NEAR(row[1], 1 / std::sqrt(1 + wrc * wrc), 1e-12) << row[0];
        EXPECT_NEAR(row[2], -std::atan(wrc) * 180 / 3.14159265358979323846, 1e-9) << row[0];
    }
}

TEST_F(ElemCalc, LabelStateIsItsWaveformTime) {
    auto label = NewLabelForTest("n1", MODEL_V);
    // A constant source has no position in time, so there is nothing to save.
    EXPECT_EQ(label->GetState(), "");
    EXPECT_EQ(label->SaveIC(true), "");
    label->model = MODEL_PULSE;
    label->m_waveform.m_kind = MODEL_PULSE;
    label->m_waveform.m_p.SetVal(1);
    label->m_waveform.m_last_t = 2.25;
    EXPECT_EQ(label->SaveIC(false), "Delay");
    // With a period of 1 and a last time of 2.25, the pulse is 0.25 into its third period. A delay
    // of -0.25 starts a new run at that same point. Passing false above gives just the name, true
    // adds the value.
    EXPECT_EQ(label->SaveIC(true), "Delay=-250e-3");
    // The clock's pending edge is a zone change that commit accepts.
    label->model = MODEL_CLOCK;
    label->m_waveform.m_state = 2;
    bool changed = false;
    // Without commit the call only reports the pending change and leaves the state at 2; the
    // second call, with commit, moves it to 3.
    ASSERT_TRUE(label->CheckZone(&calc, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(label->m_waveform.m_state, 2);
    ASSERT_TRUE(label->CheckZone(&calc, true, changed));
    EXPECT_EQ(label->m_waveform.m_state, 3);
}

// A plain label stamps nothing; model IC outside the initial state holds its unknown at 0.
TEST_F(ElemCalc, LabelStampsByModel) {
    // Index 0 is ground, 1 the label's net and 2 the first index free for an extra unknown.
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    auto plain = NewLabelForTest("n1", MODEL_LABEL);
    plain->CreateCmpNodes(1);
    plain->nodes[0] = 1;
    // The return value is the number of extra unknowns taken from index 2 on: none for a plain
    // label, one for IC, which then keeps the index in first_extra.
    EXPECT_EQ(plain->CreateExtraNodes(&calc, 2), 0);
    ASSERT_TRUE(plain->CalcFunc(&calc, CALC_STAMP, 0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(calc.b_matrix[i][j], 0.0);
    std::int32_t minus = -1, plus = -1, extra = -1;
    // A marker value: a plain label must leave r untouched, while the -1 presets show that the
    // three node numbers are written.
    double r = 7;
    ASSERT_TRUE(plain->GetTraceNodes(&calc, 0, minus, plus, extra, r));
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(plus, 1);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(r, 7.0);
    auto ic = NewLabelForTest("n1", MODEL_IC);
    ic->CreateCmpNodes(1);
    ic->nodes[0] = 1;
    EXPECT_EQ(ic->CreateExtraNodes(&calc, 2), 1);
    EXPECT_EQ(ic->first_extra, 2);
    calc.integration = 1; // a dynamic solve: the tie is off
    ASSERT_TRUE(ic->CalcFunc(&calc, CALC_STAMP, 0));
    // The 1 on the diagonal keeps the unused row from being all zeros, which would make the matrix
    // singular. The zero in the net's row means that no branch current reaches the net.
    EXPECT_EQ(calc.b_matrix[2][2], 1.0);
    EXPECT_EQ(calc.b_matrix[1][2], 0.0);
    EXPECT_EQ(calc.excluded[2], 1);
}

// A label keeps nothing across a continued run: every initialisation sets its IC again.
TEST_F(ElemCalc, LabelInitialisationRestoresItsIC) {
    auto label = NewLabelForTest("n1", MODEL_IC);
    label->run_model = MODEL_IC;
    // The state left behind when an earlier run has dropped the IC. Initialising at 1 ms rather
    // than at 0 must still switch it on again.
    label->m_ic_active = false;
    ASSERT_TRUE(label->CalcFunc(&calc, CALC_INIT, 1e-3));
    EXPECT_TRUE(label->m_ic_active);
}

} // namespace

} // namespace elem_label_test
