/*
 * Tests a number that carries a type code, and the variable list built on it. Small helpers make
 * numbers through the setters and convert copies of them, and tables of rows then check
 * truncation, truth values and printed text, including the results for NaN, out-of-range values
 * and unknown type codes. The second half adds, finds, enlarges and drops variables in a CVarList,
 * where a count noted earlier serves as the start of a scope. It ends with the four frequency
 * variables, which are created in a fixed order and then updated by position.
 */
#include "values/Number.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace number_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Also the expected result when a double does not fit an int64, so this value alone cannot tell a
// true minimum from a failed conversion. kMinInt plays the same part for int.
constexpr long long kMinInt64 = std::numeric_limits<long long>::min();
constexpr int kMinInt = std::numeric_limits<int>::min();

SNumber Complex(double re, double im) {
    SNumber n;
    SetComplexNumber(&n, re, im);
    return n;
}
SNumber Double(double v) {
    SNumber n;
    SetDoubleNumber(&n, v);
    return n;
}
SNumber Int64(long long v) {
    SNumber n;
    SetInt64Number(&n, v);
    return n;
}
SNumber Int(int v) {
    SNumber n;
    SetIntNumber(&n, v);
    return n;
}
SNumber Bool(bool v) {
    SNumber n;
    SetBoolNumber(&n, v);
    return n;
}

// Takes the number by value, so test parameters and nested calls are not disturbed by
// ConvertNumber, which works in place. The type is checked here once for the callers.
SNumber Converted(SNumber n, int type) {
    ConvertNumber(&n, type);
    EXPECT_EQ(n.type, type);
    return n;
}

TEST(NumberSet, EachSetterTagsItsType) {
    EXPECT_EQ(Complex(1, 2).type, NUM_COMPLEX);
    EXPECT_EQ(Complex(1, 2).d, 1.0);
    EXPECT_EQ(Complex(1, 2).im, 2.0);
    EXPECT_EQ(Double(2.5).type, NUM_DOUBLE);
    EXPECT_EQ(Int64(-7).i64, -7);
    EXPECT_EQ(Int(9).i, 9);
    EXPECT_TRUE(Bool(true).b);
}

// The old imaginary part stays behind the new double. Conversion to complex therefore has to write
// a 0 itself; otherwise 5 would come back as 5+2j.
TEST(NumberSet, DoubleLeavesTheImaginaryPart) {
    SNumber n = Complex(1, 2);
    SetDoubleNumber(&n, 5);
    EXPECT_EQ(n.type, NUM_DOUBLE);
    EXPECT_EQ(n.im, 2.0);
    // A later conversion to complex sets the imaginary part explicitly.
    EXPECT_EQ(Converted(n, NUM_COMPLEX).im, 0.0);
}

TEST(NumberConvert, ToDoubleAndComplex) {
    EXPECT_EQ(Converted(Complex(3, 4), NUM_DOUBLE).d, 3.0);
    // Going through double loses the imaginary 4 for good; the way back yields 3+0j.
    const SNumber back = Converted(Converted(Complex(3, 4), NUM_DOUBLE), NUM_COMPLEX);
    EXPECT_EQ(back.d, 3.0);
    EXPECT_EQ(back.im, 0.0);
    // Up to 2^53 in magnitude each integer has an exact double, so this result can be compared
    // without a tolerance.
    EXPECT_EQ(Converted(Int64(-(1LL << 53)), NUM_DOUBLE).d, -9007199254740992.0);
    EXPECT_EQ(Converted(Int(-3), NUM_DOUBLE).d, -3.0);
    EXPECT_EQ(Converted(Bool(true), NUM_DOUBLE).d, 1.0);
    EXPECT_EQ(Converted(Bool(false), NUM_DOUBLE).d, 0.0);
    const SNumber from_int = Converted(Int(7), NUM_COMPLEX);
    EXPECT_EQ(from_int.d, 7.0);
    EXPECT_EQ(from_int.im, 0.0);
    const SNumber from_bool = Converted(Bool(true), NUM_COMPLEX);
    EXPECT_EQ(from_bool.d, 1.0);
    EXPECT_EQ(from_bool.im, 0.0);
    EXPECT_EQ(Converted(Int64(5), NUM_COMPLEX).d, 5.0);
}

