/*
 * Tests text helpers, number formatting that must not depend on the user's locale, and the clock
 * functions. The general number format is compared with the C form of printf over fixed edge
 * values and generated ones, so printf serves as the reference and no expected texts are listed.
 * The generators start from fixed seeds, so a failure can be repeated. Tests that change the
 * process-wide locale put it back at their end.
 */
#include "platform/CLocale.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace text_test {

namespace {

TEST(Text, CompareTextFoldsAsciiOnly) {
    EXPECT_EQ(kx9::CompareText("Abc", "aBC"), 0);
    EXPECT_LT(kx9::CompareText("abc", "abd"), 0);
    // With equal letters up to the shorter end, the longer text is the greater.
    EXPECT_GT(kx9::CompareText("abcd", "ABC"), 0);
    EXPECT_LT(kx9::CompareText("", "a"), 0);
    // Bytes above 127 compare by value and are not folded.
    EXPECT_NE(kx9::CompareText("\xc3\xa4", "\xc3\x84"), 0);
    EXPECT_TRUE(kx9::SameText("V(R1)", "v(r1)"));
    EXPECT_FALSE(kx9::SameText("R1", "R10"));
}

TEST(Text, TrimRemovesBlanksAndControls) {
    EXPECT_EQ(kx9::Trim("\t  x y \r\n"), "x y");
    EXPECT_EQ(kx9::TrimLeft("  x "), "x ");
    EXPECT_EQ(kx9::TrimRight("  x "), "  x");
    EXPECT_EQ(kx9::Trim("   "), "");
}

struct IntCase {
    const char* text;
    int expected;
};

TEST(Text, ToIntDef) {
    // Blanks may lead but not trail, and a sign may stand before a hexadecimal number. Decimal
    // input must fit the int range, so 2147483648 gives the fallback -99. Hexadecimal input may
    // fill all 32 bits and is then taken as a signed pattern: $FFFFFFFF is -1, while $100000000
    // needs a 33rd bit and fails.
    const IntCase cases[] = {
        {"0", 0},         {"42", 42},
        {"-17", -17},     {"+5", 5},
        {"  12", 12},     {"$1F", 31},
        {"0x10", 16},     {"0XfF", 255},
        {"-$10", -16},    {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -99}, {"$FFFFFFFF", -1},
        {"$100000000", -99}, {"", -99},
        {"-", -99},       {"12 ", -99},
        {"1.5", -99},     {"abc", -99},
        {"0x", -99},      {"$", -99},
    };
    for (const auto& c : cases) EXPECT_EQ(kx9::ToIntDef(c.text, -99), c.expected) << c.text;
}

TEST(CLocale, NumbersIgnoreTheUserLocale) {
    // A locale with a decimal comma, when the machine has one; the C forms
    // must not change either way.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the storage behind the
    // pointer.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(kx9::FormatC("%.3f", 1.5), "1.500");
    char* end = nullptr;
    const char* text = "2.25x";
    EXPECT_DOUBLE_EQ(kx9::StrtodC(text, &end), 2.25);
    // Reading stops at the "x", after the four characters of "2.25".
    EXPECT_EQ(end, text + 4);
    double v = 0;
    EXPECT_EQ(kx9::SscanfC("3.5", "%lf", &v), 1);
    EXPECT_DOUBLE_EQ(v, 3.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CLocale, FormatCHandlesLongTexts) {
    const std::string long_text(1000, 'x');
    EXPECT_EQ(kx9::FormatC("<%s>", long_text.c_str()), "<" + long_text + ">");
    char buf[4];
    // The result is the full length of 5 although only three digits and the terminator fit in the
    // buffer.
    EXPECT_EQ(kx9::SnprintfC(buf, sizeof buf, "%d", 12345), 5);
    EXPECT_STREQ(buf, "123");
}

TEST(CLocale, GeneralTextIsPrintfsText) {
    // Against printf's own text at the precisions in use, on edge values and on numbers of
    // every exponent taken from pseudo-random bit patterns.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double max = std::numeric_limits<double>::max();
    std::vector<double> values = {0.0, -0.0, 1.0, -1.5, 0.1, 1.0 / 3.0, 2.4999999999999999e-07,
                                  1e16, 1e17, 123456789012345678.0, 9.999999999999999e22,
                                  0.0001, 0.00001, 5e-324, 2.2250738585072014e-308, max,
                                  inf, -inf, nan, -nan};
    std::uint64_t bits = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 2000; i++) {
        // Unsigned arithmetic wraps at 64 bits, which gives the same sequence in each run.
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        double v = 0;
        // Copying the bytes reads the bits as a double without breaking the aliasing rules. The
        // result may be a NaN, an infinity or a subnormal, which printf has texts for as well.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const int precision : {1, 6, 15, 17}) {
        for (const double v : values) {
            char text[kx9::kGeneralTextMax];
            const std::size_t n = kx9::FormatGeneralC(text, v, precision);
            EXPECT_EQ(std::string(text, n), kx9::FormatC("%.*g", precision, v)) << precision;
        }
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CLocale, GeneralTextIsPrintfsTextAtEveryPrecisionOnTableNumbers) {
    // The numbers tables hold (time grids, values from 1e-13 to 1e24 with every mantissa),
    // exact ties at each precision, powers of ten and their neighbours, 2^53 and beyond: every
    // precision, against printf.
    std::vector<double> values = {0.5, 1.5, 2.5, 0.25, 0.125, 0.375, 9.5, 99.5, 0.95, 0.05};
    for (const double v : {999999.5, 1e-5, 1e-4, 9.9999e-5, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23})
        values.push_back(v);
    for (const double v :
         {9007199254740992.0, 9007199254740993.0, 18014398509481990.0, 123456789012345678901.0,
          0.1 + 0.2, 2.4999999999999999e-07, 6.0, 1.05, 1e-13})
        values.push_back(v);
    for (int d = -14; d <= 24; d++) {
        const double p = std::pow(10.0, d);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, 1e300));
        // Just below the next power of ten, where rounding carries through all digits: for p = 1
        // and 15 digits, -9.999999999999999 becomes -10.
        values.push_back(-p * 9.999999999999999);
    }
    double t = 0;
    for (int i = 0; i < 2000; i++) {
        t += 1e-6 / 4; // a grid summed step by step, as a run's times are
        values.push_back(t);
        values.push_back(i * 1e-6);
        // Multiples of 1/64 are exact in binary and end after a few decimals, so they give true
        // ties: 0.015625 at four digits lies halfway between 0.01562 and 0.01563.
        values.push_back(i / 64.0);
    }
    std::uint64_t bits = 0x2545f4914f6cdd1du;
    for (int i = 0; i < 3000; i++) {
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        // The shift leaves 53 bits, and dividing by 2^53 brings them below 1, so the mantissa lies
        // between 1 and 2.
        const double mantissa = 1.0 + double(bits >> 11) / 9007199254740992.0;
        const int exponent = int((bits >> 3) % 125) - 45; // 2^-45 to 2^79
        values.push_back((i % 2 ? -1 : 1) * std::ldexp(mantissa, exponent));
    }
    for (int precision = 1; precision <= 17; precision++) {
        for (const double v : values) {
            char text[kx9::kGeneralTextMax];
            const std::size_t n = kx9::FormatGeneralC(text, v, precision);
            // ASSERT stops at the first difference; seventeen precisions over thousands of values
            // could otherwise flood the output.
            ASSERT_EQ(std::string(text, n), kx9::FormatC("%.*g", precision, v))
                << "precision " << precision;
        }
    }
}

