/*
 * Checks the subcircuit shell elements, first one at a time and then inside a stored document that
 * is run. The element tests build a CElemX by its type code, edit its custom symbol or its subcir
 * fields, and compare the resulting pins, labels, parameter list, picture or XML. For the custom
 * and document blocks, CreateCustom comes first because it provides the symbol the tests then
 * edit, and UpdateCustom turns that symbol into nodes, labels and a picture. The document tests
 * load Shells.kx9 and judge the computed voltages or the error text of the run.
 */
#include "blocks/ElemX.h"

#include "BlockRun.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "support/DocRunner.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace elem_x_test {

namespace {

using namespace kx9test;

const std::string kShells = KX9_TEST_DATA_DIR "/Shells.kx9";

// Joins the names in list order, so a comparison with the result pins the order of the parameters
// as well as their presence.
std::string XShellParamNames(CCmp& cmp) {
    std::string names;
    for (const CParam& p : cmp.GetParamsList())
        names += std::string(names.empty() ? "" : ",") + p.name;
    return names;
}

// The document keeps ownership: the pointer is good only while doc lives and keeps the component.
// Gives null when no name matches.
CCmp* XShellFind(CDoc& doc, const char* name) {
    for (const auto& cmp : doc.cmps->list)
        if (cmp->name == name) return cmp.get();
    return nullptr;
}

TEST(ElemX, TypesStandInTheRegistry) {
    struct SRow {
        const char* code;
        int id, pins, mode, help;
    };
    const SRow rows[] = {{"X_B2", 83, 2, 0, 10780},  {"X_B3", 84, 3, 1, 10780},
                         {"X_B4", 85, 4, -1, 10780}, {"X_B6", 86, 6, -1, 10780},
                         {"X_B8", 87, 8, -1, 10780}, {"X_CUSTOM", 88, 0, 0, 10790},
                         {"X_KX9", 89, 0, 0, 10800}};
    for (int i = 0; i < 7; ++i) {
        const SElemType* row = ElemSet.GetElemType(rows[i].code);
        // Compares addresses, not contents: the registry must hand out the entries of m_elemtype
        // themselves, in the order of rows. The assert also keeps a null row from being
        // dereferenced below.
        ASSERT_EQ(row, &CElemX::m_elemtype[i]) << rows[i].code;
        EXPECT_EQ(row->type_id, rows[i].id);
        EXPECT_EQ(row->pins, rows[i].pins);
        EXPECT_EQ(row->orientation_rule, rows[i].mode);
        EXPECT_EQ(row->help_id, rows[i].help);
        EXPECT_EQ(row->models[0].id, MODEL_SUBCIR);
        EXPECT_EQ(row->models[1].name, nullptr);
    }
    EXPECT_TRUE(CElemX::pin_8[4].first);
    EXPECT_EQ(CElemX::pin_3[2].position, (TPoint{1, 1}));
    EXPECT_EQ(CElemX::m_elemtype[4].label_points[3].name, (TPoint{40, 140}));
    auto b3 = MakeElem<CElemX>("X_B3", "X1");
    EXPECT_EQ(b3->model, MODEL_SUBCIR);
    EXPECT_EQ(b3->GetCmpPinType(0), 1);
    EXPECT_FALSE(b3->subcir.m_symbol_pins);
}

TEST(ElemX, ParameterListsAreTheSubcircuits) {
    auto b3 = MakeElem<CElemX>("X_B3", "X1");
    EXPECT_EQ(XShellParamNames(*b3), "File,Pin1,Pin2,Pin3,Cmd,IC");
    auto kx9 = MakeElem<CElemX>("X_KX9", "X2");
    EXPECT_TRUE(kx9->subcir.m_symbol_pins);
    kx9->CreateCustom();
    kx9->UpdateCustom();
    // No Pin entries here, unlike X_B3: this block takes its labels from its symbol, as
    // m_symbol_pins tells.
    EXPECT_EQ(XShellParamNames(*kx9), "File,Cmd,IC");
    auto custom = MakeElem<CElemX>("X_CUSTOM", "X3");
    custom->CreateCustom();
    // One pin on the left side is enough to make Pin1 appear between File and Cmd.
    custom->custom->left[0] = 1;
    custom->UpdateCustom();
    EXPECT_EQ(XShellParamNames(*custom), "File,Pin1,Cmd,IC");
}

TEST(ElemX, DocumentBlockNamesItsPinsByItsSymbol) {
    auto x = MakeElem<CElemX>("X_KX9", "X1");
    x->CreateCustom();
    x->UpdateCustom();
    // Must hold before pins[1] and pins[3] are read below; those are x2, an input with direction
    // 0, and y1, an output with direction 2.
    ASSERT_EQ(x->node_count, 6);
    EXPECT_FALSE(x->custom->default_names);
    EXPECT_EQ(x->subcir.m_labels, (std::vector<AnsiString>{"x1", "x2", "x3", "y1", "y2", "y3"}));
    EXPECT_EQ(x->custom->pins[1].direction, 0);
    EXPECT_EQ(x->custom->pins[3].direction, 2);
    // Renaming the second input renames the label pin 1 joins; a pin without a name keeps its
    // label, and names beyond the pins are ignored.
    x->custom->in_names = "x1,in2";
    x->custom->out_names = "y1,,y3,z3,beyond";
    x->UpdateCustom();
    // The two lists are laid end to end over the pins. The inputs now give two names, so y1 falls
    // on pin 2, the empty name leaves pin 3 its earlier y1, y3 and z3 take pins 4 and 5, and
    // "beyond" finds no pin.
    EXPECT_EQ(x->subcir.m_labels, (std::vector<AnsiString>{"x1", "in2", "y1", "y1", "y3", "z3"}));
    // The frame around the body, then the stubs.
    const SPicture* p = x->type->picture;
    ASSERT_NE(p, nullptr);
    // Only the first 21 values are compared: five points closing the frame from (16, -16) to (80,
    // 80), then the first stub from (0, 0) to (16, 0).
    EXPECT_EQ(std::vector<SPicture>(p, p + 21),
              (std::vector<SPicture>{'m', 16,  -16, 'l', 80,  -16, 'l', 80,  80, 'l', 16,
                                     80,  'l', 16,  -16, 'm', 0,   0,   'l', 16, 0}));
}

TEST(ElemX, CustomBlockDrawsItsShadowedRectangleAndStubs) {
    auto x = MakeElem<CElemX>("X_CUSTOM", "X1");
    x->CreateCustom();
    EXPECT_EQ(x->custom->w, 1);
    EXPECT_EQ(x->custom->h, 1);
    x->custom->left[0] = 1;
    x->custom->top = 1;
    x->UpdateCustom();
    ASSERT_EQ(x->node_count, 2);
    // The rectangle spans (18, -14) to (48, 16), and the shadow lines run 4 units up and to the
    // left of it. The left stub and the top stub follow. The closing 0 is compared too, so a
    // further stroke in its place would fail.
    const std::vector<SPicture> want = {
        'm', 14, -18, 'l', 18, -14, 'r', 18, -14, 48,  16, 'm', 18,  16, 'l', 14,  12, 'l', 14, -18,
        'l', 44, -18, 'l', 48, -14, 'm', 0,  0,   'l', 16, 0,   'm', 32, -32, 'l', 32, -16, 0};
    const SPicture* p = x->type->picture;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<SPicture>(p, p + want.size()), want);
}

