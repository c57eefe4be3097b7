#include "document/SubCir.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemFixture.h"
#include "document/ElemSet.h"
#include "document/SubCirFixture.h"
#include "solver/Calc.h"
#include "support/TempFolder.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sub_cir_test {

namespace {

using namespace subcir_docs;

TEST(SubCirXML, AttributesFollowThePinOrderAndReadBack) {
    CCmp cmp(FixtureType("R_Pot"));
    cmp.model = MODEL_SUBCIR;
    CSubCir& s = cmp.subcir;
    s.m_file = "my stage";
    s.m_labels = {"in", "out", "gnd"};
    s.m_cmd = "R1.R=2k";
    s.m_ic = "C1.ic=1";
    CXMLNode node("Cmp");
    ASSERT_TRUE(s.SerializeSubCir(&node));
    AnsiString text;
    node.WriteToString(text);
    EXPECT_EQ(text, R"(<Cmp><SubCir file="my+stage" label1="in" label2="out" label3="gnd" )"
                    R"(cmd="R1.R%3d2k" ic="C1.ic%3d1" /></Cmp>)");

    // Read back; attributes that are missing keep the present values.
    CCmp back(FixtureType("R_Pot"));
    back.subcir.m_cmd = "kept";
    CXMLNode read;
    const AnsiString partial = R"(<Cmp><SubCir file="my+stage" label2="out" /></Cmp>)";
    ASSERT_GT(read.ExecuteNode(partial, 0), 0);
    ASSERT_TRUE(back.subcir.SerializeSubCir(&read));
    EXPECT_EQ(back.subcir.m_file, "my stage");
    EXPECT_EQ(back.subcir.m_labels, (std::vector<AnsiString>{"", "out", ""}));
    EXPECT_EQ(back.subcir.m_cmd, "kept");

    CXMLNode none("Cmp");
    none.write = false;
    EXPECT_FALSE(back.subcir.SerializeSubCir(&none));
    EXPECT_FALSE(back.subcir.SerializeSubCir(nullptr));
}

TEST(SubCirSizing, NewPinCountEmptiesLabelsAndReleasesTheLoadedList) {
    CCmp cmp(FixtureType("R_R"));
    cmp.model = MODEL_SUBCIR;
    cmp.attachment = Doc(Label("A", 1, 1));
    ASSERT_TRUE(cmp.subcir.LoadAttachment(nullptr));
    cmp.subcir.m_labels = {"A", "B"};
    cmp.subcir.CreateSubCir(2); // the same count changes nothing
    EXPECT_EQ(cmp.subcir.m_labels, (std::vector<AnsiString>{"A", "B"}));
    EXPECT_NE(cmp.subcir.m_cmps, nullptr);
    cmp.subcir.CreateSubCir(3);
    EXPECT_EQ(cmp.subcir.m_labels, std::vector<AnsiString>(3));
    EXPECT_EQ(cmp.subcir.m_cmps, nullptr);
    EXPECT_STREQ(cmp.subcir.m_params[3].name, "Pin3");
}

// A document of the test unit with a subcircuit component X1 (pins on nets 1 and 2) in its
// own top-level list, run through the document's solver.
class SubCirTest : public kx9test::TempFolderTest {
protected:
    SubCirTest() { AddTypesWithCodeBlock(set); }

    void SetUp() override {
        TempFolderTest::SetUp();
        doc.file_name = Path("Top.kx9");
        std::unique_ptr<CCmp> c = set.NewCmp("R_R", &top);
        x1 = c.get();
        x1->name = "X1";
        x1->id = 1;
        x1->model = MODEL_SUBCIR;
        x1->nodes[0] = 1;
        x1->nodes[1] = 2;
        x1->subcir.m_labels = {"A", "B"};
        top.Add(std::move(c));
    }

    // The model-10 step of the run's set-up, as a run (or a run set up again) takes it.
    bool Init() {
        calc.ClearError();
        calc.run_cmps.clear();
        calc.net_counter = 0;
        return calc.InitCmps(&top);
    }

