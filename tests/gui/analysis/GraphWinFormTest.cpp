#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/Canvas.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "values/NumText.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace graph_win_form_test {
namespace {

constexpr TColor kGrid = 0x206080; // no other part of the plot has it
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;

TColor At(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

int Count(const QImage& img, TColor c, TRect r) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(img.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(img.width(), r.right); ++x)
            n += At(img, x, y) == c;
    return n;
}

// A document in a window area with the graph preferences the tests rely on.
class GraphWinTest : public ::testing::Test {
protected:
    kx9test::GraphArea area{900, 700};
    std::unique_ptr<CGuiDoc> doc = std::make_unique<CGuiDoc>();
    int vertSize = Preferences.TranVertSize;
    TColor grid = Preferences.TranGridColor;

    void SetUp() override {
        Preferences.TranVertSize = 150;
        Preferences.TranGridColor = kGrid;
        doc->m_tranSettings->names = false;
        doc->m_freqSettings->names = false;
    }
    void TearDown() override {
        doc.reset();
        Preferences.TranVertSize = vertSize;
        Preferences.TranGridColor = grid;
    }
    CTraces& TranTraces() { return *doc->m_doc->tran->traces; }
    CTraces& FreqTraces() { return *doc->m_doc->freq->traces; }

    CTrace* TranTrace(TColor color, double scale, double mid, int mode = TRACE_ANALOG) {
        CTrace* t = kx9test::AddTrace(TranTraces(), TRACE_V, 1, "V(x)", mode);
        t->color = color;
        t->scale = scale;
        t->mid = mid;
        t->CreateRunData(true)->compress = false;
        return t;
    }
    TTranWinForm* OpenTran(int w, int h) {
        doc->OpenTran(true);
        auto* win = dynamic_cast<TTranWinForm*>(doc->m_tranWin.get());
        EXPECT_NE(win, nullptr);
        win->Form()->resize(w, h);
        QApplication::processEvents();
        win->DrawPlot(true);
        return win;
    }
    TFreqWinForm* OpenFreq(int w, int h) {
        doc->OpenFreq(true);
        auto* win = dynamic_cast<TFreqWinForm*>(doc->m_freqWin.get());
        EXPECT_NE(win, nullptr);
        win->Form()->resize(w, h);
        QApplication::processEvents();
        win->DrawPlot(true);
        return win;
    }
};

TEST_F(GraphWinTest, TimeGridLinesAtTheScaleStepsAndAZeroLabelReadsZero) {
    TTranWinForm* win = OpenTran(700, 400);
    const QImage& img = win->PlotImage();
    const int w = img.width();
    ASSERT_GT(w, 300);
    const double screen = 1e-3;
    const double step = GetScaleStep(150 * screen / w);
    // The screen starts a step before 0, so the second line is at time 0.
    doc->m_tranSettings->hor_grid = false;
    doc->m_tranSettings->scale->SetTranTime(-step - step / 7, screen);
    win->DrawPlot(true);
    const double start = doc->m_tranSettings->scale->start;
    const double first = GetScaleStart(start, step);
    const int rows = win->GraphRect().bottom;
    for (double x = first; x < start + screen; x += step) {
        const int px = int((x - start) * w / screen);
        if (px <= 0) continue;
        // A dotted line: a good share of the column's rows in the grid colour.
        const int lit = Count(img, kGrid, {px, 0, px + 1, rows});
        EXPECT_GT(lit, rows / 4) << px;
        EXPECT_LT(Count(img, kGrid, {px + 3, 0, px + 4, rows / 2}), 3) << px;
    }

    // The label of the line at time 0 is the text "0", as a reference drawing of it shows.
    const int px0 = int((GetScaleStart(start, step) + step - start) * w / screen);
    const int lh = win->LineHeight();
    const int y = win->GraphRect().bottom - 1 - lh - 1;
    QImage ref(img.size(), QImage::Format_RGB32);
    ref.fill(Qt::black);
    {
        kx9::CCanvas c(ref);
        c.SetFont(Preferences.TranFont, 2 * Preferences.TranFont.size);
        c.TextOut(px0 + 2, y, "0");
    }
    const TRect box{px0 + 1, y, px0 + 60, y + lh};
    const TColor text = Preferences.TranFont.color;
    ASSERT_GT(Count(ref, text, box), 5);
    for (int yy = box.top; yy < box.bottom; ++yy)
        for (int xx = box.left + 1; xx < box.right; ++xx)
            if (At(ref, xx, yy) == text) {
                EXPECT_EQ(At(img, xx, yy), text) << xx << "," << yy;
            }
    EXPECT_LE(Count(img, text, box), Count(ref, text, box) + 2);
}

TEST_F(GraphWinTest, DenseEnvelopeStaysInsideItsPaneAndRepaintsFromTheCache) {
    // 2^17 points of a fast wave three times as tall as the pane.
    CTrace* t = TranTrace(kRed, 1.0, 0.0);
    CData* run = t->current_run;
    const int n = 1 << 17;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run->AddDataPoint(i * 1e-6, 3.0 * std::sin(i * 0.9)));
    doc->m_tranSettings->scale->SetTranTime(0.0, n * 1e-6);
    TTranWinForm* win = OpenTran(700, 400);
    const QImage& img = win->PlotImage();
    const CAW* pane = doc->GetActiveAW();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->top, 0);
    EXPECT_EQ(pane->bottom, img.height() - 1);
    EXPECT_EQ(Count(img, kRed, {0, pane->clip.bottom, img.width(), img.height()}), 0);
    // The envelope fills the pane from its top row to its bottom row in the columns it covers.
    for (int x : {50, 300, 600}) {
        EXPECT_EQ(At(img, x, pane->clip.top), kRed) << x;
        EXPECT_EQ(At(img, x, pane->clip.bottom - 1), kRed) << x;
    }

    const long builds = win->CacheBuilds();
    EXPECT_GE(builds, 1);
    win->PaintBox->repaint();
    win->TranFormPaint();
    EXPECT_EQ(win->CacheBuilds(), builds);
    // A new size rebuilds the cache for the new width.
    win->Form()->resize(500, 300);
    QApplication::processEvents();
    EXPECT_GT(win->CacheBuilds(), builds);
    EXPECT_EQ(run->fast_display.GetCapacity(), win->GraphRect().right + 10);
    EXPECT_EQ(Count(win->PlotImage(), kRed, {0, doc->GetActiveAW()->clip.bottom, 1000, 1000}), 0);
}

