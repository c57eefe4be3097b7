/*
 * Drives the transient plot window with simulated keys, mouse, wheel, scroll bars and tool bar
 * commands, and checks the resulting time axis, trace scale and mid, status text and run state.
 * The fixture builds an RC sheet with one trace and opens its window. StoredRun then gives a test
 * fixed data and a known view, while LiveRun starts a real worker thread. Tests on stored data
 * compare exact numbers after Reset; tests on a live run check that a gesture, which holds the
 * analysis lock, gives it back so that the worker's time advances. Preferences are global, so they
 * are saved on construction and restored in TearDown.
 */
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/SettingsForm.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Thread.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/PlotInput.h"
#include "support/gui/RcSheet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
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

namespace tran_win_input_test {
namespace {

// The event loop runs meanwhile, and with it the workers' synchronous calls. The bound only
// ends a test that would hang.
bool WaitUntil(const std::function<bool()>& ready, int ms = 60000) {
    // Returns false when the bound runs out, so callers wrap it in an EXPECT or ASSERT to turn a
    // hang into a failure.
    return QTest::qWaitFor(ready, ms);
}

// Reads the leading number and ignores whatever text follows it. Text that does not start with a
// number makes stod throw, which fails the test.
double Num(const QString& text) {
    return std::stod(text.toStdString());
}

// The RC low-pass of the support sheet with V(C1) as its transient trace, its window open in
// a shown area and the settings window hooked up.
class TranWinInput : public ::testing::Test {
protected:
    // Declared first and so destroyed last: it outlives the settings form and the sheet below.
    kx9test::GraphArea area{1000, 700};
    TSettingsForm form{nullptr};
    kx9test::SRcSheet rc;
    // Bound to the object rc.doc holds, so it must come after rc and must not be used once
    // TearDown has reset rc.doc.
    CGuiDoc& doc = *rc.doc;
    CTrace* trace = nullptr;
    // Not owned: the document holds the window in m_tranWin. After a test has closed the window,
    // this pointer must not be used.
    TTranWinForm* win = nullptr;
    // These initialisers run when the fixture is constructed, before SetUp overwrites the
    // preferences, so they hold the values to put back.
    int statusTimer = Preferences.TranUpdateStatusTimer;
    bool autoSave = Preferences.DocAutoSaveOnStart;
    // The order is plain, Ctrl, Shift, Ctrl+Shift; TearDown writes the values back by the same
    // indices.
    int wheel[4] = {Preferences.TranWheel, Preferences.TranWheelCtrl, Preferences.TranWheelShift,
                    Preferences.TranWheelCtrlShift};

