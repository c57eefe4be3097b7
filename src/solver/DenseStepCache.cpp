// The cache of the dense eliminated trapezoidal step: its entry gathered from the dense rows.

#include "solver/DenseStepCache.h"

#include "solver/LeastUsed.h"

#include <algorithm>

// Counts in a first pass and fills in a second; both must skip the same rows and flags, or the
// fill would run past the arrays. valid_ is set last, once everything is in place.
void CDenseStepCache::Make(int n, const std::vector<char>& excluded,
                           const std::vector<SLink>& links, const double* const* c,
                           const char* const* cf) {
    std::size_t rows = 0;
    std::size_t entries = 0;
    for (int i = 1; i < n; i++) {
        if (excluded[i] || links[i].kind != 0) continue;
        rows++;
        // Flag 0 speaks for the whole row: when it is clear the row has no entries but is still
        // solved, so it keeps its place with an empty range. Rows of 2, 0 and 3 entries give
        // starts 0, 2, 2, 5.
        if (!cf[i][0]) continue;
        for (int j = 1; j < n; j++)
            entries += cf[i][j] != 0;
    }
    rows_.resize(rows);
    starts_.resize(rows + 1);
    cols_.resize(entries);
    values_.resize(entries);
    work_.resize(static_cast<std::size_t>(n));
    std::size_t a = 0;
    std::size_t q = 0;
    for (int i = 1; i < n; i++) {
        if (excluded[i] || links[i].kind != 0) continue;
        rows_[a] = i;
        starts_[a++] = static_cast<int>(q);
        const double* C = c[i];
        const char* CF = cf[i];
        if (!CF[0]) continue;
        for (int j = 1; j < n; j++) {
            if (!CF[j]) continue;
            cols_[q] = j;
            values_[q++] = C[j];
        }
    }
    starts_[a] = static_cast<int>(q);
    // The columns the entries read, each once and in order: the working vector is made there.
    std::fill(work_.begin(), work_.end(), 0.0);
    // The working vector serves as a set of marks here and keeps them afterwards, so a step must
    // write the columns in Used() before reading them.
    for (const int j : cols_)
        work_[static_cast<std::size_t>(j)] = 1.0;
    used_.clear();
    for (int j = 1; j < n; j++)
        if (work_[static_cast<std::size_t>(j)] != 0) used_.push_back(j);
    valid_ = true;
}

std::int64_t CDenseStepCache::Bytes() const {
    return HeldBytes(rows_) + HeldBytes(starts_) + HeldBytes(cols_) + HeldBytes(values_) +
           HeldBytes(work_) + HeldBytes(used_);
}

// Swapping with empty vectors gives the memory back, whereas Invalidate leaves it for the next
// Make to reuse.
void CDenseStepCache::Release() {
    valid_ = false;
    std::vector<int>().swap(rows_);
    std::vector<int>().swap(starts_);
    std::vector<int>().swap(cols_);
    std::vector<double>().swap(values_);
    std::vector<double>().swap(work_);
    std::vector<int>().swap(used_);
}
