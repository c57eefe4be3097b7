#pragma once
// Where the items of a bounded store stand, by a 64-bit key of theirs (an id or a hash): the
// solver looks its kept factors up at every solve, among hundreds. One place a key: of items
// sharing a key the last one set is found, and the caller confirms what it finds.

#include <cstddef>
#include <cstdint>
#include <vector>

class CPlaceIndex {
public:
    void Clear() {
        slots_.clear();
        count_ = 0;
    }
    // The place of key, -1 when none is set.
    int Find(std::uint64_t key) const {
        if (slots_.empty()) return -1;
        for (std::size_t s = Home(key);; s = (s + 1) & Mask()) {
            const SSlot& slot = slots_[s];
            if (slot.place < 0) return -1;
            if (slot.key == key) return slot.place;
        }
    }
    void Set(std::uint64_t key, int place) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        std::size_t s = Home(key);
        while (slots_[s].place >= 0 && slots_[s].key != key)
            s = (s + 1) & Mask();
        if (slots_[s].place < 0) count_++;
        slots_[s] = {key, place};
    }
    // Key no longer stands for place (another place it stands for stays).
    void Erase(std::uint64_t key, int place) {
        if (slots_.empty()) return;
        std::size_t s = Home(key);
        while (slots_[s].place >= 0 && slots_[s].key != key)
            s = (s + 1) & Mask();
        if (slots_[s].place != place) return;
        // The keys after it in its run move back, so that no search stops short of them.
        for (std::size_t next = (s + 1) & Mask(); slots_[next].place >= 0;
             next = (next + 1) & Mask()) {
            const std::size_t home = Home(slots_[next].key);
            if (((next - home) & Mask()) >= ((next - s) & Mask())) {
                slots_[s] = slots_[next];
                s = next;
            }
        }
        slots_[s].place = -1;
        count_--;
    }

private:
    struct SSlot {
        std::uint64_t key = 0;
        int place = -1;
    };
    std::vector<SSlot> slots_;
    std::size_t count_ = 0;
    std::size_t Mask() const { return slots_.size() - 1; }
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 32) & Mask();
    }
    void Grow() {
        std::vector<SSlot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), SSlot{});
        count_ = 0;
        for (const SSlot& slot : old)
            if (slot.place >= 0) Set(slot.key, slot.place);
    }
};
