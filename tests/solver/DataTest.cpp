/*
 * Stores points in a CData run through its public calls and checks that what is read back equals
 * what went in or a value worked out by hand. Fixtures tie each run to a trace, whose settings
 * (shift, mode, logarithmic axes) change how stored points are read, and to a CTran, whose
 * memory_in_use must follow the run's own bytes. Points sit in blocks of 256, and 256 such blocks
 * fill one chunk, so the loop lengths are chosen to cross those borders. Transient runs store time
 * and value pairs, AC runs store triples, and fixed-step runs store raw samples with a computed x.
 */
#include "solver/Data.h"

#include "document/Trace.h"
#include "document/Tran.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace data_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 65,536 points of two doubles at 16 bytes each make 1,048,576 bytes, the unit in which a
// transient run with enough room takes memory.
constexpr std::uint64_t kTranChunkBytes = 65536ull * 16;

// The member order matters: run is given pointers to trace and tran, so both must be built before
// it and destroyed after it. GoogleTest makes a new fixture for each test, so a shift or mode set
// in one does not reach the next.
struct TranRun : ::testing::Test {
    CTrace trace;
    CTran tran;
    CData run{&trace, &tran};
};

// The flag is cleared in the constructor, so in AcRun the trace is already non-transient when the
// run is built on it.
struct AcTrace : CTrace {
    AcTrace() { transient = false; }
};

struct AcRun : ::testing::Test {
    AcTrace trace;
    CTran tran;
    CData run{&trace, &tran};
};

// Distinct, non-round values so that an exact read-back proves bit equality.
double T(int i) {
    // Still strictly increasing: the sine term changes by at most 1e-7 per step, far less than the
    // 1e-3 that i adds.
    return i * 1e-3 + 1e-7 * std::sin(double(i));
}
// Neighbouring values differ, so the compression that is on by default finds no repeat and n added
// points stay n stored points.
double Y(int i) {
    return std::cos(0.37 * i) * 3.3;
}

TEST_F(TranRun, StoredPointsReadBackExactlyAcrossBlocksAndChunks) {
    // 131,372 points fill two chunks and put 300 points into a third.
    const int n = 2 * 65536 + 300;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(T(i), Y(i))) << i;
    ASSERT_EQ(run.GetCount(), n);
    EXPECT_EQ(trace.not_drawn, n);

    // The stride 97 shares no factor with 256, so the samples land at changing offsets within the
    // blocks.
    for (int i = 0; i < n; i += 97) {
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetDataAt(i, &x, &y, false));
        EXPECT_EQ(x, T(i));
        EXPECT_EQ(y, Y(i));
    }
    // GetFirst places the cursor that GetNext advances. Starting 6 points before 65,536 makes the
    // walk cross a chunk border almost at once, and later many block borders.
    ASSERT_TRUE(run.GetFirst(65530));
    for (int i = 65530; i < n; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetNext(&x, &y, false));
        ASSERT_EQ(x, T(i));
        ASSERT_EQ(y, Y(i));
    }
    // Nonzero starting values show that the failing reads write zeros and do not merely leave the
    // outputs alone.
    double x = 1, y = 1;
    EXPECT_FALSE(run.GetNext(&x, &y, false));
    EXPECT_FALSE(run.GetDataAt(n, &x, &y, false));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_FALSE(run.GetDataAt(-1, &x, &y, false));
    EXPECT_FALSE(run.GetFirst(n));
    EXPECT_EQ(run.GetLastTime(), T(n - 1));

    // 257th point: a second block from the same chunk; 65,537th: a second chunk.
    EXPECT_EQ(run.GetBlock(1)->chunk, run.GetBlock(0)->chunk);
    EXPECT_EQ(run.GetBlock(1)->index_in_chunk, 1);
    EXPECT_NE(run.GetBlock(256)->chunk, run.GetBlock(0)->chunk);
    EXPECT_EQ(run.GetBlock(256)->index_in_chunk, 0);
    // (131372 + 255) / 256 = 514 blocks: 512 full ones, then one of 256 and one of 44 points.
    EXPECT_EQ(run.GetBlockCount(), (n + 255) / 256);
    // Memory is counted in whole chunks, so the third counts in full although it holds 300 points.
    EXPECT_EQ(run.GetOwnBytes(), 3 * kTranChunkBytes);
    EXPECT_EQ(tran.memory_in_use.load(), 3 * kTranChunkBytes);

    // Clearing must also take the bytes off the total in tran. An empty run has no last time,
    // reported as NaN, and no index, reported as -1.
    run.ClearData();
    EXPECT_EQ(run.GetCount(), 0);
    EXPECT_EQ(run.GetBlockCount(), 0);
    EXPECT_EQ(tran.memory_in_use.load(), 0u);
    EXPECT_TRUE(std::isnan(run.GetLastTime()));
    EXPECT_EQ(run.Find(1.0), -1);
}

TEST_F(TranRun, BlockExtremesFollowTheirPoints) {
    // 1000 points give three full blocks and a last one of 232, so the extremes of a partly filled
    // block are checked too.
    const int n = 1000;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(T(i), Y(i)));
    for (int b = 0; b < run.GetBlockCount(); ++b) {
        double lo = INFINITY, hi = -INFINITY;
        for (int i = b * 256; i < std::min(n, b * 256 + 256); ++i) {
            lo = std::min(lo, Y(i));
            hi = std::max(hi, Y(i));
        }
        EXPECT_EQ(run.GetBlock(b)->y_min, lo) << b;
        EXPECT_EQ(run.GetBlock(b)->y_max, hi) << b;
        EXPECT_EQ(run.GetBlock(b)->count, std::min(256, n - b * 256));
    }
}

// One lookup: the time asked for, the value expected (NaN for a refused time) and the expected
// return value.
struct LookupRow {
    double t;
    double y;
    bool ok;
};

