/*
 * Exercises the resistor component one call at a time, without a full run. A test builds a
 * component, sets its model, value or table text, and calls the same entry points a run would use:
 * initialise, count extra unknowns, stamp, solve, then check the segment or zone. That order
 * matters, since stamping uses the first extra unknown and the present state, and a table text has
 * to be parsed before it is stamped. The remaining tests cover registration, the shared parameter
 * tables, error messages and reading back stored attributes.
 */
#include "models/ElemR.h"

#include "ElemTestSupport.h"
#include "solver/StaticSolve.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_r_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;
using kx9test::SetNodes;
using kx9test::StaticSolve;

// The type code decides the pins and the starting model; only the value is replaced here. For the
// controlled types the resistance comes from the table in pwl, so those tests use MakeElem
// directly.
std::unique_ptr<CElemR> MakeR(const char* code, const char* name, double r) {
    auto cmp = MakeElem<CElemR>(code, name);
    cmp->m_r.SetVal(r);
    return cmp;
}

// The three arrays run parallel to CElemR::m_elemtype, so reordering that table breaks this test
// as well as the conversions that rely on index 4 being the 45 degree type.
TEST(ElemR, TypesStandInTheRegistry) {
    const char* codes[] = {"R_R", "R_Pot", "R_VCR", "R_CCR", "_R_R45"};
    const std::int32_t ids[] = {51, 52, 53, 54, 55};
    const std::int32_t pins[] = {2, 3, 4, 4, 2};
    for (int i = 0; i < 5; ++i) {
        const SElemType* row = ElemSet.GetElemType(codes[i]);
        // Compares addresses, not contents: the registry has to hand out the class's own row,
        // because other code compares type pointers.
        ASSERT_EQ(row, &CElemR::m_elemtype[i]) << codes[i];
        EXPECT_EQ(row->type_id, ids[i]);
        EXPECT_EQ(row->pins, pins[i]);
        for (const SElemView* view = row->views; view->pins; ++view)
            EXPECT_NE(view->pins, nullptr);
        EXPECT_EQ(row->picture[0] == 0, false) << codes[i];
    }
    EXPECT_EQ(CElemR::m_elemtype[4].orientation_rule, 2);
    EXPECT_STREQ(CElemR::m_elemtype[2].display_name, "Voltage controlled\nresistor");
}

TEST(ElemR, ConstructorDefaults) {
    auto r = MakeElem<CElemR>("R_R", "R1");
    EXPECT_EQ(r->model, MODEL_R);
    EXPECT_EQ(r->m_r.value, 1.0);
    EXPECT_EQ(r->pwl.m_function_title, "I(V)");
    EXPECT_TRUE(r->pwl.m_inverse);
    EXPECT_EQ(r->m_pwl_i.m_table_title, "R(I)");
    // The second table is a member with a pointer back to its component, so it has to name this
    // object and no other.
    EXPECT_EQ(r->m_pwl_i.m_owner, r.get());
    EXPECT_FALSE(r->m_pwl_i.m_inverse);
    auto pot = MakeElem<CElemR>("R_Pot", "R2");
    EXPECT_EQ(pot->model, MODEL_POTENTIOMETER);
    EXPECT_EQ(pot->m_position.value, 0.0);
    auto ccr = MakeElem<CElemR>("R_CCR", "R3");
    EXPECT_EQ(ccr->pwl.m_arg_label, "A");
    EXPECT_EQ(ccr->pwl.m_function_title, "");
}

// The parameter tables are static and shared by the class's objects. GetParams picks the table by
// model and points its rows at the object asked, so a row's target is only meaningful after that
// object's own call.
TEST(ElemR, GetParamsBindsThePresentModelsTable) {
    auto r = MakeElem<CElemR>("R_R", "R1");
    CParam* params = r->GetParams();
    ASSERT_EQ(params, CElemR::m_param_r);
    EXPECT_EQ(params[0].Formula(), &r->m_r);
    r->model = MODEL_PWL;
    params = r->GetParams();
    ASSERT_EQ(params, CElemR::m_param_pwl);
    EXPECT_EQ(PWLOf(params[0]), &r->pwl);
    r->model = MODEL_PWL_I;
    EXPECT_EQ(PWLOf(r->GetParams()[0]), &r->m_pwl_i);
    r->model = MODEL_SUBCIR;
    EXPECT_EQ(r->GetParams(), nullptr);
    r->model = 999; // no row: the first row's table
    EXPECT_EQ(r->GetParams(), CElemR::m_param_r);
    auto pot = MakeElem<CElemR>("R_Pot", "R2");
    params = pot->GetParams();
    EXPECT_EQ(params[1].Formula(), &pot->m_position);
    EXPECT_STREQ(params[1].name, "Position");
    // R and Position are followed by a row of kind 0, which ends the table.
    EXPECT_EQ(params[2].kind, 0);
}

