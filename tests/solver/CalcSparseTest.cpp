// The sparse factors against the dense elimination on whole runs of stored documents,
// switching ones among them: the same points, the same values to rounding.

#include "solver/Calc.h"
#include "solver/SparseLU.h"
#include "support/DocRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace calc_sparse_test {
namespace {

struct SSparseDocCase {
    const char* path;
    double until; // 0: one screen
};

void PrintTo(const SSparseDocCase& c, std::ostream* os) {
    *os << c.path;
}

kx9test::RunResult RunSparseDocPath(const SSparseDocCase& c, int path) {
    kx9test::RunOptions options;
    if (c.until > 0) options.until = c.until;
    options.solve_path = path;
    return kx9test::RunDocument(std::string(KX9_TEST_DATA_DIR) + "/" + c.path, options);
}

kx9test::RunResult RunRefactored(const SSparseDocCase& c, bool refactor) {
    kx9test::RunOptions options;
    if (c.until > 0) options.until = c.until;
    options.solve_path = CCalc::SOLVE_SPARSE;
    options.sparse_refactor = refactor;
    return kx9test::RunDocument(std::string(KX9_TEST_DATA_DIR) + "/" + c.path, options);
}

// The same points, each column's values within a relative 1e-12 of its largest value.
void ExpectSameRun(const kx9test::RunResult& a, const kx9test::RunResult& b) {
    ASSERT_EQ(a.names, b.names);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    ASSERT_GT(a.rows.size(), 10u);
    const std::size_t width = a.names.size();
    std::vector<double> scale(width, 0.0);
    for (const auto& row : a.rows)
        for (std::size_t c = 0; c < width && c < row.size(); c++)
            scale[c] = std::max(scale[c], std::fabs(row[c]));
    for (std::size_t r = 0; r < a.rows.size(); r++) {
        ASSERT_EQ(a.rows[r].size(), b.rows[r].size());
        for (std::size_t c = 0; c < width; c++) {
            const double u = a.rows[r][c];
            const double v = b.rows[r][c];
            if (std::isnan(u) && std::isnan(v)) continue;
            ASSERT_LE(std::fabs(u - v), 1e-12 * scale[c])
                << a.names[c] << " at row " << r << ": " << u << " against " << v;
        }
    }
}

class CalcSparseDoc : public testing::TestWithParam<SSparseDocCase> {};

TEST_P(CalcSparseDoc, SparseRunFollowsTheDenseRun) {
    const kx9test::RunResult dense = RunSparseDocPath(GetParam(), CCalc::SOLVE_DENSE);
    const kx9test::RunResult sparse = RunSparseDocPath(GetParam(), CCalc::SOLVE_SPARSE);
    ASSERT_TRUE(dense.ok) << dense.error;
    ASSERT_TRUE(sparse.ok) << sparse.error;
    EXPECT_EQ(dense.sparse_solves, 0);
    EXPECT_GT(sparse.sparse_solves, 0);
    ExpectSameRun(dense, sparse);
}

// Factors made in place with the last pivot order against factors made afresh at every
// factorisation, on every document.
TEST_P(CalcSparseDoc, RefactoredRunFollowsTheFreshRun) {
    const kx9test::RunResult fresh = RunRefactored(GetParam(), false);
    const kx9test::RunResult kept = RunRefactored(GetParam(), true);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(fresh.sparse_refactors, 0);
    ExpectSameRun(fresh, kept);
}

// A switching document refactors in place, its diodes' states changing the values and
// not the pattern between most factorisations.
TEST(CalcSparseRefactor, SwitchingRunRefactorsInPlace) {
    const kx9test::RunResult kept = RunRefactored({"RectifiedLadder.kx9", 0}, true);
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_GT(kept.sparse_refactors, 0);
}

// Its diodes leave and rejoin the system at every switching: the pattern of all the states
// seen is analysed a few times, as states are first seen, not at every switching.
TEST(CalcSparseRefactor, SwitchingRunKeepsItsAnalysis) {
    const kx9test::RunResult kept = RunRefactored({"RectifiedLadder.kx9", 0}, true);
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_GT(kept.sparse_refactors, 20);
    EXPECT_LE(kept.sparse_analyses, 3);
}

// An interleaved buck of sixteen phases: at every switching the search tries the phase's switch
// and diode on together, which shorts the source, a singular matrix that the sparse factors
// refuse and the dense rules decide. An equal matrix takes the forward elimination of the
// first back, to the same points as the dense way alone; without reuse nothing is taken back.
TEST(CalcSparseRefactor, RefusedMatrixTakesItsDenseEliminationBack) {
    const SSparseDocCase buck{"InterleavedBuck16.kx9", 0};
    const kx9test::RunResult kept = RunRefactored(buck, true);
    const kx9test::RunResult fresh = RunRefactored(buck, false);
    const kx9test::RunResult dense = RunSparseDocPath(buck, CCalc::SOLVE_DENSE);
    ASSERT_TRUE(kept.ok) << kept.error;
    ASSERT_TRUE(fresh.ok) << fresh.error;
    ASSERT_TRUE(dense.ok) << dense.error;
    EXPECT_GT(kept.dense_replays, 20);
    EXPECT_EQ(fresh.dense_replays, 0);
    EXPECT_EQ(dense.dense_replays, 0);
    ExpectSameRun(dense, kept);
    ExpectSameRun(fresh, kept);
}

// Its searches and step halvings come back to states and steps solved before: those solves
// take the factors held for them, and the run is that of factors made afresh every time.
TEST(CalcSparseRefactor, SwitchingRunTakesTheFactorsOfItsStatesBack) {
    const kx9test::RunResult fresh = RunRefactored({"RectifiedLadder.kx9", 0}, false);
    const kx9test::RunResult kept = RunRefactored({"RectifiedLadder.kx9", 0}, true);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(fresh.sparse_held, 0);
    EXPECT_GT(kept.sparse_held, 10);
    EXPECT_EQ(kept.sparse_solves, fresh.sparse_solves);
    ExpectSameRun(fresh, kept);
}

// RcDiodesSparse: ideal diodes at zero current and zero volts, whose states a solution that
// kept the remainders of cancellations would turn.
INSTANTIATE_TEST_SUITE_P(
    Documents, CalcSparseDoc,
    testing::Values(SSparseDocCase{"RCLadder40.kx9", 0}, SSparseDocCase{"RectifiedLadder.kx9", 0},
                    SSparseDocCase{"InterleavedBuck16.kx9", 0},
                    SSparseDocCase{"RcDiodesSparse.kx9", 0},
                    SSparseDocCase{"../../models/data/HalfWave.kx9", 0},
                    SSparseDocCase{"../../models/data/RCPulse.kx9", 0},
                    SSparseDocCase{"../../models/data/LCTank.kx9", 0},
                    SSparseDocCase{"../../../bench/data/Rectifier.kx9", 1e-3}));

// Left to its own choice the solver takes the sparse way on a circuit of many unknowns and
// the dense one on a small circuit.
TEST(CalcSparseChoice, ByTheNumberOfUnknowns) {
    const kx9test::RunResult big = RunSparseDocPath({"RCLadder40.kx9", 0}, CCalc::SOLVE_AUTO);
    const kx9test::RunResult small =
        RunSparseDocPath({"../../models/data/HalfWave.kx9", 0}, CCalc::SOLVE_AUTO);
    ASSERT_TRUE(big.ok) << big.error;
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_GT(big.sparse_solves, 0);
    EXPECT_EQ(small.sparse_solves, 0);
}

// The factors alone. A dense matrix is handed over by columns, its non-zero entries as the
// pattern; the right-hand side is A x for a known x in small integers, so exact.
using Matrix = std::vector<std::vector<double>>;

void Load(CSparseLU& lu, const Matrix& a) {
    const int n = static_cast<int>(a.size());
    lu.Clear(n);
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++)
            if (a[i][j] != 0) lu.Add(i, a[i][j]);
        lu.EndColumn();
    }
}

