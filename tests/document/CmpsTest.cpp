#include "document/Cmps.h"

#include "document/Cmp.h"
#include "document/ElemFixture.h"
#include "document/ElemSet.h"
#include "document/FailingAlloc.h"
#include "document/Variable.h"
#include "models/ElemLabel.h"
#include "platform/Text.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace cmps_test {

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

// The reference: prefix + the smallest number from 1 that no name equals without regard to
// case, found by trying the numbers in turn.
std::string SmallestFree(const CCmps& cmps, const std::string& prefix) {
    for (int n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        bool taken = false;
        for (int i = 0; i < cmps.Count(); ++i)
            taken = taken || kx9::SameText(cmps.GetAt(i)->name, name);
        if (!taken) return name;
    }
}

TEST_F(CmpsTest, NewNamesSkipOnlyTheNamesThatEqualPrefixAndNumber) {
    struct Case {
        std::vector<const char*> names;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {.names = {"R2", "R3"}, .prefix = "R", .expected = "R1"},
        {.names = {"R1", "R2", "R3"}, .prefix = "R", .expected = "R4"},
        {.names = {"R3", "R1", "R4"}, .prefix = "R", .expected = "R2"},
        {.names = {"r1", "R2"}, .prefix = "R", .expected = "R3"},
        // A leading zero, a sign, a blank, a letter after the number or before it is no
        // number of the prefix.
        {.names = {"R01", "R+1", "R 1", "R1a", "RR1", "R-1"}, .prefix = "R", .expected = "R1"},
        {.names = {"R", "R1"}, .prefix = "R", .expected = "R2"},
        // Numbers beyond the count, beyond 32 bits or of eleven digits take no small number.
        {.names = {"R1", "R4294967298", "R99999999999", "R3"}, .prefix = "R", .expected = "R2"},
        {.names = {"Label1", "label2", "LABEL4", "Lab3"}, .prefix = "Label", .expected = "Label3"},
        {.names = {"V1", "Var1", "VAR2"}, .prefix = "Var", .expected = "Var3"},
        // A prefix that ends in a digit: X11 is X1 and 1.
        {.names = {"X1", "X11", "X12"}, .prefix = "X1", .expected = "X13"},
    };
    for (const Case& c : cases) {
        CCmps cmps(nullptr, set);
        int id = 0;
        for (const char* name : c.names)
            Make(cmps, "R_R", name, ++id);
        EXPECT_EQ(cmps.GetNewName(AnsiString(c.prefix)), c.expected) << c.names.front();
        EXPECT_EQ(cmps.GetNewName(AnsiString(c.prefix)), SmallestFree(cmps, c.prefix));
    }
}

// The names AddCmp gives after components were deleted and renamed.
TEST_F(CmpsTest, NewNamesFillTheGapsThatDeletesAndRenamesLeave) {
    CCmps cmps(nullptr, set);
    std::vector<CCmp*> r;
    for (int i = 0; i < 6; ++i)
        r.push_back(cmps.AddCmp("R_R"));
    ASSERT_EQ(r.back()->name, "R6");
    cmps.DeleteCmp(r[1]->id); // R2 goes
    r[3]->name = "R10";       // R4 renamed
    r[4]->name = "r2";        // R5 renamed onto R2's number
    cmps.ArrangeCmps();
    const char* const expected[] = {"R4", "R5", "R7", "R8", "R9", "R11"};
    for (const char* name : expected) {
        const std::string reference = SmallestFree(cmps, "R");
        CCmp* added = cmps.AddCmp("R_R");
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->name, name);
        EXPECT_EQ(added->name, reference);
    }
    EXPECT_EQ(cmps.AddCmp("C_C")->name, "C1");
}

// A new name searched the whole list once for every number it tried: n + 1 searches of n
// names when 1 .. n are taken. Each number tried made its name, which a prefix longer than a
// string's own buffer puts on the heap, so the allocations count the numbers tried.
TEST_F(CmpsTest, NewNameInALargeListIsFoundInOnePassOverTheNames) {
    const std::string prefix = "ALongNamePrefix_";
    ASSERT_GT(prefix.size(), std::string().capacity());
    CCmps cmps(nullptr, set);
    const int n = 3000;
    for (int i = 1; i <= n; ++i)
        Make(cmps, "R_R", (prefix + std::to_string(i)).c_str(), i);
    const std::size_t before = AllocationCount();
    const AnsiString name = cmps.GetNewName(prefix);
    const std::size_t made = AllocationCount() - before;
    EXPECT_EQ(name, prefix + std::to_string(n + 1));
    EXPECT_LE(made, 4u);
}

