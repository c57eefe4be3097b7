/*
 * Checks CFastDisplay, which reduces a curve to one record per pixel column holding the first,
 * smallest, largest and last row drawn there. A cache has to be created for a width before it can
 * be filled; records then come from single pixels, from column steps or from a whole CData run
 * mapped by a factor and offset per axis. The first tests cover creation, bus bits, digital rows,
 * release and the capacity limit. The later ones compare filled records with a brute force pass,
 * with hand-computed rows, and between stepwise and batched input.
 */
#include "solver/FastDisplay.h"

#include "document/Trace.h"
#include "solver/Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace fast_display_test {

namespace {

TEST(FastDisplay, WidthZeroStillHasRoomForTenRecords) {
    CFastDisplay cache;
    ASSERT_TRUE(cache.CreateFastDisplay(nullptr, 0));
    EXPECT_EQ(cache.GetCapacity(), 10);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_TRUE(cache.digital); // a cache without a trace is a bit cache
    // A negative width is refused, and the records of the earlier successful creation are gone
    // afterwards.
    EXPECT_FALSE(cache.CreateFastDisplay(nullptr, -5));
    EXPECT_FALSE(cache.HasRecords());
}

TEST(FastDisplay, BusTracesGetOneCachePerBitUpToSixteen) {
    // Twenty bits are cut to sixteen caches, a negative bus_content yields none, and so does a bus
    // with no bits.
    const struct {
        int bits;
        int content;
        int caches;
    } rows[] = {{8, 0, 8}, {8, -1, 0}, {20, 0, 16}, {0, 0, 0}};
    for (const auto& r : rows) {
        CTrace trace;
        trace.mode = 2;
        trace.bus_bits = r.bits;
        trace.bus_content = r.content;
        CFastDisplay cache;
        ASSERT_TRUE(cache.CreateFastDisplay(&trace, 100));
        EXPECT_TRUE(cache.bus);
        int made = 0;
        for (const auto& bit : cache.bit_caches) {
            if (!bit) continue;
            ++made;
            EXPECT_EQ(bit->GetCapacity(), 120);
            // Bit caches carry no trace of their own.
            EXPECT_EQ(bit->trace, nullptr);
        }
        EXPECT_EQ(made, r.caches) << r.bits << " " << r.content;
    }
    CTrace trace;
    trace.mode = 2;
    trace.bus_content = 0;
    trace.data_bits = 4; // used when bus_bits is 0
    CFastDisplay cache;
    ASSERT_TRUE(cache.CreateFastDisplay(&trace, 10));
    // Four data bits fill the slots 0 to 3, so slot 4 is the first empty one.
    EXPECT_TRUE(cache.bit_caches[3] && !cache.bit_caches[4]);
}

TEST(FastDisplay, DigitalRowsComeFromTheTraceMapping) {
    CTrace trace;
    trace.mode = 1;
    trace.map_y_factor = -40.5;
    trace.map_y_offset = 300.0;
    CFastDisplay cache;
    ASSERT_TRUE(cache.CreateFastDisplay(&trace, 10));
    EXPECT_TRUE(cache.digital);
    EXPECT_EQ(cache.high_row, 259); // 300 - 40.5 truncated
    // The low row is the mapping of 0, the bare offset; the high row is the mapping of 1, factor
    // plus offset.
    EXPECT_EQ(cache.low_row, 300);

    // A mapping that is no number gives row 0, a huge one a limited row.
    trace.map_y_factor = std::numeric_limits<double>::quiet_NaN();
    // Creating again on the same cache reads the changed mapping anew.
    ASSERT_TRUE(cache.CreateFastDisplay(&trace, 10));
    EXPECT_EQ(cache.high_row, 0);
    trace.map_y_factor = 1e300;
    ASSERT_TRUE(cache.CreateFastDisplay(&trace, 10));
    EXPECT_EQ(cache.high_row, 1 << 30);
}

TEST(FastDisplay, ClearReleasesEverythingAndMayBeRepeated) {
    CTrace trace;
    trace.mode = 2;
    trace.bus_bits = 3;
    trace.bus_content = 0;
    CFastDisplay cache;
    ASSERT_TRUE(cache.CreateFastDisplay(&trace, 50));
    ASSERT_TRUE(cache.CreateFastDisplayDataPoints(3, 200));
    // 206 is the height of 200 plus the marker size of 3 on both sides.
    EXPECT_EQ(cache.row_coverage.size(), 206u);
    EXPECT_EQ(cache.row_coverage.front(), CFastDisplay::kNoCoverage);
    EXPECT_GE(cache.markers.capacity(), 1024u);
    EXPECT_EQ(cache.marker_size, 3);
    // The raw pointer is kept to show that clearing leaves the very same object in place, not an
    // equal new one.
    SDrawStyle* style = cache.draw_style.get();
    cache.ClearFastDisplay();
    cache.ClearFastDisplay();
    EXPECT_FALSE(cache.HasRecords());
    EXPECT_EQ(cache.GetCount(), 0);
    // Capacity rather than size is checked, since an emptied vector may still hold its memory.
    EXPECT_EQ(cache.markers.capacity(), 0u);
    EXPECT_TRUE(cache.row_coverage.empty());
    for (const auto& bit : cache.bit_caches) EXPECT_FALSE(bit);
    EXPECT_EQ(cache.draw_style.get(), style); // the drawing style stays
    EXPECT_EQ(cache.trace, &trace);
}

// Width 5 gives capacity 15, so columns 0 to 12 are stored and 13 to 39 are refused.
TEST(FastDisplay, RecordsNeverExceedTheirCapacityMinusTwo) {
    CFastDisplay cache;
    ASSERT_TRUE(cache.CreateFastDisplay(nullptr, 5)); // capacity 15
    int added = 0;
    for (int c = 0; c < 40; ++c) added += cache.AddPixel(c, c) ? 1 : 0;
    EXPECT_EQ(added, 13);
    EXPECT_EQ(cache.GetCount(), 13);
    // Column 12 already has its record, so a full cache can still widen it, here from row 12 to
    // 99.
    EXPECT_TRUE(cache.AddPixel(12, 99)); // the last column may still grow
    EXPECT_EQ(cache.GetColumn(12)->max_row, 99);
}

struct Expect {
    int enter = 0;
    int lo = 0;
    int hi = 0;
    int leave = 0;
};

// Brute force: every point's pixel, column by column.
std::map<int, Expect> PerColumn(CData& run, int width, double xf, double xo, double yf,
                                double yo) {
    // The map is ordered by column, so walking it matches the cache's records index by index.
    std::map<int, Expect> cols;
    for (int i = 0; i < run.GetCount(); ++i) {
        double x = 0, y = 0;
        run.GetDataAt(i, &x, &y, false);
        // floor, not a cast: -0.5 must land in column -1 and be skipped, where truncation would
        // put it in column 0.
        const double cx = std::floor(x * xf + xo);
        // Written as a negated test so that a NaN column is skipped too.
        if (!(cx >= 0 && cx < width)) continue;
        const int c = int(cx);
        const int r = int(std::floor(y * yf + yo));
        // The first point of a column sets all four rows; later ones widen lo and hi and replace
        // leave, while enter stays.
        auto [it, fresh] = cols.try_emplace(c, Expect{r, r, r, r});
        if (!fresh) {
            it->second.lo = std::min(it->second.lo, r);
            it->second.hi = std::max(it->second.hi, r);
            it->second.leave = r;
        }
    }
    return cols;
}

TEST(FastDisplay, FillMatchesBruteForcePerPixelMinMax) {
    CTrace trace;
    trace.shift = 0.25;
    CData run(&trace);
    run.compress = false;
    std::mt19937 gen(3);
    std::normal_distribution<double> step(0.0, 1.0);
    // Dense stretches (many blocks inside one column) and sparse ones.
    double t = -3.0, y = 0.0;
    for (int i = 0; i < 200000; ++i) {
        // Stretches of 20000 points alternate, starting sparse. At about 0.4 columns per time unit
        // a sparse column takes some 50 points, while a whole dense stretch spans only 2 units,
        // less than one column.
        t += (i / 20000) % 2 ? 1e-4 : 0.05;
        y += step(gen);
        ASSERT_TRUE(run.AddDataPoint(t, y));
    }
    const int width = 2000;
    // The offset of 15 pushes the end of the run to about column 2011, so points right of the plot
    // are covered as well. The negative yf makes larger values smaller rows.
    const double xf = width / (t + 10.0), xo = 15.0, yf = -0.7, yo = 400.0;
    CFastDisplay& cache = run.fast_display;
    ASSERT_TRUE(cache.CreateFastDisplay(&trace, width));
    ASSERT_TRUE(cache.FillFastDisplay(run, xf, xo, yf, yo));

    const auto cols = PerColumn(run, width, xf, xo, yf, yo);
    // Must hold before the loop, which indexes the cache by the map's length.
    ASSERT_EQ(cache.GetCount(), int(cols.size()));
    int i = 0;
    for (const auto& [c, e] : cols) {
        const SFastColumn* rec = cache.GetColumn(i++);
        ASSERT_EQ(rec->column, c);
        EXPECT_EQ(rec->enter, e.enter) << c;
        EXPECT_EQ(rec->min_row, e.lo) << c;
        EXPECT_EQ(rec->max_row, e.hi) << c;
        EXPECT_EQ(rec->leave, e.leave) << c;
    }
    // Guards against a comparison that passes because hardly any columns were produced.
    EXPECT_GT(cols.size(), 1000u);

    // Clearing the run clears its cache.
    run.ClearData();
    EXPECT_FALSE(run.fast_display.HasRecords());
}

TEST(FastDisplay, FillSkipsPointsWithoutAPixel) {
    CData run(nullptr);
    run.compress = false;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [t, y] : {std::pair{0.0, 1.0}, {1.0, nan}, {2.0, 1e300}, {3.0, 2.0}})
        ASSERT_TRUE(run.AddDataPoint(t, y));
    CFastDisplay cache;
    ASSERT_TRUE(cache.CreateFastDisplay(nullptr, 10));
    // Time 3 gives column 2 * 3 = 6 and value 2 gives row 50 - 10 * 2 = 30; the value 1e300 is
    // limited to row -(1 << 30).
    ASSERT_TRUE(cache.FillFastDisplay(run, 2.0, 0.0, -10.0, 50.0));
    ASSERT_EQ(cache.GetCount(), 3); // columns 0, 4 and 6: the NaN has no row
    EXPECT_EQ(cache.GetColumn(0)->enter, 40);
    EXPECT_EQ(cache.GetColumn(1)->column, 4);
    EXPECT_EQ(cache.GetColumn(1)->enter, -(1 << 30));
    EXPECT_EQ(cache.GetColumn(2)->enter, 30);

