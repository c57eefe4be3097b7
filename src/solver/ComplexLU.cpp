// The complex sparse factors of the AC point (see ComplexLU.h).

#include "solver/ComplexLU.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <suitesparse/klu.h>
#include <utility>

// Factors a square sparse complex matrix held by columns and solves the transposed system with it,
// for one set of values or for several sets that share a pattern. KLU supplies the analysis, the
// pivot order and the first factors; Factor copies that order into order_, so that later values
// are refactored by RefactorInOrder, or by FactorLanes for a group of sets at once. The matrix has
// to be filled before Factor, and Factor has to succeed before the lanes, because it makes the
// order they use. SolveTransposed works on what the last Factor left, SolveLanesTransposed on what
// the last FactorLanes left. Both can set a result to zero when it is only the remnant of a
// cancellation.
struct CComplexLU::SKlu {
    klu_common common;
    klu_symbolic* symbolic = nullptr;
    klu_numeric* numeric = nullptr;
};

// KLU reads its settings from common in each call, so the defaults must be in place before the
// first one.
CComplexLU::CComplexLU() : klu_(std::make_unique<SKlu>()) {
    klu_defaults(&klu_->common);
}

// The unique_ptr gives back only the SKlu itself; the symbolic and numeric objects belong to KLU
// and have to go through its own free functions while common still exists.
CComplexLU::~CComplexLU() {
    Release();
}

// Drops KLU's numeric factors and what was learned about them: the extracted copy and the verdict
// in packed_ hold for one numeric object only. The symbolic analysis and order_ stay, so Factor
// can call this after a failed refactorisation and go on to a fresh factorisation with the same
// analysis.
void CComplexLU::FreeNumeric() {
    factored_ = false;
    packed_ = EPacked::Unchecked;
    own_.made = false;
    if (klu_->numeric) klu_z_free_numeric(&klu_->numeric, &klu_->common);
    klu_->numeric = nullptr;
}

// Gives up everything derived from the pattern, but not the matrix in starts_, rows_ and values_:
// Analyse calls this first and then hands that matrix to KLU. The shrink_to_fit calls and the
// assignments of empty structs are there because clear alone would keep the memory.
void CComplexLU::Release() {
    FreeNumeric();
    if (klu_->symbolic) klu_free_symbolic(&klu_->symbolic, &klu_->common);
    klu_->symbolic = nullptr;
    analysed_starts_.clear();
    analysed_rows_.clear();
    analysed_starts_.shrink_to_fit();
    analysed_rows_.shrink_to_fit();
    own_ = SFactors{};
    order_ = SKeptOrder{};
    lanes_ = SLanes{};
}

// Begins an empty matrix of n columns. starts_ holds the leading 0, and the fill has to add one
// end per column, since Factor refuses a size other than n + 1. The analysis is left alone, so a
// refill that gives the same pattern again does not pay for a new one.
void CComplexLU::Clear(int n) {
    n_ = n;
    refilled_ = false;
    starts_.assign(1, 0);
    rows_.clear();
    values_.clear();
}

// Replaces the analysis by one for the present pattern and keeps a copy of that pattern for Factor
// to compare with. On failure symbolic stays null, which makes the next Factor try the analysis
// again.
bool CComplexLU::Analyse() {
    Release();
    klu_->symbolic = klu_analyze(n_, starts_.data(), rows_.data(), &klu_->common);
    if (!klu_->symbolic) return false;
    ++analyses_;
    analysed_starts_ = starts_;
    analysed_rows_ = rows_;
    return true;
}

bool CComplexLU::Good(double min_ratio) {
    // rcond is the smallest pivot magnitude over the largest.
    if (!klu_z_rcond(klu_->symbolic, klu_->numeric, &klu_->common)) return false;
    // Written as >= so that a NaN ratio is refused as well.
    return klu_->common.rcond >= min_ratio;
}

// Tries the cheapest way first: the kept order, or without one KLU's refactorisation on its old
// pivots, and only then a factorisation with a new choice of pivots. Old pivots may suit new
// values badly, so each attempt must pass min_ratio before its factors are used. False means that
// no factors are good enough to solve with.
bool CComplexLU::Factor(double min_ratio) {
    own_.made = false;
    order_.current = false;
    // After a refill the pattern is the one of the last Factor, which kept or made the analysis.
    const bool refilled = std::exchange(refilled_, false);
    if (n_ < 1 || static_cast<int>(starts_.size()) != n_ + 1) return false;
    // With a refill the comparison of the patterns is skipped, which saves a pass over all entries
    // at each point. The flag was taken back above, so it vouches for one call only.
    const bool same =
        klu_->symbolic && (refilled || (analysed_starts_ == starts_ && analysed_rows_ == rows_));
    if (!same && !Analyse()) return false;
    // Once an order is kept, KLU's own refactorisation is not used. A success here does not touch
    // klu_->numeric, which may be null from an earlier failure; SolveTransposed does not need it
    // while order_.current is set.
    if (order_.made) {
        if (RefactorInOrder(min_ratio)) {
            ++refactors_;
            factored_ = true;
            return true;
        }
        FreeNumeric();
    } else if (klu_->numeric) {
        if (klu_z_refactor(starts_.data(), rows_.data(), values_.data(), klu_->symbolic,
                           klu_->numeric, &klu_->common) &&
            Good(min_ratio)) {
            ++refactors_;
            factored_ = true;
            return true;
        }
        FreeNumeric();
    }
    klu_->numeric =
        klu_z_factor(starts_.data(), rows_.data(), values_.data(), klu_->symbolic, &klu_->common);
    if (!klu_->numeric) return false;
    // Fresh pivots that miss the limit mean that the matrix itself is too close to singular, so
    // there is nothing further to try.
    if (!Good(min_ratio)) {
        FreeNumeric();
        return false;
    }
    factored_ = true;
    // The fresh factors' order serves the next points; these values are factored in it too,
    // so that every point of the sweep solves on factors of one making. Where that does not
    // hold its pivots, KLU's factors solve.
    if (KeepOrder()) RefactorInOrder(min_ratio);
    return true;
}

