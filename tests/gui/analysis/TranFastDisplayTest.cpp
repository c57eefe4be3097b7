#include "gui/analysis/TranFastDisplay.h"

#include "document/Trace.h"
#include "platform/gui/Canvas.h"
#include "solver/Data.h"
#include "solver/FastDisplay.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace tran_fast_display_test {
namespace {

const TRect kLimits{-20000, -20000, 20000, 20000};

struct Column {
    int first = 0, low = 0, high = 0, last = 0;
};

// The reference: every point mapped, limited and truncated by itself, then the first, lowest,
// highest and last row of each pixel column.
std::map<int, Column> DirectColumns(const CData& run, const STraceTransform& tf) {
    std::map<int, Column> cols;
    for (int i = 0; i < run.GetCount(); ++i) {
        double t = 0, v = 0;
        run.GetDataAt(i, &t, &v, true);
        const double x = t * tf.x_scale + tf.x_offset;
        const double y =
            std::clamp(v * tf.y_scale + tf.y_offset, double(kLimits.top), double(kLimits.bottom));
        const int c = int(std::clamp(x, double(kLimits.left), double(kLimits.right)));
        const int r = int(y);
        auto [it, fresh] = cols.try_emplace(c, Column{r, r, r, r});
        if (!fresh) {
            it->second.low = std::min(it->second.low, r);
            it->second.high = std::max(it->second.high, r);
            it->second.last = r;
        }
    }
    return cols;
}

double Wave(int i) {
    return std::sin(i * 7e-4) + 0.3 * std::sin(i * 0.37) + 1e-3 * (i % 97);
}

// 2^20 points at t = i / 1024: with one time unit a column, every column holds exactly four
// whole blocks.
void FillWave(CData& run, int n) {
    run.compress = false;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(i / 1024.0, Wave(i)));
}