// One case for CheckParams: the value and formula-error flag of the resistance and of the
// position, and the exact message expected. An empty message means that the check passes.
struct SCheckRow {
    const char* code;
    double r;
    bool r_invalid;
    double p;
    bool p_invalid;
    const char* error;
};

class ElemRChecks : public ElemCalc, public testing::WithParamInterface<SCheckRow> {};

TEST_P(ElemRChecks, Messages) {
    const SCheckRow& row = GetParam();
    auto r = MakeR(row.code, "R1", row.r);
    r->m_r.invalid = row.r_invalid;
    r->m_position.SetVal(row.p);
    r->m_position.invalid = row.p_invalid;
    // The return value and the message have to agree: true exactly when the expected text is
    // empty.
    EXPECT_EQ(r->CheckParams(&calc), row.error[0] == 0);
    EXPECT_EQ(calc.GetError(), row.error);
}

// Zero, negative and infinite resistances pass. A formula error hides the range check of the same
// parameter, so -0.1 with the flag set reports only the formula, but it does not stop the next
// parameter from being checked. The voltage controlled type ignores both flags.
INSTANTIATE_TEST_SUITE_P(
    Rows, ElemRChecks,
    testing::Values(
        SCheckRow{"R_R", 0, false, 0, false, ""}, SCheckRow{"R_R", -5, false, 0, false, ""},
        SCheckRow{"R_R", INFINITY, false, 0, false, ""},
        SCheckRow{"R_R", 1, true, 0, false, "R1 : R : formula error\n"},
        SCheckRow{"R_Pot", 1, false, 0.5, false, ""}, SCheckRow{"R_Pot", 1, false, 1, false, ""},
        SCheckRow{"R_Pot", 1, false, 1.5, false, "R1 : Position > 1\n"},
        SCheckRow{"R_Pot", 1, false, -0.1, false, "R1 : Position < 0\n"},
        SCheckRow{"R_Pot", 1, false, -0.1, true, "R1 : Position : formula error\n"},
        SCheckRow{"R_Pot", 1, true, 2, false, "R1 : R : formula error\nR1 : Position > 1\n"},
        SCheckRow{"R_VCR", 1, true, 0, true, ""}));

// CreateExtraNodes returns how many current unknowns the component needs, numbered from the index
// passed in. A plain resistor needs one only at zero ohms, where a conductance would be infinite;
// a piecewise linear one takes one whatever its value.
TEST_F(ElemCalc, ExtraUnknownsOfShortsOnly) {
    auto r = MakeR("R_R", "R1", 0);
    EXPECT_EQ(r->CreateExtraNodes(&calc, 7), 1);
    EXPECT_EQ(r->first_extra, 7);
    // Going back to a finite value also has to clear first_extra, or the index of the earlier
    // short would linger.
    r->m_r.SetVal(10);
    EXPECT_EQ(r->CreateExtraNodes(&calc, 7), 0);
    EXPECT_EQ(r->first_extra, 0);
    r->model = MODEL_PWL;
    EXPECT_EQ(r->CreateExtraNodes(&calc, 7), 1);
    auto pot = MakeR("R_Pot", "R2", 1000);
    const struct {
        double r, p;
        int extra;
    } rows[] = {{1000, 0.5, 0}, {1000, 0, 1}, {1000, -1, 1},
                {1000, 1, 1},   {0, 0.5, 2},  {NAN, 0.5, 0}};
    // A position at or beyond an end leaves one half of the track at zero, hence one short. Zero
    // total resistance shorts both halves, and NaN counts as no short.
    for (const auto& row : rows) {
        pot->m_r.SetVal(row.r);
        pot->m_position.SetVal(row.p);
        EXPECT_EQ(pot->CreateExtraNodes(&calc, 4), row.extra) << row.r << " " << row.p;
    }
    // One unknown for the table resistor and one for the short that senses the controlling
    // current.
    auto ccr = MakeElem<CElemR>("R_CCR", "R3");
    EXPECT_EQ(ccr->CreateExtraNodes(&calc, 4), 2);
}

