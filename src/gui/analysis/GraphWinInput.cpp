// What the transient and AC graph windows share of their input: the routing of the plot's
// mouse events, the keys and the scroll bars to the window, the mouse status rows of a
// gesture and of the cursor modes, the wheel's notches, and the analysis lock that a gesture
// holds, with every way a gesture can end.

#include "document/Tran.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/Preferences.h"
#include "gui/document/DocActions.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/Canvas.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace {

// Rounds to the nearest pixel instead of cutting off: 10.6 becomes 11.
TPoint ToPoint(const QPointF& p) {
    const QPoint q = p.toPoint();
    return {q.x(), q.y()};
}

// Maps the graph's own cursor ids to Qt shapes; an id without a case gets the plain arrow.
Qt::CursorShape CursorShape(int id) {
    switch (id) {
    case GRAPH_CURSOR_SPLIT:
        return Qt::SplitVCursor;
    case GRAPH_CURSOR_ARROWSELECT:
        return Qt::CrossCursor;
    case GRAPH_CURSOR_HAND:
        return Qt::OpenHandCursor;
    case GRAPH_CURSOR_GRAB:
        return Qt::ClosedHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Qt gives wheel angles in eighths of a degree, and the usual wheel turns 15 degrees a notch,
// which makes 120.
constexpr int kNotch = 120;

} // namespace

// Asks for the pointer's position on the screen, for callers such as the key handlers whose event
// carries none. The result can lie outside the plot.
TPoint TGraphWinBase::MousePos() const {
    return ToPoint(QPointF(m_paintBox->mapFromGlobal(QCursor::pos())));
}

TRect TGraphWinBase::PaintBoxRect() const {
    return {0, 0, m_paintBox->width(), m_paintBox->height()};
}

// The early return spares a needless status update; otherwise the cursor shape and the hint follow
// at once, without waiting for the mouse to move.
void TGraphWinBase::SetCursorMode(int mode) {
    if (mode == m_cursorMode) return;
    m_cursorMode = mode;
    UpdateMouseStatus(MousePos());
}

// A held key overrides the chosen mode without changing m_cursorMode, so releasing it brings the
// old mode back. A stored value other than 1 or 2 counts as 0.
int TGraphWinBase::EffectiveCursorMode() const {
    if (m_ctrl) return 1;
    if (m_shift) return 2;
    return m_cursorMode == 1 || m_cursorMode == 2 ? m_cursorMode : 0;
}

// A negative cursor changes the text alone and leaves the shape as it was, as the divider gesture
// in GestureStatus needs.
void TGraphWinBase::SetMouseStatus(int cursor, const char* text) {
    if (cursor >= 0) {
        m_mouseCursor = cursor;
        m_paintBox->setCursor(CursorShape(cursor));
    }
    DisplayStatusText(text);
}

// A gesture under way decides before the legend does, so dragging across the legend keeps the
// gesture's own hint. False means that neither applied and the caller has to choose the status,
// for which ModeStatus has the texts.
bool TGraphWinBase::GestureStatus(TPoint pos) {
    switch (m_mouseState) {
    case MOUSE_ZOOM:
        SetMouseStatus(GRAPH_CURSOR_ARROW, "Select zooming range");
        return true;
    case MOUSE_SCROLL:
        SetMouseStatus(GRAPH_CURSOR_GRAB, "Scroll graph");
        return true;
    case MOUSE_LEGEND:
        SetMouseStatus(GRAPH_CURSOR_GRAB, "Move legend");
        return true;
    case MOUSE_DIVIDER:
        SetMouseStatus(-1, "Move divider");
        return true;
    case MOUSE_CURSOR:
        SetMouseStatus(GRAPH_CURSOR_ARROW, "Move cursor");
        return true;
    default:
        break;
    }
    if (m_winSettings && m_winSettings->GetLegend(pos)) {
        if (m_winSettings->GetLegendFrame(pos))
            SetMouseStatus(GRAPH_CURSOR_HAND, "Click and drag to move legend");
        else
            SetMouseStatus(GRAPH_CURSOR_ARROW, "Click to select trace");
        return true;
    }
    return false;
}

void TGraphWinBase::ModeStatus() {
    if (m_shift)
        SetMouseStatus(GRAPH_CURSOR_HAND, "Click and drag to scroll graph");
    else if (m_ctrl || m_cursorMode == 1)
        SetMouseStatus(GRAPH_CURSOR_ARROWSELECT, "Click and drag to select zooming range");
    else if (m_cursorMode == 2)
        SetMouseStatus(GRAPH_CURSOR_HAND, "Click and drag to scroll graph");
    else
        SetMouseStatus(GRAPH_CURSOR_ARROW, "Double-click to center the screen to mouse pointer");
}

// Collects the fine steps of smooth wheels and touch pads until they make whole notches. Three
// events of 50 give 0, 0 and 1, with 30 left over for the next; -100 gives 0 and stays as -100.
int TGraphWinBase::WheelNotches(int delta) {
    m_wheelRest += delta;
    const int notches = m_wheelRest / kNotch; // toward zero: the rest keeps its sign
    m_wheelRest -= notches * kNotch;
    return notches;
}

// Carries out the wheel action that the preferences assign to the held keys and returns its
// number, or 0 when there is no scale, no whole notch or no such action. The sign of n gives the
// direction and its size the amount: n = -2 with TranWheelInvertZoom off makes zoom true and
// notches 2.
int TGraphWinBase::WheelTurn(TPoint pos, int n, double x) {
    CScale* scale = m_winSettings ? m_winSettings->scale.get() : nullptr;
    if (!scale || n == 0) return 0;
    const double notches = std::abs(n);
    const int action = m_ctrl && m_shift ? Preferences.TranWheelCtrlShift
                       : m_ctrl          ? Preferences.TranWheelCtrl
                       : m_shift         ? Preferences.TranWheelShift
                                         : Preferences.TranWheel;
    const bool zoom = (n < 0) != Preferences.TranWheelInvertZoom;
    switch (action) {
    case 1:
        // The horizontal zoom is left out while the left button is down, but the action still
        // counts as handled.
        if (!m_dragging) scale->HorZoom(zoom, notches, x);
        break;
    case 2:
        VertZoomPoint(zoom, pos, notches);
        break;
    case 3:
        if (!m_dragging) scale->HorZoom(zoom, notches, x);
        VertZoomPoint(zoom, pos, notches);
        break;
    case 4:
        scale->HorScroll(n > 0 ? SCROLL_LINE_DOWN : SCROLL_LINE_UP, notches);
        break;
    case 5:
        WheelScrollValues(n, notches);
        break;
    default:
        return 0;
    }
    return action;
}

// Takes the analysis lock once per gesture. A further call while it is held does nothing, so that
// the single Unlock in ReleaseGesture balances it.
void TGraphWinBase::HoldGesture() {
    CTran* tran = Analysis();
    if (m_gestureTran || !tran) return;
    tran->Lock();
    m_gestureTran = tran;
    // While the lock is held the window watches the whole application for what ends a
    // gesture without its release.
    qApp->installEventFilter(this);
}

// Unlocks the analysis remembered by HoldGesture instead of asking Analysis() again, since the
// Unlock must go to the object that was locked. The pointer is cleared first, so a second call
// does nothing.
void TGraphWinBase::ReleaseGesture() {
    if (!m_gestureTran) return;
    qApp->removeEventFilter(this);
    CTran* tran = m_gestureTran;
    m_gestureTran = nullptr;
    tran->Unlock();
}

// Ends whatever gesture is under way, by whichever way it was cut short, and does nothing when
// there is none. Releasing a thumb runs the scroll handler, which could lead back here; m_inAbort
// stops that. The order matters: CancelGesture needs m_mouseState to know which outline to remove,
// and the lock goes last so that the clean-up still runs under it.
void TGraphWinBase::AbortGesture() {
    if (m_inAbort) return;
    if (!m_gestureTran && !m_dragging && !m_tracking && m_mouseState == MOUSE_NONE) return;
    m_inAbort = true;
    m_dragging = false;
    // A thumb whose release was missed lets go now, which ends its drag as a release would.
    for (QScrollBar* bar : m_scrollBars)
        if (bar->isSliderDown()) bar->setSliderDown(false);
    m_tracking = false;
    if (m_mouseState != MOUSE_NONE) CancelGesture();
    m_mouseState = MOUSE_NONE;
    ReleaseGesture();
    m_inAbort = false;
}

// Tells whether an event seen anywhere in the application means that the gesture can no longer end
// normally: the focus going elsewhere, another window opening, this one being blocked or
// deactivated, or a shortcut. Objects that are not widgets give a null widget and are ignored in
// the cases that need one.
bool TGraphWinBase::WatchGesture(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inside = widget && (widget == this || isAncestorOf(widget));
    switch (event->type()) {
    case QEvent::FocusIn:
        return widget && !inside;
    case QEvent::FocusOut: {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        // Other reasons for losing the focus, such as a move between the window's own widgets, do
        // not end the gesture.
        return inside && (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason);
    }
    case QEvent::Show:
        // A pop-up, a dialog or a message box, but not a tool tip.
        return widget && widget->isWindow() && widget != window() &&
               widget->windowType() != Qt::ToolTip;
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        return widget && widget == window();
    case QEvent::Shortcut:
        // A command may wait for the worker, which waits for the lock.
        return true;
    case QEvent::UngrabMouse:
        return watched == m_paintBox;
    default:
        return false;
    }
}

// Remembers the widget as well as filtering it, because eventFilter treats keys as the graph's own
// just for widgets in this list.
void TGraphWinBase::WatchKeys(QWidget* w) {
    w->installEventFilter(this);
    m_keyWidgets.push_back(w);
}

// Turns the bar's actions into scroll codes for the handler. The handler returns the position at
// which the thumb is to stand, or a negative number to leave it alone.
void TGraphWinBase::WatchScrollBar(QScrollBar* bar,
                                   std::function<int(int code, int position)> handler) {
    m_scrollBars.push_back(bar);
    WatchKeys(bar);
    const auto run = [this, bar, handler](int code, int position) {
        // Placing the thumb can raise actionTriggered again; the flag keeps that from being taken
        // for a new scroll.
        m_inScroll = true;
        const int shown = handler(code, position);
        if (shown >= 0) bar->setSliderPosition(shown);
        m_inScroll = false;
    };
    // Qt sends this signal after it has moved sliderPosition but before value follows, so the
    // handler can still correct where the thumb ends up.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, run](int action) {
        if (m_inScroll) return;
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SCROLL_LINE_UP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SCROLL_LINE_DOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SCROLL_PAGE_UP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SCROLL_PAGE_DOWN;
            break;
        case QAbstractSlider::SliderMove:
            // Only the user's drag; the window's own placing of the thumb is no scrolling.
            if (bar->isSliderDown()) code = SCROLL_TRACK;
            break;
        default:
            break;
        }
        if (code < 0) {
            // Keep the thumb where the window put it.
            if (action != QAbstractSlider::SliderMove) bar->setSliderPosition(bar->value());
            return;
        }
        run(code, bar->sliderPosition());
        // A step ends at once, as a step's release would end it.
        if (code != SCROLL_TRACK) run(SCROLL_END, bar->sliderPosition());
    });
    // Ends a drag of the thumb. It also fires when AbortGesture calls setSliderDown(false), so a
    // missed release still reaches the handler as SCROLL_END.
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [bar, run] { run(SCROLL_END, bar->sliderPosition()); });
}