// The pivot order and pattern of KLU's fresh factors, with where each given entry goes, checked
// to be closed: every entry that the refactorisation of a column reaches lies in its pattern.
bool CComplexLU::KeepOrder() {
    // Starting from an empty order makes every early return below leave made false, and Factor
    // then stays with KLU's factors and refactorisation.
    order_ = SKeptOrder{};
    if (!Extract()) return false;
    const SFactors& f = own_;
    SKeptOrder& o = order_;
    const int n = n_;
    o.n = n;
    o.q = f.q;
    o.p = f.p;
    o.blocks = f.blocks;
    // Turns p around: pinv[row] is the pivot position of a row of the matrix. A row that p does
    // not name keeps -1 and is refused when an entry refers to it.
    std::vector<int> pinv(std::size_t(n), -1);
    for (int k = 0; k < n; k++)
        if (o.p[k] >= 0 && o.p[k] < n) pinv[o.p[k]] = k;
    // Each pivot position's block by its first and end positions.
    std::vector<int> first(static_cast<std::size_t>(n)), end(static_cast<std::size_t>(n));
    for (std::size_t b = 0; b + 1 < o.blocks.size(); b++)
        for (int k = o.blocks[b]; k < o.blocks[b + 1]; k++) {
            first[k] = o.blocks[b];
            end[k] = o.blocks[b + 1];
        }
    o.at.resize(rows_.size());
    o.fp.assign(std::size_t(n) + 1, 0);
    for (int k = 0; k < n; k++) {
        o.fp[k] = static_cast<int>(o.fi.size());
        const int c = o.q[k];
        if (c < 0 || c >= n) return false;
        for (int e = starts_[c]; e < starts_[c + 1]; e++) {
            const int r = pinv[rows_[e]];
            // A row beyond the end of its column's block would lie below the block diagonal, where
            // this solve has no place for it.
            if (r < 0 || r >= end[k]) return false;
            if (r >= first[k]) {
                // One number tells where entry e goes. From 0 up it is a pivot position in the
                // work column; below 0 it is a place in the off-diagonal part f, stored as -1 -
                // place so that place 0 stays distinct. Place 0 becomes -1 and place 3 becomes -4,
                // and RefactorInOrder gets 3 back from -1 - (-4).
                o.at[e] = r;
            } else {
                o.at[e] = -1 - static_cast<int>(o.fi.size());
                o.fi.push_back(r);
            }
        }
    }
    o.fp[n] = static_cast<int>(o.fi.size());
    o.up.assign(std::size_t(n) + 1, 0);
    o.lp.assign(std::size_t(n) + 1, 0);
    for (int k = 0; k < n; k++) {
        // The copied U column has to end with its diagonal. The kept order leaves that entry out,
        // because pivots live apart in d as their inverses.
        const int u_diag = f.up[k + 1] - 1;
        if (u_diag < f.up[k] || f.ui[u_diag] != k) return false;
        o.up[k] = static_cast<int>(o.ui.size());
        for (int e = f.up[k]; e < u_diag; e++) {
            if (f.ui[e] < first[k] || f.ui[e] >= k) return false;
            o.ui.push_back(f.ui[e]);
        }
        // Ascending: each row's value is final once the columns before it were taken.
        std::sort(o.ui.begin() + o.up[k], o.ui.end());
        // The L column has to begin with its diagonal, which is 1 and is not kept either. The
        // other rows must lie below k and inside the block.
        if (f.lp[k + 1] <= f.lp[k] || f.li[f.lp[k]] != k) return false;
        o.lp[k] = static_cast<int>(o.li.size());
        for (int e = f.lp[k] + 1; e < f.lp[k + 1]; e++) {
            if (f.li[e] <= k || f.li[e] >= end[k]) return false;
            o.li.push_back(f.li[e]);
        }
    }
    o.up[n] = static_cast<int>(o.ui.size());
    o.lp[n] = static_cast<int>(o.li.size());
    // Closed: what a column's entries and the L columns of its U rows reach is in its pattern.
    std::vector<int> mark(std::size_t(n), -1);
    // mark[i] == k says that row i is in the pattern of column k. Stamping with the column number
    // saves clearing the array for each column.
    for (int k = 0; k < n; k++) {
        mark[k] = k;
        for (int e = o.up[k]; e < o.up[k + 1]; e++)
            mark[o.ui[e]] = k;
        for (int e = o.lp[k]; e < o.lp[k + 1]; e++)
            mark[o.li[e]] = k;
        const int c = o.q[k];
        for (int e = starts_[c]; e < starts_[c + 1]; e++)
            if (o.at[e] >= 0 && mark[o.at[e]] != k) return false;
        // Taking U row j out of column k writes to every row of L column j. A row outside the
        // pattern would lose its value, and since RefactorInOrder clears only the pattern's rows,
        // it would also leak into a later column.
        for (int e = o.up[k]; e < o.up[k + 1]; e++) {
            const int j = o.ui[e];
            for (int m = o.lp[j]; m < o.lp[j + 1]; m++)
                if (mark[o.li[m]] != k) return false;
        }
    }
    // Complex values take two doubles each, real part first; rs and inverse are real and take one
    // per row. work must start at zero, as RefactorInOrder expects to find it between columns.
    o.u.assign(2 * o.ui.size(), 0.0);
    o.l.assign(2 * o.li.size(), 0.0);
    o.f.assign(2 * o.fi.size(), 0.0);
    o.d.assign(2 * std::size_t(n), 0.0);
    o.rs.assign(std::size_t(n), 1.0);
    o.inverse.assign(std::size_t(n), 0.0);
    o.work.assign(2 * std::size_t(n), 0.0);
    o.made = true;
    return true;
}

