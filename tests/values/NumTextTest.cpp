/*
 * Tests reading numbers from text and printing them back as text. Tables of rows take the reader
 * through integers, decimal fractions, scale letters, imaginary values, radix forms and malformed
 * input, and one parameterised test checks the type and value, or the exact message left in
 * m_global_errstr. Separate tests cover the length limit, a null output, the reduction to a plain
 * double, and independence from other threads and from the locale. The printing half compares
 * sprintf3 with fixed texts, then feeds its output back through indig_number, so reader and
 * printer have to agree on one format.
 */
#include "values/NumText.h"

#include "values/ErrStr.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <thread>

namespace num_text_test {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row: the text, whether radix forms are on, and either the expected
// type and value or the expected message (type -1).
struct ReadCase {
    const char* text;
    bool radix;
    int type;
    // Expected real value, compared only in NUM_DOUBLE rows. Imaginary rows leave it at 0 and the
    // test checks the real part against a literal 0.
    double re;
    double im;
    // Wide enough for both integer types; the row's type decides whether it is compared with the
    // int or the 64-bit field.
    long long integer;
    // Compared in full, so a change in the wording of a syntax error breaks the rows that quote
    // it.
    const char* message;
};

// Int and Int64 store the value in the same field and differ only in the type code, so choosing
// one of them also states which width the reader has to pick for that text.
ReadCase Int(const char* text, long long v, bool radix = false) {
    return {text, radix, NUM_INT, 0, 0, v, ""};
}
ReadCase Int64(const char* text, long long v, bool radix = false) {
    return {text, radix, NUM_INT64, 0, 0, v, ""};
}
ReadCase Dbl(const char* text, double v, bool radix = false) {
    return {text, radix, NUM_DOUBLE, v, 0, 0, ""};
}
ReadCase Imag(const char* text, double im) {
    return {text, false, NUM_COMPLEX, 0, im, 0, ""};
}
// The type -1 marks a row that has to fail; the test branches on a negative type before it looks
// at any value.
ReadCase Err(const char* text, const char* message, bool radix = false) {
    return {text, radix, -1, 0, 0, 0, message};
}

// GoogleTest finds this by argument-dependent lookup and uses it to name a row in a failure
// report. Without it the struct would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << '"' << c.text << '"' << (c.radix ? " radix" : "");
}

class NumberText : public ::testing::TestWithParam<ReadCase> {};

// Runs for each row of the suites instantiated below. A refused text has to return false, set the
// message and reset the output to int 0; an accepted one has to return true and leave the message
// alone.
TEST_P(NumberText, Reads) {
    const ReadCase& c = GetParam();
    SNumber n;
    // A start value that no row expects. If the reader failed without resetting the output, the
    // type would still be NUM_DOUBLE and the check for int 0 would catch it.
    SetDoubleNumber(&n, 99.0);
    // A marker rather than an empty string, so that a successful read which cleared the message
    // would be noticed as well as one which wrote to it.
    m_global_errstr = "untouched";
    const bool ok = indig_number(c.text, &n, c.radix);
    if (c.type < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(m_global_errstr, c.message);
        EXPECT_EQ(n.type, NUM_INT);
        EXPECT_EQ(n.i, 0);
        return;
    }
    ASSERT_TRUE(ok) << m_global_errstr;
    EXPECT_EQ(m_global_errstr, "untouched");
    // Fatal on a mismatch, because the switch below reads the field that belongs to the expected
    // type, and that field means nothing if the number holds another type.
    ASSERT_EQ(n.type, c.type);
    switch (c.type) {
    case NUM_INT:
        EXPECT_EQ(n.i, c.integer);
        break;
    case NUM_INT64:
        EXPECT_EQ(n.i64, c.integer);
        break;
    case NUM_DOUBLE:
        // Exact comparison, with no tolerance: 4k7 has to give the same double as the literal
        // 4.7e3. Infinity compares equal to itself here, but a NaN row could not pass.
        EXPECT_EQ(n.d, c.re);
        break;
    case NUM_COMPLEX:
        EXPECT_EQ(n.d, 0.0);
        EXPECT_EQ(n.im, c.im);
        break;
    }
}