// Several ids at once delete what DeleteCmp of each in turn deletes: a repeated id the next
// component of that id, an id of no component nothing; the rest keep their order.
TEST_F(CmpsTest, DeletingSeveralIdsDeletesWhatOneAtATimeWould) {
    CCmps cmps(nullptr, set);
    Make(cmps, "R_R", "R1", 4);
    Make(cmps, "R_R", "R2", 5);
    Make(cmps, "R_R", "R3", 4);
    Make(cmps, "C_C", "C1", 9);
    Make(cmps, "C_C", "C2", 4);
    Make(cmps, "C_C", "C3", 6);
    std::vector<std::string> told;
    cmps.DeleteCmps({9, 4, 7, 4}, [&](CCmp* c) {
        told.push_back(c->name);
        // Told while it still lives, and once the list no longer holds it.
        EXPECT_NE(cmps.GetCmp(c->name), c);
    });
    EXPECT_EQ(Names(cmps), "R2 C2 C3");
    EXPECT_EQ(told, (std::vector<std::string>{"R1", "R3", "C1"}));
    cmps.DeleteCmps({});
    EXPECT_EQ(Names(cmps), "R2 C2 C3");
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

namespace {

class CmpsCommandTest : public CmpsTest {
protected:
    CmpsCommandTest() : cmps(nullptr, set) {
        r1 = static_cast<CElemFixture*>(Make(cmps, "R_R", "R1", 1));
        r1->r.SetVal(100.0);
        x1 = Make(cmps, "R_R", "X1", 2);
        x1->model = MODEL_SUBCIR;
    }

    struct Outcome {
        std::string result;
        bool ok;
        double number;
        CCmp* found;
    };

    Outcome Run(int op, const char* path, const char* value) {
        Outcome o{"", false, -1.0, nullptr};
        AnsiString result;
        o.found = cmps.ExecuteCommandCmps(op, path, 0, value, result, o.ok, nullptr, &o.number);
        o.result = result;
        return o;
    }

    CCmps cmps;
    CElemFixture* r1 = nullptr;
    CCmp* x1 = nullptr;
};

TEST_F(CmpsCommandTest, ParameterReadAndAssigned) {
    Outcome o = Run(ASSIGN_NONE, "R1.R", "whatever");
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.result, "100");
    EXPECT_EQ(o.number, 100.0);
    EXPECT_EQ(r1->r.value, 100.0);

    o = Run(ASSIGN_SET, "r1.r", "2k");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(o.found, r1);
    EXPECT_EQ(r1->r.value, 2000.0);
    EXPECT_EQ(o.number, 2000.0);

    o = Run(ASSIGN_ADD, "R1.R", "\"500\"");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(r1->r.value, 2500.0);

    o = Run(ASSIGN_MUL, "R1.R", "2");
    EXPECT_EQ(r1->r.value, 5000.0);

    o = Run(ASSIGN_SET, "R1.R", "nosuchname");
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.result.empty());
    EXPECT_EQ(r1->r.value, 5000.0);

    // A text parameter takes the text as it is.
    o = Run(ASSIGN_SET, "R1.Note", "hello");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(r1->note, "hello");
    // An empty rest names the first row.
    EXPECT_EQ(Run(ASSIGN_NONE, "R1", "").number, 5000.0);
}

TEST_F(CmpsCommandTest, ModelSelectedByName) {
    Outcome o = Run(ASSIGN_SET, "R1.model", "pwl");
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.result, "PWL");
    EXPECT_EQ(r1->model, MODEL_PWL);
    // Without a parameter table every command is a model command.
    o = Run(ASSIGN_NONE, "R1.R", "");
    EXPECT_EQ(o.result, "PWL");
    o = Run(ASSIGN_SET, "R1.model", "foo");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result, "foo not found");
    EXPECT_EQ(r1->model, MODEL_PWL);
}

TEST_F(CmpsCommandTest, NotFoundAndNotAllowed) {
    Outcome o = Run(ASSIGN_SET, "R9.R", "1");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result, "R9 not found");
    EXPECT_EQ(o.found, nullptr);
    o = Run(ASSIGN_SET, ".R", "1");
    EXPECT_EQ(o.result, ".R not found");
    o = Run(ASSIGN_SET, "R1.Q", "1");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result, "R1.Q not found");

    r1->enciphered = true;
    o = Run(ASSIGN_SET, "R1.R", "7");
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.result, "R1 operation not allowed");
    EXPECT_EQ(r1->r.value, 100.0);
}

