// The interpreter of the code blocks' language: integer and floating arithmetic, scopes,
// arrays, switch fall-through, loops with their flags, sections, and every run-time message.

#include "blocks/CCNode.h"
#include "blocks/NestedPrograms.h"
#include "document/Doc.h"
#include "platform/Clock.h"
#include "solver/Calc.h"
#include "values/ErrStr.h"
#include "values/Number.h"

#include <climits>
#include <gtest/gtest.h>
#include <thread>

namespace cc_node_run_test {

namespace {

// "type:value" of a variable, arrays as "type:[v0,v1,...]"; "missing" when there is none.
std::string Show(CVarList& vars, const char* name) {
    const SVar* v = vars.FindVar(name, 0);
    if (!v) return "missing";
    std::string s = std::to_string(v->elements[0].type) + ":";
    if (v->size == 0) return s + OutNumber(&v->elements[0]);
    s += "[";
    for (int i = 0; i < v->size; i++)
        s += (i ? "," : "") + OutNumber(&v->elements[static_cast<std::size_t>(i)]);
    return s + "]";
}

class Interpreter : public testing::Test {
protected:
    // Parses and runs program in mode 0; the run's result.
    int Run(const AnsiString& program, int mode = CMODE_ALL) {
        Parse(program);
        doc.calc->ResetTimeout();
        return root->ExecuteCCode(0, &vars, 0, mode);
    }
    // Parses and runs program in mode 0 in a step that began 3 s ago, with a 1 s time-out.
    int RunLate(const AnsiString& program) {
        doc.timeout = 1;
        Parse(program);
        doc.calc->clock_stamp = kx9::ClockMs() - 3000;
        return root->ExecuteCCode(0, &vars, 0, CMODE_ALL);
    }
    void Parse(const AnsiString& program) {
        root = std::make_unique<CCNode>();
        root->calc = doc.calc.get();
        root->cmps = doc.cmps.get();
        EXPECT_TRUE(root->CreateCCode(program)) << m_global_errstr;
        doc.calc->ClearError();
    }
    std::string Error() const { return doc.calc->GetError(); }

