#include "solver/LUFactors.h"

#include "solver/Calc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// c[i] := a[i] / b[idx[i]] (b[i] without idx): divisions round alike at every vector width,
// and vectors of them take a fraction of their time one by one.
void DivideScalar(const double* a, const double* b, const int* idx, double* c, int count) {
    for (int i = 0; i < count; i++)
        c[i] = a[i] / b[idx ? idx[i] : i];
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
        _mm512_storeu_pd(c + i, _mm512_div_pd(_mm512_loadu_pd(a + i), d));
    }
    DivideScalar(a + i, idx ? b : b + i, idx ? idx + i : nullptr, c + i, count - i);
}

__attribute__((target("avx2"))) void Divide4(const double* a, const double* b, const int* idx,
                                             double* c, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        const __m256d d =
            idx ? _mm256_mask_i32gather_pd(
                      _mm256_setzero_pd(), b,
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(idx + i)), all, 8)
                : _mm256_loadu_pd(b + i);
        _mm256_storeu_pd(c + i, _mm256_div_pd(_mm256_loadu_pd(a + i), d));
    }
    DivideScalar(a + i, idx ? b : b + i, idx ? idx + i : nullptr, c + i, count - i);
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
                      const double* ux, const int* p, const int* q, const double* rs) {
    n_ = 0;
    for (int k = 0; k < n; k++)
        if (lp[k + 1] <= lp[k] || li[lp[k]] != k || up[k + 1] <= up[k] || ui[up[k + 1] - 1] != k)
            return false;
    n_ = n;
    const int nz = ap[n];
    ap_.assign(ap, ap + n + 1);
    p_.assign(p, p + n);
    q_.assign(q, q + n);
    std::vector<int> pinv(n);
    for (int k = 0; k < n; k++)
        pinv[p[k]] = k;
    a_pos_.resize(nz);
    row_starts_.assign(n + 1, 0);
    for (int e = 0; e < nz; e++) {
        a_pos_[e] = pinv[ai[e]];
        row_starts_[a_pos_[e] + 1]++;
    }
    for (int k = 0; k < n; k++)
        row_starts_[k + 1] += row_starts_[k];
    row_entries_.resize(nz);
    std::vector<int> next(row_starts_.begin(), row_starts_.end() - 1);
    for (int e = 0; e < nz; e++)
        row_entries_[next[a_pos_[e]]++] = e;
    // L's columns end with the rows of the next two pivots, U's with those of the last two:
    // the solves take them from registers. A pivot's row that a column lacks stands there as
    // a zero; one past the matrix is row n, a cell kept zero.
    lp_.assign(n + 1, 0);
    up_.assign(n + 1, 0);
    li_.clear();
    num_.lx.clear();
    ui_.clear();
    num_.rdiag.resize(n);
    su_starts_.assign(n + 1, 0);
    su_rows_.clear();
    u_place_.clear();
    u_pads_.clear();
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
                li_.push_back(li[e]);
                num_.lx.push_back(lx[e]);
            }
        }
        li_.push_back(near2);
        num_.lx.push_back(l2);
        li_.push_back(near1);
        num_.lx.push_back(l1);
        lp_[k + 1] = static_cast<int>(li_.size());
        // U in its own order for the refactorisations, placed apart for the solves.
        const int column = su_starts_[k];
        int far = column;
        for (int e = up[k]; e < up[k + 1] - 1; e++)
            if (ui[e] != k - 1 && ui[e] != k - 2) far++;
        const int near_at = far;
        far = column;
        su_rows_.resize(static_cast<std::size_t>(near_at + 2));
        us.resize(static_cast<std::size_t>(near_at + 2), 0.0);
        su_rows_[near_at] = k >= 2 ? k - 2 : n;
        su_rows_[near_at + 1] = k >= 1 ? k - 1 : n;
        bool has1 = false;
        bool has2 = false;
        for (int e = up[k]; e < up[k + 1] - 1; e++) {
            ui_.push_back(ui[e]);
            int at = 0;
            if (ui[e] == k - 2) {
                at = near_at;
                has2 = true;
            } else if (ui[e] == k - 1) {
                at = near_at + 1;
                has1 = true;
            } else {
                at = far++;
                su_rows_[at] = ui[e];
            }
            u_place_.push_back(at);
            us[at] = ux[e];
        }
        if (!has2) u_pads_.push_back(near_at);
        if (!has1) u_pads_.push_back(near_at + 1);
        num_.rdiag[k] = ux[up[k + 1] - 1];
        up_[k + 1] = static_cast<int>(ui_.size());
        su_starts_[k + 1] = near_at + 2;
    }
    num_.us = std::move(us);
    x_.assign(n + 1, 0.0);
    num_.rs.assign(rs, rs + n);
    scaled_.resize(nz);
    Divide(ax, num_.rs.data(), a_pos_.data(), scaled_.data(), nz);
    amax_.resize(n);
    umax_.resize(n);
    ratio_.resize(n);
    // Measured on U as taken, then turned to the form the solves use.
    Measure();
    ToSolveForm();
    return true;
}

