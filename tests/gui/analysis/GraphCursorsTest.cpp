// The graph windows' cursors: kept with the window settings in the document file, placed by
// the mouse in the cursors mode, drawn over the plot, and the measurements between them in the
// window's cursor panel.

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
#include "support/TempFolder.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/PlotInput.h"
#include "support/gui/RcSheet.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace graph_cursors_test {
namespace {

class CursorFiles : public kx9test::TempFolderTest {};

TEST_F(CursorFiles, TheCursorsOfBothWindowsTravelInTheDocumentFile) {
    {
        CGuiDoc doc;
        doc.m_tranSettings->cursors = true;
        doc.m_doc->tran->traces->left_cursor = 1e-3;
        doc.m_doc->tran->traces->right_cursor = 3.25e-3;
        doc.m_doc->freq->traces->left_cursor = 10.0;
        doc.m_doc->freq->traces->right_cursor = 12.5e3;
        ASSERT_TRUE(doc.SaveGuiDoc(Path("c.kx9")));
        // A document whose cursors were never used is written as before.
        CGuiDoc plain;
        ASSERT_TRUE(plain.SaveGuiDoc(Path("plain.kx9")));
    }
    EXPECT_EQ(ReadBytes(Path("plain.kx9")).find("Cursors"), std::string::npos);
    const std::string text = ReadBytes(Path("c.kx9"));
    EXPECT_NE(text.find("<Cursors shown=\"true\" left=\"1e-3\" right=\"3.25e-3\""),
              std::string::npos)
        << text;
    CGuiDoc back;
    ASSERT_TRUE(back.OpenGuiDoc(Path("c.kx9")));
    EXPECT_TRUE(back.m_tranSettings->cursors);
    EXPECT_FALSE(back.m_freqSettings->cursors);
    EXPECT_EQ(back.m_doc->tran->traces->left_cursor, 1e-3);
    EXPECT_EQ(back.m_doc->tran->traces->right_cursor, 3.25e-3);
    EXPECT_EQ(back.m_doc->freq->traces->left_cursor, 10.0);
    EXPECT_EQ(back.m_doc->freq->traces->right_cursor, 12.5e3);
}

TEST(CursorSettings, AnOlderWindowElementShowsNoCursorsAndKeepsTheListsPlaces) {
    CTraces traces;
    traces.left_cursor = 2.0;
    traces.right_cursor = 5.0;
    CWinSettings ws(1);
    ws.cursors = true;
    CXMLNode node;
    ASSERT_GT(node.ExecuteNode("<Window><Win visible=\"false\" /><Attributes numbers=\"true\" />"
                               "<Legend x=\"0.9\" y=\"0.1\" /></Window>",
                               0),
              0);
    node.write = false;
    ASSERT_TRUE(ws.SerializeWinSettings(&node, &traces));
    EXPECT_FALSE(ws.cursors);
    EXPECT_EQ(traces.left_cursor, 2.0);
    EXPECT_EQ(traces.right_cursor, 5.0);

    // A place that is no number keeps the list's.
    CXMLNode bad;
    ASSERT_GT(bad.ExecuteNode("<Window><Cursors shown=\"true\" left=\"inf\" right=\"7\" />"
                              "</Window>",
                              0),
              0);
    bad.write = false;
    ASSERT_TRUE(ws.SerializeWinSettings(&bad, &traces));
    EXPECT_TRUE(ws.cursors);
    EXPECT_EQ(traces.left_cursor, 2.0);
    EXPECT_EQ(traces.right_cursor, 7.0);
}

TColor At(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

// Rows of a plot column in a colour, between two rows.
int CountInColumn(const QImage& img, int x, TColor c, int top, int bottom) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(img.height(), bottom); ++y)
        n += At(img, x, y) == c;
    return n;
}

constexpr TColor kLeftColor = 0x00FFFF;
constexpr TColor kRightColor = 0xFFFF00;

// The number at the front of a panel cell ("3.5 V" gives 3.5); NaN for an empty cell.
double Number(const QTableWidget* t, int row, const char* column) {
    for (int c = 0; c < t->columnCount(); ++c) {
        if (t->horizontalHeaderItem(c)->text() != column) continue;
        const QTableWidgetItem* item = t->item(row, c);
        if (!item || item->text().isEmpty()) return std::nan("");
        return std::stod(item->text().toStdString());
    }
    ADD_FAILURE() << "no column " << column;
    return std::nan("");
}

