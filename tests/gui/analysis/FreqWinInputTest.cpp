/*
 * Drives the AC plot window with keys, mouse, wheel, scroll bars and tool bar actions, and checks
 * the axis ranges, status hints and gesture state that result. The fixture stores a three-point
 * sweep, opens the window on it and sets known axes; its small helpers send the input to the paint
 * box or the horizontal scroll bar. Input changes the document's shared scale and phase settings,
 * so tests call Reset between cases to start from the same ranges. Expected positions are worked
 * out in decades, since the frequency and magnitude axes are logarithmic. The last test covers
 * closing the window while an analysis runs.
 */
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/Scale.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "platform/Thread.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/PlotInput.h"
#include "support/gui/RcSheet.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace freq_win_input_test {
namespace {

bool WaitUntil(const std::function<bool()>& ready, int ms = 60000) {
    return QTest::qWaitFor(ready, ms);
}

// The AC window of the RC sheet with a stored sweep of V(C1) at 10 Hz, 100 Hz and 1 kHz, on
// the default axes: 1 Hz to 1 MHz and 1e-4 to 100, both logarithmic, phase -180 to 180.
class FreqWinInput : public ::testing::Test {
protected:
    kx9test::GraphArea area{1000, 700};
    kx9test::SRcSheet rc;
    CGuiDoc& doc = *rc.doc;
    CTrace* trace = nullptr;
    TFreqWinForm* win = nullptr;
    int wheel = Preferences.TranWheel;
    bool autoSave = Preferences.DocAutoSaveOnStart;

    // The trace and its run data are stored before the window opens. The window is then resized
    // and the pending events handled, so that Reset draws at the final size and the pane
    // rectangles read by the tests match it.
    void SetUp() override {
        Preferences.DocAutoSaveOnStart = false;
        // The legend is switched off so that it takes no clicks meant for the plot; the legend
        // test switches it on again.
        doc.m_freqSettings->names = false;
        trace = kx9test::AddTrace(*doc.m_doc->freq->traces, TRACE_V, rc.c->id, "V(C1)");
        doc.m_guiFreq->CreateRun();
        CData* run = trace->CreateRunData(true);
        ASSERT_TRUE(run->AddFreqDataPoint(10, 1, 0));
        ASSERT_TRUE(run->AddFreqDataPoint(100, 0.5, -45));
        ASSERT_TRUE(run->AddFreqDataPoint(1000, 0.1, -90));
        doc.OpenFreq(true);
        win = dynamic_cast<TFreqWinForm*>(doc.m_freqWin.get());
        ASSERT_NE(win, nullptr);
        win->Form()->resize(800, 500);
        QApplication::processEvents();
        Reset();
    }
    void TearDown() override {
        // The close test leaves a transient run going on purpose, so it is stopped here before the
        // document is released.
        if (doc.m_tranThread) doc.TransientStop(true);
        rc.doc.reset();
        EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
        Preferences.TranWheel = wheel;
        Preferences.DocAutoSaveOnStart = autoSave;
    }
    CScale& Scale() { return *doc.m_freqSettings->scale; }
    // Restores the axes, the phase mode and the divider, then redraws. The legend switch, the
    // cursor mode and the wheel preference are not touched, so a test that changes them within its
    // own cases must set them back itself.
    void Reset() {
        Scale().SetFreqHor(1, 1e6);
        Scale().SetFreqVert(100, 1e-4);
        Scale().SetFreqPhase(180, -180);
        doc.m_phase = 2;
        doc.m_phaseRatio = 0.6;
        win->DrawPlot(true);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(win->HorScrollBar, key, mods);
    }
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        kx9test::SendMouse(win->PaintBox, type, p, buttons, mods);
    }
    void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, m);
    }
    // Drag and Hover send the same move event and differ only in the button state: with the left
    // button held the move continues a gesture, without it the move only updates the hint and
    // cursor.
    void Drag(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::LeftButton); }
    void Hover(QPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton); }
    void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    void Wheel(QPoint p, int delta) { kx9test::SendWheel(win->PaintBox, p, delta); }
    std::string Status() const { return win->FreqStatusPanel->text().toStdString(); }
};

double Decade(double v) {
    return std::log10(v);
}