bool Finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// The filling as written first, reading every point through the run's own accessors: the
// window's faster reading must give the same cache, entry for entry and marker for marker.
int ReferenceFill(CFastDisplay* fd, const CData& data, int from, const STraceTransform& tf,
                  int width, bool markers, const TRect& limits) {
    int i = from < 0 ? 0 : from;
    if (!fd || !fd->HasRecords()) return i;
    // The block extremes are stored values; digital and bus traces show them as levels, like
    // their points.
    const bool levels = data.trace && data.trace->mode != TRACE_ANALOG;
    const auto level = [&](double v) {
        return !levels                             ? v
               : data.trace->mode == TRACE_DIGITAL ? (data.trace->dig_threshold < v ? 1.0 : 0.0)
                                                   : std::floor(v + 0.5);
    };
    const int n = data.GetCount();
    // A block's first point decides whether the block is one step, which reads only its last
    // point besides; the points of a block taken one by one are read together, up to the end
    // of their block: [first, first + read) holds them.
    double ts[kDataBlockPoints];
    double vs[kDataBlockPoints];
    int first = 0, read = 0;
    const auto point = [&](int k, double& t, double& v) {
        if (k < first || k >= first + read) {
            if (k % kDataBlockPoints == 0) return data.GetDataAt(k, &t, &v, true);
            first = k;
            read = data.GetBlockDataAt(k, kDataBlockPoints, ts, vs, true);
            if (read <= 0) return false;
        }
        t = ts[k - first];
        v = vs[k - first];
        return true;
    };
    while (i < n) {
        double t = 0.0;
        double v = 0.0;
        if (!point(i, t, v)) break;
        const double x = t * tf.x_scale + tf.x_offset;
        const double y = v * tf.y_scale + tf.y_offset;
        if (!Finite(x, y)) {
            ++i;
            continue;
        }
        // A block that falls into this column, or this one and the next, is one step.
        if (i % kDataBlockPoints == 0 && limits.left < x && x < limits.right) {
            const CDataBlock* block = data.GetBlock(i / kDataBlockPoints);
            double t2 = 0.0;
            double v2 = 0.0;
            if (block && block->count > 0 && point(i - 1 + block->count, t2, v2)) {
                const double x2 = t2 * tf.x_scale + tf.x_offset;
                const double y2 = v2 * tf.y_scale + tf.y_offset;
                const double ya = level(block->y_max) * tf.y_scale + tf.y_offset;
                const double yb = level(block->y_min) * tf.y_scale + tf.y_offset;
                if (std::isfinite(x2) && limits.left < x2 && x2 < limits.right &&
                    std::trunc(x2) <= std::trunc(x) + 1 && Finite(y2, ya) && std::isfinite(yb)) {
                    const double high = ya > yb ? ya : yb;
                    const double low = ya > yb ? yb : ya;
                    AddFastDisplayBlock(fd, x, y, y2, low, high, limits);
                    if (std::trunc(x) + 1 == std::trunc(x2))
                        AddFastDisplayBlock(fd, x2, y2, y2, low, high, limits);
                    if (markers) {
                        for (int k = 0; k < block->count; ++k) {
                            double tk = 0.0;
                            double vk = 0.0;
                            if (!point(i + k, tk, vk)) break;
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
    }
    return i;
}

TEST(TranFastDisplay, DenseRunMatchesADirectMinMaxPerColumn) {
    CTrace trace;
    CData run(&trace);
    FillWave(run, 1 << 20);
    CFastDisplay& fd = run.fast_display;

    // Aligned: the blocks lie inside their columns, so every entry is exact.
    const STraceTransform aligned{1.0, 0.0, -50.0, 300.0};
    ASSERT_TRUE(fd.CreateFastDisplay(&trace, 1024));
    EXPECT_EQ(FillFastDisplay(&fd, run, 0, aligned, 1024, false, kLimits), run.GetCount());
    const auto direct = DirectColumns(run, aligned);
    ASSERT_EQ(fd.GetCount(), int(direct.size()));
    int k = 0;
    for (const auto& [c, e] : direct) {
        const SFastColumn* got = fd.GetColumn(k++);
        ASSERT_EQ(got->column, c);
        EXPECT_EQ(got->enter, e.first) << c;
        EXPECT_EQ(got->min_row, e.low) << c;
        EXPECT_EQ(got->max_row, e.high) << c;
        EXPECT_EQ(got->leave, e.last) << c;
    }

    // Not aligned: a block over two columns shows its whole extent in both, so each column
    // covers its own points and reaches no further than its neighbours' points.
    const STraceTransform skew{1500.0 / 1024.0, 0.3, -40.0, 250.0};
    ASSERT_TRUE(fd.CreateFastDisplay(&trace, 1500));
    FillFastDisplay(&fd, run, 0, skew, 1500, false, kLimits);
    const auto ref = DirectColumns(run, skew);
    ASSERT_EQ(fd.GetCount(), int(ref.size()));
    k = 0;
    for (const auto& [c, e] : ref) {
        const SFastColumn* got = fd.GetColumn(k++);
        ASSERT_EQ(got->column, c);
        // A block over two columns ends the first one at the block's last point.
        const auto next = ref.find(c + 1);
        EXPECT_TRUE(got->leave == e.last || (next != ref.end() && next->second.low <= got->leave &&
                                             got->leave <= next->second.high))
            << c;
        EXPECT_LE(got->min_row, e.low) << c;
        EXPECT_GE(got->max_row, e.high) << c;
        int low = e.low, high = e.high;
        for (int n : {c - 1, c + 1})
            if (auto it = ref.find(n); it != ref.end()) {
                low = std::min(low, it->second.low);
                high = std::max(high, it->second.high);
            }
        EXPECT_GE(got->min_row, low) << c;
        EXPECT_LE(got->max_row, high) << c;
    }
}

TEST(TranFastDisplay, FillStopsAfterTheFirstPointBeyondTheEdgeAndContinuesWhereItStopped) {
    CTrace trace;
    CData run(&trace);
    FillWave(run, 300000);
    const STraceTransform tf{1.0, -100.0, -50.0, 300.0};
    CFastDisplay& fd = run.fast_display;
    ASSERT_TRUE(fd.CreateFastDisplay(&trace, 150));
    // Starting left of the screen: those points collapse into entry 0.
    const int from = run.Find(98.5);
    const int next = FillFastDisplay(&fd, run, from, tf, 150, false, kLimits);
    ASSERT_LT(next, run.GetCount());
    double t = 0, v = 0;
    run.GetDataAt(next - 1, &t, &v, true);
    EXPECT_GT(t - 100.0, 150.0); // the point just beyond the right edge is taken
    EXPECT_EQ(fd.GetColumn(0)->column, -1);
    EXPECT_EQ(fd.GetColumn(1)->column, 0);
    EXPECT_EQ(fd.GetColumn(fd.GetCount() - 1)->column, 150);

    // Points stored after a fill are added from the index it answered, and give what a fill
    // from scratch gives.
    CTrace live;
    CData growing(&live);
    growing.compress = false;
    CFastDisplay whole;
    ASSERT_TRUE(growing.fast_display.CreateFastDisplay(&live, 400));
    ASSERT_TRUE(whole.CreateFastDisplay(&live, 400));
    const STraceTransform wide{400.0 / 300.0, 0.0, -50.0, 300.0};
    int at = 0;
    for (int i = 0; i < 300000; ++i) {
        ASSERT_TRUE(growing.AddDataPoint(i / 1024.0, Wave(i)));
        if (i % 7919 == 0)
            at = FillFastDisplay(&growing.fast_display, growing, at, wide, 400, false, kLimits);
    }
    at = FillFastDisplay(&growing.fast_display, growing, at, wide, 400, false, kLimits);
    EXPECT_EQ(at, growing.GetCount());
    FillFastDisplay(&whole, growing, 0, wide, 400, false, kLimits);
    ASSERT_EQ(growing.fast_display.GetCount(), whole.GetCount());
    for (int c = 0; c < whole.GetCount(); ++c) {
        const SFastColumn* a = growing.fast_display.GetColumn(c);
        const SFastColumn* b = whole.GetColumn(c);
        EXPECT_EQ(a->column, b->column);
        EXPECT_EQ(a->leave, b->leave) << c;
        // Read point by point where the whole fill took a block: never wider.
        EXPECT_GE(a->min_row, b->min_row) << c;
        EXPECT_LE(a->max_row, b->max_row) << c;
    }
}

TEST(TranFastDisplay, ValuesLeavingTheScreenAreLimitedAnalogAndDigitalAlike) {
    const double huge = 1e300; // a trace scale so small that the rows overflow any int
    for (int mode : {TRACE_ANALOG, TRACE_DIGITAL}) {
        CTrace trace;
        trace.mode = mode;
        CData run(&trace);
        run.compress = false;
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(run.AddDataPoint(i * 0.01, (i / 50) % 2 ? 5.0 : -3.0));
        const STraceTransform tf{10.0, 0.0, -huge, 100.0};
        CFastDisplay& fd = run.fast_display;
        ASSERT_TRUE(fd.CreateFastDisplay(&trace, 500));
        FillFastDisplay(&fd, run, 0, tf, 500, false, kLimits);
        const auto ref = DirectColumns(run, tf);
        ASSERT_EQ(fd.GetCount(), int(ref.size())) << mode;
        int k = 0;
        for (const auto& [c, e] : ref) {
            const SFastColumn* got = fd.GetColumn(k++);
            EXPECT_EQ(got->min_row, e.low) << mode << " " << c;
            EXPECT_EQ(got->max_row, e.high) << mode << " " << c;
            EXPECT_EQ(got->leave, e.last) << mode << " " << c;
            EXPECT_TRUE(got->leave == kLimits.top || got->leave == kLimits.bottom ||
                        (mode == TRACE_DIGITAL && got->leave == 100))
                << mode << " " << got->leave;
        }
        // A single point far off the screen, and one that is no number.
        CFastDisplay one;
        ASSERT_TRUE(one.CreateFastDisplay(&trace, 10));
        EXPECT_TRUE(AddFastDisplayPoint(&one, 1e308, -1e308, true, false, kLimits));
        EXPECT_EQ(one.GetColumn(0)->column, kLimits.right);
        EXPECT_EQ(one.GetColumn(0)->enter, kLimits.top);
        EXPECT_FALSE(AddFastDisplayPoint(&one, 2.0, std::nan(""), true, false, kLimits));
        EXPECT_FALSE(AddFastDisplayBlock(&one, 2.0, 1.0, std::nan(""), 0.0, 1.0, kLimits));
        EXPECT_EQ(one.GetCount(), 1);
    }
}

// The pixels of one column of the image that carry the trace colour.
std::vector<int> LitRows(const QImage& image, int x) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) & 0xFFFFFF) == 0x00FF00) rows.push_back(y);
    return rows;
}

TEST(TranFastDisplay, DigitalPulseTrainShowsEveryPulseEvenWithinOneColumn) {
    CTrace trace;
    trace.mode = TRACE_DIGITAL;
    trace.dig_threshold = 2.5;
    CData run(&trace);
    run.compress = false;
    // A pulse from 0.3 to 0.5 of every time unit, points every 0.01.
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(run.AddDataPoint(i * 0.01, i % 100 >= 30 && i % 100 < 50 ? 5.0 : 0.0));
    // Level 0 at row 100, level 1 at row 60.
    const STraceTransform narrow{1.0, 0.0, -40.0, 100.0};
    CFastDisplay& fd = run.fast_display;
    ASSERT_TRUE(fd.CreateFastDisplay(&trace, 150));
    ASSERT_TRUE(fd.digital);
    FillFastDisplay(&fd, run, 0, narrow, 150, false, kLimits);
    const auto ref = DirectColumns(run, narrow);
    ASSERT_EQ(fd.GetCount(), 151); // columns 0 .. 150, the last one beyond the edge
    for (int c = 0; c < fd.GetCount() - 1; ++c) {
        const SFastColumn* got = fd.GetColumn(c);
        const Column& e = ref.at(c);
        EXPECT_EQ(got->column, c);
        EXPECT_EQ(got->min_row, 60) << c;
        EXPECT_EQ(got->max_row, 100) << c;
        EXPECT_EQ(got->enter, e.first);
        EXPECT_EQ(got->leave, 100);
    }

    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        kx9::CCanvas canvas(image);
        canvas.SetPenColor(0x00FF00);
        DisplayFastDisplay(&canvas, &fd, 10);
    }
    // Every column shows a vertical line of the pulse's height.
    for (int c = 1; c < 140; c += 13) {
        const std::vector<int> lit = LitRows(image, 10 + c);
        ASSERT_FALSE(lit.empty()) << c;
        EXPECT_LE(lit.front(), 60) << c;
        EXPECT_GE(lit.back(), 99) << c;
    }

    // Wide pulses: ten columns a time unit; high from column 3 to 5 of every ten.
    const STraceTransform wide{10.0, 0.0, -40.0, 100.0};
    ASSERT_TRUE(fd.CreateFastDisplay(&trace, 150));
    FillFastDisplay(&fd, run, 0, wide, 150, false, kLimits);
    image.fill(Qt::black);
    {
        kx9::CCanvas canvas(image);
        canvas.SetPenColor(0x00FF00);
        DisplayFastDisplay(&canvas, &fd, 0);
    }
    EXPECT_EQ(LitRows(image, 14), std::vector<int>{60});  // high level
    EXPECT_EQ(LitRows(image, 18), std::vector<int>{100}); // low level
    EXPECT_GE(LitRows(image, 3).size(), 40u);             // the rising edge
}