// Blank text and a lone sign read as 0, and white space may stand anywhere, as in "1 000". The
// width follows the magnitude without its sign: 2147483648 does not fit an int, so -2147483648 is
// expected as an int64 although the negative value would fit. The suffix i64 forces the wide type
// even for 3. With radix forms off, "010" is decimal 10.
INSTANTIATE_TEST_SUITE_P(
    Integers, NumberText,
    ::testing::Values(Int("", 0), Int("   ", 0), Int("+", 0), Int("-", 0), Int("15", 15),
                      Int("-15", -15), Int("+15", 15), Int("1 000", 1000), Int("- 5", -5),
                      Int("\t7\r\n", 7), Int("2147483647", 2147483647),
                      Int("-2147483647", -2147483647), Int64("2147483648", 2147483648LL),
                      Int64("-2147483648", -2147483648LL),
                      Int64("9223372036854775807", std::numeric_limits<long long>::max()),
                      Int64("3i64", 3), Int64("-3i64", -3), Int64("-i64", 0), Int("010", 10),
                      Int("0", 0)));

// A decimal point or an exponent makes the result a double, even for a whole value such as "15.",
// and the i64 suffix in "1.5i64" does not change that. Infinity needs a lower-case i, while the
// letters after it may be upper case: "iNF" is read here and "INF" is among the malformed texts.
INSTANTIATE_TEST_SUITE_P(Doubles, NumberText,
                         ::testing::Values(Dbl("1.5", 1.5), Dbl("15.", 15.0), Dbl(".5", 0.5),
                                           Dbl("1e3", 1000.0), Dbl("1E-3", 0.001),
                                           Dbl("-2.5e+2", -250.0), Dbl("1 . 5", 1.5),
                                           Dbl("1.5i64", 1.5), Dbl("inf", kInf), Dbl("+inf", kInf),
                                           Dbl("-inf", -kInf), Dbl("iNF", kInf),
                                           Dbl("- inf", -kInf)));

// Case matters for m and M (1e-3 and 1e6) but not for k and K. A letter between digits acts as the
// decimal point, so "4k07" is 4.07 times 1000, and "k5" has an implied 0 before it. Once a real
// point has been seen, the text after the letter is ignored: "2.5meg" is 2.5e-3, because the m
// alone sets the scale.
INSTANTIATE_TEST_SUITE_P(
    ScaleLetters, NumberText,
    ::testing::Values(Dbl("1T", 1e12), Dbl("1G", 1e9), Dbl("1M", 1e6), Dbl("1k", 1e3),
                      Dbl("1K", 1e3), Dbl("1m", 1e-3), Dbl("1u", 1e-6), Dbl("1n", 1e-9),
                      Dbl("1p", 1e-12), Dbl("1f", 1e-15), Dbl("-3m", -3e-3),
                      // The letter in place of the decimal point.
                      Dbl("4k7", 4.7e3), Dbl("4K7", 4.7e3), Dbl("k5", 0.5e3), Dbl("1m5", 1.5e-3),
                      Dbl("2T5", 2.5e12), Dbl("1G2", 1.2e9), Dbl("1M2", 1.2e6), Dbl("3u3", 3.3e-6),
                      Dbl("1n5", 1.5e-9), Dbl("1p5", 1.5e-12), Dbl("1f5", 1.5e-15),
                      Dbl("-4k7", -4.7e3), Dbl("4k07", 4.07e3),
                      // After a decimal point the letter ends the number.
                      Dbl("1.5k", 1500.0), Dbl("1.5k3", 1500.0), Dbl("2.5meg", 2.5e-3),
                      Dbl("5.0MHz", 5e6), Dbl("1.5kOhm", 1500.0), Dbl("10.m", 0.01),
                      Dbl("4k7", 4700.0, true), Dbl("1.5f", 1.5e-15, true)));

// A trailing j puts the value in the imaginary part, after any scale letter or exponent has been
// applied: "1k5j" is 1500j. A bare "j" gives 0 and not 1.
INSTANTIATE_TEST_SUITE_P(Imaginary, NumberText,
                         ::testing::Values(Imag("2j", 2.0), Imag("1k5j", 1500.0), Imag("j", 0.0),
                                           Imag("1.5j", 1.5), Imag("-2j", -2.0),
                                           Imag("1e3j", 1000.0), Imag("2.5uj", 2.5e-6)));