    void SetUp() override {
        Preferences.TranUpdateStatusTimer = 100;
        Preferences.DocAutoSaveOnStart = false;
        // Keeps the legend off the plot, where a press on its frame would start a legend drag
        // instead of a zoom or scroll. The legend test turns it on itself.
        doc.m_tranSettings->names = false;
        trace = kx9test::AddTrace(*doc.m_doc->tran->traces, TRACE_V, rc.c->id, "V(C1)");
        form.SetShellHooks();
        form.show();
        doc.OpenTran(true);
        win = dynamic_cast<TTranWinForm*>(doc.m_tranWin.get());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use win
        // without checking it.
        ASSERT_NE(win, nullptr);
        win->Form()->resize(800, 500);
        QApplication::processEvents();
        win->DrawPlot(true);
    }
    // The order matters: stop the run, detach the settings window, destroy the document, then wait
    // for the workers to end. Preferences go back last, when no worker is alive to see them
    // change.
    void TearDown() override {
        if (doc.m_tranThread) doc.TransientStop(true);
        // The form outlives the document, so it is given nulls here in place of the document's
        // data before that goes away.
        form.InitTranData(nullptr, nullptr, nullptr);
        rc.doc.reset();
        // Ending a run is not immediate. Waiting here keeps a worker of this test from running on
        // into the next one.
        EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
        Preferences.TranUpdateStatusTimer = statusTimer;
        Preferences.DocAutoSaveOnStart = autoSave;
        Preferences.TranWheel = wheel[0];
        Preferences.TranWheelCtrl = wheel[1];
        Preferences.TranWheelShift = wheel[2];
        Preferences.TranWheelCtrlShift = wheel[3];
    }
    // A stored run: y = 2 t + 1 at t = 0, 1, ... 10; the screen from 3 to 5, the trace at
    // scale 1 about 0.
    void StoredRun() {
        // The run is created for the analysis first; the trace then gets its own data for it, and
        // the points go into that.
        doc.m_guiTran->CreateRun();
        CData* run = trace->CreateRunData(true);
        for (int i = 0; i <= 10; ++i)
            ASSERT_TRUE(run->AddDataPoint(i, 2.0 * i + 1));
        Reset();
    }
    // Puts back the time axis and the trace's scale and mid, so that table rows do not build on
    // one another. It leaves the data, the cursor mode and any part of a wheel notch still pending
    // as they are.
    void Reset() {
        // The arguments are the start and the length of the screen, not its end: 3 and 2 show the
        // times 3 to 5.
        doc.m_tranSettings->scale->SetTranTime(3, 2);
        trace->scale = 1;
        trace->mid = 0;
        win->DrawPlot(true);
    }
    CScale& Scale() { return *doc.m_tranSettings->scale; }
    const CAW& Pane() { return *doc.GetAW(0); }
    // The value shown at a row of the plot, by the trace's scale and mid.
    double ValueAt(int y) {
        // The middle row of the pane shows mid, and half a plot_height above it lies mid + scale.
        // With scale 1, mid 0 and a plot_height of 400, a row 100 pixels above the middle gives
        // 100 * 2 / 400 = 0.5.
        const CAW& p = Pane();
        return trace->mid +
               ((p.bottom - p.top) * 0.5 + p.top - y) * 2 * trace->scale / p.plot_height;
    }
    // Goes through the shell hook that the form installed in SetUp. Page 3 is used for the start
    // and screen fields, page 2 for the trace's scale and mid.
    void OpenSettings(int page) { GuiShell.open_settings(&doc, doc.m_tranSettings.get(), page); }
    // The keys go to the horizontal scroll bar, a widget that has its own use for arrows, Page,
    // Home and End. The expected results therefore also show that the plot's meaning of these keys
    // wins.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(win->HorScrollBar, key, mods);
    }
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        kx9test::SendMouse(win->PaintBox, type, p, buttons, mods);
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
    }
    void Drag(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseMove, p, Qt::LeftButton, mods);
    }
    // A move with no button down. In the middle of a gesture it tells the window that the release
    // was missed, which is why Drag has to pass the left button.
    void Hover(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseMove, p, Qt::NoButton, mods);
    }
    // The button state of a release no longer contains the button that went up, hence NoButton.
    void Release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
    }
    void Wheel(QPoint p, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        kx9test::SendWheel(win->PaintBox, p, delta, mods);
    }
    std::string Status() const { return win->TranStatusPanel->text().toStdString(); }
    // The run's newest time, read under the analysis lock.
    double LastTime() {
        // Held only until the return, so polling this from WaitUntil lets the worker advance
        // between two calls.
        CTranLock lock(doc.m_doc->tran.get());
        const CData* data = trace->current_run;
        // With no run or no points yet the result stays -1, so a wait for a time above 1e-4 simply
        // goes on.
        double t = -1, y = 0;
        if (data && data->GetCount() > 0) data->GetDataAt(data->GetCount() - 1, &t, &y, false);
        return t;
    }
    // A live run of a screen far longer than the test, under way.
    void LiveRun() {
        doc.m_doc->screen = 100.0;
        doc.m_doc->step = 1e-5;
        ASSERT_TRUE(doc.TransientStart(true));
        // Waits for real progress, ten times the step set above, so that a test does not begin its
        // gesture before the worker has produced data.
        ASSERT_TRUE(WaitUntil([&] { return LastTime() > 1e-4; }));
    }
    // The worker goes on: its time passes a point after the present one.
    bool RunGoesOn() {
        // Compares with the time at the call, since points stored earlier would satisfy a fixed
        // limit even if the worker were stuck. A worker still waiting for the lock makes this
        // false after 20 seconds.
        const double t0 = LastTime();
        return WaitUntil([&] { return LastTime() > t0 + 1e-4; }, 20000);
    }
};

