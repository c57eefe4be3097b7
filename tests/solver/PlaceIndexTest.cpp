// The index of a store's places against a map kept beside it, through long runs of keys set
// and erased: keys that share their first slot, runs that wrap around the table's end and
// growth must leave every key found where it was last set, and no erased key found.

#include "solver/PlaceIndex.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>

namespace place_index_test {
namespace {

// The same sequence on every platform.
std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void ExpectSame(const CPlaceIndex& index, const std::map<std::uint64_t, int>& expected,
                std::uint64_t keys) {
    for (std::uint64_t key = 0; key < keys; key++) {
        const auto at = expected.find(key);
        ASSERT_EQ(index.Find(key), at == expected.end() ? -1 : at->second) << "key " << key;
    }
}

TEST(PlaceIndex, FindsWhatWasLastSetThroughSetsAndErases) {
    // Few keys crowd the table's runs; many make it grow.
    for (const std::uint64_t keys : {std::uint64_t(40), std::uint64_t(3000)}) {
        CPlaceIndex index;
        std::map<std::uint64_t, int> expected;
        std::uint32_t state = 7;
        for (int step = 0; step < 20000; step++) {
            const std::uint64_t key = Next(state) % keys;
            const int place = static_cast<int>(Next(state) % 500);
            if (Next(state) % 3 == 0) {
                const auto at = expected.find(key);
                // Erasing a key for another place than its own leaves it.
                const int erased = at != expected.end() && Next(state) % 2 ? at->second : place;
                index.Erase(key, erased);
                if (at != expected.end() && at->second == erased) expected.erase(at);
            } else {
                index.Set(key, place);
                expected[key] = place;
            }
            if (step % 997 == 0) ExpectSame(index, expected, keys);
        }
        ExpectSame(index, expected, keys);
        index.Clear();
        EXPECT_EQ(index.Find(1), -1);
    }
}

} // namespace
} // namespace place_index_test