TEST(ElemX, OnlyTheBaseAndTheSubcircuitAreStored) {
    auto x = MakeElem<CElemX>("X_B4", "X1");
    x->subcir.m_file = "Divider4";
    x->subcir.m_labels = {"A", "B", "C", "D"};
    x->subcir.m_cmd = "R1.R=3k";
    x->subcir.m_ic = "C1.ic=1";
    CXMLNode node("Cmp");
    // The flag sets the direction of SerializeCmp: true fills the node from the element, false
    // further down fills the element from the same node.
    node.write = true;
    ASSERT_TRUE(x->SerializeCmp(&node, false, true));
    for (const char* name : {"type", "id", "name", "descr", "view", "model", "node0", "node3"})
        EXPECT_TRUE(Has(node, name)) << name;
    // An exact count, so a newly stored attribute fails here even if it reads back correctly.
    EXPECT_EQ(node.AttributeCount(), 10); // the eight above and node1, node2
    ASSERT_NE(node.GetNode("SubCir", 0), nullptr);
    // Starts without the values set on x, so whatever matches below has come through the node.
    auto back = MakeElem<CElemX>("X_B4", "X2");
    node.write = false;
    ASSERT_TRUE(back->SerializeCmp(&node, false, true));
    EXPECT_EQ(back->subcir.m_file, "Divider4");
    EXPECT_EQ(back->subcir.m_labels, x->subcir.m_labels);
    EXPECT_EQ(back->subcir.m_cmd, "R1.R=3k");
    EXPECT_EQ(back->subcir.m_ic, "C1.ic=1");
    EXPECT_FALSE(back->SerializeCmp(nullptr, false, true));
}

