#pragma once
// The LU factors of a sparse matrix of one block, held in plain arrays in elimination order:
// P R^-1 A Q = L U, R the rows' largest magnitudes, L of unit diagonal. They are taken over
// from a factorisation with a pivot search once, then refactored with its pivot order for
// matrices of the same pattern and solved with, in the operations and the order of that
// factorisation's own refactorisation and solves: the results keep their bits. A
// refactorisation measures its pivots on the way (their smallest magnitude over their
// largest, and the reciprocal pivot growth), not in passes of their own.

#include <cstddef>
#include <utility>
#include <vector>

class CLUFactors {
public:
    // The pattern the matrices come in (by columns, rows in order in each column) and the
    // factors of one of them, given as compressed columns: L with its unit diagonal first in
    // each column, U with its diagonal last, both in pivot positions; p[k] and q[k] the row
    // and column of pivot k, rs[k] the scale factor of pivot k's row, ax the values factored.
    // False (and nothing taken) when a diagonal is not where it belongs.
    bool Take(int n, const int* ap, const int* ai, const double* ax, const int* lp, const int* li,
              const double* lx, const int* up, const int* ui, const double* ux, const int* p,
              const int* q, const double* rs);
    // The factors of ax (of the pattern taken) with the pivot order taken. False when a row
    // has no non-zero entry, an entry is not finite or a pivot is zero; the factors are then
    // unusable until refactored or taken again.
    bool Refactor(const double* ax);
    // The smallest pivot magnitude over the largest (0 with a zero or NaN pivot), and the
    // smallest over the columns of the largest scaled matrix magnitude over the largest of
    // U (the reciprocal pivot growth; 1 at most).
    double Rcond() const { return num_.rcond; }
    double Rgrowth() const { return num_.rgrowth; }
    // b := A^-1 b and b := A^-T b; with zero > 0 the transposed solve sets to 0 every value
    // that is only the remainder of a cancellation at that tolerance.
    void Solve(double* b);
    void SolveTransposed(double* b, double zero = 0);
    int Size() const { return n_; }
    std::size_t Bytes() const;

    // The values of the factors of one matrix (with their measures), which the factors of
    // another matrix of the same pivot order may trade for theirs: kept factors serve again
    // without a refactorisation.
    struct SNumeric {
        // U is held as the solves use it, its entries over their column's pivot and the
        // pivots' reciprocals: the chain of unknowns a solve walks waits for no division.
        std::vector<double> lx;
        std::vector<double> us;
        std::vector<double> rdiag;
        std::vector<double> rs;
        double rcond = 0;
        double rgrowth = 0;
        std::size_t Bytes() const;
    };
    void Trade(SNumeric& numeric) { std::swap(num_, numeric); }
    std::size_t NumericBytes() const { return num_.Bytes(); }
    // The same pivot order and patterns of A, L and U: a matrix refactors alike in both.
    bool SamePivots(const CLUFactors& other) const;

private:
    int n_ = 0;
    // The pattern of A, where each entry's row stands in pivot order, the entries of each row
    // in pivot order, and the column of each pivot (columns of A in elimination order are
    // ranges of its entries).
    std::vector<int> ap_;
    std::vector<int> a_pos_;
    std::vector<int> row_starts_;
    std::vector<int> row_entries_;
    std::vector<int> p_;
    std::vector<int> q_;
    // L and U without their diagonals, U's diagonal apart, and the rows' scale factors in
    // pivot order: their values in num_ (U's as the solves use them).
    std::vector<int> lp_;
    std::vector<int> li_;
    std::vector<int> up_;
    std::vector<int> ui_;
    // Where the solves find U: each column's entries from earlier pivots but the last two,
    // then those two (zero where the column lacks them), with their rows; the place of each
    // entry of ui_ there, and the places the column lacks.
    std::vector<int> su_starts_;
    std::vector<int> su_rows_;
    std::vector<int> u_place_;
    std::vector<int> u_pads_;
    SNumeric num_;
    // The scaled values of A, the column being eliminated (zero between columns) and the
    // right-hand side in pivot order.
    std::vector<double> scaled_;
    std::vector<double> x_;
    // Each column's largest scaled magnitude of A and of U, and their ratio.
    std::vector<double> amax_;
    std::vector<double> umax_;
    std::vector<double> ratio_;
    bool Scale(const double* ax);
    template <bool kRule, bool kForward>
    void Sweep(const int* starts, const int* rows, const double* c, const double* diag,
               double zero);
    void ToSolveForm();
    void ColumnToSolveForm(int k, double d);
    void Measure();
    void Growth();
};
