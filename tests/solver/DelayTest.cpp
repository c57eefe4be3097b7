// Delay histories: interpolation, the dropping of passed records chunk by chunk, the memory
// statistic and the exact state text.

#include "solver/Delay.h"

#include "document/Tran.h"
#include "values/Compare.h"

#include <gtest/gtest.h>

namespace delay_test {

namespace {

constexpr std::uint64_t kOneValueChunk = 1024 * 2 * 8;
constexpr std::uint64_t kTwoValueChunk = 1024 * 3 * 8;

double ValueAt(CDelay& d, double T) {
    double v = -1.0;
    d.GetDelay(T, &v);
    return v;
}

TEST(Delay, InterpolatesAndKeepsTheRecordBeforeTheLastRequest) {
    CDelay d;
    EXPECT_EQ(ValueAt(d, 1.0), 0.0);
    ASSERT_TRUE(d.WriteDelay(0, 0));
    ASSERT_TRUE(d.WriteDelay(1, 10));
    EXPECT_DOUBLE_EQ(ValueAt(d, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(ValueAt(d, 0.1), 1.0); // still in the first segment
    EXPECT_EQ(ValueAt(d, -5), 0.0);         // before the first record: its value
    EXPECT_EQ(ValueAt(d, 2), 10.0);         // after the last: the last's
    EXPECT_EQ(d.ReadPosition(), 1);
    EXPECT_EQ(ValueAt(d, 0.5), 10.0); // the record at 0 is gone
}

TEST(Delay, TwoValuesInterpolateTogetherAndEqualTimesStep) {
    CDelay d(true);
    ASSERT_TRUE(d.WriteDelay(0, 1, -1));
    ASSERT_TRUE(d.WriteDelay(2, 3, -5));
    // Two records at one instant: the later one holds from that instant on.
    ASSERT_TRUE(d.WriteDelay(2, 7, 9));
    ASSERT_TRUE(d.WriteDelay(4, 9, 13));
    double v = 0;
    double z = 0;
    d.GetDelay(0.5, &v, &z);
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_DOUBLE_EQ(z, -2.0);
    d.GetDelay(2, &v, &z);
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(z, -5.0);
    d.GetDelay(3, &v, &z);
    EXPECT_DOUBLE_EQ(v, 8.0);
    EXPECT_DOUBLE_EQ(z, 11.0);
    // Without z only v is read.
    d.GetDelay(3, &v);
    EXPECT_DOUBLE_EQ(v, 8.0);
    CDelay empty(true);
    v = z = 5;
    empty.GetDelay(1, &v, &z);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(z, 0.0);
}

TEST(Delay, PassedChunksLeaveOneSpareAndTheStatistic) {
    CTran tran;
    CDelay d;
    d.SetAnalysis(&tran);
    for (int j = 0; j < 3000; ++j)
        ASSERT_TRUE(d.WriteDelay(j, 2.0 * j));
    EXPECT_EQ(d.ChunkCount(), 3);
    EXPECT_EQ(tran.memory_in_use.load(), 3 * kOneValueChunk);
    EXPECT_DOUBLE_EQ(ValueAt(d, 2048.5), 4097.0);
    EXPECT_EQ(d.Count(), 3000 - 2 * 1024);
    EXPECT_EQ(d.ReadPosition(), 0);
    EXPECT_EQ(d.ChunkCount(), 1);
    EXPECT_TRUE(d.HasSpare());
    EXPECT_EQ(tran.memory_in_use.load(), kOneValueChunk);
    // The held chunks move with the analysis.
    CTran other;
    d.SetAnalysis(&other);
    EXPECT_EQ(tran.memory_in_use.load(), 0u);
    EXPECT_EQ(other.memory_in_use.load(), kOneValueChunk);
    d.ClearDelay();
    EXPECT_EQ(other.memory_in_use.load(), 0u);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.ChunkCount(), 0);
    EXPECT_FALSE(d.HasSpare());
    EXPECT_EQ(ValueAt(d, 1), 0.0);
}

TEST(Delay, HistoryOfARunStaysWithinItsDelay) {
    // 200000 points 1 us apart read 3 ms back: about 3000 pending records, so never more than
    // four chunks, each read exact on the ramp v = t.
    CTran tran;
    {
        CDelay d(true);
        d.SetAnalysis(&tran);
        const double h = 1e-6;
        const double t0 = 3e-3;
        std::uint64_t most = 0;
        for (int j = 0; j <= 200000; ++j) {
            const double t = j * h;
            ASSERT_TRUE(d.WriteDelay(t, t, -t));
            double v = 0;
            double z = 0;
            const double T = t + 0.5 * h - t0;
            d.GetDelay(T, &v, &z);
            if (T > 0) {
                ASSERT_NEAR(v, T, 1e-15) << j;
                ASSERT_NEAR(z, -v, 1e-15) << j;
            } else {
                ASSERT_EQ(v, 0.0) << j;
            }
            ASSERT_LE(d.Count() - d.ReadPosition(), int(t0 / h) + 3) << j;
            most = std::max(most, tran.memory_in_use.load());
        }
        EXPECT_LE(most, 4 * kTwoValueChunk);
    }
    // Gone with the history.
    EXPECT_EQ(tran.memory_in_use.load(), 0u);
}

TEST(Delay, DataTextHoldsThePendingRecordsExactly) {
    CDelay d;
    EXPECT_EQ(d.GetDelayData(), "");
    ASSERT_TRUE(d.WriteDelay(0, 1));
    ASSERT_TRUE(d.WriteDelay(0.5, -2));
    ASSERT_TRUE(d.WriteDelay(1, 0.1));
    EXPECT_EQ(d.GetDelayData(), "0#000000000000F03F#000000000000E03F#00000000000000C0"
                                "#000000000000F03F#9A9999999999B93F");
    ValueAt(d, 0.75); // drops the record at 0
    EXPECT_EQ(d.GetDelayData(),
              double_to_hex(0.5) + double_to_hex(-2) + double_to_hex(1) + double_to_hex(0.1));
    CDelay two(true);
    ASSERT_TRUE(two.WriteDelay(1, 2, 3));
    EXPECT_EQ(two.GetDelayData(), double_to_hex(1) + double_to_hex(2) + double_to_hex(3));
}

} // namespace

} // namespace delay_test