TEST(TranFastDisplay, AnalogColumnDrawsItsWholeExtentJoinedAtFirstAndLast) {
    CTrace trace;
    CData run(&trace);
    run.compress = false;
    // Sparse points 40 pixels apart, then 10,000 points in column 80 between rows 20 and 90.
    ASSERT_TRUE(run.AddDataPoint(0.0, 50.0));
    ASSERT_TRUE(run.AddDataPoint(40.0, 50.0));
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(run.AddDataPoint(80.0 + i * 1e-5, i == 0 ? 40.0 : 20.0 + (i * 37 % 71)));
    ASSERT_TRUE(run.AddDataPoint(120.0, 60.0));
    const STraceTransform tf{1.0, 0.0, 1.0, 0.0};
    CFastDisplay& fd = run.fast_display;
    ASSERT_TRUE(fd.CreateFastDisplay(&trace, 150));
    fd.draw_style->line_mode = 1;
    FillFastDisplay(&fd, run, 0, tf, 150, false, kLimits);
    ASSERT_EQ(fd.GetCount(), 4);
    const SFastColumn* dense = fd.GetColumn(2);
    EXPECT_EQ(dense->column, 80);
    EXPECT_EQ(dense->enter, 40);
    EXPECT_EQ(dense->min_row, 20);
    EXPECT_EQ(dense->max_row, 90);

    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        kx9::CCanvas canvas(image);
        canvas.SetPenColor(0x00FF00);
        DisplayFastDisplay(&canvas, &fd, 0);
    }
    const std::vector<int> lit = LitRows(image, 80);
    ASSERT_FALSE(lit.empty());
    // The canvas leaves out a line's lower end pixel.
    EXPECT_EQ(lit.front(), 20);
    EXPECT_GE(lit.back(), 89);
    EXPECT_LE(lit.back(), 90);
    EXPECT_EQ(LitRows(image, 20), std::vector<int>{50}); // a straight line between columns
    EXPECT_EQ(LitRows(image, 60).size(), 1u);            // joined at the column's first point
    EXPECT_LT(LitRows(image, 60)[0], 50);
    EXPECT_GT(LitRows(image, 60)[0], 40);
    EXPECT_EQ(fd.GetColumn(2)->leave, 20 + (9999 * 37 % 71));
}

