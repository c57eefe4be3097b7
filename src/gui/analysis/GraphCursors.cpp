// The graph windows' two cursors: placed and moved by the mouse in the cursors mode, drawn as
// lines with their places over the traces, and the panel of what the trace list measures
// between them. The places live in the analysis' trace list, where expressions read them.

#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/WinSettings.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "values/NumText.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The low byte is red and the high byte blue, so 0x00FFFF, red plus green, is yellow.
constexpr TColor kLeftCursorColor = 0x00FFFF;  // yellow
constexpr TColor kRightCursorColor = 0xFFFF00; // cyan
constexpr int kGrabPixels = 3;                 // a press this close to a cursor takes it
// The axis row counts as one of these, so up to three traces show without scrolling.
constexpr int kPanelRowsShown = 4;             // more rows scroll
constexpr int kPanelRefreshMs = 250;
constexpr int kDigits = 5; // of the places and the measurements shown

// One column of the panel. The index picks the entry of STraceMeasures' value array, or of its
// phase array when phase is set. The tables also use unit 3, shown as Hz, and unit 4, shown as
// dB/dec.
struct SColumn {
    const char* title;
    int index;    // the measurement, or -1 for the trace's name
    bool phase;   // the phase result of an AC trace
    int unit = 0; // 0 the trace's, 1 the horizontal axis', 2 the trace's times the axis'
};

using M = CData::EMeasurement;

// The two rectangles share pixels; an empty one shares none.
bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom &&
           b.left < b.right && b.top < b.bottom;
}

// UpdateCursorPanel rebuilds the headers only when the column count changes, so this table and
// kFreqColumns must keep different lengths: 13 here against 11 there.
constexpr SColumn kTranColumns[] = {
    {.title = "Trace", .index = -1, .phase = false},
    {.title = "Left", .index = M::kLeft, .phase = false},
    {.title = "Right", .index = M::kRight, .phase = false},
    {.title = "Delta", .index = M::kDelta, .phase = false},
    {.title = "Min", .index = M::kMin, .phase = false},
    {.title = "Max", .index = M::kMax, .phase = false},
    {.title = "Pp", .index = M::kPp, .phase = false},
    {.title = "Mean", .index = M::kMean, .phase = false},
    {.title = "RMS", .index = M::kRms, .phase = false},
    {.title = "SD", .index = M::kSd, .phase = false},
    {.title = "Freq", .index = M::kFreq, .phase = false, .unit = 3},
    {.title = "Period", .index = M::kPeriod, .phase = false, .unit = 1},
    {.title = "Integral", .index = M::kIntegral, .phase = false, .unit = 2},
};

// The phase columns reuse the indices of Left, Right and Delta; only the phase flag sends them to
// the other array and keeps them blank in the axis row.
constexpr SColumn kFreqColumns[] = {
    {.title = "Trace", .index = -1, .phase = false},
    {.title = "Left", .index = M::kLeft, .phase = false},
    {.title = "Right", .index = M::kRight, .phase = false},
    {.title = "Delta", .index = M::kDelta, .phase = false},
    {.title = "Min", .index = M::kMin, .phase = false},
    {.title = "Max", .index = M::kMax, .phase = false},
    {.title = "Pp", .index = M::kPp, .phase = false},
    {.title = "Slope", .index = M::kSlope, .phase = false, .unit = 4},
    {.title = "Phase left", .index = M::kLeft, .phase = true},
    {.title = "Phase right", .index = M::kRight, .phase = true},
    {.title = "Phase delta", .index = M::kDelta, .phase = true},
};

// A NaN gives an empty text, so a measurement without a value leaves its cell blank instead of
// showing a number or a lone unit.
AnsiString WithUnit(double v, const AnsiString& unit) {
    if (std::isnan(v)) return AnsiString();
    AnsiString text = sprintf3(v, kDigits);
    if (!unit.empty()) text += " " + unit;
    return text;
}

// Creates the item on first use, after which the table owns it, and reuses it later. The text is
// set only when it differs, which spares the table needless change signals and repaints at each
// refresh. Without a colour the foreground role is cleared, so the cell falls back to the palette.
void SetCell(QTableWidget* table, int row, int column, const AnsiString& text, TColor color,
             bool coloured) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    const QString q = QString::fromStdString(text);
    if (item->text() != q) item->setText(q);
    if (coloured)
        item->setForeground(kx9::ToQColor(color));
    else
        item->setData(Qt::ForegroundRole, QVariant());
}

} // namespace

