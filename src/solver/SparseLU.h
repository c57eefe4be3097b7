#pragma once
// A sparse LU factorisation of a square matrix given by columns, kept while the
// matrix is unchanged, so that every solve with it costs about its non-zero count.
// The symbolic analysis (ordering, block form) is kept while the size and the
// pattern of the columns handed in stay those it was made for, and so are the
// factors' storage and pivot order: a matrix of the same pattern is refactored
// in place with them, without allocating or searching for pivots, unless its
// pivots come out poor, when it is factored afresh. A matrix equal to the one
// factored last keeps its factors. A pattern within the kept one is factored in
// it, its missing entries as zeros, and one that adds a few entries to it is
// analysed as their union: the entries of switching devices that come and go
// keep one analysis. Such a switching circuit's factors of its last three
// matrices are held, which its searches and step halvings come back to, and its
// columns are scaled so that one pivot order serves every combination of its
// devices' states: a new combination is a refactorisation in place. Where that order fails
// one, the order the pivot search chose for a matrix of the same non-zeros serves, checked
// pivot by pivot to be what the search would choose: its factors, without the search.

#include "solver/LUFactors.h"
#include "solver/LeastUsed.h"
#include "solver/PlaceIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CSparseLU {
public:
    CSparseLU();
    ~CSparseLU();
    CSparseLU(const CSparseLU&) = delete;
    CSparseLU& operator=(const CSparseLU&) = delete;

    // Columns of the matrix being built: Add the entries of column 0, then
    // EndColumn, and so on; Factor after the last column.
    void Clear(int n);
    void Add(int row, double v) {
        rows_.push_back(row);
        values_.push_back(v);
    }
    void EndColumn() { starts_.push_back(static_cast<int>(rows_.size())); }

    // False when the matrix is singular or a pivot is below min_ratio times the
    // largest pivot: such a matrix is left to the dense elimination, whose rules
    // decide what is undetermined.
    bool Factor(double min_ratio);
    // A matrix of the pattern last factored, or within the kept one, may skip the columns
    // and go straight into the values factored: PlaceOf gives where the entry of a column
    // and row stands in the kept pattern (-1: nowhere), PlacedValues the values last
    // factored there (nullptr when the last Factor placed none) with one spare place past
    // PlacedCount, which the caller overwrites in those places and factors with
    // FactorPlaced. The places hold while Analysis stays; Clear drops the values. A column
    // without its diagonal is told with Weak, as Factor would find it.
    int PlaceOf(int column, int row) const;
    long long Analysis() const { return analysis_; }
    double* PlacedValues();
    int PlacedCount() const { return static_cast<int>(analysed_rows_.size()); }
    void Weak(int column) { weak_[column] = 1; }
    // The switching devices, each as its current's column and its two nodes (-1: none), whose
    // entries in either state (closed: the current in the nodes' equations, their voltages in
    // its own, no diagonal; open: the diagonal alone) the analysis of a switching circuit takes
    // in ahead once devices switching have outgrown its analysis a few times in a row: one analysis
    // then serves every device in either state, where each device closing for the first time
    // would make an ordering of its own.
    void Expect(const std::vector<int>& devices) { expected_ = devices; }
    bool FactorPlaced(double min_ratio);
    // Every factorisation made has a number of its own, which its factors keep wherever they
    // are held (0: none solves). A caller that knows its matrix equals the one of such a
    // number takes those factors back with FactorHeld, without handing the matrix over;
    // false when they are no longer held or fail min_ratio.
    std::uint64_t FactorsId() const { return factored_ && current_ >= 0 ? slots_[current_].id : 0; }
    bool FactorHeld(std::uint64_t id, double min_ratio);
    bool Factored() const { return factored_; }
    // b := A^-1 b, b of the factored size.
    void Solve(double* b);
    // b := A^-T b: the factors of a matrix given by rows solve with the matrix itself. With
    // zero > 0 a value that is only the remainder of a cancellation at that tolerance is 0.
    void SolveTransposed(double* b, double zero = 0);
    int Size() const { return n_; }
    // Bytes held: the matrix being built, the kept analysis and the factors.
    std::size_t Bytes() const;
    // Frees the factors and the kept analysis.
    void Release();
    // The symbolic analyses made so far.
    long long Analyses() const { return analyses_; }
    // The factorisations made in place with the last one's pivot order, and those made
    // afresh with a pivot search.
    long long Refactors() const { return refactors_; }
    long long FreshFactors() const { return fresh_factors_; }
    // The factorisations made as the pivot search would make them, in a pivot order it made
    // before, without the search.
    long long SearchedFactors() const { return searched_factors_; }
    // The factorisations that kept the factors of an equal matrix, and those of them that
    // took them back from the factors of earlier matrices.
    long long Kept() const { return kept_; }
    long long Restored() const { return restored_; }
    // The factorisations that took back the whole factors of an equal matrix where a pivot
    // search would have made them again.
    long long WholeRestored() const { return whole_restored_; }
    // The factorisations refused at once, their matrix equal to one that failed before.
    long long FailedAgain() const { return failed_again_; }
    // The refactorisations not tried, their pivot order known to fail the matrix's non-zeros.
    long long DeadSkipped() const { return dead_skipped_; }
    // Off: every matrix is factored afresh with a pivot search.
    void SetReuse(bool reuse) { reuse_ = reuse; }

