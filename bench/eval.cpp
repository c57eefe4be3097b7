// The evaluator runs at every accepted time point for every formula-driven
// component and trace: typical expressions, with and without a document.
#include "values/Eval.h"

#include "document/Doc.h"
#include "values/Number.h"

#include <benchmark/benchmark.h>

namespace {

void Evaluate(benchmark::State& state, const char* text, bool withDoc) {
    CDoc doc;
    CVarList vars;
    SetDoubleNumber(&vars.AddVar("t", NUM_DOUBLE, 0)->elements[0], 0.25);
    SetDoubleNumber(&vars.AddVar("f", NUM_DOUBLE, 0)->elements[0], 50.0);
    for (auto _ : state) {
        double out = 0.0;
        const bool ok = formula(text, out, withDoc ? &doc : nullptr, &vars);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
}

void Number(benchmark::State& state) {
    Evaluate(state, "4k7", false);
}
void Arithmetic(benchmark::State& state) {
    Evaluate(state, "2*(1+max(3,4))-7/2", false);
}
void Sine(benchmark::State& state) {
    Evaluate(state, "10*sin(2*pi*f*t)+1", true);
}
void Conditional(benchmark::State& state) {
    Evaluate(state, "t > 0.5 ? 5*exp(-t) : sqrt(t)*high", true);
}

BENCHMARK(Number);
BENCHMARK(Arithmetic);
BENCHMARK(Sine);
BENCHMARK(Conditional);

} // namespace