void CLUFactors::ToSolveForm() {
    for (int k = 0; k < n_; k++)
        ColumnToSolveForm(k, num_.rdiag[k]);
}

// Column k of U over its pivot d, and the pivot's reciprocal.
void CLUFactors::ColumnToSolveForm(int k, double d) {
    const double r = 1 / d;
    num_.rdiag[k] = r;
    for (int e = su_starts_[k]; e < su_starts_[k + 1]; e++)
        num_.us[e] *= r;
}

std::size_t CLUFactors::Bytes() const {
    return sizeof(int) * (ap_.capacity() + a_pos_.capacity() + row_starts_.capacity() +
                          row_entries_.capacity() + p_.capacity() + q_.capacity() + lp_.capacity() +
                          li_.capacity() + up_.capacity() + ui_.capacity() + su_starts_.capacity() +
                          su_rows_.capacity() + u_place_.capacity() + u_pads_.capacity()) +
           sizeof(double) * (scaled_.capacity() + x_.capacity() + amax_.capacity() +
                             umax_.capacity() + ratio_.capacity()) +
           num_.Bytes();
}

std::size_t CLUFactors::SNumeric::Bytes() const {
    return sizeof(double) * (lx.capacity() + us.capacity() + rdiag.capacity() + rs.capacity());
}

bool CLUFactors::SamePivots(const CLUFactors& other) const {
    return n_ == other.n_ && p_ == other.p_ && q_ == other.q_ && ap_ == other.ap_ &&
           a_pos_ == other.a_pos_ && lp_ == other.lp_ && li_ == other.li_ && up_ == other.up_ &&
           ui_ == other.ui_;
}

// The rows' largest magnitudes, row by row, and the values scaled by them.
bool CLUFactors::Scale(const double* ax) {
    const int* const starts = row_starts_.data();
    const int* const entries = row_entries_.data();
    for (int k = 0; k < n_; k++) {
        double m = 0;
        for (int q = starts[k]; q < starts[k + 1]; q++) {
            const double a = std::fabs(ax[entries[q]]);
            if (!(a <= std::numeric_limits<double>::max())) return false;
            m = std::max(m, a);
        }
        if (m == 0) return false;
        num_.rs[k] = m;
    }
    Divide(ax, num_.rs.data(), a_pos_.data(), scaled_.data(), ap_[n_]);
    return true;
}

