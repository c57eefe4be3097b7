#include "blocks/ElemY.h"

#include "BlockRun.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace elem_y_test {

namespace {

using namespace kx9test;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ElemY, TypesStandInTheRegistry) {
    struct SRow {
        const char* code;
        int id, pins;
    };
    const SRow rows[] = {{"Y_1", 92, 2},       {"Y_1_NOT", 111, 2},  {"Y_2_AND", 93, 3},
                         {"Y_2_NAND", 112, 3}, {"Y_2_OR", 94, 3},    {"Y_2_NOR", 113, 3},
                         {"Y_2_XOR", 95, 3},   {"Y_2_XNOR", 114, 3}, {"Y_3_AND", 96, 4},
                         {"Y_3_NAND", 115, 4}, {"Y_3_OR", 97, 4},    {"Y_3_NOR", 116, 4},
                         {"Y_3_XOR", 98, 4},   {"Y_3_XNOR", 117, 4}, {"Y_ST", 103, 2}};
    for (int i = 0; i < 15; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        ASSERT_EQ(row, &CElemY::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->models[0].id, MODEL_LOGIC);
        EXPECT_EQ(row->models[1].id, MODEL_DELAY);
        EXPECT_EQ(row->models[2].id, MODEL_DELAY2);
        EXPECT_EQ(row->models[3].name, nullptr);
    }
    EXPECT_EQ(CElemY::m_models_st[1].main_value, 1);
    EXPECT_EQ(CElemY::m_elemtype[14].help_id, 10880);
    EXPECT_EQ(CElemY::m_elemtype[8].label_points[1], (TPoint{32, 88}));
    // The output is the first pin of every gate.
    EXPECT_TRUE(CElemY::pin_3[3].first);
}

TEST(ElemY, PaletteInvertedGateBecomesThePlainTypeInTheOtherView) {
    for (const char* code : {"Y_1_NOT", "Y_2_NAND", "Y_3_XNOR"}) {
        auto y = MakeElem<CElemY>(code, "Y1");
        ElemSet.ConvertSelectionToCmp(y.get());
        EXPECT_EQ(y->view, 1) << code;
    }
    auto nand = MakeElem<CElemY>("Y_2_NAND", "Y1");
    nand->view = 1; // the palette row's plain picture
    ElemSet.ConvertSelectionToCmp(nand.get());
    EXPECT_EQ(nand->type_id, 93);
    EXPECT_EQ(nand->view, 0);
    EXPECT_STREQ(nand->type->code, "Y_2_AND");
}

TEST(ElemY, PlusMinusStepsThroughEveryKindOfGate) {
    auto y = MakeElem<CElemY>("Y_2_AND", "Y1");
    const std::pair<int, int> forward[] = {{93, 1}, {94, 0}, {94, 1}, {95, 0}, {95, 1}, {93, 0}};
    for (const auto& [id, view] : forward) {
        EXPECT_FALSE(y->PlusMinusView(1));
        EXPECT_EQ(y->type_id, id);
        EXPECT_EQ(y->type->type_id, id);
        EXPECT_EQ(y->view, view);
    }
    EXPECT_FALSE(y->PlusMinusView(-1)); // AND back to XNOR
    EXPECT_EQ(y->type_id, 95);
    EXPECT_EQ(y->view, 1);
    auto y3 = MakeElem<CElemY>("Y_3_XOR", "Y2");
    y3->view = 1;
    EXPECT_FALSE(y3->PlusMinusView(1));
    EXPECT_EQ(y3->type_id, 96);
    EXPECT_EQ(y3->type->pins, 4);
    // The buffer and the trigger only swap their views.
    auto b = MakeElem<CElemY>("Y_1", "Y3");
    EXPECT_FALSE(b->PlusMinusView(1));
    EXPECT_TRUE(b->PlusMinusView(1));
    EXPECT_EQ(b->type_id, 92);
    EXPECT_EQ(b->view, 0);
}

