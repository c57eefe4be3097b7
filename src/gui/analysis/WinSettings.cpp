/*
 * Carries a window's placement and display switches between the document's XML, the settings
 * object and the real Qt window, and lays out, draws and hit-tests the graph legend. Serialising
 * uses the same calls in both directions, with the present value as the fallback, so an absent
 * attribute leaves its field alone. For the legend, PlaceLegend computes the rectangles and the
 * row height, DrawLegend paints from them, and the mouse queries answer from what was last stored.
 * A placement must therefore come before a query means anything.
 */
#include "gui/analysis/WinSettings.h"

#include "document/Trace.h"
#include "document/Traces.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/WindowArea.h"
#include "values/XMLNode.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// A fraction of a pixel length, truncated; a fraction that is no number, or one so large that
// the pixel overflows, gives the default position instead of an undefined conversion.
int FractionOf(int length, double fraction, double fallback) {
    // With a length of 800 and a fraction of 0.95 this gives 760. The limit of 1e9 lies inside the
    // range of int, so the conversion below is defined.
    double v = length * fraction;
    if (!std::isfinite(v) || std::fabs(v) > 1e9) v = length * fallback;
    return int(v);
}

TRect Grown(TRect r, int d) {
    return TRect{r.left - d, r.top - d, r.right + d, r.bottom + d};
}

void Placement(CXMLNode* node, CWinSettings& ws) {
    // A placement never taken (width below 1) is not read over the one the settings have.
    if (!node->write && node->GetAttributeInt("width", ws.width) < 1) return;
    // The cast keeps the low eight bits. SetWinSettings acts on 1 and 2 only and takes other
    // values as a normal window.
    ws.state = std::uint8_t(node->AttributeInt("state", ws.state));
    ws.left = node->AttributeInt("left", ws.left);
    ws.top = node->AttributeInt("top", ws.top);
    ws.width = node->AttributeInt("width", ws.width);
    ws.height = node->AttributeInt("height", ws.height);
}

} // namespace

// A kind without a case keeps the empty name and the header's defaults, image_index -1 among them,
// but still gets its scale object.
CWinSettings::CWinSettings(int kind) : scale(std::make_unique<CScale>(kind)), m_kind(kind) {
    switch (kind) {
    case 0:
        name = "Schematic";
        image_index = 124;
        settings_page = "TranTracesTabSheet";
        break;
    case 1:
        name = "Transient";
        image_index = 137;
        settings_page = "TranTracesTabSheet";
        break;
    case 9:
        name = "AC";
        image_index = 110;
        settings_page = "FreqTracesTabSheet";
        break;
    default:
        break;
    }
}

bool CWinSettings::SerializeWinSettings(CXMLNode* node, CTraces* traces) {
    if (!node) return false;
    if (CXMLNode* win = node->Node("Win")) {
        visible = win->AttributeBool("visible", visible);
        // The older form is looked for only when reading; writing goes to "Normal".
        if (!win->write && win->AttributeExists("left")) {
            Placement(win, *this); // the older form
        } else if (CXMLNode* normal = win->Node("Normal")) {
            Placement(normal, *this);
        }
    }
    // Only the graph kinds have the elements that follow; for other kinds the placement completes
    // the job.
    if (m_kind != 1 && m_kind != 9) return true;
    if (CXMLNode* a = node->Node("Attributes")) {
        numbers = a->AttributeBool("numbers", numbers);
        names = a->AttributeBool("names", names);
        vert_grid = a->AttributeBool("vert_grid", vert_grid);
        hor_grid = a->AttributeBool("hor_grid", hor_grid);
    }
    if (CXMLNode* l = node->Node("Legend")) {
        legend_x = l->AttributeDouble("x", legend_x);
        legend_y = l->AttributeDouble("y", legend_y);
    }
    if (CXMLNode* s = node->Node("Scale")) scale->SerializeScale(s);
    if (!traces) return true;
    // Written only once cursors were used, so that other documents stay as they were.
    const bool used = cursors || traces->left_cursor != 0.0 || traces->right_cursor != 0.0;
    // Writing asks whether cursors were used, reading asks whether the element is there. A right
    // cursor left at 2.5 is thus written even while the cursors are hidden.
    if (node->write ? used : node->GetNode("Cursors", 0) != nullptr) {
        if (CXMLNode* c = node->Node("Cursors")) {
            cursors = c->AttributeBool("shown", cursors);
            // Both places are read into locals first, so that a value that is not finite can be
            // rejected before it reaches the trace list.
            const double left = c->AttributeDouble("left", traces->left_cursor);
            const double right = c->AttributeDouble("right", traces->right_cursor);
            // A place that is no number keeps the one the list has.
            if (std::isfinite(left)) traces->left_cursor = left;
            if (std::isfinite(right)) traces->right_cursor = right;
        }
    } else if (!node->write) {
        // The settings object may hold the flag from before this read, so a document without the
        // element has to clear it. The places in the trace list are left alone.
        cursors = false;
    }
    return true;
}

