// The cache of the AC sweep's layout: the hit that writes a point's values in place.

#include "solver/ComplexLayoutCache.h"

#include "solver/LeastUsed.h"

#include <algorithm>

// With n_ at 0, Holds fails for every real size and SameLayout is false. Rewrite would then visit
// no row and still return true, so Holds is asked before it.
void CComplexLayoutCache::Clear() {
    n_ = 0;
    sizes_.clear();
    cols_.clear();
    flags_.clear();
    places_.clear();
}

// Walks the rows in the order they were recorded, B's row i and then C's. B's values land in the
// real slots and C's in the imaginary ones: a C entry with place 5 is written to values[11].
bool CComplexLayoutCache::Rewrite(const CSparseRows& b, const CSparseRows& c, double* values,
                                  std::size_t entries) const {
    std::fill(values, values + 2 * entries, 0.0);
    std::size_t place = 0;
    std::size_t at = 0;
    for (int i = 1; i < n_; i++) {
        for (int part = 0; part < 2; part++) {
            const CSparseRows& rows = part == 0 ? b : c;
            const SSparseRow& row = rows[i];
            // place counts rows while at counts entries. The size is checked first so that the
            // entry loop stays inside this row's stretch of the recorded arrays.
            if (row.size != sizes_[place++]) return false;
            const std::size_t size = std::size_t(row.size);
            const int* rc = rows.Cols(row);
            const char* flags = rows.Flags(row);
            const double* v = rows.Values(row);
            const int* kc = cols_.data() + at;
            const char* kf = flags_.data() + at;
            const int* places = places_.data() + at;
            // Rows are short: one loop checks and writes.
            for (std::size_t q = 0; q < size; q++) {
                if (rc[q] != kc[q] || flags[q] != kf[q]) return false;
                if (places[q] >= 0) values[2 * std::size_t(places[q]) + std::size_t(part)] = v[q];
            }
            at += size;
        }
    }
    return true;
}

bool CComplexLayoutCache::SameLayout(const CComplexLayoutCache& other) const {
    return n_ > 0 && n_ == other.n_ && sizes_ == other.sizes_ && cols_ == other.cols_ &&
           flags_ == other.flags_;
}

std::int64_t CComplexLayoutCache::Bytes() const {
    return HeldBytes(sizes_) + HeldBytes(cols_) + HeldBytes(flags_) + HeldBytes(places_);
}
