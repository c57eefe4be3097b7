/*
 * Fixes the behaviour of the text helpers that split names and assignments and that build and read
 * lists of name=value fields. The add_csv writers append to a string and the get_csv readers look
 * a field up by name, so many tests write a value and read it back. Round brackets and braces hide
 * separators, which is what lets a value hold a list of its own. The scanners return further
 * results through reference arguments, often prefilled with junk so that an output left unwritten
 * is noticed. A number that cannot be read leaves a message in the global m_global_errstr.
 */
#include "values/NameValue.h"

#include "values/ErrStr.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <thread>

namespace name_value_test {

namespace {

// The result is 0 for a usable name, -1 for a malformed one and 1 for a reserved word. Reserved
// words match in any case but only as a whole, so "rad" is refused and "radius" is allowed. Bytes
// outside ASCII make a name malformed.
TEST(NameValue, IsValidName) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"R1", 0},   {"_x9", 0},    {"x", 0},    {"_", 0},     {"abc_DEF_123", 0}, {"9R", -1},
        {"R-1", -1}, {"", -1},      {"a b", -1}, {"R1.V", -1}, {"\xe9", -1},       {"a\xe9", -1},
        {"PI", 1},   {"True", 1},   {"inf", 1},  {"false", 1}, {"HIGH", 1},        {"Low", 1},
        {"rad", 1},  {"radius", 0}, {"pi2", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_name(c.text), c.expected) << c.text;
}