    void Write(const std::string& name, const std::string& text) { WriteBytes(Path(name), text); }

    CCmp* Inner(const char* path) const { return top.GetCmpName(path); }

    // The stage: R1 between the labels A and B, C1 from B to ground, a code block, and X2 on A
    // whose attached document holds C1 and the block B2.
    static std::string Stage() {
        const std::string inner =
            Doc(Label("A", 1, 1) + Two("C_C", "C1", 2, 1, 0) + Block("B2", 3, 1, 0));
        return Doc(Label("A", 1, 1) + Label("B", 2, 2) + Two("R_R", "R1", 3, 1, 2) +
                   Two("C_C", "C1", 4, 2, 0) + Block("B1", 5, 1, 0) +
                   Sub("X2", 6, 1, 0, "", "A", "", inner));
    }

    CElemSet set;
    CDoc doc;
    CCalc& calc = *doc.calc;
    CCmps top{&doc, set};
    CCmp* x1 = nullptr;
};

TEST_F(SubCirTest, FileBesideTheDocumentIsFoundWithItsExtension) {
    Write("Stage.kx9", Stage());
    x1->subcir.m_file = "Stage";
    ASSERT_TRUE(Init()) << calc.GetError();
    EXPECT_EQ(calc.GetError(), "");
    EXPECT_EQ(x1->subcir.m_loaded_file, "Stage");
    CCmp* r1 = Inner("x1.r1");
    ASSERT_NE(r1, nullptr);
    // Inner components carry the owner's name in messages and traces.
    EXPECT_EQ(r1->GetFullName(), "X1.R1");
    CCmp* deep = Inner("X1.X2.C1");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetFullName(), "X1.X2.C1");
    EXPECT_EQ(Inner("X1"), x1);
    EXPECT_EQ(Inner("X1.R9"), nullptr);
    EXPECT_EQ(Inner("X1.R1.R"), nullptr);
    // Every component of every level joined the run.
    EXPECT_EQ(calc.run_cmps.size(), 1u + 6u + 3u);
    x1->ClearCmp();
    EXPECT_EQ(x1->subcir.m_cmps, nullptr);
    EXPECT_EQ(Inner("X1.R1"), nullptr);
}

TEST_F(SubCirTest, LoadFailuresAreReportedAgainstTheComponent) {
    const std::string old_failing =
        R"(<KX9><Doc><Calc /><Cmps><Cmp model="SubCir" name="X9"><Attachment><KX9><Doc><Cmps />)"
        R"(</Doc></KX9></Attachment></Cmp></Cmps></Doc></KX9>)";
    const struct {
        const char* file;
        std::string attachment;
        const char* label2;
        const char* cmd;
        const char* message;
    } rows[] = {
        {"Nope", "", "B", "", "Can't open file Nope"},
        {"", "", "B", "", "No file name"},
        {"", R"(<KX9><Version ver="3" /><Doc Encr1="AB"><Cir><Cmps /></Cir></Doc></KX9>)", "B", "",
         "Encrypted subcircuit not allowed"},
        {"", R"(<KX9><Version ver="3" /><Doc><Cir /></Doc></KX9>)", "B", "", "Wrong file format"},
        {"", "no document", "B", "", "Wrong file format"},
        {"", old_failing, "B", "", "Error converting components to Ver.3"},
        {"", Stage(), "Q", "", "Label 'Q' not found"},
        {"", Stage(), "B", "R1.R=1, R1.Q=1", "R1.Q not found"},
        {"", Stage(), "B", "R7.R=1", "R7 not found"},
    };
    for (const auto& row : rows) {
        x1->ClearCmp();
        x1->subcir.m_file = row.file;
        x1->attachment = row.attachment;
        x1->subcir.m_labels[1] = row.label2;
        x1->subcir.m_cmd = row.cmd;
        EXPECT_FALSE(Init()) << row.message;
        // The message stands; no unknown-error code replaces it.
        EXPECT_EQ(calc.GetError(), AnsiString("X1 : ") + row.message + "\n");
    }
}

