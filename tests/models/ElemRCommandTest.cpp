// Component commands whose values read other resistors: the command writes the component it
// names, never the one the value was read from, also when both share a parameter table (R and
// potentiometer) and when the value reads into a subcircuit's attachment. These used to write
// through the shared table after the evaluation had bound it elsewhere.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "models/ElemR.h"
#include "solver/Calc.h"
#include "support/XmlText.h"
#include "values/NameValue.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace elem_r_command_test {

namespace {

using kx9test::ParseTree;

// R1 = 100, R2 = 300, P1 = 1k at 0.25, and X1 whose attached document holds R1 = 7, R2 = 9.
const char* const kInner =
    R"(<KX9><Version ver="3" rev="12" core="59" build="0" date="" ID="0" />)"
    R"(<Doc><Cir><Cmps>)"
    R"(<Cmp type="R_R" id="1" name="R1" node0="1" node1="0" model="R" r="7" />)"
    R"(<Cmp type="R_R" id="2" name="R2" node0="1" node1="0" model="R" r="9" />)"
    R"(<Cmp type="label" id="3" name="A" node0="1" model="Label" />)"
    R"(</Cmps></Cir></Doc></KX9>)";

std::string Document() {
    return std::string(
               R"(<Doc><Cir><Cmps>)"
               R"(<Cmp type="R_R" id="1" name="R1" node0="1" node1="0" model="R" r="100" />)"
               R"(<Cmp type="R_R" id="2" name="R2" node0="1" node1="0" model="R" r="300" />)"
               R"(<Cmp type="R_Pot" id="3" name="P1" node0="1" node1="0" node2="2" )"
               R"(model="Potentiometer" r="1e+3" p="0.25" />)"
               R"(<Cmp type="R_R" id="4" name="X1" node0="1" node1="0" model="SubCir">)"
               R"(<SubCir file="" label1="A" label2="" /><Attachment>)") +
           kInner + "</Attachment></Cmp></Cmps></Cir></Doc>";
}

class ResistorCommands : public testing::Test {
protected:
    void SetUp() override {
        auto body = ParseTree(Document());
        ASSERT_TRUE(doc.SerializeDoc(body.get(), false, false));
        ASSERT_EQ(body->GetNodeError(), "");
        r1 = Resistor("R1");
        r2 = Resistor("R2");
        p1 = Resistor("P1");
        x1 = doc.cmps->GetCmp("X1");
        ASSERT_TRUE(r1 && r2 && p1 && x1);
        ASSERT_FALSE(x1->attachment.empty());
    }

    CElemR* Resistor(const char* name) { return dynamic_cast<CElemR*>(doc.cmps->GetCmp(name)); }

    // "path op value" through the document's list; the value it reports.
    double Command(const char* path, int op, const char* value) {
        AnsiString result;
        bool ok = false;
        double number = -1.0;
        doc.cmps->ExecuteCommandCmps(op, path, 0, value, result, ok, nullptr, &number);
        EXPECT_TRUE(ok) << path << " " << value << ": " << result;
        return number;
    }
    double Set(const char* path, const char* value) { return Command(path, ASSIGN_SET, value); }
    double Read(const char* path) { return Command(path, ASSIGN_NONE, ""); }

