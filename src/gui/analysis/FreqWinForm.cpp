/*
 * Builds the AC graph window and turns the sweep's points into its picture. Each repaint comes to
 * FreqFormPaint, which has DrawFreqPlot draw the panes and then brings the scroll bars and the
 * cursor panel into line with the scale. DrawFreqPlot fixes the pane rectangles, the divider and
 * the graph heights first, because the mapping of traces to pixels is computed from them. The
 * mouse code works with the same values, so it acts on the geometry of the last drawing. The
 * points are read straight from the run data, so the analysis lock must be held around a drawing.
 */
#include "gui/analysis/FreqWinForm.h"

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

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using kx9::CCanvas;

namespace {

constexpr double kPi = 3.14159265358;
// The smallest frequency or magnitude given to a logarithm; zero and negative values fall below it
// and are left out of a logarithmic curve.
constexpr double kTiny = 1e-30;

} // namespace

TFreqWinForm::TFreqWinForm(QMdiArea* area, CGuiDoc* doc)
    : TGraphWinBase(area, doc, doc ? doc->m_freqSettings.get() : nullptr) {
    setObjectName("FreqWinForm");
    setWindowTitle("AC");
    setMinimumSize(415, 150);
    setProperty("helpContext", 500);
    // Without a document the traces, scale and settings stay null; the drawing and scrolling
    // methods test for that and leave the plot empty.
    if (m_doc && m_doc->m_doc) {
        m_tran = m_doc->m_doc->freq.get();
        m_traces = m_tran ? m_tran->traces.get() : nullptr;
    }
    if (m_doc) m_guiTran = m_doc->m_guiFreq.get();
    if (m_winSettings) m_scale = m_winSettings->scale.get();
    m_limits = GraphDrawingLimits();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TopPanel = AddTopPanel(layout, &FreqMenuToolBar, "FreqMenuToolBar", &ACPanel, "ACPanel", "AC",
                           QColor(255, 0, 255));

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    PaintBox = m_paintBox = new TGraphPaintBox(this);
    PaintBox->image = &m_bitmap;
    PaintBox->on_paint = [this] { FormPaint(); };
    row->addWidget(PaintBox, 1);
    VertPanel = new QWidget(this);
    VertPanel->setObjectName("VertPanel");
    VertPanel->setFixedWidth(16);
    VertScrollBar = new QScrollBar(Qt::Vertical, VertPanel);
    VertScrollBar->setObjectName("VertScrollBar");
    VertScrollBar->setRange(0, 1000);
    PhaseScrollBar = new QScrollBar(Qt::Vertical, VertPanel);
    PhaseScrollBar->setObjectName("PhaseScrollBar");
    PhaseScrollBar->setRange(0, 1000);
    PhaseScrollBar->setProperty("tag", 1);
    row->addWidget(VertPanel);
    FreqToolBar = new QToolBar(this);
    FreqToolBar->setObjectName("FreqToolBar");
    FreqToolBar->setOrientation(Qt::Vertical);
    row->addWidget(FreqToolBar);
    layout->addLayout(row, 1);

    HorScrollBar = AddHorPanel(layout, nullptr);
    AddCursorPanel(layout);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("BottomPanel");
    bottom->setFixedHeight(21);
    auto* brow = new QHBoxLayout(bottom);
    brow->setContentsMargins(0, 0, 0, 0);
    FreqProgressBar = new QProgressBar(bottom);
    FreqProgressBar->setObjectName("FreqProgressBar");
    // Thousandths, the unit of the document's m_freqProgress: after point 50 of 200 the worker
    // stores 1000 * 50 / 200 = 250.
    FreqProgressBar->setRange(0, 1000);
    FreqProgressBar->setFixedWidth(100);
    FreqProgressBar->setTextVisible(false);
    FreqStatusPanel = new QLabel(bottom);
    FreqStatusPanel->setObjectName("FreqStatusPanel");
    brow->addWidget(FreqProgressBar);
    brow->addWidget(FreqStatusPanel, 1);
    layout->addWidget(bottom);

    CreateCommands();
    AddPlotPopup("Settings", "FreqPreferencesAction");
    PaintBox->installEventFilter(this);
    PaintBox->setMouseTracking(true);
    WatchKeys(this);
    WatchScrollBar(HorScrollBar,
                   [this](int code, int pos) { return HorScrollBarScroll(code, pos); });
    WatchScrollBar(VertScrollBar,
                   [this](int code, int pos) { return VertScrollBarScroll(false, code, pos); });
    WatchScrollBar(PhaseScrollBar,
                   [this](int code, int pos) { return VertScrollBarScroll(true, code, pos); });
    Embed(area);
    SetCaption();
    // The first drawing has to come last: DrawFreqPlot places both vertical bars by the height of
    // VertPanel and SetScrollBars moves the horizontal one, so all of them must exist by now.
    CTranLock lock(m_tran);
    FreqFormPaint();
}

