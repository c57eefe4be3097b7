#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/CustomErrorForm.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/GuiTran.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranAdvancedForm.h"
#include "gui/analysis/TranThread.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "models/ElemV.h"
#include "platform/Thread.h"
#include "platform/gui/SyncDispatcher.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/RcSheet.h"
#include "support/gui/RunEnd.h"
#include "values/NumText.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace tran_run_test {
namespace {

constexpr double kTau = 1e-3; // 1 kOhm and 1 uF

// The RC low-pass with V(C1) as its transient trace.
struct SRcDoc : kx9test::SRcSheet {
    CTrace* trace = nullptr;

    SRcDoc(double screen, double step) {
        doc->m_doc->screen = screen;
        doc->m_doc->step = step;
        trace = kx9test::AddTrace(*doc->m_doc->tran->traces, TRACE_V, c->id, "V(C1)");
        doc->m_tranSettings->names = false;
    }

    CData* Run() const { return trace->current_run; }
    // The newest point of the trace, read under the analysis lock.
    bool Last(double& t, double& y) const {
        CTranLock lock(doc->m_doc->tran.get());
        CData* data = Run();
        return data && data->GetCount() > 0 && data->GetDataAt(data->GetCount() - 1, &t, &y, false);
    }
    bool Past(double time) const {
        double t = 0, y = 0;
        return Last(t, y) && t > time;
    }
    // Paused or at the end of a screen: the worker waits for Continue.
    bool Waiting() const { return doc->m_tranThread && !doc->m_tranRunning; }
};

double Exact(double t) {
    return 1.0 - std::exp(-t / kTau);
}

// The event loop runs meanwhile, and with it the workers' synchronous calls. The bound only
// ends a test that would hang; no loaded machine comes near it.
bool WaitUntil(const std::function<bool()>& ready, int ms = 60000) {
    return QTest::qWaitFor(ready, ms);
}

// Takes the worker's synchronous calls out of the event loop: each call the worker makes stays
// queued, the worker waiting beside it, until the test serves it. So the test sees the state
// every call is made in, and the worker takes no step while it is held. Made while no worker
// runs; it puts the dispatcher's wake-up back when it goes.
class CSyncGate {
public:
    CSyncGate() : m_dispatcher(TakeWakeUp(this)) {
        // A wake-up posted before would run a held call behind the test's back.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    ~CSyncGate() {
        Open();
        kx9::SetSyncPoster(m_dispatcher);
    }
    CSyncGate(const CSyncGate&) = delete;
    CSyncGate& operator=(const CSyncGate&) = delete;

    // The worker has queued a call and waits beside it; the bound only ends a test that would
    // hang.
    bool WaitHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_held; });
    }
    // Runs the held call, if any, on this thread and lets the worker go on.
    void Serve() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_held) return;
        }
        kx9::ProcessSyncCalls();
        Release(false);
    }
    // Lets the worker go on for good; a held call that has not run waits for the main thread.
    void Open() {
        Release(true);
        // A call held until now waits in the queue for the event loop.
        if (m_dispatcher) m_dispatcher();
    }

private:
    static std::function<void()> TakeWakeUp(CSyncGate* gate) {
        // The dispatcher is made first: made by the run's start, it would take the wake-up back.
        kx9::InstallSyncDispatcher();
        return kx9::SetSyncPoster([gate] { gate->Hold(); });
    }
    void Hold() {
        std::unique_lock lock(m_mutex);
        if (m_open) {
            // Open, the gate hands the calls to the event loop as the dispatcher would.
            lock.unlock();
            if (m_dispatcher) m_dispatcher();
            return;
        }
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
    }
    void Release(bool open) {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
            m_open = m_open || open;
        }
        m_changed.notify_all();
    }

    std::function<void()> m_dispatcher;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};

class TranRun : public ::testing::Test {
protected:
    kx9test::GraphArea area{800, 600};
    int statusTimer = Preferences.TranUpdateStatusTimer;
    bool autoSave = Preferences.DocAutoSaveOnStart;

