// Dotted paths of the component list through nested subcircuits, their attachments and the
// variables of code blocks.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "document/SubCirFixture.h"
#include "values/NameValue.h"
#include "values/Number.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <string>

namespace cmps_path_test {

namespace {

using namespace subcir_docs;

// A top-level list with the block B1 and the subcircuit X1, whose attached document holds R1,
// the block B1 (gain 3, x 2.5) and the subcircuit X2, whose attached document holds the block
// B2 (gain 4, x 1.5).
class CmpsPathTest : public ::testing::Test {
protected:
    CmpsPathTest() {
        AddTypesWithCodeBlock(set);
        const std::string deep = Doc(Label("A", 1, 1) + Block("B2", 2, 4, 1.5));
        const std::string inner =
            Doc(Label("A", 1, 1) + Two("R_R", "R1", 2, 1, 0) + Block("B1", 3, 3, 2.5) +
                Sub("X2", 4, 1, 0, "", "A", "", deep));
        const std::string text =
            "<Cmps>" + Block("B1", 1, 10, 20) + Sub("X1", 2, 1, 0, "", "A", "", inner) + "</Cmps>";
        CXMLNode node;
        EXPECT_GT(node.ExecuteNode(text, 0), 0);
        node.write = false;
        EXPECT_TRUE(top.SerializeCmps(&node));
        EXPECT_EQ(node.GetNodeError(), "");
        x1 = top.GetCmp(AnsiString("X1"));
        b1 = static_cast<CTestCodeBlock*>(top.GetCmp(AnsiString("B1")));
    }

    struct Outcome {
        CCmp* found;
        std::string result;
        bool ok;
        double number;
    };

    Outcome Run(int op, const char* path, const char* value, int index = 0) {
        Outcome o{nullptr, "", false, -1.0};
        AnsiString result;
        o.found = top.ExecuteCommandCmps(op, path, index, value, result, o.ok, nullptr, &o.number);
        o.result = result;
        return o;
    }

    // The value found at path, NaN when none.
    double Value(const char* path) {
        SNumber out{};
        return top.GetCmpParamValue(path, &out) ? out.d : NAN;
    }

    // Loads X1 and, inside it, X2 from their attachments, as a run holds them.
    void LoadBoth() {
        ASSERT_TRUE(x1->subcir.LoadAttachment(&doc));
        CCmp* x2 = top.GetCmpName("X1.X2");
        ASSERT_NE(x2, nullptr);
        ASSERT_TRUE(x2->subcir.LoadAttachment(&doc));
    }

    CElemSet set;
    CDoc doc;
    CCmps top{&doc, set};
    CCmp* x1 = nullptr;
    CTestCodeBlock* b1 = nullptr;
};

TEST_F(CmpsPathTest, AttachmentsAreLoadedForOneLookupAndReleased) {
    ASSERT_TRUE(x1 && b1);
    // Names only reach into loaded lists.
    EXPECT_EQ(top.GetCmpName("X1.R1"), nullptr);
    EXPECT_EQ(Value("X1.B1.gain"), 3.0);
    EXPECT_EQ(Value("X1.X2.B2.gain"), 4.0);
    EXPECT_EQ(Value("x1.x2.b2.X"), 1.5);
    EXPECT_EQ(x1->subcir.m_cmps, nullptr);
    // A variable of a list loaded for the lookup is gone afterwards; its copy is the answer.
    SNumber out{};
    EXPECT_EQ(top.GetCmpParamValue("X1.B1.x", &out), &out);
    EXPECT_EQ(out.d, 2.5);
    EXPECT_TRUE(std::isnan(Value("X1.B1.nope")));
    EXPECT_TRUE(std::isnan(Value("X1.R9.R")));
    EXPECT_TRUE(std::isnan(Value("X1.X2.nope.gain")));
    // Without an attachment or a loaded list there is nothing inside.
    x1->attachment.clear();
    EXPECT_TRUE(std::isnan(Value("X1.B1.gain")));
}

TEST_F(CmpsPathTest, CodeBlockVariablesAtTheTopLevel) {
    SNumber out{};
    SNumber* found = top.GetCmpParamValue("B1.x", &out);
    // The element itself, so that a caller may write it; out holds its copy.
    ASSERT_EQ(found, &b1->vars.Var(0)->elements[0]);
    EXPECT_EQ(out.d, 20.0);
    EXPECT_EQ(top.GetCmpParamValue("B1.gain", &out), &out);
    EXPECT_EQ(out.d, 10.0);
    EXPECT_EQ(top.GetCmpVar("b1.B"), b1->vars.Var(1));
    EXPECT_EQ(top.GetCmpVar("B1.nope"), nullptr);
    EXPECT_EQ(top.GetCmpVar("X1.B1.x"), nullptr); // not loaded

    Outcome o = Run(ASSIGN_SET, "B1.b", "2+3", 2);
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(o.found, b1);
    EXPECT_EQ(o.number, 5.0);
    EXPECT_EQ(b1->vars.Var(1)->elements[2].d, 5.0);
    o = Run(ASSIGN_ADD, "B1.x", "1");
    EXPECT_EQ(b1->X(), 21.0);
    EXPECT_EQ(o.result, "21");
    o = Run(ASSIGN_SET, "B1.nope", "1");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result, "B1.nope not found");
    // A parameter row comes before a variable of the same name.
    o = Run(ASSIGN_SET, "B1.gain", "7");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(b1->gain.value, 7.0);
}

TEST_F(CmpsPathTest, LookupsThroughLoadedLists) {
    LoadBoth();
    CCmp* r1 = top.GetCmpName("x1.r1");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->name, "R1");
    auto* b2 = static_cast<CTestCodeBlock*>(top.GetCmpName("X1.X2.B2"));
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(top.GetCmpName("B1.x"), nullptr); // no subcircuit
    std::optional<CParam> row = top.GetCmpParam("X1.X2.B2.gain");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Formula(), &b2->gain);
    EXPECT_TRUE(top.GetCmpParam("X1.File")); // the subcircuit's own row first
    EXPECT_FALSE(top.GetCmpParam("X1.X2.B2.nope"));
    EXPECT_EQ(top.GetCmpVar("X1.X2.B2.x"), b2->vars.Var(0));
    EXPECT_EQ(top.GetCmpVar("X1.R1.x"), nullptr);
    SNumber out{};
    EXPECT_EQ(top.GetCmpParamValue("X1.X2.B2.x", &out), &b2->vars.Var(0)->elements[0]);
    EXPECT_EQ(out.d, 1.5);

    Outcome o = Run(ASSIGN_SET, "X1.X2.B2.b", "9", 1);
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(o.found, x1);
    EXPECT_EQ(b2->vars.Var(1)->elements[1].d, 9.0);
}

