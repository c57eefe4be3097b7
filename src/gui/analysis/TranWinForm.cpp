/*
 * Builds the transient graph window, paints its whole plot into an image, and adds a running
 * simulation's new points to that image. A full drawing goes from TranFormPaint through
 * DrawTranPlot, which lays out the panes and draws grid, traces, numbers, cursors and legend in
 * that order. A run's points reach the screen through its column cache, which DisplayTraceData
 * fills once and later drawings reuse until it is cleared. Filling it also leaves the
 * value-to-pixel mapping in the trace, and the live methods at the end depend on that mapping.
 * Code that changes the size or scale must therefore clear the caches, and the analysis lock must
 * be held around any drawing.
 */
#include "gui/analysis/TranWinForm.h"

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Pixel.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/Canvas.h"
#include "solver/Data.h"
#include "solver/FastDisplay.h"
#include "values/NumText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

using kx9::CCanvas;

namespace {

// These caps end the grid loops when the step is zero or tiny against the start time: first + k *
// step would then stay below the screen's end for good.
constexpr int kMaxTimeLines = 100;
constexpr int kMaxTimeLabels = 200;

int TextWidth(CCanvas* canvas, const AnsiString& text) {
    return canvas->TextExtent(text).x;
}

// The pixel column of time x, truncated toward zero like the grid's own arithmetic.
int TimePixel(double x, double start, double screen, int width) {
    // With start 2, screen 10 and width 500, x = 4.5 gives column 125. A time more than a column
    // before start gives a negative number, which the grid loops skip.
    return kx9::BoundedPixel((x - start) * width / screen, -kx9::kPixelLimit);
}

} // namespace

// The analysis, traces, scale and settings are borrowed from the document as plain pointers. Each
// stays null when its owner is absent, which is why the drawing code tests them before use. The
// widgets are stacked from the top: tool panel, plot row, horizontal scroll bar, cursor panel and
// status strip.
TTranWinForm::TTranWinForm(QMdiArea* area, CGuiDoc* doc)
    : TGraphWinBase(area, doc, doc ? doc->m_tranSettings.get() : nullptr) {
    setObjectName("TranWinForm");
    setWindowTitle("Transient");
    setMinimumSize(600, 150);
    setProperty("helpContext", 400);
    if (m_doc && m_doc->m_doc) {
        m_tran = m_doc->m_doc->tran.get();
        m_traces = m_tran ? m_tran->traces.get() : nullptr;
    }
    if (m_doc) m_guiTran = m_doc->m_guiTran.get();
    if (m_winSettings) m_scale = m_winSettings->scale.get();
    // The full drawing and the live drawing limit pixels to these same bounds, so a point lands on
    // the same pixel whichever of them adds it to the cache.
    m_limits = GraphDrawingLimits();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TopPanel = AddTopPanel(layout, &TranMenuToolBar, "TranMenuToolBar", &TranPanel, "TranPanel",
                           "Transient", QColor(0, 255, 0));

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    PaintBox = m_paintBox = new TGraphPaintBox(this);
    PaintBox->setMinimumHeight(126);
    // The paint box shows the window's own image through this pointer, and on_paint gives
    // FormPaint the chance to redraw the image when its size no longer fits.
    PaintBox->image = &m_bitmap;
    PaintBox->on_paint = [this] { FormPaint(); };
    row->addWidget(PaintBox, 1);
    auto* vertPanel = new QWidget(this);
    vertPanel->setObjectName("VertPanel");
    vertPanel->setFixedWidth(16);
    auto* vcol = new QVBoxLayout(vertPanel);
    vcol->setContentsMargins(0, 0, 0, 0);
    vcol->setSpacing(0);
    VertPreviewPanel = new QWidget(vertPanel);
    VertPreviewPanel->setObjectName("VertPreviewPanel");
    VertPreviewPanel->setFixedHeight(1);
    vcol->addWidget(VertPreviewPanel);
    AnalogScrollBar = new QScrollBar(Qt::Vertical, vertPanel);
    AnalogScrollBar->setObjectName("AnalogScrollBar");
    AnalogScrollBar->setRange(0, 1000);
    vcol->addWidget(AnalogScrollBar, 1);
    row->addWidget(vertPanel);
    TranToolBar = new QToolBar(this);
    TranToolBar->setObjectName("TranToolBar");
    TranToolBar->setOrientation(Qt::Vertical);
    row->addWidget(TranToolBar);
    layout->addLayout(row, 1);

    HorScrollBar = AddHorPanel(layout, &HorPanelLeft);
    AddCursorPanel(layout);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("BottomPanel");
    bottom->setFixedHeight(21);
    auto* brow = new QHBoxLayout(bottom);
    brow->setContentsMargins(0, 0, 0, 0);
    brow->setSpacing(0);
    TranProgressPanel = new QLabel(bottom);
    TranProgressPanel->setObjectName("TranProgressPanel");
    // The strip's height too: a panel of fixed size takes a new text without a new layout of
    // the window, which the running status line would otherwise ask for at every refresh.
    TranProgressPanel->setFixedSize(100, 21);
    TranProgressPanel->setToolTip("Simulation progress");
    TranStatusPanel = new QLabel(bottom);
    TranStatusPanel->setObjectName("TranStatusPanel");
    TranMemoryPanel = new QLabel(bottom);
    TranMemoryPanel->setObjectName("TranMemoryPanel");
    TranMemoryPanel->setFixedSize(60, 21);
    TranMemoryPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TranMemoryPanel->setToolTip("Memory occupied");
    brow->addWidget(TranProgressPanel);
    brow->addWidget(TranStatusPanel, 1);
    brow->addWidget(TranMemoryPanel);
    layout->addWidget(bottom);

    CreateCommands();
    AddPlotPopup("Settings...", "TranPreferencesAction");
    PaintBox->installEventFilter(this);
    PaintBox->setMouseTracking(true);
    WatchKeys(this);
    WatchScrollBar(HorScrollBar,
                   [this](int code, int pos) { return HorScrollBarScroll(code, pos); });
    WatchScrollBar(AnalogScrollBar,
                   [this](int code, int pos) { return AnalogScrollBarScroll(code, pos); });
    Embed(area);
    SetCaption();
    // TranFormPaint takes no lock itself. The worker adds points and draws under the analysis
    // lock, so even this first drawing needs it.
    CTranLock lock(m_tran);
    TranFormPaint();
}