void CWinSettings::GetWinSettings(QWidget* form) {
    visible = form != nullptr;
    if (!form) return;
    const Qt::WindowStates s = form->windowState();
    // Minimised is tested first, so a window that is both minimised and maximised is stored as 1.
    state = s & Qt::WindowMinimized ? 1 : s & Qt::WindowMaximized ? 2 : 0;
    // A maximised or minimised window keeps its restored size; one never normal keeps the
    // placement it had.
    const QRect normal = kx9::NormalGeometry(form);
    if (normal.isEmpty()) return;
    left = normal.left();
    top = normal.top();
    width = normal.width();
    height = normal.height();
}

// The visible flag plays no part here; whether the window should be open is left to the caller.
void CWinSettings::SetWinSettings(QWidget* form) const {
    if (!form || width < 1) return;
    // The bounds are the normal ones: a window maximised already (beside a maximised one)
    // is restored first, or it would keep the maximised state at the normal size.
    Qt::WindowStates s = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (s != form->windowState()) form->setWindowState(s);
    // Negative positions become 0. The bounds are set before the state, so that they are what the
    // window returns to when it is restored.
    form->move(std::max(left, 0), std::max(top, 0));
    form->resize(width, std::max(height, 1));
    if (state == 1) s |= Qt::WindowMinimized;
    if (state == 2) s |= Qt::WindowMaximized;
    if (s != form->windowState()) form->setWindowState(s);
}

void CWinSettings::GetTraceScale(const CTrace* trace, double& scale, double& offset) {
    scale = 1.0;
    offset = 0.0;
    if (!trace) return;
    scale = trace->scale == 0.0 ? 1.0 : trace->scale;
    offset = trace->mid;
}

TRect CWinSettings::PlaceLegend(kx9::CCanvas* canvas, TRect plot, CTraces* traces) {
    // With nothing to measure on, the last known rectangle is returned and the stored layout stays
    // as it was.
    if (!canvas) return legend_frame_rect;
    // Measured in the legend's font; the canvas keeps its own.
    const kx9::CFont own = canvas->Font();
    const int ownHeight = canvas->FontHeight();
    const int f = Preferences.LegendFontSize;
    canvas->SetFont(Preferences.TranFont, 2 * f);
    // A font size of 9 gives rows of 9 + 3 + 10 = 22 pixels.
    const int h = f + f / 3 + 10;
    row_height = h;

    int n = 0;
    int t = 20;
    const int count = traces ? traces->Count() : 0;
    for (int i = 0; i < count; ++i) {
        const CTrace* tr = traces->GetAt(i);
        if (!tr || !tr->plot) continue;
        ++n;
        t = std::max(t, int(canvas->TextExtent(tr->GetTraceName()).x));
    }
    const bool box = Preferences.LegendColorBox;
    // The space left of the names: for rows of 22 pixels a colour box takes 37, and for a font
    // size of 9 a line sample takes 2 * 12 + 20 = 44. DrawLegend repeats this formula, and the two
    // must agree or the names will not fit the measured width.
    const int b = box ? int(h * 1.7) : 2 * (f / 3 + f) + 20;
    const int W = n > 0 ? t + b + 4 : int(canvas->TextExtent("No traces").x) + 12;
    const int H = n > 0 ? n * h : h;
    canvas->SetFont(own, ownHeight);

    const int pw = plot.right - plot.left;
    const int ph = plot.bottom - plot.top;
    // R is the legend's right edge and T its top, both relative to the plot. The limits keep 30
    // pixels of the legend inside the plot on whichever side it is pushed out: at the largest R
    // its left edge lies at pw - 30, and at the smallest T its bottom lies at (26 - H) + H + 4 =
    // 30. The lower limit is applied last and wins when the plot is too small for both.
    const int R = std::max(std::min(FractionOf(pw, legend_x, 0.95), W + pw - 30), 30);
    const int T = std::max(std::min(FractionOf(ph, legend_y, 0.05), ph - 30), 26 - H);
    const TRect r{plot.left + R - W, plot.top + T, plot.left + R, plot.top + T + H + 4};
    legend_rect = r;
    legend_frame_rect = Grown(r, Preferences.LegendFrameWidth + 2);
    return legend_frame_rect;
}