TEST_F(SubCirTest, UnreadableFileGivesTheReadersMessage) {
    Write("Broken.kx9", "<KX9><Doc>");
    x1->subcir.m_file = "Broken.kx9";
    EXPECT_FALSE(Init());
    EXPECT_EQ(calc.GetError(), "X1 : " + Path("Broken.kx9") + " : wrong file format\n");
}

// A subcircuit file that is a FIFO would make the run wait for ever in its open, one that is a
// device would be read without end: the start refuses both at once, naming the file.
TEST_F(SubCirTest, FileThatIsAFifoOrADeviceIsRefusedAtOnce) {
    const std::string fifo = Path("Stage.kx9");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = Path("Zero.kx9");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& file : {fifo, zero}) {
        x1->ClearCmp();
        x1->subcir.m_file = file;
        EXPECT_FALSE(Init()) << file;
        EXPECT_EQ(calc.GetError(), "X1 : " + file + " is not a regular file\n");
    }
}

TEST_F(SubCirTest, OldSubcircuitFileIsConvertedAsItIsLoaded) {
    // Version 2 keeps "Cmps" directly below "Doc"; read unconverted it has no circuit.
    Write("Old.kx9", "<KX9><Doc><Calc /><Cmps>" + Label("A", 1, 1) + Label("B", 2, 2) +
                         Two("R_R", "R1", 3, 1, 2) + "</Cmps></Doc></KX9>");
    x1->subcir.m_file = "Old";
    ASSERT_TRUE(Init()) << calc.GetError();
    EXPECT_NE(Inner("X1.R1"), nullptr);
}

TEST_F(SubCirTest, CommandsAndInitialConditionsReachTheInnerComponents) {
    x1->attachment = Stage();
    x1->subcir.m_cmd = "R1.R=2k, B1.b[2]=5, B1.gain=2*3, X2.B2.gain=7, ,=4";
    x1->subcir.m_ic = "C1.R=1.5, C1.Note={1,2}, C1.Note, X2.C1.R=7, Q9.R=1, C1.Nope=3, R1, "
                      "B1.gain=oops";
    ASSERT_TRUE(Init()) << calc.GetError();
    auto* r1 = static_cast<CElemFixture*>(Inner("X1.R1"));
    auto* c1 = static_cast<CElemFixture*>(Inner("X1.C1"));
    auto* b1 = static_cast<CTestCodeBlock*>(Inner("X1.B1"));
    CCmp* x2 = Inner("X1.X2");
    ASSERT_TRUE(r1 && c1 && b1 && x2);
    EXPECT_EQ(r1->r.value, 2000.0);
    EXPECT_EQ(b1->vars.Var(1)->elements[2].d, 5.0);
    EXPECT_EQ(b1->gain.value, 6.0);
    EXPECT_EQ(c1->r.value, 1.5);
    // The braces of a list value go; a field without "=" sets nothing.
    EXPECT_EQ(c1->note, "1,2");
    // The inner subcircuit received its part and applied it at its own turn.
    EXPECT_EQ(x2->subcir.m_ic, "C1.R=7");
    auto* deep_c1 = static_cast<CElemFixture*>(Inner("X1.X2.C1"));
    auto* deep_b2 = static_cast<CTestCodeBlock*>(Inner("X1.X2.B2"));
    ASSERT_TRUE(deep_c1 && deep_b2);
    EXPECT_EQ(deep_c1->r.value, 7.0);
    EXPECT_EQ(deep_b2->gain.value, 7.0);
}

