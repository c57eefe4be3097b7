// The graph windows' axes as drawn: every axis has its unit, traces of different scales each
// have their own numbers in their colour, and the numbers stay readable over the traces.

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "values/NumText.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace graph_axes_test {
namespace {

// Tests that open the transient or AC graph window on a fresh document, draw it, and check the
// axis labels in two ways: by the text and place of the boxes in LabelBoxes, and by counting
// pixels of an exact colour in PlotImage. The fixture supplies the document, the traces and the
// opened window. Traces are added before the window opens; a test that changes a trace or a scale
// afterwards has to call DrawPlot again before it reads boxes or pixels.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;

// QRgb holds red in its high colour byte and TColor in its low one, so the channels are swapped
// here: pure red, 0xFF0000 in Qt, comes back as 0x0000FF and equals kRed. Alpha is dropped.
TColor At(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// The right and bottom edges are exclusive. The rectangle is clipped to the image, so one lying
// wholly outside counts 0 instead of reading invalid pixels.
int Count(const QImage& img, TColor c, TRect r) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(img.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(img.width(), r.right); ++x)
            n += At(img, x, y) == c;
    return n;
}

// The whole text must match, and the first match wins. The result points into the caller's vector,
// so look it up again after a redraw.
const kx9::STextBox* Find(const std::vector<kx9::STextBox>& boxes, const std::string& text) {
    for (const kx9::STextBox& b : boxes)
        if (b.text == text) return &b;
    return nullptr;
}

// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// the ending.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class GraphAxes : public ::testing::Test {
protected:
    // Declared before the document, so it is built first and outlives it.
    kx9test::GraphArea area{900, 700};
    std::unique_ptr<CGuiDoc> doc = std::make_unique<CGuiDoc>();

    void SetUp() override {
        doc->m_tranSettings->names = false;
        doc->m_freqSettings->names = false;
    }
    CTrace* TranTrace(int kind, TColor color, double scale, double mid) {
        CTrace* t = kx9test::AddTrace(*doc->m_doc->tran->traces, kind, 1, "V(x)");
        t->color = color;
        t->scale = scale;
        t->mid = mid;
        t->CreateRunData(true)->compress = false;
        return t;
    }
    TTranWinForm* OpenTran() {
        doc->OpenTran(true);
        auto* win = dynamic_cast<TTranWinForm*>(doc->m_tranWin.get());
        EXPECT_NE(win, nullptr);
        win->Form()->resize(700, 400);
        // Lets Qt deliver the pending resize and layout events, so that the drawing uses the new
        // size.
        QApplication::processEvents();
        win->DrawPlot(true);
        return win;
    }
    TFreqWinForm* OpenFreq() {
        doc->OpenFreq(true);
        auto* win = dynamic_cast<TFreqWinForm*>(doc->m_freqWin.get());
        EXPECT_NE(win, nullptr);
        win->Form()->resize(700, 400);
        QApplication::processEvents();
        win->DrawPlot(true);
        return win;
    }
};

TEST_F(GraphAxes, TheTimeAxisAndASharedValueAxisHaveTheirUnits) {
    TranTrace(TRACE_V, kGreen, 1.0, 0.0);
    TranTrace(TRACE_V, kRed, 1.0, 0.0);
    TTranWinForm* win = OpenTran();
    const auto& boxes = win->LabelBoxes();
    // "s" in the time labels' row, right of the last time label.
    const kx9::STextBox* s = Find(boxes, "s");
    ASSERT_NE(s, nullptr);
    const CAW& p = *doc->GetAW(0);
    EXPECT_EQ(s->box.top, p.bottom - win->LineHeight() - 1);
    // One scale: one set of numbers, and the traces' one unit beside the top one.
    const kx9::STextBox* v = Find(boxes, "V");
    ASSERT_NE(v, nullptr);
    EXPECT_LT(v->box.top, (p.top + p.bottom) / 2);
    // The space matters: the lone unit "V" passes, while a number carrying its own unit, such as
    // "1 V", fails.
    for (const kx9::STextBox& b : boxes)
        EXPECT_FALSE(EndsWith(b.text, " V")) << b.text;
}

