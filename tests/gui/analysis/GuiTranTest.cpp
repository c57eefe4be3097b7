#include "gui/analysis/GuiTran.h"

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Clock.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gui_tran_test {
namespace {

constexpr TColor kTrace = 0x3070F0; // no other part of the plot has it

TColor At(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// Pixels of colour c in the columns [x0, x1) of the image's middle half (where the tests'
// traces lie, below the legend), read under the window's canvas lock.
int CountColumns(TTranWinForm* win, TColor c, int x0, int x1) {
    std::lock_guard hold(win->CanvasLock());
    const QImage& img = win->PlotImage();
    int n = 0;
    for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
            n += At(img, x, y) == c;
    return n;
}

// The parts of a widget that its paint events showed again, from when it is made or cleared.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    void Clear() { m_region = QRegion(); }
    bool Shows(const QRect& r) const { return m_region.intersected(r) == QRegion(r); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) m_region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }

private:
    QRegion m_region;
};

class GuiTranTest : public ::testing::Test {
protected:
    kx9test::GraphArea area{900, 700};
    std::unique_ptr<CGuiDoc> doc = std::make_unique<CGuiDoc>();
    int timer = Preferences.TranUpdateStatusTimer;

    void SetUp() override { doc->m_tranSettings->names = false; }
    void TearDown() override {
        doc.reset();
        Preferences.TranUpdateStatusTimer = timer;
    }
    CTran& Tran() { return *doc->m_doc->tran; }
    CTraces& TranTraces() { return *Tran().traces; }
    CGuiTran& Run() { return *doc->m_guiTran; }
    CTrace* TranTrace(TColor color) {
        CTrace* t = kx9test::AddTrace(TranTraces(), TRACE_V, 1, "V(x)");
        t->color = color;
        t->scale = 1.0;
        t->mid = 0.0;
        return t;
    }
    TTranWinForm* OpenTran() {
        doc->OpenTran(true);
        auto* win = dynamic_cast<TTranWinForm*>(doc->m_tranWin.get());
        EXPECT_NE(win, nullptr);
        win->Form()->resize(700, 400);
        QApplication::processEvents();
        win->DrawPlot(true);
        return win;
    }
    // A trace's run of points as they are computed, on a screen from 0 to 1 s, with the
    // transient window open.
    CData* LiveRun(CTrace* t) {
        CData* data = t->CreateRunData(true);
        data->compress = false;
        doc->m_tranSettings->scale->SetTranTime(0.0, 1.0);
        Run().CreateRun();
        return data;
    }
    // A worker's step: the point stored, then drawn.
    void Step(CData* data, double time, double y) {
        {
            CTranLock lock(&Tran());
            data->AddDataPoint(time, y);
        }
        Run().DrawLastTran();
    }
    // The main thread serves the repaint requests a worker made.
    static void Serve() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

TEST_F(GuiTranTest, NineTracesTakeThePreferenceColoursInTurn) {
    for (int i = 0; i < 9; ++i)
        TranTrace(0x010101);
    Run().NewPrefs(false);
    EXPECT_EQ(TranTraces().GetAt(8)->color, 0x010101);
    Run().NewPrefs(true);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TranTraces().GetAt(i)->color, TColor(Preferences.TranTraceColor[i])) << i;
    EXPECT_EQ(TranTraces().GetAt(8)->color, TColor(Preferences.TranTraceColor[0]));
}

TEST_F(GuiTranTest, CreateRunMakesTheCurrentRunFirstAndASecondCallOnlyShowsIt) {
    auto stored = std::make_unique<SStorage>();
    stored->id = 1;
    stored->name = "Old";
    Tran().AddStorage(std::move(stored));
    TTranWinForm* win = OpenTran();
    EXPECT_EQ(Run().CurrentRun(), -1);

    Run().CreateRun();
    ASSERT_EQ(Tran().GetStorageSize(), 2);
    const SStorage* first = Tran().GetStorageAt(0);
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->name, "Run");
    EXPECT_TRUE(first->shown);
    EXPECT_EQ(Tran().GetStorageAt(1)->id, 1);
    EXPECT_EQ(Run().CurrentRun(), 0);

    // A mark on the screen image survives the second call: it draws nothing.
    Tran().GetStorage(0)->shown = false;
    {
        std::lock_guard hold(win->CanvasLock());
        win->ScreenImage().setPixel(5, 5, qRgb(1, 2, 3));
    }
    Run().CreateRun();
    EXPECT_EQ(Tran().GetStorageSize(), 2);
    EXPECT_TRUE(Tran().GetStorage(0)->shown);
    EXPECT_EQ(win->PlotImage().pixel(5, 5), qRgb(1, 2, 3));
}

