/*
 * Checks the logic element CElemY first as registry data, then as a single object, then inside
 * simulated circuits. The early tests compare the static tables and drive one element through
 * palette conversion, plus/minus steps, parameter binding, parameter checks and XML. The middle
 * ones decode picture streams to test drawn symbols, which UpdateCustom rebuilds for the
 * configurable types. The later ones build circuits on GateRun: sources drive numbered nets,
 * sim_start sets the initial levels, RunTo advances time, and probes hold the stored output
 * voltages. Element settings are made before sim_start, since a run begins from the initial
 * levels.
 */
#include "blocks/ElemY.h"

#include "BlockRun.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace elem_y_test {

namespace {

using namespace kx9test;

// Given to hysteresis and delays to check that infinity gets its own message, "= infinite", and
// not a range error.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ElemY, TypesStandInTheRegistry) {
    // The expected values of one registry row. A pins value of 0 marks a type whose symbol is
    // built per element, so that row has no views of its own.
    struct SRow {
        const char* code;
        int id, pins, plus_minus, help;
        const SElemModel* models;
    };
    const SElemModel* gate = CElemY::m_models;
    // The order matters: row i is compared with m_elemtype[i], so a type added to the registry
    // needs its row at the same position here.
    const SRow rows[] = {{"Y_1", 92, 2, 0, 10830, gate},
                         {"Y_1_NOT", 111, 2, 0, 10830, gate},
                         {"Y_2_AND", 93, 3, 0, 10830, gate},
                         {"Y_2_NAND", 112, 3, 0, 10830, gate},
                         {"Y_2_OR", 94, 3, 0, 10830, gate},
                         {"Y_2_NOR", 113, 3, 0, 10830, gate},
                         {"Y_2_XOR", 95, 3, 0, 10830, gate},
                         {"Y_2_XNOR", 114, 3, 0, 10830, gate},
                         {"Y_3_AND", 96, 4, 0, 10830, gate},
                         {"Y_3_NAND", 115, 4, 0, 10830, gate},
                         {"Y_3_OR", 97, 4, 0, 10830, gate},
                         {"Y_3_NOR", 116, 4, 0, 10830, gate},
                         {"Y_3_XOR", 98, 4, 0, 10830, gate},
                         {"Y_3_XNOR", 117, 4, 0, 10830, gate},
                         {"Y_CUSTOM", 99, 0, 0, 10830, gate},
                         {"Y_FUNCTION", 104, 0, 0, 10840, CElemY::m_models_function},
                         {"Y_FF", 100, 4, -1, 10850, gate},
                         {"Y_RS", 101, 6, -1, 10860, CElemY::m_models_rs},
                         {"Y_JK", 102, 7, -1, 10870, CElemY::m_models_rs},
                         {"Y_ST", 103, 2, 0, 10880, CElemY::m_models_st}};
    // Stops compilation when a type is added to one table but not to the other; otherwise the loop
    // would skip the new row or read past the end of m_elemtype.
    static_assert(std::size(rows) == std::size(CElemY::m_elemtype));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        // Compares addresses, not contents: the lookup by code must return the static row itself.
        // ASSERT stops the test here, so the checks below never go through a null or wrong
        // pointer.
        ASSERT_EQ(row, &CElemY::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->orientation_rule, rows[i].plus_minus) << rows[i].code;
        EXPECT_EQ(row->help_id, rows[i].help) << rows[i].code;
        EXPECT_EQ(row->models, rows[i].models) << rows[i].code;
        EXPECT_EQ(row->models[0].id, MODEL_LOGIC);
        EXPECT_EQ(row->models[1].id, MODEL_DELAY);
        EXPECT_EQ(row->models[2].id, MODEL_DELAY2);
        // The model list holds three entries and ends at a null name, so a fourth model would have
        // to be added before that terminator.
        EXPECT_EQ(row->models[3].name, nullptr);
        // The custom symbols bring their own views.
        EXPECT_EQ(row->views == nullptr, rows[i].pins == 0) << rows[i].code;
    }
    EXPECT_EQ(CElemY::m_models_st[1].main_value, 1);
    EXPECT_EQ(CElemY::m_models_function[2].main_value, 0);
    EXPECT_EQ(CElemY::m_models_rs[1].main_value, 0);
    EXPECT_EQ(CElemY::m_models_rs[2].main_value, -2);
    EXPECT_EQ(CElemY::m_elemtype[8].label_points[0].value, (TPoint{32, 88}));
    EXPECT_EQ(CElemY::m_elemtype[18].label_points[3].name, (TPoint{94, 90}));
    EXPECT_STREQ(CElemY::m_elemtype[17].display_name, "SR trigger");
    // The output, or Q, is the first pin of every gate and flip-flop in every view; K's wire
    // leaves downwards.
    EXPECT_TRUE(CElemY::pin_3[3].first);
    for (const SElemView* views : {CElemY::view_ff, CElemY::view_rs, CElemY::view_jk}) {
        int count = 0;
        // A null pins pointer ends a view list. The count then shows that the terminator stands
        // where it should: four views for the Y_FF list, eight for the other two.
        for (const SElemView* v = views; v->pins; ++v, ++count) {
            EXPECT_TRUE(v->pins[2].first);
            EXPECT_FALSE(v->pins[3].first);
            // Bit 0 of the view puts Q below -Q.
            EXPECT_EQ(v->pins[2].position.y > v->pins[3].position.y, (count & 1) == 1);
        }
        EXPECT_EQ(count, views == CElemY::view_ff ? 4 : 8);
    }
    EXPECT_EQ(CElemY::pin_jk0[6].direction, 3);
    EXPECT_EQ(CElemY::pin_rs1[4].position, (TPoint{1, -1}));
}