TEST(ElemY, GetParamsBindsEveryTable) {
    CParamBinding binding;
    auto y = MakeElem<CElemY>("Y_ST", "Y1");
    y->model = MODEL_DELAY2;
    CParam* p = y->GetParams();
    ASSERT_EQ(p, CElemY::m_param_st_delay2);
    EXPECT_EQ(p[0].Formula(), &y->hyst);
    EXPECT_EQ(p[1].Formula(), &y->delay);
    EXPECT_EQ(p[2].Formula(), &y->down);
    EXPECT_EQ(p[3].value, &y->ic);
    auto g = MakeElem<CElemY>("Y_2_OR", "Y2");
    g->model = MODEL_DELAY;
    p = g->GetParams();
    ASSERT_EQ(p, CElemY::m_param_delay);
    EXPECT_EQ(p[0].Formula(), &g->delay);
    g->model = MODEL_LOGIC;
    EXPECT_EQ(g->GetParams()[0].value, &g->ic);
}

TEST_F(ElemCalc, GateChecksNameTheParameterAndTheFault) {
    struct SCase {
        const char* code;
        int model;
        void (*spoil)(CElemY&);
        const char* message;
    };
    const SCase cases[] = {
        {"Y_ST", MODEL_LOGIC, [](CElemY& y) { Bad(y.hyst); }, "Hysteresis : formula error"},
        {"Y_ST", MODEL_LOGIC, [](CElemY& y) { y.hyst.SetVal(kInf); }, "Hysteresis = infinite"},
        {"Y_ST", MODEL_LOGIC, [](CElemY& y) { y.hyst.SetVal(-0.1); }, "Hysteresis < 0"},
        {"Y_1", MODEL_DELAY, [](CElemY& y) { Bad(y.delay); }, "Delay : formula error"},
        {"Y_1", MODEL_DELAY, [](CElemY& y) { y.delay.SetVal(kInf); }, "Delay = infinite"},
        {"Y_1", MODEL_DELAY, [](CElemY& y) { y.delay.SetVal(-1e-9); }, "Delay < 0"},
        {"Y_2_AND", MODEL_DELAY2, [](CElemY& y) { Bad(y.delay); }, "Up : formula error"},
        {"Y_2_AND", MODEL_DELAY2, [](CElemY& y) { y.delay.SetVal(kInf); }, "Up = infinite"},
        {"Y_2_AND", MODEL_DELAY2, [](CElemY& y) { y.delay.SetVal(-1); }, "Up < 0"},
        {"Y_3_OR", MODEL_DELAY2, [](CElemY& y) { Bad(y.down); }, "Down : formula error"},
        {"Y_3_OR", MODEL_DELAY2, [](CElemY& y) { y.down.SetVal(kInf); }, "Down = infinite"},
        {"Y_3_OR", MODEL_DELAY2, [](CElemY& y) { y.down.SetVal(-1); }, "Down < 0"},
    };
    for (const SCase& c : cases) {
        calc.ClearError();
        auto y = MakeElem<CElemY>(c.code, "Y1");
        y->model = c.model;
        EXPECT_TRUE(y->CheckParams(&calc)) << calc.GetError();
        c.spoil(*y);
        EXPECT_FALSE(y->CheckParams(&calc)) << c.message;
        EXPECT_EQ(calc.GetError(), AnsiString("Y1 : ") + c.message + "\n");
    }
    // A value the model does not use is not checked; an empty one passes; all checks run.
    calc.ClearError();
    auto y = MakeElem<CElemY>("Y_ST", "Y1");
    y->delay.SetVal(-1);
    y->down.SetEmpty();
    EXPECT_TRUE(y->CheckParams(&calc));
    y->model = MODEL_DELAY2;
    y->hyst.SetVal(-1);
    EXPECT_FALSE(y->CheckParams(&calc));
    EXPECT_EQ(calc.GetError(), "Y1 : Hysteresis < 0\nY1 : Up < 0\n");
}

