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

// A new item while there is room (always for an empty store), else the one used longest ago,
// to be filled anew.
template <class Item>
Item& NewOrLeastUsed(std::vector<Item>& items, bool room) {
    if (room || items.empty()) return items.emplace_back();
    return items[LeastUsed(items)];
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

// The places of a store in the order they were used, oldest first, for a store of thousands
// whose oldest makes room at every new item: each use moves its place to the end, and the
// oldest is known without a walk over the store.
class CUseOrder {
public:
    void Clear() {
        older_.clear();
        newer_.clear();
        oldest_ = newest_ = -1;
    }
    // Place k (a new one: the next place) is the one used last.
    void Use(std::size_t k) {
        const int at = static_cast<int>(k);
        if (k >= older_.size()) {
            older_.resize(k + 1, -1);
            newer_.resize(k + 1, -1);
        } else if (newest_ == at) {
            return;
        } else if (older_[k] >= 0 || newer_[k] >= 0 || oldest_ == at) {
            Unlink(at);
        }
        older_[k] = newest_;
        newer_[k] = -1;
        if (newest_ >= 0) newer_[static_cast<std::size_t>(newest_)] = at;
        newest_ = at;
        if (oldest_ < 0) oldest_ = at;
    }
    // The place used longest ago and the one used last (-1: none), and the place used next
    // after k (-1: none).
    int Oldest() const { return oldest_; }
    int Newest() const { return newest_; }
    int Newer(std::size_t k) const { return k < newer_.size() ? newer_[k] : -1; }
    std::size_t Bytes() const { return sizeof(int) * (older_.capacity() + newer_.capacity()); }

private:
    std::vector<int> older_;
    std::vector<int> newer_;
    int oldest_ = -1;
    int newest_ = -1;
    void Unlink(int at) {
        const std::size_t k = static_cast<std::size_t>(at);
        const int o = older_[k];
        const int w = newer_[k];
        if (o >= 0)
            newer_[static_cast<std::size_t>(o)] = w;
        else
            oldest_ = w;
        if (w >= 0)
            older_[static_cast<std::size_t>(w)] = o;
        else
            newest_ = o;
        older_[k] = newer_[k] = -1;
    }
};
