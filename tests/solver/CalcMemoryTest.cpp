#include "document/Doc.h"
#include "document/Tran.h"
#include "solver/Calc.h"

#include <gtest/gtest.h>
#include <memory>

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

} // namespace

} // namespace calc_memory_test
