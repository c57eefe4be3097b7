// The C-code block in runs through the solver: a gain, an accumulator, a clocked block, pins
// bound to arrays, the IC text and the state, the File model, and the messages with their line.

#include "blocks/ElemCode.h"

#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "support/TempFolder.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"
#include "support/XmlText.h"
#include "values/XMLNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace elem_code_test {

namespace {

using namespace kx9test;

// Gives the pins their nets in pin order.
void SetNets(CCmp& cmp, std::vector<int> nets) {
    // A wrong count ends only this helper, since a fatal assertion returns from the function it
    // stands in; the calling test goes on with the old nets. The check also keeps the loop within
    // the block's pins.
    ASSERT_EQ(static_cast<std::size_t>(cmp.node_count), nets.size());
    for (std::size_t i = 0; i < nets.size(); ++i)
        cmp.nodes[i] = nets[i];
}

class CodeBlock : public TempFolderTest {
protected:
    // A block with the default symbol: x1, x2, x3 on pins 0 to 2, y1, y2, y3 on pins 3 to 5.
    CElemCode* AddBlock(const AnsiString& program, std::vector<int> nets = {1, 11, 12, 2, 13, 14}) {
        auto* block = static_cast<CElemCode*>(doc.cmps->AddCmp("X_C"));
        EXPECT_NE(block, nullptr);
        block->name = "X1";
        SetNets(*block, nets);
        block->m_code = program;
        return block;
    }
    // A probe with a load resistor on a net.
    CTestProbe* Probe(int net) {
        AddCmp<CTestR>(*doc.cmps, "RL", net, 0, 1000.0);
        return AddCmp<CTestProbe>(*doc.cmps, "M1", net);
    }
    // A failed start skips the stepping. Either failure comes back as false, with its text in
    // calc.GetError(). A successful run is not stopped here, so its variables and points can be
    // read afterwards.
    bool Run(double end) { return calc.sim_start() && RunTo(calc, end); }
    // The variable's first element as a double.
    static double Value(CElemCode* block, const char* name, int i = 0) {
        // Reads the double member of the element; an integer variable, such as n in the clocked
        // test, has to be read through .i instead. An unknown name gives NAN, which equals
        // nothing, so the comparison fails instead of the test crashing. The index i must lie
        // within the array.
        const SVar* v = block->m_vars.FindVar(name, 0);
        return v ? v->elements[static_cast<std::size_t>(i)].d : NAN;
    }

    CDoc doc;
    // Bound to the solver inside doc, so it has to stay declared after doc: members are
    // initialised in the order of their declaration.
    CCalc& calc = *doc.calc;
};

TEST_F(CodeBlock, DefaultSymbolHasThreeInputsAndThreeOutputs) {
    CElemCode* block = AddBlock("");
    EXPECT_EQ(block->node_count, 6);
    EXPECT_EQ(block->m_inputs, 3);
    EXPECT_EQ(block->m_outputs, 3);
    EXPECT_EQ(block->m_clocked, 0);
    EXPECT_EQ(block->type->code, AnsiString("X_C"));
    for (std::int32_t pin = 0; pin < 6; pin++)
        EXPECT_EQ(block->GetCmpPinType(pin), 2);
    // The index counts the outputs from 0 here: 1 gives y2, although x2 sits on pin 1. The DLL
    // block's GetPinName starts with the inputs instead.
    EXPECT_EQ(block->GetPinName(1), "y2");
}

TEST_F(CodeBlock, GainFollowsTwiceTheInput) {
    doc.step = 1e-5;
    AddCmp<CTestStepV>(*doc.cmps, "V1", 0, 1, 0.5, 1.5, 2e-4);
    CElemCode* block = AddBlock("y1 = x1 * 2;");
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(5e-4)) << calc.GetError();
    ASSERT_GT(p->points.size(), 10u);
    // The output of a step takes the input of the solution before it.
    for (std::size_t i = 1; i < p->points.size(); i++) {
        const double t = p->points[i].t;
        // The output trails the input, so points from 2e-4 to 2.3e-4 are left unchecked; by then
        // 1.5 V must have arrived as 3.0. The 1e-9 keeps a point at the step time itself, slightly
        // off by rounding, out of the first branch.
        if (t < 2e-4 - 1e-9) {
            EXPECT_DOUBLE_EQ(p->V(i), 1.0) << t;
        } else if (t > 2e-4 + 3e-5) {
            EXPECT_DOUBLE_EQ(p->V(i), 3.0) << t;
        }
    }
    // Every pin has its variable, and "t" comes first.
    for (const char* name : {"t", "x1", "x2", "x3", "y1", "y2", "y3"})
        EXPECT_NE(block->m_vars.FindVar(name, 0), nullptr) << name;
    EXPECT_EQ(block->m_vars.Var(0)->name, "t");
}