bool CLUFactors::Refactor(const double* ax) {
    num_.rcond = 0;
    num_.rgrowth = 0;
    // Factors traded in may have been of another size.
    num_.lx.resize(static_cast<std::size_t>(lp_[n_]));
    num_.us.resize(static_cast<std::size_t>(su_starts_[n_]));
    num_.rdiag.resize(static_cast<std::size_t>(n_));
    num_.rs.resize(static_cast<std::size_t>(n_));
    if (!Scale(ax)) return false;
    const int n = n_;
    double* const x = x_.data();
    const int* const ap = ap_.data();
    const int* const a_pos = a_pos_.data();
    const double* const scaled = scaled_.data();
    const int* const lp = lp_.data();
    const int* const li = li_.data();
    double* const lx = num_.lx.data();
    const int* const up = up_.data();
    const int* const ui = ui_.data();
    const int* const u_place = u_place_.data();
    double* const us = num_.us.data();
    for (const int pad : u_pads_)
        us[pad] = 0;
    double* const amax = amax_.data();
    double* const umax = umax_.data();
    double dmin = std::numeric_limits<double>::infinity();
    double dmax = 0;
    bool nan = false;
    for (int k = 0; k < n; k++) {
        const int c = q_[k];
        double am = 0;
        for (int e = ap[c]; e < ap[c + 1]; e++) {
            const double v = scaled[e];
            x[a_pos[e]] = v;
            am = std::max(am, std::fabs(v));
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
        x[k] = 0;
        if (d == 0) {
            std::fill(x_.begin(), x_.end(), 0.0);
            return false;
        }
        const double ad = std::fabs(d);
        nan |= ad != ad;
        dmin = std::min(dmin, ad);
        dmax = std::max(dmax, ad);
        amax[k] = am;
        umax[k] = std::max(um, ad);
        ColumnToSolveForm(k, d);
        for (int f = lp[k]; f < lp[k + 1]; f++) {
            lx[f] = x[li[f]] / d;
            x[li[f]] = 0;
        }
    }
    num_.rcond = nan ? 0 : dmin / dmax;
    Growth();
    return true;
}

// The reciprocal pivot growth from the columns' largest magnitudes.
void CLUFactors::Growth() {
    const int n = n_;
    Divide(amax_.data(), umax_.data(), nullptr, ratio_.data(), n);
    double growth = 1;
    for (int k = 0; k < n; k++)
        if (umax_[k] != 0 && ratio_[k] < growth) growth = ratio_[k];
    num_.rgrowth = growth;
}

void CLUFactors::Measure() {
    double umin = std::numeric_limits<double>::infinity();
    double umax = 0;
    num_.rcond = 0;
    for (int k = 0; k < n_; k++) {
        const double u = std::fabs(num_.rdiag[k]);
        if (std::isnan(u) || u == 0) return;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
    }
    num_.rcond = umin / umax;
    for (int k = 0; k < n_; k++) {
        const int c = q_[k];
        double am = 0;
        for (int e = ap_[c]; e < ap_[c + 1]; e++)
            am = std::max(am, std::fabs(scaled_[e]));
        double um = std::fabs(num_.rdiag[k]);
        for (int e = su_starts_[k]; e < su_starts_[k + 1]; e++)
            um = std::max(um, std::fabs(num_.us[e]));
        amax_[k] = am;
        umax_[k] = um;
    }
    Growth();
}

void CLUFactors::Solve(double* b) {
    double* const x = x_.data();
    const int n = n_;
    for (int k = 0; k < n; k++)
        x[k] = b[p_[k]];
    Divide(x, num_.rs.data(), nullptr, x, n);
    for (int k = 0; k < n; k++) {
        const double v = x[k];
        for (int f = lp_[k]; f < lp_[k + 1]; f++)
            x[li_[f]] -= num_.lx[f] * v;
    }
    for (int k = n - 1; k >= 0; k--) {
        const double v = x[k];
        x[k] = v * num_.rdiag[k];
        for (int e = su_starts_[k]; e < su_starts_[k + 1]; e++)
            x[su_rows_[e]] -= num_.us[e] * v;
    }
    x[n] = 0;
    for (int k = 0; k < n; k++) {
        b[q_[k]] = x[k];
        x[k] = 0;
    }
}

void CLUFactors::SolveTransposed(double* b, double zero) {
    double* const x = x_.data();
    const int n = n_;
    for (int k = 0; k < n; k++)
        x[k] = b[q_[k]];
    const int* const su = su_starts_.data();
    const int* const sr = su_rows_.data();
    const double* const us = num_.us.data();
    const double* const rdiag = num_.rdiag.data();
    const double* const lx = num_.lx.data();
    if (zero > 0) {
        Sweep<true, true>(su, sr, us, rdiag, zero);
        Sweep<true, false>(lp_.data(), li_.data(), lx, nullptr, zero);
    } else {
        Sweep<false, true>(su, sr, us, rdiag, 0);
        Sweep<false, false>(lp_.data(), li_.data(), lx, nullptr, 0);
    }
    Divide(x, num_.rs.data(), nullptr, x, n);
    for (int k = 0; k < n; k++) {
        b[p_[k]] = x[k];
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
    double* const x = x_.data();
    const int n = n_;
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