TFreqWinForm::~TFreqWinForm() {
    // A gesture holds the analysis lock, so it is ended before anything else is taken down.
    AbortGesture();
    // The paint box is a child widget and is deleted by the base class, after this object's own
    // members have gone; a paint request arriving then must not reach FormPaint.
    PaintBox->on_paint = nullptr;
    if (m_doc && !m_closedByDoc) m_doc->DestroyGuiDocForm(m_winSettings);
}

void TFreqWinForm::SetCaption() {
    SetGraphCaption("AC");
}

void TFreqWinForm::NewPrefs() {
    SetCaption();
    DrawPlot(true);
}

void TFreqWinForm::NewTrace() {
    DrawPlot(true);
}

void TFreqWinForm::DisplayStatus() {
    // The worker thread writes this value while the sweep runs, so it is read with an atomic load
    // and needs no analysis lock.
    FreqProgressBar->setValue(m_doc ? int(m_doc->m_freqProgress.load()) : 0);
}

void TFreqWinForm::DisplayStatusText(const AnsiString& text) {
    FreqStatusPanel->setText(QString::fromStdString(" " + text));
}

// The flag makes no difference here: the plot is redrawn whole from the data either way.
void TFreqWinForm::DrawPlot(bool) {
    CTranLock lock(m_tran);
    FreqFormPaint();
}

void TFreqWinForm::FormPaint() {
    // A paint request alone does not read the points again; they are redrawn only when the image
    // at hand does not fit.
    if (PlotImageFits()) return;
    CTranLock lock(m_tran);
    FreqFormPaint();
}

void TFreqWinForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A hidden window is not drawn on a resize; FormPaint makes up for it at the next paint
    // request.
    if (!isVisible()) return;
    {
        // The inner block lets the lock go before the focus is handled.
        CTranLock lock(m_tran);
        FreqFormPaint();
    }
    FocusAfterResize();
}

void TFreqWinForm::FreqFormPaint() {
    PaintPlot([this](CCanvas* canvas, TRect rect) { DrawFreqPlot(canvas, rect); });
    SetScrollBars();
    UpdateCursorPanel();
}

void TFreqWinForm::RedrawForCursors() {
    CTranLock lock(m_tran);
    FreqFormPaint();
}

TRect TFreqWinForm::CursorArea() const {
    // Across both panes when the phase has its own.
    const bool separate = m_doc && m_doc->m_phase == 2;
    return {m_magRect.left, m_magRect.top, m_magRect.right,
            separate ? m_phaseRect.bottom : m_magRect.bottom};
}

