#include "document/Cmps.h"

#include "document/Cmp.h"
#include "document/ElemFixture.h"
#include "document/ElemSet.h"
#include "models/ElemLabel.h"
#include "values/XMLNode.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Text(const CXMLNode& node) {
    AnsiString text;
    node.WriteToString(text);
    return text;
}

std::unique_ptr<CXMLNode> Parse(const std::string& text) {
    auto node = std::make_unique<CXMLNode>();
    EXPECT_EQ(node->ExecuteNode(text, 0), int(text.size())) << text;
    node->write = false;
    return node;
}

// A list whose types come from the test element unit, kept out of the process-wide registry.
class CmpsTest : public ::testing::Test {
protected:
    CmpsTest() {
        for (const SElemType& row : CElemFixture::m_elemtype)
            set.AddType(&row);
    }

    // A component appended as it stands, without sorting.
    CCmp* Make(CCmps& cmps, const char* code, const char* name, int id) {
        std::unique_ptr<CCmp> c = set.NewCmp(code, &cmps);
        EXPECT_NE(c, nullptr) << code;
        c->name = name;
        c->id = id;
        CCmp* made = c.get();
        cmps.Add(std::move(c));
        return made;
    }

    static std::string Names(const CCmps& cmps) {
        std::string names;
        for (int i = 0; i < cmps.Count(); ++i)
            names += (names.empty() ? "" : " ") + cmps.GetAt(i)->name;
        return names;
    }

    std::string Written(CCmps& cmps) {
        CXMLNode node("Cmps");
        EXPECT_TRUE(cmps.SerializeCmps(&node));
        return Text(node);
    }

    // Reads a "Cmps" text into list; returns the collected error texts.
    static std::string Read(CCmps& cmps, const std::string& text) {
        auto node = Parse(text);
        EXPECT_TRUE(cmps.SerializeCmps(node.get()));
        return node->GetNodeError();
    }

    CElemSet set;
};

TEST_F(CmpsTest, SortingTable) {
    const struct {
        std::vector<const char*> names; // "label:" marks a net label
        const char* sorted;
    } rows[] = {
        {{"R10", "R2", "C1", "label:N1", "R1"}, "C1 R1 R2 R10 N1"},
        {{"label:b", "label:A", "R1", "label:c"}, "R1 A b c"},
        {{"Rx", "RA", "C"}, "C RA Rx"},
        {{"R", "C1", "R1"}, "C1 R R1"}, // a one-character name equals every name of its letter
        {{"R1", "R"}, "R1 R"},
        {{"R02", "R2", "R1"}, "R1 R02 R2"},
        {{"R99999999999", "R5", "R4294967297"}, "R5 R99999999999 R4294967297"},
        {{"r1", "R1"}, "R1 r1"},
    };
    for (const auto& row : rows) {
        CCmps cmps(nullptr, set);
        int id = 1;
        for (const char* name : row.names) {
            const std::string text = name;
            if (text.rfind("label:", 0) == 0) {
                const int label = cmps.AddLabel(text.substr(6));
                EXPECT_EQ(label, id);
            } else {
                Make(cmps, "R_R", name, id);
            }
            ++id;
        }
        cmps.ArrangeCmps();
        EXPECT_EQ(Names(cmps), row.sorted);
    }
}

// Unnamed components: the sort reads no character of an empty name (the sanitizer run would
// see it) and puts them before the named ones.
TEST_F(CmpsTest, EmptyNamesSortFirstWithoutReadingThem) {
    CCmps cmps(nullptr, set);
    Make(cmps, "R_R", "R1", 1);
    Make(cmps, "C_C", "", 2);
    Make(cmps, "R_R", "", 3);
    cmps.AddLabel("");
    cmps.ArrangeCmps();
    ASSERT_EQ(cmps.Count(), 4);
    EXPECT_EQ(cmps.GetAt(0)->id, 2);
    EXPECT_EQ(cmps.GetAt(1)->id, 3);
    EXPECT_EQ(cmps.GetAt(2)->name, "R1");
    EXPECT_TRUE(cmps.GetAt(3)->IsLabel());
}

