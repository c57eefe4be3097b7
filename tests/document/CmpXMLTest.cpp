/*
 * Checks how a component is written to an XML node and read back. SerializeCmp and
 * SerializeCmpCore work in both directions, and the node's write flag chooses which; most cases
 * send one component through text into a second one of the same type and compare the fields.
 * Others build a node by hand, clear the flag and read it, to cover missing or unknown attributes.
 * The model decides which additional parts are stored: table texts, a subcircuit child or an
 * attachment, whose form again depends on the model.
 */
#include "document/Cmp.h"

#include "document/CustomElemType.h"
#include "document/ElemFixture.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cmp_xml_test {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Keeps the attributes in the node's order, so comparing two lists checks the order as well as the
// values.
Attributes AttributesOf(const CXMLNode& node) {
    Attributes list;
    for (int i = 0; i < node.AttributeCount(); ++i) {
        AnsiString name, value;
        node.GetAttribute(i, name, value);
        list.emplace_back(name, value);
    }
    return list;
}

std::unique_ptr<CElemFixture> Make(const char* code) {
    const SElemType* type = FixtureType(code);
    std::unique_ptr<CCmp> cmp = type->createcmp(type);
    // Ownership moves from the base pointer to the derived one; the cast holds only for types
    // whose factory creates a CElemFixture.
    return std::unique_ptr<CElemFixture>(static_cast<CElemFixture*>(cmp.release()));
}

// Writes src into a fresh node and reads it into dst as a document would.
void RoundTrip(CElemFixture& src, CElemFixture& dst, CXMLNode& node) {
    // A failed ASSERT leaves only this helper, and the calling test runs on with whatever was read
    // so far.
    ASSERT_TRUE(src.SerializeCmp(&node, false, true));
    AnsiString text;
    node.WriteToString(text);
    CXMLNode read;
    // A negative result means that the text could not be parsed.
    ASSERT_GE(read.ExecuteNode(text, 0), 0) << text;
    ASSERT_TRUE(dst.SerializeCmp(&read, false, true));
    // Hands the reader's error to the caller, whose node would otherwise know only about the
    // writing.
    node.error = read.GetNodeError();
}

TEST(CmpXMLTest, ResistorWritesTheCommonPartInOrder) {
    auto r = Make("R_R");
    r->id = 3;
    r->name = "R1";
    r->nodes[0] = 4;
    r->nodes[1] = 7;
    r->k = 5;
    CXMLNode node("Cmp");
    ASSERT_TRUE(r->SerializeCmp(&node, false, true));
    // Only the first block of nodes is written, node0 and node1 for two pins. Group, group_ic and
    // file_name are absent because they are unset, and k, the fixture's own value, follows the
    // common part.
    const Attributes expected = {{"type", "R_R"}, {"id", "3"},    {"name", "R1"},
                                 {"descr", ""},   {"view", "0"},  {"node0", "4"},
                                 {"node1", "7"},  {"model", "R"}, {"k", "5"}};
    EXPECT_EQ(AttributesOf(node), expected);
    EXPECT_EQ(node.ChildCount(), 0);
}

TEST(CmpXMLTest, UnknownModelNameGivesTheFirstModelAndAnError) {
    auto r = Make("R_R");
    r->name = "R1";
    // Starts from another model, so that falling back to the first one is a visible change.
    r->model = MODEL_PWL;
    CXMLNode node("Cmp");
    node.write = false;
    // Model names are matched with case: "r" is not "R". The read still returns true and reports
    // the problem only through the node's error text.
    node.CreateAttribute("model", "r");
    EXPECT_TRUE(r->SerializeCmpCore(&node, false));
    EXPECT_EQ(r->model, MODEL_R);
    EXPECT_EQ(node.error, "R1 : unknown model = r");

    CXMLNode missing("Cmp");
    missing.write = false;
    missing.CreateAttribute("name", "R5");
    r->model = MODEL_PWL;
    EXPECT_TRUE(r->SerializeCmpCore(&missing, false));
    EXPECT_EQ(r->model, MODEL_R);
    // A missing model is treated like an empty name. The message says R5, not the earlier R1, so
    // the name has to be read before the model is looked up.
    EXPECT_EQ(missing.error, "R5 : unknown model = ");
}