void TGraphWinBase::KeyDown(QKeyEvent* event) {
    m_ctrl = event->modifiers() & Qt::ControlModifier;
    m_shift = event->modifiers() & Qt::ShiftModifier;
    UpdateMouseStatus(MousePos());
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Esc ends any gesture; a zoom rectangle goes without zooming. Without a gesture it
        // hides the cursors.
        const bool zoom = m_mouseState == MOUSE_ZOOM;
        // Both flags are read before AbortGesture, which resets the state they are taken from.
        const bool idle = m_mouseState == MOUSE_NONE && !m_dragging && !m_tracking;
        AbortGesture();
        if (zoom) DisplayStatusText("");
        if (idle) HideCursors();
        return;
    }
    // While the left button is down, keys other than Esc are swallowed, so that they cannot change
    // the view under a drag.
    if (m_dragging) return;
    DoKey(key);
}

// The focus goes to the horizontal bar, so that keys pressed after a click in the plot have a
// widget to arrive at. Other buttons take the focus and update the held keys, but start no drag.
void TGraphWinBase::MouseDown(QMouseEvent* event) {
    if (m_horBar) m_horBar->setFocus();
    const TPoint pos = ToPoint(event->position());
    m_ctrl = event->modifiers() & Qt::ControlModifier;
    m_shift = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        OnLButtonDown(pos);
    }
}