    void SetUp() override {
        Preferences.TranUpdateStatusTimer = 100;
        Preferences.DocAutoSaveOnStart = false;
    }
    void TearDown() override {
        GuiShell.save_gui_doc_main = nullptr;
        Preferences.TranUpdateStatusTimer = statusTimer;
        Preferences.DocAutoSaveOnStart = autoSave;
        // Threads that handed themselves over are gone before the next test.
        EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
    }
    static TTranWinForm* Win(const SRcDoc& rc) {
        return dynamic_cast<TTranWinForm*>(rc.doc->m_tranWin.get());
    }
    static QString Progress(const SRcDoc& rc) { return Win(rc)->TranProgressPanel->text(); }
    static QString ProgressHint(const SRcDoc& rc) { return Win(rc)->TranProgressPanel->toolTip(); }
};

TEST_F(TranRun, TheCircuitIsConnectedAsDrawn) {
    SRcDoc rc(1e-3, 1e-5);
    rc.doc->DoDotsVerifyNodes(1, true);
    EXPECT_EQ(rc.v->nodes[0], 0);
    EXPECT_EQ(rc.c->nodes[0], 0);
    EXPECT_GT(rc.v->nodes[1], 0);
    EXPECT_EQ(rc.v->nodes[1], rc.r->nodes[1]);
    EXPECT_GT(rc.r->nodes[0], 0);
    EXPECT_EQ(rc.r->nodes[0], rc.c->nodes[1]);
    EXPECT_NE(rc.r->nodes[0], rc.r->nodes[1]);
}

TEST_F(TranRun, GatesFollowIdleRunningPausingAndPaused) {
    SRcDoc rc(100.0, 1e-5); // a screen that lasts far longer than the test
    CGuiDoc& d = *rc.doc;
    struct SGates {
        bool start, stop, pause, cont, settings, sheets, check;
    };
    auto gates = [&d] {
        return SGates{d.TransientStart(false),    d.TransientStop(false), d.TransientPause(false),
                      d.TransientContinue(false), d.CirSettings(false),   d.CirSheets(false),
                      d.CirCheck(false)};
    };
    auto expect = [&](SGates want, const char* state) {
        const SGates got = gates();
        EXPECT_EQ(got.start, want.start) << state;
        EXPECT_EQ(got.stop, want.stop) << state;
        EXPECT_EQ(got.pause, want.pause) << state;
        EXPECT_EQ(got.cont, want.cont) << state;
        EXPECT_EQ(got.settings, want.settings) << state;
        EXPECT_EQ(got.sheets, want.sheets) << state;
        EXPECT_EQ(got.check, want.check) << state;
    };
    expect({true, false, false, false, true, true, true}, "idle");
    EXPECT_FALSE(d.TransientStop(true));
    EXPECT_FALSE(d.TransientContinue(true));

    ASSERT_TRUE(d.TransientStart(true));
    ASSERT_NE(d.m_tranThread, nullptr);
    EXPECT_TRUE(d.IsTranRunning());
    expect({false, true, true, false, false, false, false}, "running");
    {
        // The worker waits at the analysis lock, so the pause is still pending here.
        CTranLock lock(d.m_doc->tran.get());
        ASSERT_TRUE(d.TransientPause(true));
        EXPECT_TRUE(d.m_pauseEvent->IsSet());
        EXPECT_TRUE(d.m_doc->calc->pause);
        expect({false, true, false, false, false, false, false}, "pausing");
    }
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    EXPECT_FALSE(d.m_pauseEvent->IsSet());
    expect({true, true, false, true, true, true, true}, "paused");

    // With an AC run the transient commands are all refused.
    CFreqThread* const fakeFreq = reinterpret_cast<CFreqThread*>(&rc);
    d.m_freqThread = fakeFreq;
    expect({false, false, false, false, false, false, false}, "AC busy");
    d.m_freqThread = nullptr;

    ASSERT_TRUE(d.TransientContinue(true));
    EXPECT_TRUE(d.IsTranRunning());
    EXPECT_FALSE(d.m_doc->calc->pause);
    expect({false, true, true, false, false, false, false}, "running again");
    ASSERT_TRUE(d.TransientStop(true));
    ASSERT_TRUE(WaitUntil([&] { return !d.m_tranThread; }));
    EXPECT_EQ(d.m_tranThread, nullptr);
    EXPECT_FALSE(d.m_tranRunning);
    expect({true, false, false, false, true, true, true}, "stopped");
}

