#pragma once
// Drawing helpers that both graph windows and the document's grids share: grid steps and the
// first grid line, the rubber band of a zoom drag, data-point markers and the drawing style that
// carries a trace's line settings through a drawing loop. They keep no state of their own and
// read the graph preferences.

#include "platform/Types.h"
#include "platform/gui/Canvas.h"
#include "solver/FastDisplay.h"

class CGuiDoc;
class CTrace;

// Rubber-band modes of DrawSelectionRect; any other mode draws a cross at the point.
enum : int {
    SELECT_CROSS = 0,
    SELECT_VERTICAL = 1,   // two vertical lines: a time or frequency span
    SELECT_HORIZONTAL = 2, // two horizontal lines: a value span
    SELECT_RECT = 3,
};

// The first of 2, 4, 5 and 10 times the power of ten of range that is at or above it (range
// positive): 1 gives 2, 3 gives 4, 7 gives 10.
double GetScaleStep(double range);
// The grid step of an axis showing range over length pixels: lines about spacing pixels apart,
// made smaller while fewer than two lines would show, as long as they stay minSpacing pixels
// apart. Always 1, 2, 4 or 5 times a power of ten; 1 for a zero range or no pixels.
double GetScaleStep1(double range, int length, int spacing, int minSpacing);
// The smallest multiple of step at or above value.
double GetScaleStart(double value, double step);

// The pen of the rubber bands for its lifetime: exclusive-or, solid, width 1, in the plot
// background exclusive-or the selection colour; the pen before comes back at its end.
class CRubberBandPen {
public:
    explicit CRubberBandPen(kx9::CCanvas* canvas);
    CRubberBandPen(const CRubberBandPen&) = delete;
    CRubberBandPen& operator=(const CRubberBandPen&) = delete;
    ~CRubberBandPen();

private:
    kx9::CCanvas* m_canvas;
    TColor m_color;
    int m_width;
    kx9::PenStyle m_style;
    kx9::PenMode m_mode;
};

// The rubber band in exclusive-or, so that drawing it twice removes it.
void DrawSelectionRect(kx9::CCanvas* canvas, TRect plot, TPoint p, TRect selection, int mode);

// The half-size of a trace's markers: the data-point size plus the (phase) line width.
int GetTraceMarkerSize(CGuiDoc* doc, const CTrace* trace, bool phase);
// The square marker of a data point, drawn with the trace's line width.
void DrawMarker(kx9::CCanvas* canvas, CGuiDoc* doc, const CTrace* trace, int x, int y);
// How far a square marker's outline lies from its centre, for a line width.
int MarkerReach(int lineWidth);

// Fills the style from the trace (its phase width when phase); nothing for a null style.
void DrawStyleInit(SDrawStyle* style, CGuiDoc* doc, const CTrace* trace, bool phase);
void DrawStyleMoveTo(SDrawStyle* style, kx9::CCanvas* canvas, int x, int y);
// A segment to (x, y) when the style draws lines; else nothing.
void DrawStyleLineTo(SDrawStyle* style, kx9::CCanvas* canvas, int x, int y);
// The marker with the style's width, whatever its data-point mode.
void DrawStyleMarker(SDrawStyle* style, kx9::CCanvas* canvas, int x, int y);

// The unit of a trace's values as the axes and the cursor panel write it: "V", "A" or "W" for
// voltage, current and power traces, "" for the others.
const char* TraceUnit(const CTrace* trace);
