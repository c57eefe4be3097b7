/*
 * Reduces a trace to pixel columns and draws them on a canvas. FillFastDisplay maps stored points
 * to pixels and adds them to a CFastDisplay, taking a whole data block by its extremes where it is
 * narrow enough and single points elsewhere. DisplayFastDisplay draws all columns, while
 * DisplayFDLastPoint draws one near the end. Both rely on DisplayFDNextPoint, which continues from
 * the pen position and, for digital traces, from fd->last_row, so these must be set before it is
 * called.
 */
#include "gui/analysis/TranFastDisplay.h"

#include "gui/analysis/GraphFuncs.h"
#include "platform/gui/Canvas.h"
#include "solver/Data.h"
#include "solver/DataValues.h"

#include <algorithm>
#include <cmath>

namespace {

bool Finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

} // namespace

// Adds a run of points as one column step that enters at yFirst, leaves at yLast and spans yLow to
// yHigh. The result is false when a number is not finite and nothing was added.
bool AddFastDisplayBlock(CFastDisplay* fd, double x, double yFirst, double yLast, double yLow,
                         double yHigh, const TRect& limits) {
    if (!fd || !fd->HasRecords() || !Finite(x, yFirst) || !Finite(yLast, yLow) ||
        !std::isfinite(yHigh))
        return false;
    const auto row = [&](double y) { return LimitPixel(y, limits.top, limits.bottom); };
    return fd->AddColumnStep(LimitPixel(x, limits.left, limits.right), row(yFirst), row(yLow),
                             row(yHigh), row(yLast));
}

// Returns the index of the next point to take, so a later call can continue with it as from. That
// is the count when all were read, the index of an unreadable point, or one past the point that
// crossed the right edge.
int FillFastDisplay(CFastDisplay* fd, const CData& data, int from, const STraceTransform& tf,
                    int width, bool markers, const TRect& limits) {
    int i = from < 0 ? 0 : from;
    if (!fd || !fd->HasRecords()) return i;
    // The block extremes are stored values; digital and bus traces show them as levels, like
    // their points.
    const bool levels = kx9::data::ModeOf(data.trace) != TRACE_ANALOG;
    const auto level = [&](double v) { return levels ? kx9::data::LevelOf(data.trace, v) : v; };
    const int n = data.GetCount();
    CPointReader points(data);
    while (i < n) {
        double t = 0.0;
        double v = 0.0;
        if (!points.Read(i, t, v)) break;
        const double x = t * tf.x_scale + tf.x_offset;
        const double y = v * tf.y_scale + tf.y_offset;
        // A point without a finite position is passed over; it does not end the fill.
        if (!Finite(x, y)) {
            ++i;
            continue;
        }
        // A block that falls into this column, or this one and the next, is one step.
        if (i % kDataBlockPoints == 0 && limits.left < x && x < limits.right) {
            // The extremes cover the whole block, so they can be used only from its first point
            // on. The last point is found from count: with i = 0 and count = 10 it is point 9.
            const CDataBlock* block = data.GetBlock(i / kDataBlockPoints);
            double t2 = 0.0;
            double v2 = 0.0;
            if (block && block->count > 0 && points.Read(i - 1 + block->count, t2, v2)) {
                const double x2 = t2 * tf.x_scale + tf.x_offset;
                const double y2 = v2 * tf.y_scale + tf.y_offset;
                const double ya = level(block->y_max) * tf.y_scale + tf.y_offset;
                const double yb = level(block->y_min) * tf.y_scale + tf.y_offset;
                // The block must end in its starting column or the next: from x = 10.2, an end at
                // 11.9 is accepted and one at 12.0 is not.
                if (std::isfinite(x2) && limits.left < x2 && x2 < limits.right &&
                    std::trunc(x2) <= std::trunc(x) + 1 && Finite(y2, ya) && std::isfinite(yb)) {
                    // A negative y_scale turns the order round, so the larger value may give the
                    // smaller y; the two are sorted again after mapping.
                    const double high = ya > yb ? ya : yb;
                    const double low = ya > yb ? yb : ya;
                    AddFastDisplayBlock(fd, x, y, y2, low, high, limits);
                    // The extremes don't tell which of two columns they fell in, so the second
                    // column gets the same extent, entered and left at the last point.
                    if (std::trunc(x) + 1 == std::trunc(x2))
                        AddFastDisplayBlock(fd, x2, y2, y2, low, high, limits);
                    // Markers need every point of the block, so they are added singly, without
                    // adding the line a second time.
                    if (markers) {
                        for (int k = 0; k < block->count; ++k) {
                            double tk = 0.0;
                            double vk = 0.0;
                            if (!points.Read(i + k, tk, vk)) break;
                            AddFastDisplayPoint(fd, tk * tf.x_scale + tf.x_offset,
                                                vk * tf.y_scale + tf.y_offset, false, true, limits);
                        }
                    }
                    i += block->count;
                    if (x2 > width) return i;
                    continue;
                }
            }
        }
        AddFastDisplayPoint(fd, x, y, true, markers, limits);
        ++i;
        // The first point beyond the right edge is kept, so that the line reaches the edge.
        if (x > width) return i;
        // The pass below reads raw doubles and adds no markers, so other traces stay with one
        // point per turn.
        if (markers || !points.Doubles()) continue;
        // The rest of this block goes point by point: their pixels first, then their column
        // steps in one pass.
        const int end = std::min(n, (i + kDataBlockPoints - 1) & ~(kDataBlockPoints - 1));
        // The mask rounds i up to a block boundary, which needs a power of two as block size. With
        // blocks of 8, i = 9 gives 16, while i = 16 stays 16 and goes back to the block test.
        if (i >= end) continue; // a block's first point may be a step of its own
        // One block is enough room, since the pass stops at the block's end.
        int columns[kDataBlockPoints];
        int rows[kDataBlockPoints];
        int m = 0;
        bool stop = false; // at the first point beyond the right edge
        const double* p = points.At(i);
        // The mapping and the bounds at hand, as doubles: the loop reads them for every point.
        const int stride = points.Stride();
        const double shift = points.Shift();
        const STraceTransform map = tf;
        const double left = limits.left, right = limits.right;
        const double top = limits.top, bottom = limits.bottom;
        const double edge = width;
        const bool levels = points.Levels();
        for (; i < end; ++i, p += stride) {
            const double xk = (p[0] + shift) * map.x_scale + map.x_offset;
            const double yk = (levels ? points.Level(p[1]) : p[1]) * map.y_scale + map.y_offset;
            // The pointer still advances here, because the loop header moves it together with i.
            if (!Finite(xk, yk)) continue;
            columns[m] = LimitPixelIn(xk, left, right);
            rows[m++] = LimitPixelIn(yk, top, bottom);
            if (xk > edge) {
                // The break skips the loop's own increment, so the point just stored is counted
                // here; otherwise the next call would take it again.
                ++i;
                stop = true;
                break;
            }
        }
        fd->AddColumnSteps(columns, rows, m);
        if (stop) return i;
    }
    return i;
}

