// Gauss elimination in real and complex arithmetic. Every sum passes the
// cancellation rule, so a result that is only the remainder of a
// cancellation becomes exactly 0 and loses its flag; the flags keep every
// inner loop on the non-zero entries.

#include "solver/Calc.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// What the row steps of one pivot row cover: how many columns, the first and the last of
// them, and their largest magnitude.
struct PivotSpan {
    int count;
    int lo;
    int hi;
    double largest;
};

// The pivot search's result over a column of magnitudes: the largest (0 for none), the first
// index holding it (-1 for none), or, where a NaN is among them, the first NaN.
struct ColumnPeak {
    double largest;
    int at;
    bool nan;
};

// Four chains of maxima: each entry's comparison waits on a quarter of the others only.
ColumnPeak FindColumnPeak(const double* column, int count) {
    double most[4] = {0.0, 0.0, 0.0, 0.0};
    bool nan[4] = {false, false, false, false};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
#pragma GCC unroll 4
        for (int q = 0; q < 4; q++) {
            const double m = std::fabs(column[i + q]);
            most[q] = m > most[q] ? m : most[q];
            nan[q] |= m != m;
        }
    }
    for (; i < count; i++) {
        const double m = std::fabs(column[i]);
        most[0] = m > most[0] ? m : most[0];
        nan[0] |= m != m;
    }
    const double largest = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
    if (nan[0] | nan[1] | nan[2] | nan[3]) {
        for (i = 0; column[i] == column[i]; i++) {
        }
        return {largest, i, true};
    }
    if (largest == 0) return {0.0, -1, false};
    for (i = 0; std::fabs(column[i]) != largest; i++) {
    }
    return {largest, i, false};
}

// The rows of `open` with a factor in column c, listed with their factors for the vector steps,
// their entries in column c cleared and column 0 stepped by the rule with the pivot row's p0;
// returns how many. Apart from its caller, whose registers are all taken.
__attribute__((noinline)) int TakeFactorRows(const CCalc& calc, double* const* B, const int* open,
                                             int count, int c, double p0, double** rows,
                                             double* fs) {
    int taken = 0;
    for (int i = 0; i < count; i++) {
        double* row = B[open[i]];
        const double f = row[c];
        if (f == 0) continue;
        rows[taken] = row;
        fs[taken++] = f;
        row[c] = 0;
        row[0] = calc.sub_rule(row[0], f * p0);
    }
    return taken;
}

// Below this many unknowns the row loops below are as fast as the vector path's set-up.
constexpr int kVectorFrom = 24;

// Pivot columns of one block of gauss_forward_blocked, and the unknowns from which it serves:
// below them the rows stay in the first-level cache, and a step at a time costs less.
constexpr int kBlock = 16;
constexpr int kBlockedFrom = 64;
// Columns of one stretch of a block's steps on the rows right of it.
constexpr int kStretch = 128;

// rows[k][j] := rows[k][j] - p[j] fs[k] for j in [from, to) and every k below count, by the
// cancellation rule at tolerance zero, for finite factors whose products with p are all
// finite, a tolerance below 1, and entries read as they stand (an entry without its flag holds
// a zero). The rule then needs neither its a != 0 nor its r != 0 nor its finiteness test:
// where they would decide, the result is a zero either way (of another sign at most, which
// nothing reads), so the loop runs branch-free in vector registers. Every operation is the
// scalar one (no fused multiply-add), so all widths give the same bits.
#if defined(__GNUC__)
typedef double V2 __attribute__((vector_size(16)));
typedef long long I2 __attribute__((vector_size(16)));
typedef char C2 __attribute__((vector_size(2)));
typedef double V4 __attribute__((vector_size(32)));
typedef long long I4 __attribute__((vector_size(32)));
typedef char C4 __attribute__((vector_size(4)));
#define KX9_INLINE inline __attribute__((always_inline))
#else
#define KX9_INLINE inline
#endif

inline double SubtractScaled(double a, double p, double f, double zero) {
    const double m = p * f;
    const double r = a - m;
    return std::fabs(r) <= std::fabs(m) * zero ? 0.0 : r;
}

// values[at[i]] := SubtractScaled(values[at[i]], p, fs[i], zero) for i below count. Apart from
// its caller, whose registers are all taken: there each term read its pointers from the stack.
__attribute__((noinline)) void SubtractScaledAt(double* values, const int* at, const double* fs,
                                                int count, double p, double zero) {
    for (int i = 0; i < count; i++) {
        double& a = values[at[i]];
        a = SubtractScaled(a, p, fs[i], zero);
    }
}

// V and I: a vector of W doubles and of as many 64-bit integers (W 1: no vector loop).
template <class V, class I, int W>
KX9_INLINE void SubtractScaledRowsBy(double* const* rows, const double* fs, int count,
                                     const double* p, double zero, int from, int to) {
    if constexpr (W == 1) {
        for (int k = 0; k < count; k++)
            for (int j = from; j < to; j++)
                rows[k][j] = SubtractScaled(rows[k][j], p[j], fs[k], zero);
    } else {
        // Every bit but the sign: the absolute value.
        long long bits[W];
        for (long long& b : bits)
            b = 0x7fffffffffffffffLL;
        I abs_mask;
        std::memcpy(&abs_mask, bits, sizeof abs_mask);
        // The vector by reference: unoptimised, the lambda is not inlined into the wide caller,
        // and a wide vector passed by value would cross between two calling conventions.
        const auto step = [&](double* row, const V& pv, double f) {
            V rv;
            std::memcpy(&rv, row, sizeof rv);
            const V m = pv * f;
            const V r = rv - m;
            const V ar = (V)((I)r & abs_mask);
            const V am = (V)((I)m & abs_mask);
            const I cancelled = ar <= am * zero;
            const V res = (V)((I)r & ~cancelled);
            std::memcpy(row, &res, sizeof res);
        };
        const int vector_to = from + (to - from) / W * W;
        int k = 0;
        // Two rows at a time share the loads of the pivot row.
        for (; k + 2 <= count; k += 2) {
            double* a = rows[k];
            double* b = rows[k + 1];
            const double fa = fs[k];
            const double fb = fs[k + 1];
            for (int j = from; j < vector_to; j += W) {
                V pv;
                std::memcpy(&pv, p + j, sizeof pv);
                step(a + j, pv, fa);
                step(b + j, pv, fb);
            }
            for (int j = vector_to; j < to; j++) {
                a[j] = SubtractScaled(a[j], p[j], fa, zero);
                b[j] = SubtractScaled(b[j], p[j], fb, zero);
            }
        }
        if (k < count) {
            double* a = rows[k];
            const double fa = fs[k];
            for (int j = from; j < vector_to; j += W) {
                V pv;
                std::memcpy(&pv, p + j, sizeof pv);
                step(a + j, pv, fa);
            }
            for (int j = vector_to; j < to; j++)
                a[j] = SubtractScaled(a[j], p[j], fa, zero);
        }
    }
}

// The steps of a block of pivot rows on a group of R rows: rows[r][j] := rows[r][j] - ps[k][j]
// fs[k R + r] by SubtractScaledRowsBy's rule for k = 0, 1, ..., steps - 1 in turn, j in
// [from, to), under its conditions for every pair of row and step. Each entry takes the same
// steps in the same order as one step at a time gives it, so the bits are the same; it stays in
// a register in between, where the steps one by one would read and write it from memory for
// each of them.
template <class V, class I, int W, int R>
KX9_INLINE void UpdateRowGroupBy(double* const* rows, const double* fs, const double* const* ps,
                                 int steps, double zero, int from, int to) {
    double* row[R];
    for (int r = 0; r < R; r++)
        row[r] = rows[r];
    int j = from;
    if constexpr (W > 1) {
        long long bits[W];
        for (long long& b : bits)
            b = 0x7fffffffffffffffLL;
        I abs_mask;
        std::memcpy(&abs_mask, bits, sizeof abs_mask);
        const auto step = [&](V& acc, const V& pv, double f) {
            const V m = pv * f;
            const V d = acc - m;
            const V ad = (V)((I)d & abs_mask);
            const V am = (V)((I)m & abs_mask);
            const I cancelled = ad <= am * zero;
            acc = (V)((I)d & ~cancelled);
        };
        // J vectors a row at a time: R J sums in registers.
        const auto columns = [&](auto width) {
            constexpr int J = decltype(width)::value;
            for (; j + J * W <= to; j += J * W) {
                V acc[R][J];
#pragma GCC unroll 8
                for (int r = 0; r < R; r++)
#pragma GCC unroll 8
                    for (int q = 0; q < J; q++)
                        std::memcpy(&acc[r][q], row[r] + j + q * W, sizeof(V));
                for (int k = 0; k < steps; k++) {
                    V pv[J];
#pragma GCC unroll 8
                    for (int q = 0; q < J; q++)
                        std::memcpy(&pv[q], ps[k] + j + q * W, sizeof(V));
#pragma GCC unroll 8
                    for (int r = 0; r < R; r++) {
                        const double f = fs[k * R + r];
#pragma GCC unroll 8
                        for (int q = 0; q < J; q++)
                            step(acc[r][q], pv[q], f);
                    }
                }
#pragma GCC unroll 8
                for (int r = 0; r < R; r++)
#pragma GCC unroll 8
                    for (int q = 0; q < J; q++)
                        std::memcpy(row[r] + j + q * W, &acc[r][q], sizeof(V));
            }
        };
        columns(std::integral_constant<int, (R > 2 ? 2 : R == 2 ? 3 : 4)>{});
        columns(std::integral_constant<int, 1>{});
    }
    for (; j < to; j++) {
        for (int r = 0; r < R; r++) {
            double a = row[r][j];
            for (int k = 0; k < steps; k++)
                a = SubtractScaled(a, ps[k][j], fs[k * R + r], zero);
            row[r][j] = a;
        }
    }
}