// The inverted palette types exist only for choosing. Conversion replaces them with the plain type
// and expresses the inversion through the view, so Y_2_NAND (112) turns into Y_2_AND (93) in view
// 1.
TEST(ElemY, PaletteInvertedGateBecomesThePlainTypeInTheOtherView) {
    for (const char* code : {"Y_1_NOT", "Y_2_NAND", "Y_3_XNOR"}) {
        auto y = MakeElem<CElemY>(code, "Y1");
        ElemSet.ConvertSelectionToCmp(y.get());
        EXPECT_EQ(y->view, 1) << code;
    }
    auto nand = MakeElem<CElemY>("Y_2_NAND", "Y1");
    // Conversion flips the view and does not just set it to 1: an inverted type already in view 1
    // is inverted twice and ends as the plain AND in view 0.
    nand->view = 1; // the palette row's plain picture
    ElemSet.ConvertSelectionToCmp(nand.get());
    // The numeric type_id and the type pointer are separate fields, and conversion must change
    // both together.
    EXPECT_EQ(nand->type_id, 93);
    EXPECT_EQ(nand->view, 0);
    EXPECT_STREQ(nand->type->code, "Y_2_AND");
}

// The view steps first, and the kind moves on only when the view wraps. A kind step keeps the
// number of inputs: 93 to 95 form one ring and 96 to 98 another.
TEST(ElemY, PlusMinusStepsThroughEveryKindOfGate) {
    auto y = MakeElem<CElemY>("Y_2_AND", "Y1");
    // Starts at type 93, view 0. Six steps pass through AND, OR and XOR in both views and return
    // to the start, as in 94 view 1 to 95 view 0.
    const std::pair<int, int> forward[] = {{93, 1}, {94, 0}, {94, 1}, {95, 0}, {95, 1}, {93, 0}};
    for (const auto& [id, view] : forward) {
        EXPECT_FALSE(y->PlusMinusView(1));
        EXPECT_EQ(y->type_id, id);
        // The type pointer has to follow type_id on each step, or the element would keep the pins
        // and views of its former kind.
        EXPECT_EQ(y->type->type_id, id);
        EXPECT_EQ(y->view, view);
    }
    EXPECT_FALSE(y->PlusMinusView(-1)); // AND back to XNOR
    EXPECT_EQ(y->type_id, 95);
    EXPECT_EQ(y->view, 1);
    auto y3 = MakeElem<CElemY>("Y_3_XOR", "Y2");
    y3->view = 1;
    // XOR with three inputs (98) in view 1 wraps to AND with three inputs (96), not to the
    // two-input AND, so the element keeps its four pins.
    EXPECT_FALSE(y3->PlusMinusView(1));
    EXPECT_EQ(y3->type_id, 96);
    EXPECT_EQ(y3->type->pins, 4);
    // The buffer and the trigger only swap their views.
    auto b = MakeElem<CElemY>("Y_1", "Y3");
    EXPECT_FALSE(b->PlusMinusView(1));
    // With no other kind to move to, the wrap from view 1 to view 0 returns true. The gates above
    // return false even when their kind ring wraps.
    EXPECT_TRUE(b->PlusMinusView(1));
    EXPECT_EQ(b->type_id, 92);
    EXPECT_EQ(b->view, 0);
}