std::string Text(const QTableWidget* t, int row, const char* column) {
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)->text() == column && t->item(row, c))
            return t->item(row, c)->text().toStdString();
    return "?";
}

// The RC sheet's document with V(C1) as a transient trace and its window open.
class TranCursors : public ::testing::Test {
protected:
    kx9test::GraphArea area{1000, 700};
    kx9test::SRcSheet rc;
    CGuiDoc& doc = *rc.doc;
    CTrace* trace = nullptr;
    TTranWinForm* win = nullptr;
    bool autoSave = Preferences.DocAutoSaveOnStart;

    void SetUp() override {
        Preferences.DocAutoSaveOnStart = false;
        doc.m_tranSettings->names = false;
        trace = kx9test::AddTrace(*doc.m_doc->tran->traces, TRACE_V, rc.c->id, "V(C1)");
        doc.OpenTran(true);
        win = dynamic_cast<TTranWinForm*>(doc.m_tranWin.get());
        ASSERT_NE(win, nullptr);
        win->Form()->resize(800, 500);
        QApplication::processEvents();
        win->DrawPlot(true);
    }
    void TearDown() override {
        if (doc.m_tranThread) doc.TransientStop(true);
        rc.doc.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 60000));
        Preferences.DocAutoSaveOnStart = autoSave;
    }
    // y = 2 t + 1 at t = 0 .. 10; the screen from 3 to 5.
    void StoredRun() {
        doc.m_guiTran->CreateRun();
        CData* run = trace->CreateRunData(true);
        for (int i = 0; i <= 10; ++i)
            ASSERT_TRUE(run->AddDataPoint(i, 2.0 * i + 1));
        doc.m_tranSettings->scale->SetTranTime(3, 2);
        trace->scale = 10;
        trace->mid = 10;
        win->DrawPlot(true);
    }
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        kx9test::SendMouse(win->PaintBox, type, p, buttons, mods);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
    }
    double TimeAt(int x) const {
        return doc.m_tranSettings->scale->GetT(x, win->PaintBox->width());
    }
    CTraces& Traces() { return *doc.m_doc->tran->traces; }
    int Mid() const { return win->GraphRect().bottom / 2; }
};

