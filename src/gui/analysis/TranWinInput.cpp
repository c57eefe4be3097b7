// The transient window's keys, mouse, wheel and scroll bars, and the zoom, fit and scroll
// operations they share with the commands. The time axis lives in the window settings' scale;
// the vertical operations move every trace's own scale and mid together, so the traces keep
// their placement to each other. Each operation takes the analysis lock, which a gesture holds
// from the press to its end, so the operations interleave with a running worker.

#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/Canvas.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// How a trace's scale changes: applied only when the result is finite and not 0.
void SetScale(CTrace* t, double s) {
    if (std::isfinite(s) && s != 0.0) t->scale = s;
}

void SetMid(CTrace* t, double m) {
    // An overflowing or undefined result leaves the old mid in place, so the trace can still be
    // mapped to the screen afterwards.
    if (std::isfinite(m)) t->mid = m;
}

} // namespace

void TTranWinForm::Repaint() {
    // The cached columns were computed for the scale just replaced, so a repaint that kept them
    // would draw the traces in their old place.
    DrawPlot(true);
}

void TTranWinForm::TimeChanged() {
    if (m_guiTran) m_guiTran->ScreenChanged();
}

void TTranWinForm::TraceFields() {
    if (GuiShell.update_tran_traces) GuiShell.update_tran_traces();
}

void TTranWinForm::TracesChanged() {
    // The document's refresh of the traces repaints the window too.
    if (m_doc)
        m_doc->NewTrace(true);
    else
        Repaint();
}

// The mid is the value at the middle of the pane and the scale is the span of half the plot
// height, so k = 1 moves the view by half a plot. With scale 10, mid 2 and k = 0.1 the mid becomes
// 3. A larger mid raises the view, so the traces sink on the screen.
void TTranWinForm::MoveMids(double k) {
    if (!m_traces) return;
    for (int i = 0; i < m_traces->Count(); ++i)
        if (CTrace* t = m_traces->GetAt(i)) SetMid(t, t->scale * k + t->mid);
}

bool TTranWinForm::TimeExtent(double& min, double& max) const {
    // NaN marks a missing extent. Both outputs are written even when the answer is false, so a
    // caller must check the answer before using them.
    min = m_traces ? m_traces->GetMinT() : std::numeric_limits<double>::quiet_NaN();
    max = m_traces ? m_traces->GetMaxT() : std::numeric_limits<double>::quiet_NaN();
    return !std::isnan(min) && !std::isnan(max) && min <= max;
}

void TTranWinForm::VertZoom(bool in) {
    if (m_dragging || !m_traces) return;
    CTranLock lock(m_tran);
    // Only the scale changes, so the value in the middle of the pane stays put while the rest
    // spreads out or closes in around it.
    for (int i = 0; i < m_traces->Count(); ++i)
        if (CTrace* t = m_traces->GetAt(i)) SetScale(t, t->scale * (in ? 0.5 : 2.0));
    TraceFields();
    TracesChanged();
}

void TTranWinForm::HorZoom(bool in) {
    if (m_dragging || !m_scale) return;
    CTranLock lock(m_tran);
    m_scale->HorZoom(in, 1, 0.5);
    Repaint();
    TimeChanged();
}

void TTranWinForm::HorFitScreen() {
    if (m_dragging || !m_scale) return;
    CTranLock lock(m_tran);
    double min = 0, max = 0;
    if (!TimeExtent(min, max)) return;
    // Data at a single time has no width to fit, so the present width is kept and that time is
    // centred: with a time of 2 and a screen of 4 the view runs from 0 to 4.
    if (max != min)
        m_scale->SetTranTime(min, max - min);
    else
        m_scale->SetTranTime(max - 0.5 * m_scale->screen, m_scale->screen);
    Repaint();
    TimeChanged();
}

