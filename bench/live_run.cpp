// The cost of live drawing, timed from the worker's start to the end of its screen: the stored buck
// converter's transient screen run by the transient worker with the document's transient window
// open (offscreen), its traces drawn onto the window's image after every step, against the same run
// without a window. The main thread meanwhile serves the worker's synchronous calls and the
// window's repaints, as the program does. The run is prepared as the document's start prepares it;
// the document has no schematic, so its circuit is read without the GUI state and the schematic
// check (which numbers the nodes from the sheets) is left out: the stored node numbers are used.
// The screen ends when the worker waits for Continue, after the main thread drew the screen's
// end. Beside the wall time, cpu_ms and main_cpu_ms give the CPU time of the process and of the
// main thread over the same stretch, which leaves out the time other programs took the CPU.

#include "document/Cmps.h"
#include "document/Convert.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranThread.h"
#include "gui/analysis/WinSettings.h"
#include "gui/document/GuiDoc.h"
#include "gui/analysis/GuiTran.h"
#include "platform/Clock.h"
#include "platform/gui/SyncDispatcher.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_live_run";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The event loop's work until ready answers true, where only the events handled change it:
// the main thread sleeps until an event comes, as the program's event loop does (waking it
// at fixed times would count the waking as the run's).
template <class F>
void ServeUntil(F ready) {
    while (!ready())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// CPU seconds of the whole process and of the calling thread so far.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One screen of the stored buck converter on the transient worker; the points stored, and in
// seconds the run's time from the worker's start to the end of its screen, the CPU time of the
// process and of the main thread meanwhile.
long RunScreen(bool window, double& seconds, double& cpu, double& mainCpu) {
    App();
    QMdiArea area;
    area.resize(1200, 700);
    area.show();
    GuiShell.make_graph_window = [&area](CGuiDoc* d, bool transient) {
        return MakeGraphWindow(&area, d, transient);
    };
    auto doc = std::make_unique<CGuiDoc>();
    // The stored document has no schematic, which the GUI reader asks for: its circuit,
    // traces and settings are read into the document's core as the document reader does.
    CXMLNode root("KX9");
    bool converted = false;
    CXMLNode* body = nullptr;
    if (root.ReadFromFile(KX9_SOURCE_DIR "/bench/data/Buck.kx9") && ConvertToVer3(&root, converted))
        body = root.GetNode("Doc", 0);
    if (!body) std::abort();
    body->write = false;
    if (!doc->m_doc->SerializeDoc(body, false, false)) std::abort();
    doc->m_doc->cmps->CalculateFormulas();
    doc->UpdateAllTraces();
    if (window) {
        doc->OpenTran(true);
        doc->m_tranWin->Form()->resize(1000, 500);
        QApplication::processEvents();
    }
    kx9::InstallSyncDispatcher();
    CCalc* calc = doc->m_doc->calc.get();
    CTran* tran = doc->m_doc->tran.get();
    calc->sim_start();
    doc->m_tranSettings->scale->SetTranTime(calc->tran_start, calc->tran_screen);
    doc->m_guiTran->CreateRun();
    {
        CTranLock lock(tran);
        tran->traces->CreateRunData(true);
    }
    doc->m_guiTran->DrawTran(true);
    auto* worker = new CTranThread(doc.get());
    doc->m_tranThread = worker;
    doc->m_tranRunning = true;
    doc->m_guiTran->SetNextStatusTime(kx9::ClockMs());
    // The window's first showing (its frame, tool bars and the readied plot) belongs to its
    // opening, not to the run: the window is on the screen when the run starts.
    QApplication::processEvents();
    area.repaint();
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = ProcessCpuSeconds();
    const double main0 = ThreadCpuSeconds();
    if (!worker->Resume()) std::abort();
    // The screen ends when the worker waits for Continue, once the main thread has drawn the
    // screen's end (the worker tells that by itself, so the main thread looks at short
    // intervals meanwhile).
    ServeUntil([&] { return !doc->m_tranThread || !doc->m_tranRunning; });
    while (doc->m_tranThread && !worker->WaitingForContinue()) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = ProcessCpuSeconds() - cpu0;
    mainCpu = ThreadCpuSeconds() - main0;
    long points = 0;
    {
        CTranLock lock(tran);
        for (int i = 0; i < tran->traces->Count(); ++i)
            if (CData* d = tran->traces->GetAt(i)->current_run) points += d->GetCount();
    }
    doc->StopTran(true);
    doc.reset();
    GuiShell.make_graph_window = nullptr;
    return points;
}

void Run(benchmark::State& state, bool window) {
    long points = 0;
    double cpu = 0, mainCpu = 0;
    for (auto _ : state) {
        double seconds = 0, runCpu = 0, runMainCpu = 0;
        points = RunScreen(window, seconds, runCpu, runMainCpu);
        state.SetIterationTime(seconds);
        cpu += runCpu;
        mainCpu += runMainCpu;
    }
    state.counters["points"] = double(points);
    state.counters["cpu_ms"] = 1e3 * cpu / double(state.iterations());
    state.counters["main_cpu_ms"] = 1e3 * mainCpu / double(state.iterations());
}

void BuckWithoutWindow(benchmark::State& state) {
    Run(state, false);
}

void BuckWithWindow(benchmark::State& state) {
    Run(state, true);
}

} // namespace

BENCHMARK(BuckWithoutWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BuckWithWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