// The parameter tables are static and shared by the elements; GetParams picks one by type and
// model and points its entries at the fields of the calling object. A table is therefore valid for
// one element only until another element binds the same table.
TEST(ElemY, GetParamsBindsEveryTable) {
    CParamBinding binding;
    auto y = MakeElem<CElemY>("Y_ST", "Y1");
    y->model = MODEL_DELAY2;
    CParam* p = y->GetParams();
    // The trigger's table puts the hysteresis first, so the delays start at index 1 here but at
    // index 0 in the plain gate's table.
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
    // The triggers' dominance and the function's expression.
    auto rs = MakeElem<CElemY>("Y_RS", "Y1");
    rs->model = MODEL_DELAY2;
    p = rs->GetParams();
    ASSERT_EQ(p, CElemY::m_param_rs_delay2);
    EXPECT_EQ(p[0].Formula(), &rs->delay);
    EXPECT_EQ(p[1].Formula(), &rs->down);
    EXPECT_EQ(p[2].Choice(), &rs->dominance);
    EXPECT_EQ(p[3].value, &rs->ic);
    EXPECT_EQ(p[2].kind, CParam::kChoice);
    // The entry is bound to the field and not to a copy: a change of index after GetParams shows
    // in the text without binding again.
    rs->dominance.index = 2;
    EXPECT_EQ(p[2].GetText(), "Reset");
    auto jk = MakeElem<CElemY>("Y_JK", "Y2");
    EXPECT_EQ(jk->GetParams(), CElemY::m_param_rs);
    // Y_JK uses the same table as Y_RS, and after its call the entry points at its own dominance
    // field.
    EXPECT_EQ(CElemY::m_param_rs[0].Choice(), &jk->dominance);
    auto f = MakeElem<CElemY>("Y_FUNCTION", "Y3");
    f->model = MODEL_DELAY;
    p = f->GetParams();
    ASSERT_EQ(p, CElemY::m_param_f_delay);
    EXPECT_EQ(p[0].Text(), &f->func);
    EXPECT_EQ(p[0].kind, CParam::kExpression);
    EXPECT_EQ(p[1].Formula(), &f->delay);
    auto ff = MakeElem<CElemY>("Y_FF", "Y4");
    // Y_FF has no dominance to choose, so it gets m_param and not the table of the other two
    // flip-flops.
    EXPECT_EQ(ff->GetParams(), CElemY::m_param);
}

// Each element must pass with its default values before one field is spoiled, which ties the
// failure to that field. The message starts with the element name and then names the parameter:
// the same delay field is called "Delay" under MODEL_DELAY and "Up" under MODEL_DELAY2.
TEST_F(ElemCalc, GateChecksNameTheParameterAndTheFault) {
    struct SCase {
        const char* code;
        int model;
        // The lambdas capture nothing, so they convert to plain function pointers; a case that
        // needs local state would not fit in this table.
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
        // The triggers, the function and the custom gate check the same delays.
        {"Y_RS", MODEL_DELAY, [](CElemY& y) { y.delay.SetVal(-1); }, "Delay < 0"},
        {"Y_JK", MODEL_DELAY2, [](CElemY& y) { Bad(y.down); }, "Down : formula error"},
        {"Y_FF", MODEL_DELAY2, [](CElemY& y) { y.delay.SetVal(kInf); }, "Up = infinite"},
        {"Y_FUNCTION", MODEL_DELAY, [](CElemY& y) { Bad(y.delay); }, "Delay : formula error"},
        {"Y_CUSTOM", MODEL_DELAY2, [](CElemY& y) { y.down.SetVal(-2); }, "Down < 0"},
    };
    for (const SCase& c : cases) {
        // Messages are appended to one another, as the two-line text at the end of this test
        // shows, so the exact comparison below needs an empty error text for each case.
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
    // Under the default model a delay of -1 passes because it is not used. The same value is
    // reported as "Up < 0" once the model becomes MODEL_DELAY2.
    y->delay.SetVal(-1);
    y->down.SetEmpty();
    EXPECT_TRUE(y->CheckParams(&calc));
    y->model = MODEL_DELAY2;
    y->hyst.SetVal(-1);
    EXPECT_FALSE(y->CheckParams(&calc));
    // The order of the lines is part of the expectation: hysteresis first, then the delay. The
    // empty down value adds no line although this model uses it.
    EXPECT_EQ(calc.GetError(), "Y1 : Hysteresis < 0\nY1 : Up < 0\n");
}

// SerializeCmp works in both directions, and node.write selects which. The values set here differ
// from what a new element holds, so reading them back shows that they came from the node.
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
    // Turns the node just written into the source. Without this the next call would write the new
    // element's values over the saved ones.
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
    // The last argument decides whether the initial condition takes part: true above wrote "ic",
    // false here leaves it out.
    ASSERT_TRUE(g->SerializeCmp(&gate, false, false));
    EXPECT_TRUE(Has(gate, "delay"));
    EXPECT_FALSE(Has(gate, "hyst"));
    EXPECT_FALSE(Has(gate, "ic"));
}