// Finds one common range over the plotted traces, in units of each trace's own scale, and applies
// the same shift and factor to every trace, plotted or not. That keeps their placement to each
// other.
void TTranWinForm::VertFitScreen() {
    if (m_dragging || !m_traces || !m_scale || !m_guiTran) return;
    CTranLock lock(m_tran);
    const double start = m_scale->start;
    const double end = start + m_scale->screen;
    // The reversed infinities let the first finite value replace them. If no trace supplies one,
    // the test after the loop fails and no scale or mid is changed.
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_traces->Count(); ++i) {
        CTrace* t = m_traces->GetAt(i);
        if (!t || !t->plot) continue;
        // In units of the trace's own scale around its mid.
        m_guiTran->CalcMinMaxY(t, start, end, true, true);
        if (std::isfinite(t->max_y)) hi = std::max(hi, t->max_y);
        if (std::isfinite(t->min_y)) lo = std::min(lo, t->min_y);
    }
    if (std::isfinite(hi) && std::isfinite(lo) && lo <= hi) {
        double k = (hi - lo) * 0.5;
        // A practically flat range would shrink the scale to almost nothing, so k = 0 marks that
        // the traces are only to be centred. When both ends are 0 this test is false, but k is 0
        // already.
        if (std::fabs(hi - lo) < std::fabs(lo) * 1e-9) k = 0.0;
        const double c = (lo + hi) * 0.5;
        if (std::isfinite(k) && std::isfinite(c))
            for (int i = 0; i < m_traces->Count(); ++i) {
                CTrace* t = m_traces->GetAt(i);
                if (!t) continue;
                // The mid must move before the scale changes, because c is measured in the old
                // scale. A trace running from 2 to 6 with mid 0 and scale 10 gives lo 0.2 and hi
                // 0.6, so c = 0.4 and k = 0.2. The mid becomes 4 and the scale 2, which spans
                // exactly 2 to 6.
                SetMid(t, t->mid + t->scale * c);
                if (k != 0.0) SetScale(t, t->scale * k);
            }
    }
    TraceFields();
    TracesChanged();
}

void TTranWinForm::HorScreenPosition(int where) {
    if (m_dragging || !m_scale) return;
    CTranLock lock(m_tran);
    double min = 0, max = 0;
    if (!TimeExtent(min, max)) return;
    const double t = where < 0 ? min : where == 0 ? (min + max) * 0.5 : max;
    // The chosen time lands in the middle of the screen, so half of it can be empty: data from 0
    // to 10 with a screen of 4 and where = 1 shows 8 to 12.
    const double start = t - 0.5 * m_scale->screen;
    if (std::isfinite(start)) m_scale->SetTranTime(start, m_scale->screen);
    Repaint();
    TimeChanged();
}

void TTranWinForm::VertReset() {
    if (!m_traces) return;
    CTranLock lock(m_tran);
    for (int i = 0; i < m_traces->Count(); ++i)
        if (CTrace* t = m_traces->GetAt(i)) {
            // With these values the plot height spans -10 to 10 for every trace.
            t->mid = 0.0;
            t->scale = 10.0;
        }
    TraceFields();
    TracesChanged();
}

// Changes the scales and mids and tells the settings window, but does not repaint; the caller has
// to do that, as MouseWheel does through TracesChanged.
void TTranWinForm::VertZoomPoint(bool in, TPoint pos, double notches) {
    if (m_dragging || !m_traces || !m_doc) return;
    const CAW* p = m_doc->GetAW(0);
    if (!p) return;
    CTranLock lock(m_tran);
    // The mouse's offset from the pane's middle, 1 at the top of the graph height.
    const double v =
        ((p->bottom - p->top) * 0.5 - (pos.y - p->top)) / std::max(1, p->plot_height) * 2.0;
    const double f = std::pow(2.0, notches);
    for (int i = 0; i < m_traces->Count(); ++i) {
        CTrace* t = m_traces->GetAt(i);
        if (!t) continue;
        const double old = t->scale;
        double s = in ? old / f : old * f;
        // Falling back to the old scale also makes old - s zero below, so a refused zoom leaves
        // the mid alone too.
        if (!std::isfinite(s) || s == 0.0) s = old;
        t->scale = s;
        // The value under the mouse stays where it is.
        SetMid(t, (old - s) * v + t->mid);
    }
    TraceFields();
}

bool TTranWinForm::TranZoomHor(bool execute, int direction) {
    if (!execute) return true;
    // The operation called below takes the same lock again, so CTranLock has to allow nesting on
    // one thread. DoKey depends on this as well.
    CTranLock lock(m_tran);
    if (direction == 0)
        HorFitScreen();
    else
        HorZoom(direction > 0);
    return true;
}