TEST(ElemY, EveryAttributeIsWrittenAndReadBack) {
    auto y = MakeElem<CElemY>("Y_ST", "Y1");
    y->model = MODEL_DELAY2;
    y->view = 1;
    y->delay.SetVal(1e-9);
    y->down.SetVal(5e-9);
    y->hyst.SetVal(0.25);
    y->ic = 1;
    CXMLNode node("Cmp");
    node.write = true;
    ASSERT_TRUE(y->SerializeCmp(&node, false, true));
    for (const char* name : {"delay", "down", "hyst", "ic"})
        EXPECT_TRUE(Has(node, name)) << name;
    auto back = MakeElem<CElemY>("Y_ST", "Y2");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->model, MODEL_DELAY2);
    EXPECT_EQ(back->view, 1);
    EXPECT_EQ(back->delay.value, 1e-9);
    EXPECT_EQ(back->down.value, 5e-9);
    EXPECT_EQ(back->hyst.value, 0.25);
    EXPECT_EQ(back->ic, 1);

    // A gate has no hysteresis; without initial conditions "ic" stays out.
    auto g = MakeElem<CElemY>("Y_2_XOR", "Y3");
    CXMLNode gate("Cmp");
    gate.write = true;
    ASSERT_TRUE(g->SerializeCmp(&gate, false, false));
    EXPECT_TRUE(Has(gate, "delay"));
    EXPECT_FALSE(Has(gate, "hyst"));
    EXPECT_FALSE(Has(gate, "ic"));
}

TEST(ElemY, SaveICTakesTheLogicState) {
    auto y = MakeElem<CElemY>("Y_1", "Y1");
    EXPECT_EQ(y->SaveIC(false), "IC");
    y->state = 1;
    EXPECT_EQ(y->SaveIC(true), "IC=High");
    EXPECT_EQ(y->ic, 1);
    y->state = 0;
    EXPECT_EQ(y->SaveIC(true), "IC=Low");
    EXPECT_EQ(y->ic, 0);
    EXPECT_EQ(y->GetState(), "s=0");
}

class GateRun : public BlockRun {
protected:
    CElemY* Gate(const char* code, const char* name, std::vector<int> nets, int view = 0) {
        CElemY* y = AddElem<CElemY>(code, name, nets);
        y->view = view;
        return y;
    }
    // A run starts at the initial levels; the zone check of the first step takes the inputs.
    bool Settle() { return calc.sim_start() && RunTo(3 * doc.step); }
};

struct STruthCase {
    const char* code;
    int inputs;
    int outputs[8]; // by input pattern, input 0 the lowest bit
};

class Truth : public GateRun, public testing::WithParamInterface<STruthCase> {};

