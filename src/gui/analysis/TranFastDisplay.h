#pragma once
// How the transient graph window fills a trace's column cache from the trace's run data and
// draws it. The window maps a point (t, v) to the pixel (t * x scale + x offset, v * y scale +
// y offset) relative to its graph rectangle; the cache keeps one entry per pixel column, so a
// redraw costs a few segments per column whatever the number of points. Every pixel is limited
// to the drawing bounds before it is truncated, so that no coordinate overflows.

#include "document/Trace.h"
#include "gui/common/Pixel.h"
#include "platform/Types.h"
#include "solver/Data.h"
#include "solver/DataValues.h"
#include "solver/FastDisplay.h"

#include <cmath>

namespace kx9 {
class CCanvas;
}

// Reads the points of a run as CData::GetDataAt reads them with the trace's levels, straight
// from the blocks when the points are stored as doubles: a whole drawing reads most of a run's
// points one by one, and live drawing the newest ones at every step.
class CPointReader {
public:
    explicit CPointReader(const CData& data)
        : m_data(data), m_count(data.GetCount()), m_doubles(data.GetSampleType() == 0),
          m_stride(data.GetStride()), m_shift(data.trace ? data.trace->shift : 0.0),
          m_levels(kx9::data::ModeOf(data.trace) != TRACE_ANALOG) {}

    // The points are stored as doubles (not as fixed-step samples).
    bool Doubles() const { return m_doubles; }
    bool Read(int k, double& t, double& v) {
        if (!m_doubles) return m_data.GetDataAt(k, &t, &v, true);
        if (k < 0 || k >= m_count) return false;
        const double* p = At(k);
        t = p[0] + m_shift;
        v = Level(p[1]);
        return true;
    }
    // Point k of the points stored as doubles, 0 <= k < the count: its time and stored value;
    // the next points of its block follow at Stride() doubles each. Read adds the shift to the
    // time and takes the value's level.
    const double* At(int k) {
        if ((k >> kDataBlockShift) != m_block) {
            m_block = k >> kDataBlockShift;
            m_base = m_data.GetBlock(m_block)->Doubles();
        }
        return m_base + (k & (kDataBlockPoints - 1)) * m_stride;
    }
    int Stride() const { return m_stride; }
    double Shift() const { return m_shift; }
    double Level(double v) const { return m_levels ? kx9::data::LevelOf(m_data.trace, v) : v; }
    // Level changes the value (a digital or bus trace).
    bool Levels() const { return m_levels; }

private:
    const CData& m_data;
    const int m_count;
    const bool m_doubles;
    const int m_stride;
    const double m_shift;
    const bool m_levels;
    int m_block = -1;
    const double* m_base = nullptr;
};

// The window's mapping of one trace, from values to pixels of the graph rectangle.
struct STraceTransform {
    double x_scale = 1.0;
    double x_offset = 0.0;
    double y_scale = 1.0;
    double y_offset = 0.0;
};

// A finite pixel position limited to [lo, hi] and truncated toward zero.
inline int LimitPixel(double v, int lo, int hi) {
    return kx9::BoundedPixel(v, lo, lo, hi);
}

// LimitPixel with bounds that are whole numbers held as doubles, for a loop over many points.
inline int LimitPixelIn(double v, double lo, double hi) {
    return int(v <= lo ? lo : v >= hi ? hi : v);
}

// The pixel of a point for a cache with columns: limited and truncated; false for a cache
// without columns or a position that is not finite.
inline bool FastDisplayPixel(const CFastDisplay* fd, double x, double y, const TRect& limits,
                             int& xi, int& yi) {
    if (!fd || !fd->HasRecords() || !std::isfinite(x) || !std::isfinite(y)) return false;
    xi = LimitPixel(x, limits.left, limits.right);
    // A digital level is limited like an analog value: a trace scale far too small must not
    // turn into an undefined conversion.
    yi = LimitPixel(y, limits.top, limits.bottom);
    return true;
}

// Adds one point: to the columns when line is true, to the markers when marker is true. A
// digital cache takes every point into its columns and never adds markers. True when a column
// entry was counted or a marker was added; false for a cache without columns or a position that
// is not finite. limits holds the drawing bounds (left, top, right, bottom).
// Inline: a whole drawing adds most of a run's points.
inline bool AddFastDisplayPoint(CFastDisplay* fd, double x, double y, bool line, bool marker,
                                const TRect& limits) {
    int xi = 0, yi = 0;
    if (!FastDisplayPixel(fd, x, y, limits, xi, yi)) return false;
    if (fd->digital) return fd->AddColumnStep(xi, yi, yi, yi, yi);
    bool counted = line && fd->AddColumnStep(xi, yi, yi, yi, yi);
    if (marker && fd->AddMarker(xi, yi)) counted = true;
    return counted;
}

// AddFastDisplayPoint(fd, x, y, true, false, limits): a point of the line only, digital or
// analog alike. Inline: live drawing adds one for every trace at every step.
inline bool AddFastDisplayLinePoint(CFastDisplay* fd, double x, double y, const TRect& limits) {
    int xi = 0, yi = 0;
    return FastDisplayPixel(fd, x, y, limits, xi, yi) && fd->AddColumnStep(xi, yi, yi, yi, yi);
}

// Adds a run of points that all fall into column x. True when a column entry was counted.
bool AddFastDisplayBlock(CFastDisplay* fd, double x, double yFirst, double yLast, double yLow,
                         double yHigh, const TRect& limits);

// Fills the cache with the points of data from index from on, for a pane width pixels wide; a
// 256-point block that falls into one or two columns is added from its stored extremes without
// reading its points (unless markers are wanted). Stops after the first point beyond the right
// edge. Answers the index of the first point not taken (the point count when every point was
// taken), so that points stored later can be added from there.
int FillFastDisplay(CFastDisplay* fd, const CData& data, int from, const STraceTransform& tf,
                    int width, bool markers, const TRect& limits);

// Draws the whole cache, offset by the graph rectangle's left edge gl: the columns in the
// canvas' pen, the analog ones through the cache's drawing style. The markers are the caller's.
void DisplayFastDisplay(kx9::CCanvas* canvas, CFastDisplay* fd, int gl);

// Draws column entry k, continuing the line from the pen position.
void DisplayFDNextPoint(kx9::CCanvas* canvas, CFastDisplay* fd, int k, int gl);

// Live drawing: the newest complete column. During a run the newest entry still collects
// points, so only the one before it is drawn; final draws the newest one too.
void DisplayFDLastPoint(kx9::CCanvas* canvas, CFastDisplay* fd, bool final, int gl);