TEST(CmpXMLTest, ReadingKeepsPresentValuesOfAbsentAttributes) {
    auto r = Make("R_R");
    r->id = 9;
    r->name = "R9";
    r->view = 0;
    r->nodes[1] = 6;
    r->group = "old";
    CXMLNode node("Cmp");
    node.write = false;
    node.CreateAttribute("model", "SubCir");
    // Only one of the two nodes is given, so node0 becomes 2 while node1 keeps its 6.
    node.CreateAttribute("node0", "2");
    EXPECT_TRUE(r->SerializeCmpCore(&node, false));
    EXPECT_EQ(r->id, 9);
    EXPECT_EQ(r->name, "R9");
    EXPECT_EQ(r->nodes[0], 2);
    EXPECT_EQ(r->nodes[1], 6);
    EXPECT_EQ(r->group, ""); // the group defaults to none
    EXPECT_EQ(r->model, MODEL_SUBCIR);
    EXPECT_TRUE(node.error.empty());
}

TEST(CmpXMLTest, GroupIdentityAndEscapedTextsRoundTrip) {
    auto src = Make("R_Pot");
    auto dst = Make("R_Pot");
    src->id = 12;
    src->name = "R 1";
    src->descr = "load, \"hot\" <side>";
    src->view = 2;
    src->group = "G";
    // The -1 of an unconnected pin must survive as well. The second block is left at zero because
    // it is not stored.
    src->nodes = {3, -1, 8, 0, 0, 0};
    CXMLNode node("Cmp");
    RoundTrip(*src, *dst, node);
    EXPECT_EQ(node.GetAttribute("group", "?"), "G");
    // The flag is written only when it is true; when absent it reads as false.
    EXPECT_FALSE(node.AttributeExists("group_ic"));
    EXPECT_FALSE(node.AttributeExists("file_name"));
    EXPECT_EQ(dst->id, 12);
    EXPECT_EQ(dst->name, "R 1");
    EXPECT_EQ(dst->descr, "load, \"hot\" <side>");
    EXPECT_EQ(dst->view, 2);
    EXPECT_EQ(dst->group, "G");
    EXPECT_FALSE(dst->group_ic);
    EXPECT_EQ(dst->nodes, (std::vector<std::int32_t>{3, -1, 8, 0, 0, 0}));

    src->group_ic = true;
    CXMLNode again("Cmp");
    RoundTrip(*src, *dst, again);
    EXPECT_EQ(again.GetAttribute("group_ic", ""), "true");
    EXPECT_TRUE(dst->group_ic);

    // group_ic is still true in the source and in the target from the round trip before, so this
    // shows both that it is not written without a group and that reading resets it.
    src->group.clear(); // no group: no group_ic either
    CXMLNode none("Cmp");
    RoundTrip(*src, *dst, none);
    EXPECT_FALSE(none.AttributeExists("group"));
    EXPECT_FALSE(none.AttributeExists("group_ic"));
    EXPECT_FALSE(dst->group_ic);
}

TEST(CmpXMLTest, FileNameOnlyForEncipheredComponents) {
    auto src = Make("R_R");
    auto dst = Make("R_R");
    src->file_name = "lib/secret.kx9";
    CXMLNode plain("Cmp");
    RoundTrip(*src, *dst, plain);
    EXPECT_FALSE(plain.AttributeExists("file_name"));
    EXPECT_EQ(dst->file_name, "");

    src->enciphered = true;
    // Both sides get the flag by hand, so the case says nothing about the flag itself being
    // stored.
    dst->enciphered = true;
    CXMLNode node("Cmp");
    RoundTrip(*src, *dst, node);
    EXPECT_EQ(dst->file_name, "lib/secret.kx9");
}