TEST_F(TranRun, ARunComputesOneScreenThenTheNextAfterContinue) {
    SRcDoc rc(1e-3, 1e-5);
    CGuiDoc& d = *rc.doc;
    d.StartTran(1);
    ASSERT_NE(Win(rc), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    // The screen is done: the worker waits with the points of one screen.
    double t = 0, y = 0;
    ASSERT_TRUE(rc.Last(t, y));
    EXPECT_NEAR(t, 1e-3, 1e-5);
    EXPECT_NEAR(y, Exact(t), 1e-4);
    {
        CTranLock lock(d.m_doc->tran.get());
        CData* data = rc.Run();
        ASSERT_GT(data->GetCount(), 50);
        for (int i = 0; i < data->GetCount(); i++) {
            double ti = 0, yi = 0;
            ASSERT_TRUE(data->GetDataAt(i, &ti, &yi, false));
            EXPECT_NEAR(yi, Exact(ti), 1e-4) << ti;
        }
    }
    EXPECT_EQ(Progress(rc), " t= " + QString::fromStdString(sprintf3(1e-3, 6)));
    EXPECT_EQ(ProgressHint(rc), "Paused");
    EXPECT_DOUBLE_EQ(d.m_tranSettings->scale->start, 0.0);

    ASSERT_TRUE(d.ContinueTran(false));
    EXPECT_EQ(ProgressHint(rc), "Running");
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    // The scale moved on to the second screen, which the worker has computed too.
    EXPECT_NEAR(d.m_tranSettings->scale->start, 1e-3, 1e-12);
    ASSERT_TRUE(rc.Last(t, y));
    EXPECT_NEAR(t, 2e-3, 1e-5);
    EXPECT_NEAR(y, Exact(t), 1e-4);

    // The stop ends the waiting worker without a Continue (a wait that ignored it would
    // never return) and without the next screen.
    ASSERT_TRUE(kx9test::StopTranAndWait(d));
    EXPECT_EQ(ProgressHint(rc), "Stopped");
    EXPECT_EQ(Progress(rc), "");
    // The points stay after the stop.
    ASSERT_TRUE(rc.Last(t, y));
    EXPECT_NEAR(t, 2e-3, 1e-5);
}

// The last step of a screen may end past it; the status line shows the screen's end, which
// is where the drawn curves end.
TEST_F(TranRun, TheStatusLineAtTheScreensEndShowsNoTimePastIt) {
    SRcDoc rc(1e-3, 3e-5); // 1 ms is no whole number of steps
    CGuiDoc& d = *rc.doc;
    d.StartTran(1);
    ASSERT_NE(Win(rc), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    EXPECT_EQ(ProgressHint(rc), "Paused");
    EXPECT_EQ(Progress(rc), " t= " + QString::fromStdString(sprintf3(1e-3, 6)));
    ASSERT_TRUE(d.StopTran(false));
}

TEST_F(TranRun, PauseShowsPausingThenPausedAndContinueRunsOn) {
    constexpr double kScreen = 1e4; // an end the worker never comes near in the test
    SRcDoc rc(kScreen, 1e-5);
    CGuiDoc& d = *rc.doc;
    CSyncGate gate;
    auto serveUntil = [&](const std::function<bool()>& ready) {
        return WaitUntil([&] {
            gate.Serve();
            return ready();
        });
    };
    d.StartTran(1);
    ASSERT_TRUE(serveUntil([&] { return rc.Past(1e-4); }));
    EXPECT_EQ(ProgressHint(rc), "Running");
    EXPECT_TRUE(Progress(rc).startsWith(" t= "));
    {
        CTranLock lock(d.m_doc->tran.get());
        d.PauseTran();
        EXPECT_EQ(Progress(rc), "Pausing...");
        EXPECT_EQ(ProgressHint(rc), "Pausing...");
    }
    // Until the main thread has heard that the worker paused, the run reads as pausing, at
    // every call the worker makes on its way there (the one that reports the pause too): the
    // status line says so and a second Pause is refused.
    while (!rc.Waiting()) {
        ASSERT_TRUE(gate.WaitHeld());
        d.UpdateTranStatus(); // as a refresh of the status line would show it now
        EXPECT_EQ(Progress(rc), "Pausing...");
        EXPECT_EQ(ProgressHint(rc), "Pausing...");
        EXPECT_TRUE(d.m_pauseEvent->IsSet());
        EXPECT_FALSE(d.TransientPause(false));
        gate.Serve();
    }
    EXPECT_EQ(ProgressHint(rc), "Paused");
    EXPECT_FALSE(d.m_pauseEvent->IsSet());
    double t1 = 0, y1 = 0;
    ASSERT_TRUE(rc.Last(t1, y1));
    EXPECT_EQ(Progress(rc), " t= " + QString::fromStdString(sprintf3(d.m_doc->calc->t, 6)));
    // Paused means paused: the worker stays in its wait while the main thread works on, and
    // takes no step meanwhile.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(rc.Waiting());
    double t2 = 0, y2 = 0;
    ASSERT_TRUE(rc.Last(t2, y2));
    EXPECT_EQ(t1, t2);
    EXPECT_DOUBLE_EQ(d.m_tranSettings->scale->start, 0.0);

    ASSERT_TRUE(d.TransientContinue(true));
    ASSERT_TRUE(serveUntil([&] { return rc.Past(t1 + 1e-4); }));
    double t3 = 0, y3 = 0;
    ASSERT_TRUE(rc.Last(t3, y3));
    EXPECT_NEAR(y3, Exact(t3), 1e-4);
    // Held in its next refresh of the status line, the running worker stops at once: not one
    // step more, far before its screen's end.
    d.m_guiTran->SetNextStatusTime(std::numeric_limits<std::int64_t>::min());
    ASSERT_TRUE(gate.WaitHeld());
    EXPECT_TRUE(d.IsTranRunning());
    double held = 0, yHeld = 0;
    ASSERT_TRUE(rc.Last(held, yHeld));
    gate.Open();
    ASSERT_TRUE(kx9test::StopTranAndWait(d));
    EXPECT_EQ(d.m_tranThread, nullptr);
    ASSERT_TRUE(rc.Last(t3, y3));
    EXPECT_EQ(t3, held);
    EXPECT_LT(t3, kScreen);
}

// The worker draws its new points once a clock tick; every point it stored is on the window
// once it has paused and once it has been stopped.
TEST_F(TranRun, EveryStoredPointIsDrawnWhenTheRunPausesAndWhenItIsStopped) {
    constexpr double kScreen = 1e4; // an end the worker never comes near in the test
    SRcDoc rc(kScreen, 1e-5);
    CGuiDoc& d = *rc.doc;
    // Every step stores a point: a charged capacitor's repeated value would move the last one.
    d.m_doc->dc = false;
    const auto drawnToTheEnd = [&] {
        CTranLock lock(d.m_doc->tran.get());
        const CData* data = rc.Run();
        double t = 0, y = 0;
        return data && data->GetCount() > 0 &&
               data->GetDataAt(data->GetCount() - 1, &t, &y, false) && rc.trace->not_drawn == 0 &&
               rc.trace->live_x == t;
    };
    d.StartTran(1);
    ASSERT_NE(Win(rc), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return rc.Past(1e-4); }));
    d.PauseTran();
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    EXPECT_TRUE(drawnToTheEnd());
    double t = 0, y = 0;
    ASSERT_TRUE(rc.Last(t, y));
    ASSERT_TRUE(d.TransientContinue(true));
    ASSERT_TRUE(WaitUntil([&] { return rc.Past(t + 1e-4); }));
    ASSERT_TRUE(kx9test::StopTranAndWait(d));
    EXPECT_TRUE(drawnToTheEnd());
}

