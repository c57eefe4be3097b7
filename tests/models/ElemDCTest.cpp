/*
 * Checks the directional coupler element CElemDC: its type row and defaults, the messages of its
 * parameter checks, its behaviour at the ports and its saved attributes. The port test stamps the
 * coupler between a 1 V source and a load, solves, and compares the outputs with waves computed
 * from the voltage and current of the through line. Messages and ports run as parameterized tests,
 * so a new case is one more row in a list of values.
 */
#include "models/ElemDC.h"

#include "ElemTestSupport.h"
#include "solver/StaticSolve.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace elem_dc_test {

namespace {

using kx9test::ElemCalc;
using kx9test::MakeElem;
using kx9test::SetNodes;
using kx9test::StaticSolve;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ElemDC, TypeAndDefaults) {
    const SElemType* row = ElemSet.GetElemType("X_DC");
    ASSERT_EQ(row, &CElemDC::m_elemtype[0]);
    EXPECT_EQ(row->type_id, 80);
    EXPECT_EQ(row->pins, 4);
    EXPECT_EQ(row->orientation_rule, -1);
    EXPECT_EQ(row->models[0].id, MODEL_COUPLER);
    EXPECT_EQ(row->models[0].extra, 3);
    EXPECT_EQ(row->help_id, 10770);
    auto dc = MakeElem<CElemDC>("X_DC", "X1");
    EXPECT_EQ(dc->m_z0.value, 50.0);
    EXPECT_EQ(dc->m_cf.value, 0.0);
    CParam* params = dc->GetParams();
    ASSERT_EQ(params, CElemDC::m_param_dc);
    // The rows of the static table are bound to this element, z0 first and CF second.
    EXPECT_EQ(params[0].Formula(), &dc->m_z0);
    EXPECT_EQ(params[1].Formula(), &dc->m_cf);
}

struct SCheckCase {
    double z0;
    bool z0_invalid;
    double cf;
    bool cf_invalid;
    const char* errors;
};

class CouplerChecks : public ElemCalc, public testing::WithParamInterface<SCheckCase> {};

TEST_P(CouplerChecks, Messages) {
    const SCheckCase& c = GetParam();
    auto dc = MakeElem<CElemDC>("X_DC", "X1");
    dc->m_z0.SetVal(c.z0);
    dc->m_z0.invalid = c.z0_invalid;
    dc->m_cf.SetVal(c.cf);
    dc->m_cf.invalid = c.cf_invalid;
    // CheckParams must succeed exactly when no message is expected, so an empty text stands for a
    // valid case.
    EXPECT_EQ(dc->CheckParams(&calc), std::string(c.errors).empty());
    EXPECT_EQ(calc.GetError(), c.errors);
}

// Both parameters are checked even if the first fails, so one call can report two errors, z0
// first. Zero for z0 and a negative CF are valid, and an infinite CF is refused with either sign.
INSTANTIATE_TEST_SUITE_P(
    ElemDC, CouplerChecks,
    testing::Values(SCheckCase{50, true, 0, false, "X1 : z0 : formula error\n"},
                    SCheckCase{-1, false, 0, false, "X1 : z0 < 0\n"},
                    SCheckCase{kInf, false, 0, false, "X1 : z0 = infinite\n"},
                    SCheckCase{50, false, 0, true, "X1 : CF : formula error\n"},
                    SCheckCase{50, false, -kInf, false, "X1 : CF = infinite\n"},
                    SCheckCase{-1, false, kInf, false, "X1 : z0 < 0\nX1 : CF = infinite\n"},
                    SCheckCase{0, false, -6, false, ""}));

struct SPortCase {
    double cf; // dB
    double load;
};

// 1 V drives pin 1 (net 1); the load from pin 0 (net 2) to ground; outputs on nets 3 and 4.
class CouplerPorts : public ElemCalc, public testing::WithParamInterface<SPortCase> {};

TEST_P(CouplerPorts, ForwardAndReflectedWaves) {
    const SPortCase& c = GetParam();
    auto dc = MakeElem<CElemDC>("X_DC", "X1");
    dc->m_cf.SetVal(c.cf);
    SetNodes(*dc, {2, 1, 3, 4});
    // CF is a loss in dB on voltages: 0 dB gives k = 1 and 20 dB gives k = 0.1.
    const double k = std::pow(10.0, -c.cf / 20);
    const double current = 1.0 / c.load;
    for (int integration : {0, 1}) {
        // Nine rows: ground, nets 1 to 4, three currents of the coupler from row 5, and the
        // source's current in row 8.
        ASSERT_TRUE(calc.AllocMatr(9, 9));
        ASSERT_EQ(dc->CreateExtraNodes(&calc, 5), 3);
        calc.integration = integration;
        calc.transient = false;
        // The large omega would expose a frequency dependent entry; the coupler is purely
        // resistive, so static and dynamic stamps have to give the same result.
        calc.omega = 1e6;
        ASSERT_TRUE(dc->CalcFunc(&calc, CALC_STAMP, 0));
        calc.SetV(0, 1, 8, 1.0);
        calc.SetR(2, 0, c.load);
        StaticSolve(calc);
        EXPECT_DOUBLE_EQ(calc.x[2], 1.0); // no resistance in the through line
        EXPECT_DOUBLE_EQ(calc.x[5], current);
        EXPECT_NEAR(calc.x[3], k * (1.0 + 50 * current) / 2, 1e-15) << c.cf << " " << c.load;
        EXPECT_NEAR(calc.x[4], k * (1.0 - 50 * current) / 2, 1e-15) << c.cf << " " << c.load;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                EXPECT_EQ(calc.c_matrix[i][j], 0.0);
    }
    // The start values differ from the expected ones, so an output that is left unset fails the
    // test.
    std::int32_t minus = -1, plus = -1, extra = 0;
    double r = 1;
    ASSERT_TRUE(dc->GetTraceNodes(&calc, 1, minus, plus, extra, r));
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(plus, 1);
    EXPECT_EQ(extra, 5);
    EXPECT_EQ(r, 0.0);
}

// A matched load reflects nothing; 100 ohm reflects a third of the wave; 20 dB scales by 0.1.
INSTANTIATE_TEST_SUITE_P(ElemDC, CouplerPorts,
                         testing::Values(SPortCase{0, 50}, SPortCase{0, 100}, SPortCase{20, 50},
                                         SPortCase{20, 100}));

// The through line joins pins 0 and 1 into one group, while each output has its own. Impedance is
// saved under the name "z", not "z0", and saved data depends on that name.
TEST(ElemDC, GroupsAndAttributes) {
    auto dc = MakeElem<CElemDC>("X_DC", "X1");
    ASSERT_TRUE(dc->CalcFunc(nullptr, CALC_STAMP_FLOATING, 0));
    EXPECT_EQ(std::vector<int>(dc->nodes.begin() + 4, dc->nodes.end()),
              (std::vector<int>{1, 1, 2, 3}));
    dc->m_z0.SetVal(75);
    dc->m_cf.SetVal(-10);
    CXMLNode node("Cmp");
    ASSERT_TRUE(dc->SerializeCmp(&node, false, true));
    EXPECT_EQ(node.GetAttribute("z", ""), "75");
    EXPECT_EQ(node.GetAttribute("cf", ""), "-10");
    node.write = false;
    auto back = MakeElem<CElemDC>("X_DC", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_z0.value, 75.0);
    EXPECT_EQ(back->m_cf.value, -10.0);
    EXPECT_FALSE(dc->SerializeCmp(nullptr, false, true));
}

} // namespace

} // namespace elem_dc_test
