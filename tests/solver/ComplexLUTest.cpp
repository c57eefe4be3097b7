// The complex sparse factors over a sweep: the points after the first refactor in the first
// point's pivot order and solve as a dense elimination does, across the blocks of a matrix
// that is block triangular, and a point whose values make a kept pivot zero is factored afresh.

#include "solver/ComplexLU.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace complex_lu_test {
namespace {

using Complex = std::complex<double>;

// A dense matrix, a(i, j) at i * n + j; zero where there is no entry.
struct SDense {
    int n = 0;
    std::vector<Complex> a;
    std::vector<char> entry;
    Complex& At(int i, int j) { return a[std::size_t(i) * n + j]; }
};

// The same sequence on every platform.
class CSequence {
public:
    explicit CSequence(std::uint32_t seed) : state_(seed) {}
    double Value() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>((state_ >> 8) % 2000 + 1) / 1000.0 - 1.0005;
    }

private:
    std::uint32_t state_;
};

// Hands the matrix to the factors by columns, every entry of the pattern (zero or not).
void Give(CComplexLU& lu, const SDense& m) {
    lu.Clear(m.n);
    for (int j = 0; j < m.n; j++) {
        for (int i = 0; i < m.n; i++)
            if (m.entry[std::size_t(i) * m.n + j])
                lu.Add(i, m.a[std::size_t(i) * m.n + j].real(),
                       m.a[std::size_t(i) * m.n + j].imag());
        lu.EndColumn();
    }
}