struct AccumulatorCase {
    const char* program;
    bool accumulates;
};

class Accumulator : public CodeBlock, public testing::WithParamInterface<AccumulatorCase> {};

TEST_P(Accumulator, KeepsStateOnlyWithAMainSection) {
    doc.step = 1e-5;
    AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
    CElemCode* block = AddBlock(GetParam().program);
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(2e-4)) << calc.GetError();
    // The block runs once per output evaluation, as every component is asked.
    const int evaluations = p->ops[CALC_OUTPUTS];
    ASSERT_GT(evaluations, 5);
    if (GetParam().accumulates) {
        // With 1 V on x1 every evaluation adds 1, so s equals the number of evaluations. The
        // probed voltage only gets a lower bound, since the last solution point need not show the
        // newest s.
        EXPECT_DOUBLE_EQ(Value(block, "s"), evaluations);
        EXPECT_GT(p->points.back().x[p->nodes[0]], 5.0);
    } else {
        // Without main(), s does not get into m_vars and starts from 0 in every evaluation: 0 + 1
        // gives 1.0 each time, however long the run.
        EXPECT_EQ(block->m_vars.FindVar("s", 0), nullptr);
        EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Accumulator,
                         testing::Values(AccumulatorCase{"double s; s = s + x1; y1 = s;", false},
                                         AccumulatorCase{"double s; main() { s = s + x1; y1 = s; }",
                                                         true}));

struct ClockCase {
    // Picks the clocking edge: 0 for rising, 1 for falling. A 5 V sine passes 2.5 V at 30 and 150
    // degrees, so up to 3.2 ms there are rising edges at about 0.083, 1.083, 2.083 and 3.083 ms,
    // which makes 4, and falling ones at 0.417, 1.417 and 2.417 ms, which makes 3, as the next
    // comes only at 3.417 ms.
    int view;
    double count; // edges in 3.2 ms of a 1 kHz sine of 5 V against 2.5 V
};

class Clocked : public CodeBlock, public testing::WithParamInterface<ClockCase> {};

TEST_P(Clocked, RunsOnceOnEachRisingEdgeAndHoldsBetween) {
    doc.step = 1e-5;
    auto* block = static_cast<CElemCode*>(doc.cmps->AddCmp("X_C"));
    block->name = "X1";
    // One pin on the left, one on the right and one at the bottom, which makes the block clocked.
    // UpdateCustom has to follow these edits: it brings node_count and m_clocked in line with the
    // symbol, and SetNets checks its list against node_count.
    block->custom->left[0] = 1;
    block->custom->right[0] = 1;
    block->custom->bottom = 1;
    block->custom->in_names = "x";
    block->custom->out_names = "y";
    block->UpdateCustom();
    ASSERT_EQ(block->node_count, 3);
    EXPECT_EQ(block->m_clocked, 1);
    // The pins come in the order x, y, clock. The sine on net 1 therefore drives the clock, net 2
    // takes y to the probe, and x on net 11 has no source.
    SetNets(*block, {11, 2, 1});
    block->view = GetParam().view;
    block->m_code = "int n; main() { n++; y = n; }";
    AddCmp<CTestSine>(*doc.cmps, "V1", 0, 1, 5.0, 1000.0);
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(3.2e-3)) << calc.GetError();
    EXPECT_EQ(block->m_vars.FindVar("n", 0)->elements[0].i, static_cast<int>(GetParam().count));
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], GetParam().count);
    // Held between edges: the output only ever takes whole counts.
    for (std::size_t i = 0; i < p->points.size(); i++)
        EXPECT_EQ(p->V(i), std::floor(p->V(i))) << p->points[i].t;
}