TEST(CmpXMLTest, ParamsOnlyLeavesTheIdentityOut) {
    auto r = Make("R_R");
    r->id = 4;
    r->name = "R4";
    r->group = "G";
    CXMLNode node("Cmp");
    ASSERT_TRUE(r->SerializeCmp(&node, true, false));
    // Type, id, name, description, view, nodes and group are left out, even though some are set
    // above; the model and the fixture's own value remain.
    const Attributes expected = {{"model", "R"}, {"k", "0"}};
    EXPECT_EQ(AttributesOf(node), expected);
}

TEST(CmpXMLTest, PwlModelStoresTheTableAndEditorTexts) {
    auto src = Make("R_R");
    auto dst = Make("R_R");
    src->model = MODEL_PWL;
    src->pwl.m_text = "1,0.5,2";
    src->pwl.m_editor_function = "tanh(x) * 2";
    src->pwl.m_editor_mode = 1;
    CXMLNode node("Cmp");
    RoundTrip(*src, *dst, node);
    EXPECT_EQ(node.GetAttribute("pwl", ""), "1,0.5,2"); // the table text is not escaped
    EXPECT_EQ(node.GetAttribute("pwlm", ""), "1");
    EXPECT_EQ(dst->model, MODEL_PWL);
    EXPECT_EQ(dst->pwl.m_text, "1,0.5,2");
    EXPECT_EQ(dst->pwl.m_editor_function, "tanh(x) * 2");
    EXPECT_EQ(dst->pwl.m_editor_mode, 1);

    // The texts are still set in the source, so their absence below is due to the model alone.
    src->model = MODEL_R; // other models write none of them
    CXMLNode other("Cmp");
    ASSERT_TRUE(src->SerializeCmp(&other, false, true));
    EXPECT_FALSE(other.AttributeExists("pwl"));
    EXPECT_FALSE(other.AttributeExists("pwlf"));
    EXPECT_FALSE(other.AttributeExists("pwlm"));
}

TEST(CmpXMLTest, SubcircuitChildWithLabels) {
    auto src = Make("R_Pot");
    auto dst = Make("R_Pot");
    src->model = MODEL_SUBCIR;
    src->subcir.m_file = "amp stage.kx9";
    src->subcir.m_labels = {"in", "", "out"};
    src->subcir.m_cmd = "R1.R=2k";
    src->subcir.m_ic = "C1.ic=1.5";
    CXMLNode node("Cmp");
    RoundTrip(*src, *dst, node);
    CXMLNode* child = node.GetNode("SubCir", 0);
    ASSERT_TRUE(child);
    // Texts are escaped, a space as "+" and "=" as "%3d". The empty second label is written too,
    // which keeps each label number tied to its pin.
    const Attributes expected = {{"file", "amp+stage.kx9"}, {"label1", "in"}, {"label2", ""},
                                 {"label3", "out"},          {"cmd", "R1.R%3d2k"},
                                 {"ic", "C1.ic%3d1.5"}};
    EXPECT_EQ(AttributesOf(*child), expected);
    EXPECT_EQ(dst->model, MODEL_SUBCIR);
    EXPECT_EQ(dst->subcir.m_file, "amp stage.kx9");
    EXPECT_EQ(dst->subcir.m_labels, src->subcir.m_labels);
    EXPECT_EQ(dst->subcir.m_cmd, "R1.R=2k");
    EXPECT_EQ(dst->subcir.m_ic, "C1.ic=1.5");
}

TEST(CmpXMLTest, SubcircuitAttachmentIsNestedXml) {
    auto src = Make("V_V");
    auto dst = Make("V_V");
    src->model = MODEL_SUBCIR;
    // Stored as child elements, not as escaped text. The string already has the form the writer
    // produces, such as the space in "<Cmps />", because the last check compares it exactly.
    src->attachment = "<KX9><Doc a=\"1\"><Cir><Cmps /></Cir></Doc></KX9>";
    CXMLNode node("Cmp");
    RoundTrip(*src, *dst, node);
    CXMLNode* att = node.GetNode("Attachment", 0);
    ASSERT_TRUE(att);
    ASSERT_EQ(att->ChildCount(), 1);
    EXPECT_EQ(att->GetNode(0)->name, "KX9");
    EXPECT_EQ(att->GetNode(0)->GetNode("Doc", 0)->GetAttribute("a", ""), "1");
    EXPECT_EQ(dst->attachment, src->attachment);
}