// A^T x = b by Gaussian elimination with partial pivoting.
std::vector<Complex> DenseTransposedSolve(const SDense& m, std::vector<Complex> b) {
    const int n = m.n;
    std::vector<Complex> t(std::size_t(n) * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            t[std::size_t(i) * n + j] = m.a[std::size_t(j) * n + i];
    for (int k = 0; k < n; k++) {
        int pivot = k;
        for (int i = k + 1; i < n; i++)
            if (std::abs(t[std::size_t(i) * n + k]) > std::abs(t[std::size_t(pivot) * n + k]))
                pivot = i;
        for (int j = 0; j < n; j++)
            std::swap(t[std::size_t(k) * n + j], t[std::size_t(pivot) * n + j]);
        std::swap(b[k], b[pivot]);
        for (int i = k + 1; i < n; i++) {
            const Complex f = t[std::size_t(i) * n + k] / t[std::size_t(k) * n + k];
            for (int j = k; j < n; j++)
                t[std::size_t(i) * n + j] -= f * t[std::size_t(k) * n + j];
            b[i] -= f * b[k];
        }
    }
    for (int k = n - 1; k >= 0; k--) {
        for (int j = k + 1; j < n; j++)
            b[k] -= t[std::size_t(k) * n + j] * b[j];
        b[k] /= t[std::size_t(k) * n + k];
    }
    return b;
}

// Three diagonal blocks (a chain of 6, a pair, a chain of 5) with entries above them, so that
// the matrix is block upper triangular and not one block; values from the sequence, the
// diagonal strong.
SDense Blocks(CSequence& seq) {
    SDense m;
    m.n = 13;
    m.a.assign(std::size_t(m.n) * m.n, 0.0);
    m.entry.assign(m.a.size(), 0);
    const auto set = [&](int i, int j, Complex v) {
        m.At(i, j) = v;
        m.entry[std::size_t(i) * m.n + j] = 1;
    };
    const int starts[] = {0, 6, 8, 13};
    for (int b = 0; b < 3; b++)
        for (int k = starts[b]; k < starts[b + 1]; k++) {
            set(k, k, Complex(3 + seq.Value(), seq.Value()));
            if (k + 1 < starts[b + 1]) {
                set(k, k + 1, Complex(seq.Value(), seq.Value()));
                set(k + 1, k, Complex(seq.Value(), seq.Value()));
            }
        }
    set(1, 7, Complex(seq.Value(), seq.Value()));
    set(4, 10, Complex(seq.Value(), seq.Value()));
    set(6, 12, Complex(seq.Value(), seq.Value()));
    return m;
}

// New values over the same pattern.
void Redraw(SDense& m, CSequence& seq) {
    for (int i = 0; i < m.n; i++)
        for (int j = 0; j < m.n; j++)
            if (m.entry[std::size_t(i) * m.n + j])
                m.At(i, j) = Complex((i == j ? 3 : 0) + seq.Value(), seq.Value());
}

void ExpectSolves(CComplexLU& lu, const SDense& m, CSequence& seq) {
    std::vector<Complex> b(std::size_t(m.n));
    std::vector<double> pairs(2 * std::size_t(m.n));
    for (int i = 0; i < m.n; i++) {
        b[i] = Complex(seq.Value(), seq.Value());
        pairs[2 * i] = b[i].real();
        pairs[2 * i + 1] = b[i].imag();
    }
    const std::vector<Complex> expected = DenseTransposedSolve(m, b);
    lu.SolveTransposed(pairs.data(), 1e-12);
    for (int i = 0; i < m.n; i++) {
        EXPECT_NEAR(pairs[2 * i], expected[i].real(), 1e-12) << "unknown " << i;
        EXPECT_NEAR(pairs[2 * i + 1], expected[i].imag(), 1e-12) << "unknown " << i;
    }
}

TEST(ComplexLU, PointsAfterTheFirstRefactorInItsOrderAndSolveAsTheDenseElimination) {
    CSequence seq(7);
    SDense m = Blocks(seq);
    CComplexLU lu;
    Give(lu, m);
    ASSERT_TRUE(lu.Factor(1e-9));
    ExpectSolves(lu, m, seq);
    for (int point = 0; point < 5; point++) {
        Redraw(m, seq);
        Give(lu, m);
        ASSERT_TRUE(lu.Factor(1e-9)) << "point " << point;
        ExpectSolves(lu, m, seq);
    }
    EXPECT_EQ(lu.Analyses(), 1);
    EXPECT_EQ(lu.Refactors(), 5);
}

TEST(ComplexLU, APointThatZeroesAKeptPivotIsFactoredAfresh) {
    CSequence seq(11);
    SDense m = Blocks(seq);
    CComplexLU lu;
    Give(lu, m);
    ASSERT_TRUE(lu.Factor(1e-9));
    // The first diagonal entry of the chain, the first pivot there, zero: the chain still
    // solves with a row exchange.
    m.At(0, 0) = 0;
    Give(lu, m);
    ASSERT_TRUE(lu.Factor(1e-9));
    EXPECT_EQ(lu.Refactors(), 0);
    ExpectSolves(lu, m, seq);
    // The next point refactors in the new order.
    Redraw(m, seq);
    m.At(0, 0) = 0;
    Give(lu, m);
    ASSERT_TRUE(lu.Factor(1e-9));
    EXPECT_EQ(lu.Refactors(), 1);
    ExpectSolves(lu, m, seq);
}

TEST(ComplexLU, ASingularPointIsNotFactored) {
    CSequence seq(5);
    SDense m = Blocks(seq);
    CComplexLU lu;
    Give(lu, m);
    ASSERT_TRUE(lu.Factor(1e-9));
    // The pair's block made singular: its two rows equal.
    m.At(6, 6) = m.At(7, 6);
    m.At(6, 7) = m.At(7, 7);
    Give(lu, m);
    EXPECT_FALSE(lu.Factor(1e-9));
}

// The solution's bits of one matrix factored alone after the first, and the same right-hand side.
std::vector<double> AloneAfter(const SDense& first, const SDense& m, const std::vector<double>& b,
                               bool& factored) {
    CComplexLU lu;
    Give(lu, first);
    factored = lu.Factor(1e-9);
    Give(lu, m);
    factored = factored && lu.Factor(1e-9);
    std::vector<double> x = b;
    lu.SolveTransposed(x.data(), 1e-12);
    return x;
}

// Four matrices of the first one's pattern in the lanes, the third with the first pivot of its
// chain zero: the first two are factored and solve as each alone to the bit; from the third on
// they are left to be factored alone. Fewer matrices than lanes take the first lanes.
TEST(ComplexLU, LanesFactorAndSolveAsEachMatrixAloneUpToOneWhosePivotsFail) {
    if (!CComplexLU::LanesAvailable()) GTEST_SKIP() << "the processor runs no lanes";
    constexpr int K = CComplexLU::kLanes;
    for (const int count : {K, K - 1}) {
        CSequence seq(21);
        const SDense first = Blocks(seq);
        std::vector<SDense> points(std::size_t(K), first);
        for (SDense& m : points)
            Redraw(m, seq);
        points[2].At(0, 0) = 0;
        CComplexLU lu;
        Give(lu, first);
        ASSERT_TRUE(lu.Factor(1e-9));
        Give(lu, first);
        ASSERT_TRUE(lu.HasLanes());
        // Lane m's values of entry e, in the order the columns give them.
        double* const values = lu.LaneValues();
        std::vector<double> b(2 * std::size_t(first.n));
        std::vector<double> lanes(2 * std::size_t(K) * std::size_t(first.n));
        for (int i = 0; i < first.n; i++) {
            b[2 * std::size_t(i)] = seq.Value();
            b[2 * std::size_t(i) + 1] = seq.Value();
        }
        for (int m = 0; m < count; m++) {
            std::size_t e = 0;
            for (int j = 0; j < first.n; j++)
                for (int i = 0; i < first.n; i++)
                    if (first.entry[std::size_t(i) * first.n + j]) {
                        const Complex v = points[std::size_t(m)].At(i, j);
                        values[2 * K * e + std::size_t(m)] = v.real();
                        values[(2 * e + 1) * K + std::size_t(m)] = v.imag();
                        e++;
                    }
            for (int i = 0; i < first.n; i++) {
                lanes[2 * K * std::size_t(i) + std::size_t(m)] = b[2 * std::size_t(i)];
                lanes[(2 * std::size_t(i) + 1) * K + std::size_t(m)] = b[2 * std::size_t(i) + 1];
            }
        }
        const long long refactors = lu.Refactors();
        ASSERT_EQ(lu.FactorLanes(count, 1e-9), 2) << count;
        EXPECT_EQ(lu.Refactors(), refactors + 2);
        lu.SolveLanesTransposed(lanes.data(), 1e-12);
        for (int m = 0; m < 2; m++) {
            bool factored = false;
            const std::vector<double> x = AloneAfter(first, points[std::size_t(m)], b, factored);
            ASSERT_TRUE(factored);
            for (int i = 0; i < first.n; i++) {
                EXPECT_EQ(lanes[2 * K * std::size_t(i) + std::size_t(m)], x[2 * std::size_t(i)])
                    << "lane " << m << ", unknown " << i;
                EXPECT_EQ(lanes[(2 * std::size_t(i) + 1) * K + std::size_t(m)],
                          x[2 * std::size_t(i) + 1])
                    << "lane " << m << ", unknown " << i;
            }
            // And the dense elimination's answer.
            std::vector<Complex> rhs(std::size_t(first.n));
            for (int i = 0; i < first.n; i++)
                rhs[std::size_t(i)] = Complex(b[2 * std::size_t(i)], b[2 * std::size_t(i) + 1]);
            const std::vector<Complex> expected = DenseTransposedSolve(points[std::size_t(m)], rhs);
            for (int i = 0; i < first.n; i++)
                EXPECT_NEAR(x[2 * std::size_t(i)], expected[std::size_t(i)].real(), 1e-12);
        }
        // The third alone is factored afresh, not in the kept order.
        Give(lu, points[2]);
        ASSERT_TRUE(lu.Factor(1e-9));
        EXPECT_EQ(lu.Refactors(), refactors + 2);
    }
}

} // namespace
} // namespace complex_lu_test