TEST_F(FreqWinInput, KeysZoomAndScrollTheAxesOnTheirLogarithms) {
    struct SRow {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double left, right, top, bottom; // decades
    };
    // Reset gives 0 to 6 across and 2 to -4 down. Zooming in halves the six decades about the
    // middle: -1 ± 1.5 is 0.5 and -2.5. Zooming out doubles them: -1 ± 6 is 5 and -7. An arrow key
    // shifts by a tenth of the span, 0.6. The Home rows fit the stored data: 10 Hz to 1 kHz is 1
    // to 3, and magnitudes 1 to 0.1 are 0 to -1.
    const SRow rows[] = {
        {Qt::Key_PageUp, Qt::NoModifier, 0, 6, 0.5, -2.5},
        {Qt::Key_PageDown, Qt::NoModifier, 0, 6, 5, -7},
        {Qt::Key_PageUp, Qt::ControlModifier, 1.5, 4.5, 2, -4},
        {Qt::Key_PageUp, Qt::ShiftModifier, 1.5, 4.5, 0.5, -2.5},
        {Qt::Key_Left, Qt::NoModifier, -0.6, 5.4, 2, -4},
        {Qt::Key_Right, Qt::NoModifier, 0.6, 6.6, 2, -4},
        {Qt::Key_Up, Qt::NoModifier, 0, 6, 2.3, -3.7},
        {Qt::Key_Down, Qt::NoModifier, 0, 6, 1.7, -4.3},
        {Qt::Key_Home, Qt::ControlModifier, 1, 3, 2, -4},
        {Qt::Key_Home, Qt::NoModifier, 0, 6, 0, -1},
        {Qt::Key_Space, Qt::NoModifier, 0, 6, 2, -4}, // nothing in this window
        {Qt::Key_End, Qt::NoModifier, 0, 6, 2, -4},
    };
    for (const SRow& r : rows) {
        // Names the key combination in a failure message, since the rows share the same checks.
        SCOPED_TRACE(QKeySequence(int(r.key) | int(r.mods)).toString().toStdString());
        Reset();
        Key(r.key, r.mods);
        EXPECT_NEAR(Decade(Scale().left), r.left, 1e-9);
        EXPECT_NEAR(Decade(Scale().right), r.right, 1e-9);
        EXPECT_NEAR(Decade(Scale().top), r.top, 1e-9);
        EXPECT_NEAR(Decade(Scale().bot), r.bottom, 1e-9);
    }
}

TEST_F(FreqWinInput, TheDividerMovesBetweenItsClampsAndTabCyclesThePhaseModes) {
    const int h = win->PaintBox->height();
    const int d = win->Divider();
    ASSERT_EQ(d, int(h * 0.6));
    // One pixel off the divider still counts as being on it, as does the press two pixels off
    // below.
    Hover({300, d + 1});
    EXPECT_EQ(Status(), " Click and drag to move divider");
    EXPECT_EQ(win->MouseCursor(), GRAPH_CURSOR_SPLIT);
    // Even in zoom mode and with Ctrl held, a press at the divider moves it.
    win->SetCursorMode(1);
    Press({300, d + 2}, Qt::ControlModifier);
    EXPECT_EQ(win->MouseState(), MOUSE_DIVIDER);
    Drag({300, int(h * 0.1)}); // above 20 %: stays
    EXPECT_EQ(win->Divider(), d);
    Drag({300, int(h * 0.9)}); // below 80 %: stays
    EXPECT_EQ(win->Divider(), d);
    Drag({300, h / 2});
    EXPECT_EQ(doc.m_phaseRatio, 0.6); // stored only at the release
    Release({300, h / 2});
    // The ratio comes from the whole pixel row of the release: with a height of 401, h / 2 is 200
    // and the ratio 200 / 401, not 0.5.
    EXPECT_NEAR(doc.m_phaseRatio, double(h / 2) / h, 1e-12);
    EXPECT_EQ(win->Divider(), int(h * doc.m_phaseRatio));
    EXPECT_FALSE(win->GestureHeld());
    win->SetCursorMode(0);

    // Tab steps the phase display through off, on and separate.
    QApplication::setActiveWindow(win->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(win->window()));
    win->HorScrollBar->setFocus();
    // Reset left the mode at 2, so the first Tab wraps round to 0 and the fourth does so again.
    for (int expected : {0, 1, 2, 0}) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(doc.m_phase, expected);
    }
}