TEST_F(TranRun, InterpolatesBetweenAndAtStoredPointsAndRefusesOutside) {
    // Without merging, the five points are stored just as listed, including the pair that makes
    // the step.
    run.compress = false;
    // A ramp, a step at t = 2 (two points with the same time), a flat end.
    for (auto [t, y] : {std::pair{0.0, 0.0}, {1.0, 10.0}, {2.0, 20.0}, {2.0, 40.0}, {4.0, 40.0}})
        ASSERT_TRUE(run.AddDataPoint(t, y));
    const LookupRow rows[] = {
        {-1.0, kNaN, false},             // before the first point
        {-1e-9, kNaN, false},            // just before it, beyond the tolerance
        {0.0, 0.0, true},                // at the first point
        {0.25, 2.5, true},               // between: 0 + 10 * 0.25
        {1.0, 10.0, true},               // at a stored point
        {1.5, 15.0, true},               // 10 + 10 * 0.5
        {2.0, 40.0, true},               // at a step: the later point
        {3.0, 40.0, true},               // flat stretch
        {4.0, 40.0, true},               // exactly at the last point
        {4.0 * (1 + 1e-13), 40.0, true}, // within the 1e-12 relative tolerance
        {4.0 * (1 + 1e-9), kNaN, false}, // beyond it
        {kNaN, kNaN, false},
    };
    for (const auto& r : rows) {
        // A starting value that no row expects shows that a refused lookup writes NaN itself.
        double y = 123.0;
        EXPECT_EQ(run.GetDataPoint(r.t, &y, false), r.ok) << r.t;
        // NaN compares unequal even to itself, so refused rows need isnan in place of an equality
        // check.
        if (std::isnan(r.y))
            EXPECT_TRUE(std::isnan(y)) << r.t;
        else
            EXPECT_DOUBLE_EQ(y, r.y) << r.t;
    }
}

TEST_F(TranRun, FindGivesTheLastPointAtOrBefore) {
    const int n = 5000;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(i * 0.5, double(i)));
    // The fixed seed makes a failure repeatable. The range reaches 10 beyond both ends of the
    // stored times 0 to 2499.5, so the answers -1 and n - 1 can occur too.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> dist(-10.0, n * 0.5 + 10.0);
    for (int k = 0; k < 2000; ++k) {
        const double x = dist(gen);
        int expect = -1;
        // A plain scan gives the expected index independently of the search under test. It has no
        // tolerance, which is why the near miss just below a point is checked separately after the
        // loop.
        for (int i = 0; i < n; ++i)
            if (i * 0.5 <= x) expect = i;
        ASSERT_EQ(run.Find(x), expect) << x;
    }
    EXPECT_EQ(run.Find(1000.0), 2000);
    // The time lies about 1e-11 below point 2000, while a relative tolerance of 1e-12 allows about
    // 1e-9 at x = 1000.
    EXPECT_EQ(run.Find(1000.0 * (1 - 1e-14)), 2000); // within the tolerance counts as at
}

TEST_F(TranRun, TheTraceShiftMovesEveryX) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(run.AddDataPoint(double(i), 10.0 * i));
    // Set after the points are stored, so it can act only on reading: the stored times 0, 1, 2 now
    // read as 5, 6, 7. A lookup at 5.5 therefore falls at stored time 0.5 and gives 5, and 1.0
    // lies before the first point.
    trace.shift = 5.0;
    double y = 0;
    EXPECT_TRUE(run.GetDataPoint(5.5, &y, false));
    EXPECT_DOUBLE_EQ(y, 5.0);
    EXPECT_FALSE(run.GetDataPoint(1.0, &y, false));
    EXPECT_EQ(run.GetLastTime(), 7.0);
    EXPECT_EQ(run.Find(6.0), 1);
}

TEST_F(TranRun, LevelsOfDigitalAndBusTraces) {
    run.compress = false;
    const double stored[] = {2.5, 2.6, 3.5, -0.5};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(run.AddDataPoint(i, stored[i]));
    // Mode 1 compares strictly with the threshold: 2.5 gives 0 and 2.6 gives 1. Mode 2 gives whole
    // numbers: 3.5 becomes 4 and -0.5 becomes 0, where std::round would give -1. Mode 0 passes the
    // stored value through.
    const struct {
        int mode;
        int i;
        double level;
    } rows[] = {{1, 0, 0.0}, {1, 1, 1.0}, {2, 2, 4.0}, {2, 3, 0.0}, {0, 2, 3.5}};
    for (const auto& r : rows) {
        trace.mode = r.mode;
        trace.dig_threshold = 2.5;
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetDataAt(r.i, &x, &y, true));
        EXPECT_EQ(y, r.level) << r.mode << " " << r.i;
        // The last argument alone decides whether levels are applied, so the stored value stays
        // readable in each mode.
        ASSERT_TRUE(run.GetDataAt(r.i, &x, &y, false));
        EXPECT_EQ(y, stored[r.i]); // without levels the stored value
    }
    // A logic value holds until the next point.
    trace.mode = 1;
    double y = 0;
    // At 0.9 the trace is still at the level of point 0, which is 0. Interpolating between the
    // levels 0 and 1 would give 0.9.
    ASSERT_TRUE(run.GetDataPoint(0.9, &y, true));
    EXPECT_EQ(y, 0.0);
    trace.mode = 0;
    ASSERT_TRUE(run.GetDataPoint(0.5, &y, true));
    EXPECT_DOUBLE_EQ(y, 2.55);
}

TEST_F(TranRun, StoredTimesNeverDecrease) {
    run.compress = false;
    ASSERT_TRUE(run.AddDataPoint(1.0, 1.0));
    // A refused point must leave the run as it was, which the count checks after the NaN attempt.
    EXPECT_FALSE(run.AddDataPoint(0.5, 2.0));
    EXPECT_FALSE(run.AddDataPoint(kNaN, 2.0));
    EXPECT_EQ(run.GetCount(), 1);
    EXPECT_TRUE(run.AddDataPoint(1.0, 3.0)); // equal times make a step
    EXPECT_EQ(run.GetCount(), 2);

    CData fresh(&trace, &tran);
    // With no stored point there is no last time to compare with, so NaN has to be refused in its
    // own right.
    EXPECT_FALSE(fresh.AddDataPoint(kNaN, 0.0));
    EXPECT_EQ(fresh.GetCount(), 0);

    // Also while compression moves the last point along.
    CData merged(&trace, &tran);
    for (double t : {0.0, 1.0, 2.0})
        ASSERT_TRUE(merged.AddDataPoint(t, 7.0));
    // The repeated 7.0 moved the second point from 1.0 to 2.0, so 1.5 is now in the past even
    // though it would follow the time at which that point was first stored.
    EXPECT_FALSE(merged.AddDataPoint(1.5, 7.0));
    double x = 0, y = 0;
    ASSERT_TRUE(merged.GetDataAt(1, &x, &y, false));
    EXPECT_EQ(x, 2.0);
}