// SaveIC(true) copies the running state into ic and returns the text with the level, while
// SaveIC(false) returns the bare "IC". A later run can then start from the level this one reached.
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

// The commands of a picture stream up to its closing 0: moves, lines, rectangles, circles and
// texts with their characters and closing 0.
std::vector<SPicture> PictureCommands(const SPicture* picture) {
    std::vector<SPicture> out;
    // A null picture gives an empty result, so a caller that tests for empty catches a missing
    // picture as well as one without commands.
    if (!picture) return out;
    // Only a 0 in the place of a command ends the stream. Zeros among the arguments, such as a
    // coordinate, are stepped over because each command is skipped by its full length.
    for (std::size_t i = 0; picture[i] != 0;) {
        const SPicture op = picture[i];
        std::size_t args = 0;
        switch (op) {
        case 'm':
        case 'l':
            args = 2;
            break;
        case 'c':
        case 'e':
            args = 3;
            break;
        case 'r':
        case 'b':
            args = 4;
            break;
        // Four numbers come first, then characters up to a 0 that belongs to the command. For 't',
        // 32, 8, 12, 0, '&', 0 args begins at 4, counts '&' to 5 and the closing 0 to 6, so seven
        // values are copied. The fourth number may be 0 without ending the text.
        case 't':
            args = 4;
            while (picture[i + 1 + args] != 0)
                ++args;
            ++args;
            break;
        default:
            // The length of an unknown command is not known, so decoding cannot find the next one.
            // The test is marked as failed and the part decoded so far is returned.
            ADD_FAILURE() << "unknown picture command " << op;
            return out;
        }
        // Copies the command letter together with its arguments; the 0 that closes the stream is
        // left out.
        out.insert(out.end(), picture + i, picture + i + 1 + args);
        i += 1 + args;
    }
    return out;
}

// Whether the picture stream holds the run of commands seq.
bool PictureHasRun(const SPicture* picture, const std::vector<SPicture>& seq) {
    const std::vector<SPicture> all = PictureCommands(picture);
    // The match is on values and may end in the middle of a command, which lets a caller give just
    // the start of a line, as in 'l', 55. Searching the decoded copy keeps the search within the
    // stream.
    return std::search(all.begin(), all.end(), seq.begin(), seq.end()) != all.end();
}

TEST(ElemY, EveryPictureIsAWholeStream) {
    for (const SElemType& row : CElemY::m_elemtype) {
        EXPECT_FALSE(PictureCommands(row.picture).empty()) << row.code;
        // The null test covers the types without static views, whose symbols are built per
        // element; their row picture is still checked above.
        for (const SElemView* v = row.views; v && v->pins; ++v)
            EXPECT_FALSE(PictureCommands(v->picture).empty()) << row.code;
    }
    // The falling-edge views reverse the clock triangle; active-low set and reset get circles.
    EXPECT_TRUE(PictureHasRun(CElemY::pict_ffp0, {'m', 16, 26, 'l', 24, 32, 'l', 16, 38}));
    EXPECT_TRUE(PictureHasRun(CElemY::pict_ffm0, {'m', 24, 26, 'l', 16, 32, 'l', 24, 38}));
    EXPECT_TRUE(PictureHasRun(CElemY::pict_rspm0, {'c', 32, -13, 5}));
    EXPECT_FALSE(PictureHasRun(CElemY::pict_rspp0, {'c', 32, -13, 5}));
    EXPECT_TRUE(PictureHasRun(CElemY::pict_jkmm1, {'c', 85, 0, 5}));
}

