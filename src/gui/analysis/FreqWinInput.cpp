// The AC window's keys, mouse, wheel and scroll bars. Every zoom and scroll acts on the AC
// scale (frequency, magnitude and phase axes, each linear or logarithmic, the logarithmic ones
// moved on their logarithms); the vertical operations act on the phase axis when the mouse is
// in a separate phase pane; the divider between the panes can be dragged. As in the transient
// window a gesture holds the analysis lock from the press to its end.

#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/Scale.h"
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

// A range moved by d, on the logarithms of a logarithmic axis.
void Shift(double& low, double& high, double d, bool log) {
    // Adding d to both logarithms multiplies both limits by the same factor, so their ratio is
    // kept: 10 to 1000 moved by ln 10 becomes 100 to 10000. Both limits must be above zero.
    if (log) {
        low = std::exp(std::log(low) + d);
        high = std::exp(std::log(high) + d);
    } else {
        low += d;
        high += d;
    }
}

// Uses the natural logarithm as Shift does, so a fraction of this width can be passed to Shift as
// the distance.
double Width(double low, double high, bool log) {
    return log ? std::log(high) - std::log(low) : high - low;
}

} // namespace

void TFreqWinForm::Repaint() {
    CTranLock lock(m_tran);
    FreqFormPaint();
    // The hook may be unset. It is called with the analysis lock still held.
    if (GuiShell.update_freq_screen) GuiShell.update_freq_screen();
}

void TFreqWinForm::AxisChanged() {
    // There is no run object when the window was made without a document.
    if (m_guiTran) m_guiTran->ScreenChanged();
}

void TFreqWinForm::InvertDivider() {
    // The band is drawn at the present m_divider, so it can be removed only as long as that value
    // has not changed since.
    const int d = m_divider;
    const int w = m_paintBox->width();
    DrawOnPlot([d, w](kx9::CCanvas* c) {
        c->SetPenMode(kx9::PenMode::Not);
        c->FillRect({0, d - 1, w, d + 1});
        // The mode is set back so that later drawing on this canvas is not inverted.
        c->SetPenMode(kx9::PenMode::Copy);
    });
}

bool TFreqWinForm::FreqZoomHor(bool execute, int direction) {
    if (!execute) return true;
    // HorFitScreen and Repaint take this lock again on the same thread, so the design rests on its
    // being recursive.
    CTranLock lock(m_tran);
    if (direction == 0) {
        HorFitScreen();
    } else if (!m_dragging && m_scale) {
        // One step about 0.5, the middle of the axis, as there is no mouse position to zoom
        // around.
        m_scale->HorZoom(direction > 0, 1, 0.5);
        Repaint();
        AxisChanged();
    }
    return true;
}

// Acts on the magnitude axis even when the phase has its own pane, since m_phasePane is not
// consulted here.
bool TFreqWinForm::FreqZoomVert(bool execute, int direction) {
    if (!execute) return true;
    CTranLock lock(m_tran);
    if (direction == 0) {
        VertFitScreen();
    } else if (!m_dragging && m_scale) {
        m_scale->VertZoom(direction > 0, 1, 0.5);
        Repaint();
        AxisChanged();
    }
    return true;
}

void TFreqWinForm::HorFitScreen() {
    if (m_dragging || !m_scale || !m_traces) return;
    CTranLock lock(m_tran);
    const double min = m_traces->GetMinT(), max = m_traces->GetMaxT();
    // Without points, or with limits that are not finite, the axis is left alone and only the
    // repaint follows.
    if (std::isfinite(min) && std::isfinite(max) && min <= max) {
        const double w = m_scale->right - m_scale->left;
        // A single frequency has no width to fit, so the window keeps its own and is centred on
        // it: 100 with a width of 50 gives 75 to 125.
        if (min != max)
            m_scale->SetFreqHor(min, max);
        else if (w > 0)
            m_scale->SetFreqHor(min - w / 2, min + w / 2);
    }
    Repaint();
    AxisChanged();
}

