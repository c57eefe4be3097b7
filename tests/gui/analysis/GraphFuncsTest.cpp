/*
 * Checks the graph drawing helpers in two ways: grid steps as plain numbers, and selection bands,
 * markers and line styles by drawing on a small in-memory image and reading its pixels back.
 * Canvas ties the image to the canvas that paints on it, so a test draws through the canvas and
 * then asks Lit or LitCount what changed. The selection and marker tests first write the colours
 * or marker size they rely on into the global Preferences, because the helpers are not handed
 * those values as arguments.
 */
#include "gui/analysis/GraphFuncs.h"

#include "document/Trace.h"
#include "gui/common/Preferences.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>

namespace graph_funcs_test {
namespace {

// Within a decade the result is the first of 2, 4, 5 or 10 that is not below the input. An exact
// 2, 4 or 5 stays as it is, but an exact power of ten moves up to its double: 10 gives 20, and
// 0.001 gives 0.002.
TEST(GraphScaleStep, RoundsUpToTwoFourFiveOrTen) {
    const double rows[][2] = {
        {1, 2},       {3, 4},         {5, 5},         {7, 10},      {0.03, 0.04},   {2, 2},
        {4, 4},       {4.5, 5},       {5.01, 10},     {10, 20},     {0.2, 0.2},     {450, 500},
        {1000, 2000}, {1.5e-9, 2e-9}, {3.2e12, 4e12}, {9.99, 10.0}, {0.001, 0.002},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(GetScaleStep(r[0]), r[1]) << r[0];
    // Zero, negative and infinite inputs have no decade to round in, so the answer is NaN and not
    // some usable step.
    EXPECT_TRUE(std::isnan(GetScaleStep(0)));
    EXPECT_TRUE(std::isnan(GetScaleStep(-1)));
    EXPECT_TRUE(std::isnan(GetScaleStep(std::numeric_limits<double>::infinity())));
}

struct Step1Row {
    double range;
    // All three are in pixels: the axis length, the wanted gap between lines, and the smallest gap
    // a reduced step may leave.
    int length, spacing, minSpacing;
    double expected;
};

TEST(GraphScaleStep, GridStepsFromRangeAndPixels) {
    // Each row worked out by hand: x = range / length * spacing rounded up, then smaller
    // steps (10, 5, 4, 2, 1) while the step exceeds half the range and its lines stay
    // minSpacing pixels apart.
    const Step1Row rows[] = {
        {10, 500, 50, 20, 2},     // x = 1 -> 2, not above 5
        {1, 30, 30, 20, 1},       // 2 -> 1 (30 px); 0.5 would be 15 px apart
        {1, 100, 100, 20, 0.5},   // 2 -> 1 -> 0.5, which is half the range
        {1, 300, 200, 26, 0.5},   // x = 0.667 -> 1 -> 0.5
        {100, 400, 100, 30, 40},  // x = 25 -> 40
        {100, 400, 300, 30, 50},  // x = 75 -> 100 -> 50
        {100, 100, 300, 30, 50},  // x = 300 -> 400 -> 200 -> 100 -> 50
        {100, 100, 300, 60, 100}, // 50 would be 50 px apart, below 60
        {1e-12, 300, 100, 26, 4e-13}, {-10, 500, 50, 20, 2}, // a reversed axis steps by its width
        {0, 100, 50, 20, 1},          {5, 0, 50, 20, 1},     {5, -3, 50, 20, 1},
    };
    // In the 1e-12 row, x is 1e-12 / 300 * 100 = 3.3e-13, which rounds up to 4e-13 and stays
    // because half the range is 5e-13. A zero range, or a length of zero or less, falls back to a
    // step of 1.
    for (const Step1Row& r : rows)
        EXPECT_DOUBLE_EQ(GetScaleStep1(r.range, r.length, r.spacing, r.minSpacing), r.expected)
            << r.range << " " << r.length << " " << r.spacing << " " << r.minSpacing;
}

TEST(GraphScaleStep, GridStepsAreOneTwoFourOrFiveTimesAPowerOfTen) {
    // The fixed seed repeats the same sequence on each run, so a failing range can be reproduced.
    std::mt19937 gen(7);
    // Drawing the exponent gives every decade from 1e-20 to 1e20 an equal share; drawing the range
    // itself would leave the tiny ones almost untested.
    std::uniform_real_distribution<double> exponent(-20, 20);
    std::uniform_int_distribution<int> pixels(1, 2000);
    for (int i = 0; i < 500; ++i) {
        const double range = std::pow(10.0, exponent(gen));
        const int length = pixels(gen);
        // The 20 here is the limit used in the crowding check below. The next smaller step is half
        // of a 10, 4 or 2 but four fifths of a 5, which is why that check tries both step / 2 and
        // step * 0.8.
        const double step = GetScaleStep1(range, length, 100, 20);
        // The logarithm below needs a positive step, so the test stops here otherwise.
        ASSERT_GT(step, 0.0);
        // log10 of an exact power of ten may come out a hair low. Without the 1e-9, floor could
        // then pick the decade below and m would be 10 instead of 1.
        const double e = std::floor(std::log10(step) + 1e-9);
        // A step of 0.04 gives e = -2 and m = 4.
        const double m = step / std::pow(10.0, e);
        const bool known = std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 ||
                           std::fabs(m - 4) < 1e-6 || std::fabs(m - 5) < 1e-6;
        EXPECT_TRUE(known) << range << " " << length << " gave " << step;
        // Either two lines show or a smaller step would crowd them.
        EXPECT_TRUE(step <= 0.5 * range * (1 + 1e-9) || step / 2 * length / range < 20 ||
                    step * 0.8 * length / range < 20)
            << range << " " << length << " gave " << step;
    }
}

// The first line is the smallest multiple of the step at or above the start, rounding towards plus
// infinity and not away from zero: -7 with step 2.5 gives -5. A start already on a multiple, such
// as 3 or -3 with step 1, is kept.
TEST(GraphScaleStep, FirstGridLineIsTheNextMultiple) {
    const double rows[][3] = {
        {2.5, 1, 3},   {-2.5, 1, -2}, {3, 1, 3},   {0, 0.5, 0},          {-0.1667, 1, 0},
        {7, 2.5, 7.5}, {-7, 2.5, -5}, {-3, 1, -3}, {1e-3, 4e-4, 1.2e-3},
    };
    for (const auto& r : rows)
        EXPECT_NEAR(GetScaleStart(r[0], r[1]), r[2], 1e-12) << r[0];
}

constexpr TColor kBack = 0x000000;
// Red, since the low byte of a TColor is the red part. Exclusive-or drawing on a zero background
// leaves the drawn colour itself, so pixels can be compared with kSel directly.
constexpr TColor kSel = 0x0000FF;

struct Canvas {
    // Declared before the canvas so that it is destroyed after the canvas that paints on it.
    QImage image{60, 60, QImage::Format_RGB32};
    std::unique_ptr<kx9::CCanvas> canvas;
    Canvas() {
        // A new QImage has undefined pixels; without the fill LitCount would count leftovers.
        image.fill(Qt::black);
        canvas = std::make_unique<kx9::CCanvas>(image);
    }
    bool Lit(int x, int y) const { return canvas->GetPixel(x, y) != kBack; }
    int LitCount() const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += Lit(x, y);
        return n;
    }
};

TEST(GraphSelection, RubberBandsAreExclusiveOrAndRestoreThePen) {
    Preferences.TranBckColor = kBack;
    Preferences.TranSelColor = kSel;
    // The plot is smaller than the 60 by 60 image, so a line running past the plot's edge would
    // show in the margin.
    const TRect plot{0, 0, 50, 40};
    const TRect sel{10, 12, 30, 25};
    const TPoint p{20, 20};
    // The value 7 has no case of its own below and is expected to draw the same cross as
    // SELECT_CROSS.
    for (int mode :
         {int(SELECT_CROSS), int(SELECT_VERTICAL), int(SELECT_HORIZONTAL), int(SELECT_RECT), 7}) {
        Canvas c;
        // An unusual pen, green, dotted and 3 wide, so that a setting the call fails to put back
        // is noticed.
        c.canvas->SetPenColor(0x00FF00);
        c.canvas->SetPenWidth(3);
        c.canvas->SetPenStyle(kx9::PenStyle::Dot);
        DrawSelectionRect(c.canvas.get(), plot, p, sel, mode);
        SCOPED_TRACE(mode);
        EXPECT_EQ(c.canvas->PenColor(), 0x00FF00);
        EXPECT_EQ(c.canvas->PenWidth(), 3);
        EXPECT_EQ(c.canvas->GetPenStyle(), kx9::PenStyle::Dot);
        EXPECT_EQ(c.canvas->GetPenMode(), kx9::PenMode::Copy);
        switch (mode) {
        case SELECT_VERTICAL:
            // The lines stand at the selection's left and right, 10 and 30, and cover rows 0 to 39
            // because the plot's bottom of 40 is exclusive.
            for (int y : {0, 10, 39}) {
                EXPECT_EQ(c.canvas->GetPixel(10, y), kSel) << y;
                EXPECT_EQ(c.canvas->GetPixel(30, y), kSel) << y;
            }
            EXPECT_FALSE(c.Lit(10, 45)); // ends at the plot's bottom
            EXPECT_FALSE(c.Lit(20, 20));
            break;
        case SELECT_HORIZONTAL:
            // Here the selection's top and bottom, 12 and 25, give the rows, and the lines span
            // the plot's width up to column 49.
            for (int x : {0, 25, 49}) {
                EXPECT_EQ(c.canvas->GetPixel(x, 12), kSel) << x;
                EXPECT_EQ(c.canvas->GetPixel(x, 25), kSel) << x;
            }
            EXPECT_FALSE(c.Lit(55, 12));
            break;
        case SELECT_RECT:
            // One sample on each side of the frame, then one inside it, which must stay empty.
            EXPECT_EQ(c.canvas->GetPixel(20, 12), kSel);
            EXPECT_EQ(c.canvas->GetPixel(30, 18), kSel);
            EXPECT_EQ(c.canvas->GetPixel(20, 25), kSel);
            EXPECT_EQ(c.canvas->GetPixel(10, 18), kSel);
            EXPECT_FALSE(c.Lit(20, 18));
            break;
        default: // a cross with 8-pixel arms at the point
            // The centre is not sampled: both arms pass through it, and a second exclusive or
            // there would undo the first.
            for (int d : {-8, -4, 4, 7}) {
                EXPECT_EQ(c.canvas->GetPixel(20, 20 + d), kSel) << d;
                EXPECT_EQ(c.canvas->GetPixel(20 + d, 20), kSel) << d;
            }
            EXPECT_FALSE(c.Lit(20, 10));
            EXPECT_FALSE(c.Lit(30, 20));
            EXPECT_FALSE(c.Lit(25, 25));
            break;
        }
        // Makes sure there was something to erase; otherwise a call that draws nothing would pass
        // the check after the second drawing.
        EXPECT_GT(c.LitCount(), 0);
        DrawSelectionRect(c.canvas.get(), plot, p, sel, mode);
        EXPECT_EQ(c.LitCount(), 0); // the second drawing removes it
    }
}

TEST(GraphMarkers, SquareOfTheDataPointSizePlusHalfTheWidth) {
    Preferences.TranDataPointSize = 1;
    CTrace trace;
    trace.width = 3;
    trace.phase_width = 2;
    // Data point size plus trace width: 1 + 3 = 4. The last argument switches to phase_width,
    // giving 1 + 2 = 3.
    EXPECT_EQ(GetTraceMarkerSize(nullptr, &trace, false), 4);
    EXPECT_EQ(GetTraceMarkerSize(nullptr, &trace, true), 3);

    Canvas c;
    c.canvas->SetPenColor(0xFFFFFF);
    c.canvas->SetPenWidth(1);
    DrawMarker(c.canvas.get(), nullptr, &trace, 30, 30);
    // The marker is drawn with a wider pen, so the caller's width has to be put back afterwards.
    EXPECT_EQ(c.canvas->PenWidth(), 1);
    // Pen width (3 + 1) / 2 = 2, half-size 2 + 1 = 3.
    for (int d : {-2, 0, 2}) {
        EXPECT_TRUE(c.Lit(33, 30 + d)) << d;
        EXPECT_TRUE(c.Lit(27, 30 + d)) << d;
        EXPECT_TRUE(c.Lit(30 + d, 27)) << d;
        EXPECT_TRUE(c.Lit(30 + d, 33)) << d;
    }
    // The square is hollow, with sides around 27 and 33, so its centre and the points 6 pixels out
    // stay dark.
    EXPECT_FALSE(c.Lit(30, 30));
    EXPECT_FALSE(c.Lit(36, 30));
    EXPECT_FALSE(c.Lit(30, 24));

    // The drawing style's marker uses the style's width: 1 gives a 1-pixel square of half-size 2.
    Canvas s;
    s.canvas->SetPenColor(0xFFFFFF);
    SDrawStyle style;
    DrawStyleInit(&style, nullptr, &trace, false);
    // Init took the width 3 from the trace. Overriding it shows that the marker follows the style
    // and not the trace behind it.
    style.width = 1;
    DrawStyleMarker(&style, s.canvas.get(), 30, 30);
    EXPECT_TRUE(s.Lit(32, 30));
    EXPECT_TRUE(s.Lit(28, 31));
    EXPECT_FALSE(s.Lit(33, 30));
    EXPECT_FALSE(s.Lit(31, 30));
}

TEST(GraphDrawStyle, TakesTheTraceAndTracksMovesAndJumps) {
    CTrace trace;
    trace.width = 2;
    trace.phase_width = 4;
    trace.simple_line = false;
    trace.simple_dp = true;
    SDrawStyle style;
    // Stale values on purpose: Init has to clear the tracking state as well as fill in the trace's
    // settings.
    style.last_x = 9;
    style.jump = true;
    style.jump_count = 5;
    DrawStyleInit(&style, nullptr, &trace, true);
    // simple_line and simple_dp become modes 0 and 1, and the true argument selects phase_width as
    // the width.
    EXPECT_EQ(style.line_mode, 0);
    EXPECT_EQ(style.dp_mode, 1);
    EXPECT_EQ(style.width, 4);
    EXPECT_EQ(style.last_x, 0);
    EXPECT_FALSE(style.jump);
    EXPECT_EQ(style.jump_count, 0);
    DrawStyleInit(nullptr, nullptr, &trace, false); // nothing to fill
    trace.simple_line = true;
    DrawStyleInit(&style, nullptr, &trace, false);
    EXPECT_EQ(style.line_mode, 1);
    EXPECT_EQ(style.width, 2);

    Canvas c;
    c.canvas->SetPenColor(0xFFFFFF);
    DrawStyleMoveTo(&style, c.canvas.get(), 5, 5); // 50 squared pixels: a jump
    EXPECT_TRUE(style.jump);
    // Set by hand so the next move shows that a short step neither raises the flag nor touches the
    // count, while the later jump resets the count to 0.
    style.jump = false;
    style.jump_count = 7;
    DrawStyleMoveTo(&style, c.canvas.get(), 8, 9); // 9 + 16 = 25: no jump
    EXPECT_FALSE(style.jump);
    EXPECT_EQ(style.jump_count, 7);
    EXPECT_EQ(c.canvas->PenPos(), (TPoint{8, 9}));
    DrawStyleMoveTo(&style, c.canvas.get(), 13, 12); // 25 + 9 = 34: a jump
    EXPECT_TRUE(style.jump);
    EXPECT_EQ(style.jump_count, 0);
    EXPECT_EQ(style.last_x, 13);
    EXPECT_EQ(style.last_y, 12);
    // Moves only place the pen; none of the three left a pixel.
    EXPECT_EQ(c.LitCount(), 0);

    DrawStyleLineTo(&style, c.canvas.get(), 40, 12);
    EXPECT_TRUE(c.Lit(25, 12));
    EXPECT_EQ(style.last_x, 13); // a segment does not move the last pixel

    Canvas off;
    off.canvas->SetPenColor(0xFFFFFF);
    // With line mode 0 the same move and segment must draw nothing.
    style.line_mode = 0;
    DrawStyleMoveTo(&style, off.canvas.get(), 10, 10);
    DrawStyleLineTo(&style, off.canvas.get(), 40, 10);
    EXPECT_EQ(off.LitCount(), 0);
}

} // namespace
} // namespace graph_funcs_test
