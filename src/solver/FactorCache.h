#pragma once
// A cache of sparse factors by the matrix they were made for. While every component stamps by
// its state alone, one kept stamping pass makes the same matrix again for the same kind, modes,
// step and tolerance: a hit lets the solve take the factors CSparseLU still has for it in its
// slots or numeric cache (CSparseLU::FactorById) without forming, placing or comparing the matrix.
//
// Key:   the stamping number (CStampCache::SEntry::id), the kind (1: B + C/dt,
//        2: B + 2C/dt), the modes (integration, diode leak, floating fix), dt and the
//        tolerance; found by a hash of them, then compared whole.
// Holds: the factors' number (CSparseLU::FactorsId). The factors themselves live in CSparseLU,
//        which may have dropped them: the caller then marks the entry stale (number 0), and
//        the next Insert of its key fills it again.
// Bound: kBound entries; an Insert that misses when full evicts the least recently used. Only the
//        kRecent used last are served by the factors of their number as they are kept
//        (CSparseLU::FactorById), the others as their matrix handed over would be.
// Empty: Clear, at run set-up and when the matrices are remade.

#include "solver/LeastUsed.h"
#include "solver/PlaceIndex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFactorCache {
public:
    // A switching circuit comes back to a few hundred matrices: an inverter of 32 cells to
    // about 400 in a period.
    static constexpr std::size_t kBound = 1024;
    // Where the factors of a number as they are kept and those the matrix handed over gets
    // may differ, a cache of the kRecent used last is the one whose results are kept.
    static constexpr std::size_t kRecent = 256;

    struct SKey {
        std::uint64_t stamping = 0; // CStampCache::SEntry::id
        int kind = 0;
        int modes = 0;
        double dt = 0;
        double zero = 0;
        std::uint64_t hash = 0; // of the fields above, from MakeKey
        bool operator==(const SKey&) const = default;
    };
    struct SEntry {
        SKey key;
        std::uint64_t factors = 0; // 0: stale
        long long used = 0;
        // Whether it is among the kRecent used last.
        bool recent = false;
    };

    static SKey MakeKey(std::uint64_t stamping, int kind, int modes, double dt, double zero);
    // The entry of key, stale or not; nullptr on a miss. Finding is not a use: see Hit.
    SEntry* Find(const SKey& key);
    // Whether the entry is among the kRecent used last: those a cache of kRecent would hold.
    static bool AmongRecent(const SEntry& entry) { return entry.recent; }
    // The entry's factors served: it becomes the most recently used.
    void Hit(SEntry& entry) { Use(entry); }
    // The sparse factors no longer hold the entry's factors.
    static void MarkStale(SEntry& entry) { entry.factors = 0; }
    // The factors made for key, into key's entry, else a new one, else in place of the least
    // recently used.
    void Insert(const SKey& key, std::uint64_t factors);
    void Clear();
    std::size_t Size() const { return entries_.size(); }
    std::int64_t Bytes() const;

private:
    std::vector<SEntry> entries_;
    CPlaceIndex by_hash_; // places in entries_
    // The entries' places in the order of their use; last_recent_ the one used longest ago of
    // the kRecent used last.
    CUseOrder order_;
    int last_recent_ = -1;
    std::size_t recent_ = 0;
    void Use(SEntry& entry);
    long long clock_ = 0;
};