void TFreqWinForm::VertFitScreen() {
    if (m_dragging || !m_scale || !m_traces || !m_guiTran) return;
    CTranLock lock(m_tran);
    CScale& s = *m_scale;
    // The search starts from infinities, so if no plotted trace yields a finite value the test
    // after the loop fails and the axis stays.
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_traces->Count(); ++i) {
        CTrace* t = m_traces->GetAt(i);
        if (!t || !t->plot) continue;
        // CalcMinMaxY is given the trace, so the trace must carry the scale's present modes before
        // the call.
        t->ac_hlog = s.hlog;
        t->ac_vlog = s.vlog;
        t->ac_db = s.db;
        m_guiTran->CalcMinMaxY(t, s.left, s.right, true, true);
        if (std::isfinite(t->max_y)) hi = std::max(hi, t->max_y);
        if (std::isfinite(t->min_y)) lo = std::min(lo, t->min_y);
    }
    if (std::isfinite(hi) && std::isfinite(lo) && lo <= hi) {
        // The tolerance is relative to the lower value: around 5, a spread of up to 5e-9 counts as
        // one value, while a lower value of 0 needs an exact match.
        if (std::fabs(hi - lo) <= std::fabs(lo) * 1e-9) {
            // One value: the axis keeps its range around it.
            const double c = (hi + lo) * 0.5;
            if (s.vlog) {
                // Half the axis in logarithms: for limits 100 and 1 and the single value 1000, h
                // is ln 10 and the new limits are 10000 and 100.
                const double h = (std::log(s.top) - std::log(s.bot)) / 2;
                s.SetFreqVert(std::exp(std::log(c) + h), std::exp(std::log(c) - h));
            } else {
                const double h = (s.top - s.bot) / 2;
                s.SetFreqVert(c + h, c - h);
            }
        } else {
            s.SetFreqVert(hi, lo);
        }
    }
    Repaint();
    AxisChanged();
}

// Changes the scale only; repainting and reporting the axis are the caller's part. m_phasePane
// must already tell which pane the mouse is in.
void TFreqWinForm::VertZoomPoint(bool in, TPoint pos, double notches) {
    if (m_dragging || !m_scale) return;
    // For a pane from 0 to 240 with text lines of 20 the graph is 200 high: row 20 gives 1, row
    // 120 gives 0.5 and row 220 gives 0. In the text margins the fraction goes beyond 0 to 1.
    const TRect& r = m_phasePane ? m_phaseRect : m_magRect;
    // The mouse within the graph height, 0 at its bottom and 1 at its top.
    const double f =
        ((r.top + r.bottom) * 0.5 - pos.y) / std::max(1, r.bottom - r.top - 2 * m_lineHeight) + 0.5;
    if (m_phasePane)
        m_scale->PhaseZoom(in, notches, f);
    else
        m_scale->VertZoom(in, notches, f);
}

void TFreqWinForm::DoKey(int key) {
    if (!m_scale) return;
    CTranLock lock(m_tran);
    const bool ctrl = m_ctrl, shift = m_shift;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int d = key == Qt::Key_PageUp ? 1 : -1;
        // Shift is tested before Ctrl, so with both held both axes are zoomed.
        if (shift) {
            FreqZoomVert(true, d);
            FreqZoomHor(true, d);
        } else if (ctrl) {
            FreqZoomHor(true, d);
        } else {
            FreqZoomVert(true, d);
        }
        break;
    }
    case Qt::Key_Home:
        FitForHome(ctrl, shift);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_scale->HorScroll(key == Qt::Key_Left ? SCROLL_LINE_UP : SCROLL_LINE_DOWN, 1);
        Repaint();
        AxisChanged();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_scale->VertScroll(key == Qt::Key_Up ? SCROLL_LINE_UP : SCROLL_LINE_DOWN, 1);
        Repaint();
        break;
    default:
        break;
    }
}

void TFreqWinForm::UpdateMouseStatus(TPoint pos) {
    if (GestureStatus(pos)) return;
    // The same five rows in which OnLButtonDown takes hold of the divider, so the hint appears
    // exactly where a press would work.
    if (m_doc && m_doc->m_phase == 2 && std::abs(pos.y - m_divider) <= 2)
        SetMouseStatus(GRAPH_CURSOR_SPLIT, "Click and drag to move divider");
    else
        ModeStatus();
}