// The time axis is read back from the settings window's fields and the vertical scale from the
// trace. Ctrl+PgUp, for example, keeps the middle of 3 to 5 at 4 and halves the screen to 1, so
// the start becomes 3.5.
TEST_F(TranWinInput, KeysZoomScrollAndFitAsTheSettingsWindowShows) {
    StoredRun();
    struct SRow {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double start, screen, scale, mid;
    };
    // Screen 3 to 5; the data 0 to 10 s, values 1 to 21 (7 to 11 on the screen).
    const SRow rows[] = {
        {Qt::Key_PageUp, Qt::ControlModifier, 3.5, 1, 1, 0}, // halves the screen about its middle
        {Qt::Key_PageDown, Qt::ControlModifier, 2, 4, 1, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 3, 2, 0.5, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 3, 2, 2, 0},
        {Qt::Key_PageUp, Qt::ShiftModifier, 3.5, 1, 0.5, 0},
        {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, 2, 4, 2, 0},
        {Qt::Key_Right, Qt::NoModifier, 3.2, 2, 1, 0}, // a tenth of the screen
        {Qt::Key_Left, Qt::ControlModifier, 2.8, 2, 1, 0},
        {Qt::Key_Up, Qt::NoModifier, 3, 2, 1, 0.1},
        {Qt::Key_Down, Qt::NoModifier, 3, 2, 1, -0.1},
        {Qt::Key_End, Qt::NoModifier, -1, 2, 1, 0}, // centred on the first data time
        {Qt::Key_End, Qt::ControlModifier, 9, 2, 1, 0},
        {Qt::Key_End, Qt::ShiftModifier, 4, 2, 1, 0},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 9, 2, 1, 0},
        {Qt::Key_Home, Qt::NoModifier, 3, 2, 2, 9}, // values 7 to 11 fill the graph height
        {Qt::Key_Home, Qt::ControlModifier, 0, 10, 1, 0},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, 10, 1, 0},
        {Qt::Key_Home, Qt::ShiftModifier, 0, 10, 10, 11}, // the time first, then values 1 to 21
        {Qt::Key_A, Qt::NoModifier, 3, 2, 1, 0},
    };
    OpenSettings(3);
    for (const SRow& r : rows) {
        SCOPED_TRACE(QKeySequence(int(r.key) | int(r.mods)).toString().toStdString());
        Reset();
        Key(r.key, r.mods);
        EXPECT_NEAR(Num(form.StartEdit->text()), r.start, 1e-9);
        EXPECT_NEAR(Num(form.ScreenEdit->text()), r.screen, 1e-9);
        EXPECT_NEAR(trace->scale, r.scale, 1e-9);
        EXPECT_NEAR(trace->mid, r.mid, 1e-9);
    }

    // The traces page follows the vertical keys while it is shown.
    Reset();
    // The page shows the values of selected traces, so the trace is selected before the page is
    // opened.
    trace->selected = true;
    OpenSettings(2);
    Key(Qt::Key_PageUp);
    Key(Qt::Key_Up);
    EXPECT_NEAR(Num(form.TranTraceScaleComboBox->currentText()), 0.5, 1e-12);
    // A vertical step is a tenth of the current scale: PgUp has halved the scale to 0.5, so Up
    // moves the mid by 0.05 and not by 0.1.
    EXPECT_NEAR(Num(form.TranTraceMidComboBox->currentText()), 0.05, 1e-12);

    // No data: End and Ctrl+Home change nothing.
    trace->DeleteData(0);
    // The trace's pointer to its run is cleared along with the data, so there is no run left to
    // take a time extent from.
    trace->current_run = nullptr;
    Reset();
    Key(Qt::Key_End);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Scale().start, 3);
    EXPECT_EQ(Scale().screen, 2);
}