TEST(Clock, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(kx9::MulDiv(10, 3, 4), 8);  // 7.5
    // -7.5 goes to -8, away from zero, and the next case shows that a negative divisor does the
    // same.
    EXPECT_EQ(kx9::MulDiv(-10, 3, 4), -8);
    EXPECT_EQ(kx9::MulDiv(10, 3, -4), -8);
    EXPECT_EQ(kx9::MulDiv(7, 1, 3), 2);
    EXPECT_EQ(kx9::MulDiv(1 << 30, 8, 16), 1 << 29); // product beyond 32 bits
    // A zero divisor gives -1 and does not trap.
    EXPECT_EQ(kx9::MulDiv(5, 5, 0), -1);
}

TEST(Clock, ClockMsIsWallTime) {
    const auto t0 = kx9::ClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto t1 = kx9::ClockMs();
    // The limit is below the 30 ms slept to leave room for the clock's rounding.
    EXPECT_GE(t1 - t0, 25); // a sleep spends no CPU time, but wall time passes
}

TEST(Clock, CoarseClockFollowsClockMsWithinATick) {
    // Never ahead of ClockMs, and behind it by one tick at most (ticks are 1 to 10 ms).
    for (int i = 0; i < 200; i++) {
        // The coarse reading is taken between two fine ones, so a delay of the thread between the
        // calls cannot make the check fail: it is held against the later reading above and the
        // earlier one below.
        const auto fine_before = kx9::ClockMs();
        const auto coarse = kx9::CoarseClockMs();
        const auto fine_after = kx9::ClockMs();
        ASSERT_LE(coarse, fine_after);
        ASSERT_GE(coarse, fine_before - 20);
        // The pauses spread the loop over several ticks, which 200 quick readings might not reach.
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const auto t0 = kx9::CoarseClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_GE(kx9::CoarseClockMs() - t0, 40);
}

} // namespace

} // namespace text_test
