/*
 * Checks the transformer elements from their registry rows and turns parameters to solved circuits
 * and stored attributes. The circuits rest on one model: a core unknown holds the volts per turn,
 * a winding's voltage is that value times its turns, and the ampere-turns on a core add up to
 * zero. The static tests build their equations by hand, in the order nodes, matrix, extra
 * unknowns, stamp, then the source and load around the element. The transient tests leave this to
 * the solver and read the whole solution vector at the probe's points. Custom transformers come
 * from MakeCustom, which derives the windings from the pins of a drawn symbol.
 */
#include "models/ElemW.h"

#include "ElemTestSupport.h"
#include "document/CustomElemType.h"
#include "models/ElemR.h"
#include "solver/StaticSolve.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace elem_w_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A custom transformer with its windings one above the other on the left side.
std::unique_ptr<CElemW> MakeCustom(int windings, const char* name = "T1") {
    auto w = MakeElem<CElemW>("W_CUSTOM", name);
    w->CreateCustom();
    w->custom->h = 2 * windings;
    // The pins that CreateCustom may have set are cleared first, since any left over would be
    // counted into the windings.
    for (auto& mask : w->custom->left)
        mask = 0;
    w->custom->right[0] = 0;
    // Each winding takes two neighbouring pins, and a mask word holds 32 of them: pin 33 is bit 1
    // of word 1. With 101 windings there are 202 pins, reaching into word 6.
    for (int pin = 0; pin < 2 * windings; ++pin)
        w->custom->left[pin / 32] |= 1u << (pin % 32);
    // The winding count, the turns and the node count follow from the masks, so the update has to
    // come after the last change to them.
    w->UpdateCustom();
    return w;
}

std::vector<std::string> Names(CParam* table) {
    std::vector<std::string> names;
    // The walk ends at the row of kind 0, and a null table gives an empty list.
    for (CParam* row = table; row && row->kind != 0; ++row)
        names.emplace_back(row->name);
    return names;
}

TEST(ElemW, TypesStandInTheRegistry) {
    const char* codes[] = {"W_W", "W_T2", "W_T3", "W_CUSTOM"};
    const std::int32_t ids[] = {74, 75, 76, 77};
    const std::int32_t pins[] = {3, 4, 5, 0};
    // W_T2 needs the core and two winding currents, W_T3 the core and three currents. W_W adds
    // just its current, because its core is the net on its third pin. The custom type has 0 here,
    // as its number depends on the symbol.
    const std::int32_t extras[] = {1, 3, 4, 0};
    const std::int32_t rules[] = {1, -1, -1, 0};
    for (int i = 0; i < 4; ++i) {
        const SElemType* row = ElemSet.GetElemType(codes[i]);
        ASSERT_EQ(row, &CElemW::m_elemtype[i]) << codes[i];
        EXPECT_EQ(row->type_id, ids[i]);
        EXPECT_EQ(row->pins, pins[i]);
        EXPECT_EQ(row->models[0].id, MODEL_TRANSFORMER);
        EXPECT_EQ(row->models[0].extra, extras[i]);
        EXPECT_EQ(row->orientation_rule, rules[i]);
    }
    // The second view exchanges the secondary's ends.
    EXPECT_EQ(CElemW::pin_T22[2].position, CElemW::pin_T21[3].position);
    EXPECT_EQ(CElemW::pin_T22[3].position, CElemW::pin_T21[2].position);
    EXPECT_EQ(CElemW::pin_T32[4].position, (TPoint{2, 1}));
    auto w = MakeElem<CElemW>("W_T2", "T1");
    EXPECT_EQ(w->m_n.value, 1.0);
    EXPECT_EQ(w->m_n2.value, 1.0);
    CParam* params = w->GetParams();
    ASSERT_EQ(params, CElemW::m_param_t);
    EXPECT_EQ(params[0].Formula(), &w->m_n);
    EXPECT_EQ(params[1].Formula(), &w->m_n2);
    EXPECT_EQ(std::string(params[1].unit), "turns");
}

