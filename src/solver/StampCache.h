#pragma once
// The cache of stamping passes. While every component of a run stamps by its state alone, a
// pass of the same states and modes writes the same system again, and a switching circuit
// comes back to a few hundred combinations of states: a hit takes the system the cache holds
// instead of stamping it.
//
// Holds: the current entry, the last pass's rows of B and C and its u and y as the pass left
//   them; and a store of the entries evicted from the current place as new passes are stamped,
//   each with the vectors its stamps wrote beside the rows (excluded unknowns, signal rows,
//   drivers, links with their order and steps, levels) and the eliminated step's places. While
//   an entry is current those vectors are the solver's working ones.
// Key: each component's state and stamp flags (hashed), the integration, diode leak, floating
//   fix and tolerance. The caller makes the key and compares it; the cache compares the hash.
// Bound: one current entry; kStored entries in the store and kStoredBytes in all (the store
//   of entries too large for kFewest of them to fit takes new places only to kSmallStoredBytes),
//   an entry of more than a quarter of kStoredBytes not stored. An evicted entry replaces an equal
//   stored one, else takes a new place while the bounds allow, else the least used one's.
// Hit: the current entry's rows and the working rows swap storage (no copy); the first write
//   to the working rows copies them back into the entry (copy on write, Detach). A hit in the
//   store makes that entry current and evicts the current one.
// Emptied: Clear (run set-up: the run list or its parameters changed) and Release (matrices
//   remade). The current entry stops being valid when its rows are stamped over or evicted.
// Each entry keeps its stamping's number (id) in the store and through hits: the caches of
// factors and terms made from its matrices are keyed by it.

#include "solver/LeastUsed.h"
#include "solver/SparseRows.h"
#include "solver/StepPlacesCache.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CStampCache {
public:
    // A few hundred: a circuit of many switching cells comes back to that many combinations.
    static constexpr std::size_t kStored = 512;
    static constexpr std::size_t kStoredBytes = std::size_t(16) << 20;
    // Where fewer than kFewest entries of the size evicted fit in kStoredBytes, the few returns
    // the store catches do not pay for the memory out of cache that each new pass is copied
    // into: the store then takes new places only up to kSmallStoredBytes.
    static constexpr std::size_t kFewest = 32;
    static constexpr std::size_t kSmallStoredBytes = std::size_t(2) << 20;

    struct SEntry {
        bool valid = false;
        std::vector<int> states; // state, and forced + 2 ic_excluded, of each component
        int integration = 0;
        bool diode_leak = false;
        bool float_fix = false;
        double zero = 0;
        CSparseRows b;
        CSparseRows c;
        std::vector<double> u;
        std::vector<double> y;
        std::uint64_t hash = 0; // of states
        // The stamping's own number, which it keeps in the store and through hits.
        std::uint64_t id = 0;
        // When last inserted or hit: the store's evictions, and a number of its own each time.
        long long used = 0;
        // A stored entry's vectors beside the rows, and what CreateYz made of the links.
        std::vector<char> excluded;
        std::vector<char> signal_row;
        std::vector<SDriver> drivers;
        std::vector<SLink> links;
        std::vector<int> link_order;
        std::vector<SLinkStep> link_steps;
        std::vector<int> linked;
        std::vector<int> level_starts;
        // The eliminated step's places, once a start found them for this stamping.
        CStepPlacesCache::SPlaces step_places;
        std::size_t Bytes() const;
        // integration, diode_leak and float_fix in one number, as the factors' keys take them.
        int Modes() const;
    };

    // The pass last stamped or hit.
    SEntry& Current() { return current_; }
    const SEntry& Current() const { return current_; }

    // A new stamping begins: a miss noted before no longer holds its states.
    void BeginLookup() { miss_noted_ = false; }
    // The pass just stamped becomes the current entry, with a new stamping number, keyed by
    // the states of this stamping's store miss, else by key(states), which fills the present
    // states and returns their hash. The caller copies the modes and the system into it.
    template <class Key>
    SEntry& Insert(Key&& key);

    // The place of the stored entry of the present states (-1: a miss, its states noted for
    // Insert): key as for Insert, fits(entry, states) comparing the modes and the states.
    template <class Key, class Fits>
    int FindStored(Key&& key, Fits&& fits);
    // The stored entry at k, out of the store.
    SEntry TakeStored(std::size_t k);
    // The entry taken from the store becomes the current one; the caller hands it the
    // working vectors beside the rows.
    void MakeCurrent(SEntry& entry);
    // The current entry, about to be stamped over, goes to the store (the working rows
    // swapped back first); fill(entry) hands it the working vectors beside the rows. An
    // evicted entry replaces an equal stored one (fits as for FindStored).
    template <class Fits, class Fill>
    void EvictCurrent(CSparseRows& b, CSparseRows& c, Fits&& fits, Fill&& fill);

    // Whether the working rows of B (C) are the current entry's unchanged: every write to
    // them must first Detach them.
    bool BUnchanged() const { return b_unchanged_; }
    bool CUnchanged() const { return c_unchanged_; }
    // Both, and the entry still valid: its rows are the system.
    bool RowsAreCurrent() const { return b_unchanged_ && c_unchanged_ && current_.valid; }
    // After a hit: each working row set that is not the entry's already swaps storage with it.
    void SwapIn(CSparseRows& b, CSparseRows& c);
    // The working rows (b: of B) are about to be written: rows swapped in stay the working
    // ones and the entry takes a copy. Out of line, so that the stamps that call it stay
    // small enough to inline.
    [[gnu::noinline, gnu::cold]] void Detach(CSparseRows& rows, bool b);
    // Detach where the rows were swapped in.
    void DetachSwapped(CSparseRows& b, CSparseRows& c);
    // The entry takes back the rows it swapped in, unchanged; the working rows take theirs.
    void SwapBack(CSparseRows& b, CSparseRows& c);
    // The working rows are stamped afresh (RowsChanged) or made anew (ForgetRows).
    void RowsChanged() { b_unchanged_ = c_unchanged_ = false; }
    void ForgetRows() {
        RowsChanged();
        b_swapped_ = c_swapped_ = false;
    }

    // What the current entry and the store hold.
    std::size_t Bytes() const { return current_.Bytes() + stored_bytes_; }
    // No entry is valid, the store empty; rows swapped in stay the working ones.
    void Clear();
    // Clear, the current entry's storage freed too.
    void Release();