TTranWinForm::~TTranWinForm() {
    AbortGesture();
    // The paint box is a child widget and outlives this destructor's body, while its callback
    // captures this; clearing it keeps a late paint from calling into a window that is being
    // destroyed.
    PaintBox->on_paint = nullptr;
    CGuiDoc* doc = m_doc;
    // When the document closes the window itself, m_closedByDoc is set and the document must not
    // be called back to destroy the same form.
    if (doc && !m_closedByDoc) doc->DestroyGuiDocForm(m_winSettings);
}

void TTranWinForm::SetCaption() {
    SetGraphCaption("Transient");
}

// A cache holds the drawing style and marker size it was made with, so new preferences show on the
// traces only after the caches are cleared and filled again.
void TTranWinForm::NewPrefs() {
    SetCaption();
    DrawPlot(true);
    TranToolBar->update();
}

void TTranWinForm::NewTrace() {
    DrawPlot(true);
}

void TTranWinForm::SetMemoryText(const AnsiString& text) {
    TranMemoryPanel->setText(QString::fromStdString(text));
}

// Pass clear as true when the scale, size, style or set of points has changed. With false, a cache
// that already has columns is drawn as it stands, at its old mapping. One hold of the lock covers
// clearing and drawing, so the worker cannot put points into a cache between the two.
void TTranWinForm::DrawPlot(bool clear) {
    CTranLock lock(m_tran);
    if (clear && m_traces) m_traces->ClearTracesFastDisplay();
    TranFormPaint();
    // The settings window shows the time fields of the scale just drawn.
    if (GuiShell.update_tran_hor) GuiShell.update_tran_hor();
}

void TTranWinForm::FormPaint() {
    // The repaint of an exposed window reuses the image when its size still fits.
    if (PlotImageFits()) return;
    CTranLock lock(m_tran);
    // Drawn at a new size, the traces take new caches: the old ones map their points to the
    // pixels of the old size. The window may have been resized while hidden (minimised, then
    // maximised), when its resize event drew nothing.
    if (m_traces) m_traces->ClearTracesFastDisplay();
    TranFormPaint();
}

void TTranWinForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isVisible()) return;
    {
        // The inner scope releases the lock before FocusAfterResize, so the focus change does not
        // hold up the worker.
        CTranLock lock(m_tran);
        if (m_traces) m_traces->ClearTracesFastDisplay();
        TranFormPaint();
    }
    FocusAfterResize();
}

// The full drawing; the caller holds the analysis lock. The scroll bars and the cursor panel
// follow the plot, since they show the state just drawn.
void TTranWinForm::TranFormPaint() {
    PaintPlot([this](CCanvas* canvas, TRect rect) { DrawTranPlot(canvas, rect); });
    SetScrollBars();
    UpdateCursorPanel();
}

// The caches are kept: only the cursors have moved, so the traces are drawn again from their
// columns without reading the run's points.
void TTranWinForm::RedrawForCursors() {
    CTranLock lock(m_tran);
    TranFormPaint();
}

// Besides drawing, this sets the graph rectangle, its width and the panes' geometry, which live
// drawing goes on using until the next full drawing. The layers are painted from back to front, so
// moving a step changes what covers what.
void TTranWinForm::DrawTranPlot(CCanvas* canvas, TRect rect) {
    m_plotRect = rect;
    const int lh = SetupGraphCanvas(canvas, rect);
    HorPanelLeft->setFixedWidth(0);
    VertPreviewPanel->setFixedHeight(1);

    m_graphRect = rect;
    m_graphRect.left = 0;
    TRect& g = m_graphRect;
    // The width divides the time step below, so it is kept at 1 or more even for a collapsed
    // window.
    m_graphWidth = std::max(1, g.right - g.left);
    m_lineHeight = lh;
    m_viewHeight = g.bottom - g.top;

    // Panes, stacked from the top; the first takes the view height.
    const int paneCount = m_doc ? m_doc->GetAWSize() : 0;
    int top = g.top;
    // The panes beyond the first are 20 high and start below the view. With a graph from 0 to 400,
    // pane 0 covers 0 to 399 and pane 1 starts at 400, which is not above g.bottom, so its clip
    // collapses to its corner.
    for (int i = 0; i < paneCount; ++i) {
        CAW* p = m_doc->GetAW(i);
        p->height = i == 0 ? m_viewHeight : 20;
        p->marker = 1;
        p->top = top;
        p->bottom = top - 1 + p->height;
        p->left = g.left;
        p->right = g.right;
        const int h = p->bottom - p->top;
        if (h <= 2 * lh) {
            p->plot_height = h;
            p->top_margin = 0;
        } else if (h < 4 * lh) {
            p->plot_height = 2 * lh;
            p->top_margin = (h - 2 * lh) / 2;
        } else {
            p->plot_height = h - 2 * lh;
            p->top_margin = lh;
        }
        // A height of zero would map all values to one row and a negative one would turn the curve
        // upside down.
        if (p->plot_height < 1) p->plot_height = 1;
        p->clip = {p->left, std::max(p->top, g.top), p->right, std::min(p->bottom, g.bottom - 1)};
        if (p->clip.bottom < p->clip.top || p->top >= g.bottom || p->bottom < g.top)
            p->clip = {p->left, p->top, p->left, p->top};
        top = p->bottom + 1;
    }
    AnalogScrollBar->setEnabled(true);

    const bool numbers = m_winSettings && m_winSettings->numbers;
    const double start = m_scale ? m_scale->start : 0.0;
    const double screen = m_scale ? m_scale->screen : 1.0;
    // The axes' numbers are written after the traces, over them, so that no curve hides them.
    std::vector<kx9::SHeldText> held;
    // Until HoldTexts(nullptr) below, the canvas collects the axis texts in held instead of
    // leaving them under the curves, and notes the places they take in m_labelBoxes.
    m_labelBoxes.clear();
    canvas->KeepTextBoxes(&m_labelBoxes, false);
    canvas->HoldTexts(&held);
    canvas->SetPenColor(Preferences.TranGridColor);
    canvas->SetPenStyle(kx9::PenStyle::Dot);
    // Labels of the time axis go in every pane tall enough for them, above its bottom.
    const auto labelRows = [&](int x, const AnsiString& text, bool byGraphHeight) {
        for (int i = 0; i < paneCount; ++i) {
            const CAW* p = m_doc->GetAW(i);
            const int h = byGraphHeight ? p->plot_height : p->bottom - p->top;
            if (h >= 2 * lh) canvas->TextOut(x, p->bottom - lh - 1, text);
        }
    };
    // The time axis' unit beside its last label.
    const auto timeUnit = [&](int x, const AnsiString& text, bool byGraphHeight) {
        const int uw = TextWidth(canvas, "s");
        // The unit goes 4 pixels to the right of the label, or to its left when it would come too
        // near the edge. With the right edge at 600, a label at 560 that is 30 wide and a unit 6
        // wide, 594 + 6 passes 598, so the unit goes to 550.
        int ux = x + TextWidth(canvas, text) + 4;
        if (ux + uw > g.right - 2) ux = x - uw - 4;
        labelRows(ux, "s", byGraphHeight);
    };
    // Without vertical grid lines only the two ends of the screen are labelled.
    if (m_winSettings && !m_winSettings->vert_grid && numbers) {
        kx9::CClipRegion clip(canvas, g);
        const AnsiString left = sprintf3(start, 12);
        const AnsiString right = sprintf3(start + screen, 12);
        const int lw = TextWidth(canvas, left);
        const int rw = TextWidth(canvas, right);
        labelRows(g.left + 4, left, true);
        // The right label is left out when it would touch the left one: in a graph 100 wide with
        // both labels 45 wide, 45 <= 49 holds, so only the left label is written and the unit goes
        // beside it.
        if (!(m_graphWidth - 10 - rw <= lw + 4)) {
            labelRows(g.left + m_graphWidth - rw - 4, right, true);
            timeUnit(g.left + m_graphWidth - rw - 4, right, true);
        } else {
            timeUnit(g.left + 4, left, true);
        }
    } else if (m_winSettings && m_winSettings->vert_grid && g.right >= 3) {
        // The argument is the time that TranVertSize pixels cover: 50 pixels of a graph 500 wide
        // showing 10 ms make 1 ms.
        const double step = GetScaleStep(Preferences.TranVertSize * screen / m_graphWidth);
        const double first = GetScaleStart(start, step);
        if (std::isfinite(step) && std::isfinite(first)) {
            kx9::CClipRegion clip(canvas, g);
            // Multiplying by k keeps rounding errors from adding up from line to line. A remainder
            // near zero is made exactly 0: with first -0.3 and step 0.1, k = 3 gives about
            // 5.6e-17, which would otherwise become the label.
            const auto at = [&](int k) {
                double x = first + k * step;
                if (std::fabs(x) < std::fabs(step) * 1e-12) x = 0.0;
                return x;
            };
            for (int k = 0; k < kMaxTimeLines && at(k) < start + screen; ++k) {
                const int px = TimePixel(at(k), start, screen, m_graphWidth);
                // Column 0 is left out because a line there would lie on the graph's left edge.
                if (px > 0) DrawDotLine(canvas, g.left + px, g.top, g.left + px, g.bottom);
            }
            if (numbers) {
                int lastX = 0;
                AnsiString lastText;
                for (int k = 0; k < kMaxTimeLabels && at(k) < start + screen; ++k) {
                    const double x = at(k);
                    const int px = TimePixel(x, start, screen, m_graphWidth);
                    if (px < 0 || px > g.right) continue;
                    const AnsiString text = sprintf3(x, 12);
                    const int w = TextWidth(canvas, text);
                    // The label stands 2 pixels right of its line, or left of it where it would
                    // cross the edge: with the right edge at 600, a label 30 wide for column 580
                    // goes to 546.
                    const int tx =
                        g.left + px + 2 + w <= g.right ? g.left + px + 2 : g.left + px - w - 4;
                    labelRows(tx, text, false);
                    // Only the last label written is remembered, so that the unit appears once,
                    // beside it.
                    lastX = tx;
                    lastText = text;
                }
                if (!lastText.empty()) timeUnit(lastX, lastText, false);
            }
        }
    }

    // The value grid: the document's, else three default lines.
    if (g.bottom > g.top && m_winSettings && m_winSettings->hor_grid) {
        kx9::CClipRegion clip(canvas, g);
        for (int i = 0; i < paneCount; ++i) {
            const CAW* p = m_doc->GetAW(i);
            canvas->SetPenStyle(kx9::PenStyle::Dot);
            canvas->SetPenColor(Preferences.TranGridColor);
            if (m_doc->DrawTranGrid(canvas, {p->left, p->top, p->right, p->bottom}, m_winSettings,
                                    i))
                continue;
            const int h = p->bottom - p->top;
            if (h >= 3 * lh) {
                DrawDotLine(canvas, g.left, p->top + lh, g.right, p->top + lh);
                DrawDotLine(canvas, g.left, p->bottom - lh, g.right, p->bottom - lh);
            }
            if (h >= 4 * lh || (h > 2 * lh && h < 3 * lh)) {
                const int mid = (p->top + p->bottom) / 2;
                DrawDotLine(canvas, g.left, mid, g.right, mid);
                TraceNumbers(canvas, *p, mid, mid + 1);
            }
            // The traces' scales differ: each line has every trace's value there, in the
            // trace's colour; the bottom line's above it, clear of the time labels.
            if (h >= 3 * lh) {
                TraceNumbers(canvas, *p, p->top + lh, p->top + lh + 1);
                TraceNumbers(canvas, *p, p->bottom - lh, p->bottom - 2 * lh);
            }
        }
    }
    // The canvas must let go of held before the traces are drawn: held is a local, and it is moved
    // away further down.
    canvas->HoldTexts(nullptr);
    canvas->KeepTextBoxes(nullptr, false);

    // Traces: selected ones over the others, earlier ones of the list over later ones.
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetBrushColor(Preferences.TranBckColor);
    if (m_traces) {
        for (int i = 0; i < paneCount; ++i) {
            kx9::CClipRegion clip(canvas, m_doc->GetAW(i)->clip);
            for (const bool selected : {false, true})
                for (int k = m_traces->Count() - 1; k >= 0; --k) {
                    CTrace* t = m_traces->GetAt(k);
                    if (t && t->plot && t->selected == selected) DisplayTrace(canvas, t, i);
                }
        }
    }
    // The texts are written before the move, which leaves held without them.
    canvas->WriteHeldTexts(held);
    m_overlayTexts = std::move(held);

    // The cursors' places keep clear of the legend drawn over them.
    if (m_winSettings) m_winSettings->PlaceLegend(canvas, rect, m_traces);
    DrawCursors(canvas);
    if (m_winSettings) m_winSettings->DrawLegend(canvas, m_doc, rect, m_traces);
}

