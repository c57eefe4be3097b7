// The point store under the load of a long run: storing 10 million transient
// points, looking up and interpolating at random times, and filling a
// 2000-pixel display cache from them.

#include "solver/Data.h"

#include "document/Trace.h"
#include "document/Tran.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 10'000'000;
constexpr double kStep = 1e-6;

// A waveform that never repeats a value, so compression stores every point.
double Wave(int i) {
    return std::sin(i * 1e-3) + 1e-6 * (i & 1023);
}

std::vector<double> MakeWave() {
    std::vector<double> w(kPoints);
    for (int i = 0; i < kPoints; ++i) w[i] = Wave(i);
    return w;
}

const std::vector<double>& WaveValues() {
    static const std::vector<double> w = MakeWave();
    return w;
}

// Chunks plus, per block of 256 points, its record, its owner pointer and its
// entry in the lookup index.
double BytesPerPoint(const CData& run) {
    const double perBlock = sizeof(CDataBlock) + sizeof(void*) + sizeof(double);
    const double blocks = double(run.GetBlockCount()) * perBlock;
    return (double(run.GetOwnBytes()) + blocks) / run.GetCount();
}

void Store(benchmark::State& state) {
    const std::vector<double>& w = WaveValues();
    CTrace trace;
    CTran tran;
    double bpp = 0.0;
    double payload = 0.0;
    for (auto _ : state) {
        auto run = std::make_unique<CData>(&trace, &tran);
        run->compress = state.range(0) != 0;
        for (int i = 0; i < kPoints; ++i) run->AddDataPoint(i * kStep, w[i]);
        benchmark::DoNotOptimize(run->GetCount());
        bpp = BytesPerPoint(*run);
        payload = double(run->GetOwnBytes()) / run->GetCount();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["bytes_per_point"] = bpp;
    state.counters["chunk_bytes_per_point"] = payload;
}
BENCHMARK(Store)->Arg(1)->Arg(0)->ArgName("compress")->Iterations(3)->Unit(benchmark::kMillisecond);

// Baseline for the above: the same 10 million pairs written into freshly
// allocated 1 MiB arrays with no store around them. Where this is slow, the
// machine's first touch of fresh pages bounds any store.
void FreshMemoryBaseline(benchmark::State& state) {
    const std::vector<double>& w = WaveValues();
    for (auto _ : state) {
        std::vector<std::unique_ptr<double[]>> chunks;
        for (int i = 0; i < kPoints; ++i) {
            const int pos = i & (kDataChunkPoints - 1);
            if (pos == 0) chunks.emplace_back(new double[2 * kDataChunkPoints]);
            chunks.back()[2 * pos] = i * kStep;
            chunks.back()[2 * pos + 1] = w[i];
        }
        benchmark::DoNotOptimize(chunks.back()[1]);
        state.PauseTiming();
        chunks.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(FreshMemoryBaseline)->Iterations(3)->Unit(benchmark::kMillisecond);

// The store's own cost without the operating system's first touch of fresh
// pages: a long run at its memory limit, reusing its oldest chunks (warm
// memory) while it stores 10 million more points.
void StoreAtMemoryLimit(benchmark::State& state) {
    const std::vector<double>& w = WaveValues();
    CTrace trace;
    CTran tran;
    CData run(&trace, &tran);
    run.memory_limit = 64ull * kDataChunkPoints * 16; // 64 MiB
    long long i = 0;
    for (; i < 64 * kDataChunkPoints; ++i) run.AddDataPoint(double(i) * kStep, w[i]);
    for (auto _ : state) {
        for (int k = 0; k < kPoints; ++k, ++i)
            run.AddDataPoint(double(i) * kStep, w[std::size_t(i % kPoints)]);
        benchmark::DoNotOptimize(run.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["bytes_per_point"] = BytesPerPoint(run);
}
BENCHMARK(StoreAtMemoryLimit)->Unit(benchmark::kMillisecond);

CData& FullRun(CTrace& trace) {
    static CData run(&trace);
    if (run.GetCount() == 0) {
        const std::vector<double>& w = WaveValues();
        for (int i = 0; i < kPoints; ++i) run.AddDataPoint(i * kStep, w[i]);
    }
    return run;
}

CTrace& BenchTrace() {
    static CTrace trace;
    return trace;
}

void LookupInterpolate(benchmark::State& state) {
    CData& run = FullRun(BenchTrace());
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> at(0.0, (kPoints - 1) * kStep);
    std::vector<double> times(1 << 16);
    for (double& t : times) t = at(gen);
    std::size_t k = 0;
    for (auto _ : state) {
        double y = 0.0;
        run.GetDataPoint(times[k++ & (times.size() - 1)], &y, false);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupInterpolate);

void FillDisplay(benchmark::State& state) {
    CData& run = FullRun(BenchTrace());
    const int width = 2000;
    const double xf = width / (kPoints * kStep);
    for (auto _ : state) {
        run.fast_display.CreateFastDisplay(&BenchTrace(), width);
        run.fast_display.FillFastDisplay(run, xf, 0.0, -200.0, 300.0);
        benchmark::DoNotOptimize(run.fast_display.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["columns"] = run.fast_display.GetCount();
}
BENCHMARK(FillDisplay)->Unit(benchmark::kMillisecond);

// A zoomed-in window: 2000 pixels over 20,000 points, every point read.
void FillDisplayZoomed(benchmark::State& state) {
    CData& run = FullRun(BenchTrace());
    const int width = 2000;
    const double x0 = 5e6 * kStep;
    const double xf = width / (20000 * kStep);
    for (auto _ : state) {
        run.fast_display.CreateFastDisplay(&BenchTrace(), width);
        run.fast_display.FillFastDisplay(run, xf, -x0 * xf, -200.0, 300.0);
        benchmark::DoNotOptimize(run.fast_display.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(FillDisplayZoomed)->Unit(benchmark::kMillisecond);

} // namespace
