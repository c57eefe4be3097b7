// The cache of stamping passes on its own: entries evicted to the store are found by their
// states, the store keeps its bound by evicting the least used and refuses too big an entry,
// a miss's states key the next insert, and rows swapped in at a hit are copied back into the
// entry only when they are written.

#include "solver/StampCache.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace stamp_cache_test {
namespace {

// The states {s, 0} hashed to s: a key the test controls.
auto KeyOf(int s) {
    return [s](std::vector<int>& states) {
        states.assign({s, 0});
        return static_cast<std::uint64_t>(s);
    };
}

bool SameStates(const CStampCache::SEntry& entry, const std::vector<int>& states) {
    return entry.states == states;
}

void NoSideVectors(CStampCache::SEntry&) {}

// A pass of states s inserted and evicted to the store, its u holding `doubles` values.
void StorePass(CStampCache& cache, CSparseRows& b, CSparseRows& c, int s, std::size_t doubles) {
    cache.BeginLookup();
    CStampCache::SEntry& entry = cache.Insert(KeyOf(s));
    entry.u.assign(doubles, double(s));
    cache.EvictCurrent(b, c, SameStates, NoSideVectors);
}

int Find(CStampCache& cache, int s) {
    return cache.FindStored(KeyOf(s), SameStates);
}

TEST(StampCache, StoreEvictsTheLeastUsedAndRefusesTooBigAnEntry) {
    CSparseRows b;
    CSparseRows c;
    CStampCache cache;
    EXPECT_EQ(Find(cache, 0), -1);
    for (int s = 0; s <= int(CStampCache::kStored); s++)
        StorePass(cache, b, c, s, 4);
    // One more than the bound: the first stored is the one used longest ago.
    EXPECT_EQ(Find(cache, 0), -1);
    for (const int s : {1, 2, int(CStampCache::kStored)})
        EXPECT_GE(Find(cache, s), 0) << s;

    // Taken from the store it becomes current with its values, and leaves the store.
    const int at = Find(cache, 2);
    ASSERT_GE(at, 0);
    CStampCache::SEntry taken = cache.TakeStored(static_cast<std::size_t>(at));
    cache.MakeCurrent(taken);
    EXPECT_TRUE(cache.Current().valid);
    EXPECT_EQ(cache.Current().u, std::vector<double>(4, 2.0));
    EXPECT_EQ(Find(cache, 2), -1);

    // An entry of more than a quarter of the byte bound is not stored.
    const std::size_t too_big = CStampCache::kStoredBytes / 4 / sizeof(double) + 1;
    StorePass(cache, b, c, -1, too_big);
    EXPECT_EQ(Find(cache, -1), -1);
    EXPECT_LE(cache.Bytes(), CStampCache::kStoredBytes + too_big * sizeof(double));

    cache.Clear();
    EXPECT_EQ(Find(cache, 1), -1);
    EXPECT_FALSE(cache.Current().valid);
}

TEST(StampCache, StoreOfEntriesTooLargeForManyKeepsToTheSmallBound) {
    // Just over and well under the size of which kFewest fill the store's bound.
    const std::size_t share = CStampCache::kStoredBytes / CStampCache::kFewest / sizeof(double);
    struct SCase {
        std::size_t doubles;
        bool all_kept;
    };
    for (const SCase c : {SCase{.doubles = share + 1, .all_kept = false},
                          SCase{.doubles = share / 2, .all_kept = true}}) {
        SCOPED_TRACE(c.doubles);
        CSparseRows b;
        CSparseRows rows_c;
        CStampCache cache;
        // Twice the small bound's worth of the larger entries.
        const int passes = int(2 * CStampCache::kSmallStoredBytes / (share * sizeof(double))) + 2;
        for (int s = 0; s < passes; s++)
            StorePass(cache, b, rows_c, s, c.doubles);
        EXPECT_GE(Find(cache, passes - 1), 0);
        EXPECT_EQ(Find(cache, 0) >= 0, c.all_kept);
        if (!c.all_kept) {
            EXPECT_LE(cache.Bytes(),
                      CStampCache::kSmallStoredBytes + 2 * c.doubles * sizeof(double));
        }
    }
}

TEST(StampCache, EqualEntryReplacesTheStoredOneAndAMissKeysTheNextInsert) {
    CSparseRows b;
    CSparseRows c;
    CStampCache cache;
    StorePass(cache, b, c, 5, 4);
    StorePass(cache, b, c, 5, 4);
    StorePass(cache, b, c, 6, 4);
    // Found in the order stored: the second pass of states 5 took the first one's place.
    EXPECT_EQ(Find(cache, 5), 0);
    EXPECT_EQ(Find(cache, 6), 1);

    // A miss notes the present states: the pass stamped next is inserted under them, whatever
    // the key would give by then.
    cache.BeginLookup();
    EXPECT_EQ(Find(cache, 7), -1);
    const CStampCache::SEntry& entry = cache.Insert(KeyOf(8));
    EXPECT_EQ(entry.states, (std::vector<int>{7, 0}));
    EXPECT_EQ(entry.hash, 7u);
    // Each insert is a new stamping.
    const std::uint64_t id = entry.id;
    cache.Insert(KeyOf(8));
    EXPECT_GT(cache.Current().id, id);
    EXPECT_EQ(cache.Current().states, (std::vector<int>{8, 0}));
}

TEST(StampCache, RowsSwappedInAreCopiedBackOnlyWhenWritten) {
    CSparseRows b;
    CSparseRows c;
    b.Resize(2);
    c.Resize(2);
    b.Append(b[1], 1);
    b.Values(b[1])[0] = 3;
    CStampCache cache;
    CStampCache::SEntry& entry = cache.Insert(KeyOf(1));
    entry.b = b;
    entry.c = c;
    EXPECT_TRUE(cache.RowsAreCurrent());
    // A new stamping writes other values; the hit swaps the entry's rows in.
    cache.RowsChanged();
    b.Values(b[1])[0] = 9;
    cache.SwapIn(b, c);
    EXPECT_TRUE(cache.RowsAreCurrent());
    EXPECT_EQ(b.Values(b[1])[0], 3.0);
    EXPECT_EQ(cache.Current().b.Values(cache.Current().b[1])[0], 9.0);
    // A write detaches the rows: the entry takes a copy of them as they stand.
    cache.Detach(b, true);
    EXPECT_FALSE(cache.BUnchanged());
    EXPECT_TRUE(cache.CUnchanged());
    b.Values(b[1])[0] = 4;
    EXPECT_EQ(cache.Current().b.Values(cache.Current().b[1])[0], 3.0);
    // Swapped back unchanged, the entry has its rows and the working ones theirs.
    cache.RowsChanged();
    cache.SwapIn(b, c);
    EXPECT_EQ(b.Values(b[1])[0], 3.0);
    cache.SwapBack(b, c);
    EXPECT_EQ(b.Values(b[1])[0], 4.0);
    EXPECT_EQ(cache.Current().b.Values(cache.Current().b[1])[0], 3.0);
    EXPECT_FALSE(cache.RowsAreCurrent());
}

} // namespace
} // namespace stamp_cache_test