// P R^-1 A Q = L U + F in the kept order, R scaling each row by its largest magnitude as KLU
// does; false where a pivot is zero, not finite or below min_ratio times the largest.
bool CComplexLU::RefactorInOrder(double min_ratio) {
    // Works column by column from the left: scatter the scaled entries of a column into x,
    // subtract the earlier L columns it depends on, invert the pivot, then store the rest as the L
    // column. The pattern is fixed, so nothing is searched or allocated. current goes false first,
    // so that a failure part way cannot leave half-made factors in use.
    SKeptOrder& o = order_;
    o.current = false;
    const int n = o.n;
    const double* const a = values_.data();
    const int* const rows = rows_.data();
    const std::size_t entries = rows_.size();
    double* const inverse = o.inverse.data();
    // inverse serves twice, indexed by the matrix's own rows: first it gathers each row's largest
    // squared magnitude, then it holds the reciprocal of the row's scale.
    std::fill(inverse, inverse + n, 0.0);
    for (std::size_t e = 0; e < entries; e++) {
        const double m = a[2 * e] * a[2 * e] + a[2 * e + 1] * a[2 * e + 1];
        if (m > inverse[rows[e]]) inverse[rows[e]] = m;
    }
    for (int k = 0; k < n; k++) {
        // The root is taken once per row instead of once per entry. A row whose largest entry is 3
        // + 4i gathered 25 and gets the scale 5. A row of zeros gets 1, so that the reciprocal
        // below exists.
        const double s = std::sqrt(inverse[o.p[k]]);
        if (!std::isfinite(s)) return false;
        o.rs[k] = s > 0 ? s : 1.0;
    }
    for (int k = 0; k < n; k++)
        inverse[o.p[k]] = 1.0 / o.rs[k];
    double* const x = o.work.data();
    double* const u = o.u.data();
    double* const l = o.l.data();
    // The pivots' magnitudes squared.
    double smallest = std::numeric_limits<double>::infinity();
    double largest = 0;
    for (int k = 0; k < n; k++) {
        const int c = o.q[k];
        for (int e = starts_[c]; e < starts_[c + 1]; e++) {
            const double s = inverse[rows[e]];
            const int at = o.at[e];
            double* const to = at >= 0 ? x + 2 * at : o.f.data() + 2 * std::size_t(-1 - at);
            // The value is assigned, not added, so a column of the matrix may name each row once
            // only.
            to[0] = a[2 * e] * s;
            to[1] = a[2 * e + 1] * s;
        }
        for (int e = o.up[k]; e < o.up[k + 1]; e++) {
            const int j = o.ui[e];
            // x[j] is final here, because the rows of U are taken in ascending order and only
            // columns before j can change it. It is cleared as soon as it is read, to keep x zero
            // for the next column.
            const double ur = x[2 * j];
            const double uz = x[2 * j + 1];
            x[2 * j] = x[2 * j + 1] = 0;
            u[2 * e] = ur;
            u[2 * e + 1] = uz;
            // A zero multiplier changes nothing, so the whole L column can be passed over.
            if (ur == 0 && uz == 0) continue;
            for (int m = o.lp[j]; m < o.lp[j + 1]; m++) {
                double* const xi = x + 2 * o.li[m];
                const double lr = l[2 * m];
                const double lz = l[2 * m + 1];
                xi[0] -= lr * ur - lz * uz;
                xi[1] -= lr * uz + lz * ur;
            }
        }
        const double dr = x[2 * k];
        const double di = x[2 * k + 1];
        x[2 * k] = x[2 * k + 1] = 0;
        const double magnitude = dr * dr + di * di;
        // The negated test also catches a NaN. This return leaves in the middle of a column, with
        // values still in the L rows of x, so the work is cleared for the next attempt.
        if (!(magnitude > 0) || !std::isfinite(magnitude)) {
            std::fill(o.work.begin(), o.work.end(), 0.0);
            return false;
        }
        smallest = std::min(smallest, magnitude);
        largest = std::max(largest, magnitude);
        // 1 / (dr + i di): one division where the square of the magnitude neither overflows
        // nor loses digits, else scaled by the larger part. The pivots lie on the chain of
        // columns, each waiting for the last.
        double inv_r, inv_i;
        if (magnitude > 1e-290 && magnitude < 1e290) {
            // For the pivot 3 + 4i the magnitude is 25 and inv is 0.04, which gives 0.12 - 0.16i.
            const double inv = 1 / magnitude;
            inv_r = dr * inv;
            inv_i = -di * inv;
        } else if (std::fabs(dr) >= std::fabs(di)) {
            // Dividing by the larger part keeps r within 1 in size, so no square is formed. The
            // form in numbers, for 4 + 2i: r = 0.5, den = 5, and the inverse is 0.2 - 0.1i.
            const double r = di / dr;
            const double den = dr + di * r;
            inv_r = 1 / den;
            inv_i = -r / den;
        } else {
            const double r = dr / di;
            const double den = dr * r + di;
            inv_r = r / den;
            inv_i = -1 / den;
        }
        o.d[2 * k] = inv_r;
        o.d[2 * k + 1] = inv_i;
        for (int m = o.lp[k]; m < o.lp[k + 1]; m++) {
            double* const xi = x + 2 * o.li[m];
            l[2 * m] = xi[0] * inv_r - xi[1] * inv_i;
            l[2 * m + 1] = xi[0] * inv_i + xi[1] * inv_r;
            xi[0] = xi[1] = 0;
        }
    }
    // Both extremes are squares, so the limit is squared too. With min_ratio 0.001, pivots of
    // magnitude 0.002 and 1 give 4e-6 against 1e-6 and pass.
    if (!(smallest >= min_ratio * min_ratio * largest)) return false;
    o.current = true;
    return true;
}

