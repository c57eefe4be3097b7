// The use order of a store's places against a walk over the store's use times: through long
// runs of uses of new places, of the oldest and of others, the oldest place it names must be
// the one the walk finds, the place a store of bounded size fills next.

#include "solver/LeastUsed.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace use_order_test {
namespace {

struct SItem {
    long long used = 0;
};

// The same sequence on every platform.
std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

TEST(UseOrder, NamesThePlaceUsedLongestAgoAsTheWalkFindsIt) {
    for (const std::size_t bound :
         {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(300)}) {
        std::vector<SItem> items;
        CUseOrder order;
        EXPECT_EQ(order.Oldest(), -1);
        long long clock = 0;
        std::uint32_t state = 12345;
        for (int step = 0; step < 20000; step++) {
            const std::uint32_t r = Next(state) % 4;
            std::size_t k = 0;
            if (items.size() < bound && r == 0) {
                k = items.size();
                items.emplace_back();
            } else if (items.empty()) {
                continue;
            } else if (r == 1) {
                // The one made room for, used again at once.
                k = static_cast<std::size_t>(order.Oldest());
            } else if (r == 2) {
                // The one used last, used again.
                k = LeastUsed(items, [](const SItem& item) { return -item.used; });
            } else {
                k = Next(state) % items.size();
            }
            items[k].used = ++clock;
            order.Use(k);
            ASSERT_EQ(order.Oldest(), static_cast<int>(LeastUsed(items)))
                << "bound " << bound << ", step " << step;
        }
        order.Clear();
        EXPECT_EQ(order.Oldest(), -1);
        order.Use(0);
        EXPECT_EQ(order.Oldest(), 0);
    }
}

} // namespace
} // namespace use_order_test
