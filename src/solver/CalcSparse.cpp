// The sparse way of the eliminations. The dense elimination of a circuit of N
// nets costs N^2 per solve and its pre-eliminated trapezoidal matrix N^2 per
// step, however few connections the nets have; the sparse factors cost about
// the non-zero count. They are used only where the dense elimination would find
// a pivot for every column: a singular or nearly singular matrix goes the dense
// way, whose rules classify what is undetermined or infinite.

#include "document/Cmp.h"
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
    if (factors_taken_ || factors_failed_) {
        // FactorsFromCache made them the ones that solve, or failed as a factorisation here
        // would.
        const bool taken = factors_taken_;
        factors_taken_ = factors_failed_ = false;
        RecountMatrixBytes();
        return taken;
    }
    const int n = unknown_count;
    // Every unknown but the reference takes part (unknown i in place i - 1), an excluded one
    // as an identity row and column: the size and the pattern stay while devices leave and
    // rejoin the system.
    if (static_cast<int>(active_.size()) != n - 1) {
        active_.resize(static_cast<std::size_t>(std::max(n - 1, 0)));
        for (int i = 1; i < n; i++)
            active_[static_cast<std::size_t>(i - 1)] = i;
    }
    if (std::all_of(excluded.begin() + std::min(n, 1), excluded.begin() + n,
                    [](char e) { return e != 0; }))
        return false;
    if (!sparse_lu_) sparse_lu_ = std::make_unique<CSparseLU>();
    CSparseLU& lu = *sparse_lu_;
    lu.SetReuse(sparse_refactor);
    const long long refactors = lu.Refactors() + lu.Restored();
    const long long analyses = lu.Analyses();
    const long long fresh = lu.FreshFactors();
    const double min_ratio = kPivotMargin * run_zero;
    bool factored = false;
    if (PlaceActiveB()) {
        factored = lu.FactorPlaced(min_ratio);
    } else {
        active_place_.assign(n, -1);
        for (int i = 1; i < n; i++)
            if (!excluded[i]) active_place_[i] = i - 1;
        // Rows of B are handed over as columns: the transposed factors solve with B.
        lu.Clear(static_cast<int>(active_.size()));
        // NaN compares unequal to 0 and fails the factorisation.
        for (const int i : active_) {
            if (excluded[i]) {
                lu.Add(i - 1, 1.0);
                lu.EndColumn();
                continue;
            }
            if (sparse_rows) {
                // In column order, whatever the order the entries were added in. The rows
                // mostly are in that order already (their columns stay from one stamping to
                // the next).
                const SSparseRow& row = b_rows[i];
                const std::size_t k = static_cast<std::size_t>(row.size);
                const int* cols = b_rows.Cols(row);
                const double* values = b_rows.Values(row);
                const char* flags = b_rows.Flags(row);
                if (row.sorted) {
                    for (std::size_t q = 0; q < k; q++) {
                        const int place = active_place_[cols[q]];
                        if (flags[q] && values[q] != 0 && place >= 0) lu.Add(place, values[q]);
                    }
                } else {
                    sparse_order_.clear();
                    for (std::size_t q = 0; q < k; q++) {
                        const int place = active_place_[cols[q]];
                        if (flags[q] && values[q] != 0 && place >= 0)
                            sparse_order_.push_back({place, static_cast<int>(q)});
                    }
                    std::sort(sparse_order_.begin(), sparse_order_.end());
                    for (const auto& [place, q] : sparse_order_)
                        lu.Add(place, values[q]);
                }
            } else {
                const double* row = b_matrix[i];
                const char* flags = b_flags[i];
                for (int j = 1; j < n; j++)
                    if (flags[j] && row[j] != 0 && active_place_[j] >= 0)
                        lu.Add(active_place_[j], row[j]);
            }
            lu.EndColumn();
        }
        expected_.clear();
        if (device_ends_.size() == 2 * static_cast<std::size_t>(n))
            for (int k = 1; k < n; k++) {
                const int a = device_ends_[2 * static_cast<std::size_t>(k)];
                const int b = device_ends_[2 * static_cast<std::size_t>(k) + 1];
                if (a >= 0 && b >= 0) expected_.insert(expected_.end(), {k - 1, a - 1, b - 1});
            }
        lu.Expect(expected_);
        factored = lu.Factor(min_ratio);
        MapActiveB();
    }
    sparse_refactors += lu.Refactors() + lu.Restored() - refactors;
    sparse_analyses += lu.Analyses() - analyses;
    sparse_fresh += lu.FreshFactors() - fresh;
    RecountMatrixBytes();
    return factored;
}