TEST_F(TranCursors, AClickPlacesTheLeftCursorAndShiftClickTheRightOne) {
    StoredRun();
    EXPECT_TRUE(win->CursorPanel->isHidden());
    Click({200, Mid()});
    EXPECT_EQ(Traces().left_cursor, TimeAt(200));
    // The first cursor brings the other along.
    EXPECT_EQ(Traces().right_cursor, TimeAt(200));
    EXPECT_TRUE(doc.m_tranSettings->cursors);
    EXPECT_EQ(win->MouseState(), MOUSE_NONE);
    EXPECT_FALSE(win->GestureHeld());
    Click({600, Mid()}, Qt::ShiftModifier);
    EXPECT_EQ(Traces().left_cursor, TimeAt(200));
    EXPECT_EQ(Traces().right_cursor, TimeAt(600));
    // A Shift drag still scrolls, and places nothing.
    const double start = doc.m_tranSettings->scale->start;
    const double right = Traces().right_cursor;
    Mouse(QEvent::MouseButtonPress, {500, Mid()}, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, {450, Mid()}, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, {450, Mid()}, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_GT(doc.m_tranSettings->scale->start, start);
    EXPECT_EQ(Traces().right_cursor, right);
    // In the zoom mode a click places no cursor.
    win->SetCursorMode(1);
    const double left = Traces().left_cursor;
    Click({100, Mid()});
    EXPECT_EQ(Traces().left_cursor, left);
}

TEST_F(TranCursors, APressNearACursorDragsThatCursor) {
    StoredRun();
    Click({200, Mid()});
    Click({600, Mid()}, Qt::ShiftModifier);
    const int px = win->CursorPixel(Traces().right_cursor);
    EXPECT_NEAR(px, 600, 1);
    Mouse(QEvent::MouseButtonPress, {px + 2, Mid()}, Qt::LeftButton);
    EXPECT_EQ(win->MouseState(), MOUSE_CURSOR);
    Mouse(QEvent::MouseMove, {650, Mid()}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {700, Mid()}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {700, Mid()}, Qt::NoButton);
    EXPECT_EQ(Traces().right_cursor, TimeAt(700));
    EXPECT_EQ(Traces().left_cursor, TimeAt(200));
    // Elsewhere the press takes the left cursor, which follows the mouse.
    Mouse(QEvent::MouseButtonPress, {300, Mid()}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {350, Mid()}, Qt::LeftButton);
    EXPECT_EQ(Traces().left_cursor, TimeAt(350));
    Mouse(QEvent::MouseButtonRelease, {350, Mid()}, Qt::NoButton);
    EXPECT_FALSE(win->GestureHeld());
}

TEST_F(TranCursors, TheCursorLinesAreDrawnOverTheTracesAtTheirPlaces) {
    StoredRun();
    const QImage& before = win->PlotImage();
    const int rows = win->GraphRect().bottom;
    EXPECT_EQ(CountInColumn(before, 250, kLeftColor, 0, rows), 0);
    Click({250, Mid()});
    Click({500, Mid()}, Qt::ShiftModifier);
    const QImage& img = win->PlotImage();
    const int h = win->GraphRect().bottom;
    // Solid lines from top to bottom, in the cursors' colours; the trace crosses them.
    EXPECT_GT(CountInColumn(img, 250, kLeftColor, 0, h), h * 9 / 10);
    EXPECT_GT(CountInColumn(img, 500, kRightColor, 0, h), h * 9 / 10);
    // Their places written beside them, in the lines' colours.
    EXPECT_GT(CountInColumn(img, 260, kLeftColor, 0, 20), 0);
    EXPECT_GT(CountInColumn(img, 510, kRightColor, 0, 40), 0);
    // Esc hides them and the panel.
    QTest::keyClick(win->HorScrollBar, Qt::Key_Escape);
    EXPECT_FALSE(doc.m_tranSettings->cursors);
    EXPECT_TRUE(win->CursorPanel->isHidden());
    EXPECT_LT(CountInColumn(win->PlotImage(), 250, kLeftColor, 0, h), h / 10);
}

TEST_F(TranCursors, ThePanelShowsTheMeasuresOfEachPlottedTraceBetweenTheCursors) {
    StoredRun();
    Click({200, Mid()});
    Click({600, Mid()}, Qt::ShiftModifier);
    const QTableWidget* t = win->CursorPanel;
    EXPECT_FALSE(t->isHidden());
    ASSERT_EQ(t->rowCount(), 2);
    const double L = TimeAt(200), R = TimeAt(600);
    EXPECT_EQ(t->item(1, 0)->text().toStdString(), "V(C1)");
    // The places of the cursors, in seconds.
    EXPECT_EQ(Text(t, 0, "Left"), sprintf3(L, 5) + " s");
    EXPECT_NEAR(Number(t, 0, "Delta"), R - L, 1e-4 * (R - L));
    // y = 2 t + 1: its values at the cursors, the mean of a straight line, its integral.
    EXPECT_EQ(Text(t, 1, "Left"), sprintf3(2 * L + 1, 5) + " V");
    EXPECT_NEAR(Number(t, 1, "Right"), 2 * R + 1, 1e-4 * R);
    EXPECT_NEAR(Number(t, 1, "Mean"), L + R + 1, 1e-4 * R);
    EXPECT_NEAR(Number(t, 1, "Integral"), (R - L) * (L + R + 1), 1e-4 * R * R);
    EXPECT_NE(Text(t, 1, "Integral").find("Vs"), std::string::npos);
    EXPECT_NEAR(Number(t, 1, "Min"), 2 * L + 1, 1e-4 * R);
    EXPECT_NEAR(Number(t, 1, "Pp"), 2 * (R - L), 1e-4 * R);
    EXPECT_NEAR(Number(t, 1, "RMS"),
                std::sqrt(((2 * R + 1) * (2 * R + 1) * (2 * R + 1) -
                           (2 * L + 1) * (2 * L + 1) * (2 * L + 1)) /
                          (6 * (R - L))),
                1e-4 * R);
    EXPECT_EQ(Text(t, 1, "Freq"), ""); // a line crosses its mean once
    // Expressions read the same cursors.
    CVarList vars;
    double out = 0.0;
    ASSERT_TRUE(formula("V(C1).mean", out, doc.m_doc.get(), &vars, nullptr, false, &Traces()))
        << m_global_errstr;
    EXPECT_NEAR(out, L + R + 1, 1e-9);
    // A narrow window scrolls the columns: the bar takes no row's room, every row shows
    // whole.
    win->Form()->resize(600, 500);
    QApplication::processEvents();
    ASSERT_TRUE(t->horizontalScrollBar()->isVisible());
    EXPECT_GE(t->viewport()->height(), t->rowViewportPosition(1) + t->rowHeight(1));
    // A hidden trace leaves the panel.
    trace->plot = false;
    win->DrawPlot(true);
    EXPECT_EQ(t->rowCount(), 1);
}

TEST_F(TranCursors, ThePanelFollowsARunThatGrows) {
    doc.m_doc->screen = 100.0;
    doc.m_doc->step = 1e-5;
    // Cursors at 0 and 2 ms; the run's data reach the right one only later.
    doc.m_tranSettings->scale->SetTranTime(0, 4e-3);
    win->DrawPlot(true);
    const int x2 = win->CursorPixel(2e-3);
    Click({win->CursorPixel(0.0) + 1, Mid()});
    Click({x2, Mid()}, Qt::ShiftModifier);
    Traces().left_cursor = 0.0;
    const double R = Traces().right_cursor;
    ASSERT_NEAR(R, 2e-3, 1e-5);
    ASSERT_TRUE(doc.TransientStart(true));
    // RC = 1 ms into 1 V: V(C1) at R is 1 - e^(-R / 1 ms).
    const QTableWidget* t = win->CursorPanel;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Text(t, 1, "Right") != "" && Text(t, 1, "Right") != "?"; }, 60000));
    EXPECT_NEAR(Number(t, 1, "Right"), 1 - std::exp(-R / 1e-3), 1e-3);
    doc.TransientStop(true);
}

