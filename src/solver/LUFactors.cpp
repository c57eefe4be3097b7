#include "solver/LUFactors.h"

#include "solver/Calc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// c[i] := a[i] / b[idx[i]] (b[i] without idx; 1 / b without a): divisions round alike at
// every vector width, and vectors of them take a fraction of their time one by one.
void DivideScalar(const double* a, const double* b, const int* idx, double* c, int count) {
    for (int i = 0; i < count; i++)
        c[i] = (a ? a[i] : 1.0) / b[idx ? idx[i] : i];
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx512f"))) void Divide8(const double* a, const double* b, const int* idx,
                                                double* c, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512d d =
            idx ? _mm512_mask_i32gather_pd(
                      _mm512_setzero_pd(), 0xff,
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + i)), b, 8)
                : _mm512_loadu_pd(b + i);
        _mm512_storeu_pd(c + i, _mm512_div_pd(a ? _mm512_loadu_pd(a + i) : _mm512_set1_pd(1.0), d));
    }
    DivideScalar(a ? a + i : nullptr, idx ? b : b + i, idx ? idx + i : nullptr, c + i, count - i);
}

__attribute__((target("avx2"))) void Divide4(const double* a, const double* b, const int* idx,
                                             double* c, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // Four loads gather faster than the gather instruction.
        const __m256d d =
            idx ? _mm256_set_pd(b[idx[i + 3]], b[idx[i + 2]], b[idx[i + 1]], b[idx[i]])
                : _mm256_loadu_pd(b + i);
        _mm256_storeu_pd(c + i, _mm256_div_pd(a ? _mm256_loadu_pd(a + i) : _mm256_set1_pd(1.0), d));
    }
    DivideScalar(a ? a + i : nullptr, idx ? b : b + i, idx ? idx + i : nullptr, c + i, count - i);
}

void Divide(const double* a, const double* b, const int* idx, double* c, int count) {
    // The widest vectors the processor has, as the dense elimination finds them.
    const int width = CCalc::WidestVector();
    if (width >= 8)
        Divide8(a, b, idx, c, count);
    else if (width >= 4)
        Divide4(a, b, idx, c, count);
    else
        DivideScalar(a, b, idx, c, count);
}
#else
void Divide(const double* a, const double* b, const int* idx, double* c, int count) {
    DivideScalar(a, b, idx, c, count);
}
#endif

} // namespace