TEST_F(CmpsTest, NewNamesTakeTheSmallestFreeNumber) {
    CCmps cmps(nullptr, set);
    EXPECT_EQ(cmps.GetNewName('R'), "R1");
    Make(cmps, "R_R", "R1", 1);
    Make(cmps, "R_R", "r2", 2);
    Make(cmps, "R_R", "R4", 3);
    EXPECT_EQ(cmps.GetNewName('R'), "R3");
    EXPECT_EQ(cmps.GetNewName("X"), "X1");
    // The letter of a hidden 45-degree variant is its second character.
    CCmp* c = cmps.AddCmp("_R_R45");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "R3");
    EXPECT_EQ(cmps.AddCmp("C_C")->name, "C1");
    EXPECT_EQ(cmps.AddCmp("A_A")->name, "A1");
}

TEST_F(CmpsTest, NewIds) {
    CCmps cmps(nullptr, set);
    EXPECT_EQ(cmps.GetNewCmpId(), 1);
    Make(cmps, "R_R", "R1", 3);
    Make(cmps, "R_R", "R2", 7);
    EXPECT_EQ(cmps.GetNewCmpId(), 8);
    CCmps negative(nullptr, set);
    Make(negative, "R_R", "R1", -5);
    EXPECT_EQ(negative.GetNewCmpId(), 1);
    // The largest id of the range has no successor: the smallest free one is given instead.
    Make(cmps, "R_R", "R3", INT_MAX);
    Make(cmps, "R_R", "R4", 1);
    EXPECT_EQ(cmps.GetNewCmpId(), 2);
}

TEST_F(CmpsTest, AddingNamesNumbersAndSorts) {
    CCmps cmps(nullptr, set);
    CCmp* r = cmps.AddCmp("R_R");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 1);
    EXPECT_EQ(r->owner, &cmps);
    EXPECT_EQ(cmps.AddLabel("OUT"), 2);
    EXPECT_EQ(cmps.AddCmp("C_C")->id, 3);
    EXPECT_EQ(Names(cmps), "C1 R1 OUT");
    EXPECT_EQ(cmps.AddCmp("Q_Q"), nullptr);
    EXPECT_EQ(cmps.AddCmp(""), nullptr);
    EXPECT_EQ(cmps.Count(), 3);
}

TEST_F(CmpsTest, LookupByIdAndName) {
    CCmps cmps(nullptr, set);
    Make(cmps, "R_R", "R1", 4);
    Make(cmps, "C_C", "C1", 9);
    cmps.AddLabel("N1");
    EXPECT_EQ(cmps.GetCmp(9)->name, "C1");
    EXPECT_EQ(cmps.GetCmp(0), nullptr);
    EXPECT_EQ(cmps.GetCmp(5), nullptr);
    EXPECT_EQ(cmps.GetCmp(AnsiString("c1"))->id, 9);
    EXPECT_EQ(cmps.GetCmp(AnsiString("")), nullptr);
    EXPECT_TRUE(cmps.GetCmp(AnsiString("n1"))->IsLabel());
    cmps.DeleteCmp(9);
    EXPECT_EQ(cmps.GetCmp(9), nullptr);
    cmps.DeleteCmp(42);
    EXPECT_EQ(cmps.Count(), 2);
}

TEST_F(CmpsTest, DottedPaths) {
    CCmps cmps(nullptr, set);
    Make(cmps, "R_R", "R1", 1);
    Make(cmps, "R_R", "my R", 2);
    const struct {
        const char* path;
        int id; // 0: nothing found
    } rows[] = {
        {"R1", 1},   {"r1", 1}, {"\"my R\"", 2}, {"", 0}, {".R", 0}, {"R2", 0}, // no such component
        {"R1.R", 0}, // a path below a component that is no loaded subcircuit
    };
    for (const auto& row : rows) {
        CCmp* c = cmps.GetCmpName(row.path);
        EXPECT_EQ(c ? c->id : 0, row.id) << row.path;
    }
}