// UpdateRowGroupBy for any count of rows: four at a time, then what is left.
template <class V, class I, int W>
KX9_INLINE void UpdateRowsBy(double* const* rows, int count, const double* fs,
                             const double* const* ps, int steps, double zero, int from, int to) {
    switch (count) {
    case 4:
        return UpdateRowGroupBy<V, I, W, 4>(rows, fs, ps, steps, zero, from, to);
    case 3:
        return UpdateRowGroupBy<V, I, W, 3>(rows, fs, ps, steps, zero, from, to);
    case 2:
        return UpdateRowGroupBy<V, I, W, 2>(rows, fs, ps, steps, zero, from, to);
    default:
        return UpdateRowGroupBy<V, I, W, 1>(rows, fs, ps, steps, zero, from, to);
    }
}

// Whether any flag in [from, to) disagrees with its entry being non-zero, leaving out the
// columns `skip` marks (none when it is null); the vector loop has no branch on the data.
template <class V, class I, class C, int W>
KX9_INLINE bool FlagsDifferBy(const double* row, const char* flags, const char* skip, int from,
                              int to) {
    int j = from;
    bool differ = false;
    if constexpr (W > 1) {
        I acc{};
        for (; j + W <= to; j += W) {
            V r;
            C f;
            std::memcpy(&r, row + j, sizeof r);
            std::memcpy(&f, flags + j, sizeof f);
            I d = (r != 0) ^ (__builtin_convertvector(f, I) != 0);
            if (skip) {
                C s;
                std::memcpy(&s, skip + j, sizeof s);
                d &= __builtin_convertvector(s, I) == 0;
            }
            acc |= d;
        }
        for (int k = 0; k < W; k++)
            differ |= acc[k] != 0;
    }
    for (; j < to; j++)
        differ |= (!skip || !skip[j]) & ((flags[j] != 0) != (row[j] != 0));
    return differ;
}

// flags[j] := row[j] != 0 for j in [from, to).
template <class V, class I, class C, int W>
KX9_INLINE void SetFlagsBy(const double* row, char* flags, int from, int to) {
    int j = from;
    if constexpr (W > 1) {
        for (; j + W <= to; j += W) {
            V r;
            std::memcpy(&r, row + j, sizeof r);
            const C f = __builtin_convertvector(r != 0, C) & 1;
            std::memcpy(flags + j, &f, sizeof f);
        }
    }
    for (; j < to; j++)
        flags[j] = row[j] != 0;
}

#if defined(__GNUC__) && defined(__x86_64__)
typedef double V8 __attribute__((vector_size(64)));
typedef long long I8 __attribute__((vector_size(64)));
typedef char C8 __attribute__((vector_size(8)));

// The widest vectors the processor has: eight doubles, four or two.
int Widest() {
    static const int width = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
                                 ? 8
                             : __builtin_cpu_supports("avx2") ? 4
                                                              : 2;
    return width;
}

#define KX9_AVX512 __attribute__((target("avx512f,avx512dq"), always_inline)) inline

// One vector of SubtractScaledRowsBy's step: the lanes of `lanes` are read and written, the
// others neither (the rule keeps what !(|r| <= |m| zero) keeps, a NaN too).
KX9_AVX512 void SubtractScaled8(double* row, __m512d pv, __m512d f, __m512d zero, __mmask8 lanes) {
    const __m512d rv = _mm512_maskz_loadu_pd(lanes, row);
    const __m512d m = _mm512_mul_pd(pv, f);
    const __m512d r = _mm512_sub_pd(rv, m);
    const __mmask8 keep =
        _mm512_cmp_pd_mask(_mm512_abs_pd(r), _mm512_mul_pd(_mm512_abs_pd(m), zero), _CMP_NLE_UQ);
    _mm512_mask_storeu_pd(row, lanes, _mm512_maskz_mov_pd(keep, r));
}

// Rows taken R at a time share the loads of the pivot row; the last few columns are one
// masked vector.
template <int R>
KX9_AVX512 void SubtractScaledRowGroup8(double* const* rows, const double* fs, const double* p,
                                        __m512d zero, int from, int to) {
    // Local copies: the row stores could otherwise alias the pointers and the factors.
    double* row[R];
    __m512d f[R];
    for (int k = 0; k < R; k++) {
        row[k] = rows[k];
        f[k] = _mm512_set1_pd(fs[k]);
    }
    int j = from;
    // Where the rows lie alike in their cache lines, a head up to a line's start keeps each
    // store of the loop in one line.
    std::uintptr_t apart = 0;
    for (int k = 1; k < R; k++)
        apart |=
            reinterpret_cast<std::uintptr_t>(row[k]) ^ reinterpret_cast<std::uintptr_t>(row[0]);
    const int head =
        (apart & 63) != 0
            ? 0
            : static_cast<int>((0 - reinterpret_cast<std::uintptr_t>(row[0] + j)) / 8 & 7);
    if (head > 0 && j + head + 8 <= to) {
        const __mmask8 lanes = static_cast<__mmask8>((1u << head) - 1);
        const __m512d pv = _mm512_maskz_loadu_pd(lanes, p + j);
        for (int k = 0; k < R; k++)
            SubtractScaled8(row[k] + j, pv, f[k], zero, lanes);
        j += head;
    }
    for (; j + 8 <= to; j += 8) {
        const __m512d pv = _mm512_loadu_pd(p + j);
        for (int k = 0; k < R; k++)
            SubtractScaled8(row[k] + j, pv, f[k], zero, 0xff);
    }
    if (j < to) {
        const __mmask8 lanes = static_cast<__mmask8>((1u << (to - j)) - 1);
        const __m512d pv = _mm512_maskz_loadu_pd(lanes, p + j);
        for (int k = 0; k < R; k++)
            SubtractScaled8(row[k] + j, pv, f[k], zero, lanes);
    }
}

// Eight doubles a vector: the columns are independent, so the width changes nothing.
__attribute__((target("avx512f,avx512dq"))) void SubtractScaledRows8(double* const* rows,
                                                                     const double* fs, int count,
                                                                     const double* p, double zero,
                                                                     int from, int to) {
    const __m512d z = _mm512_set1_pd(zero);
    int k = 0;
    for (; k + 4 <= count; k += 4)
        SubtractScaledRowGroup8<4>(rows + k, fs + k, p, z, from, to);
    if (count - k >= 2) {
        SubtractScaledRowGroup8<2>(rows + k, fs + k, p, z, from, to);
        k += 2;
    }
    if (k < count) SubtractScaledRowGroup8<1>(rows + k, fs + k, p, z, from, to);
}