std::vector<double> Known(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; i++)
        x[i] = i % 2 ? -(i + 1) : i + 1;
    return x;
}

// A x, or A^T x.
std::vector<double> Times(const Matrix& a, const std::vector<double>& x, bool transposed) {
    const std::size_t n = a.size();
    std::vector<double> b(n, 0.0);
    for (std::size_t i = 0; i < n; i++)
        for (std::size_t j = 0; j < n; j++)
            b[i] += (transposed ? a[j][i] : a[i][j]) * x[j];
    return b;
}

struct SSolved {
    std::vector<double> x;  // A^-1 (A known)
    std::vector<double> xt; // A^-T (A^T known)
};

SSolved SolveBoth(CSparseLU& lu, const Matrix& a) {
    const std::vector<double> known = Known(static_cast<int>(a.size()));
    SSolved r{Times(a, known, false), Times(a, known, true)};
    lu.Solve(r.x.data());
    lu.SolveTransposed(r.xt.data());
    return r;
}

void ExpectKnown(const SSolved& r) {
    const std::vector<double> known = Known(static_cast<int>(r.x.size()));
    for (std::size_t i = 0; i < known.size(); i++) {
        EXPECT_NEAR(r.x[i], known[i], 1e-12 * std::fabs(known[i])) << "x" << i;
        EXPECT_NEAR(r.xt[i], known[i], 1e-12 * std::fabs(known[i])) << "x" << i << " transposed";
    }
}

// The factors of a kept analysis against those of a fresh one: the same bits.
void ExpectAsFresh(const SSolved& kept, const Matrix& a) {
    CSparseLU fresh;
    Load(fresh, a);
    ASSERT_TRUE(fresh.Factor(1e-12));
    const SSolved r = SolveBoth(fresh, a);
    ASSERT_EQ(kept.x.size(), r.x.size());
    EXPECT_EQ(std::memcmp(kept.x.data(), r.x.data(), r.x.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(kept.xt.data(), r.xt.data(), r.xt.size() * sizeof(double)), 0);
}

// Factors a, solves with the known answer and checks the analyses made so far.
SSolved FactorKnown(CSparseLU& lu, const Matrix& a, long long analyses) {
    SCOPED_TRACE(testing::Message() << "analysis " << analyses);
    Load(lu, a);
    EXPECT_FALSE(lu.Factored());
    EXPECT_TRUE(lu.Factor(1e-12));
    EXPECT_EQ(lu.Analyses(), analyses);
    const SSolved r = SolveBoth(lu, a);
    ExpectKnown(r);
    return r;
}

const Matrix kBand = {
    {4, 1, 0, 0, 2}, {1, 5, 1, 0, 0}, {0, 1, 6, 1, 0}, {0, 0, 1, 7, 1}, {3, 0, 0, 1, 8}};
// The same pattern, a tiny first pivot: the rows are exchanged this time.
const Matrix kBandPivoted = {
    {1e-9, 2, 0, 0, -1}, {1, 3, 2, 0, 0}, {0, -1, 5, 2, 0}, {0, 0, 3, 4, 1}, {6, 0, 0, 2, 9}};
const Matrix kOther = {
    {0, 2, 0, 0, 1}, {3, 0, 1, 0, 0}, {0, 0, 4, 0, 2}, {1, 0, 0, 5, 0}, {0, 1, 0, 1, 6}};
const Matrix kSmall = {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}};