TEST_F(CmpsTest, WriteAndReadBack) {
    CCmps cmps(nullptr, set);
    CCmp* r = Make(cmps, "R_R", "R1", 1);
    r->nodes[0] = 3;
    r->nodes[1] = 4;
    Make(cmps, "C_C", "C7", 2);
    cmps.AddLabel("OUT");
    cmps.ArrangeCmps();
    const std::string written = Written(cmps);

    CCmps back(nullptr, set);
    EXPECT_EQ(Read(back, written), "");
    EXPECT_EQ(Names(back), "C7 R1 OUT");
    EXPECT_EQ(back.GetCmp(AnsiString("R1"))->nodes[0], 3);
    EXPECT_EQ(back.GetCmp(AnsiString("OUT"))->id, 3);
    EXPECT_EQ(back.GetCmp(AnsiString("OUT"))->owner, &back);
    EXPECT_EQ(Written(back), written);
}

TEST_F(CmpsTest, ReadingSortsButKeepsStoredIdsNamesAndNodes) {
    CCmps cmps(nullptr, set);
    EXPECT_EQ(Read(cmps, R"(<Cmps><Cmp type="label" id="9" name="N" model="Label" node0="5" />)"
                         R"(<Cmp type="R_R" id="12" name="R10" model="R" />)"
                         R"(<Cmp type="R_R" id="4" name="R2" model="R" /></Cmps>)"),
              "");
    EXPECT_EQ(Names(cmps), "R2 R10 N");
    EXPECT_EQ(cmps.GetCmp(AnsiString("N"))->nodes[0], 5);
    EXPECT_EQ(cmps.GetCmp(AnsiString("R10"))->id, 12);
}

TEST_F(CmpsTest, MalformedDocumentsOpenWithMessages) {
    CCmps cmps(nullptr, set);
    const std::string errors =
        Read(cmps, R"(<Cmps><Cmp type="Q_Q" id="1" name="Q1" />)"
                   R"(<Cmp type="R_R" id="2" name="R1" model="Bogus" />)"
                   R"(<Cmp id="3" name="Z" />)"
                   R"(<Cmp type="C_C" id="2" name="C1" model="R" />)"
                   R"(<Other type="label" id="5" name="N1" model="Label" /></Cmps>)");
    EXPECT_EQ(errors, "Unknown component type = Q_Q\n"
                      "R1 : unknown model = Bogus\n"
                      "Unknown component type = \n"
                      "C1 : duplicate id = 2");
    EXPECT_EQ(Names(cmps), "C1 R1 N1");
    // The unknown model falls back to the type's first model.
    EXPECT_EQ(cmps.GetCmp(AnsiString("R1"))->model, MODEL_R);
}

TEST_F(CmpsTest, EncipheredComponentsComeBackEnciphered) {
    CCmps cmps(nullptr, set);
    CCmp* r = Make(cmps, "R_R", "R1", 1);
    r->enciphered = true;
    Make(cmps, "C_C", "C1", 2);
    const std::string written = Written(cmps);
    EXPECT_EQ(written.find("name=\"R1\""), std::string::npos); // hidden in the cipher text
    EXPECT_NE(written.find("Encr1"), std::string::npos);

    CCmps back(nullptr, set);
    EXPECT_EQ(Read(back, written), "");
    ASSERT_NE(back.GetCmp(AnsiString("R1")), nullptr);
    EXPECT_TRUE(back.GetCmp(AnsiString("R1"))->enciphered);
    EXPECT_FALSE(back.GetCmp(AnsiString("C1"))->enciphered);
}