TEST(ElemY, CustomGateBuildsItsSymbolAndStepsItsKind) {
    CDoc doc;
    // The document's list keeps the element, so y is a borrowed pointer that is good only while
    // doc exists.
    auto* y = static_cast<CElemY*>(doc.cmps->AddCmp("Y_CUSTOM"));
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(y->custom);
    // Four inputs on the left, the output on the right at row 1, last.
    EXPECT_EQ(y->node_count, 5);
    EXPECT_EQ(y->type->pins, 5);
    EXPECT_EQ(y->custom->pins.back().position, (TPoint{2, 1}));
    EXPECT_EQ(y->custom->pins.back().direction, 2);
    EXPECT_EQ(y->aux_int, 0);
    // One pin step is 32 units. The four inputs lie at y = 0, 32, 64 and 96, and the body reaches
    // 8 beyond the first and the last: from -8 to 104. The output at (2, 1) is drawn from (64,
    // 32).
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'r', 16, -8, 48, 104}));
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'m', 0, 96, 'l', 16, 96}));
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'t', 32, 8, 12, 0, '&', 0}));
    EXPECT_TRUE(PictureHasRun(y->type->views[0].picture, {'m', 64, 32, 'l', 48, 32}));
    // In the inverted view the output line stops at 55, the outer edge of the circle (50 + 5),
    // where the plain view runs on to the body at 48.
    EXPECT_TRUE(PictureHasRun(y->type->views[1].picture, {'c', 50, 32, 5, 'm', 64, 32, 'l', 55}));
    EXPECT_EQ(y->type->views[2].pins, nullptr);
    // Plus steps the view, then the kind: AND, NAND, OR, NOR, XOR, XNOR, AND; minus also
    // advances the kind at a wrap.
    const std::pair<int, int> steps[] = {{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 0}};
    // Here the kind is held in aux_int and the type stays Y_CUSTOM, unlike the fixed gates, whose
    // type_id changes. Six steps from kind 0, view 0 lead back to it.
    for (const auto& [kind, view] : steps) {
        EXPECT_FALSE(y->PlusMinusView(1));
        EXPECT_EQ(y->aux_int, kind);
        EXPECT_EQ(y->view, view);
    }
    EXPECT_FALSE(y->PlusMinusView(-1));
    EXPECT_EQ(y->aux_int, 1);
    EXPECT_EQ(y->view, 1);
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'t', 32, 8, 12, 0, '1', 0}));
    y->aux_int = 2;
    y->custom->h = 1;
    // The sides are bit masks with one bit per row, so the value 1 means a single pin in row 0.
    // One input and one output give the node count of 2.
    y->custom->left[0] = 1;
    y->custom->right[0] = 1;
    // Direct changes to aux_int and to the custom fields reach the pins and the pictures only
    // through this call. With one row the body would span -8 to 8; the widening makes it -16 to
    // 16.
    y->UpdateCustom();
    // Height 1 widens the body by 8 both ways.
    EXPECT_EQ(y->node_count, 2);
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'r', 16, -16, 48, 16}));
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'t', 32, 8, 10, 0, '=', '1', 0}));
}

TEST(ElemY, LogicalFunctionBuildsItsSymbolClockAndVariables) {
    CDoc doc;
    auto* y = static_cast<CElemY*>(doc.cmps->AddCmp("Y_FUNCTION"));
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(y->custom);
    EXPECT_EQ(y->node_count, 4);
    EXPECT_EQ(y->clocked, 0);
    EXPECT_EQ(y->func, "b1");
    EXPECT_EQ(y->custom->out_names, "f");
    // Variable 0 is the time t, a double; the input names follow as booleans, so three inputs make
    // four variables.
    ASSERT_EQ(y->vars.Count(), 4);
    EXPECT_EQ(y->vars.Var(0)->name, "t");
    EXPECT_EQ(y->vars.Var(0)->elements[0].type, NUM_DOUBLE);
    EXPECT_EQ(y->vars.Var(3)->name, "b3");
    EXPECT_EQ(y->vars.Var(3)->elements[0].type, NUM_BOOL);
    EXPECT_EQ(y->type->views[1].pins, nullptr);
    // A bottom pin becomes the clock, the last pin; view 1 takes the falling edge.
    y->custom->bottom = 1;
    y->custom->in_names = "a,,c";
    // The rebuild must bring the clock flag, the pins, the views and the variables into line
    // together. The clock adds one pin to the four, and a second view exists only while there is a
    // clock edge to choose.
    y->UpdateCustom();
    EXPECT_EQ(y->clocked, 1);
    EXPECT_EQ(y->node_count, 5);
    EXPECT_EQ(y->custom->pins.back().position, (TPoint{1, 3}));
    ASSERT_NE(y->type->views[1].pins, nullptr);
    EXPECT_EQ(y->type->views[2].pins, nullptr);
    EXPECT_TRUE(PictureHasRun(y->type->views[0].picture, {'m', 32, 76, 'l', 38, 86}));
    // Swapping the two heights, 76 and 86, turns the slanted stroke the other way; that is how the
    // drawing tells the two clock edges apart.
    EXPECT_TRUE(PictureHasRun(y->type->views[1].picture, {'m', 32, 86, 'l', 38, 76}));
    // The frame's bottom edge leaves a gap at the clock.
    EXPECT_TRUE(PictureHasRun(y->type->picture, {'l', 35, 80, 'm', 29, 80}));
    // An empty name and a missing one give no variable.
    ASSERT_EQ(y->vars.Count(), 3);
    EXPECT_EQ(y->vars.Var(1)->name, "a");
    // Skipped names leave no hole: "a,,c" gives t, a, c, so the name of the third input stands at
    // index 2. A variable's index is thus not a fixed offset from its pin number.
    EXPECT_EQ(y->vars.Var(2)->name, "c");
    y->custom->in_names = "x";
    y->UpdateCustom();
    // Only t and x remain although the inputs are unchanged, so variables left from the former
    // names must have been cleared by the rebuild.
    EXPECT_EQ(y->vars.Count(), 2);
}