    CDoc doc;
    CVarList vars;
    std::unique_ptr<CCNode> root;
};

struct RunCase {
    const char* program;
    const char* error; // "" for success
    // name and expected "type:value" pairs checked after the run
    std::vector<std::pair<const char*, const char*>> values;
};

class RunCases : public Interpreter, public testing::WithParamInterface<RunCase> {};

TEST_P(RunCases, GiveValuesOrMessage) {
    const RunCase& c = GetParam();
    const int r = Run(c.program);
    if (*c.error) {
        EXPECT_EQ(r, CRUN_ERROR);
        EXPECT_EQ(Error(), c.error);
    } else {
        EXPECT_GE(r, CRUN_END) << Error();
    }
    for (const auto& [name, value] : c.values)
        EXPECT_EQ(Show(vars, name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, RunCases,
    testing::Values(
        // Integer operations stay integers; a double target takes the integer result.
        RunCase{"int x; x = 7 / 2;", "", {{"x", "3:3"}}},
        // The evaluator alone reads these leniently, a trailing operator dropped and a missing
        // value 0; the blocks' compile step refuses both before a run.
        RunCase{"int s = 5, u = 9; u = s +;", "", {{"u", "3:5"}}},
        RunCase{"int u = 9; u = ;", "", {{"u", "3:0"}}},
        RunCase{"double y; y = 7 / 2;", "", {{"y", "1:3"}}},
        RunCase{"double y; y = 7.0 / 2;", "", {{"y", "1:3.5"}}},
        RunCase{"int x = 7; x /= 2.0;", "", {{"x", "3:3"}}},
        RunCase{"double y = 7; y /= 2;", "", {{"y", "1:3.5"}}},
        RunCase{"int64 q = 3; q = q * 1000000000;", "", {{"q", "2:3000000000"}}},
        RunCase{"bool b = 2; int n = b;", "", {{"b", "4:true"}, {"n", "3:1"}}},
        RunCase{"int x = 2; x <<= 3; x |= 1; x ^= 3; x &= 14;", "", {{"x", "3:2"}}},
        RunCase{"int a; int b; a = b = 4;", "", {{"a", "3:4"}, {"b", "3:4"}}},
        RunCase{"int i = 5; int j; j = i++; j += ++i;", "", {{"i", "3:7"}, {"j", "3:12"}}},
        // Division faults are reported, never carried out.
        RunCase{"int x; x = 7 / 0;", "Division by zero", {}},
        RunCase{"int x = 7; x /= 0;", "Division by zero", {}},
        RunCase{"int x = 7; x %= 0;", "Division by zero", {}},
        RunCase{"int64 x = 7; x /= 0;", "Division by zero", {}},
        RunCase{
            "double d = 1; d |= 1;", "Operator '|=' : floating point arguments not allowed", {}},
        // Switch: the matching label, fall-through, default anywhere, nothing without a match.
        RunCase{"int x; switch (2) { case 1: x = 1; case 2: x = 2; case 3: x = 3; } x = x * 10;",
                "",
                {{"x", "3:30"}}},
        RunCase{"int x = 4; switch (5) { case 1: x = 1; }", "", {{"x", "3:4"}}},
        RunCase{"int x; switch (5) { default: x = 9; case 1: x = x + 1; break; case 2: x = 7; }",
                "",
                {{"x", "3:10"}}},
        RunCase{"int x = 3; switch (x) { case 1 + 2: x = 10; break; default: x = 0; }",
                "",
                {{"x", "3:10"}}},
        RunCase{"int x; switch (2.9) { case 2: x = 1; }", "", {{"x", "3:1"}}},
        RunCase{"int x; switch (1) { case 1: x = 1; case y: x = 2; }", "", {{"x", "3:2"}}},
        // Arrays and their initialiser lists, split at top-level commas only.
        RunCase{"int a[3] = {1, 2, 3};", "", {{"a", "3:[1,2,3]"}}},
        RunCase{"int a[] = {4, 5};", "", {{"a", "3:[4,5]"}}},
        RunCase{"int a[2] = {1, 2, 3};", "", {{"a", "3:[1,2]"}}},
        RunCase{"double a[4] = {0.5, 2};", "", {{"a", "1:[500e-3,2,0,0]"}}},
        RunCase{"int b = 1; int a[2] = {b + 1, max(3, 4)};", "", {{"a", "3:[2,4]"}}},
        RunCase{"int a[3]; a[2] = 5; a[0] = a[2] * 2;", "", {{"a", "3:[10,0,5]"}}},
        RunCase{"int a[];", "Array 'a' : size <= 0", {}},
        RunCase{"int a[0];", "Array 'a' : size <= 0", {}},
        RunCase{"int a; a[1] = 5;", "a: array index too high", {}},
        RunCase{"int a[2]; a[2] = 5;", "a: array index too high", {}},
        RunCase{"int a; a[] = 5;", "a: negative array index", {}},
        RunCase{"int a[2]; a[-1] = 5;", "a: negative array index", {}},
        // Scopes: blocks open them, names may hide older ones, a block's variables end with it.
        RunCase{"{ int k; } k = 1;", "Variable 'k' not found", {}},
        RunCase{"int k = 1; { int k; k = 5; } k = k + 1;", "", {{"k", "3:2"}}},
        RunCase{"int k; int k;", "Variable 'k' already exists", {}},
        RunCase{"int K; double k;", "Variable 'k' already exists", {}},
        RunCase{"double s; int i; for (i = 0; i < 3; i++) { double u = i; s += u; }",
                "",
                {{"s", "1:3"}, {"u", "missing"}}},
        RunCase{"x = 1;", "Variable 'x' not found", {}},
        RunCase{"int x; x = y + 1;", "Wrong variable name or number format: 'y'", {}},
        // Control flow.
        RunCase{"int x; if (0) x = 1; else if (1) x = 2; else x = 3;", "", {{"x", "3:2"}}},
        RunCase{"int x; if (x == 0) { x = 5; } else { x = 6; }", "", {{"x", "3:5"}}},
        RunCase{"int x; break; x = 1;", "", {{"x", "3:0"}}},
        RunCase{"int x; { return; } x = 1;", "", {{"x", "3:0"}}},
        RunCase{"int n = 5; int c; while (n = n - 1) c++;", "", {{"n", "3:0"}, {"c", "3:4"}}},
        RunCase{"int i; int s; for (i = 0; i < 1000; i++) { s += i; }",
                "",
                {{"i", "3:1000"}, {"s", "3:499500"}}},
        RunCase{"int i; do { i++; } while (i < 10);", "", {{"i", "3:10"}}},
        RunCase{"int i = 20; do { i++; } while (i < 10);", "", {{"i", "3:21"}}},
        RunCase{"int i; int s; for (i = 0; i < 10; i++) { if (i % 2) continue; s += i; }",
                "",
                {{"s", "3:20"}}},
        RunCase{"int i; while (1) { i++; if (i == 7) break; }", "", {{"i", "3:7"}}},
        RunCase{"int i; while (1) { i++; if (i == 3) return; } i = 100;", "", {{"i", "3:3"}}},
        RunCase{"int i; int j; int n; for (i = 0; i < 3; i++) for (j = 0; ; j++) { if (j == 2) "
                "break; n++; }",
                "",
                {{"n", "3:6"}}},
        RunCase{"int i; for (;;) { if (++i >= 4) break; }", "", {{"i", "3:4"}}},
        RunCase{"int i; while (i < 3) { switch (i) { case 1: i = 10; break; } i++; }",
                "",
                {{"i", "3:11"}}},
        RunCase{"int i; for (i = 0; i < 3; i = k) { }",
                "Wrong variable name or number format: 'k'",
                {}},
        // Arrays above the bound are refused before anything is allocated; counts beyond
        // 32 bits too, instead of being cut to their low bits or to a negative size.
        RunCase{"double a[] = {1, 2};", "", {{"a", "1:[1,2]"}}},
        RunCase{"int a[1000001];", "Can't create variable", {{"a", "missing"}}},
        RunCase{"complex a[2e6];", "Can't create variable", {{"a", "missing"}}},
        RunCase{"double a[100000000];", "Can't create variable", {{"a", "missing"}}},
        RunCase{"int64 n = 4294967297; int a[n];", "Can't create variable", {{"a", "missing"}}},
        RunCase{"int a[5e9];", "Can't create variable", {{"a", "missing"}}},
        RunCase{"int a[-5e9];", "Array 'a' : size <= 0", {{"a", "missing"}}},
        // The language has no arrays of arrays: two sizes are no expression.
        RunCase{
            "int a[100000][100000];", "Expression error in '100000][100000'", {{"a", "missing"}}}));

TEST_F(Interpreter, DivisionOfTheMostNegativeIntegerByMinusOneWrapsWithoutAFault) {
    // The expression language's integers wrap; the machine's division would trap here.
    ASSERT_EQ(Run("int x = -2147483647 - 1; int y; int z; y = x / (-1); z = x; z /= (-1);"), 0)
        << Error();
    EXPECT_EQ(Show(vars, "y"), "3:" + std::to_string(INT_MIN));
    EXPECT_EQ(Show(vars, "z"), "3:" + std::to_string(INT_MIN));
}

TEST_F(Interpreter, SectionsRunApartAndTopLevelSkipsThem) {
    ASSERT_EQ(Run("int a = 1; init() { a = a + 1; } main() { a = a * 10; }"), 0);
    EXPECT_EQ(Show(vars, "a"), "3:1");
    EXPECT_EQ(root->ExecuteCCode(0, &vars, 1, CMODE_INIT), 0);
    EXPECT_EQ(Show(vars, "a"), "3:2");
    EXPECT_EQ(root->ExecuteCCode(0, &vars, 1, CMODE_MAIN), 0);
    EXPECT_EQ(root->ExecuteCCode(0, &vars, 1, CMODE_MAIN), 0);
    EXPECT_EQ(Show(vars, "a"), "3:200");
    EXPECT_EQ(root->ExecuteCCode(0, &vars, 1, 3), 0);
    // A section that breaks ends without an error; one that fails gives -1.
    ASSERT_EQ(Run("main() { break; }", CMODE_MAIN), 0);
    ASSERT_EQ(Run("int a; main() { return; }", CMODE_INIT), 0);
    EXPECT_EQ(Run("main() { q = 1; }", CMODE_MAIN), CRUN_ERROR);
    EXPECT_EQ(Error(), "Variable 'q' not found");
}

TEST_F(Interpreter, ErrorPositionIsTheStatementThatFailed) {
    const AnsiString program = "int x;\r\nx = 1;\r\nif (x) {\r\n  y = 2;\r\n}";
    EXPECT_EQ(Run(program), CRUN_ERROR);
    EXPECT_EQ(C_error_position, static_cast<int>(program.find('y')) + 1);
    // Every run starts from no position.
    vars.ClearVarList();
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(C_error_position, 0);
}

TEST_F(Interpreter, FlagsAreLookedAtOnlyEveryHundredCycles) {
    doc.calc->terminate = true;
    // 98 cycles and the failing test of the 99th: never at cycle 100.
    EXPECT_EQ(Run("int i; for (i = 0; i < 98; i++) { }"), 0);
    vars.ClearVarList();
    // The 100th cycle looks at the flag before its test: a stop without a message.
    EXPECT_EQ(Run("int i; for (i = 0; i < 99; i++) { }"), CRUN_ERROR);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Show(vars, "i"), "3:99");
}

TEST_F(Interpreter, TerminateFlagStopsAnEndlessLoop) {
    // Whenever the flag lands, before the loop or in it, the loop stops at its next look.
    std::thread stopper([this] { doc.calc->terminate = true; });
    doc.timeout = 0;
    const int r = Run("while (1) { }");
    stopper.join();
    EXPECT_EQ(r, CRUN_ERROR);
    EXPECT_EQ(Error(), "");
}

struct TimeoutCase {
    const char* program;
    const char* message;
};

class LoopTimeout : public Interpreter, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(LoopTimeout, FailsAtTheFirstHundredthCycle) {
    // The step began 3 s ago with a 1 s time-out: the first look at cycle 100 fails, before
    // that cycle's body runs.
    EXPECT_EQ(RunLate(GetParam().program), CRUN_ERROR);
    EXPECT_EQ(Error(), GetParam().message);
    EXPECT_EQ(Show(vars, "i"), "3:99");
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopTimeout,
    testing::Values(TimeoutCase{"int i; while (1) { i++; }", "'while' loop time-out at cycle 100"},
                    TimeoutCase{"int i; do { i++; } while (1);", "'do' loop time-out at cycle 100"},
                    TimeoutCase{"int i; for (;;) i++;", "'for' loop time-out at cycle 100"}));

TEST_F(Interpreter, NoTimeOutWithinTheLimit) {
    doc.timeout = 5;
    EXPECT_EQ(Run("int i; while (i < 1000) i++;"), 0) << Error();
    EXPECT_EQ(Show(vars, "i"), "3:1000");
}

// An endless "for" with depth - 1 loops of 98 cycles nested in it. The innermost body counts
// its runs in n and fails after 1000 of them, so a run that misses its checks ends with that
// failure instead of running for minutes.
AnsiString NestedLoops(int depth) {
    AnsiString program = "int n; ";
    for (int level = 1; level < depth; level++)
        program += "int i" + std::to_string(level) + "; ";
    program += "for (;;) { ";
    for (int level = 1; level < depth; level++) {
        const std::string i = "i" + std::to_string(level);
        program += "for (" + i + " = 0; " + i + " < 98; " + i + "++) { ";
    }
    program += "n++; if (n > 1000) overrun = 1; ";
    for (int level = 0; level < depth; level++)
        program += "} ";
    return program;
}

class NestedLoopChecks : public Interpreter, public testing::WithParamInterface<int> {
protected:
    // The body's runs before the check at the run's 100th cycle: the cycles of the enclosing
    // loops' first rounds and of the innermost loop add up to 99.
    static std::string ExpectedRuns(int depth) { return "3:" + std::to_string(100 - depth); }
};

TEST_P(NestedLoopChecks, TerminateFlagIsSeenAtTheRunsHundredthCycle) {
    doc.calc->terminate = true;
    EXPECT_EQ(Run(NestedLoops(GetParam())), CRUN_ERROR);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Show(vars, "n"), ExpectedRuns(GetParam()));
}

TEST_P(NestedLoopChecks, TimeOutIsSeenAtTheRunsHundredthCycle) {
    EXPECT_EQ(RunLate(NestedLoops(GetParam())), CRUN_ERROR);
    EXPECT_EQ(Error(), "'for' loop time-out at cycle 100");
    EXPECT_EQ(Show(vars, "n"), ExpectedRuns(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Depths, NestedLoopChecks, testing::Range(1, 7));

TEST_F(Interpreter, CyclesOfSuccessiveAndNestedLoopsCountTogether) {
    doc.calc->terminate = true;
    // 60 + 60 cycle starts: the second loop reaches the run's 100th cycle.
    EXPECT_EQ(Run("int i; int j; for (i = 0; i < 59; i++) { } for (j = 0; j < 59; j++) { }"),
              CRUN_ERROR);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(Show(vars, "j"), "3:39");
    // The time-out names the loop whose cycle reaches the check: here the outer one's second,
    // after the inner loop's 98 cycles.
    vars.ClearVarList();
    doc.calc->terminate = false;
    EXPECT_EQ(RunLate("int n; int j; while (1) { j = 0; "
                      "do { n++; j++; if (n > 1000) overrun = 1; } while (j < 98); }"),
              CRUN_ERROR);
    EXPECT_EQ(Error(), "'while' loop time-out at cycle 100");
    EXPECT_EQ(Show(vars, "n"), "3:98");
}

TEST_F(Interpreter, EveryRunCountsItsCyclesFromTheStart) {
    // Two runs of 99 cycles each: neither reaches a check.
    doc.calc->terminate = true;
    ASSERT_EQ(Run("int i; main() { for (i = 0; i < 98; i++) { } }"), 0);
    EXPECT_EQ(root->ExecuteCCode(0, &vars, 1, CMODE_MAIN), 0);
    EXPECT_EQ(root->ExecuteCCode(0, &vars, 1, CMODE_MAIN), 0);
}

TEST_F(Interpreter, AnArrayMayHaveAsManyElementsAsTheBound) {
    ASSERT_EQ(Run("int a[1000000];"), CRUN_END) << Error();
    const SVar* a = vars.FindVar("a", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, CCNode::kMaxArraySize);
    EXPECT_EQ(a->elements.size(), static_cast<std::size_t>(CCNode::kMaxArraySize));
}

TEST_F(Interpreter, ProgramsNestedToTheBoundRunToTheirInnermostStatement) {
    using namespace nested_programs;
    for (const Shape shape : kShapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        vars.ClearVarList();
        EXPECT_EQ(Run("int u; " + Nested(shape, CCNode::kMaxNesting)), CRUN_END) << Error();
        EXPECT_EQ(Show(vars, "u"), "3:1");
    }
}

TEST(InterpreterThreads, ErrorTextsAndPositionsArePerThread) {
    // Two documents fail at different places at the same time; each thread sees its own.
    auto worker = [](const char* program, int position, const char* message, bool& ok) {
        CDoc doc;
        ok = true;
        for (int i = 0; i < 200 && ok; i++) {
            CCNode root;
            root.calc = doc.calc.get();
            CVarList vars;
            if (!root.CreateCCode(program)) {
                ok = false;
                break;
            }
            ok = root.ExecuteCCode(0, &vars, 0, CMODE_ALL) == CRUN_ERROR &&
                 C_error_position == position && doc.calc->GetError() == message;
            CCNode broken;
            ok = ok && !broken.CreateCCode(program + std::string("{")) &&
                 m_global_errstr == "Syntax error: '}' not found";
        }
    };
    bool ok_a = false;
    bool ok_b = false;
    std::thread a(worker, "int x; x = 1; y = 2;", 15, "Variable 'y' not found", std::ref(ok_a));
    std::thread b(worker, "int q[2]; q[5] = 1;", 11, "q: array index too high", std::ref(ok_b));
    a.join();
    b.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}

} // namespace

} // namespace cc_node_run_test