// Writes in one row the value that each plotted analog trace has at pixel row, each in its trace's
// colour; y is where the text goes, which may differ from row to keep it clear of the line.
void TTranWinForm::TraceNumbers(CCanvas* canvas, const CAW& p, int row, int y) {
    if (!m_winSettings || !m_winSettings->numbers || !m_traces) return;
    struct SNumber {
        AnsiString text;
        TColor color;
        int width;
    };
    std::vector<SNumber> numbers;
    int total = 0;
    for (int i = 0; i < m_traces->Count(); ++i) {
        const CTrace* t = m_traces->GetAt(i);
        if (!t || !t->plot || t->mode != TRACE_ANALOG) continue;
        double a = 1.0, b = 0.0;
        // This is the inverse of the mapping in DisplayTraceData, and the two must be changed
        // together. b is the value at the pane's middle and a the distance from there to the edge
        // of the plot height. With a pane from 0 to 400, plot height 368, a = 5 and b = 0, row 16
        // gives 5 * 184 * 2 / 368 = 5.
        CWinSettings::GetTraceScale(t, a, b);
        const double v =
            b + a * ((p.bottom - p.top) * 0.5 + p.top - row) * 2.0 / std::max(1, p.plot_height);
        AnsiString text = sprintf3(v, 4);
        if (const AnsiString unit = TraceUnit(t); !unit.empty()) text += " " + unit;
        const int w = TextWidth(canvas, text);
        numbers.push_back({text, t->color, w});
        // Each number counts with the gap of 10 that follows it, so the sum gives the starting x
        // for a right-aligned row.
        total += w + 10;
    }
    const kx9::CFont font = canvas->Font();
    const int height = canvas->FontHeight();
    int x = Preferences.TranLeftRight == 0 ? m_graphRect.left + 6 : m_graphRect.right - total;
    for (const SNumber& n : numbers) {
        // A number that would run past the right edge ends the row instead of being cut off.
        if (x + n.width > m_graphRect.right - 4) break;
        kx9::CFont f = font;
        f.color = n.color;
        canvas->SetFont(f, height);
        canvas->TextOut(x, y, n.text);
        x += n.width + 10;
    }
    // Only the colour was changed for the numbers; the saved font is put back for the texts that
    // follow.
    canvas->SetFont(font, height);
}