TEST_F(FreqWinInput, WheelAndZoomRectangleActOnThePaneUnderTheMouse) {
    Preferences.TranWheel = 2; // vertical zoom about the mouse
    const TRect phase = win->PhaseRect();
    const TRect mag = win->MagnitudeRect();
    const QPoint inPhase(300, (phase.top + phase.bottom) / 2);
    const QPoint inMag(300, (mag.top + mag.bottom) / 2);
    // Halves of a notch add up to one: the phase range halves about its middle.
    Wheel(inPhase, -60);
    // A full notch is 120, so a first -60 changes nothing yet. The second completes the notch and
    // takes the range from 360 to 180 degrees.
    EXPECT_EQ(Scale().pht, 180);
    Wheel(inPhase, -60);
    EXPECT_NEAR(Scale().pht - Scale().phb, 180, 1e-9);
    EXPECT_NEAR(Decade(Scale().top), 2, 1e-12);
    // A whole notch the other way doubles the magnitude span from 6 to 12 decades.
    Wheel(inMag, 120);
    EXPECT_NEAR(Decade(Scale().top) - Decade(Scale().bot), 12, 1e-9);

    // A zoom rectangle in the magnitude pane: its rows become the axis' top and bottom.
    Reset();
    const int lh = win->LineHeight();
    // Turns a pixel row into a decade of magnitude. The axis keeps a margin of one text line at
    // each end of the pane: row lh is decade 2, and the row one line above the bottom is -4.
    const auto decade = [&](int y) {
        return 2 + (y - lh) * (-4 - 2) / double(std::max(1, mag.bottom - mag.top - 2 * lh));
    };
    Press({100, 50}, Qt::ControlModifier);
    Drag({400, 150});
    Release({400, 150});
    EXPECT_NEAR(Decade(Scale().top), decade(50), 1e-9);
    EXPECT_NEAR(Decade(Scale().bot), decade(150), 1e-9);
    // The frequency axis has no such margin: its six decades cover the full width, so column 100
    // lies at 600 / width decades.
    EXPECT_NEAR(Decade(Scale().left), 6.0 * 100 / win->PaintBox->width(), 1e-9);
    EXPECT_NEAR(Decade(Scale().right), 6.0 * 400 / win->PaintBox->width(), 1e-9);
}

TEST_F(FreqWinInput, WheelZoomsByTwoToTheWholeNotchesItAddsUp) {
    Preferences.TranWheel = 2; // vertical zoom about the mouse
    const TRect mag = win->MagnitudeRect();
    const QPoint inMag(300, (mag.top + mag.bottom) / 2);
    const auto span = [this] { return Decade(Scale().top) - Decade(Scale().bot); };
    for (const kx9test::SWheelTurns& r : kx9test::WheelTurns()) {
        // Packs the number of turns and the first turn into one figure for the failure message:
        // two turns of 60 show as 2060.
        SCOPED_TRACE(r.deltas.size() * 1000 + r.deltas[0]);
        Reset();
        for (int d : r.deltas) {
            Wheel(inMag, d);
            // A part of a notch never zooms the wrong way.
            EXPECT_TRUE(d > 0 ? span() >= 6 - 1e-9 : span() <= 6 + 1e-9);
        }
        // Zooming by the wheel multiplies the six decades set by Reset: a factor of 2 gives 12, a
        // factor of 0.5 gives 3.
        EXPECT_NEAR(span(), 6 * r.factor, 1e-9);
        // The frequency and the phase stay.
        EXPECT_NEAR(Decade(Scale().left), 0, 1e-12);
        EXPECT_NEAR(Decade(Scale().right), 6, 1e-12);
        EXPECT_EQ(Scale().pht, 180);
    }
    // The next half notch completes the one left over.
    Reset();
    // Reset does not clear the part of a notch already turned. This relies on the last row of
    // WheelTurns leaving half a notch in the positive direction, so 60 more makes a whole one and
    // doubles the span.
    Wheel(inMag, 60);
    EXPECT_NEAR(span(), 12, 1e-9);
}

TEST_F(FreqWinInput, ADoubleClickCentresTheFrequencyAndMagnitudeUnderTheMouse) {
    const TRect mag = win->MagnitudeRect();
    const int lh = win->LineHeight();
    const int magHeight = std::max(1, mag.bottom - mag.top - 2 * lh);
    const int w = win->PaintBox->width();
    // In the magnitude pane and in the phase pane: the magnitude moves either way.
    const TRect phase = win->PhaseRect();
    // The first point lies a quarter of the way down the magnitude axis, at about 2 - 1.5 = 0.5
    // decades. For the second, the same straight line is carried on to a row in the phase pane.
    for (const QPoint at :
         {QPoint(200, mag.top + lh + magHeight / 4), QPoint(600, (phase.top + phase.bottom) / 2)}) {
        SCOPED_TRACE(at.y());
        Reset();
        // Six decades across the width; six down the magnitude pane from 2.
        const double f = 6.0 * at.x() / w;
        const double v = 2 - 6.0 * (at.y() - lh) / magHeight;
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        // A double click holds the gesture until its release, so each round must send one before
        // the next begins.
        EXPECT_TRUE(win->GestureHeld());
        Release(at);
        EXPECT_FALSE(win->GestureHeld());
        EXPECT_NEAR((Decade(Scale().left) + Decade(Scale().right)) / 2, f, 1e-9);
        EXPECT_NEAR(Decade(Scale().right) - Decade(Scale().left), 6, 1e-9);
        EXPECT_NEAR((Decade(Scale().top) + Decade(Scale().bot)) / 2, v, 1e-9);
        EXPECT_NEAR(Decade(Scale().top) - Decade(Scale().bot), 6, 1e-9);
        EXPECT_EQ(Scale().pht, 180);
        EXPECT_EQ(Scale().phb, -180);
    }
}

