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

void CFactorCache::Unlink(int k) {
    SEntry& entry = entries_[static_cast<std::size_t>(k)];
    if (entry.newer >= 0)
        entries_[static_cast<std::size_t>(entry.newer)].older = entry.older;
    else if (newest_ == k)
        newest_ = entry.older;
    if (entry.older >= 0)
        entries_[static_cast<std::size_t>(entry.older)].newer = entry.newer;
    else if (oldest_ == k)
        oldest_ = entry.newer;
    entry.newer = entry.older = -1;
}

void CFactorCache::Use(SEntry& entry) {
    entry.used = ++clock_;
    const int k = static_cast<int>(&entry - entries_.data());
    if (newest_ == k) return;
    if (entry.recent) {
        // The recent ones stay the same; the one used longest ago among them may change.
        if (last_recent_ == k) last_recent_ = entry.newer;
    } else {
        entry.recent = true;
        if (last_recent_ < 0) last_recent_ = k;
        if (++recent_ > kRecent) {
            SEntry& out = entries_[static_cast<std::size_t>(last_recent_)];
            out.recent = false;
            last_recent_ = out.newer;
            recent_--;
        }
    }
    Unlink(k);
    entry.older = newest_;
    if (newest_ >= 0) entries_[static_cast<std::size_t>(newest_)].newer = k;
    newest_ = k;
    if (oldest_ < 0) oldest_ = k;
}

void CFactorCache::Insert(const SKey& key, std::uint64_t factors) {
    SEntry* into = Find(key);
    if (!into) {
        std::size_t k = entries_.size();
        if (k < kBound) {
            entries_.emplace_back();
        } else {
            // The one used longest ago, never among the recent ones of a full cache.
            k = static_cast<std::size_t>(oldest_);
            by_hash_.Erase(entries_[k].key.hash, static_cast<int>(k));
            Unlink(oldest_);
        }
        by_hash_.Set(key.hash, static_cast<int>(k));
        into = &entries_[k];
    }
    into->key = key;
    into->factors = factors;
    Use(*into);
}

void CFactorCache::Clear() {
    std::vector<SEntry>().swap(entries_);
    by_hash_.Clear();
    newest_ = oldest_ = last_recent_ = -1;
    recent_ = 0;
}

std::int64_t CFactorCache::Bytes() const {
    // The index, a few words an entry, is left out.
    return HeldBytes(entries_);
}