// Names past n9 and n99 show that the number is written out in full, and 101 windings also carry
// the pins across several mask words.
TEST(ElemW, CustomWindingsAreNamedWholeForAnyCount) {
    auto three = MakeCustom(3);
    ASSERT_EQ(three->m_windings, 3);
    EXPECT_EQ(Names(three->GetParams()), (std::vector<std::string>{"n1", "n2", "n3"}));
    EXPECT_EQ(three->GetParams()[2].Formula()->value, 1.0);
    auto many = MakeCustom(101);
    ASSERT_EQ(many->m_windings, 101);
    const std::vector<std::string> names = Names(many->GetParams());
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names[9], "n10");
    EXPECT_EQ(names[99], "n100");
    EXPECT_EQ(names[100], "n101");
    // Editing the symbol without changing the count keeps the turns.
    three->m_turns[1].SetVal(5.0);
    three->custom->w = 2;
    three->UpdateCustom();
    EXPECT_EQ(three->m_turns[1].value, 5.0);
}

// One parameter of one type with the value it is given. A null message means the value is
// accepted; otherwise the text stands without the element name and line end, which the test adds.
struct SCheckCase {
    const char* code;
    const char* param;
    double value;
    bool invalid;
    const char* message;
};

// The test framework builds a new fixture for each case, so the solver starts without messages and
// needs no clearing.
class TurnsChecks : public ElemCalc, public testing::WithParamInterface<SCheckCase> {};

TEST_P(TurnsChecks, Messages) {
    const SCheckCase& c = GetParam();
    auto w = std::string(c.code) == "W_CUSTOM" ? MakeCustom(3) : MakeElem<CElemW>(c.code, "T1");
    CFormula* f = nullptr;
    // The row is looked up by its displayed name, because the first winding is called n in W_W but
    // n1 in the types with more windings. A name that is not found leaves the pointer null and
    // ends the case before it is used.
    for (CParam* row = w->GetParams(); row && row->kind != 0; ++row)
        if (std::string(row->name) == c.param) f = row->Formula();
    ASSERT_NE(f, nullptr);
    f->SetVal(c.value);
    // The flag is set after the value, so the case decides it whatever SetVal does to it.
    f->invalid = c.invalid;
    EXPECT_EQ(w->CheckParams(&calc), c.message == nullptr);
    EXPECT_EQ(calc.GetError(), c.message ? std::string("T1 : ") + c.message + "\n" : "");
}

// Negative and zero turns are accepted; what is refused is a failed formula or an infinite value
// of either sign. The custom type words the latter with a colon where the fixed types use an
// equals sign.
INSTANTIATE_TEST_SUITE_P(
    ElemW, TurnsChecks,
    testing::Values(SCheckCase{"W_W", "n", 1, true, "n : formula error"},
                    SCheckCase{"W_W", "n", kInf, false, "n = infinite"},
                    SCheckCase{"W_W", "n", -3, false, nullptr},
                    SCheckCase{"W_T2", "n1", 1, true, "n1 : formula error"},
                    SCheckCase{"W_T2", "n2", -kInf, false, "n2 = infinite"},
                    SCheckCase{"W_T3", "n2", 1, true, "n2 : formula error"},
                    SCheckCase{"W_T3", "n1", 0, false, nullptr},
                    SCheckCase{"W_CUSTOM", "n2", 1, true, "n2 : formula error"},
                    SCheckCase{"W_CUSTOM", "n3", kInf, false, "n3 : infinite"}));