// The run time counts the running stretches only: the document's clock is the test's, read
// when the run starts, when the worker honours a pause or finishes a screen, when the run
// continues and when it is stopped.
TEST_F(TranRun, RunTimeAddsTheRunningStretchesOnly) {
    SRcDoc rc(100.0, 1e-5);
    CGuiDoc& d = *rc.doc;
    std::int64_t now = 1000;
    d.m_clockMs = [&now] { return now; };
    d.m_tranRunMs = 7; // left from an earlier run
    d.StartTran(1);
    ASSERT_NE(d.m_tranThread, nullptr);
    EXPECT_EQ(d.m_tranStartMs, 1000);
    EXPECT_EQ(d.m_tranRunMs, 0);

    now = 1040;
    d.PauseTran();
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    EXPECT_EQ(d.m_tranRunMs, 40);
    now = 9000; // paused meanwhile
    ASSERT_TRUE(d.ContinueTran(false));
    EXPECT_EQ(d.m_tranStartMs, 9000);
    EXPECT_EQ(d.m_tranRunMs, 40);
    now = 9025;
    ASSERT_TRUE(kx9test::StopTranAndWait(d));
    EXPECT_EQ(d.m_tranRunMs, 65);

    // A new run starts from nothing; a finished screen ends a stretch as a pause does, and
    // a stop while the worker waits adds nothing.
    d.m_doc->screen = 1e-3;
    now = 20000;
    d.StartTran(0);
    ASSERT_NE(d.m_tranThread, nullptr);
    EXPECT_EQ(d.m_tranStartMs, 20000);
    EXPECT_EQ(d.m_tranRunMs, 0);
    now = 20003;
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    EXPECT_EQ(d.m_tranRunMs, 3);
    now = 20010;
    ASSERT_TRUE(d.ContinueTran(true));
    now = 20012;
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    EXPECT_EQ(d.m_tranRunMs, 5);
    now = 30000;
    ASSERT_TRUE(kx9test::StopTranAndWait(d));
    EXPECT_EQ(d.m_tranRunMs, 5);
}