// Receives the events of the plot, the key widgets and the bars, and while HoldGesture has its
// filter on the application, those of all other objects too. The check for an interrupted gesture
// therefore comes first, and leaves out the plot, whose events are handled below.
bool TGraphWinBase::eventFilter(QObject* watched, QEvent* event) {
    if (m_gestureTran && watched != m_paintBox && WatchGesture(watched, event)) AbortGesture();
    if (watched == m_paintBox) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            MouseDown(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return true;
            if (m_horBar) m_horBar->setFocus();
            // The press of the second click comes as this event alone; the lock is held until
            // its release.
            HoldGesture();
            OnDblClick(ToPoint(e->position()));
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const TPoint pos = ToPoint(e->position());
            // A release that never came: the gesture ends here.
            if (m_gestureTran && !m_tracking && !(e->buttons() & Qt::LeftButton)) AbortGesture();
            const bool ctrl = e->modifiers() & Qt::ControlModifier;
            const bool shift = e->modifiers() & Qt::ShiftModifier;
            // The keys may have changed while another window had the focus and no key event came,
            // so a move compares them and refreshes the hint.
            if (ctrl != m_ctrl || shift != m_shift) {
                m_ctrl = ctrl;
                m_shift = shift;
                UpdateMouseStatus(pos);
            }
            OnMouseMove(pos);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return true;
            // Cleared before OnLButtonUp, so that the handler already sees the button as up.
            m_dragging = false;
            OnLButtonUp(ToPoint(e->position()));
            return true;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            m_ctrl = e->modifiers() & Qt::ControlModifier;
            m_shift = e->modifiers() & Qt::ShiftModifier;
            const int delta = e->angleDelta().y();
            // A purely horizontal turn has no vertical part and is left to Qt.
            if (delta == 0) return false;
            return MouseWheel(ToPoint(e->position()), delta);
        }
        case QEvent::UngrabMouse:
            AbortGesture();
            break;
        default:
            break;
        }
    }
    const bool keys =
        std::find(m_keyWidgets.begin(), m_keyWidgets.end(), watched) != m_keyWidgets.end();
    // Key presses stop here, so an arrow key does not also move the scroll bar that has the focus.
    // Releases update the held keys and then go on to the widget.
    if (keys && event->type() == QEvent::KeyPress) {
        KeyDown(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (keys && event->type() == QEvent::KeyRelease) {
        auto* e = static_cast<QKeyEvent*>(event);
        m_ctrl = e->modifiers() & Qt::ControlModifier;
        m_shift = e->modifiers() & Qt::ShiftModifier;
        UpdateMouseStatus(MousePos());
        return false;
    }
    // The wheel over a scroll bar moves nothing: the window places the thumbs.
    if (event->type() == QEvent::Wheel &&
        std::find(m_scrollBars.begin(), m_scrollBars.end(), watched) != m_scrollBars.end())
        return true;
    // Keeps the form's last position up to date as it is moved.
    if (watched == Form() && event->type() == QEvent::Move) {
        m_formX = Form()->x();
        m_formY = Form()->y();
    }
    if (watched == m_topBar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceStrip();
    return QWidget::eventFilter(watched, event);
}

// Maps the Home key: alone it fits vertically, with Shift both ways, with Ctrl horizontally. Ctrl
// wins when both are held.
void TGraphWinBase::FitForHome(bool ctrl, bool shift) {
    if (ctrl || shift) HorFitScreen();
    if (!ctrl) VertFitScreen();
}

// True means that the press belonged to the legend and must not start a drag as well. On the frame
// it starts moving an outline, while the legend itself stays put until DropLegend; inside, it
// selects a trace, and a negative index means none was hit.
bool TGraphWinBase::LegendPress(TPoint pos) {
    if (!m_winSettings || !m_winSettings->GetLegend(pos)) return false;
    if (m_winSettings->GetLegendFrame(pos)) {
        m_mouseState = MOUSE_LEGEND;
        m_startPoint = m_lastPoint = pos;
        m_legendRect = m_winSettings->legend_rect;
        DrawLegendOutline();
    } else {
        const int index = m_winSettings->SelectLegendTrace(pos, m_doc, TraceList());
        if (index >= 0 && GuiShell.settings_select_one_trace)
            GuiShell.settings_select_one_trace(index, m_ctrl);
    }
    return true;
}

// Held keys come before the chosen mode. In mode 0 with no key held no gesture begins and
// m_mouseState stays as it is.
void TGraphWinBase::StartDrag(TPoint pos) {
    m_scrollMoved = false;
    if (m_shift || (!m_ctrl && m_cursorMode == 2)) {
        m_mouseState = MOUSE_SCROLL;
        m_startPoint = m_lastPoint = pos;
    } else if (m_ctrl || m_cursorMode == 1) {
        m_mouseState = MOUSE_ZOOM;
        m_startPoint = m_lastPoint = pos;
        m_zoomRect = {pos.x, pos.y, pos.x, pos.y};
        m_zoomFlags = 0;
        DrawSelection();
    }
}

// The first DrawSelection erases the old rectangle by drawing it again, so it must run before the
// rectangle or the flags change. A direction counts from 8 pixels on: from (100, 50) to (90, 53)
// the rectangle is 90, 50, 100, 53 and the flags are 1, horizontal alone. With values false the
// vertical flag is never set.
void TGraphWinBase::ZoomRectTo(TPoint pos, bool values) {
    if (pos == m_lastPoint) return;
    DrawSelection();
    m_zoomRect = {std::min(pos.x, m_startPoint.x), std::min(pos.y, m_startPoint.y),
                  std::max(pos.x, m_startPoint.x), std::max(pos.y, m_startPoint.y)};
    m_zoomFlags = 0;
    if (std::abs(pos.x - m_startPoint.x) >= 8) m_zoomFlags |= 1;
    if (values && std::abs(pos.y - m_startPoint.y) >= 8) m_zoomFlags |= 2;
    DrawSelection();
    m_lastPoint = pos;
}

// Shifts the outline by the step since the last position, so its size stays the same. As with the
// zoom rectangle, the old one is erased before the numbers change.
void TGraphWinBase::MoveLegendOutline(TPoint pos) {
    if (pos == m_lastPoint) return;
    DrawLegendOutline();
    m_legendRect.left += pos.x - m_lastPoint.x;
    m_legendRect.right += pos.x - m_lastPoint.x;
    m_legendRect.top += pos.y - m_lastPoint.y;
    m_legendRect.bottom += pos.y - m_lastPoint.y;
    m_lastPoint = pos;
    DrawLegendOutline();
}

// Erases the outline, then stores the new place as fractions of the plot, so it scales with the
// window. The right and top edges are kept: right 200 moved by 50 in a width of 1000 gives
// legend_x 0.25. A click without movement changes nothing.
void TGraphWinBase::DropLegend(TPoint pos) {
    DrawLegendOutline();
    const int dx = pos.x - m_startPoint.x;
    const int dy = pos.y - m_startPoint.y;
    if ((dx == 0 && dy == 0) || !m_winSettings) return;
    const TRect& l = m_winSettings->legend_rect;
    const int w = m_paintBox->width();
    const int h = m_paintBox->height();
    // A plot no larger than the legend in one direction keeps the old fraction for it; this also
    // rules out dividing by zero.
    if (w > l.right - l.left) m_winSettings->legend_x = double(l.right + dx) / w;
    if (h > l.bottom - l.top) m_winSettings->legend_y = double(l.top + dy) / h;
}

// Drawing the same rectangle twice removes it, so calls have to come in pairs with m_startPoint,
// m_zoomRect and m_zoomFlags unchanged in between.
void TGraphWinBase::DrawSelection() {
    DrawOnPlot([this](kx9::CCanvas* c) {
        DrawSelectionRect(c, PaintBoxRect(), m_startPoint, m_zoomRect, m_zoomFlags);
    });
}

void TGraphWinBase::DrawLegendOutline() {
    if (!m_winSettings) return;
    DrawOnPlot([this](kx9::CCanvas* c) { m_winSettings->DrawDragLegendRect(c, m_legendRect); });
}

void TGraphWinBase::CancelGesture() {
    // The exclusive-or drawings go by drawing them once more.
    if (m_mouseState == MOUSE_ZOOM) DrawSelection();
    if (m_mouseState == MOUSE_LEGEND) DrawLegendOutline();
    m_mouseState = MOUSE_NONE;
}

// A hidden window would get no release of the button, and the analysis would stay locked.
void TGraphWinBase::hideEvent(QHideEvent* event) {
    AbortGesture();
    QWidget::hideEvent(event);
}

// Draws straight into the stored bitmap under the canvas lock, after the live canvas has been
// dropped. A null bitmap leaves the whole method, so no repaint is asked for; otherwise it is
// requested once the lock is free.
void TGraphWinBase::DrawOnPlot(const std::function<void(kx9::CCanvas*)>& draw) {
    {
        std::lock_guard hold(m_canvasLock);
        DropLiveCanvas();
        if (m_bitmap.isNull()) return;
        kx9::CCanvas canvas(m_bitmap);
        draw(&canvas);
    }
    m_paintBox->update();
}

// Gives both graph windows the same set of commands, told apart by the prefix: "Tran" and
// "HorPlusAction" make "TranHorPlusAction", the name the tool bars use.
void TGraphWinBase::AddZoomCommands(const char* prefix, std::function<void(int)> horizontal,
                                    std::function<void(int)> vertical, std::function<void()> both) {
    const std::string p = prefix;
    struct SZoom {
        const char* name;
        const char* caption;
        const char* hint;
        // Passed to the zoom function: 1 zooms in, -1 zooms out, 0 fits the screen.
        int tag;
        bool horizontal;
    };
    static constexpr SZoom kZooms[] = {
        {"HorPlusAction", "Horizontal Zoom In", "Zoom in (Ctrl-PgUp)", 1, true},
        {"HorMinusAction", "Horizontal Zoom Out", "Zoom out (Ctrl-PgDn)", -1, true},
        {"HorScreenAction", "Horizontal Fit the Screen", "Fit the Screen (Ctrl-Home)", 0, true},
        {"VertPlusAction", "Vertical Zoom In", "Zoom in (PgUp)", 1, false},
        {"VertMinusAction", "Vertical Zoom Out", "Zoom out (PgDn)", -1, false},
        {"VertScreenAction", "Vertical Fit the Screen", "Fit the Screen (Home)", 0, false},
    };
    for (const SZoom& z : kZooms) {
        // Copied into the action, since it runs long after this method has returned.
        auto run = z.horizontal ? horizontal : vertical;
        m_actionTable->Add((p + z.name).c_str(), z.caption, {}, z.hint,
                           [run, tag = z.tag] { run(tag); });
    }
    m_actionTable->Add((p + "FitScreenAction").c_str(), "Fit the screen", {},
                       "Fit the screen (Shift-Home)", both);
    // The row number is the cursor mode given to SetCursorMode. The check mark follows
    // EffectiveCursorMode, so holding Shift marks the scrolling mode while the key is down.
    static constexpr const char* kModes[3][3] = {{"CursMoveAction", "TranCursMove", "Cursors"},
                                                 {"CursZoomAction", "TranCursZoom", "Zoom"},
                                                 {"CursHandAction", "TranCursHand", "Scrolling"}};
    for (int mode = 0; mode < 3; ++mode)
        m_actionTable->Add((p + kModes[mode][0]).c_str(), kModes[mode][1], {}, kModes[mode][2],
                           [this, mode] { SetCursorMode(mode); }, {},
                           [this, mode] { return EffectiveCursorMode() == mode; });
}

void TGraphWinBase::AddPreferencesCommand(const char* name) {
    m_actionTable->Add(name, "Preferences...", {}, "Preferences", [] {
        // The plot's pop-up menu opens the preferences at the graph page.
        if (GuiShell.edit_preferences_at)
            GuiShell.edit_preferences_at("TranViewTabSheet");
        else if (GuiShell.edit_preferences)
            GuiShell.edit_preferences();
    });
}
