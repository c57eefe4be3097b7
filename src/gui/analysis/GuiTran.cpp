/*
 * Links one analysis, transient or AC, with its traces, settings and graph window, and decides
 * what is redrawn as points arrive. DrawLastTran takes the analysis lock and draws the points each
 * trace has gained, the selected traces last so that they lie on top; FlushLastTran later
 * completes the picture on the main thread. Full status updates are paced by a timer shared
 * through StatusDue. The window can go away during a run, so its pointer is read under the lock on
 * these paths.
 */
#include "gui/analysis/GuiTran.h"

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Clock.h"
#include "solver/Data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

// Each pointer stays at its default when the document, or the part it is taken from, is missing,
// so the methods test them before use.
CGuiTran::CGuiTran(CGuiDoc* doc, bool transient) : m_doc(doc), m_transient(transient) {
    if (doc && doc->m_doc) {
        m_tran = transient ? doc->m_doc->tran.get() : doc->m_doc->freq.get();
        m_traces = m_tran ? m_tran->traces.get() : nullptr;
    }
    if (doc) m_settings = transient ? doc->m_tranSettings.get() : doc->m_freqSettings.get();
    if (m_settings) m_scale = m_settings->scale.get();
}

TTranWinForm* CGuiTran::TranWindow() const {
    if (!m_transient || !m_doc) return nullptr;
    CGraphWin* win = m_doc->m_tranWin.get();
    return win ? win->TranForm() : nullptr;
}

bool CGuiTran::FreqWindowExists() const {
    return !m_transient && m_doc && m_doc->m_freqWin;
}

// Answers true at most once per period and moves the due time on by a fixed step, so small delays
// do not add up. Due at 1000 with a period of 200, a call at 1050 sets 1200; a call at 5000 sets
// 5200.
bool CGuiTran::StatusDue(std::int64_t now) {
    const std::int64_t next = m_nextStatus.load();
    if (now <= next) return false;
    std::int64_t following = next + std::int64_t(Preferences.TranUpdateStatusTimer);
    // After a long pause the due time lies far behind: start again from now rather than
    // refreshing at every step until it has caught up.
    if (following <= now) following = now + std::int64_t(Preferences.TranUpdateStatusTimer);
    m_nextStatus.store(following);
    return true;
}

// Deals out the eight preference colours in turn, so the ninth trace has the first one again.
// Empty entries use up no colour.
void CGuiTran::NewPrefs(bool recolour) {
    if (!recolour || !m_traces) return;
    CTranLock lock(m_tran);
    int colour = 0;
    for (const auto& t : m_traces->traces) {
        if (!t) continue;
        t->color = Preferences.TranTraceColor[colour];
        colour = (colour + 1) % 8;
    }
}

void CGuiTran::DrawTran(bool full) {
    if (!m_doc) return;
    CGraphWin* win = m_transient ? m_doc->m_tranWin.get() : m_doc->m_freqWin.get();
    if (win) win->DrawPlot(full);
}

void CGuiTran::DataChanged() {
    if (!m_transient) {
        if (GuiShell.update_freq_screen) GuiShell.update_freq_screen();
        return;
    }
    CTranLock lock(m_tran);
    if (GuiShell.update_tran_hor) GuiShell.update_tran_hor();
}

void CGuiTran::ScreenChanged() {
    CTranLock lock(m_tran);
    if (m_transient) {
        if (GuiShell.update_tran_hor) GuiShell.update_tran_hor();
    } else if (GuiShell.update_freq_screen) {
        GuiShell.update_freq_screen();
    }
}

// Makes sure that run 0 exists and is shown, and makes it the current one. If memory runs out it
// returns quietly, with the current run unchanged.
void CGuiTran::CreateRun() {
    if (!m_tran) return;
    if (SStorage* s = m_tran->GetStorage(0)) {
        s->shown = true;
    } else {
        std::unique_ptr<SStorage> made(new (std::nothrow) SStorage);
        if (!made) return;
        made->id = 0;
        made->name = "Run";
        made->shown = true;
        m_tran->InsertStorage(0, std::move(made));
    }
    if (m_currentRun != 0) {
        m_currentRun = 0;
        DrawTran(false);
    }
}

// The limits become NaN first, so every early return, for an unknown range or a hidden run, leaves
// the trace marked as having none.
void CGuiTran::CalcMinMaxY(CTrace* trace, double x1, double x2, bool scaled, bool hold) {
    if (!trace) return;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    trace->min_y = trace->max_y = kNaN;
    if (std::isnan(x1) || std::isnan(x2)) return;
    CData* data = trace->GetData(m_currentRun);
    if (data && m_tran) {
        const SStorage* s = m_tran->GetStorage(data->run_id);
        if (s && !s->shown) return;
    }
    trace->CalcTraceMinMaxY(data, x1, x2, scaled, hold);
}