bool CLUFactors::Take(int n, const int* ap, const int* ai, const double* ax, const int* lp,
                      const int* li, const double* lx, const int* up, const int* ui,
                      const double* ux, const int* p, const int* q, const double* rs,
                      const int* diagonal, double tol) {
    pivots_.reset();
    work_.current = false;
    work_.source = nullptr;
    for (int k = 0; k < n; k++)
        if (lp[k + 1] <= lp[k] || li[lp[k]] != k || up[k + 1] <= up[k] || ui[up[k + 1] - 1] != k)
            return false;
    auto made = std::make_shared<SPivots>();
    SPivots& s = *made;
    s.n = n;
    const int nz = ap[n];
    s.ap.assign(ap, ap + n + 1);
    s.p.assign(p, p + n);
    s.q.assign(q, q + n);
    s.pinv.resize(n);
    for (int k = 0; k < n; k++)
        s.pinv[p[k]] = k;
    s.a_pos.resize(nz);
    s.row_starts.assign(n + 1, 0);
    for (int e = 0; e < nz; e++) {
        s.a_pos[e] = s.pinv[ai[e]];
        s.row_starts[s.a_pos[e] + 1]++;
    }
    for (int k = 0; k < n; k++)
        s.row_starts[k + 1] += s.row_starts[k];
    s.row_entries.resize(nz);
    std::vector<int> next(s.row_starts.begin(), s.row_starts.end() - 1);
    for (int e = 0; e < nz; e++)
        s.row_entries[next[s.a_pos[e]]++] = e;
    // L's columns end with the rows of the next two pivots, U's with those of the last two:
    // the solves take them from registers. A pivot's row that a column lacks stands there as
    // a zero; one past the matrix is row n, a cell kept zero.
    s.lp.assign(n + 1, 0);
    s.up.assign(n + 1, 0);
    Own(false);
    num_->lx.clear();
    num_->rdiag.resize(n);
    s.su_starts.assign(n + 1, 0);
    std::vector<double> us;
    for (int k = 0; k < n; k++) {
        const int near1 = k + 1 < n ? k + 1 : n;
        const int near2 = k + 2 < n ? k + 2 : n;
        double l1 = 0;
        double l2 = 0;
        for (int e = lp[k] + 1; e < lp[k + 1]; e++) {
            if (li[e] == near1) {
                l1 = lx[e];
            } else if (li[e] == near2) {
                l2 = lx[e];
            } else {
                s.li.push_back(li[e]);
                num_->lx.push_back(lx[e]);
            }
        }
        s.li.push_back(near2);
        num_->lx.push_back(l2);
        s.li.push_back(near1);
        num_->lx.push_back(l1);
        s.lp[k + 1] = static_cast<int>(s.li.size());
        // U in its own order for the refactorisations, placed apart for the solves.
        const int column = s.su_starts[k];
        int far = column;
        for (int e = up[k]; e < up[k + 1] - 1; e++)
            if (ui[e] != k - 1 && ui[e] != k - 2) far++;
        const int near_at = far;
        far = column;
        s.su_rows.resize(static_cast<std::size_t>(near_at + 2));
        us.resize(static_cast<std::size_t>(near_at + 2), 0.0);
        s.su_rows[near_at] = k >= 2 ? k - 2 : n;
        s.su_rows[near_at + 1] = k >= 1 ? k - 1 : n;
        bool has1 = false;
        bool has2 = false;
        for (int e = up[k]; e < up[k + 1] - 1; e++) {
            s.ui.push_back(ui[e]);
            int at = 0;
            if (ui[e] == k - 2) {
                at = near_at;
                has2 = true;
            } else if (ui[e] == k - 1) {
                at = near_at + 1;
                has1 = true;
            } else {
                at = far++;
                s.su_rows[at] = ui[e];
            }
            s.u_place.push_back(at);
            us[at] = ux[e];
        }
        if (!has2) s.u_pads.push_back(near_at);
        if (!has1) s.u_pads.push_back(near_at + 1);
        num_->rdiag[k] = ux[up[k + 1] - 1];
        s.up[k + 1] = static_cast<int>(s.ui.size());
        s.su_starts[k + 1] = near_at + 2;
    }
    num_->us = std::move(us);
    num_->rs.assign(rs, rs + n);
    pivots_ = made;
    Ready();
    Divide(ax, num_->rs.data(), s.a_pos.data(), work_.scaled.data(), nz);
    // Measured on U as taken, then turned to the form the solves use.
    Measure();
    ToSolveForm(nullptr);
    // The search's choices, noted in a refactorisation of the same matrix, which makes the
    // same factors (kept aside meanwhile); a choice the rule does not explain leaves them
    // unnoted.
    if (diagonal) {
        std::shared_ptr<SNumeric> taken = std::make_shared<SNumeric>();
        std::swap(taken, num_);
        s.searched = Factors<ESearch::kNote>(ax, diagonal, tol, &s);
        std::swap(taken, num_);
        if (!s.searched) {
            s.tie_starts.clear();
            s.ties.clear();
        }
    }
    return true;
}

void CLUFactors::Own(bool keep) {
    if (!num_)
        num_ = std::make_shared<SNumeric>();
    else if (num_.use_count() > 1)
        num_ = keep ? std::make_shared<SNumeric>(*num_) : std::make_shared<SNumeric>();
}

