#pragma once
// How a run's stored numbers read as a trace's values: the logic levels of
// digital and bus traces and the output view of AC traces. The point store
// and the measurements read points through these alone.

#include "document/Trace.h"

#include <cmath>

namespace kx9::data {

// The program's pi, the value the expression language uses.
inline constexpr double kPi = 3.14159265358;

inline int ModeOf(const CTrace* trace) {
    return trace ? trace->mode : 0;
}

// Digital traces read 1 above the threshold and 0 otherwise; bus values are
// rounded to whole numbers; analog values stay.
inline double LevelOf(const CTrace* trace, double y) {
    switch (ModeOf(trace)) {
    case TRACE_DIGITAL:
        return trace->dig_threshold < y ? 1.0 : 0.0;
    case TRACE_BUS:
        return std::floor(y + 0.5);
    default:
        return y;
    }
}

inline int ViewIndexOf(const CTrace* trace) {
    return trace ? trace->ac_out : 0;
}

// The AC quantity of one stored (magnitude, phase) as the trace's output view shows it.
inline double ViewOf(const CTrace* trace, double a, double phase) {
    switch (ViewIndexOf(trace)) {
    case 1:
        return a * std::cos(phase * kPi / 180.0);
    case 2:
        return a * std::sin(phase * kPi / 180.0);
    default:
        return a;
    }
}

// Magnitudes that have a logarithm on the graph's scales.
inline bool InLogRange(double a) {
    return a >= 1e-30 && a <= 1e300;
}

// The integral over dx of the straight line from ya to yb, and of its square.
inline double LineIntegral(double ya, double yb, double dx) {
    return (ya + yb) * 0.5 * dx;
}
inline double SquareIntegral(double ya, double yb, double dx) {
    return (ya * ya + ya * yb + yb * yb) / 3.0 * dx;
}

} // namespace kx9::data