TEST_F(TranRun, NextScreenFollowsTheSolversTime) {
    struct SCase {
        double start, width, t, next;
    };
    const SCase cases[] = {
        {0, 1e-3, 0.5e-3, 0},     // still inside: the screen stays
        {0, 1e-3, 1e-3, 1e-3},    // at the end: one screen on
        {0, 1e-3, 2.5e-3, 2e-3},  // whole screens until t lies inside
        {0, 1e-3, 0.5005, 0.498}, // over 100 screens ahead: two behind the one holding t
        {0, 1e-3, 2.0, 2.0},      // over 1000 screens ahead: the screen starts at t
        {1e6, 1e-6, 1e6 + 2.5e-3, 1e6 + 2e-3}, // the step is at least 1e-9 of the start
    };
    SRcDoc rc(1e-3, 1e-5);
    CGuiDoc& d = *rc.doc;
    CScale& scale = *d.m_tranSettings->scale;
    CTranThread worker(&d); // never resumed: its main-thread side alone
    for (const SCase& c : cases) {
        scale.start = c.start;
        scale.screen = c.width;
        d.m_doc->calc->t = c.t;
        worker.SyncCreateNextScreen();
        EXPECT_NEAR(scale.start, c.next, std::fabs(c.next) * 1e-12 + 1e-15) << c.t;
        EXPECT_EQ(scale.screen, c.width) << c.t;
        EXPECT_EQ(worker.ScreenStart(), scale.start);
        EXPECT_EQ(worker.ScreenWidth(), std::max(c.width, 1e-9 * c.start));
    }
}

