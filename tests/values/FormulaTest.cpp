/*
 * Pins down how a CFormula holds a number, turns it into text and evaluates its expression. The
 * tests set the public fields directly, make one call and compare the fields or the returned text.
 * State changes come first, then OutValue() by format and width, then CalculateFormula(), which
 * reports success by its return value and a new result through its last argument. Evaluation also
 * touches two globals, random_function_used and m_global_errstr, so a test that reads the error
 * text clears it first.
 */
#include "values/Formula.h"

#include "values/ErrStr.h"
#include "values/EvalFunctions.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace formula_test {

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

    // SetVal() replaces the NaN but leaves the flag raised, so the flag alone does not tell
    // whether there is a value; callers have to ask IsEmpty().
    f.SetVal(5);
    EXPECT_TRUE(f.empty);
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_EQ(f.value, 5.0);
}

// The old 7 goes away together with the invalid mark, while the next test shows that a valid 6
// survives the same call.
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

namespace {

// One case: format, bits and value go into a CFormula, and expected is the text OutValue() must
// give.
struct OutRow {
    std::int32_t format;
    std::int32_t bits;
    double value;
    const char* expected;
};

const double kNaN = std::nan("");

// Hand-computed texts of the integer formats.
constexpr OutRow kIntegerRows[] = {
    {CFormula::fmtHex, 32, 255, "0xFF"},
    {CFormula::fmtHex, 8, -1, "0xFF"},
    {CFormula::fmtHex, 16, -1, "0xFFFF"},
    {CFormula::fmtHex, 32, -1, "0xFFFFFFFF"},
    {CFormula::fmtHex, 24, -1, "0xFFFFFFFF"}, // an unknown width keeps all 32 bits
    {CFormula::fmtHex, 32, 1e10, "0x80000000"},
    {CFormula::fmtHex, 32, 48879.9, "0xBEEF"},
    {CFormula::fmtBin, 32, 5, "0b101"},
    {CFormula::fmtBin, 8, -2, "0b11111110"},
    {CFormula::fmtBin, 32, -1e300, "0b10000000000000000000000000000000"},
    {CFormula::fmtOct, 32, 8, "010"},
    {CFormula::fmtOct, 32, -1, "037777777777"},
    {CFormula::fmtOct, 16, 511, "0777"},
    {CFormula::fmtInt, 32, -3.7, "-3"},
    {CFormula::fmtInt, 32, 3.99, "3"},
    {CFormula::fmtInt, 16, -1, "65535"},
    {CFormula::fmtInt, 8, 256, "0"},
    {CFormula::fmtInt, 32, 2147483647.9, "2147483647"},
    {CFormula::fmtInt, 32, -2147483648.5, "-2147483648"},
    {CFormula::fmtInt, 32, 2147483648.0, "-2147483648"},
    {CFormula::fmtInt, 32, 1e10, "-2147483648"},
    {CFormula::fmtInt, 32, -0.9, "0"},
};

// The fraction is cut off towards zero, then the number is limited to 32 bits and masked to the
// width. So 48879.9 becomes 48879, or 0xBEEF, and -2 in 8 bits becomes 254, or 0b11111110. Values
// beyond the 32-bit range, such as 1e10, give the lowest integer. Narrow widths print unsigned,
// which turns -1 in 16 bits into 65535.
TEST(FormulaOutValue, IntegerFormats) {
    for (const OutRow& row : kIntegerRows) {
        CFormula f;
        f.format = row.format;
        f.bits = row.bits;
        f.value = row.value;
        EXPECT_EQ(f.OutValue(), row.expected)
            << "format " << row.format << " bits " << row.bits << " value " << row.value;
    }
}

// A new formula already holds 0, so only the format varies; zero is written without a prefix.
TEST(FormulaOutValue, ZeroIsZeroInEveryIntegerFormat) {
    for (std::int32_t format : {1, 2, 3, 4}) {
        CFormula f;
        f.format = format;
        EXPECT_EQ(f.OutValue(), "0") << format;
    }
}

TEST(FormulaOutValue, NaNThatIsNotEmptyIsTheLowestIntegerPattern) {
    CFormula f;
    f.value = kNaN;
    f.format = CFormula::fmtHex;
    // NaN takes the same path as an out-of-range number, because the empty flag is not set here.
    EXPECT_EQ(f.OutValue(), "0x80000000");
    f.format = CFormula::fmtDouble;
    EXPECT_EQ(f.OutValue(), "");
}

TEST(FormulaOutValue, DoubleFormatIsTwelveDigitEngineeringText) {
    const OutRow rows[] = {
        {CFormula::fmtDouble, 32, 0, "0"},
        {CFormula::fmtDouble, 32, 1500, "1.5e+3"},
        {CFormula::fmtDouble, 32, 0.5, "500e-3"},
        {CFormula::fmtDouble, 32, 1e-13, "100e-15"},
        {CFormula::fmtDouble, 32, -4700, "-4.7e+3"},
        {CFormula::fmtDouble, 32, 0.333333333333, "333.333333333e-3"},
        {7, 32, 1500, "1.5e+3"}, // an unknown format is shown as a double
        {-1, 32, 2.5, "2.5"},
    };
    for (const OutRow& row : rows) {
        CFormula f;
        f.format = row.format;
        f.value = row.value;
        EXPECT_EQ(f.OutValue(), row.expected) << row.value;
    }
}

TEST(FormulaOutValue, EmptyAndInvalidStatesComeFirst) {
    CFormula f;
    f.format = CFormula::fmtHex;
    // If emptiness were not tested before the format, the stored NaN would come out as 0x80000000.
    f.SetEmpty();
    EXPECT_EQ(f.OutValue(), "");

    CFormula g;
    g.format = CFormula::fmtHex;
    g.value = 255;
    g.invalid = true;
    EXPECT_EQ(g.OutValue(), "#VAL");
    // An empty flag with a value is no empty value.
    g.invalid = false;
    g.empty = true;
    EXPECT_EQ(g.OutValue(), "0xFF");
}

} // namespace