// One value with both integer results, since a double may fit the 64-bit type and still be out of
// range for int.
struct TruncCase {
    double value;
    long long as_int64;
    int as_int;
};

class NumberTruncation : public ::testing::TestWithParam<TruncCase> {};

// The complex input carries an imaginary part of 5 that must not affect the result: only the real
// part is converted.
TEST_P(NumberTruncation, DoubleAndComplexToIntegers) {
    const TruncCase c = GetParam();
    EXPECT_EQ(Converted(Double(c.value), NUM_INT64).i64, c.as_int64);
    EXPECT_EQ(Converted(Double(c.value), NUM_INT).i, c.as_int);
    EXPECT_EQ(Converted(Complex(c.value, 5), NUM_INT64).i64, c.as_int64);
    EXPECT_EQ(Converted(Complex(c.value, 5), NUM_INT).i, c.as_int);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTruncation,
    ::testing::Values(TruncCase{2.9, 2, 2}, TruncCase{-2.9, -2, -2}, TruncCase{0.0, 0, 0},
                      TruncCase{-0.0, 0, 0}, TruncCase{1e30, kMinInt64, kMinInt},
                      TruncCase{-1e30, kMinInt64, kMinInt}, TruncCase{kInf, kMinInt64, kMinInt},
                      TruncCase{-kInf, kMinInt64, kMinInt}, TruncCase{kNaN, kMinInt64, kMinInt},
                      // The edges of the int range: just inside and just outside.
                      TruncCase{2147483647.9, 2147483647, 2147483647},
                      TruncCase{2147483648.0, 2147483648LL, kMinInt},
                      TruncCase{-2147483648.9, -2147483648LL, kMinInt},
                      TruncCase{-2147483649.0, -2147483649LL, kMinInt},
                      // The edges of the int64 range.
                      TruncCase{-0x1p63, kMinInt64, kMinInt}, TruncCase{0x1p63, kMinInt64, kMinInt},
                      TruncCase{0x1p62, 1LL << 62, kMinInt}));

// From int64 to int the low 32 bits are kept with no range check, unlike the conversion from
// double: 4294967301 is 2^32 + 5 and gives 5, and the int64 minimum gives 0. Widening keeps the
// sign.
TEST(NumberConvert, BetweenIntegers) {
    EXPECT_EQ(Converted(Int64(4294967301LL), NUM_INT).i, 5);
    EXPECT_EQ(Converted(Int64(0xFFFFFFFFLL), NUM_INT).i, -1);
    EXPECT_EQ(Converted(Int64(kMinInt64), NUM_INT).i, 0);
    EXPECT_EQ(Converted(Int64(-2147483649LL), NUM_INT).i, 2147483647);
    EXPECT_EQ(Converted(Int(-1), NUM_INT64).i64, -1);
    EXPECT_EQ(Converted(Int(kMinInt), NUM_INT64).i64, -2147483648LL);
    EXPECT_EQ(Converted(Bool(true), NUM_INT64).i64, 1);
    EXPECT_EQ(Converted(Bool(true), NUM_INT).i, 1);
    EXPECT_EQ(Converted(Bool(false), NUM_INT).i, 0);
}

struct BoolCase {
    SNumber value;
    bool expected;
};

class NumberToBool : public ::testing::TestWithParam<BoolCase> {};

TEST_P(NumberToBool, TrueWhenNonZeroOrNaN) {
    EXPECT_EQ(Converted(GetParam().value, NUM_BOOL).b, GetParam().expected);
}