TEST_F(ElemCalc, TransformersPassDC) {
    // 5 V on the primary of a 1:1 W_T2 (net 1), 1k on the secondary (net 2); then a W_T3 with
    // n1 = 2 and halves of n2 = 1 around its centre tap (net 3).
    auto t2 = MakeElem<CElemW>("W_T2", "T1");
    SetNodes(*t2, {0, 1, 0, 2});
    ASSERT_TRUE(calc.AllocMatr(8, 8));
    // Nets 0 to 2 come first, so the extra unknowns start at 3: the core at 3, the primary current
    // at 4 and the secondary current at 5. The 5 V source then takes 6 for its own current.
    ASSERT_EQ(t2->CreateExtraNodes(&calc, 3), 3);
    ASSERT_TRUE(t2->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetV(0, 1, 6, 5.0);
    calc.SetR(2, 0, 1000.0);
    StaticSolve(calc);
    EXPECT_DOUBLE_EQ(calc.x[2], 5.0);
    EXPECT_DOUBLE_EQ(calc.x[3], 5.0); // the core: volts per turn
    // The load draws 5 V / 1k = 5 mA from the secondary, and the minus sign shows that this
    // current leaves the winding.
    EXPECT_DOUBLE_EQ(calc.x[5], -5e-3);
    EXPECT_DOUBLE_EQ(calc.x[4] + calc.x[5], 0.0); // ampere-turns balance

    auto t3 = MakeElem<CElemW>("W_T3", "T2");
    t3->m_n.SetVal(2.0);
    // The fifth pin is the centre tap. With net 3 in use the core moves to unknown 4, the three
    // currents to 5 to 7 and the source to 8.
    SetNodes(*t3, {0, 1, 0, 2, 3});
    ASSERT_TRUE(calc.AllocMatr(10, 10));
    ASSERT_EQ(t3->CreateExtraNodes(&calc, 4), 4);
    ASSERT_TRUE(t3->CalcFunc(&calc, CALC_STAMP, 0));
    calc.SetV(0, 1, 8, 4.0);
    calc.SetR(2, 0, 1000.0);
    StaticSolve(calc);
    // 4 V on 2 turns make 2 V per turn. Each half of the secondary has 1 turn, so the tap stands
    // at 2 V and the far end at 4 V.
    EXPECT_DOUBLE_EQ(calc.x[4], 2.0);
    EXPECT_DOUBLE_EQ(calc.x[3], 2.0); // centre tap: half of the secondary
    EXPECT_DOUBLE_EQ(calc.x[2], 4.0);
}

TEST_F(ElemCalc, CustomTransformerFollowsItsDots) {
    // Winding 1 of 2 turns on 2 V, winding 2 of 1 turn open on net 2: 1 V, reversed by a dot.
    for (bool dotted : {false, true}) {
        auto t = MakeCustom(2);
        t->m_turns[0].SetVal(2.0);
        // Dots are numbered like the pins: bit 2 is pin 2, the lower end of the second winding.
        // Marking it turns that winding round against the first.
        t->custom->left_dots[0] = dotted ? 1u << 2 : 0u;
        t->UpdateCustom();
        ASSERT_EQ(t->node_count, 4);
        // Pins: lower end of winding 1 on ground, its upper end on net 1; winding 2 lower end
        // on ground, upper end on net 2.
        SetNodes(*t, {0, 1, 0, 2});
        ASSERT_TRUE(calc.AllocMatr(7, 7));
        ASSERT_EQ(t->CreateExtraNodes(&calc, 3), 3);
        ASSERT_TRUE(t->CalcFunc(&calc, CALC_STAMP, 0));
        calc.SetV(0, 1, 6, 2.0);
        StaticSolve(calc);
        // 2 V on 2 turns give 1 V per turn, which the open single-turn winding shows with the sign
        // set by the dot.
        EXPECT_DOUBLE_EQ(calc.x[2], dotted ? -1.0 : 1.0);
        ASSERT_TRUE(t->CalcFunc(&calc, CALC_STAMP_FLOATING, 0));
        // The entries after the four pins hold a group number for each pin. The two ends of a
        // winding share a number and the windings differ, so no conducting path is assumed between
        // primary and secondary.
        EXPECT_EQ(std::vector<int>(t->nodes.begin() + 4, t->nodes.end()),
                  (std::vector<int>{1, 1, 2, 2}));
    }
}

class WindingRun : public ElemRun {};

TEST_F(WindingRun, TenToOneWindingPairOnASine) {
    // Windings of 10 and 1 turns on core net 3; 10 V at 50 Hz across the first, 10 ohm on the
    // second: 1 V across it, and 10 I1 + I2 = 0 as nothing else draws from the core.
    doc.step = 1e-4;
    Add<CTestSine>("V1", 0, 1, 10.0, 50.0);
    // Both windings name net 3 as their third pin, and that shared net is what couples them. The
    // second keeps its default of 1 turn.
    CElemW* w1 = AddElem<CElemW>("W_W", "W1", {0, 1, 3});
    CElemW* w2 = AddElem<CElemW>("W_W", "W2", {0, 2, 3});
    w1->m_n.SetVal(10.0);
    CElemR* r = AddElem<CElemR>("R_R", "R1", {2, 0});
    r->m_r.SetVal(10.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.04)) << calc.GetError();
    ASSERT_GT(p->points.size(), 300u);
    double largest = 0;
    for (const auto& point : p->points) {
        const auto& x = point.x;
        const double v1 = 10.0 * std::sin(2 * 3.14159265358 * 50.0 * point.t);
        EXPECT_NEAR(x[1], v1, 1e-9) << point.t;
        EXPECT_NEAR(x[2], v1 / 10, 1e-9) << point.t;
        EXPECT_NEAR(x[3], v1 / 10, 1e-9) << point.t; // volts per turn
        // A tenth of the input across 10 ohm is v1 / 100 in amperes, negative because the winding
        // delivers it.
        EXPECT_NEAR(x[w2->first_extra], -v1 / 100, 1e-9) << point.t;
        EXPECT_NEAR(10 * x[w1->first_extra] + x[w2->first_extra], 0.0, 1e-12) << point.t;
        largest = std::max(largest, std::fabs(x[2]));
    }
    // The output has an amplitude of 1 V, so this proves that the points came near a peak and the
    // comparisons did not rest on small values alone.
    EXPECT_GT(largest, 0.99);
}

