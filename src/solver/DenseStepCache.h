#pragma once
// The cache of the dense eliminated trapezoidal step. After a dense elimination every step
// until the next stamping pass solves the same rows with the same entries of the eliminated C:
// they are gathered once, by rows in column order, so that a step walks them alone instead of
// the dense rows.
//
// Holds: the rows the step solves (neither excluded nor linked), their entries of the
//   eliminated C, the columns those entries read (each once, in order) and the working vector
//   over them.
// Key: none; one entry, made from the dense rows at the first step after an elimination (Make).
// Bound: one.
// Emptied: Invalidate (the next stamping pass, a new start's elimination), Release (matrices
//   remade).

#include "solver/SparseRows.h"

#include <cstdint>
#include <vector>

class CDenseStepCache {
public:
    bool Valid() const { return valid_; }
    void Invalidate() { valid_ = false; }
    // The entry made from the n dense rows of C (c, with its flags cf).
    void Make(int n, const std::vector<char>& excluded, const std::vector<SLink>& links,
              const double* const* c, const char* const* cf);

    // Row a of the step is rows()[a], its entries from starts()[a] to starts()[a + 1].
    const std::vector<int>& Rows() const { return rows_; }
    const int* Starts() const { return starts_.data(); }
    const int* Cols() const { return cols_.data(); }
    const double* Values() const { return values_.data(); }
    // The working vector, by unknown; only the columns of Used() are read.
    double* Work() { return work_.data(); }
    const std::vector<int>& Used() const { return used_; }

    std::int64_t Bytes() const;
    void Release();

private:
    bool valid_ = false;
    std::vector<int> rows_;
    std::vector<int> starts_;
    std::vector<int> cols_;
    std::vector<double> values_;
    std::vector<double> work_;
    std::vector<int> used_;
};
