#pragma once
// The GUI side of one analysis of a document: it ties the analysis (its traces and stored runs)
// to its graph window, window settings and scale, readies the run being computed, draws the
// points a transient run adds while it runs, stores the points of an AC sweep and refreshes the
// graph window and the analysis settings window.
//
// DrawLastTran and AddFreqPoint run on the analysis' worker thread; everything else runs on the
// main thread. Locks are always taken in one order: the analysis lock, then the graph window's
// canvas lock, which the window's painting takes too.

#include <atomic>
#include <cstdint>

class CGuiDoc;
class CLiveCanvas;
class CScale;
class CTran;
class CTrace;
class CTraces;
class CWinSettings;

class CGuiTran {
public:
    CGuiTran(CGuiDoc* doc, bool transient);
    CGuiTran(const CGuiTran&) = delete;
    CGuiTran& operator=(const CGuiTran&) = delete;
    ~CGuiTran() = default;

    bool IsTransient() const { return m_transient; }
    CGuiDoc* Doc() const { return m_doc; }
    CTran* Tran() const { return m_tran; }
    CTraces* Traces() const { return m_traces; }
    CScale* Scale() const { return m_scale; }
    CWinSettings* Settings() const { return m_settings; }
    // The stored run that live drawing and fitting use: -1 until CreateRun, then 0.
    int CurrentRun() const { return m_currentRun; }

    // recolour: every trace in list order takes the next of the eight preference colours.
    void NewPrefs(bool recolour);
    // The graph window's full drawing, when the window exists.
    void DrawTran(bool full);
    // After the run data changed, and after a zoom or scroll: the settings window's fields of
    // this analysis are refreshed.
    void DataChanged();
    void ScreenChanged();
    // Readies stored run 0 ("Run", shown), made at the head of the run list when missing.
    void CreateRun();
    // The trace's value extent over [x1, x2] in the current run; NaN when there is none.
    void CalcMinMaxY(CTrace* trace, double x1, double x2, bool scaled, bool hold);
    // Removes the selected traces; one bound to a component marks the document modified.
    void DeleteSelectedTraces();

    // AC worker: stores the point at f in every computed trace under the analysis lock; false
    // when a trace failed to store it. redraw tells whether the window refresh is due.
    bool AddFreqPoint(double f, bool& redraw);

    // Transient worker, after every step: draws the new points of every trace onto the
    // window's screen image under the analysis lock, and under the canvas lock when a point
    // completes a column, and asks for a repaint of what it drew; true when the status line
    // is due.
    bool DrawLastTran();
    // Its two halves for a worker that holds the analysis lock already: the drawing, false
    // when the document has no transient window; then, after a drawing, the status line's
    // pacing.
    bool DrawLastPoints();
    bool LiveStatusDue();
    // The document has a transient window, asked under the analysis lock.
    bool HasTranWindow() const { return TranWindow() != nullptr; }
    // The transient worker's pacing of DrawLastPoints: true when the clock reading now (of
    // kx9::CoarseClockMs()) differs from the last one that answered true.
    bool LiveDrawDue(std::int64_t now) {
        if (now == m_lastLiveDraw) return false;
        m_lastLiveDraw = now;
        return true;
    }
    // One trace's new points on the transient window win (null: none); true when the window
    // answered for any of them that it must be repainted whole.
    bool DisplayLastTranTrace(CTrace* trace, CLiveCanvas& live, class TTranWinForm* win);
    // Main thread, at a screen end or run end: draws what is left and finishes the window.
    void FlushLastTran();
    bool FlushLastTranTrace(CLiveCanvas& live);

    // The pacing of the status line (transient) or the window refresh (AC), in milliseconds of
    // kx9::ClockMs() (the transient worker reads the clock's last tick, kx9::CoarseClockMs()).
    // The document sets it to the present just before it resumes a worker.
    void SetNextStatusTime(std::int64_t ms) { m_nextStatus.store(ms); }
    std::int64_t NextStatusTime() const { return m_nextStatus.load(); }
    // True when now has passed the next status time, which then advances by the preference's
    // interval; a time that fell behind (a long pause) starts again from now.
    bool StatusDue(std::int64_t now);

private:
    // The document's graph window of this analysis, read under the analysis lock.
    class TTranWinForm* TranWindow() const;
    bool FreqWindowExists() const;

    CGuiDoc* m_doc;
    CTran* m_tran = nullptr;
    CTraces* m_traces = nullptr;
    CScale* m_scale = nullptr;
    bool m_transient;
    CWinSettings* m_settings = nullptr;
    std::atomic<std::int64_t> m_nextStatus{0};
    std::int64_t m_lastLiveDraw = -1; // the worker's
    int m_currentRun = -1;
};