namespace {

// Without a leading "=" the text is evaluated once and then cleared, leaving only the number.
TEST(FormulaCalculate, OneTimeExpressionKeepsTwelveDigitsAndDropsTheText) {
    CFormula f;
    f.text = "1/3";
    bool changed = false;
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    // The exact comparison holds because the result is rounded to twelve digits before it is
    // stored; the unrounded 1.0/3 would differ.
    EXPECT_EQ(f.value, 0.333333333333);
    EXPECT_EQ(f.text, "");
    EXPECT_TRUE(changed);

    f.text = "2/3";
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    EXPECT_EQ(f.value, 0.666666666667);
    EXPECT_TRUE(changed);
}

TEST(FormulaCalculate, LiveFormulaKeepsItsTextAndReportsAChangeOnce) {
    CFormula f;
    f.text = "=2*3";
    bool changed = false;
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    EXPECT_EQ(f.value, 6.0);
    EXPECT_EQ(f.text, "=2*3");
    EXPECT_TRUE(changed);

    // The same result 6 comes out again, so the call must actively set changed back to false.
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    EXPECT_EQ(f.value, 6.0);
    EXPECT_FALSE(changed);
}

TEST(FormulaCalculate, PlainValueReportsNoChange) {
    CFormula f;
    f.SetVal(4.7e3);
    // Starting from true shows that the call writes the argument even when there is no expression
    // to evaluate.
    bool changed = true;
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(f.value, 4700.0);
}

TEST(FormulaCalculate, RandomFormulaNeverReportsAChange) {
    CFormula f;
    f.text = "=1000+rand(1)";
    bool changed = true;
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    // The value moved from 0 to at least 1000, yet no change is reported, so changed cannot be
    // used to notice new random results.
    EXPECT_FALSE(changed);
    EXPECT_GE(f.value, 1000.0);
    EXPECT_LE(f.value, 1001.0);
    EXPECT_EQ(f.text, "=1000+rand(1)");
    // The flag is global; left raised, it would outlive the evaluation that set it.
    EXPECT_FALSE(random_function_used);
}

TEST(FormulaCalculate, FailureLeavesValueTextAndFlagsAlone) {
    CFormula f;
    f.value = 12;
    f.text = "=2*(3";
    f.empty = true;
    // Cleared so that the text checked at the end can only come from this failed call.
    m_global_errstr.clear();
    bool changed = true;
    EXPECT_FALSE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(f.value, 12.0);
    EXPECT_EQ(f.text, "=2*(3");
    EXPECT_TRUE(f.empty);
    // A syntax error shows in the return value and the error text, not in the invalid flag.
    EXPECT_FALSE(f.invalid);
    EXPECT_NE(m_global_errstr, "");
}

TEST(FormulaCalculate, NaNResultIsStoredAsItIs) {
    CFormula f;
    // A remainder by zero counts as a successful evaluation with the result NaN, which replaces
    // the initial 0 and so is a change.
    f.text = "=7%0";
    bool changed = false;
    ASSERT_TRUE(f.CalculateFormula(nullptr, nullptr, nullptr, changed));
    EXPECT_TRUE(std::isnan(f.value));
    EXPECT_TRUE(changed);
}

} // namespace

} // namespace formula_test