// Rising crossings of 2.5 V at 1/12 ms + k ms, falling ones at 5/12 ms + k ms.
INSTANTIATE_TEST_SUITE_P(Views, Clocked, testing::Values(ClockCase{0, 4}, ClockCase{1, 3}));

TEST_F(CodeBlock, InitSectionAndTopLevelDeclarationsSetOutputsFromTheStart) {
    doc.step = 1e-5;
    CElemCode* block = AddBlock("double k = 3; init() { y1 = 5; y2 = k; } main() { }");
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    for (std::size_t i = 0; i < p->points.size(); i++)
        EXPECT_DOUBLE_EQ(p->V(i), 5.0);
    EXPECT_DOUBLE_EQ(Value(block, "y2"), 3.0);
}

TEST_F(CodeBlock, OutputsNamedAsArrayElementsShareOneArray) {
    doc.step = 1e-5;
    CElemCode* block = AddBlock("main() { y[0] = 1.5; y[1] = y[0] * 2; }");
    // The names change without UpdateCustom, as the number of pins stays the same. The probe on
    // net 13 sits on the second output, so it sees y[1] = 1.5 * 2 = 3.0.
    block->custom->out_names = "y[0],y[1],y3";
    block->custom->in_names = "x1,,x3";
    CTestProbe* p = Probe(13);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    const SVar* y = block->m_vars.FindVar("y", 0);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->size, 2);
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 3.0);
    EXPECT_NE(block->m_vars.FindVar("unnamed_in_2", 0), nullptr);
}

TEST_F(CodeBlock, ICTextSetsVariablesOnceAndSaveICStoresEveryVariableButT) {
    doc.step = 1e-5;
    AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 0.5);
    CElemCode* block = AddBlock("int k[2]; main() { }");
    // The comma inside max(3,1) does not end the assignment, so y2 becomes 3. The empty main()
    // changes nothing afterwards, which is why the values can still be checked at the end of the
    // run.
    block->m_ic = "y1=2, y2=max(3,1), k[1]=4";
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 2.0);
    EXPECT_DOUBLE_EQ(Value(block, "y2"), 3.0);
    EXPECT_EQ(block->GetState(), "s={k[0]=0,k[1]=4,x1=500e-3,x2=0,x3=0,y1=2,y2=3,y3=0}");
    EXPECT_EQ(block->SaveIC(false), "IC");
    EXPECT_EQ(block->SaveIC(true), "IC={k[0]=0,k[1]=4,x1=500e-3,x2=0,x3=0,y1=2,y2=3,y3=0}");
    EXPECT_EQ(block->m_ic, "k[0]=0,k[1]=4,x1=500e-3,x2=0,x3=0,y1=2,y2=3,y3=0");
    SCirTools tools{1, 0, 1.0};
    block->CirTools(&tools);
    EXPECT_EQ(block->m_ic, "");
}

TEST_F(CodeBlock, StateOfABlockWithoutVariablesIsNeverEmpty) {
    CElemCode* block = AddBlock("");
    EXPECT_EQ(block->GetState(), "s={}");
}

struct FailureCase {
    const char* program;
    const char* ic;
    const char* error; // the run's whole error text
};

class Failure : public CodeBlock, public testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, StopsTheRunWithTheMessageAndItsLine) {
    doc.step = 1e-5;
    CElemCode* block = AddBlock(GetParam().program);
    block->m_ic = GetParam().ic;
    Probe(2);
    EXPECT_FALSE(Run(1e-4));
    EXPECT_EQ(calc.GetError(), GetParam().error);
}