    CDoc doc;
    CElemR* r1 = nullptr;
    CElemR* r2 = nullptr;
    CElemR* p1 = nullptr;
    CCmp* x1 = nullptr;
};

TEST_F(ResistorCommands, AValueReadFromAnotherResistorIsWrittenToTheNamedOne) {
    EXPECT_EQ(Set("R2.R", "R1.R*2"), 200.0);
    EXPECT_EQ(r2->m_r.value, 200.0);
    EXPECT_EQ(r1->m_r.value, 100.0);

    // A bare name is the component's first parameter.
    EXPECT_EQ(Set("R2", "R1/4"), 25.0);
    EXPECT_EQ(r2->m_r.value, 25.0);
    EXPECT_EQ(r1->m_r.value, 100.0);

    // A compound command reads the named row after the value has been evaluated.
    EXPECT_EQ(Command("R2.R", ASSIGN_ADD, "R1.R"), 125.0);
    EXPECT_EQ(r1->m_r.value, 100.0);
}

TEST_F(ResistorCommands, ResistorAndPotentiometerDoNotCrossOver) {
    EXPECT_EQ(Set("P1.R", "R1.R*3"), 300.0);
    EXPECT_EQ(p1->m_r.value, 300.0);
    EXPECT_EQ(r1->m_r.value, 100.0);

    EXPECT_EQ(Set("R1.R", "P1.Position*4"), 1.0);
    EXPECT_EQ(r1->m_r.value, 1.0);
    EXPECT_EQ(p1->m_r.value, 300.0);
    EXPECT_EQ(p1->m_position.value, 0.25);

    EXPECT_EQ(Set("P1.Position", "R1.R/2"), 0.5);
    EXPECT_EQ(p1->m_position.value, 0.5);
    EXPECT_EQ(p1->m_r.value, 300.0);
    EXPECT_EQ(r1->m_r.value, 1.0);
}

// The value's lookup loads X1's attachment and releases it again before the command writes.
TEST_F(ResistorCommands, AValueReadFromAnAttachmentIsWrittenToTheNamedComponent) {
    EXPECT_EQ(Set("R2.R", "X1.R1.R"), 7.0);
    EXPECT_EQ(r2->m_r.value, 7.0);
    EXPECT_EQ(r1->m_r.value, 100.0);
    EXPECT_EQ(Read("X1.R1.R"), 7.0);
}

TEST_F(ResistorCommands, CommandsIntoTheAttachmentWriteTheInnerComponent) {
    EXPECT_EQ(Set("X1.R1.R", "R1.R+1"), 101.0);
    EXPECT_EQ(r1->m_r.value, 100.0);
    EXPECT_EQ(Read("X1.R1.R"), 101.0);

    EXPECT_EQ(Set("X1.R2.R", "X1.R1.R*3"), 303.0);
    EXPECT_EQ(Read("X1.R2.R"), 303.0);
    EXPECT_EQ(Read("X1.R1.R"), 101.0);
    EXPECT_EQ(r2->m_r.value, 300.0);
}

// A subcircuit's Cmd text runs through the same commands when the run sets the subcircuit up;
// its values are read in the document, as every formula is.
TEST_F(ResistorCommands, SubcircuitCommandsAtRunStartWriteTheInnerComponent) {
    x1->subcir.m_cmd = "R2.R=R1.R*2, R1.R=P1.R";
    CCalc& calc = *doc.calc;
    calc.ClearError();
    calc.run_cmps.clear();
    calc.net_counter = 0;
    ASSERT_TRUE(calc.InitCmps(doc.cmps.get())) << calc.GetError();
    auto* inner_r1 = dynamic_cast<CElemR*>(doc.cmps->GetCmpName("X1.R1"));
    auto* inner_r2 = dynamic_cast<CElemR*>(doc.cmps->GetCmpName("X1.R2"));
    ASSERT_TRUE(inner_r1 && inner_r2);
    EXPECT_EQ(inner_r2->m_r.value, 200.0);
    EXPECT_EQ(inner_r1->m_r.value, 1000.0);
    EXPECT_EQ(r1->m_r.value, 100.0);
    EXPECT_EQ(r2->m_r.value, 300.0);
    EXPECT_EQ(p1->m_r.value, 1000.0);
}

// Two documents carry out commands at the same time, each on its own thread: each command
// reads and writes its own document's resistors only.
TEST(ResistorCommandThreads, TwoDocumentsNeverShareABinding) {
    constexpr int kRounds = 2000;
    auto run = [](double base, int& wrong) {
        CDoc doc;
        auto body = ParseTree(Document());
        doc.SerializeDoc(body.get(), false, false);
        auto* r1 = dynamic_cast<CElemR*>(doc.cmps->GetCmp("R1"));
        auto* r2 = dynamic_cast<CElemR*>(doc.cmps->GetCmp("R2"));
        if (!r1 || !r2) {
            wrong = -1;
            return;
        }
        for (int i = 0; i < kRounds; ++i) {
            const double v = base + i;
            r1->m_r.SetVal(v);
            AnsiString result;
            bool ok = false;
            doc.cmps->ExecuteCommandCmps(ASSIGN_SET, "R2.R", 0, "R1.R*2", result, ok, nullptr,
                                         nullptr);
            if (!ok || r2->m_r.value != 2 * v || r1->m_r.value != v) ++wrong;
        }
    };
    int wrong_a = 0;
    int wrong_b = 0;
    std::thread a(run, 1000.0, std::ref(wrong_a));
    std::thread b(run, 5000.0, std::ref(wrong_b));
    a.join();
    b.join();
    EXPECT_EQ(wrong_a, 0);
    EXPECT_EQ(wrong_b, 0);
}

} // namespace

} // namespace elem_r_command_test
