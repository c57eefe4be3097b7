/*
 * Checks the ammeter, voltmeter and wattmeter types of CElemA: registry rows, stamps, trace
 * readings and document form. The circuit tests go through MeterCircuit, which stamps a meter and
 * a small resistive network into the fixture's calc and solves it there. TraceOf then reads that
 * solution through the meter's own node indices, so it has to come after Solve.
 */
#include "models/ElemA.h"

#include "ElemTestSupport.h"
#include "models/ElemR.h"
#include "solver/StaticSolve.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <vector>

namespace elem_a_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;
using kx9test::SetNodes;
using kx9test::StaticSolve;

// What a trace of the meter shows, by the trace store's rule.
struct STraceValues {
    double v, i, p;
};

STraceValues TraceOf(CCmp& meter, CCalc& calc) {
    std::int32_t minus = -1, plus = -1, extra = 0;
    double r = 0;
    EXPECT_TRUE(meter.GetTraceNodes(&calc, 0, minus, plus, extra, r));
    const double v = calc.x[plus] - calc.x[minus];
    // Index 0 is ground, so an extra of 0 means the meter has no current unknown; current and
    // power then read 0, as for the voltmeter.
    const double i = extra >= 1 ? calc.x[extra] : 0.0;
    return {v, i, v * i};
}

TEST(ElemA, TypesStandInTheRegistry) {
    const char* codes[] = {"A_A", "V_VM", "W_WM"};
    const std::int32_t ids[] = {6, 73, 78};
    const std::int32_t pins[] = {2, 2, 3};
    const std::int32_t models[] = {MODEL_AMPEREMETER, MODEL_V, MODEL_WATTMETER};
    const std::int32_t extras[] = {1, 0, 1};
    const std::int32_t helps[] = {10110, 10680, 10730};
    for (int i = 0; i < 3; ++i) {
        const SElemType* row = ElemSet.GetElemType(codes[i]);
        // Compares addresses: the registry must hand out the row of m_elemtype itself, in the
        // order of the codes above.
        ASSERT_EQ(row, &CElemA::m_elemtype[i]) << codes[i];
        EXPECT_EQ(row->type_id, ids[i]);
        EXPECT_EQ(row->pins, pins[i]);
        EXPECT_EQ(row->models[0].id, models[i]);
        EXPECT_EQ(row->models[0].extra, extras[i]);
        EXPECT_EQ(row->models[0].main_value, -2);
        EXPECT_EQ(row->models[0].params, nullptr);
        EXPECT_EQ(row->help_id, helps[i]);
    }
    EXPECT_EQ(CElemA::pin_w[0].position, (TPoint{1, 1}));
    EXPECT_EQ(CElemA::pin_w[0].direction, 3);
    EXPECT_TRUE(CElemA::pin_w[2].first);
}

// 2 V on net 1; the meter from net 1 to net 2 (and, for the wattmeter, its sense pin on ground);
// 100 ohm from net 2 to ground: 20 mA through the meter.
class MeterCircuit : public ElemCalc {
protected:
    void Solve(CCmp* meter, std::vector<int> nets) {
        ASSERT_TRUE(calc.AllocMatr(6, 6));
        // Nets 0 to 2 take the first indices, so current unknowns start at 3. The ammeter's
        // current becomes unknown 3 and the source's 4, inside the six allocated.
        int next = 3;
        if (meter) {
            SetNodes(*meter, nets);
            next += meter->CreateExtraNodes(&calc, next);
            ASSERT_TRUE(meter->CalcFunc(&calc, CALC_STAMP, 0));
        } else {
            calc.SetShort(2, 1, next++, 0.0);
        }
        calc.SetV(0, 1, next, 2.0);
        calc.SetR(2, 0, 100.0);
        StaticSolve(calc);
    }
};

TEST_F(MeterCircuit, AmmeterCarriesTheCurrentFromPinOneToPinZero) {
    auto a = MakeElem<CElemA>("A_A", "A1");
    Solve(a.get(), {2, 1});
    EXPECT_DOUBLE_EQ(calc.x[2], 2.0);
    EXPECT_DOUBLE_EQ(calc.x[a->first_extra], 0.02);
    // Its voltage trace is the potential of pin 1.
    const STraceValues t = TraceOf(*a, calc);
    EXPECT_DOUBLE_EQ(t.v, 2.0);
    EXPECT_DOUBLE_EQ(t.i, 0.02);
    EXPECT_EQ(a->GetCmpPinType(0), 1);
}

TEST_F(MeterCircuit, WattmeterMultipliesItsVoltageByThePathCurrent) {
    auto w = MakeElem<CElemA>("W_WM", "W1");
    // Pins 1 and 2 are the current path and pin 0 is the voltage reference: 2 V times 20 mA is 40
    // mW.
    Solve(w.get(), {0, 1, 2});
    EXPECT_DOUBLE_EQ(calc.x[2], 2.0);
    const STraceValues t = TraceOf(*w, calc);
    EXPECT_DOUBLE_EQ(t.v, 2.0);
    EXPECT_DOUBLE_EQ(t.i, 0.02);
    EXPECT_DOUBLE_EQ(t.p, 0.04);
}

TEST_F(MeterCircuit, VoltmeterChangesNothing) {
    Solve(nullptr, {});
    const std::vector<double> without(calc.x.begin(), calc.x.begin() + 3);
    auto v = MakeElem<CElemA>("V_VM", "V1");
    // A fresh matrix holds the voltmeter's stamp alone, so the loop below proves that it adds
    // nothing.
    ASSERT_TRUE(calc.AllocMatr(6, 6));
    SetNodes(*v, {0, 2});
    EXPECT_EQ(v->CreateExtraNodes(&calc, 3), 0);
    ASSERT_TRUE(v->CalcFunc(&calc, CALC_STAMP, 0));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(calc.b_matrix[i][j], 0.0) << i << "," << j;
    Solve(nullptr, {});
    EXPECT_EQ(std::vector<double>(calc.x.begin(), calc.x.begin() + 3), without);
    EXPECT_EQ(v->GetCmpPinType(0), 2);
    EXPECT_EQ(v->GetCmpPinType(1), 2);
    const STraceValues t = TraceOf(*v, calc);
    EXPECT_DOUBLE_EQ(t.v, 2.0);
    EXPECT_EQ(t.i, 0.0);
}

TEST(ElemA, GroupsAndAttributes) {
    for (const char* code : {"A_A", "V_VM", "W_WM"}) {
        auto m = MakeElem<CElemA>(code, "M1");
        ASSERT_TRUE(m->CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
        // The floating pass leaves the pins' group numbers behind their nets in nodes. Pins 0 and
        // 1 share group 1; the wattmeter's pin 2 stays in 0, giving 1, 1, 0.
        std::vector<int> groups(m->nodes.begin() + m->node_count, m->nodes.end());
        std::vector<int> expected(m->node_count, 0);
        expected[0] = expected[1] = 1;
        EXPECT_EQ(groups, expected) << code;
        CXMLNode node("Cmp");
        ASSERT_TRUE(m->SerializeCmp(&node, false, true));
        EXPECT_EQ(node.GetAttribute("model", ""), m->GetModel()->name);
        // The same node now serves for reading, so the element made with an empty name must take
        // M1 from it.
        node.write = false;
        auto back = MakeElem<CElemA>(code, "");
        ASSERT_TRUE(back->SerializeCmp(&node, false, true));
        EXPECT_EQ(back->name, "M1");
        EXPECT_FALSE(m->SerializeCmp(nullptr, false, true));
    }
}

} // namespace

} // namespace elem_a_test