// The pivot row's columns after c, none excluded and every flag to be set from its entry:
// flags[j] := pivot[j] != 0, each flagged entry divided by v (unless v is 1), effective[j] := the
// flagged entry or 0; returns how many are flagged, the first and last of them (n and c for
// none) and their largest magnitude (an infinity or a NaN among them gives an infinity or a
// NaN). An unflagged entry is a zero and stays one.
__attribute__((target("avx512f,avx512dq"))) PivotSpan
PreparePivotRow8(double* pivot, char* flags, int c, int n, double v, double* effective) {
    PivotSpan span{0, n, c, 0.0};
    const bool divide = v != 1;
    const __m512d vv = _mm512_set1_pd(v);
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
    // Magnitudes compare as their bits: the finite ones below an infinity, a NaN above it.
    __m512i largest = _mm512_setzero_si512();
    for (int j = c + 1; j < n; j += 8) {
        const __mmask8 lanes =
            j + 8 <= n ? static_cast<__mmask8>(0xff) : static_cast<__mmask8>((1u << (n - j)) - 1);
        __m512d x = _mm512_maskz_loadu_pd(lanes, pivot + j);
        const __mmask8 nz = _mm512_mask_cmp_pd_mask(lanes, x, _mm512_setzero_pd(), _CMP_NEQ_UQ);
        _mm512_mask_cvtepi64_storeu_epi8(flags + j, lanes, _mm512_maskz_mov_epi64(nz, one));
        if (divide) {
            x = _mm512_maskz_div_pd(nz, x, vv);
            _mm512_mask_storeu_pd(pivot + j, nz, x);
        }
        _mm512_mask_storeu_pd(effective + j, lanes, _mm512_maskz_mov_pd(nz, x));
        if (nz != 0) {
            span.count += __builtin_popcount(nz);
            if (span.lo == n) span.lo = j + __builtin_ctz(nz);
            span.hi = j + 31 - __builtin_clz(nz);
            largest = _mm512_mask_max_epi64(largest, nz, largest,
                                            _mm512_and_si512(_mm512_castpd_si512(x), magnitude));
        }
    }
    long long lane_bits[8];
    _mm512_storeu_si512(lane_bits, largest);
    const long long bits = *std::max_element(lane_bits, lane_bits + 8);
    std::memcpy(&span.largest, &bits, sizeof bits);
    flags[c] = pivot[c] != 0;
    if (divide) {
        pivot[0] /= v;
        pivot[c] = 1;
    }
    return span;
}

#define KX9_AVX2 __attribute__((target("avx2,no-fma"), always_inline)) inline

// a - p f by the cancellation rule, as SubtractScaledRowsBy's step.
KX9_AVX2 __m256d RuleStep4(__m256d a, __m256d p, __m256d f, __m256d zero, __m256d magnitude) {
    const __m256d m = _mm256_mul_pd(p, f);
    const __m256d d = _mm256_sub_pd(a, m);
    const __m256d cancelled = _mm256_cmp_pd(
        _mm256_and_pd(d, magnitude), _mm256_mul_pd(_mm256_and_pd(m, magnitude), zero), _CMP_LE_OQ);
    return _mm256_andnot_pd(cancelled, d);
}

// The first `count` (1 to 3) lanes of v to dst: a masked store costs many times more here.
KX9_AVX2 void StoreFirst4(double* dst, __m256d v, int count) {
    const __m128d low = _mm256_castpd256_pd128(v);
    if (count == 1) {
        _mm_store_sd(dst, low);
        return;
    }
    _mm_storeu_pd(dst, low);
    if (count == 3) _mm_store_sd(dst + 2, _mm256_extractf128_pd(v, 1));
}

// R rows at a time share the loads of the pivot row; the last one to three columns are one
// masked vector (the lanes outside are neither read nor written).
template <int R>
KX9_AVX2 void SubtractScaledRowGroup4(double* const* rows, const double* fs, const double* p,
                                      __m256d zero, __m256d magnitude, int from, int to) {
    double* row[R];
    __m256d f[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; r++) {
        row[r] = rows[r];
        f[r] = _mm256_set1_pd(fs[r]);
    }
    int j = from;
    for (; j + 4 <= to; j += 4) {
        const __m256d pv = _mm256_loadu_pd(p + j);
#pragma GCC unroll 8
        for (int r = 0; r < R; r++)
            _mm256_storeu_pd(row[r] + j,
                             RuleStep4(_mm256_loadu_pd(row[r] + j), pv, f[r], zero, magnitude));
    }
    if (j < to) {
        const __m256i lanes =
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(to - j), _mm256_set_epi64x(3, 2, 1, 0));
        const __m256d pv = _mm256_maskload_pd(p + j, lanes);
#pragma GCC unroll 8
        for (int r = 0; r < R; r++)
            StoreFirst4(row[r] + j,
                        RuleStep4(_mm256_maskload_pd(row[r] + j, lanes), pv, f[r], zero, magnitude),
                        to - j);
    }
}

__attribute__((target("avx2,no-fma"))) void SubtractScaledRows4(double* const* rows,
                                                                const double* fs, int count,
                                                                const double* p, double zero,
                                                                int from, int to) {
    const __m256d z = _mm256_set1_pd(zero);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    int k = 0;
    for (; k + 4 <= count; k += 4)
        SubtractScaledRowGroup4<4>(rows + k, fs + k, p, z, magnitude, from, to);
    if (count - k >= 2) {
        SubtractScaledRowGroup4<2>(rows + k, fs + k, p, z, magnitude, from, to);
        k += 2;
    }
    if (k < count) SubtractScaledRowGroup4<1>(rows + k, fs + k, p, z, magnitude, from, to);
}

// UpdateRowGroupBy's J vectors of R rows in four doubles a vector, written out so that the
// R J sums, the pivot rows' vectors and the constants share the sixteen registers.
template <int R, int J>
KX9_AVX2 int UpdateRowGroup4(double* const* row, const double* fs, const double* const* ps,
                             int steps, __m256d zero, __m256d magnitude, int j, int to) {
    for (; j + J * 4 <= to; j += J * 4) {
        __m256d acc[R][J];
#pragma GCC unroll 8
        for (int r = 0; r < R; r++)
#pragma GCC unroll 8
            for (int q = 0; q < J; q++)
                acc[r][q] = _mm256_loadu_pd(row[r] + j + q * 4);
        for (int k = 0; k < steps; k++) {
            __m256d pv[J];
#pragma GCC unroll 8
            for (int q = 0; q < J; q++)
                pv[q] = _mm256_loadu_pd(ps[k] + j + q * 4);
#pragma GCC unroll 8
            for (int r = 0; r < R; r++) {
                const __m256d f = _mm256_broadcast_sd(fs + k * R + r);
#pragma GCC unroll 8
                for (int q = 0; q < J; q++) {
                    const __m256d m = _mm256_mul_pd(pv[q], f);
                    const __m256d d = _mm256_sub_pd(acc[r][q], m);
                    const __m256d bound = _mm256_mul_pd(_mm256_and_pd(m, magnitude), zero);
                    const __m256d cancelled =
                        _mm256_cmp_pd(_mm256_and_pd(d, magnitude), bound, _CMP_LE_OQ);
                    acc[r][q] = _mm256_andnot_pd(cancelled, d);
                }
            }
        }
#pragma GCC unroll 8
        for (int r = 0; r < R; r++)
#pragma GCC unroll 8
            for (int q = 0; q < J; q++)
                _mm256_storeu_pd(row[r] + j + q * 4, acc[r][q]);
    }
    return j;
}