TEST_F(GuiTranTest, CalcMinMaxYOverTheCurrentRunOnly) {
    CTrace* t = TranTrace(kTrace);
    CData* data = t->CreateRunData(true);
    data->compress = false;
    for (int i = 0; i <= 10; ++i)
        data->AddDataPoint(i * 0.1, std::sin(i * 0.7));
    Run().CreateRun();

    Run().CalcMinMaxY(t, std::nan(""), 1.0, false, false);
    EXPECT_TRUE(std::isnan(t->min_y));
    EXPECT_TRUE(std::isnan(t->max_y));

    Run().CalcMinMaxY(t, 0.0, 1.0, false, false);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i <= 10; ++i) {
        lo = std::min(lo, std::sin(i * 0.7));
        hi = std::max(hi, std::sin(i * 0.7));
    }
    EXPECT_DOUBLE_EQ(t->min_y, lo);
    EXPECT_DOUBLE_EQ(t->max_y, hi);

    // The current run's record hidden: no extent.
    Tran().GetStorage(0)->shown = false;
    Run().CalcMinMaxY(t, 0.0, 1.0, false, false);
    EXPECT_TRUE(std::isnan(t->min_y));
}

TEST_F(GuiTranTest, DeletingSelectedTracesMarksTheDocumentOnlyForComponentTraces) {
    CTrace* expr = TranTrace(kTrace);
    expr->cmp_id = -1;
    expr->selected = true;
    TranTrace(kTrace)->cmp_id = 2; // not selected: stays
    Run().DeleteSelectedTraces();
    EXPECT_EQ(TranTraces().Count(), 1);
    EXPECT_FALSE(doc->m_modified);

    CTrace* a = TranTrace(kTrace);
    CTrace* b = TranTrace(kTrace);
    a->selected = b->selected = true; // two in a row: the walk goes on at the same place
    Run().DeleteSelectedTraces();
    ASSERT_EQ(TranTraces().Count(), 1);
    EXPECT_EQ(TranTraces().GetAt(0)->cmp_id, 2);
    EXPECT_TRUE(doc->m_modified);
}

TEST_F(GuiTranTest, StatusPacingAdvancesFromItsDueTimeAndRestartsAfterAPause) {
    Preferences.TranUpdateStatusTimer = 500;
    Run().SetNextStatusTime(1000);
    EXPECT_FALSE(Run().StatusDue(1000));
    EXPECT_TRUE(Run().StatusDue(1001));
    EXPECT_EQ(Run().NextStatusTime(), 1500); // from the due time, not from now
    EXPECT_FALSE(Run().StatusDue(1400));
    EXPECT_TRUE(Run().StatusDue(1700));
    EXPECT_EQ(Run().NextStatusTime(), 2000);
    // Ten seconds later (a pause): one refresh, then the pace of a new start.
    EXPECT_TRUE(Run().StatusDue(12000));
    EXPECT_EQ(Run().NextStatusTime(), 12500);
    EXPECT_FALSE(Run().StatusDue(12001));
}