TEST_F(FreqWinInput, TheLegendMovesByItsFrameAndAClickOnARowSelectsItsTrace) {
    // The legend's rectangle is read only after Reset has redrawn the plot with the legend on.
    doc.m_freqSettings->names = true;
    Reset();
    const TRect l = doc.m_freqSettings->legend_rect;
    ASSERT_GT(l.right, l.left);
    // One pixel inside the left edge at mid height hits the frame, which moves the legend, and not
    // a row, which would select a trace.
    const QPoint frame(l.left + 1, (l.top + l.bottom) / 2);
    Hover(frame);
    EXPECT_EQ(Status(), " Click and drag to move legend");
    Press(frame);
    EXPECT_EQ(win->MouseState(), MOUSE_LEGEND);
    // Subtracting (100, -50) moves the mouse 100 pixels left and 50 down.
    Drag(frame - QPoint(100, -50));
    EXPECT_EQ(Status(), " Move legend");
    Release(frame - QPoint(100, -50));
    EXPECT_EQ(win->MouseState(), MOUSE_NONE);
    EXPECT_FALSE(win->GestureHeld());
    // The place is stored as shares of the paint box, the right edge over its width and the top
    // edge over its height. The expected values therefore use l.right - 100 and l.top + 50.
    EXPECT_NEAR(doc.m_freqSettings->legend_x, double(l.right - 100) / win->PaintBox->width(),
                1e-12);
    EXPECT_NEAR(doc.m_freqSettings->legend_y, double(l.top + 50) / win->PaintBox->height(), 1e-12);
    // The axes stay where they were.
    EXPECT_NEAR(Decade(Scale().left), 0, 1e-12);
    EXPECT_NEAR(Decade(Scale().top), 2, 1e-12);

    // A click on a legend row selects that trace, with Ctrl inverting its selection.
    Reset();
    const TRect body = doc.m_freqSettings->legend_rect;
    const QPoint row((body.left + body.right) / 2, body.top + 4);
    Hover(row);
    EXPECT_EQ(Status(), " Click to select trace");
    // Two picks are expected, both of row 0: a plain click with false, then one with Ctrl, whose
    // true asks for the selection to be inverted.
    const auto picked = kx9test::ClickLegendRow(win, win->PaintBox, row);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], std::make_pair(0, false));
    EXPECT_EQ(picked[1], std::make_pair(0, true));
    // A double click on the legend centres nothing.
    Mouse(QEvent::MouseButtonDblClick, row, Qt::LeftButton);
    Release(row);
    EXPECT_NEAR(Decade(Scale().left), 0, 1e-12);
    EXPECT_NEAR(Decade(Scale().top), 2, 1e-12);
}

TEST_F(FreqWinInput, StatusHintsByPlaceModifierModeAndGesture) {
    const TRect mag = win->MagnitudeRect();
    const QPoint at(300, (mag.top + mag.bottom) / 2);
    for (const kx9test::SPlotHint& r : kx9test::PlotHints()) {
        SCOPED_TRACE(r.text);
        win->SetCursorMode(r.mode);
        // Two moves to neighbouring points, so that the last one is a real change of place made
        // under this row's mode and modifiers.
        Mouse(QEvent::MouseMove, at, Qt::NoButton, r.mods);
        Mouse(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, r.mods);
        EXPECT_EQ(Status(), r.text);
        EXPECT_EQ(win->MouseCursor(), r.cursor);
    }
    win->SetCursorMode(0);

    // During a gesture the hint names it.
    struct SGesture {
        Qt::KeyboardModifiers mods;
        const char* text;
        int cursor;
    };
    const SGesture gestures[] = {
        {Qt::ShiftModifier, " Scroll graph", GRAPH_CURSOR_GRAB},
        {Qt::ControlModifier, " Select zooming range", GRAPH_CURSOR_ARROW},
    };
    for (const SGesture& g : gestures) {
        SCOPED_TRACE(g.text);
        Reset();
        Press(at, g.mods);
        Mouse(QEvent::MouseMove, at + QPoint(20, 20), Qt::LeftButton, g.mods);
        EXPECT_EQ(Status(), g.text);
        EXPECT_EQ(win->MouseCursor(), g.cursor);
        Mouse(QEvent::MouseButtonRelease, at + QPoint(20, 20), Qt::NoButton, g.mods);
        EXPECT_FALSE(win->GestureHeld());
    }
}

