// The cursors' places written beside their lines stay readable where the legend lies: the
// legend is drawn over the plot last, so a place under it would be covered.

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
#include "platform/Thread.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/PlotInput.h"
#include "support/gui/RcSheet.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace cursor_legend_test {
namespace {

// At puts red in the low byte, so this value reads as red 0, green 255, blue 255: cyan, the colour
// the right cursor's letters are looked for in.
constexpr TColor kRightColor = 0xFFFF00;

// Qt keeps red in the high colour byte of a QRgb and TColor in the low one, so the channels are
// repacked before two colours can be compared.
TColor At(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// The comparisons are strict: rectangles that only share an edge do not overlap. A label ending at
// x = 100 beside a legend starting at x = 100 counts as clear.
bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// A click places the left cursor far left, a Shift click the right one just inside the
// legend's left edge, where its place beside the line would lie under the legend: the place
// is written clear of the legend, inside the graph area, and can be seen in the picture.
void RightPlaceClearOfTheLegend(TGraphWinBase* win, QWidget* box, const CWinSettings& settings,
                                const CTraces& traces, const TRect& area) {
    // Taken before the clicks, so the callers must have drawn the plot already. An empty frame
    // would let the overlap check below pass without testing anything, hence the assertion on its
    // width.
    const TRect legend = settings.legend_frame_rect;
    ASSERT_LT(legend.left, legend.right);
    const int y = (area.top + area.bottom) / 2;
    // A release carries NoButton because a mouse event's button state tells what is still held
    // after it.
    const auto click = [&](QPoint p, Qt::KeyboardModifiers mods) {
        kx9test::SendMouse(box, QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        kx9test::SendMouse(box, QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
    };
    click({area.left + 40, y}, Qt::NoModifier);
    // Four pixels inside the legend's left edge, so a place written to the right of the line would
    // start under the legend.
    const int px = legend.left + 4;
    click({px, y}, Qt::ShiftModifier);
    const TRect label = win->CursorLabel(1);
    ASSERT_LT(label.left, label.right) << "the right cursor's place was not written";
    EXPECT_FALSE(Overlap(label, legend))
        << "the place " << Text(label) << " lies under the legend " << Text(legend);
    EXPECT_GE(label.left, area.left);
    EXPECT_LE(label.right, area.right);
    EXPECT_LE(label.bottom, area.bottom);
    // Its letters in the cursor's colour, beside the line.
    const QImage& img = win->PlotImage();
    // The column of the cursor's line is left out of the count below, so that the line alone
    // cannot pass for letters. Each other matching pixel adds one.
    const int line = win->CursorPixel(traces.right_cursor);
    int letters = 0;
    for (int x = label.left; x < label.right; ++x)
        for (int py = label.top; py < label.bottom; ++py)
            letters += x != line && At(img, x, py) == kRightColor;
    EXPECT_GT(letters, 10) << "nothing of the place " << Text(label) << " can be seen";
}

class CursorLegend : public ::testing::Test {
protected:
    // Declared before the sheet, so it is built first and destroyed last.
    kx9test::GraphArea area{1000, 700};
    kx9test::SRcSheet rc;
    // Refers into rc.doc, so it must not be used once TearDown has reset that pointer.
    CGuiDoc& doc = *rc.doc;
    bool autoSave = Preferences.DocAutoSaveOnStart;

    void SetUp() override { Preferences.DocAutoSaveOnStart = false; }
    void TearDown() override {
        // A run still going is stopped while the document exists. Only then is the document
        // released, and the wait for the threads to end comes after that.
        if (doc.m_tranThread) doc.TransientStop(true);
        rc.doc.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
        Preferences.DocAutoSaveOnStart = autoSave;
    }
};

TEST_F(CursorLegend, TheTransientWindowsRightCursorPlaceKeepsClearOfTheLegend) {
    CTrace* trace = kx9test::AddTrace(*doc.m_doc->tran->traces, TRACE_V, rc.c->id, "V(C1)");
    doc.OpenTran(true);
    auto* win = dynamic_cast<TTranWinForm*>(doc.m_tranWin.get());
    ASSERT_NE(win, nullptr);
    win->Form()->resize(800, 500);
    QApplication::processEvents();
    doc.m_guiTran->CreateRun();
    CData* run = trace->CreateRunData(true);
    for (int i = 0; i <= 10; ++i)
        ASSERT_TRUE(run->AddDataPoint(i, 2.0 * i + 1));
    // The axis spans the times stored above, 0 to 10, and DrawPlot then lays out the legend that
    // the helper reads.
    doc.m_tranSettings->scale->SetTranTime(0, 10);
    win->DrawPlot(true);
    RightPlaceClearOfTheLegend(win, win->PaintBox, *doc.m_tranSettings, *doc.m_doc->tran->traces,
                               win->GraphRect());
}

TEST_F(CursorLegend, TheAcWindowsRightCursorPlaceKeepsClearOfTheLegend) {
    CTrace* trace = kx9test::AddTrace(*doc.m_doc->freq->traces, TRACE_V, rc.c->id, "V(C1)");
    doc.m_guiFreq->CreateRun();
    CData* run = trace->CreateRunData(true);
    for (int i = 0; i <= 40; ++i) {
        // Ten points a decade: i = 0 gives 100 Hz, i = 10 gives 1 kHz and i = 40 gives 1 MHz, the
        // same range that SetFreqHor shows below.
        const double f = 100.0 * std::pow(10.0, i / 10.0);
        ASSERT_TRUE(run->AddFreqDataPoint(f, 1.0 / std::hypot(1.0, f / 10.0), 0.0));
    }
    doc.OpenFreq(true);
    auto* win = dynamic_cast<TFreqWinForm*>(doc.m_freqWin.get());
    ASSERT_NE(win, nullptr);
    win->Form()->resize(800, 500);
    QApplication::processEvents();
    doc.m_freqSettings->scale->SetFreqHor(100, 1e6);
    win->DrawPlot(true);
    RightPlaceClearOfTheLegend(win, win->PaintBox, *doc.m_freqSettings, *doc.m_doc->freq->traces,
                               win->MagnitudeRect());
}

} // namespace
} // namespace cursor_legend_test
