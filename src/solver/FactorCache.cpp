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

void CFactorCache::Insert(const SKey& key, std::uint64_t factors) {
    SEntry* into = Find(key);
    if (!into) {
        std::size_t k = entries_.size();
        if (k < kBound) {
            entries_.emplace_back();
        } else {
            k = LeastUsed(entries_);
            by_hash_.Erase(entries_[k].key.hash, static_cast<int>(k));
        }
        by_hash_.Set(key.hash, static_cast<int>(k));
        into = &entries_[k];
    }
    into->key = key;
    into->factors = factors;
    into->used = ++clock_;
}

void CFactorCache::Clear() {
    std::vector<SEntry>().swap(entries_);
    by_hash_.Clear();
}

std::int64_t CFactorCache::Bytes() const {
    // The index, a few words an entry, is left out.
    return HeldBytes(entries_);
}
