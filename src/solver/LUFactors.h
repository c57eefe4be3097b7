#pragma once
// The LU factors of a sparse matrix of one block, held in plain arrays in elimination order:
// P R^-1 A Q = L U, R the rows' largest magnitudes, L of unit diagonal. They are taken over
// from a factorisation with a pivot search once, then refactored with its pivot order for
// matrices of the same pattern and solved with, in the operations and the order of that
// factorisation's own refactorisation and solves: the results keep their bits. A
// refactorisation measures its pivots on the way (their smallest magnitude over their
// largest, and the reciprocal pivot growth), not in passes of their own.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class CLUFactors {
public:
    // The pattern the matrices come in (by columns, rows in order in each column) and the
    // factors of one of them, given as compressed columns: L with its unit diagonal first in
    // each column, U with its diagonal last, both in pivot positions; p[k] and q[k] the row
    // and column of pivot k, rs[k] the scale factor of pivot k's row, ax the values factored.
    // False (and nothing taken) when a diagonal is not where it belongs. With diagonal, the
    // factors are of KLU's pivot search (partial pivoting at tol, preferring row diagonal[k]
    // for column k until rows are exchanged), whose choices between equal candidates are
    // noted for RefactorAsSearch.
    bool Take(int n, const int* ap, const int* ai, const double* ax, const int* lp, const int* li,
              const double* lx, const int* up, const int* ui, const double* ux, const int* p,
              const int* q, const double* rs, const int* diagonal = nullptr, double tol = 0);
    // The factors of ax (of the pattern taken) with the pivot order taken. False when a row
    // has no non-zero entry, an entry is not finite or a pivot is zero; the factors are then
    // unusable until refactored or taken again.
    bool Refactor(const double* ax);
    // Whether a refactorisation of every matrix with the zeros of ax fails: a row of zeros, or a
    // pivot that no product of non-zero values reaches in this pivot order.
    bool FailsForZerosOf(const double* ax);
    // The pivot order and patterns of factors taken with a diagonal: shared, never changed.
    struct SPivots;
    std::shared_ptr<const SPivots> Pivots() const { return pivots_; }
    static std::size_t Bytes(const SPivots& pivots);
    // Refactor in the pivot order of pivots, where the pivot search they were taken from would
    // choose every pivot of theirs for ax too: the factors are then those a factorisation
    // with that search would make, to the bit. False otherwise (the factors are then unusable
    // until refactored or taken again).
    bool RefactorAsSearch(std::shared_ptr<const SPivots> pivots, const double* ax,
                          const int* diagonal, double tol);
    // The smallest pivot magnitude over the largest (0 with a zero or NaN pivot), and the
    // smallest over the columns of the largest scaled matrix magnitude over the largest of
    // U (the reciprocal pivot growth; 1 at most).
    double Rcond() const { return num_ ? num_->rcond : 0; }
    double Rgrowth() const { return num_ ? num_->rgrowth : 0; }
    // b := A^-1 b and b := A^-T b; with zero > 0 the transposed solve sets to 0 every value
    // that is only the remainder of a cancellation at that tolerance.
    void Solve(double* b);
    void SolveTransposed(double* b, double zero = 0);
    int Size() const { return pivots_ ? pivots_->n : 0; }
    std::size_t Bytes() const;

    // The values of the factors of one matrix (with their measures), which the factors of
    // another matrix of the same pivot order may trade for theirs: kept factors serve again
    // without a refactorisation. Copies of the factors share them until one is made anew
    // (a refactorisation): a switching circuit's factors taken back are not copied.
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
    void Trade(std::shared_ptr<SNumeric>& numeric) {
        std::swap(num_, numeric);
        work_.current = false;
        work_.source = nullptr;
    }
    // A trade before a refactorisation: the next Refactor, until ForgetSource, takes the
    // columns it need not redo from the factors traded away, which must stay as they are.
    void TradeBeforeRefactor(std::shared_ptr<SNumeric>& numeric) {
        std::swap(num_, numeric);
        work_.source = work_.current ? numeric.get() : nullptr;
    }
    void ForgetSource() { work_.source = nullptr; }
    std::size_t NumericBytes() const { return num_ ? num_->Bytes() : 0; }
    // The same pivot order and patterns of A, L and U: a matrix refactors alike in both.
    bool SamePivots(const CLUFactors& other) const;

    struct SPivots {
        int n = 0;
        // The pattern of A, where each entry's row stands in pivot order, the entries of each
        // row in pivot order, and the column of each pivot (columns of A in elimination order
        // are ranges of its entries); the pivot position of each row.
        std::vector<int> ap;
        std::vector<int> a_pos;
        std::vector<int> row_starts;
        std::vector<int> row_entries;
        std::vector<int> p;
        std::vector<int> q;
        std::vector<int> pinv;
        // L and U without their diagonals, U's diagonal apart: their values in SNumeric (U's
        // as the solves use them).
        std::vector<int> lp;
        std::vector<int> li;
        std::vector<int> up;
        std::vector<int> ui;
        // Where the solves find U: each column's entries from earlier pivots but the last two,
        // then those two (zero where the column lacks them), with their rows; the place of
        // each entry of ui there, and the places the column lacks.
        std::vector<int> su_starts;
        std::vector<int> su_rows;
        std::vector<int> u_place;
        std::vector<int> u_pads;
        // The search's choices: whether they were noted, and for each column the search took
        // the largest candidate of, the others as large (places in L's column), in L's order.
        bool searched = false;
        std::vector<int> tie_starts;
        std::vector<int> ties;
    };