void CLUFactors::Ready() {
    const int n = Size();
    const std::size_t nz = static_cast<std::size_t>(pivots_->ap[n]);
    if (work_.x.size() == static_cast<std::size_t>(n + 1) && work_.scaled.size() == nz) return;
    work_.x.assign(n + 1, 0.0);
    work_.scaled.resize(nz);
    work_.amax.resize(n);
    work_.umax.resize(n);
    work_.ratio.resize(n);
    work_.pivot_abs.resize(n);
    work_.reciprocals.resize(n);
    work_.current = false;
}

// U's columns (all, or those redo marks) over their pivots, which rdiag holds, and the
// pivots' reciprocals in their place: the divisions wait for the elimination, whose chain of
// columns they would hold up, and go in vectors.
void CLUFactors::ToSolveForm(const char* redo) {
    const int n = Size();
    double* const rdiag = num_->rdiag.data();
    double* const us = num_->us.data();
    const int* const su = pivots_->su_starts.data();
    // Columns not redone hold their reciprocals already: those of the rest go through a
    // vector of all.
    double* const r_all = redo ? work_.reciprocals.data() : rdiag;
    Divide(nullptr, rdiag, nullptr, r_all, n);
    for (int k = 0; k < n; k++) {
        if (redo && !redo[k]) continue;
        const double r = r_all[k];
        rdiag[k] = r;
        for (int e = su[k]; e < su[k + 1]; e++)
            us[e] *= r;
    }
}

std::size_t CLUFactors::Bytes(const SPivots& s) {
    return sizeof(SPivots) +
           sizeof(int) *
               (s.ap.capacity() + s.a_pos.capacity() + s.row_starts.capacity() +
                s.row_entries.capacity() + s.p.capacity() + s.q.capacity() + s.pinv.capacity() +
                s.lp.capacity() + s.li.capacity() + s.up.capacity() + s.ui.capacity() +
                s.su_starts.capacity() + s.su_rows.capacity() + s.u_place.capacity() +
                s.u_pads.capacity() + s.tie_starts.capacity() + s.ties.capacity());
}

std::size_t CLUFactors::SWork::Bytes() const {
    return sizeof(double) * (scaled.capacity() + x.capacity() + amax.capacity() + umax.capacity() +
                             ratio.capacity() + reciprocals.capacity()) +
           sizeof(int) * (prefer.capacity() + preferred_for.capacity()) + taken.capacity() +
           reached.capacity() + l_reached.capacity();
}

std::size_t CLUFactors::Bytes() const {
    return (pivots_ ? Bytes(*pivots_) : 0) + work_.Bytes() + NumericBytes();
}

std::size_t CLUFactors::SNumeric::Bytes() const {
    return sizeof(double) * (lx.capacity() + us.capacity() + rdiag.capacity() + rs.capacity());
}

bool CLUFactors::SamePivots(const CLUFactors& other) const {
    if (pivots_ == other.pivots_) return true;
    if (!pivots_ || !other.pivots_) return false;
    const SPivots& a = *pivots_;
    const SPivots& b = *other.pivots_;
    return a.n == b.n && a.p == b.p && a.q == b.q && a.ap == b.ap && a.a_pos == b.a_pos &&
           a.lp == b.lp && a.li == b.li && a.up == b.up && a.ui == b.ui;
}

// The rows' largest magnitudes, row by row, and the values scaled by them.
bool CLUFactors::Scale(const double* ax, double* scaled) {
    const SPivots& s = *pivots_;
    const int* const starts = s.row_starts.data();
    const int* const entries = s.row_entries.data();
    for (int k = 0; k < s.n; k++) {
        double m = 0;
        for (int q = starts[k]; q < starts[k + 1]; q++) {
            const double a = std::fabs(ax[entries[q]]);
            if (!(a <= std::numeric_limits<double>::max())) return false;
            m = std::max(m, a);
        }
        if (m == 0) return false;
        num_->rs[k] = m;
    }
    Divide(ax, num_->rs.data(), s.a_pos.data(), scaled, s.ap[s.n]);
    return true;
}

