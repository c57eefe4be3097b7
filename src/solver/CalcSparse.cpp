// The sparse way of the eliminations. The dense elimination of a circuit of N
// nets costs N^2 per solve and its pre-eliminated trapezoidal matrix N^2 per
// step, however few connections the nets have; the sparse factors cost about
// the non-zero count. They are used only where the dense elimination would find
// a pivot for every column: a singular or nearly singular matrix goes the dense
// way, whose rules classify what is undetermined or infinite.

#include "solver/Calc.h"
#include "solver/SparseLU.h"

#include <algorithm>

namespace {

// The smallest pivot of a sparse factorisation relative to its largest, in
// units of the cancellation tolerance: a matrix with a smaller one is left to the
// dense rules.
constexpr double kPivotMargin = 1e3;

} // namespace

bool CCalc::SparseWanted() const {
    if (solve_path == SOLVE_DENSE) return false;
    return solve_path == SOLVE_SPARSE || unknown_count > kSparseFrom;
}

bool CCalc::FactorActiveB() {
    const int n = unknown_count;
    active_.clear();
    active_place_.assign(n, -1);
    for (int i = 1; i < n; i++) {
        if (excluded[i]) continue;
        active_place_[i] = static_cast<int>(active_.size());
        active_.push_back(i);
    }
    if (active_.empty()) return false;
    if (!sparse_lu_) sparse_lu_ = std::make_unique<CSparseLU>();
    // Rows of B are handed over as columns: the transposed factors solve with B.
    CSparseLU& lu = *sparse_lu_;
    lu.Clear(static_cast<int>(active_.size()));
    for (const int i : active_) {
        const double* row = b_matrix[i];
        const char* flags = b_flags[i];
        for (int j = 1; j < n; j++) {
            // NaN compares unequal to 0 and fails the factorisation.
            if (flags[j] && row[j] != 0 && active_place_[j] >= 0) lu.Add(active_place_[j], row[j]);
        }
        lu.EndColumn();
    }
    return lu.Factor(kPivotMargin * run_zero);
}

bool CCalc::sparse_gauss() {
    if (!SparseWanted() || !FactorActiveB()) return false;
    const int m = static_cast<int>(active_.size());
    sparse_work_.resize(m);
    for (int a = 0; a < m; a++)
        sparse_work_[a] = x[active_[a]];
    sparse_lu_->SolveTransposed(sparse_work_.data());
    std::fill(singular.begin(), singular.end(), 0);
    std::fill(x.begin(), x.begin() + unknown_count, 0.0);
    for (int a = 0; a < m; a++)
        x[active_[a]] = -sparse_work_[a];
    sparse_solves++;
    return true;
}

bool CCalc::sparse_start_transient() {
    tran_sparse_ = false;
    if (!SparseWanted() || !FactorActiveB()) return false;
    // C' by rows over every column, as the dense step multiplies it.
    const int n = unknown_count;
    c_starts_.clear();
    c_cols_.clear();
    c_values_.clear();
    c_starts_.push_back(0);
    for (const int i : active_) {
        if (c_flags[i][0]) {
            const double* row = c_matrix[i];
            const char* flags = c_flags[i];
            for (int j = 1; j < n; j++) {
                if (!flags[j]) continue;
                c_cols_.push_back(j);
                c_values_.push_back(row[j]);
            }
        }
        c_starts_.push_back(static_cast<int>(c_cols_.size()));
    }
    tran_sparse_ = true;
    sparse_solves++;
    return true;
}

void CCalc::sparse_transient() {
    const int m = static_cast<int>(active_.size());
    sparse_work_.resize(m);
    // The working vector as the dense step forms it: signal values on signal
    // rows, the last solution elsewhere.
    sparse_in_.resize(unknown_count);
    double* w = sparse_in_.data();
    for (int j = 1; j < unknown_count; j++)
        w[j] = signal_row[j] ? y[j] + y_prev[j] : x_prev[j];
    for (int a = 0; a < m; a++) {
        double r = u[active_[a]];
        for (int q = c_starts_[a]; q < c_starts_[a + 1]; q++)
            r += c_values_[q] * w[c_cols_[q]];
        sparse_work_[a] = r;
    }
    sparse_lu_->SolveTransposed(sparse_work_.data());
    for (int a = 0; a < m; a++) {
        const int i = active_[a];
        if (links[i].kind == 0) x[i] = -add_rule(x_prev[i], sparse_work_[a]);
    }
    sparse_solves++;
}