// The places of B's entries in the factors' matrix just factored, for the factorisations to
// come while B keeps its columns.
void CCalc::MapActiveB() {
    if (sparse_rows)
        placed_b_.Insert(b_rows, unknown_count, *sparse_lu_);
    else
        placed_b_.Evict();
}

// B's values straight into the factors' matrix, where handing over its columns would put
// them: false (and the columns to be handed over) when B's columns or the analysis changed,
// or an entry lies outside the kept pattern.
bool CCalc::PlaceActiveB() {
    if (!sparse_rows || !sparse_lu_) return false;
    // After a stamping pass B's rows change only where C is added to them.
    const CStampCache::SEntry& current = stamps_.Current();
    return placed_b_.Place(b_rows, excluded, unknown_count, *sparse_lu_,
                           current.valid ? current.id : 0, c_rows);
}

std::uint64_t CCalc::StatesHash(const std::vector<int>& states) {
    // Four lanes, each its own chain of products: a chain of thousands of devices hashes its
    // states several times at every stamping pass.
    constexpr std::size_t kLanes = 4;
    std::uint64_t lane[kLanes] = {1, 2, 3, 4};
    const std::size_t n = states.size();
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (std::size_t k = 0; k < kLanes; k++)
            lane[k] = (lane[k] ^ static_cast<std::uint32_t>(states[i + k])) * 0x100000001b3ull;
    std::uint64_t h = n;
    for (; i < n; i++)
        h = (h ^ static_cast<std::uint32_t>(states[i])) * 0x100000001b3ull;
    for (const std::uint64_t l : lane)
        h = (h ^ l ^ (h >> 32)) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 29);
}

void CCalc::ClearFactorCaches() {
    // A new run list or new parameters stamp other matrices for the same states.
    factor_cache_.Clear();
    start_terms_.Clear();
    trapezoid_terms_.Clear();
    factor_key_valid_ = false;
    factors_taken_ = false;
    factors_failed_ = false;
}

bool CCalc::FactorsFromCache(int kind) {
    factor_key_valid_ = false;
    factors_taken_ = false;
    factors_failed_ = false;
    // The stamp cache's current entry is the pass just stamped or hit: its states are the present.
    const CStampCache::SEntry& current = stamps_.Current();
    if (!sparse_rows || !sparse_refactor || !sparse_lu_ || !current.valid || !MayCacheStamps() ||
        !SparseWanted())
        return false;
    factor_key_ = CFactorCache::MakeKey(current.id, kind, current.Modes(), dt, current.zero);
    factor_key_valid_ = true;
    CFactorCache::SEntry* entry = factor_cache_.Find(factor_key_);
    if (!entry) return false;
    CSparseLU& lu = *sparse_lu_;
    const long long refactors = lu.Refactors() + lu.Restored();
    const long long fresh = lu.FreshFactors();
    // Beyond the entries used last, a hit is factored only as the matrix handed over would be.
    const CSparseLU::EById taken =
        lu.FactorById(entry->factors, kPivotMargin * run_zero, !factor_cache_.AmongRecent(*entry));
    sparse_refactors += lu.Refactors() + lu.Restored() - refactors;
    sparse_fresh += lu.FreshFactors() - fresh;
    if (taken != CSparseLU::EById::kServed && taken != CSparseLU::EById::kPlaced) {
        CFactorCache::MarkStale(*entry);
        // The sparse solve fails as the factorisation of the matrix handed over just has.
        factors_failed_ = taken == CSparseLU::EById::kFailed;
        return false;
    }
    // The factors that solve now, of that number or made anew, as CacheFactors inserts them.
    factor_cache_.Insert(factor_key_, lu.FactorsId());
    factors_taken_ = true;
    sparse_held++;
    return true;
}

void CCalc::CacheFactors() {
    factors_taken_ = false;
    if (!factor_key_valid_ || !sparse_solved_ || !sparse_lu_ || !stamps_.Current().valid) return;
    factor_key_valid_ = false;
    const std::uint64_t id = sparse_lu_->FactorsId();
    if (id != 0) factor_cache_.Insert(factor_key_, id);
}

