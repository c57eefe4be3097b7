#include "blocks/ElemAC.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqThread.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/Scale.h"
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
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TempFolder.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/HeldRun.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/RcSheet.h"
#include "support/gui/RunEnd.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace freq_run_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRC = 1e-3; // 1 kOhm and 1 uF

// The RC low-pass, its source V1 the AC source and V(C1) the AC trace.
struct SAcDoc : kx9test::SRcSheet {
    CTrace* trace = nullptr;

    SAcDoc() {
        CDoc& d = *doc->m_doc;
        d.ac_source = v->id;
        Sweep(10.0, 1000.0, 3, 0);
        trace = kx9test::AddTrace(*d.freq->traces, TRACE_V, c->id, "V(C1)");
        doc->m_freqSettings->names = false;
    }
    void Sweep(double from, double to, int points, int scale) {
        CDoc& d = *doc->m_doc;
        d.ac_from = from;
        d.ac_to = to;
        d.ac_points = points;
        d.ac_scale = scale;
    }
    // The stored frequencies and magnitudes of the trace, read under the analysis lock.
    std::vector<std::pair<double, double>> Points() const {
        CTranLock lock(doc->m_doc->freq.get());
        std::vector<std::pair<double, double>> out;
        const CData* data = trace->current_run;
        for (int i = 0; data && i < data->GetCount(); ++i) {
            double f = 0, a = 0, b = 0;
            data->GetFreqDataAt(i, &f, &a, &b);
            out.emplace_back(f, a);
        }
        return out;
    }
    TFreqWinForm* Window() const { return dynamic_cast<TFreqWinForm*>(doc->m_freqWin.get()); }
};

double Magnitude(double f) {
    const double w = 2 * kPi * f * kRC;
    return 1 / std::sqrt(1 + w * w);
}

// The event loop runs meanwhile, and with it the worker's synchronous calls. The bound only
// ends a test that would hang; no loaded machine comes near it.
bool WaitUntil(const std::function<bool()>& ready, int ms = 60000) {
    return QTest::qWaitFor(ready, ms);
}

class FreqRun : public ::testing::Test {
protected:
    kx9test::GraphArea area{800, 600};
    int statusTimer = Preferences.TranUpdateStatusTimer;
    SAcDoc ac;
    QString title, text;
    std::vector<QPointer<QTimer>> boxTimers;

    // The next message box is answered with OK and its title and text kept.
    void ExpectBox() {
        title.clear();
        text.clear();
        boxTimers.emplace_back(kx9test::CloseNextMessageBox(&title, &text));
    }

    void SetUp() override { Preferences.TranUpdateStatusTimer = 100; }
    void TearDown() override {
        // A box that never came must not be answered into a later test's strings.
        for (const QPointer<QTimer>& t : boxTimers)
            delete t.data();
        ac.doc.reset();
        Preferences.TranUpdateStatusTimer = statusTimer;
        WaitUntil([] { return kx9::CThread::Alive() == 0; });
    }
    // Starts the sweep and waits until the worker has handed itself over and ended.
    bool RunToEnd() {
        if (!ac.doc->ACStart(true)) return false;
        return WaitUntil([this] { return !ac.doc->m_freqThread && kx9::CThread::Alive() == 0; });
    }
};

TEST_F(FreqRun, SweepsStoreThePointsAtTheirFrequencies) {
    struct Case {
        double from, to;
        int points, scale;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {10.0, 1000.0, 3, 0, {10.0, 100.0, 1000.0}},
        {0.0, 1.0, 3, 1, {0.0, 0.5, 1.0}},
        {200.0, 200.0, 1, 0, {200.0}},
    };
    const std::int32_t model = ac.v->model;
    for (const Case& k : cases) {
        ac.Sweep(k.from, k.to, k.points, k.scale);
        ASSERT_TRUE(RunToEnd());
        const auto points = ac.Points();
        ASSERT_EQ(points.size(), k.expected.size()) << k.from;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].first, k.expected[i], 1e-9 * k.expected[i]) << i;
            EXPECT_NEAR(points[i].second, Magnitude(k.expected[i]), 1e-9) << i;
        }
        EXPECT_EQ(ac.v->model, model);
        EXPECT_EQ(ac.doc->m_freqProgress.load(), 0);
        TFreqWinForm* win = ac.Window();
        ASSERT_NE(win, nullptr);
        EXPECT_TRUE(win->FreqStatusPanel->text() == " ");
    }
    EXPECT_TRUE(title.isEmpty());
}