bool TTranWinForm::TranZoomVert(bool execute, int direction) {
    if (!execute) return true;
    CTranLock lock(m_tran);
    if (direction == 0)
        VertFitScreen();
    else
        VertZoom(direction > 0);
    return true;
}

void TTranWinForm::DoKey(int key) {
    if (!m_doc) return;
    const bool ctrl = m_ctrl, shift = m_shift;
    // Space is handled before the lock below is taken. It toggles between pause and continue only
    // while a run thread exists, is not already stopping and no frequency run is active.
    if (key == Qt::Key_Space) {
        // The run commands take the lock themselves where they need it.
        if (!m_doc->IsFreqRunning() && m_doc->m_tranThread && !m_doc->m_tranStopping) {
            if (m_doc->m_tranRunning)
                m_doc->PauseTran();
            else
                m_doc->ContinueTran(false);
        }
        return;
    }
    CTranLock lock(m_tran);
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool in = key == Qt::Key_PageUp;
        // Shift wins over Ctrl here and zooms both axes, while for End below Ctrl wins over Shift.
        if (shift) {
            VertZoom(in);
            HorZoom(in);
        } else if (ctrl) {
            HorZoom(in);
        } else {
            VertZoom(in);
        }
        break;
    }
    case Qt::Key_End:
        // End alone centres the first data time, Shift+End the middle and Ctrl+End the last.
        HorScreenPosition(ctrl ? 1 : shift ? 0 : -1);
        break;
    case Qt::Key_Home:
        FitForHome(ctrl, shift);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The arrow keys send the same codes as the scroll bar's line buttons, so both move the
        // time axis by the same step.
        if (m_scale) m_scale->HorScroll(key == Qt::Key_Left ? SCROLL_LINE_UP : SCROLL_LINE_DOWN, 1);
        Repaint();
        TimeChanged();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A tenth of the scale is a twentieth of the plot height. Up raises the mids, so the view
        // climbs and the traces move down.
        MoveMids(key == Qt::Key_Up ? 0.1 : -0.1);
        TraceFields();
        TracesChanged();
        break;
    default:
        break;
    }
}

void TTranWinForm::UpdateMouseStatus(TPoint pos) {
    if (!GestureStatus(pos)) ModeStatus();
}

void TTranWinForm::OnLButtonDown(TPoint pos) {
    m_mouseState = MOUSE_NONE;
    // The hold outlasts this method, including its early return for the legend; OnLButtonUp
    // releases it at its end whatever the state.
    HoldGesture();
    UpdateMouseStatus(pos);
    if (LegendPress(pos) && m_mouseState == MOUSE_NONE) return;
    // Cursors are tried before a drag, and neither is tried if a gesture has already been chosen
    // by the calls above.
    if (m_mouseState == MOUSE_NONE && !CursorPress(pos)) StartDrag(pos);
    UpdateMouseStatus(pos);
}

void TTranWinForm::OnMouseMove(TPoint pos) {
    switch (m_mouseState) {
    case MOUSE_ZOOM:
        ZoomRectTo(pos, m_startPoint.y >= m_graphRect.top - 1);
        break;
    case MOUSE_CURSOR:
        CursorDragTo(pos);
        break;
    case MOUSE_SCROLL: {
        if (pos == m_lastPoint || !m_doc || !m_scale) break;
        m_scrollMoved = true;
        const CAW* p = m_doc->GetAW(0);
        const int gh = p ? std::max(1, p->plot_height) : 1;
        // The full plot height is worth two scales, hence the factor 2. Moving the mouse down 50
        // pixels at a plot height of 200 gives k = 0.5, and the raised mid makes the traces follow
        // the mouse.
        MoveMids((m_lastPoint.y - pos.y) * -2.0 / gh);
        TraceFields();
        m_scale->SetTranTime((m_lastPoint.x - pos.x) * m_scale->screen / m_graphWidth +
                                 m_scale->start,
                             m_scale->screen);
        // Each move is measured from the previous one, so the point may advance only after both
        // axes have used it; otherwise the time axis would see no movement.
        m_lastPoint = pos;
        TracesChanged();
        TimeChanged();
        break;
    }
    case MOUSE_LEGEND:
        MoveLegendOutline(pos);
        break;
    default:
        UpdateMouseStatus(pos);
        break;
    }
}

