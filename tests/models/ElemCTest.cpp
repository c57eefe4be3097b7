/*
 * Exercises the capacitor element CElemC directly: tests build an element, call its methods and
 * compare members, messages or matrix entries. For the circuit tests the matrix must be allocated
 * and the nets and extra rows assigned before CALC_STAMP; StaticSolve then leaves net voltages and
 * branch currents in calc.x. The member m_v links the phases: CALC_INIT loads it from the IC, the
 * static stamp holds it as a source or leaves the branch open when it is NaN, and CALC_CHECK_IC
 * adds or drops it after a solve.
 */
#include "models/ElemC.h"

#include "ElemTestSupport.h"
#include "solver/StaticSolve.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_c_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;
using kx9test::SetNodes;
using kx9test::StaticSolve;

std::unique_ptr<CElemC> MakeC(const char* code, const char* name, double c) {
    auto cmp = MakeElem<CElemC>(code, name);
    cmp->m_c.SetVal(c);
    return cmp;
}

TEST(ElemC, TypesStandInTheRegistry) {
    const char* codes[] = {"C_C", "C_VCC", "C_CCC", "_C_C45"};
    const std::int32_t ids[] = {7, 8, 9, 10};
    const std::int32_t extras[] = {1, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const SElemType* row = ElemSet.GetElemType(codes[i]);
        // Comparing addresses instead of contents shows that the registry hands out the static
        // rows themselves, so an element's type pointer can be compared with a row directly.
        ASSERT_EQ(row, &CElemC::m_elemtype[i]) << codes[i];
        EXPECT_EQ(row->type_id, ids[i]);
        // The extra count has to agree with the rows that CreateExtraNodes claims: 1 for C_C, but
        // 2 for C_CCC, which also needs a current through its sense pins.
        EXPECT_EQ(row->models[0].extra, extras[i]);
    }
    EXPECT_EQ(CElemC::m_elemtype[0].models[0].id, MODEL_C);
    EXPECT_EQ(CElemC::m_elemtype[1].models[0].id, MODEL_PWL);
    EXPECT_EQ(CElemC::m_elemtype[3].help_id, 10120);
    EXPECT_EQ(CElemC::m_elemtype[1].label_points[0].value, (TPoint{32, 48}));
}

TEST(ElemC, ConstructorDefaults) {
    auto c = MakeElem<CElemC>("C_C", "C1");
    EXPECT_EQ(c->m_c.value, 1.0);
    EXPECT_TRUE(c->m_ic.IsEmpty());
    // NaN means that the voltage is not known. It compares unequal even to itself, so only isnan
    // can test for it.
    EXPECT_TRUE(std::isnan(c->m_v));
    EXPECT_EQ(c->pwl.m_slope_label, "C, F");
    EXPECT_EQ(c->pwl.m_function_title, "Q(V)");
    EXPECT_FALSE(c->pwl.m_inverse);
    auto ccc = MakeElem<CElemC>("C_CCC", "C2");
    EXPECT_EQ(ccc->pwl.m_arg_label, "A");
    EXPECT_EQ(ccc->pwl.m_table_title, "C(I)");
    EXPECT_EQ(ccc->pwl.m_function_title, "");
}

// The parameter tables are static members shared by all capacitors, and GetParams points their
// rows at the element that asks. The pointers in a table therefore belong to the last caller, and
// the table has to be fetched again after a change of model.
TEST(ElemC, GetParamsBindsBothICRows) {
    auto c = MakeElem<CElemC>("C_C", "C1");
    CParam* params = c->GetParams();
    ASSERT_EQ(params, CElemC::m_param_c);
    EXPECT_EQ(params[0].Formula(), &c->m_c);
    EXPECT_EQ(params[1].Formula(), &c->m_ic);
    c->model = MODEL_PWL;
    params = c->GetParams();
    ASSERT_EQ(params, CElemC::m_param_pwl);
    EXPECT_EQ(PWLOf(params[0]), &c->pwl);
    EXPECT_EQ(params[1].Formula(), &c->m_ic);
    // A row of kind 0 ends the table.
    EXPECT_EQ(params[2].kind, 0);
}