void TFreqWinForm::OnLButtonDown(TPoint pos) {
    m_mouseState = MOUSE_NONE;
    // Held for every press, even one that starts no gesture, because OnLButtonUp releases it in
    // every case.
    HoldGesture();
    UpdateMouseStatus(pos);
    m_phasePane = false;
    if (LegendPress(pos)) {
        if (m_mouseState == MOUSE_LEGEND) UpdateMouseStatus(pos);
        return;
    }
    if (m_doc && m_doc->m_phase == 2) {
        // The divider before any mode: even in zoom mode or with Ctrl held.
        if (std::abs(pos.y - m_divider) < 3) {
            m_mouseState = MOUSE_DIVIDER;
            InvertDivider();
            return;
        }
        // Begins right below the rows that grab the divider: with the divider at 300, rows 298 to
        // 302 grab it, 303 and below belong to the phase and those above to the magnitude. The
        // pane stays chosen for the whole drag.
        m_phasePane = pos.y > m_divider + 2;
    }
    // A cursor under the mouse takes the press first; only otherwise does a scroll or zoom begin.
    if (!CursorPress(pos)) StartDrag(pos);
    UpdateMouseStatus(pos);
}

void TFreqWinForm::OnMouseMove(TPoint pos) {
    switch (m_mouseState) {
    case MOUSE_LEGEND:
        MoveLegendOutline(pos);
        break;
    case MOUSE_DIVIDER: {
        const double at = double(pos.y) / std::max(1, m_paintBox->height());
        // Beyond a fifth or four fifths of the height the divider waits at its last place: in a
        // plot 500 high it can be dragged between rows 100 and 400.
        if (pos.y == m_divider || at < 0.2 || at > 0.8) break;
        // The old band has to be removed before m_divider changes, because InvertDivider reads it;
        // the second call then draws the band at the new row.
        InvertDivider();
        m_divider = pos.y;
        InvertDivider();
        break;
    }
    case MOUSE_CURSOR:
        CursorDragTo(pos);
        break;
    case MOUSE_SCROLL: {
        if (pos == m_lastPoint || !m_scale) break;
        m_scrollMoved = true;
        CScale& s = *m_scale;
        double left = s.left, right = s.right;
        // The limits move against the mouse so that the picture goes with it: 60 pixels to the
        // right in a plot 600 wide showing 0 to 100 gives -10 to 90.
        Shift(left, right, (m_lastPoint.x - pos.x) * Width(left, right, s.hlog) / m_plotWidth,
              s.hlog);
        if (m_phasePane) {
            // The phase axis is linear. Dragging down 10 pixels with 360 degrees over 180 pixels
            // makes d -20, so both limits rise by 20 and the curve sinks with the mouse.
            const double d = (m_lastPoint.y - pos.y) * (s.pht - s.phb) / m_phaseHeight;
            s.SetFreqPhase(s.pht - d, s.phb - d);
        } else {
            double bot = s.bot, top = s.top;
            Shift(bot, top, -(m_lastPoint.y - pos.y) * Width(bot, top, s.vlog) / m_magHeight,
                  s.vlog);
            s.SetFreqVert(top, bot);
        }
        s.SetFreqHor(left, right);
        // The distances are counted from the previous move, so the point has to advance each time
        // or the shift would be applied again.
        m_lastPoint = pos;
        Repaint();
        AxisChanged();
        break;
    }
    case MOUSE_ZOOM:
        ZoomRectTo(pos, true);
        break;
    default:
        UpdateMouseStatus(pos);
        break;
    }
}