TEST_F(TranRun, StopWhileWaitingAtTheScreenEndIsPromptAndSilent) {
    SRcDoc rc(1e-3, 1e-5);
    CGuiDoc& d = *rc.doc;
    d.StartTran(0);
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    // What the worker posted before its wait is drawn first.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    // An error written while the run is being stopped is never shown.
    d.m_doc->calc->error_text = "late";
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&boxes] {
        if (QApplication::activeModalWidget()) {
            boxes++;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(1);
    // Prompt: no Continue is needed (a wait that ignored the stop would never return), and
    // the next screen is never computed.
    ASSERT_TRUE(kx9test::StopTranAndWait(d));
    // The worker is gone: a box it asked for would open while the posted calls are handled.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(d.m_tranThread, nullptr);
    double t = 0, y = 0;
    ASSERT_TRUE(rc.Last(t, y));
    EXPECT_NEAR(t, 1e-3, 1e-5);
}

TEST_F(TranRun, AThousandStartsAndStopsNeverHang) {
    SRcDoc rc(1e-3, 1e-5);
    CGuiDoc& d = *rc.doc;
    for (int i = 0; i < 1000; i++) {
        d.StartTran(-1);
        ASSERT_NE(d.m_tranThread, nullptr) << i;
        // Stops land before the first step, during steps, at the screen end and inside the
        // worker's synchronous calls.
        if (i % 4 == 1) QCoreApplication::processEvents();
        if (i % 4 == 2) d.UpdateTranStatus();
        if (i % 16 == 3) WaitUntil([&] { return rc.Waiting(); }, 2000);
        ASSERT_TRUE(kx9test::StopTranAndWait(d, i % 2 == 0)) << i;
        ASSERT_EQ(d.m_tranThread, nullptr) << i;
    }
    EXPECT_FALSE(d.m_tranRunning);
}

TEST_F(TranRun, StopsDuringStatusRefreshesOfAnOpenWindowNeverHang) {
    SRcDoc rc(100.0, 1e-5);
    CGuiDoc& d = *rc.doc;
    Preferences.TranUpdateStatusTimer = 100;
    d.OpenTran(true);
    for (int i = 0; i < 1000; i++) {
        d.StartTran(0);
        // The status refresh is due at once: the worker's first synchronous call races the
        // stop.
        d.m_guiTran->SetNextStatusTime(0);
        for (int k = 0; k < i % 3; k++) {
            d.UpdateTranStatus();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(kx9test::StopTranAndWait(d)) << i;
    }
    EXPECT_EQ(ProgressHint(rc), "Stopped");
}

TEST_F(TranRun, ThreeDocumentsRunAtOnce) {
    std::vector<std::unique_ptr<SRcDoc>> docs;
    for (int i = 0; i < 3; i++)
        docs.push_back(std::make_unique<SRcDoc>(1e-3 * (i + 1), 1e-5));
    for (auto& rc : docs)
        rc->doc->StartTran(1);
    for (auto& rc : docs)
        EXPECT_TRUE(rc->doc->IsTranRunning());
    for (int i = 0; i < 3; i++) {
        SRcDoc& rc = *docs[std::size_t(i)];
        ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); })) << i;
        double t = 0, y = 0;
        ASSERT_TRUE(rc.Last(t, y));
        EXPECT_NEAR(t, 1e-3 * (i + 1), 1e-5) << i;
        EXPECT_NEAR(y, Exact(t), 1e-4) << i;
    }
    for (auto& rc : docs)
        ASSERT_TRUE(rc->doc->ContinueTran(true));
    for (auto& rc : docs)
        ASSERT_TRUE(WaitUntil([&] { return rc->Waiting(); }));
    for (int i = 0; i < 3; i++) {
        double t = 0, y = 0;
        ASSERT_TRUE(docs[std::size_t(i)]->Last(t, y));
        EXPECT_NEAR(t, 2e-3 * (i + 1), 1e-5) << i;
        EXPECT_NEAR(y, Exact(t), 1e-4) << i;
    }
    // A document deleted with its run still waiting stops the run first.
    docs[1].reset();
    for (auto& rc : docs) {
        if (rc) {
            EXPECT_TRUE(rc->doc->StopTran(false));
        }
    }
}

