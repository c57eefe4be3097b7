#pragma once
// A sparse LU factorisation of a complex square matrix given by columns, for the
// AC sweep: the symbolic analysis (ordering) is kept while the pattern of the
// columns stays the one it was made for, so that the points of one sweep are
// refactorisations in the pivot order of the first, factored afresh only where
// that order gives poor pivots.

#include <cstddef>
#include <memory>
#include <vector>

class CComplexLU {
public:
    CComplexLU();
    ~CComplexLU();
    CComplexLU(const CComplexLU&) = delete;
    CComplexLU& operator=(const CComplexLU&) = delete;

    // Columns of the matrix being built: Add the entries of column 0, then EndColumn, and so
    // on; Factor after the last column.
    void Clear(int n);
    void Add(int row, double re, double im) {
        rows_.push_back(row);
        values_.push_back(re);
        values_.push_back(im);
    }
    void EndColumn() { starts_.push_back(static_cast<int>(rows_.size())); }
    // The values of the columns given last, as real and imaginary pairs in the order they were
    // added, for a matrix of the same pattern to be written over them before Factor.
    double* Refill() {
        refilled_ = true;
        return values_.data();
    }
    std::size_t Entries() const { return rows_.size(); }
    // False when the matrix is singular or a pivot is below min_ratio times the largest.
    bool Factor(double min_ratio);
    // b := A^-T b (not conjugated), b of the factored size as real and imaginary pairs: the
    // factors of a matrix given by rows solve with the matrix itself. With zero > 0 a real or
    // imaginary part that is only the remainder of a cancellation at that tolerance is 0, as
    // the dense elimination makes it.
    void SolveTransposed(double* b, double zero = 0);
    int Size() const { return n_; }

    // Several matrices of the pattern given last factored and solved side by side in the kept
    // pivot order, each with the same operations as Factor and SolveTransposed would do on it
    // alone: the points of a sweep are independent, and the chains of pivots of several keep
    // the processor busy where one waits on each division.
    static constexpr int kLanes = 4;
    // The processor runs the lanes (AVX2); without it every matrix goes alone.
    static bool LanesAvailable();
    // Whether the next Factor after a Refill would refactor in a kept order, so that the
    // lanes may.
    bool HasLanes() const;
    // The lanes' values, entry e's real part of lane m at [2 e kLanes + m] and its imaginary
    // part at [(2 e + 1) kLanes + m], entries in the order of Refill.
    double* LaneValues();
    // Lane m's values fixed + omega[m] slope, fixed and slope as Refill's values.
    void WriteLanes(const double* fixed, const double* slope, const double* omega);
    // The first count lanes (at most kLanes) refactored in the kept order; the number of
    // leading lanes whose pivots hold as Factor's would, the next lane to be factored alone.
    // The factors of a single matrix are stale after it: Factor comes before the next solve.
    int FactorLanes(int count, double min_ratio);
    // SolveTransposed for each lane of b (laid out as the lanes' values, n entries) that
    // FactorLanes found good.
    void SolveLanesTransposed(double* b, double zero);
    std::size_t Bytes() const;
    long long Analyses() const { return analyses_; }
    long long Refactors() const { return refactors_; }
    void Release();

private:
    bool Analyse();
    bool KeepOrder();
    bool RefactorInOrder(double min_ratio);
    void SolveInOrder(double* b, double zero);
    bool Good(double min_ratio);
    void FreeNumeric();
    bool Extract();
    bool CheckPacked();
    struct SOwnView;
    struct SPackedView;
    template <class View>
    void SolveByRule(const View& f, double* b, double zero);

    int n_ = 0;
    std::vector<int> starts_;
    std::vector<int> rows_;
    std::vector<double> values_;
    // The pattern of the kept analysis.
    std::vector<int> analysed_starts_;
    std::vector<int> analysed_rows_;
    bool factored_ = false;
    // The columns kept their pattern since the last Factor.
    bool refilled_ = false;
    // Whether the solve reads the factors where KLU keeps them: known once per factorisation
    // made afresh, the refactorisations keeping its layout.
    enum class EPacked { Unchecked, Read, Copied };
    EPacked packed_ = EPacked::Unchecked;
    // The factors copied out of KLU's packed form for the solve with the rule, as
    // P R^-1 A Q = L U + F: L (unit diagonal first) and U (diagonal last) by columns in pivot
    // positions, F the entries between the blocks, the rows' scale factors and the blocks'
    // bounds; each value as real and imaginary parts apart.
    struct SFactors {
        bool made = false;
        std::vector<int> lp, li, up, ui, fp, fi, p, q, blocks;
        std::vector<double> lx, lz, ux, uz, fx, fz, rs, work;
        std::size_t Bytes() const;
    };
    SFactors own_;
    // The factors of a fresh factorisation's pivot order and pattern, refactored here for the
    // next points: KLU's refactorisation scales and measures through its general layout, and
    // the points of a sweep are many small columns. Each value as a real and imaginary pair;
    // rows and columns in pivot positions.
    struct SKeptOrder {
        bool made = false;
        // The factors hold the values given last.
        bool current = false;
        int n = 0;
        // Pivot column k is the given column q[k]; pivot row k the given row p[k].
        std::vector<int> q, p, blocks;
        // Each given entry's pivot row where its block factors it, else -1 - its place in F.
        std::vector<int> at;
        // U without its diagonal by columns, rows ascending; L without its unit diagonal.
        std::vector<int> up, ui, lp, li, fp, fi;
        // d holds the inverses of the pivots.
        std::vector<double> u, l, f, d;
        // The rows' scale factors in pivot order, and their inverses by given row.
        std::vector<double> rs, inverse;
        // The refactorisation's column, all zero between columns, and the solve's values.
        std::vector<double> work, solve;
        std::size_t Bytes() const;
    };
    SKeptOrder order_;
    // The kept order's factors of the lanes, each value's lanes side by side as in LaneValues.
    struct SLanes {
        std::vector<double> values, u, l, f, d, rs, inverse, work, solve;
        int good = 0;
        std::size_t Bytes() const;
    };
    SLanes lanes_;
    long long analyses_ = 0;
    long long refactors_ = 0;
    struct SKlu;
    std::unique_ptr<SKlu> klu_;
};
