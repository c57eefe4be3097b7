#include "values/Formula.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Formula, NewValueIsPlainZero) {
    const CFormula f;
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(f.value, 0.0);
    EXPECT_FALSE(f.invalid);
    EXPECT_FALSE(f.empty);
    EXPECT_EQ(f.format, CFormula::fmtDouble);
    EXPECT_EQ(f.bits, 32);
    EXPECT_FALSE(f.IsEmpty());
}

TEST(Formula, SetEmptyThenSetValKeepsTheFlagButHasAValue) {
    CFormula f;
    f.text = "=x";
    f.invalid = true;
    f.SetEmpty();
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_TRUE(std::isnan(f.value));
    EXPECT_EQ(f.text, "");
    EXPECT_FALSE(f.invalid);

    f.SetVal(5);
    EXPECT_TRUE(f.empty);
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_EQ(f.value, 5.0);
}

TEST(Formula, ClearFormulaOfAnInvalidValueGivesZero) {
    CFormula f;
    f.text = "=a+b";
    f.value = 7;
    f.invalid = true;
    f.ClearFormula();
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(f.value, 0.0);
    EXPECT_FALSE(f.invalid);
}

TEST(Formula, ClearFormulaOfAValidValueKeepsIt) {
    CFormula f;
    f.text = "=2*3";
    f.value = 6;
    f.empty = true;
    f.ClearFormula();
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(f.value, 6.0);
    EXPECT_TRUE(f.empty);
}

} // namespace