// Once this is true, both m_winSettings and TraceList() are known to be non-null; the drawing, the
// timer and UpdateCursorPanel dereference them on the strength of it.
bool TGraphWinBase::CursorsShown() const {
    return m_winSettings && m_winSettings->cursors && TraceList();
}

// 0 is the left cursor and any other value the right one, as in PlaceCursor. Without a trace list
// the place reads as 0.
double TGraphWinBase::CursorX(int which) const {
    const CTraces* traces = TraceList();
    if (!traces) return 0.0;
    return which == 0 ? traces->left_cursor : traces->right_cursor;
}

// Moves one cursor, showing both if they were hidden. A NaN or infinite place is refused and
// leaves everything as it was. Nothing keeps left below right: a cursor may be dragged past the
// other, and the delta then turns negative.
void TGraphWinBase::PlaceCursor(int which, double x) {
    CTraces* traces = TraceList();
    if (!traces || !m_winSettings || !std::isfinite(x)) return;
    {
        // The places and the flag change together under the analysis' lock, so a worker that holds
        // it never sees a half-made change. The flag must be tested before it is set: with the
        // cursors hidden, placing the left one at 2 puts both at 2, and placing the right one at 5
        // then gives 2 and 5.
        CTranLock lock(Analysis());
        // The first cursor placed brings the other one along: a span of nothing, until the
        // other cursor is placed too.
        if (!m_winSettings->cursors) traces->left_cursor = traces->right_cursor = x;
        (which == 0 ? traces->left_cursor : traces->right_cursor) = x;
        m_winSettings->cursors = true;
    }
    // The block has released the lock by now, so the widget and the redraw don't run under it. The
    // panel pointer stays null in a window where AddCursorPanel wasn't called.
    if (CursorPanel) CursorPanel->setHidden(false);
    RedrawForCursors();
}

// The places stay in the trace list, but the next PlaceCursor finds the flag off and overwrites
// both with the new place.
void TGraphWinBase::HideCursors() {
    if (!m_winSettings || !m_winSettings->cursors) return;
    {
        // Live drawing reads it on the worker's thread.
        CTranLock lock(Analysis());
        m_winSettings->cursors = false;
    }
    if (CursorPanel) CursorPanel->setHidden(true);
    RedrawForCursors();
}

// The canvas column of a place on the horizontal axis. Rounding down keeps a place just left of
// the plot outside it: -0.4 gives column -1 relative to the area, where a plain cast would give 0.
// Without a scale the result is the area's left edge.
int TGraphWinBase::CursorPixel(double x) const {
    const CScale* scale = m_winSettings ? m_winSettings->scale.get() : nullptr;
    const TRect area = CursorArea();
    const double v = scale ? scale->GetCursX(x, CursorPlotWidth()) : 0.0;
    // Far outside the plot, or no number: a column left of it.
    if (!std::isfinite(v) || std::fabs(v) > 1e6) return area.left - 1000000;
    return area.left + int(std::floor(v));
}

// The way back from CursorPixel: the scale counts columns from the plot's left edge, so the area's
// offset comes off first. Without a scale it gives 0, which PlaceCursor accepts as a place.
double TGraphWinBase::XAtPixel(int column) const {
    const CScale* scale = m_winSettings ? m_winSettings->scale.get() : nullptr;
    return scale ? scale->GetT(column - CursorArea().left, CursorPlotWidth()) : 0.0;
}

// Starts a cursor drag and returns true when it has taken the press; false leaves the press to the
// caller.
bool TGraphWinBase::CursorPress(TPoint pos) {
    if (m_ctrl || m_shift || m_cursorMode != 0 || !TraceList() || !m_winSettings) return false;
    int which = 0;
    if (CursorsShown()) {
        const int dl = std::abs(pos.x - CursorPixel(CursorX(0)));
        const int dr = std::abs(pos.x - CursorPixel(CursorX(1)));
        // The right cursor is taken only when it is within reach and strictly nearer; anything
        // else takes the left one, even from afar. With the cursors at columns 100 and 104, a
        // press at 103 takes the right (1 against 3), one at 102 is a tie and takes the left, and
        // one at 110 brings the left cursor there. Two cursors on one column therefore come apart
        // by the left one.
        if (dr <= kGrabPixels && dr < dl) which = 1;
    }
    m_cursorDragged = which;
    m_mouseState = MOUSE_CURSOR;
    m_startPoint = m_lastPoint = pos;
    // Placing at the press itself makes a plain click enough to move the cursor, without any drag.
    PlaceCursor(which, XAtPixel(pos.x));
    return true;
}