// The elimination of which values are not zero: a value is reached when a non-zero entry or
// the product of two reached values enters it, and one not reached stays exactly zero.
bool CLUFactors::FailsForZerosOf(const double* ax) {
    if (!pivots_) return false;
    const SPivots& s = *pivots_;
    const int n = s.n;
    for (int k = 0; k < n; k++) {
        bool any = false;
        for (int q = s.row_starts[k]; q < s.row_starts[k + 1] && !any; q++)
            any = ax[s.row_entries[q]] != 0;
        if (!any) return true;
    }
    std::vector<char>& reached = work_.reached;
    std::vector<char>& l_reached = work_.l_reached;
    reached.assign(n + 1, 0);
    l_reached.assign(s.lp[n], 0);
    for (int k = 0; k < n; k++) {
        const int c = s.q[k];
        for (int e = s.ap[c]; e < s.ap[c + 1]; e++)
            if (ax[e] != 0) reached[s.a_pos[e]] = 1;
        for (int e = s.up[k]; e < s.up[k + 1]; e++) {
            const int j = s.ui[e];
            if (reached[j])
                for (int f = s.lp[j]; f < s.lp[j + 1]; f++)
                    if (l_reached[f]) reached[s.li[f]] = 1;
            reached[j] = 0;
        }
        if (!reached[k]) return true;
        reached[k] = 0;
        for (int f = s.lp[k]; f < s.lp[k + 1]; f++) {
            l_reached[f] = reached[s.li[f]];
            reached[s.li[f]] = 0;
        }
    }
    return false;
}

bool CLUFactors::Refactor(const double* ax) {
    if (!pivots_) return false;
    return Factors<ESearch::kNone>(ax, nullptr, 0, nullptr, work_.current);
}

bool CLUFactors::RefactorAsSearch(std::shared_ptr<const SPivots> pivots, const double* ax,
                                  const int* diagonal, double tol) {
    if (!pivots || !pivots->searched) return false;
    work_.current = false;
    work_.source = nullptr;
    pivots_ = std::move(pivots);
    return Factors<ESearch::kCheck>(ax, diagonal, tol, nullptr);
}