TEST(SparseLU, SamePatternKeepsTheAnalysisOtherPatternsRedoIt) {
    CSparseLU lu;
    ExpectAsFresh(FactorKnown(lu, kBand, 1), kBand);
    ExpectAsFresh(FactorKnown(lu, kBandPivoted, 1), kBandPivoted);
    // The same size with other entries, then another size.
    FactorKnown(lu, kOther, 2);
    FactorKnown(lu, kSmall, 3);
    // One entry more in a column is another pattern too.
    Matrix more = kSmall;
    more[2][1] = 5;
    FactorKnown(lu, more, 4);
}

// Same pattern, other values: factored in place with the kept pivot order. A matrix for
// which that order is poor is factored afresh, to the bits of a fresh factorisation.
TEST(SparseLU, SamePatternRefactorsInPlaceUnlessItsPivotsArePoor) {
    CSparseLU lu;
    FactorKnown(lu, kBand, 1);
    EXPECT_EQ(lu.FreshFactors(), 1);
    Matrix scaled = kBand;
    for (int i = 0; i < 5; i++)
        scaled[i][i] *= 3;
    scaled[4][0] = -2;
    FactorKnown(lu, scaled, 1);
    EXPECT_EQ(lu.Refactors(), 1);
    EXPECT_EQ(lu.FreshFactors(), 1);
    // Every diagonal pivot the band's order took is tiny now.
    const Matrix tiny = {{1e-9, 1, 0, 0, 2},
                         {1, 1e-9, 1, 0, 0},
                         {0, 1, 1e-9, 1, 0},
                         {0, 0, 1, 1e-9, 1},
                         {3, 0, 0, 1, 1e-9}};
    ExpectAsFresh(FactorKnown(lu, tiny, 1), tiny);
    EXPECT_EQ(lu.Refactors(), 1);
    EXPECT_EQ(lu.FreshFactors(), 2);
    // Without reuse every factorisation searches its pivots.
    lu.SetReuse(false);
    ExpectAsFresh(FactorKnown(lu, kBand, 1), kBand);
    EXPECT_EQ(lu.Refactors(), 1);
    EXPECT_EQ(lu.FreshFactors(), 3);
}

// A matrix whose pivots in the kept order stay above the ratio but grow a hundredfold over
// those of the fresh factors is factored afresh, its rows exchanged; one whose pivots do not
// grow is refactored in place.
TEST(SparseLU, RefactorWhosePivotsGrowIsMadeAfresh) {
    CSparseLU lu;
    FactorKnown(lu, {{4, 1}, {1, 4}}, 1);
    FactorKnown(lu, {{5, 1}, {1, 3}}, 1);
    EXPECT_EQ(lu.Refactors(), 1);
    EXPECT_EQ(lu.FreshFactors(), 1);
    // In the diagonal order: pivots 1e-4 and about -1e4 (a ratio of 1e-8), U's largest entry
    // 1e4 times the matrix's.
    const Matrix grown = {{1e-4, 1}, {1, 1e-4}};
    ExpectAsFresh(FactorKnown(lu, grown, 1), grown);
    EXPECT_EQ(lu.Refactors(), 1);
    EXPECT_EQ(lu.FreshFactors(), 2);
}

// A matrix equal to the one factored last keeps its factors, to the bits of a fresh
// factorisation; a pivot ratio they do not meet is still refused.
TEST(SparseLU, EqualMatrixKeepsItsFactors) {
    CSparseLU lu;
    FactorKnown(lu, kBandPivoted, 1);
    ExpectAsFresh(FactorKnown(lu, kBandPivoted, 1), kBandPivoted);
    EXPECT_EQ(lu.Kept(), 1);
    EXPECT_EQ(lu.Refactors(), 0);
    EXPECT_EQ(lu.FreshFactors(), 1);
    // One value changed: refactored in place.
    Matrix other = kBandPivoted;
    other[2][2] = 7;
    FactorKnown(lu, other, 1);
    EXPECT_EQ(lu.Kept(), 1);
    EXPECT_EQ(lu.Refactors(), 1);

    const Matrix nearly = {{1, 1, 0}, {1, 1 + 1e-8, 0}, {0, 0, 2}};
    Load(lu, nearly);
    ASSERT_TRUE(lu.Factor(1e-12));
    Load(lu, nearly);
    EXPECT_FALSE(lu.Factor(1e-6));
    EXPECT_FALSE(lu.Factored());
    // Without reuse an equal matrix is factored afresh.
    lu.SetReuse(false);
    const long long kept = lu.Kept();
    FactorKnown(lu, other, 3);
    FactorKnown(lu, other, 3);
    EXPECT_EQ(lu.Kept(), kept);
}

// A pattern within the kept one (an entry gone) is factored in it, in place.
TEST(SparseLU, PatternWithinTheKeptOneKeepsItsAnalysis) {
    CSparseLU lu;
    FactorKnown(lu, kBand, 1);
    Matrix fewer = kBand;
    fewer[0][4] = 0;
    fewer[3][2] = 0;
    FactorKnown(lu, fewer, 1);
    EXPECT_EQ(lu.Refactors(), 1);
    EXPECT_EQ(lu.FreshFactors(), 1);
}

