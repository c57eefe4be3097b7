#pragma once
// A sparse LU factorisation of a square matrix given by columns, reused while the
// matrix is unchanged, so that every solve with it costs about its non-zero count.
// The symbolic analysis (ordering, block form) is reused while the size and the
// pattern of the columns handed in stay those it was made for, and so are the
// factors' storage and pivot order: a matrix of the same pattern is refactored
// in place with them, without allocating or searching for pivots, unless its
// pivots come out poor, when it is factored afresh. A pattern within the analysed one is
// factored in it, its missing entries as zeros, and one that adds a few entries to it is
// analysed as their union: the entries of switching devices that come and go share one
// analysis. A switching circuit's columns are scaled so that one pivot order serves every
// combination of its devices' states: a new combination is a refactorisation in place.
//
// Caches, all of one analysis (a new analysis, a Factor with reuse off and Release empty all):
// - Factor slots (slots_): the factors of the last matrices, each with the values it was made
//   from. Key: the factors' number (FactorById), else a hash of the values, then the values
//   compared. Bound: kSwitchingSlots for a switching circuit, else one; the least recently
//   used slot is refactored.
// - Numeric cache (numeric_cache_): plain factors' values of earlier matrices of a slot's pivot
//   order, traded with the slot's on a hit. Key: the factors' number, or a hash of the values
//   then the values compared. Bound: kNumericCacheBytes, or kNumericSmallBytes for matrices
//   too large for kNumericFewest of them to fit; evicts the least recently used.
// - Whole-factor cache (whole_cache_): whole plain factors of matrices factored with a pivot
//   search. Key: a hash of the values, then the values compared. Bound: kWholeCacheBytes.
// - Pivot order cache (order_cache_): the pivot order the last search chose for a set of
//   non-zeros, refactored in where a check finds the search would choose it again. Key: a hash
//   of the non-zeros. Bound: kOrderCacheBytes.
// - Dead orders (dead_): direct mapped, kDeadPlaces places, each the last pivot order noted to
//   fail a set of non-zeros there. Key: a hash of both. An order no longer in use expires.
// - Failure cache (failed_cache_): matrices whose fresh factorisation failed, refused at once
//   when they come again. Key: a hash of the values, then the values compared. Bound:
//   kFailedCacheBytes.
// The byte-bound caches evict the least recently used; the whole-factor, pivot order and
// failure caches store no entry of more than a quarter of their bound, and serve switching
// circuits alone, as do the dead orders.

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
    // A matrix of the pattern last factored, or within the analysed one, may skip the columns
    // and go straight into the values factored: PlaceOf gives where the entry of a column
    // and row stands in the analysed pattern (-1: nowhere), PlacedValues the values last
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
    // Every factorisation made has a number of its own, which its factors carry into the slots
    // and the numeric cache (0: none solves). A caller that knows its matrix equals the one of
    // such a number factors it with FactorById, without handing the matrix over: kServed when
    // those factors solve, taken as they are from where they are kept; else kPlaced when the
    // factors FactorPlaced would make for the matrix, from its values kept with the number,
    // solve (with as_placed only that way); kMissed, nothing changed, when the values are no
    // longer kept, and the matrix is to be handed over; kFailed when FactorPlaced would fail,
    // as it then has.
    std::uint64_t FactorsId() const { return factored_ && current_ >= 0 ? slots_[current_].id : 0; }
    enum class EById { kServed, kPlaced, kMissed, kFailed };
    EById FactorById(std::uint64_t id, double min_ratio, bool as_placed = false);
    bool Factored() const { return factored_; }
    // b := A^-1 b, b of the factored size.
    void Solve(double* b);
    // b := A^-T b: the factors of a matrix given by rows solve with the matrix itself. With
    // zero > 0 a value that is only the remainder of a cancellation at that tolerance is 0.
    void SolveTransposed(double* b, double zero = 0);
    int Size() const { return n_; }
    // Bytes in use: the matrix being built, the analysis, the factors and the caches.
    std::size_t Bytes() const;
    // Frees the factors, the analysis and the caches.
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
    // The factorisations served by the factors of an equal matrix (hits in the slots or the
    // numeric cache), and those of them that were hits in the numeric cache.
    long long Kept() const { return equal_hits_; }
    long long Restored() const { return restored_; }
    // The factorisations that were hits in the whole-factor cache where a pivot search would
    // have made the same factors again.
    long long WholeRestored() const { return whole_restored_; }
    // The factorisations refused at once: hits in the failure cache.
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
    // The pattern the analysis was made for, the values handed in placed in it
    // (when the patterns differ), and the values factored (values_ or full_values_).
    std::vector<int> analysed_starts_;
    std::vector<int> analysed_rows_;
    std::vector<double> full_values_;
    const double* ax_ = nullptr;
    // The last pattern placed within the analysed one and where its entries went there.
    std::vector<int> placed_starts_;
    std::vector<int> placed_rows_;
    std::vector<int> placed_at_;
    void ForgetPlaces();
    long long analyses_ = 0;
    // Counts the analyses made and dropped; whether ax_ holds the values of the last
    // matrix placed in the analysed pattern.
    long long analysis_ = 0;
    bool placed_ = false;
    long long refactors_ = 0;
    long long fresh_factors_ = 0;
    long long equal_hits_ = 0;
    long long restored_ = 0;
    bool reuse_ = true;
    bool factored_ = false;
    struct SKlu;
    std::unique_ptr<SKlu> klu_;
    // The factor slots, each with the values it was made from (none without reuse), its pivot
    // ratio, the pivot growth of its factors made afresh (which a refactorisation keeps to)
    // and when it served last; current_ the slot that solves (-1: none). The factors of one
    // block are stored as plain arrays (own), those of several blocks by KLU (numeric).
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
    // The numeric cache: the plain factors of earlier matrices, each with its values, their
    // hash, pivot order and number, traded with a slot's (its factors stored here) on a hit
    // for the slot's next matrix: a switching circuit comes back to a few hundred matrices
    // again and again. Bounded by kNumericCacheBytes (kNumericSmallBytes for large matrices),
    // evicting the least recently used.
    struct SCachedNumeric {
        std::vector<double> values;
        std::shared_ptr<CLUFactors::SNumeric> numeric;
        long long used = 0;
        std::uint64_t id = 0;
        std::size_t Bytes() const {
            return sizeof(double) * values.capacity() + (numeric ? numeric->Bytes() : 0);
        }
    };
    std::vector<SCachedNumeric> numeric_cache_;
    std::vector<std::uint64_t> numeric_hashes_;
    std::vector<long long> numeric_pivots_;
    std::vector<std::uint64_t> numeric_ids_;
    // The cached factors by when they served last: the least recently used is evicted.
    CUseOrder numeric_order_;
    // Where the cached factors of a number, and of a hash of their values, stand.
    CPlaceIndex numeric_by_id_;
    CPlaceIndex numeric_by_hash_;
    void UnindexNumeric(std::size_t k);
    void IndexNumeric(std::size_t k);
    std::size_t numeric_bytes_ = 0;
    // The whole-factor cache: the whole plain factors (pivot order, patterns and values) of
    // matrices that were factored with a pivot search, each with its values: a hit serves a
    // matrix equal to one of them where it would be factored afresh, which would make the same
    // factors again. A circuit of many switches comes back to a combination of states whose
    // pivot order is not the one a slot holds. Bounded by kWholeCacheBytes, evicting the least
    // recently used; the pivot order and patterns they share with the pivot order cache's
    // entries count there.
    struct SWhole {
        CLUFactors factors;
        std::vector<double> values;
        std::uint64_t hash = 0;
        long long pivots = -1;
        long long used = 0;
        std::size_t bytes = 0;
        std::size_t Bytes() const { return bytes; }
    };
    std::vector<SWhole> whole_cache_;
    // Their hashes, in the same places: a walk over them finds a match among thousands; and the
    // numbers of the factors last made from each (0: none).
    std::vector<std::uint64_t> whole_hashes_;
    std::vector<std::uint64_t> whole_ids_;
    // The pivot order cache: the pivot orders (and patterns) of the last pivot search for each
    // set of non-zeros, which the search chooses again for most matrices of those non-zeros: a
    // switching circuit's combination of states. Bounded by kOrderCacheBytes, evicting the least
    // recently used.
    struct SCachedOrder {
        std::uint64_t nonzeros = 0;
        std::shared_ptr<const CLUFactors::SPivots> pivots;
        std::size_t bytes = 0;
        long long used = 0;
        std::size_t Bytes() const { return bytes; }
    };
    std::vector<SCachedOrder> order_cache_;
    std::size_t order_cache_bytes_ = 0;
    long long searched_factors_ = 0;
    bool OrderFromCache(SFactors& slot, std::uint64_t nonzeros);
    // The dead orders: pivot orders that fail every matrix of a set of non-zeros, direct mapped
    // by a hash of both, a new note evicting the one in its place: a slot's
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
    void CacheOrder(std::uint64_t nonzeros, const SFactors& slot);
    std::size_t whole_cache_bytes_ = 0;
    long long whole_restored_ = 0;
    // The entry whose factors the slot took, nullptr when none.
    SWhole* WholeFromCache(SFactors& slot, std::uint64_t hash, double min_ratio);
    // The failure cache: the matrices that failed a fresh factorisation, each with its values and
    // the pivot ratio it had (0: singular): a switching search tries the same few impossible
    // combinations of states at every step, which the dense elimination decides again
    // without a factorisation. Bounded by kFailedCacheBytes, evicting the least recently used.
    struct SFailed {
        std::vector<double> values;
        std::uint64_t hash = 0;
        double rcond = 0;
        long long used = 0;
        std::size_t Bytes() const { return sizeof(double) * values.capacity(); }
    };
    std::vector<SFailed> failed_cache_;
    std::size_t failed_cache_bytes_ = 0;
    long long failed_again_ = 0;
    bool FailsInCache(std::uint64_t hash, double min_ratio);
    void CacheFailed(std::uint64_t hash, double rcond);
    void CacheWhole(const SFactors& slot);
    long long pivot_orders_ = 0;
    bool NumericFromCache(SFactors& slot, std::uint64_t hash, double min_ratio);
    // FactorById's ways: the factors of the number where they are kept, and FactorPlaced's
    // way with the values kept with them; FactorValues is FactorPlaced's own from the values'
    // hash on.
    bool FactorsOfId(std::uint64_t id, double min_ratio);
    EById FactorAsPlaced(std::uint64_t id, double min_ratio);
    // The values FactorAsPlaced factors: the placed ones stay, for the places B's rows do not
    // fill.
    std::vector<double> by_id_values_;
    bool FactorValues(std::uint64_t hash, double min_ratio);
    bool TradeCachedNumeric(SFactors& slot, std::size_t k, double min_ratio);
    // The factors are traded for the cached ones they replace; before_refactor: the slot's
    // refactorisation that follows takes the columns it need not redo from them.
    void CacheNumeric(SFactors& slot, bool before_refactor);
    void ClearCaches();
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
    // Where the pattern handed in stands to the analysed one: within it (then ax_ holds the
    // values to factor), the analysed one and more, near it (a few entries more, a few fewer)
    // or another.
    enum class EFit { kWithin, kGrown, kNear, kOther };
    EFit Place();
    void MergePattern();
    std::vector<int> expected_;
    int outgrown_ = 0;
    bool analysed_now_ = false;
    // The entries the open devices added to the analysed pattern.
    std::size_t expected_entries_ = 0;
    void MergeExpected();
    // Columns seen without a diagonal since the pattern was first analysed; the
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
    // The columns of factors below 1, each with the magnitude under which a value of its
    // column scales below the smallest subnormal.
    struct SShrunk {
        int column = 0;
        double least = 0;
    };
    std::vector<SShrunk> shrunk_;
    std::vector<double> sx_;
    const double* fx_ = nullptr;
    bool scaled_ = false;
    void SetScale();
    void ScaleValues();
    std::uint64_t ScaledNonZeros();
    void Unscale(double* b) const;
    bool AnalyseSwitching();
    // The slot's factors solve from now on; made: they were just made from ax_.
    void Serve(int slot, bool made);
};