// Errors tied to a place in the program add the line number and the text of that line, those in
// the IC text add the whole IC text, and a type mismatch or an infinite output stands without a
// place. Beside a main section, y1 = 3 at the top level does not find y1, while init() may set it,
// as an earlier test shows.
INSTANTIATE_TEST_SUITE_P(
    Programs, Failure,
    testing::Values(
        FailureCase{"y1 = x1;\r\ny2 = 1;\r\ny3 = 2\r\n", "",
                    "X1 : Syntax error: ';' not found\nLine 3 : y3 = 2\n"},
        // Linux line ends find the same line.
        FailureCase{"y1 = x1;\ny2 = 1;\ny3 = 2\n", "",
                    "X1 : Syntax error: ';' not found\nLine 3 : y3 = 2\n"},
        FailureCase{"int y1; main() { y1 = 1; }", "", "X1 : Variable type mismatch: 'y1'\n"},
        FailureCase{"bool x2; main() { }", "", "X1 : Variable type mismatch: 'x2'\n"},
        FailureCase{"y1 = 3; main() { }", "",
                    "X1 : Variable 'y1' not found\nLine 1 : y1 = 3; main() { }\n"},
        FailureCase{"main() {\r\n  y1 = 1;\r\n  y2 = y1 / q;\r\n}", "",
                    "X1 : Wrong variable name or number format: 'q'\nLine 3 :   y2 = y1 / q;\n"},
        FailureCase{"int d; main() {\r\n  y1 = 1 / d;\r\n}", "",
                    "X1 : Division by zero\nLine 2 :   y1 = 1 / d;\n"},
        FailureCase{"main() { y1 = inf; }", "", "X1 : infinite output 'y1'\n"},
        FailureCase{"main() { }", "y1=1, z=2", "X1 : Variable 'z' not found\nIC : y1=1, z=2\n"},
        FailureCase{"main() { }", "{y1=1", "X1 : Syntax error: '}' not found\nIC : {y1=1\n"},
        // What the evaluator would read leniently does not run: "y2 = 2*y1 +" as 2*y1,
        // "y1 = " as 0.
        FailureCase{"main() {\r\n  y1 = x1;\r\n  y2 = 2*y1 + ;\r\n}", "",
                    "X1 : Syntax error: operand expected at the end of 'y2 = 2*y1 +'\n"
                    "Line 3 :   y2 = 2*y1 + ;\n"},
        FailureCase{"y1 = ;", "",
                    "X1 : Syntax error: no value assigned to 'y1'\nLine 1 : y1 = ;\n"},
        FailureCase{"main() { }", "y1=2, y2=",
                    "X1 : Syntax error: no value assigned to 'y2'\nIC : y1=2, y2=\n"}));

struct StopCase {
    const char* program;
    double until; // the run goes on normally up to this time, then the user stops it
};

// GoogleTest finds this function by argument-dependent lookup and shows the program when a case
// fails; for that it has to stay in the namespace of StopCase.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.program;
}

class Stopped : public CodeBlock, public testing::WithParamInterface<StopCase> {};