TEST_F(GuiTranTest, TheWorkersDrawingIsDueOnceForEveryNewClockReading) {
    EXPECT_TRUE(Run().LiveDrawDue(0)); // the first reading
    EXPECT_FALSE(Run().LiveDrawDue(0));
    EXPECT_TRUE(Run().LiveDrawDue(4));
    EXPECT_FALSE(Run().LiveDrawDue(4));
    EXPECT_FALSE(Run().LiveDrawDue(4));
    EXPECT_TRUE(Run().LiveDrawDue(8));
}

TEST_F(GuiTranTest, AddFreqPointStoresEveryPointAndAsksForRedrawsOnlyWithAWindow) {
    CTraces& traces = *doc->m_doc->freq->traces;
    CTrace* t = kx9test::AddTrace(traces, TRACE_V, 1, "V(x)");
    t->node1 = 0;
    t->node2 = 1;
    CCalc& calc = *doc->m_doc->calc;
    calc.y = {0.0, 0.5};
    calc.y_imag = {0.0, 0.0};
    CGuiTran& freq = *doc->m_guiFreq;
    freq.CreateRun();
    traces.CreateRunData(true);

    freq.SetNextStatusTime(0); // long due
    bool redraw = true;
    for (double f : {10.0, 100.0, 1000.0}) {
        EXPECT_TRUE(freq.AddFreqPoint(f, redraw));
        EXPECT_FALSE(redraw) << f;
    }
    ASSERT_EQ(t->current_run->GetCount(), 3);
    double f = 0.0, a = 0.0, b = 0.0;
    t->current_run->GetFreqDataAt(2, &f, &a, &b);
    EXPECT_EQ(f, 1000.0);
    EXPECT_DOUBLE_EQ(a, 0.5);

    doc->OpenFreq(true);
    ASSERT_TRUE(doc->m_freqWin);
    const std::int64_t due = kx9::ClockMs() - 1;
    freq.SetNextStatusTime(due);
    EXPECT_TRUE(freq.AddFreqPoint(2000.0, redraw));
    EXPECT_TRUE(redraw);
    // Paced: the next refresh comes one interval on, and none before it.
    EXPECT_GE(freq.NextStatusTime(), due + Preferences.TranUpdateStatusTimer);
    freq.SetNextStatusTime(kx9::ClockMs() + 3600000);
    EXPECT_TRUE(freq.AddFreqPoint(3000.0, redraw));
    EXPECT_FALSE(redraw);
}

TEST_F(GuiTranTest, LiveDrawingReadsTheNewestPointsAsTheTraceShowsThem) {
    struct Case {
        int mode;
        double stored, shown;
    };
    const Case cases[] = {
        {TRACE_ANALOG, 2.6, 2.6}, {TRACE_DIGITAL, 3.7, 1.0}, {TRACE_DIGITAL, 1.2, 0.0},
        {TRACE_BUS, 2.6, 3.0},    {TRACE_BUS, -1.7, -2.0},
    };
    CTrace* t = TranTrace(kTrace);
    CData* data = LiveRun(t);
    OpenTran();
    double time = 0.0;
    for (const Case& c : cases) {
        t->mode = c.mode;
        Step(data, time += 0.01, c.stored);
        EXPECT_DOUBLE_EQ(t->live_x, time) << c.mode;
        EXPECT_DOUBLE_EQ(t->live_y, c.shown) << c.mode << " " << c.stored;
    }
    Serve();
}

