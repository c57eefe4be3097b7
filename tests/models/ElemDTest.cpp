/*
 * Exercises the diode family of CElemD call by call: registry rows, parameter tables, check
 * messages, starting states, stored attributes, and then the matrix stamps and state decisions.
 * The matrix tests build a small system by hand: AllocMatr gives a fresh matrix, CreateExtraNodes
 * places the component's own unknowns, CALC_STAMP writes the rows, and the test reads the entries,
 * solves them, or sets x itself. CheckState and CheckZone then judge that x. A stamped row reads b
 * x + c dx/dt + u = 0, which explains the signs expected below. Tests on the ElemCalc fixture work
 * on its calc, so errors and matrices from one step stay until they are cleared or allocated anew.
 */
#include "models/ElemD.h"

#include "ElemTestSupport.h"
#include "solver/StaticSolve.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_d_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;
using kx9test::SetNodes;
using kx9test::StaticSolve;

// As Vd or V it means a voltage that is never reached, so it passes the checks; as a time, a
// charge or a checked threshold it is refused.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The row order here is the order of CElemD::m_elemtype, since each lookup must return the address
// of the entry with the same index. Other tests use such an index directly, so inserting a type in
// the middle of the table shifts them too.
TEST(ElemD, TypesStandInTheRegistry) {
    const struct {
        const char* code;
        std::int32_t id, pins, extra, help;
    } rows[] = {
        {"D_D", 11, 2, 1, 10150},    {"D_Z", 12, 2, 1, 10160},    {"D_ZS", 13, 2, 1, 10170},
        {"D_BR", 17, 4, 4, 10180},   {"D_RING", 18, 4, 4, 10181}, {"D_LCT", 16, 3, 1, 10190},
        {"D_VCT", 14, 4, 1, 10200},  {"D_CCT", 15, 4, 2, 10210},  {"_D_D45", 19, 2, 1, 10150},
        {"_D_Z45", 20, 2, 1, 10160}, {"_D_ZS45", 21, 2, 1, 10170}};
    // The bound is the number of rows above and has to grow with them.
    for (int i = 0; i < 11; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemD::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->models[0].extra, rows[i].extra);
        EXPECT_EQ(row->models[0].id, MODEL_DIODE);
        EXPECT_EQ(row->help_id, rows[i].help);
        // The three 45 degree types stand last, at indexes 8 to 10, and are the ones with
        // orientation rule 2.
        EXPECT_EQ(row->orientation_rule, i >= 8 ? 2 : 1);
    }
    EXPECT_STREQ(CElemD::m_elemtype[6].display_name, "Voltage controlled\nthyristor");
    EXPECT_EQ(CElemD::m_elemtype[6].body, &CElemD::body_vcc);
    EXPECT_EQ(CElemD::m_elemtype[5].label_points[0].value, (TPoint{52, 16}));
    // Storage and Soft keep their charge in a second unknown; a bridge offers only its power.
    EXPECT_EQ(CElemD::m_models_d[2].id, MODEL_STORAGE);
    // This extra count is what CreateExtraNodes returns for the model: 2 here, the current and
    // then the charge, against 1 for the plain diode.
    EXPECT_EQ(CElemD::m_models_d[2].extra, 2);
    EXPECT_EQ(CElemD::m_models_d[3].id, MODEL_SOFT);
    EXPECT_EQ(CElemD::m_models_br[0].flags, TRACE_FLAG_POWER);
}

TEST(ElemD, ConstructorDefaults) {
    auto d = MakeElem<CElemD>("D_D", "D1");
    EXPECT_EQ(d->model, MODEL_DIODE);
    EXPECT_EQ(d->m_vd.value, 0.0);
    EXPECT_EQ(d->m_v.value, 8.0);
    EXPECT_EQ(d->m_thr.value, 5.0);
    EXPECT_EQ(d->m_hold.value, 1.0);
    EXPECT_EQ(d->m_icq.value, 0.0);
    EXPECT_EQ(d->m_ic, 0);
    EXPECT_STREQ(d->m_zener_ic.Text(), "Off");
    EXPECT_EQ(d->pwl.m_text, "1.0, 0.0, 1.0");
    EXPECT_EQ(d->pwl.m_slope_label, "R, Ohm");
    EXPECT_EQ(d->pwl.m_function_title, "I(V)");
    EXPECT_TRUE(d->pwl.m_inverse);
}