void TFreqWinForm::OnLButtonUp(TPoint pos) {
    switch (m_mouseState) {
    case MOUSE_LEGEND:
        DropLegend(pos);
        Repaint();
        break;
    case MOUSE_DIVIDER:
        InvertDivider();
        // Stored before the repaint, which works out the divider anew from this ratio.
        if (m_doc)
            m_doc->m_phaseRatio =
                std::clamp(double(m_divider) / std::max(1, m_paintBox->height()), 0.2, 0.8);
        Repaint();
        break;
    case MOUSE_SCROLL:
        AxisChanged();
        ShiftClickEnd(pos);
        break;
    case MOUSE_ZOOM: {
        DrawSelection();
        // Bit 1 asks for the horizontal zoom and bit 2 for the vertical one; with neither set the
        // scale stays and only the repaint follows.
        if (m_zoomFlags && m_scale) {
            CScale& s = *m_scale;
            const TRect& r = m_zoomRect;
            if (m_zoomFlags & 1)
                s.SetFreqHor(s.GetT(r.left, m_plotWidth), s.GetT(r.right, m_plotWidth));
            if ((m_zoomFlags & 2) && m_phasePane) {
                // Degrees per pixel, negative from top to bottom: 180 to -180 over 180 pixels
                // gives -2, so an edge 45 pixels below the graph's top means 90 degrees.
                const double k = (s.phb - s.pht) / m_phaseHeight;
                const double top = (r.top - m_phaseRect.top - m_lineHeight) * k + s.pht;
                const double bottom = (r.bottom - m_phaseRect.top - m_lineHeight) * k + s.pht;
                s.SetFreqPhase(top, bottom);
            } else if (m_zoomFlags & 2) {
                const auto value = [&](int y) {
                    // The fraction of the way down the graph. Halfway between 100 and 1 this gives
                    // 10 on a logarithmic axis and 50.5 on a linear one.
                    const double f = double(y - m_lineHeight) / m_magHeight;
                    if (s.vlog)
                        return std::exp(std::log(s.top) + f * (std::log(s.bot) - std::log(s.top)));
                    return f * (s.bot - s.top) + s.top;
                };
                // Both edges are converted before SetFreqVert, since the conversion reads the
                // limits that call replaces.
                const double top = value(r.top), bottom = value(r.bottom);
                s.SetFreqVert(top, bottom);
            }
        }
        Repaint();
        AxisChanged();
        break;
    }
    default:
        break;
    }
    // The state is cleared first so that the status line shows the idle mode, and the lock is let
    // go last, after the repaint has read the data.
    m_mouseState = MOUSE_NONE;
    UpdateMouseStatus(pos);
    ReleaseGesture();
}

void TFreqWinForm::CancelGesture() {
    // Kept aside because m_mouseState is reset on the way, while the repaint afterwards still
    // depends on which gesture was broken off.
    const int state = m_mouseState;
    if (state == MOUSE_DIVIDER) {
        // The ratio stays: the panes come back where they were.
        InvertDivider();
        m_mouseState = MOUSE_NONE;
    }
    TGraphWinBase::CancelGesture();
    if (state == MOUSE_ZOOM || state == MOUSE_DIVIDER) Repaint();
    if (state == MOUSE_SCROLL) AxisChanged();
}

void TFreqWinForm::OnDblClick(TPoint pos) {
    if (!m_scale) return;
    if (m_winSettings && m_winSettings->GetLegend(pos)) return;
    CScale& s = *m_scale;
    // The value in the middle of the window; moving the clicked value there centres it. On a
    // logarithmic axis from 10 to 1000 the middle is 100, so a click at 1000 multiplies both
    // limits by 10.
    const double c = s.GetT(50, 100);
    const double m = s.GetT(pos.x, m_plotWidth);
    if (s.hlog)
        s.SetFreqHor(s.left * m / c, s.right * m / c);
    else
        s.SetFreqHor(s.left + (m - c), s.right + (m - c));
    // The magnitude axis, wherever the click was.
    const double f = double(pos.y - m_lineHeight) / m_magHeight;
    if (!s.vlog) {
        // The fraction counts from the top. With limits 10 and 0 a click a quarter of the way down
        // means 7.5, so both limits move by 2.5 to 12.5 and 2.5, with 7.5 in the middle.
        const double v = (s.bot - s.top) * f + s.top;
        const double d = v - (s.top + s.bot) * 0.5;
        s.SetFreqVert(s.top + d, s.bot + d);
    } else if (s.top > 0 && s.bot > 0) {
        const double lt = std::log(s.top), lb = std::log(s.bot);
        const double d = (lb - lt) * f + lt - (lt + lb) * 0.5;
        s.SetFreqVert(std::exp(lt + d), std::exp(lb + d));
    }
    Repaint();
    AxisChanged();
}

bool TFreqWinForm::MouseWheel(TPoint pos, int delta) {
    if (!InsideClosed(PaintBoxRect(), pos) || !m_scale) return false;
    // Set before the turn is carried out, because WheelScrollValues and VertZoomPoint choose their
    // axis by it.
    m_phasePane = m_doc && m_doc->m_phase == 2 && pos.y > m_divider + 2;
    const int n = WheelNotches(delta);
    // A turn that yields no notch is still answered as handled, but nothing is moved or repainted.
    if (n == 0) return true;
    CTranLock lock(m_tran);
    const int action = WheelTurn(pos, n, double(pos.x) / m_plotWidth);
    Repaint();
    if (action != 0) AxisChanged();
    return true;
}