TEST(TranFastDisplay, MarkersAreThinnedByTheMarkerSize) {
    CFastDisplay fd;
    ASSERT_TRUE(fd.CreateFastDisplay(nullptr, 200));
    fd.digital = false;
    ASSERT_TRUE(fd.CreateFastDisplayDataPoints(3, 100));
    // A flat trace: a marker at least the marker size after the previous one.
    int added = 0;
    for (int x = 0; x < 30; ++x)
        added += AddFastDisplayPoint(&fd, x, 50, false, true, kLimits);
    EXPECT_EQ(fd.GetCount(), 0); // markers only
    ASSERT_EQ(added, 10);
    for (std::size_t k = 0; k < fd.markers.size(); ++k)
        EXPECT_EQ(fd.markers[k].x, int(3 * k));
    // Close in both directions: left out; far in y: drawn.
    EXPECT_FALSE(AddFastDisplayPoint(&fd, 29, 52, false, true, kLimits));
    EXPECT_TRUE(AddFastDisplayPoint(&fd, 28, 70, false, true, kLimits));
    // Back at row 50, the row table still covers x 29 (27 + 2).
    EXPECT_FALSE(AddFastDisplayPoint(&fd, 28, 50, false, true, kLimits));
    // Rows outside the table get no marker.
    EXPECT_FALSE(AddFastDisplayPoint(&fd, 100, 200, false, true, kLimits));
    // The list grows past its first 1024 entries.
    for (int x = 0; x < 3000; ++x)
        AddFastDisplayPoint(&fd, 40 + 3 * x, 10 + (x % 2) * 40, false, true, kLimits);
    EXPECT_GT(fd.markers.size(), 1024u);
    // A digital cache never has markers and takes every point as a column.
    fd.digital = true;
    const std::size_t before = fd.markers.size();
    EXPECT_TRUE(AddFastDisplayPoint(&fd, 5, 5, false, true, kLimits));
    EXPECT_EQ(fd.markers.size(), before);
    EXPECT_EQ(fd.GetCount(), 1);
}