// Four nets coupled with each other and the current of an ideal diode between the first
// two, conducting and off, by rows as the solver hands them over.
const Matrix kDiodeOn = {
    {-4, 1, 1, 1, 1}, {1, -4, 1, 1, -1}, {1, 1, -4, 1, 0}, {1, 1, 1, -4, 0}, {-1, 1, 0, 0, 0}};
const Matrix kDiodeOff = {
    {-4, 1, 1, 1, 0}, {1, -4, 1, 1, 0}, {1, 1, -4, 1, 0}, {1, 1, 1, -4, 0}, {0, 0, 0, 0, 1}};

// Four nets coupled with each other and the current of an ideal diode between the first
// two, by rows as the solver hands them over: conducting, the current couples the nets and
// its row has no diagonal; off, the current is an identity row. The fewest couplings would
// put the current first, where it has no pivot in one of the states. Its states come and go:
// after the union of the two patterns is analysed, the factors of the last three matrices
// are held, the first made afresh and the others from its pivot order, and every other
// matrix is refactored in place with that order; a matrix equal to a held one keeps its
// factors.
TEST(SparseLU, SwitchingDeviceKeepsOnePivotOrder) {
    const Matrix& on = kDiodeOn;
    const Matrix& off = kDiodeOff;
    const auto on_at = [&on](int k) {
        Matrix a = on;
        a[0][0] -= k;
        return a;
    };
    const auto off_at = [&off](int k) {
        Matrix a = off;
        a[2][2] -= k;
        return a;
    };
    CSparseLU lu;
    FactorKnown(lu, on, 1);
    FactorKnown(lu, off, 2);
    for (int k = 1; k <= 4; k++) {
        FactorKnown(lu, on_at(k), 2);
        FactorKnown(lu, off_at(k), 2);
    }
    EXPECT_EQ(lu.FreshFactors(), 2);
    EXPECT_EQ(lu.Refactors(), 8);
    EXPECT_EQ(lu.Kept(), 0);
    FactorKnown(lu, on_at(4), 2);
    FactorKnown(lu, off_at(3), 2);
    EXPECT_EQ(lu.Kept(), 2);
    EXPECT_EQ(lu.Refactors(), 8);
}

// Values written straight into the places of the pattern last factored factor to the bits
// of the same matrix handed over by columns after the same history, a missing entry as a 0
// in its place; the places go with the analysis.
TEST(SparseLU, PlacedValuesFactorAsTheirColumns) {
    Matrix fewer = kBandPivoted;
    fewer[0][4] = 0;
    fewer[3][2] = 0;
    const auto history = [](CSparseLU& lu) {
        FactorKnown(lu, kBand, 1);
        FactorKnown(lu, kBandPivoted, 1);
    };
    for (const Matrix& a : {kBandPivoted, fewer, kBand}) {
        CSparseLU columns;
        history(columns);
        const SSolved expected = FactorKnown(columns, a, 1);
        CSparseLU placed;
        history(placed);
        double* values = placed.PlacedValues();
        ASSERT_NE(values, nullptr);
        const long long analysis = placed.Analysis();
        for (int j = 0; j < 5; j++)
            for (int i = 0; i < 5; i++) {
                const int at = placed.PlaceOf(j, i);
                ASSERT_EQ(at >= 0, kBand[i][j] != 0) << i << "," << j;
                if (at >= 0) values[at] = a[i][j];
            }
        ASSERT_TRUE(placed.FactorPlaced(1e-12));
        EXPECT_EQ(placed.Analysis(), analysis);
        EXPECT_EQ(placed.Kept(), columns.Kept());
        EXPECT_EQ(placed.Refactors(), columns.Refactors());
        const SSolved r = SolveBoth(placed, a);
        EXPECT_EQ(std::memcmp(expected.x.data(), r.x.data(), r.x.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(expected.xt.data(), r.xt.data(), r.xt.size() * sizeof(double)), 0);
        // The columns of a matrix being built drop the placed values; another pattern drops
        // the places.
        Load(placed, a);
        EXPECT_EQ(placed.PlacedValues(), nullptr);
        EXPECT_FALSE(placed.FactorPlaced(1e-12));
        FactorKnown(placed, kOther, 2);
        EXPECT_NE(placed.Analysis(), analysis);
        EXPECT_NE(placed.PlacedValues(), nullptr);
    }
}

// Past the three held factors, those of earlier matrices of the same pivot order are kept:
// a matrix equal to one of them takes its factors back, to the bits it solved with then,
// without a refactorisation, and they are counted in the bytes held. A pivot ratio they do
// not meet is still refused.
TEST(SparseLU, EarlierMatricesKeepTheirFactors) {
    const Matrix& on = kDiodeOn;
    const Matrix& off = kDiodeOff;
    const auto at = [](Matrix a, int k) {
        a[1][1] -= k;
        return a;
    };
    CSparseLU lu;
    FactorKnown(lu, on, 1);
    FactorKnown(lu, off, 2);
    std::vector<SSolved> first;
    for (int k = 1; k <= 6; k++) {
        first.push_back(FactorKnown(lu, at(on, k), 2));
        first.push_back(FactorKnown(lu, at(off, k), 2));
    }
    const long long refactors = lu.Refactors();
    const long long fresh = lu.FreshFactors();
    EXPECT_EQ(lu.Kept(), 0);
    const std::size_t bytes = lu.Bytes();
    for (int k = 1; k <= 4; k++) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        for (int state = 0; state < 2; state++) {
            const SSolved again = FactorKnown(lu, at(state ? off : on, k), 2);
            const SSolved& then = first[static_cast<std::size_t>(2 * (k - 1) + state)];
            EXPECT_EQ(std::memcmp(again.x.data(), then.x.data(), then.x.size() * sizeof(double)),
                      0);
            EXPECT_EQ(std::memcmp(again.xt.data(), then.xt.data(), then.xt.size() * sizeof(double)),
                      0);
        }
    }
    EXPECT_EQ(lu.Kept(), 8);
    EXPECT_EQ(lu.Restored(), 8);
    EXPECT_EQ(lu.Refactors(), refactors);
    EXPECT_EQ(lu.FreshFactors(), fresh);
    EXPECT_EQ(lu.Bytes(), bytes);

    // A column 1e-8 times smaller makes its pivot so much smaller than the others: kept at a
    // ratio below 1e-6, then asked again for 1e-6 behind three other matrices.
    Matrix poor = at(on, 7);
    for (auto& row : poor)
        row[2] *= 1e-8;
    Load(lu, poor);
    ASSERT_TRUE(lu.Factor(1e-12));
    for (int k = 8; k <= 10; k++)
        FactorKnown(lu, at(on, k), 2);
    const long long kept = lu.Kept();
    Load(lu, poor);
    EXPECT_FALSE(lu.Factor(1e-6));
    EXPECT_EQ(lu.Kept(), kept);
}

