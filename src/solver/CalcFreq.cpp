// The AC point: the circuit linearised at its operating point and solved at
// one frequency with a unit excitation in one row.

#include "document/Cmp.h"
#include "solver/Calc.h"
#include "solver/ComplexLU.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest pivot of the complex factors relative to their largest, in units of the
// cancellation tolerance, as the real sparse factors have it: a matrix with a smaller one is
// left to the dense rules.
constexpr double kPivotMargin = 1e3;

// 2 pi f with the expression language's pi, as the frequency variables use it.
double Omega(double f) {
    return 2 * 3.14159265358 * f;
}

} // namespace

bool CCalc::Linearize() {
    // The operating point, and with it the stamps, are new.
    freq_form_.Reset();
    for (CCmp* cmp : run_cmps) {
        const SElemModel* row = cmp->GetModel();
        if ((row && row->id == MODEL_SUBCIR) || cmp->IsDisabled()) continue;
        if (!cmp->CalcFunc(this, CALC_AC_LINEARISE, t)) return false;
    }
    return true;
}

void CCalc::SortReferenceRows() {
    if (!sparse_rows) return;
    // The reference's row takes an entry from every element to ground and takes part nowhere
    // (its flags are clear): in column order, the next points' stamps find their places in it
    // by halves.
    for (CSparseRows* rows : {&b_rows, &c_rows}) {
        SSparseRow& reference = (*rows)[0];
        if (!reference.sorted && reference.size > CSparseRows::kScannedRow)
            rows->SortRow(reference);
    }
}

void CCalc::SetFreq(double f) {
    omega = Omega(f);
    integration = 1;
    freq_vars.SetFreqVarlist(f);
    t = f;
}

bool CCalc::FreqSolutionFinite() {
    for (int i = 0; i < unknown_count; i++) {
        if (!std::isfinite(y[i]) || !std::isfinite(y_imag[i])) {
            error_text = "Infinite or invalid solution";
            return false;
        }
    }
    return true;
}

bool CCalc::CalcFreq(double f, int node) {
    SetFreq(f);
    const int n = unknown_count;
    const auto excite = [&] {
        std::fill(y.begin(), y.begin() + n, 0.0);
        std::fill(y_imag.begin(), y_imag.begin() + n, 0.0);
        if (node > 0 && node < n) y[node] = -1;
    };
    if (freq_form_.Untried()) TryFreqForm();
    if (freq_form_.Usable() && SparseWanted()) {
        CComplexLU& lu = *complex_lu_;
        double* const values = lu.Refill();
        const double* const fixed = freq_form_.Fixed();
        const double* const slope = freq_form_.Slope();
        const std::size_t size = 2 * lu.Entries();
        for (std::size_t e = 0; e < size; e++)
            values[e] = fixed[e] + omega * slope[e];
        excite();
        // A point whose factors fail is stamped and solved as it would be without the form.
        if (SolveFreqFactors(y.data(), y_imag.data())) return FreqSolutionFinite();
    }
    if (!FillMatr()) return false;
    SortReferenceRows();
    excite();
    // A singular or nearly singular matrix goes the dense way, whose rules decide what is
    // undetermined; where its n^2 arrays are refused there is no solution.
    if (!SparseWanted() || !SparseFreq(y.data(), y_imag.data())) {
        if (SparseWanted() && sparse_rows && matrix_block.empty() &&
            !MatrixSizeAllowed(unknown_count)) {
            error_text = "Infinite or invalid solution";
            return false;
        }
        if (!MakeDense()) return false;
        gauss_complex(y.data(), y_imag.data());
    }
    return FreqSolutionFinite();
}

int CCalc::FreqPointsAtOnce() const {
    if (!freq_form_.Usable() || !SparseWanted() || !complex_lu_ || !complex_lu_->HasLanes())
        return 1;
    const int most = CComplexLU::kLanes;
    return freq_points_at_once > 0 ? std::min(freq_points_at_once, most) : most;
}