// V1 = 10 V feeds two shells of the document Divider4 (R1 = 1k from A to C, R2 = 3k from C to
// B and D). X1, a four-pin shell, loads C with 3k: 10 V x 1.5k / 2.5k. X2, a document block
// whose symbol names the labels, sets its R1 to 3k: 10 V x 1.5k / 4.5k.
TEST(ShellDocument, FourPinShellAndDocumentBlockRunTheirSubcircuits) {
    const RunResult r = RunDocument(kShells);
    ASSERT_TRUE(r.ok) << r.error;
    const int x1 = r.Column("V(R1)");
    const int x2 = r.Column("V(R2)");
    ASSERT_GE(x2, 0) << r.warnings;
    ASSERT_FALSE(r.rows.empty());
    for (const std::vector<double>& row : r.rows) {
        // NaN marks a row without a point for this trace, so it is skipped rather than compared.
        if (!std::isnan(row[x1])) {
            EXPECT_NEAR(row[x1], 6.0, 1e-12) << row[0];
        }
        if (!std::isnan(row[x2])) {
            // Inside the shell, 3k in parallel with the 3k load makes 1.5k; with R1 at 3k in
            // series the total is 4.5k, which leaves 3.33 V on the load.
            EXPECT_NEAR(row[x2], 10.0 / 3, 1e-12) << row[0];
        }
    }
}

TEST(ShellDocument, ALabelThatTheSubcircuitLacksStopsTheRun) {
    std::string warnings;
    std::unique_ptr<CDoc> doc = LoadDocument(kShells, warnings);
    ASSERT_TRUE(doc) << warnings;
    CCmp* x1 = XShellFind(*doc, "X1");
    ASSERT_NE(x1, nullptr);
    // Changes the loaded document in memory only. The third label goes back to C before the second
    // run, so that the error found there is the one of X2.
    x1->subcir.m_labels[2] = "Nope";
    RunResult r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("X1 : Label 'Nope' not found"), std::string::npos) << r.error;
    // The document block's second input renamed: pin 1 now looks for in2.
    x1->subcir.m_labels[2] = "C";
    CCmp* x2 = XShellFind(*doc, "X2");
    ASSERT_NE(x2, nullptr);
    // UpdateCustom has to follow, since it carries the symbol's names into the labels the run
    // looks up. A still exists in the subcircuit, so the lookup fails at in2.
    x2->custom->in_names = "A,in2";
    x2->UpdateCustom();
    r = RunDoc(*doc);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("X2 : Label 'in2' not found"), std::string::npos) << r.error;
}

} // namespace

} // namespace elem_x_test
