// The solver's caches at their bounds: the entry evicted is the least recently used, a key is
// confirmed whole beyond its hash, a stale entry is filled again in its place, and a byte bound
// evicts as a count bound does.

#include "solver/FactorCache.h"
#include "solver/TrapezoidTermsCache.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace solver_caches_test {
namespace {

CFactorCache::SKey Key(std::uint64_t stamping) {
    return CFactorCache::MakeKey(stamping, 2, 1, 1e-6, 1e-12);
}

std::uint64_t FactorsOf(CFactorCache& cache, std::uint64_t stamping) {
    const CFactorCache::SEntry* entry = cache.Find(Key(stamping));
    return entry ? entry->factors : 0;
}

TEST(FactorCache, EvictsTheLeastRecentlyUsedAtItsBound) {
    CFactorCache cache;
    const std::uint64_t bound = CFactorCache::kBound;
    for (std::uint64_t k = 1; k <= bound; k++)
        cache.Insert(Key(k), 1000 + k);
    ASSERT_EQ(cache.Size(), CFactorCache::kBound);
    // Finding is no use; a hit is: 1 becomes the most recent, 2 the least.
    cache.Find(Key(2));
    cache.Hit(*cache.Find(Key(1)));
    cache.Insert(Key(bound + 1), 7);
    EXPECT_EQ(cache.Size(), CFactorCache::kBound);
    EXPECT_EQ(cache.Find(Key(2)), nullptr);
    EXPECT_EQ(FactorsOf(cache, 1), 1001u);
    EXPECT_EQ(FactorsOf(cache, 3), 1003u);
    EXPECT_EQ(FactorsOf(cache, bound + 1), 7u);
    cache.Insert(Key(bound + 2), 8);
    EXPECT_EQ(cache.Find(Key(3)), nullptr);
    EXPECT_EQ(FactorsOf(cache, 4), 1004u);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Find(Key(1)), nullptr);
}

TEST(FactorCache, ConfirmsTheWholeKeyAndRefillsAStaleEntryInPlace) {
    CFactorCache cache;
    for (std::uint64_t k = 1; k <= CFactorCache::kBound; k++)
        cache.Insert(Key(k), 1000 + k);
    // The same hash for another tolerance is another matrix.
    CFactorCache::SKey other = Key(5);
    other.zero = 1e-9;
    EXPECT_EQ(cache.Find(other), nullptr);
    CFactorCache::SEntry* stale = cache.Find(Key(5));
    ASSERT_NE(stale, nullptr);
    CFactorCache::MarkStale(*stale);
    EXPECT_EQ(cache.Find(Key(5))->factors, 0u);
    // Its key inserted again takes its entry: nothing is evicted, 1 (the least recent) stays.
    cache.Insert(Key(5), 55);
    EXPECT_EQ(FactorsOf(cache, 5), 55u);
    EXPECT_EQ(FactorsOf(cache, 1), 1001u);
    EXPECT_EQ(cache.Size(), CFactorCache::kBound);
}

// An entry is among the recent ones exactly while a cache of kRecent entries, evicting the least
// recently used, would hold its key: checked against such a cache kept beside it, over inserts
// and hits of keys drawn from more than kBound, stale ones among them.
TEST(FactorCache, RecentEntriesAreThoseASmallerCacheWouldHold) {
    CFactorCache cache;
    std::vector<std::uint64_t> small; // its keys, the most recent last
    const auto use_small = [&small](std::uint64_t k) {
        std::erase(small, k);
        small.push_back(k);
        if (small.size() > CFactorCache::kRecent) small.erase(small.begin());
    };
    std::uint64_t seed = 12345;
    const auto draw = [&seed](std::uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n + 1;
    };
    int hits = 0;
    int recent = 0;
    int older = 0;
    for (int step = 0; step < 20000; step++) {
        // Mostly cycles over 100 and 400 keys in turn, now and then another key.
        const std::uint64_t k = step % 7 == 0 ? draw(3 * CFactorCache::kBound)
                                : step % 2    ? 5000 + step % 400
                                              : step % 100 + 1;
        CFactorCache::SEntry* entry = cache.Find(Key(k));
        const bool in_small = std::find(small.begin(), small.end(), k) != small.end();
        ASSERT_EQ(entry && CFactorCache::AmongRecent(*entry), in_small) << "step " << step;
        recent += in_small;
        older += entry && !in_small;
        if (entry && step % 5 == 0) {
            CFactorCache::MarkStale(*entry);
            continue;
        }
        if (entry && step % 3 != 0) {
            cache.Hit(*entry);
            hits++;
        } else {
            cache.Insert(Key(k), 1000 + k);
        }
        use_small(k);
    }
    EXPECT_EQ(cache.Size(), CFactorCache::kBound);
    EXPECT_GT(hits, 1000);
    EXPECT_GT(recent, 1000);
    EXPECT_GT(older, 1000);
    // Emptied, the first entries are recent again.
    cache.Clear();
    cache.Insert(Key(1), 1);
    ASSERT_NE(cache.Find(Key(1)), nullptr);
    EXPECT_TRUE(CFactorCache::AmongRecent(*cache.Find(Key(1))));
}

TEST(TrapezoidTermsCache, EvictsTheLeastRecentlyUsedPastItsBytes) {
    CTrapezoidTermsCache cache;
    // Past a quarter of the bound an entry: four pass it, and the fifth insert evicts.
    const std::size_t values = CTrapezoidTermsCache::kBoundBytes / 4 / (2 * sizeof(double)) + 1;
    const auto fill = [values](double v) {
        return [values, v](CTrapezoidTermsCache::STerms& terms) {
            terms.b.assign(values, v);
            terms.c.assign(values, v);
        };
    };
    const auto key = [](std::uint64_t stamping) {
        return CTrapezoidTermsCache::SKey{.stamping = stamping, .modes = 1, .zero = 1e-12};
    };
    for (std::uint64_t k = 1; k <= 4; k++)
        cache.Insert(static_cast<long long>(k), key(k), fill(double(k)));
    EXPECT_EQ(cache.Size(), 4u);
    EXPECT_GT(cache.Bytes(), CTrapezoidTermsCache::kBoundBytes);
    // Found by its key under another pass's number: 1 becomes the most recent, 2 the least.
    ASSERT_NE(cache.Find(10, key(1)), nullptr);
    const CTrapezoidTermsCache::STerms& made = cache.Insert(11, key(5), fill(5.0));
    EXPECT_EQ(made.b[0], 5.0);
    EXPECT_EQ(cache.Size(), 4u);
    EXPECT_EQ(cache.Find(12, key(2)), nullptr);
    ASSERT_NE(cache.Find(13, key(1)), nullptr);
    EXPECT_EQ(cache.Find(13, key(1))->b[0], 1.0);
    EXPECT_EQ(cache.Find(14, key(3))->b[0], 3.0);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(cache.Find(15, key(1)), nullptr);
}

} // namespace
} // namespace solver_caches_test