// Width and height are judged separately: a rectangle 7 pixels wide leaves the time alone but
// still zooms the values, and one 7 pixels high does the reverse. A click does neither.
TEST_F(TranWinInput, ZoomRectangleAndItsEightPixelRule) {
    StoredRun();
    const CAW& p = Pane();
    const int w = win->PaintBox->width();
    struct SRow {
        const char* name;
        QPoint from, to;
        bool time, values;
    };
    const int y0 = p.top + 60, y1 = p.top + 210;
    const SRow rows[] = {
        {"rectangle", {100, y0}, {300, y1}, true, true},
        {"narrower than 8", {100, y0}, {107, y1}, false, true},
        {"lower than 8", {100, y0}, {300, y0 + 7}, true, false},
        {"a click", {100, y0}, {100, y0}, false, false},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.name);
        Reset();
        // The expected times and values are taken before the press, because the zoom changes the
        // very scales they are computed from.
        const double t0 = Scale().GetT(std::min(r.from.x(), r.to.x()), w);
        const double t1 = Scale().GetT(std::max(r.from.x(), r.to.x()), w);
        const double top = ValueAt(r.from.y()), bottom = ValueAt(r.to.y());
        Press(r.from, Qt::ControlModifier);
        EXPECT_EQ(win->MouseState(), MOUSE_ZOOM);
        EXPECT_TRUE(win->GestureHeld());
        EXPECT_EQ(Status(), " Select zooming range");
        Drag({(r.from.x() + r.to.x()) / 2, (r.from.y() + r.to.y()) / 2}, Qt::ControlModifier);
        Drag(r.to, Qt::ControlModifier);
        Release(r.to, Qt::ControlModifier);
        EXPECT_EQ(win->MouseState(), MOUSE_NONE);
        EXPECT_FALSE(win->GestureHeld());
        if (r.time) {
            EXPECT_NEAR(Scale().start, t0, 1e-12);
            EXPECT_NEAR(Scale().start + Scale().screen, t1, 1e-12);
        } else {
            EXPECT_EQ(Scale().start, 3);
            EXPECT_EQ(Scale().screen, 2);
        }
        if (r.values) {
            // The rectangle's rows become the graph's top and bottom.
            EXPECT_NEAR(trace->mid + trace->scale, top, 1e-9);
            EXPECT_NEAR(trace->mid - trace->scale, bottom, 1e-9);
        } else {
            // Exact comparison is meant here: a direction that is too small must not be written at
            // all, not even with a rounded copy of itself.
            EXPECT_EQ(trace->scale, 1);
            EXPECT_EQ(trace->mid, 0);
        }
    }

    // Esc cancels the drag: the release then changes nothing.
    Reset();
    // In cursor mode 1 a plain drag zooms, so this part needs no Ctrl.
    win->SetCursorMode(1);
    Press({100, y0});
    Drag({300, y1});
    Key(Qt::Key_Escape);
    EXPECT_EQ(win->MouseState(), MOUSE_NONE);
    EXPECT_FALSE(win->GestureHeld());
    EXPECT_NE(Status(), " Select zooming range");
    Release({300, y1});
    EXPECT_EQ(Scale().start, 3);
    EXPECT_EQ(trace->scale, 1);
}