TEST(ElemY, FlipFlopsNameTheirOutputs) {
    for (const char* code : {"Y_FF", "Y_RS", "Y_JK"}) {
        auto y = MakeElem<CElemY>(code, "Y1");
        EXPECT_EQ(y->GetPinName(2), "Q") << code;
        EXPECT_EQ(y->GetPinName(3), "-Q") << code;
        EXPECT_EQ(y->GetPinName(0), "") << code;
        EXPECT_EQ(y->GetPinName(1), "") << code;
    }
    auto g = MakeElem<CElemY>("Y_2_AND", "Y2");
    // Pin 2 is the output of this gate too, but only the flip-flops name their outputs.
    EXPECT_EQ(g->GetPinName(2), "");
}

TEST(ElemY, TriggerFunctionAndCustomAttributesAreWrittenAndReadBack) {
    CDoc doc;
    // A custom XOR gate of three inputs: the symbol, its kind and its nets come back.
    auto* c = static_cast<CElemY*>(doc.cmps->AddCmp("Y_CUSTOM"));
    c->custom->h = 3;
    c->custom->left[0] = 0b111;
    c->UpdateCustom();
    // The kind is set after UpdateCustom, so the symbol of c was built for the former kind. The
    // "=1" label found in the copy below must come from a rebuild during reading.
    c->aux_int = 2;
    c->view = 1;
    for (int pin = 0; pin < 4; ++pin)
        c->nodes[pin] = 10 + pin;
    CXMLNode node("Cmp");
    node.write = true;
    ASSERT_TRUE(c->SerializeCmp(&node, false, false));
    EXPECT_EQ(node.GetAttribute("custom_type", ""), "xor");
    auto back = MakeElem<CElemY>("Y_CUSTOM", "Y9");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, false));
    EXPECT_EQ(back->aux_int, 2);
    EXPECT_EQ(back->view, 1);
    // Three input bits and the output make four pins. The count is asserted first because the loop
    // indexes nodes by it, and the nets can be restored only once the symbol has its pins.
    ASSERT_EQ(back->node_count, 4);
    for (int pin = 0; pin < 4; ++pin)
        EXPECT_EQ(back->nodes[pin], 10 + pin);
    EXPECT_TRUE(PictureHasRun(back->type->picture, {'t', 32, 8, 10, 0, '=', '1', 0}));
    // Any other text is AND.
    for (const auto& [text, kind] : {std::pair{"or", 1}, {"and", 0}, {"nand", 0}, {"OR", 0}}) {
        CXMLNode kinds("Cmp");
        kinds.CreateAttribute("custom_type", text);
        kinds.write = false;
        // Starts from XOR so that an expected 0 proves the attribute was applied and not merely
        // left at its former value.
        back->aux_int = 2;
        ASSERT_TRUE(back->SerializeCmp(&kinds, true, false));
        EXPECT_EQ(back->aux_int, kind) << text;
    }

    // The SR trigger's dominance and the JK trigger's, with the delays and the IC.
    for (const char* code : {"Y_RS", "Y_JK"}) {
        auto rs = MakeElem<CElemY>(code, "Y1");
        rs->dominance.index = 1;
        rs->model = MODEL_DELAY2;
        rs->delay.SetVal(2e-9);
        rs->down.SetVal(3e-9);
        rs->ic = 1;
        CXMLNode t("Cmp");
        t.write = true;
        ASSERT_TRUE(rs->SerializeCmp(&t, false, true));
        for (const char* name : {"dominance", "delay", "down", "ic"})
            EXPECT_TRUE(Has(t, name)) << code << " " << name;
        // Attributes are written by type: the hysteresis belongs to Y_ST and the expression to
        // Y_FUNCTION, so neither may appear for these two.
        EXPECT_FALSE(Has(t, "hyst"));
        EXPECT_FALSE(Has(t, "func"));
        auto copy = MakeElem<CElemY>(code, "Y2");
        t.write = false;
        ASSERT_TRUE(copy->SerializeCmp(&t, false, true));
        EXPECT_EQ(copy->dominance.index, 1);
        EXPECT_EQ(copy->model, MODEL_DELAY2);
        EXPECT_EQ(copy->delay.value, 2e-9);
        EXPECT_EQ(copy->down.value, 3e-9);
        EXPECT_EQ(copy->ic, 1);
    }

    // The logical function's expression keeps every character; its symbol comes back clocked.
    auto* f = static_cast<CElemY*>(doc.cmps->AddCmp("Y_FUNCTION"));
    f->custom->bottom = 1;
    f->custom->in_names = "x,y";
    f->custom->left[0] = 0b11;
    f->UpdateCustom();
    // Quotes, angle brackets and the ampersand have special meaning in XML, and "%2b" looks like
    // an escape sequence; each has to come back unchanged.
    f->func = "x && !y || \"a\" < 'b' & 1 > 0 %2b";
    CXMLNode fn("Cmp");
    fn.write = true;
    ASSERT_TRUE(f->SerializeCmp(&fn, false, false));
    EXPECT_FALSE(Has(fn, "dominance"));
    EXPECT_FALSE(Has(fn, "custom_type"));
    auto fback = MakeElem<CElemY>("Y_FUNCTION", "Y5");
    fn.write = false;
    ASSERT_TRUE(fback->SerializeCmp(&fn, false, false));
    EXPECT_EQ(fback->func, f->func);
    EXPECT_EQ(fback->clocked, 1);
    // Two inputs, the output and the clock make four pins, while the variables are t, x and y. The
    // clock and the output give no variable.
    EXPECT_EQ(fback->node_count, 4);
    ASSERT_EQ(fback->vars.Count(), 3);
    EXPECT_EQ(fback->vars.Var(2)->name, "y");
}