TEST(TranFastDisplay, ColumnsLeftOfThePlotCollapseAndAFullBufferStopsCounting) {
    CFastDisplay fd;
    ASSERT_TRUE(fd.CreateFastDisplay(nullptr, 5)); // capacity 15, at most 13 counted
    fd.digital = false;
    EXPECT_TRUE(AddFastDisplayPoint(&fd, -9.0, 1.0, true, false, kLimits));
    EXPECT_FALSE(AddFastDisplayPoint(&fd, -5.0, 7.0, true, false, kLimits));
    EXPECT_FALSE(AddFastDisplayPoint(&fd, -1.5, 3.0, true, false, kLimits));
    ASSERT_EQ(fd.GetCount(), 1);
    EXPECT_EQ(fd.GetColumn(0)->column, -1);
    EXPECT_EQ(fd.GetColumn(0)->min_row, 3); // the last point before the plot only
    EXPECT_EQ(fd.GetColumn(0)->max_row, 3);
    int counted = 0;
    for (int x = 0; x < 20; ++x)
        counted += AddFastDisplayPoint(&fd, x + 0.5, x, true, false, kLimits);
    EXPECT_EQ(counted, 12);
    EXPECT_EQ(fd.GetCount(), 13);
    EXPECT_EQ(fd.GetColumn(12)->column, 11);
    // A block inside the last counted column still widens it.
    EXPECT_FALSE(AddFastDisplayBlock(&fd, 11.2, 4.0, 6.0, -2.0, 30.0, kLimits));
    EXPECT_EQ(fd.GetCount(), 13);

    // Live drawing: during the run the column before the newest one, at the end the newest.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    CFastDisplay live;
    ASSERT_TRUE(live.CreateFastDisplay(nullptr, 30));
    live.digital = false;
    live.draw_style->line_mode = 1;
    AddFastDisplayPoint(&live, 2.0, 10.0, true, false, kLimits);
    AddFastDisplayPoint(&live, 2.5, 30.0, true, false, kLimits);
    AddFastDisplayPoint(&live, 6.0, 20.0, true, false, kLimits);
    kx9::CCanvas canvas(image);
    canvas.SetPenColor(0x00FF00);
    DisplayFDLastPoint(&canvas, &live, false, 0); // two columns: the first one's extent
    EXPECT_EQ(LitRows(image, 2).front(), 10);
    EXPECT_GE(LitRows(image, 2).back(), 29);
    EXPECT_TRUE(LitRows(image, 6).empty());
    DisplayFDLastPoint(&canvas, &live, true, 0); // the newest column, joined to the last one
    EXPECT_FALSE(LitRows(image, 6).empty());
    EXPECT_FALSE(LitRows(image, 4).empty());
}