// Draws each run of the trace that GraphRunShown accepts. Every run has its own column cache, so
// an older run can be drawn again without touching the current one.
void TTranWinForm::DisplayTrace(CCanvas* canvas, CTrace* trace, int pane) {
    canvas->SetPenWidth(trace->width);
    for (int r = 0; r < trace->GetDataSize(); ++r) {
        CData* data = trace->GetDataAt(r);
        if (!GraphRunShown(m_tran, trace, data)) continue;
        canvas->SetPenColor(trace->color);
        DisplayTraceData(canvas, trace, data, pane);
    }
}

// Works in two stages: a cache without columns is filled from the run's points, then the cache is
// drawn. The mapping is computed only in the first stage and stays in the trace, where the live
// methods read it for the points they append.
void TTranWinForm::DisplayTraceData(CCanvas* canvas, CTrace* trace, CData* data, int pane) {
    trace->shift = 0.0;
    CFastDisplay* fd = &data->fast_display;
    const CAW* p = m_doc ? m_doc->GetAW(pane) : nullptr;
    if (!p) return;
    if (!fd->HasRecords()) {
        const double start = m_scale ? m_scale->start : 0.0;
        const double screen = m_scale ? m_scale->screen : 1.0;
        const int paneWidth = p->right - p->left;
        // For a pane 500 wide and a screen of 10 ms starting at 20 ms, the factor is 50 pixels per
        // ms and the offset -1000, so a point at 25 ms falls at pixel 250.
        trace->map_x_factor = paneWidth / screen;
        trace->map_x_offset = -(trace->map_x_factor * start);
        double a = 1.0, b = 0.0;
        CWinSettings::GetTraceScale(trace, a, b);
        // The factor is negative because pixel rows grow downward while values grow upward. With a
        // pane from 0 to 400, plot height 368, a = 5 and b = 0, the factor is -36.8 and the offset
        // 200: value 5 lands on row 16 and value 0 on row 200.
        trace->map_y_factor = -(p->plot_height / a) * 0.5;
        trace->map_y_offset = (p->bottom - p->top) * 0.5 + p->top - trace->map_y_factor * b;

        fd->ClearFastDisplay();
        if (!fd->CreateFastDisplay(trace, m_graphWidth)) return;
        DrawStyleInit(fd->draw_style.get(), m_doc, trace, false);
        // Markers need a place of their own in the cache, made before the fill, which adds them
        // together with the columns.
        if (trace->simple_dp)
            fd->CreateFastDisplayDataPoints(GetTraceMarkerSize(m_doc, trace, false),
                                            m_graphRect.bottom);
        const STraceTransform tf{trace->map_x_factor, trace->map_x_offset, trace->map_y_factor,
                                 trace->map_y_offset};
        // Starting one point early lets the curve enter from the left edge instead of beginning at
        // the first point inside the screen; the lower limit of 0 covers a run that has no earlier
        // point.
        const int from = std::max(0, data->Find(start) - 1);
        FillFastDisplay(fd, *data, from, tf, paneWidth, trace->simple_dp, m_limits);
        ++m_cacheBuilds;
        // The cache holds every point stored so far: the worker's next live drawing, which
        // comes once a clock tick, must not add the points still waiting for it again, and
        // draws the last one again where it moves on.
        if (data == trace->current_run) {
            trace->not_drawn = 0;
            trace->live_merging = data->IsMerging();
        }
    }
    if (fd->GetCount() <= 0) return;
    DisplayFastDisplay(canvas, fd, m_graphRect.left);
    // Markers are drawn after the columns, so they lie on top of the line.
    if (trace->simple_dp)
        for (const SMarkerPoint& m : fd->markers)
            DrawMarker(canvas, m_doc, trace, m_graphRect.left + m.x, m.y);
}

