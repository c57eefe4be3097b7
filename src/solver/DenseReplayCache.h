#pragma once
// The cache of dense forward eliminations of matrices that the sparse factors refused. The
// dense rules decide such a matrix (singular, or too poorly conditioned for the factors'
// checks), and a switching search meets the same few of them at every step with another
// right-hand side each time: the pivots, the row steps and the rows the elimination leaves
// depend on the matrix and the tolerance alone, so a hit replays them on the new right-hand
// side, by the same rule in the same order, to the same bits.
//
// Holds: per entry the matrix's rows as handed over (B's entry rows and the excluded
//   unknowns), the steps on the right-hand side and the rows the elimination left.
// Key: a hash of B's rows, the excluded unknowns and the tolerance (Key); a hit also compares
//   the rows, their flags and the excluded unknowns.
// Bound: kBytes in all, an entry of more than a quarter of that not inserted; an insert evicts
//   the least used entries until it fits.
// Emptied: Clear (matrices remade).

#include "solver/SparseRows.h"

#include <cstdint>
#include <vector>

class CDenseReplayCache {
public:
    static constexpr std::int64_t kBytes = std::int64_t(16) << 20;

    // A step on the right-hand side: a pivot (row -c, the row pivot exchanged with c and the
    // pivot value f), else the row, the pivot row and the factor f.
    struct SRhsStep {
        int row;
        int pivot;
        double f;
    };
    struct SEntry {
        std::uint64_t hash = 0;
        double zero = 0;
        // Each row's size, then its columns, values and flags with one more place each (0, 0
        // and the row's flag of column 0).
        std::vector<int> sizes;
        std::vector<int> cols;
        std::vector<double> values;
        std::vector<char> flags;
        std::vector<char> excluded;
        std::vector<SRhsStep> steps;
        // The rows the elimination left, rows 1.. from left_starts[i] on.
        std::vector<int> left_starts;
        std::vector<int> left_cols;
        std::vector<double> left_values;
        std::vector<char> left_flags;
        long long used = 0;
        std::int64_t Bytes() const;
    };

    // The key of the n rows of b with the excluded unknowns and the tolerance zero.
    static std::uint64_t Key(const CSparseRows& b, const std::vector<char>& excluded, int n,
                             double zero);
    // The entry of those rows (hash their key), null on a miss.
    const SEntry* Find(std::uint64_t hash, const CSparseRows& b, const std::vector<char>& excluded,
                       int n, double zero);
    // Whether the entry was inserted (not too big for the bound).
    bool Insert(SEntry&& entry);
    std::int64_t Bytes() const;
    void Clear();

private:
    std::vector<SEntry> entries_;
    std::int64_t bytes_ = 0; // of entries_
    long long clock_ = 0;
};
