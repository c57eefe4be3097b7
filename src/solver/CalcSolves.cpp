// The five solves of the transient run. Each right-hand side is formed in the
// stored (negated) form in x and eliminated by gauss, except the reused
// trapezoidal step, which multiplies the matrix eliminated once by
// calc_start_transient with the last solution and the signal values.

#include "document/Cmp.h"
#include "solver/Calc.h"

#include <cmath>
#include <utility>

// Computes the unknowns x for the static state and for the steps of a transient run. calc_stat,
// calc_back and calc_1_transient stamp the matrices anew, form the right-hand side in x, let gauss
// replace it by the solution and finish with AdjustX. calc_start_transient only prepares: it
// leaves the eliminated system behind, and calc_transient reuses it without stamping, so it must
// run first and again whenever dt or the matrices change. Each solve reports failure by returning
// false.
bool CCalc::calc_stat() {
    integration = 0;
    if (!FillMatr() || !FillY(0)) return false;
    for (int i = 1; i < unknown_count; i++)
        x[i] = excluded[i] ? 0.0 : add_rule(y[i], u[i]);
    gauss();
    return !dense_failed && AdjustX();
}

// Backward Euler: C / dt joins the matrix, and C / dt times the last solution goes to the
// right-hand side. With B = 1, C = 2, dt = 0.5, x_prev = 3 and no sources, c is 4, r is -12 and B
// becomes 5, so x is 12 / 5 = 2.4.
bool CCalc::calc_back() {
    integration = 1;
    if (!FillMatr() || !FillY(dt)) return false;
    const int n = unknown_count;
    // The loops below skip excluded rows, which would otherwise hand gauss old values.
    for (int i = 1; i < n; i++)
        x[i] = 0;
    if (sparse_rows) {
        // On a hit the factors already stand for B + C / dt, so only the right-hand side is
        // formed. Kind 1 keeps them apart from the 2C / dt factors, kind 2, of the same states.
        // New factors are stored after gauss, since CacheFactors takes them only from a sparse
        // solve that succeeded.
        const bool hit = FactorsFromCache(1);
        SparseBackRows(!hit);
        gauss();
        if (!hit) CacheFactors();
        return !dense_failed && AdjustX();
    }
    for (int i = 1; i < n; i++) {
        if (excluded[i]) continue;
        double r = add_rule(y[i], u[i]);
        // Column 0 of the flags tells whether the row holds any entry, so rows without C are
        // passed over.
        if (c_flags[i][0]) {
            double* B = b_matrix[i];
            char* BF = b_flags[i];
            const double* C = c_matrix[i];
            const char* CF = c_flags[i];
            for (int j = 1; j < n; j++) {
                if (excluded[j] || !CF[j]) continue;
                const double c = C[j] / dt;
                r = sub_rule(r, x_prev[j] * c);
                B[j] = add_rule(BF[j] ? B[j] : 0.0, c);
                BF[j] = B[j] != 0;
                BF[0] = 1;
            }
        }
        x[i] = r;
    }
    gauss();
    return !dense_failed && AdjustX();
}

// Trapezoidal rule with a freshly stamped matrix: the right-hand side gets (B - 2C/dt) x_prev, the
// matrix becomes B + 2C/dt. With B = 1, C = 2, dt = 0.5 and x_prev = 3, c is 8, the term is -21
// and B becomes 9, so x is 21 / 9 = 2.33.
bool CCalc::calc_1_transient() {
    integration = 1;
    if (!FillMatr() || !FillY(dt)) return false;
    const int n = unknown_count;
    const double k = 2 / dt;
    if (sparse_rows) {
        const bool hit = FactorsFromCache(2);
        SparseTrapezoidRows(!hit);
        gauss();
        if (!hit) CacheFactors();
        return !dense_failed && AdjustX();
    }
    for (int i = 1; i < n; i++) {
        double pos = 0;
        double neg = 0;
        if (!TrapezoidRowStarts(i, pos, neg)) continue;
        double* B = b_matrix[i];
        char* BF = b_flags[i];
        const double* C = c_matrix[i];
        const char* CF = c_flags[i];
        for (int j = 1; j < n; j++) {
            if (excluded[j]) continue;
            if (!CF[j]) {
                if (BF[j]) AddSigned(pos, neg, B[j] * x_prev[j]);
                continue;
            }
            const double c = C[j] * k;
            // The stamped value is read before B[j] is overwritten, because the right-hand side
            // needs b - c and the matrix b + c.
            const double b = BF[j] ? B[j] : 0.0;
            AddSigned(pos, neg, (b - c) * x_prev[j]);
            B[j] = add_rule(b, c);
            BF[j] = B[j] != 0;
            BF[0] = 1;
        }
        x[i] = add_rule(pos, neg);
    }
    gauss();
    return !dense_failed && AdjustX();
}