TEST_F(GraphAxes, TracesOfDifferentScalesEachHaveTheirNumbersInTheirColour) {
    CTrace* v = TranTrace(TRACE_V, kGreen, 1.0, 0.0);
    CTrace* i = TranTrace(TRACE_I, kRed, 2e-3, 1e-3);
    TTranWinForm* win = OpenTran();
    const QImage& img = win->PlotImage();
    const CAW& p = *doc->GetAW(0);
    // The middle line: each trace's mid; the top line a line height below the top, near mid
    // + scale.
    const int mid = (p.top + p.bottom) / 2;
    // The label's height above the middle, as a fraction of a trace's scale. With a plot 300
    // pixels high and a 15 pixel line it is (150 - 15) * 2 / 300 = 0.9, giving 0.9 V for the first
    // trace and 1e-3 + 0.9 * 2e-3 = 2.8e-3 A for the second.
    const double top = ((p.bottom - p.top) * 0.5 - win->LineHeight()) * 2.0 / p.plot_height;
    struct SRow {
        const CTrace* trace;
        std::string text;
        TColor color;
    } rows[] = {
        {v, "0 V", kGreen},
        {i, "1e-3 A", kRed},
        {v, sprintf3(top * 1.0, 4) + " V", kGreen},
        {i, sprintf3(1e-3 + top * 2e-3, 4) + " A", kRed},
    };
    for (const SRow& r : rows) {
        const kx9::STextBox* b = Find(win->LabelBoxes(), r.text);
        ASSERT_NE(b, nullptr) << r.text;
        EXPECT_GT(Count(img, r.color, b->box), 5) << r.text;
    }
    // The loop has already asserted that this label exists, so the pointer is not null here.
    EXPECT_EQ(Find(win->LabelBoxes(), "0 V")->box.top, mid + 1);
}

TEST_F(GraphAxes, TheNumbersAreWrittenOverTheTraces) {
    CTrace* t = TranTrace(TRACE_V, kRed, 1.0, 0.0);
    TTranWinForm* win = OpenTran();
    const CAW& p = *doc->GetAW(0);
    const int lh = win->LineHeight();
    // A thick flat trace through the middle of the time labels' row.
    const int row = p.bottom - lh - 1 + lh / 2;
    // Turns the pixel row back into a trace value, which works directly because scale is 1 and mid
    // is 0. With top 0, bottom and plot height 300 and a 16 pixel line, row is 291 and the value
    // (150 - 291) * 2 / 300 = -0.94.
    const double value = ((p.bottom - p.top) * 0.5 + p.top - row) * 2.0 / p.plot_height;
    t->width = 7;
    CData* run = t->current_run;
    // The two points lie outside the 0 to 1 s shown, so the flat line crosses the full width.
    ASSERT_TRUE(run->AddDataPoint(-1.0, value));
    ASSERT_TRUE(run->AddDataPoint(2.0, value));
    doc->m_tranSettings->scale->SetTranTime(0.0, 1.0);
    const TColor text = Preferences.TranFont.color;
    // Redraws first, so each count reflects the current plot flag, then adds up the text pixels of
    // the boxes in the time labels' row only.
    const auto textPixels = [&] {
        win->DrawPlot(true);
        int n = 0;
        for (const kx9::STextBox& b : win->LabelBoxes())
            if (b.box.top == p.bottom - lh - 1) n += Count(win->PlotImage(), text, b.box);
        return n;
    };
    t->plot = false;
    const int alone = textPixels();
    // Without this floor, two drawings with no text at all would compare equal below.
    ASSERT_GT(alone, 20);
    t->plot = true;
    const int over = textPixels();
    // Any label pixel covered by the trace would make this count smaller.
    EXPECT_EQ(over, alone);
    // The trace is there all the same, around the labels.
    EXPECT_GT(Count(win->PlotImage(), kRed, {0, row - 1, p.right, row + 2}), p.right / 2);
}

TEST_F(GraphAxes, TheAcAxesHaveHertzDegreesAndTheTracesUnit) {
    CTrace* t = kx9test::AddTrace(*doc->m_doc->freq->traces, TRACE_V, 1, "V(x)");
    t->color = kGreen;
    CData* run = t->CreateRunData(true);
    ASSERT_TRUE(run->AddFreqDataPoint(10, 1, 0));
    ASSERT_TRUE(run->AddFreqDataPoint(1000, 0.1, -90));
    CScale& s = *doc->m_freqSettings->scale;
    s.SetFreqHor(1.0, 1e6);
    doc->m_phase = 2;
    TFreqWinForm* win = OpenFreq();
    const auto& boxes = win->LabelBoxes();
    // In both rows of frequency labels.
    int hz = 0;
    for (const kx9::STextBox& b : boxes)
        hz += b.text == "Hz";
    EXPECT_EQ(hz, 2);
    ASSERT_NE(Find(boxes, "deg"), nullptr);
    // Rows grow downwards, so a larger top means the phase pane, below the divider.
    EXPECT_GT(Find(boxes, "deg")->box.top, win->Divider());
    // Decibels are in every magnitude label; a plain magnitude axis has the traces' unit.
    EXPECT_EQ(Find(boxes, "V"), nullptr);
    s.vlog = false;
    s.db = false;
    s.SetFreqVert(1.0, 0.0);
    // The labels change only with a new drawing, and so the search below asks for the boxes
    // afresh.
    win->DrawPlot(true);
    const kx9::STextBox* v = Find(win->LabelBoxes(), "V");
    ASSERT_NE(v, nullptr);
    EXPECT_LT(v->box.top, win->Divider());
}

} // namespace
} // namespace graph_axes_test
