// The factors held in plain arrays against KLU's own: taken over from its factorisation,
// refactored and solved with, they give its pivot ratio and its pivot growth to the bit and its
// solutions to rounding; and they solve a system of known solution.

#include "solver/LUFactors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <suitesparse/klu.h>
#include <vector>

namespace lu_factors_test {
namespace {

// A matrix by columns, rows in order in each column.
struct SMatrix {
    int n = 0;
    std::vector<int> p{0};
    std::vector<int> i;
    std::vector<double> x;
};

// The same sequence on every platform.
class CSequence {
public:
    explicit CSequence(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // A value of a few significant bits in [-range, range], never zero.
    double Value(double range) {
        const double v = static_cast<double>(Next() % 2000 + 1) / 1000.0 - 1.0005;
        return v * range;
    }

private:
    std::uint32_t state_;
};

struct SShape {
    const char* name;
    int n;
    int per_column;  // off-diagonal entries a column at most
    double diagonal; // the diagonal's range (small: rows are exchanged)
    double big;      // a few entries of this range (large: pivots grow)
    int identities;  // columns that are identity columns
    bool strong;     // an entry of 2 to 4 in magnitude below each diagonal (it pivots)
};

void PrintTo(const SShape& s, std::ostream* os) {
    *os << s.name;
}

// A pattern of the shape; values drawn anew from the sequence for each matrix of it.
SMatrix Pattern(const SShape& s, CSequence& seq) {
    SMatrix a;
    a.n = s.n;
    for (int c = 0; c < s.n; c++) {
        std::vector<char> row(s.n, 0);
        row[c] = 1;
        if (s.strong && c >= s.identities) row[std::max(s.identities, (c + 1) % s.n)] = 1;
        if (c >= s.identities)
            for (int k = 0; k < s.per_column; k++) {
                const int r = static_cast<int>(seq.Next() % s.n);
                if (r >= s.identities) row[r] = 1;
            }
        for (int r = 0; r < s.n; r++)
            if (row[r]) a.i.push_back(r);
        a.p.push_back(static_cast<int>(a.i.size()));
    }
    a.x.assign(a.i.size(), 0.0);
    return a;
}

void Fill(const SShape& s, CSequence& seq, SMatrix& a) {
    for (int c = 0; c < a.n; c++)
        for (int e = a.p[c]; e < a.p[c + 1]; e++) {
            const int r = a.i[e];
            if (c < s.identities)
                a.x[e] = 1;
            else if (s.strong && r == std::max(s.identities, (c + 1) % a.n) && r != c)
                a.x[e] = (seq.Next() % 2 ? 3 : -3) + seq.Value(1.0);
            else if (r == c)
                a.x[e] = seq.Value(s.diagonal);
            else
                a.x[e] = seq.Value(seq.Next() % 8 == 0 ? s.big : 1.0);
        }
}

// Every entry but the identities' changed by up to a share of it, as from one step to the next.
void Perturb(const SShape& s, CSequence& seq, const SMatrix& from, double share, SMatrix& a) {
    for (int c = s.identities; c < a.n; c++)
        for (int e = a.p[c]; e < a.p[c + 1]; e++)
            a.x[e] = from.x[e] * (1 + share * seq.Value(1.0));
}

// A x for a known x of small integers: exact.
std::vector<double> Known(int n) {
    std::vector<double> x(n);
    for (int k = 0; k < n; k++)
        x[k] = k % 3 - 1 + k % 5;
    return x;
}

std::vector<double> Times(const SMatrix& a, const std::vector<double>& x, bool transposed) {
    std::vector<double> b(a.n, 0.0);
    for (int c = 0; c < a.n; c++)
        for (int e = a.p[c]; e < a.p[c + 1]; e++) {
            if (transposed)
                b[c] += a.x[e] * x[a.i[e]];
            else
                b[a.i[e]] += a.x[e] * x[c];
        }
    return b;
}

// Within a few roundings of KLU's own, as the pivot ratio bounds them: the solves multiply by
// the pivots' reciprocals where KLU divides by the pivots.
void ExpectNearKlu(const std::vector<double>& own, const std::vector<double>& klu, double rcond) {
    ASSERT_EQ(own.size(), klu.size());
    double largest = 0;
    for (const double v : klu)
        largest = std::max(largest, std::fabs(v));
    for (std::size_t k = 0; k < own.size(); k++)
        EXPECT_NEAR(own[k], klu[k], 1e-14 / rcond * largest) << "x" << k;
}

class CKlu {
public:
    explicit CKlu(SMatrix& a) : a_(a) {
        klu_defaults(&common_);
        // One block, as the switching circuits' analysis makes it.
        common_.btf = 0;
        symbolic_ = klu_analyze(a.n, a.p.data(), a.i.data(), &common_);
    }
    ~CKlu() {
        if (numeric_) klu_free_numeric(&numeric_, &common_);
        if (symbolic_) klu_free_symbolic(&symbolic_, &common_);
    }
    CKlu(const CKlu&) = delete;
    CKlu& operator=(const CKlu&) = delete;
    bool Factor() {
        if (numeric_) klu_free_numeric(&numeric_, &common_);
        numeric_ = klu_factor(a_.p.data(), a_.i.data(), a_.x.data(), symbolic_, &common_);
        return numeric_ && common_.status == KLU_OK;
    }
    bool Refactor() {
        return klu_refactor(a_.p.data(), a_.i.data(), a_.x.data(), symbolic_, numeric_, &common_) &&
               common_.status == KLU_OK;
    }
    double Rcond() {
        klu_rcond(symbolic_, numeric_, &common_);
        return common_.rcond;
    }
    double Rgrowth() {
        klu_rgrowth(a_.p.data(), a_.i.data(), a_.x.data(), symbolic_, numeric_, &common_);
        return common_.rgrowth;
    }
    std::vector<double> Solve(std::vector<double> b, bool transposed) {
        if (transposed)
            klu_tsolve(symbolic_, numeric_, a_.n, 1, b.data(), &common_);
        else
            klu_solve(symbolic_, numeric_, a_.n, 1, b.data(), &common_);
        return b;
    }
    int Blocks() const { return symbolic_ ? symbolic_->nblocks : 0; }
    // The search's preferred rows and its tolerance.
    const int* Diagonal() const { return symbolic_->P; }
    double Tol() const { return common_.tol; }
    bool Take(CLUFactors& f, bool searched = false) {
        const int n = a_.n;
        std::vector<int> lp(n + 1), li(numeric_->lnz), up(n + 1), ui(numeric_->unz), p(n), q(n);
        std::vector<double> lx(numeric_->lnz), ux(numeric_->unz), rs(n);
        return klu_extract(numeric_, symbolic_, lp.data(), li.data(), lx.data(), up.data(),
                           ui.data(), ux.data(), nullptr, nullptr, nullptr, p.data(), q.data(),
                           rs.data(), nullptr, &common_) &&
               f.Take(n, a_.p.data(), a_.i.data(), a_.x.data(), lp.data(), li.data(), lx.data(),
                      up.data(), ui.data(), ux.data(), p.data(), q.data(), rs.data(),
                      searched ? Diagonal() : nullptr, common_.tol);
    }

private:
    SMatrix& a_;
    klu_common common_;
    klu_symbolic* symbolic_ = nullptr;
    klu_numeric* numeric_ = nullptr;
};

// Both solves of the known solution, KLU's to rounding and the known values to rounding (as
// the pivot ratio bounds them).
void ExpectSolvesAsKlu(CLUFactors& f, CKlu& klu, const SMatrix& a) {
    const std::vector<double> known = Known(a.n);
    for (const bool transposed : {false, true}) {
        SCOPED_TRACE(transposed ? "transposed" : "plain");
        const std::vector<double> b = Times(a, known, transposed);
        std::vector<double> own = b;
        if (transposed)
            f.SolveTransposed(own.data());
        else
            f.Solve(own.data());
        ExpectNearKlu(own, klu.Solve(b, transposed), f.Rcond());
        for (int k = 0; k < a.n; k++)
            EXPECT_NEAR(own[k], known[k], 1e-13 / f.Rcond() * (1 + std::fabs(known[k])))
                << "x" << k;
    }
}

class LUFactorsShape : public testing::TestWithParam<SShape> {};

// Taken from a factorisation, then refactored for other matrices of the pattern.
TEST_P(LUFactorsShape, FactorsRefactorsAndSolvesAsKlu) {
    const SShape& s = GetParam();
    CSequence seq(12345u + static_cast<std::uint32_t>(s.n));
    SMatrix a = Pattern(s, seq);
    Fill(s, seq, a);
    CKlu klu(a);
    ASSERT_EQ(klu.Blocks(), 1);
    ASSERT_TRUE(klu.Factor());
    CLUFactors f;
    ASSERT_TRUE(klu.Take(f));
    EXPECT_EQ(f.Size(), a.n);
    EXPECT_EQ(f.Rcond(), klu.Rcond());
    EXPECT_EQ(f.Rgrowth(), klu.Rgrowth());
    ExpectSolvesAsKlu(f, klu, a);
    const SMatrix first = a;
    int refactored = 0;
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Perturb(s, seq, first, 0.1 * round, a);
        const bool ok = klu.Refactor();
        ASSERT_EQ(f.Refactor(a.x.data()), ok);
        if (!ok) continue;
        refactored++;
        EXPECT_EQ(f.Rcond(), klu.Rcond());
        EXPECT_EQ(f.Rgrowth(), klu.Rgrowth());
        ExpectSolvesAsKlu(f, klu, a);
    }
    EXPECT_EQ(refactored, 6);
}

// The same solves, to the bit: the same factors.
void ExpectSameSolves(CLUFactors& f, CLUFactors& g, int n) {
    const std::vector<double> known = Known(n);
    for (const bool transposed : {false, true}) {
        std::vector<double> a = known;
        std::vector<double> b = known;
        if (transposed) {
            f.SolveTransposed(a.data());
            g.SolveTransposed(b.data());
        } else {
            f.Solve(a.data());
            g.Solve(b.data());
        }
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0)
            << (transposed ? "transposed" : "plain");
    }
    EXPECT_EQ(f.Rcond(), g.Rcond());
    EXPECT_EQ(f.Rgrowth(), g.Rgrowth());
}

// Refactored in the pivot order of a first matrix's search, as the search: where the search
// itself chooses that order for the matrix, the factors it makes, to the bit; where it
// chooses another order, refused.
TEST_P(LUFactorsShape, RefactorsAsThePivotSearch) {
    const SShape& s = GetParam();
    CSequence seq(777u + static_cast<std::uint32_t>(s.n));
    SMatrix a = Pattern(s, seq);
    Fill(s, seq, a);
    CKlu klu(a);
    ASSERT_TRUE(klu.Factor());
    CLUFactors first;
    ASSERT_TRUE(klu.Take(first, true));
    const auto pivots = first.Pivots();
    ASSERT_TRUE(pivots && pivots->searched);
    const SMatrix start = a;
    int same = 0;
    int other = 0;
    for (int round = 0; round < 24; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Perturb(s, seq, start, 0.05 * (round % 12), a);
        if (round >= 12)
            for (double& v : a.x)
                if (seq.Next() % 16 == 0) v *= 50;
        ASSERT_TRUE(klu.Factor());
        CLUFactors searched;
        ASSERT_TRUE(klu.Take(searched, true));
        CLUFactors f;
        const bool as_search = f.RefactorAsSearch(pivots, a.x.data(), klu.Diagonal(), klu.Tol());
        if (!searched.SamePivots(first)) {
            other++;
            EXPECT_FALSE(as_search);
            continue;
        }
        same++;
        EXPECT_TRUE(as_search);
        if (as_search) ExpectSameSolves(f, searched, a.n);
    }
    EXPECT_GT(same, 0);
    // Rows are exchanged in other orders once the values move enough.
    if (std::string(s.name) == "RowsExchanged" || std::string(s.name) == "PivotsGrow") {
        EXPECT_GT(other, 0);
    }
}

// Matrices that differ from the last one refactored in a few entries, as a switching device
// changes them: an entry of one column, a row's largest entry (which rescales its row), an
// entry that makes a pivot zero (refused) and the matrix after it. Refactored one after the
// other, the factors are those of a refactorisation from the factors first taken, to the bit,
// and are refused alike; copied or traded factors refactor alike too.
TEST_P(LUFactorsShape, RefactorsAFewChangedEntriesAsTheWholeMatrix) {
    const SShape& s = GetParam();
    CSequence seq(4242u + static_cast<std::uint32_t>(s.n));
    SMatrix a = Pattern(s, seq);
    Fill(s, seq, a);
    CKlu klu(a);
    ASSERT_TRUE(klu.Factor());
    CLUFactors taken;
    ASSERT_TRUE(klu.Take(taken));
    CLUFactors f = taken;
    ASSERT_TRUE(f.Refactor(a.x.data()));
    std::shared_ptr<CLUFactors::SNumeric> other;
    const std::vector<double> start = a.x;
    int refused = 0;
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int c = s.identities + static_cast<int>(seq.Next() % (a.n - s.identities));
        const int e = a.p[c] + static_cast<int>(seq.Next() % (a.p[c + 1] - a.p[c]));
        const std::vector<double> before = a.x;
        switch (round % 5) {
        case 0:
        case 1:
            a.x[e] *= 1 + 0.1 * seq.Value(1.0);
            break;
        case 2:
            // Larger than every other entry of its row.
            a.x[e] = 100 + seq.Value(1.0);
            break;
        case 3:
            a.x[e] = 0;
            break;
        default:
            a.x[e] *= 0.5;
            a.x[a.p[c]] *= 0.75;
            break;
        }
        CLUFactors whole = taken;
        const bool ok = whole.Refactor(a.x.data());
        if (round == 17) {
            // Factors traded in are those of another matrix (the first).
            CLUFactors first = taken;
            ASSERT_TRUE(first.Refactor(start.data()));
            first.Trade(other);
            f.Trade(other);
        }
        if (round == 23) {
            // A copy refactors as the original.
            CLUFactors copy = f;
            f = copy;
        }
        // Traded away for the factors of another matrix (the first) just before the
        // refactorisation, the columns not redone come from those traded away.
        std::shared_ptr<CLUFactors::SNumeric> aside;
        if (round % 3 == 1) {
            CLUFactors first = taken;
            ASSERT_TRUE(first.Refactor(start.data()));
            first.Trade(aside);
            f.TradeBeforeRefactor(aside);
        }
        ASSERT_EQ(f.Refactor(a.x.data()), ok);
        if (!ok) {
            refused++;
            a.x = before;
            ASSERT_TRUE(f.Refactor(a.x.data()));
            continue;
        }
        ExpectSameSolves(f, whole, a.n);
    }
    EXPECT_LT(refused, 40);
}