private:
    SEntry current_;
    std::vector<SEntry> stored_;
    std::size_t stored_bytes_ = 0;
    std::uint64_t stampings_ = 0;
    long long clock_ = 0;
    // The present states of this stamping's store miss, with their hash.
    std::vector<int> miss_states_;
    std::uint64_t miss_hash_ = 0;
    bool miss_noted_ = false;
    // The working rows of B (C) are the current entry's unchanged.
    bool b_unchanged_ = false;
    bool c_unchanged_ = false;
    // The working rows of B (C) are the current entry's storage, swapped in at a hit; the
    // entry's place holds the working storage. Only while they are unchanged: they go back
    // before a write or when the entry is evicted.
    bool b_swapped_ = false;
    bool c_swapped_ = false;
};

template <class Key>
CStampCache::SEntry& CStampCache::Insert(Key&& key) {
    SEntry& entry = current_;
    // The stamps change no state: the states of the store miss are the pass's.
    if (miss_noted_) {
        entry.states.swap(miss_states_);
        entry.hash = miss_hash_;
        miss_noted_ = false;
    } else {
        entry.hash = key(entry.states);
    }
    entry.used = ++clock_;
    entry.id = ++stampings_;
    entry.valid = true;
    b_unchanged_ = c_unchanged_ = true;
    b_swapped_ = c_swapped_ = false;
    return entry;
}

template <class Key, class Fits>
int CStampCache::FindStored(Key&& key, Fits&& fits) {
    if (stored_.empty()) return -1;
    const std::uint64_t hash = key(miss_states_);
    for (std::size_t k = 0; k < stored_.size(); k++)
        if (stored_[k].hash == hash && fits(stored_[k], miss_states_)) return static_cast<int>(k);
    miss_noted_ = true;
    miss_hash_ = hash;
    return -1;
}

template <class Fits, class Fill>
void CStampCache::EvictCurrent(CSparseRows& b, CSparseRows& c, Fits&& fits, Fill&& fill) {
    SwapBack(b, c);
    if (!current_.valid) return;
    current_.valid = false;
    if (current_.Bytes() > kStoredBytes / 4) return;
    SEntry* into = nullptr;
    for (SEntry& stored : stored_)
        if (stored.hash == current_.hash && fits(stored, current_.states)) into = &stored;
    const std::size_t bound =
        current_.Bytes() * kFewest > kStoredBytes ? kSmallStoredBytes : kStoredBytes;
    if (!into && stored_.size() < kStored && stored_bytes_ + current_.Bytes() <= bound)
        into = &stored_.emplace_back();
    if (!into) {
        if (stored_.empty()) return;
        into = &stored_[LeastUsed(stored_)];
    }
    // The storage of the entry given up serves the next one inserted.
    stored_bytes_ -= into->Bytes();
    std::swap(*into, current_);
    SEntry& put = *into;
    put.valid = true;
    // The stamps that follow write these vectors afresh, or a hit overwrites them.
    fill(put);
    stored_bytes_ += put.Bytes();
    current_.valid = false;
}