TEST_F(CmpsCommandTest, SubcircuitCmdTextEdited) {
    x1->subcir.m_cmd = "gain=1,k=2";
    Outcome o = Run(ASSIGN_SET, "X1.gain", "5");
    EXPECT_TRUE(o.ok) << o.result;
    EXPECT_EQ(x1->subcir.m_cmd, "gain=5,k=2");
    x1->subcir.m_cmd = "k=2";
    Run(ASSIGN_SET, "X1.GAIN", "5");
    EXPECT_EQ(x1->subcir.m_cmd, "k=2,GAIN=5");
    o = Run(ASSIGN_SET, "X1.gain", "");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.result, "X1.gain not found");
}

TEST_F(CmpsCommandTest, ParameterLookupsByPath) {
    std::optional<CParam> row = cmps.GetCmpParam("R1.R");
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->name, "R");
    EXPECT_EQ(row->Formula(), &r1->r);
    EXPECT_FALSE(cmps.GetCmpParam("R1.nothing"));
    EXPECT_FALSE(cmps.GetCmpParam("R7.R"));
    SNumber out{};
    EXPECT_EQ(cmps.GetCmpParamValue("R1.R", &out), &out);
    EXPECT_EQ(out.type, NUM_DOUBLE);
    EXPECT_EQ(out.d, 100.0);
    EXPECT_EQ(cmps.GetCmpParamValue("R1.nothing", &out), nullptr);
}