void TFreqWinForm::DrawFreqPlot(CCanvas* canvas, TRect rect) {
    // Both panes start as the whole plot and only mode 2 parts them, so in the other modes a phase
    // curve lies over the magnitude.
    m_magRect = m_phaseRect = rect;
    m_lineHeight = SetupGraphCanvas(canvas, rect);
    const int lh = m_lineHeight;
    const int phase = m_doc ? m_doc->m_phase : 0;
    const int panelHeight = VertPanel->height();
    if (phase == 2) {
        const double ratio = m_doc->m_phaseRatio;
        // With rect.bottom 400 and a ratio of 0.75 the divider stands at 300, the magnitude pane
        // ends at 299 and the phase pane begins at 301.
        m_divider = kx9::BoundedPixel(rect.bottom * ratio, rect.bottom / 2);
        m_magRect.bottom = m_divider - 1;
        m_phaseRect.top = m_divider + 1;
        DrawSplitter(canvas, rect, m_divider);
        VertScrollBar->setGeometry(0, 0, 16, m_divider);
        PhaseScrollBar->setGeometry(0, m_divider, 16, std::max(0, panelHeight - m_divider));
        PhaseScrollBar->setEnabled(true);
    } else {
        m_divider = 0;
        VertScrollBar->setGeometry(0, 0, 16, panelHeight);
        PhaseScrollBar->setGeometry(0, panelHeight, 16, 0);
        PhaseScrollBar->setEnabled(false);
    }
    canvas->SetPenStyle(kx9::PenStyle::Dot);
    canvas->SetPenColor(Preferences.TranGridColor);
    // One text line is kept free above and below each graph: a pane 300 high with lines of 15
    // leaves 270. The floor of 1 matters because the mouse code divides by these heights and by
    // the width.
    m_magHeight = std::max(1, m_magRect.bottom - m_magRect.top - 2 * lh);
    m_phaseHeight = std::max(1, m_phaseRect.bottom - m_phaseRect.top - 2 * lh);
    m_plotWidth = std::max(1, rect.right - rect.left);
    m_labelBoxes.clear();
    // The axes' numbers are written after the traces, over them.
    std::vector<kx9::SHeldText> held;
    canvas->HoldTexts(&held);
    if (m_winSettings && m_doc) {
        // The frequency labels stand in the rows where the lowest value labels of the panes
        // may fall too. They are written first and keep their places: a value label that
        // would overprint one is left out (its neighbours tell its value).
        canvas->KeepTextBoxes(&m_labelBoxes, true);
        if (m_winSettings->vert_grid)
            m_doc->DrawACVertGrid(canvas, rect, m_winSettings, phase == 2 ? m_magRect.bottom : -1);
        if (m_winSettings->hor_grid) {
            canvas->SetPenStyle(kx9::PenStyle::Dot);
            canvas->SetPenColor(Preferences.TranGridColor);
            m_doc->DrawACGrid(canvas, m_magRect, m_winSettings, phase != 2);
            canvas->SetPenStyle(kx9::PenStyle::Dot);
            canvas->SetPenColor(Preferences.TranGridColor);
            m_doc->DrawACPhaseGrid(canvas, m_phaseRect, m_winSettings, phase);
        }
        canvas->KeepTextBoxes(nullptr, false);
    }
    canvas->HoldTexts(nullptr);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetBrushColor(Preferences.TranBckColor);
    // What is drawn later lies on top, so the selected traces get a second pass of their own, and
    // each pass runs backwards to leave the first trace uppermost. Of A, B and C with B selected
    // the order is C, A, B.
    if (m_traces)
        for (const bool selected : {false, true})
            for (int k = m_traces->Count() - 1; k >= 0; --k) {
                CTrace* t = m_traces->GetAt(k);
                if (t && t->plot && t->selected == selected) DisplayTrace(canvas, t);
            }
    canvas->WriteHeldTexts(held);
    m_overlayTexts = std::move(held);
    // The cursors' places keep clear of the legend drawn over them.
    if (m_winSettings) m_winSettings->PlaceLegend(canvas, rect, m_traces);
    DrawCursors(canvas);
    if (m_winSettings) m_winSettings->DrawLegend(canvas, m_doc, rect, m_traces);
}

void TFreqWinForm::DisplayTrace(CCanvas* canvas, CTrace* trace) {
    if (m_scale) {
        // Copied at each drawing, so that a mode switched on the scale reaches the trace before
        // its points are mapped.
        trace->ac_hlog = m_scale->hlog;
        trace->ac_vlog = m_scale->vlog;
        trace->ac_db = m_scale->db;
    }
    for (int r = 0; r < trace->GetDataSize(); ++r) {
        CData* data = trace->GetDataAt(r);
        if (!GraphRunShown(m_tran, trace, data)) continue;
        canvas->SetPenWidth(trace->width);
        canvas->SetPenColor(trace->color);
        DisplayTraceData(canvas, trace, data);
    }
}