// Only the column matters, so a purely vertical move costs no redraw. CursorPress must have chosen
// m_cursorDragged before.
void TGraphWinBase::CursorDragTo(TPoint pos) {
    if (pos.x == m_lastPoint.x) return;
    m_lastPoint = pos;
    PlaceCursor(m_cursorDragged, XAtPixel(pos.x));
}

// Places the right cursor, but only if the button comes up on the very pixel where it went down
// and nothing was scrolled; otherwise the gesture was a drag. If the cursors were hidden,
// PlaceCursor brings the left one to the same place.
void TGraphWinBase::ShiftClickEnd(TPoint pos) {
    if (m_scrollMoved || m_ctrl || m_cursorMode != 0 || pos != m_startPoint) return;
    PlaceCursor(1, XAtPixel(pos.x));
}

void TGraphWinBase::DrawCursors(kx9::CCanvas* canvas) {
    if (!canvas || !CursorsShown()) return;
    const TRect area = CursorArea();
    const kx9::CFont font = canvas->Font();
    const int fontHeight = canvas->FontHeight();
    // The font height may be negative, hence the absolute value; two pixels are added between the
    // rows.
    const int lh = std::abs(fontHeight) + 2;
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenWidth(1);
    // Limits the lines and labels to the plot area for as long as this object lives, which is to
    // the end of the function.
    kx9::CClipRegion clip(canvas, area);
    const TRect legend = m_winSettings ? m_winSettings->legend_frame_rect : TRect{};
    // Emptied first, so that a cursor outside the plot leaves an empty rectangle and not the one
    // of an earlier drawing.
    m_cursorLabels = {};
    for (int which = 0; which < 2; ++which) {
        const double x = CursorX(which);
        const int px = CursorPixel(x);
        if (px < area.left || px >= area.right) continue;
        const TColor color = which == 0 ? kLeftCursorColor : kRightCursorColor;
        canvas->SetPenColor(color);
        canvas->MoveTo(px, area.top);
        canvas->LineTo(px, area.bottom);
        kx9::CFont f = font;
        f.color = color;
        canvas->SetFont(f, fontHeight);
        AnsiString text = which == 0 ? "L " : "R ";
        text += WithUnit(x, XUnit());
        const int w = canvas->TextExtent(text).x;
        // Beside the line, on the side with room; the right cursor's place a row lower. The
        // legend, drawn last, would cover it: then the other side, else below the legend.
        const bool right = px + 3 + w <= area.right;
        // The label's rectangle, three pixels off the line on either side. With px 100, w 60 and
        // the area's right edge at 150, 163 would stick out, so the label goes left and spans 37
        // to 97.
        const auto box = [&](bool onRight, int y) {
            const int tx = onRight ? px + 3 : px - 3 - w;
            return TRect{tx, y, tx + w, y + lh};
        };
        TRect r = box(right, area.top + 2 + which * lh);
        if (Overlap(r, legend)) {
            const TRect other = box(!right, r.top);
            if (!Overlap(other, legend) && other.left >= area.left && other.right <= area.right)
                r = other;
            else
                r = box(right, legend.bottom + 2 + which * lh);
        }
        m_cursorLabels[which] = r;
        canvas->TextOut(r.left, r.top, text);
    }
    canvas->SetFont(font, fontHeight);
}

// Builds the panel and its refresh timer, both children of the window and deleted with it. The
// timer runs all the time, and its handler returns early while there is nothing to do.
void TGraphWinBase::AddCursorPanel(QVBoxLayout* layout) {
    CursorPanel = new QTableWidget(this);
    CursorPanel->setObjectName("CursorPanel");
    CursorPanel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CursorPanel->setSelectionMode(QAbstractItemView::NoSelection);
    // The window's keys stay the window's.
    CursorPanel->setFocusPolicy(Qt::NoFocus);
    CursorPanel->verticalHeader()->hide();
    CursorPanel->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CursorPanel->setToolTip("Measurements between the cursors");
    CursorPanel->setHidden(!CursorsShown());
    layout->addWidget(CursorPanel);
    m_cursorTimer = new QTimer(this);
    m_cursorTimer->setInterval(kPanelRefreshMs);
    connect(m_cursorTimer, &QTimer::timeout, this, [this] {
        if (!CursorsShown() || !m_doc) return;
        const bool running =
            m_winSettings->Kind() == 9 ? m_doc->IsFreqRunning() : m_doc->m_tranThread != nullptr;
        CTran* tran = Analysis();
        // The worker holds the lock while it stores a point: the next tick will do.
        if (!running || !tran || !tran->TryLock()) return;
        // This takes the lock a second time on the same thread, so the code depends on the lock
        // being re-entrant.
        UpdateCursorPanel();
        tran->Unlock();
    });
    m_cursorTimer->start();
}