// Each path leaves the pen at the column's leave row, so that the next column connects to it.
void DisplayFDNextPoint(kx9::CCanvas* canvas, CFastDisplay* fd, int k, int gl) {
    const SFastColumn* e = fd ? fd->GetColumn(k) : nullptr;
    if (!canvas || !e) return;
    const int X = gl + e->column;
    if (fd->digital) {
        // Plain lines: the level, the step to the new level, or a pulse narrower than the
        // column as one vertical line.
        canvas->LineTo(X, fd->last_row);
        if (e->leave != fd->last_row) {
            canvas->LineTo(X, e->leave);
        } else {
            // The level is the same before and after, so the line goes to the opposite extreme and
            // the pen returns: at level 20 with rows 5 to 20, it draws to 5 and moves back to 20.
            canvas->LineTo(X, e->leave == e->max_row ? e->min_row : e->max_row);
            canvas->MoveTo(X, e->leave);
        }
        fd->last_row = e->leave;
        return;
    }
    // The column's whole vertical extent, ending at its last point.
    SDrawStyle* st = fd->draw_style.get();
    DrawStyleLineTo(st, canvas, X, e->enter);
    if (e->max_row == e->min_row) return;
    if (e->enter == e->min_row) {
        DrawStyleLineTo(st, canvas, X, e->max_row);
        if (e->leave != e->max_row) DrawStyleMoveTo(st, canvas, X, e->leave);
    } else if (e->enter == e->max_row) {
        DrawStyleLineTo(st, canvas, X, e->min_row);
        if (e->leave != e->min_row) DrawStyleMoveTo(st, canvas, X, e->leave);
    } else if (e->leave != e->min_row) {
        // Entered between the extremes: with enter 10, rows 5 to 30 and leave 15, the pen moves to
        // 5, draws to 30 and then back to 15.
        DrawStyleMoveTo(st, canvas, X, e->min_row);
        DrawStyleLineTo(st, canvas, X, e->max_row);
        if (e->leave != e->max_row) DrawStyleLineTo(st, canvas, X, e->leave);
    } else {
        // The column leaves at its smallest row, so drawing from the largest one ends there
        // without another move.
        DrawStyleMoveTo(st, canvas, X, e->max_row);
        DrawStyleLineTo(st, canvas, X, e->min_row);
    }
}

void DisplayFastDisplay(kx9::CCanvas* canvas, CFastDisplay* fd, int gl) {
    if (!canvas || !fd || fd->GetCount() == 0) return;
    SDrawStyle* st = fd->draw_style.get();
    st->jump_count = 0;
    const SFastColumn* e = fd->GetColumn(0);
    if (fd->digital) {
        canvas->MoveTo(gl + e->column, e->enter);
        // Matches the pen position, so the first digital line starts with no length.
        fd->last_row = e->enter;
    } else {
        DrawStyleMoveTo(st, canvas, gl + e->column, e->enter);
    }
    for (int k = 0; k < fd->GetCount(); ++k)
        DisplayFDNextPoint(canvas, fd, k, gl);
}

// Draws one column: with five columns, index 4 when final is true, otherwise index 3, leaving out
// the newest.
void DisplayFDLastPoint(kx9::CCanvas* canvas, CFastDisplay* fd, bool final, int gl) {
    if (!canvas || !fd || !fd->HasRecords()) return;
    const int n = fd->GetCount();
    const int first = final ? 1 : 2;
    if (n < first) return;
    // The column to draw is the first one and has no predecessor to connect to, so only its extent
    // is drawn.
    if (n == first) {
        const SFastColumn* e = fd->GetColumn(0);
        canvas->MoveTo(gl + e->column, e->min_row);
        canvas->LineTo(gl + e->column, e->max_row);
        return;
    }
    const int j = final ? n - 2 : n - 3;
    const SFastColumn* e = fd->GetColumn(j);
    // Restores the state in which the previous column ended, which DisplayFDNextPoint needs as its
    // start.
    canvas->MoveTo(gl + e->column, e->leave);
    if (fd->digital) fd->last_row = e->leave;
    DisplayFDNextPoint(canvas, fd, j + 1, gl);
}