// 10 V at net 1 (source current unknown 3), R1 from 1 to 2, R2 from 2 to ground.
class Divider : public ElemCalc {
protected:
    // Index 0 is ground, 1 and 2 are the nets and 3 is the source current, so unknowns is 4 plus
    // the extras of both components. The state of a table resistor has to be set before the call,
    // because the stamp uses that segment. A failed ASSERT in here leaves only this helper, not
    // the calling test.
    void Solve(CCmp& upper, CCmp& lower, int unknowns) {
        ASSERT_TRUE(calc.AllocMatr(unknowns, unknowns));
        ASSERT_TRUE(calc.SetV(0, 1, 3, 10.0));
        int next = 4;
        for (CCmp* cmp : {&upper, &lower})
            next += cmp->CreateExtraNodes(&calc, next);
        // Catches a component that asks for more or fewer unknowns than the test planned, before
        // any index goes astray.
        ASSERT_EQ(next, unknowns);
        // Both passes are offered to both components. A resistor that stamped in both would double
        // its conductance: TwoResistors would still read 7.5 V, but its source current would be 5
        // mA instead of 2.5 mA.
        for (int pass = 0; pass < 2; ++pass) {
            calc.stamp_pass = pass;
            ASSERT_TRUE(upper.CalcFunc(&calc, CALC_STAMP, 0));
            ASSERT_TRUE(lower.CalcFunc(&calc, CALC_STAMP, 0));
        }
        ASSERT_TRUE(StaticSolve(calc));
    }
};

TEST_F(Divider, TwoResistors) {
    auto r1 = MakeR("R_R", "R1", 1000);
    auto r2 = MakeR("_R_R45", "R2", 3000);
    SetNodes(*r1, {1, 2});
    SetNodes(*r2, {2, 0});
    Solve(*r1, *r2, 4);
    // 10 V * 3000 / 4000 = 7.5 V, and 10 V / 4000 Ohm = 2.5 mA through the source.
    EXPECT_DOUBLE_EQ(calc.x[2], 7.5);
    EXPECT_DOUBLE_EQ(calc.x[3], 2.5e-3);
    // The current trace is V / R.
    int minus = 0, plus = 0, extra = 0;
    double r = 0;
    // With extra at 0 the trace has no current unknown to read, so it needs the two nets and the
    // resistance.
    ASSERT_TRUE(r1->GetTraceNodes(&calc, 1, minus, plus, extra, r));
    EXPECT_EQ(minus, 1);
    EXPECT_EQ(plus, 2);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(r, 1000.0);
}

TEST_F(Divider, ZeroResistanceIsAShortWithItsCurrent) {
    auto r1 = MakeR("R_R", "R1", 0);
    auto r2 = MakeR("R_R", "R2", 1000);
    SetNodes(*r1, {1, 2});
    SetNodes(*r2, {2, 0});
    Solve(*r1, *r2, 5);
    EXPECT_DOUBLE_EQ(calc.x[2], 10.0);
    // 10 mA flow from pin 0 to pin 1; the unknown counts from pin 1 to pin 0.
    EXPECT_DOUBLE_EQ(calc.x[4], -0.01);
    // A short has no voltage to divide by its resistance, so the trace has to name the current
    // unknown itself.
    int minus = 0, plus = 0, extra = 0;
    double r = 1;
    r1->GetTraceNodes(&calc, 1, minus, plus, extra, r);
    EXPECT_EQ(extra, 4);
}