TEST_F(TranRun, CompressionMergesRepeatedValues) {
    for (int t = 0; t < 4; ++t)
        ASSERT_TRUE(run.AddDataPoint(t, 1.0));
    // Four equal values leave the first point at 0 and one end point, which moved from 1 to 2 to 3
    // as the repeats came in.
    ASSERT_EQ(run.GetCount(), 2);
    double x = 0, y = 0;
    ASSERT_TRUE(run.GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 1.0);
    ASSERT_TRUE(run.GetDataAt(1, &x, &y, false));
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_TRUE(run.IsMerging());
    // A different value ends the merging: the end point stays at 3 and the new one is stored
    // behind it, so the straight line from 1 to 2 starts at t = 3 and not at t = 0.
    ASSERT_TRUE(run.AddDataPoint(4.0, 2.0));
    EXPECT_EQ(run.GetCount(), 3);
    EXPECT_FALSE(run.IsMerging());

    CData plain(&trace, &tran);
    plain.compress = false;
    for (int t = 0; t < 4; ++t)
        ASSERT_TRUE(plain.AddDataPoint(t, 1.0));
    EXPECT_EQ(plain.GetCount(), 4);
}

TEST_F(TranRun, CompressionKeepsEveryPointTheCurveNeeds) {
    // Runs of repeated values from a small set, so that equal means identical.
    std::mt19937 gen(11);
    const double values[] = {0.0, 1.5, -2.0, 1e-3};
    // The uncompressed samples are kept here as the reference for both the count and the curve.
    std::vector<double> ts, ys;
    double t = 0.0;
    while (ts.size() < 3000) {
        // The same value can be drawn twice in a row, which joins two runs into one. The expected
        // count is therefore worked out from the finished data and not from the draws.
        const double v = values[gen() % 4];
        const int len = 1 + int(gen() % 6);
        for (int k = 0; k < len; ++k) {
            ts.push_back(t);
            ys.push_back(v);
            // Steps are multiples of 1/8, which doubles hold exactly, so the sums carry no
            // rounding error and lookups hit the sample times.
            t += 0.25 + (gen() % 4) * 0.125;
        }
    }
    for (std::size_t i = 0; i < ts.size(); ++i)
        ASSERT_TRUE(run.AddDataPoint(ts[i], ys[i]));

    // Every maximal run of equal values keeps its first point and, when it is
    // longer than one, its last.
    int expected = 0;
    // Each pass handles one maximal run from i to j. Values such as 0, 0, 0, 1.5 count 2 + 1 = 3
    // stored points.
    for (std::size_t i = 0; i < ts.size();) {
        std::size_t j = i;
        while (j + 1 < ts.size() && ys[j + 1] == ys[i])
            ++j;
        expected += j == i ? 1 : 2;
        i = j + 1;
    }
    EXPECT_EQ(run.GetCount(), expected);
    // Guards against an input without repeats, with which the test would pass and prove nothing
    // about merging.
    EXPECT_LT(run.GetCount(), int(ts.size()));

    // The stored curve is the original one at and between every sample.
    for (std::size_t i = 0; i < ts.size(); ++i) {
        double y = 0;
        ASSERT_TRUE(run.GetDataPoint(ts[i], &y, false)) << i;
        ASSERT_EQ(y, ys[i]) << i;
        if (i + 1 < ts.size()) {
            // Midpoints catch a dropped run end: the samples before a change would then lie on a
            // slope instead of the flat stretch.
            const double tm = 0.5 * (ts[i] + ts[i + 1]);
            ASSERT_TRUE(run.GetDataPoint(tm, &y, false));
            ASSERT_NEAR(y, 0.5 * (ys[i] + ys[i + 1]), 1e-12) << i;
        }
    }
}

// Merging moved the first point of a block without the lookup seeing it.
TEST_F(TranRun, MergingMovesTheFirstPointOfABlockForLookupsToo) {
    // Points 0 to 255 all differ and fill block 0 exactly, so whatever is stored next opens block
    // 1.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(run.AddDataPoint(i, i));
    // The value 255 repeats that of point 255. The first repeat becomes point 256, and the others
    // move it from x = 256 to x = 300.
    for (int i = 256; i <= 300; ++i)
        ASSERT_TRUE(run.AddDataPoint(i, 255.0));
    ASSERT_EQ(run.GetCount(), 257);
    double x = 0, y = 0;
    ASSERT_TRUE(run.GetDataAt(256, &x, &y, false));
    EXPECT_EQ(x, 300.0);
    // If the search still took block 1 to start at 256, it would look for 299 there and miss that
    // point 255 is the last one at or before it.
    EXPECT_EQ(run.Find(299.0), 255);
    EXPECT_EQ(run.Find(300.0), 256);
    ASSERT_TRUE(run.GetDataPoint(299.0, &y, false));
    EXPECT_EQ(y, 255.0);
}

TEST_F(TranRun, OnlyChunkGivenUpWhenNoSecondCanBeHad) {
    // Exactly one chunk fits, so the 65,536 points below use up the limit and the next one needs
    // memory that cannot be had.
    run.memory_limit = kTranChunkBytes;
    run.compress = false;
    for (int i = 0; i < 65536; ++i)
        ASSERT_TRUE(run.AddDataPoint(i, i));
    // False means here that points were lost, not that the new one was turned away. Callers cannot
    // take it as "not stored".
    EXPECT_FALSE(run.AddDataPoint(65536.0, -1.0)); // stored, but the old points are gone
    EXPECT_EQ(run.GetCount(), 1);
    EXPECT_EQ(run.GetBlockCount(), 1);
    double x = 0, y = 0;
    ASSERT_TRUE(run.GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 65536.0);
    EXPECT_EQ(y, -1.0);
    // The run ends with the bytes of one chunk, so giving up points must not make the count drift
    // in either the run or tran.
    EXPECT_EQ(run.GetOwnBytes(), kTranChunkBytes);
    EXPECT_EQ(tran.memory_in_use.load(), kTranChunkBytes);
    EXPECT_TRUE(run.AddDataPoint(65537.0, -2.0));
    EXPECT_EQ(run.GetCount(), 2);
}