TEST(CmpXMLTest, SubcircuitAttachmentWithoutElementIsEmpty) {
    auto dst = Make("V_V");
    // The old text must go: an Attachment child without an element inside empties the attachment,
    // whereas a missing child leaves it as it was.
    dst->attachment = "old";
    CXMLNode node("Cmp");
    node.write = false;
    node.CreateAttribute("model", "SubCir");
    node.CreateNode("Attachment");
    EXPECT_TRUE(dst->SerializeCmpCore(&node, false));
    EXPECT_EQ(dst->attachment, "");
}

TEST(CmpXMLTest, DataAndDllAttachments) {
    auto src = Make("V_V");
    auto dst = Make("V_V");
    src->model = MODEL_FILE;
    src->attachment = "0, 1\r\n1e-3, 2\r\n";
    CXMLNode file("Cmp");
    RoundTrip(*src, *dst, file);
    // The comma becomes "%2c", the space "+" and each line end "%0d%0a", so the line breaks
    // survive; digits, letters and "-" stay as they are.
    EXPECT_EQ(file.GetNode("Attachment", 0)->GetData(), "0%2c+1%0d%0a1e-3%2c+2%0d%0a");
    EXPECT_EQ(dst->attachment, src->attachment);

    src->model = MODEL_DLL;
    // Only letters and digits, so the stored data has to equal the text.
    src->attachment = "4D5A9000";
    CXMLNode dll("Cmp");
    RoundTrip(*src, *dst, dll);
    EXPECT_EQ(dll.GetNode("Attachment", 0)->GetData(), "4D5A9000");
    EXPECT_EQ(dst->attachment, "4D5A9000");

    // Without an Attachment child the present attachment stays; an empty one is not written.
    src->attachment.clear();
    CXMLNode empty("Cmp");
    RoundTrip(*src, *dst, empty);
    EXPECT_EQ(empty.GetNode("Attachment", 0), nullptr);
    EXPECT_EQ(dst->attachment, "4D5A9000");
}

TEST(CmpXMLTest, CustomSymbolRoundTrip) {
    auto src = Make("X_C");
    src->CreateCustom();
    // The two bits set on the left and the one on the right match the two input names and the one
    // output name, which gives three pins.
    src->custom->left[0] = 3;
    src->custom->right[0] = 1;
    src->custom->h = 2;
    src->custom->in_names = "a,b";
    src->custom->out_names = "y";
    src->custom->var_names = "";
    src->UpdateCustom();
    // Set only after UpdateCustom, because a changed pin count replaces the nodes with zeros.
    src->nodes = {5, 6, 7, 0, 0, 0};

    auto dst = Make("X_C");
    // The target starts without pins, so reading must build the symbol from the Custom child
    // before it takes the nodes, or 5, 6 and 7 would have no place.
    EXPECT_EQ(dst->node_count, 0);
    CXMLNode node("Cmp");
    RoundTrip(*src, *dst, node);
    ASSERT_TRUE(node.GetNode("Custom", 0));
    ASSERT_TRUE(dst->custom);
    // The target must use its own record, not the shared row or the source's record.
    EXPECT_EQ(dst->type, &dst->custom->record);
    EXPECT_EQ(dst->custom->left[0], 3u);
    EXPECT_EQ(dst->custom->right[0], 1u);
    EXPECT_EQ(dst->custom->h, 2);
    EXPECT_EQ(dst->custom->in_names, "a,b");
    EXPECT_EQ(dst->custom->out_names, "y");
    EXPECT_EQ(dst->node_count, 3);
    EXPECT_EQ(dst->type->pins, 3);
    EXPECT_EQ(dst->nodes, (std::vector<std::int32_t>{5, 6, 7, 0, 0, 0}));
    EXPECT_EQ(dst->subcir.m_pin_count, 3);
}

} // namespace

} // namespace cmp_xml_test