void CWinSettings::DrawLegend(kx9::CCanvas* canvas, CGuiDoc*, TRect plot, CTraces* traces) {
    if (!canvas) return;
    // This comes first because it sets the legend_rect and row_height used below, for the present
    // traces and font.
    PlaceLegend(canvas, plot, traces);
    const TRect r = legend_rect;
    const int f = Preferences.LegendFontSize;
    kx9::CFont font = Preferences.TranFont;
    const int h = row_height;
    const int count = traces ? traces->Count() : 0;
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (const CTrace* tr = traces->GetAt(i); tr && tr->plot) ++n;
    const bool box = Preferences.LegendColorBox;
    const int b = box ? int(h * 1.7) : 2 * (f / 3 + f) + 20;

    const TColor back = Preferences.LegendBckColor;
    const bool colourText = Preferences.LegendColorText;
    canvas->SetBrushColor(back);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->FillRect(r);
    font.color = Preferences.LegendTextColor;
    canvas->SetFont(font, 2 * f);

    int row = 0;
    for (int i = 0; i < count; ++i) {
        const CTrace* tr = traces->GetAt(i);
        if (!tr || !tr->plot) continue;
        // The row advances only for plotted traces, so hidden ones leave no gap.
        const int y = r.top + row++ * h;
        if (tr->selected) {
            canvas->SetBrushColor(Preferences.LegendBckSelectedColor);
            canvas->FillRect(TRect{r.left, y, r.right, y + h});
            font.color = Preferences.LegendTextSelectedColor;
        } else {
            font.color = Preferences.LegendTextColor;
        }
        // The trace's own colour overrides the text colour of selected rows too.
        if (colourText) font.color = tr->color;
        canvas->SetFont(font, 2 * f);
        canvas->TextOut(r.left + b, y + 2, tr->GetTraceName());
        canvas->SetBrushColor(back);
        if (box) {
            canvas->SetBrushColor(tr->color);
            canvas->FillRect(TRect{r.left + 1, y + 1, r.left + b - 3, y + h - 2});
            canvas->SetBrushColor(back);
            canvas->SetPenWidth(1);
            canvas->SetPenColor(0xFFFFFF);
            DrawRect(canvas, TRect{r.left + 1, y + 1, r.left + b - 3, y + h - 2});
            canvas->SetPenColor(0x000000);
            DrawRect(canvas, TRect{r.left + 2, y + 2, r.left + b - 4, y + h - 3});
        } else {
            // The sample is at most 3 pixels thick and its ends move inwards by the thickness:
            // with b = 44 and p = 3 it runs from 6 to 38, halfway down the row.
            const int p = std::min(tr->width, 3);
            canvas->SetPenColor(tr->color);
            canvas->SetPenWidth(p);
            canvas->MoveTo(r.left + 3 + p, y + h / 2);
            canvas->LineTo(r.left + b - 3 - p, y + h / 2);
        }
    }
    if (n == 0) canvas->TextOut(r.left + 6, r.top + 2, "No traces");

    const int w = Preferences.LegendFrameWidth;
    canvas->SetPenColor(Preferences.LegendFrameColor);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenWidth(w);
    // The outline runs half the pen width outside the body, 2 pixels for a width of 4, so that a
    // thick frame does not cover the rows.
    DrawRect(canvas, Grown(r, w / 2));
    canvas->SetPenWidth(1);
}

bool CWinSettings::GetLegend(TPoint p) const {
    const TRect& r = legend_frame_rect;
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool CWinSettings::GetLegendFrame(TPoint p) const {
    const TRect& r = legend_rect;
    // There is no outer limit: a point outside the legend also passes, which is why GetLegend has
    // to be asked first. Inside, the band reaches 2 pixels into the body.
    return p.x < r.left + 2 || p.y > r.bottom - 2 || p.x > r.right - 2 || p.y < r.top + 2;
}

void CWinSettings::DrawDragLegendRect(kx9::CCanvas* canvas, TRect r) const {
    if (!canvas) return;
    const CRubberBandPen pen(canvas);
    DrawRect(canvas, r);
}

int CWinSettings::SelectLegendTrace(TPoint p, CGuiDoc*, CTraces* traces) const {
    // A row height of 0 means that no legend was placed yet, and it would be a division by zero
    // below.
    if (row_height == 0 || !traces || traces->IsEmpty()) return -1;
    // A point in the frame above the body counts as the first row. With rows of 22 pixels, a point
    // 50 below the top gives row 2, the third; the trace list turns that row into an index.
    const int dy = p.y - legend_rect.top;
    return traces->GetLegendTrace(dy < 0 ? 0 : dy / row_height);
}