TEST_F(SubCirTest, PinsJoinTheNetsOfTheirInnerLabels) {
    x1->attachment = Stage();
    ASSERT_TRUE(Init()) << calc.GetError();
    calc.NodeChange();
    CCmp* r1 = Inner("X1.R1");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->nodes[0], x1->nodes[0]);
    EXPECT_EQ(r1->nodes[1], x1->nodes[1]);
    // Inner ground stays ground; X2's pin 1 has no label and stays apart inside.
    EXPECT_EQ(Inner("X1.C1")->nodes[1], 0);
    EXPECT_EQ(Inner("X1.X2.C1")->nodes[0], x1->nodes[0]);

    // An empty label leaves the pin unconnected inside: B's net is one of its own.
    x1->ClearCmp();
    x1->subcir.m_labels[1] = "";
    ASSERT_TRUE(Init()) << calc.GetError();
    calc.NodeChange();
    r1 = Inner("X1.R1");
    EXPECT_EQ(r1->nodes[0], x1->nodes[0]);
    EXPECT_GT(r1->nodes[1], 2);

    // The component a label names need not be a label: its first pin's net is joined.
    x1->ClearCmp();
    x1->subcir.m_labels[1] = "C1";
    ASSERT_TRUE(Init()) << calc.GetError();
    calc.NodeChange();
    EXPECT_EQ(Inner("X1.R1")->nodes[1], x1->nodes[1]);
    EXPECT_EQ(Inner("X1.C1")->nodes[0], x1->nodes[1]);
}

TEST_F(SubCirTest, RunSetUpAgainKeepsTheListAndRestoresItsNodes) {
    x1->attachment = Stage();
    ASSERT_TRUE(Init()) << calc.GetError();
    calc.NodeChange();
    const CCmps* list = x1->subcir.m_cmps.get();
    const std::vector<std::int32_t> nodes = x1->subcir.m_cmps->SaveNodes();
    // The same file: the list stays and its nodes are numbered from the document again.
    ASSERT_TRUE(Init()) << calc.GetError();
    calc.NodeChange();
    EXPECT_EQ(x1->subcir.m_cmps.get(), list);
    EXPECT_EQ(x1->subcir.m_cmps->SaveNodes(), nodes);
    EXPECT_EQ(Inner("X1.R1")->nodes[1], x1->nodes[1]);
}

TEST_F(SubCirTest, SubcircuitThatIncludesItselfStopsAtTheDepthLimit) {
    Write("Self.kx9", Doc(Label("A", 1, 1) + Label("B", 2, 2) + Two("R_R", "R1", 3, 1, 2) +
                          Sub("X1", 4, 1, 2, "Self", "A", "B")));
    x1->subcir.m_file = "Self";
    EXPECT_FALSE(Init());
    AnsiString name = "X1";
    for (int level = 0; level < CSubCir::kMaxDepth; ++level)
        name += ".X1";
    EXPECT_EQ(calc.GetError(), name + " : Subcircuits nested more than 16 levels deep: a "
                                      "subcircuit may include itself\n");
    // Each level up to the limit was loaded once: its R1 and X1 joined the run (X1 sorts
    // before the labels, which the failure below it never reached).
    EXPECT_EQ(calc.run_cmps.size(), 1u + 2u * CSubCir::kMaxDepth);
    x1->ClearCmp();
    EXPECT_EQ(x1->subcir.m_cmps, nullptr);
}

TEST_F(SubCirTest, SavedInitialConditionsCarryTheInnerNames) {
    x1->attachment = Stage();
    ASSERT_TRUE(x1->subcir.LoadAttachment(&doc));
    CCmp* x2 = Inner("X1.X2");
    ASSERT_NE(x2, nullptr);
    ASSERT_TRUE(x2->subcir.LoadAttachment(&doc));
    static_cast<CTestCodeBlock*>(Inner("X1.B1"))->vars.Var(0)->elements[0].d = 3;
    static_cast<CTestCodeBlock*>(Inner("X1.X2.B2"))->vars.Var(0)->elements[0].d = 4;
    EXPECT_EQ(x1->subcir.SaveSubCirIC(), "B1.x=3,X2.B2.x=4");
    EXPECT_EQ(x1->subcir.m_ic, "B1.x=3,X2.B2.x=4");
    EXPECT_EQ(x2->subcir.m_ic, "B2.x=4");
    EXPECT_EQ(top.SaveCmpsIC(), "B1.x=3,X2.B2.x=4");
    // Without a loaded list there is nothing to collect.
    x1->ClearCmp();
    EXPECT_EQ(x1->subcir.SaveSubCirIC(), "");
}

} // namespace

} // namespace sub_cir_test