// Digits fill a 64-bit pattern that is then read as signed, so sixteen F digits give -1, which
// fits an int, and a minus in front turns that into 1. The sign comes after the choice of width:
// 0x80000000 needs an int64, so -0x80000000 stays one. A prefix with no digits is 0. A leading 0
// means octal unless a decimal point follows, which is why "08.5" is 8.5.
INSTANTIATE_TEST_SUITE_P(
    RadixForms, NumberText,
    ::testing::Values(
        Int("0x1F", 31, true), Int("0X1f", 31, true), Int("0x1f", 31, true),
        Int("-0x10", -16, true), Int("0b101", 5, true), Int("0B11", 3, true), Int("010", 8, true),
        Int("0777", 511, true), Int("0x", 0, true), Int("0b", 0, true), Int("00", 0, true),
        Int("0", 0, true), Int("15", 15, true), Int(" 0x 1F ", 31, true),
        Int64("0xFFFFFFFF", 4294967295LL, true), Int("0xFFFFFFFFFFFFFFFF", -1, true),
        Int("-0xFFFFFFFFFFFFFFFF", 1, true), Int("0x7FFFFFFF", 2147483647, true),
        Int64("0x80000000", 2147483648LL, true), Int64("-0x80000000", -2147483648LL, true),
        Int("0xFFFFFFFF80000000", std::numeric_limits<int>::min(), true),
        Int64("0x8000000000000000", std::numeric_limits<long long>::min(), true),
        Int("01777777777777777777777", -1, true),
        Int64("01000000000000000000000", std::numeric_limits<long long>::min(), true),
        Int("0b1111111111111111111111111111111111111111111111111111111111111111", -1, true),
        Int64("010i64", 8, true), Dbl("0.5", 0.5, true), Dbl("08.5", 8.5, true)));

// The messages differ by form: hex and octal name the offending digit, binary quotes the whole
// text with its spaces, and the overflow message leaves out the minus sign. Decimal overflow is
// judged on the magnitude, so -9223372036854775808 is refused although an int64 can hold it. A
// long octal text is refused for its number of digits even when its value is only 1. The i64
// suffix is not accepted after hex digits, though the octal "010i64" is read.
INSTANTIATE_TEST_SUITE_P(
    Malformed, NumberText,
    ::testing::Values(
        Err("5MHz", "Syntax error: 'H' is invalid character"),
        Err("k", "Syntax error: 'k' is invalid number"),
        Err("M", "Syntax error: 'M' is invalid number"),
        Err("1e3k", "Syntax error: 'k' is invalid character"),
        Err("1,5", "Syntax error: ',' is invalid character"),
        Err("1.2.3", "Syntax error: '.' is invalid character"),
        Err("4k7.5", "Syntax error: '.' is invalid character"),
        Err("2J", "Syntax error: 'J' is invalid character"),
        Err("i64", "Syntax error: 'i' is invalid character"),
        Err("INF", "Syntax error: 'I' is invalid character"),
        Err("nan", "Syntax error: '.' is invalid character"),
        Err("abc", "Syntax error: 'a' is invalid character"),
        Err("12a", "Syntax error: 'a' is invalid character"),
        Err("1e", "Syntax error: 'e' is invalid character"),
        Err("--5", "Syntax error: '-' is invalid character"),
        Err("0x10", "Syntax error: 'x' is invalid character"),
        // Only decimal floating-point texts: no hex floats, INF or NAN.
        Err("0x1.8", "Syntax error: 'x' is invalid character"),
        Err("0x1.8e3", "Syntax error: 'x' is invalid character"),
        Err("0x1.8", "Syntax error: '.' is not a valid hex value", true),
        Err("INFj", "Syntax error: 'I' is invalid character"),
        Err("-INF.", "Syntax error: '-' is invalid character"),
        Err("NAN.", "Syntax error: 'N' is invalid character"),
        Err("INFINITY.", "Syntax error: 'I' is invalid character"),
        Err("-j", "Syntax error: '-' is invalid character"),
        Err("99999999999999999999", "Syntax error: '99999999999999999999' is too big for 64 bit "
                                    "integer"),
        Err("-99999999999999999999", "Syntax error: '99999999999999999999' is too big for 64 "
                                     "bit integer"),
        Err("-9223372036854775808", "Syntax error: '9223372036854775808' is too big for 64 bit "
                                    "integer"),
        Err("0x1G", "Syntax error: 'G' is not a valid hex value", true),
        Err("0x10i64", "Syntax error: 'i' is not a valid hex value", true),
        Err("0b102", "Syntax error: '0b102' is not a valid binary value", true),
        Err(" 0b 12", "Syntax error: ' 0b 12' is not a valid binary value", true),
        Err("09", "Syntax error: '9' is not a valid octal value", true),
        Err("08", "Syntax error: '8' is not a valid octal value", true),
        Err("0x11111111111111111",
            "Syntax error: '0x11111111111111111' is too big for 64 bit "
            "integer",
            true),
        Err("-0x11111111111111111",
            "Syntax error: '0x11111111111111111' is too big for 64 bit "
            "integer",
            true),
        Err("0b11111111111111111111111111111111111111111111111111111111111111111",
            "Syntax error: '0b11111111111111111111111111111111111111111111111111111111111111111' "
            "is too big for 64 bit integer",
            true),
        Err("000000000000000000000001",
            "Syntax error: '000000000000000000000001' is too big "
            "for 64 bit integer",
            true),
        Err("02000000000000000000000",
            "Syntax error: '02000000000000000000000' is too big for "
            "64 bit integer",
            true)));