// A window resized while hidden (minimised, then maximised) drew its finished curves with
// the caches of its former size at its next paint: squeezed into the plot's corner.
TEST_F(GraphWinTest, AWindowResizedWhileHiddenDrawsItsCurvesAtItsNewSize) {
    CTrace* t = TranTrace(kRed, 10.0, 0.0);
    CData* run = t->current_run;
    // A level line at 5 over the whole screen of 1 ms.
    for (int i = 0; i <= 1000; ++i)
        ASSERT_TRUE(run->AddDataPoint(i * 1e-6, 5.0));
    doc->m_tranSettings->scale->SetTranTime(0.0, 1e-3);
    TTranWinForm* win = OpenTran(500, 300);
    QWidget* form = win->Form();
    ASSERT_TRUE(form->isVisible());
    form->hide();
    form->resize(850, 650);
    QApplication::processEvents();
    form->show();
    QApplication::processEvents();
    win->PaintBox->repaint();
    const QImage& img = win->PlotImage();
    ASSERT_EQ(img.size(), win->PaintBox->size());
    const CAW* pane = doc->GetActiveAW();
    ASSERT_GT(pane->right, 700);
    // The line ends at the plot's right edge, a quarter of the pane's height below its top
    // (the pane spans -10 to 10 over its plot height).
    const int y = (pane->top + pane->bottom) / 2 - pane->plot_height / 4;
    EXPECT_GT(Count(img, kRed, {pane->right - 20, y - 3, pane->right, y + 4}), 0)
        << "no line at the plot's right end";
    EXPECT_NEAR(t->map_x_factor * 1e-3, pane->right - pane->left, 1.0);
}

TEST_F(GraphWinTest, SelectedTraceOnTopAndStoredRunsByTheirSwitches) {
    CTrace* a = TranTrace(kRed, 1.0, 0.0);
    CTrace* b = TranTrace(kBlue, 1.0, 0.0);
    for (CTrace* t : {a, b})
        for (int i = 0; i <= 100; ++i)
            t->current_run->AddDataPoint(i * 0.01, 0.5);
    doc->m_tranSettings->scale->SetTranTime(0.0, 1.0);
    TTranWinForm* win = OpenTran(700, 400);
    const CAW* p = doc->GetActiveAW();
    // v = mid + scale / 2 lies a quarter of the graph height above the middle.
    const int row = int((p->bottom - p->top) * 0.5 + p->top - p->plot_height * 0.25);
    EXPECT_EQ(At(win->PlotImage(), 200, row), kRed); // earlier in the list over later
    b->selected = true;
    win->DrawPlot(true);
    EXPECT_EQ(At(win->PlotImage(), 200, row), kBlue);

    // A stored run of a trace whose storage switch is off is not drawn.
    CData* stored = a->CreateData(5);
    ASSERT_NE(stored, nullptr);
    for (int i = 0; i <= 100; ++i)
        stored->AddDataPoint(i * 0.01, -0.5);
    const int low = int((p->bottom - p->top) * 0.5 + p->top + p->plot_height * 0.25);
    a->storage = false;
    win->DrawPlot(true);
    EXPECT_NE(At(win->PlotImage(), 200, low), kRed);
    a->storage = true;
    win->DrawPlot(true);
    EXPECT_EQ(At(win->PlotImage(), 200, low), kRed);
}