TEST_F(TranWinInput, ScrollDragDoubleClickAndLegendDrag) {
    StoredRun();
    const CAW& p = Pane();
    const int w = win->PaintBox->width();
    // Shift drags the plot along with the mouse, both ways.
    const int y = (p.top + p.bottom) / 2;
    Press({400, y}, Qt::ShiftModifier);
    EXPECT_EQ(win->MouseState(), MOUSE_SCROLL);
    Drag({300, y + 20}, Qt::ShiftModifier);
    Release({300, y + 20}, Qt::ShiftModifier);
    // Dragging 100 pixels to the left brings later times into view. With a paint box 800 pixels
    // wide that would be 100 * 2 / 800 = 0.25, a start of 3.25. The 20 pixels downwards raise the
    // mid in the same way, by the value of 20 rows.
    EXPECT_NEAR(Scale().start, 3 + 100.0 * 2 / w, 1e-12);
    EXPECT_NEAR(trace->mid, 20.0 * 2 / p.plot_height, 1e-12);

    // A double click centres the point under the mouse.
    Reset();
    const QPoint at(200, p.top + p.top_margin + p.plot_height / 4);
    const double t = Scale().GetT(at.x(), w);
    // The row lies a quarter of the plot height below the top of the graph, so with scale 1 and
    // mid 0 its value is about 1 - 2 / 4 = 0.5.
    const double v = 1.0 - 2.0 * (at.y() - p.top_margin - p.top) / p.plot_height;
    Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    // The second press of a double click holds a gesture too, and it lasts until the release.
    EXPECT_TRUE(win->GestureHeld());
    Release(at);
    EXPECT_FALSE(win->GestureHeld());
    EXPECT_NEAR(Scale().start + Scale().screen / 2, t, 1e-12);
    EXPECT_NEAR(trace->mid, v, 1e-12);

    // The legend moves by its frame.
    doc.m_tranSettings->names = true;
    // Redraws with the legend now on, before its rectangle is read below.
    Reset();
    const TRect l = doc.m_tranSettings->legend_rect;
    ASSERT_GT(l.right, l.left);
    // One pixel inside the left edge counts as the frame; the row picked further down is in the
    // middle of the legend, where a click selects a trace instead.
    const QPoint frame(l.left + 1, (l.top + l.bottom) / 2);
    Hover(frame);
    EXPECT_EQ(Status(), " Click and drag to move legend");
    Press(frame);
    EXPECT_EQ(win->MouseState(), MOUSE_LEGEND);
    Drag(frame - QPoint(100, -50));
    Release(frame - QPoint(100, -50));
    // The position is kept as fractions of the paint box, the right edge for x and the top edge
    // for y. The drag went 100 pixels left and 50 down.
    EXPECT_NEAR(doc.m_tranSettings->legend_x, double(l.right - 100) / win->PaintBox->width(),
                1e-12);
    EXPECT_NEAR(doc.m_tranSettings->legend_y, double(l.top + 50) / win->PaintBox->height(), 1e-12);

    // A click on a legend row selects that trace in the settings window, with Ctrl inverting
    // its selection; no drag starts.
    Reset();
    // Read again, since the drag above has moved the legend.
    const TRect body = doc.m_tranSettings->legend_rect;
    const QPoint row((body.left + body.right) / 2, body.top + 4);
    Hover(row);
    EXPECT_EQ(Status(), " Click to select trace");
    const auto picked = kx9test::ClickLegendRow(win, win->PaintBox, row);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], std::make_pair(0, false));
    EXPECT_EQ(picked[1], std::make_pair(0, true));
}

// A full notch is a delta of 120, and smaller deltas add up until they make one. Turning forward
// doubles the scale, turning back halves it.
TEST_F(TranWinInput, WheelZoomsByTwoToTheWholeNotchesItAddsUp) {
    StoredRun();
    Preferences.TranWheel = 2; // vertical zoom about the mouse
    Preferences.TranWheelCtrl = 1;
    const CAW& p = Pane();
    const QPoint middle(400, (p.top + p.bottom) / 2);
    for (const kx9test::SWheelTurns& r : kx9test::WheelTurns()) {
        // Labels a failure with the number of turns and the first delta: two turns that begin with
        // 60 read as 2060.
        SCOPED_TRACE(r.deltas.size() * 1000 + r.deltas[0]);
        Reset();
        for (int d : r.deltas) {
            Wheel(middle, d);
            // A part of a notch never zooms the wrong way.
            EXPECT_TRUE(d > 0 ? trace->scale >= 1 : trace->scale <= 1);
        }
        EXPECT_NEAR(trace->scale, r.factor, 1e-12);
    }
    // The next half notch completes the one left over.
    Reset();
    // Reset does not clear the pending part of a notch, so this 60 joins the 60 left by the last
    // table row and makes 120, a factor of 2. The check thus depends on how the table ends.
    Wheel(middle, 60);
    EXPECT_NEAR(trace->scale, 2, 1e-12);

    // With Ctrl the time zooms about the time under the mouse.
    Reset();
    const double t = Scale().GetT(200, win->PaintBox->width());
    // Two notches back divide the screen by 4, from 2 to 0.5, while the time at x = 200 stays
    // where it was.
    Wheel({200, middle.y()}, -240, Qt::ControlModifier);
    EXPECT_NEAR(Scale().screen, 0.5, 1e-12);
    EXPECT_NEAR(Scale().GetT(200, win->PaintBox->width()), t, 1e-12);
    // Outside the graph the wheel is left alone.
    Wheel({-5, middle.y()}, 120);
    EXPECT_NEAR(trace->scale, 1, 1e-12);
}