// The factors of each matrix made have a number of their own: asked for by it, a slot's or the
// numeric cache's factors solve again, to the bits they solved with then, without the matrix;
// a number no longer in them, none, or a pivot ratio they do not meet is refused.
TEST(SparseLU, FactorsAreTakenBackByTheirNumber) {
    const auto at = [](Matrix a, int k) {
        a[1][1] -= k;
        return a;
    };
    CSparseLU lu;
    EXPECT_EQ(lu.FactorsId(), 0u);
    FactorKnown(lu, kDiodeOn, 1);
    FactorKnown(lu, kDiodeOff, 2);
    std::vector<std::uint64_t> ids;
    std::vector<SSolved> first;
    for (int k = 1; k <= 6; k++) {
        for (int state = 0; state < 2; state++) {
            first.push_back(FactorKnown(lu, at(state ? kDiodeOff : kDiodeOn, k), 2));
            ids.push_back(lu.FactorsId());
            EXPECT_NE(ids.back(), 0u);
            EXPECT_EQ(std::count(ids.begin(), ids.end(), ids.back()), 1);
        }
    }
    const long long refactors = lu.Refactors();
    const long long fresh = lu.FreshFactors();
    // The last three are in the slots, the others of their pivot orders in the numeric cache.
    for (const std::size_t m : {std::size_t(11), std::size_t(0), std::size_t(3), std::size_t(10)}) {
        SCOPED_TRACE(testing::Message() << "matrix " << m);
        ASSERT_EQ(lu.FactorById(ids[m], 1e-12), CSparseLU::EById::kServed);
        EXPECT_EQ(lu.FactorsId(), ids[m]);
        const Matrix a = at(m % 2 ? kDiodeOff : kDiodeOn, static_cast<int>(m / 2) + 1);
        const SSolved again = SolveBoth(lu, a);
        EXPECT_EQ(std::memcmp(again.x.data(), first[m].x.data(), again.x.size() * sizeof(double)),
                  0);
        EXPECT_EQ(
            std::memcmp(again.xt.data(), first[m].xt.data(), again.xt.size() * sizeof(double)), 0);
    }
    EXPECT_EQ(lu.Refactors(), refactors);
    EXPECT_EQ(lu.FreshFactors(), fresh);
    EXPECT_EQ(lu.FactorById(0, 1e-12), CSparseLU::EById::kMissed);
    EXPECT_EQ(lu.FactorById(ids.back() + 100, 1e-12), CSparseLU::EById::kMissed);
    const CSparseLU::EById poor = lu.FactorById(ids[11], 0.9);
    EXPECT_TRUE(poor == CSparseLU::EById::kMissed || poor == CSparseLU::EById::kFailed);
    // Factors made again from the same values are numbered anew.
    FactorKnown(lu, at(kDiodeOn, 9), 2);
    const std::uint64_t other = lu.FactorsId();
    EXPECT_GT(other, ids.back());
    lu.Release();
    EXPECT_EQ(lu.FactorById(ids[11], 1e-12), CSparseLU::EById::kMissed);
    EXPECT_EQ(lu.FactorById(other, 1e-12), CSparseLU::EById::kMissed);
}

// The nets' couplings of a times g, net d's diagonal k g lower; g a little above 1e-5, the
// more so the larger k.
Matrix Weak(Matrix a, int d, double g, int k) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            a[i][j] *= g;
    a[d][d] -= k * g;
    return a;
}

double WeakScale(int k) {
    return 1e-5 * (1 + 0.125 * k);
}