// Negative and infinite capacitances are accepted; only a formula that failed to evaluate is an
// error. Under MODEL_PWL m_c is not used, so its invalid flag, still set here, must not block the
// element.
TEST_F(ElemCalc, CapacitanceFormulaCheckedForModelCOnly) {
    auto c = MakeC("C_C", "C1", -1);
    EXPECT_TRUE(c->CheckParams(&calc));
    c->m_c.SetVal(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(c->CheckParams(&calc));
    c->m_c.invalid = true;
    EXPECT_FALSE(c->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "C1 : C : formula error\n");
    calc.ClearError();
    c->model = MODEL_PWL;
    EXPECT_TRUE(c->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "");
}

// Pins 0 and 1 are the capacitor itself in these types. Pins 2 and 3 are the control input, whose
// pin type depends on whether it senses a voltage (2) or carries a current (1).
TEST(ElemC, PinTypes) {
    auto c = MakeElem<CElemC>("C_C", "C1");
    auto vcc = MakeElem<CElemC>("C_VCC", "C2");
    auto ccc = MakeElem<CElemC>("C_CCC", "C3");
    EXPECT_EQ(c->GetCmpPinType(0), 5);
    EXPECT_EQ(c->GetCmpPinType(1), 5);
    EXPECT_EQ(vcc->GetCmpPinType(1), 5);
    EXPECT_EQ(vcc->GetCmpPinType(2), 2);
    EXPECT_EQ(vcc->GetCmpPinType(3), 2);
    EXPECT_EQ(ccc->GetCmpPinType(2), 1);
    EXPECT_EQ(ccc->GetCmpPinType(3), 1);
}

// A run_model of 0 marks an element that was reset: CALC_INIT then copies the IC into m_v. With
// run_model already equal to the model, the 1.5 V reached so far survives instead of jumping back
// to the 2 V of the IC. The zone in state starts again from 0.
TEST_F(ElemCalc, InitTakesTheICOnlyAfterAReset) {
    auto c = MakeElem<CElemC>("C_C", "C1");
    c->m_ic.SetVal(2.0);
    c->state = 3;
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(c->m_v, 2.0);
    EXPECT_EQ(c->state, 0);
    c->m_v = 1.5;
    c->run_model = MODEL_C;
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_INIT, 0));
    EXPECT_EQ(c->m_v, 1.5);
    c->run_model = 0;
    c->m_ic.SetEmpty();
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_INIT, 0));
    // An empty IC gives NaN and not 0 V, which keeps "no voltage given" apart from "discharged".
    EXPECT_TRUE(std::isnan(c->m_v));
}

// C1 from ground (pin 0) to net 1, 1 k from net 1 to ground.
class StaticCap : public ElemCalc {
protected:
    // Row 0 is ground, row 1 the net and row 2 the capacitor's branch current, hence the 3 by 3
    // matrix. CreateExtraNodes receives the first free row and returns how many it took.
    void Solve(double ic_or_nan) {
        ASSERT_TRUE(calc.AllocMatr(3, 3));
        c->m_v = ic_or_nan;
        SetNodes(*c, {0, 1});
        ASSERT_EQ(c->CreateExtraNodes(&calc, 2), 1);
        // With integration at 0 the capacitor is stamped as a source or an open branch, and its
        // capacitance plays no part.
        calc.integration = 0;
        ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
        calc.SetR(1, 0, 1000.0);
        StaticSolve(calc);
    }
    std::unique_ptr<CElemC> c = MakeElem<CElemC>("C_C", "C1");
};

TEST_F(StaticCap, KnownVoltageIsHeld) {
    Solve(2.0);
    EXPECT_DOUBLE_EQ(calc.x[1], 2.0);
    // The capacitor drives 2 mA into the resistor: from pin 0 to pin 1 inside it.
    EXPECT_DOUBLE_EQ(calc.x[2], -2e-3);
    EXPECT_TRUE(c->CalcFunc(&calc, CALC_CHECK_IC, 0));
    c->CalcFunc(&calc, CALC_GET_STATE, 0);
    EXPECT_DOUBLE_EQ(c->m_v, 2.0);
}

