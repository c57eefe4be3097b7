#pragma once
// Bounded stores of kept factors, eliminations and passes: each item knows when it served last
// (used) and what it holds (Bytes()).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The bytes a vector holds.
template <class T>
std::int64_t HeldBytes(const std::vector<T>& v) {
    return std::int64_t(v.capacity() * sizeof(T));
}

// The place of the item used longest ago (the first of equals), `used` telling an item's
// time; the items are not empty.
template <class Item, class Used>
std::size_t LeastUsed(const std::vector<Item>& items, Used used) {
    std::size_t k = 0;
    for (std::size_t j = 1; j < items.size(); j++)
        if (used(items[j]) < used(items[k])) k = j;
    return k;
}

template <class Item>
std::size_t LeastUsed(const std::vector<Item>& items) {
    return LeastUsed(items, [](const Item& item) { return item.used; });
}

// Removes the items used longest ago until `bytes` more fit within `bound`; `held` counts
// what the items hold.
template <class Item, class Count>
void MakeRoom(std::vector<Item>& items, Count& held, Count bytes, Count bound) {
    while (!items.empty() && held + bytes > bound) {
        const std::size_t k = LeastUsed(items);
        held -= static_cast<Count>(items[k].Bytes());
        items[k] = std::move(items.back());
        items.pop_back();
    }
}