// Copies of factors, and factors traded away, keep solving as the matrix they were made of
// while the factors they came from are refactored for other matrices, in full, in part, as
// the search and after trades: a copy shares the factors' values until it or its original
// makes them anew.
TEST_P(LUFactorsShape, CopiesKeepTheirFactorsWhileTheOriginalIsRefactored) {
    const SShape& s = GetParam();
    CSequence seq(9191u + static_cast<std::uint32_t>(s.n));
    SMatrix a = Pattern(s, seq);
    Fill(s, seq, a);
    CKlu klu(a);
    ASSERT_TRUE(klu.Factor());
    CLUFactors taken;
    ASSERT_TRUE(klu.Take(taken));
    const std::vector<double> first = a.x;
    // Independent factors of the first matrix, never shared, to compare with.
    CLUFactors reference;
    ASSERT_TRUE(klu.Take(reference));
    ASSERT_TRUE(reference.Refactor(first.data()));
    CLUFactors f = taken;
    ASSERT_TRUE(f.Refactor(first.data()));
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        CLUFactors copy = f;
        std::shared_ptr<CLUFactors::SNumeric> aside;
        CLUFactors traded = f;
        traded.Trade(aside);
        const int c = s.identities + static_cast<int>(seq.Next() % (a.n - s.identities));
        const int e = a.p[c] + static_cast<int>(seq.Next() % (a.p[c + 1] - a.p[c]));
        SMatrix other = a;
        other.x[e] *= 1 + 0.1 * seq.Value(1.0);
        switch (round % 3) {
        case 0:
            // In part: the factors are of the scaled values held.
            ASSERT_TRUE(f.Refactor(other.x.data()));
            break;
        case 1: {
            // In part, the columns not redone taken from those traded away.
            std::shared_ptr<CLUFactors::SNumeric> before;
            CLUFactors source = f;
            source.Trade(before);
            f.TradeBeforeRefactor(before);
            ASSERT_TRUE(f.Refactor(other.x.data()));
            f.ForgetSource();
            break;
        }
        default: {
            // Afresh, after a copy.
            CLUFactors fresh = f;
            f = fresh;
            ASSERT_TRUE(f.Refactor(other.x.data()));
            break;
        }
        }
        ExpectSameSolves(copy, reference, a.n);
        CLUFactors back = taken;
        back.Trade(aside);
        ExpectSameSolves(back, reference, a.n);
        // And the original, made again of the first matrix, solves as it did.
        ASSERT_TRUE(f.Refactor(first.data()));
        ExpectSameSolves(f, reference, a.n);
    }
}