TEST_F(WindingRun, OneToOneTransformerPassesDCThroughATransient) {
    // 5 V on the primary, 1k on the secondary: 5 V at every point, with no magnetising
    // inductance to let it decay.
    doc.step = 1e-4;
    Add<CTestV>("V1", 0, 1, 5.0);
    CElemW* t = AddElem<CElemW>("W_T2", "T1", {0, 1, 0, 2});
    AddElem<CElemR>("R_R", "R1", {2, 0})->m_r.SetVal(1000.0);
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(0.01)) << calc.GetError();
    ASSERT_GT(p->points.size(), 50u);
    for (const auto& point : p->points) {
        EXPECT_NEAR(point.x[2], 5.0, 1e-12) << point.t;
        // Counted from the first extra unknown, the core is 0, the primary current 1 and the
        // secondary current 2; 5 V on 1k give the 5 mA.
        EXPECT_NEAR(point.x[t->first_extra + 2], -5e-3, 1e-15) << point.t;
    }
}

TEST(ElemW, AttributesRoundTrip) {
    auto w = MakeElem<CElemW>("W_W", "W1");
    w->m_n.SetVal(12);
    CXMLNode node("Cmp");
    ASSERT_TRUE(w->SerializeCmp(&node, false, true));
    EXPECT_EQ(node.GetAttribute("w", ""), "12");
    // A single winding has no second turns value, so the attribute is left out rather than written
    // with a default.
    EXPECT_FALSE(node.AttributeExists("w1"));
    // The same call stores or loads depending on this flag of the node, so clearing it lets the
    // node just written serve as input.
    node.write = false;
    auto back = MakeElem<CElemW>("W_W", "");
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->m_n.value, 12.0);

    auto t = MakeElem<CElemW>("W_T3", "T1");
    t->m_n.SetVal(3);
    t->m_n2.SetVal(7);
    CXMLNode t_node("Cmp");
    ASSERT_TRUE(t->SerializeCmp(&t_node, false, true));
    EXPECT_EQ(t_node.GetAttribute("w", ""), "3");
    EXPECT_EQ(t_node.GetAttribute("w1", ""), "7");
    t_node.write = false;
    auto t_back = MakeElem<CElemW>("W_T3", "");
    ASSERT_TRUE(t_back->SerializeCmp(&t_node, false, true));
    EXPECT_EQ(t_back->m_n.value, 3.0);
    EXPECT_EQ(t_back->m_n2.value, 7.0);

    auto c = MakeCustom(3, "T2");
    c->m_turns[2].SetVal(40);
    CXMLNode c_node("Cmp");
    ASSERT_TRUE(c->SerializeCmp(&c_node, false, false));
    EXPECT_EQ(c_node.GetAttribute("n3", ""), "40");
    EXPECT_TRUE(c_node.AttributeExists("n1"));
    c_node.write = false;
    // CreateCustom is not called on this element, so its three windings and six nodes have to come
    // from the stored symbol, and the turns have to find their place in it.
    auto c_back = MakeElem<CElemW>("W_CUSTOM", "");
    ASSERT_TRUE(c_back->SerializeCmp(&c_node, false, false));
    ASSERT_EQ(c_back->m_windings, 3);
    EXPECT_EQ(c_back->m_turns[2].value, 40.0);
    EXPECT_EQ(c_back->node_count, 6);
    // Without a node there is nothing to store to, and the call reports failure.
    EXPECT_FALSE(w->SerializeCmp(nullptr, false, true));
}

} // namespace

} // namespace elem_w_test