// UpdateRowGroup4 first without the rule: no step of an entry is a cancellation when every
// result on its way is larger in magnitude than the bound (the largest magnitude among the
// steps' pivot rows in its column, times the largest among the group's factors, times the
// tolerance, rounded as the rule rounds its products), since the rule's own bound of each step
// is at most that; then the rule would have kept every result, and the sums without it are the
// same bits. Where a result meets the bound (a zero does) the group's vectors take the steps
// again by the rule from where they were.
template <int R, int J>
KX9_AVX2 int UpdateRowGroupPlain4(double* const* row, const double* fs, const double* const* ps,
                                  int steps, __m256d zero, __m256d magnitude, const double* largest,
                                  int j, int to) {
    // The factors are finite (the rows they are not for take the steps by the rule).
    __m256d most4 = _mm256_setzero_pd();
    int i = 0;
    for (; i + 4 <= steps * R; i += 4)
        most4 = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(fs + i), magnitude), most4);
    double lanes[4];
    _mm256_storeu_pd(lanes, most4);
    double most = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    for (; i < steps * R; i++)
        most = std::max(most, std::fabs(fs[i]));
    const __m256d factor_bound = _mm256_set1_pd(most);
    for (; j + J * 4 <= to; j += J * 4) {
        __m256d acc[R][J];
        // Two chains of minima, each half as long.
        __m256d least = _mm256_set1_pd(HUGE_VAL);
        __m256d least_odd = least;
#pragma GCC unroll 8
        for (int r = 0; r < R; r++)
#pragma GCC unroll 8
            for (int q = 0; q < J; q++)
                acc[r][q] = _mm256_loadu_pd(row[r] + j + q * 4);
        for (int k = 0; k < steps; k++) {
            __m256d pv[J];
#pragma GCC unroll 8
            for (int q = 0; q < J; q++)
                pv[q] = _mm256_loadu_pd(ps[k] + j + q * 4);
#pragma GCC unroll 8
            for (int r = 0; r < R; r++) {
                const __m256d f = _mm256_broadcast_sd(fs + k * R + r);
#pragma GCC unroll 8
                for (int q = 0; q < J; q++) {
                    acc[r][q] = _mm256_sub_pd(acc[r][q], _mm256_mul_pd(pv[q], f));
                    // A NaN result is kept either way: the minimum passes it over.
                    __m256d& into = (r + q) % 2 ? least_odd : least;
                    into = _mm256_min_pd(_mm256_and_pd(acc[r][q], magnitude), into);
                }
            }
        }
        __m256d pivot_bound = _mm256_loadu_pd(largest + j);
#pragma GCC unroll 8
        for (int q = 1; q < J; q++)
            pivot_bound = _mm256_max_pd(pivot_bound, _mm256_loadu_pd(largest + j + q * 4));
        // In the rule's order of products: rounding keeps the order of magnitudes, so no step's
        // own bound is larger.
        const __m256d bound = _mm256_mul_pd(_mm256_mul_pd(pivot_bound, factor_bound), zero);
        least = _mm256_min_pd(least_odd, least);
        if (_mm256_movemask_pd(_mm256_cmp_pd(least, bound, _CMP_GT_OQ)) == 0xf) {
#pragma GCC unroll 8
            for (int r = 0; r < R; r++)
#pragma GCC unroll 8
                for (int q = 0; q < J; q++)
                    _mm256_storeu_pd(row[r] + j + q * 4, acc[r][q]);
            continue;
        }
#pragma GCC unroll 8
        for (int r = 0; r < R; r++) {
#pragma GCC unroll 8
            for (int q = 0; q < J; q++) {
                __m256d a = _mm256_loadu_pd(row[r] + j + q * 4);
                for (int k = 0; k < steps; k++) {
                    const __m256d m = _mm256_mul_pd(_mm256_loadu_pd(ps[k] + j + q * 4),
                                                    _mm256_broadcast_sd(fs + k * R + r));
                    const __m256d d = _mm256_sub_pd(a, m);
                    const __m256d cancelled =
                        _mm256_cmp_pd(_mm256_and_pd(d, magnitude),
                                      _mm256_mul_pd(_mm256_and_pd(m, magnitude), zero), _CMP_LE_OQ);
                    a = _mm256_andnot_pd(cancelled, d);
                }
                _mm256_storeu_pd(row[r] + j + q * 4, a);
            }
        }
    }
    return j;
}

template <int R>
KX9_AVX2 void UpdateRowsOf4(double* const* rows, const double* fs, const double* const* ps,
                            int steps, double zero, const double* largest, int from, int to) {
    double* row[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; r++)
        row[r] = rows[r];
    const __m256d z = _mm256_set1_pd(zero);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    int j = from;
    if (largest) {
        j = UpdateRowGroupPlain4<R, (R > 2    ? 2
                                     : R == 2 ? 3
                                              : 4)>(row, fs, ps, steps, z, magnitude, largest, j,
                                                    to);
        j = UpdateRowGroupPlain4<R, 1>(row, fs, ps, steps, z, magnitude, largest, j, to);
    }
    j = UpdateRowGroup4<R, (R > 2 ? 2 : R == 2 ? 3 : 4)>(row, fs, ps, steps, z, magnitude, j, to);
    j = UpdateRowGroup4<R, 1>(row, fs, ps, steps, z, magnitude, j, to);
    if (j < to) {
        // The last one to three columns in one masked vector (the lanes outside are neither
        // read nor written).
        const __m256i lane = _mm256_set_epi64x(3, 2, 1, 0);
        const __m256i lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(to - j), lane);
#pragma GCC unroll 8
        for (int r = 0; r < R; r++) {
            __m256d a = _mm256_maskload_pd(row[r] + j, lanes);
            for (int k = 0; k < steps; k++) {
                const __m256d m = _mm256_mul_pd(_mm256_maskload_pd(ps[k] + j, lanes),
                                                _mm256_broadcast_sd(fs + k * R + r));
                const __m256d d = _mm256_sub_pd(a, m);
                const __m256d cancelled =
                    _mm256_cmp_pd(_mm256_and_pd(d, magnitude),
                                  _mm256_mul_pd(_mm256_and_pd(m, magnitude), z), _CMP_LE_OQ);
                a = _mm256_andnot_pd(cancelled, d);
            }
            StoreFirst4(row[r] + j, a, to - j);
        }
    }
}

__attribute__((target("avx2,no-fma"))) void UpdateRows4(double* const* rows, int count,
                                                        const double* fs, const double* const* ps,
                                                        int steps, double zero,
                                                        const double* largest, int from, int to) {
    switch (count) {
    case 4:
        return UpdateRowsOf4<4>(rows, fs, ps, steps, zero, largest, from, to);
    case 3:
        return UpdateRowsOf4<3>(rows, fs, ps, steps, zero, largest, from, to);
    case 2:
        return UpdateRowsOf4<2>(rows, fs, ps, steps, zero, largest, from, to);
    default:
        return UpdateRowsOf4<1>(rows, fs, ps, steps, zero, largest, from, to);
    }
}
#undef KX9_AVX2

// `largest`, where not null, bounds each column's magnitudes over the steps' pivot rows (it lets
// the widest vectors take the steps without the rule where none can be a cancellation).
void UpdateRows(double* const* rows, int count, const double* fs, const double* const* ps,
                int steps, double zero, const double* largest, int from, int to, int width) {
    if (width == 4)
        UpdateRows4(rows, count, fs, ps, steps, zero, largest, from, to);
    else
        UpdateRowsBy<V2, I2, 2>(rows, count, fs, ps, steps, zero, from, to);
}

__attribute__((target("avx512f,avx512dq"))) bool FlagsDiffer8(const double* row, const char* flags,
                                                              const char* skip, int from, int to) {
    return FlagsDifferBy<V8, I8, C8, 8>(row, flags, skip, from, to);
}

__attribute__((target("avx2"))) bool FlagsDiffer4(const double* row, const char* flags,
                                                  const char* skip, int from, int to) {
    return FlagsDifferBy<V4, I4, C4, 4>(row, flags, skip, from, to);
}

__attribute__((target("avx512f,avx512dq"))) void SetFlags8(const double* row, char* flags, int from,
                                                           int to) {
    SetFlagsBy<V8, I8, C8, 8>(row, flags, from, to);
}

__attribute__((target("avx2"))) void SetFlags4(const double* row, char* flags, int from, int to) {
    SetFlagsBy<V4, I4, C4, 4>(row, flags, from, to);
}

void SetFlags(const double* row, char* flags, int from, int to) {
    switch (Widest()) {
    case 8:
        return SetFlags8(row, flags, from, to);
    case 4:
        return SetFlags4(row, flags, from, to);
    default:
        return SetFlagsBy<V2, I2, C2, 2>(row, flags, from, to);
    }
}

bool FlagsDiffer(const double* row, const char* flags, const char* skip, int from, int to) {
    switch (Widest()) {
    case 8:
        return FlagsDiffer8(row, flags, skip, from, to);
    case 4:
        return FlagsDiffer4(row, flags, skip, from, to);
    default:
        return FlagsDifferBy<V2, I2, C2, 2>(row, flags, skip, from, to);
    }
}

// PreparePivotRow8 in four doubles a vector.
__attribute__((target("avx2,no-fma"))) PivotSpan
PreparePivotRow4(double* pivot, char* flags, int c, int n, double v, double* effective) {
    PivotSpan span{0, n, c, 0.0};
    const bool divide = v != 1;
    const __m256d vv = _mm256_set1_pd(v);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    // Each lane's flag byte from the four bits of a comparison.
    static constexpr std::uint32_t kFlagBytes[16] = {
        0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001,
        0x00010100, 0x00010101, 0x01000000, 0x01000001, 0x01000100, 0x01000101,
        0x01010000, 0x01010001, 0x01010100, 0x01010101};
    __m256d most = _mm256_setzero_pd();
    __m256d nan = _mm256_setzero_pd();
    int j = c + 1;
    for (; j + 4 <= n; j += 4) {
        __m256d x = _mm256_loadu_pd(pivot + j);
        const __m256d nz = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_NEQ_UQ);
        const int bits = _mm256_movemask_pd(nz);
        std::memcpy(flags + j, &kFlagBytes[bits], 4);
        if (divide) {
            x = _mm256_blendv_pd(x, _mm256_div_pd(x, vv), nz);
            _mm256_storeu_pd(pivot + j, x);
        }
        const __m256d e = _mm256_and_pd(x, nz);
        _mm256_storeu_pd(effective + j, e);
        if (bits != 0) {
            span.count += __builtin_popcount(static_cast<unsigned>(bits));
            if (span.lo == n) span.lo = j + __builtin_ctz(static_cast<unsigned>(bits));
            span.hi = j + 31 - __builtin_clz(static_cast<unsigned>(bits));
            const __m256d a = _mm256_and_pd(e, magnitude);
            nan = _mm256_or_pd(nan, _mm256_cmp_pd(a, a, _CMP_UNORD_Q));
            // A NaN lane leaves the maximum as it was (its second operand).
            most = _mm256_max_pd(a, most);
        }
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, most);
    double largest = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    bool any_nan = _mm256_movemask_pd(nan) != 0;
    for (; j < n; j++) {
        double x = pivot[j];
        const bool nz = x != 0;
        flags[j] = nz;
        if (divide && nz) {
            x /= v;
            pivot[j] = x;
        }
        effective[j] = nz ? x : 0.0;
        if (!nz) continue;
        span.count++;
        if (span.lo == n) span.lo = j;
        span.hi = j;
        const double a = std::fabs(x);
        any_nan |= a != a;
        largest = a > largest ? a : largest;
    }
    span.largest = any_nan ? std::numeric_limits<double>::quiet_NaN() : largest;
    flags[c] = pivot[c] != 0;
    if (divide) {
        pivot[0] /= v;
        pivot[c] = 1;
    }
    return span;
}

