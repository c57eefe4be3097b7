#include "document/Doc.h"
#include "document/Tran.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/DocRunner.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

namespace calc_memory_test {

namespace {

// 80 M + 67 N + 18 N N, worked out by hand.
constexpr std::uint64_t kBytes4x6 = 480 + 268 + 288;
constexpr std::uint64_t kBytes3x3 = 240 + 201 + 162;

TEST(CalcMemory, MatricesCountInTheAnalysisOfTheRun) {
    CDoc doc;
    doc.tran->memory_in_use = 5000; // points of earlier runs
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 6));
    EXPECT_EQ(doc.tran->memory_in_use.load(), 5000 + kBytes4x6);
    EXPECT_EQ(doc.freq->memory_in_use.load(), 0u);
    // Matrices made again replace the count of the old ones.
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    EXPECT_EQ(doc.tran->memory_in_use.load(), 5000 + kBytes3x3);
    calc.ClearCalc();
    EXPECT_EQ(doc.tran->memory_in_use.load(), 5000u);
    EXPECT_EQ(calc.matrix_bytes, 0);
    calc.ClearCalc();
    EXPECT_EQ(doc.tran->memory_in_use.load(), 5000u);
}

TEST(CalcMemory, AcMatricesLeaveTheAcAnalysisWhenATransientRunStarts) {
    CDoc doc;
    CCalc calc(&doc);
    calc.InitCalc(false);
    ASSERT_TRUE(calc.AllocMatr(4, 6));
    EXPECT_EQ(doc.freq->memory_in_use.load(), kBytes4x6);
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
    calc.InitCalc(true);
    EXPECT_EQ(doc.freq->memory_in_use.load(), 0u);
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
}

TEST(CalcMemory, FreedArraysAreNoLongerCounted) {
    CDoc doc;
    auto calc = std::make_unique<CCalc>(&doc);
    // Dense rows at any size, as the dense benchmark keeps them.
    calc->sparse_rows_from = std::numeric_limits<int>::max();
    ASSERT_TRUE(calc->AllocMatr(4, 6));
    // A request too big frees the old arrays before it fails.
    EXPECT_FALSE(calc->AllocMatr(20000, 20000));
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
    ASSERT_TRUE(calc->AllocMatr(3, 3));
    calc->DeleteMatr();
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
    ASSERT_TRUE(calc->AllocMatr(3, 3));
    calc.reset();
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
}

TEST(CalcMemory, EntryRowsCountTheEntriesTheyHold) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(100, 120)); // entry rows from 61 unknowns on
    ASSERT_TRUE(calc.sparse_rows);
    // 80 M + 67 N for the arrays by unknown, and the two lists of (empty) rows.
    const std::int64_t base = 80 * 120 + 67 * 100 + 2 * 100 * std::int64_t(sizeof(SSparseRow));
    EXPECT_EQ(calc.matrix_bytes, base);
    EXPECT_EQ(doc.tran->memory_in_use.load(), std::uint64_t(base));
    // 10 entries of B in row 3 and 5 of C in row 7: 13 bytes each (column, value, flag),
    // at most twice that as the rows grow by doubling.
    for (int j = 1; j <= 10; j++)
        calc.SetB(3, j, 1.0 + j);
    for (int j = 20; j < 25; j++)
        calc.AddC(7, j, 1e-9);
    calc.RecountMatrixBytes();
    EXPECT_GE(calc.matrix_bytes - base, 15 * 13);
    EXPECT_LE(calc.matrix_bytes - base, 2 * 15 * 13);
    EXPECT_EQ(doc.tran->memory_in_use.load(), std::uint64_t(calc.matrix_bytes));
    // Cleared rows keep their room for the next stamps: still held, still counted.
    const std::int64_t held = calc.matrix_bytes;
    calc.ZeroMatr();
    calc.RecountMatrixBytes();
    EXPECT_EQ(calc.matrix_bytes, held);
    // Dense copies for a dense elimination add their 18 N^2 bytes.
    ASSERT_TRUE(calc.MakeDense());
    EXPECT_EQ(calc.matrix_bytes, held + 18 * 100 * 100);
    calc.DeleteMatr();
    EXPECT_EQ(doc.tran->memory_in_use.load(), 0u);
}

TEST(CalcMemory, SparseFactorsCountWhileTheRunKeepsThem) {
    std::string error;
    std::unique_ptr<CDoc> doc =
        kx9test::LoadDocument(std::string(KX9_TEST_DATA_DIR) + "/RCLadder40.kx9", error);
    ASSERT_TRUE(doc) << error;
    CCalc& calc = *doc->calc;
    calc.sim_start();
    // Into the steps with the kept factors of the trapezoidal matrix.
    for (int k = 0; k < 50 && calc.run_state != CCalc::kRunTrapezoid; k++)
        ASSERT_TRUE(calc.sim_execute()) << calc.GetError();
    ASSERT_EQ(calc.run_state, CCalc::kRunTrapezoid);
    ASSERT_GT(calc.sparse_solves, 0);
    const std::int64_t n = calc.unknown_count;
    const std::int64_t m = calc.total_count;
    std::int64_t entries = 0;
    for (int i = 0; i < n; i++)
        entries += std::int64_t(calc.b_rows[i].size + calc.c_rows[i].size);
    ASSERT_GT(entries, 2 * 40);
    // The arrays, the rows and at least their entries; the factors and the kept matrix
    // come on top.
    const std::int64_t rows = 80 * m + 67 * n + 2 * n * std::int64_t(sizeof(SSparseRow));
    EXPECT_GT(calc.matrix_bytes, rows + 13 * entries);
    // The rest of the analysis' statistic is the traces' chunks.
    const std::uint64_t chunk = std::uint64_t(kDataChunkPoints) * 16;
    const std::uint64_t in_use = doc->tran->memory_in_use.load();
    ASSERT_GE(in_use, std::uint64_t(calc.matrix_bytes));
    EXPECT_EQ((in_use - std::uint64_t(calc.matrix_bytes)) % chunk, 0u);
    const std::uint64_t points = in_use - std::uint64_t(calc.matrix_bytes);
    calc.sim_stop();
    EXPECT_EQ(calc.matrix_bytes, 0);
    EXPECT_EQ(doc->tran->memory_in_use.load(), points);
}

} // namespace

} // namespace calc_memory_test