// The parameter tables are static and shared by all components of the class, so GetParams has to
// point their entries at the members of the object it is called on. Use the returned table before
// asking another component of the same type and model for its own, because that call binds the
// same entries again.
TEST(ElemD, GetParamsBindsEachModelsTable) {
    auto d = MakeElem<CElemD>("D_D", "D1");
    CParam* p = d->GetParams();
    ASSERT_EQ(p, CElemD::m_param_d);
    EXPECT_EQ(p[0].Formula(), &d->m_vd);
    EXPECT_EQ(p[1].Switch(), &d->m_ic);
    d->model = MODEL_SOFT;
    p = d->GetParams();
    ASSERT_EQ(p, CElemD::m_param_dsoft);
    EXPECT_EQ(p[2].Formula(), &d->m_ts);
    EXPECT_EQ(p[4].Formula(), &d->m_icq);
    auto z = MakeElem<CElemD>("_D_Z45", "D2");
    // A 45 degree zener takes the same table as the upright one, and its IC entry is a three-way
    // choice instead of the switch of a plain diode.
    p = z->GetParams();
    ASSERT_EQ(p, CElemD::m_param_z);
    EXPECT_EQ(p[2].Choice(), &z->m_zener_ic);
    auto cct = MakeElem<CElemD>("D_CCT", "D3");
    p = cct->GetParams();
    ASSERT_EQ(p, CElemD::m_param_cct);
    EXPECT_EQ(p[1].Formula(), &cct->m_hold);
    EXPECT_EQ(p[2].Formula(), &cct->m_thr);
    EXPECT_STREQ(p[2].unit, "A");
}

// One row makes one value faulty. An empty error text means that the check has to pass, either
// because the value is allowed or because this type and model do not look at it.
struct SCheckRow {
    const char* code;
    std::int32_t model;
    const char* param; // the value made faulty
    double value;      // its value; NaN marks a formula error
    const char* error;
};

class ElemDChecks : public ElemCalc, public testing::WithParamInterface<SCheckRow> {};

// The other values keep their constructor defaults, which pass, so the text must hold exactly the
// one message of the row.
TEST_P(ElemDChecks, Messages) {
    const SCheckRow& row = GetParam();
    auto d = MakeElem<CElemD>(row.code, "D1");
    d->model = row.model;
    CFormula* f = nullptr;
    const AnsiString name = row.param;
    if (name == "Vd") f = &d->m_vd;
    if (name == "V") f = &d->m_v;
    if (name == "t") f = &d->m_t;
    if (name == "ts") f = &d->m_ts;
    if (name == "ICQ") f = &d->m_icq;
    if (name == "Ihold") f = &d->m_hold;
    if (name == "Threshold") f = &d->m_thr;
    // A parameter name in a row that matches none of the above would leave f null; this stops the
    // test before it is used.
    ASSERT_NE(f, nullptr);
    // NaN is not stored as a value. It sets the flag that a formula which failed to evaluate
    // carries, so the "formula error" branch is reached and not a range test.
    if (std::isnan(row.value))
        f->invalid = true;
    else
        f->SetVal(row.value);
    // The result and the text must agree: true with no message, false with one.
    EXPECT_EQ(d->CheckParams(&calc), row.error[0] == 0);
    EXPECT_EQ(calc.GetError(), row.error);
}