// Rewrites the trapezoidal step so that the matrix is eliminated once: x = -(x_prev + u' + C' w),
// where C' and u' come from -4C/dt and 2u. For B = 1, C = 2, dt = 0.5, B becomes 9 and C -16;
// x_prev = 3 then gives -(3 - 48 / 9) = 2.33, as in calc_1_transient.
bool CCalc::calc_start_transient() {
    integration = 1;
    if (!FillMatr()) return false;
    const int n = unknown_count;
    const double k = 2 / dt;
    if (sparse_rows) {
        // The matrix factored is B + 2C/dt, as the trapezoidal step's of the same states.
        const bool hit = FactorsFromCache(2);
        // StartTermsFromCache has doubled u itself, so SparseStartRows must not run after it
        // succeeds.
        if (hit && StartTermsFromCache()) {
            sparse_solved_ = true;
            return true;
        }
        SparseStartRows();
        sparse_solved_ = sparse_start_transient();
        if (sparse_solved_) CacheStartTerms();
        if (!hit) CacheFactors();
        if (sparse_solved_) return true;
        // SparseStartRows has already scaled the rows and u, so the dense way goes straight to the
        // elimination.
        if (!MakeDense()) return false;
        return dense_start_transient();
    }
    double** B = b_matrix.data();
    char** BF = b_flags.data();
    double** C = c_matrix.data();
    char** CF = c_flags.data();

    for (int i = 1; i < n; i++) {
        if (excluded[i]) continue;
        u[i] = 2 * u[i];
        if (CF[i][0]) {
            for (int j = 1; j < n; j++) {
                if (excluded[j] || !CF[i][j]) continue;
                const double c = C[i][j] * k;
                C[i][j] = -2 * c;
                B[i][j] = add_rule(BF[i][j] ? B[i][j] : 0.0, c);
                BF[i][j] = 1;
                BF[i][0] = 1;
            }
        }
        // The unit diagonal lets C carry the signal: calc_transient puts y + y_prev in this place
        // of w, and the elimination spreads it to the other rows.
        if (signal_row[i]) {
            C[i][i] = 1;
            CF[i][i] = 1;
            CF[i][0] = 1;
        }
    }

    if (sparse_start_transient()) return true;
    return dense_start_transient();
}

bool CCalc::dense_start_transient() {
    // The step's entries were taken from an earlier C; without this calc_transient would go on
    // using them.
    dense_step_.Invalidate();
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** BF = b_flags.data();
    double** C = c_matrix.data();
    char** CF = c_flags.data();

    // Forward elimination as in gauss, carrying C and u along.
    for (int c = 1; c < n; c++) {
        if (excluded[c]) continue;
        const int p = find_pivot(c);
        if (p == 0) continue;
        if (p != c) {
            // Only row pointers change places. Flags, C and u must move along, so that each row
            // remains one equation.
            std::swap(B[p], B[c]);
            std::swap(BF[p], BF[c]);
            std::swap(C[p], C[c]);
            std::swap(CF[p], CF[c]);
            std::swap(u[p], u[c]);
        }
        double* pivot = B[c];
        const char* pivot_flags = BF[c];
        const double v = pivot[c];
        if (v != 1) {
            for (int j = 1; j < n; j++) {
                if (pivot_flags[j]) pivot[j] /= v;
                if (CF[c][j]) C[c][j] /= v;
            }
            u[c] /= v;
            pivot[c] = 1;
        }
        for (int r = 1; r < n; r++) {
            // A row above c with a flagged diagonal is left to the backward pass; one without it
            // is still eliminated here.
            if (r == c || excluded[r] || !BF[r][c] || (r < c && BF[r][r])) continue;
            double* row = B[r];
            char* flags = BF[r];
            const double f = row[c];
            for (int j = c + 1; j < n; j++) {
                if (!pivot_flags[j] || excluded[j]) continue;
                const double res = sub_rule(flags[j] ? row[j] : 0.0, pivot[j] * f);
                row[j] = res;
                flags[j] = res != 0;
            }
            row[c] = 0;
            flags[c] = 0;
            sum_A(C, CF, -f, c, r);
            u[r] = sub_rule(u[r], f * u[c]);
        }
    }

    // Backward elimination on C and u only; B keeps its forward form.
    for (int i = n - 1; i >= 2; i--) {
        if (excluded[i] || B[i][i] == 0) continue;
        for (int r = i - 1; r >= 1; r--) {
            if (excluded[r] || !BF[r][i]) continue;
            const double f = B[r][i];
            if (f == 0) {
                BF[r][i] = 0;
                continue;
            }
            sum_A(C, CF, -f, i, r);
            u[r] = sub_rule(u[r], f * u[i]);
        }
    }
    return true;
}

// Needs the results of calc_start_transient for the same dt; only the signal values are refreshed
// here.
bool CCalc::calc_transient() {
    integration = 1;
    if (!FillY(dt)) return false;
    if (tran_sparse_) {
        sparse_transient();
        return AdjustX();
    }
    // The eliminated C by its entries, taken once after each elimination.
    if (!dense_step_.Valid()) {
        dense_step_.Make(unknown_count, excluded, links, c_matrix.data(), c_flags.data());
        RecountMatrixBytes();
    }
    // The working vector: signal values on signal rows, the last solution elsewhere.
    double* const w = dense_step_.Work();
    for (const int j : dense_step_.Used())
        w[j] = signal_row[j] ? y[j] + y_prev[j] : x_prev[j];
    const int* const starts = dense_step_.Starts();
    const int* const cols = dense_step_.Cols();
    const double* const values = dense_step_.Values();
    const std::vector<int>& step_rows = dense_step_.Rows();
    const std::size_t rows = step_rows.size();
    for (std::size_t a = 0; a < rows; a++) {
        // Rows and starts are indexed by position a, x and u by unknown i.
        const int i = step_rows[a];
        double pos = 0;
        double neg = 0;
        AddSigned(pos, neg, add_rule(x_prev[i], u[i]));
        for (int q = starts[a]; q < starts[a + 1]; q++)
            AddSigned(pos, neg, values[q] * w[cols[q]]);
        // Negated because the system is stored negated and the sum holds x_prev plus the
        // eliminated terms.
        x[i] = -add_rule(pos, neg);
    }
    return AdjustX();
}