// Entries of 1 and 2 with a tiny diagonal, as the currents of ideal switches make them: the
// search takes the largest candidate of nearly every column, among others as large, in an order
// of its own. The choices noted from its factors serve the matrices of the same candidates as
// large; a matrix the search pivots otherwise is refused, and the matrix itself, its tiny
// diagonals changed, refactors as the search.
TEST(LUFactors, EqualCandidatesTakeTheSearchsChoice) {
    CSequence seq(4242u);
    const SShape shape{"Ties", 30, 3, 1.0, 1.0, 0, false};
    SMatrix a = Pattern(shape, seq);
    const auto draw = [&seq](SMatrix& m, double diagonal) {
        for (int c = 0; c < m.n; c++)
            for (int e = m.p[c]; e < m.p[c + 1]; e++) {
                const double sign = seq.Next() % 2 ? 1.0 : -1.0;
                const double size = seq.Next() % 4 == 0 ? 2.0 : 1.0;
                m.x[e] = m.i[e] == c ? diagonal : sign * size;
            }
    };
    draw(a, 1e-6);
    CKlu klu(a);
    ASSERT_TRUE(klu.Factor());
    CLUFactors first;
    ASSERT_TRUE(klu.Take(first, true));
    const auto pivots = first.Pivots();
    ASSERT_TRUE(pivots && pivots->searched);
    const SMatrix start = a;
    int same = 0;
    int other = 0;
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        a = start;
        if (round < 10) {
            for (int c = 0; c < a.n; c++)
                for (int e = a.p[c]; e < a.p[c + 1]; e++)
                    if (a.i[e] == c) a.x[e] = 1e-6 * (1 + 0.01 * round);
        } else {
            draw(a, 1e-6);
        }
        ASSERT_TRUE(klu.Factor());
        CLUFactors searched;
        ASSERT_TRUE(klu.Take(searched, true));
        CLUFactors f;
        const bool as_search = f.RefactorAsSearch(pivots, a.x.data(), klu.Diagonal(), klu.Tol());
        if (round < 10) {
            EXPECT_TRUE(as_search);
        }
        if (!searched.SamePivots(first)) {
            other++;
            EXPECT_FALSE(as_search);
        } else if (as_search) {
            same++;
            ExpectSameSolves(f, searched, a.n);
        }
    }
    EXPECT_GE(same, 10);
    EXPECT_GT(other, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LUFactorsShape,
                         testing::Values(SShape{"DiagonalPivots", 40, 3, 8.0, 1.0, 0, false},
                                         SShape{"RowsExchanged", 40, 2, 1e-3, 1.0, 0, true},
                                         SShape{"PivotsGrow", 30, 3, 2e-2, 1.0, 0, false},
                                         SShape{"IdentityColumns", 40, 3, 4.0, 1.0, 12, false},
                                         SShape{"Dense", 12, 12, 0.5, 4.0, 0, false}),
                         [](const testing::TestParamInfo<SShape>& info) {
                             return std::string(info.param.name);
                         });