// Rows with an empty text for a bad value fix which parameters a type ignores: t = -1 passes for
// the Diode model but fails for Storage and Soft, ts = -1 passes for Storage, Vd = -1 passes for
// D_ZS, and D_LCT accepts an infinite Threshold that D_VCT and D_CCT refuse. The messages call ts
// "tsr".
INSTANTIATE_TEST_SUITE_P(
    Rows, ElemDChecks,
    testing::Values(
        SCheckRow{"D_D", MODEL_DIODE, "Vd", NAN, "D1 : Vd : formula error\n"},
        SCheckRow{"D_D", MODEL_DIODE, "Vd", -0.1, "D1 : Vd < 0\n"},
        SCheckRow{"D_D", MODEL_DIODE, "Vd", kInf, ""}, SCheckRow{"D_D", MODEL_DIODE, "t", -1, ""},
        SCheckRow{"_D_D45", MODEL_DIODE, "Vd", -1, "D1 : Vd < 0\n"},
        SCheckRow{"D_Z", MODEL_DIODE, "V", NAN, "D1 : V : formula error\n"},
        SCheckRow{"_D_Z45", MODEL_DIODE, "V", -5, "D1 : V < 0\n"},
        SCheckRow{"D_Z", MODEL_DIODE, "Vd", -1, "D1 : Vd < 0\n"},
        SCheckRow{"D_ZS", MODEL_DIODE, "V", -5, "D1 : V < 0\n"},
        SCheckRow{"D_ZS", MODEL_DIODE, "V", kInf, ""}, SCheckRow{"D_ZS", MODEL_DIODE, "Vd", -1, ""},
        SCheckRow{"D_BR", MODEL_DIODE, "Vd", -1, "D1 : Vd < 0\n"},
        SCheckRow{"D_RING", MODEL_DIODE, "Vd", NAN, "D1 : Vd : formula error\n"},
        SCheckRow{"D_LCT", MODEL_DIODE, "Ihold", NAN, "D1 : Ihold : formula error\n"},
        SCheckRow{"D_LCT", MODEL_DIODE, "Ihold", -1, "D1 : Ihold < 0\n"},
        SCheckRow{"D_LCT", MODEL_DIODE, "Threshold", kInf, ""},
        SCheckRow{"D_VCT", MODEL_DIODE, "Threshold", NAN, "D1 : Threshold : formula error\n"},
        SCheckRow{"D_VCT", MODEL_DIODE, "Threshold", -kInf, "D1 : Threshold = infinite\n"},
        SCheckRow{"D_CCT", MODEL_DIODE, "Threshold", kInf, "D1 : Threshold = infinite\n"},
        SCheckRow{"D_CCT", MODEL_DIODE, "Vd", -1, "D1 : Vd < 0\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "Vd", -1, "D1 : Vd < 0\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "t", NAN, "D1 : t : formula error\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "t", kInf, "D1 : t = infinite\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "t", -1e-6, "D1 : t < 0\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "ICQ", NAN, "D1 : ICQ : formula error\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "ICQ", kInf, "D1 : ICQ = infinite\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "ICQ", -1, "D1 : ICQ < 0\n"},
        SCheckRow{"D_D", MODEL_STORAGE, "ts", -1, ""},
        SCheckRow{"D_D", MODEL_SOFT, "ts", NAN, "D1 : tsr : formula error\n"},
        SCheckRow{"D_D", MODEL_SOFT, "ts", kInf, "D1 : tsr = infinite\n"},
        SCheckRow{"D_D", MODEL_SOFT, "ts", -1, "D1 : tsr < 0\n"},
        SCheckRow{"D_D", MODEL_SOFT, "t", -1, "D1 : t < 0\n"},
        SCheckRow{"D_D", MODEL_SOFT, "Vd", -1, "D1 : Vd < 0\n"},
        SCheckRow{"D_D", MODEL_PWL, "Vd", NAN, ""}));

// CheckParams does not stop at the first fault: the messages are appended in the order Vd, Ihold,
// Threshold, so one call shows the user everything to correct.
TEST_F(ElemCalc, EveryFailedCheckOfOneCallIsReported) {
    auto d = MakeElem<CElemD>("D_VCT", "T1");
    d->m_vd.SetVal(-1);
    d->m_hold.invalid = true;
    d->m_thr.SetVal(kInf);
    EXPECT_FALSE(d->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(),
              "T1 : Vd < 0\nT1 : Ihold : formula error\nT1 : Threshold = infinite\n");
    // An empty value passes the range tests.
    calc.ClearError();
    auto s = MakeElem<CElemD>("D_D", "D2");
    s->model = MODEL_SOFT;
    s->m_vd.SetEmpty();
    s->m_t.SetEmpty();
    s->m_ts.SetEmpty();
    EXPECT_TRUE(s->CheckParams(&calc));
}

// The starting state follows IC unless the voltage of that direction is infinite. For a zener,
// choice 0 starts at -1 and needs a finite V, choice 2 starts at 1 and needs a finite Vd; D_ZS
// uses V for both. A thyristor that starts conducting also gets phase 2, the latched phase.
// Bridges and the PWL model start at 0 whatever IC says.
TEST_F(ElemCalc, InitTakesTheStartingStates) {
    const struct {
        const char* code;
        std::int32_t model;
        int ic;    // IC, or the zener's choice index
        double vd; // Vd
        double v;  // V
        int state, phase;
    } rows[] = {
        {"D_D", MODEL_DIODE, 1, 0.7, 8, 1, 0},    {"D_D", MODEL_DIODE, 1, kInf, 8, 0, 0},
        {"D_Z", MODEL_DIODE, 0, 0.7, 8, -1, 0},   {"D_Z", MODEL_DIODE, 2, 0.7, 8, 1, 0},
        {"D_Z", MODEL_DIODE, 2, kInf, 8, 0, 0},   {"D_Z", MODEL_DIODE, 0, 0.7, kInf, 0, 0},
        {"_D_ZS45", MODEL_DIODE, 0, 0, 5, -1, 0}, {"D_ZS", MODEL_DIODE, 2, 0, kInf, 0, 0},
        {"D_VCT", MODEL_DIODE, 1, 0.7, 8, 1, 2},  {"D_LCT", MODEL_DIODE, 0, 0.7, 8, 0, 0},
        {"D_CCT", MODEL_DIODE, 1, kInf, 8, 0, 0}, {"D_BR", MODEL_DIODE, 1, 0.7, 8, 0, 0},
        {"D_D", MODEL_STORAGE, 1, 0.7, 8, 1, 0},  {"D_D", MODEL_PWL, 1, 0.7, 8, 0, 0},
    };
    for (const auto& row : rows) {
        auto d = MakeElem<CElemD>(row.code, "D1");
        d->model = row.model;
        // The same number goes into the switch and the zener's choice, as each type reads just one
        // of them.
        d->m_ic = row.ic;
        d->m_zener_ic.index = row.ic;
        d->m_vd.SetVal(row.vd);
        d->m_v.SetVal(row.v);
        // Neither 5 nor the phase 7 below is a valid start for these rows, so a member that
        // CALC_INIT left alone would show.
        d->state = 5;
        d->m_phase = 7;
        ASSERT_TRUE(d->CalcFunc(&calc, CALC_INIT, 0));
        EXPECT_EQ(d->state, row.state) << row.code << " " << row.ic;
        // In the codes used here a "T" at position 4 occurs in D_VCT, D_LCT and D_CCT alone, so
        // the phase is compared for the thyristors.
        if (row.model == MODEL_DIODE && AnsiString(row.code).find("T") == 4) {
            EXPECT_EQ(d->m_phase, row.phase) << row.code;
        }
    }
}

// At a fresh start the charge comes from ICQ and the recovery phase returns to 0, even if an
// earlier run left it at 1.
TEST_F(ElemCalc, InitOfStoredChargeAndContinuedRuns) {
    auto d = MakeElem<CElemD>("D_D", "D1");
    d->model = MODEL_SOFT;
    d->m_ic = 1;
    d->m_icq.SetVal(2e-6);
    d->m_t.SetVal(1e-6);
    d->m_phase = 1;
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(d->state, 1);
    EXPECT_EQ(d->m_phase, 0);
    EXPECT_EQ(d->m_q, 2e-6);
    // Without a lifetime there is no charge.
    d->m_t.SetVal(0);
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(d->m_q, 0.0);
    // A continued run with the model kept carries everything on.
    d->run_model = MODEL_SOFT;
    // These values differ from what a fresh start would give, which is state 1 from IC and no
    // charge at t = 0, so keeping them proves that the run was continued.
    d->state = 0;
    d->m_q = 3e-6;
    d->m_phase = 1;
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(d->state, 0);
    EXPECT_EQ(d->m_q, 3e-6);
    EXPECT_EQ(d->m_phase, 1);
}

// Each type writes just the attributes it uses, and a second component must read the same values
// back. A key named in neither list of a row is not checked, such as ts for D_BR.
TEST(ElemD, AttributesRoundTripForEveryType) {
    const struct {
        const char* code;
        const char* present;
        const char* absent;
    } rows[] = {
        {"D_D", "vd t ts ic icq", "v thr hold"},   {"_D_D45", "vd t ts ic icq", "v thr hold"},
        {"D_Z", "v vd ic", "t ts icq thr hold"},   {"_D_Z45", "v vd ic", "t ts icq thr hold"},
        {"D_ZS", "v ic", "vd t ts icq thr"},       {"D_BR", "vd", "v t ic thr hold"},
        {"D_RING", "vd", "v t ic thr hold"},       {"D_LCT", "vd thr hold ic", "v t ts icq"},
        {"D_VCT", "vd thr hold ic", "v t ts icq"}, {"D_CCT", "vd thr hold ic", "v t ts icq"},
    };
    for (const auto& row : rows) {
        auto d = MakeElem<CElemD>(row.code, "D1");
        d->m_vd.SetVal(0.65);
        d->m_v.SetVal(5.1);
        d->m_t.SetVal(1e-6);
        d->m_ts.SetVal(2e-7);
        d->m_ic = 1;
        d->m_zener_ic.index = 2;
        d->m_icq.SetVal(3e-9);
        d->m_thr.SetVal(1.5);
        d->m_hold.SetVal(0.02);
        CXMLNode node("Cmp");
        ASSERT_TRUE(d->SerializeCmp(&node, false, true));
        for (const AnsiString key : {"vd", "v", "t", "ts", "ic", "icq", "thr", "hold"}) {
            // The spaces on both sides make this a whole-word search; without them "v" would be
            // found inside "vd" and "t" inside "ts".
            const bool present =
                (" " + AnsiString(row.present) + " ").find(" " + key + " ") != AnsiString::npos;
            const bool absent =
                (" " + AnsiString(row.absent) + " ").find(" " + key + " ") != AnsiString::npos;
            if (present) {
                EXPECT_TRUE(node.AttributeExists(key)) << row.code << " " << key;
            }
            if (absent) {
                EXPECT_FALSE(node.AttributeExists(key)) << row.code << " " << key;
            }
        }
        // The same node now serves as the source: with write off, SerializeCmp reads the
        // attributes it stored before.
        node.write = false;
        // The name starts empty, so finding D1 afterwards shows that it came from the node.
        auto back = MakeElem<CElemD>(row.code, "");
        ASSERT_TRUE(back->SerializeCmp(&node, false, true));
        EXPECT_EQ(back->name, "D1");
        if (node.AttributeExists("vd")) {
            EXPECT_EQ(back->m_vd.value, 0.65) << row.code;
        }
        if (node.AttributeExists("v")) {
            EXPECT_EQ(back->m_v.value, 5.1) << row.code;
        }
        if (node.AttributeExists("hold")) {
            EXPECT_EQ(back->m_hold.value, 0.02) << row.code;
        }
        if (node.AttributeExists("thr")) {
            EXPECT_EQ(back->m_thr.value, 1.5) << row.code;
        }
        if (node.AttributeExists("t")) {
            EXPECT_EQ(back->m_t.value, 1e-6) << row.code;
        }
        if (node.AttributeExists("ts")) {
            EXPECT_EQ(back->m_ts.value, 2e-7) << row.code;
        }
        if (node.AttributeExists("icq")) {
            EXPECT_EQ(back->m_icq.value, 3e-9) << row.code;
        }
        const AnsiString code = row.code;
        // The zeners store their choice index under the same "ic" key that the other types use for
        // the on/off switch, so the value has to be looked for in a different member.
        if (code.find("Z") != AnsiString::npos) {
            EXPECT_EQ(back->m_zener_ic.index, 2) << row.code;
        } else if (node.AttributeExists("ic")) {
            EXPECT_EQ(back->m_ic, 1) << row.code;
        }
    }
}

TEST(ElemD, InitialConditionsOnlyWithTheICSwitch) {
    auto d = MakeElem<CElemD>("D_D", "D1");
    d->m_ic = 1;
    d->m_icq.SetVal(-2e-9);
    CXMLNode node("Cmp");
    // The last argument decides whether initial conditions are written; with false, ic and icq are
    // left out although IC is on.
    ASSERT_TRUE(d->SerializeCmp(&node, true, false));
    EXPECT_FALSE(node.AttributeExists("ic"));
    EXPECT_FALSE(node.AttributeExists("icq"));
    // A charge that is not positive is kept as 0.
    EXPECT_EQ(d->m_icq.value, 0.0);
    // A null node is refused with false and not dereferenced.
    EXPECT_FALSE(d->SerializeCmp(nullptr, false, true));
}

// SaveIC(false) just names the settings a component can save. SaveIC(true) copies the present
// state into them and returns the result as text.
TEST(ElemD, StateTextAndSaveIC) {
    auto soft = MakeElem<CElemD>("D_D", "D1");
    soft->model = MODEL_SOFT;
    EXPECT_EQ(soft->SaveIC(false), "IC,ICQ");
    soft->state = 1;
    soft->m_q = 0.1;
    AnsiString expected = "s=1";
    // The expected text is built with add_csv_hex itself, so the comparison depends on the two
    // sharing that format.
    add_csv_hex(expected, "q", 0.1);
    EXPECT_EQ(soft->GetState(), expected);
    EXPECT_EQ(soft->SaveIC(true), "IC=On,ICQ=100e-3");
    EXPECT_EQ(soft->m_ic, 1);
    EXPECT_EQ(soft->m_icq.value, 0.1);

    auto d = MakeElem<CElemD>("D_D", "D2");
    EXPECT_EQ(d->GetState(), "s=0");
    // IC is on while the diode blocks; saving has to overwrite the old setting with Off.
    d->m_ic = 1;
    EXPECT_EQ(d->SaveIC(true), "IC=Off");
    EXPECT_EQ(d->m_ic, 0);

    auto z = MakeElem<CElemD>("D_Z", "D3");
    z->state = -1;
    EXPECT_EQ(z->SaveIC(false), "IC");
    EXPECT_EQ(z->SaveIC(true), "IC=Minus");
    EXPECT_EQ(z->m_zener_ic.index, 0);

    auto br = MakeElem<CElemD>("D_BR", "D4");
    // A bridge keeps one bit per diode: 9 is 1 + 8, diodes 0 and 3 conducting. It has no IC
    // setting, so SaveIC returns an empty text.
    br->state = 9;
    EXPECT_EQ(br->GetState(), "s=9");
    EXPECT_EQ(br->SaveIC(true), "");

    auto t = MakeElem<CElemD>("D_VCT", "T1");
    t->state = 1;
    EXPECT_EQ(t->SaveIC(true), "IC=On");
}

// Turning to 45 degrees swaps the type, not the component: the id moves by 8 (D_Z from 12 to 20)
// and the type pointer moves to the matching table row, while model, values and state stay. These
// operations must work without a calc, as null is passed.
TEST(ElemD, FortyFiveKeepsModelParametersAndState) {
    auto z = MakeElem<CElemD>("D_Z", "D1");
    z->model = MODEL_PWL;
    z->m_v.SetVal(4.7);
    z->state = -1;
    ASSERT_TRUE(z->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(z->type_id, 20);
    EXPECT_EQ(z->type, &CElemD::m_elemtype[9]);
    EXPECT_EQ(z->model, MODEL_PWL);
    EXPECT_EQ(z->m_v.value, 4.7);
    EXPECT_EQ(z->state, -1);
    ASSERT_TRUE(z->CalcFunc(nullptr, CALC_FROM_45, 0));
    EXPECT_EQ(z->type_id, 12);
    for (const char* code : {"D_D", "D_ZS"}) {
        auto d = MakeElem<CElemD>(code, "D2");
        const std::int32_t id = d->type_id;
        ASSERT_TRUE(d->CalcFunc(nullptr, CALC_TO_45, 0));
        EXPECT_EQ(d->type_id, id + 8) << code;
    }
    // A bridge has no 45 degree form. The request still succeeds and leaves the type as it was.
    auto br = MakeElem<CElemD>("D_BR", "D3");
    ASSERT_TRUE(br->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(br->type_id, 17);
}

// Pins with the same group number are joined by the component. The two control pins of D_CCT share
// a group because the control current flows between them, while those of D_VCT just sense a
// voltage and stay apart.
TEST(ElemD, GroupsAndPinTypes) {
    const struct {
        const char* code;
        std::vector<int> groups;
    } rows[] = {{"D_D", {1, 1}},      {"D_VCT", {1, 1, 2, 3}}, {"D_CCT", {1, 1, 2, 2}},
                {"D_LCT", {1, 1, 2}}, {"D_BR", {1, 1, 1, 1}},  {"D_RING", {1, 1, 1, 1}}};
    for (const auto& row : rows) {
        auto d = MakeElem<CElemD>(row.code, "D1");
        ASSERT_TRUE(d->CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
        // The vector nodes holds node_count net numbers first and the groups behind them, one for
        // each pin.
        EXPECT_EQ(std::vector<int>(d->nodes.begin() + d->node_count, d->nodes.end()), row.groups)
            << row.code;
    }
    auto lct = MakeElem<CElemD>("D_LCT", "T1");
    EXPECT_EQ(lct->GetCmpPinType(2), 2);
    EXPECT_EQ(lct->GetCmpPinType(1), 1);
    auto vct = MakeElem<CElemD>("D_VCT", "T2");
    EXPECT_EQ(vct->GetCmpPinType(2), 1);
    EXPECT_EQ(vct->GetCmpPinType(3), 1);
}

// GetMinMaxState tells the search whether it may vary the state, and over which range. A thyristor
// in phase 0 is left out, and so is a conducting Soft diode, whose changes CheckZone handles. A
// Storage diode gains state -1 just in phase 1 with a lifetime above 0. The bridge's 0 to 15 are
// all combinations of its four diode bits.
TEST(ElemD, RangesOfTheSwitchingSearch) {
    const struct {
        const char* code;
        std::int32_t model;
        int state, phase;
        double t;
        bool result;
        int min, max;
    } rows[] = {
        {"D_D", MODEL_DIODE, 0, 0, 0, true, 0, 1},
        {"D_Z", MODEL_DIODE, 0, 0, 0, true, -1, 1},
        {"D_ZS", MODEL_DIODE, 0, 0, 0, true, -1, 1},
        {"D_BR", MODEL_DIODE, 0, 0, 0, true, 0, 15},
        {"D_VCT", MODEL_DIODE, 0, 0, 0, false, 0, 0},
        {"D_LCT", MODEL_DIODE, 0, 2, 0, true, 0, 1},
        {"D_D", MODEL_STORAGE, 0, 1, 1e-6, true, -1, 1},
        {"D_D", MODEL_STORAGE, 0, 1, 0, true, 0, 1},
        {"D_D", MODEL_STORAGE, 0, 0, 1e-6, true, 0, 1},
        {"D_D", MODEL_SOFT, 0, 0, 1e-6, true, 0, 1},
        {"D_D", MODEL_SOFT, 1, 0, 1e-6, false, 0, 1},
    };
    for (const auto& row : rows) {
        auto d = MakeElem<CElemD>(row.code, "D1");
        d->model = row.model;
        d->state = row.state;
        d->m_phase = row.phase;
        d->m_t.SetVal(row.t);
        // 99 is outside every expected range, so both bounds must be written even when the result
        // is false.
        std::int32_t lo = 99, hi = 99;
        EXPECT_EQ(d->GetMinMaxState(lo, hi), row.result) << row.code << " " << row.model;
        EXPECT_EQ(lo, row.min) << row.code << " " << row.model;
        EXPECT_EQ(hi, row.max) << row.code << " " << row.model;
    }
    auto shell = MakeElem<CElemD>("D_D", "D2");
    shell->model = MODEL_SUBCIR;
    std::int32_t lo = 0, hi = 0;
    EXPECT_FALSE(shell->GetMinMaxState(lo, hi));
}

TEST_F(ElemCalc, FloatingDiodeGetsItsLeakResistance) {
    // The anode of the blocking diode D1 is on net 1, which nothing else reaches; its cathode
    // is on net 2, with 1k to ground.
    auto d = MakeElem<CElemD>("D_D", "D1");
    // The cathode is pin 0, so the order is cathode net, then anode net. Nets 0 to 2 take the
    // first unknowns and the diode current takes index 3.
    SetNodes(*d, {2, 1});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_EQ(d->CreateExtraNodes(&calc, 3), 1);
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetR(2, 0, 1000.0);
    calc.UpdateFlags();
    // False reports that something was stamped. UpdateFlags has to run after the ordinary stamps,
    // as this pass relies on it to tell which nets nothing else holds.
    EXPECT_FALSE(d->CalcFunc(&calc, CALC_STAMP_SECOND, 0));
    // 0.1 / zero at the default zero of 1e-12.
    EXPECT_DOUBLE_EQ(calc.b_matrix[1][2], 1e-11);
    EXPECT_DOUBLE_EQ(calc.b_matrix[1][1], -1e-11);
    // A conducting diode, or one whose nodes are held, adds nothing.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.SetR(1, 0, 1000.0);
    calc.SetR(2, 0, 1000.0);
    calc.UpdateFlags();
    // Both nets now have a resistor to ground, so the pass has nothing to add and returns true.
    EXPECT_TRUE(d->CalcFunc(&calc, CALC_STAMP_SECOND, 0));
    d->state = 1;
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.UpdateFlags();
    EXPECT_TRUE(d->CalcFunc(&calc, CALC_STAMP_SECOND, 0));
    // Only the Diode model takes part.
    d->state = 0;
    d->model = MODEL_STORAGE;
    // The matrix is still the empty one and the diode blocks, so the model alone makes the
    // difference here.
    EXPECT_TRUE(d->CalcFunc(&calc, CALC_STAMP_SECOND, 0));
}

// The unknowns are ground, nets 1 and 2, the source current at 3 and the diode current at 4.
// Conducting, the diode fixes net 2 at 0.7 V and carries (5 - 0.7) / 1000 = 4.3 mA. Blocking, its
// current is excluded from the solution and net 2 rises to 5 V.
TEST_F(ElemCalc, DiodeStampsHoldTheDropOrTheCurrent) {
    // 5 V at net 1 through 1k to net 2, the diode from net 2 (anode) to ground.
    auto d = MakeElem<CElemD>("D_D", "D1");
    d->m_vd.SetVal(0.7);
    SetNodes(*d, {0, 2});
    for (int s : {1, 0}) {
        ASSERT_TRUE(calc.AllocMatr(5, 5));
        ASSERT_TRUE(calc.SetV(0, 1, 3, 5.0));
        calc.SetR(1, 2, 1000.0);
        ASSERT_EQ(d->CreateExtraNodes(&calc, 4), 1);
        d->state = s;
        ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
        ASSERT_TRUE(StaticSolve(calc));
        if (s == 1) {
            EXPECT_NEAR(calc.x[2], 0.7, 1e-12);
            EXPECT_NEAR(calc.x[4], 4.3e-3, 1e-15);
            // Forward current in the conducting state is consistent, so no change is asked for.
            EXPECT_FALSE(d->CheckState(&calc, true));
        } else {
            EXPECT_NEAR(calc.x[2], 5.0, 1e-12);
            EXPECT_EQ(calc.x[4], 0.0);
            EXPECT_TRUE(calc.excluded[4]);
            // Blocking with 5 V forward: to conduct.
            EXPECT_TRUE(d->CheckState(&calc, false));
            // With false as its last argument CheckState just reports that a change is due; the
            // call with true below carries it out.
            EXPECT_EQ(d->state, 0);
            EXPECT_TRUE(d->CheckState(&calc, true));
            EXPECT_EQ(d->state, 1);
        }
    }
}

// The charge row has three forms, chosen by integration and the lifetime. The field transient
// stays true throughout, so integration = 0 alone selects the static form.
TEST_F(ElemCalc, StorageChargeEquationInEachKindOfSolution) {
    auto d = MakeElem<CElemD>("D_D", "D1");
    d->model = MODEL_STORAGE;
    d->m_t.SetVal(2e-6);
    d->m_q = 5e-9;
    SetNodes(*d, {0, 1});
    const int k = 2, kq = 3;
    // A dynamic step: dq/dt = i - q/t.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_EQ(d->CreateExtraNodes(&calc, k), 2);
    calc.transient = true;
    calc.integration = 1;
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.b_matrix[kq][k], 1.0);
    // This is -1/t with t = 2 us. Together with 1 for the current and -1 in the c matrix the row
    // reads i - q/t - dq/dt = 0.
    EXPECT_EQ(calc.b_matrix[kq][kq], -0.5e6);
    EXPECT_EQ(calc.c_matrix[kq][kq], -1.0);
    // A static solution holds q.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.integration = 0;
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.b_matrix[kq][kq], 1.0);
    // The row is q - 5e-9 = 0, so the static solution returns the charge the diode already had.
    EXPECT_EQ(calc.u[kq], -5e-9);
    // No lifetime: q = 0 in a step.
    d->m_t.SetVal(0);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.integration = 1;
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    // The row is -q = 0. Dividing by the zero lifetime is avoided and there is no derivative
    // entry.
    EXPECT_EQ(calc.b_matrix[kq][kq], -1.0);
    EXPECT_EQ(calc.c_matrix[kq][kq], 0.0);
    // Reverse conduction on stored charge has no drop.
    d->m_vd.SetVal(0.7);
    d->state = -1;
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    // Forward conduction would put -Vd here, as the Soft test below shows with -0.5.
    EXPECT_EQ(calc.u[k], 0.0);
}

// Walks a Soft diode through its whole recovery by setting x by hand: conducting with stored
// charge, soft recovery in phase 1, back to phase 0, and finally blocking. The state stays 1 until
// the charge is spent; m_phase tells the two conducting modes apart.
TEST_F(ElemCalc, SoftRecoveryStampsAndZones) {
    auto d = MakeElem<CElemD>("D_D", "D1");
    d->model = MODEL_SOFT;
    d->m_vd.SetVal(0.5);
    d->m_t.SetVal(1e-6);
    d->m_ts.SetVal(1e-7);
    d->state = 1;
    SetNodes(*d, {0, 1});
    const int k = 2, kq = 3;
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_EQ(d->CreateExtraNodes(&calc, k), 2);
    calc.transient = true;
    calc.integration = 1;
    // Phase 0: the drop is held whatever the current, q integrates i - q/t.
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.u[k], -0.5);
    EXPECT_FALSE(calc.excluded[k]);
    EXPECT_EQ(calc.b_matrix[kq][kq], -1e6);
    // The reverse current has not reached q/ts yet: nothing changes.
    calc.x[k] = -1.0;
    calc.x[kq] = 2e-7;
    bool changed = false;
    // q/ts = 2e-7 / 1e-7 = 2 A is still more than the 1 A of reverse current, so phase 0
    // continues.
    ASSERT_TRUE(d->CheckZone(&calc, true, changed));
    EXPECT_FALSE(changed);
    // The current is negative, yet CheckState asks for nothing: in this model the charge decides
    // when conduction ends, through CheckZone.
    EXPECT_FALSE(d->CheckState(&calc, true));
    // It has: soft recovery with 1 % of the current as drive.
    calc.x[kq] = 1e-7;
    // Now q/ts = 1 A equals the reverse current, which is enough. With false the change is
    // reported but the phase stays 0; the next call applies it and stores 0.01 x -1 A = -0.01 in
    // m_q0.
    ASSERT_TRUE(d->CheckZone(&calc, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(d->m_phase, 0);
    ASSERT_TRUE(d->CheckZone(&calc, true, changed));
    EXPECT_EQ(d->m_phase, 1);
    EXPECT_EQ(d->m_q0, -0.01);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    // i = -q/ts and dq/dt = q0 - q/ts.
    EXPECT_EQ(calc.b_matrix[k][kq], 1e7);
    EXPECT_EQ(calc.b_matrix[kq][kq], -1e7);
    EXPECT_EQ(calc.c_matrix[kq][kq], -1.0);
    EXPECT_EQ(calc.u[kq], -0.01);
    // Forward voltage back at Vd: phase 0 again; the charge spent: blocking.
    calc.x[1] = 0.5;
    calc.x[kq] = 1e-8;
    changed = false;
    // The flag was cleared first so that a true left from the calls above cannot satisfy the
    // check. The charge of 1e-8 is not yet spent, so the return to phase 0 comes from the 0.5 V
    // across the diode, which needs to reach Vd, not exceed it.
    ASSERT_TRUE(d->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(d->m_phase, 0);
    calc.x[kq] = 0.0;
    // With no charge left the reverse current of 1 A in x cannot go on, and the diode blocks.
    ASSERT_TRUE(d->CheckZone(&calc, true, changed));
    EXPECT_EQ(d->state, 0);
    // Blocking, it is an ideal diode with q = 0.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    ASSERT_TRUE(d->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_TRUE(calc.excluded[k]);
    // The charge row is again -q = 0, so a blocking diode cannot carry charge into its next
    // conduction.
    EXPECT_EQ(calc.b_matrix[kq][kq], -1.0);
}

TEST_F(ElemCalc, BridgePowerIsTheSumOfItsDiodes) {
    auto br = MakeElem<CElemD>("D_BR", "B1");
    SetNodes(*br, {1, 2, 3, 4});
    ASSERT_TRUE(calc.AllocMatr(9, 9));
    ASSERT_EQ(br->CreateExtraNodes(&calc, 5), 4);
    // Indexes 1 to 4 are the voltages of pins 0 to 3 and 5 to 8 the currents of diodes 0 to 3.
    // Diode 1 sees -5 - (-5.5) = 0.5 V and diode 2 sees 5.5 - 5 = 0.5 V; the other two carry no
    // current and add nothing to the 2.5 W.
    calc.x = {0, -5, 5, 5.5, -5.5, 0, 2, 3, 0};
    // Diode 1 (pin 0 -> pin 3): 0.5 V x 2 A; diode 2 (pin 2 -> pin 1): 0.5 V x 3 A.
    double p = 0, q = 0;
    br->GetTraceData(&calc, 2, &p, &q);
    EXPECT_DOUBLE_EQ(p, 0.5 * 2 + 0.5 * 3);
    int minus = 0, plus = 0, extra = 0;
    double r = 0;
    // A bridge has no single pair of nets and current to trace, so the request is declined; its
    // power comes from GetTraceData.
    EXPECT_FALSE(br->GetTraceNodes(&calc, 0, minus, plus, extra, r));
    auto d = MakeElem<CElemD>("D_D", "D1");
    SetNodes(*d, {1, 2});
    // Set by hand because CreateExtraNodes, which normally assigns it, is not called for this
    // diode.
    d->first_extra = 5;
    ASSERT_TRUE(d->GetTraceNodes(&calc, 1, minus, plus, extra, r));
    EXPECT_EQ(minus, 1);
    EXPECT_EQ(plus, 2);
    EXPECT_EQ(extra, 5);
}

} // namespace

} // namespace elem_d_test
