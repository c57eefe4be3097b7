// The transient graph window's redraw of a long run: a 2000-pixel-wide window over 10 million
// stored points, its trace's column cache filled from the run and drawn onto the window's
// image; the redraw from a filled cache; and the redraw after new points arrive, which reads
// the new points only.

#include "document/Trace.h"
#include "gui/analysis/TranFastDisplay.h"
#include "platform/gui/Canvas.h"
#include "solver/Data.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kPoints = 10'000'000;
constexpr double kStep = 1e-6;
constexpr int kWidth = 2000;
constexpr int kHeight = 600;
const TRect kLimits{-20000, -20000, 20000, 20000};

// A waveform that never repeats a value, so compression stores every point.
double Wave(long long i) {
    return std::sin(double(i) * 1e-3) + 1e-6 * double(i & 1023);
}

CTrace& BenchTrace() {
    static CTrace trace;
    return trace;
}

CData& FullRun() {
    static CData run(&BenchTrace());
    if (run.GetCount() == 0)
        for (int i = 0; i < kPoints; ++i)
            run.AddDataPoint(i * kStep, Wave(i));
    return run;
}

// The pane's mapping for a screen of `points` points starting at point `first`.
STraceTransform Screen(double first, double points) {
    const double xs = kWidth / (points * kStep);
    return STraceTransform{xs, -first * kStep * xs, -250.0, 300.0};
}

struct SImage {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    SImage() { image.fill(Qt::black); }
};

// The first full drawing of the trace: cache sized, filled from the whole run, drawn.
void FullRedraw(benchmark::State& state) {
    CData& run = FullRun();
    CFastDisplay& fd = run.fast_display;
    SImage out;
    const STraceTransform tf = Screen(0.0, kPoints);
    for (auto _ : state) {
        fd.CreateFastDisplay(&BenchTrace(), kWidth);
        fd.draw_style->line_mode = 1;
        FillFastDisplay(&fd, run, 0, tf, kWidth, false, kLimits);
        kx9::CCanvas canvas(out.image);
        canvas.SetPenColor(0x00FF00);
        DisplayFastDisplay(&canvas, &fd, 0);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["columns"] = fd.GetCount();
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

// A repaint that keeps the scale: the filled cache drawn again.
void RedrawFromCache(benchmark::State& state) {
    CData& run = FullRun();
    CFastDisplay& fd = run.fast_display;
    fd.CreateFastDisplay(&BenchTrace(), kWidth);
    fd.draw_style->line_mode = 1;
    FillFastDisplay(&fd, run, 0, Screen(0.0, kPoints), kWidth, false, kLimits);
    SImage out;
    for (auto _ : state) {
        kx9::CCanvas canvas(out.image);
        canvas.SetPenColor(0x00FF00);
        DisplayFastDisplay(&canvas, &fd, 0);
    }
    state.counters["columns"] = fd.GetCount();
}
BENCHMARK(RedrawFromCache)->Unit(benchmark::kMillisecond);

// Zoomed in: 2000 pixels over 20,000 points, every point read.
void FullRedrawZoomed(benchmark::State& state) {
    CData& run = FullRun();
    CFastDisplay& fd = run.fast_display;
    SImage out;
    const double first = 5e6;
    const STraceTransform tf = Screen(first, 20000);
    for (auto _ : state) {
        fd.CreateFastDisplay(&BenchTrace(), kWidth);
        fd.draw_style->line_mode = 1;
        FillFastDisplay(&fd, run, run.Find(first * kStep) - 1, tf, kWidth, false, kLimits);
        kx9::CCanvas canvas(out.image);
        canvas.SetPenColor(0x00FF00);
        DisplayFastDisplay(&canvas, &fd, 0);
    }
    state.counters["columns"] = fd.GetCount();
}
BENCHMARK(FullRedrawZoomed)->Unit(benchmark::kMillisecond);

// New points arrive on a screen that already shows 10 million: they are read from where the
// last fill stopped, and only the columns they touch are drawn. The screen holds 15 million
// points' time, so the new ones stay inside it.
void RedrawNewPoints(benchmark::State& state) {
    const int n = int(state.range(0));
    CTrace trace;
    CData run(&trace);
    for (int i = 0; i < kPoints; ++i)
        run.AddDataPoint(i * kStep, Wave(i));
    CFastDisplay& fd = run.fast_display;
    fd.CreateFastDisplay(&trace, kWidth);
    fd.draw_style->line_mode = 1;
    const STraceTransform tf = Screen(0.0, 1.5 * kPoints);
    int next = FillFastDisplay(&fd, run, 0, tf, kWidth, false, kLimits);
    SImage out;
    kx9::CCanvas canvas(out.image);
    canvas.SetPenColor(0x00FF00);
    long long i = run.GetCount();
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < n; ++k, ++i)
            run.AddDataPoint(double(i) * kStep, Wave(i));
        state.ResumeTiming();
        const int from = fd.GetCount() - 1;
        next = FillFastDisplay(&fd, run, next, tf, kWidth, false, kLimits);
        const SFastColumn* e = fd.GetColumn(from - 1);
        canvas.MoveTo(e->column, e->leave);
        for (int k = from; k < fd.GetCount(); ++k)
            DisplayFDNextPoint(&canvas, &fd, k, 0);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["columns"] = fd.GetCount();
}
BENCHMARK(RedrawNewPoints)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

} // namespace