TEST_F(GraphWinTest, DigitalBusAndLegend) {
    CTrace* bus = TranTrace(kGreen, 1.0, 0.0, TRACE_BUS);
    for (int i = 0; i <= 64; ++i)
        bus->current_run->AddDataPoint(i * 1e-3, double(i % 16));
    CTrace* dig = TranTrace(kRed, 1.0, 0.0, TRACE_DIGITAL);
    for (int i = 0; i <= 64; ++i)
        dig->current_run->AddDataPoint(i * 1e-3, i % 2 ? 5.0 : 0.0);
    doc->m_tranSettings->names = true;
    doc->m_tranSettings->scale->SetTranTime(0.0, 64e-3);
    TTranWinForm* win = OpenTran(700, 400);
    const QImage& img = win->PlotImage();
    const CAW* p = doc->GetActiveAW();
    EXPECT_GT(Count(img, kGreen, {0, 0, img.width(), img.height()}), 20);
    EXPECT_GT(Count(img, kRed, {0, 0, img.width(), img.height()}), 20);
    for (TColor c : {kGreen, kRed})
        EXPECT_EQ(Count(img, c, {0, p->clip.bottom, img.width(), img.height()}), 0);
    // The legend lies inside the plot, drawn over the traces.
    const TRect lr = doc->m_tranSettings->legend_rect;
    EXPECT_GT(lr.right, lr.left);
    EXPECT_GE(lr.left, 0);
    EXPECT_LE(lr.right, img.width());
    EXPECT_GT(Count(img, Preferences.LegendFrameColor, doc->m_tranSettings->legend_frame_rect), 0);
}