TEST_F(FreqRun, TheStatusShowsTheRunAndTheGatesFollowIt) {
    const std::int32_t model = ac.v->model;
    EXPECT_TRUE(ac.doc->ACStart(false));
    EXPECT_FALSE(ac.doc->ACStop(false));
    ac.Sweep(1.0, 1e6, 2000000, 0);
    ASSERT_TRUE(ac.doc->ACStart(true));
    TFreqWinForm* win = ac.Window();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->FreqStatusPanel->text(), " Calculating AC response...");
    EXPECT_FALSE(ac.doc->ACStart(false));
    EXPECT_TRUE(ac.doc->ACStop(false));
    EXPECT_FALSE(ac.doc->TransientStart(false));
    // Progress reaches the window while the sweep runs.
    EXPECT_TRUE(WaitUntil([&] { return win->FreqProgressBar->value() > 0; }));

    // Stopped in the middle (long before the sweep's end, as the points kept show), silently,
    // the source's model given back.
    ASSERT_TRUE(kx9test::StopFreqAndWait(*ac.doc));
    EXPECT_EQ(ac.doc->m_freqThread, nullptr);
    EXPECT_EQ(ac.v->model, model);
    EXPECT_TRUE(win->FreqStatusPanel->text() == " ");
    const std::size_t kept = ac.Points().size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 2000000u);
    EXPECT_TRUE(ac.doc->ACStart(false));
    EXPECT_FALSE(ac.doc->ACStop(false));
}

TEST_F(FreqRun, ManyStopsAtAnyMomentNeverHangAndAlwaysGiveTheModelBack) {
    const std::int32_t model = ac.v->model;
    ac.Sweep(1.0, 1e6, 100000, 0);
    Preferences.TranUpdateStatusTimer = 100;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(ac.doc->ACStart(true)) << i;
        // Now at once, now after the worker has made a few calls into the main thread.
        if (i % 4 == 1) QApplication::processEvents();
        if (i % 4 == 2) {
            ASSERT_TRUE(WaitUntil([this] {
                return ac.doc->m_freqProgress.load() > 0 || !ac.doc->m_freqThread;
            })) << i;
        }
        ASSERT_TRUE(kx9test::StopFreqAndWait(*ac.doc)) << i;
        ASSERT_EQ(ac.doc->m_freqThread, nullptr);
        ASSERT_EQ(ac.v->model, model) << i;
    }
    EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
}

TEST_F(FreqRun, NoPointsComputeNothingAndShowNoMessage) {
    ExpectBox();
    ac.Sweep(10.0, 1000.0, 0, 0);
    ASSERT_TRUE(RunToEnd());
    // The worker has ended: whatever it asked of the main thread is posted by now.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_TRUE(ac.Points().empty());
    EXPECT_TRUE(title.isEmpty()) << text.toStdString();
}