// The longest text accepted, 126 zeros and a 7. The leading zeros show that the limit concerns
// characters and not the size of the value, and radix forms are off so that they do not make the
// number octal.
TEST(NumberTextLimit, A127CharacterTextIsRead) {
    const std::string text = std::string(126, '0') + "7";
    SNumber n;
    ASSERT_TRUE(indig_number(text, &n, false));
    EXPECT_EQ(n.type, NUM_INT);
    EXPECT_EQ(n.i, 7);
}

// One character more is refused, although 127 of the 128 are spaces, so the length is taken before
// white space is dropped. This failure differs from a syntax error: the output keeps its old type
// and value and is not reset to int 0.
TEST(NumberTextLimit, A128CharacterTextIsRefusedAndOutUntouched) {
    const std::string text = std::string(127, ' ') + "7";
    SNumber n;
    SetDoubleNumber(&n, 2.5);
    EXPECT_FALSE(indig_number(text, &n, false));
    EXPECT_EQ(m_global_errstr, "Syntax error: number string is too long");
    EXPECT_EQ(n.type, NUM_DOUBLE);
    EXPECT_EQ(n.d, 2.5);
}

// A caller may pass null to ask only whether a text is a valid number; the return value is the
// same as with an output.
TEST(NumberTextNull, NullOutIsAllowed) {
    EXPECT_TRUE(indig_number("1k", nullptr, false));
    EXPECT_FALSE(indig_number("1x", nullptr, false));
}

// Whatever type the text has is converted to double, so "2j" gives its real part, 0, and the 2 is
// lost without an error.
TEST(NumberTextIndig, ConvertsToDouble) {
    double v = 0;
    ASSERT_TRUE(indig("2j", v));
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(indig("1.5k", v));
    EXPECT_EQ(v, 1500.0);
    ASSERT_TRUE(indig("3i64", v));
    EXPECT_EQ(v, 3.0);
    ASSERT_TRUE(indig("-inf", v));
    EXPECT_EQ(v, -kInf);
}

// Unlike indig_number, which resets its output to int 0 on a syntax error, indig leaves the
// caller's variable as it was. A default stored beforehand therefore survives a bad text.
TEST(NumberTextIndig, NoRadixFormsAndOutUntouchedOnFailure) {
    double v = 4.5;
    EXPECT_FALSE(indig("0x10", v));
    EXPECT_EQ(m_global_errstr, "Syntax error: 'x' is invalid character");
    EXPECT_EQ(v, 4.5);
    ASSERT_TRUE(indig("010", v));
    EXPECT_EQ(v, 10.0);
}

// The message has to be separate for each thread: a failed read in the worker must not appear in
// the thread that started it.
TEST(NumberTextThreads, WorkerMessageStaysInTheWorker) {
    m_global_errstr.clear();
    std::string worker_message;
    std::thread worker([&] {
        indig_number("1x", nullptr, false);
        // Copied inside the worker, since the main thread sees only its own m_global_errstr. The
        // join below makes the copy complete before it is read.
        worker_message = m_global_errstr;
    });
    worker.join();
    EXPECT_EQ(worker_message, "Syntax error: 'x' is invalid character");
    EXPECT_EQ(m_global_errstr, "");
}

TEST(NumberTextLocale, DecimalPointWhateverTheLocale) {
    // Kept as a std::string because the buffer that setlocale returns may be overwritten by the
    // next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // French is tried only when German is not installed. If both calls fail, the locale has not
    // changed, so skipping here leaves nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double v = 0;
    const bool ok = indig("1.5", v);
    const std::string text = sprintf3(1234.5, 12);
    // The locale belongs to the whole process, so it is put back before the results are checked
    // and before later tests run.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(text, "1.2345e+3");
}