bool PreparePivotRowWide(double* pivot, char* flags, int c, int n, double* effective, int width,
                         PivotSpan& span) {
    if (width == 4) {
        span = PreparePivotRow4(pivot, flags, c, n, pivot[c], effective);
        return true;
    }
    if (width != 8) return false;
    span = PreparePivotRow8(pivot, flags, c, n, pivot[c], effective);
    return true;
}

void SubtractScaledRows(double* const* rows, const double* fs, int count, const double* p,
                        double zero, int from, int to, int width) {
    switch (width) {
    case 8:
        SubtractScaledRows8(rows, fs, count, p, zero, from, to);
        break;
    case 4:
        SubtractScaledRows4(rows, fs, count, p, zero, from, to);
        break;
    default:
        SubtractScaledRowsBy<V2, I2, 2>(rows, fs, count, p, zero, from, to);
        break;
    }
}
#elif defined(__GNUC__)
int Widest() {
    return 2;
}

bool FlagsDiffer(const double* row, const char* flags, const char* skip, int from, int to) {
    return FlagsDifferBy<V2, I2, C2, 2>(row, flags, skip, from, to);
}

void SetFlags(const double* row, char* flags, int from, int to) {
    SetFlagsBy<V2, I2, C2, 2>(row, flags, from, to);
}

// PreparePivotRow8's work where wide vectors do it; without them the caller does it.
bool PreparePivotRowWide(double*, char*, int, int, double*, int, PivotSpan&) {
    return false;
}

void SubtractScaledRows(double* const* rows, const double* fs, int count, const double* p,
                        double zero, int from, int to, int) {
    SubtractScaledRowsBy<V2, I2, 2>(rows, fs, count, p, zero, from, to);
}

void UpdateRows(double* const* rows, int count, const double* fs, const double* const* ps,
                int steps, double zero, const double*, int from, int to, int) {
    UpdateRowsBy<V2, I2, 2>(rows, count, fs, ps, steps, zero, from, to);
}
#else
int Widest() {
    return 1;
}

bool FlagsDiffer(const double* row, const char* flags, const char* skip, int from, int to) {
    return FlagsDifferBy<double, long long, char, 1>(row, flags, skip, from, to);
}

void SetFlags(const double* row, char* flags, int from, int to) {
    SetFlagsBy<double, long long, char, 1>(row, flags, from, to);
}

// PreparePivotRow8's work where wide vectors do it; without them the caller does it.
bool PreparePivotRowWide(double*, char*, int, int, double*, int, PivotSpan&) {
    return false;
}

void SubtractScaledRows(double* const* rows, const double* fs, int count, const double* p,
                        double zero, int from, int to, int) {
    SubtractScaledRowsBy<double, long long, 1>(rows, fs, count, p, zero, from, to);
}

void UpdateRows(double* const* rows, int count, const double* fs, const double* const* ps,
                int steps, double zero, const double*, int from, int to, int) {
    UpdateRowsBy<double, long long, 1>(rows, count, fs, ps, steps, zero, from, to);
}
#endif
#undef KX9_INLINE
#undef KX9_AVX512

// The pivot row divided by its pivot and the columns its row steps change listed in cols,
// with their span and largest entry, an entry at a time by the flags: where the vector pass
// could not take the row (an excluded unknown, or a width without one).
void PreparePivotRowByFlags(double* pivot, const char* pivot_flags, const char* excluded,
                            bool any_excluded, int c, int n, double* effective, int* cols,
                            PivotSpan& span) {
    const double v = pivot[c];
    if (v != 1) {
        if (!any_excluded && !std::isnan(v)) {
            // Every flag matches its entry, so dividing the zeros as well changes at most
            // their sign, and the loop needs no test.
            for (int j = c + 1; j < n; j++)
                pivot[j] = pivot[j] / v;
        } else {
            for (int j = 1; j < n; j++)
                if (pivot_flags[j]) pivot[j] /= v;
        }
        pivot[0] /= v;
        pivot[c] = 1;
    }
    for (int j = c + 1; j < n; j++) {
        const bool takes_part = pivot_flags[j] && !excluded[j];
        effective[j] = takes_part ? pivot[j] : 0.0;
        cols[span.count] = j;
        span.count += takes_part;
        span.lo = (takes_part & (span.lo == n)) ? j : span.lo;
        span.hi = takes_part ? j : span.hi;
        // A NaN stays: it must keep every row from the vector loops.
        const double m = takes_part ? std::fabs(pivot[j]) : 0.0;
        span.largest = m <= span.largest || span.largest != span.largest ? span.largest : m;
    }
}

} // namespace

int CCalc::WidestVector() {
    return Widest();
}

void CCalc::sum_A(double** A, char** F, double f, int src, int dst) {
    for (int j = 1; j < unknown_count; j++) {
        if (!F[src][j]) continue;
        const double r = add_rule(F[dst][j] ? A[dst][j] : 0.0, f * A[src][j]);
        A[dst][j] = r;
        F[dst][j] = r != 0;
    }
    F[dst][0] = 1;
}

int CCalc::find_pivot(int c) const {
    double* const* B = b_matrix.data();
    char* const* F = b_flags.data();
    int p = 0;
    double best = 0;
    for (int r = 1; r < unknown_count; r++) {
        // A row above c takes part only while it has not been a pivot row.
        if (excluded[r] || !F[r][c] || (r < c && F[r][r])) continue;
        const double m = std::fabs(B[r][c]);
        // A NaN is taken at once: as the pivot it spreads into the solution, whose test
        // reports it, where passed over it could be dropped without trace.
        if (std::isnan(m)) return r;
        if (m > best) {
            best = m;
            p = r;
        }
    }
    return p;
}