// A command text such as B1.b[2]=5 brings its own index: one outside the variable's elements
// gives "not found" and writes nothing.
TEST_F(CmpsCommandTest, VariableIndexFromTheCommandIsChecked) {
    SVar var;
    var.name = "b";
    var.elements.resize(2);
    var.size = 2;
    for (SNumber& n : var.elements)
        SetDoubleNumber(&n, 0.0);
    AnsiString result;
    bool ok = true;
    double number = -1;
    for (int index : {2, -1, -100, 1000000}) {
        EXPECT_FALSE(cmps.ExecuteVarCommand(&var, ASSIGN_SET, index, "5", nullptr, result, ok,
                                            &number, "B1.b"));
        EXPECT_FALSE(ok);
        EXPECT_EQ(result, "B1.b not found");
    }
    EXPECT_EQ(var.elements.size(), 2u);
    EXPECT_TRUE(
        cmps.ExecuteVarCommand(&var, ASSIGN_SET, 1, "5", nullptr, result, ok, &number, "B1.b"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(number, 5.0);
    EXPECT_EQ(var.elements[1].d, 5.0);
    EXPECT_TRUE(
        cmps.ExecuteVarCommand(&var, ASSIGN_ADD, 1, "2", nullptr, result, ok, &number, "B1.b"));
    EXPECT_EQ(number, 7.0);
    // An empty value only reads.
    EXPECT_TRUE(
        cmps.ExecuteVarCommand(&var, ASSIGN_SET, 0, "", nullptr, result, ok, &number, "B1.b"));
    EXPECT_EQ(number, 0.0);
    EXPECT_FALSE(
        cmps.ExecuteVarCommand(nullptr, ASSIGN_SET, 0, "1", nullptr, result, ok, &number, "B1.b"));
}

TEST_F(CmpsCommandTest, CalculateFormulasSettles) {
    r1->r.text = "=2*3";
    EXPECT_TRUE(cmps.CalculateFormulas());
    EXPECT_EQ(r1->r.value, 6.0);
    EXPECT_FALSE(r1->r.invalid);
    EXPECT_FALSE(cmps.CalculateFormulas()); // nothing changes any more
    r1->r.text = "=nosuchname";
    int still = -1;
    EXPECT_TRUE(cmps.CalculateFormulas(&still));
    EXPECT_TRUE(r1->r.invalid);
    EXPECT_EQ(still, 0);
    EXPECT_FALSE(cmps.CalculateFormulas()); // a failure on an invalid formula is no change
}

// Two formulas a = b + 1 and b = a + 1, as a file may hold them: the passes stop after
// rows + 2 and both are marked invalid, instead of looping for ever.
TEST(CmpsFormulas, CircularFormulasStopAfterABoundedNumberOfPasses) {
    CFormula a;
    CFormula b;
    CFormula c; // settles at once
    std::vector<CFormula*> formulas{&a, &b, &c};
    int calls = 0;
    const CCmps::Recalc recalc = [&](CFormula& f, bool& changed) {
        ++calls;
        const double before = f.value;
        if (&f == &a) f.value = b.value + 1;
        if (&f == &b) f.value = a.value + 1;
        changed = f.value != before;
        return true;
    };
    int still = -1;
    EXPECT_TRUE(CCmps::SettleFormulas(formulas, recalc, &still));
    EXPECT_EQ(calls, 3 * 5); // (rows + 2) passes of three formulas
    EXPECT_EQ(still, 2);
    EXPECT_TRUE(a.invalid);
    EXPECT_TRUE(b.invalid);
    EXPECT_FALSE(c.invalid);
}

TEST(CmpsFormulas, AChainSettlesWithinTheBound) {
    // c = b + 1, b = a + 1, a = 1 in the worst order: every pass settles one more.
    CFormula a;
    CFormula b;
    CFormula c;
    std::vector<CFormula*> formulas{&c, &b, &a};
    const CCmps::Recalc recalc = [&](CFormula& f, bool& changed) {
        const double before = f.value;
        if (&f == &a) f.value = 1;
        if (&f == &b) f.value = a.value + 1;
        if (&f == &c) f.value = b.value + 1;
        changed = f.value != before;
        return true;
    };
    int still = -1;
    EXPECT_TRUE(CCmps::SettleFormulas(formulas, recalc, &still));
    EXPECT_EQ(still, 0);
    EXPECT_EQ(c.value, 3.0);
    EXPECT_FALSE(c.invalid);
}

TEST_F(CmpsTest, VariablesSortLastAndComeBack) {
    CCmps cmps(nullptr, set);
    EXPECT_EQ(cmps.AddVariable("k"), 1);
    cmps.AddLabel("N1");
    Make(cmps, "R_R", "R1", 3);
    EXPECT_EQ(cmps.AddVariable("A"), 4);
    cmps.ArrangeCmps();
    EXPECT_EQ(Names(cmps), "R1 N1 A k");
    CCmp* v = cmps.GetCmp(AnsiString("k"));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->IsVariable());
    static_cast<CVariable*>(v)->val.SetVal(2.5);
    const std::string written = Written(cmps);
    CCmps back(nullptr, set);
    EXPECT_EQ(Read(back, written), "");
    EXPECT_EQ(Names(back), "R1 N1 A k");
    EXPECT_EQ(static_cast<CVariable*>(back.GetCmp(AnsiString("k")))->val.value, 2.5);
}

// The order the list is to have, sorted the slow way: passes from the end that exchange
// neighbours when the later one is smaller by Compare, until a pass exchanges none.
std::vector<int> BubbleOrder(const CCmps& cmps) {
    std::vector<const CCmp*> c;
    for (int i = 0; i < cmps.Count(); ++i)
        c.push_back(cmps.GetAt(i));
    for (std::size_t pass = 0; pass + 1 < c.size(); ++pass) {
        bool exchanged = false;
        for (std::size_t j = c.size() - 1; j-- > pass;) {
            if (CCmps::Compare(c[j + 1], c[j]) < 0) {
                std::swap(c[j + 1], c[j]);
                exchanged = true;
            }
        }
        if (!exchanged) break;
    }
    std::vector<int> ids;
    for (const CCmp* x : c)
        ids.push_back(x->id);
    return ids;
}

std::vector<int> Ids(const CCmps& cmps) {
    std::vector<int> ids;
    for (int i = 0; i < cmps.Count(); ++i)
        ids.push_back(cmps.GetAt(i)->id);
    return ids;
}

// Random lists, as stored, of names from a small set: in every other list one-character names
// ("R" equals every R name, which need not equal each other) stand among the others, in the
// rest they do not. Each list ends in the order of the bubble sort.
TEST_F(CmpsTest, SortGivesTheBubbleSortOrder) {
    const char* const mixed[] = {"R", "R1", "R2", "R10", "R02", "R1a", "Ra", "rb", "C1",
                                 "C", "c2", "",   "~N",  "~n",  "~M",  "$k", "$K"};
    const char* const plain[] = {"R1", "R2", "R10", "R02", "C1", "C3", "Ra", "~N", "$k"};
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int round = 0; round < 400; ++round) {
        CCmps cmps(nullptr, set);
        const int count = int(random(40));
        for (int id = 1; id <= count; ++id) {
            const std::string name =
                round % 2 == 0 ? mixed[random(std::size(mixed))] : plain[random(std::size(plain))];
            // "~" marks a net label and "$" a variable, appended as stored.
            if (!name.empty() && (name[0] == '~' || name[0] == '$')) {
                CCmps made(nullptr, set);
                name[0] == '~' ? made.AddLabel(name.substr(1)) : made.AddVariable(name.substr(1));
                std::unique_ptr<CCmp> c = std::move(made.list.front());
                made.list.clear();
                c->id = id;
                cmps.Add(std::move(c));
            } else {
                Make(cmps, "R_R", name.c_str(), id);
            }
        }
        const std::vector<int> expected = BubbleOrder(cmps);
        cmps.ArrangeCmps();
        EXPECT_EQ(Ids(cmps), expected) << "round " << round;
    }
}