TEST_F(TranCursors, LiveDrawingLeavesTheNumbersAndTheCursorsOverTheTraces) {
    // The run's screen is the window's: 8 ms. The cursors at 1 and 2 ms, with their panel.
    doc.m_doc->screen = 8e-3;
    doc.m_doc->step = 1e-8;
    doc.m_tranSettings->scale->SetTranTime(0, 8e-3);
    win->DrawPlot(true);
    Click({win->CursorPixel(1e-3), Mid()});
    Click({win->CursorPixel(2e-3), Mid()}, Qt::ShiftModifier);
    QApplication::processEvents();
    win->DrawPlot(true);
    // V(C1) drawn flat and thick through the row of the time labels: its 0 to 1 V span a
    // fraction of a pixel.
    const CAW& p = *doc.GetAW(0);
    const int lh = win->LineHeight();
    const int row = p.bottom - lh / 2 - 1;
    trace->scale = 1000.0;
    trace->mid = -((p.bottom - p.top) * 0.5 + p.top - row) * 2.0 / p.plot_height * 1000.0;
    trace->width = 7;
    win->DrawPlot(true);
    ASSERT_TRUE(doc.TransientStart(true));
    const auto lastTime = [&] {
        CTranLock lock(doc.m_doc->tran.get());
        const CData* data = trace->current_run;
        double t = -1, y = 0;
        if (data && data->GetCount() > 0) data->GetDataAt(data->GetCount() - 1, &t, &y, false);
        return t;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastTime() > 2.5e-3; }, 120000));
    doc.PauseTran();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.m_tranThread && !doc.m_tranRunning; }, 60000));
    QApplication::processEvents();
    const TColor text = Preferences.TranFont.color;
    const auto labelPixels = [&](const QImage& img) {
        int n = 0;
        for (const kx9::STextBox& b : win->LabelBoxes())
            if (b.box.top == p.bottom - lh - 1)
                for (int y = b.box.top; y < b.box.bottom; ++y)
                    for (int x = b.box.left; x < b.box.right; ++x)
                        n += At(img, x, y) == text;
        return n;
    };
    const QImage live = win->PlotImage().copy();
    // The trace went along the row where the run drew it.
    EXPECT_GT(CountInColumn(live, win->CursorPixel(0.5e-3), trace->color, row - 2, row + 3), 3);
    // The same numbers and cursor lines as a full drawing of the same run shows.
    win->DrawPlot(true);
    const QImage& full = win->PlotImage();
    ASSERT_GT(labelPixels(full), 20);
    EXPECT_EQ(labelPixels(live), labelPixels(full));
    const int x1 = win->CursorPixel(1e-3);
    EXPECT_EQ(At(live, x1, row), kLeftColor);
    EXPECT_EQ(At(full, x1, row), kLeftColor);
    doc.TransientStop(true);
}