TEST_F(TranRun, MemoryExhaustionDropsTheOldestChunkAndKeepsTheNewestPoints) {
    // The spare 1000 bytes are less than the 4096 of one block, so the rest of the limit cannot be
    // used block by block either.
    run.memory_limit = 2 * kTranChunkBytes + 1000; // room for two chunks, not three
    run.compress = false;
    const int n = 3 * 65536 + 1000;
    std::vector<int> refused;
    for (int i = 0; i < n; ++i)
        if (!run.AddDataPoint(T(i), Y(i))) refused.push_back(i);
    // Each refusal is the point that made the store give up its oldest chunk.
    EXPECT_EQ(refused, (std::vector<int>{2 * 65536, 3 * 65536}));
    // 197,608 - 131,072 = 66,536 points: one full chunk and the 1000 after it.
    const int kept = n - 2 * 65536;
    ASSERT_EQ(run.GetCount(), kept);
    EXPECT_EQ(run.GetOwnBytes(), 2 * kTranChunkBytes);
    EXPECT_EQ(tran.memory_in_use.load(), 2 * kTranChunkBytes);

    // The survivors are the newest points, still at i / 256, i % 256.
    for (int i = 0; i < kept; i += 101) {
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetDataAt(i, &x, &y, false));
        // Indexes count from the oldest surviving point, so index i now holds the point added as i
        // + 131,072. An index kept by a caller from before the loss would name another point.
        ASSERT_EQ(x, T(i + 2 * 65536));
        ASSERT_EQ(y, Y(i + 2 * 65536));
    }
    double y = 0;
    EXPECT_FALSE(run.GetDataPoint(T(10), &y, false)); // given up
    EXPECT_TRUE(run.GetDataPoint(T(n - 5), &y, false));
    EXPECT_EQ(y, Y(n - 5));
    EXPECT_EQ(run.Find(T(2 * 65536 + 300)), 300);
}

// A limit below one chunk made the first block fail, so the store kept no point at all.
TEST_F(TranRun, StoreBelowOneChunkKeepsItsNewestBlocks) {
    // One block is 256 points of 16 bytes, 4096 bytes. The limit below is 12,388: three blocks
    // take 12,288 and a fourth would need 16,384.
    constexpr std::uint64_t kBlockBytes = 256 * 16;
    run.memory_limit = 3 * kBlockBytes + 100; // room for three blocks, not four
    run.compress = false;
    const int n = 1000;
    std::vector<int> refused;
    for (int i = 0; i < n; ++i)
        if (!run.AddDataPoint(T(i), Y(i))) refused.push_back(i);
    // The fourth block's first point gave up the oldest block.
    EXPECT_EQ(refused, std::vector<int>{768});
    // The oldest block takes 256 points with it: 744 remain, in blocks of 256, 256 and 232.
    const int kept = n - 256;
    ASSERT_EQ(run.GetCount(), kept);
    EXPECT_EQ(run.GetBlockCount(), 3);
    EXPECT_EQ(run.GetOwnBytes(), 3 * kBlockBytes);
    EXPECT_EQ(tran.memory_in_use.load(), 3 * kBlockBytes);
    for (int i = 0; i < kept; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetDataAt(i, &x, &y, false));
        ASSERT_EQ(x, T(i + 256)) << i;
        ASSERT_EQ(y, Y(i + 256)) << i;
    }
    EXPECT_EQ(run.Find(T(n - 1)), kept - 1);
    run.ClearData();
    EXPECT_EQ(tran.memory_in_use.load(), 0u);
}

// Past the last whole chunk the rest of the limit is taken block by block.
TEST_F(TranRun, RoomBeyondTheLastChunkHoldsBlocks) {
    constexpr std::uint64_t kBlockBytes = 256 * 16;
    run.memory_limit = kTranChunkBytes + 2 * kBlockBytes;
    run.compress = false;
    // One chunk and two full blocks use the limit of 1,056,768 bytes to the last byte, so none of
    // these points may be refused.
    const int n = 65536 + 512;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(T(i), Y(i))) << i;
    EXPECT_EQ(run.GetOwnBytes(), kTranChunkBytes + 2 * kBlockBytes);
    // The next point gives up the whole chunk and keeps the two blocks after it.
    EXPECT_FALSE(run.AddDataPoint(T(n), Y(n)));
    // The 512 points of the two single blocks and the new one. The oldest unit goes as a whole,
    // here 65,536 points at once, although one block would have been enough room.
    ASSERT_EQ(run.GetCount(), 513);
    double x = 0, y = 0;
    ASSERT_TRUE(run.GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, T(65536));
    ASSERT_TRUE(run.GetDataAt(512, &x, &y, false));
    EXPECT_EQ(x, T(n));
    EXPECT_EQ(y, Y(n));
}

TEST_F(TranRun, NoMemoryAtAllStoresNothing) {
    // Less than one block of 4096 bytes, and no older points to give up. Unlike the refusals
    // above, this false does mean that the point was not stored.
    run.memory_limit = 1000;
    EXPECT_FALSE(run.AddDataPoint(0.0, 1.0));
    EXPECT_EQ(run.GetCount(), 0);
    EXPECT_EQ(run.GetBlockCount(), 0);
    EXPECT_EQ(tran.memory_in_use.load(), 0u);
}

TEST_F(TranRun, ReplaceChangesOnlyTheFirstPoint) {
    // An empty run reports success but must not gain a point by it.
    EXPECT_TRUE(run.ReplaceDataPoint(0.0, 1.0)); // nothing to replace
    EXPECT_EQ(run.GetCount(), 0);
    run.compress = false;
    for (int i = 1; i <= 300; ++i)
        ASSERT_TRUE(run.AddDataPoint(i, i));
    EXPECT_TRUE(run.ReplaceDataPoint(0.5, -7.0));
    double x = 0, y = 0;
    ASSERT_TRUE(run.GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(y, -7.0);
    ASSERT_TRUE(run.GetDataAt(1, &x, &y, false));
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(run.GetCount(), 300);
    // The block's lowest value was 1, from the point just replaced, so the extremes have to follow
    // the replacement.
    EXPECT_EQ(run.GetBlock(0)->y_min, -7.0);
    // A first time beyond the second point would break the order of x.
    EXPECT_FALSE(run.ReplaceDataPoint(2.5, 0.0));
    ASSERT_TRUE(run.GetDataAt(0, &x, &y, false));
    EXPECT_EQ(x, 0.5);
}

TEST_F(TranRun, SaveAndOpenRoundTripTheRawPoints) {
    const int n = 700;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(T(i), Y(i)));
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(run.Save(f));
    // 700 points at 16 bytes are 11,200 bytes, so the file holds the bare pairs with no header,
    // and the reader has to know the layout.
    EXPECT_EQ(std::ftell(f), long(n) * 16);
    std::rewind(f);
    CData back(&trace, &tran);
    // Asking for 750 points returns the 700 that were there: the return value is the number read,
    // and a short file is not an error.
    EXPECT_EQ(back.Open(f, n + 50), n); // the data ends first
    std::fclose(f);
    ASSERT_EQ(back.GetCount(), n);
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(back.GetDataAt(i, &x, &y, false));
        ASSERT_EQ(x, T(i));
        ASSERT_EQ(y, Y(i));
    }
    // The extremes are not in the file, so opening has to rebuild them, for full block 1 and for
    // the partly filled block 2 alike.
    EXPECT_EQ(back.GetBlock(1)->y_max, run.GetBlock(1)->y_max);
    EXPECT_EQ(back.GetBlock(2)->y_min, run.GetBlock(2)->y_min);
}