TEST_P(Stopped, EndsTheRunWithoutAMessage) {
    doc.step = 1e-5;
    AddBlock(GetParam().program);
    Probe(2);
    // This has to return even for the programs that loop in init() or at the top level, so with
    // until at 0 the loop is first entered in sim_execute, when terminate is already set.
    ASSERT_TRUE(calc.sim_start());
    if (GetParam().until > 0) {
        ASSERT_TRUE(RunTo(calc, GetParam().until)) << calc.GetError();
    }
    // The stop arrives while the program loops.
    calc.terminate = true;
    bool failed = false;
    // Reaching the loop may take several calls, so up to twenty are allowed; the limit keeps the
    // test finite should sim_execute go on succeeding.
    for (int i = 0; i < 20 && !failed; i++)
        failed = !calc.sim_execute();
    EXPECT_TRUE(failed);
    EXPECT_EQ(calc.GetError(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Stopped,
                         testing::Values(StopCase{"init() { while (1) { } } main() { }", 0},
                                         StopCase{"double s; while (1) { } main() { }", 0},
                                         StopCase{"main() { if (t > 1e-4) while (1) { } }", 1e-4},
                                         StopCase{"if (t > 1e-4) for (;;) { }", 1e-4}));

TEST_F(CodeBlock, OutputOnGroundIsRefused) {
    doc.step = 1e-5;
    AddBlock("y1 = 1;", {1, 11, 12, 0, 13, 14});
    AddCmp<CTestR>(*doc.cmps, "R1", 1, 0, 1.0);
    EXPECT_FALSE(Run(1e-4));
    EXPECT_EQ(calc.GetError(), "X1 : grounded output y1\n");
}

TEST_F(CodeBlock, IndexedPinNamesOutsideASaneRangeAreRefused) {
    for (const char* name : {"y[-1]", "y[100000000]"}) {
        CDoc fresh;
        auto* block = static_cast<CElemCode*>(fresh.cmps->AddCmp("X_C"));
        block->name = "X1";
        SetNets(*block, {1, 11, 12, 2, 13, 14});
        // An index of -1 lies below the array, and 100000000 would ask for more than a hundred
        // million elements; both are refused with the same message.
        block->custom->out_names = name;
        fresh.step = 1e-5;
        AddCmp<CTestR>(*fresh.cmps, "R1", 2, 0, 1.0);
        EXPECT_FALSE(fresh.calc->sim_start() && RunTo(*fresh.calc, 1e-4));
        EXPECT_EQ(fresh.calc->GetError(),
                  "X1 : Array index out of range: '" + AnsiString(name) + "'\n");
    }
}

TEST_F(CodeBlock, ContinuedInitialisationKeepsVariablesAndTakesTheNewProgram) {
    CElemCode* block = AddBlock("double s = 2; main() { s = s + 1; }");
    // CalcFunc is called directly here, without sim_start, so the test sets the owner itself.
    block->owner = doc.cmps.get();
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_INIT, 0.0)) << calc.GetError();
    SetDoubleNumber(&block->m_vars.FindVar("s", 0)->elements[0], 7.0);
    // A run_model equal to model makes the next CALC_INIT a continuation: the new program is
    // taken, but s keeps its 7 although it is declared again. Had main() run as well, s would be 7
    // + 2 = 9.
    block->run_model = block->model;
    block->m_code = "double s; main() { s = s + 2; }";
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_INIT, 0.0)) << calc.GetError();
    EXPECT_DOUBLE_EQ(Value(block, "s"), 7.0);
    // A fresh run starts the variables again.
    block->run_model = 0;
    // With run_model at 0 the variables are made anew. The program now in place declares s without
    // a value, so it starts at 0 and not at the 2 of the first program.
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_INIT, 0.0)) << calc.GetError();
    EXPECT_DOUBLE_EQ(Value(block, "s"), 0.0);
}

TEST_F(CodeBlock, FileModelReadsTheProgramBesideTheDocument) {
    doc.step = 1e-5;
    doc.file_name = Path("circuit.kx9");
    WriteBytes(Path("gain.c"), "// gain\ny1 = x1 * 3;\n");
    AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
    CElemCode* block = AddBlock("");
    block->model = MODEL_CODE_FILE;
    block->m_file = "gain.c";
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 3.0);
    EXPECT_EQ(block->m_code, "// gain\r\ny1 = x1 * 3;\r\n");
}

TEST_F(CodeBlock, FileModelTakesAnAttachmentFirst) {
    doc.step = 1e-5;
    AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, 1.0);
    CElemCode* block = AddBlock("");
    block->model = MODEL_CODE_FILE;
    // This file does not exist, so the run can succeed only by taking the attachment; x1 = 1 then
    // gives 1 + 4 = 5.
    block->m_file = "missing.c";
    block->attachment = "y1 = x1 + 4;";
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 5.0);
}