TEST_F(TranRun, EditingWhilePausedChecksTheSchematicAtContinue) {
    SRcDoc rc(100.0, 1e-5);
    CGuiDoc& d = *rc.doc;
    d.StartTran(0);
    ASSERT_TRUE(WaitUntil([&] { return rc.Past(1e-4); }));
    {
        CTranLock lock(d.m_doc->tran.get());
        d.PauseTran();
    }
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    // Editing commands are open while paused.
    EXPECT_TRUE(d.CirCheck(false));
    EXPECT_TRUE(d.GuiInsertSheet(false));
    // A finding that only a new check replaces.
    d.AddMessage("marker");
    ASSERT_TRUE(d.ContinueTran(true));
    EXPECT_EQ(d.GetMessagesCount(), 1); // nothing was edited: no check
    ASSERT_TRUE(WaitUntil([&] { return rc.Past(2e-4); }));
    {
        CTranLock lock(d.m_doc->tran.get());
        d.PauseTran();
    }
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    // A resistor added while paused, with the command bit every edit sets.
    CElement* e = rc.Place("R_R", {60, 0}, &rc.r);
    rc.Connect(e->GetPctPinPoint(0), TPoint{40, 0});
    d.SetTranContMode(CalcCommand::kEdited);
    ASSERT_TRUE(d.ContinueTran(true));
    for (int i = 0; i < d.GetMessagesCount(); i++)
        EXPECT_NE(d.GetMessageW(i)->text, "marker");
    // The continued run rebuilt its circuit and goes on.
    double t0 = 0, y0 = 0;
    ASSERT_TRUE(rc.Last(t0, y0));
    EXPECT_GE(t0, 2e-4); // the points before the pause stay
    ASSERT_TRUE(WaitUntil([&] { return rc.Past(t0 + 1e-4); }));
    // The added resistor got its nets from that check. Read only now: the worker renumbers
    // the nets when it rebuilds the circuit, and a point it added after that, seen under the
    // analysis lock, says the rebuild is done (a renumbering keeps an unnumbered net at 0).
    EXPECT_GT(rc.r->nodes[1], 0);
    EXPECT_TRUE(d.StopTran(false));
}

TEST_F(TranRun, CloseQuestions) {
    SRcDoc rc(100.0, 1e-5);
    CGuiDoc& d = *rc.doc;
    int saves = 0;
    bool saveAnswer = true;
    GuiShell.save_gui_doc_main = [&](CGuiDoc* doc, bool) {
        EXPECT_EQ(doc, &d);
        saves++;
        return saveAnswer;
    };
    // Unmodified, with a paused run: the run is told to stop, no question.
    d.StartTran(0);
    {
        CTranLock lock(d.m_doc->tran.get());
        d.PauseTran();
    }
    ASSERT_TRUE(WaitUntil([&] { return rc.Waiting(); }));
    d.m_modified = false;
    EXPECT_TRUE(d.GuiDocMainCloseQuery());
    EXPECT_TRUE(d.m_tranStopping);
    ASSERT_TRUE(WaitUntil([&] { return !d.m_tranThread; }));
    EXPECT_EQ(d.m_tranThread, nullptr);

    // An AC run refuses the close.
    d.m_freqThread = reinterpret_cast<CFreqThread*>(&rc);
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    EXPECT_FALSE(d.GuiDocMainCloseQuery());
    d.m_freqThread = nullptr;
    EXPECT_EQ(title, "Close");
    EXPECT_EQ(text, "Cannot close: simulation is running");

    // Modified: Yes saves (and answers how the save went), No closes, Cancel stays.
    d.m_modified = true;
    const QString question = QString::fromStdString("Do you want to save the changes you made to " +
                                                    d.m_doc->doc_name + " ?");
    struct SAnswer {
        QMessageBox::StandardButton button;
        bool saved, result;
    };
    for (const SAnswer a :
         {SAnswer{QMessageBox::Cancel, false, false}, SAnswer{QMessageBox::No, false, true},
          SAnswer{QMessageBox::Yes, true, true}}) {
        title.clear();
        text.clear();
        saves = 0;
        kx9test::CloseNextMessageBox(&title, &text, a.button);
        EXPECT_EQ(d.GuiDocMainCloseQuery(), a.result) << a.button;
        EXPECT_EQ(title, "KX9");
        EXPECT_EQ(text, question);
        EXPECT_EQ(saves, a.saved ? 1 : 0);
    }
    saveAnswer = false; // a save that fails keeps the window open
    kx9test::CloseNextMessageBox(&title, &text, QMessageBox::Yes);
    EXPECT_FALSE(d.GuiDocMainCloseQuery());
}