TEST_F(GuiTranTest, AMovedLastPointIsDrawnAgainAndItsMarkerWaitsUntilItStops) {
    CTrace* t = TranTrace(kTrace);
    t->simple_dp = true;
    CData* data = t->CreateRunData(true);
    data->compress = true;
    doc->m_tranSettings->scale->SetTranTime(0.0, 1.0);
    Run().CreateRun();
    TTranWinForm* win = OpenTran();
    ASSERT_TRUE(data->fast_display.HasRecords());
    const auto step = [&](double time, double y) {
        {
            CTranLock lock(&Tran());
            data->AddDataPoint(time, y);
        }
        Run().DrawLastTran();
    };
    const auto markers = [&] { return data->fast_display.markers.size(); };

    step(0.0, 0.0);
    EXPECT_EQ(markers(), 1u);
    step(0.1, 0.0); // a repeated value: a new point that will move
    EXPECT_EQ(markers(), 1u);
    EXPECT_TRUE(data->IsMerging());
    step(0.2, 0.0); // moved, not added
    EXPECT_EQ(data->GetCount(), 2);
    EXPECT_DOUBLE_EQ(t->live_x, 0.2);
    EXPECT_EQ(markers(), 1u);
    step(0.3, 0.5); // the moved point stops at 0.2; both get their markers
    EXPECT_EQ(data->GetCount(), 3);
    EXPECT_DOUBLE_EQ(t->live_x, 0.3);
    EXPECT_EQ(markers(), 3u);
    Serve();
    (void)win;
}

TEST_F(GuiTranTest, ARunDrawnFromAWorkerShowsItsPointsAsTheyArrive) {
    CTrace* t = TranTrace(kTrace);
    t->width = 2;
    CData* data = t->CreateRunData(true);
    data->compress = false;
    doc->m_tranSettings->scale->SetTranTime(0.0, 1.0);
    Run().CreateRun();
    TTranWinForm* win = OpenTran();
    const int w = win->GraphRect().right;
    ASSERT_GT(w, 400);
    EXPECT_EQ(CountColumns(win, kTrace, 0, w), 0);

    const int points = 400;
    const auto compute = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            {
                CTranLock lock(&Tran());
                data->AddDataPoint(double(i) / points, 0.3 * std::sin(i * 0.05));
            }
            Run().DrawLastTran();
        }
    };
    // First half of the screen.
    std::thread(compute, 0, points / 2).join();
    Serve();
    EXPECT_GT(CountColumns(win, kTrace, 10, w / 2 - 10), w / 2 - 20);
    EXPECT_EQ(CountColumns(win, kTrace, w / 2 + 10, w), 0);

    // The rest, while the main thread keeps painting.
    std::thread worker(compute, points / 2, points);
    // The count is the worker's, read under the analysis lock as the window reads it.
    const auto stored = [&] {
        CTranLock lock(&Tran());
        return data->GetCount();
    };
    while (stored() < points)
        QApplication::processEvents();
    worker.join();
    Run().FlushLastTran();
    Serve();
    EXPECT_GT(CountColumns(win, kTrace, w / 2 + 10, w - 10), w / 2 - 20);
}

TEST_F(GuiTranTest, PointsDrawnInOneBatchFillTheCacheAsPointsDrawnOneByOne) {
    // One trace drawn at every step (with markers too), the other once for all its points.
    CTrace* one = TranTrace(kTrace);
    one->simple_dp = true;
    CTrace* batch = TranTrace(0x20A040);
    CData* a = one->CreateRunData(true);
    CData* b = batch->CreateRunData(true);
    a->compress = b->compress = false;
    doc->m_tranSettings->scale->SetTranTime(0.0, 1.0);
    Run().CreateRun();
    OpenTran();
    // Several blocks, a few points a column, a value that is not a number and points past the
    // right edge.
    const int points = 3000;
    const auto time = [&](int i) { return 1.2 * i / points; };
    const auto value = [](int i) {
        return i == 1234 ? std::nan("") : 0.4 * std::sin(i * 0.013) + (i % 7 == 0 ? 0.2 : 0.0);
    };
    for (int i = 0; i < points; ++i)
        Step(a, time(i), value(i));
    {
        CTranLock lock(&Tran());
        for (int i = 0; i < points; ++i)
            b->AddDataPoint(time(i), value(i));
    }
    Run().DrawLastTran();
    const CFastDisplay& fa = a->fast_display;
    const CFastDisplay& fb = b->fast_display;
    ASSERT_GT(fa.GetCount(), 300);
    ASSERT_EQ(fb.GetCount(), fa.GetCount());
    for (int k = 0; k < fa.GetCount(); ++k) {
        const SFastColumn& ca = *fa.GetColumn(k);
        const SFastColumn& cb = *fb.GetColumn(k);
        EXPECT_EQ(cb.column, ca.column) << k;
        EXPECT_EQ(cb.enter, ca.enter) << k;
        EXPECT_EQ(cb.min_row, ca.min_row) << k;
        EXPECT_EQ(cb.max_row, ca.max_row) << k;
        EXPECT_EQ(cb.leave, ca.leave) << k;
    }
    EXPECT_EQ(batch->live_x, one->live_x);
    EXPECT_EQ(batch->live_y, one->live_y);
    EXPECT_EQ(batch->not_drawn, 0);
    Serve();
}