TEST(ElemY, FlipFlopSaveICTakesQ) {
    auto y = MakeElem<CElemY>("Y_JK", "Y1");
    y->state = 1;
    // The two outputs have opposite states here, so the expected "s=1" and "IC=High" show that
    // state, and not state2, is the one reported and saved.
    y->state2 = 0;
    EXPECT_EQ(y->GetState(), "s=1");
    EXPECT_EQ(y->SaveIC(true), "IC=High");
    EXPECT_EQ(y->ic, 1);
}

class GateRun : public BlockRun {
protected:
    // Nets are given in pin order, for the gates the inputs first and the output last. The view is
    // set after the element has been added but before the run starts.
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

// Each pattern and view gets its own document, so no level carries over from the run before. View
// 1 must give the exact inverse of the table.
TEST_P(Truth, EveryInputPatternInBothViews) {
    const STruthCase c = GetParam();
    for (int view : {0, 1}) {
        for (int pattern = 0; pattern < (1 << c.inputs); ++pattern) {
            CDoc d;
            std::vector<int> nets;
            for (int i = 0; i < c.inputs; ++i) {
                // Input i is driven on net i + 1 from bit i: pattern 5 (binary 101) puts 5 V on
                // nets 1 and 3 and 0 V on net 2. Net 9 for the output stays clear of the three
                // possible input nets.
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
            // The exclusive or applies the inversion of view 1: Y_2_AND with pattern 3 gives 1 in
            // view 0 and 0 in view 1.
            const int expected = c.outputs[pattern] ^ view;
            EXPECT_EQ(p->V(p->points.size() - 1), expected ? 5.0 : 0.0)
                << c.code << " view " << view << " pattern " << pattern;
        }
    }
}

// Three-input XOR is odd parity: pattern 7 has three bits set and gives 1, pattern 3 has two and
// gives 0. Gates with fewer inputs leave the tail of the array at zero, and the pattern loop does
// not reach it.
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
            // Inverter i reads net i + 1 and drives net i + 2, so each output feeds the next
            // input. The run is longer than for a single gate because there are three of them in a
            // row.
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
            // At 2.5 V the input reads low and the outputs are 5, 0, 5; at the next double above
            // it they are 0, 5, 0. The even positions oppose the input and the odd one follows it.
            const bool high = high_in == (i % 2 == 1);
            EXPECT_EQ(p[i]->V(p[i]->points.size() - 1), high ? 5.0 : 0.0) << vin << " " << i;
        }
    }
}

TEST_F(GateRun, HighLevelOnTheThresholdReadsLowDownTheChain) {
    // High 2.5 V equals the threshold: a driven high is seen as 0 by the next inverter.
    doc.logic_low = 0.5;
    // The threshold stays at 2.5 V and does not follow the levels: halfway between 0.5 V and 2.5 V
    // would be 1.5 V, and the third inverter would then read its input as high.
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
    // One index serves the three probes, which relies on them storing their points at the same
    // steps.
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
    // Has to be set before the run starts. For an input inside the band nothing else decides the
    // output.
    y->ic = c.ic;
    CTestProbe* p = Add<CTestProbe>("M1", 2);
    ASSERT_TRUE(Settle()) << calc.GetError();
    ASSERT_FALSE(p->points.empty());
    EXPECT_EQ(p->V(p->points.size() - 1), c.expected);
}