// One setting to try: the sample type, the x of the first sample, the distance between samples and
// whether SetSampleType takes it.
struct SampleTypeRow {
    int type;
    double x_zero;
    double x_step;
    bool accepted;
};

TEST_F(TranRun, FixedStepSettingsThatCannotIndexAreRefused) {
    const SampleTypeRow rows[] = {
        {1, 0.0, 1e-3, true},  {8, -2.0, 0.5, true},
        {0, 0.0, 0.0, true}, // points stored as doubles need no step
        {9, 0.0, 1.0, false},  {-1, 0.0, 1.0, false},
        {3, 0.0, 0.0, false},  {3, 0.0, -1.0, false},
        {3, 0.0, kNaN, false}, {3, 0.0, INFINITY, false},
        {3, kNaN, 1.0, false}, {3, -INFINITY, 1.0, false},
    };
    for (const auto& r : rows) {
        // A new run for each row, so that a refused setting is compared with the defaults and not
        // with what an earlier row left behind.
        CData d(&trace, &tran);
        EXPECT_EQ(d.SetSampleType(r.type, r.x_zero, r.x_step, 0.0, 1.0, 0.0), r.accepted)
            << r.type << " " << r.x_step;
        // A refusal changes nothing: type 0, 16 bytes per point and a step of 1 are still in
        // force.
        if (!r.accepted) {
            EXPECT_EQ(d.GetSampleType(), 0);
            EXPECT_EQ(d.GetBytesPerPoint(), 16);
            EXPECT_EQ(d.GetXStep(), 1.0);
        }
    }
    // A run that already holds points keeps its layout.
    ASSERT_TRUE(run.AddDataPoint(0.0, 0.0));
    // Changing the width now would make the stored bytes read as something else.
    EXPECT_FALSE(run.SetSampleType(1, 0.0, 1.0, 0.0, 1.0, 0.0));
    EXPECT_EQ(run.GetBytesPerPoint(), 16);
}

// Every point that GetBlockDataAt reads from i on (at most n) as GetDataAt reads it, and how
// many it read.
int ExpectBlockReadsAsPoints(const CData& run, int i, int n, bool levels) {
    // At least one element, so that the buffers exist even for the rows that ask for 0 points.
    std::vector<double> x(std::max(n, 1)), y(std::max(n, 1));
    const int read = run.GetBlockDataAt(i, n, x.data(), y.data(), levels);
    for (int k = 0; k < read; ++k) {
        double px = 0, py = 0;
        EXPECT_TRUE(run.GetDataAt(i + k, &px, &py, levels)) << i + k;
        // Exact equality is meant: both ways of reading must give the same double, with shift and
        // levels applied alike.
        EXPECT_EQ(x[std::size_t(k)], px) << i + k;
        EXPECT_EQ(y[std::size_t(k)], py) << i + k;
    }
    return read;
}

TEST_F(TranRun, BlockReadsGiveThePointsUpToTheEndOfTheirBlock) {
    run.compress = false;
    const int n = 600;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(T(i), Y(i)));
    // A nonzero shift would show up in x if one of the two ways of reading left it out.
    trace.shift = 0.25;
    // A read stops at the block's end: from 10 there are 256 - 10 = 246 points, from 300 there are
    // 512 - 300 = 212, and from 512 just 600 - 512 = 88. A start at -1 or 600, or a request for 0,
    // gives 0 points.
    const struct {
        int mode;
        int i, n;
        int read; // up to the block's end, the count or n
    } rows[] = {{0, 0, 256, 256},   {0, 10, 256, 246}, {0, 250, 3, 3}, {0, 512, 256, 88},
                {0, 599, 9, 1},     {0, 600, 9, 0},    {0, -1, 9, 0},  {0, 5, 0, 0},
                {2, 300, 256, 212}, {1, 256, 40, 40}};
    for (const auto& r : rows) {
        trace.mode = r.mode;
        trace.dig_threshold = 0.5;
        EXPECT_EQ(ExpectBlockReadsAsPoints(run, r.i, r.n, true), r.read) << r.mode << " " << r.i;
        EXPECT_EQ(ExpectBlockReadsAsPoints(run, r.i, r.n, false), r.read) << r.i;
    }
}

