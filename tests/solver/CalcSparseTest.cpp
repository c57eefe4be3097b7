// The sparse factors against the dense elimination on whole runs of stored documents,
// switching ones among them: the same points, the same values to rounding.

#include "solver/Calc.h"
#include "support/DocRunner.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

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

class CalcSparseDoc : public testing::TestWithParam<SSparseDocCase> {};

TEST_P(CalcSparseDoc, SparseRunFollowsTheDenseRun) {
    const kx9test::RunResult dense = RunSparseDocPath(GetParam(), CCalc::SOLVE_DENSE);
    const kx9test::RunResult sparse = RunSparseDocPath(GetParam(), CCalc::SOLVE_SPARSE);
    ASSERT_TRUE(dense.ok) << dense.error;
    ASSERT_TRUE(sparse.ok) << sparse.error;
    EXPECT_EQ(dense.sparse_solves, 0);
    EXPECT_GT(sparse.sparse_solves, 0);
    ASSERT_EQ(dense.names, sparse.names);
    ASSERT_EQ(dense.rows.size(), sparse.rows.size());
    ASSERT_GT(dense.rows.size(), 10u);
    const std::size_t width = dense.names.size();
    // Each column's own scale: a relative 1e-12 of its largest value.
    std::vector<double> scale(width, 0.0);
    for (const auto& row : dense.rows)
        for (std::size_t c = 0; c < width && c < row.size(); c++)
            scale[c] = std::max(scale[c], std::fabs(row[c]));
    for (std::size_t r = 0; r < dense.rows.size(); r++) {
        ASSERT_EQ(dense.rows[r].size(), sparse.rows[r].size());
        for (std::size_t c = 0; c < width; c++) {
            const double a = dense.rows[r][c];
            const double b = sparse.rows[r][c];
            if (std::isnan(a) && std::isnan(b)) continue;
            ASSERT_LE(std::fabs(a - b), 1e-12 * scale[c])
                << dense.names[c] << " at row " << r << ": " << a << " against " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, CalcSparseDoc,
                         testing::Values(SSparseDocCase{"RCLadder40.kx9", 0},
                                         SSparseDocCase{"RectifiedLadder.kx9", 0},
                                         SSparseDocCase{"../../models/data/HalfWave.kx9", 0},
                                         SSparseDocCase{"../../models/data/RCPulse.kx9", 0},
                                         SSparseDocCase{"../../models/data/LCTank.kx9", 0},
                                         SSparseDocCase{"../../../examples/Rectifier.kx9", 1e-3}));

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

} // namespace
} // namespace calc_sparse_test