TEST_F(FreqRun, ErrorsAreShownUnderTheirTitle) {
    const std::int32_t model = ac.v->model;
    // A logarithmic sweep from 0 fails before the source is touched.
    ExpectBox();
    ac.Sweep(0.0, 1000.0, 3, 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(title, "AC error");
    EXPECT_EQ(text, "AC error:\nFrom <= 0");
    EXPECT_EQ(ac.v->model, model);

    // A capacitor of NaN farads beside the output: no valid solution at any frequency, the
    // first named and the others counted.
    CCmp* c2 = nullptr;
    CElement* e = ac.Place("C_C", {60, 0}, &c2);
    static_cast<CElemC*>(c2)->m_c.SetVal(std::numeric_limits<double>::quiet_NaN());
    ac.Connect(e->GetPctPinPoint(1), ac.ec->GetPctPinPoint(1));
    ac.Ground(e->GetPctPinPoint(0));
    ac.Arrange();
    ExpectBox();
    ac.Sweep(10.0, 1000.0, 3, 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(title, "AC error");
    EXPECT_EQ(text, "AC error:\nf = 10\nInfinite or invalid solution\n2 more points failed");
    EXPECT_EQ(ac.v->model, model);
    EXPECT_TRUE(ac.Points().empty());
}

TEST_F(FreqRun, APoleAtOneFrequencyLeavesItsPointOutAndIsShownOnce) {
    // F1 = 1 / s on C1's voltage into R2 has no gain at 0 Hz: the sweep over 0, 0.5 and 1 Hz
    // stores V(C1) at 0.5 and 1 Hz and names the pole in one box.
    CCmp* f1 = nullptr;
    CElement* ef = ac.Place("F_S", {60, 0}, &f1);
    auto* block = static_cast<CElemAC*>(f1);
    block->model = MODEL_POLY1;
    block->m_a[0].SetVal(0.0);
    block->m_a[1].SetVal(1.0);
    CCmp* r2 = nullptr;
    CElement* er2 = ac.Place("R_R", {100, 0}, &r2);
    static_cast<CElemR*>(r2)->m_r.SetVal(1000.0);
    ac.Connect(ef->GetPctPinPoint(0), ac.ec->GetPctPinPoint(1));
    ac.Connect(ef->GetPctPinPoint(1), er2->GetPctPinPoint(1));
    ac.Ground(er2->GetPctPinPoint(0));
    ac.Arrange();
    // Every box is counted and answered; the worker waits for each, so all have come and
    // gone once it has ended.
    int boxes = 0;
    auto* timer = new QTimer(qApp);
    boxTimers.emplace_back(timer);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        ++boxes;
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
    ac.Sweep(0.0, 1.0, 3, 1);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(title, "AC error");
    EXPECT_EQ(text.toStdString(),
              "AC error:\nf = 0\n" + f1->GetFullName() + " : zero denominator\n");
    const auto points = ac.Points();
    ASSERT_EQ(points.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const double f = 0.5 * double(i + 1);
        EXPECT_NEAR(points[i].first, f, 1e-12) << i;
        EXPECT_NEAR(points[i].second, Magnitude(f), 1e-9) << i;
    }
    EXPECT_FALSE(ac.doc->IsFreqRunning());
}

// While the error box is up the worker waits for it: the sweep cannot be stopped from inside
// the box (the wait would never end), and ends by itself once the box is closed.
TEST_F(FreqRun, TheErrorBoxCannotStopItsOwnSweep) {
    CGuiDoc& d = *ac.doc;
    bool refusedInside = false;
    bool stillThere = false;
    auto* timer = new QTimer(qApp);
    boxTimers.emplace_back(timer);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        refusedInside = d.m_freqThread && !d.ACStop(false);
        d.StopFreq();
        stillThere = d.m_freqThread != nullptr;
        title = box->windowTitle();
        timer->stop();
        timer->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
    ac.Sweep(0.0, 1000.0, 3, 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(title, "AC error");
    EXPECT_TRUE(refusedInside);
    EXPECT_TRUE(stillThere);
    EXPECT_FALSE(d.IsFreqRunning());
}

TEST_F(FreqRun, TheFrequencyAxisFollowsTheSweep) {
    struct Case {
        double from, to;
        int points, scale;
        bool log;
        double left, right;
    };
    const std::vector<Case> cases = {
        {1000.0, 5000.0, 1, 0, true, 100.0, 10000.0}, {1000.0, 5000.0, 1, 1, false, 0.0, 2000.0},
        {10.0, 1000.0, 3, 0, true, 10.0, 1000.0},     {500.0, 500.0, 3, 1, false, 500.0, 501.0},
        {700.0, 500.0, 3, 1, false, 700.0, 701.0},
    };
    ExpectBox(); // the last case fails: "To < From"
    for (const Case& k : cases) {
        ac.Sweep(k.from, k.to, k.points, k.scale);
        ASSERT_TRUE(RunToEnd());
        const CScale& s = *ac.doc->m_freqSettings->scale;
        EXPECT_EQ(s.hlog, k.log) << k.from << " " << k.points;
        EXPECT_DOUBLE_EQ(s.left, k.left) << k.from << " " << k.points;
        EXPECT_DOUBLE_EQ(s.right, k.right) << k.from << " " << k.points;
    }
    EXPECT_EQ(text, "AC error:\nTo < From");
}

TEST_F(FreqRun, StartFreqCanCloseTheWindowAndClosingItDuringARunIsSafe) {
    ac.doc->StartFreq(true);
    EXPECT_EQ(ac.Window(), nullptr);
    ASSERT_TRUE(WaitUntil([this] { return !ac.doc->m_freqThread; }));
    EXPECT_EQ(ac.Points().size(), 3u);

    ac.Sweep(1.0, 1e6, 200000, 0);
    ASSERT_TRUE(ac.doc->ACStart(true));
    ASSERT_TRUE(WaitUntil([this] { return ac.Points().size() > 10; }));
    ac.doc->OpenFreq(false); // the worker goes on without its window
    ASSERT_TRUE(WaitUntil([this] { return !ac.doc->m_freqThread; }, 60000));
    EXPECT_EQ(ac.Points().size(), 200000u);
}

// The RC low-pass whose AC worker a test holds inside every point until it lets it go.
class FreqStop : public kx9test::TempFolderTest {
protected:
    kx9test::GraphArea area{800, 600};
    std::unique_ptr<kx9test::CHeldRun> held;
    std::unique_ptr<SAcDoc> ac;

    void SetUp() override {
        TempFolderTest::SetUp();
        held = std::make_unique<kx9test::CHeldRun>(dir_.string());
        ac = std::make_unique<SAcDoc>();
        ac->doc->m_freqPointHook = held->Hook();
    }
    void TearDown() override {
        const bool timedOut = held->TimedOut();
        held.reset();
        ac.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
        // The watchdog let the worker go: the code under test had waited for it.
        EXPECT_FALSE(timedOut);
        TempFolderTest::TearDown();
    }
};

TEST_F(FreqStop, StopAnswersAtOnceWhileAPointHoldsTheWorkerAndEndsTheSweepWhenItReturns) {
    CGuiDoc& d = *ac->doc;
    const std::int32_t model = ac->v->model;
    ASSERT_TRUE(d.ACStart(true));
    ASSERT_TRUE(QTest::qWaitFor([this] { return held->Held(); }, 60000));

    ASSERT_TRUE(d.ACStop(true));
    EXPECT_TRUE(d.m_doc->calc->terminate);
    // Stopping: the worker may still read the circuit, so the sweep counts as running.
    EXPECT_NE(d.m_freqThread, nullptr);
    EXPECT_TRUE(d.m_freqStopping);
    EXPECT_TRUE(d.IsFreqRunning());
    TFreqWinForm* win = ac->Window();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->FreqStatusPanel->text(), " Stopping...");
    for (const bool allowed :
         {d.ACStart(false), d.ACStop(false), d.TransientStart(false), d.CirCheck(false)})
        EXPECT_FALSE(allowed);
    // The window goes on answering; the worker stays where it is.
    QApplication::processEvents();
    EXPECT_TRUE(d.m_freqStopping);

    held->Release();
    ASSERT_TRUE(QTest::qWaitFor([&d] { return d.m_freqThread == nullptr; }, 60000));
    EXPECT_FALSE(d.m_freqStopping);
    EXPECT_FALSE(d.IsFreqRunning());
    EXPECT_TRUE(win->FreqStatusPanel->text() == " ");
    EXPECT_EQ(ac->v->model, model);
    // The point in hand when the stop came is kept, and none after it.
    const auto points = ac->Points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].first, 10.0, 1e-9);
    EXPECT_NEAR(points[0].second, Magnitude(10.0), 1e-9);
    EXPECT_TRUE(d.ACStart(false));
    EXPECT_TRUE(d.TransientStart(false));
}

} // namespace
} // namespace freq_run_test