// Fills the axis row and one row for each plotted trace. Qt widgets may be touched only on their
// own thread, so a call from another one returns at once.
void TGraphWinBase::UpdateCursorPanel() {
    if (!CursorPanel || QThread::currentThread() != thread()) return;
    const bool shown = CursorsShown();
    // isHidden tells the panel's own setting, whereas isVisible would also be false while a parent
    // window is hidden.
    if (CursorPanel->isHidden() == shown) CursorPanel->setHidden(!shown);
    if (!shown) return;
    CTraces* traces = TraceList();
    // Held to the end, since the trace pointers gathered below and the points measured must not
    // change meanwhile.
    CTranLock lock(Analysis());
    const bool ac = m_winSettings->Kind() == 9;
    const bool db =
        ac && m_winSettings->scale && m_winSettings->scale->vlog && m_winSettings->scale->db;
    const SColumn* columns = ac ? kFreqColumns : kTranColumns;
    const int columnCount = ac ? int(std::size(kFreqColumns)) : int(std::size(kTranColumns));
    if (CursorPanel->columnCount() != columnCount) {
        CursorPanel->clear();
        CursorPanel->setColumnCount(columnCount);
        QStringList titles;
        for (int c = 0; c < columnCount; ++c)
            titles << columns[c].title;
        CursorPanel->setHorizontalHeaderLabels(titles);
    }
    std::vector<const CTrace*> shownTraces;
    for (int i = 0; i < traces->Count(); ++i)
        if (const CTrace* t = traces->GetAt(i); t && t->plot) shownTraces.push_back(t);
    const int rows = 1 + int(shownTraces.size());
    CursorPanel->setRowCount(rows);

    const AnsiString xUnit = XUnit();
    const double left = traces->left_cursor, right = traces->right_cursor;
    // Row 0 holds the cursors' own places and their distance on the axis; columns that make sense
    // only for a trace stay blank.
    for (int c = 0; c < columnCount; ++c) {
        AnsiString text;
        if (c == 0) text = ac ? "Frequency" : "Time";
        if (columns[c].index == M::kLeft && !columns[c].phase) text = WithUnit(left, xUnit);
        if (columns[c].index == M::kRight && !columns[c].phase) text = WithUnit(right, xUnit);
        if (columns[c].index == M::kDelta && !columns[c].phase)
            text = WithUnit(right - left, xUnit);
        SetCell(CursorPanel, 0, c, text, 0, false);
    }
    for (int r = 1; r < rows; ++r) {
        const CTrace* t = shownTraces[std::size_t(r - 1)];
        STraceMeasures m;
        traces->MeasureTrace(t, &m);
        const AnsiString unit = TraceUnit(t);
        for (int c = 0; c < columnCount; ++c) {
            const SColumn& col = columns[c];
            if (col.index < 0) {
                SetCell(CursorPanel, r, c, t->GetTraceName(), t->color, true);
                continue;
            }
            const double v =
                col.phase ? m.phase[std::size_t(col.index)] : m.value[std::size_t(col.index)];
            // Phase is tested first, because phase columns carry unit 0 and would otherwise get
            // the trace's unit or dB. For the integral the units are joined: V over an axis in s
            // reads Vs.
            AnsiString u;
            if (col.phase)
                u = "deg";
            else if (col.unit == 1)
                u = xUnit;
            else if (col.unit == 2)
                u = unit + xUnit;
            else if (col.unit == 3)
                u = "Hz";
            else if (col.unit == 4)
                u = "dB/dec";
            else
                u = db ? AnsiString("dB") : unit;
            SetCell(CursorPanel, r, c, WithUnit(v, u), t->color, false);
        }
    }
    // The height is set again only when the row count changes. Two traces make three rows, all
    // shown; six make seven, of which four show and the rest scroll.
    if (rows != m_panelRows) {
        m_panelRows = rows;
        const int rowHeight = CursorPanel->verticalHeader()->defaultSectionSize();
        const int header = CursorPanel->horizontalHeader()->sizeHint().height();
        // Room for the horizontal scroll bar too, which a narrow window shows.
        const int bar = CursorPanel->horizontalScrollBar()->sizeHint().height();
        CursorPanel->setFixedHeight(header + std::min(rows, kPanelRowsShown) * rowHeight + bar +
                                    2 * CursorPanel->frameWidth() + 2);
    }
}