void TFreqWinForm::DisplayTraceData(CCanvas* canvas, CTrace* trace, CData* data) {
    if (!m_scale) return;
    const CScale& s = *m_scale;
    const TRect& m = m_magRect;
    // Equal limits would divide by zero; the trace then keeps the mapping it had. On a logarithmic
    // axis from 10 to 1000 with m.right 600 the factor is 300 and the offset -300, which puts 100
    // at pixel 300, the middle.
    if (s.left != s.right) {
        if (s.hlog) {
            trace->map_x_factor = m.right / (std::log10(s.right) - std::log10(s.left));
            trace->map_x_offset = -trace->map_x_factor * std::log10(s.left);
        } else {
            trace->map_x_factor = m.right / (s.right - s.left);
            trace->map_x_offset = -trace->map_x_factor * s.left;
        }
    }
    // Starts one point ahead of where Find places the left limit, so that the line coming in from
    // outside the pane is drawn too.
    const int from = std::max(0, data->Find(s.left) - 1);
    if (s.top != s.bot) {
        if (s.vlog) {
            // DrawCurve hands over 20 * log10 of the value, hence the division by 20. With limits
            // 10 and 0.1, a graph height of 200 and m.bottom 240 the factor is -5 and the offset
            // 120: the value 10 lands at row 20 and 0.1 at row 220.
            trace->map_y_factor = (-m_magHeight / 20.0) / (std::log10(s.top) - std::log10(s.bot));
            trace->map_y_offset = m.bottom * 0.5 - 20 * (std::log10(s.top) + std::log10(s.bot)) *
                                                       trace->map_y_factor * 0.5;
        } else {
            trace->map_y_factor = -m_magHeight / (s.top - s.bot);
            trace->map_y_offset = m.bottom * 0.5 - (s.top + s.bot) * trace->map_y_factor * 0.5;
        }
    }
    DrawCurve(canvas, trace, data, from, false, m);

    const int phase = m_doc ? m_doc->m_phase : 0;
    // With ac_out 1 or 2 the phase has already gone into the main curve through the cosine or
    // sine, so no phase curve is drawn for such a trace.
    if (phase == 0 || trace->kind == TRACE_VSWR || trace->ac_out != 0) return;
    canvas->SetPenWidth(trace->phase_width);
    // Pixels per degree, negative because rows grow downwards: 180 to -180 over a height of 180
    // gives -0.5. Equal limits would make the mapping non-finite, and DrawCurve then skips the
    // points.
    m_phaseScale = -m_phaseHeight / (s.pht - s.phb);
    m_phaseOffset =
        (m_phaseRect.top + m_phaseRect.bottom) * 0.5 - (s.pht + s.phb) * m_phaseScale * 0.5;
    DrawCurve(canvas, trace, data, from, true, m_phaseRect);
    canvas->SetPenWidth(trace->width);
}