TEST_F(Divider, PotentiometerPositions) {
    // Pin 0 at 10 V, pin 1 at ground, the wiper to net 2 with 1 k to ground.
    const struct {
        double r, p, wiper;
        int unknowns;
    } rows[] = {
        // 250 || 1k from the wiper: 10 * (750 || 1000) / (250 + 750 || 1000).
        {1000, 0.25, 10 * (750.0 * 1000 / 1750) / (250 + 750.0 * 1000 / 1750), 4},
        {1000, 0, 10, 5},
        {1000, 1, 0, 5},
    };
    // Position is the share of the track between pin 0 and the wiper. At 0.25 that is 250 Ohm
    // above and 750 Ohm below, which with the load gives about 6.316 V. At either end the wiper is
    // shorted to a pin, which adds the fifth unknown.
    for (const auto& row : rows) {
        auto pot = MakeR("R_Pot", "R1", row.r);
        pot->m_position.SetVal(row.p);
        auto load = MakeR("R_R", "R2", 1000);
        SetNodes(*pot, {1, 0, 2});
        SetNodes(*load, {2, 0});
        Solve(*pot, *load, row.unknowns);
        EXPECT_NEAR(calc.x[2], row.wiper, 1e-12) << row.p;
    }
}

TEST_F(Divider, PotentiometerOfZeroJoinsItsPins) {
    auto pot = MakeR("R_Pot", "R1", 0);
    pot->m_position.SetVal(0.5);
    auto load = MakeR("R_R", "R2", 500);
    SetNodes(*pot, {1, 0, 2});
    SetNodes(*load, {2, 0});
    // Pin 1 on ground and pin 0 at 10 V short the source: a singular system, which is what
    // three joined pins mean here; check the two shorts instead.
    ASSERT_TRUE(calc.AllocMatr(6, 6));
    // Unknown 4 belongs to the short from pin 0 to the wiper, unknown 5 to the one from the wiper
    // to pin 1.
    EXPECT_EQ(pot->CreateExtraNodes(&calc, 4), 2);
    ASSERT_TRUE(pot->CalcFunc(&calc, CALC_STAMP, 0));
    // Row 4 reads v2 - v1 = 0 and row 5 reads v0 - v2 = 0. The ground column is stored like any
    // other.
    EXPECT_EQ(calc.b_matrix[4][1], -1.0);
    EXPECT_EQ(calc.b_matrix[4][2], 1.0);
    EXPECT_EQ(calc.b_matrix[5][2], -1.0);
    EXPECT_EQ(calc.b_matrix[5][0], 1.0);
}

TEST_F(Divider, PiecewiseLinearResistorInItsSegment) {
    // 1 k below 1 V, 100 Ohm above, mirrored: in segment 1 the current is 10 mS v - 9 mA.
    auto r1 = MakeElem<CElemR>("R_R", "R1");
    r1->model = MODEL_PWL;
    r1->pwl.m_text = "1k, 1, 100";
    ASSERT_TRUE(r1->pwl.InitPWL(&calc));
    int min = 0, max = 0;
    // One breakpoint, mirrored to -1 V, makes three segments: -1, 0 and 1.
    ASSERT_TRUE(r1->GetMinMaxState(min, max));
    EXPECT_EQ(min, -1);
    EXPECT_EQ(max, 1);
    // Set by hand because Solve does not search for the segment. The component's voltage counts
    // from pin 1 to pin 0, so with pin 1 on the 10 V net it is positive and lies on the upper
    // side.
    r1->state = 1;
    auto r2 = MakeR("R_R", "R2", 100);
    SetNodes(*r1, {2, 1});
    SetNodes(*r2, {2, 0});
    Solve(*r1, *r2, 5);
    // i = 0.01 (10 - v2) - 0.009 = v2 / 100: v2 = 0.091 / 0.02.
    EXPECT_NEAR(calc.x[2], 0.091 / 0.02, 1e-12);
    EXPECT_NEAR(calc.x[4], calc.x[2] / 100, 1e-15);
    // The solution has about 5.45 V across the resistor, above the breakpoint, so segment 1 is
    // confirmed and no change is reported.
    EXPECT_FALSE(r1->CheckState(&calc, false));
    // The same solution checked from the wrong segment: the call reports a change and, with true,
    // stores the new segment.
    r1->state = 0;
    EXPECT_TRUE(r1->CheckState(&calc, true));
    EXPECT_EQ(r1->state, 1);
}

