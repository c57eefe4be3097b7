#pragma once
// The cache of the AC sweep's layout: where each entry of B's and C's rows went among the
// complex factors' entries when their columns were last gathered. While the stamps keep that
// layout, a point only writes its values over those places (a hit, Rewrite) instead of
// gathering the columns afresh.
//
// Holds: the number of unknowns and, for rows 1.. of B then of C, each row's size and, for
//   each entry, its column, its flag and its place among the factors' entries (-1: none).
// Key: the number of unknowns and the rows' sizes, columns and flags, compared as Rewrite
//   walks them.
// Bound: one layout.
// Emptied: Clear as the columns are gathered afresh (a row whose columns or flags differ),
//   matrices remade.

#include "solver/SparseRows.h"

#include <cstdint>
#include <vector>

class CComplexLayoutCache {
public:
    // A new layout is recorded: none is held until End.
    void Clear();
    // Row `row` of `rows` (B's or C's), `place` giving each column's place among the factors'
    // entries (-1: none).
    template <class Place>
    void AddRow(const CSparseRows& rows, const SSparseRow& row, Place&& place);
    // The layout recorded is that of n unknowns.
    void End(int n) { n_ = n; }

    // Whether a layout of n unknowns is held.
    bool Holds(int n) const { return n_ == n; }
    // A hit: every row of b and c keeps the columns and flags recorded, and their values are
    // written at their places in values (cleared first, of `entries` complex entries); false
    // on a miss, the values then partly written. A column met twice in a row takes its last
    // value, as gathering takes it.
    bool Rewrite(const CSparseRows& b, const CSparseRows& c, double* values,
                 std::size_t entries) const;
    // The same rows, columns and flags: the same factors' entries in the same places.
    bool SameLayout(const CComplexLayoutCache& other) const;
    std::int64_t Bytes() const;

private:
    int n_ = 0;
    std::vector<int> sizes_;
    std::vector<int> cols_;
    std::vector<char> flags_;
    std::vector<int> places_;
};

template <class Place>
void CComplexLayoutCache::AddRow(const CSparseRows& rows, const SSparseRow& row, Place&& place) {
    const int* rc = rows.Cols(row);
    const char* flags = rows.Flags(row);
    sizes_.push_back(row.size);
    for (int q = 0; q < row.size; q++) {
        const int j = rc[q];
        cols_.push_back(j);
        flags_.push_back(flags[q]);
        places_.push_back(flags[q] ? place(j) : -1);
    }
}
