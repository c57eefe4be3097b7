/*
 * Exercises the component base class: construction through the type's factory, the default answers
 * of its virtual operations, node bookkeeping, model lookup, naming, copying and the custom
 * symbol. Components are made from rows of the fixture's type table, either by the row's factory
 * or directly, and their fields are then set by hand to reach a given state. A component points at
 * its type row until CreateCustom gives it a record of its own; UpdateCustom then lays out the
 * pins, which resizes the nodes and the subcircuit labels. Several cases rest on that order.
 */
#include "document/Cmp.h"

#include "document/CustomElemType.h"
#include "document/ElemFixture.h"
#include "document/FailingAlloc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace cmp_test {

namespace {

// Goes through the row's own factory, so the object has whatever class that row creates, held by a
// pointer to the base.
std::unique_ptr<CCmp> Make(const char* code) {
    const SElemType* type = FixtureType(code);
    return type->createcmp(type);
}

TEST(CmpTest, ConstructionTakesTypeIdFirstModelAndZeroedNodes) {
    auto cmp = Make("R_Pot");
    ASSERT_TRUE(cmp);
    EXPECT_EQ(cmp->owner, nullptr);
    EXPECT_EQ(cmp->type, FixtureType("R_Pot"));
    EXPECT_EQ(cmp->custom, nullptr);
    EXPECT_EQ(cmp->id, 0);
    EXPECT_EQ(cmp->type_id, 52);
    EXPECT_EQ(cmp->model, MODEL_R);
    EXPECT_EQ(cmp->view, 0);
    EXPECT_TRUE(cmp->name.empty());
    EXPECT_TRUE(cmp->attachment.empty());
    EXPECT_EQ(cmp->run_model, 0);
    EXPECT_EQ(cmp->state, 0);
    EXPECT_EQ(cmp->node_count, 3);
    // The node array holds two blocks of node_count entries, so three pins give six.
    ASSERT_EQ(cmp->nodes.size(), 6u);
    for (std::int32_t n : cmp->nodes)
        EXPECT_EQ(n, 0);
    EXPECT_EQ(cmp->subcir.m_owner, cmp.get());
    EXPECT_EQ(cmp->pwl.m_owner, cmp.get());
    EXPECT_EQ(cmp->subcir.m_pin_count, 3);
    EXPECT_EQ(cmp->pwl.m_text, "1.0");
}

TEST(CmpTest, BaseVirtualOperations) {
    CCmp cmp(FixtureType("R_R"));
    EXPECT_FALSE(cmp.IsLabel());
    EXPECT_FALSE(cmp.IsVariable());
    cmp.CreateCustom();
    cmp.UpdateCustom();
    EXPECT_EQ(cmp.custom, nullptr);
    EXPECT_TRUE(cmp.SerializeCmp(nullptr, false, true));
    EXPECT_EQ(cmp.GetParams(), nullptr);
    EXPECT_TRUE(cmp.CheckParams(nullptr));
    EXPECT_EQ(cmp.GetCmpPinType(0), 1);
    EXPECT_EQ(cmp.GetPinName(1), "");
    // The operation codes run from 0 to 16 without a gap, and the base accepts each of them, even
    // with a null first argument.
    for (int op = CALC_INIT; op <= CALC_FROM_45; ++op)
        EXPECT_TRUE(cmp.CalcFunc(nullptr, op, 0.5)) << op;
    EXPECT_EQ(cmp.GetState(), "");
    EXPECT_EQ(cmp.SaveIC(true), "");
    EXPECT_EQ(cmp.SaveIC(false), "");

    bool changed = false;
    EXPECT_TRUE(cmp.CheckZone(nullptr, true, changed));
    EXPECT_FALSE(changed);
    // The second call starts with the flag set, which shows that the base leaves it alone instead
    // of clearing it.
    changed = true;
    EXPECT_TRUE(cmp.CheckZone(nullptr, false, changed));
    EXPECT_TRUE(changed);

    // The three values are passed by reference; the distinct starting numbers would reveal a base
    // that writes to one of them.
    double next = 1.5, max_step = 0.25, cap = 0.0;
    cmp.CalcNewStep(nullptr, 1.0, next, max_step, cap);
    EXPECT_EQ(next, 1.5);
    EXPECT_EQ(max_step, 0.25);
    EXPECT_EQ(cap, 0.0);

    SCirTools tools;
    tools.tool = 4;
    tools.factor = 2.0;
    cmp.CirTools(&tools);
    std::int32_t lo = 7, hi = 9;
    EXPECT_FALSE(cmp.GetMinMaxState(lo, hi));
    // The base ignores the start state: state stays 0, not 3.
    cmp.SetStartState(3);
    EXPECT_EQ(cmp.state, 0);
    EXPECT_FALSE(cmp.CheckState(nullptr, true));
    EXPECT_EQ(cmp.GetCmpPicts(), 0);
}

TEST(CmpTest, ExtraNodesFollowTheModelRow) {
    CCmp cmp(FixtureType("R_R"));
    EXPECT_EQ(cmp.CreateExtraNodes(nullptr, 12), 0);
    EXPECT_EQ(cmp.extra_count, 0);
    EXPECT_EQ(cmp.first_extra, 0);

    cmp.model = MODEL_PWL; // reserves two
    // Extra nodes are numbered from the value passed in: two from 12 are 12 and 13, and the return
    // value is how many were taken.
    EXPECT_EQ(cmp.CreateExtraNodes(nullptr, 12), 2);
    EXPECT_EQ(cmp.extra_count, 2);
    EXPECT_EQ(cmp.first_extra, 12);
    EXPECT_EQ(cmp.GetExtraNode(0), 12);
    EXPECT_EQ(cmp.GetExtraNode(1), 13);

    cmp.model = 999; // no row: the first, which reserves none
    // When the model reserves none, first_extra goes back to 0 and drops the 12 of the earlier
    // call; it does not take the offered 20.
    EXPECT_EQ(cmp.CreateExtraNodes(nullptr, 20), 0);
    EXPECT_EQ(cmp.first_extra, 0);
}

TEST(CmpTest, TraceNodesAndData) {
    CCmp cmp(FixtureType("R_Pot"));
    cmp.nodes[0] = 4;
    cmp.nodes[1] = 7;
    cmp.first_extra = 9;
    std::int32_t a = 0, b = 0, extra = 0;
    // Starts away from zero so that the check below proves the call cleared it.
    double r = 5.0;
    EXPECT_TRUE(cmp.GetTraceNodes(nullptr, 0, a, b, extra, r));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(extra, 9);
    EXPECT_EQ(r, 0.0);

    double re = 3.0, im = 4.0;
    cmp.GetTraceData(nullptr, 1, &re, &im);
    EXPECT_EQ(re, 0.0);
    EXPECT_EQ(im, 0.0);
    re = 3.0;
    // The second output may be null; the first is still cleared.
    cmp.GetTraceData(nullptr, 0, &re, nullptr);
    EXPECT_EQ(re, 0.0);
}

// A component without a second pin has no second node: -1 (none), not a read past its pins.
TEST(CmpTest, TraceNodesOfMissingPinsAreNone) {
    CCmp cmp(FixtureType("X_C")); // no pins before its custom symbol is built
    std::int32_t a = 0, b = 0, extra = 3;
    double r = 1.0;
    EXPECT_TRUE(cmp.GetTraceNodes(nullptr, 0, a, b, extra, r));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(extra, 0);
}

// The result tells whether the step wrapped around. With three views, -1 from 0 gives 2 and +1
// from 2 gives 0, both true, while 0 to 1 is an ordinary step and gives false. A single view wraps
// at once, and with no views the index stays 0 and the answer is false.
TEST(CmpTest, PlusMinusViewWrapsAround) {
    CCmp cmp(FixtureType("R_Pot")); // three views
    EXPECT_TRUE(cmp.PlusMinusView(-1));
    EXPECT_EQ(cmp.view, 2);
    EXPECT_TRUE(cmp.PlusMinusView(+1));
    EXPECT_EQ(cmp.view, 0);
    EXPECT_FALSE(cmp.PlusMinusView(+1));
    EXPECT_EQ(cmp.view, 1);

    CCmp one(FixtureType("R_R"));
    EXPECT_TRUE(one.PlusMinusView(+1));
    EXPECT_EQ(one.view, 0);

    CCmp none(FixtureType("X_C")); // no views at all
    EXPECT_FALSE(none.PlusMinusView(+1));
    EXPECT_EQ(none.view, 0);
}

TEST(CmpTest, LetterSkipsTheUnderscoreOfVariants) {
    EXPECT_EQ(CCmp(FixtureType("_R_R45")).GetLetter(), 'R');
    EXPECT_EQ(CCmp(FixtureType("R_R")).GetLetter(), 'R');
    EXPECT_EQ(CCmp(FixtureType("C_C")).GetLetter(), 'C');
}

TEST(CmpTest, GetModelFallsBackToTheFirstRow) {
    CCmp cmp(FixtureType("R_R"));
    cmp.model = MODEL_SUBCIR;
    EXPECT_STREQ(cmp.GetModel()->name, "SubCir");
    cmp.model = 999;
    // Compares addresses: an unknown model yields the first row of the table itself, so callers
    // get a row even for a number that has none.
    EXPECT_EQ(cmp.GetModel(), &CElemFixture::m_models_r[0]);
}

TEST(CmpTest, CanAttachByModel) {
    struct Row {
        std::int32_t model;
        bool attach;
    };
    const Row rows[] = {{MODEL_FILE, true},      {MODEL_SUBCIR, true}, {MODEL_DLL, true},
                        {MODEL_CODE_FILE, true}, {MODEL_CODE, false},  {MODEL_PWL, false},
                        {MODEL_R, false},        {MODEL_LIST, false}};
    // The type stays X_C for each row, so the differing answers come from the model number alone.
    CCmp cmp(FixtureType("X_C"));
    for (const Row& row : rows) {
        cmp.model = row.model;
        EXPECT_EQ(cmp.CanAttach(), row.attach) << row.model;
    }
}

// The parent path is joined to the name with a dot, and an empty path adds no dot.
TEST(CmpTest, FullNameInsideASubcircuit) {
    CCmp cmp(FixtureType("R_R"));
    cmp.name = "R2";
    EXPECT_EQ(cmp.GetFullName(), "R2");
    cmp.parent_path = "X1";
    EXPECT_EQ(cmp.GetFullName(), "X1.R2");
    cmp.parent_path = "X3.X1";
    EXPECT_EQ(cmp.GetFullName(), "X3.X1.R2");
}

TEST(CmpTest, DisabledWhenEveryPinIsUnconnected) {
    CCmp cmp(FixtureType("R_Pot"));
    EXPECT_FALSE(cmp.IsDisabled()); // nodes 0
    cmp.nodes = {-1, -1, -1, 5, 5, 5};
    EXPECT_TRUE(cmp.IsDisabled()); // the second block does not count
    cmp.nodes[2] = 0;
    EXPECT_FALSE(cmp.IsDisabled());

    CCmp pinless(FixtureType("X_C"));
    // A component without pins counts as enabled, although it has no connected pin either; the
    // check must not treat an empty node list as unconnected.
    EXPECT_EQ(pinless.node_count, 0);
    EXPECT_FALSE(pinless.IsDisabled());
}

TEST(CmpTest, CreateCmpNodesResizesNodesAndSubcircuit) {
    CCmp cmp(FixtureType("R_R"));
    cmp.nodes[0] = 3;
    cmp.subcir.m_labels[0] = "in";
    cmp.CreateCmpNodes(2); // the same count: nothing happens
    EXPECT_EQ(cmp.nodes[0], 3);
    EXPECT_EQ(cmp.subcir.m_labels[0], "in");

    // A changed count throws the old contents away: the nodes become 2 * 4 zeros and the labels
    // four empty texts, so node 3 and the label "in" are lost. Nodes must therefore be assigned
    // after the pin count is settled.
    cmp.CreateCmpNodes(4);
    EXPECT_EQ(cmp.node_count, 4);
    EXPECT_EQ(cmp.nodes, std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(cmp.subcir.m_pin_count, 4);
    EXPECT_EQ(cmp.subcir.m_labels, std::vector<AnsiString>(4));
    EXPECT_EQ(cmp.subcir.m_pin_names.back(), "Pin4");

    cmp.CreateCmpNodes(0);
    EXPECT_EQ(cmp.node_count, 0);
    EXPECT_TRUE(cmp.nodes.empty());
    EXPECT_EQ(cmp.subcir.m_pin_count, 0);
}

// Running out of memory for the node array used to leave an enabled component without pins;
// now the construction fails and the factory gives null.
TEST(CmpTest, FailedNodeAllocationFailsTheFactory) {
    static const CPin kPins[1000] = {};
    static const SElemView kViews[] = {{kPins, nullptr, nullptr}, {}};
    SElemType big = *FixtureType("R_R");
    big.pins = 1000;
    big.views = kViews;
    // The size is that of the node array: two entries for each of the 1000 pins.
    FailNextAllocationFrom(2000 * sizeof(std::int32_t));
    EXPECT_EQ(big.createcmp(&big), nullptr);
    FailNextAllocationFrom(0);

    CCmp cmp(FixtureType("R_R"));
    FailNextAllocationFrom(2000 * sizeof(std::int32_t));
    EXPECT_THROW(cmp.CreateCmpNodes(1000), std::bad_alloc);
    FailNextAllocationFrom(0);
    // After the failure the count is -1, which IsDisabled reports as disabled, unlike a count of
    // 0.
    EXPECT_EQ(cmp.node_count, -1);
    EXPECT_TRUE(cmp.IsDisabled());
}

TEST(CmpTest, ClearCmpReleasesRunData) {
    CCmp cmp(FixtureType("R_R"));
    cmp.pwl.m_count = 3;
    cmp.pwl.m_k = {1, 2, 3};
    cmp.pwl.m_built_text = "1,2,3";
    cmp.subcir.m_loaded_file = "a.kx9";
    cmp.subcir.m_saved_nodes = {1, 2};
    // Clearing drops what a run built or loaded, but the table text, a parameter of the component,
    // has to survive.
    cmp.ClearCmp();
    EXPECT_EQ(cmp.pwl.m_count, 0);
    EXPECT_TRUE(cmp.pwl.m_k.empty());
    EXPECT_TRUE(cmp.pwl.m_built_text.empty());
    EXPECT_EQ(cmp.pwl.m_text, "1.0");
    EXPECT_TRUE(cmp.subcir.m_loaded_file.empty());
    EXPECT_TRUE(cmp.subcir.m_saved_nodes.empty());
}

TEST(CmpTest, SignalOnlyForTheWaveformTypes) {
    // The test only compares this pointer and does not read through it, so the address of an
    // unrelated static serves.
    auto* dummy = reinterpret_cast<CSignal*>(&CElemFixture::destroyed);
    CElemFixture source(FixtureType("V_V"));
    source.SetSignal(dummy);
    EXPECT_EQ(source.GetSignal(), dummy);
    CElemFixture meter(FixtureType("V_VM"));
    meter.SetSignal(dummy);
    EXPECT_EQ(meter.GetSignal(), nullptr);
    CElemFixture plain(FixtureType("V_V"));
    EXPECT_EQ(plain.GetSignal(), nullptr);
}

// The 45-degree switch, the controlled switches and the controlled logic generators embed a
// waveform too; their File models need it for the attachment's file name.
TEST(CmpTest, SignalForEveryTypeThatEmbedsOne) {
    auto* dummy = reinterpret_cast<CSignal*>(&CElemFixture::destroyed);
    CElemFixture cmp(FixtureType("V_V"));
    cmp.SetSignal(dummy);
    for (std::int32_t id :
         {5, 31, 32, 69, 70, 56, 57, 64, 58, 59, 60, 61, 62, 63, 106, 107, 108, 109}) {
        // Only the id changes while type still points at the V_V row, so GetSignal has to decide
        // by type_id.
        cmp.type_id = id;
        EXPECT_EQ(cmp.GetSignal(), dummy) << id;
    }
    // Ids without a waveform, among them the neighbours of the accepted runs: 55 and 65 around 56
    // to 64, 105 and 110 around 106 to 109.
    for (std::int32_t id : {51, 55, 65, 105, 110}) {
        cmp.type_id = id;
        EXPECT_EQ(cmp.GetSignal(), nullptr) << id;
    }
}

TEST(CmpTest, DeletingThroughTheBaseDestroysTheModel) {
    // The counter is static and other tests raise it too, so only the difference is checked.
    const int before = CElemFixture::destroyed;
    std::unique_ptr<CCmp> cmp = Make("R_R");
    cmp.reset();
    EXPECT_EQ(CElemFixture::destroyed, before + 1);
}

TEST(CmpTest, CopyGroupParamsKeepsTheIdentity) {
    auto source = Make("R_Pot");
    auto target = Make("R_Pot");
    auto* src = static_cast<CElemFixture*>(source.get());
    auto* dst = static_cast<CElemFixture*>(target.get());
    src->name = "R1";
    src->id = 1;
    src->model = MODEL_PWL;
    src->pwl.m_text = "2,1,3";
    src->k = 42;
    src->group = "G";
    dst->name = "R7";
    dst->id = 7;
    dst->view = 2;
    dst->group = "H";
    // The target's identity and nodes get values that differ from the source's, so an unwanted
    // copy would show.
    dst->nodes = {1, 2, 3, 0, 0, 0};

    dst->CopyGroupParams(src, false);
    EXPECT_EQ(dst->model, MODEL_PWL);
    EXPECT_EQ(dst->pwl.m_text, "2,1,3");
    EXPECT_EQ(dst->k, 42);
    EXPECT_EQ(dst->name, "R7");
    EXPECT_EQ(dst->id, 7);
    EXPECT_EQ(dst->view, 2);
    EXPECT_EQ(dst->group, "H");
    EXPECT_EQ(dst->nodes, (std::vector<std::int32_t>{1, 2, 3, 0, 0, 0}));
}

TEST(CmpTest, CreateCustomCmpCopiesTheRecordAndReplacesAnOldOne) {
    CElemFixture cmp(FixtureType("X_C"));
    cmp.CreateCustom();
    ASSERT_TRUE(cmp.custom);
    // From here type points into the component's own custom object, so whatever replaces that
    // object must also point type at the new record.
    EXPECT_EQ(cmp.type, &cmp.custom->record);
    EXPECT_STREQ(cmp.type->code, "X_C");
    EXPECT_EQ(cmp.type->models, FixtureType("X_C")->models);
    EXPECT_STREQ(cmp.type->display_name, "C-code");
    EXPECT_EQ(cmp.type->help_id, FixtureType("X_C")->help_id);
    // The fresh record has no pins; they appear only with UpdateCustom below.
    EXPECT_EQ(cmp.type->pins, 0);
    EXPECT_EQ(cmp.type->body, &cmp.custom->body);

    cmp.UpdateCustom();
    EXPECT_EQ(cmp.node_count, 6);
    EXPECT_EQ(cmp.nodes.size(), 12u);
    EXPECT_EQ(cmp.subcir.m_pin_count, 6);
    EXPECT_EQ(cmp.type->pins, 6);

    // Kept only as an address to compare; once the object is replaced it must not be read through
    // this pointer.
    const CCustomElemType* old = cmp.custom.get();
    cmp.CreateCustomCmp();
    EXPECT_NE(cmp.custom.get(), old);
    EXPECT_EQ(cmp.type, &cmp.custom->record);
    EXPECT_STREQ(cmp.type->display_name, "C-code");
}

TEST(CmpTest, CreateCustomCmpKeepsTheLabelPointsAndThePlusMinusMode) {
    // A row of a custom symbol with label points and a plus-minus mode that no zeroed record
    // has; the copy must show them, as the schematic places the name and value by them.
    SElemType row = *FixtureType("X_C");
    row.orientation_rule = -1;
    // Each direction gets its own pair of points, so a mixed-up index would show: direction 3 has
    // the name at (16, -38) and the value at (17, -41).
    for (int d = 0; d < 4; ++d)
        row.label_points[d] = {.name = {10 + 2 * d, -20 - 6 * d},
                               .value = {11 + 2 * d, -23 - 6 * d}};
    // The component keeps a pointer to row, which therefore has to be declared first and outlive
    // it.
    CElemFixture cmp(&row);
    for (int round = 0; round < 2; ++round) { // a fresh custom type, then one replacing it
        cmp.CreateCustom();
        ASSERT_EQ(cmp.type, &cmp.custom->record);
        EXPECT_EQ(cmp.type->orientation_rule, -1) << round;
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(cmp.type->label_points[d], row.label_points[d])
                << round << " direction " << d;
        cmp.UpdateCustom(); // the layout keeps them
        EXPECT_EQ(cmp.type->label_points[3].value, row.label_points[3].value) << round;
        EXPECT_EQ(cmp.type->orientation_rule, -1) << round;
    }
}

// Fixes the numeric values, since other code, such as the loop over the operations above, relies
// on their order and range.
TEST(CmpTest, CalcOpCodes) {
    EXPECT_EQ(CALC_INIT, 0);
    EXPECT_EQ(CALC_STAMP, 5);
    EXPECT_EQ(CALC_ACCEPT, 9);
    EXPECT_EQ(CALC_AC_LINEARISE, 12);
    EXPECT_EQ(CALC_STAMP_FLOATING, 14);
    EXPECT_EQ(CALC_FROM_45, 16);
}

} // namespace

} // namespace cmp_test
