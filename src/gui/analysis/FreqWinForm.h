#pragma once
// The AC graph window of a document: magnitude against frequency and, by the document's phase
// mode, the phase over the magnitude pane or in a pane of its own below a divider. AC results
// are small, so every repaint reads the points directly and thins those closer than a few
// pixels; points a logarithmic axis cannot show leave a gap that the curve bridges.

#include "gui/analysis/GraphWinBase.h"
#include "platform/gui/Canvas.h"

#include <vector>

class CData;
class CGuiTran;
class CScale;
class CTran;
class CTrace;
class CTraces;
class QLabel;
class QProgressBar;
class QScrollBar;
class QToolBar;

class TFreqWinForm : public TGraphWinBase {
    Q_OBJECT
public:
    TFreqWinForm(QMdiArea* area, CGuiDoc* doc);
    ~TFreqWinForm() override;

    // CGraphWin
    void SetCaption() override;
    void NewPrefs() override;
    void NewTrace() override;
    // The sweep's progress.
    void DisplayStatus() override;
    void DisplayStatusText(const AnsiString& text) override;

    void FreqFormPaint();
    void DrawFreqPlot(kx9::CCanvas* canvas, TRect rect);
    void DisplayTrace(kx9::CCanvas* canvas, CTrace* trace);
    void DisplayTraceData(kx9::CCanvas* canvas, CTrace* trace, CData* data);
    void SetScrollBars();
    void DrawPlot(bool full) override;

    TRect MagnitudeRect() const { return m_magRect; }
    TRect PhaseRect() const { return m_phaseRect; }
    int Divider() const { return m_divider; }
    int LineHeight() const { return m_lineHeight; }
    // The grid labels of the last drawing.
    const std::vector<kx9::STextBox>& LabelBoxes() const { return m_labelBoxes; }
    // How many points were read from run data since the window was made.
    long PointReads() const { return m_pointReads; }

    // The groups by which the window's menus join the main menu bar.
    static constexpr int kViewGroup = 2, kACGroup = 3;
    QMenu* ViewMenu = nullptr;
    QMenu* ACMenu = nullptr;
    // The document's phase display: false asks (and gives the tick for that mode), true sets
    // the mode and repaints. ShowPhase steps to the next mode.
    bool FreqPhase(bool execute, int mode, bool* checked = nullptr);
    void FreqShowPhase(bool execute);

    // The zoom, fit and scroll operations on the AC scale; each does nothing while the left
    // button is held in the plot. The tool bar's zooms: false only answers (enabled);
    // direction 0 fits, > 0 zooms in.
    bool FreqZoomHor(bool execute, int direction);
    bool FreqZoomVert(bool execute, int direction);
    void HorFitScreen() override;
    void VertFitScreen() override;
    // Zooms the magnitude axis, or the phase axis when the mouse is in the phase pane, by 2 to
    // the power of notches about the value under the mouse.
    void VertZoomPoint(bool in, TPoint pos, double notches) override;
    void DoKey(int key) override;
    // The scroll bars' messages (SCROLL_ codes); answers the position the bar shows after.
    int HorScrollBarScroll(int code, int position);
    int VertScrollBarScroll(bool phase, int code, int position);

    TGraphPaintBox* PaintBox = nullptr;
    QWidget* TopPanel = nullptr;
    QToolBar* FreqMenuToolBar = nullptr;
    QWidget* ACPanel = nullptr;
    QToolBar* FreqToolBar = nullptr;
    QWidget* VertPanel = nullptr;
    QScrollBar* VertScrollBar = nullptr;
    QScrollBar* PhaseScrollBar = nullptr;
    QScrollBar* HorScrollBar = nullptr;
    QProgressBar* FreqProgressBar = nullptr;
    QLabel* FreqStatusPanel = nullptr;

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
    TRect CursorArea() const override;
    int CursorPlotWidth() const override { return m_plotWidth; }
    const char* XUnit() const override { return "Hz"; }
    void RedrawForCursors() override;

private:
    void FormPaint();
    void CreateCommands();
    // The repaint after a change, and the run object told of a changed axis.
    void Repaint();
    void AxisChanged();
    // The 2-pixel band at the divider, inverted: drawing it twice removes it.
    void InvertDivider();
    // The present press, wheel turn or scroll-bar action concerns the phase axis.
    bool m_phasePane = false;
    // One curve of a trace: its points mapped by map, thinned and drawn through the style.
    void DrawCurve(kx9::CCanvas* canvas, CTrace* trace, CData* data, int from, bool phase,
                   TRect clip);
    CTran* m_tran = nullptr;
    CTraces* m_traces = nullptr;
    CGuiTran* m_guiTran = nullptr;
    CScale* m_scale = nullptr;
    TRect m_magRect{}, m_phaseRect{};
    int m_magHeight = 1, m_phaseHeight = 1, m_lineHeight = 0, m_plotWidth = 1, m_divider = 0;
    double m_phaseScale = 0.0, m_phaseOffset = 0.0;
    TRect m_limits{};
    long m_pointReads = 0;
    std::vector<kx9::STextBox> m_labelBoxes;
};