// The form's values of each point in its lane, the lanes refactored and solved side by side;
// the points from the first whose pivots fail are left to CalcFreq.
int CCalc::CalcFreqPoints(const double* f, int count, int node) {
    freq_lanes_solved_ = 0;
    count = std::min(count, FreqPointsAtOnce());
    if (count < 2) return 0;
    constexpr int K = CComplexLU::kLanes;
    CComplexLU& lu = *complex_lu_;
    // The lanes past count repeat the first point.
    double omegas[K];
    for (int j = 0; j < K; j++)
        omegas[j] = Omega(f[j < count ? j : 0]);
    lu.WriteLanes(freq_form_.Fixed(), freq_form_.Slope(), omegas);
    const int solved = lu.FactorLanes(count, kPivotMargin * run_zero);
    if (solved > 0) {
        // The right-hand side of SolveFreqFactors: the negated excitation.
        const int n = unknown_count;
        freq_lanes_.resize(2 * std::size_t(K) * std::size_t(n - 1));
        double* const b = freq_lanes_.data();
        for (int i = 1; i < n; i++) {
            const double re = i == node ? -1.0 : 0.0;
            const double im = 0.0;
            for (int j = 0; j < K; j++) {
                b[2 * K * std::size_t(i - 1) + std::size_t(j)] = -re;
                b[(2 * std::size_t(i - 1) + 1) * K + std::size_t(j)] = -im;
            }
        }
        lu.SolveLanesTransposed(b, run_zero);
        sparse_solves += solved;
        freq_points_together += solved;
    }
    RecountMatrixBytes();
    freq_lanes_solved_ = solved;
    return solved;
}

bool CCalc::TakeFreqPoint(int j, double f) {
    constexpr int K = CComplexLU::kLanes;
    SetFreq(f);
    const int n = unknown_count;
    if (j < 0 || j >= freq_lanes_solved_) {
        error_text = "Infinite or invalid solution";
        return false;
    }
    const double* const b = freq_lanes_.data();
    y[0] = y_imag[0] = 0;
    // FreqSolutionFinite's check in the same pass.
    bool finite = true;
    for (int i = 1; i < n; i++) {
        const double re = b[2 * K * std::size_t(i - 1) + std::size_t(j)];
        const double im = b[(2 * std::size_t(i - 1) + 1) * K + std::size_t(j)];
        y[i] = re;
        y_imag[i] = im;
        finite = finite && std::isfinite(re) && std::isfinite(im);
    }
    if (finite) return true;
    error_text = "Infinite or invalid solution";
    return false;
}

// The stamps at omega 1 and 2, each gathered over the complex factors' entries, give the
// fixed values and the slopes; the first point checks them against its own stamps.
void CCalc::TryFreqForm() {
    CFreqFormCache& form = freq_form_;
    form.Refuse();
    if (!SparseWanted() || stray_stamp_hook || unknown_count < 2) return;
    for (const CCmp* cmp : run_cmps) {
        const SElemModel* row = cmp->GetModel();
        if (row && row->id == MODEL_SUBCIR) continue;
        if (!cmp->StampsACForm()) return;
    }
    const double point_omega = omega;
    const AnsiString error = error_text;
    const auto stamp = [&](double at) {
        omega = at;
        const bool stamped = FillMatr();
        omega = point_omega;
        if (!stamped || !sparse_rows) return false;
        SortReferenceRows();
        if (!complex_lu_) complex_lu_ = std::make_unique<CComplexLU>();
        complex_work_.assign(2 * std::size_t(unknown_count), 0.0);
        return true;
    };
    if (!stamp(1.0)) {
        error_text = error;
        return;
    }
    if (!RegatherFreq()) GatherFreq();
    CComplexLU& lu = *complex_lu_;
    const std::size_t size = 2 * lu.Entries();
    form.SetAtOne(lu.Refill(), size);
    if (!stamp(2.0) || !RegatherFreq()) {
        error_text = error;
        return;
    }
    form.MakeFromTwo(lu.Refill(), complex_layout_);
    RecountMatrixBytes();
}

// The first point's own stamps, in the layout the form was gathered in, against the form's
// values at its omega: each within rounding of its magnitude, else the sweep stamps every point.
void CCalc::CheckFreqForm(bool regathered) {
    if (!freq_form_.CheckDue(regathered, 2 * complex_lu_->Entries())) return;
    freq_form_.Check(complex_lu_->Refill(), omega);
}