// The AC window: a one-pole roll-off at 10 Hz, ten points a decade from 100 Hz to 1 MHz.
class FreqCursors : public ::testing::Test {
protected:
    kx9test::GraphArea area{1000, 700};
    kx9test::SRcSheet rc;
    CGuiDoc& doc = *rc.doc;
    CTrace* trace = nullptr;
    TFreqWinForm* win = nullptr;

    void SetUp() override {
        doc.m_freqSettings->names = false;
        trace = kx9test::AddTrace(*doc.m_doc->freq->traces, TRACE_V, rc.c->id, "V(C1)");
        doc.m_guiFreq->CreateRun();
        CData* run = trace->CreateRunData(true);
        for (int i = 0; i <= 40; ++i) {
            const double f = 100.0 * std::pow(10.0, i / 10.0);
            ASSERT_TRUE(run->AddFreqDataPoint(f, 1.0 / std::hypot(1.0, f / 10.0),
                                              -std::atan(f / 10.0) * 180 / 3.14159265358979));
        }
        doc.OpenFreq(true);
        win = dynamic_cast<TFreqWinForm*>(doc.m_freqWin.get());
        ASSERT_NE(win, nullptr);
        win->Form()->resize(800, 500);
        QApplication::processEvents();
        doc.m_freqSettings->scale->SetFreqHor(100, 1e6);
        win->DrawPlot(true);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        kx9test::SendMouse(win->PaintBox, QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        kx9test::SendMouse(win->PaintBox, QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
    }
    CTraces& Traces() { return *doc.m_doc->freq->traces; }
};

TEST_F(FreqCursors, ClicksPlaceTheCursorsAndThePanelShowsSlopeAndPhases) {
    const TRect mag = win->MagnitudeRect();
    const int y = (mag.top + mag.bottom) / 2;
    const int w = win->MagnitudeRect().right;
    // Columns at 1 kHz and 100 kHz on the logarithmic axis of four decades.
    const int x1 = w / 4 + 1, x2 = 3 * w / 4 + 1;
    Click({x1, y});
    Click({x2, y}, Qt::ShiftModifier);
    const CScale& s = *doc.m_freqSettings->scale;
    EXPECT_EQ(Traces().left_cursor, s.GetT(x1, w));
    EXPECT_EQ(Traces().right_cursor, s.GetT(x2, w));
    const QTableWidget* t = win->CursorPanel;
    ASSERT_FALSE(t->isHidden());
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_NE(Text(t, 0, "Left").find(" Hz"), std::string::npos);
    // Far above the corner: -20 dB a decade, the phase near -90 degrees.
    EXPECT_NEAR(Number(t, 1, "Slope"), -20.0, 0.05);
    EXPECT_NE(Text(t, 1, "Slope").find("dB/dec"), std::string::npos);
    const double fl = Traces().left_cursor;
    EXPECT_NEAR(Number(t, 1, "Phase left"), -std::atan(fl / 10.0) * 180 / 3.14159265358979, 0.05);
    EXPECT_NE(Text(t, 1, "Phase left").find("deg"), std::string::npos);
    // The magnitude in dB on a dB axis: 1 / (f / 10).
    EXPECT_NEAR(Number(t, 1, "Left"), -20 * std::log10(fl / 10.0), 0.05);
    // Expressions read the same cursors, as the help page names them.
    CVarList vars;
    double out = 0.0;
    ASSERT_TRUE(formula("V(C1).phase.left", out, doc.m_doc.get(), &vars, nullptr, false, &Traces()))
        << m_global_errstr;
    EXPECT_NEAR(out, Number(t, 1, "Phase left"), 1e-3);
    ASSERT_TRUE(formula("V(C1).slope", out, doc.m_doc.get(), &vars, nullptr, false, &Traces()))
        << m_global_errstr;
    EXPECT_NEAR(out, -20.0, 0.05);
    // The lines span both panes in the cursors' colours.
    const QImage& img = win->PlotImage();
    const int bottom = win->PhaseRect().bottom;
    EXPECT_GT(CountInColumn(img, win->CursorPixel(Traces().left_cursor), kLeftColor, 0, bottom),
              bottom * 8 / 10);
}

} // namespace
} // namespace graph_cursors_test