private:
    std::shared_ptr<const SPivots> pivots_;
    std::shared_ptr<SNumeric> num_;
    // num_ of its own, before it is written (keep: with the values it holds).
    void Own(bool keep);
    // What a refactorisation or a solve works in, made anew by each that needs it, never
    // copied with the factors: the scaled values of A, the column being eliminated (zero
    // between columns) and the right-hand side in pivot order, each column's largest scaled
    // magnitude of A and of U and their ratio; for a refactorisation as the search, each
    // column's preferred row, each row's column while it is not a pivot's, the rows taken.
    struct SWork {
        SWork() = default;
        SWork(const SWork&) {}
        SWork& operator=(const SWork&) {
            current = false;
            source = nullptr;
            return *this;
        }
        SWork(SWork&&) = default;
        SWork& operator=(SWork&&) = default;
        ~SWork() = default;
        std::vector<double> scaled;
        std::vector<double> x;
        std::vector<double> amax;
        std::vector<double> umax;
        std::vector<double> ratio;
        std::vector<int> prefer;
        std::vector<int> preferred_for;
        std::vector<char> taken;
        std::vector<char> reached;
        std::vector<char> l_reached;
        // Whether the factors are of the scaled values here, with each pivot's magnitude and
        // the columns' measures: a refactorisation then redoes only the columns a changed value
        // reaches (redo), the scaled values of the new matrix made in next first.
        bool current = false;
        // Where those factors are when they were traded away before a refactorisation.
        const SNumeric* source = nullptr;
        std::vector<double> pivot_abs;
        // The pivots' reciprocals of a refactorisation that redoes some columns.
        std::vector<double> reciprocals;
        std::vector<double> next;
        std::vector<char> redo;
        std::size_t Bytes() const;
    };
    SWork work_;
    void Ready();
    bool Scale(const double* ax, double* scaled);
    enum class ESearch { kNone, kCheck, kNote };
    template <ESearch kSearch>
    bool Factors(const double* ax, const int* diagonal, double tol, SPivots* note,
                 bool partial = false);
    template <bool kRule, bool kForward>
    void Sweep(const int* starts, const int* rows, const double* c, const double* diag,
               double zero);
    void ToSolveForm(const char* redo);
    void Measure();
    void Growth();
};