void CCalc::gauss() {
    dense_failed = false;
    sparse_solved_ = sparse_gauss();
    if (sparse_solved_) return;
    if (!MakeDense()) {
        // Without room for the dense rows nothing is solved; the solves report it.
        dense_failed = true;
        return;
    }
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** F = b_flags.data();

    for (int i = 1; i < n; i++)
        B[i][0] = x[i];

    // A matrix the sparse factors refused may come again; the vector elimination, which an
    // equal matrix takes again, is the one kept.
    const bool by_vector = vector_elimination && n >= kVectorFrom && run_zero < 1;
    const bool replayable =
        by_vector && sparse_rows && sparse_refactor && sparse_lu_ && SparseWanted();
    const std::uint64_t key =
        replayable ? CDenseReplayCache::Key(b_rows, excluded, n, run_zero) : 0;
    const CDenseReplayCache::SEntry* hit =
        replayable ? replays_.Find(key, b_rows, excluded, n, run_zero) : nullptr;
    if (hit) {
        ReplayForward(*hit);
        dense_replays++;
    } else if (by_vector && FlagsMatchValues()) {
        std::vector<CDenseReplayCache::SRhsStep> steps;
        rhs_log_ = replayable ? &steps : nullptr;
        gauss_forward_vector();
        rhs_log_ = nullptr;
        if (replayable) InsertForward(key, steps);
    } else {
        gauss_forward();
    }

    // An empty row with a zero right-hand side fixes its unknown at 0.
    for (int i = 1; i < n; i++) {
        if (!excluded[i] && !F[i][i] && B[i][0] == 0) {
            B[i][i] = 1;
            F[i][i] = 1;
        }
    }

    std::fill(singular.begin(), singular.end(), 0);
    std::fill(x.begin(), x.begin() + n, 0.0);
    int* free_cols = work_free.data();
    int free_count = 0;
    bool any_singular = false;
    // Row by row from the last: row r takes the step of every solved row i above it, from
    // i = n - 1 down, as the steps column by column would give them, and reads only its own
    // entries and the solved rows' right-hand sides.
    char* solved = work_done.data();
    double* d_of = work_pivot.data();
    // The columns right of the diagonal a row may hold: every one, or (replayed) the entries
    // the cached elimination left, in column order; the others are unflagged zeros.
    const int* left_starts = hit ? hit->left_starts.data() : nullptr;
    const int* left_cols = hit ? hit->left_cols.data() : nullptr;
    // Row r's sum d settles its unknown, or, with no pivot left on the diagonal, leaves it
    // free (undetermined where d is not 0); whether it was settled.
    const auto settle = [&](int r, double d, bool pivoted) {
        if (!pivoted) {
            singular[r] = d != 0 ? -1 : 1;
            free_cols[free_count++] = r;
            any_singular = true;
            return false;
        }
        x[r] = -d;
        solved[r] = 1;
        d_of[r] = d;
        return true;
    };
    const auto back_substitute = [&](auto listed) {
        for (int r = n - 1; r >= 1; r--) {
            solved[r] = 0;
            if (excluded[r]) continue;
            double* row = B[r];
            char* flags = F[r];
            double d = row[0];
            if constexpr (!decltype(listed)::value) {
                // Two rows' chains at once, each in its own order: the row below needs this
                // row's unknown only for its last term.
                if (free_count == 0 && r >= 2 && !excluded[r - 1]) {
                    double* below = B[r - 1];
                    char* below_flags = F[r - 1];
                    double d_below = below[0];
                    solved[r - 1] = 0;
                    for (int i = n - 1; i > r; i--) {
                        if (!solved[i]) continue;
                        const double xi = d_of[i];
                        if (flags[i]) {
                            const double prod = row[i] * xi;
                            if (prod != 0) d = sub_rule(d, prod);
                        }
                        if (below_flags[i]) {
                            const double prod = below[i] * xi;
                            if (prod != 0) d_below = sub_rule(d_below, prod);
                        }
                    }
                    row[0] = d;
                    // Left free, the row below starts again with the free unknown.
                    if (!settle(r, d, flags[r])) continue;
                    if (below_flags[r]) {
                        const double prod = below[r] * d;
                        if (prod != 0) d_below = sub_rule(d_below, prod);
                    }
                    r--;
                    below[0] = d_below;
                    settle(r, d_below, below_flags[r]);
                    continue;
                }
            }
            // From the last column down to r (exclusive).
            int at = listed ? left_starts[r + 1] : n;
            const int first = listed ? left_starts[r] : r + 1;
            const auto next = [&at, first, left_cols, r]() {
                if constexpr (!decltype(listed)::value) {
                    return --at;
                } else {
                    if (--at < first) return r;
                    return left_cols[at] > r ? left_cols[at] : r;
                }
            };
            int i = next();
            if (free_count == 0) {
                for (; i > r; i = next()) {
                    if (!solved[i] || !flags[i]) continue;
                    const double prod = row[i] * d_of[i];
                    if (prod != 0) d = sub_rule(d, prod);
                }
            }
            for (; i > r; i = next()) {
                if (!solved[i] || !flags[i]) continue;
                const double bri = row[i];
                const double prod = bri * d_of[i];
                if (prod != 0) d = sub_rule(d, prod);
                // Row r keeps its dependence on the free unknowns right of i.
                const double* above = B[i];
                for (int q = 0; q < free_count && free_cols[q] > i; q++) {
                    const int j = free_cols[q];
                    const double res = sub_rule(flags[j] ? row[j] : 0.0, above[j] * bri);
                    row[j] = res;
                    flags[j] = res != 0;
                }
            }
            row[0] = d;
            settle(r, d, flags[r]);
        }
    };
    if (left_cols)
        back_substitute(std::true_type{});
    else
        back_substitute(std::false_type{});

    if (!any_singular) return;
    // What depends on an undetermined unknown is undetermined, on an
    // infinite one infinite; -1 is never overwritten.
    for (int c = 2; c < n; c++) {
        if (excluded[c] || singular[c] == 0) continue;
        for (int r = c - 1; r >= 1; r--) {
            if (excluded[r] || B[r][c] == 0 || singular[r] == -1) continue;
            singular[r] = singular[c];
        }
    }
}

void CCalc::gauss_forward() {
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** F = b_flags.data();
    int* cols = work_cols.data();
    for (int c = 1; c < n; c++) {
        if (excluded[c]) continue;
        const int p = find_pivot(c);
        if (p == 0) continue;
        if (p != c) {
            std::swap(B[p], B[c]);
            std::swap(F[p], F[c]);
        }
        double* pivot = B[c];
        const char* pivot_flags = F[c];
        const double v = pivot[c];
        if (v != 1) {
            for (int j = 1; j < n; j++)
                if (pivot_flags[j]) pivot[j] /= v;
            pivot[0] /= v;
            pivot[c] = 1;
        }
        int count = 0;
        for (int j = c + 1; j < n; j++)
            if (pivot_flags[j] && !excluded[j]) cols[count++] = j;
        for (int r = 1; r < n; r++) {
            if (r == c || excluded[r] || !F[r][c] || (r < c && F[r][r])) continue;
            double* row = B[r];
            char* flags = F[r];
            const double f = row[c];
            for (int q = 0; q < count; q++) {
                const int j = cols[q];
                const double res = sub_rule(flags[j] ? row[j] : 0.0, pivot[j] * f);
                row[j] = res;
                flags[j] = res != 0;
            }
            row[c] = 0;
            flags[c] = 0;
            row[0] = sub_rule(row[0], f * pivot[0]);
        }
    }
}

bool CCalc::FlagsMatchValues() const {
    const int n = unknown_count;
    bool any_excluded = false;
    for (int i = 1; i < n; i++)
        any_excluded |= excluded[i] != 0;
    for (int i = 1; i < n; i++) {
        if (excluded[i]) continue;
        if (FlagsDiffer(b_matrix[i], b_flags[i], any_excluded ? excluded.data() : nullptr, 1, n))
            return false;
    }
    return true;
}

// gauss_forward with the flags of the rows not yet pivot rows left to their values (an entry
// takes part exactly when it is not 0, as FlagsMatchValues found at the start and every
// step keeps), and each row step over the pivot row's span of entries as one vector loop.
// Pivots, the rows taking part, every result that is not 0 and every flag come out as
// gauss_forward gives them; a zero may differ in its sign.
void CCalc::gauss_forward_vector() {
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** F = b_flags.data();
    int* cols = work_cols.data();
    double* effective = work_pivot.data();
    const int width = vector_width > 0 ? std::min(vector_width, Widest()) : Widest();
    // Below eight doubles a vector the rows of a larger system would be read from memory at
    // every step.
    if (width < 8 && n >= kBlockedFrom) {
        gauss_forward_blocked(width);
        return;
    }
    // The rows that still take part (neither excluded nor pivot rows), in order: the pivot
    // search takes the first of the largest.
    int* open = work_free.data();
    int open_count = 0;
    bool any_excluded = false;
    for (int r = 1; r < n; r++) {
        if (excluded[r])
            any_excluded = true;
        else
            open[open_count++] = r;
    }
    // The pivot column's entries of the open rows, in the order of `open`.
    work_block.resize(static_cast<std::size_t>(n));
    double* const column = work_block.data();
    for (int c = 1; c < n; c++) {
        if (excluded[c]) continue;
        // find_pivot's choice: the first row of the largest magnitude among the rows that
        // still take part, or the first of them holding a NaN.
        for (int i = 0; i < open_count; i++)
            column[i] = B[open[i]][c];
        const ColumnPeak peak = FindColumnPeak(column, open_count);
        const int p_at = peak.at;
        const int p = p_at < 0 ? 0 : open[p_at];
        if (p == 0) continue;
        if (p != c) {
            std::swap(B[p], B[c]);
            std::swap(F[p], F[c]);
        }
        if (rhs_log_) rhs_log_->push_back({-c, p, B[c][c]});
        // Index c was open (no earlier pivot took it); its row is now the pivot row, and the
        // row it held, open too, moved to p.
        int* at = std::lower_bound(open, open + open_count, c);
        std::copy(at + 1, open + open_count, at);
        open_count--;

        double* pivot = B[c];
        char* pivot_flags = F[c];
        PivotSpan span{0, n, c, 0.0};
        // Whether cols lists the columns of the span.
        bool listed = false;
        if (!any_excluded) {
            // Left of c the row holds only the zeros the earlier steps left.
            std::memset(pivot_flags + 1, 0, static_cast<std::size_t>(c - 1));
        }
        if (any_excluded ||
            !PreparePivotRowWide(pivot, pivot_flags, c, n, effective, width, span)) {
            if (any_excluded) {
                for (int j = 1; j < n; j++)
                    if (!excluded[j]) pivot_flags[j] = pivot[j] != 0;
            } else {
                SetFlags(pivot, pivot_flags, c, n);
            }
            PreparePivotRowByFlags(pivot, pivot_flags, excluded.data(), any_excluded, c, n,
                                   effective, cols, span);
            listed = true;
        }
        const int count = span.count;
        const int lo = span.lo;
        const int hi = span.hi;
        const double largest = span.largest;
        // A few columns far apart are done one by one; the rows whose products may not be
        // finite too, by the rule itself. The flags of the open rows are set from their
        // entries at the end.
        const bool by_vector = count > 0 && 3 * count >= hi - lo + 1;
        int vector_rows = 0;
        // No factor is larger than the search's largest: where its products are finite, every
        // row's are, and each row with a factor takes the vector steps.
        if (by_vector && !peak.nan && peak.largest * largest <= DBL_MAX && !rhs_log_) {
            vector_rows = TakeFactorRows(*this, B, open, open_count, c, pivot[0], work_rows.data(),
                                         work_factors.data());
        } else {
            for (int i = 0; i < open_count; i++) {
                double* row = B[open[i]];
                const double f = row[c];
                if (f == 0) continue;
                if (by_vector && std::fabs(f) * largest <= DBL_MAX) {
                    work_rows[vector_rows] = row;
                    work_factors[vector_rows++] = f;
                } else {
                    if (!listed) {
                        int q = 0;
                        for (int j = c + 1; j < n; j++)
                            if (pivot_flags[j]) cols[q++] = j;
                        listed = true;
                    }
                    for (int q = 0; q < count; q++) {
                        const int j = cols[q];
                        row[j] = sub_rule(row[j], pivot[j] * f);
                    }
                }
                row[c] = 0;
                row[0] = sub_rule(row[0], f * pivot[0]);
                if (rhs_log_) rhs_log_->push_back({open[i], c, f});
            }
        }
        if (vector_rows > 0)
            SubtractScaledRows(work_rows.data(), work_factors.data(), vector_rows, effective,
                               run_zero, lo, hi + 1, width);
    }
    for (int i = 0; i < open_count; i++) {
        const double* row = B[open[i]];
        char* flags = F[open[i]];
        for (int j = 1; j < n; j++)
            if (!excluded[j]) flags[j] = row[j] != 0;
    }
}