void TFreqWinForm::DrawCurve(CCanvas* canvas, CTrace* trace, CData* data, int from, bool phase,
                             TRect clipRect) {
    SDrawStyle style;
    DrawStyleInit(&style, m_doc, trace, phase);
    const bool markers = style.dp_mode != 0;
    const int ms = GetTraceMarkerSize(m_doc, trace, phase);
    kx9::CClipRegion clip(canvas, clipRect);
    const bool hlog = m_scale->hlog;
    const bool vlog = m_scale->vlog && !phase;
    const double right = m_magRect.right;
    bool first = true, pending = false;
    int lx = 0, ly = 0, px = 0, py = 0;
    double f = 0, a = 0, p = 0;
    if (!data->GetFirst(from)) return;
    while (data->GetNextFreqData(&f, &a, &p)) {
        ++m_pointReads;
        double v = a;
        if (phase) {
            v = p;
        } else if (trace->ac_out == 1) {
            // The real part, and below it the imaginary part, from magnitude and phase in degrees:
            // 2 at 60 degrees gives 1 and about 1.73.
            v = a * std::cos(p * kPi / 180);
        } else if (trace->ac_out == 2) {
            v = a * std::sin(p * kPi / 180);
        }
        double fx = f;
        if (hlog) {
            if (f < kTiny) continue;
            fx = std::log10(f);
        }
        if (vlog) {
            // This also drops negative real and imaginary parts. Since lx and ly stay as they
            // were, the next usable point is joined to the last one drawn.
            if (v < kTiny) continue;
            v = 20 * std::log10(v);
        }
        const double x = fx * trace->map_x_factor + trace->map_x_offset;
        const double y = phase ? v * m_phaseScale + m_phaseOffset
                               : v * trace->map_y_factor + trace->map_y_offset;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const int xi = kx9::BoundedPixel(x, m_limits.left, m_limits.left, m_limits.right);
        const int yi = kx9::BoundedPixel(y, m_limits.top, m_limits.top, m_limits.bottom);
        if (first) {
            DrawStyleMoveTo(&style, canvas, xi, yi);
            if (markers) DrawStyleMarker(&style, canvas, xi, yi);
            first = false;
        } else {
            // Distance is measured from the last point drawn, not the last one read, so a slow
            // drift still adds up to a line. Without markers, after (100, 50) the point (101, 51)
            // is held back with a sum of 2, while (102, 51) reaches 3 and is drawn.
            const bool close = markers ? std::abs(xi - lx) <= ms && std::abs(yi - ly) <= ms
                                       : std::abs(xi - lx) + std::abs(yi - ly) < 3;
            if (close) {
                pending = true;
                px = xi;
                py = yi;
                continue;
            }
            DrawStyleLineTo(&style, canvas, xi, yi);
            if (markers) {
                DrawStyleMarker(&style, canvas, xi, yi);
                DrawStyleMoveTo(&style, canvas, xi, yi);
            }
        }
        pending = false;
        lx = xi;
        ly = yi;
        // Tested after drawing, so the first drawn point beyond the edge still gets its line and
        // the curve runs out of the pane.
        if (x > right) break;
    }
    // If the data ended on points that were held back, the last of them is drawn after all;
    // otherwise the curve would stop short of its final value.
    if (pending) {
        DrawStyleLineTo(&style, canvas, px, py);
        if (markers) DrawStyleMarker(&style, canvas, px, py);
    }
}

void TFreqWinForm::SetScrollBars() {
    if (!m_scale) return;
    const CScale& s = *m_scale;
    double max = m_traces ? m_traces->GetMaxT() : 0.0;
    double min = m_traces ? m_traces->GetMinT() : 0.0;
    double pos = 0.0;
    if (!s.hlog) {
        if (std::isnan(max) || std::isnan(min) || min > max) min = max = 0.0;
        const double hi = max <= min ? min + 1 : max;
        // The bar shows the right limit within the data range lengthened by one window width. For
        // data from 0 to 900 and a window from 200 to 300 that is 300 * 1000 / 1000 = 300, and
        // HorScrollBarScroll turns 300 back into the same window.
        pos = (s.right - min) * 1000 / ((hi - min) + (s.right - s.left));
    } else {
        if (std::isnan(min)) min = kTiny;
        const double lo = std::max(min, kTiny);
        // Without a usable maximum the range is taken as six decades above the lower end, which
        // keeps the divisor above zero for a window of normal order.
        const double hi = std::isnan(max) || max <= lo ? 1e6 * lo : max;
        if (s.left <= 0 || s.right <= 0) return;
        pos = (std::log(s.right) - std::log(lo)) * 1000 /
              ((std::log(hi) - std::log(lo)) + (std::log(s.right) - std::log(s.left)));
    }
    if (std::isfinite(pos)) HorScrollBar->setValue(kx9::BoundedPixel(pos, 0, -1, 1001));
    // The vertical bars show no place on their axes but rest in the middle, ready to be pushed
    // either way. During a drag they are left alone, or the thumb would be pulled from under the
    // mouse.
    if (!m_tracking) {
        VertScrollBar->setValue(500);
        PhaseScrollBar->setValue(500);
    }
}
