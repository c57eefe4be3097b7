/*
 * Looks terms up by key, with a shortcut for repeated calls in one pass. On a miss, Room hands out
 * an emptied entry, whose key and terms are still to be filled.
 */
#include "solver/TrapezoidTermsCache.h"

#include "solver/LeastUsed.h"

std::size_t CTrapezoidTermsCache::STerms::Bytes() const {
    return sizeof(int) * (starts.capacity() + cols.capacity()) +
           sizeof(double) * (b.capacity() + c.capacity());
}

const CTrapezoidTermsCache::STerms* CTrapezoidTermsCache::Find(long long pass, const SKey& key) {
    // The key is not compared here, so one pass number must stand for one key.
    if (pass == last_pass_ && last_at_ < entries_.size()) return &entries_[last_at_].terms;
    for (std::size_t k = 0; k < entries_.size(); k++) {
        SEntry& entry = entries_[k];
        if (!(entry.key == key)) continue;
        entry.used = ++clock_;
        last_pass_ = pass;
        last_at_ = k;
        return &entry.terms;
    }
    return nullptr;
}

CTrapezoidTermsCache::SEntry& CTrapezoidTermsCache::Room() {
    SEntry* const entry =
        &NewOrLeastUsed(entries_, entries_.size() < kBound && bytes_ <= kBoundBytes);
    // The old bytes leave the count while the vectors keep their capacity; the count is right
    // again only once the filled entry's bytes are added.
    bytes_ -= entry->terms.Bytes();
    STerms& terms = entry->terms;
    terms.starts.clear();
    terms.cols.clear();
    terms.b.clear();
    terms.c.clear();
    return *entry;
}

void CTrapezoidTermsCache::Clear() {
    std::vector<SEntry>().swap(entries_);
    bytes_ = 0;
    last_pass_ = -1;
}
