/*
 * Checks the helpers that compare doubles within a tolerance and convert values to and from text:
 * decimal numbers, the hex form of a double, percent-escaped text and the unique-id counter.
 * Literal tables fix the edge cases, while the hex and escaping tests also build their expected
 * text with the C library and then send it back through the inverse function. Doubles that must
 * survive unchanged are compared by bit pattern, since == can tell neither NaNs nor signed zeros
 * apart. The tests keep no state between them except the id counter, which the last test measures
 * relative to its first draw.
 */
#include "values/Compare.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace compare_test {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The expected value is a three-way result: 0 for equal within tolerance, -1 when a is smaller, 1
// when a is larger or when the table's NaN and equal-infinity rows apply.
struct CompareCase {
    double a;
    double b;
    int expected;
};

TEST(Compare, CompareValuesTable) {
    // The rows at 1e-13 and 1e-11 bracket the tolerance around 1.0. It is relative: 1e300 and
    // 1e300 * (1 + 1e-13) differ by about 1e287 and still count as equal, while 0.0 and 1e-300 do
    // not. A NaN on either side gives 1, as do two equal infinities, so swapping the arguments
    // does not always flip the sign.
    const CompareCase cases[] = {
        {1.0, 1.0 + 1e-13, 0},   {1.0 + 1e-13, 1.0, 0},
        {1.0, 1.0 + 1e-11, -1},  {1.0 + 1e-11, 1.0, 1},
        {2.0, 1.0, 1},           {1.0, 2.0, -1},
        {0.0, 1e-300, -1},       {1e-300, 0.0, 1},
        {0.0, 0.0, 0},           {0.0, -0.0, 0},
        {-1.0, -1.0 - 1e-13, 0}, {-1.0, -2.0, 1},
        {-2.0, -1.0, -1},        {1e300, 1e300 * (1 + 1e-13), 0},
        {kNaN, 1.0, 1},          {1.0, kNaN, 1},
        {kNaN, kNaN, 1},         {kNaN, kInf, 1},
        {kInf, kInf, 1},         {-kInf, -kInf, 1},
        {1.0, kInf, -1},         {-kInf, 1.0, -1},
        {kInf, 1.0, 1},          {kInf, -kInf, 1},
        {-kInf, kInf, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareValues(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(Compare, CompareValuesResUsesGivenTolerance) {
    // The relative difference is about 1e-3, which lies under 1e-2 but over 1e-4, so the same pair
    // changes from equal to ordered.
    EXPECT_EQ(CompareValuesRes(1.0, 1.001, 1e-2), 0);
    EXPECT_EQ(CompareValuesRes(1.0, 1.001, 1e-4), -1);
    EXPECT_EQ(CompareValuesRes(1.001, 1.0, 1e-4), 1);
    // Measured against the larger value the difference is exactly 1.0, the same as the tolerance,
    // and the pair still counts as different.
    EXPECT_EQ(CompareValuesRes(0.0, 1e-300, 1.0), -1);
    // With a tolerance of zero, identical values must still be equal; a bare "difference <
    // tolerance" would ask for 0 < 0 and fail.
    EXPECT_EQ(CompareValuesRes(5.0, 5.0, 0.0), 0);
}

TEST(Compare, CompareDoubleTreatsNaNsAndInfinities) {
    // Unlike CompareValues, this equality accepts NaN with NaN, and two infinities whatever their
    // signs. A NaN or infinity beside a finite number is unequal, even for 1e308.
    const struct {
        double a;
        double b;
        bool expected;
    } cases[] = {
        {kNaN, kNaN, true},    {kNaN, 1.0, false},       {1.0, kNaN, false},
        {kInf, -kInf, true},   {kInf, kInf, true},       {kInf, 1e308, false},
        {1e308, -kInf, false}, {1.0, 1.0 + 1e-13, true}, {1.0, 1.0 + 1e-11, false},
        {0.0, -0.0, true},     {0.0, 1e-300, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareDouble(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(Compare, IsTooSmall) {
    // The result is the first argument itself or 0.0, not a flag: 1e-13 vanishes beside 1.0, while
    // 1e-11 is kept. The signs of both arguments are ignored in that decision.
    EXPECT_EQ(IsTooSmall(1e-13, 1.0), 0.0);
    EXPECT_EQ(IsTooSmall(-1e-13, 1.0), 0.0);
    EXPECT_EQ(IsTooSmall(1e-13, -1.0), 0.0);
    EXPECT_EQ(IsTooSmall(1e-11, 1.0), 1e-11);
    // Nothing is negligible beside a zero reference, so the value comes back unchanged.
    EXPECT_EQ(IsTooSmall(5.0, 0.0), 5.0);
    EXPECT_TRUE(std::isnan(IsTooSmall(kNaN, 1.0)));
}

TEST(Compare, IsGoodIsFiniteness) {
    EXPECT_TRUE(isgood(0.0));
    EXPECT_TRUE(isgood(-0.0));
    // The smallest subnormal counts as good, so a test for normal numbers such as std::isnormal
    // could not replace the finiteness check.
    EXPECT_TRUE(isgood(4.9e-324));
    EXPECT_TRUE(isgood(std::numeric_limits<double>::max()));
    EXPECT_FALSE(isgood(kNaN));
    EXPECT_FALSE(isgood(kInf));
    EXPECT_FALSE(isgood(-kInf));
}

TEST(Compare, ToDouble) {
    EXPECT_TRUE(std::isnan(ToDouble("")));
    EXPECT_EQ(ToDouble("inf"), kInf);
    EXPECT_EQ(ToDouble("-inf"), -kInf);
    // Reading stops at the first character that cannot continue the number, and the prefix read so
    // far is the result.
    EXPECT_EQ(ToDouble("1.5e3xyz"), 1500.0);
    EXPECT_EQ(ToDouble("abc"), 0.0);
    EXPECT_EQ(ToDouble("  -2.25"), -2.25);
    EXPECT_EQ(ToDouble(".5"), 0.5);
    EXPECT_EQ(ToDouble("7."), 7.0);
    // An exponent mark without digits is not part of the number, so both "3e" and "3e+" fall back
    // to 3.
    EXPECT_EQ(ToDouble("3e"), 3.0);
    EXPECT_EQ(ToDouble("3e+"), 3.0);
    EXPECT_EQ(ToDouble("1e-3"), 1e-3);
    EXPECT_EQ(ToDouble("(1)"), 0.0);
    EXPECT_EQ(ToDouble("-"), 0.0);
    EXPECT_EQ(ToDouble("."), 0.0);
    // Only the exact words are infinities, and only decimal numbers are read.
    EXPECT_EQ(ToDouble("INF"), 0.0);
    EXPECT_EQ(ToDouble("nan"), 0.0);
    EXPECT_EQ(ToDouble("0x10"), 0.0);
    // A decimal value beyond the range of double becomes infinity rather than the largest finite
    // number.
    EXPECT_EQ(ToDouble("1e999"), kInf);
    EXPECT_EQ(ToDouble("0.1"), 0.1);
}

// Independent oracle: the bytes of the value in memory order, printed by the C library.
std::string HexOracle(double v) {
    unsigned char bytes[8];
    // Copying the bytes keeps the machine's memory order, so on a little-endian machine the lowest
    // mantissa byte is printed first.
    std::memcpy(bytes, &v, 8);
    std::string out = "#";
    char buf[3];
    for (const unsigned char b : bytes) {
        // The bytes must be unsigned: a negative signed char would be widened to an int and print
        // as FFFFFF.. instead of two digits.
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

TEST(Compare, DoubleToHexExamples) {
    // Both zeros are written as a plain "0" without the "#" mark, which drops the sign.
    EXPECT_EQ(double_to_hex(0.0), "0");
    EXPECT_EQ(double_to_hex(-0.0), "0");
    // The bits of 1.0 are 0x3FF0000000000000; with the lowest byte first, F0 and 3F come last.
    EXPECT_EQ(double_to_hex(1.0), "#000000000000F03F");
    EXPECT_EQ(double_to_hex(-2.5), "#00000000000004C0");
    EXPECT_EQ(double_to_hex(0.1), "#9A9999999999B93F");
    EXPECT_EQ(double_to_hex(kInf), "#000000000000F07F");
    EXPECT_EQ(double_to_hex(-kInf), "#000000000000F0FF");
    EXPECT_EQ(double_to_hex(4.9e-324), "#0100000000000000");
}

TEST(Compare, HexRoundTripIsBitExact) {
    std::vector<double> values = {1.0,
                                  -1.0,
                                  0.1,
                                  -2.5,
                                  kInf,
                                  -kInf,
                                  kNaN,
                                  -kNaN,
                                  std::numeric_limits<double>::signaling_NaN(),
                                  std::bit_cast<double>(std::uint64_t{0x7FF0000000000123}),
                                  std::bit_cast<double>(std::uint64_t{0xFFF8DEADBEEF0001}),
                                  4.9e-324,
                                  -4.9e-324,
                                  std::numeric_limits<double>::denorm_min() * 12345,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  3.14159265358};
    // The fixed seed makes the values the same on every run, so a failure can be repeated.
    std::mt19937_64 gen(12345);
    for (int i = 0; i < 2000; ++i) {
        // Random bits, unlike random numbers from a range, reach all exponents and may also form
        // NaNs with arbitrary payloads.
        const double v = std::bit_cast<double>(gen());
        // Zeros are left out because they are written as "0", which HexOracle does not produce.
        // NaN passes this test, as NaN != 0.0 is true.
        if (v != 0.0) values.push_back(v);
    }
    for (const double v : values) {
        const AnsiString text = double_to_hex(v);
        EXPECT_EQ(text, HexOracle(v));
        const double back = hex_to_double(text);
        // Comparing bits lets NaNs match themselves and would reveal a changed payload or sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
    }
}

TEST(Compare, ZeroComesBackAsPositiveZero) {
    const double back = hex_to_double(double_to_hex(-0.0));
    // 0.0 == -0.0 holds, so only the bit pattern can show that the sign is gone.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), 0u);
}

TEST(Compare, HexToDoubleMalformedInput) {
    EXPECT_EQ(hex_to_double("#000000000000f03f"), 1.0);
    // Bytes for which there are no digits are zero.
    EXPECT_EQ(hex_to_double("#0000"), 0.0);
    // Without the leading "#" the text is not read as hex, nor as a decimal number.
    EXPECT_EQ(hex_to_double("1.0"), 0.0);
    EXPECT_EQ(hex_to_double(""), 0.0);
    EXPECT_EQ(hex_to_double("#"), 0.0);
    EXPECT_EQ(hex_to_double(static_cast<const char*>(nullptr)), 0.0);
    // Only 16 digits are read; what follows is ignored.
    EXPECT_EQ(hex_to_double("#000000000000F03F99"), 1.0);
    // Non-hex characters count as 0: "Z" in the top nibble position leaves 0x0F.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(hex_to_double("#000000000000F0ZF")),
              std::uint64_t{0x0FF0} << 48);
    // Pair k is byte k; a lone last digit is dropped.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(hex_to_double("#0102F")), std::uint64_t{0x0201});
    EXPECT_EQ(hex_to_double(AnsiString("#000000000000F03F")), 1.0);
    // The view covers "#" and 16 digits, leaving out the trailing "xx".
    EXPECT_EQ(hex_to_double(std::string_view("#000000000000F03Fxx", 17)), 1.0);
}

TEST(Compare, HexToBin) {
    // The 0xEE filler shows which bytes a call has left untouched.
    unsigned char out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // The return value is the number of bytes written. Three digits make one full pair, and the
    // lone third digit writes nothing.
    EXPECT_EQ(hex_to_bin("0A1", out, 16), 1);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xEE);
    // The limit counts hex characters, not bytes: 2 allows one pair, and so does 3 below.
    EXPECT_EQ(hex_to_bin("0A1B", out, 2), 1);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_EQ(hex_to_bin("0A1B", out, 3), 1);
    EXPECT_EQ(hex_to_bin("0A1B", out, 0), 0);
    EXPECT_EQ(hex_to_bin("0A1B", out, -5), 0);
    EXPECT_EQ(hex_to_bin("ffe0", out, 16), 2);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xE0);
    EXPECT_EQ(hex_to_bin("", out, 16), 0);
}

TEST(Compare, BinToHex) {
    const unsigned char in[] = {0x00, 0x0A, 0xFF, 0x3c};
    // Four bytes need eight digits and a terminator.
    char out[9];
    bin_to_hex(in, out, 4);
    EXPECT_STREQ(out, "000AFF3C");
    // A count of zero or less writes just the terminator, so one character of room is enough.
    char one[1] = {'x'};
    bin_to_hex(in, one, 0);
    EXPECT_EQ(one[0], '\0');
    bin_to_hex(in, one, -3);
    EXPECT_EQ(one[0], '\0');
    unsigned char back[4];
    // The limit of 100 exceeds the text, and conversion ends at the terminator after filling
    // exactly the four bytes of back.
    EXPECT_EQ(hex_to_bin(out, back, 100), 4);
    EXPECT_EQ(std::memcmp(back, in, 4), 0);
}

TEST(Compare, HexToValEveryByte) {
    for (int c = 0; c < 256; ++c) {
        // Characters that are not hex digits map to 0, so a caller cannot tell them from '0'.
        int expected = 0;
        if (c >= '0' && c <= '9') expected = c - '0';
        if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
        EXPECT_EQ(hex_to_val(static_cast<unsigned char>(c)), expected) << c;
    }
}

TEST(Compare, StrToSafeExamples) {
    // A space becomes "+", which is why a real "+" has to be escaped.
    EXPECT_EQ(StrToSafe("a b+c%"), "a+b%2bc%25");
    EXPECT_EQ(StrToSafe("x=1,y"), "x%3d1%2cy");
    EXPECT_EQ(StrToSafe(""), "");
    // Escaping works on bytes, not on characters of an encoding.
    EXPECT_EQ(StrToSafe("\xE9"), "%e9");
    EXPECT_EQ(StrToSafe("<a href=\"x\">&</a>"), "%3ca+href%3d%22x%22%3e%26%3c%2fa%3e");
    EXPECT_EQ(StrToSafe("Az09!'()*-._~"), "Az09!'()*-._~");
    EXPECT_EQ(StrToSafe("\t\r\n"), "%09%0d%0a");
    EXPECT_EQ(StrFromSafe("a+b%2Bc"), "a b+c");
}

TEST(Compare, SafeTextOfEveryByte) {
    const std::string kept =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!'()*-._~";
    std::string all;
    // Byte 0 is left out because an escaped zero byte ends the text when it is read back.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const AnsiString safe = StrToSafe(all);
    for (const char ch : safe) {
        EXPECT_TRUE(kept.find(ch) != std::string::npos || ch == '+' || ch == '%' ||
                    (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))
            << static_cast<int>(static_cast<unsigned char>(ch));
    }
    EXPECT_EQ(StrFromSafe(safe), all);
    for (int c = 1; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        std::string expected;
        if (c == ' ') {
            expected = "+";
        } else if (kept.find(static_cast<char>(c)) != std::string::npos) {
            expected = one;
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02x", c);
            expected = buf;
        }
        EXPECT_EQ(StrToSafe(one), expected) << c;
        EXPECT_EQ(StrFromSafe(StrToSafe(one)), one) << c;
        // The reader accepts upper-case escapes too.
        char upper[4];
        std::snprintf(upper, sizeof upper, "%%%02X", c);
        // This also covers escapes that StrToSafe does not write, such as "%41" for "A".
        EXPECT_EQ(StrFromSafe(upper), one) << c;
    }
}

TEST(Compare, StrFromSafeStopsAtZeroByte) {
    EXPECT_EQ(StrFromSafe("a%00b"), "a");
    // The explicit length of 3 is needed, since a plain literal would end at the embedded zero.
    EXPECT_EQ(StrToSafe(std::string("a\0b", 3)), "a%00b");
}

TEST(Compare, StrFromSafeKeepsIncompleteEscapes) {
    EXPECT_EQ(StrFromSafe("100%"), "100%");
    EXPECT_EQ(StrFromSafe("%4"), "%4");
    EXPECT_EQ(StrFromSafe("%4g"), "%4g");
    EXPECT_EQ(StrFromSafe("%zz%41"), "%zzA");
    // The first "%" lacks two hex digits after it and is kept; reading resumes at the very next
    // character, where "%41" gives "A".
    EXPECT_EQ(StrFromSafe("%%41"), "%A");
}

TEST(Compare, UniqueIdsAreDistinctAcrossThreads) {
    // All later expectations are relative to this id, so ids drawn earlier in the process do not
    // matter, but none may be drawn elsewhere while the test runs.
    const int first = GetUniqueID();
    EXPECT_EQ(GetUniqueID(), first + 1);
    constexpr int kPerThread = 20000;
    std::vector<int> ids_a, ids_b;
    ids_a.reserve(kPerThread);
    ids_b.reserve(kPerThread);
    // Each thread fills its own vector, which leaves the id counter as the only thing they contend
    // for.
    std::thread a([&] {
        for (int i = 0; i < kPerThread; ++i)
            ids_a.push_back(GetUniqueID());
    });
    std::thread b([&] {
        for (int i = 0; i < kPerThread; ++i)
            ids_b.push_back(GetUniqueID());
    });
    a.join();
    b.join();
    std::set<int> all(ids_a.begin(), ids_a.end());
    all.insert(ids_b.begin(), ids_b.end());
    EXPECT_EQ(all.size(), 2u * kPerThread);
    // The ids first and first + 1 are already taken. With 40000 distinct ids between first + 2 and
    // first + 40001, there can be no gap.
    EXPECT_EQ(*all.begin(), first + 2);
    EXPECT_EQ(*all.rbegin(), first + 1 + 2 * kPerThread);
    // Ids rise within one thread even though the two threads interleave.
    for (std::size_t i = 1; i < ids_a.size(); ++i)
        EXPECT_LT(ids_a[i - 1], ids_a[i]);
}

} // namespace

} // namespace compare_test