TEST_F(TranRun, AFailedRunShowsItsErrorAndHandsItselfOver) {
    SRcDoc rc(1e-3, -1.0); // a negative step fails at the first stage
    CGuiDoc& d = *rc.doc;
    QString title, text;
    // While the box is up the worker waits for it: the run cannot be stopped or restarted
    // from inside it.
    bool refusedInside = false;
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        refusedInside = d.m_tranThread && !d.TransientStop(false) && !d.StopTran(false) &&
                        !d.TransientStart(false) && !d.GuiDocMainCloseQuery();
        title = box->windowTitle();
        text = box->text();
        timer->stop();
        timer->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
    d.StartTran(1);
    ASSERT_TRUE(WaitUntil([&] { return d.m_tranThread == nullptr; }));
    EXPECT_TRUE(refusedInside);
    EXPECT_EQ(title, "Transient error");
    EXPECT_EQ(text, "Transient error:\nt=0\nThe time step must be a positive number");
    EXPECT_FALSE(d.m_tranRunning);
    EXPECT_FALSE(d.StopTran(false));
    EXPECT_EQ(ProgressHint(rc), "Stopped");
    EXPECT_TRUE(d.TransientStart(false));
    ASSERT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));

    // The time of the failure is written with six significant digits.
    CCalc& calc = *d.m_doc->calc;
    calc.t = 0.00123456789;
    calc.error_text = "No solution";
    calc.sim_stop();
    EXPECT_EQ(calc.GetError(), "Transient error:\nt=1.23457e-3\nNo solution");
}

// The next modal dialog of type T, once it is shown, gets f and is closed by it.
template <class T>
void OnNextDialog(std::function<void(T*)> f) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        f(dialog);
    });
    timer->start();
}

TEST_F(TranRun, ASwitchingFailureShowsTheCustomDialogWithItsAdvancedSettingsButton) {
    SRcDoc rc(1e-3, 1e-5);
    CGuiDoc& d = *rc.doc;
    auto form = std::make_unique<TCustomErrorForm>();
    CustomErrorForm = form.get();
    CTranThread worker(&d);
    CCalc& calc = *d.m_doc->calc;

    for (const bool advanced : {true, false}) {
        calc.error_kind = 1;
        calc.error_text = "Transient error:\nt=0.001\nNo solution";
        QString caption, memo;
        bool buttonShown = false;
        QString page;
        OnNextDialog<TCustomErrorForm>([&, advanced](TCustomErrorForm* f) {
            caption = f->windowTitle();
            memo = f->CustomErrorMemo->toPlainText();
            buttonShown = f->AdvancedSettingsBtn->isVisible();
            if (advanced) {
                OnNextDialog<TTranAdvancedForm>([&](TTranAdvancedForm* a) {
                    page = a->PageControl->currentWidget()->objectName();
                    if (a->PageControl->currentWidget() == a->TransientTabSheet)
                        page = "TransientTabSheet";
                    a->reject();
                });
                f->AdvancedSettingsBtn->click();
            } else {
                f->OkBtn->click();
            }
        });
        worker.SyncShowErr();
        EXPECT_EQ(caption, "Transient error");
        EXPECT_EQ(memo, "Transient error:\nt=0.001\nNo solution\n\nCheck and modify schematic to "
                        "resolve switching\nOR\nselect 'Ignore No solution error' in Advanced "
                        "settings.");
        EXPECT_TRUE(buttonShown);
        EXPECT_EQ(page, advanced ? "TransientTabSheet" : "");
        EXPECT_FALSE(form->AdvancedSettingsBtn->isVisible());
        EXPECT_EQ(calc.error_kind, 0);
    }

    // Any other error: the plain box.
    calc.error_kind = 0;
    calc.error_text = "Transient error:\nt=0\nbad";
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    worker.SyncShowErr();
    EXPECT_EQ(title, "Transient error");
    EXPECT_EQ(text, "Transient error:\nt=0\nbad");
    CustomErrorForm = nullptr;
}

TEST(CustomErrorForm, LayoutAsItsCallersFindIt) {
    TCustomErrorForm form;
    EXPECT_EQ(form.windowTitle(), "KX9");
    EXPECT_EQ(form.size(), QSize(404, 195));
    EXPECT_EQ(form.OkBtn->text(), "OK");
    EXPECT_TRUE(form.OkBtn->isDefault());
    EXPECT_EQ(form.AdvancedSettingsBtn->text(), "Advanced settings...");
    EXPECT_TRUE(form.AdvancedSettingsBtn->isHidden());
    EXPECT_TRUE(form.DoNotShowCheckBox->isHidden());
    EXPECT_EQ(form.CustomErrorMemo->geometry(), QRect(72, 8, 328, 129));
}

} // namespace
} // namespace tran_run_test