bool CCalc::sparse_gauss() {
    if (!SparseWanted() || !FactorActiveB()) return false;
    // FactorActiveB placed unknown i at i - 1, every one from 1 on.
    const int m = static_cast<int>(active_.size());
    sparse_work_.assign(x.begin() + 1, x.begin() + 1 + m);
    sparse_lu_->SolveTransposed(sparse_work_.data(), run_zero);
    std::fill(singular.begin(), singular.end(), 0);
    const double* const work = sparse_work_.data();
    const char* const left_out = excluded.data() + 1;
    double* const next = x.data() + 1;
    x[0] = 0;
    for (int a = 0; a < m; a++)
        next[a] = left_out[a] ? 0.0 : -work[a];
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
        if (excluded[i]) {
            // An identity row carries nothing.
        } else if (sparse_rows) {
            const SSparseRow& row = c_rows[i];
            const int* cols = c_rows.Cols(row);
            const double* values = c_rows.Values(row);
            const char* flags = c_rows.Flags(row);
            for (int q = 0; q < row.size && row.any; q++) {
                if (cols[q] == 0 || !flags[q]) continue;
                c_cols_.push_back(cols[q]);
                c_values_.push_back(values[q]);
            }
        } else if (c_flags[i][0]) {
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
    EliminatedStepPlaces();
    return true;
}

// The links and the excluded unknowns stay as this stamping made them until the next one,
// which comes before another eliminated step.
void CCalc::EliminatedStepPlaces() {
    const std::uint64_t stamping = stamps_.Current().valid ? stamps_.Current().id : 0;
    if (!step_places_.Find(stamping))
        step_places_.Insert(stamping, unknown_count - 1, [this](std::vector<int>& places) {
            for (int a = 0; a < static_cast<int>(active_.size()); a++)
                if (links[active_[a]].kind == 0 && !excluded[active_[a]]) places.push_back(a);
        });
    tran_sparse_ = true;
    sparse_solves++;
    RecountMatrixBytes();
}

// After FactorsFromCache: the start of the current stamping and step made before, its rows left as
// the pass stamped them and u doubled as SparseStartRows doubles it.
bool CCalc::StartTermsFromCache() {
    if (!factors_taken_ || !stamps_.Current().valid ||
        static_cast<int>(active_.size()) != unknown_count - 1)
        return false;
    const CStartTermsCache::STerms* terms = start_terms_.Find(stamps_.Current().id, dt);
    if (!terms) return false;
    for (int i = 1; i < unknown_count; i++)
        if (!excluded[i]) u[i] = 2 * u[i];
    c_starts_.assign(terms->starts.begin(), terms->starts.end());
    c_cols_.assign(terms->cols.begin(), terms->cols.end());
    c_values_.assign(terms->values.begin(), terms->values.end());
    factors_taken_ = false;
    EliminatedStepPlaces();
    return true;
}

void CCalc::CacheStartTerms() {
    if (!stamps_.Current().valid || !MayCacheStamps()) return;
    start_terms_.Insert(stamps_.Current().id, dt, c_starts_, c_cols_, c_values_);
    RecountMatrixBytes();
}

void CCalc::sparse_transient() {
    const int m = static_cast<int>(active_.size());
    sparse_work_.resize(m);
    double* const work = sparse_work_.data();
    const int* const rows = active_.data();
    const int* const starts = c_starts_.data();
    const int* const cols = c_cols_.data();
    const double* const values = c_values_.data();
    const double* const last = x_prev.data();
    // The working vector as the dense step forms it, read where C' has entries: signal values
    // on signal rows, the last solution elsewhere.
    for (int a = 0; a < m; a++) {
        double r = u[rows[a]];
        for (int q = starts[a]; q < starts[a + 1]; q++) {
            const int j = cols[q];
            r += values[q] * (signal_row[j] ? y[j] + y_prev[j] : last[j]);
        }
        work[a] = r;
    }
    sparse_lu_->SolveTransposed(work, run_zero);
    if (step_places_.AllPlain()) {
        // Every unknown from 1 on takes part and none has a link.
        double* const next = x.data() + 1;
        for (int a = 0; a < m; a++)
            next[a] = -add_rule(last[a + 1], work[a]);
    } else {
        for (const int a : step_places_.Places()) {
            const int i = rows[a];
            x[i] = -add_rule(last[i], work[a]);
        }
    }
    sparse_solves++;
}

// calc_back's rows: B += C / dt, the right-hand side less C / dt times the last solution.
void CCalc::SparseBackRows(bool with_b) {
    if (with_b) DetachRows(b_rows);
    for (int i = 1; i < unknown_count; i++) {
        if (excluded[i]) continue;
        double r = add_rule(y[i], u[i]);
        if (c_rows[i].any) {
            SSparseRow& brow = b_rows[i];
            // The entries of C stay in their places while B's row grows.
            const SSparseRow& crow = c_rows[i];
            const int* ccols = c_rows.Cols(crow);
            const double* cvalues = c_rows.Values(crow);
            const char* cflags = c_rows.Flags(crow);
            for (int q = 0; q < crow.size; q++) {
                const int j = ccols[q];
                if (j == 0 || excluded[j] || !cflags[q]) continue;
                const double c = cvalues[q] / dt;
                r = sub_rule(r, x_prev[j] * c);
                if (with_b) AddSparseEntry(brow, j, c);
            }
        }
        x[i] = r;
    }
}

template <class F>
void CCalc::WalkRowsBC(const SSparseRow& brow, const SSparseRow& crow, int nc, F&& f) const {
    const int nb = brow.size;
    const int* const bcols = b_rows.Cols(brow);
    const char* const bflags = b_rows.Flags(brow);
    const int* const ccols = c_rows.Cols(crow);
    const char* const cflags = c_rows.Flags(crow);
    int p = 0;
    int q = 0;
    while (p < nb || q < nc) {
        const int jb = p < nb ? bcols[p] : unknown_count;
        const int jc = q < nc ? ccols[q] : unknown_count;
        const int j = std::min(jb, jc);
        const bool in_b = jb == j;
        f(j, p, q, in_b, in_b && bflags[p], jc == j && cflags[q]);
        if (in_b) p++;
        if (jc == j) q++;
    }
}

// The terms of the current stamping as SparseTrapezoidRows walks them: those made for it
// before, else made now.
const CTrapezoidTermsCache::STerms& CCalc::TrapezoidTerms() {
    const CStampCache::SEntry& current = stamps_.Current();
    const CTrapezoidTermsCache::SKey key{
        .stamping = current.id, .modes = current.Modes(), .zero = current.zero};
    if (const CTrapezoidTermsCache::STerms* terms = trapezoid_terms_.Find(current.used, key))
        return *terms;
    const CTrapezoidTermsCache::STerms& made =
        trapezoid_terms_.Insert(current.used, key, [this](CTrapezoidTermsCache::STerms& terms) {
            terms.starts.assign(static_cast<std::size_t>(unknown_count) + 1, 0);
            const auto term = [&terms](int j, double b, double c) {
                terms.cols.push_back(j);
                terms.b.push_back(b);
                terms.c.push_back(c);
            };
            for (int i = 1; i < unknown_count; i++) {
                terms.starts[i] = static_cast<int>(terms.cols.size());
                if (excluded[i]) continue;
                const SSparseRow& brow = b_rows[i];
                const SSparseRow& crow = c_rows[i];
                const double* const bvalues = b_rows.Values(brow);
                const double* const cvalues = c_rows.Values(crow);
                WalkRowsBC(brow, crow, crow.any ? crow.size : 0,
                           [&](int j, int p, int q, bool, bool has_b, bool has_c) {
                               if (j != 0 && !excluded[j] && (has_b || has_c))
                                   term(j, has_b ? bvalues[p] : 0.0, has_c ? cvalues[q] : 0.0);
                           });
            }
            terms.starts[unknown_count] = static_cast<int>(terms.cols.size());
        });
    RecountMatrixBytes();
    return made;
}

// calc_1_transient's rows: B + 2C/dt, the right-hand side of the trapezoidal rule.
void CCalc::SparseTrapezoidRows(bool with_b) {
    const double k = 2 / dt;
    if (!with_b && stamps_.RowsAreCurrent()) {
        // The rows are the current stamping's: its terms, (b - c k) x_prev, a column without C
        // giving (b - 0) x_prev = b x_prev.
        const CTrapezoidTermsCache::STerms& terms = TrapezoidTerms();
        const int* const starts = terms.starts.data();
        const int* const cols = terms.cols.data();
        const double* const bs = terms.b.data();
        const double* const cs = terms.c.data();
        const double* const last = x_prev.data();
        for (int i = 1; i < unknown_count; i++) {
            double pos = 0;
            double neg = 0;
            if (!TrapezoidRowStarts(i, pos, neg)) continue;
            for (int e = starts[i]; e < starts[i + 1]; e++)
                AddSigned(pos, neg, (bs[e] - cs[e] * k) * last[cols[e]]);
            x[i] = add_rule(pos, neg);
        }
        return;
    }
    if (with_b) DetachRows(b_rows);
    for (int i = 1; i < unknown_count; i++) {
        double pos = 0;
        double neg = 0;
        if (!TrapezoidRowStarts(i, pos, neg)) continue;
        SSparseRow& brow = b_rows[i];
        const SSparseRow& crow = c_rows[i];
        // Both rows are in column order: the terms are summed as over dense rows.
        const int nb = brow.size;
        const int nc = crow.size;
        // Nothing is appended to B during the walk: its places hold.
        int* const bcols = b_rows.Cols(brow);
        double* const bvalues = b_rows.Values(brow);
        char* const bflags = b_rows.Flags(brow);
        if (!crow.any) {
            // Most rows have no entry of C: the walk over B alone, in the same order.
            const int* cols = bcols;
            const double* values = bvalues;
            const char* flags = bflags;
            for (int p = 0; p < nb; p++) {
                const int j = cols[p];
                if (j != 0 && !excluded[j] && flags[p]) AddSigned(pos, neg, values[p] * x_prev[j]);
            }
            x[i] = add_rule(pos, neg);
            continue;
        }
        const double* const cvalues = c_rows.Values(crow);
        sparse_pairs_.clear();
        WalkRowsBC(brow, crow, nc, [&](int j, int p, int q, bool in_b, bool has_b, bool has_c) {
            if (j != 0 && !excluded[j]) {
                if (!has_c) {
                    if (has_b) AddSigned(pos, neg, bvalues[p] * x_prev[j]);
                } else {
                    const double c = cvalues[q] * k;
                    const double b = has_b ? bvalues[p] : 0.0;
                    AddSigned(pos, neg, (b - c) * x_prev[j]);
                    if (!with_b) {
                        // The matrix stays as stamped.
                    } else if (in_b) {
                        // In its place; the columns B lacks are appended after the walk.
                        const double sum = add_rule(b, c);
                        bvalues[p] = sum;
                        bflags[p] = sum != 0;
                        brow.any = 1;
                    } else {
                        sparse_pairs_.push_back({j, c});
                    }
                }
            }
        });
        for (const auto& [j, c] : sparse_pairs_)
            AddSparseEntry(brow, j, c);
        x[i] = add_rule(pos, neg);
    }
}

// calc_start_transient's rows: B + 2C/dt, C := -4C/dt, u := 2u, 1 on the signal diagonals.
void CCalc::SparseStartRows() {
    DetachAllRows();
    const double k = 2 / dt;
    for (int i = 1; i < unknown_count; i++) {
        if (excluded[i]) continue;
        u[i] = 2 * u[i];
        SSparseRow& brow = b_rows[i];
        SSparseRow& crow = c_rows[i];
        if (crow.any) {
            // The entries of C stay in their places while B's row grows.
            const int* ccols = c_rows.Cols(crow);
            double* cvalues = c_rows.Values(crow);
            const char* cflags = c_rows.Flags(crow);
            for (int q = 0; q < crow.size; q++) {
                const int j = ccols[q];
                if (j == 0 || excluded[j] || !cflags[q]) continue;
                const double c = cvalues[q] * k;
                cvalues[q] = -2 * c;
                double& b = RowAt(b_rows, brow, j);
                char& flag = b_rows.Flags(brow)[&b - b_rows.Values(brow)];
                b = add_rule(flag ? b : 0.0, c);
                flag = 1;
                brow.any = 1;
            }
        }
        if (signal_row[i]) {
            // A diagonal entry that no stamp made this time goes last, where the rows of only
            // the stamped entries took it: the order of a row of C orders the sums of the
            // eliminated trapezoidal step.
            const int q = c_rows.Find(crow, i);
            if (q >= 0 && !crow.diagonal) {
                const int size = crow.size;
                const auto last = [q, size](auto* v) { std::rotate(v + q, v + q + 1, v + size); };
                last(c_rows.Cols(crow));
                last(c_rows.Values(crow));
                last(c_rows.Flags(crow));
                crow.sorted = 0;
            }
            double& c = RowAt(c_rows, crow, i);
            c_rows.Flags(crow)[&c - c_rows.Values(crow)] = 1;
            c = 1;
            crow.any = 1;
        }
    }
}

void CCalc::AddSparseEntry(SSparseRow& row, int j, double c) {
    double& b = RowAt(b_rows, row, j);
    char& flag = b_rows.Flags(row)[&b - b_rows.Values(row)];
    b = add_rule(flag ? b : 0.0, c);
    flag = b != 0;
    row.any = 1;
}