// The diode between nets coupled only weakly (1e-5 against the current's 1): conducting, a
// pivot search exchanges rows, and the order it finds has no pivot for the off state, whose
// order in turn grows the conducting matrix's pivots a hundred-thousandfold; every change of
// state takes the factors of a pivot search (made, or refactored in the order the search made
// for the state before). Past the three held factors, a matrix equal to one factored that way
// takes its whole factors back, to the bits it solved with then.
TEST(SparseLU, StatesOfConflictingPivotOrdersTakeTheirFactorsBack) {
    const auto on_at = [](int k) { return Weak(kDiodeOn, 0, WeakScale(k), k); };
    const auto off_at = [](int k) { return Weak(kDiodeOff, 2, WeakScale(k), k); };
    CSparseLU lu;
    FactorKnown(lu, kDiodeOn, 1);
    FactorKnown(lu, kDiodeOff, 2);
    // The known answer to the rounding of a matrix of condition about 1 / g.
    const auto factor = [&lu](const Matrix& a) {
        Load(lu, a);
        EXPECT_TRUE(lu.Factor(1e-12));
        EXPECT_EQ(lu.Analyses(), 2);
        const SSolved r = SolveBoth(lu, a);
        const std::vector<double> known = Known(static_cast<int>(a.size()));
        for (std::size_t i = 0; i < known.size(); i++) {
            EXPECT_NEAR(r.x[i], known[i], 1e-9 * std::fabs(known[i])) << "x" << i;
            EXPECT_NEAR(r.xt[i], known[i], 1e-9 * std::fabs(known[i])) << "x" << i;
        }
        return r;
    };
    std::vector<SSolved> first;
    for (int k = 1; k <= 3; k++) {
        first.push_back(factor(on_at(k)));
        first.push_back(factor(off_at(k)));
    }
    const long long fresh = lu.FreshFactors() + lu.SearchedFactors();
    EXPECT_GE(fresh, 6);
    for (int k = 1; k <= 3; k++) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        for (int state = 0; state < 2; state++) {
            const SSolved again = factor(state ? off_at(k) : on_at(k));
            const SSolved& then = first[static_cast<std::size_t>(2 * (k - 1) + state)];
            EXPECT_EQ(std::memcmp(again.x.data(), then.x.data(), then.x.size() * sizeof(double)),
                      0);
            EXPECT_EQ(std::memcmp(again.xt.data(), then.xt.data(), then.xt.size() * sizeof(double)),
                      0);
        }
    }
    EXPECT_EQ(lu.FreshFactors() + lu.SearchedFactors(), fresh);
    EXPECT_GE(lu.WholeRestored(), 1);
    // Without reuse nothing is taken back.
    lu.SetReuse(false);
    const long long restored = lu.WholeRestored();
    factor(on_at(1));
    EXPECT_EQ(lu.WholeRestored(), restored);
}