// A complex number is true when either part is non-zero or NaN. 1LL << 40 has only zeros in its
// low 32 bits, so it shows that the full width is tested, and 1e-300 shows that small values are
// not treated as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberToBool,
    ::testing::Values(BoolCase{Double(kNaN), true}, BoolCase{Double(-0.0), false},
                      BoolCase{Double(0.0), false}, BoolCase{Double(1e-300), true},
                      BoolCase{Complex(0, kNaN), true}, BoolCase{Complex(0, 0), false},
                      BoolCase{Complex(0, -1), true}, BoolCase{Complex(kNaN, 0), true},
                      BoolCase{Int64(1LL << 40), true}, BoolCase{Int64(0), false},
                      BoolCase{Int(-1), true}, BoolCase{Int(0), false}));

// Asking for the type a number already has must leave the imaginary part alone, whereas a
// conversion from double to complex would set it to 0.
TEST(NumberConvert, SameTypeAndNullChangeNothing) {
    SNumber n = Complex(1, 2);
    ConvertNumber(&n, NUM_COMPLEX);
    EXPECT_EQ(n.im, 2.0);
    ConvertNumber(nullptr, NUM_INT); // must not crash
}

// A code outside the known types relabels the number and leaves its stored bytes. Converting back
// from such a code also changes just the label, so 2.5 survives the trip through 9.
TEST(NumberConvert, UnknownTypeCodeChangesOnlyTheCode) {
    SNumber n = Double(2.5);
    ConvertNumber(&n, 9);
    EXPECT_EQ(n.type, 9);
    EXPECT_EQ(n.d, 2.5);
    ConvertNumber(&n, NUM_DOUBLE);
    EXPECT_EQ(n.type, NUM_DOUBLE);
    EXPECT_EQ(n.d, 2.5);
    // A bool read from a slot that holds other bytes is read by its first byte.
    n = Int(0x102);
    // The detour through an unknown code leaves the bytes of 0x102 in place; a direct conversion
    // from int would store a proper bool. On a little-endian machine the first byte is 2, which
    // has to count as true.
    ConvertNumber(&n, 7);
    ConvertNumber(&n, NUM_BOOL);
    EXPECT_EQ(n.type, NUM_BOOL);
    EXPECT_EQ(OutNumber(&n), "true");
    // The bool has to arrive as 1, not as the 2 or the 0x102 that the slot held.
    ConvertNumber(&n, NUM_INT);
    EXPECT_EQ(n.i, 1);
}

TEST(NumberCopy, CopiesEveryField) {
    SNumber src = Complex(1.5, -2.5);
    SNumber dst = Int(3);
    CopyNumber(&dst, &src);
    EXPECT_EQ(dst.type, NUM_COMPLEX);
    EXPECT_EQ(dst.d, 1.5);
    EXPECT_EQ(dst.im, -2.5);
}

// The source is converted in place before the copy, so it changes too: after the call the caller's
// 2.5 is an int 2. Code that still needs the original value has to copy it first.
TEST(NumberAssign, ConvertsSourceToTargetType) {
    SNumber target = Int(0);
    SNumber source = Double(2.5);
    AssignNumber(&target, &source);
    EXPECT_EQ(target.type, NUM_INT);
    EXPECT_EQ(target.i, 2);
    EXPECT_EQ(source.type, NUM_INT);
    EXPECT_EQ(source.i, 2);

    // In the widening direction the imaginary part also has to be set, to 0.
    SNumber c = Complex(0, 0);
    SNumber b = Bool(true);
    AssignNumber(&c, &b);
    EXPECT_EQ(c.type, NUM_COMPLEX);
    EXPECT_EQ(c.d, 1.0);
    EXPECT_EQ(c.im, 0.0);
}

struct OutCase {
    SNumber value;
    const char* text;
};

class NumberOut : public ::testing::TestWithParam<OutCase> {};

TEST_P(NumberOut, Text) {
    EXPECT_EQ(OutNumber(&GetParam().value), GetParam().text);
}

// An int relabelled with a code that has no type, to show that printing gives an empty text and
// does not fall back to the stored 3.
SNumber Unknown() {
    SNumber n = Int(3);
    n.type = 6;
    return n;
}

