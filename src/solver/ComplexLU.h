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
    // False when the matrix is singular or a pivot is below min_ratio times the largest.
    bool Factor(double min_ratio);
    // b := A^-T b (not conjugated), b of the factored size as real and imaginary pairs: the
    // factors of a matrix given by rows solve with the matrix itself.
    void SolveTransposed(double* b);
    int Size() const { return n_; }
    std::size_t Bytes() const;
    long long Analyses() const { return analyses_; }
    long long Refactors() const { return refactors_; }
    void Release();

private:
    bool Analyse();
    bool Good(double min_ratio);
    void FreeNumeric();

    int n_ = 0;
    std::vector<int> starts_;
    std::vector<int> rows_;
    std::vector<double> values_;
    // The pattern of the kept analysis.
    std::vector<int> analysed_starts_;
    std::vector<int> analysed_rows_;
    bool factored_ = false;
    long long analyses_ = 0;
    long long refactors_ = 0;
    struct SKlu;
    std::unique_ptr<SKlu> klu_;
};