void TTranWinForm::OnLButtonUp(TPoint pos) {
    switch (m_mouseState) {
    case MOUSE_ZOOM: {
        DrawSelection();
        const TRect& r = m_zoomRect;
        const double left = r.left - m_graphRect.left;
        const double right = r.right - m_graphRect.left;
        // Bit 1 of the flags applies the rectangle to the time axis and bit 2 to the values. With
        // a 400 pixel graph showing 8 from start 2, a rectangle from 100 to 200 gives start 4 and
        // width 2.
        if ((m_zoomFlags & 1) && m_scale)
            m_scale->SetTranTime(left * m_scale->screen / m_graphWidth + m_scale->start,
                                 (right - left) * m_scale->screen / m_graphWidth);
        const CAW* p = m_doc ? m_doc->GetAW(0) : nullptr;
        if ((m_zoomFlags & 2) && p && m_traces) {
            const double gh = std::max(1, p->plot_height);
            for (int i = 0; i < m_traces->Count(); ++i) {
                CTrace* t = m_traces->GetAt(i);
                if (!t) continue;
                // The difference of the edge sums is twice the distance between the two middles,
                // which supplies the factor 2 of the two scales per plot height. For a pane from 0
                // to 200, plot height 200, scale 10 and a rectangle from 50 to 100, d is -2.5 and
                // s is 2.5, so a mid of 0 becomes 2.5 and the view spans 0 to 5.
                const double d = ((r.top + r.bottom) - (p->top + p->bottom)) * t->scale / gh;
                const double s = (r.bottom - r.top) * t->scale / gh;
                SetMid(t, t->mid - d);
                // A rectangle without height gives s = 0, which SetScale refuses; the trace is
                // then only moved. Both d and s are computed beforehand because they need the old
                // scale.
                SetScale(t, s);
            }
            TraceFields();
        }
        TracesChanged();
        TimeChanged();
        break;
    }
    case MOUSE_SCROLL:
        TimeChanged();
        ShiftClickEnd(pos);
        break;
    case MOUSE_LEGEND:
        DropLegend(pos);
        Repaint();
        break;
    default:
        break;
    }
    m_mouseState = MOUSE_NONE;
    UpdateMouseStatus(pos);
    ReleaseGesture();
}

void TTranWinForm::CancelGesture() {
    // The state is saved before the base class ends the gesture, since the tests below need to
    // know which gesture it was.
    const int state = m_mouseState;
    TGraphWinBase::CancelGesture();
    if (state == MOUSE_ZOOM) Repaint();
    // What a scroll drag moved stays; the run object learns of it now.
    if (state == MOUSE_SCROLL) TimeChanged();
}

void TTranWinForm::OnDblClick(TPoint pos) {
    if (!m_scale || !m_doc) return;
    if (m_winSettings && m_winSettings->GetLegend(pos)) return;
    // Centres the clicked time: a click at three quarters of a screen of 8 starting at 0 moves the
    // start to 2, so time 6 sits in the middle.
    m_scale->SetTranTime((double(pos.x - m_graphRect.left) / m_graphWidth - 0.5) * m_scale->screen +
                             m_scale->start,
                         m_scale->screen);
    if (const CAW* p = m_doc->GetAW(0)) {
        // k runs from 1 at the top of the graph to -1 at its bottom, so MoveMids turns each
        // trace's value at the clicked row into its new mid.
        const double k =
            1.0 - 2.0 * (pos.y - p->top_margin - p->top) / double(std::max(1, p->plot_height));
        MoveMids(k);
        TraceFields();
    }
    Repaint();
    TimeChanged();
}

bool TTranWinForm::MouseWheel(TPoint pos, int delta) {
    if (!InsideClosed(m_graphRect, pos) || !m_scale) return false;
    const int n = WheelNotches(delta);
    // A turn that yields no whole notch still answers true, unlike one outside the graph.
    if (n == 0) return true;
    CTranLock lock(m_tran);
    const int action = WheelTurn(pos, n, double(pos.x - m_graphRect.left) / m_graphWidth);
    // The value operations of the wheel leave the repaint to this call, so it is made whatever
    // action the turn caused.
    TracesChanged();
    if (action != 0) TimeChanged();
    return true;
}