// A matrix the pivot order cannot factor, one with a row of zeros and one with an entry
// that is not finite are refused; the factors serve again once refactored.
TEST(LUFactors, RefusesWhatItCannotFactor) {
    // 2 1 0 / 1 3 1 / 0 1 4, by columns.
    SMatrix a;
    a.n = 3;
    a.p = {0, 2, 5, 7};
    a.i = {0, 1, 0, 1, 2, 1, 2};
    a.x = {2, 1, 1, 3, 1, 1, 4};
    CKlu klu(a);
    ASSERT_TRUE(klu.Factor());
    CLUFactors f;
    ASSERT_TRUE(klu.Take(f));
    const std::vector<double> sound = a.x;
    // Rows 0 and 1 alike: a pivot comes out zero, as in KLU's refactorisation.
    a.x = {2, 2, 1, 1, 1, 0, 4};
    EXPECT_FALSE(klu.Refactor());
    EXPECT_FALSE(f.Refactor(a.x.data()));
    // Row 2 is all zeros.
    a.x = {2, 1, 1, 3, 0, 1, 0};
    EXPECT_FALSE(klu.Refactor());
    EXPECT_FALSE(f.Refactor(a.x.data()));
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        a.x = sound;
        a.x[3] = bad;
        EXPECT_FALSE(f.Refactor(a.x.data())) << bad;
    }
    a.x = sound;
    ASSERT_TRUE(klu.Refactor());
    ASSERT_TRUE(f.Refactor(a.x.data()));
    ExpectSolvesAsKlu(f, klu, a);
}