TEST_F(Divider, CurrentTableResistor) {
    auto r1 = MakeElem<CElemR>("R_R", "R1");
    r1->model = MODEL_PWL_I;
    r1->m_pwl_i.m_text = "300";
    // CALC_INIT parses the table of the present model, so InitPWL is not called here. A single
    // number is one resistance without breakpoints: 10 V * 100 / 400 = 2.5 V and 25 mA.
    ASSERT_TRUE(r1->CalcFunc(&calc, CALC_INIT, 0));
    auto r2 = MakeR("R_R", "R2", 100);
    SetNodes(*r1, {2, 1});
    SetNodes(*r2, {2, 0});
    Solve(*r1, *r2, 5);
    EXPECT_NEAR(calc.x[2], 2.5, 1e-12);
    EXPECT_NEAR(calc.x[4], 0.025, 1e-15);
    // Clearing drops the parsed table.
    r1->CalcFunc(&calc, CALC_CLEAR, 0);
    EXPECT_EQ(r1->m_pwl_i.m_count, 0);
}

TEST_F(Divider, VoltageControlledResistorTakesItsZone) {
    auto r1 = MakeElem<CElemR>("R_VCR", "R1");
    r1->pwl.m_text = "1k, 4, 3k";
    ASSERT_TRUE(r1->pwl.InitPWL(&calc));
    auto r2 = MakeR("R_R", "R2", 1000);
    // Controlled by the divider's own middle net against ground.
    SetNodes(*r1, {1, 2, 0, 2});
    SetNodes(*r2, {2, 0});
    // Zone 0 applies at first: 1k over 1k gives 5 V, which is also the controlling voltage.
    Solve(*r1, *r2, 5);
    EXPECT_NEAR(calc.x[2], 5.0, 1e-12);
    bool changed = false;
    // With false the call only reports the change. The state is left alone, which is why the next
    // call, with true, finds the same change again and commits it.
    ASSERT_TRUE(r1->CheckZone(&calc, false, changed));
    EXPECT_TRUE(changed); // 5 V lies above the breakpoint at 4 V
    changed = false;
    ASSERT_TRUE(r1->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(r1->state, 1);
    // Zone 1 puts 3k over 1k, so the middle net falls to 10 V * 1000 / 4000 = 2.5 V.
    Solve(*r1, *r2, 5);
    EXPECT_NEAR(calc.x[2], 2.5, 1e-12);
    int min = 0, max = 0;
    // A controlled resistor offers no range of segments to search and reports no segment change;
    // its zone moves through CheckZone alone.
    EXPECT_FALSE(r1->GetMinMaxState(min, max));
    EXPECT_FALSE(r1->CheckState(&calc, true));
}

TEST_F(ElemCalc, CurrentControlledResistorSensesItsShort) {
    // 10 V at 1 into the sensing short 1 -> 2 and 2 k to ground: 5 mA.
    auto r1 = MakeElem<CElemR>("R_CCR", "R1");
    r1->pwl.m_text = "1k, 1m, 10";
    ASSERT_TRUE(r1->pwl.InitPWL(&calc));
    auto r2 = MakeR("R_R", "R2", 2000);
    auto r3 = MakeR("R_R", "R3", 1000);
    // Pins 0 and 1 are the resistor, from net 1 to net 3; pins 2 and 3 are the sensing short, from
    // net 1 to net 2.
    SetNodes(*r1, {1, 3, 1, 2});
    SetNodes(*r2, {2, 0});
    SetNodes(*r3, {3, 0});
    // Three nets here, so Divider's layout does not fit: ground and nets take 0 to 3, the source
    // current 4, the resistor 5 and the sensing short 6.
    ASSERT_TRUE(calc.AllocMatr(7, 7));
    ASSERT_TRUE(calc.SetV(0, 1, 4, 10.0));
    EXPECT_EQ(r1->CreateExtraNodes(&calc, 5), 2);
    for (CCmp* cmp : {r1.get(), r2.get(), r3.get()})
        ASSERT_TRUE(cmp->CalcFunc(&calc, CALC_STAMP, 0));
    ASSERT_TRUE(StaticSolve(calc));
    EXPECT_NEAR(calc.x[2], 10.0, 1e-12);
    EXPECT_NEAR(calc.x[3], 5.0, 1e-12); // 1 k against 1 k
    // The unknown counts from pin 3 to pin 2, so 5 mA flowing the other way reads negative. That
    // is below the mirrored breakpoint at -1 mA, hence zone -1 in the check that follows.
    EXPECT_NEAR(calc.x[6], -5e-3, 1e-15);
    bool changed = false;
    ASSERT_TRUE(r1->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(r1->state, -1);
}

// Pins with the same number are joined inside the component. The voltage control pins stand alone
// because no current passes between them, while the current control pins share a group through
// their short. This function is called without a CCalc.
TEST(ElemR, GroupNumbersOfTheFloatingSectionPass) {
    const struct {
        const char* code;
        std::vector<int> groups;
    } rows[] = {
        {"R_R", {1, 1}}, {"R_Pot", {1, 1, 1}}, {"R_VCR", {1, 1, 2, 3}}, {"R_CCR", {1, 1, 2, 2}}};
    for (const auto& row : rows) {
        auto r = MakeElem<CElemR>(row.code, "R1");
        ASSERT_TRUE(r->CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
        // The nodes vector holds the nets in its first node_count entries and the group numbers
        // after them.
        const std::vector<int> groups(r->nodes.begin() + r->node_count, r->nodes.end());
        EXPECT_EQ(groups, row.groups) << row.code;
    }
}

// Converting changes both type and type_id, and repeating it has no further effect. A type without
// a 45 degree form, such as the potentiometer, still returns true and stays as it is.
TEST(ElemR, FortyFiveDegreeVariant) {
    auto r = MakeElem<CElemR>("R_R", "R1");
    ASSERT_TRUE(r->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(r->type, &CElemR::m_elemtype[4]);
    EXPECT_EQ(r->type_id, 55);
    ASSERT_TRUE(r->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(r->type_id, 55);
    ASSERT_TRUE(r->CalcFunc(nullptr, CALC_FROM_45, 0));
    EXPECT_EQ(r->type, &CElemR::m_elemtype[0]);
    auto pot = MakeElem<CElemR>("R_Pot", "R2");
    ASSERT_TRUE(pot->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(pot->type_id, 52);
}

TEST_F(ElemCalc, ModelChangeResetsTheStateAtInit) {
    auto r = MakeElem<CElemR>("R_R", "R1");
    r->model = MODEL_PWL_I;
    r->m_pwl_i.m_text = "1, 2, 10";
    ASSERT_TRUE(r->CalcFunc(&calc, CALC_INIT, 0));
    r->state = 1;
    // Matching run_model to the model is what marks the run as continued, so initialising again
    // has to leave the segment alone.
    r->run_model = MODEL_PWL_I;
    ASSERT_TRUE(r->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(r->state, 1); // a continued run keeps its segment
    // Resistances and breakpoints alternate and the list ends on a resistance, so the count has to
    // be odd; two values are refused.
    r->m_pwl_i.m_text = "1, 2";
    r->run_model = MODEL_PWL;
    EXPECT_FALSE(r->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(calc.GetError(), "R1 : Wrong number of PWL parameters\n");
}

// Writes the component, reads it into a fresh one of the same type.
template <class T>
std::unique_ptr<T> RoundTrip(T& src, const char* code, CXMLNode& node) {
    // The node's write flag sets the direction, so one SerializeCmp serves both ways. The caller
    // owns the node and can inspect the stored attributes afterwards.
    EXPECT_TRUE(src.SerializeCmp(&node, false, true));
    auto dst = MakeElem<T>(code, "");
    node.write = false;
    EXPECT_TRUE(dst->SerializeCmp(&node, false, true));
    return dst;
}

TEST(ElemR, AttributesRoundTrip) {
    auto r = MakeR("R_R", "R1", 4.7e3);
    r->m_r.text = "=2*a";
    r->model = MODEL_PWL_I;
    r->m_pwl_i.m_text = "1, 2, 10";
    r->m_pwl_i.m_editor_function = "x, y";
    r->m_pwl_i.m_editor_mode = 1;
    CXMLNode node("Cmp");
    auto back = RoundTrip(*r, "R_R", node);
    // The number and the formula text are kept separately: the value is stored in engineering form
    // and "=2*a" comes back unchanged.
    EXPECT_EQ(node.GetAttribute("r", ""), "4.7e+3");
    EXPECT_EQ(node.GetAttribute("pwli", ""), "1, 2, 10");
    // Only the table of the present model is written, although the plain resistance is written
    // alongside it.
    EXPECT_FALSE(node.AttributeExists("pwl"));
    EXPECT_EQ(back->model, MODEL_PWL_I);
    EXPECT_EQ(back->m_r.value, 4.7e3);
    EXPECT_EQ(back->m_r.text, "=2*a");
    EXPECT_EQ(back->m_pwl_i.m_text, "1, 2, 10");
    EXPECT_EQ(back->m_pwl_i.m_editor_function, "x, y");
    EXPECT_EQ(back->m_pwl_i.m_editor_mode, 1);

    auto pot = MakeR("R_Pot", "R2", 10e3);
    pot->m_position.SetVal(0.3);
    CXMLNode pot_node("Cmp");
    auto pot_back = RoundTrip(*pot, "R_Pot", pot_node);
    EXPECT_EQ(pot_back->m_r.value, 10e3);
    EXPECT_EQ(pot_back->m_position.value, 0.3);

    auto vcr = MakeElem<CElemR>("R_VCR", "R3");
    vcr->pwl.m_text = "1k, 5, 3k";
    CXMLNode vcr_node("Cmp");
    auto vcr_back = RoundTrip(*vcr, "R_VCR", vcr_node);
    // The voltage controlled type has no plain resistance of its own to store.
    EXPECT_FALSE(vcr_node.AttributeExists("r"));
    EXPECT_EQ(vcr_back->pwl.m_text, "1k, 5, 3k");
    EXPECT_FALSE(r->SerializeCmp(nullptr, false, true));
}

TEST(ElemR, TheTwoTablesAreIndependent) {
    auto r = MakeElem<CElemR>("R_R", "R1");
    r->pwl.m_text = "1k, 1, 100";
    r->m_pwl_i.m_text = "1, 2, 10";
    r->model = MODEL_PWL;
    EXPECT_EQ(PWLOf(r->GetParams()[0]), &r->pwl);
    CXMLNode node("Cmp");
    auto back = RoundTrip(*r, "R_R", node);
    EXPECT_EQ(node.GetAttribute("pwl", ""), "1k, 1, 100");
    EXPECT_FALSE(node.AttributeExists("pwli"));
    EXPECT_EQ(back->model, MODEL_PWL);
    EXPECT_EQ(back->pwl.m_text, "1k, 1, 100");
    EXPECT_EQ(back->m_pwl_i.m_text, "1.0"); // not stored: the default stays
    // Switching the model keeps both texts.
    r->model = MODEL_PWL_I;
    EXPECT_EQ(PWLOf(r->GetParams()[0]), &r->m_pwl_i);
    EXPECT_EQ(r->pwl.m_text, "1k, 1, 100");
    EXPECT_EQ(r->m_pwl_i.m_text, "1, 2, 10");
}

TEST(ElemR, ParameterTextsThroughTheBoundTable) {
    auto r = MakeElem<CElemR>("R_R", "R1");
    r->m_pwl_i.m_text = "1, 2, 10";
    // Held in scope while the rows of the shared table are read and written below.
    CParamBinding binding;
    r->model = MODEL_PWL_I;
    CParam* params = r->GetParams();
    EXPECT_EQ(params[0].GetText(), "1, 2, 10");
    bool ok = false;
    // Surrounding blanks are trimmed, an accepted text returns an empty message with ok set, and
    // the write reaches only the table the row is bound to.
    EXPECT_EQ(params[0].SetText(" 3, 4, 5 ", nullptr, ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(r->m_pwl_i.m_text, "3, 4, 5");
    EXPECT_EQ(r->pwl.m_text, "1.0");
    r->model = MODEL_R;
    // Changing the model does not move an earlier params pointer, so the table has to be fetched
    // again before row 0 means the resistance.
    params = r->GetParams();
    EXPECT_EQ(params[0].SetText("2.2k", nullptr, ok), "");
    EXPECT_EQ(r->m_r.value, 2200.0);
}

} // namespace

} // namespace elem_r_test
