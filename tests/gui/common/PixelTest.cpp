#include "gui/common/Pixel.h"

#include <gtest/gtest.h>
#include <limits>

namespace pixel_test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The plots met NaN, the infinities and 1e308 in their data and converted them to ints as they
// came, which is undefined: every pixel is held to the bounds, NaN to the value chosen.
TEST(Pixel, NaNInfinitiesAndHugeValuesGiveBoundedPixels) {
    const struct {
        double v;
        int ifNaN, lo, hi;
        int pixel;
    } cases[] = {
        {kNaN, 7, -kx9::kPixelLimit, kx9::kPixelLimit, 7},
        {kInf, 0, -kx9::kPixelLimit, kx9::kPixelLimit, kx9::kPixelLimit},
        {-kInf, 0, -kx9::kPixelLimit, kx9::kPixelLimit, -kx9::kPixelLimit},
        {1e308, 0, -kx9::kPixelLimit, kx9::kPixelLimit, kx9::kPixelLimit},
        {-1e308, 0, -kx9::kPixelLimit, kx9::kPixelLimit, -kx9::kPixelLimit},
        {3e9, 0, -kx9::kPixelLimit, kx9::kPixelLimit, kx9::kPixelLimit},
        {12.9, 0, -kx9::kPixelLimit, kx9::kPixelLimit, 12}, // truncated toward zero
        {-12.9, 0, -kx9::kPixelLimit, kx9::kPixelLimit, -12},
        {250.5, 5, 5, 200, 200}, // a box's own bounds
        {-3.0, 5, 5, 200, 5},
        {kNaN, 5, 5, 200, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kx9::BoundedPixel(c.v, c.ifNaN, c.lo, c.hi), c.pixel) << c.v;
    EXPECT_EQ(kx9::BoundedPixel(kNaN), 0);
}

TEST(Pixel, APlotPixelOfARangeThatIsNoNumberIsItsStart) {
    const struct {
        double v, lo, hi;
        int a, b;
        int pixel;
    } cases[] = {
        {0.5, 0.0, 1.0, 5, 305, 155},                 // (0.5 * 300 + 5 + 0.5) truncated
        {0.25, 0.0, 1.0, 305, 5, 230},                // a y axis: 305 - 75, rounded
        {kNaN, 0.0, 1.0, 5, 305, 5},                  // a table holding NaN
        {1e308, 0.0, 1.0, 5, 305, kx9::kPixelLimit},  // one x of 1e308
        {1.0, -kInf, kInf, 5, 305, 5},                // an infinite width
        {1e308, -1e308, 1e308, 5, 305, 5},            // a width that overflows to infinity
        {-1e308, 0.0, 1e-300, 305, 5, kx9::kPixelLimit}, // a y far below a tiny range
        {1.0, 1.0, 1.0, 5, 305, 5},                   // no width at all: 0 / 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(kx9::PlotPixel(c.v, c.lo, c.hi, c.a, c.b), c.pixel) << c.v << " " << c.lo;
}

} // namespace
} // namespace pixel_test
