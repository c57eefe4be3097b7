/*
 * Maps a stamping, kind, modes, step and tolerance to the number of the factors made for them.
 * Find goes through the hash index and then compares the whole key, while Insert refills a
 * matching entry or takes a new or evicted place. Both Insert and Hit end in Use, which keeps the
 * order of use and the recent marks in step.
 */
#include "solver/FactorCache.h"

#include "solver/LeastUsed.h"

#include <cstring>

CFactorCache::SKey CFactorCache::MakeKey(std::uint64_t stamping, int kind, int modes, double dt,
                                         double zero) {
    SKey key;
    key.stamping = stamping;
    key.kind = kind;
    key.modes = modes;
    key.dt = dt;
    key.zero = zero;
    std::uint64_t w;
    std::memcpy(&w, &dt, sizeof w);
    // The tolerance is not hashed; keys that differ only in it collide and are told apart by the
    // comparison in Find.
    key.hash =
        (stamping * 0xff51afd7ed558ccdull ^ w ^ std::uint64_t(modes) << 3 ^ std::uint64_t(kind)) *
        0x9e3779b97f4a7c15ull;
    return key;
}

CFactorCache::SEntry* CFactorCache::Find(const SKey& key) {
    const int at = by_hash_.Find(key.hash);
    if (at < 0 || !(entries_[static_cast<std::size_t>(at)].key == key)) return nullptr;
    return &entries_[static_cast<std::size_t>(at)];
}

void CFactorCache::Use(SEntry& entry) {
    entry.used = ++clock_;
    const std::size_t k = static_cast<std::size_t>(&entry - entries_.data());
    if (order_.Newest() == static_cast<int>(k)) return;
    // The neighbour in the order must be read before order_.Use moves this entry to the newest
    // end.
    if (entry.recent) {
        // The recent ones stay the same; the one used longest ago among them may change.
        if (last_recent_ == static_cast<int>(k)) last_recent_ = order_.Newer(k);
    } else {
        entry.recent = true;
        if (last_recent_ < 0) last_recent_ = static_cast<int>(k);
        // The 257th recent entry pushes out the one at last_recent_, and the mark passes to the
        // next newer.
        if (++recent_ > kRecent) {
            const std::size_t out = static_cast<std::size_t>(last_recent_);
            entries_[out].recent = false;
            last_recent_ = order_.Newer(out);
            recent_--;
        }
    }
    order_.Use(k);
}

void CFactorCache::Insert(const SKey& key, std::uint64_t factors) {
    SEntry* into = Find(key);
    if (!into) {
        std::size_t k = entries_.size();
        if (k < kBound) {
            entries_.emplace_back();
        } else {
            // The one used longest ago, never among the recent ones of a full cache.
            k = static_cast<std::size_t>(order_.Oldest());
            by_hash_.Erase(entries_[k].key.hash, static_cast<int>(k));
        }
        by_hash_.Set(key.hash, static_cast<int>(k));
        // Taken only after emplace_back, which may move the entries; an SEntry pointer from an
        // earlier Find can dangle after Insert.
        into = &entries_[k];
    }
    into->key = key;
    into->factors = factors;
    Use(*into);
}

void CFactorCache::Clear() {
    std::vector<SEntry>().swap(entries_);
    by_hash_.Clear();
    order_.Clear();
    // Both must be reset with the entries, or the next Use would count and index entries that are
    // gone.
    last_recent_ = -1;
    recent_ = 0;
}

std::int64_t CFactorCache::Bytes() const {
    // The index, a few words an entry, is left out.
    return HeldBytes(entries_) + std::int64_t(order_.Bytes());
}