// The error of a start whose only block takes its program from file, in a fresh document.
std::string StartWithCodeFile(const std::string& folder, const std::string& file) {
    CDoc fresh;
    fresh.step = 1e-5;
    fresh.file_name = folder + "/circuit.kx9";
    auto* block = static_cast<CElemCode*>(fresh.cmps->AddCmp("X_C"));
    block->name = "X1";
    SetNets(*block, {1, 11, 12, 2, 13, 14});
    block->model = MODEL_CODE_FILE;
    block->m_file = file;
    EXPECT_FALSE(fresh.calc->sim_start() && RunTo(*fresh.calc, 1e-4)) << file;
    return fresh.calc->GetError();
}

TEST_F(CodeBlock, FileModelMessages) {
    for (const auto& [file, message] : std::vector<std::pair<const char*, const char*>>{
             {"", "X1 : No file name\n"}, {"nofile.c", "X1 : Can't find nofile.c\n"}})
        EXPECT_EQ(StartWithCodeFile(dir_.string(), file), message);
}

// A code file that is a FIFO would make the run wait for ever in its open, /dev/zero would fill
// the memory: the run does not start, and the message names the file.
TEST_F(CodeBlock, CodeFileThatIsAFifoOrADeviceStopsTheStartAtOnce) {
    const std::string fifo = Path("code.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo, std::string("/dev/zero")})
        EXPECT_EQ(StartWithCodeFile(dir_.string(), file),
                  "X1 : " + file + " is not a regular file\n");
}

TEST_F(CodeBlock, AttributesRoundTripEscaped) {
    // Quotes, angle brackets and the ampersand need escaping in an XML attribute, and a raw line
    // break there would be normalised by an XML reader, so the program holds all of them.
    CElemCode* block = AddBlock("a = \"<&>\";\r\nb = 1;");
    block->m_file = "prog & co.c";
    block->m_ic = "y1=2";
    CXMLNode out("Cmp");
    // The same call with the same flags serves both ways: it fills the new node here and takes the
    // values from the parsed one further down.
    ASSERT_TRUE(block->SerializeCmp(&out, false, true));
    const auto in = ParseTree(OneLine(out));
    auto copy = std::make_unique<CElemCode>(&CElemCode::m_elemtype[0]);
    ASSERT_TRUE(copy->SerializeCmp(in.get(), false, true));
    EXPECT_EQ(copy->m_code, block->m_code);
    EXPECT_EQ(copy->m_file, block->m_file);
    EXPECT_EQ(copy->m_ic, "y1=2");
    EXPECT_EQ(copy->m_inputs, 3);
    EXPECT_EQ(copy->node_count, 6);
}

TEST(CodeLine, FindsTheLineWithAnyLineEnds) {
    struct Row {
        const char* text;
        int position;
        int line;
        const char* content;
    };
    const Row rows[] = {
        {"ab\r\ncd\r\nef", 1, 1, "ab"},
        {"ab\r\ncd\r\nef", 4, 1, "ab"},
        {"ab\r\ncd\r\nef", 5, 2, "cd"},
        {"ab\r\ncd\r\nef", 9, 3, "ef"},
        {"ab\ncd\nef", 4, 2, "cd"},
        {"ab\ncd\nef", 7, 3, "ef"},
        {"ab\rcd", 4, 2, "cd"},
        {"ab\n\ncd", 4, 2, ""},
        {"ab\n\ncd", 5, 3, "cd"},
        {"ab", 0, 0, ""},
        {"ab", 3, 0, ""},
    };
    for (const Row& r : rows) {
        int line = -1;
        EXPECT_EQ(CodeLineAt(r.text, r.position, line), r.content) << r.text << " " << r.position;
        EXPECT_EQ(line, r.line) << r.text << " " << r.position;
    }
}

} // namespace

} // namespace elem_code_test