TEST(TranFastDisplay, FillingReadsThePointsAsTheRunGivesThem) {
    struct Case {
        const char* name;
        int mode;
        double shift;
        double density; // points per column
        int from;
        bool markers;
        int points = 40000;
    };
    const Case cases[] = {
        {"dense analog", TRACE_ANALOG, 0.0, 180.0, 0, false},
        {"dense analog ending with a whole block", TRACE_ANALOG, 0.0, 180.0, 0, false, 40960},
        {"from the last point, of a whole block", TRACE_ANALOG, 0.0, 180.0, 40959, false, 40960},
        {"dense analog from inside a block", TRACE_ANALOG, 0.0, 180.0, 1000, false},
        {"sparse analog with markers", TRACE_ANALOG, 0.0, 0.7, 3, true},
        {"shifted analog with markers", TRACE_ANALOG, 0.37, 40.0, 0, true},
        {"digital", TRACE_DIGITAL, 0.0, 90.0, 0, false},
        {"bus, shifted", TRACE_BUS, -1.25, 100.0, 700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTrace trace;
        trace.mode = c.mode;
        trace.dig_threshold = 0.1;
        CData run(&trace);
        run.compress = false;
        constexpr int kWidth = 300;
        for (int i = 0; i < c.points; ++i) {
            // Steps of uneven length, and values a digital or bus trace turns into levels.
            const double t = (i + 0.3 * std::sin(i * 0.11)) / c.density;
            const double v = i % 5003 == 17 ? INFINITY : 3.0 * Wave(i);
            ASSERT_TRUE(run.AddDataPoint(t, v));
        }
        trace.shift = c.shift;
        // The screen starts a few columns after the first point and ends before the last.
        const STraceTransform tf{1.0, -5.0, -40.0, 150.0};
        CFastDisplay& got = run.fast_display;
        CFastDisplay want;
        for (CFastDisplay* fd : {&got, &want}) {
            ASSERT_TRUE(fd->CreateFastDisplay(&trace, kWidth));
            if (c.markers) {
                ASSERT_TRUE(fd->CreateFastDisplayDataPoints(3, 400));
            }
        }
        const int gotNext = FillFastDisplay(&got, run, c.from, tf, kWidth, c.markers, kLimits);
        const int wantNext = ReferenceFill(&want, run, c.from, tf, kWidth, c.markers, kLimits);
        EXPECT_EQ(gotNext, wantNext);
        ASSERT_EQ(got.GetCount(), want.GetCount());
        ASSERT_GT(got.GetCount(), c.from < c.points / 2 ? kWidth / 2 : 0);
        for (int k = 0; k < got.GetCount(); ++k) {
            const SFastColumn* a = got.GetColumn(k);
            const SFastColumn* b = want.GetColumn(k);
            EXPECT_EQ(a->column, b->column) << k;
            EXPECT_EQ(a->enter, b->enter) << k;
            EXPECT_EQ(a->min_row, b->min_row) << k;
            EXPECT_EQ(a->max_row, b->max_row) << k;
            EXPECT_EQ(a->leave, b->leave) << k;
        }
        ASSERT_EQ(got.markers.size(), want.markers.size());
        EXPECT_EQ(c.markers, !got.markers.empty());
        for (std::size_t k = 0; k < got.markers.size(); ++k) {
            EXPECT_EQ(got.markers[k].x, want.markers[k].x) << k;
            EXPECT_EQ(got.markers[k].y, want.markers[k].y) << k;
        }
    }
}

} // namespace
} // namespace tran_fast_display_test
