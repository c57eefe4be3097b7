#pragma once
// A cache of the eliminated C' of the trapezoidal starts of the kept stamping passes. A start
// whose pass and step found their factors in the factor cache takes C' from here instead of
// forming the rows again.
//
// Key:   the stamping number (CStampCache::SEntry::id) and dt; the first entry of both is
//        found.
// Holds: C' by rows over every column (row a's entries from starts[a] on), as
//        sparse_start_transient makes it.
// Bound: kBound starts or kBoundBytes; an Insert beyond either replaces the least recently used.
// Empty: Clear, at run set-up and when the matrices are remade.

#include <cstddef>
#include <cstdint>
#include <vector>

class CStartTermsCache {
public:
    static constexpr std::size_t kBound = 512;
    static constexpr std::size_t kBoundBytes = std::size_t(8) << 20;

    struct STerms {
        std::vector<int> starts;
        std::vector<int> cols;
        std::vector<double> values;
        std::size_t Bytes() const;
    };

    // The terms of the start of stamping with step dt; nullptr on a miss.
    const STerms* Find(std::uint64_t stamping, double dt);
    void Insert(std::uint64_t stamping, double dt, const std::vector<int>& starts,
                const std::vector<int>& cols, const std::vector<double>& values);
    void Clear();
    std::size_t Size() const { return entries_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    struct SEntry {
        std::uint64_t stamping = 0;
        double dt = 0;
        STerms terms;
        long long used = 0;
    };
    std::vector<SEntry> entries_;
    std::size_t bytes_ = 0; // of the entries' terms
    long long clock_ = 0;
};
