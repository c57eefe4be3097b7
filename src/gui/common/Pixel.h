#pragma once
// Pixels from computed coordinates. A plot's arithmetic meets NaN, the infinities and values such
// as 1e308 in the data it shows, and converting those to an int is undefined: every plot turns
// its doubles into pixels here.

namespace kx9 {

// Far beyond any screen, far inside what an int and the painter's arithmetic take.
inline constexpr int kPixelLimit = 10000000;

// v truncated toward zero and held to [lo, hi]; NaN gives ifNaN.
constexpr int BoundedPixel(double v, int ifNaN = 0, int lo = -kPixelLimit, int hi = kPixelLimit) {
    if (v != v) return ifNaN;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

// The pixel of v where lo..hi spans the pixels a..b (b below a for a y axis), rounded; a value
// that maps to no number (an infinite range) gives a.
constexpr int PlotPixel(double v, double lo, double hi, int a, int b) {
    return BoundedPixel((v - lo) * (b - a) / (hi - lo) + a + 0.5, a);
}

} // namespace kx9