// The factors of ax in the pivot order held. As the search (kCheck), each pivot is checked to
// be the search's choice, which KLU makes by partial pivoting at tol with a preference: the
// preferred row (the analysis' diagonal, until a pivot elsewhere hands its column's preferred
// row on) while it is within tol of the largest candidate, else the largest, the first of equal
// ones in an order of the search's own; the choices between equal ones are noted (kNote) from
// the factors the search made, and the same candidates as large take the same choice.
template <CLUFactors::ESearch kSearch>
bool CLUFactors::Factors(const double* ax, const int* diagonal, double tol, SPivots* note,
                         bool partial) {
    constexpr bool kRule = kSearch != ESearch::kNone;
    const SPivots& s = *pivots_;
    const int n = s.n;
    Ready();
    const SNumeric* const source = work_.source;
    work_.source = nullptr;
    partial = partial && work_.current;
    work_.current = false;
    const std::size_t lx_size = static_cast<std::size_t>(s.lp[n]);
    const std::size_t us_size = static_cast<std::size_t>(s.su_starts[n]);
    // The columns not redone come from the factors traded away, where they are.
    const SNumeric* const from = partial && source && source->lx.size() == lx_size &&
                                         source->us.size() == us_size &&
                                         source->rdiag.size() == static_cast<std::size_t>(n)
                                     ? source
                                     : nullptr;
    partial = partial && (!source || from);
    // Columns not redone without factors traded away stay where they are.
    Own(partial && !from);
    num_->rcond = 0;
    num_->rgrowth = 0;
    // Factors traded in may have been of another size.
    num_->lx.resize(lx_size);
    num_->us.resize(us_size);
    num_->rdiag.resize(static_cast<std::size_t>(n));
    num_->rs.resize(static_cast<std::size_t>(n));
    // Redone are the columns whose scaled values changed since the factors were made, and
    // those that take the column of L of a column redone: the others come out as they are,
    // to the bit. Each column is marked as the elimination reaches it, its values at hand.
    char* redo = nullptr;
    const double* old_values = nullptr;
    if (partial) {
        work_.next.resize(work_.scaled.size());
        if (!Scale(ax, work_.next.data())) return false;
        work_.scaled.swap(work_.next);
        old_values = work_.next.data();
        work_.redo.resize(n);
        redo = work_.redo.data();
    } else if (!Scale(ax, work_.scaled.data())) {
        return false;
    }
    double* const x = work_.x.data();
    const int* const ap = s.ap.data();
    const int* const a_pos = s.a_pos.data();
    const double* const scaled = work_.scaled.data();
    const int* const lp = s.lp.data();
    const int* const li = s.li.data();
    double* const lx = num_->lx.data();
    const int* const up = s.up.data();
    const int* const ui = s.ui.data();
    const int* const u_place = s.u_place.data();
    double* const us = num_->us.data();
    const int* const su = s.su_starts.data();
    // U's columns without their last two rows hold zeros there, each set as its column is
    // made, where the column's other values go; columns that stay where they are get theirs
    // at once.
    const bool pads_at_once = redo && !from;
    if (pads_at_once)
        for (const int pad : s.u_pads)
            us[pad] = 0;
    double* const amax = work_.amax.data();
    double* const umax = work_.umax.data();
    int* prefer = nullptr;
    int* preferred_for = nullptr;
    char* taken = nullptr;
    if constexpr (kRule) {
        work_.prefer.resize(n);
        work_.preferred_for.resize(n);
        work_.taken.assign(n, 0);
        prefer = work_.prefer.data();
        preferred_for = work_.preferred_for.data();
        taken = work_.taken.data();
        for (int k = 0; k < n; k++) {
            prefer[k] = diagonal[k];
            preferred_for[diagonal[k]] = k;
        }
        if constexpr (kSearch == ESearch::kNote) {
            note->tie_starts.assign(n + 1, 0);
            note->ties.clear();
        }
    }
    const auto fail = [&] {
        std::fill(work_.x.begin(), work_.x.end(), 0.0);
        return false;
    };
    double* const pivot_abs = work_.pivot_abs.data();
    // A run of columns not redone is copied in one piece before a column that reads them.
    int run = -1;
    const auto copy_run = [&](int end) {
        if (run < 0) return;
        std::copy(from->lx.begin() + lp[run], from->lx.begin() + lp[end], lx + lp[run]);
        std::copy(from->us.begin() + su[run], from->us.begin() + su[end], us + su[run]);
        std::copy(from->rdiag.begin() + run, from->rdiag.begin() + end, num_->rdiag.begin() + run);
        run = -1;
    };
    for (int k = 0; k < n; k++) {
        const int c = s.q[k];
        if (redo) {
            bool r = false;
            for (int e = ap[c]; e < ap[c + 1] && !r; e++)
                r = std::bit_cast<std::uint64_t>(old_values[e]) !=
                    std::bit_cast<std::uint64_t>(scaled[e]);
            for (int e = up[k]; e < up[k + 1] && !r; e++)
                r = redo[ui[e]] != 0;
            redo[k] = static_cast<char>(r);
            if (!r) {
                if (from && run < 0) run = k;
                continue;
            }
        }
        copy_run(k);
        double am = 0;
        for (int e = ap[c]; e < ap[c + 1]; e++) {
            const double v = scaled[e];
            x[a_pos[e]] = v;
            am = std::max(am, std::fabs(v));
        }
        if (!pads_at_once) {
            us[su[k + 1] - 2] = 0;
            us[su[k + 1] - 1] = 0;
        }
        double um = 0;
        for (int e = up[k]; e < up[k + 1]; e++) {
            const int j = ui[e];
            const double u = x[j];
            x[j] = 0;
            us[u_place[e]] = u;
            um = std::max(um, std::fabs(u));
            for (int f = lp[j]; f < lp[j + 1]; f++)
                x[li[f]] -= lx[f] * u;
        }
        const double d = x[k];
        const double ad = std::fabs(d);
        if constexpr (kRule) {
            // L's column holds every other candidate (and pads of zero, which none is).
            double most = ad;
            for (int f = lp[k]; f < lp[k + 1]; f++)
                most = std::max(most, std::fabs(x[li[f]]));
            const int row = s.p[k];
            const int preferred = prefer[k];
            const double on_preferred = taken[preferred] ? 0.0 : std::fabs(x[s.pinv[preferred]]);
            if (!(most > 0) || !(ad > 0)) return fail();
            if (on_preferred >= tol * most) {
                // A zero there may be no candidate at all, which the search would not prefer.
                if (preferred != row || on_preferred == 0) return fail();
            } else {
                if (ad != most) return fail();
                if constexpr (kSearch == ESearch::kNote) {
                    for (int f = lp[k]; f < lp[k + 1]; f++)
                        if (std::fabs(x[li[f]]) == most) note->ties.push_back(li[f]);
                } else {
                    // Alone, the largest is the choice in any order; with others as large,
                    // the choice noted among the same ones.
                    int t = s.tie_starts[k];
                    const int t_end = s.tie_starts[k + 1];
                    bool alone = true;
                    bool same = true;
                    for (int f = lp[k]; f < lp[k + 1]; f++)
                        if (std::fabs(x[li[f]]) == most) {
                            alone = false;
                            same = same && t < t_end && s.ties[t] == li[f];
                            t++;
                        }
                    if (!alone && !(same && t == t_end)) return fail();
                }
            }
            if constexpr (kSearch == ESearch::kNote)
                note->tie_starts[k + 1] = static_cast<int>(note->ties.size());
            // The row preferred here, unless already a pivot's, is preferred where the row
            // taken was.
            if (row != preferred && !taken[preferred]) {
                const int other = preferred_for[row];
                prefer[other] = preferred;
                preferred_for[preferred] = other;
            }
            taken[row] = 1;
        }
        x[k] = 0;
        if (d == 0) return fail();
        pivot_abs[k] = ad;
        amax[k] = am;
        umax[k] = std::max(um, ad);
        num_->rdiag[k] = d;
        // The next pivots' rows last in L's column come first: the next columns wait for them.
        for (int f = lp[k + 1] - 1; f >= lp[k]; f--) {
            lx[f] = x[li[f]] / d;
            x[li[f]] = 0;
        }
    }
    copy_run(n);
    ToSolveForm(redo);
    double dmin = std::numeric_limits<double>::infinity();
    double dmax = 0;
    bool nan = false;
    for (int k = 0; k < n; k++) {
        const double ad = pivot_abs[k];
        nan |= ad != ad;
        dmin = std::min(dmin, ad);
        dmax = std::max(dmax, ad);
    }
    num_->rcond = nan ? 0 : dmin / dmax;
    Growth();
    work_.current = kSearch == ESearch::kNone;
    return true;
}