// The two cases at 2.5 V differ only in ic and give 0 V and 5 V. The edges belong to the band:
// 2.55 V still holds the low level and 2.56 V switches it. In the inverting view ic still names
// the output level, so ic = 1 at 2.55 V stays at 5 V.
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
    // The two sources are in series, so net 2 carries their sum: 0 V before t0, 5 V between t0 and
    // t1, and 5 - 5 = 0 V after t1. This needs t0 < t1. The down value has an effect only under
    // MODEL_DELAY2.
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
        // A missing edge stays NaN, and a comparison with NaN fails in EXPECT_NEAR, so the callers
        // need no separate test for it.
        double rise = std::nan(""), fall = std::nan("");
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            if (std::isnan(rise) && p.V(i) == 5.0) rise = p.points[i].t;
            // The fall counts only once a rise has been found; otherwise the low level at the
            // start of the run would be taken for it.
            if (!std::isnan(rise) && std::isnan(fall) && p.V(i) == 0.0) fall = p.points[i].t;
        }
        return {rise, fall};
    }
    CElemY* gate = nullptr;
};

// The pulse lasts 0.5 us and the delay is 1 us, so the input is low again at 1.5 us, before the
// output could switch at 2 us. Each stored point is checked, so even a brief high output would
// fail.
TEST_F(DelayRun, InertialDelaySwallowsAShortPulse) {
    CTestProbe* p = Pulse(MODEL_DELAY, 1e-6, 0.0, 1e-6, 1.5e-6);
    ASSERT_TRUE(calc.sim_start());
    ASSERT_TRUE(RunTo(4e-6)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); ++i)
        EXPECT_EQ(p->V(i), 0.0) << p->points[i].t;
    EXPECT_EQ(gate->state, 0);
    EXPECT_EQ(gate->pending, -999);
}

// The 2 us pulse outlasts the delay, so both edges come through: 1 + 1 = 2 us and 3 + 1 = 4 us.
// The falling edge is late as well although down is 0, because this model uses the one delay for
// both. The tolerance is two time steps.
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
    // Replaces the step set by Pulse, so it must follow that call and precede sim_start. With
    // delays of a few nanoseconds the finer step allows a tolerance of 2e-11, again two steps.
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
    // The start succeeds and the conflict is reported only by the first advance, so the error text
    // is examined after RunTo. The three tests of output wiring share this pattern.
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("Short circuit: "), AnsiString::npos) << calc.GetError();
}

TEST_F(GateRun, AnOutputOnGroundStopsTheRun) {
    Add<CTestV>("V1", 0, 1, 5.0);
    // Net 0 is ground, and here it is wired to the output pin.
    Gate("Y_1", "Y1", {1, 0});
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("Y1 : grounded output"), AnsiString::npos) << calc.GetError();
}

TEST_F(GateRun, QAndNotQOnOneNetStopTheRun) {
    Add<CTestV>("V1", 0, 1, 5.0);
    // Both input pins share net 1, and pins 2 and 3, Q and -Q, share net 2. The conflict lies
    // within one element, so the message has to tell its outputs apart by pin name.
    AddElem<CElemY>("Y_FF", "Y1", {1, 1, 2, 2});
    ASSERT_TRUE(calc.sim_start());
    EXPECT_FALSE(RunTo(doc.step));
    EXPECT_NE(calc.GetError().find("Short circuit: Q of Y1, -Q of Y1"), AnsiString::npos)
        << calc.GetError();
}

TEST_F(GateRun, FlipFlopStartsAtItsInitialLevels) {
    // The clock is high from the start: the first level seen is no edge, Q stays at IC.
    Add<CTestV>("V1", 0, 1, 5.0);
    CElemY* y = AddElem<CElemY>("Y_FF", "Y1", {0, 1, 2, 3});
    y->ic = 1;
    CTestProbe* q = Add<CTestProbe>("M1", 2);
    CTestProbe* nq = Add<CTestProbe>("M2", 3);
    ASSERT_TRUE(Settle()) << calc.GetError();
    ASSERT_FALSE(q->points.empty());
    // Looks at each stored point and not just the last, so a short change of Q at the start would
    // also be caught.
    for (std::size_t i = 0; i < q->points.size(); ++i) {
        EXPECT_EQ(q->V(i), 5.0) << q->points[i].t;
        EXPECT_EQ(nq->V(i), 0.0) << nq->points[i].t;
    }
    // The high clock was remembered without acting as an edge; the next rising edge can come only
    // after the clock has been low.
    EXPECT_EQ(y->clock_memory, 1);
}

} // namespace

} // namespace elem_y_test