// The imaginary part is printed only when it is non-zero and not NaN, so -0.0 and NaN leave just
// the real part. The real part is printed even when it is 0, as in "0-1j". A plus sign is added
// for a positive imaginary part, while a negative one brings its own minus. Doubles use the
// 12-digit form with exponents in steps of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberOut,
    ::testing::Values(OutCase{Complex(1, 2), "1+2j"}, OutCase{Complex(1, -2), "1-2j"},
                      OutCase{Complex(1, 0), "1"}, OutCase{Complex(0, -1), "0-1j"},
                      OutCase{Complex(1, kNaN), "1"}, OutCase{Complex(1500, 0.5), "1.5e+3+500e-3j"},
                      OutCase{Complex(0, -0.0), "0"}, OutCase{Double(0.25), "250e-3"},
                      OutCase{Double(1.0 / 3.0), "333.333333333e-3"}, OutCase{Double(kNaN), ""},
                      OutCase{Int64(-5), "-5"}, OutCase{Int64(kMinInt64), "-9223372036854775808"},
                      OutCase{Int(kMinInt), "-2147483648"}, OutCase{Int(42), "42"},
                      OutCase{Bool(true), "true"}, OutCase{Bool(false), "false"},
                      OutCase{Unknown(), ""}));

TEST(NumberOut, NullGivesEmptyText) {
    EXPECT_EQ(OutNumber(nullptr), "");
}

// Growing keeps the elements already stored and fills the new ones with typed zeros, so the added
// slots can be read at once.
TEST(SVarArray, GrowsWithZerosOfElementZerosType) {
    CVarList list;
    SVar* v = list.AddVar("a", NUM_INT, 2);
    ASSERT_NE(v, nullptr);
    v->elements[0].i = 7;
    v->elements[1].i = 8;
    EXPECT_TRUE(v->SetArraySize(5));
    EXPECT_EQ(v->size, 5);
    ASSERT_EQ(v->elements.size(), 5u);
    EXPECT_EQ(v->elements[0].i, 7);
    EXPECT_EQ(v->elements[1].i, 8);
    for (int k = 2; k < 5; ++k) {
        EXPECT_EQ(v->elements[k].type, NUM_INT);
        EXPECT_EQ(v->elements[k].i, 0);
    }
}

// SetArraySize never shrinks an array: a request for 1 leaves all 4 elements and still returns
// true, so the result does not tell whether the size changed.
TEST(SVarArray, SmallerOrEqualSizeChangesNothing) {
    CVarList list;
    SVar* v = list.AddVar("a", NUM_DOUBLE, 4);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->SetArraySize(4));
    EXPECT_TRUE(v->SetArraySize(1));
    EXPECT_EQ(v->size, 4);
    EXPECT_EQ(v->elements.size(), 4u);
}

// The type comes from what element 0 holds at the time of growth, not from the type passed to
// AddVar. Here the variable was created as a double and its first element became complex
// afterwards.
TEST(SVarArray, ElementsTakeTypeOfElementZero) {
    CVarList list;
    SVar* v = list.AddVar("a", NUM_DOUBLE, 1);
    ASSERT_NE(v, nullptr);
    SetComplexNumber(&v->elements[0], 1, 1);
    ASSERT_TRUE(v->SetArraySize(3));
    EXPECT_EQ(v->elements[2].type, NUM_COMPLEX);
    EXPECT_EQ(v->elements[2].d, 0.0);
    EXPECT_EQ(v->elements[2].im, 0.0);
}

// Size 0 marks a plain variable, which still owns one element for its value; a size above 0 gives
// that many elements. Code that has to tell a plain variable from an array of one looks at size
// and not at the length of elements.
TEST(CVarListAdd, PlainAndArrayVariables) {
    CVarList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    SVar* x = list.AddVar("x", NUM_DOUBLE, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->name, "x");
    EXPECT_EQ(x->size, 0);
    ASSERT_EQ(x->elements.size(), 1u);
    EXPECT_EQ(x->elements[0].type, NUM_DOUBLE);
    EXPECT_EQ(x->elements[0].d, 0.0);
    SVar* a = list.AddVar(AnsiString("arr"), NUM_INT64, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, 3);
    EXPECT_EQ(a->elements.size(), 3u);
    EXPECT_EQ(a->elements[2].type, NUM_INT64);
    EXPECT_EQ(a->elements[2].i64, 0);
    // An array of one is not a plain variable.
    SVar* one = list.AddVar("one", NUM_INT, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->size, 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Var(1), a);
    // The index equal to the count is already outside; out-of-range indexes on both sides give
    // null and are not an error.
    EXPECT_EQ(list.Var(3), nullptr);
    EXPECT_EQ(list.Var(-1), nullptr);
}

