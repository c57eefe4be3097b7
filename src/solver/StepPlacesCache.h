#pragma once
// A cache of the places, among the sparse factors' unknowns, of the unknowns without a link,
// which the eliminated trapezoidal step solves. A stamping's links and excluded unknowns stay
// with its entry in the stamp cache, and its number is not given again: the places found for
// it serve each of its starts, also after its entry was evicted to the store and came back.
//
// Key:   the stamping number of the stamp cache's current entry (CStampCache::SEntry::id); 0,
//        none valid, always misses.
// Holds: the places, and whether they are all of them (every unknown from 1 on, none linked).
// Bound: one live entry, replaced by each Insert; a stamp cache entry evicted to the store
//        takes it along (MoveTo) and brings it back on a hit there (MoveFrom).
// Empty: Clear, when the matrices are remade; made again for another stamping.

#include <cstdint>
#include <vector>

class CStepPlacesCache {
public:
    struct SPlaces {
        std::vector<int> places;
        bool all_plain = false;
        std::uint64_t stamping = 0; // 0: none
        std::int64_t Bytes() const { return std::int64_t(places.capacity() * sizeof(int)); }
    };

    bool Find(std::uint64_t stamping) const { return stamping != 0 && stamping == live_.stamping; }
    // fill(places) appends the places to the list handed over empty; all of them are
    // `unknowns` places.
    template <class Fill>
    void Insert(std::uint64_t stamping, int unknowns, Fill&& fill) {
        live_.places.clear();
        fill(live_.places);
        live_.all_plain = static_cast<int>(live_.places.size()) == unknowns;
        live_.stamping = stamping;
    }
    const std::vector<int>& Places() const { return live_.places; }
    bool AllPlain() const { return live_.all_plain; }
    // The entry goes with the pass of that stamping (into its store, which gives its own
    // storage in return); it keeps a key only when it was made for that stamping.
    void MoveTo(SPlaces& pass, std::uint64_t stamping) {
        pass.places.swap(live_.places);
        pass.all_plain = live_.all_plain;
        pass.stamping = live_.stamping == stamping ? stamping : 0;
    }
    // The pass that went out with MoveTo brings its entry back.
    void MoveFrom(SPlaces& pass) {
        live_.places.swap(pass.places);
        live_.all_plain = pass.all_plain;
        live_.stamping = pass.stamping;
    }
    void Clear() { live_ = SPlaces(); }
    std::int64_t Bytes() const { return live_.Bytes(); }

private:
    SPlaces live_;
};