// Runs through all 256 byte values, so a locale-dependent test that accepts accented letters would
// fail here.
TEST(NameValue, CharacterClasses) {
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_EQ(is_letter(u), (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
        EXPECT_EQ(is_digit(u), c >= '0' && c <= '9') << c;
        EXPECT_EQ(is_underscore(u), c == '_') << c;
    }
}

// The split is at the first dot outside quotes, and the quotes are removed from the name. An
// unclosed quote yields two empty texts rather than a partial name.
TEST(NameValue, ParseName) {
    const struct {
        const char* text;
        const char* name;
        const char* rest;
    } cases[] = {
        {"R1.R", "R1", "R"},       {"R1", "R1", ""},
        {"X1.R2.V", "X1", "R2.V"}, {"\"my R\".R", "my R", "R"},
        {"\"my R\"", "my R", ""},  {"\"my.R\".V.x", "my.R", "V.x"},
        {"\"unclosed.R", "", ""},  {"", "", ""},
        {".R", "", "R"},
    };
    for (const auto& c : cases) {
        AnsiString name = "junk", rest = "junk";
        parse_name(c.text, name, rest);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// The same string serves as input and as the rest, which lets a caller peel a path level by level;
// the function must not overwrite it while it still needs the text.
TEST(NameValue, ParseNameMayWriteIntoItsOwnText) {
    AnsiString path = "X1.X2.R3", name;
    parse_name(path, name, path);
    EXPECT_EQ(name, "X1");
    EXPECT_EQ(path, "X2.R3");
}

TEST(NameValue, FindNameWalksAnExpression) {
    const AnsiString text = "2*sin(x1)+R1.V";
    int pos = -1;
    EXPECT_EQ(find_name(text, 0, pos), "x1");
    EXPECT_EQ(pos, 6);
    // The next search starts just behind the name found, at 6 + 2 = 8. The word "sin" was passed
    // over because an opening bracket follows it.
    EXPECT_EQ(find_name(text, pos + 2, pos), "R1.V");
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(find_name(text, pos + 4, pos), "");
}

// Numbers are skipped whole with their exponent, suffix or hex digits: in "4k7+a" neither "k7" nor
// "k" is a name, and the search goes on to "a" at 4. Quoted parts and dots belong to one name, and
// the quotes are kept, unlike in parse_name().
TEST(NameValue, FindNameCases) {
    const struct {
        const char* text;
        const char* name;
        int pos;
    } cases[] = {
        {"1e-3k*y", "y", 6},
        {"1E+3*y", "y", 5},
        {"4k7+a", "a", 4},
        {"0x1F+b", "b", 5},
        {"1.5e3xyz", "", -1},
        {"3+4", "", -1},
        {"", "", -1},
        {"sin(cos(t))", "t", 8},
        {"\"my R\".V+1", "\"my R\".V", 0},
        {"\"my R\"", "\"my R\"", 0},
        {"X1.\"R 2\".I*2", "X1.\"R 2\".I", 0},
        {"  _a_1 ", "_a_1", 2},
        {"x", "x", 0},
        {"\"open", "", -1},
    };
    for (const auto& c : cases) {
        int pos = -7;
        EXPECT_EQ(find_name(c.text, 0, pos), c.name) << c.text;
        // The position is checked only for cases that find a name; a -1 in the table means it is
        // left open.
        if (c.pos >= 0) {
            EXPECT_EQ(pos, c.pos) << c.text;
        }
    }
}

TEST(NameValue, FindNameStartOutsideText) {
    int pos = 0;
    EXPECT_EQ(find_name("ab", 5, pos), "");
    EXPECT_EQ(pos, 5);
    // A negative start is raised to 0, while a start beyond the end is handed back as the
    // position.
    EXPECT_EQ(find_name("ab", -3, pos), "ab");
    EXPECT_EQ(pos, 0);
    // The search does not look back, so starting inside a word returns its tail; callers have to
    // continue from the end of a name.
    EXPECT_EQ(find_name("ab", 1, pos), "b");
    EXPECT_EQ(pos, 1);
}

// The code is 0 when there is no assignment, 20 for a plain "=" and another number for each
// compound operator. "a[3] += 1" gives 28 with left "a", index "3" and right "1". Empty brackets
// give the index "-100". Only brackets on the left side are taken apart, so "y = a[1] + b" keeps
// its right side whole.
TEST(NameValue, FindEqualSign) {
    const struct {
        const char* text;
        int code;
        const char* left;
        const char* right;
        const char* index;
    } cases[] = {
        {"x=5", 20, "x", "5", ""},
        {" x = 5 ", 20, "x", "5", ""},
        {"a[3] += 1", 28, "a", "1", "3"},
        {"a[]=0", 20, "a", "0", "-100"},
        {"a[ i+1 ]=0", 20, "a", "0", " i+1 "},
        {"x==5", 0, "x==5", "", ""},
        {"x!=5", 0, "x!=5", "", ""},
        {"x<=5", 0, "x<=5", "", ""},
        {"x>=5", 0, "x>=5", "", ""},
        // Only from the third character on does "<" or ">" before "=" compare.
        {"<=5", 20, "<", "5", ""},
        {">=5", 20, ">", "5", ""},
        {"<<=5", 27, "", "5", ""},
        {" <=5", 0, " <=5", "", ""},
        {"x<<=2", 27, "x", "2", ""},
        {"x>>=2", 26, "x", "2", ""},
        {"x|=1", 17, "x", "1", ""},
        {"x^=1", 18, "x", "1", ""},
        {"x&=1", 19, "x", "1", ""},
        {"x-=1", 29, "x", "1", ""},
        {"x*=1", 30, "x", "1", ""},
        {"x/=1", 31, "x", "1", ""},
        {"x%=1", 32, "x", "1", ""},
        {"s=\"a=b\"", 20, "s", "\"a=b\"", ""},
        {"s!=\"a\"", 20, "s!", "\"a\"", ""},
        {"a[2]=\"x\"", 20, "a[2]", "\"x\"", ""},
        {"=5", 0, "=5", "", ""},
        {"x+1", 0, "x+1", "", ""},
        {"a[3]", 0, "a", "", "3"},
        {"a[]", 0, "a", "", "-100"},
        {"]", 0, "]", "", ""},
        {"[]", 0, "", "", "-100"},
        {"a]", 0, "a]", "", ""},
        {"y = a[1] + b", 20, "y", "a[1] + b", ""},
        {"x=", 20, "x", "", ""},
    };
    for (const auto& c : cases) {
        // With code 0 the outputs are still written: right becomes empty, and left receives the
        // text, less any index.
        AnsiString left = "junk", right = "junk", index = "junk";
        EXPECT_EQ(find_equal_sign(c.text, left, right, index), c.code) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

TEST(NameValue, SkipSpaces) {
    const AnsiString text = "a   b\tc";
    // Both bounds are inclusive: the blanks at 1 to 3 are passed and the "b" at 4 is returned.
    EXPECT_EQ(skip_spaces(text, 1, 6), 4);
    EXPECT_EQ(skip_spaces(text, 0, 6), 0);
    EXPECT_EQ(skip_spaces(text, 1, 3), 4); // all blanks: to + 1
    EXPECT_EQ(skip_spaces(text, 5, 6), 5); // a tab is no blank
    // An empty range returns its start unchanged, as does a negative start below.
    EXPECT_EQ(skip_spaces(text, 4, 2), 4);
    EXPECT_EQ(skip_spaces("  ", 0, 5), 2); // past the end holds no blank
    EXPECT_EQ(skip_spaces("  ", -2, 1), -2);
}

// Each control character becomes one blank, so CR LF turns into two and the positions of the other
// characters do not move.
TEST(NameValue, RemoveCrLfTab) {
    AnsiString text = "a\r\nb\tc d";
    remove_cr_lf_tab(text);
    EXPECT_EQ(text, "a  b c d");
}

// The count is separators plus one, and a text of blanks alone counts 0. Round brackets nest,
// braces do not: in "a={1,2,{3},4" the first closing brace ends the protection, so the comma after
// it separates and the count is 2.
TEST(NameValue, CsvCount) {
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"a", 1},
        {"a,b(c,d),{e,f},g", 4},
        {"a\tb", 2},
        {"a,", 2},
        {",", 2},
        {"f(a,\tb)", 2},     // a tab separates inside round brackets
        {"{a\tb,c}", 1},     // but not inside braces
        {"{a(b},c", 2},      // a "(" inside braces counts for nothing
        {"a={1,2,{3},4", 2}, // braces do not nest
        {"L={1,2", 1},       // an unclosed brace hides the rest
        {" a , b ", 2},
        {"\ta,b\t", 2}, // the text is trimmed before counting
        {"((a,b),c),d", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_csv_count(c.text), c.count) << c.text;
}

// Fields come back untrimmed. An index past the end repeats the last field and a negative one
// gives the first, so a loop over fields needs get_csv_count() as its bound; an empty result does
// not mark the end.
TEST(NameValue, CsvField) {
    const AnsiString text = " a ,b(c,d),{e,f}\tg";
    EXPECT_EQ(get_csv(text, 0), " a ");
    EXPECT_EQ(get_csv(text, 1), "b(c,d)");
    EXPECT_EQ(get_csv(text, 2), "{e,f}");
    EXPECT_EQ(get_csv(text, 3), "g");
    EXPECT_EQ(get_csv(text, 4), "g");
    EXPECT_EQ(get_csv(text, 100), "g");
    EXPECT_EQ(get_csv(text, -1), " a ");
    EXPECT_EQ(get_csv("", 0), "");
    EXPECT_EQ(get_csv("a,", 1), "");
}

// The first "=" splits and both sides are trimmed. Without an "=" the name is empty too, so a bare
// word never counts as a name.
TEST(NameValue, ParseNameValue) {
    AnsiString name, value;
    parse_name_value(" A = 1 ", name, value);
    EXPECT_EQ(name, "A");
    EXPECT_EQ(value, "1");
    parse_name_value("x=a=b", name, value);
    EXPECT_EQ(name, "x");
    EXPECT_EQ(value, "a=b");
    parse_name_value("bare", name, value);
    EXPECT_EQ(name, "");
    EXPECT_EQ(value, "");
    AnsiString field = "k=v";
    // The field may receive its own value, so it must be read completely before it is overwritten.
    parse_name_value(field, name, field);
    EXPECT_EQ(name, "k");
    EXPECT_EQ(field, "v");
}

TEST(NameValue, GetCsvString) {
    const AnsiString text = "A=1, B = 2 ,C=3";
    EXPECT_EQ(get_csv_string(text, "B"), "2");
    EXPECT_EQ(get_csv_string(text, "A"), "1");
    EXPECT_EQ(get_csv_string(text, "C"), "3");
    EXPECT_EQ(get_csv_string(text, "D"), "");
    EXPECT_EQ(get_csv_string(text, "b"), ""); // case matters
    EXPECT_EQ(get_csv_int(text, "D", 7), 7);
    EXPECT_EQ(get_csv_string("A=1,C", ""), "");
    // With duplicate names the first field wins.
    EXPECT_EQ(get_csv_string("A=1,A=2", "A"), "1");
    EXPECT_EQ(get_csv_string("f=g(1,2),h=3", "f"), "g(1,2)");
    EXPECT_EQ(get_csv_string("f=g(1,2),h=3", "h"), "3");
    EXPECT_EQ(get_csv_string("x=1\ty=2", "y"), "2");
    // The z=3 inside the braces belongs to the value of x and is not found; only the outer z=4
    // counts.
    EXPECT_EQ(get_csv_string("x={y=2,z=3},z=4", "z"), "4");
    // Whole names are compared, so AB does not match a search for B.
    EXPECT_EQ(get_csv_string("AB=1,B=2", "B"), "2");
    EXPECT_EQ(get_csv_string("", "A"), "");
}

TEST(NameValue, TypedReadersGiveDefaultsForAbsentNames) {
    const AnsiString text = "a=1,e=";
    EXPECT_EQ(get_csv_int(text, "x", -3), -3);
    // The name exists here, but its empty text is no integer and therefore also leads to the
    // default.
    EXPECT_EQ(get_csv_int(text, "e", 9), 9);
    EXPECT_EQ(get_csv_double(text, "x", 2.5), 2.5);
    EXPECT_EQ(get_csv_hex(text, "x", 4.5), 4.5);
    EXPECT_EQ(get_csv_list(text, "x", "def"), "def");
    EXPECT_TRUE(get_csv_bool(text, "x", true));
    EXPECT_FALSE(get_csv_bool(text, "x", false));
    EXPECT_EQ(get_csv_string(text, "x"), "");
}

// The whole text has to be an integer that fits: "1.5" is not cut to 1, and 99999999999 is not
// clamped to INT_MAX. Both give the default 5.
TEST(NameValue, GetCsvInt) {
    EXPECT_EQ(get_csv_int("n=42", "n", 0), 42);
    EXPECT_EQ(get_csv_int("n=-17", "n", 0), -17);
    EXPECT_EQ(get_csv_int("n=abc", "n", 5), 5);
    EXPECT_EQ(get_csv_int("n=1.5", "n", 5), 5);
    EXPECT_EQ(get_csv_int("n=99999999999", "n", 5), 5);
    // Both limits are included because negating INT_MIN overflows, a common trap in hand-written
    // conversions.
    for (const int v : {0, 1, -1, 123456, INT_MAX, INT_MIN}) {
        AnsiString text;
        add_csv_int(text, "n", v);
        EXPECT_EQ(get_csv_int(text, "n", 5), v) << text;
    }
}

TEST(NameValue, GetCsvDouble) {
    EXPECT_EQ(get_csv_double("v=1.5k", "v", 0), 1500.0);
    // A suffix letter may stand in place of the decimal point: 4k7 is 4.7 times 1000.
    EXPECT_EQ(get_csv_double("v=4k7", "v", 0), 4700.0);
    EXPECT_EQ(get_csv_double("v=3", "v", 0), 3.0);
    EXPECT_EQ(get_csv_double("v=-inf", "v", 0), -std::numeric_limits<double>::infinity());
    m_global_errstr.clear();
    EXPECT_EQ(get_csv_double("v=1,5", "v", 0), 1.0); // the comma ends the field
    EXPECT_EQ(get_csv_double("v=5MHz", "v", 8.0), 8.0);
    EXPECT_FALSE(m_global_errstr.empty());
}

// Twelve significant digits leave a relative error of at most 5e-12, which the bound of 1e-11
// covers. The fixed seed repeats the same 500 values on each run with the same library.
TEST(NameValue, DoubleRoundTripAtTwelveDigits) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 500; ++i) {
        const double v = mantissa(gen) * std::pow(10.0, exponent(gen));
        AnsiString text;
        add_csv_double(text, "v", v);
        // The default is NaN so that a failed read cannot pass, since NaN is near no number.
        const double back = get_csv_double(text, "v", std::nan(""));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-11) << text;
    }
    AnsiString text;
    add_csv_double(text, "v", 1500.0);
    EXPECT_EQ(text, "v=1.5e+3");
}

TEST(NameValue, HexValuesRoundTripExactly) {
    EXPECT_EQ(get_csv_hex("h=0", "h", 3.0), 0.0);
    // Sixteen hex digits follow the "#", lowest byte first: 1.0 has the bits 3FF0000000000000, so
    // its last two bytes are written as F03F.
    EXPECT_EQ(get_csv_hex("h=#000000000000F03F", "h", 3.0), 1.0);
    // Text without the "#" gives 0 and not the default 3, which is kept for an absent name. Digits
    // after the sixteenth are ignored, as the next case shows.
    EXPECT_EQ(get_csv_hex("h=1.5", "h", 3.0), 0.0);
    EXPECT_EQ(get_csv_hex("h=#000000000000F03F00", "h", 3.0), 1.0);
    const double values[] = {0.1,
                             -2.5,
                             1.0 / 3.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double v : values) {
        AnsiString text = "a=1";
        add_csv_hex(text, "h", v);
        add_csv_int(text, "b", 2);
        const double back = get_csv_hex(text, "h", 0.0);
        // Bits are compared rather than values, because NaN is unequal to itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
    }
    AnsiString text;
    add_csv_hex(text, "h", 1.0);
    EXPECT_EQ(text, "h=#000000000000F03F");
    text.clear();
    // Negative zero equals zero and is written as plain "0", so its sign is the one thing this
    // round trip does not keep.
    add_csv_hex(text, "z", -0.0);
    EXPECT_EQ(text, "z=0");
}

// add_csv_list() puts braces around the value, so commas, tabs, an "=" and even an unclosed round
// bracket inside it do not disturb the fields that follow. The reader takes the braces off again.
TEST(NameValue, ListValuesAreProtectedByBraces) {
    AnsiString text;
    add_csv_int(text, "A", 1);
    add_csv_list(text, "L", "1,2,3");
    add_csv_list(text, "T", "x\ty=(1,2");
    add_csv_string(text, "B", "b");
    EXPECT_EQ(text, "A=1,L={1,2,3},T={x\ty=(1,2},B=b");
    EXPECT_EQ(get_csv_count(text), 4);
    EXPECT_EQ(get_csv_list(text, "L", ""), "1,2,3");
    EXPECT_EQ(get_csv_list(text, "T", ""), "x\ty=(1,2");
    EXPECT_EQ(get_csv_string(text, "B"), "b");
    EXPECT_EQ(get_csv_int(text, "A", 0), 1);
    // A field that exists but has no braces gives an empty list; the default is for absent names.
    EXPECT_EQ(get_csv_list(text, "A", "d"), "");
    EXPECT_EQ(get_csv_list("L={}", "L", "d"), "");
}

// A flag that is to be read back has to be written with add_csv_bool(), because "Off" does not
// begin with 0 and reads as true. For the same reason "0.5" reads as false.
TEST(NameValue, BoolAndOnOff) {
    AnsiString text;
    add_csv_offon(text, "s", 5);
    add_csv_offon(text, "t", 0);
    add_csv_bool(text, "u", true);
    add_csv_bool(text, "v", false);
    EXPECT_EQ(text, "s=On,t=Off,u=1,v=0");
    EXPECT_TRUE(get_csv_bool(text, "s", false));
    EXPECT_TRUE(get_csv_bool(text, "t", false)); // only a leading 0 means false
    EXPECT_TRUE(get_csv_bool(text, "u", false));
    EXPECT_FALSE(get_csv_bool(text, "v", true));
    EXPECT_FALSE(get_csv_bool("w=0.5", "w", true));
}

TEST(NameValue, WritersJoinFields) {
    AnsiString text;
    // An empty name writes the value alone, without "=", and the first field gets no comma before
    // it.
    add_csv_string(text, "", "bare");
    EXPECT_EQ(text, "bare");
    add_csv(text, "item");
    EXPECT_EQ(text, "bare,item");
    add_csv_string(text, "s", "a b");
    EXPECT_EQ(text, "bare,item,s=a b");
    add_csv(text, text); // the item may be the text itself
    EXPECT_EQ(text, "bare,item,s=a b,bare,item,s=a b");
    AnsiString empty;
    add_csv(empty, "x");
    EXPECT_EQ(empty, "x");
}

TEST(NameValue, ChoiceTexts) {
    // The closing nullptr ends the table; Count() has no other way to know its length, so every
    // such table needs one.
    static const char* const kSlope[] = {"Linear", "Cos", "Exp", nullptr};
    SText choice{1, kSlope};
    EXPECT_EQ(choice.Count(), 3);
    AnsiString text;
    add_csv_text(text, "s", &choice);
    EXPECT_EQ(text, "s=Cos");
    // An index outside the table writes the empty text rather than reading past it.
    for (const int bad : {-1, 3, 1000}) {
        choice.index = bad;
        EXPECT_STREQ(choice.Text(), "") << bad;
    }
    choice.index = 2;
    EXPECT_STREQ(choice.Text(), "Exp");
    const SText none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_STREQ(none.Text(), "");
    text.clear();
    // A null choice still writes the name with an empty value, so the field exists in the list.
    add_csv_text(text, "n", nullptr);
    EXPECT_EQ(text, "n=");
}

// Commas, tabs and a single "=" separate items, while "==", "!=", "<=" and ">=" stay inside them.
// Quotes are removed, and leading blanks are dropped but trailing ones kept. Empty items between
// commas vanish, yet a quoted empty text, or nothing before an "=", still adds an empty item.
TEST(NameValue, ParseParams) {
    const struct {
        const char* text;
        std::vector<AnsiString> items;
    } cases[] = {
        {"a, \"b c\",f(x,y) , d=e", {"a", "b c", "f(x,y) ", "d", "e"}},
        {"x<=1", {"x<=1"}},
        {"a==b,c!=d,e>=f", {"a==b", "c!=d", "e>=f"}},
        {"", {}},
        {"  ,, ", {}},
        {"\"\"", {""}},
        {"\"open, end", {"open, end"}},
        {"a\tb", {"a", "b"}},
        {"a b", {"a b"}},
        {"g(1,(2,3)),4", {"g(1,(2,3))", "4"}},
        {"a),b", {"a)", "b"}}, // the depth never falls below 0
        {"(a\tb", {"(a\tb"}},  // a tab inside brackets stays
        {"=x", {"", "x"}},
        {"\"q\"=1", {"q", "", "1"}},
        {"k=", {"k"}},
    };
    for (const auto& c : cases) {
        // The stale entry shows that the list is cleared first and not appended to.
        std::vector<AnsiString> list = {"stale"};
        parse_params(c.text, list);
        EXPECT_EQ(list, c.items) << c.text;
    }
}

// With true, the word also ends at "=" or a comma and quotes mean nothing special. With false, a
// leading quote takes everything up to the closing quote, or to the end of the text if there is
// none.
TEST(NameValue, ExtractCmd) {
    EXPECT_EQ(extract_cmd("  run fast ", false), "run");
    EXPECT_EQ(extract_cmd("x=1", true), "x");
    EXPECT_EQ(extract_cmd("x,1", true), "x");
    EXPECT_EQ(extract_cmd("word", true), "word");
    EXPECT_EQ(extract_cmd("=x", true), "");
    EXPECT_EQ(extract_cmd("", false), "");
    EXPECT_EQ(extract_cmd("\"my file\" x", false), "my file");
    EXPECT_EQ(extract_cmd("\"open", false), "open");
    EXPECT_EQ(extract_cmd("\"\"x", false), "");
    EXPECT_EQ(extract_cmd("\"my file\" x", true), "\"my");
}

TEST(NameValue, GetLineNumber) {
    const AnsiString text = "ab\r\ncd";
    const struct {
        int pos;
        const char* line_text;
        int line;
    } cases[] = {
        {0, "ab", 1}, {2, "ab", 1}, {3, "ab", 1}, {4, "cd", 2},
        {7, "cd", 2}, {8, "", 0},   {-1, "", 0},
    };
    for (const auto& c : cases) {
        int line = -5;
        EXPECT_EQ(get_line_number(text, c.pos, line), c.line_text) << c.pos;
        EXPECT_EQ(line, c.line) << c.pos;
    }
    int line = -5;
    // Bare line feeds and carriage returns break lines too; each still counts 2.
    EXPECT_EQ(get_line_number("a\nbb\rc", 4, line), "bb");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(get_line_number("a\n\nc", 4, line), "");
    EXPECT_EQ(line, 2); // the empty line
    EXPECT_EQ(get_line_number("a\n\nc", 5, line), "c");
    EXPECT_EQ(line, 3);
    EXPECT_EQ(get_line_number("", 0, line), "");
    EXPECT_EQ(line, 0);
}

// Each thread builds and reads its own text. The seeds 0 and 100000 keep the two number ranges
// apart, so a buffer shared inside the helpers would show up as a foreign value.
TEST(NameValue, ReadersRunOnSeveralThreads) {
    auto work = [](int seed, bool& ok) {
        ok = true;
        for (int i = 0; i < 2000; ++i) {
            AnsiString text;
            add_csv_int(text, "i", i + seed);
            add_csv_list(text, "l", "1,2");
            ok = ok && get_csv_int(text, "i", -1) == i + seed &&
                 get_csv_list(text, "l", "") == "1,2";
        }
    };
    bool ok_a = false, ok_b = false;
    // std::ref is needed because std::thread copies its arguments. The flags are read only after
    // join(), which makes the writes of the threads visible here.
    std::thread a(work, 0, std::ref(ok_a));
    std::thread b(work, 100000, std::ref(ok_b));
    a.join();
    b.join();
    EXPECT_TRUE(ok_a);
    EXPECT_TRUE(ok_b);
}

} // namespace

} // namespace name_value_test