struct PrintCase {
    double value;
    // Number of significant digits, not of decimals: 1234.6 with 4 gives 1.235e+3.
    int digits;
    const char* text;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.value << " with " << c.digits;
}

class Sprintf3 : public ::testing::TestWithParam<PrintCase> {};

TEST_P(Sprintf3, Text) {
    EXPECT_EQ(sprintf3(GetParam().value, GetParam().digits), GetParam().text);
}

// Exponents are multiples of 3, trailing zeros are dropped and an exponent of 0 is left out, so
// 0.5 prints as 500e-3 and 100 as 100. Negative zero keeps its sign, and NaN gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    TwelveDigits, Sprintf3,
    ::testing::Values(
        PrintCase{0.0, 12, "0"}, PrintCase{-0.0, 12, "-0"}, PrintCase{1.0, 12, "1"},
        PrintCase{0.5, 12, "500e-3"}, PrintCase{1234.5, 12, "1.2345e+3"},
        PrintCase{0.001, 12, "1e-3"}, PrintCase{123456789.0, 12, "123.456789e+6"},
        PrintCase{999.9999999999999, 12, "1e+3"}, PrintCase{-999.9999999999999, 12, "-1e+3"},
        PrintCase{kNaN, 12, ""}, PrintCase{kInf, 12, "inf"}, PrintCase{-kInf, 12, "-inf"},
        PrintCase{1500.0, 12, "1.5e+3"}, PrintCase{-1500.0, 12, "-1.5e+3"},
        PrintCase{2.2e-9, 12, "2.2e-9"}, PrintCase{1e12, 12, "1e+12"},
        PrintCase{1e-15, 12, "1e-15"}, PrintCase{999.999999999, 12, "999.999999999"},
        PrintCase{1.0 / 3.0, 12, "333.333333333e-3"}, PrintCase{2.0 / 3.0, 12, "666.666666667e-3"},
        PrintCase{3.14159265358979, 12, "3.14159265359"}, PrintCase{1e300, 12, "1e+300"},
        PrintCase{1e-300, 12, "1e-300"}, PrintCase{-0.25, 12, "-250e-3"},
        PrintCase{100.0, 12, "100"}, PrintCase{1e6, 12, "1e+6"}, PrintCase{12e3, 12, "12e+3"}));

// The exponent has to be chosen after rounding: 999.96 at 4 digits rounds to 1000 and prints as
// 1e+3, while 999.94 stays 999.9.
INSTANTIATE_TEST_SUITE_P(
    FewerDigits, Sprintf3,
    ::testing::Values(PrintCase{999999.7, 6, "1e+6"}, PrintCase{1234567.0, 6, "1.23457e+6"},
                      PrintCase{0.5, 6, "500e-3"}, PrintCase{1234.6, 4, "1.235e+3"},
                      PrintCase{999.96, 4, "1e+3"}, PrintCase{-999.96, 4, "-1e+3"},
                      PrintCase{999.94, 4, "999.9"}, PrintCase{123456789012.0, 10, "123.456789e+9"},
                      PrintCase{999999999.0, 8, "1e+9"},
                      PrintCase{0.000123456789, 8, "123.45679e-6"}));

// Values at the rounding boundary of every mantissa range: the exponent is the rounded
// value's, so 999999999999500 is 1e+15 and not 0.999999999999e+15.
INSTANTIATE_TEST_SUITE_P(
    RoundingBoundaries, Sprintf3,
    ::testing::Values(
        PrintCase{999999999999500.0, 12, "1e+15"},
        PrintCase{999999999999499.0, 12, "999.999999999e+12"}, PrintCase{0.9999999999996, 12, "1"},
        PrintCase{0.9999999999994, 12, "999.999999999e-3"}, PrintCase{9.999999999996, 12, "10"},
        PrintCase{9.999999999994, 12, "9.99999999999"}, PrintCase{99.99999999996, 12, "100"},
        PrintCase{99.99999999994, 12, "99.9999999999"}, PrintCase{999.9999999996, 12, "1e+3"},
        PrintCase{999.9999999994, 12, "999.999999999"}, PrintCase{-999.9999999996, 12, "-1e+3"},
        PrintCase{99999.99999996, 12, "100e+3"}, PrintCase{9.999999999996e-7, 12, "1e-6"},
        PrintCase{9.999999999994e-7, 12, "999.999999999e-9"},
        PrintCase{-9.999999999996e-10, 12, "-1e-9"}, PrintCase{0.9999996, 6, "1"},
        PrintCase{999999.6, 6, "1e+6"}, PrintCase{9.999996e-4, 6, "1e-3"},
        PrintCase{99.996, 4, "100"}, PrintCase{0.99996, 4, "1"},
        PrintCase{0.99994, 4, "999.9e-3"}));

