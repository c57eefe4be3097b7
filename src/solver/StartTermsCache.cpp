/*
 * Copies the terms of a start into a list searched in order for an exact match of stamping and dt.
 * The pointer a hit returns reaches into that list, so it holds only until the next Insert or
 * Clear.
 */
#include "solver/StartTermsCache.h"

#include "solver/LeastUsed.h"

std::size_t CStartTermsCache::STerms::Bytes() const {
    return sizeof(int) * (starts.capacity() + cols.capacity()) + sizeof(double) * values.capacity();
}

const CStartTermsCache::STerms* CStartTermsCache::Find(std::uint64_t stamping, double dt) {
    for (SEntry& entry : entries_) {
        if (entry.stamping != stamping || entry.dt != dt) continue;
        entry.used = ++clock_;
        return &entry.terms;
    }
    return nullptr;
}

void CStartTermsCache::Insert(std::uint64_t stamping, double dt, const std::vector<int>& starts,
                              const std::vector<int>& cols, const std::vector<double>& values) {
    SEntry* const into =
        &NewOrLeastUsed(entries_, entries_.size() < kBound && bytes_ <= kBoundBytes);
    STerms& terms = into->terms;
    // A reused entry still counts with its old capacity, which assign keeps, so its bytes come off
    // before the copy and the new capacity goes on after it.
    bytes_ -= terms.Bytes();
    into->stamping = stamping;
    into->dt = dt;
    terms.starts.assign(starts.begin(), starts.end());
    terms.cols.assign(cols.begin(), cols.end());
    terms.values.assign(values.begin(), values.end());
    into->used = ++clock_;
    bytes_ += terms.Bytes();
}

void CStartTermsCache::Clear() {
    std::vector<SEntry>().swap(entries_);
    bytes_ = 0;
}
