/*
 * Computes round grid steps and draws rubber bands, data-point markers and trace segments on a
 * canvas. RoundedStep rounds a width up to a round step, GetScaleStep1 may then walk down from it
 * with Smaller, and GetScaleStart aligns the first grid line to a step. DrawSelectionRect draws
 * under a CRubberBandPen, whose destructor restores the pen. A drawing loop must call
 * DrawStyleInit before the other DrawStyle functions, which read the line settings from the style
 * and keep the last move in it.
 */
#include "gui/analysis/GraphFuncs.h"

#include "document/Trace.h"
#include "gui/common/Preferences.h"

#include <cmath>

using kx9::CCanvas;

namespace {

// A step k × 10^e with k one of 1, 2, 4, 5, 10 kept as integers, so that going down the
// sequence adds no rounding.
struct SStep {
    int k;
    int e;

    double Value() const {
        // A negative power divides, which rounds 4 × 10^-2 to the double nearest 0.04.
        return e >= 0 ? k * std::pow(10.0, e) : k / std::pow(10.0, -e);
    }

    // Going down from 2 passes through 10 of the power below, which equals 1: 2, then 10 × 10^-1 =
    // 1, then 5 × 10^-1 = 0.5.
    SStep Smaller() const {
        switch (k) {
        case 10:
            return {5, e};
        case 5:
            return {4, e};
        case 4:
            return {2, e};
        default:
            return {10, e - 1};
        }
    }
};

// Mantissas a hair above a factor, from the rounding of the logarithm, count as the factor.
constexpr double kMantissaSlack = 1e-9;

// Splits r into a mantissa and a power of ten and rounds the mantissa up: 30 is 3 × 10^1 and
// becomes 40. Zero, negative, infinite and NaN input returns false and leaves out untouched; the
// negated comparison is what catches NaN.
bool RoundedStep(double r, SStep& out) {
    if (!(r > 0.0) || !std::isfinite(r)) return false;
    int e = int(std::floor(std::log10(r)));
    double m = r / std::pow(10.0, e);
    // The logarithm may round across a power of ten, so the mantissa is brought back into 1 to 10
    // before it is compared.
    if (m >= 10.0) {
        ++e;
        m /= 10.0;
    } else if (m < 1.0) {
        --e;
        m *= 10.0;
    }
    const double slack = 1.0 + kMantissaSlack;
    const int k = m <= 2.0 * slack ? 2 : m <= 4.0 * slack ? 4 : m <= 5.0 * slack ? 5 : 10;
    out = {k, e};
    return true;
}

// Draws in the caller's pen colour and puts only the pen width back. The pen position ends at the
// marker's corner, so a line drawn on from the data point needs a MoveTo first.
void SquareMarker(CCanvas* canvas, int lineWidth, int x, int y) {
    const int oldWidth = canvas->PenWidth();
    const int h = (lineWidth + 1) / 2;
    const int d = MarkerReach(lineWidth);
    canvas->SetPenWidth(h);
    canvas->MoveTo(x - d, y - d);
    canvas->LineTo(x + d, y - d);
    canvas->LineTo(x + d, y + d);
    canvas->LineTo(x - d, y + d);
    canvas->LineTo(x - d, y - d);
    canvas->SetPenWidth(oldWidth);
}

} // namespace

// NaN when the range is not a positive finite number.
double GetScaleStep(double range) {
    SStep s{};
    if (!RoundedStep(range, s)) return std::nan("");
    return s.Value();
}

double GetScaleStep1(double range, int length, int spacing, int minSpacing) {
    if (range == 0.0 || length < 1) return 1.0;
    // A reversed axis has the step of its width.
    range = std::fabs(range);
    SStep s{};
    if (!RoundedStep(range / length * spacing, s)) return std::nan("");
    double step = s.Value();
    // Each pass divides the step by at least 2; the count only guards a minimum spacing of 0
    // on an extreme range.
    for (int pass = 0; pass < 4000 && step > 0.5 * range; ++pass) {
        const SStep next = s.Smaller();
        const double candidate = next.Value();
        if (candidate * length / range < minSpacing) break;
        s = next;
        step = candidate;
    }
    return step;
}

// fmod takes the sign of value, so only a positive remainder needs a step off. With step 5, 7
// leaves 2, turned into -3, and gives 10; -7 leaves -2 and gives -5.
double GetScaleStart(double value, double step) {
    double r = std::fmod(value, step);
    if (r > 0.0) r -= step;
    return value - r;
}