void CGuiTran::DeleteSelectedTraces() {
    if (!m_traces) return;
    CTranLock lock(m_tran);
    // The index stays put after a removal, because the next trace moves into the same place. The
    // document counts as modified for traces with a cmp_id of 0 or more.
    for (int i = 0; i < m_traces->Count();) {
        CTrace* t = m_traces->GetAt(i);
        if (!t || !t->selected) {
            ++i;
            continue;
        }
        if (t->cmp_id >= 0 && m_doc) m_doc->Modified();
        m_traces->RemoveAt(i);
    }
}

bool CGuiTran::AddFreqPoint(double f, bool& redraw) {
    redraw = false;
    if (!m_tran) return true;
    const bool stored = m_tran->AddFreqPoint(f);
    bool window = false;
    {
        // The window pointer changes on the main thread under the analysis lock.
        CTranLock lock(m_tran);
        window = FreqWindowExists();
    }
    // The window is tested first, so without one the due time is not used up.
    if (window && StatusDue(kx9::ClockMs())) redraw = true;
    return stored;
}

bool CGuiTran::DrawLastTran() {
    if (!m_tran) return false;
    {
        CTranLock lock(m_tran);
        // False also stands for a closed window, so no status update is asked for then. The lock
        // is given up before the clock is consulted.
        if (!DrawLastPoints()) return false;
    }
    return LiveStatusDue();
}

bool CGuiTran::DrawLastPoints() {
    TTranWinForm* win = m_tran ? TranWindow() : nullptr;
    if (!win) return false;
    CLiveCanvas live(win);
    // A wanted repaint does not stop the loop, since every trace still has to take over its new
    // points.
    for (const bool selected : {false, true})
        for (const auto& t : m_traces->traces)
            if (t && t->cmp_id >= 0 && t->selected == selected &&
                DisplayLastTranTrace(t.get(), live, win))
                live.RepaintAll();
    return true;
}

bool CGuiTran::LiveStatusDue() {
    // Asked at every step for a pacing of hundreds of milliseconds: the clock's last tick does.
    return StatusDue(kx9::CoarseClockMs());
}

// Draws the points added since the last call and takes them off the trace's count. If the last
// point was still moving then, it is drawn once more: with 10 points, 3 of them new and one moving
// before, drawing starts at index 6. The result tells whether the whole plot must be repainted.
bool CGuiTran::DisplayLastTranTrace(CTrace* trace, CLiveCanvas& live, TTranWinForm* win) {
    CData* data = !trace ? nullptr : trace->current_run ? trace->current_run : trace->GetData(0);
    if (!data || data->GetCount() <= 0) return false;
    const int n = data->GetCount();
    const int k = trace->not_drawn;
    trace->not_drawn = 0;
    const int m = trace->live_merging ? 1 : 0;
    const bool moving = data->IsMerging();
    trace->live_merging = moving;
    const int first = std::max(0, n - k - m);
    if (first >= n) return false;
    // While another run is on display the trace's live position is still kept up to date, but
    // nothing is drawn.
    const bool draw = m_currentRun == 0 && win;
    CPointReader points(*data);
    // The points of a clock tick, stored as doubles and drawn without markers, go to the
    // window as one batch.
    if (points.Doubles() && !(trace->plot && trace->simple_dp)) {
        // The last point is enough here, since the earlier ones would be overwritten in live_x and
        // live_y anyway.
        const double* last = points.At(n - 1);
        trace->live_x = last[0] + points.Shift();
        trace->live_y = points.Level(last[1]);
        trace->line_continued = true;
        return draw && win->DisplayTracePoints(live, trace, points, first, n);
    }
    // A repaint asked for at any of the points (a moved window answers for its first point
    // only) is kept.
    bool answer = false;
    for (int i = first; i < n; ++i) {
        double t = 0.0;
        double y = 0.0;
        if (!points.Read(i, t, y)) continue;
        trace->live_x = t;
        trace->live_y = y;
        trace->line_continued = true;
        if (!draw) continue;
        if (win->DisplayTraceLast(live, trace, false)) answer = true;
        // The last point gets no marker while it is still moving, as the marker would be left
        // behind at its old place.
        if (trace->plot && trace->simple_dp && !(i == n - 1 && moving))
            win->DisplayTraceLastDataPoint(live, trace, t, y);
    }
    return answer;
}

void CGuiTran::FlushLastTran() {
    if (!m_tran) return;
    CTranLock lock(m_tran);
    TTranWinForm* win = TranWindow();
    if (!win) return;
    bool repaint = false;
    {
        // The inner block ends the live canvas before InvalidatePlot is called on the window.
        CLiveCanvas live(win);
        repaint = FlushLastTranTrace(live);
        if (repaint)
            live.RepaintAll();
        else
            win->SetScrollBars(); // widgets of the main thread, which this is
    }
    if (!repaint) win->InvalidatePlot();
}

bool CGuiTran::FlushLastTranTrace(CLiveCanvas& live) {
    TTranWinForm* win = TranWindow();
    if (!win || !m_traces) return false;
    // Stops at the first trace that needs a full repaint, since that draws the remaining ones as
    // well.
    for (const bool selected : {false, true})
        for (const auto& t : m_traces->traces)
            if (t && t->cmp_id >= 0 && t->selected == selected &&
                win->DisplayTraceLast(live, t.get(), true))
                return true;
    return false;
}