// A pivot no product of non-zero values reaches, or a row of zeros, fails every matrix of those
// zeros; a pivot that is zero by cancellation fails only the matrix it cancels in.
TEST(LUFactors, KnowsTheZerosThatFailEveryMatrix) {
    // 2 1 / 1 0 by columns: the first pivot on its diagonal, the second what it leaves.
    SMatrix a;
    a.n = 2;
    a.p = {0, 2, 4};
    a.i = {0, 1, 0, 1};
    a.x = {2, 1, 1, 0};
    CKlu klu(a);
    ASSERT_TRUE(klu.Factor());
    CLUFactors f;
    ASSERT_TRUE(klu.Take(f));
    struct SCase {
        std::vector<double> x;
        bool refactors;
        bool fails_for_zeros;
    };
    const SCase cases[] = {
        {.x = {3, 1, 1, 0}, .refactors = true, .fails_for_zeros = false},
        // The first pivot is an entry of zero.
        {.x = {0, 1, 1, 0}, .refactors = false, .fails_for_zeros = true},
        // The second pivot cancels: 1 - 1 * 1.
        {.x = {1, 1, 1, 1}, .refactors = false, .fails_for_zeros = false},
        // The second row is zero.
        {.x = {2, 0, 1, 0}, .refactors = false, .fails_for_zeros = true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x[0] << " " << c.x[1] << " " << c.x[2] << " " << c.x[3]);
        EXPECT_EQ(f.Refactor(c.x.data()), c.refactors);
        EXPECT_EQ(f.FailsForZerosOf(c.x.data()), c.fails_for_zeros);
    }
}

} // namespace
} // namespace lu_factors_test