CRubberBandPen::CRubberBandPen(CCanvas* canvas)
    : m_canvas(canvas), m_color(canvas->PenColor()), m_width(canvas->PenWidth()),
      m_style(canvas->GetPenStyle()), m_mode(canvas->GetPenMode()) {
    canvas->SetPenMode(kx9::PenMode::Xor);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenWidth(1);
    // Over the background colour the exclusive-or cancels the background and leaves the selection
    // colour.
    canvas->SetPenColor(Preferences.TranBckColor ^ Preferences.TranSelColor);
}

CRubberBandPen::~CRubberBandPen() {
    m_canvas->SetPenColor(m_color);
    m_canvas->SetPenWidth(m_width);
    m_canvas->SetPenStyle(m_style);
    m_canvas->SetPenMode(m_mode);
}

void DrawSelectionRect(CCanvas* canvas, TRect plot, TPoint p, TRect sel, int mode) {
    const CRubberBandPen pen(canvas);
    canvas->SetBrushColor(~Preferences.TranBckColor);
    switch (mode) {
    case SELECT_VERTICAL:
        canvas->MoveTo(sel.left, 0);
        canvas->LineTo(sel.left, plot.bottom);
        canvas->MoveTo(sel.right, 0);
        canvas->LineTo(sel.right, plot.bottom);
        break;
    case SELECT_HORIZONTAL:
        canvas->MoveTo(0, sel.top);
        canvas->LineTo(plot.right, sel.top);
        canvas->MoveTo(0, sel.bottom);
        canvas->LineTo(plot.right, sel.bottom);
        break;
    case SELECT_RECT:
        canvas->MoveTo(sel.left, sel.top);
        canvas->LineTo(sel.right, sel.top);
        canvas->LineTo(sel.right, sel.bottom);
        canvas->LineTo(sel.left, sel.bottom);
        canvas->LineTo(sel.left, sel.top);
        break;
    default:
        canvas->MoveTo(p.x, p.y - 8);
        canvas->LineTo(p.x, p.y + 8);
        canvas->MoveTo(p.x - 8, p.y);
        canvas->LineTo(p.x + 8, p.y);
        break;
    }
}

// Half the line width, rounded up, plus the point size: with size 2, width 3 gives 4.
// GetTraceMarkerSize adds the full width and gives 5.
int MarkerReach(int lineWidth) {
    return (lineWidth + 1) / 2 + Preferences.TranDataPointSize;
}

int GetTraceMarkerSize(CGuiDoc*, const CTrace* trace, bool phase) {
    return Preferences.TranDataPointSize + (phase ? trace->phase_width : trace->width);
}

void DrawMarker(CCanvas* canvas, CGuiDoc*, const CTrace* trace, int x, int y) {
    SquareMarker(canvas, trace->width, x, y);
}

void DrawStyleInit(SDrawStyle* style, CGuiDoc*, const CTrace* trace, bool phase) {
    if (!style) return;
    style->line_mode = trace->simple_line ? 1 : 0;
    style->dp_mode = trace->simple_dp ? 1 : 0;
    style->width = phase ? trace->phase_width : trace->width;
    style->last_x = 0;
    style->last_y = 0;
    style->jump = false;
    style->jump_count = 0;
}

// A move of a squared distance of 31 or more sets the jump flag: (4, 4) gives 32 and counts, (5,
// 2) gives 29 and doesn't. The flag is not cleared here by a shorter move. After DrawStyleInit the
// first move is measured from (0, 0).
void DrawStyleMoveTo(SDrawStyle* style, CCanvas* canvas, int x, int y) {
    const double dx = double(x) - style->last_x;
    const double dy = double(y) - style->last_y;
    if (dx * dx + dy * dy >= 31) {
        style->jump = true;
        style->jump_count = 0;
    }
    style->last_x = x;
    style->last_y = y;
    canvas->MoveTo(x, y);
}

// Leaves last_x and last_y alone, so jumps are measured from move to move and not from a segment's
// end.
void DrawStyleLineTo(SDrawStyle* style, CCanvas* canvas, int x, int y) {
    if (style->line_mode == 1) canvas->LineTo(x, y);
}

void DrawStyleMarker(SDrawStyle* style, CCanvas* canvas, int x, int y) {
    SquareMarker(canvas, style->width, x, y);
}

const char* TraceUnit(const CTrace* trace) {
    if (!trace) return "";
    switch (trace->kind) {
    case TRACE_V:
        return "V";
    case TRACE_I:
        return "A";
    case TRACE_P:
        return "W";
    default:
        return "";
    }
}