// With NaN the branch carries no current, and the resistor alone pulls net 1 to 0 V. The matrix
// stays solvable, so the check has nothing to add.
TEST_F(StaticCap, UnknownVoltageIsOpen) {
    Solve(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(calc.x[1], 0.0);
    EXPECT_EQ(calc.x[2], 0.0);
    EXPECT_TRUE(c->CalcFunc(&calc, CALC_CHECK_IC, 0));
}

TEST_F(ElemCalc, FloatingNodeGetsTheICAdded) {
    // 1 mA into net 1, where only the capacitor without a voltage is: nothing takes it.
    auto c = MakeElem<CElemC>("C_C", "C1");
    SetNodes(*c, {0, 1});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    // Row 2 holds the capacitor's current and row 3 is left for the current source.
    c->CreateExtraNodes(&calc, 2);
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetI(0, 1, 3, 1e-3);
    StaticSolve(calc);
    ASSERT_NE(calc.singular[1], 0);
    // A false result tells the caller to stamp and solve again: the check found the net singular
    // and changed m_v from NaN to 0 V, which turns the open branch into a source.
    EXPECT_FALSE(c->CalcFunc(&calc, CALC_CHECK_IC, 0));
    EXPECT_EQ(c->m_v, 0.0);
    EXPECT_EQ(calc.GetError(), "C1 : IC added");
    // With its voltage it holds the net.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    // Allocation has cleared the matrix, so the element and the source are both stamped anew. The
    // row given by CreateExtraNodes is kept in the element and needs no second call.
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetI(0, 1, 3, 1e-3);
    StaticSolve(calc);
    EXPECT_EQ(calc.singular[1], 0);
    EXPECT_EQ(calc.x[1], 0.0);
    EXPECT_TRUE(c->CalcFunc(&calc, CALC_CHECK_IC, 0));
}

TEST_F(ElemCalc, ParallelICsLoseOne) {
    // Two capacitors holding different voltages on the same nets.
    auto c1 = MakeElem<CElemC>("C_C", "C1");
    auto c2 = MakeElem<CElemC>("C_C", "C2");
    SetNodes(*c1, {0, 1});
    SetNodes(*c2, {0, 1});
    c1->m_v = 1.0;
    c2->m_v = 2.0;
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    c1->CreateExtraNodes(&calc, 2);
    c2->CreateExtraNodes(&calc, 3);
    ASSERT_TRUE(c1->CalcFunc(&calc, CALC_STAMP, 0));
    ASSERT_TRUE(c2->CalcFunc(&calc, CALC_STAMP, 0));
    StaticSolve(calc);
    // The two voltage equations contradict each other, 1 V against 2 V on one net. Which row ends
    // up without a pivot depends on the elimination order, so either is accepted.
    ASSERT_TRUE(calc.singular[2] != 0 || calc.singular[3] != 0);
    const bool first = !c1->CalcFunc(&calc, CALC_CHECK_IC, 0);
    // The second capacitor is asked only if the first kept its voltage, as one removal is enough
    // to resolve the conflict. The dropped one gets NaN and would be stamped open next time.
    const bool second = !first && !c2->CalcFunc(&calc, CALC_CHECK_IC, 0);
    ASSERT_TRUE(first || second);
    CElemC& dropped = first ? *c1 : *c2;
    EXPECT_TRUE(std::isnan(dropped.m_v));
    EXPECT_EQ(calc.GetError(), dropped.name + " : IC removed");
}

// Row 3 reads C * d(v1 - v2)/dt + i = 0, so i is the current flowing from pin 1 to pin 0 inside
// the capacitor. Column 3 brings that current into the equations of nets 1 and 2 with opposite
// signs.
TEST_F(ElemCalc, DynamicStamps) {
    auto c = MakeC("C_C", "C1", 1e-6);
    SetNodes(*c, {1, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    c->CreateExtraNodes(&calc, 3);
    calc.integration = 1;
    calc.transient = true;
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.c_matrix[3][1], 1e-6);
    EXPECT_EQ(calc.c_matrix[3][2], -1e-6);
    EXPECT_EQ(calc.b_matrix[3][3], 1.0);
    EXPECT_EQ(calc.b_matrix[1][3], 1.0);
    EXPECT_EQ(calc.b_matrix[2][3], -1.0);

    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.integration = 1;
    calc.transient = false;
    calc.omega = 2000.0;
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
    // Outside a transient the capacitance is scaled by omega: 2000 * 1e-6 = 2e-3.
    EXPECT_DOUBLE_EQ(calc.c_matrix[3][1], 2e-3);
    EXPECT_DOUBLE_EQ(calc.c_matrix[3][2], -2e-3);

    // Nothing in the second pass.
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.stamp_pass = 1;
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
    EXPECT_EQ(calc.c_matrix[3][1], 0.0);
    EXPECT_EQ(calc.b_matrix[3][3], 0.0);
}

// No finite current can change the voltage of an infinite capacitance, so even the dynamic stamp
// makes it a source of m_v. An infinite entry in c_matrix would spoil the solve.
TEST_F(ElemCalc, InfiniteCapacitanceHoldsItsVoltage) {
    auto c = MakeC("C_C", "C1", std::numeric_limits<double>::infinity());
    c->m_v = 3.0;
    SetNodes(*c, {0, 1});
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    c->CreateExtraNodes(&calc, 2);
    calc.integration = 1;
    ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetR(1, 0, 100.0);
    StaticSolve(calc);
    EXPECT_DOUBLE_EQ(calc.x[1], 3.0);
    EXPECT_EQ(calc.c_matrix[2][1], 0.0);
}

TEST_F(ElemCalc, CurrentControlledCapacitorStampsItsSenseShortInEveryMode) {
    auto c = MakeElem<CElemC>("C_CCC", "C1");
    SetNodes(*c, {1, 0, 2, 3});
    for (int integration : {0, 1}) {
        ASSERT_TRUE(calc.AllocMatr(6, 6));
        EXPECT_EQ(c->CreateExtraNodes(&calc, 4), 2);
        calc.integration = integration;
        ASSERT_TRUE(c->CalcFunc(&calc, CALC_STAMP, 0));
        // Row 5 is the short between the sense pins, -x[2] + x[3] = 0, and x[5] is the control
        // current. It is needed in the static case too, or the control current would be undefined
        // there.
        EXPECT_EQ(calc.b_matrix[5][2], -1.0);
        EXPECT_EQ(calc.b_matrix[5][3], 1.0);
        EXPECT_EQ(calc.b_matrix[2][5], 1.0);
    }
}

TEST_F(ElemCalc, ControlledCapacitorKeepsItsCharge) {
    // 1 nF below 1 V of control, 2 nF above: a move at 1 V across continues at 0.5 V.
    auto c = MakeElem<CElemC>("C_VCC", "C1");
    c->pwl.m_text = "1n, 1, 2n";
    ASSERT_TRUE(c->pwl.InitPWL(&calc));
    SetNodes(*c, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    c->CreateExtraNodes(&calc, 3);
    calc.x[1] = 1.0;
    calc.x[2] = 1.5;
    bool changed = false;
    // With false the call only reports that the control voltage of 1.5 V lies beyond the 1 V
    // limit; zone and voltage stay as they are.
    ASSERT_TRUE(c->CheckZone(&calc, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(c->state, 0);
    EXPECT_FALSE(calc.reinit_request);
    changed = false;
    ASSERT_TRUE(c->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(c->state, 1);
    // The charge before the move is 1 nF * 1 V = 1 nC, and 1 nC / 2 nF = 0.5 V. Since the voltage
    // jumps, the integration has to start again, which reinit_request asks for.
    EXPECT_DOUBLE_EQ(c->m_v, 0.5);
    EXPECT_TRUE(calc.reinit_request);
    // A zone of 0 F leaves the voltage alone.
    c->pwl.m_text = "1n, 1, 0";
    c->pwl.ClearPWL();
    ASSERT_TRUE(c->pwl.InitPWL(&calc));
    calc.reinit_request = false;
    c->m_v = 0.7;
    // Dividing the charge by 0 F gives no usable voltage, so m_v is kept.
    ASSERT_TRUE(c->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(c->m_v, 0.7);
}

TEST_F(ElemCalc, PlainCapacitorZoneFollowsItsVoltage) {
    auto c = MakeElem<CElemC>("C_C", "C1");
    c->model = MODEL_PWL;
    c->pwl.m_text = "1n, 2, 3n";
    ASSERT_TRUE(c->pwl.InitPWL(&calc));
    SetNodes(*c, {1, 2});
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.x[1] = 1.0;
    calc.x[2] = -2.0; // -3 V across
    bool changed = false;
    ASSERT_TRUE(c->CheckZone(&calc, true, changed));
    EXPECT_TRUE(changed);
    // The limit of 2 V is mirrored to negative voltages: -3 V lies below -2 V, which is zone -1,
    // with the same 3 nF as above +2 V.
    EXPECT_EQ(c->state, -1);
    double k = 0;
    c->pwl.GetKU(&k, nullptr);
    EXPECT_EQ(k, 3e-9);
    // Model C has no zones.
    c->model = MODEL_C;
    changed = false;
    ASSERT_TRUE(c->CheckZone(&calc, true, changed));
    EXPECT_FALSE(changed);
}

TEST(ElemC, StateTextAndSaveIC) {
    auto c = MakeElem<CElemC>("C_C", "C1");
    c->m_v = 0.1;
    AnsiString expected;
    add_csv_hex(expected, "v", 0.1);
    EXPECT_EQ(c->GetState(), expected);
    // With false only the label is returned; with true the present voltage is also stored in m_ic.
    EXPECT_EQ(c->SaveIC(false), "IC");
    EXPECT_TRUE(c->m_ic.IsEmpty());
    EXPECT_EQ(c->SaveIC(true), "IC=100e-3");
    EXPECT_EQ(c->m_ic.value, 0.1);
}

// The group numbers are written behind the four pin nodes. Pins with the same number are joined
// inside the element: voltage sense pins stay separate (2 and 3), while the shorted current sense
// pins share 2.
TEST(ElemC, GroupNumbersAndFortyFive) {
    auto vcc = MakeElem<CElemC>("C_VCC", "C1");
    ASSERT_TRUE(vcc->CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
    EXPECT_EQ(std::vector<int>(vcc->nodes.begin() + 4, vcc->nodes.end()),
              (std::vector<int>{1, 1, 2, 3}));
    auto ccc = MakeElem<CElemC>("C_CCC", "C2");
    ASSERT_TRUE(ccc->CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
    EXPECT_EQ(std::vector<int>(ccc->nodes.begin() + 4, ccc->nodes.end()),
              (std::vector<int>{1, 1, 2, 2}));
    auto c = MakeElem<CElemC>("C_C", "C3");
    ASSERT_TRUE(c->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(c->type_id, 10);
    EXPECT_EQ(c->type, &CElemC::m_elemtype[3]);
    ASSERT_TRUE(c->CalcFunc(nullptr, CALC_FROM_45, 0));
    EXPECT_EQ(c->type_id, 7);
    // C_VCC has no 45 degree twin, so the request succeeds and changes nothing.
    ASSERT_TRUE(vcc->CalcFunc(nullptr, CALC_TO_45, 0));
    EXPECT_EQ(vcc->type_id, 8);
}

TEST(ElemC, AttributesRoundTrip) {
    auto c = MakeC("C_C", "C1", 4.7e-9);
    c->m_ic.SetVal(1.5);
    CXMLNode node("Cmp");
    ASSERT_TRUE(c->SerializeCmp(&node, false, true));
    EXPECT_EQ(node.GetAttribute("c", ""), "4.7e-9");
    EXPECT_EQ(node.GetAttribute("ic", ""), "1.5");
    // Clearing write turns the same node from a target into a source, so SerializeCmp serves both
    // directions.
    node.write = false;
    auto back = MakeElem<CElemC>("C_C", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_c.value, 4.7e-9);
    EXPECT_EQ(back->m_ic.value, 1.5);
    EXPECT_EQ(back->name, "C1");

    // An empty IC stays empty; without the IC switch nothing of it is written or read.
    auto empty = MakeElem<CElemC>("_C_C45", "C2");
    CXMLNode empty_node("Cmp");
    ASSERT_TRUE(empty->SerializeCmp(&empty_node, false, true));
    empty_node.write = false;
    auto empty_back = MakeElem<CElemC>("_C_C45", "");
    ASSERT_TRUE(empty_back->SerializeCmp(&empty_node, false, true));
    EXPECT_TRUE(empty_back->m_ic.IsEmpty());
    CXMLNode no_ic("Cmp");
    ASSERT_TRUE(c->SerializeCmp(&no_ic, true, false));
    EXPECT_FALSE(no_ic.AttributeExists("ic"));
    EXPECT_FALSE(no_ic.AttributeExists("name"));

    auto vcc = MakeElem<CElemC>("C_VCC", "C3");
    vcc->pwl.m_text = "1n, 1, 2n";
    CXMLNode vcc_node("Cmp");
    ASSERT_TRUE(vcc->SerializeCmp(&vcc_node, false, true));
    EXPECT_FALSE(vcc_node.AttributeExists("c"));
    EXPECT_EQ(vcc_node.GetAttribute("pwl", ""), "1n, 1, 2n");
    EXPECT_FALSE(c->SerializeCmp(nullptr, false, true));
}

} // namespace

} // namespace elem_c_test