bool CCalc::SparseFreq(double* re, double* im) {
    const int n = unknown_count;
    if (n < 2) return false;
    if (!complex_lu_) complex_lu_ = std::make_unique<CComplexLU>();
    // Unknown i in place i - 1; rows of B + iC are handed over as columns, and the transposed
    // factors solve with the matrix. Column 0 is the reference's and takes no part. The
    // entries flagged in either matrix make the pattern, zero or not, so that it stays over
    // the sweep.
    complex_work_.assign(2 * std::size_t(n), 0.0);
    const bool regathered = sparse_rows && RegatherFreq();
    if (!regathered) GatherFreq();
    CheckFreqForm(regathered);
    return SolveFreqFactors(re, im);
}

// The factors of the columns given last, and the solve with them.
bool CCalc::SolveFreqFactors(double* re, double* im) {
    const int n = unknown_count;
    CComplexLU& lu = *complex_lu_;
    double* work = complex_work_.data();
    const long long analyses = lu.Analyses();
    const bool factored = lu.Factor(kPivotMargin * run_zero);
    sparse_analyses += lu.Analyses() - analyses;
    RecountMatrixBytes();
    if (!factored) return false;
    // The dense elimination solves B x + r = 0 with r the right-hand side given.
    for (int i = 1; i < n; i++) {
        work[2 * (i - 1)] = -re[i];
        work[2 * (i - 1) + 1] = -im[i];
    }
    lu.SolveTransposed(work, run_zero);
    re[0] = im[0] = 0;
    for (int i = 1; i < n; i++) {
        re[i] = work[2 * (i - 1)];
        im[i] = work[2 * (i - 1) + 1];
    }
    ++sparse_solves;
    return true;
}

// The columns of the complex factors gathered from the rows of B and C afresh, and with entry
// rows the layout they came from, so that the next points may only write values.
void CCalc::GatherFreq() {
    const int n = unknown_count;
    CComplexLU& lu = *complex_lu_;
    double* work = complex_work_.data();
    complex_cols_.assign(std::size_t(n), 0);
    int* mark = complex_cols_.data();
    std::vector<int>& cols = sparse_order_cols_;
    CComplexLayoutCache& layout = complex_layout_;
    layout.Clear();
    lu.Clear(n - 1);
    for (int i = 1; i < n; i++) {
        cols.clear();
        const auto take = [&](int j, double v, int part) {
            if (j < 1 || j >= n) return;
            if (!mark[j]) {
                mark[j] = 1;
                cols.push_back(j);
            }
            work[2 * j + part] = v;
        };
        if (sparse_rows) {
            for (int part = 0; part < 2; part++) {
                const CSparseRows& rows = part == 0 ? b_rows : c_rows;
                const SSparseRow& row = rows[i];
                const int* rc = rows.Cols(row);
                const double* values = rows.Values(row);
                const char* flags = rows.Flags(row);
                for (int q = 0; q < row.size; q++)
                    if (flags[q]) take(rc[q], values[q], part);
            }
        } else {
            for (int j = 1; j < n; j++) {
                if (b_flags[i][j]) take(j, b_matrix[i][j], 0);
                if (c_flags[i][j]) take(j, c_matrix[i][j], 1);
            }
        }
        std::sort(cols.begin(), cols.end());
        if (sparse_rows) {
            // Each column's place among the factors' entries, while the marks are set.
            const int first = static_cast<int>(lu.Entries());
            for (std::size_t k = 0; k < cols.size(); k++)
                mark[cols[k]] = first + static_cast<int>(k) + 1;
            const auto place = [mark, n](int j) { return j >= 1 && j < n ? mark[j] - 1 : -1; };
            layout.AddRow(b_rows, b_rows[i], place);
            layout.AddRow(c_rows, c_rows[i], place);
        }
        for (const int j : cols) {
            lu.Add(j - 1, work[2 * j], work[2 * j + 1]);
            work[2 * j] = work[2 * j + 1] = 0;
            mark[j] = 0;
        }
        lu.EndColumn();
    }
    if (sparse_rows) layout.End(n);
    // The form's values go only where they were made for: a point back in its layout takes
    // them again.
    freq_form_.NoteLayout(layout);
}

// The values of B and C written over the columns gathered last, where every row of both
// keeps the columns and flags it had then; false, and the columns to gather afresh, where
// one does not.
bool CCalc::RegatherFreq() {
    const int n = unknown_count;
    CComplexLU& lu = *complex_lu_;
    if (!complex_layout_.Holds(n) || lu.Size() != n - 1) return false;
    return complex_layout_.Rewrite(b_rows, c_rows, lu.Refill(), lu.Entries());
}
