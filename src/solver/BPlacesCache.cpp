/*
 * Remembers where each entry of a sparse matrix lands in the factors' value array, so that later
 * values can be stored straight there. Insert records the places after a factorisation. Place
 * checks each row's columns against that record while it writes, so a mismatch returns false with
 * earlier rows already written. A successful pass under a stamping number can let the next one
 * rewrite fewer rows.
 */
#include "solver/BPlacesCache.h"

#include "solver/SparseLU.h"
#include "solver/SparseRows.h"

#include <algorithm>

void CBPlacesCache::Insert(const CSparseRows& b, int n, CSparseLU& lu) {
    // Reset first and given the real number only at the end, so an early return leaves no
    // half-built record in use.
    analysis_ = -1;
    stamping_ = 0;
    values_ = lu.PlacedValues();
    if (!values_) return;
    const int spare = lu.PlacedCount();
    sizes_.assign(n, 0);
    diagonal_.assign(n, -1);
    outside_.assign(n, 0);
    starts_.assign(n + 1, 0);
    cols_.clear();
    at_.clear();
    for (int i = 1; i < n; i++) {
        // With n = 3 and rows of 3 and 2 entries, starts_ becomes 0, 0, 3, 5.
        starts_[i] = static_cast<int>(cols_.size());
        diagonal_[i] = lu.PlaceOf(i - 1, i - 1);
        const SSparseRow& row = b[i];
        const int* cols = b.Cols(row);
        sizes_[i] = row.size;
        for (int q = 0; q < row.size; q++) {
            // The reference column and entries outside the pattern share the spare slot, so
            // PlaceRow can store every entry without testing its place.
            const int at = cols[q] < 1 ? spare : lu.PlaceOf(i - 1, cols[q] - 1);
            if (at < 0) outside_[i] = 1;
            cols_.push_back(cols[q]);
            at_.push_back(at < 0 ? spare : at);
        }
        // A column twice in a row is summed nowhere: its entries keep the columns' way.
        for (int q = 1; q < row.size; q++)
            if (cols[q] <= cols[q - 1] && std::find(cols, cols + q, cols[q]) != cols + q) return;
    }
    starts_[n] = static_cast<int>(cols_.size());
    analysis_ = lu.Analysis();
}

// Row i of b into the factors' matrix ax; false when its columns differ or an entry lies
// outside the pattern.
bool CBPlacesCache::PlaceRow(const CSparseRows& b, int i, const char* out, double* ax,
                             int spare) const {
    const SSparseRow& row = b[i];
    const int size = row.size;
    if (size != sizes_[i]) return false;
    const int* cols = b.Cols(row);
    const int* at = at_.data() + starts_[i];
    const int* placed_cols = cols_.data() + starts_[i];
    const int d = diagonal_[i];
    if (out[i]) {
        // An identity column, its other entries 0.
        if (d < 0) return false;
        for (int q = 0; q < size; q++) {
            if (cols[q] != placed_cols[q]) return false;
            ax[at[q]] = 0.0;
        }
        // Set after the loop, which may just have zeroed this same place.
        ax[d] = 1.0;
        return true;
    }
    // A diagonal that the row does not hold is 0 too.
    if (d >= 0) ax[d] = 0.0;
    const double* values = b.Values(row);
    const char* flags = b.Flags(row);
    for (int q = 0; q < size; q++) {
        if (cols[q] != placed_cols[q]) return false;
        const double v = values[q];
        // Unflagged entries and those in excluded columns store 0, so no value of an earlier
        // matrix stays in their places.
        const bool in = (flags[q] != 0) & (v != 0) & (out[cols[q]] == 0);
        ax[at[q]] = in ? v : 0.0;
    }
    // The spare slot has swallowed these values, which is right only while they count as 0; a live
    // one has no place, so the row fails.
    if (outside_[i])
        for (int q = 0; q < size; q++)
            if (at[q] == spare && cols[q] > 0 && flags[q] && values[q] != 0 && !out[cols[q]])
                return false;
    return true;
}

bool CBPlacesCache::Place(const CSparseRows& b, const std::vector<char>& excluded, int n,
                          CSparseLU& lu, std::uint64_t stamping, const CSparseRows& c) {
    if (analysis_ != lu.Analysis() || static_cast<int>(sizes_.size()) != n) return false;
    double* const ax = values_;
    const char* const out = excluded.data();
    const int spare = lu.PlacedCount();
    const auto place = [&](int i) {
        if (!PlaceRow(b, i, out, ax, spare)) return false;
        const int d = diagonal_[i];
        // A kept unknown whose diagonal is absent or 0 is reported; excluded rows have their 1.
        if (!out[i] && (d < 0 || ax[d] == 0)) lu.Weak(i - 1);
        return true;
    };
    // The rows without C stand as the last hit of this stamping wrote them, their weak
    // columns marked.
    const bool rows_with_c = stamping != 0 && stamping == stamping_ && excluded == excluded_;
    // Forgotten until the pass succeeds: a row failing halfway leaves a mixture that the next call
    // must not build on.
    stamping_ = 0;
    if (rows_with_c) {
        for (const int i : with_c_)
            if (!place(i)) return false;
    } else {
        with_c_.clear();
        const bool c_rows = static_cast<int>(c.size()) >= n;
        for (int i = 1; i < n; i++) {
            if (!place(i)) return false;
            if (c_rows && c[i].any) with_c_.push_back(i);
        }
        // Without rows in c, stamping_ stays 0 and the next call writes all rows again.
        if (!c_rows) return true;
    }
    if (stamping != 0) {
        stamping_ = stamping;
        excluded_.assign(excluded.begin(), excluded.end());
    }
    return true;
}

void CBPlacesCache::Clear() {
    *this = CBPlacesCache();
}

std::int64_t CBPlacesCache::Bytes() const {
    return std::int64_t(outside_.capacity() + excluded_.capacity() +
                        sizeof(int) *
                            (sizes_.capacity() + cols_.capacity() + at_.capacity() +
                             diagonal_.capacity() + starts_.capacity() + with_c_.capacity()));
}