TEST_F(GuiTranTest, PointsDrawnInOneBatchShowTheImageOfPointsDrawnOneByOne) {
    CTrace* t = TranTrace(kTrace);
    t->width = 2;
    CData* data = LiveRun(t);
    TTranWinForm* win = OpenTran();
    const int points = 3000;
    const auto add = [&](int i) {
        data->AddDataPoint(1.2 * i / points, 0.4 * std::sin(i * 0.013) + (i % 7 == 0 ? 0.2 : 0.0));
    };
    const auto image = [&] {
        std::lock_guard hold(win->CanvasLock());
        return win->PlotImage().copy();
    };
    for (int i = 0; i < points; ++i) {
        {
            CTranLock lock(&Tran());
            add(i);
        }
        Run().DrawLastTran();
    }
    const QImage oneByOne = image();
    {
        CTranLock lock(&Tran());
        data->ClearData();
    }
    win->DrawPlot(true);
    ASSERT_EQ(CountColumns(win, kTrace, 0, win->GraphRect().right), 0);
    {
        CTranLock lock(&Tran());
        for (int i = 0; i < points; ++i)
            add(i);
    }
    Run().DrawLastTran();
    EXPECT_GT(CountColumns(win, kTrace, 0, win->GraphRect().right), 500);
    EXPECT_TRUE(image() == oneByOne);
    Serve();
}

// A trace's column cache, entry by entry.
std::vector<SFastColumn> Columns(const CData* data) {
    std::vector<SFastColumn> c;
    for (int k = 0; k < data->fast_display.GetCount(); ++k)
        c.push_back(*data->fast_display.GetColumn(k));
    return c;
}

TEST_F(GuiTranTest, PointsLeftForTheNextDrawingAreNotAddedAgainAfterAWholeDrawing) {
    // The worker draws once a clock tick: a screen end's, a zoom's or a newly opened window's
    // whole drawing may come while points wait for it. The drawing takes them into the cache;
    // the next live drawing must add only the points stored after it.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "window opened during the run" : "whole drawing during the run");
        doc = std::make_unique<CGuiDoc>();
        doc->m_tranSettings->names = false;
        CTrace* t = TranTrace(kTrace);
        CData* data = LiveRun(t);
        TTranWinForm* win = opened ? nullptr : OpenTran();
        const auto value = [](int i) { return 0.4 * std::sin(i * 0.05); };
        for (int i = 0; i < 100; ++i)
            Step(data, i * 0.004, value(i));
        {
            CTranLock lock(&Tran());
            for (int i = 100; i < 200; ++i)
                data->AddDataPoint(i * 0.004, value(i));
        }
        if (opened)
            win = OpenTran();
        else
            win->DrawPlot(true);
        // The last point again: a new window answers its first live point with a whole
        // repaint instead of drawing it, and this one changes no column.
        Step(data, 199 * 0.004, value(199));
        Step(data, 200 * 0.004, value(200));
        const std::vector<SFastColumn> live = Columns(data);
        ASSERT_GT(live.size(), 100u);
        for (std::size_t k = 1; k < live.size(); ++k)
            EXPECT_LT(live[k - 1].column, live[k].column) << k;
        win->DrawPlot(true);
        const std::vector<SFastColumn> whole = Columns(data);
        ASSERT_EQ(live.size(), whole.size());
        for (std::size_t k = 0; k < live.size(); ++k) {
            EXPECT_EQ(live[k].column, whole[k].column) << k;
            EXPECT_EQ(live[k].enter, whole[k].enter) << k;
            EXPECT_EQ(live[k].min_row, whole[k].min_row) << k;
            EXPECT_EQ(live[k].max_row, whole[k].max_row) << k;
            EXPECT_EQ(live[k].leave, whole[k].leave) << k;
        }
        Serve();
    }
}