// Places the horizontal bar by the screen's right edge, in thousandths of the data's span plus one
// screen. With data from 0 to 90 and a screen of 10, start 0 gives 100 and start 90 gives 1000.
void TTranWinForm::SetScrollBars() {
    double max = m_traces ? m_traces->GetMaxT() : 0.0;
    double min = m_traces ? m_traces->GetMinT() : 0.0;
    // Limits that are not numbers or are reversed count as an empty span at 0.
    if (std::isnan(max) || std::isnan(min) || min > max) min = max = 0.0;
    const double start = m_scale ? m_scale->start : 0.0;
    const double screen = m_scale ? m_scale->screen : 1.0;
    double pos = ((start - min) + screen) * 1000 / ((max - min) + screen);
    // An empty span with a screen of 0 divides zero by zero; the bar then goes to the middle.
    if (!std::isfinite(pos)) pos = 500;
    HorScrollBar->setValue(kx9::BoundedPixel(pos, 0, 0, 1000));
    // This bar does not show a position: it returns to its middle after a drawing, leaving room to
    // move either way, except while m_tracking is set.
    if (AnalogScrollBar->isEnabled() && !m_tracking) AnalogScrollBar->setValue(500);
}

// Draws the legend over the present image without a full drawing, so it needs an image to exist
// already.
void TTranWinForm::DrawLegend() {
    if (!m_winSettings || m_bitmap.isNull()) return;
    {
        // SyncRequestedPauseDone calls this with the analysis lock already held, so that lock has
        // to allow a second hold by the same thread. The canvas lock is taken after it; code
        // taking the two in the opposite order could deadlock with this.
        CTranLock lock(m_tran);
        std::lock_guard hold(CanvasLock());
        DropLiveCanvas(); // one painter on the image at a time
        CCanvas canvas(m_bitmap);
        m_winSettings->DrawLegend(&canvas, m_doc, {0, 0, m_bitmap.width(), m_bitmap.height()},
                                  m_traces);
    }
    // The update is asked for after the inner scope has ended the canvas and released both locks,
    // so the painter is off the image before it is shown.
    PaintBox->update();
}

