// The dense replay cache on its own: a hit needs the same rows, excluded unknowns and tolerance,
// and the bound evicts the entry used longest ago while an entry too big for it is refused.

#include "solver/DenseReplayCache.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <vector>

namespace dense_replay_cache_test {
namespace {

constexpr int kRows = 4;

// Rows 1.. of a small matrix, each with its diagonal and one entry beside it, flagged.
CSparseRows MakeRows(double scale) {
    CSparseRows rows;
    rows.Resize(kRows);
    for (int i = 1; i < kRows; i++) {
        SSparseRow& row = rows[i];
        rows.Append(row, i);
        rows.Values(row)[0] = scale * i;
        rows.Append(row, i % (kRows - 1) + 1);
        rows.Values(row)[1] = -scale;
        rows.SetFlags(row);
    }
    return rows;
}

// An entry of the rows as the solver lays them out, with `padding` bytes of rows left.
CDenseReplayCache::SEntry MakeEntry(const CSparseRows& rows, const std::vector<char>& excluded,
                                    double zero, std::size_t padding) {
    CDenseReplayCache::SEntry entry;
    entry.hash = CDenseReplayCache::Key(rows, excluded, kRows, zero);
    entry.zero = zero;
    entry.excluded = excluded;
    for (int i = 0; i < kRows; i++) {
        const SSparseRow& row = rows[i];
        entry.sizes.push_back(row.size);
        for (int q = 0; q < row.size; q++) {
            entry.cols.push_back(rows.Cols(row)[q]);
            entry.values.push_back(rows.Values(row)[q]);
            entry.flags.push_back(rows.Flags(row)[q]);
        }
        entry.cols.push_back(0);
        entry.values.push_back(0);
        entry.flags.push_back(row.any);
    }
    entry.left_values.assign(padding / sizeof(double), 1.0);
    entry.left_values.shrink_to_fit();
    return entry;
}

const CDenseReplayCache::SEntry* Find(CDenseReplayCache& cache, const CSparseRows& rows,
                                      const std::vector<char>& excluded, double zero) {
    return cache.Find(CDenseReplayCache::Key(rows, excluded, kRows, zero), rows, excluded, kRows,
                      zero);
}

TEST(DenseReplayCache, HitsOnlyTheSameRowsExcludedUnknownsAndTolerance) {
    const std::vector<char> excluded(kRows, 0);
    const CSparseRows rows = MakeRows(1);
    CDenseReplayCache cache;
    ASSERT_TRUE(cache.Insert(MakeEntry(rows, excluded, 1e-12, 0)));
    EXPECT_NE(Find(cache, rows, excluded, 1e-12), nullptr);
    EXPECT_EQ(Find(cache, MakeRows(2), excluded, 1e-12), nullptr);
    EXPECT_EQ(Find(cache, rows, excluded, 1e-9), nullptr);
    std::vector<char> other = excluded;
    other[2] = 1;
    EXPECT_EQ(Find(cache, rows, other, 1e-12), nullptr);
    // An entry left unflagged is another matrix.
    CSparseRows unflagged = MakeRows(1);
    unflagged.Flags(unflagged[1])[1] = 0;
    EXPECT_EQ(Find(cache, unflagged, excluded, 1e-12), nullptr);
    cache.Clear();
    EXPECT_EQ(Find(cache, rows, excluded, 1e-12), nullptr);
    EXPECT_EQ(cache.Bytes(), 0);
}

TEST(DenseReplayCache, EvictsTheLeastUsedWithinItsBoundAndRefusesTooBigAnEntry) {
    const std::vector<char> excluded(kRows, 0);
    // Each entry an eighth of the bound: eight fit, not nine.
    const std::size_t eighth = std::size_t(CDenseReplayCache::kBytes) / 8 - 4096;
    CDenseReplayCache cache;
    for (int k = 1; k <= 8; k++)
        ASSERT_TRUE(cache.Insert(MakeEntry(MakeRows(k), excluded, 1e-12, eighth)));
    for (int k = 1; k <= 8; k++)
        EXPECT_NE(Find(cache, MakeRows(k), excluded, 1e-12), nullptr) << k;
    // The first used again: the second is now the one used longest ago.
    ASSERT_NE(Find(cache, MakeRows(1), excluded, 1e-12), nullptr);
    ASSERT_TRUE(cache.Insert(MakeEntry(MakeRows(9), excluded, 1e-12, eighth)));
    EXPECT_LE(cache.Bytes(), CDenseReplayCache::kBytes + 64 * 1024);
    EXPECT_EQ(Find(cache, MakeRows(2), excluded, 1e-12), nullptr);
    for (const int k : {1, 3, 8, 9})
        EXPECT_NE(Find(cache, MakeRows(k), excluded, 1e-12), nullptr) << k;

    const std::int64_t before = cache.Bytes();
    const std::size_t too_big = std::size_t(CDenseReplayCache::kBytes) / 4 + 4096;
    EXPECT_FALSE(cache.Insert(MakeEntry(MakeRows(10), excluded, 1e-12, too_big)));
    EXPECT_EQ(Find(cache, MakeRows(10), excluded, 1e-12), nullptr);
    EXPECT_EQ(cache.Bytes(), before);
}

} // namespace
} // namespace dense_replay_cache_test
