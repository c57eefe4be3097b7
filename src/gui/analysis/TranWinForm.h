#pragma once
// The transient graph window of a document: the traces of its transient analysis against time,
// drawn through an off-screen image with the time and value grids, the axis numbers and the
// legend. Every trace is drawn from its per-pixel-column cache, rebuilt lazily after a change
// of scale, size or preferences; a plain repaint reuses the caches.

#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/TranFastDisplay.h"
#include "platform/gui/Canvas.h"

#include <cmath>
#include <vector>

class CData;
struct CAW;
class CGuiTran;
class CScale;
class CTran;
class CTrace;
class CTraces;
class QLabel;
class QScrollBar;
class QToolBar;

class TTranWinForm : public TGraphWinBase {
    Q_OBJECT
public:
    TTranWinForm(QMdiArea* area, CGuiDoc* doc);
    ~TTranWinForm() override;

    // CGraphWin
    void SetCaption() override;
    void NewPrefs() override;
    void NewTrace() override;
    void SetMemoryText(const AnsiString& text) override;
    void DisplayStatusText(const AnsiString& text) override;
    // The progress panel: stopped, running (blinking green with the time), pausing, or paused;
    // then the memory panel.
    void DisplayStatus() override;

    // The full repaint into the image under the analysis lock, then the scroll bars.
    void TranFormPaint();
    void DrawTranPlot(kx9::CCanvas* canvas, TRect rect);
    void DisplayTrace(kx9::CCanvas* canvas, CTrace* trace, int pane);
    void DisplayTraceData(kx9::CCanvas* canvas, CTrace* trace, CData* data, int pane);
    void SetScrollBars();
    // clear: every trace's cache is rebuilt for the new scale.
    void DrawPlot(bool clear) override;
    void DrawLegend() override;
    TTranWinForm* TranForm() override { return this; }
    // Live drawing of a trace's newest point onto the screen image, by the run's worker under
    // the analysis lock (the live canvas takes the canvas lock when it draws); true when the
    // whole window must be repainted.
    // Inline: a run takes it for every trace at every step, and most points only join the
    // column still being collected.
    bool DisplayTraceLast(CLiveCanvas& live, CTrace* trace, bool final);
    void DisplayTraceLastDataPoint(CLiveCanvas& live, CTrace* trace, double t, double y);
    // DisplayTraceLast(live, trace, false) for the points first .. n - 1 of the trace's current
    // run, stored as doubles and read through points, with its checks made once; true when
    // any of them answered true.
    bool DisplayTracePoints(CLiveCanvas& live, CTrace* trace, CPointReader& points, int first,
                            int n);

    TRect GraphRect() const { return m_graphRect; }
    // The axes' texts of the last drawing, with their cells.
    const std::vector<kx9::STextBox>& LabelBoxes() const { return m_labelBoxes; }
    int LineHeight() const { return m_lineHeight; }
    // How many trace caches were rebuilt from run data since the window was made.
    long CacheBuilds() const { return m_cacheBuilds; }

    // The group by which the window's menu joins the main menu bar.
    static constexpr int kTransientGroup = 5;
    QMenu* TransientMenu = nullptr;

    // The zoom, fit and scroll operations on the time axis and on the traces' vertical
    // scales; each does nothing while the left button is held in the plot.
    void VertZoom(bool in);
    void HorZoom(bool in);
    void HorFitScreen() override;
    void VertFitScreen() override;
    // Centres the screen on the first (-1), middle (0) or last (1) data time.
    void HorScreenPosition(int where);
    void VertReset();
    // Zooms the values by 2 to the power of notches about the value under the mouse.
    void VertZoomPoint(bool in, TPoint pos, double notches) override;
    // The tool bar's zooms: false only answers (enabled); direction 0 fits, > 0 zooms in.
    bool TranZoomHor(bool execute, int direction);
    bool TranZoomVert(bool execute, int direction);
    void DoKey(int key) override;
    // The scroll bars' messages (SCROLL_ codes); answers the position the bar shows after.
    int HorScrollBarScroll(int code, int position);
    int AnalogScrollBarScroll(int code, int position);

