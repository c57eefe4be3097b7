// A C-code block runs its program at every output evaluation of a run: a loop-heavy program
// (a moving average over a ring buffer and a PI controller) measured in statements per second,
// and the whole evaluation of a typical controller block.
#include "blocks/CCNode.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "values/Number.h"

#include <benchmark/benchmark.h>

namespace {

// Statements one run of the loop program executes: 16 cycles of a for loop with its condition,
// body of two statements and step, and the 6 statements around it.
constexpr int kStatementsPerRun = 16 * 4 + 6;

const char* const kLoop = "int i;\r\n"
                          "double sum;\r\n"
                          "main() {\r\n"
                          "  buf[k] = x1;\r\n"
                          "  k = (k + 1) % 16;\r\n"
                          "  sum = 0;\r\n"
                          "  for (i = 0; i < 16; i++) {\r\n"
                          "    sum += buf[i];\r\n"
                          "    if (sum > 1e6) break;\r\n"
                          "  }\r\n"
                          "  y1 = sum / 16;\r\n"
                          "}\r\n";

const char* const kController = "main() {\r\n"
                                "  e = x1 - x2;\r\n"
                                "  integ += e * 1e-6;\r\n"
                                "  y1 = 0.5 * e + 20 * integ;\r\n"
                                "  if (y1 > 1) y1 = 1; else if (y1 < 0) y1 = 0;\r\n"
                                "}\r\n";

void RunProgram(benchmark::State& state, const char* program, const char* globals, int statements) {
    CDoc doc;
    CVarList vars;
    CCNode root;
    root.calc = doc.calc.get();
    root.cmps = doc.cmps.get();
    if (!root.CreateCCode(std::string(globals) + program)) {
        state.SkipWithError("program does not parse");
        return;
    }
    vars.AddVar("t", NUM_DOUBLE, 0);
    if (root.ExecuteCCode(0, &vars, 0, CMODE_ALL) != CRUN_END) {
        state.SkipWithError("declarations fail");
        return;
    }
    for (const char* pin : {"x1", "x2", "y1"})
        SetDoubleNumber(&vars.AddVar(pin, NUM_DOUBLE, 0)->elements[0], 0.25);
    doc.calc->ResetTimeout();
    for (auto _ : state) {
        const int r = root.ExecuteCCode(0, &vars, vars.Count(), CMODE_MAIN);
        benchmark::DoNotOptimize(r);
    }
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * statements, benchmark::Counter::kIsRate);
}

void LoopProgram(benchmark::State& state) {
    RunProgram(state, kLoop, "double buf[16]; int k;\r\n", kStatementsPerRun);
}
void ControllerProgram(benchmark::State& state) {
    RunProgram(state, kController, "double e; double integ;\r\n", 5);
}

BENCHMARK(LoopProgram);
BENCHMARK(ControllerProgram);

} // namespace