TEST_F(TranRun, FixedStepSamplesAreScaledAndIndexed) {
    // int16 samples, x = 1 + i * 0.5, y = (s - 100) * 0.25 + 3.
    ASSERT_TRUE(run.SetSampleType(3, 1.0, 0.5, 3.0, 0.25, 100.0));
    EXPECT_EQ(run.GetBytesPerPoint(), 2);
    const int n = 600;
    std::vector<std::int16_t> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = std::int16_t(i * 7 - 2000);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(samples.data(), 2, n, f), std::size_t(n));
    std::rewind(f);
    // Open reads in the run's own layout, here 2 bytes per sample, so the type must be set first.
    EXPECT_EQ(run.Open(f, n), n);
    std::fclose(f);
    ASSERT_EQ(run.GetCount(), n);
    // The call reports success although nothing is stored, so the count is what tells.
    EXPECT_TRUE(run.AddDataPoint(1e6, 1.0)); // computed points do not go into a fixed-step run
    EXPECT_EQ(run.GetCount(), n);

    for (int i : {0, 255, 256, 599}) {
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetDataAt(i, &x, &y, false));
        EXPECT_DOUBLE_EQ(x, 1.0 + i * 0.5) << i;
        EXPECT_DOUBLE_EQ(y, (samples[i] - 100.0) * 0.25 + 3.0) << i;
    }
    EXPECT_EQ(run.Find(0.9), -1);
    EXPECT_EQ(run.Find(1.0), 0);
    // (151.2 - 1) / 0.5 = 300.4, rounded down to 300. Far beyond the end the index stops at the
    // last sample.
    EXPECT_EQ(run.Find(1.0 + 300 * 0.5 + 0.2), 300);
    EXPECT_EQ(run.Find(1e9), n - 1);
    EXPECT_EQ(run.Find(kNaN), -1);
    double y = 0;
    ASSERT_TRUE(run.GetDataPoint(1.0 + 10.25 * 0.5 * 2, &y, false)); // x of sample 20.5
    // Samples 20 and 21 are -1860 and -1853. Less the offset of 100 their mean is -1956.5, and
    // times 0.25 plus 3 that gives -486.125.
    EXPECT_DOUBLE_EQ(y, 0.5 * ((samples[20] - 100.0) + (samples[21] - 100.0)) * 0.25 + 3.0);
    // The samples rise, so block 1 has its highest at 511: (1577 - 100) * 0.25 + 3 = 372.25. The
    // extremes are kept in scaled units, not as raw samples.
    EXPECT_DOUBLE_EQ(run.GetBlock(1)->y_max, (samples[511] - 100.0) * 0.25 + 3.0);
    EXPECT_EQ(ExpectBlockReadsAsPoints(run, 250, 256, false), 6);
    EXPECT_EQ(ExpectBlockReadsAsPoints(run, 512, 256, false), 88);

    // A block whose step was spoilt afterwards gives no index, not a division by zero.
    run.GetBlock(0)->x_step = 0.0;
    EXPECT_EQ(run.Find(5.0), -1);
    run.GetBlock(0)->x_step = kNaN;
    EXPECT_EQ(run.Find(5.0), -1);
    EXPECT_FALSE(run.GetDataPoint(5.0, &y, false));
}

TEST_F(TranRun, FixedStepSamplesAppendOneByOneWithContinuousX) {
    // int8 samples, x = 2 + i * 0.1, y = s * 0.5.
    ASSERT_TRUE(run.SetSampleType(1, 2.0, 0.1, 0.0, 0.5, 0.0));
    for (int i = 0; i < 600; ++i) {
        // Runs from -100 to 99 and then starts over, which stays within the range of int8.
        const std::int8_t s = std::int8_t(i % 200 - 100);
        ASSERT_TRUE(run.AddBlockData(&s));
    }
    ASSERT_EQ(run.GetCount(), 600);
    for (int i : {0, 255, 256, 511, 512, 599}) {
        double x = 0, y = 0;
        ASSERT_TRUE(run.GetDataAt(i, &x, &y, false));
        // 0.1 has no exact double, so x is compared with a small margin, while y is a multiple of
        // 0.5 and must match exactly.
        EXPECT_NEAR(x, 2.0 + i * 0.1, 1e-9) << i;
        EXPECT_EQ(y, (i % 200 - 100) * 0.5) << i;
    }
    // Block 1 covers samples 256 to 511: sample 400 is -100, scaled to -50, and sample 399 is 99,
    // scaled to 49.5.
    EXPECT_EQ(run.GetBlock(1)->y_min, -50.0);
    EXPECT_EQ(run.GetBlock(1)->y_max, 49.5);
    const std::vector<double> pairs = run.Copy();
    ASSERT_EQ(pairs.size(), 1200u);
    // Copy gives scaled pairs even for raw samples: sample 300 has x = 2 + 300 * 0.1 = 32 and the
    // value 300 % 200 - 100 = 0.
    EXPECT_NEAR(pairs[2 * 300], 32.0, 1e-9);
    EXPECT_EQ(pairs[2 * 300 + 1], 0.0);

    CData doubles(&trace, &tran);
    const std::int8_t s = 1;
    // A run that stores doubles has no use for a bare sample without a time, so it is refused and
    // not stored.
    EXPECT_FALSE(doubles.AddBlockData(&s));
    EXPECT_EQ(doubles.GetCount(), 0);
}

TEST_F(TranRun, CopyPasteAndDuplicateKeepEveryPoint) {
    const int n = 1000;
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(run.AddDataPoint(T(i), Y(i)));
    const std::vector<double> raw = run.Copy();
    ASSERT_EQ(raw.size(), std::size_t(2 * n));
    // The copy is one flat array of x and y in turn: point i has its x at 2 * i and its y right
    // after it.
    EXPECT_EQ(raw[2 * 700], T(700));
    EXPECT_EQ(raw[2 * 700 + 1], Y(700));

    CData pasted(&trace, &tran);
    ASSERT_TRUE(pasted.Paste(raw.data(), n));
    CData dup(&trace, &tran);
    ASSERT_TRUE(dup.AddDataPoint(-5.0, 1.0)); // replaced by the copy
    ASSERT_TRUE(dup.Duplicate(run));
    for (CData* d : {&pasted, &dup}) {
        ASSERT_EQ(d->GetCount(), n);
        for (int i = 0; i < n; i += 37) {
            double x = 0, y = 0;
            ASSERT_TRUE(d->GetDataAt(i, &x, &y, false));
            ASSERT_EQ(x, T(i));
            ASSERT_EQ(y, Y(i));
        }
        EXPECT_EQ(d->Find(T(513)), 513);
        EXPECT_EQ(d->GetBlock(2)->y_max, run.GetBlock(2)->y_max);
        // The duplicate must own its bytes, or clearing one run would take the points from the
        // other.
        EXPECT_NE(d->GetBlock(0)->data, run.GetBlock(0)->data);
    }
    // A pasted point may not go back in time.
    const double back[2] = {0.0, 0.0};
    // Paste appends, so the order rule of single points applies: time 0 lies before the last
    // pasted time of about 1 and is refused with the run unchanged.
    EXPECT_FALSE(pasted.Paste(back, 1));
    EXPECT_EQ(pasted.GetCount(), n);
}