TEST_F(TranWinInput, StatusHintsByPlaceModifierAndMode) {
    StoredRun();
    const CAW& p = Pane();
    const QPoint at(300, (p.top + p.bottom) / 2);
    for (const kx9test::SPlotHint& r : kx9test::PlotHints()) {
        SCOPED_TRACE(r.text);
        win->SetCursorMode(r.mode);
        Hover(at, r.mods);
        Hover(at + QPoint(1, 0), r.mods);
        EXPECT_EQ(Status(), r.text);
        EXPECT_EQ(win->MouseCursor(), r.cursor);
        // The cursor buttons show the mode in force.
        win->UpdateActions();
        // Ctrl wins over Shift, and both win over the chosen mode: in mode 2 with Ctrl held, the
        // zoom button is the one shown as checked.
        const int shown = r.mods & Qt::ControlModifier ? 1
                          : r.mods & Qt::ShiftModifier ? 2
                                                       : r.mode;
        EXPECT_TRUE(win->Action(shown == 0   ? "TranCursMoveAction"
                                : shown == 1 ? "TranCursZoomAction"
                                             : "TranCursHandAction")
                        ->isChecked());
    }
    win->SetCursorMode(0);
    Hover(at);

    // Whatever the hint, a truncated trace keeps the warning up.
    doc.m_doc->tran->truncated = true;
    // Hovering with Shift would otherwise bring up the hint for scrolling, so this shows that the
    // warning takes precedence.
    Hover(at + QPoint(2, 0), Qt::ShiftModifier);
    EXPECT_EQ(Status(), " One or more traces have been truncated");
    doc.m_doc->tran->truncated = false;
}