TEST_F(FreqWinInput, ToolBarAndCommands) {
    // A tool bar's actions include its separators, so adding a separator changes this number too.
    EXPECT_EQ(win->FreqToolBar->actions().size(), 10);
    for (const char* name : {"FreqHorPlusAction", "FreqVertScreenAction", "FreqFitScreenAction",
                             "FreqCursZoomAction", "FreqPreferencesAction"}) {
        ASSERT_NE(win->Action(name), nullptr) << name;
        EXPECT_FALSE(win->Action(name)->icon().isNull()) << name;
    }
    EXPECT_EQ(win->Action("FreqHorPlusAction")->toolTip(), "Zoom in (Ctrl-PgUp)");
    win->Action("FreqHorPlusAction")->trigger();
    // The same step as Ctrl-PgUp: 0 to 6 narrows to 1.5 to 4.5 decades.
    EXPECT_NEAR(Decade(Scale().left), 1.5, 1e-9);
    win->Action("FreqFitScreenAction")->trigger();
    // Fitting takes the extent of the three stored points: 10 to 1000 Hz and magnitudes from 1
    // down to 0.1.
    EXPECT_NEAR(Scale().left, 10, 1e-9);
    EXPECT_NEAR(Scale().right, 1000, 1e-9);
    EXPECT_NEAR(Scale().top, 1, 1e-9);
    EXPECT_NEAR(Scale().bot, 0.1, 1e-9);
}

TEST_F(FreqWinInput, ScrollBarsAndAThumbDragWhoseReleaseIsMissed) {
    win->VertScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_NEAR(Decade(Scale().top), 2.3, 1e-9);
    // The step moves the axis by a tenth of its span, yet the thumb stands at 500 afterwards: the
    // scale holds the position, not the bar.
    EXPECT_EQ(win->VertScrollBar->value(), 500);
    Reset();
    win->PhaseScrollBar->setSliderDown(true);
    win->PhaseScrollBar->setSliderPosition(250);
    EXPECT_TRUE(win->GestureHeld());
    // The phase axis spans 360 degrees, so half of it lifts the top from 180 to 360.
    EXPECT_NEAR(Scale().pht, 360, 1e-9); // half the range up
    // Hiding the window in the middle of the drag takes the place of the release that never comes:
    // the gesture must end and the thumb be let go.
    win->Form()->hide();
    EXPECT_FALSE(win->GestureHeld());
    EXPECT_FALSE(win->PhaseScrollBar->isSliderDown());
}

TEST_F(FreqWinInput, CloseIsRefusedDuringAnACRunAndLeavesATransientRun) {
    static int fake;
    // Any address that is not null makes an AC run appear to be going. No thread stands behind it,
    // so the pointer is set back to null straight after the refused close, before the real run and
    // TearDown.
    doc.m_freqThread = reinterpret_cast<CFreqThread*>(&fake);
    QString title, text;
    // Arranged before close(), because a modal message box holds that call until it is answered.
    kx9test::CloseNextMessageBox(&title, &text);
    win->Form()->close();
    doc.m_freqThread = nullptr;
    EXPECT_EQ(title, "Close");
    EXPECT_EQ(text, "Cannot close: simulation is running");
    ASSERT_NE(doc.m_freqWin, nullptr);

    // 100 over a step of 1e-5 makes ten million steps, so the run should still be going when the
    // checks below look at it.
    doc.m_doc->screen = 100.0;
    doc.m_doc->step = 1e-5;
    ASSERT_TRUE(doc.TransientStart(true));
    win->Form()->close();
    // The window is gone after this, so win must not be used below; the checks go through doc.
    QApplication::processEvents();
    EXPECT_EQ(doc.m_freqWin, nullptr);
    EXPECT_NE(doc.m_tranThread, nullptr);
    EXPECT_TRUE(doc.m_tranRunning);
}

} // namespace
} // namespace freq_win_input_test
