#pragma once
// The transient graph window of a document: the traces of its transient analysis against time,
// drawn through an off-screen image with the time and value grids, the axis numbers and the
// legend. Every trace is drawn from its per-pixel-column cache, rebuilt lazily after a change
// of scale, size or preferences; a plain repaint reuses the caches.

#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/TranFastDisplay.h"

class CData;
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
    // Live drawing of a trace's newest point onto the screen image, by the run's worker under
    // the analysis lock and the canvas lock; true when the whole window must be repainted.
    bool DisplayTraceLast(kx9::CCanvas* canvas, CTrace* trace, bool final);
    void DisplayTraceLastDataPoint(kx9::CCanvas* canvas, CTrace* trace, double t, double y);

    TRect GraphRect() const { return m_graphRect; }
    int LineHeight() const { return m_lineHeight; }
    // How many trace caches were rebuilt from run data since the window was made.
    long CacheBuilds() const { return m_cacheBuilds; }

    // The group by which the window's menu joins the main menu bar.
    static constexpr int kTransientGroup = 5;
    QMenu* TransientMenu = nullptr;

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
    // A drag of the analog scroll bar's thumb is under way.
    bool vert_tracking = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormPaint();
    void CreateCommands();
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