TEST_F(CmpsPathTest, CommandThroughAttachmentsRewritesThem) {
    const AnsiString before = x1->attachment;
    // A read changes nothing, the attachment included.
    Outcome o = Run(ASSIGN_NONE, "X1.X2.B2.gain", "");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(o.number, 4.0);
    EXPECT_EQ(x1->attachment, before);
    // A failing command neither.
    o = Run(ASSIGN_SET, "X1.X2.B2.nope", "1");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result, "B2.nope not found");
    EXPECT_EQ(x1->attachment, before);

    o = Run(ASSIGN_SET, "X1.X2.B2.gain", "2k");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(o.found, x1);
    EXPECT_EQ(o.number, 2000.0);
    EXPECT_EQ(x1->subcir.m_cmps, nullptr);
    EXPECT_NE(x1->attachment, before);
    EXPECT_EQ(Value("X1.X2.B2.gain"), 2000.0);
    EXPECT_EQ(Value("X1.B1.gain"), 3.0);

    // The model of an inner component, through one level.
    o = Run(ASSIGN_SET, "X1.R1.model", "pwl");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(o.result, "PWL");
    ASSERT_TRUE(x1->subcir.LoadAttachment(&doc));
    EXPECT_EQ(top.GetCmpName("X1.R1")->model, MODEL_PWL);
    x1->subcir.ClearSubCir();
}

// A run holds the list with its nodes renumbered; a command during the run used to write
// those numbers into the attachment, which the document then saved.
TEST_F(CmpsPathTest, RewrittenAttachmentKeepsTheNodesOfTheDocument) {
    ASSERT_TRUE(x1->subcir.LoadAttachment(&doc));
    CCmps& inner = *x1->subcir.m_cmps;
    x1->subcir.m_saved_nodes = inner.SaveNodes();
    inner.CreateNewNodes(100);
    const std::vector<std::int32_t> run_nodes = inner.SaveNodes();
    Outcome o = Run(ASSIGN_SET, "X1.B1.gain", "5");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(inner.SaveNodes(), run_nodes);
    x1->subcir.ClearSubCir();
    ASSERT_TRUE(x1->subcir.LoadAttachment(&doc));
    EXPECT_EQ(top.GetCmpName("X1.R1")->nodes[0], 1);
    EXPECT_EQ(static_cast<CTestCodeBlock*>(top.GetCmpName("X1.B1"))->gain.value, 5.0);
}

TEST_F(CmpsPathTest, DllWriterBringsLoadedAttachmentsUpToDate) {
    LoadBoth();
    static_cast<CTestCodeBlock*>(top.GetCmpName("X1.X2.B2"))->gain.SetVal(8);
    static_cast<CTestCodeBlock*>(top.GetCmpName("X1.B1"))->gain.SetVal(6);
    CXMLNode node("Cmps");
    node.CreateNode("Old");
    ASSERT_TRUE(top.SerializeDllCmps(&node));
    ASSERT_EQ(node.ChildCount(), 2);
    EXPECT_EQ(node.GetNode(0)->name, "Cmp");
    EXPECT_EQ(node.GetNode(1)->GetAttribute("name", ""), "X1");
    x1->subcir.ClearSubCir();
    EXPECT_EQ(Value("X1.B1.gain"), 6.0);
    EXPECT_EQ(Value("X1.X2.B2.gain"), 8.0);
    EXPECT_FALSE(top.SerializeDllCmps(nullptr));
}

} // namespace

} // namespace cmps_path_test