    TGraphPaintBox* PaintBox = nullptr;
    QWidget* TopPanel = nullptr;
    QToolBar* TranMenuToolBar = nullptr;
    QWidget* TranPanel = nullptr;
    QToolBar* TranToolBar = nullptr;
    QWidget* VertPreviewPanel = nullptr;
    QScrollBar* AnalogScrollBar = nullptr;
    QWidget* HorPanelLeft = nullptr;
    QScrollBar* HorScrollBar = nullptr;
    QLabel* TranProgressPanel = nullptr;
    QLabel* TranMemoryPanel = nullptr;
    QLabel* TranStatusPanel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void OnLButtonDown(TPoint pos) override;
    void OnMouseMove(TPoint pos) override;
    void OnLButtonUp(TPoint pos) override;
    void OnDblClick(TPoint pos) override;
    bool MouseWheel(TPoint pos, int delta) override;
    void WheelScrollValues(int n, double notches) override;
    void UpdateMouseStatus(TPoint pos) override;
    void CancelGesture() override;
    bool FormCloseQuery() override;
    CTran* Analysis() const override { return m_tran; }
    CTraces* TraceList() const override { return m_traces; }
    TRect CursorArea() const override { return m_graphRect; }
    int CursorPlotWidth() const override { return m_graphWidth; }
    const char* XUnit() const override { return "s"; }
    void RedrawForCursors() override;

private:
    void FormPaint();
    // DisplayTraceLast's drawing of the columns the point finished.
    bool DrawTraceLast(CLiveCanvas& live, CTrace* trace, CFastDisplay* fd, bool final);
    // Its drawing on a canvas with the trace's pen and the pane's clip set.
    void DrawLastColumn(CLiveCanvas& live, kx9::CCanvas* canvas, const CTrace* trace,
                        CFastDisplay* fd, bool final);
    // Whether the window moved since the last live drawing, which then takes the new place:
    // its live drawing answers with a whole repaint.
    bool TakeMove();
    void CreateCommands();
    // After a change: the time axis told to the run object, the traces' scales to the
    // settings window and the document.
    void Repaint();
    void TimeChanged();
    void TraceFields();
    void TracesChanged();
    // Every trace's mid moved by k of its scale, where the result is finite.
    void MoveMids(double k);
    // The time extent of the data; false when there is none.
    bool TimeExtent(double& min, double& max) const;
    // Every plotted analog trace's value at a row of the pane, side by side at y, each in its
    // colour with its unit: the value axis of traces whose scales differ.
    void TraceNumbers(kx9::CCanvas* canvas, const CAW& pane, int row, int y);
    std::vector<kx9::STextBox> m_labelBoxes;
    std::vector<double> m_trackMids; // each trace's mid when a thumb drag began
    CTran* m_tran = nullptr;
    CTraces* m_traces = nullptr;
    CGuiTran* m_guiTran = nullptr;
    CScale* m_scale = nullptr;
    int m_lastLeft = 0, m_lastTop = 0;
    TRect m_plotRect{}, m_graphRect{};
    int m_lineHeight = 0, m_graphWidth = 1, m_viewHeight = 0;
    TRect m_limits{};
    long m_cacheBuilds = 0;
    bool m_blink = true;
};

inline bool TTranWinForm::TakeMove() {
    // The worker may not ask the widget: the position comes from the main thread's last look.
    const TPoint pos = FormPos();
    if (pos.x == m_lastLeft && pos.y == m_lastTop) return false;
    m_lastLeft = pos.x;
    m_lastTop = pos.y;
    return true;
}

inline bool TTranWinForm::DisplayTraceLast(CLiveCanvas& live, CTrace* trace, bool final) {
    CData* data = trace ? trace->current_run : nullptr;
    if (!trace || trace->cmp_id < 0 || !data || !trace->plot || !trace->line_continued)
        return false;
    CFastDisplay* fd = &data->fast_display;
    if (!fd->HasRecords()) return true;
    if (TakeMove()) return true;
    const double x = trace->live_x * trace->map_x_factor + trace->map_x_offset;
    const double y = trace->live_y * trace->map_y_factor + trace->map_y_offset;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (!AddFastDisplayLinePoint(fd, x, y, m_limits) && !final) return false;
    return DrawTraceLast(live, trace, fd, final);
}
