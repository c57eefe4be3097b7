// Costs of the value helpers the solver and the models call at run time: the
// tolerant comparison in inner loops, the safe text of every XML attribute
// and the name=value lookups of model state texts.
#include "platform/CLocale.h"
#include "values/Compare.h"
#include "values/NameValue.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Builds the starting inputs before the timed loops, so that the loops time the helpers and not
// the preparation. Results go to DoNotOptimize, since the compiler could otherwise drop unused
// calls. Both safe-text timings draw on MixedText at two lengths, which shows how cost grows with
// size.
void BM_CompareValues(benchmark::State& state) {
    std::vector<double> values(1024);
    // Neighbours differ by about 1e-13, or 6e-13 where i % 7 wraps from 6 to 0: nearly equal,
    // never identical.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 1.0 + 1e-13 * double(i % 7);
    for (auto _ : state) {
        int sum = 0;
        for (std::size_t i = 1; i < values.size(); ++i)
            sum += CompareValues(values[i - 1], values[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values.size() - 1));
}
BENCHMARK(BM_CompareValues);

// Cycles through 11 characters, so size 64 gives five full cycles and nine more characters.
AnsiString MixedText(std::size_t size) {
    AnsiString text;
    for (std::size_t i = 0; i < size; ++i)
        text += static_cast<char>(" aZ9=,<\"%+\xe9"[i % 11]);
    return text;
}

void BM_StrToSafe(benchmark::State& state) {
    const AnsiString text = MixedText(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToSafe(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrToSafe)->Arg(64)->Arg(4096);

void BM_StrFromSafe(benchmark::State& state) {
    const AnsiString safe = StrToSafe(MixedText(std::size_t(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrFromSafe(safe));
    // Counts the plain text's bytes, not those of the safe text being read.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrFromSafe)->Arg(64)->Arg(4096);

void BM_HexRoundTrip(benchmark::State& state) {
    double v = 0.1;
    for (auto _ : state) {
        // Each pass starts from the last result plus 1e-3, so the converted number keeps changing.
        v = hex_to_double(double_to_hex(v)) + 1e-3;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_HexRoundTrip);

void BM_GetCsvLastOfTwenty(benchmark::State& state) {
    AnsiString text;
    for (int i = 0; i < 19; ++i)
        add_csv_double(text, kx9::FormatC("p%d", i), 1.5 * i);
    add_csv_list(text, "L", "1,2,3");
    // Added last, behind the 19 numbers and the list.
    add_csv_int(text, "state", 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(get_csv_int(text, "state", 0));
}
BENCHMARK(BM_GetCsvLastOfTwenty);

} // namespace
