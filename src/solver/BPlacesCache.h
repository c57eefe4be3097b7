#pragma once
// A cache of where each entry of B's rows stands in the sparse factors' matrix, so that the
// factorisations that find B's columns unchanged write its values straight there instead of
// handing the columns over.
//
// Key:   the factors' analysis number (CSparseLU::Analysis) and, for each row, its size and
//        columns.
// Holds: each entry's place, in row order over the rows' entries (an entry outside the
//        analysed pattern, or of the reference's column, at the place past its end), each
//        row's diagonal, and which rows have entries outside the pattern.
// Bound: one entry, replaced by each Insert.
// Empty: a new analysis (its number no longer matches), Evict, Clear when the matrices are
//        remade.
// Also: the stamping and excluded unknowns of the last hit, whose rows without C still stand
//        in the factors' matrix: the next hit of the same writes only the rows with C.

#include <cstdint>
#include <vector>

class CSparseLU;
class CSparseRows;

class CBPlacesCache {
public:
    // The places of rows 1..n-1 of b (unknown i in the factors' place i - 1) in the matrix
    // lu just factored. An unknown stands in the same place whether excluded or not: the
    // places serve every set of excluded unknowns. Nothing is kept where lu does not take
    // values in place or a row holds a column twice.
    void Insert(const CSparseRows& b, int n, CSparseLU& lu);
    // The lookup: on a hit, b's values (excluded rows as identity rows, excluded columns left
    // out) are written into lu's matrix, its weak columns marked, and true is returned; false
    // when the analysis or a row's columns differ or an entry lies outside the pattern, and
    // the columns are to be handed over. stamping (0: none) names the stamping pass b's rows
    // come from, changed since only in the rows where c has entries (C added to B): after a
    // hit of the same stamping and excluded unknowns only those rows are written again, the
    // others still standing in lu's matrix as the last hit wrote them.
    bool Place(const CSparseRows& b, const std::vector<char>& excluded, int n, CSparseLU& lu,
               std::uint64_t stamping, const CSparseRows& c);
    void Evict() {
        analysis_ = -1;
        values_ = nullptr;
        stamping_ = 0;
    }
    void Clear();
    std::int64_t Bytes() const;

private:
    long long analysis_ = -1;
    double* values_ = nullptr; // the factors' matrix values
    std::vector<int> sizes_;
    std::vector<int> cols_;
    std::vector<int> at_;
    // Each row's diagonal (an excluded row's 1) in the factors' matrix, -1: none; the rows with
    // entries outside the kept pattern.
    std::vector<int> diagonal_;
    std::vector<char> outside_;
    // The stamping and excluded unknowns of the last hit (0: none, or its values no longer
    // stand), the rows where C had entries at its first hit, and where each row's entries
    // begin in cols_ and at_.
    std::uint64_t stamping_ = 0;
    std::vector<char> excluded_;
    std::vector<int> with_c_;
    std::vector<int> starts_;
    bool PlaceRow(const CSparseRows& b, int i, const char* out, double* ax, int spare) const;
};