// gauss_forward_vector in blocks of pivot columns: the rows that still take part take each
// step on the block's own columns at once, as the pivot search needs them, and the steps of the
// whole block on the columns right of it together, each entry in the order one step at a time
// would give it; until then the row keeps its factor of each step in that step's column. A row
// whose product with a step may not be finite first takes the block's steps it was owed and then
// that step by the rule itself. Pivots, results and flags are the ones gauss_forward_vector
// gives, with the rows read from memory once a block instead of once a step.
void CCalc::gauss_forward_blocked(int width) {
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** F = b_flags.data();
    int* cols = work_cols.data();
    int* open = work_free.data();
    int open_count = 0;
    bool any_excluded = false;
    for (int r = 1; r < n; r++) {
        if (excluded[r])
            any_excluded = true;
        else
            open[open_count++] = r;
    }
    // The block's pivot rows as the row steps read them (gauss_forward_vector's `effective`).
    // After them the largest magnitude of each column among the block's pivot rows.
    // Then each open row's entry in the pivot column, in the order of `open`.
    work_block.resize(static_cast<std::size_t>(kBlock + 2) * static_cast<std::size_t>(n));
    double* const largest = work_block.data() + static_cast<std::size_t>(kBlock) * n;
    double* const column = largest + n;
    // Column 0 apart from the rows while they are eliminated: a row step reads no row.
    double* const rhs = work_pivot.data();
    // Each open row, in the order of `open`.
    double** const rows_at = work_rows.data();
    for (int r = 1; r < n; r++)
        rhs[r] = B[r][0];
    // A pivot's swap and the pivot rows' leaving keep it in step with `open`.
    for (int i = 0; i < open_count; i++)
        rows_at[i] = B[open[i]];
    struct BlockStep {
        int col;
        int lo;
        int hi;
        const double* effective;
    };
    std::array<BlockStep, kBlock> steps{};
    int step_count = 0;
    int block_end = 1;
    // Up to four rows and the block's steps they owe: their factors (step by step, row by row)
    // and the pivot rows, on the columns from lo to hi.
    struct Owed {
        std::array<double*, 4> rows;
        int count;
        int taken;
        int lo;
        int hi;
        std::array<double, kBlock * 4> fs;
        std::array<const double*, kBlock> ps;
    };
    // The block's steps that the rows of `group` still owe, from `count` steps; their factors
    // are cleared.
    const auto owed_by = [&](double* const* group, int rows, int count, Owed& owed) {
        owed.count = rows;
        owed.taken = 0;
        owed.lo = n;
        owed.hi = -1;
        for (int r = 0; r < rows; r++)
            owed.rows[r] = group[r];
        for (int k = 0; k < count; k++) {
            const BlockStep& s = steps[k];
            bool any = false;
            for (int r = 0; r < rows; r++) {
                const double f = group[r][s.col];
                owed.fs[owed.taken * rows + r] = f;
                any |= f != 0;
                group[r][s.col] = 0;
            }
            if (!any) continue;
            owed.ps[owed.taken++] = s.effective;
            owed.lo = std::min(owed.lo, s.lo);
            owed.hi = std::max(owed.hi, s.hi);
        }
    };
    // Those steps on the columns from `from` (at least the block's end) to `to`.
    const auto pay = [&](const Owed& owed, int from, int to) {
        from = std::max({from, owed.lo, block_end});
        to = std::min(to, owed.hi + 1);
        if (owed.taken > 0 && from < to)
            UpdateRows(owed.rows.data(), owed.count, owed.fs.data(), owed.ps.data(), owed.taken,
                       run_zero, largest, from, to, width);
    };
    Owed one{};
    const auto catch_up = [&](double* const* group, int rows, int count) {
        owed_by(group, rows, count, one);
        pay(one, 0, n);
    };
    // The groups of rows at a block's end, the first group_count of them in use: kept from
    // block to block, as clearing each anew costs more than its steps at a hundred unknowns.
    std::vector<Owed> groups((static_cast<std::size_t>(open_count) + 3) / 4);
    std::size_t group_count = 0;
    for (int c = 1; c < n; c++) {
        if (c >= block_end) {
            block_end = std::min(n, c + kBlock);
            step_count = 0;
            std::fill(largest + block_end, largest + n, 0.0);
        }
        if (!excluded[c]) {
            // find_pivot's choice, as gauss_forward_vector takes it: the largest magnitude
            // in four chains at once, then the first row that holds it (or the first NaN).
            for (int i = 0; i < open_count; i++)
                column[i] = rows_at[i][c];
            const ColumnPeak peak = FindColumnPeak(column, open_count);
            const double best = peak.largest;
            const int p_at = peak.at;
            const int p = p_at < 0 ? 0 : open[p_at];
            const int nan_row = peak.nan ? p : 0;
            if (p != 0) {
                // The row at c (open, as no pivot took it) moves to p.
                const int c_at =
                    static_cast<int>(std::lower_bound(open, open + open_count, c) - open);
                if (p != c) {
                    std::swap(B[p], B[c]);
                    std::swap(F[p], F[c]);
                    std::swap(rhs[p], rhs[c]);
                    column[p_at] = column[c_at];
                    rows_at[p_at] = B[p];
                }
                if (rhs_log_) rhs_log_->push_back({-c, p, B[c][c]});
                std::copy(open + c_at + 1, open + open_count, open + c_at);
                std::copy(column + c_at + 1, column + open_count, column + c_at);
                std::copy(rows_at + c_at + 1, rows_at + open_count, rows_at + c_at);
                open_count--;

                double* pivot = B[c];
                char* pivot_flags = F[c];
                catch_up(&pivot, 1, step_count);
                pivot[0] = rhs[c];
                double* effective = work_block.data() + static_cast<std::size_t>(step_count) * n;
                PivotSpan span{0, n, c, 0.0};
                // Whether cols lists the columns of the span.
                bool listed = false;
                if (!any_excluded) {
                    std::memset(pivot_flags + 1, 0, static_cast<std::size_t>(c - 1));
                    listed = !PreparePivotRowWide(pivot, pivot_flags, c, n, effective, width, span);
                    if (listed) SetFlags(pivot, pivot_flags, c, n);
                } else {
                    listed = true;
                    for (int j = 1; j < n; j++)
                        if (!excluded[j]) pivot_flags[j] = pivot[j] != 0;
                }
                if (listed) {
                    PreparePivotRowByFlags(pivot, pivot_flags, excluded.data(), any_excluded, c, n,
                                           effective, cols, span);
                }
                rhs[c] = pivot[0];
                const double p0 = pivot[0];
                if (rhs_log_) {
                    for (int i = 0; i < open_count; i++)
                        if (column[i] != 0) rhs_log_->push_back({open[i], c, column[i]});
                }
                // The rows whose products may not be finite take the step by the rule, and
                // keep no factor; the others take it on column 0 and the block's columns here.
                const double a0 = std::fabs(p0);
                // No factor is larger than the pivot search's largest, and rounding keeps the
                // order of magnitudes: where its products are finite, every row's are.
                const bool all_finite =
                    nan_row == 0 && best * span.largest <= DBL_MAX && best * a0 <= DBL_MAX;
                bool any_by_rule = false;
                for (int i = 0; i < open_count && !all_finite; i++) {
                    const double af = std::fabs(column[i]);
                    any_by_rule |=
                        (af != 0) & !(af * span.largest <= DBL_MAX && af * a0 <= DBL_MAX);
                }
                if (any_by_rule) {
                    for (int i = 0; i < open_count; i++) {
                        const double f = column[i];
                        const double af = std::fabs(f);
                        if (af == 0 || (af * span.largest <= DBL_MAX && af * a0 <= DBL_MAX))
                            continue;
                        rhs[open[i]] = sub_rule(rhs[open[i]], f * p0);
                        if (af * span.largest <= DBL_MAX) {
                            // Only column 0's product is not finite: the rest as the others.
                            continue;
                        }
                        if (!listed) {
                            int q = 0;
                            for (int j = c + 1; j < n; j++)
                                if (pivot_flags[j]) cols[q++] = j;
                            listed = true;
                        }
                        double* row = rows_at[i];
                        catch_up(&row, 1, step_count);
                        for (int q = 0; q < span.count; q++) {
                            const int j = cols[q];
                            row[j] = sub_rule(row[j], pivot[j] * f);
                        }
                        row[c] = 0;
                        column[i] = 0;
                    }
                }
                // Column 0 by the rule without its tests where the product is finite (as
                // SubtractScaled, a zero factor leaving the entry as it is).
                if (all_finite) {
                    SubtractScaledAt(rhs, open, column, open_count, p0, run_zero);
                } else {
                    for (int i = 0; i < open_count; i++) {
                        const double f = column[i];
                        if (!(std::fabs(f) * a0 <= DBL_MAX)) continue;
                        double& a = rhs[open[i]];
                        a = SubtractScaled(a, p0, f, run_zero);
                    }
                }
                const int panel_to = std::min(span.hi + 1, block_end);
                if (span.largest <= DBL_MAX && span.lo < panel_to)
                    SubtractScaledRows(rows_at, column, open_count, effective, run_zero, span.lo,
                                       panel_to, width);
                if (span.largest <= DBL_MAX) {
                    for (int j = block_end; j < n; j++)
                        largest[j] = std::max(largest[j], std::fabs(effective[j]));
                }
                steps[step_count++] = {c, span.lo, span.hi, effective};
            }
        }
        if (c + 1 == block_end && step_count > 0) {
            // The block's steps right of it, four rows at a time, a stretch of columns at a time
            // so that the block's pivot rows over it stay in the first-level cache.
            double* group[4];
            int rows = 0;
            group_count = 0;
            for (int i = 0; i < open_count; i++) {
                double* row = B[open[i]];
                bool owes = false;
                for (int k = 0; k < step_count; k++)
                    owes |= row[steps[k].col] != 0;
                if (!owes) continue;
                group[rows++] = row;
                if (rows == 4) {
                    owed_by(group, rows, step_count, groups[group_count++]);
                    rows = 0;
                }
            }
            if (rows > 0) owed_by(group, rows, step_count, groups[group_count++]);
            for (int from = block_end; from < n; from += kStretch)
                for (std::size_t g = 0; g < group_count; g++)
                    pay(groups[g], from, std::min(n, from + kStretch));
        }
    }
    for (int i = 0; i < open_count; i++) {
        const double* row = B[open[i]];
        char* flags = F[open[i]];
        for (int j = 1; j < n; j++)
            if (!excluded[j]) flags[j] = row[j] != 0;
    }
    for (int r = 1; r < n; r++)
        B[r][0] = rhs[r];
}