TEST(DataBlock, SampleTypesReadTheirStoredNumbers) {
    alignas(8) unsigned char raw[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // The same bytes are read as each type in turn, with the number each should yield. The odd
    // types give signed values and the even ones unsigned.
    const struct {
        int type;
        double stored;
    } rows[] = {{1, -2.0}, {2, 254.0}, {3, -2.0}, {4, 65534.0}, {5, -2.0}, {6, 4294967294.0}};
    for (const auto& r : rows) {
        CDataBlock b;
        b.sample_type = r.type;
        b.bytes_per_point = SampleWidth(r.type);
        // The block reads from this local array, which has to outlive it.
        b.data = reinterpret_cast<std::byte*>(raw);
        b.count = 1;
        b.y_scale = 2.0;
        b.y_offset = 1.0;
        b.y_zero = 10.0;
        double x = 0, y = 0;
        ASSERT_TRUE(b.GetBlockDataAt(0, &x, &y));
        // For type 2: (254 - 1) * 2 + 10 = 516.
        EXPECT_EQ(y, (r.stored - 1.0) * 2.0 + 10.0) << r.type;
        EXPECT_FALSE(b.GetBlockDataAt(1, &x, &y));
        EXPECT_FALSE(b.GetBlockDataAt(-1, &x, &y));
    }
    CDataBlock unknown;
    unknown.sample_type = 12;
    unknown.data = reinterpret_cast<std::byte*>(raw);
    unknown.count = 1;
    unknown.y_offset = 1.0;
    unknown.y_zero = 5.0;
    double x = 0, y = 0;
    ASSERT_TRUE(unknown.GetBlockDataAt(0, &x, &y));
    // An unknown type does not fail the read. With 0 for the stored number and the default scale
    // of 1 this gives (0 - 1) * 1 + 5 = 4.
    EXPECT_EQ(y, 4.0); // the stored number reads as 0
    CDataBlock doubles;
    doubles.count = 1;
    doubles.data = reinterpret_cast<std::byte*>(raw);
    // A block left at its default type is not read by this call even with data and a count set, so
    // the result has to be checked.
    EXPECT_FALSE(doubles.GetBlockDataAt(0, &x, &y));
    EXPECT_EQ(SampleWidth(7), 4);
    EXPECT_EQ(SampleWidth(8), 8);
    // Type 0 has no sample width of its own: its points are whole pairs of doubles.
    EXPECT_EQ(SampleWidth(0), 0);
}

TEST_F(TranRun, BlockSummaryIntegratesTheStraightLines) {
    run.compress = false;
    for (int k = 0; k < 300; ++k)
        ASSERT_TRUE(run.AddDataPoint(k, k));
    // A reference into the run, since CalcBlock leaves its results in the block itself.
    CDataBlock& full = *run.GetBlock(0);
    full.CalcBlock(0, 255, &trace, 0.0);
    EXPECT_TRUE(full.sum_valid);
    EXPECT_DOUBLE_EQ(full.sum_integral, 255.0 * 255.0 / 2);
    // The square of each line is integrated exactly, giving 5,527,125. A trapezoid rule on the
    // squared values would come out 42.5 too high.
    EXPECT_DOUBLE_EQ(full.sum_integral2, 255.0 * 255.0 * 255.0 / 3); // exact for straight lines
    EXPECT_EQ(full.sum_min, 0.0);
    EXPECT_EQ(full.sum_max, 255.0);

    // A digital trace holds each value until the next point: sum of y_k over 10..19.
    trace.mode = 1;
    trace.dig_threshold = 14.5;
    full.CalcBlock(10, 20, &trace, 0.0);
    // The valid flag from the full pass has to be cleared here, because the sums now describe
    // points 10 to 20.
    EXPECT_FALSE(full.sum_valid);
    // Point 20 only closes the last interval: its own level of 1 is held for no time within the
    // range and adds nothing.
    EXPECT_EQ(full.sum_integral, 5.0); // levels 1 at x = 15 .. 19, each held for 1
    EXPECT_EQ(full.sum_min, 0.0);
    EXPECT_EQ(full.sum_max, 1.0);

    // A partial block never keeps a whole-block summary.
    CDataBlock& part = *run.GetBlock(1);
    // Block 1 holds the last 44 of the 300 points, fewer than the range asks for.
    part.CalcBlock(0, 255, &trace, 0.0);
    EXPECT_FALSE(part.sum_valid);
}

TEST_F(AcRun, InterpolatesInLogFrequencyAndDecibels) {
    // A point of a non-transient run is three doubles: frequency, magnitude and phase.
    ASSERT_EQ(run.GetStride(), 3);
    ASSERT_TRUE(run.AddFreqDataPoint(10.0, 1.0, 0.0));
    ASSERT_TRUE(run.AddFreqDataPoint(100.0, 10.0, 90.0)); // 20 dB higher
    // About 31.6 Hz, halfway between 10 and 100 on a logarithmic axis. The decibels there are
    // halfway between 0 and 20, and 10 dB is a magnitude of 10^0.5, about 3.16.
    const double fmid = std::sqrt(1000.0);
    trace.ac_hlog = trace.ac_vlog = true;
    double a = 0, db = 0, ph = 0;
    ASSERT_TRUE(run.GetFreqDataPoint(fmid, &a, &db, &ph));
    EXPECT_NEAR(db, 10.0, 1e-9);
    EXPECT_NEAR(a, std::pow(10.0, 0.5), 1e-9);
    EXPECT_NEAR(ph, 45.0, 1e-9);

    // The magnitude is now interpolated directly, (1 + 10) / 2 = 5.5. Decibels are not worked out
    // in this setting, hence the NaN.
    trace.ac_vlog = false;
    ASSERT_TRUE(run.GetFreqDataPoint(fmid, &a, &db, &ph));
    EXPECT_NEAR(a, 5.5, 1e-9);
    EXPECT_TRUE(std::isnan(db));

    trace.ac_hlog = false;
    // On a linear axis the midpoint of 10 and 100 is 55.
    ASSERT_TRUE(run.GetFreqDataPoint(55.0, &a, &db, &ph));
    EXPECT_NEAR(a, 5.5, 1e-12);
    EXPECT_NEAR(ph, 45.0, 1e-12);

    // Real and imaginary part views of the stored magnitude and phase.
    trace.ac_out = 2;
    ASSERT_TRUE(run.GetFreqDataPoint(100.0, &a, &db, &ph));
    EXPECT_NEAR(a, 10.0, 1e-9);
    trace.ac_out = 1;
    ASSERT_TRUE(run.GetFreqDataPoint(100.0, &a, &db, &ph));
    EXPECT_NEAR(a, 0.0, 1e-9);

    EXPECT_FALSE(run.GetFreqDataPoint(5.0, &a, &db, &ph));
    EXPECT_TRUE(std::isnan(a) && std::isnan(db) && std::isnan(ph));
    EXPECT_FALSE(run.GetFreqDataPoint(100.1, &a, &db, &ph));
}

TEST_F(AcRun, TheEvaluatorReadsStoredMagnitudesLinearly) {
    ASSERT_TRUE(run.AddFreqDataPoint(10.0, 1.0, 0.0));
    ASSERT_TRUE(run.AddFreqDataPoint(100.0, 10.0, 90.0));
    trace.ac_hlog = trace.ac_vlog = true;
    trace.ac_out = 1; // ignored by the evaluator's reading
    double a = 0, ph = 0;
    ASSERT_TRUE(run.GetFreqDataPointFormula(std::sqrt(1000.0), &a, &ph));
    // The frequency axis still counts: with ac_hlog the point is halfway and gives 5.5, on a
    // linear axis it would be about 3.16. The magnitude is not taken through decibels, which would
    // also give about 3.16.
    EXPECT_NEAR(a, 5.5, 1e-9);
    EXPECT_NEAR(ph, 45.0, 1e-9);

    CData zero(&trace, &tran);
    ASSERT_TRUE(zero.AddFreqDataPoint(10.0, 0.0, 0.0)); // no decibels for 0
    ASSERT_TRUE(zero.AddFreqDataPoint(100.0, 1.0, 0.0));
    // With ac_vlog set, a zero at one end of the interval makes both readings fail, even this one,
    // which otherwise interpolates linearly.
    EXPECT_FALSE(zero.GetFreqDataPointFormula(20.0, &a, &ph));
    EXPECT_TRUE(std::isnan(a) && std::isnan(ph));
    double db = 0;
    EXPECT_FALSE(zero.GetFreqDataPoint(20.0, &a, &db, &ph));
}

TEST_F(AcRun, LogarithmicAxesNeedPositiveValues) {
    ASSERT_TRUE(run.AddFreqDataPoint(0.0, 1.0, 0.0));
    ASSERT_TRUE(run.AddFreqDataPoint(10.0, 2.0, 10.0));
    ASSERT_TRUE(run.AddFreqDataPoint(10.0, 4.0, 20.0)); // two points at one frequency
    ASSERT_TRUE(run.AddFreqDataPoint(20.0, 8.0, 30.0));
    double a = 0, db = 0, ph = 0;
    trace.ac_hlog = true;
    // The point at 5 Hz is inside the run, but its interval starts at 0 Hz. The lookup must fail
    // with NaN and not pass on an infinite logarithm.
    EXPECT_FALSE(run.GetFreqDataPoint(5.0, &a, &db, &ph)); // no log of 0 Hz
    EXPECT_TRUE(std::isnan(a) && std::isnan(db) && std::isnan(ph));
    EXPECT_FALSE(run.GetFreqDataPointFormula(5.0, &a, &ph));
    trace.ac_hlog = false;
    ASSERT_TRUE(run.GetFreqDataPoint(5.0, &a, &db, &ph));
    EXPECT_DOUBLE_EQ(a, 1.5);
    // Two points at one frequency form a step as in a transient run, and there is no division by
    // their zero distance.
    ASSERT_TRUE(run.GetFreqDataPoint(10.0, &a, &db, &ph)); // the later of the two
    EXPECT_DOUBLE_EQ(a, 4.0);
    EXPECT_DOUBLE_EQ(ph, 20.0);
    ASSERT_TRUE(run.GetFreqDataPoint(20.0, &a, &db, &ph));
    EXPECT_DOUBLE_EQ(a, 8.0);
    EXPECT_TRUE(std::isnan(db));
}

TEST_F(AcRun, FrequenciesOutOfOrderAreStoredInOrder) {
    // Each magnitude equals its frequency and each phase its negative, so a value that did not
    // move along with its frequency would show. Transient runs refuse such input instead of
    // sorting it.
    for (double f : {100.0, 10.0, 1000.0, 1.0, 50.0})
        ASSERT_TRUE(run.AddFreqDataPoint(f, f, -f));
    // NaN compares with nothing, so it has no place in the order.
    EXPECT_FALSE(run.AddFreqDataPoint(kNaN, 1.0, 1.0));
    ASSERT_EQ(run.GetCount(), 5);
    const double sorted[] = {1.0, 10.0, 50.0, 100.0, 1000.0};
    ASSERT_TRUE(run.GetFirst(0));
    for (double f : sorted) {
        double fr = 0, a = 0, b = 0;
        ASSERT_TRUE(run.GetNextFreqData(&fr, &a, &b));
        EXPECT_EQ(fr, f);
        EXPECT_EQ(a, f);
        EXPECT_EQ(b, -f);
    }
    // The extremes come from the magnitudes, 1 to 1000. The phases, which go down to -1000, must
    // not enter them.
    EXPECT_EQ(run.GetBlock(0)->y_min, 1.0);
    EXPECT_EQ(run.GetBlock(0)->y_max, 1000.0);
    EXPECT_EQ(run.Find(60.0), 2);
}

TEST_F(AcRun, TheTraceShiftMovesEveryFrequencyReadByIndex) {
    ASSERT_TRUE(run.AddFreqDataPoint(10.0, 1.0, 0.0));
    ASSERT_TRUE(run.AddFreqDataPoint(100.0, 2.0, 45.0));
    // Applied on reading, so the stored frequencies stay 10 and 100.
    trace.shift = 5.0;
    // Point 1 is stored at 100 Hz: read at 100 + 5 = 105 Hz, where Find places it too; the
    // magnitude and the phase as stored.
    double f = 0, a = 0, b = 0;
    ASSERT_TRUE(run.GetFreqDataAt(1, &f, &a, &b));
    EXPECT_EQ(f, 105.0);
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(b, 45.0);
    EXPECT_EQ(run.Find(105.0), 1);
    ASSERT_TRUE(run.GetFirst(1));
    double fn = 0, an = 0, bn = 0;
    ASSERT_TRUE(run.GetNextFreqData(&fn, &an, &bn));
    // The cursor must give the same shifted frequency as the read by index.
    EXPECT_EQ(fn, f);
    // Outside the run: zeros, shift or not.
    for (int i : {-1, 2}) {
        EXPECT_FALSE(run.GetFreqDataAt(i, &f, &a, &b)) << i;
        EXPECT_EQ(f, 0.0);
        EXPECT_EQ(a, 0.0);
        EXPECT_EQ(b, 0.0);
    }
}

} // namespace

} // namespace data_test