void TFreqWinForm::WheelScrollValues(int n, double notches) {
    // Toward the user the values go down.
    const int code = n < 0 ? SCROLL_LINE_DOWN : SCROLL_LINE_UP;
    if (m_phasePane)
        m_scale->PhaseScroll(code, notches);
    else
        m_scale->VertScroll(code, notches);
}

int TFreqWinForm::HorScrollBarScroll(int code, int position) {
    CTranLock lock(m_tran);
    if (!m_scale) return -1;
    CScale& s = *m_scale;
    switch (code) {
    case SCROLL_LINE_UP:
    case SCROLL_LINE_DOWN:
    case SCROLL_PAGE_UP:
    case SCROLL_PAGE_DOWN:
        s.HorScroll(code, 1);
        Repaint();
        // Read after the repaint, in which SetScrollBars has placed the bar for the new window.
        return HorScrollBar->value();
    case SCROLL_TRACK: {
        // The lock stays held until the thumb is let go.
        HoldGesture();
        // Tells SetScrollBars that a thumb is being dragged.
        m_tracking = true;
        double min = m_traces ? m_traces->GetMinT() : 0.0;
        double max = m_traces ? m_traces->GetMaxT() : 0.0;
        if (std::isnan(min) || std::isnan(max) || min > max) min = max = 0.0;
        if (!s.hlog) {
            const double w = s.right - s.left;
            // The reverse of the position worked out in SetScrollBars. Position 0 puts the right
            // limit at the first point and 1000 puts the left limit at the last, so the window can
            // be moved just clear of the data on either side.
            const double right = (max - min + w) * position / 1000.0 + min;
            s.SetFreqHor(right - w, right);
        } else if (min >= 1e-30 && max <= 1e300) {
            // The same in decades, the width of the window kept: for data from 10 to 100000 and a
            // window of one decade, position 400 gives 5 * 0.4 + 1 = 3, a window from 100 to 1000.
            // Data outside the tested range, such as a minimum of 0, leaves the axis where it is.
            const double wl = std::log10(s.right) - std::log10(s.left);
            const double r =
                (std::log10(max) - std::log10(min) + wl) * position / 1000.0 + std::log10(min);
            s.SetFreqHor(std::pow(10.0, r - wl), std::pow(10.0, r));
        }
        Repaint();
        AxisChanged();
        return -1;
    }
    case SCROLL_END:
        m_tracking = false;
        AxisChanged();
        ReleaseGesture();
        return -1;
    default:
        return -1;
    }
}

int TFreqWinForm::VertScrollBarScroll(bool phase, int code, int position) {
    CTranLock lock(m_tran);
    if (!m_scale) return -1;
    m_phasePane = phase;
    switch (code) {
    case SCROLL_LINE_UP:
    case SCROLL_LINE_DOWN:
    case SCROLL_PAGE_UP:
    case SCROLL_PAGE_DOWN:
        if (phase)
            m_scale->PhaseScroll(code, 1);
        else
            m_scale->VertScroll(code, 1);
        Repaint();
        // The bar goes back to its middle after each step, so it can be pushed the same way
        // without end.
        return 500;
    case SCROLL_TRACK:
        HoldGesture();
        // At the first message of a drag m_tracking is still false, which sets the start apart
        // from the moves that follow.
        m_tracking = phase ? m_scale->PhaseScrollTrack(m_tracking, position)
                           : m_scale->VertScrollTrack(m_tracking, position);
        Repaint();
        return -1;
    case SCROLL_END:
        // Repainted while m_tracking is still set, so SetScrollBars leaves the vertical bars
        // alone; the 500 returned below is what centres this one.
        if (m_tracking) Repaint();
        m_tracking = false;
        ReleaseGesture();
        return 500;
    default:
        return -1;
    }
}

// Only a running AC sweep keeps the window open, since its worker goes on refreshing the window
// until the end.
bool TFreqWinForm::FormCloseQuery() {
    // A transient run is not touched.
    if (m_doc && m_doc->IsFreqRunning()) {
        Err("Close", "Cannot close: simulation is running");
        return false;
    }
    return true;
}
