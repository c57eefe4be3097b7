/*
 * Compares kx9::StrtodDecimalC with the C library's strtod on plain decimal text, then uses a
 * table for hex, infinity and NaN, which strtod would accept, and for texts without a number.
 */
#include "platform/DecimalText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace decimal_text_test {

namespace {

TEST(DecimalText, PrefixOfDecimalTextsAgreesWithStrtod) {
    // Plain decimal forms: the C library reads exactly as far as we do.
    const char* const texts[] = {"1",     "-2.5",  "+.5",  "15.",   "1e3",  "1E-3", " \t7",
                                 "1e",    "1e+",   "1.5x", "2.5e-3k", "007",  "1.2.3",
                                 "-0.0",  "12e+05", ".5e1j", "3,5"};
    for (const char* text : texts) {
        char* end = nullptr;
        // strtod takes its decimal point from the locale: in the "C" locale that a program starts
        // in, "3,5" gives 3 with one character used.
        const double expected = std::strtod(text, &end);
        std::size_t used = 99;
        EXPECT_EQ(kx9::StrtodDecimalC(text, &used), expected) << text;
        EXPECT_EQ(used, static_cast<std::size_t>(end - text)) << text;
    }
}

TEST(DecimalText, NoHexFloatNoInfinityNoNan) {
    const struct {
        const char* text;
        std::size_t used;
        double value;
    } cases[] = {
        {"0x1.8", 1, 0.0}, {"-0X10", 2, -0.0}, {"INF", 0, 0.0},      {"-infinity", 0, 0.0},
        {"NAN", 0, 0.0},   {"nan(1)", 0, 0.0}, {".", 0, 0.0},        {"-", 0, 0.0},
        {"", 0, 0.0},      {" ", 0, 0.0},      {"e5", 0, 0.0},       {"0x", 1, 0.0},
    };
    for (const auto& c : cases) {
        // No text here has 99 characters, so a call that leaves the count unset fails the check.
        std::size_t used = 99;
        const double v = kx9::StrtodDecimalC(c.text, &used);
        EXPECT_EQ(used, c.used) << c.text;
        // -0.0 equals 0.0, so this does not check the sign of a zero.
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(kx9::DecimalPrefixLength(c.text), c.used) << c.text;
    }
    EXPECT_EQ(kx9::StrtodDecimalC("2.5", nullptr), 2.5);
}

} // namespace

} // namespace decimal_text_test