// Sets the pen and the active pane's clip for a single trace, then leaves the drawing to
// DrawLastColumn. The clip lasts until the return, so it covers that call.
bool TTranWinForm::DrawTraceLast(CLiveCanvas& live, CTrace* trace, CFastDisplay* fd, bool final) {
    const CAW* p = m_doc ? m_doc->GetActiveAW() : nullptr;
    CCanvas* canvas = p ? live.Canvas() : nullptr;
    if (!canvas) return false;
    canvas->SetPenColor(trace->color);
    canvas->SetPenWidth(trace->width);
    kx9::CClipRegion clip(canvas, p->clip);
    DrawLastColumn(live, canvas, trace, fd, final);
    return false;
}

void TTranWinForm::DrawLastColumn(CLiveCanvas& live, CCanvas* canvas, const CTrace* trace,
                                  CFastDisplay* fd, bool final) {
    // During a run with 10 entries this draws entry 8, as entry 9 is still collecting points; with
    // final it draws entry 9 too. Reporting the strip from entry 7 to entry 9 therefore covers the
    // new segments and where they join the older line.
    DisplayFDLastPoint(canvas, fd, final, m_graphRect.left);
    // The columns the last few entries cover: those just drawn, with the pen's width.
    const int n = fd->GetCount();
    const SFastColumn* first = fd->GetColumn(std::max(0, n - 3));
    const SFastColumn* last = fd->GetColumn(n - 1);
    if (first && last)
        live.Drew(m_graphRect.left + first->column - trace->width - 1,
                  m_graphRect.left + last->column + trace->width + 1);
}

