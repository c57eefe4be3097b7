#pragma once
// Bounded stores of kept factors and eliminations: each item knows when it served last (used)
// and what it holds (Bytes()).

#include <cstddef>
#include <utility>
#include <vector>

// Removes the items used longest ago until `bytes` more fit within `bound`; `held` counts
// what the items hold.
template <class Item, class Count>
void MakeRoom(std::vector<Item>& items, Count& held, Count bytes, Count bound) {
    while (!items.empty() && held + bytes > bound) {
        std::size_t k = 0;
        for (std::size_t j = 1; j < items.size(); j++)
            if (items[j].used < items[k].used) k = j;
        held -= static_cast<Count>(items[k].Bytes());
        items[k] = std::move(items.back());
        items.pop_back();
    }
}
