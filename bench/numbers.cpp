// Costs of number texts and variable lookups: every stored number is written
// by sprintf3 and read back by indig_number, the evaluator reads every literal
// through indig_number and every name through CVarList::FindVar.
#include "values/NumText.h"
#include "values/Number.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

void BM_Sprintf3(benchmark::State& state) {
    const double values[] = {0.5, 1234.5, 2.2e-9, 123456789.0, -47e3, 1.0 / 3.0};
    for (auto _ : state) {
        for (const double v : values)
            benchmark::DoNotOptimize(sprintf3(v, int(state.range(0))));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_Sprintf3)->Arg(12)->Arg(6);

void BM_IndigNumber(benchmark::State& state) {
    const AnsiString texts[] = {"15", "4k7", "1.5e-3", "2.2e-9", "123.456789e+6", "1k5j"};
    SNumber n;
    for (auto _ : state) {
        for (const AnsiString& text : texts)
            benchmark::DoNotOptimize(indig_number(text, &n, true));
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_IndigNumber);

void BM_FindVar(benchmark::State& state) {
    CVarList list;
    for (int k = 0; k < state.range(0); ++k)
        list.AddVar("var" + std::to_string(k), NUM_DOUBLE, 0);
    // The oldest entry is the most expensive to find.
    const AnsiString name = "VAR0";
    for (auto _ : state)
        benchmark::DoNotOptimize(list.FindVar(name, 0));
}
BENCHMARK(BM_FindVar)->Arg(4)->Arg(64);

} // namespace