void TTranWinForm::WheelScrollValues(int n, double notches) {
    // The sign comes from n and the distance from notches: 2 notches with a positive n raise the
    // mids by 0.2 of the scale.
    MoveMids(notches * (n < 0 ? -0.1 : 0.1));
    TraceFields();
}

int TTranWinForm::HorScrollBarScroll(int code, int position) {
    CTranLock lock(m_tran);
    switch (code) {
    case SCROLL_LINE_UP:
    case SCROLL_LINE_DOWN:
    case SCROLL_PAGE_UP:
    case SCROLL_PAGE_DOWN:
        if (m_scale) m_scale->HorScroll(code, 1);
        Repaint();
        return HorScrollBar->value();
    case SCROLL_TRACK: {
        // The lock stays held until the thumb is let go.
        HoldGesture();
        m_tracking = true;
        double min = 0, max = 0;
        // Without data the extent collapses to time 0, and the thumb still moves the screen around
        // it.
        if (!TimeExtent(min, max)) min = max = 0.0;
        if (m_scale)
            m_scale->SetTranTime((max - min + m_scale->screen) * position / 1000.0 -
                                     m_scale->screen + min,
                                 m_scale->screen);
        Repaint();
        TimeChanged();
        return -1;
    }
    case SCROLL_END:
        m_tracking = false;
        TimeChanged();
        ReleaseGesture();
        return -1;
    default:
        return -1;
    }
}

int TTranWinForm::AnalogScrollBarScroll(int code, int position) {
    CTranLock lock(m_tran);
    switch (code) {
    case SCROLL_LINE_UP:
    case SCROLL_LINE_DOWN:
    case SCROLL_PAGE_UP:
    case SCROLL_PAGE_DOWN: {
        static constexpr double kMoves[4] = {0.1, -0.1, 0.5, -0.5};
        // The code itself indexes the table, so the four codes must be 0 to 3 in the order line
        // up, line down, page up, page down.
        MoveMids(kMoves[code]);
        TraceFields();
        TracesChanged();
        // The values have no fixed extent for a thumb to show, so the bar goes back to its middle
        // after each step.
        return 500;
    }
    case SCROLL_TRACK: {
        if (!m_traces) return -1;
        HoldGesture();
        // The mids are recorded only at the first message of a drag. Later positions are applied
        // to these, not to the mids already moved, so the shift does not add up from message to
        // message.
        if (!m_tracking) {
            m_trackMids.clear();
            for (int i = 0; i < m_traces->Count(); ++i) {
                const CTrace* t = m_traces->GetAt(i);
                // A missing trace still gets an entry, which keeps the indexes of the two lists
                // matched.
                m_trackMids.push_back(t ? t->mid : 0.0);
            }
        }
        // The thumb's full travel moves the traces by two scales either way.
        const double k = (position - 500) / -250.0;
        // The second bound skips traces that have no recorded mid because the list grew during the
        // drag.
        for (int i = 0; i < m_traces->Count() && i < int(m_trackMids.size()); ++i)
            if (CTrace* t = m_traces->GetAt(i)) SetMid(t, k * t->scale + m_trackMids[size_t(i)]);
        TraceFields();
        m_tracking = true;
        TracesChanged();
        return -1;
    }
    case SCROLL_END:
        if (m_tracking) {
            TranFormPaint();
            if (GuiShell.update_tran_hor) GuiShell.update_tran_hor();
        }
        m_tracking = false;
        ReleaseGesture();
        return 500;
    default:
        return -1;
    }
}

bool TTranWinForm::FormCloseQuery() {
    if (!m_doc) return true;
    // A frequency run refuses the close, whereas a transient run, even a paused one that still has
    // its thread, is stopped and the window may close.
    if (m_doc->IsFreqRunning()) {
        Err("Close", "Cannot close: simulation is running");
        return false;
    }
    if (m_doc->m_tranThread) m_doc->StopTran(false);
    return true;
}