TEST_F(GuiTranTest, APointStillMovingAtAWholeDrawingIsDrawnWhereItStops) {
    CTrace* t = TranTrace(kTrace);
    CData* data = LiveRun(t);
    data->compress = true;
    TTranWinForm* win = OpenTran();
    Step(data, 0.0, 0.0);
    Step(data, 0.1, 0.2);
    const auto store = [&](double time, double y) {
        CTranLock lock(&Tran());
        data->AddDataPoint(time, y);
    };
    // A repeated value starts a point that moves with the next ones; a whole drawing comes
    // before the worker's live drawing does, and the point moves on after it.
    store(0.2, 0.3);
    store(0.3, 0.3);
    ASSERT_TRUE(data->IsMerging());
    win->DrawPlot(true);
    store(0.5, 0.3);
    Step(data, 0.6, -0.2);
    ASSERT_EQ(data->GetCount(), 5);
    const std::vector<SFastColumn> live = Columns(data);
    win->DrawPlot(true);
    const std::vector<SFastColumn> whole = Columns(data);
    ASSERT_EQ(whole.size(), 5u);
    // The line runs level to where the point stopped, then on to the last one.
    const SFastColumn& stop = whole[3];
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [&](const SFastColumn& c) {
        return c.column == stop.column && c.leave == stop.leave;
    }));
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.back().column, whole.back().column);
    Serve();
}

TEST_F(GuiTranTest, ALineBetweenDistantPointsIsShownWhenItIsDrawn) {
    CData* data = LiveRun(TranTrace(kTrace));
    TTranWinForm* win = OpenTran();
    const int w = win->GraphRect().right;
    for (int i = 0; i < 3; ++i)
        Step(data, i * 0.25, 0.0);
    // What these steps drew has been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win->InvalidationPending(); }, 5000));
    Serve();
    PaintedRegion painted(win->PaintBox);
    // The fourth point completes the column of the third: the line from the second point to
    // the third, a quarter of the plot long, is drawn now and must reach the screen.
    Step(data, 0.75, 0.0);
    const int y = win->PaintBox->height() / 2;
    const QRect line(w / 4 + 2, y, w / 4 - 4, 1);
    EXPECT_GT(CountColumns(win, kTrace, line.left(), line.right()), line.width() - 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.Shows(line); }, 5000));
}

TEST_F(GuiTranTest, AStepWithinTheColumnBeingCollectedLeavesTheCanvasLockAlone) {
    CTrace* t = TranTrace(kTrace);
    CData* data = LiveRun(t);
    TTranWinForm* win = OpenTran();
    Step(data, 0.0, 0.0);
    Step(data, 0.5, 0.1);
    Serve();
    // The main thread paints the plot (it holds the canvas lock) while the worker adds a point
    // a hundred-thousandth of the screen on, in the column still being collected.
    std::promise<void> drawn;
    std::thread worker;
    {
        // No events are handled meanwhile: a paint event would take the lock again.
        std::lock_guard painting(win->CanvasLock());
        worker = std::thread([&] {
            Step(data, 0.50001, 0.2);
            drawn.set_value();
        });
        EXPECT_EQ(drawn.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
    worker.join();
    EXPECT_EQ(data->GetCount(), 3);
    EXPECT_DOUBLE_EQ(t->live_x, 0.50001);
}

} // namespace
} // namespace gui_tran_test