// The reciprocal pivot growth from the columns' largest magnitudes.
void CLUFactors::Growth() {
    const int n = Size();
    Divide(work_.amax.data(), work_.umax.data(), nullptr, work_.ratio.data(), n);
    double growth = 1;
    for (int k = 0; k < n; k++)
        if (work_.umax[k] != 0 && work_.ratio[k] < growth) growth = work_.ratio[k];
    num_->rgrowth = growth;
}

void CLUFactors::Measure() {
    const SPivots& s = *pivots_;
    double umin = std::numeric_limits<double>::infinity();
    double umax = 0;
    num_->rcond = 0;
    for (int k = 0; k < s.n; k++) {
        const double u = std::fabs(num_->rdiag[k]);
        if (std::isnan(u) || u == 0) return;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
    }
    num_->rcond = umin / umax;
    for (int k = 0; k < s.n; k++) {
        const int c = s.q[k];
        double am = 0;
        for (int e = s.ap[c]; e < s.ap[c + 1]; e++)
            am = std::max(am, std::fabs(work_.scaled[e]));
        double um = std::fabs(num_->rdiag[k]);
        for (int e = s.su_starts[k]; e < s.su_starts[k + 1]; e++)
            um = std::max(um, std::fabs(num_->us[e]));
        work_.amax[k] = am;
        work_.umax[k] = um;
    }
    Growth();
}