// An empty and a null name are both turned away with a null result, and the count shows that no
// entry was left behind.
TEST(CVarListAdd, EmptyNameIsRefused) {
    CVarList list;
    EXPECT_EQ(list.AddVar("", NUM_DOUBLE, 0), nullptr);
    EXPECT_EQ(list.AddVar(static_cast<const char*>(nullptr), NUM_DOUBLE, 0), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

// The caller's buffer becomes "zbc" after the call, and the variable still has to be found as
// "abc".
TEST(CVarListAdd, NameIsAPrivateCopy) {
    CVarList list;
    char name[] = "abc";
    list.AddVar(name, NUM_DOUBLE, 0);
    name[0] = 'z';
    EXPECT_NE(list.FindVar("abc", 0), nullptr);
}

// Capacity goes from 0 to 10 with the first entry, stays there through the tenth and becomes 20
// with the eleventh.
TEST(CVarListAdd, TableGrowsByTenEntries) {
    CVarList list;
    for (int k = 0; k < 10; ++k) {
        ASSERT_NE(list.AddVar("v" + std::to_string(k), NUM_INT, 0), nullptr);
        EXPECT_EQ(list.Capacity(), 10);
    }
    ASSERT_NE(list.AddVar("v10", NUM_INT, 0), nullptr);
    EXPECT_EQ(list.Capacity(), 20);
    EXPECT_EQ(list.Count(), 11);
    // The entries survive the move into the larger table.
    EXPECT_EQ(list.Var(0)->name, "v0");
    EXPECT_EQ(list.Var(10)->name, "v10");
}

// Adding a name that exists already is allowed and hides the older entry without replacing it. The
// whole name has to match: "xx" does not find "x". A start equal to the count leaves no entries to
// search.
TEST(CVarListFind, NewestEntryOfANameWinsIgnoringCase) {
    CVarList list;
    list.AddVar("x", NUM_DOUBLE, 0);
    list.AddVar("y", NUM_DOUBLE, 0);
    SVar* second = list.AddVar("x", NUM_INT, 0);
    EXPECT_EQ(list.FindVar("X", 0), second);
    EXPECT_EQ(list.FindVar("x", 0), second);
    EXPECT_EQ(list.FindVar("x", list.Count()), nullptr);
    EXPECT_EQ(list.FindVar("z", 0), nullptr);
    EXPECT_EQ(list.FindVar("xx", 0), nullptr);
}

// Shows how scopes work: note the count on entry, pass it as the start to see only inner variables
// or 0 to see outer ones too, and cut the list back to it on exit. The outer "i" then becomes
// visible again.
TEST(CVarListFind, StartLimitsTheSearchToTheScope) {
    CVarList list;
    SVar* outer = list.AddVar("i", NUM_INT, 0);
    const int scope = list.Count();
    EXPECT_EQ(list.FindVar("i", scope), nullptr);
    EXPECT_EQ(list.FindVar("i", 0), outer);
    list.AddVar("i", NUM_INT, 0);
    // The first entry added after the count was noted sits at that very index.
    EXPECT_EQ(list.FindVar("i", scope), list.Var(scope));
    list.SetSize(scope);
    EXPECT_EQ(list.FindVar("i", 0), outer);
    // A negative start searches the whole list.
    EXPECT_EQ(list.FindVar("I", -3), outer);
}

TEST(CVarListFind, EmptyListFindsNothing) {
    const CVarList list;
    EXPECT_EQ(list.FindVar("x", 0), nullptr);
}

// SetSize only lowers the count; a larger value does not add entries. The table of 10 stays
// allocated for reuse, and dropped names can no longer be found even though their slots remain.
TEST(CVarListSize, SetSizeDropsTheTailAndKeepsTheTable) {
    CVarList list;
    list.CreateFreqVarlist();
    EXPECT_EQ(list.Count(), 4);
    list.SetSize(5); // not below count: nothing
    EXPECT_EQ(list.Count(), 4);
    list.SetSize(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 10);
    ASSERT_NE(list.AddVar("q", NUM_DOUBLE, 0), nullptr);
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(list.FindVar("f", 0), nullptr);
}

// In contrast to SetSize(0), the capacity drops to 0 as well, and the next AddVar has to allocate
// a new table.
TEST(CVarListSize, ClearFreesTheTableAndCanBeFilledAgain) {
    CVarList list;
    list.AddVar("a", NUM_DOUBLE, 3);
    list.ClearVarList();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    ASSERT_NE(list.AddVar("b", NUM_DOUBLE, 0), nullptr);
    EXPECT_EQ(list.Count(), 1);
}

// The order is part of the contract, because the tests that follow SetFreqVarlist read these
// variables by index and not by name. The first two are real and the last two complex.
TEST(CVarListFreq, CreatesFourVariablesInOrder) {
    CVarList list;
    list.CreateFreqVarlist();
    const char* names[] = {"f", "w", "s", "p"};
    const int types[] = {NUM_DOUBLE, NUM_DOUBLE, NUM_COMPLEX, NUM_COMPLEX};
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(list.Var(k), nullptr);
        EXPECT_EQ(list.Var(k)->name, names[k]);
        EXPECT_EQ(list.Var(k)->size, 0);
        EXPECT_EQ(list.Var(k)->elements[0].type, types[k]);
    }
}

// The expected values rest on pi cut to 3.14159265358. Using the full double constant would give
// 6.283185307179586 and fail, since the comparison is exact. The value 1 goes into f, 2 * pi times
// it into w, and s and p get that product as their imaginary part with a real part of 0.
TEST(CVarListFreq, SetsOmegaWithTheLanguagesPi) {
    CVarList list;
    list.CreateFreqVarlist();
    list.SetFreqVarlist(1);
    EXPECT_EQ(list.Var(0)->elements[0].d, 1.0);
    EXPECT_EQ(list.Var(1)->elements[0].d, 6.28318530716);
    for (int k = 2; k < 4; ++k) {
        EXPECT_EQ(list.Var(k)->elements[0].type, NUM_COMPLEX);
        EXPECT_EQ(list.Var(k)->elements[0].d, 0.0);
        EXPECT_EQ(list.Var(k)->elements[0].im, 6.28318530716);
    }
    list.SetFreqVarlist(50);
    EXPECT_EQ(list.Var(1)->elements[0].d, 100 * 3.14159265358);
    EXPECT_EQ(list.Var(3)->elements[0].im, 100 * 3.14159265358);
}

// Updating the frequency stores the new real value without resetting the type or the imaginary
// part, so an f that has become complex stays complex and keeps its 3.
TEST(CVarListFreq, WritesOnlyTheValues) {
    CVarList list;
    list.CreateFreqVarlist();
    list.Var(0)->elements[0].type = NUM_COMPLEX;
    list.Var(0)->elements[0].im = 3;
    list.SetFreqVarlist(2);
    EXPECT_EQ(list.Var(0)->elements[0].type, NUM_COMPLEX);
    EXPECT_EQ(list.Var(0)->elements[0].d, 2.0);
    EXPECT_EQ(list.Var(0)->elements[0].im, 3.0);
}

// The update needs all four positions, so a list with fewer entries is left as it is, including
// the "f" that is present.
TEST(CVarListFreq, ShortListIsLeftAlone) {
    CVarList list;
    list.AddVar("f", NUM_DOUBLE, 0);
    list.SetFreqVarlist(1); // fewer than four entries: nothing to address
    EXPECT_EQ(list.Var(0)->elements[0].d, 0.0);
}

} // namespace

} // namespace number_test