TEST_F(GraphWinTest, WindowClosedByTheUserLeavesTheDocument) {
    doc->OpenTran(true);
    ASSERT_NE(doc->m_tranWin, nullptr);
    QPointer<QWidget> sub = doc->m_tranWin->Form();
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(sub.data()));
    sub->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(doc->m_tranWin, nullptr);
    EXPECT_TRUE(sub.isNull());
    // The document closing its window takes the frame along.
    doc->OpenFreq(true);
    QPointer<QWidget> fsub = doc->m_freqWin->Form();
    doc->OpenFreq(false);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(doc->m_freqWin, nullptr);
    EXPECT_TRUE(fsub.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

CTrace* FreqTrace(CTraces& list, TColor color, int acOut) {
    CTrace* t = kx9test::AddTrace(list, TRACE_V, 1, "V(x)");
    t->color = color;
    t->ac_out = acOut;
    t->CreateRunData(true);
    return t;
}

TEST_F(GraphWinTest, PhasePaneBelowTheDividerAtTheDocumentsRatio) {
    CTrace* t = FreqTrace(FreqTraces(), kRed, 0);
    for (int i = 0; i <= 60; ++i) {
        const double f = std::pow(10.0, i / 10.0);
        t->current_run->AddFreqDataPoint(f, 1.0 / (1.0 + f / 100), -90.0 * i / 60);
    }
    doc->m_phase = 2;
    doc->m_phaseRatio = 0.6;
    CScale& s = *doc->m_freqSettings->scale;
    s.SetFreqHor(1.0, 1e6);
    s.SetFreqVert(10.0, 1e-4);
    s.SetFreqPhase(180, -180);
    TFreqWinForm* win = OpenFreq(700, 500);
    const QImage& img = win->PlotImage();
    const int h = img.height();
    EXPECT_EQ(win->Divider(), int(h * 0.6));
    EXPECT_EQ(win->MagnitudeRect().bottom, win->Divider() - 1);
    EXPECT_EQ(win->PhaseRect().top, win->Divider() + 1);
    // The divider's row is drawn across the plot.
    int dividerPixels = 0;
    for (int x = 0; x < img.width(); ++x)
        dividerPixels += At(img, x, win->Divider()) != Preferences.TranBckColor;
    EXPECT_GT(dividerPixels, img.width() * 9 / 10);
    EXPECT_TRUE(win->PhaseScrollBar->isEnabled());
    // The magnitude curve above, the phase curve below; nothing of the trace on the divider.
    EXPECT_GT(Count(img, kRed, {0, 0, img.width(), win->Divider() - 1}), 50);
    EXPECT_GT(Count(img, kRed, {0, win->Divider() + 1, img.width(), h}), 50);
    // Phase 0 .. -90 lies in the pane's upper half of the lower pane, about its middle.
    const int mid = (win->PhaseRect().top + win->PhaseRect().bottom) / 2;
    EXPECT_EQ(Count(img, kRed, {0, win->Divider() + 1, img.width(), mid - 2}), 0);

    doc->m_phase = 0;
    win->DrawPlot(false);
    EXPECT_FALSE(win->PhaseScrollBar->isEnabled());
    EXPECT_EQ(win->MagnitudeRect().bottom, img.height());
}

TEST_F(GraphWinTest, LogarithmicMagnitudeSkipsNegativeRealParts) {
    // Real part positive, then negative over a decade, then positive again.
    CTrace* t = FreqTrace(FreqTraces(), kRed, 1);
    for (int i = 0; i <= 60; ++i) {
        const double f = std::pow(10.0, i / 10.0);
        const double ph = (i >= 20 && i <= 40) ? 180.0 : 0.0;
        t->current_run->AddFreqDataPoint(f, 1.0, ph);
    }
    t->current_run->AddFreqDataPoint(2e6, 0.0, 0.0);
    doc->m_phase = 0;
    CScale& s = *doc->m_freqSettings->scale;
    s.hlog = s.vlog = s.db = true;
    s.SetFreqHor(1.0, 1e6);
    s.SetFreqVert(10.0, 0.01);
    doc->m_freqSettings->hor_grid = doc->m_freqSettings->vert_grid = false;
    TFreqWinForm* win = OpenFreq(700, 400);
    const QImage& img = win->PlotImage();
    // Magnitude 1 everywhere it is shown: one straight row at 20 log10 1 = 0 dB; the
    // skipped points leave nothing below it.
    const double row = 0 * t->map_y_factor + t->map_y_offset;
    const int r = int(row);
    EXPECT_EQ(Count(img, kRed, {0, r + 2, img.width(), img.height()}), 0);
    const int belowLegend = doc->m_freqSettings->legend_frame_rect.bottom;
    ASSERT_LT(belowLegend, r - 1);
    EXPECT_EQ(Count(img, kRed, {0, belowLegend, img.width(), r - 1}), 0);
    // The curve bridges the gap between the points around it.
    EXPECT_EQ(At(img, img.width() / 2, r), kRed);
    EXPECT_GT(win->PointReads(), 0);

    // Linear axes draw the negative parts below the zero row.
    s.vlog = s.db = false;
    s.SetFreqVert(1.5, -1.5);
    win->DrawPlot(false);
    const int zero = int(t->map_y_offset);
    EXPECT_GT(Count(win->PlotImage(), kRed, {0, zero + 2, img.width(), img.height()}), 20);
}

// The value labels of the magnitude and phase grids and the frequency labels follow rules of
// their own; where they would meet, one is left out rather than both overprinted.
TEST_F(GraphWinTest, GridLabelsOfTheAcPlotNeverOverprintEachOther) {
    CScale& s = *doc->m_freqSettings->scale;
    s.hlog = s.vlog = s.db = true;
    struct Row {
        int phase;
        double top, bottom; // magnitude
        int width, height;
    } rows[] = {
        {0, 1.0, 1e-4, 700, 400},  {1, 1.0, 1e-4, 700, 400}, {2, 1.0, 1e-4, 700, 500},
        {0, 10.0, 1e-4, 640, 331}, {2, 1.0, 1e-3, 520, 463}, {1, 3.0, 2e-4, 611, 377},
    };
    TFreqWinForm* win = OpenFreq(700, 400);
    for (const Row& r : rows) {
        SCOPED_TRACE("phase mode " + std::to_string(r.phase) + ", window " +
                     std::to_string(r.width) + "x" + std::to_string(r.height));
        doc->m_phase = r.phase;
        s.SetFreqHor(1.0, 1e6);
        s.SetFreqVert(r.top, r.bottom);
        s.SetFreqPhase(180, -180);
        win->Form()->resize(r.width, r.height);
        QApplication::processEvents();
        win->DrawPlot(false);
        const auto& labels = win->LabelBoxes();
        bool frequency = false, magnitude = false;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            frequency |= labels[i].text == "1";
            magnitude |= labels[i].text.find(" dB") != std::string::npos;
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                const TRect& a = labels[i].box;
                const TRect& b = labels[j].box;
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                             b.top < a.bottom)
                    << "\"" << labels[i].text << "\" at " << a.left << "," << a.top << " and \""
                    << labels[j].text << "\" at " << b.left << "," << b.top;
            }
        }
        // The first frequency label keeps its place at the left end of the axis.
        EXPECT_TRUE(frequency);
        EXPECT_TRUE(magnitude);
    }
}

} // namespace
} // namespace graph_win_form_test