// The mantissa of the text, from 1 to below 1000, and its exponent, a multiple of 3.
void ExpectEngineeringForm(const std::string& text) {
    // With no exponent this is npos, and substr then takes the whole text as the mantissa.
    const std::size_t e = text.find('e');
    const double mantissa = std::fabs(std::stod(text.substr(0, e)));
    EXPECT_GE(mantissa, 1.0) << text;
    EXPECT_LT(mantissa, 1000.0) << text;
    if (e != std::string::npos) {
        // The check holds for negative exponents as well, since the remainder of -6 by 3 is also
        // 0.
        EXPECT_EQ(std::stoi(text.substr(e + 1)) % 3, 0) << text;
    }
}

double ReadBack(const std::string& text) {
    SNumber n;
    EXPECT_TRUE(indig_number(text, &n, false)) << text << ": " << m_global_errstr;
    // A text such as "100" is read as an integer, so it has to be converted before the double
    // field is used.
    ConvertNumber(&n, NUM_DOUBLE);
    return n.d;
}

// Just below and above every power of ten from 1e-30 to 1e30, by less and by more than half a
// unit of the last digit: every text is in engineering form, reads back to within half a unit
// and prints the same once read back.
TEST(Sprintf3RoundTrip, BoundariesOfEveryRangeStayInRangeAndStable) {
    for (int power = -30; power <= 30; ++power) {
        // Just below a power, neighbouring 12-digit values lie 1e-12 apart in relative terms, so
        // -4e-13 rounds up to the power and -6e-13 rounds down to a row of nines. At 6 digits all
        // eight offsets round to the power.
        for (double offset : {-1e-12, -6e-13, -4e-13, -1e-13, 1e-13, 4e-13, 6e-13, 1e-12}) {
            const double v = std::pow(10.0, power) * (1.0 + offset);
            for (int digits : {12, 6}) {
                const std::string text = sprintf3(v, digits);
                ExpectEngineeringForm(text);
                const double back = ReadBack(text);
                // Half a unit of the last digit is at most 0.5 * 10^(1 - digits) of the value,
                // reached when the leading digits are near 1. The extra 0.00001 leaves room for
                // floating-point error in the test's own arithmetic.
                EXPECT_LE(std::fabs(back - v), 0.50001 * std::pow(10.0, 1 - digits) * std::fabs(v))
                    << text;
                EXPECT_EQ(sprintf3(back, digits), text) << v;
            }
        }
    }
}

TEST(Sprintf3RoundTrip, ReadsBackToTwelveDigits) {
    // A fixed seed, so a failure can be reproduced by running the test again.
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    // Keeps the values, with mantissas below 10, inside the range of normal doubles, which runs
    // from about 1e-308 to 1e308.
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int k = 0; k < 2000; ++k) {
        const double v = (k % 2 ? -1 : 1) * mantissa(gen) * std::pow(10.0, exponent(gen));
        const std::string text = sprintf3(v, 12);
        SNumber n;
        // Fatal, so a broken reader stops the loop at the first text and does not report up to
        // 2000 failures.
        ASSERT_TRUE(indig_number(text, &n, false)) << text << ": " << m_global_errstr;
        double r = n.d;
        if (n.type != NUM_DOUBLE) {
            ConvertNumber(&n, NUM_DOUBLE);
            r = n.d;
        }
        // The same bound as in the boundary test for 12 digits: half of 1e-11, plus a small
        // margin.
        EXPECT_LE(std::fabs(r - v), 5.0001e-12 * std::fabs(v)) << text;
        // A value read back prints as the same text.
        EXPECT_EQ(sprintf3(r, 12), text) << v;
    }
}

// The text is compacted in its own buffer and the same pointer comes back, so the argument has to
// be a writable array and not a string literal. Null is passed through.
TEST(RemoveSpaces, DeletesEveryWhiteSpaceInPlace) {
    char text[] = " 1 \t0\n0\r0\v\f ";
    EXPECT_EQ(remove_spaces(text), text);
    EXPECT_STREQ(text, "1000");
    char empty[] = "";
    EXPECT_STREQ(remove_spaces(empty), "");
    EXPECT_EQ(remove_spaces(nullptr), nullptr);
}

} // namespace

} // namespace num_text_test