// 10^5 components out of order: R<k> for k in a scrambled order, each number twice. The sort
// ends (it took hours as a bubble sort) in the order of the numbers, equal ones as they were.
TEST_F(CmpsTest, ManyComponentsOutOfOrderSortByNumberKeepingTies) {
    constexpr int kNumbers = 50000;
    CCmps cmps(nullptr, set);
    int id = 0;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kNumbers; ++i) {
            // 7919 is prime to kNumbers: i -> i * 7919 mod kNumbers is a permutation.
            const int k = int((long long)i * 7919 % kNumbers);
            Make(cmps, "R_R", ("R" + std::to_string(k)).c_str(), ++id);
        }
    cmps.ArrangeCmps();
    ASSERT_EQ(cmps.Count(), 2 * kNumbers);
    for (int k = 0; k < kNumbers; ++k) {
        const CCmp* first = cmps.GetAt(2 * k);
        const CCmp* second = cmps.GetAt(2 * k + 1);
        ASSERT_EQ(first->name, "R" + std::to_string(k));
        ASSERT_EQ(second->name, first->name);
        ASSERT_EQ(second->id, first->id + kNumbers) << "the first of two equal ones stays first";
    }
}

// One-character names among many others: no name of their letter passes them, so the names
// on either side of "R" are sorted apart; C1 passes it.
TEST_F(CmpsTest, ManyNamesAroundOneCharacterNamesSortOnEachSide) {
    constexpr int kSide = 20000;
    CCmps cmps(nullptr, set);
    int id = 0;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kSide; ++i) {
            const int k = side * kSide + int((long long)i * 7919 % kSide);
            Make(cmps, "R_R", ("R" + std::to_string(k)).c_str(), ++id);
        }
        Make(cmps, "R_R", "R", ++id);
    }
    Make(cmps, "C_C", "C1", ++id);
    cmps.ArrangeCmps();
    ASSERT_EQ(cmps.Count(), 2 * kSide + 3);
    EXPECT_EQ(cmps.GetAt(0)->name, "C1");
    int at = 1;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kSide; ++i)
            ASSERT_EQ(cmps.GetAt(at++)->name, "R" + std::to_string(side * kSide + i));
        EXPECT_EQ(cmps.GetAt(at++)->name, "R");
    }
}

// While an id table lives, GetCmp(id) answers from it as from the list: the first of repeated
// ids, null for 0 and for an id no component has; afterwards from the list again.
TEST_F(CmpsTest, IdTableFindsWhatTheListFinds) {
    CCmps cmps(nullptr, set);
    CCmp* r1 = Make(cmps, "R_R", "R1", 4);
    Make(cmps, "R_R", "R2", 4);
    CCmp* c1 = Make(cmps, "C_C", "C1", 9);
    {
        const CCmps::IdIndex index(cmps);
        EXPECT_EQ(cmps.GetCmp(4), r1);
        EXPECT_EQ(cmps.GetCmp(9), c1);
        EXPECT_EQ(cmps.GetCmp(0), nullptr);
        EXPECT_EQ(cmps.GetCmp(5), nullptr);
    }
    CCmp* added = Make(cmps, "R_R", "R3", 5);
    EXPECT_EQ(cmps.GetCmp(5), added);
    EXPECT_EQ(cmps.GetCmp(4), r1);
}

} // namespace

} // namespace cmps_test