void CCalc::gauss_complex(double* re, double* im) {
    const int n = unknown_count;
    double** B = b_matrix.data();
    double** C = c_matrix.data();
    char** BF = b_flags.data();
    char** CF = c_flags.data();
    int* cols = work_cols.data();

    for (int i = 1; i < n; i++) {
        B[i][0] = re[i];
        C[i][0] = im[i];
    }

    for (int c = 1; c < n; c++) {
        int p = 0;
        double best = 0;
        for (int r = 1; r < n; r++) {
            if (!BF[r][c] && !CF[r][c]) continue;
            if (r < c && (BF[r][r] || CF[r][r])) continue;
            const double m = B[r][c] * B[r][c] + C[r][c] * C[r][c];
            // As in find_pivot: a NaN is taken at once so that the solution shows it.
            if (std::isnan(m)) {
                p = r;
                break;
            }
            if (m > best) {
                best = m;
                p = r;
            }
        }
        if (p == 0) continue;
        if (p != c) {
            std::swap(B[p], B[c]);
            std::swap(C[p], C[c]);
            std::swap(BF[p], BF[c]);
            std::swap(CF[p], CF[c]);
        }
        double* pr = B[c];
        double* pi = C[c];
        char* pbf = BF[c];
        char* pcf = CF[c];
        int count = 0;
        for (int j = c + 1; j < n; j++)
            if (pbf[j] || pcf[j]) cols[count++] = j;

        const double zr = pr[c];
        const double zi = pi[c];
        if (zi != 0) {
            const double mag = zr * zr + zi * zi;
            const double qr = zr / mag;
            const double qi = -zi / mag;
            auto scale = [&](double& a, double& b) {
                const double ra = a * qr - b * qi;
                const double rb = a * qi + b * qr;
                a = ra;
                b = rb;
            };
            for (int q = 0; q < count; q++) {
                const int j = cols[q];
                scale(pr[j], pi[j]);
                pbf[j] = pr[j] != 0;
                pcf[j] = pi[j] != 0;
            }
            scale(pr[0], pi[0]);
        } else if (zr != 1) {
            for (int q = 0; q < count; q++) {
                const int j = cols[q];
                pr[j] /= zr;
                pi[j] /= zr;
            }
            pr[0] /= zr;
            pi[0] /= zr;
        }
        pr[c] = 1;
        pi[c] = 0;
        pbf[c] = 1;
        pcf[c] = 0;

        for (int r = 1; r < n; r++) {
            if (r == c || (!BF[r][c] && !CF[r][c])) continue;
            if (r < c && (B[r][r] != 0 || C[r][r] != 0)) continue;
            double* rr = B[r];
            double* ri = C[r];
            char* rbf = BF[r];
            char* rcf = CF[r];
            const double fr = rr[c];
            const double fi = ri[c];
            for (int q = 0; q < count; q++) {
                const int j = cols[q];
                const double mr = fr * pr[j] - fi * pi[j];
                const double mi = fr * pi[j] + fi * pr[j];
                const double a = sub_rule(rbf[j] ? rr[j] : 0.0, mr);
                const double b = sub_rule(rcf[j] ? ri[j] : 0.0, mi);
                rr[j] = a;
                ri[j] = b;
                rbf[j] = a != 0;
                rcf[j] = b != 0;
            }
            rr[c] = 0;
            ri[c] = 0;
            rbf[c] = 0;
            rcf[c] = 0;
            const double r0 = sub_rule(rr[0], fr * pr[0] - fi * pi[0]);
            const double i0 = sub_rule(ri[0], fr * pi[0] + fi * pr[0]);
            rr[0] = r0;
            ri[0] = i0;
        }
    }

    for (int i = 0; i < n; i++) {
        re[i] = 0;
        im[i] = 0;
    }
    for (int i = n - 1; i >= 1; i--) {
        if (!BF[i][i] && !CF[i][i]) {
            singular[i] = 1;
            continue;
        }
        const double dr = B[i][0];
        const double di = C[i][0];
        re[i] = -dr;
        im[i] = -di;
        for (int r = i - 1; r >= 1; r--) {
            if (!BF[r][i] && !CF[r][i]) continue;
            const double ar = B[r][i];
            const double ai = C[r][i];
            const double mr = ar * dr - ai * di;
            const double mi = ar * di + ai * dr;
            B[r][0] = sub_rule(B[r][0], mr);
            C[r][0] = sub_rule(C[r][0], mi);
        }
    }
}