    CFastDisplay none;
    // Filling fails on a cache that was never created.
    EXPECT_FALSE(none.FillFastDisplay(run, 1.0, 0.0, 1.0, 0.0));
}

TEST(FastDisplay, ColumnStepsOfARunAreTheStepsOneByOne) {
    // Columns left of the plot, repeats, new columns and a buffer that fills up: the steps of
    // a whole run give what the steps taken one at a time give.
    std::mt19937 random(7);
    for (int width : {5, 40}) {
        CFastDisplay one, run;
        ASSERT_TRUE(one.CreateFastDisplay(nullptr, width));
        ASSERT_TRUE(run.CreateFastDisplay(nullptr, width));
        std::vector<int> columns, rows;
        int column = -4;
        for (int k = 0; k < 400; ++k) {
            // Columns never step back: about two thirds of the steps repeat the column, the rest
            // move on by 1 or 2 and so leave gaps.
            if (random() % 3 == 0) column += 1 + int(random() % 2);
            columns.push_back(column);
            rows.push_back(int(random() % 50) - 10);
        }
        for (std::size_t k = 0; k < columns.size(); ++k)
            one.AddColumnStep(columns[k], rows[k], rows[k], rows[k], rows[k]);
        // In pieces, as a fill hands them over block by block.
        for (std::size_t k = 0; k < columns.size(); k += 37) {
            // 400 steps make ten pieces of 37 and a last one of 30. A cut can fall inside a
            // repeated column, whose record the next piece then has to continue.
            const int n = int(std::min<std::size_t>(37, columns.size() - k));
            run.AddColumnSteps(&columns[k], &rows[k], n);
        }
        ASSERT_EQ(run.GetCount(), one.GetCount()) << width;
        EXPECT_EQ(one.GetCount(), width == 5 ? 13 : one.GetCount()); // 5: full
        for (int c = 0; c < one.GetCount(); ++c) {
            const SFastColumn* a = run.GetColumn(c);
            const SFastColumn* b = one.GetColumn(c);
            EXPECT_EQ(a->column, b->column) << c;
            EXPECT_EQ(a->enter, b->enter) << c;
            EXPECT_EQ(a->min_row, b->min_row) << c;
            EXPECT_EQ(a->max_row, b->max_row) << c;
            EXPECT_EQ(a->leave, b->leave) << c;
        }
    }
}

} // namespace

} // namespace fast_display_test