private:
    int n_ = 0;
    std::vector<int> starts_;
    std::vector<int> rows_;
    std::vector<double> values_;
    // The pattern the kept analysis was made for, the values handed in placed in it
    // (when the patterns differ), and the values factored (values_ or full_values_).
    std::vector<int> analysed_starts_;
    std::vector<int> analysed_rows_;
    std::vector<double> full_values_;
    const double* ax_ = nullptr;
    // The last pattern placed within the kept one and where its entries went there.
    std::vector<int> placed_starts_;
    std::vector<int> placed_rows_;
    std::vector<int> placed_at_;
    void ForgetPlaces();
    long long analyses_ = 0;
    // Counts the kept analyses made and dropped; whether ax_ holds the values of the last
    // matrix placed in the kept pattern.
    long long analysis_ = 0;
    bool placed_ = false;
    long long refactors_ = 0;
    long long fresh_factors_ = 0;
    long long kept_ = 0;
    long long restored_ = 0;
    bool reuse_ = true;
    bool factored_ = false;
    struct SKlu;
    std::unique_ptr<SKlu> klu_;
    // Factors held, each with the values it was made from (none without reuse), its pivot
    // ratio, the pivot growth of its factors made afresh (which a refactorisation keeps to)
    // and when it served last; current_ the slot that solves (-1: none). The factors of one
    // block are held as plain arrays (own), those of several blocks by KLU (numeric).
    struct SFactors {
        void* numeric = nullptr;
        CLUFactors factors;
        bool own = false;
        bool Made() const { return own || numeric; }
        std::vector<double> values;
        std::uint64_t hash = 0;
        // Plain factors of one pivot order (and patterns) share a number.
        long long pivots = -1;
        double rcond = 0;
        double fresh_growth = 0;
        long long used = 0;
        std::uint64_t id = 0;
    };
    std::vector<SFactors> slots_;
    std::uint64_t ids_ = 0;
    int current_ = -1;
    long long use_clock_ = 0;
    // The plain factors of earlier matrices, each with its values, their hash and pivot
    // order, traded with a slot's (its factors kept here) when the slot's next matrix is
    // one of them: a switching circuit comes back to a few hundred matrices again and
    // again. Bounded by kKeptBytes, the one used longest ago making room.
    struct SKept {
        std::vector<double> values;
        std::shared_ptr<CLUFactors::SNumeric> numeric;
        long long used = 0;
        std::uint64_t id = 0;
        std::size_t Bytes() const {
            return sizeof(double) * values.capacity() + (numeric ? numeric->Bytes() : 0);
        }
    };
    std::vector<SKept> kept_factors_;
    std::vector<std::uint64_t> kept_hashes_;
    std::vector<long long> kept_pivots_;
    std::vector<std::uint64_t> kept_ids_;
    // The kept factors by when they served last: the oldest makes room.
    CUseOrder kept_order_;
    // Where the kept factors of an id, and of a hash of their values, stand.
    CPlaceIndex kept_by_id_;
    CPlaceIndex kept_by_hash_;
    void Unlist(std::size_t k);
    void List(std::size_t k);
    std::size_t kept_bytes_ = 0;
    // The whole plain factors (pivot order, patterns and values) of matrices that were factored
    // with a pivot search, each with its values: a matrix equal to one of them takes them back
    // where it would be factored afresh, which would make the same factors again. A circuit of
    // many switches comes back to a combination of states whose pivot order is not the one a
    // slot holds. Bounded by kWholeBytes, the one used longest ago making room; the pivot order
    // and patterns they share with the searches' kept ones count there.
    struct SWhole {
        CLUFactors factors;
        std::vector<double> values;
        std::uint64_t hash = 0;
        long long pivots = -1;
        long long used = 0;
        std::size_t bytes = 0;
        std::size_t Bytes() const { return bytes; }
    };
    std::vector<SWhole> whole_;
    // Their hashes, in the same places: a walk over them finds a match among thousands.
    std::vector<std::uint64_t> whole_hashes_;
    // The pivot orders (and patterns) of the last pivot search for each set of non-zeros,
    // which the search chooses again for most matrices of those non-zeros: a switching
    // circuit's combination of states. Bounded by kSearchedBytes, the one used longest ago
    // making room.
    struct SSearched {
        std::uint64_t nonzeros = 0;
        std::shared_ptr<const CLUFactors::SPivots> pivots;
        std::size_t bytes = 0;
        long long used = 0;
        std::size_t Bytes() const { return bytes; }
    };
    std::vector<SSearched> searched_;
    std::size_t searched_bytes_ = 0;
    long long searched_factors_ = 0;
    bool FromSearched(SFactors& slot, std::uint64_t nonzeros);
    // Pivot orders that fail every matrix of a set of non-zeros, by a hash of both: a slot's
    // order is tried at each change of states, and fails most of those it has failed before.
    struct SDead {
        std::weak_ptr<const CLUFactors::SPivots> pivots;
        std::uint64_t nonzeros = 0;
    };
    std::vector<SDead> dead_;
    std::size_t DeadPlace(const CLUFactors::SPivots* pivots, std::uint64_t nonzeros) const;
    bool KnownDead(const SFactors& slot, std::uint64_t nonzeros) const;
    void NoteDead(const SFactors& slot, std::uint64_t nonzeros);
    long long dead_skipped_ = 0;
    void KeepSearched(std::uint64_t nonzeros, const SFactors& slot);
    std::size_t whole_bytes_ = 0;
    long long whole_restored_ = 0;
    bool FromWhole(SFactors& slot, std::uint64_t hash, double min_ratio);
    // The matrices that failed a fresh factorisation, each with its values and the pivot
    // ratio it had (0: singular): a switching search tries the same few impossible
    // combinations of states at every step, which the dense elimination decides again
    // without a factorisation. Bounded by kFailedBytes, the one used longest ago making room.
    struct SFailed {
        std::vector<double> values;
        std::uint64_t hash = 0;
        double rcond = 0;
        long long used = 0;
        std::size_t Bytes() const { return sizeof(double) * values.capacity(); }
    };
    std::vector<SFailed> failed_;
    std::size_t failed_bytes_ = 0;
    long long failed_again_ = 0;
    bool KnownToFail(std::uint64_t hash, double min_ratio);
    void KeepFailed(std::uint64_t hash, double rcond);
    void KeepWhole(const SFactors& slot);
    long long pivot_orders_ = 0;
    bool FromKept(SFactors& slot, std::uint64_t hash, double min_ratio);
    bool TradeKept(SFactors& slot, std::size_t k, double min_ratio);
    // The factors are traded for the kept ones they replace; before_refactor: the slot's
    // refactorisation that follows takes the columns it need not redo from them.
    void Keep(SFactors& slot, bool before_refactor);
    void ForgetKept();
    void NamePivots(SFactors& slot);
    void FreeSlot(SFactors& slot);
    void FreeFactors();
    void FreeAnalysis();
    bool Refactor(SFactors& slot, double min_ratio, std::uint64_t nonzeros = 0);
    bool Accept(SFactors& slot, double min_ratio);
    bool TakeFactors(SFactors& slot);
    // KLU's factors as TakeFactors extracts them.
    struct SExtracted {
        std::vector<int> lp;
        std::vector<int> li;
        std::vector<int> up;
        std::vector<int> ui;
        std::vector<int> p;
        std::vector<int> q;
        std::vector<double> lx;
        std::vector<double> ux;
        std::vector<double> rs;
        std::size_t Bytes() const {
            return sizeof(int) * (lp.capacity() + li.capacity() + up.capacity() + ui.capacity() +
                                  p.capacity() + q.capacity()) +
                   sizeof(double) * (lx.capacity() + ux.capacity() + rs.capacity());
        }
    };
    SExtracted extracted_;
    bool SameAsFactored(const SFactors& slot) const;
    // Where the pattern handed in stands to the kept one: within it (then ax_ holds the
    // values to factor), the kept one and more, near it (a few entries more, a few fewer)
    // or another.
    enum class EFit { kWithin, kGrown, kNear, kOther };
    EFit Place();
    void MergePattern();
    std::vector<int> expected_;
    int outgrown_ = 0;
    bool analysed_now_ = false;
    // The entries the open devices added to the kept pattern.
    std::size_t expected_entries_ = 0;
    void MergeExpected();
    // Columns seen without a diagonal since the pattern was first analysed; the kept
    // analysis is of a union of patterns, ordered for them.
    std::vector<char> weak_;
    bool switching_ = false;
    void MarkWeak();
    // A switching circuit's matrix is factored as A S: each weak column scaled by a power of
    // two near its nodes' largest diagonal (Unscale takes S back out of a solution), so that
    // a node of small conductance and the device current beside it pivot alike, on their
    // diagonals, in either state of the device. Set at the first factorisation of an analysis (empty: not
    // yet, or none); sx_ the values scaled, fx_ the values factored (ax_ or sx_'s).
    std::vector<double> scale_;
    std::vector<double> sx_;
    const double* fx_ = nullptr;
    bool scaled_ = false;
    void SetScale();
    void ScaleValues();
    void Unscale(double* b) const;
    bool AnalyseSwitching();
    // The slot's factors solve from now on; made: they were just made from ax_.
    void Held(int slot, bool made);
};