TEST_P(Truth, EveryInputPatternInBothViews) {
    const STruthCase c = GetParam();
    for (int view : {0, 1}) {
        for (int pattern = 0; pattern < (1 << c.inputs); ++pattern) {
            CDoc d;
            std::vector<int> nets;
            for (int i = 0; i < c.inputs; ++i) {
                AddCmp<CTestV>(*d.cmps, "V", 0, i + 1, (pattern >> i & 1) ? 5.0 : 0.0);
                nets.push_back(i + 1);
            }
            nets.push_back(9);
            auto y = MakeElem<CElemY>(c.code, "Y1");
            SetNodes(*y, nets);
            y->view = view;
            d.cmps->list.push_back(std::move(y));
            CTestProbe* p = AddCmp<CTestProbe>(*d.cmps, "M1", 9);
            ASSERT_TRUE(d.calc->sim_start()) << d.calc->GetError();
            ASSERT_TRUE(kx9test::RunTo(*d.calc, 3 * d.step)) << d.calc->GetError();
            ASSERT_FALSE(p->points.empty());
            const int expected = c.outputs[pattern] ^ view;
            EXPECT_EQ(p->V(p->points.size() - 1), expected ? 5.0 : 0.0)
                << c.code << " view " << view << " pattern " << pattern;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Gates, Truth,
                         testing::Values(STruthCase{"Y_1", 1, {0, 1}},
                                         STruthCase{"Y_2_AND", 2, {0, 0, 0, 1}},
                                         STruthCase{"Y_2_OR", 2, {0, 1, 1, 1}},
                                         STruthCase{"Y_2_XOR", 2, {0, 1, 1, 0}},
                                         STruthCase{"Y_3_AND", 3, {0, 0, 0, 0, 0, 0, 0, 1}},
                                         STruthCase{"Y_3_OR", 3, {0, 1, 1, 1, 1, 1, 1, 1}},
                                         STruthCase{"Y_3_XOR", 3, {0, 1, 1, 0, 1, 0, 0, 1}}));

TEST_F(GateRun, InverterChainReadsTheThresholdItselfAsLow) {
    // Input exactly at 2.5 V reads 0; the next double above it reads 1.
    for (double vin : {2.5, std::nextafter(2.5, 5.0)}) {
        CDoc d;
        AddCmp<CTestV>(*d.cmps, "V1", 0, 1, vin);
        for (int i = 0; i < 3; ++i) {
            auto y = MakeElem<CElemY>("Y_1", "Y");
            SetNodes(*y, {i + 1, i + 2});
            y->view = 1;
            d.cmps->list.push_back(std::move(y));
        }
        CTestProbe* p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = AddCmp<CTestProbe>(*d.cmps, "M", i + 2);
        ASSERT_TRUE(d.calc->sim_start()) << d.calc->GetError();
        ASSERT_TRUE(kx9test::RunTo(*d.calc, 5 * d.step)) << d.calc->GetError();
        const bool high_in = vin > 2.5;
        for (int i = 0; i < 3; ++i) {
            ASSERT_FALSE(p[i]->points.empty());
            const bool high = high_in == (i % 2 == 1);
            EXPECT_EQ(p[i]->V(p[i]->points.size() - 1), high ? 5.0 : 0.0) << vin << " " << i;
        }
    }
}

TEST_F(GateRun, HighLevelOnTheThresholdReadsLowDownTheChain) {
    // High 2.5 V equals the threshold: a driven high is seen as 0 by the next inverter.
    doc.logic_low = 0.5;
    doc.logic_high = 2.5;
    Add<CTestV>("V1", 0, 1, 5.0);
    Gate("Y_1", "Y1", {1, 2}, 1);
    Gate("Y_1", "Y2", {2, 3}, 1);
    Gate("Y_1", "Y3", {3, 4}, 1);
    CTestProbe* p2 = Add<CTestProbe>("M2", 2);
    CTestProbe* p3 = Add<CTestProbe>("M3", 3);
    CTestProbe* p4 = Add<CTestProbe>("M4", 4);
    ASSERT_TRUE(calc.sim_start() && RunTo(5 * doc.step)) << calc.GetError();
    ASSERT_FALSE(p4->points.empty());
    const std::size_t last = p4->points.size() - 1;
    EXPECT_EQ(p2->V(last), 0.5); // 5 V is high: the first inverter goes low
    EXPECT_EQ(p3->V(last), 2.5); // 0.5 V is low: high
    EXPECT_EQ(p4->V(last), 2.5); // 2.5 V is low again: high
}

struct STriggerCase {
    int view;
    int ic;
    double vin;
    double expected;
};

class Trigger : public GateRun, public testing::WithParamInterface<STriggerCase> {};

TEST_P(Trigger, HoldsInsideAndOnTheEdgesOfItsBand) {
    // Threshold 2.5 V, hysteresis 0.1 V: the band is 2.45 V to 2.55 V.
    const STriggerCase c = GetParam();
    Add<CTestV>("V1", 0, 1, c.vin);
    CElemY* y = Gate("Y_ST", "Y1", {1, 2}, c.view);
    y->ic = c.ic;
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(Settle()) << calc.GetError();
    ASSERT_FALSE(p->points.empty());
    EXPECT_EQ(p->V(p->points.size() - 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, Trigger,
    testing::Values(STriggerCase{0, 0, 2.55, 0.0}, STriggerCase{0, 0, 2.56, 5.0},
                    STriggerCase{0, 0, 2.5, 0.0}, STriggerCase{0, 1, 2.5, 5.0},
                    STriggerCase{0, 1, 2.45, 5.0}, STriggerCase{0, 1, 2.44, 0.0},
                    // Inverting: high from below the band, low from above it.
                    STriggerCase{1, 0, 2.45, 0.0}, STriggerCase{1, 0, 2.44, 5.0},
                    STriggerCase{1, 1, 2.55, 5.0}, STriggerCase{1, 1, 2.56, 0.0}));

// A gate of model Delay or Delay2 fed by a pulse from t0 to t1 made of two steps.
class DelayRun : public GateRun {
protected:
    CTestProbe* Pulse(int model, double up, double down, double t0, double t1) {
        doc.step = 1e-10;
        Add<CTestStepV>("V1", 0, 1, 0.0, 5.0, t0);
        Add<CTestStepV>("V2", 1, 2, 0.0, -5.0, t1);
        gate = Gate("Y_1", "Y1", {2, 3});
        gate->model = model;
        gate->delay.SetVal(up);
        gate->down.SetVal(down);
        return Add<CTestProbe>("M1", 3);
    }
    // The first stored time at which the output is high, and the first after it at which it is
    // low again; NaN for none.
    static std::pair<double, double> Edges(const CTestProbe& p) {
        double rise = std::nan(""), fall = std::nan("");
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            if (std::isnan(rise) && p.V(i) == 5.0) rise = p.points[i].t;
            if (!std::isnan(rise) && std::isnan(fall) && p.V(i) == 0.0) fall = p.points[i].t;
        }
        return {rise, fall};
    }
    CElemY* gate = nullptr;
};

TEST_F(DelayRun, InertialDelaySwallowsAShortPulse) {
    CTestProbe* p = Pulse(MODEL_DELAY, 1e-6, 0.0, 1e-6, 1.5e-6);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(4e-6)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_EQ(p->V(i), 0.0) << p->points[i].t;
    EXPECT_EQ(gate->state, 0);
    EXPECT_EQ(gate->pending, -999);
}

TEST_F(DelayRun, DelayShiftsBothEdgesOfALongPulse) {
    CTestProbe* p = Pulse(MODEL_DELAY, 1e-6, 0.0, 1e-6, 3e-6);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(6e-6)) << calc.GetError();
    const auto [rise, fall] = Edges(*p);
    EXPECT_NEAR(rise, 2e-6, 2e-10);
    EXPECT_NEAR(fall, 4e-6, 2e-10);
}

TEST_F(DelayRun, UpAndDownDelaysStretchAHighPulse) {
    // Up 1 ns, Down 5 ns: a 10 ns pulse comes out 14 ns long.
    CTestProbe* p = Pulse(MODEL_DELAY2, 1e-9, 5e-9, 20e-9, 30e-9);
    doc.step = 1e-11;
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(60e-9)) << calc.GetError();
    const auto [rise, fall] = Edges(*p);
    EXPECT_NEAR(rise, 21e-9, 2e-11);
    EXPECT_NEAR(fall, 35e-9, 2e-11);
}

TEST_F(GateRun, TwoOutputsOnOneNetStopTheRun) {
    Add<CTestV>("V1", 0, 1, 5.0);
    Gate("Y_1", "Y1", {1, 2});
    Gate("Y_1", "Y2", {1, 2}, 1);
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("Short circuit: "), AnsiString::npos) << calc.GetError();
}

TEST_F(GateRun, AnOutputOnGroundStopsTheRun) {
    Add<CTestV>("V1", 0, 1, 5.0);
    Gate("Y_1", "Y1", {1, 0});
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("Y1 : grounded output"), AnsiString::npos) << calc.GetError();
}

} // namespace

} // namespace elem_y_test