// A cipher text changed after it was written no longer matches its check value: the component
// is reported as damaged instead of being loaded with whatever it deciphers to.
TEST_F(CmpsTest, DamagedCipherTextIsReportedAndTheRestOpens) {
    CCmps cmps(nullptr, set);
    Make(cmps, "R_R", "R1", 1)->enciphered = true;
    Make(cmps, "C_C", "C1", 2);
    CXMLNode node("Cmps");
    ASSERT_TRUE(cmps.SerializeCmps(&node));
    CXMLNode* enciphered = node.GetNode(0);
    ASSERT_TRUE(enciphered->AttributeExists("Encr1"));
    AnsiString data = enciphered->GetData();
    ASSERT_GT(data.size(), 40u);
    data[30] = data[30] == 'a' ? 'b' : 'a';
    enciphered->data = data;
    AnsiString text;
    node.WriteToString(text);

    CCmps back(nullptr, set);
    const std::string errors = Read(back, text);
    EXPECT_EQ(errors.rfind("Damaged component = ", 0), 0u) << errors;
    EXPECT_EQ(Names(back), "C1");
}

TEST_F(CmpsTest, NullNodeIsFalse) {
    CCmps cmps(nullptr, set);
    EXPECT_FALSE(cmps.SerializeCmps(nullptr));
}

TEST_F(CmpsTest, NodeRenumbering) {
    CCmps cmps(nullptr, set);
    CCmp* a = Make(cmps, "R_R", "R1", 1);
    CCmp* b = Make(cmps, "R_R", "R2", 2);
    a->nodes[0] = 0;
    a->nodes[1] = -1;
    b->nodes[0] = 3;
    b->nodes[1] = 0;
    b->nodes[2] = 99; // the models' block is not a pin net
    EXPECT_EQ(cmps.CreateNewNodes(10), 13);
    EXPECT_EQ(a->nodes[0], 0);
    EXPECT_EQ(a->nodes[1], -1);
    EXPECT_EQ(b->nodes[0], 13);
    EXPECT_EQ(b->nodes[2], 99);

    const std::vector<std::int32_t> saved = cmps.SaveNodes();
    EXPECT_EQ(saved, (std::vector<std::int32_t>{0, -1, 13, 0}));
    cmps.ChangeCmpNode(0, 7);
    EXPECT_EQ(a->nodes[0], 7);
    EXPECT_EQ(b->nodes[1], 7);
    cmps.RestoreNodes(saved);
    EXPECT_EQ(a->nodes[0], 0);
    EXPECT_EQ(b->nodes[1], 0);
    cmps.RestoreNodes({}); // nothing saved: nothing changes
    EXPECT_EQ(b->nodes[0], 13);

    CCmps none(nullptr, set);
    Make(none, "R_R", "R1", 1)->nodes[0] = -4;
    EXPECT_EQ(none.CreateNewNodes(10), 10);
    // A node number at the top of the range saturates instead of overflowing.
    none.GetAt(0)->nodes[1] = INT_MAX - 1;
    EXPECT_EQ(none.CreateNewNodes(10), INT_MAX);
}

TEST_F(CmpsTest, ClearingDeletesThroughTheModel) {
    const int before = CElemFixture::destroyed;
    {
        CCmps cmps(nullptr, set);
        cmps.AddCmp("R_R");
        cmps.AddCmp("C_C");
        cmps.ClearCmps();
        EXPECT_TRUE(cmps.IsEmpty());
        EXPECT_EQ(CElemFixture::destroyed, before + 2);
        cmps.AddCmp("R_R");
    }
    EXPECT_EQ(CElemFixture::destroyed, before + 3);
}

TEST(CElemLabel, TypeRecordAndConstruction) {
    CElemLabel label(&CElemLabel::m_elemtype);
    EXPECT_TRUE(label.IsLabel());
    EXPECT_FALSE(label.IsVariable());
    EXPECT_EQ(label.name, "");
    EXPECT_EQ(label.type_id, 5);
    EXPECT_EQ(label.node_count, 1);
    EXPECT_EQ(label.model, MODEL_LABEL);
    EXPECT_EQ(label.GetLetter(), 'l');
    EXPECT_STREQ(CElemLabel::m_elemtype.code, "label");
    // Labels are made by the list, never by the registry.
    EXPECT_EQ(ElemSet.GetElemType("label"), nullptr);
}

} // namespace