TEST_F(TranWinInput, ToolBarsAndZoomCommands) {
    // The table below names 12 actions, one more than the bar has entries, so they are looked up
    // through the window and not through the bar.
    EXPECT_EQ(win->TranToolBar->actions().size(), 11);
    struct SRow {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const SRow rows[] = {
        {"TranHorPlusAction", "Horizontal Zoom In", "Zoom in (Ctrl-PgUp)"},
        {"TranHorMinusAction", "Horizontal Zoom Out", "Zoom out (Ctrl-PgDn)"},
        {"TranHorScreenAction", "Horizontal Fit the Screen", "Fit the Screen (Ctrl-Home)"},
        {"TranVertPlusAction", "Vertical Zoom In", "Zoom in (PgUp)"},
        {"TranVertMinusAction", "Vertical Zoom Out", "Zoom out (PgDn)"},
        {"TranVertScreenAction", "Vertical Fit the Screen", "Fit the Screen (Home)"},
        {"TranFitScreenAction", "Fit the screen", "Fit the screen (Shift-Home)"},
        {"TranVertHomeAction", "Reset vertical scale", "Reset vertical scale"},
        {"TranCursMoveAction", "TranCursMove", "Cursors"},
        {"TranCursZoomAction", "TranCursZoom", "Zoom"},
        {"TranCursHandAction", "TranCursHand", "Scrolling"},
        {"TranPreferencesAction", "Preferences...", "Preferences"},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = win->Action(r.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text().toStdString(), r.caption);
        EXPECT_EQ(a->toolTip().toStdString(), r.hint);
        EXPECT_FALSE(a->icon().isNull());
    }
    StoredRun();
    win->Action("TranHorPlusAction")->trigger();
    EXPECT_NEAR(Scale().screen, 1, 1e-12);
    win->Action("TranVertMinusAction")->trigger();
    EXPECT_NEAR(trace->scale, 2, 1e-12);
    win->Action("TranFitScreenAction")->trigger();
    EXPECT_NEAR(Scale().start, 0, 1e-12);
    EXPECT_NEAR(Scale().screen, 10, 1e-12);
    // The stored values run from 1 to 21, so the mid is (1 + 21) / 2 = 11 and the scale (21 - 1) /
    // 2 = 10.
    EXPECT_NEAR(trace->mid, 11, 1e-9);
    EXPECT_NEAR(trace->scale, 10, 1e-9);
    // The fit has just left the scale at 10, which is also what the reset gives. Starting from 3
    // makes sure that the 10 comes from the command.
    trace->scale = 3;
    win->Action("TranVertHomeAction")->trigger();
    EXPECT_EQ(trace->scale, 10);
    EXPECT_EQ(trace->mid, 0);
    win->Action("TranCursHandAction")->trigger();
    EXPECT_EQ(win->CursorMode(), 2);
}

TEST_F(TranWinInput, ScrollBarsMoveTheTimeAndTheTraces) {
    StoredRun();
    // A page is four tenths of the screen: 0.4 * 2 = 0.8. A step made this way is over at once and
    // must not leave a gesture held.
    win->HorScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(Scale().start, 3.8, 1e-12);
    EXPECT_FALSE(win->GestureHeld());
    Reset();
    win->AnalogScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_NEAR(trace->mid, 0.1, 1e-12);
    // The analog bar springs back to its centre, 500, after a step, so it can go on stepping in
    // either direction without reaching an end.
    EXPECT_EQ(win->AnalogScrollBar->value(), 500);

    // The thumb: the time axis follows it over the data extent and the screen.
    Reset();
    // The slider has to be down first: only then does a change of position count as a thumb drag.
    win->HorScrollBar->setSliderDown(true);
    win->HorScrollBar->setSliderPosition(250);
    EXPECT_TRUE(win->GestureHeld());
    // The travel begins one screen before the data, at -2, and spans 12 seconds up to the last
    // time, 10. A quarter of it is 3, so the start is 1.
    EXPECT_NEAR(Scale().start, (10 + 2) * 0.25 - 2, 1e-12);
    win->HorScrollBar->setSliderDown(false);
    EXPECT_FALSE(win->GestureHeld());

    // The analog thumb moves the traces by two scales over its half travel.
    Reset();
    win->AnalogScrollBar->setSliderDown(true);
    win->AnalogScrollBar->setSliderPosition(250);
    // Position 250 is half of the half travel from the centre at 500, hence half of two scales.
    // Position 750 mirrors it to -1, with nothing left over from the first move.
    EXPECT_NEAR(trace->mid, 1, 1e-12);
    win->AnalogScrollBar->setSliderPosition(750);
    EXPECT_NEAR(trace->mid, -1, 1e-12);
    win->AnalogScrollBar->setSliderDown(false);
    EXPECT_FALSE(win->GestureHeld());
    EXPECT_EQ(win->AnalogScrollBar->value(), 500);
}

// A gesture holds the analysis lock, and the running worker waits for it; every way the
// gesture ends gives the lock back, so the worker goes on.
TEST_F(TranWinInput, AGestureThatEndsWithoutItsReleaseLetsTheRunGoOn) {
    LiveRun();
    const CAW& p = Pane();
    const QPoint at(200, (p.top + p.bottom) / 2);
    QWidget other;
    other.show();
    struct SEnd {
        const char* name;
        std::function<void()> end;
        // Set for the row that destroys the window. That row must stay last, because the loop
        // cannot use win after it.
        bool windowGoes;
    };
    const SEnd ends[] = {
        {"Esc", [&] { Key(Qt::Key_Escape); }, false},
        {"hidden",
         [&] {
             win->Form()->hide();
             // Shown again so that the following rows still have a visible window to press in.
             win->Form()->show();
         },
         false},
        {"focus elsewhere",
         [&] {
             other.activateWindow();
             other.setFocus();
             QApplication::setActiveWindow(&other);
             QApplication::processEvents();
         },
         false},
        {"a message box",
         [&] {
             QString title, text;
             // Set up before the box opens, because the call that shows it does not return until
             // the box is closed.
             kx9test::CloseNextMessageBox(&title, &text);
             QMessageBox::information(nullptr, "t", "x");
         },
         false},
        {"a missed release", [&] { Hover(at + QPoint(5, 5)); }, false},
        {"a command's key", [&] { Key(Qt::Key_F7); }, false},
        {"closed", [&] { win->Form()->close(); }, true},
    };
    for (const SEnd& e : ends) {
        SCOPED_TRACE(e.name);
        if (std::string(e.name) == "a command's key") {
            // F7 stops the run: it must not wait for a worker that waits for the lock.
            QApplication::setActiveWindow(win->window());
            ASSERT_TRUE(QTest::qWaitForWindowActive(win->window()));
            win->HorScrollBar->setFocus();
        }
        Press(at, Qt::ControlModifier);
        // Without a held gesture the rest of the row would prove nothing about giving the lock
        // back.
        ASSERT_TRUE(win->GestureHeld());
        e.end();
        if (e.windowGoes) {
            QApplication::processEvents();
            EXPECT_EQ(doc.m_tranWin, nullptr);
            // The close stopped the run.
            EXPECT_TRUE(WaitUntil([&] { return doc.m_tranThread == nullptr; }));
            break;
        }
        EXPECT_FALSE(win->GestureHeld());
        EXPECT_EQ(win->MouseState(), MOUSE_NONE);
        if (std::string(e.name) == "a command's key") {
            EXPECT_TRUE(WaitUntil([&] { return doc.m_tranThread == nullptr; }));
            // F7 has ended the run, so a new one is started for the row that follows; it uses the
            // screen and step that LiveRun set.
            ASSERT_TRUE(doc.TransientStart(true));
            ASSERT_TRUE(WaitUntil([&] { return LastTime() > 1e-4; }));
            continue;
        }
        EXPECT_TRUE(RunGoesOn());
    }
}

// A thumb drag holds the lock just as a mouse gesture on the plot does. Hiding the window must end
// it and also lift the slider, or the bar would still count as pressed.
TEST_F(TranWinInput, AThumbDragWhoseReleaseIsMissedLetsTheRunGoOn) {
    LiveRun();
    win->HorScrollBar->setSliderDown(true);
    win->HorScrollBar->setSliderPosition(300);
    ASSERT_TRUE(win->GestureHeld());
    win->Form()->hide();
    EXPECT_FALSE(win->GestureHeld());
    EXPECT_FALSE(win->HorScrollBar->isSliderDown());
    EXPECT_TRUE(RunGoesOn());
}

TEST_F(TranWinInput, CloseStopsATransientRunAndIsRefusedDuringAnACRun) {
    LiveRun();
    static int fake;
    // Any non-null pointer makes the document look as if an AC run were under way. There is no
    // thread behind it, so it is set back to null straight after the close and before TearDown.
    doc.m_freqThread = reinterpret_cast<CFreqThread*>(&fake);
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    win->Form()->close();
    doc.m_freqThread = nullptr;
    EXPECT_EQ(title, "Close");
    EXPECT_EQ(text, "Cannot close: simulation is running");
    ASSERT_NE(doc.m_tranWin, nullptr);
    // A refused close leaves the transient run alone as well; it is not stopped first and the
    // close refused afterwards.
    EXPECT_NE(doc.m_tranThread, nullptr);

    win->Form()->close();
    QApplication::processEvents();
    EXPECT_EQ(doc.m_tranWin, nullptr);
    // The window is gone at once, but the thread pointer is cleared only when the worker has
    // ended, so this has to wait.
    EXPECT_TRUE(WaitUntil([&] { return doc.m_tranThread == nullptr; }));
}

TEST_F(TranWinInput, SpacePausesAndContinuesTheRun) {
    LiveRun();
    Key(Qt::Key_Space);
    // A paused run keeps its thread and only drops the running flag. The worker reaches the pause
    // in its own time, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return doc.m_tranThread && !doc.m_tranRunning; }));
    Key(Qt::Key_Space);
    // Continuing sets the flag right away, without a wait; the next line then checks that the
    // worker really moves.
    EXPECT_TRUE(doc.m_tranRunning);
    EXPECT_TRUE(RunGoesOn());
}

} // namespace
} // namespace tran_win_input_test
