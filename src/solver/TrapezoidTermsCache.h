#pragma once
// A cache of the terms of the trapezoidal right-hand side, (B - 2C/dt) x_prev, of the stamping
// passes in the stamp cache: row by row in column order, B and C of each column that takes
// part. A step whose rows are the stamp cache's current entry's, unchanged, sums its terms
// instead of walking both rows.
//
// Key:   the entry's stamping number (CStampCache::SEntry::id), its modes and its tolerance.
//        The entry found or inserted last is a hit without a lookup while the same stamp cache
//        entry stays current (CStampCache::SEntry::used, a number of each insert or hit there).
// Holds: the terms of each row (row i's from starts[i] on).
// Bound: kBound passes or kBoundBytes; a miss beyond either replaces the least recently used.
// Empty: Clear, at run set-up and when the matrices are remade.

#include <cstddef>
#include <cstdint>
#include <vector>

class CTrapezoidTermsCache {
public:
    static constexpr std::size_t kBound = 128;
    static constexpr std::size_t kBoundBytes = std::size_t(16) << 20;

    struct SKey {
        std::uint64_t stamping = 0;
        int modes = 0;
        double zero = 0;
        bool operator==(const SKey&) const = default;
    };
    struct STerms {
        std::vector<int> starts; // row i's terms from starts[i] on
        std::vector<int> cols;
        std::vector<double> b;
        std::vector<double> c;
        std::size_t Bytes() const;
    };

    // The terms of key, for the stamp cache entry current as pass; nullptr on a miss.
    const STerms* Find(long long pass, const SKey& key);
    // After a miss: fill(terms) writes the terms of key into an entry handed over empty, a new
    // one while the bounds allow, else the least recently used.
    template <class Fill>
    const STerms& Insert(long long pass, const SKey& key, Fill&& fill);
    void Clear();
    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    struct SEntry {
        SKey key;
        STerms terms;
        long long used = 0;
    };
    std::vector<SEntry> entries_;
    std::size_t bytes_ = 0; // of the entries' terms
    long long clock_ = 0;
    long long last_pass_ = -1; // the stamp cache entry whose terms stand at last_at_
    std::size_t last_at_ = 0;
    // The entry an Insert fills, its terms empty and no longer counted.
    SEntry& Room();
};

template <class Fill>
const CTrapezoidTermsCache::STerms& CTrapezoidTermsCache::Insert(long long pass, const SKey& key,
                                                                 Fill&& fill) {
    SEntry& entry = Room();
    entry.key = key;
    entry.used = ++clock_;
    fill(entry.terms);
    bytes_ += entry.terms.Bytes();
    last_pass_ = pass;
    last_at_ = static_cast<std::size_t>(&entry - entries_.data());
    return entry.terms;
}
