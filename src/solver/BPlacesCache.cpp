#include "solver/BPlacesCache.h"

#include "solver/SparseLU.h"
#include "solver/SparseRows.h"

#include <algorithm>

void CBPlacesCache::Insert(const CSparseRows& b, int n, CSparseLU& lu) {
    analysis_ = -1;
    values_ = lu.PlacedValues();
    if (!values_) return;
    const int spare = lu.PlacedCount();
    sizes_.assign(n, 0);
    diagonal_.assign(n, -1);
    outside_.assign(n, 0);
    cols_.clear();
    at_.clear();
    for (int i = 1; i < n; i++) {
        diagonal_[i] = lu.PlaceOf(i - 1, i - 1);
        const SSparseRow& row = b[i];
        const int* cols = b.Cols(row);
        sizes_[i] = row.size;
        for (int q = 0; q < row.size; q++) {
            const int at = cols[q] < 1 ? spare : lu.PlaceOf(i - 1, cols[q] - 1);
            if (at < 0) outside_[i] = 1;
            cols_.push_back(cols[q]);
            at_.push_back(at < 0 ? spare : at);
        }
        // A column twice in a row is summed nowhere: its entries keep the columns' way.
        for (int q = 1; q < row.size; q++)
            if (cols[q] <= cols[q - 1] && std::find(cols, cols + q, cols[q]) != cols + q) return;
    }
    analysis_ = lu.Analysis();
}

bool CBPlacesCache::Place(const CSparseRows& b, const std::vector<char>& excluded, int n,
                          CSparseLU& lu) {
    if (analysis_ != lu.Analysis() || static_cast<int>(sizes_.size()) != n) return false;
    double* const ax = values_;
    const int* at = at_.data();
    const int* placed_cols = cols_.data();
    const char* const out = excluded.data();
    for (int i = 1; i < n; i++) {
        const SSparseRow& row = b[i];
        const int size = row.size;
        if (size != sizes_[i]) return false;
        const int* cols = b.Cols(row);
        const int d = diagonal_[i];
        if (out[i]) {
            // An identity column, its other entries 0.
            if (d < 0) return false;
            for (int q = 0; q < size; q++) {
                if (cols[q] != placed_cols[q]) return false;
                ax[at[q]] = 0.0;
            }
            ax[d] = 1.0;
        } else {
            // A diagonal that the row does not hold is 0 too.
            if (d >= 0) ax[d] = 0.0;
            const double* values = b.Values(row);
            const char* flags = b.Flags(row);
            for (int q = 0; q < size; q++) {
                if (cols[q] != placed_cols[q]) return false;
                const double v = values[q];
                const bool in = (flags[q] != 0) & (v != 0) & (out[cols[q]] == 0);
                ax[at[q]] = in ? v : 0.0;
            }
            if (outside_[i]) {
                const int spare = lu.PlacedCount();
                for (int q = 0; q < size; q++)
                    if (at[q] == spare && cols[q] > 0 && flags[q] && values[q] != 0 &&
                        !out[cols[q]])
                        return false;
            }
        }
        at += size;
        placed_cols += size;
    }
    for (int i = 1; i < n; i++) {
        const int d = diagonal_[i];
        if (!out[i] && (d < 0 || ax[d] == 0)) lu.Weak(i - 1);
    }
    return true;
}

void CBPlacesCache::Clear() {
    *this = CBPlacesCache();
}

std::int64_t CBPlacesCache::Bytes() const {
    return std::int64_t(outside_.capacity() +
                        sizeof(int) * (sizes_.capacity() + cols_.capacity() + at_.capacity() +
                                       diagonal_.capacity()));
}