// The conflicting states again, each matrix placed in the analysed pattern as the solver places
// it. Asked for by their numbers, matrices whose factors the slot they would take cannot trade
// for (another pivot order there) are factored as the matrix handed over would be: the same
// bits, the same factors' numbers and the same counts, round after round, beside a twin that
// is handed every matrix; with as_placed every one is.
TEST(SparseLU, MatrixAskedForByItsNumberFactorsAsHandedOver) {
    std::vector<Matrix> states;
    for (int k = 1; k <= 3; k++) {
        states.push_back(Weak(kDiodeOn, 0, WeakScale(k), k));
        states.push_back(Weak(kDiodeOff, 2, WeakScale(k), k));
    }
    const auto place = [](CSparseLU& lu, const Matrix& a) {
        double* values = lu.PlacedValues();
        ASSERT_NE(values, nullptr);
        for (std::size_t j = 0; j < a.size(); j++)
            for (std::size_t i = 0; i < a.size(); i++) {
                const int at = lu.PlaceOf(static_cast<int>(j), static_cast<int>(i));
                if (at >= 0)
                    values[at] = a[i][j];
                else
                    ASSERT_EQ(a[i][j], 0.0);
            }
    };
    const auto counts = [](const CSparseLU& lu) {
        return std::vector<long long>{lu.Kept(),        lu.Restored(),     lu.WholeRestored(),
                                      lu.Refactors(),   lu.FreshFactors(), lu.SearchedFactors(),
                                      lu.DeadSkipped(), lu.FailedAgain(),  lu.Analyses()};
    };
    CSparseLU handed;
    CSparseLU by_id;
    std::vector<std::uint64_t> ids;
    for (CSparseLU* lu : {&handed, &by_id}) {
        FactorKnown(*lu, kDiodeOn, 1);
        FactorKnown(*lu, kDiodeOff, 2);
        for (const Matrix& a : states) {
            place(*lu, a);
            ASSERT_TRUE(lu->FactorPlaced(1e-12));
            if (lu == &by_id) ids.push_back(lu->FactorsId());
        }
    }
    ASSERT_EQ(counts(by_id), counts(handed));
    const long long whole = handed.WholeRestored();
    int placed = 0;
    for (int round = 0; round < 4; round++) {
        const bool as_placed = round % 2 == 1;
        for (std::size_t step = 0; step < states.size(); step++) {
            // Forwards, then backwards, then in steps of 5.
            const std::size_t m = round == 0   ? step
                                  : round == 1 ? states.size() - 1 - step
                                               : step * 5 % states.size();
            SCOPED_TRACE(testing::Message() << "round " << round << " matrix " << m);
            place(handed, states[m]);
            ASSERT_TRUE(handed.FactorPlaced(1e-12));
            // The values placed stay for the places the next matrix does not fill.
            const double* values = by_id.PlacedValues();
            ASSERT_NE(values, nullptr);
            const std::vector<double> before(values, values + by_id.PlacedCount());
            const CSparseLU::EById taken = by_id.FactorById(ids[m], 1e-12, as_placed);
            EXPECT_EQ(
                std::memcmp(by_id.PlacedValues(), before.data(), before.size() * sizeof(double)),
                0);
            ASSERT_TRUE(taken == CSparseLU::EById::kServed || taken == CSparseLU::EById::kPlaced);
            if (as_placed) {
                EXPECT_EQ(taken, CSparseLU::EById::kPlaced);
            }
            placed += taken == CSparseLU::EById::kPlaced;
            EXPECT_EQ(by_id.FactorsId(), handed.FactorsId());
            ids[m] = by_id.FactorsId();
            EXPECT_EQ(counts(by_id), counts(handed));
            const SSolved r = SolveBoth(handed, states[m]);
            const SSolved again = SolveBoth(by_id, states[m]);
            EXPECT_EQ(std::memcmp(again.x.data(), r.x.data(), r.x.size() * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(again.xt.data(), r.xt.data(), r.xt.size() * sizeof(double)), 0);
        }
    }
    // Whole factors were taken back where the slot's order did not serve, and not only in the
    // rounds as placed.
    EXPECT_GT(handed.WholeRestored(), whole);
    EXPECT_GT(placed, static_cast<int>(2 * states.size()));
    // A pivot ratio the factors do not meet fails as it does handed over.
    place(handed, states[0]);
    EXPECT_FALSE(handed.FactorPlaced(0.9));
    EXPECT_EQ(by_id.FactorById(ids[0], 0.9), CSparseLU::EById::kFailed);
    EXPECT_EQ(counts(by_id), counts(handed));
}

// The same conflicting states with other values at every change (the couplings' scale and net
// d's diagonal anew): the pivot search chooses the pivots it chose for the state before, which
// a refactorisation in that order checks for as it goes, and the factors are the search's
// without a search, to the bits of factors made afresh at every change.
TEST(SparseLU, StatesComeBackToTheSearchsPivotsWithOtherValues) {
    std::vector<Matrix> states;
    for (int k = 1; k <= 6; k++) {
        const double g = WeakScale(k);
        states.push_back(Weak(kDiodeOn, 0, g, k));
        states.push_back(Weak(kDiodeOff, 2, g, k));
    }
    CSparseLU lu;
    CSparseLU fresh;
    fresh.SetReuse(false);
    for (CSparseLU* each : {&lu, &fresh}) {
        FactorKnown(*each, kDiodeOn, 1);
        FactorKnown(*each, kDiodeOff, 2);
    }
    for (std::size_t i = 0; i < states.size(); i++) {
        SCOPED_TRACE(testing::Message() << "matrix " << i);
        const long long searches = lu.FreshFactors();
        Load(lu, states[i]);
        ASSERT_TRUE(lu.Factor(1e-12));
        Load(fresh, states[i]);
        ASSERT_TRUE(fresh.Factor(1e-12));
        const SSolved r = SolveBoth(lu, states[i]);
        const SSolved f = SolveBoth(fresh, states[i]);
        EXPECT_EQ(std::memcmp(r.x.data(), f.x.data(), f.x.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(r.xt.data(), f.xt.data(), f.xt.size() * sizeof(double)), 0);
        // The off state's pivots are the analysis' first; the conducting state's are searched
        // once.
        EXPECT_EQ(lu.FreshFactors(), searches + (i == 0 ? 1 : 0));
    }
    EXPECT_EQ(lu.SearchedFactors(), static_cast<long long>(states.size()) - 1);
    // The held order of the other state is not tried where it has failed these non-zeros.
    EXPECT_GT(lu.DeadSkipped(), 0);
    EXPECT_EQ(lu.Analyses(), 2);
}

// An interleaved buck of four phases as the solver hands it over (the equations as columns):
// unknowns v_in, v_out, the phases' switch nodes, the source's current and each phase's
// inductor, switch and diode currents. A phase's switch node holds only currents; its
// inductor's 2L/dt of 2^17 leaves it a conductance of 2^-17 against the switch's and diode's
// entries of 1. A device that is off is an identity column and row.
constexpr int kPhases = 4;
constexpr int kBuckSize = 4 * kPhases + 3;

Matrix Buck(unsigned switches, unsigned diodes) {
    Matrix b(kBuckSize, std::vector<double>(kBuckSize, 0.0));
    const int in = 0;
    const int out = 1;
    const int source = kPhases + 2;
    b[in][source] = -1;
    b[source][in] = 1;
    b[out][out] = -200.2;
    for (int k = 0; k < kPhases; k++) {
        const int node = 2 + k;
        const int coil = kPhases + 3 + k;
        const int sw = 2 * kPhases + 3 + k;
        const int diode = 3 * kPhases + 3 + k;
        b[out][coil] = 1;
        b[node][coil] = -1;
        b[coil][node] = 1;
        b[coil][out] = -1;
        b[coil][coil] = -131072;
        if (switches >> k & 1) {
            b[in][sw] = -1;
            b[node][sw] = 1;
            b[sw][node] = -1;
            b[sw][in] = 1;
        } else {
            b[sw][sw] = 1;
        }
        if (diodes >> k & 1) {
            b[node][diode] = 1;
            b[diode][node] = -1;
        } else {
            b[diode][diode] = 1;
        }
    }
    Matrix a = b;
    for (int i = 0; i < kBuckSize; i++)
        for (int j = 0; j < kBuckSize; j++)
            a[i][j] = b[j][i];
    return a;
}

// Factors a and solves with the known answer, to the rounding of a matrix whose nodes'
// conductances are 2^-17.
void ExpectSolved(CSparseLU& lu, const Matrix& a) {
    const SSolved r = SolveBoth(lu, a);
    const std::vector<double> known = Known(static_cast<int>(a.size()));
    for (std::size_t i = 0; i < known.size(); i++) {
        EXPECT_NEAR(r.x[i], known[i], 1e-9 * std::fabs(known[i])) << "x" << i;
        EXPECT_NEAR(r.xt[i], known[i], 1e-9 * std::fabs(known[i])) << "x" << i << " transposed";
    }
}

// Once every device has been seen in both states, every combination of states, new or not,
// is refactored in place with the one pivot order, or keeps the factors of an equal matrix:
// no pivot search, no analysis. Unscaled, the nodes' pivots of 2^-17 beside the currents'
// 2^17 fail the pivot ratio, and a pivot search pairs each node with whichever current
// conducts, an order that serves no other state.
TEST(SparseLU, NewCombinationOfSwitchStatesRefactorsInPlace) {
    CSparseLU lu;
    const double min_ratio = 1e-9;
    // Each phase in turn from the switch to the diode, as a run first meets the states.
    unsigned switches = (1u << kPhases) - 1;
    unsigned diodes = 0;
    const auto factor = [&](unsigned s, unsigned d) {
        SCOPED_TRACE(testing::Message() << "switches " << s << " diodes " << d);
        Load(lu, Buck(s, d));
        ASSERT_TRUE(lu.Factor(min_ratio));
        ExpectSolved(lu, Buck(s, d));
    };
    factor(switches, diodes);
    for (int k = 0; k < kPhases; k++) {
        switches &= ~(1u << k);
        diodes |= 1u << k;
        factor(switches, diodes);
    }
    const long long analyses = lu.Analyses();
    const long long fresh = lu.FreshFactors();
    const long long refactors = lu.Refactors();
    const long long kept = lu.Kept();
    int combinations = 0;
    for (unsigned s = 0; s < (1u << kPhases); s++) {
        factor(s, ~s & ((1u << kPhases) - 1));
        combinations++;
    }
    EXPECT_EQ(lu.Analyses(), analyses);
    EXPECT_EQ(lu.FreshFactors(), fresh);
    EXPECT_EQ(lu.Refactors() + lu.Kept() - refactors - kept, combinations);
    EXPECT_GT(lu.Refactors() - refactors, combinations / 2);
}

// A combination that shorts the source (a phase's switch and diode on together) is singular:
// it goes to the dense rules, and so does every later equal matrix, without another pivot
// search; the sound combinations go on refactoring in place.
TEST(SparseLU, SingularCombinationOfSwitchStatesGoesToTheDenseRules) {
    CSparseLU lu;
    const double min_ratio = 1e-9;
    const unsigned all = (1u << kPhases) - 1;
    Load(lu, Buck(all, 0));
    ASSERT_TRUE(lu.Factor(min_ratio));
    Load(lu, Buck(0, all));
    ASSERT_TRUE(lu.Factor(min_ratio));
    for (unsigned s = 0; s <= all; s++) {
        Load(lu, Buck(s, ~s & all));
        ASSERT_TRUE(lu.Factor(min_ratio));
    }
    const long long fresh = lu.FreshFactors();
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Load(lu, Buck(1, 1));
        EXPECT_FALSE(lu.Factor(min_ratio));
        EXPECT_FALSE(lu.Factored());
        EXPECT_EQ(lu.FailedAgain(), round);
        Load(lu, Buck(5, 2));
        ASSERT_TRUE(lu.Factor(min_ratio));
        ExpectSolved(lu, Buck(5, 2));
    }
    EXPECT_LE(lu.FreshFactors(), fresh + 1);
    // Nearly singular: the inductor of phase 0 shorts the output to its node, whose switch and
    // diode are both on, up to 1e-12 of the source's entry.
    Matrix nearly = Buck(1, 1);
    nearly[kPhases + 3][kPhases + 3] = -1e-12;
    Load(lu, nearly);
    EXPECT_FALSE(lu.Factor(min_ratio));
}

TEST(SparseLU, FailedFactorsLeaveNoAnalysisForAnotherPattern) {
    CSparseLU lu;
    // Rows 0 and 1 are proportional.
    const Matrix singular = {{1, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 3}};
    Load(lu, singular);
    EXPECT_FALSE(lu.Factor(1e-12));
    EXPECT_FALSE(lu.Factored());
    Matrix sound = singular;
    sound[1][1] = 5;
    FactorKnown(lu, sound, 1);

    // Refused for a small pivot, then another pattern of the same size.
    const Matrix nearly = {{1, 1, 0, 0, 0},
                           {1, 1 + 1e-10, 0, 0, 0},
                           {0, 0, 2, 0, 0},
                           {0, 0, 1, 3, 0},
                           {0, 0, 0, 1, 4}};
    Load(lu, nearly);
    EXPECT_FALSE(lu.Factor(1e-6));
    EXPECT_EQ(lu.Analyses(), 2);
    ExpectAsFresh(FactorKnown(lu, kOther, 3), kOther);
}

TEST(SparseLU, ReleaseFreesTheKeptAnalysis) {
    CSparseLU lu;
    Load(lu, kBand);
    const std::size_t built = lu.Bytes();
    ASSERT_TRUE(lu.Factor(1e-12));
    const std::size_t factored = lu.Bytes();
    EXPECT_GT(factored, built);
    // A new matrix keeps the analysis and the factors' storage, which are counted.
    Load(lu, kBand);
    EXPECT_FALSE(lu.Factored());
    EXPECT_EQ(lu.Bytes(), factored);
    lu.Release();
    EXPECT_EQ(lu.Bytes(), built);
    ASSERT_TRUE(lu.Factor(1e-12));
    EXPECT_EQ(lu.Analyses(), 2);
    ExpectKnown(SolveBoth(lu, kBand));
}

} // namespace
} // namespace calc_sparse_test