namespace {

// The lanes are of four doubles, in one register where the processor has AVX2; without it
// the points go one at a time.
#if defined(__GNUC__) && defined(__x86_64__)
#define KX9_LANES __attribute__((target("avx2")))
// Functions marked KX9_LANES are compiled to AVX2 instructions, which a processor without them
// cannot run. Callers therefore have to ask LanesAvailable or HasLanes before they enter one. The
// processor is asked once and the answer kept.
bool LanesRun() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#else
#define KX9_LANES
bool LanesRun() {
    return false;
}
#endif

constexpr int kL = CComplexLU::kLanes;
// One part of a value in every lane, each lane's operations the ones of a double alone.
using VLanes = double __attribute__((vector_size(kL * sizeof(double))));
// The lanes of a comparison, all bits set where it holds.
using MLanes = std::int64_t __attribute__((vector_size(kL * sizeof(double))));

// Copying through memcpy lets p have any alignment; the vectors behind these pointers promise only
// that of a double.
KX9_LANES inline VLanes Load(const double* p) {
    VLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

KX9_LANES inline void Store(double* p, VLanes v) {
    std::memcpy(p, &v, sizeof v);
}

KX9_LANES inline VLanes Abs(VLanes v) {
    // The mask clears the sign bit and leaves the other 63 bits as they are, so infinities and NaN
    // keep their kind.
    return (VLanes)((MLanes)v & std::numeric_limits<std::int64_t>::max());
}

KX9_LANES inline VLanes Broadcast(double x) {
    VLanes v;
    for (int i = 0; i < kL; i++)
        v[i] = x;
    return v;
}

#if defined(__GNUC__) && defined(__x86_64__)
static_assert(kL == 4, "the lanes are one AVX register");

KX9_LANES inline int Signs(MLanes m) {
    // Bit i of the result is the sign bit of lane i. A comparison sets all bits of a lane where it
    // holds, so lanes 0 and 2 holding give 1 + 4 = 5, and All looks for 15.
    return _mm256_movemask_pd(__m256d(m));
}

KX9_LANES inline VLanes Sqrt(VLanes v) {
    return VLanes(_mm256_sqrt_pd(__m256d(v)));
}
#else
inline int Signs(MLanes m) {
    int signs = 0;
    for (int i = 0; i < kL; i++)
        signs |= m[i] ? 1 << i : 0;
    return signs;
}

inline VLanes Sqrt(VLanes v) {
    for (int i = 0; i < kL; i++)
        v[i] = std::sqrt(v[i]);
    return v;
}
#endif

KX9_LANES inline bool All(MLanes m) {
    return Signs(m) == (1 << kL) - 1;
}

KX9_LANES inline bool Any(MLanes m) {
    return Signs(m) != 0;
}

// Finite: neither infinite nor NaN.
KX9_LANES inline MLanes Finite(VLanes v) {
    // An infinity is above the largest double and a comparison with NaN is false, so one
    // comparison rules out both.
    return Abs(v) <= std::numeric_limits<double>::max();
}

// A value's sum in every lane with the largest magnitude of its terms' parts.
struct SLaneSum {
    VLanes re, im, most_re, most_im;
};

// The starting value counts as a term of its own sum. Without it in most_re and most_im, Settle
// would judge a remainder only by what was subtracted.
KX9_LANES inline void Start(SLaneSum& sum, const double* x) {
    sum.re = Load(x);
    sum.im = Load(x + kL);
    sum.most_re = Abs(sum.re);
    sum.most_im = Abs(sum.im);
}

// sum -= c z over the entries c of one column and the unknowns z at their rows.
KX9_LANES inline void Column(SLaneSum& sum, const double* x, const int* rows, const double* c,
                             int from, int to) {
    // Each complex entry takes 2 * kL doubles: the real parts of all lanes, then the imaginary
    // parts. With four lanes entry 3 has its real parts at 24 to 27 and its imaginary parts at 28
    // to 31. The indices are widened to size_t before they are multiplied, so that large factors
    // do not overflow an int.
    for (int e = from; e < to; e++) {
        const double* const ce = c + 2 * kL * std::size_t(e);
        const double* const z = x + 2 * kL * std::size_t(rows[e]);
        const VLanes cr = Load(ce);
        const VLanes ci = Load(ce + kL);
        const VLanes zr = Load(z);
        const VLanes zi = Load(z + kL);
        const VLanes tr = cr * zr - ci * zi;
        const VLanes ti = cr * zi + ci * zr;
        sum.re -= tr;
        sum.im -= ti;
        const VLanes ar = Abs(tr);
        const VLanes ai = Abs(ti);
        sum.most_re = sum.most_re < ar ? ar : sum.most_re;
        sum.most_im = sum.most_im < ai ? ai : sum.most_im;
    }
}

// SolveInOrder's settling: a part within zero of the largest part of its terms is 0.
KX9_LANES inline VLanes Settle(VLanes v, VLanes most, double zero) {
    // With zero = 1e-12 and terms as large as 1, a remainder of 1e-15 becomes 0 while 1e-9 stays.
    // A zero of 0 changes nothing. The test for finite keeps an infinite result visible, since
    // infinity <= infinity * zero would otherwise hold and turn it into 0.
    const VLanes nothing{};
    return (v != 0) & (Abs(v) <= most * zero) & Finite(v) ? nothing : v;
}

} // namespace

bool CComplexLU::LanesAvailable() {
    return LanesRun();
}

bool CComplexLU::HasLanes() const {
    // Compares sizes, not the pattern itself, so the matrix must still have the pattern of the
    // Factor that made the order.
    return LanesRun() && klu_->symbolic && order_.made && n_ >= 1 && order_.n == n_ &&
           static_cast<int>(starts_.size()) == n_ + 1 && order_.at.size() == rows_.size();
}

// Room for the values of every lane, entry by entry, with the real parts of all lanes before the
// imaginary ones. The pointer holds until the number of entries changes, because resize may then
// move the storage.
double* CComplexLU::LaneValues() {
    lanes_.values.resize(2 * std::size_t(kLanes) * rows_.size());
    return lanes_.values.data();
}

KX9_LANES void CComplexLU::WriteLanes(const double* fixed, const double* slope,
                                      const double* omega) {
    // Each part of each entry is fixed + omega * slope, one omega per lane: fixed 2 and slope 0.5
    // at omega 10, 20, 30 and 40 give 7, 12, 17 and 22. fixed and slope hold two doubles per entry
    // in the order of rows_. omega is read for all lanes, even when fewer are wanted.
    double* const a = LaneValues();
    const VLanes w = Load(omega);
    for (std::size_t e = 0; e < 2 * rows_.size(); e++)
        Store(a + kLanes * e, Broadcast(fixed[e]) + w * slope[e]);
}

// RefactorInOrder on each lane, the lanes side by side. A lane whose pivots fail goes on to
// the end with the others, its values taken by nobody.
KX9_LANES int CComplexLU::FactorLanes(int count, double min_ratio) {
    constexpr int K = kLanes;
    SKeptOrder& o = order_;
    SLanes& w = lanes_;
    // The factors of a single point are given up here, even when the lanes then fail:
    // SolveTransposed does nothing until Factor has succeeded again.
    o.current = false;
    factored_ = false;
    w.good = 0;
    count = std::min(count, K);
    if (!HasLanes() || count < 1) return 0;
    const int n = o.n;
    const std::size_t entries = rows_.size();
    const int* const rows = rows_.data();
    double* const a = LaneValues();
    // Lanes past count repeat the first.
    for (std::size_t e = 0; e < 2 * entries; e++)
        for (int m = count; m < K; m++)
            a[e * K + m] = a[e * K];
    const std::size_t nk = std::size_t(n) * K;
    // Only inverse has to begin at zero, because it gathers a maximum; the other arrays are
    // written in full before they are read.
    w.inverse.assign(nk, 0.0);
    w.rs.resize(nk);
    w.d.resize(2 * nk);
    w.u.resize(2 * K * o.ui.size());
    w.l.resize(2 * K * o.li.size());
    w.f.resize(2 * K * o.fi.size());
    // Zero between columns, as the one lane's work.
    if (w.work.size() != 2 * nk) w.work.assign(2 * nk, 0.0);
    double* const inverse = w.inverse.data();
    for (std::size_t e = 0; e < entries; e++) {
        const VLanes re = Load(a + 2 * K * e);
        const VLanes im = Load(a + 2 * K * e + K);
        double* const to = inverse + std::size_t(rows[e]) * K;
        const VLanes v = re * re + im * im;
        const VLanes was = Load(to);
        Store(to, v > was ? v : was);
    }
    // Gathers the lanes that have failed. There is no early return, so every place of x is cleared
    // column by column as usual, and work needs no repair after a bad lane.
    MLanes bad{};
    double* const rs = w.rs.data();
    const VLanes one = Broadcast(1.0);
    for (int k = 0; k < n; k++) {
        const VLanes s = Sqrt(Load(inverse + std::size_t(o.p[k]) * K));
        bad |= ~Finite(s);
        Store(rs + std::size_t(k) * K, s > 0 ? s : one);
    }
    for (int k = 0; k < n; k++)
        Store(inverse + std::size_t(o.p[k]) * K, 1.0 / Load(rs + std::size_t(k) * K));
    double* const x = w.work.data();
    double* const u = w.u.data();
    double* const l = w.l.data();
    double* const f = w.f.data();
    double* const d = w.d.data();
    const VLanes zero{};
    VLanes smallest = Broadcast(std::numeric_limits<double>::infinity());
    VLanes largest = zero;
    for (int k = 0; k < n; k++) {
        const int c = o.q[k];
        for (int e = starts_[c]; e < starts_[c + 1]; e++) {
            const VLanes s = Load(inverse + std::size_t(rows[e]) * K);
            const double* const from = a + 2 * K * std::size_t(e);
            const int at = o.at[e];
            double* const to =
                at >= 0 ? x + 2 * K * std::size_t(at) : f + 2 * K * std::size_t(-1 - at);
            Store(to, Load(from) * s);
            Store(to + K, Load(from + K) * s);
        }
        for (int e = o.up[k]; e < o.up[k + 1]; e++) {
            const int j = o.ui[e];
            double* const xj = x + 2 * K * std::size_t(j);
            const VLanes ur = Load(xj);
            const VLanes uz = Load(xj + K);
            Store(xj, zero);
            Store(xj + K, zero);
            Store(u + 2 * K * std::size_t(e), ur);
            Store(u + 2 * K * std::size_t(e) + K, uz);
            // As the one lane: a lane whose U entry is zero takes nothing.
            const MLanes none = (ur == 0) & (uz == 0);
            if (All(none)) continue;
            // Lanes may disagree about a zero U entry. Those with a zero keep their old x through
            // the selection below, exactly as RefactorInOrder skips the column, and the selection
            // is left out when no lane needs it.
            const bool some = Any(none);
            for (int q = o.lp[j]; q < o.lp[j + 1]; q++) {
                double* const xi = x + 2 * K * std::size_t(o.li[q]);
                const double* const lq = l + 2 * K * std::size_t(q);
                const VLanes lr = Load(lq);
                const VLanes lz = Load(lq + K);
                const VLanes xr = Load(xi);
                const VLanes xz = Load(xi + K);
                const VLanes nr = xr - (lr * ur - lz * uz);
                const VLanes nz = xz - (lr * uz + lz * ur);
                Store(xi, some ? (none ? xr : nr) : nr);
                Store(xi + K, some ? (none ? xz : nz) : nz);
            }
        }
        double* const xk = x + 2 * K * std::size_t(k);
        const VLanes dr = Load(xk);
        const VLanes di = Load(xk + K);
        Store(xk, zero);
        Store(xk + K, zero);
        const VLanes magnitude = dr * dr + di * di;
        bad |= ~((magnitude > 0) & Finite(magnitude));
        smallest = magnitude < smallest ? magnitude : smallest;
        largest = largest < magnitude ? magnitude : largest;
        VLanes inv_r, inv_i;
        // The quick inverse is used only if it suits all four lanes. Otherwise each lane takes the
        // branch that it would take alone, so its result does not depend on its neighbours.
        if (All((magnitude > 1e-290) & (magnitude < 1e290))) {
            const VLanes inv = 1 / magnitude;
            inv_r = dr * inv;
            inv_i = -di * inv;
        } else {
            // A lane with a zero pivot gets NaN or infinity here. That does no harm to the result,
            // as it is already marked in bad.
            for (int m = 0; m < K; m++) {
                if (magnitude[m] > 1e-290 && magnitude[m] < 1e290) {
                    const double inv = 1 / magnitude[m];
                    inv_r[m] = dr[m] * inv;
                    inv_i[m] = -di[m] * inv;
                } else if (std::fabs(dr[m]) >= std::fabs(di[m])) {
                    const double r = di[m] / dr[m];
                    const double den = dr[m] + di[m] * r;
                    inv_r[m] = 1 / den;
                    inv_i[m] = -r / den;
                } else {
                    const double r = dr[m] / di[m];
                    const double den = dr[m] * r + di[m];
                    inv_r[m] = r / den;
                    inv_i[m] = -1 / den;
                }
            }
        }
        Store(d + 2 * K * std::size_t(k), inv_r);
        Store(d + 2 * K * std::size_t(k) + K, inv_i);
        for (int q = o.lp[k]; q < o.lp[k + 1]; q++) {
            double* const xi = x + 2 * K * std::size_t(o.li[q]);
            double* const lq = l + 2 * K * std::size_t(q);
            const VLanes xr = Load(xi);
            const VLanes xz = Load(xi + K);
            Store(lq, xr * inv_r - xz * inv_i);
            Store(lq + K, xr * inv_i + xz * inv_r);
            Store(xi, zero);
            Store(xi + K, zero);
        }
    }
    // Counts the good lanes from the first up to the first failure. If lane 1 of four fails, the
    // answer is 1, even if lanes 2 and 3 hold, and the caller has to treat the points from there
    // on separately.
    int good = 0;
    while (good < count && !bad[good] && smallest[good] >= min_ratio * min_ratio * largest[good])
        good++;
    w.good = good;
    refactors_ += good;
    return good;
}

// SolveInOrder on each lane, the lanes side by side.
KX9_LANES void CComplexLU::SolveLanesTransposed(double* b, double zero) {
    constexpr int K = kLanes;
    const SKeptOrder& o = order_;
    SLanes& w = lanes_;
    // b holds n unknowns in the layout of the lanes and is overwritten with the solution. All
    // lanes are computed, but only the first good ones mean anything.
    if (w.good < 1) return;
    const int n = o.n;
    w.solve.resize(2 * K * std::size_t(n));
    double* const x = w.solve.data();
    for (int k = 0; k < n; k++)
        std::copy_n(b + 2 * K * std::size_t(o.q[k]), 2 * K, x + 2 * K * std::size_t(k));
    SLaneSum sum;
    const int blocks = static_cast<int>(o.blocks.size()) - 1;
    for (int block = 0; block < blocks; block++) {
        const int k1 = o.blocks[block];
        const int k2 = o.blocks[block + 1];
        for (int k = k1; k < k2; k++) {
            // F and U bring in unknowns that are already finished: F from earlier blocks, U from
            // earlier columns of this block. That is why the blocks run upwards and why F comes
            // before the division by the pivot.
            double* const xk = x + 2 * K * std::size_t(k);
            const double* const dk = w.d.data() + 2 * K * std::size_t(k);
            Start(sum, xk);
            Column(sum, x, o.fi.data(), w.f.data(), o.fp[k], o.fp[k + 1]);
            Column(sum, x, o.ui.data(), w.u.data(), o.up[k], o.up[k + 1]);
            const VLanes r = Settle(sum.re, sum.most_re, zero);
            const VLanes i = Settle(sum.im, sum.most_im, zero);
            const VLanes dr = Load(dk);
            const VLanes di = Load(dk + K);
            Store(xk, r * dr - i * di);
            Store(xk + K, r * di + i * dr);
        }
        // L^T is taken from the block's end back to its start, since column k needs the unknowns
        // below it. L has a unit diagonal, so no division follows.
        for (int k = k2 - 1; k >= k1; k--) {
            double* const xk = x + 2 * K * std::size_t(k);
            Start(sum, xk);
            Column(sum, x, o.li.data(), w.l.data(), o.lp[k], o.lp[k + 1]);
            Store(xk, Settle(sum.re, sum.most_re, zero));
            Store(xk + K, Settle(sum.im, sum.most_im, zero));
        }
    }
    const double* const rs = w.rs.data();
    for (int k = 0; k < n; k++) {
        double* const to = b + 2 * K * std::size_t(o.p[k]);
        const double* const from = x + 2 * K * std::size_t(k);
        const VLanes scale = Load(rs + std::size_t(k) * K);
        Store(to, Load(from) / scale);
        Store(to + K, Load(from + K) / scale);
    }
}

// Copies KLU's factors into own_ in ordinary column form. Both klu_->numeric and klu_->symbolic
// must exist, since the sizes are read from them. f.made records whether the copy may be used.
bool CComplexLU::Extract() {
    klu_numeric* const numeric = klu_->numeric;
    klu_symbolic* const symbolic = klu_->symbolic;
    const std::size_t n = std::size_t(n_);
    SFactors& f = own_;
    f.lp.resize(n + 1);
    f.up.resize(n + 1);
    f.fp.resize(n + 1);
    f.li.resize(std::size_t(numeric->lnz));
    f.lx.resize(std::size_t(numeric->lnz));
    f.lz.resize(std::size_t(numeric->lnz));
    f.ui.resize(std::size_t(numeric->unz));
    f.ux.resize(std::size_t(numeric->unz));
    f.uz.resize(std::size_t(numeric->unz));
    // Never empty, so that KLU takes each part as asked for.
    const std::size_t off = std::max(std::size_t(numeric->nzoff), std::size_t(1));
    f.fi.resize(off);
    f.fx.resize(off);
    f.fz.resize(off);
    f.p.resize(n);
    f.q.resize(n);
    f.rs.resize(n);
    f.blocks.resize(std::size_t(symbolic->nblocks) + 1);
    f.work.resize(2 * n);
    f.made = klu_z_extract(numeric, symbolic, f.lp.data(), f.li.data(), f.lx.data(), f.lz.data(),
                           f.up.data(), f.ui.data(), f.ux.data(), f.uz.data(), f.fp.data(),
                           f.fi.data(), f.fx.data(), f.fz.data(), f.p.data(), f.q.data(),
                           f.rs.data(), f.blocks.data(), &klu_->common);
    return f.made;
}

// The factors as copied out by klu_z_extract.
struct CComplexLU::SOwnView {
    // The view refers to the factors and does not copy them, so it must not outlive them. It
    // offers the same calls as SPackedView, which lets SolveByRule and CheckPacked use either.
    const SFactors& f;
    int Q(int k) const { return f.q[k]; }
    int P(int k) const { return f.p[k]; }
    double Rs(int k) const { return f.rs[k]; }
    int Blocks() const { return static_cast<int>(f.blocks.size()) - 1; }
    int Block(int block) const { return f.blocks[block]; }
    template <class T>
    void F(int k, T&& term) const {
        for (int e = f.fp[k]; e < f.fp[k + 1]; e++)
            term(f.fx[e], f.fz[e], f.fi[e]);
    }
    // The block arguments go unused, since the copied rows already count from the start of the
    // matrix; they are there to match SPackedView. The last entry of the column is the pivot,
    // which Diag hands out separately.
    template <class T>
    void U(int, int, int k, T&& term) const {
        const int diag = f.up[k + 1] - 1;
        for (int e = f.up[k]; e < diag; e++)
            term(f.ux[e], f.uz[e], f.ui[e]);
    }
    void Diag(int k, double& dr, double& di) const {
        const int diag = f.up[k + 1] - 1;
        dr = f.ux[diag];
        di = f.uz[diag];
    }
    // Starts one past the beginning of the column to leave out the unit diagonal.
    template <class T>
    void L(int, int, int k, T&& term) const {
        for (int e = f.lp[k] + 1; e < f.lp[k + 1]; e++)
            term(f.lx[e], f.lz[e], f.li[e]);
    }
};

// The factors where KLU keeps them: each block's columns of L and U (U without its diagonal)
// packed as the rows within the block, in whole complex units, then the values.
struct CComplexLU::SPackedView {
    const klu_numeric& num;
    const klu_symbolic& sym;
    static constexpr std::size_t kUnit = 2 * sizeof(double);
    int Q(int k) const { return sym.Q[k]; }
    int P(int k) const { return num.Pnum[k]; }
    // KLU keeps no scale factors when scaling is off, and the rows then count as scaled by 1.
    double Rs(int k) const { return num.Rs ? num.Rs[k] : 1.0; }
    int Blocks() const { return sym.nblocks; }
    int Block(int block) const { return sym.R[block]; }
    template <class T>
    void F(int k, T&& term) const {
        const double* const x = static_cast<const double*>(num.Offx);
        for (int e = num.Offp[k]; e < num.Offp[k + 1]; e++)
            term(x[2 * e], x[2 * e + 1], num.Offi[e]);
    }
    template <class T>
    static void Column(const void* lu, int at, int len, int k1, T&& term) {
        if (len <= 0) return;
        const char* const base = static_cast<const char*>(lu) + std::size_t(at) * kUnit;
        const int* const rows = reinterpret_cast<const int*>(base);
        // The row numbers are rounded up to whole units of 16 bytes before the values begin. Five
        // rows take 20 bytes, (20 + 15) / 16 gives 2 units, and the values start at byte 32.
        const std::size_t units = (std::size_t(len) * sizeof(int) + kUnit - 1) / kUnit;
        const double* const x = reinterpret_cast<const double*>(base + units * kUnit);
        for (int e = 0; e < len; e++)
            term(x[2 * e], x[2 * e + 1], rows[e] + k1);
    }
    template <class T>
    void U(int block, int k1, int k, T&& term) const {
        // A block of one holds its pivot alone, and no columns.
        if (sym.R[block + 1] - k1 > 1) Column(num.LUbx[block], num.Uip[k], num.Ulen[k], k1, term);
    }
    void Diag(int k, double& dr, double& di) const {
        const double* const d = static_cast<const double*>(num.Udiag);
        dr = d[2 * k];
        di = d[2 * k + 1];
    }
    template <class T>
    void L(int block, int k1, int k, T&& term) const {
        if (sym.R[block + 1] - k1 > 1) Column(num.LUbx[block], num.Lip[k], num.Llen[k], k1, term);
    }
};

// Compares the packed reading with KLU's extracted copy, entry by entry and in the same order. A
// difference anywhere, a NaN included, gives false, and SolveTransposed then works from the copy.
// It costs a whole pass over the factors, so it runs once per numeric object.
bool CComplexLU::CheckPacked() {
    if (!Extract()) return false;
    const SOwnView own{own_};
    const SPackedView packed{*klu_->numeric, *klu_->symbolic};
    if (own.Blocks() != packed.Blocks()) return false;
    for (int block = 0; block <= own.Blocks(); block++)
        if (own.Block(block) != packed.Block(block)) return false;
    struct SEntry {
        double re, im;
        int i;
        bool operator==(const SEntry&) const = default;
    };
    std::vector<SEntry> a, b;
    const auto into = [](std::vector<SEntry>& v) {
        return [&v](double re, double im, int i) { v.push_back({re, im, i}); };
    };
    for (int block = 0; block < own.Blocks(); block++) {
        const int k1 = own.Block(block);
        for (int k = k1; k < own.Block(block + 1); k++) {
            a.clear();
            b.clear();
            own.F(k, into(a));
            own.U(block, k1, k, into(a));
            own.L(block, k1, k, into(a));
            packed.F(k, into(b));
            packed.U(block, k1, k, into(b));
            packed.L(block, k1, k, into(b));
            double ar, ai, br, bi;
            own.Diag(k, ar, ai);
            packed.Diag(k, br, bi);
            if (a != b || ar != br || ai != bi || own.P(k) != packed.P(k) ||
                own.Q(k) != packed.Q(k) || own.Rs(k) != packed.Rs(k))
                return false;
        }
    }
    return true;
}

// (L U + F)^T z = Q^T b block by block in pivot order, each block's U^T forward and its L^T
// backward, the entries of F taking the earlier blocks' finished values; then b := P^T R^-1 z.
// Each part of a value within zero of the largest part of the terms that made it is only what
// a cancellation left, and is 0.
template <class View>
void CComplexLU::SolveByRule(const View& f, double* b, double zero) {
    // The work vector lives in own_, which SolveTransposed may have emptied after the check, so it
    // is sized on each call.
    own_.work.resize(2 * std::size_t(n_));
    double* const x = own_.work.data();
    const int n = n_;
    for (int k = 0; k < n; k++) {
        x[2 * k] = b[2 * f.Q(k)];
        x[2 * k + 1] = b[2 * f.Q(k) + 1];
    }
    // These four are the running state of one unknown: start loads them, term subtracts a product
    // and notes its size, and settle judges the result by it. The view's loops stay free of any
    // knowledge of the rule.
    double re = 0, im = 0, most_re = 0, most_im = 0;
    const auto start = [&](int k) {
        re = x[2 * k];
        im = x[2 * k + 1];
        most_re = std::fabs(re);
        most_im = std::fabs(im);
    };
    // v -= c z for the entry c = cr + i ci and the unknown z at place i.
    const auto term = [&](double cr, double ci, int i) {
        const double zr = x[2 * i];
        const double zi = x[2 * i + 1];
        const double tr = cr * zr - ci * zi;
        const double ti = cr * zi + ci * zr;
        re -= tr;
        im -= ti;
        most_re = std::max(most_re, std::fabs(tr));
        most_im = std::max(most_im, std::fabs(ti));
    };
    const auto settle = [zero](double v, double most) {
        return v != 0 && std::fabs(v) <= most * zero && std::isfinite(v) ? 0.0 : v;
    };
    const int blocks = f.Blocks();
    for (int block = 0; block < blocks; block++) {
        const int k1 = f.Block(block);
        const int k2 = f.Block(block + 1);
        for (int k = k1; k < k2; k++) {
            start(k);
            f.F(k, term);
            f.U(block, k1, k, term);
            re = settle(re, most_re);
            im = settle(im, most_im);
            // (re + i im) / (dr + i di), scaled by the larger part of the pivot.
            double dr, di;
            f.Diag(k, dr, di);
            if (std::fabs(dr) >= std::fabs(di)) {
                // In numbers, 10 / (4 + 2i): r = 0.5 and d = 5, so the result is 10 / 5 = 2 and (0
                // - 10 * 0.5) / 5 = -1, which is 2 - i.
                const double r = di / dr;
                const double d = dr + di * r;
                x[2 * k] = (re + im * r) / d;
                x[2 * k + 1] = (im - re * r) / d;
            } else {
                const double r = dr / di;
                const double d = dr * r + di;
                x[2 * k] = (re * r + im) / d;
                x[2 * k + 1] = (im * r - re) / d;
            }
        }
        for (int k = k2 - 1; k >= k1; k--) {
            start(k);
            f.L(block, k1, k, term);
            x[2 * k] = settle(re, most_re);
            x[2 * k + 1] = settle(im, most_im);
        }
    }
    for (int k = 0; k < n; k++) {
        // Undoes the row order and the scaling together. b can be overwritten here because the
        // whole solution is in x.
        b[2 * f.P(k)] = x[2 * k] / f.Rs(k);
        b[2 * f.P(k) + 1] = x[2 * k + 1] / f.Rs(k);
    }
}

// SolveByRule on the factors of the kept order, whose pivots are kept as their inverses.
void CComplexLU::SolveInOrder(double* b, double zero) {
    SKeptOrder& o = order_;
    const int n = o.n;
    // A vector of its own: o.work has to stay zero between refactorisations and cannot serve as
    // scratch here.
    o.solve.resize(2 * std::size_t(n));
    double* const x = o.solve.data();
    for (int k = 0; k < n; k++) {
        x[2 * k] = b[2 * o.q[k]];
        x[2 * k + 1] = b[2 * o.q[k] + 1];
    }
    const auto settle = [zero](double v, double most) {
        return v != 0 && std::fabs(v) <= most * zero && std::isfinite(v) ? 0.0 : v;
    };
    // v -= sum c z over the entries c of one column and the unknowns z at their rows, with the
    // largest magnitude of the parts of the terms.
    const auto column = [x](const int* rows, const double* c, int from, int to, double& re,
                            double& im, double& most_re, double& most_im) {
        for (int e = from; e < to; e++) {
            const double cr = c[2 * e];
            const double ci = c[2 * e + 1];
            const double zr = x[2 * rows[e]];
            const double zi = x[2 * rows[e] + 1];
            const double tr = cr * zr - ci * zi;
            const double ti = cr * zi + ci * zr;
            re -= tr;
            im -= ti;
            most_re = std::max(most_re, std::fabs(tr));
            most_im = std::max(most_im, std::fabs(ti));
        }
    };
    const int blocks = static_cast<int>(o.blocks.size()) - 1;
    for (int block = 0; block < blocks; block++) {
        const int k1 = o.blocks[block];
        const int k2 = o.blocks[block + 1];
        for (int k = k1; k < k2; k++) {
            double re = x[2 * k];
            double im = x[2 * k + 1];
            double most_re = std::fabs(re);
            double most_im = std::fabs(im);
            column(o.fi.data(), o.f.data(), o.fp[k], o.fp[k + 1], re, im, most_re, most_im);
            column(o.ui.data(), o.u.data(), o.up[k], o.up[k + 1], re, im, most_re, most_im);
            re = settle(re, most_re);
            im = settle(im, most_im);
            const double dr = o.d[2 * k];
            const double di = o.d[2 * k + 1];
            // A multiplication by the stored inverse takes the place of the division in
            // SolveByRule.
            x[2 * k] = re * dr - im * di;
            x[2 * k + 1] = re * di + im * dr;
        }
        for (int k = k2 - 1; k >= k1; k--) {
            double re = x[2 * k];
            double im = x[2 * k + 1];
            double most_re = std::fabs(re);
            double most_im = std::fabs(im);
            column(o.li.data(), o.l.data(), o.lp[k], o.lp[k + 1], re, im, most_re, most_im);
            x[2 * k] = settle(re, most_re);
            x[2 * k + 1] = settle(im, most_im);
        }
    }
    for (int k = 0; k < n; k++) {
        b[2 * o.p[k]] = x[2 * k] / o.rs[k];
        b[2 * o.p[k] + 1] = x[2 * k + 1] / o.rs[k];
    }
}

void CComplexLU::SolveTransposed(double* b, double zero) {
    // Without factors b is left as it came, and nothing is reported, so the caller has to go by
    // the result of Factor.
    if (!factored_) return;
    if (order_.current) {
        SolveInOrder(b, zero);
        return;
    }
    // KLU's own solve has no settling rule, so a positive zero needs one of the views. A
    // refactorisation by KLU in place keeps the verdict in packed_, because only FreeNumeric
    // resets it.
    if (zero > 0) {
        // The factors are read where KLU keeps them once a copy has shown that they read
        // there as KLU's own copy gives them.
        if (packed_ == EPacked::Unchecked) {
            packed_ = CheckPacked() ? EPacked::Read : EPacked::Copied;
            // The copy served its check.
            if (packed_ == EPacked::Read) own_ = SFactors{};
        }
        if (packed_ == EPacked::Read) {
            SolveByRule(SPackedView{*klu_->numeric, *klu_->symbolic}, b, zero);
            return;
        }
        // Factor clears own_.made each time, so the copy is made again for the first solve after
        // new values and then shared by the solves that follow.
        if (own_.made || Extract()) {
            SolveByRule(SOwnView{own_}, b, zero);
            return;
        }
    }
    // Reached when no settling is asked for or the copy could not be made. The 0 asks for the
    // plain transpose, not the conjugate one.
    klu_z_tsolve(klu_->symbolic, klu_->numeric, n_, 1, b, 0, &klu_->common);
}

// Counts capacity rather than size, because that is the memory really held. KLU keeps the count
// for its own objects in memusage.
std::size_t CComplexLU::Bytes() const {
    const auto held = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return held(starts_) + held(rows_) + held(values_) + held(analysed_starts_) +
           held(analysed_rows_) + own_.Bytes() + order_.Bytes() + lanes_.Bytes() +
           static_cast<std::size_t>(klu_->common.memusage);
}

// The vectors are listed by hand, split by element type. A vector added to the struct has to be
// added here too, or the total falls short without any sign of it.
std::size_t CComplexLU::SFactors::Bytes() const {
    std::size_t bytes = 0;
    for (const auto* v : {&lp, &li, &up, &ui, &fp, &fi, &p, &q, &blocks})
        bytes += v->capacity() * sizeof(int);
    for (const auto* v : {&lx, &lz, &ux, &uz, &fx, &fz, &rs, &work})
        bytes += v->capacity() * sizeof(double);
    return bytes;
}

std::size_t CComplexLU::SLanes::Bytes() const {
    std::size_t bytes = 0;
    for (const auto* v : {&values, &u, &l, &f, &d, &rs, &inverse, &work, &solve})
        bytes += v->capacity() * sizeof(double);
    return bytes;
}

std::size_t CComplexLU::SKeptOrder::Bytes() const {
    std::size_t bytes = 0;
    for (const auto* v : {&q, &p, &blocks, &at, &up, &ui, &lp, &li, &fp, &fi})
        bytes += v->capacity() * sizeof(int);
    for (const auto* v : {&u, &l, &f, &d, &rs, &inverse, &work, &solve})
        bytes += v->capacity() * sizeof(double);
    return bytes;
}