void CLUFactors::Solve(double* b) {
    const SPivots& s = *pivots_;
    Ready();
    double* const x = work_.x.data();
    const int n = s.n;
    for (int k = 0; k < n; k++)
        x[k] = b[s.p[k]];
    Divide(x, num_->rs.data(), nullptr, x, n);
    for (int k = 0; k < n; k++) {
        const double v = x[k];
        for (int f = s.lp[k]; f < s.lp[k + 1]; f++)
            x[s.li[f]] -= num_->lx[f] * v;
    }
    for (int k = n - 1; k >= 0; k--) {
        const double v = x[k];
        x[k] = v * num_->rdiag[k];
        for (int e = s.su_starts[k]; e < s.su_starts[k + 1]; e++)
            x[s.su_rows[e]] -= num_->us[e] * v;
    }
    x[n] = 0;
    for (int k = 0; k < n; k++) {
        b[s.q[k]] = x[k];
        x[k] = 0;
    }
}

void CLUFactors::SolveTransposed(double* b, double zero) {
    const SPivots& s = *pivots_;
    Ready();
    double* const x = work_.x.data();
    const int n = s.n;
    for (int k = 0; k < n; k++)
        x[k] = b[s.q[k]];
    const int* const su = s.su_starts.data();
    const int* const sr = s.su_rows.data();
    const double* const us = num_->us.data();
    const double* const rdiag = num_->rdiag.data();
    const double* const lx = num_->lx.data();
    if (zero > 0) {
        Sweep<true, true>(su, sr, us, rdiag, zero);
        Sweep<true, false>(s.lp.data(), s.li.data(), lx, nullptr, zero);
    } else {
        Sweep<false, true>(su, sr, us, rdiag, 0);
        Sweep<false, false>(s.lp.data(), s.li.data(), lx, nullptr, 0);
    }
    Divide(x, num_->rs.data(), nullptr, x, n);
    for (int k = 0; k < n; k++) {
        b[s.p[k]] = x[k];
        x[k] = 0;
    }
}

// x := U^-T x in its solve form (forward, from unknown 0 up: columns starts, rows and c of U
// and its pivots' reciprocals diag), or x := L^-T x (from n - 1 down, of L). With the rule
// (zero > 0), a value within zero of the largest of the terms that made it is only what a
// cancellation left, and is 0, as the dense elimination makes it.
template <bool kRule, bool kForward>
void CLUFactors::Sweep(const int* starts, const int* rows, const double* c, const double* diag,
                       double zero) {
    double* const x = work_.x.data();
    const int n = Size();
    // The last two values solved for stay in registers for the next unknown, which takes them
    // last: the chain of unknowns waits for no store, and for nothing but one product and one
    // difference each.
    double last1 = 0;
    double last2 = 0;
    for (int i = 0; i < n; i++) {
        const int k = kForward ? i : n - 1 - i;
        double v = kForward ? x[k] * diag[k] : x[k];
        double most = std::fabs(v);
        const int near = starts[k + 1] - 2;
        for (int e = starts[k]; e < near; e++) {
            const double t = c[e] * x[rows[e]];
            v -= t;
            if constexpr (kRule) most = std::max(most, std::fabs(t));
        }
        const double t2 = c[near] * last2;
        const double t1 = c[near + 1] * last1;
        v -= t2;
        v -= t1;
        if constexpr (kRule) {
            most = std::max({most, std::fabs(t2), std::fabs(t1)});
            if (v != 0 && std::fabs(v) <= most * zero && std::isfinite(v)) [[unlikely]]
                v = 0;
        }
        last2 = last1;
        last1 = v;
        x[k] = v;
    }
}