// Appends points first to n - 1 of the current run to its cache, using the mapping left by the
// last full drawing, and draws whenever a point opens a new column entry. Answers true when the
// cache has no columns or the window has moved, else false.
bool TTranWinForm::DisplayTracePoints(CLiveCanvas& live, CTrace* trace, CPointReader& points,
                                      int first, int n) {
    CData* data = trace ? trace->current_run : nullptr;
    if (!data || trace->cmp_id < 0 || !trace->plot || !trace->line_continued || first >= n)
        return false;
    CFastDisplay* fd = &data->fast_display;
    if (!fd->HasRecords()) return true;
    int i = first;
    bool answer = false;
    // The window moved: its first point is not drawn, as DisplayTraceLast answers for it.
    if (TakeMove()) {
        answer = true;
        ++i;
    }
    // The mapping and the bounds at hand, as doubles: the loop reads them for every point.
    const double xs = trace->map_x_factor;
    const double xo = trace->map_x_offset;
    const double ys = trace->map_y_factor;
    const double yo = trace->map_y_offset;
    const double shift = points.Shift();
    const double left = m_limits.left, right = m_limits.right;
    const double top = m_limits.top, bottom = m_limits.bottom;
    // DrawTraceLast's pen and clip, set once for the columns the points finish.
    const CAW* pane = m_doc ? m_doc->GetActiveAW() : nullptr;
    CCanvas* canvas = nullptr;
    std::optional<kx9::CClipRegion> clip;
    for (; i < n; ++i) {
        const double* p = points.At(i);
        const double x = (p[0] + shift) * xs + xo;
        const double y = points.Level(p[1]) * ys + yo;
        // This test must come before LimitPixelIn, which would pass a NaN through both comparisons
        // into an undefined conversion to int.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const int yi = LimitPixelIn(y, top, bottom);
        // A lone point is the first, last, lowest and highest of its step, hence yi four times.
        // Most drawing is saved here: a point that counts no new entry goes on to the next point
        // without touching the canvas.
        if (!fd->AddColumnStep(LimitPixelIn(x, left, right), yi, yi, yi, yi)) continue;
        if (!canvas) {
            canvas = pane ? live.Canvas() : nullptr;
            // Without a canvas the loop still goes on, so the remaining points enter the cache and
            // the next full drawing shows them.
            if (!canvas) continue;
            canvas->SetPenColor(trace->color);
            canvas->SetPenWidth(trace->width);
            clip.emplace(canvas, pane->clip);
        }
        DrawLastColumn(live, canvas, trace, fd, false);
    }
    return answer;
}

// Adds a marker for one point to the current run's cache and draws it at once. Storing it matters
// as much as drawing it, since a full drawing from the cache takes its markers from there.
void TTranWinForm::DisplayTraceLastDataPoint(CLiveCanvas& live, CTrace* trace, double t, double y) {
    const CAW* p = m_doc ? m_doc->GetActiveAW() : nullptr;
    if (!p || !trace || !trace->current_run) return;
    const double x = t * trace->map_x_factor + trace->map_x_offset;
    const double yy = y * trace->map_y_factor + trace->map_y_offset;
    if (!std::isfinite(x) || !std::isfinite(yy)) return;
    // Limiting here gives the pixel that is drawn below. AddFastDisplayPoint applies the same
    // bounds again and changes nothing, so the stored marker and the drawn one agree.
    const int xi = kx9::BoundedPixel(x, m_limits.left, m_limits.left, m_limits.right);
    const int yi = kx9::BoundedPixel(yy, m_limits.top, m_limits.top, m_limits.bottom);
    if (!AddFastDisplayPoint(&trace->current_run->fast_display, xi, yi, false, true, m_limits))
        return;
    CCanvas* canvas = live.Canvas();
    if (!canvas) return;
    kx9::CClipRegion clip(canvas, p->clip);
    canvas->SetPenColor(trace->color);
    canvas->SetPenWidth(trace->width);
    const int x0 = m_graphRect.left + xi;
    DrawMarker(canvas, m_doc, trace, x0, yi);
    // The reported strip has to hold the whole marker with its pen width on both sides, or its
    // outer part might not reach the screen with this update.
    const int reach = MarkerReach(trace->width) + trace->width + 1;
    live.Drew(x0 - reach, x0 + reach);
}
