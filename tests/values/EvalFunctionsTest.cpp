/*
 * Exercises the expression evaluator's functions, constants and name lookup through formula(),
 * which takes a text and hands back a double, a typed result if asked and, on failure, a message
 * in m_global_errstr. Two tables of expressions drive most checks by way of Evaluates and Fails;
 * other tests add variables, a CDoc, a seeded generator or threads. Evaluator and tests share the
 * message, the random_function_used flag and the generator behind SRandC, so the random tests
 * reset the flag or seed the generator first. A further group checks the function-name table and
 * the cache of its rows.
 */
#include "values/EvalFunctions.h"

#include "EvalExpect.h"
#include "document/Doc.h"
#include "platform/Random.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Number.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace eval_functions_test {

namespace {

using namespace eval_test;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// This value is about 9.8e-12 below the real pi, so expected results must be computed from it and
// not from a library constant. The table shows the difference: sin(pi) is exactly 0, but
// sin(3.141592653589793) is the C library's tiny remainder.
const double kPi = 3.14159265358; // the language's pi

::testing::AssertionResult Evaluates(const std::string& text, const Value& want,
                                     CDoc* doc = nullptr, CVarList* vars = nullptr) {
    // formula() needs this plain double, but only the typed result is judged, because a double
    // alone could not show whether the answer was an int, a bool or complex.
    double out = 0.0;
    SNumber result;
    if (!formula(text, out, doc, vars, nullptr, false, nullptr, &result))
        return ::testing::AssertionFailure() << "failed with \"" << m_global_errstr << "\"";
    return Matches(result, want);
}

::testing::AssertionResult Fails(const std::string& text, const std::string& message,
                                 CDoc* doc = nullptr) {
    // No row expects this value, so it reveals whether a failed evaluation has written to the
    // output.
    double out = -1.0;
    // Overwriting the message first makes sure that a match comes from this call and not from an
    // earlier failure with the same text.
    m_global_errstr = "stale";
    if (formula(text, out, doc)) return ::testing::AssertionFailure() << "succeeded";
    // The whole message must match, including its quotes and the function name.
    if (m_global_errstr != message)
        return ::testing::AssertionFailure() << "message \"" << m_global_errstr << "\"";
    if (out != -1.0) return ::testing::AssertionFailure() << "out changed";
    return ::testing::AssertionSuccess();
}

// The functions at ordinary and edge arguments, against the C library or
// values worked out by hand.
const ValueCase kFunctions[] = {
    {"floor(2.7)", D(2.0)},
    {"floor(-2.5)", D(-3.0)},
    {"floor(3)", D(3.0)},
    {"ceil(2.1)", D(3.0)},
    {"ceil(-2.1)", D(-2.0)},
    {"floor(inf)", D(kInf)},
    {"round(2.5)", D(3.0)},
    {"round(-2.5)", D(-2.0)},
    {"round(2.4999)", D(2.0)},
    {"round(7, 5)", D(5.0)},
    {"round(8, 5)", D(10.0)},
    {"round(7, 0)", D(7.0)},
    {"round(7, -1)", D(7.0)},
    {"round(2.449, 0.1)", D(std::floor(2.449 / 0.1 + 0.5) * 0.1)},
    // The snapped sine and cosine use pi = 3.14159265358.
    {"sin(pi)", D(0.0)},
    {"sin(2*pi)", D(0.0)},
    {"sin(-pi)", D(0.0)},
    {"sin(0)", D(0.0)},
    {"sin(3.141592653589793)", D(std::sin(3.141592653589793))},
    {"sin(1)", D(std::sin(1.0))},
    {"sin(pi/2)", D(std::sin(kPi / 2))},
    {"sin(inf)", D(0.0)},
    {"sin(7%0)", D(0.0)},
    {"sin (0)", D(0.0)},
    {"sin()", D(0.0)},
    {"cos(pi/2)", D(0.0)},
    {"cos(-pi/2)", D(0.0)},
    {"cos(3*pi/2)", D(0.0)},
    {"cos(0)", D(1.0)},
    {"cos(pi)", D(std::cos(kPi))},
    {"cos(1)", D(std::cos(1.0))},
    {"cos(inf)", D(0.0)},
    {"tan(pi)", D(0.0)},
    {"tg(pi)", D(0.0)},
    {"tan(1)", D(std::tan(1.0))},
    {"tg(0.5)", D(std::tan(0.5))},
    {"asin(0.5)", D(std::asin(0.5))},
    {"asin(2)", D(kNaN)},
    {"acos(0.5)", D(std::acos(0.5))},
    {"acos(-2)", D(kNaN)},
    {"atan(1)", D(std::atan(1.0))},
    {"atan(inf)", D(std::atan(kInf))},
    {"atan2(1)", D(std::atan2(1.0, 1.0))},
    {"atan2(1, 2)", D(std::atan2(1.0, 2.0))},
    {"atan2(0, 0)", D(0.0)},
    {"atan2(0, -1)", D(std::atan2(0.0, -1.0))},
    {"atan2(-1, -1)", D(std::atan2(-1.0, -1.0))},
    {"phase(1j)", D(std::atan2(1.0, 0.0))},
    {"phase(0)", D(0.0)},
    {"phase(-1)", D(std::atan2(0.0, -1.0))},
    {"phase(1-1j)", D(std::atan2(-1.0, 1.0))},
    {"phase(true)", D(0.0)},
    {"sqrt(4)", D(2.0)},
    {"sqrt(2)", D(std::sqrt(2.0))},
    {"sqrt(0)", D(0.0)},
    {"sqrt(inf)", D(kInf)},
    {"sqrt(complex(-4))", C(0.0, 2.0)},
    {"sqrt(complex(9))", C(3.0, 0.0)},
    {"sqrt(2j)", C(std::sqrt(2.0) * std::cos(std::atan2(2.0, 0.0) / 2),
                   std::sqrt(2.0) * std::sin(std::atan2(2.0, 0.0) / 2))},
    {"sqrt(-2j)", C(std::sqrt(2.0) * std::cos(std::atan2(-2.0, 0.0) / 2),
                    std::sqrt(2.0) * std::sin(std::atan2(-2.0, 0.0) / 2))},
    {"sqrt(3+4j)", C(std::sqrt(5.0) * std::cos(std::atan2(4.0, 3.0) / 2),
                     std::sqrt(5.0) * std::sin(std::atan2(4.0, 3.0) / 2))},
    {"sqr(9)", D(3.0)},
    {"sqr(-9)", D(-3.0)},
    {"sqr(0)", D(0.0)},
    {"sq(3)", D(9.0)},
    {"sq(-1.5)", D(2.25)},
    {"sq(true)", D(1.0)},
    {"sq(1+2j)", C(-3.0, 4.0)},
    {"exp(1)", D(std::exp(1.0))},
    {"exp(0)", D(1.0)},
    {"exp(-300)", D(std::exp(-300.0))},
    {"exp(-300.5)", D(0.0)},
    {"exp(-1000)", D(0.0)},
    {"exp(1000)", D(kInf)},
    {"exp(7%0)", D(kNaN)},
    {"exp(pi*1j)", C(-1.0, 0.0)},
    {"exp(pi/2*1j)", C(0.0, std::sin(kPi / 2))},
    {"exp(1+1j)", C(std::exp(1.0) * std::cos(1.0), std::exp(1.0) * std::sin(1.0))},
    {"log(100, 10)", D(std::log(100.0) / std::log(10.0))},
    {"log(8, 2)", D(std::log(8.0) / std::log(2.0))},
    {"ln(8, 2)", D(std::log(8.0) / std::log(2.0))},
    {"log(1)", D(0.0)},
    {"ln(exp(2))", D(std::log(std::exp(2.0)))},
    {"log(inf)", D(kInf)},
    {"lg(100)", D(2.0)},
    {"log10(1000)", D(std::log(1000.0) / std::log(10.0))},
    {"lb(8)", D(std::log(8.0) / std::log(2.0))},
    {"log2(1024)", D(std::log(1024.0) / std::log(2.0))},
    {"log(-1j)", C(0.0, std::atan2(-1.0, 0.0))},
    {"log(1j)", C(0.0, std::atan2(1.0, 0.0))},
    {"lg(-100+0j)", C(std::log(100.0) / std::log(10.0), std::atan2(0.0, -100.0) / std::log(10.0))},
    {"log(1j, 2)", C(0.0, std::atan2(1.0, 0.0) / std::log(2.0))},
    {"log(0j)", C(-kInf, 0.0)},
    {"pow(0, -1)", D(0.0)},
    {"pow(0, 0)", D(0.0)},
    {"pow(2, 0.5)", D(std::sqrt(2.0))},
    {"pow(2, 10)", D(1024.0)},
    {"pow(-8, 1/3)", D(std::pow(-8.0, 1.0 / 3.0))},
    {"pow(complex(0), 2)", C(0.0, 0.0)},
    {"pow(1j, 2)", C(std::cos(2 * std::atan2(1.0, 0.0)), std::sin(2 * std::atan2(1.0, 0.0)))},
    {"pow(1+1j, 0.5)",
     C(std::pow(std::hypot(1.0, 1.0), 0.5) * std::cos(0.5 * std::atan2(1.0, 1.0)),
       std::pow(std::hypot(1.0, 1.0), 0.5) * std::sin(0.5 * std::atan2(1.0, 1.0)))},
    {"pwr(-8, 1/3)", D(-std::pow(8.0, 1.0 / 3.0))},
    {"pwr(4, 0.5)", D(2.0)},
    {"pwr(0, 2)", D(-0.0)},
    {"abs(-3)", I(3)},
    {"abs(3)", I(3)},
    {"abs(-2.5)", D(2.5)},
    {"abs(-3i64)", L(3)},
    {"abs(true)", I(1)},
    {"abs(3+4j)", D(5.0)},
    {"mag(-1)", I(1)},
    {"mag(1j)", D(1.0)},
    // The most negative int has no positive counterpart and stays as it is.
    {"abs((int)(-2147483648))", I(INT_MIN)},
    {"abs(-0x8000000000000000)", L(LLONG_MIN)},
    {"sign(-0.0)", I(0)},
    {"sign(0)", I(0)},
    {"sign(2)", I(1)},
    {"sign(-3.5)", I(-1)},
    {"sign(7%0)", I(-1)},
    {"sign(true)", I(1)},
    {"db(10)", D(20.0)},
    {"db(1, 10)", D(20.0 * std::log10(0.1))},
    {"db(-10)", D(20.0)},
    {"db(0)", D(-kInf)},
    {"db(2)", D(20.0 * std::log10(2.0))},
    {"min(1, 2.5)", D(1.0)},
    {"max(1, 2i64)", L(2)},
    {"max(3)", I(3)},
    {"min(3, 1, 2)", I(1)},
    {"max(3, 1, 2)", I(3)},
    {"max(1, true)", I(1)},
    {"min(true, false)", B(false)},
    {"max(true, false)", B(true)},
    {"min(-1, -2i64, 0.5)", D(-2.0)},
    {"max()", I(0)},
    {"mean(1, 2)", D(1.5)},
    {"average(1, 2, 3)", D(2.0)},
    {"sum(1, 2)", D(3.0)},
    {"sum(1j, 1)", C(1.0, 1.0)},
    {"mean(2j, 0)", C(0.0, 1.0)},
    {"sum(true, true)", D(2.0)},
    {"sum(5)", D(5.0)},
    {"int(2.7)", I(2)},
    {"int(-2.7)", I(-2)},
    {"int(1e30)", I(INT_MIN)},
    {"int(7%0)", I(INT_MIN)},
    {"int(4294967301i64)", I(5)},
    {"int64(2.7)", L(2)},
    {"int64(1e30)", L(LLONG_MIN)},
    {"double(3)", D(3.0)},
    {"float(3)", D(3.0)},
    {"double(3+4j)", D(3.0)},
    {"complex(2)", C(2.0, 0.0)},
    {"complex(true)", C(1.0, 0.0)},
    {"bool(0.1)", B(true)},
    {"bool(0)", B(false)},
    {"bool(7%0)", B(true)},
    {"bool(-0.0)", B(false)},
    {"re(3+4j)", D(3.0)},
    {"im(3+4j)", D(4.0)},
    {"re(5)", D(5.0)},
    {"im(5)", D(0.0)},
    {"rand(0)", D(0.0)},
    {"random()", D(0.0)},
    {"gauss(1, 0)", D(1.0)},
    {"par(2, 2)", D(1.0)},
    {"par(6, 3, 2)", D(1.0)},
    {"par(3)", D(3.0)},
    {"par(0, 0)", D(kNaN)},
    {"par(1j, 1j)", C(0.0, 0.5)},
    {"par(1, 1j)", C(0.5, 0.5)},
    {"limit(5, 0, 3)", D(3.0)},
    {"limit(5, 6, 3)", D(6.0)},
    {"lim(1, 0, 3)", D(1.0)},
    {"lim(-1, 0, 3)", D(0.0)},
    // Keywords ignore case; pi and rad are the language's constants.
    {"pi", D(3.14159265358)},
    {"PI", D(3.14159265358)},
    {"Pi", D(3.14159265358)},
    {"rad", D(3.14159265358 / 180.0)},
    {"RAD", D(0.017453292519888888)},
    {"true", B(true)},
    {"TRUE", B(true)},
    {"False", B(false)},
    {"k5", D(500.0)},
    {"inf+1", D(kInf)},
};

// Each row of kFunctions becomes a test of its own, so one wrong value does not hide the others.
// The rounding rows follow floor(x / step + 0.5) * step: round(7, 5) is floor(1.9) * 5 = 5,
// round(8, 5) is floor(2.1) * 5 = 10, and round(-2.5) is floor(-2.0) = -2. A step of zero or below
// leaves the 7 unchanged.
class Functions : public ::testing::TestWithParam<ValueCase> {};

// The type matters as much as the number. For min and max it comes from all the arguments, not
// from the winner: min(1, 2.5) is the double 1.0, max(1, true) is the int 1, and only an all-bool
// call stays bool. The sums and means give a double or a complex number even for int or bool
// input, as with sum(true, true) = 2.0.
TEST_P(Functions, GiveTheirValueAndType) {
    // The rows run without a document or variables, so expressions that need either belong in the
    // separate tests further down.
    EXPECT_TRUE(Evaluates(GetParam().text, GetParam().want)) << GetParam().text;
}

// Without this line the rows of kFunctions would not run at all.
INSTANTIATE_TEST_SUITE_P(EvalFunctions, Functions, ::testing::ValuesIn(kFunctions));

// A message carries the function's main name even if an alias was called: tg(1, 2) complains about
// 'tan' and mag(1, 2) about 'abs'. The logarithms differ by kind of error: lg(1, 2) names 'log10',
// but lg(0) names 'log'. Function names are case-sensitive, so Sin(1) is unknown, whereas the
// keyword LOW is recognised and reported in lower case. NaN, NAN and Nan are refused with a
// message of their own, while nan and nAN are taken for variable names.
const ErrorCase kFunctionErrors[] = {
    {"floor(1, 2)", "Function 'floor' : wrong number of parameters"},
    {"ceil(1, 2)", "Function 'ceil' : wrong number of parameters"},
    {"round(1, 2, 3)", "Function 'round' : wrong number of parameters"},
    {"sin(1, 2)", "Function 'sin' : wrong number of parameters"},
    {"cos(1, 2)", "Function 'cos' : wrong number of parameters"},
    {"tg(1, 2)", "Function 'tan' : wrong number of parameters"},
    {"asin(1, 2)", "Function 'asin' : wrong number of parameters"},
    {"acos(1, 2)", "Function 'acos' : wrong number of parameters"},
    {"atan(1, 2)", "Function 'atan' : wrong number of parameters"},
    {"atan2(1, 2, 3)", "Function 'atan2' : wrong number of parameters"},
    {"phase(1, 2)", "Function 'phase' : wrong number of parameters"},
    {"sqrt(1, 2)", "Function 'sqrt' : wrong number of parameters"},
    {"sqr(1, 2)", "Function 'sqr' : wrong number of parameters"},
    {"sq(1, 2)", "Function 'sq' : wrong number of parameters"},
    {"exp(1, 2)", "Function 'exp' : wrong number of parameters"},
    {"ln(1, 2, 3)", "Function 'log' : wrong number of parameters"},
    {"lg(1, 2)", "Function 'log10' : wrong number of parameters"},
    {"lb(1, 2)", "Function 'log2' : wrong number of parameters"},
    {"pow(1)", "Function 'pow' : wrong number of parameters"},
    {"pwr(1, 2, 3)", "Function 'pwr' : wrong number of parameters"},
    {"mag(1, 2)", "Function 'abs' : wrong number of parameters"},
    {"sign(1, 2)", "Function 'sign' : wrong number of parameters"},
    {"db(1, 2, 3)", "Function 'dB' : wrong number of parameters"},
    {"int(1, 2)", "Function 'int' : wrong number of parameters"},
    {"int64(1, 2)", "Function 'int64' : wrong number of parameters"},
    {"float(1, 2)", "Function 'double' : wrong number of parameters"},
    {"complex(1, 2)", "Function 'complex' : wrong number of parameters"},
    {"bool(1, 2)", "Function 'bool' : wrong number of parameters"},
    {"re(1, 2)", "Function 're' : wrong number of parameters"},
    {"im(1, 2)", "Function 'im' : wrong number of parameters"},
    {"rand(1, 2)", "Function 'random' : wrong number of parameters"},
    {"gauss(1)", "Function 'gauss' : wrong number of parameters"},
    {"lim(1, 2)", "Function 'limit' : wrong number of parameters"},
    {"islow(1, 2)", "Function 'islow' : wrong number of parameters"},
    {"ishigh(1, 2)", "Function 'ishigh' : wrong number of parameters"},
    {"(int)(1, 2)", "Function 'int' : wrong number of parameters"},
    {"floor(1j)", "Function 'floor' : complex argument not allowed"},
    {"ceil(1j)", "Function 'ceil' : complex argument not allowed"},
    {"round(1j)", "Function 'round' : complex argument not allowed"},
    {"round(1j, 1)", "Function 'round' : complex arguments not allowed"},
    {"round(1, 1j)", "Function 'round' : complex arguments not allowed"},
    {"sin(1j)", "Function 'sin' : complex argument not allowed"},
    {"cos(1j)", "Function 'cos' : complex argument not allowed"},
    {"tan(1j)", "Function 'tan' : complex argument not allowed"},
    {"tg(1j)", "Function 'tan' : complex argument not allowed"},
    {"asin(1j)", "Function 'asin' : complex argument not allowed"},
    {"acos(1j)", "Function 'acos' : complex argument not allowed"},
    {"atan(1j)", "Function 'atan' : complex argument not allowed"},
    {"atan2(1j)", "Function 'atan2' : complex arguments not allowed"},
    {"atan2(1, 1j)", "Function 'atan2' : complex arguments not allowed"},
    {"sqr(1j)", "Function 'sqr' : complex argument not allowed"},
    {"sign(1j)", "Function 'sign' : complex argument not allowed"},
    {"pwr(1j, 2)", "Function 'pwr' : complex arguments not allowed"},
    {"db(1j)", "Function 'dB' : complex arguments not allowed"},
    {"db(1, 1j)", "Function 'dB' : complex arguments not allowed"},
    {"min(1, 2j)", "Functions 'min' and 'max' : complex arguments not allowed"},
    {"max(1j)", "Functions 'min' and 'max' : complex arguments not allowed"},
    {"rand(1j)", "Function 'random' : complex argument not allowed"},
    {"random(1j)", "Function 'random' : complex argument not allowed"},
    {"gauss(1j, 1)", "Function 'gauss' : complex arguments not allowed"},
    {"limit(1j, 0, 1)", "Function 'limit' : complex arguments not allowed"},
    {"lim(1, 0, 1j)", "Function 'limit' : complex arguments not allowed"},
    {"islow(1j)", "Function 'islow' : complex argument not allowed"},
    {"ishigh(1j)", "Function 'ishigh' : complex argument not allowed"},
    {"islow(1)", "Function 'islow' : no active document"},
    {"ishigh(1)", "Function 'ishigh' : no active document"},
    {"sqrt(-4)", "Function 'sqrt' : negative argument"},
    {"sqrt(-inf)", "Function 'sqrt' : negative argument"},
    {"ln(0)", "Function 'log' : argument <= 0"},
    {"log(-1)", "Function 'log' : argument <= 0"},
    {"lg(0)", "Function 'log' : argument <= 0"},
    {"log10(-1)", "Function 'log' : argument <= 0"},
    {"lb(-1)", "Function 'log' : argument <= 0"},
    {"log2(0)", "Function 'log' : argument <= 0"},
    {"log(7%0)", "Function 'log' : argument <= 0"},
    {"log(8, 1j)", "Function 'log' : complex base not allowed"},
    {"ln(1j, 1j)", "Function 'log' : complex base not allowed"},
    {"pow(2, 1j)", "Function 'pow' : complex power not allowed"},
    {"pow(1j, 1j)", "Function 'pow' : complex power not allowed"},
    {"sinx(1)", "Unknown function sinx"},
    {"averages(1)", "Unknown function averages"},
    {"Sin(1)", "Unknown function Sin"},
    {"dB(10)", "Unknown function dB"},
    {"SQRT(4)", "Unknown function SQRT"},
    {"my func(1)", "Unknown function my func"},
    {"NaN", "'NaN' not allowed in the expression"},
    {"NAN", "'NaN' not allowed in the expression"},
    {"Nan+1", "'NaN' not allowed in the expression"},
    {"nan", "Wrong variable name or number format: 'nan'"},
    {"nAN", "Wrong variable name or number format: 'nAN'"},
    {"INF+1", "Wrong variable name or number format: 'INF'"},
    {"high", "Value 'high' : no active document"},
    {"LOW", "Value 'low' : no active document"},
};

// The rows also fix the order of checks where two errors apply. Neither islow(1j) nor ishigh(1j)
// has a document here, yet both report the complex argument; the missing document is reported only
// once the argument is acceptable, as in islow(1).
class FunctionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FunctionErrors, FailWithTheirMessage) {
    // Besides the message, Fails checks for every row that the output keeps its old value.
    EXPECT_TRUE(Fails(GetParam().text, GetParam().message)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(EvalFunctions, FunctionErrors, ::testing::ValuesIn(kFunctionErrors));

TEST(EvalFunctions, ConstantsOfTheLanguage) {
    EXPECT_EQ(formula_pi, 3.14159265358);
    // This is the shortened pi divided by 180, so it differs slightly from a radian factor
    // computed with the full pi.
    EXPECT_EQ(formula_rad, 0.017453292519888888);
    EXPECT_EQ(formula_half_pi, 1.57079632679);
    // Exact equality is sound here because doubling a double changes only its exponent and rounds
    // nothing.
    EXPECT_EQ(formula_half_pi * 2, formula_pi);
    EXPECT_EQ(formula_two_pi, 6.28318530716);
    EXPECT_EQ(formula_two_pi, 2 * formula_pi);
}

TEST(EvalFunctions, SnappedSineAndCosine) {
    // The plain std::sin would return about 9.8e-12 for this shortened pi; the snapped version
    // returns zero at its multiples, negative ones included.
    EXPECT_EQ(SnapSin(formula_pi), 0.0);
    EXPECT_EQ(SnapSin(-3 * formula_pi), 0.0);
    EXPECT_EQ(SnapSin(0.5), std::sin(0.5));
    // For NaN and infinity the snapped functions return 0, where the C library would return NaN.
    EXPECT_EQ(SnapSin(kNaN), 0.0);
    EXPECT_EQ(SnapSin(-kInf), 0.0);
    EXPECT_EQ(SnapCos(formula_half_pi), 0.0);
    EXPECT_EQ(SnapCos(0.5), std::cos(0.5));
    EXPECT_EQ(SnapCos(kInf), 0.0);
    // Just past the snap window the ordinary function answers.
    EXPECT_EQ(SnapSin(1e-14), std::sin(1e-14));
}

TEST(EvalFunctions, VariablesAreFoundAfterTheKeywords) {
    CVarList vars;
    // The variable is stored as "X" and found below as "x", so variable names ignore case. A size
    // of 0 still provides elements[0] to hold a single value.
    SetDoubleNumber(&vars.AddVar("X", NUM_DOUBLE, 0)->elements[0], 4.0);
    // A variable may carry a keyword's name, but the keyword wins: "true" evaluates to the bool
    // and not to 9.0.
    SetDoubleNumber(&vars.AddVar("true", NUM_DOUBLE, 0)->elements[0], 9.0);
    EXPECT_TRUE(Evaluates("x", D(4.0), nullptr, &vars));
    EXPECT_TRUE(Evaluates("true", B(true), nullptr, &vars));
    // An array given as an argument counts as all of its elements, so min(a) looks at three
    // values. Each array is filled before the next AddVar call, so the test does not depend on an
    // older SVar pointer staying valid.
    SVar* a = vars.AddVar("a", NUM_BOOL, 3);
    SetBoolNumber(&a->elements[0], true);
    SetBoolNumber(&a->elements[1], false);
    SetBoolNumber(&a->elements[2], true);
    EXPECT_TRUE(Evaluates("min(a)", B(false), nullptr, &vars));
    EXPECT_TRUE(Evaluates("max(a)", B(true), nullptr, &vars));
    // Bools are added as numbers, 1 + 0 + 1, and the sum is a double.
    EXPECT_TRUE(Evaluates("sum(a)", D(2.0), nullptr, &vars));
    SVar* z = vars.AddVar("z", NUM_COMPLEX, 2);
    // The elements 1+1j and 3-3j add up to 4-2j, and half of that is the mean 2-1j.
    SetComplexNumber(&z->elements[0], 1.0, 1.0);
    SetComplexNumber(&z->elements[1], 3.0, -3.0);
    EXPECT_TRUE(Evaluates("sum(z)", C(4.0, -2.0), nullptr, &vars));
    EXPECT_TRUE(Evaluates("mean(z)", C(2.0, -1.0), nullptr, &vars));
    double out = 0.0;
    // Fails takes no variable list, so this failure is checked by calling formula() directly.
    EXPECT_FALSE(formula("max(z)", out, nullptr, &vars));
    EXPECT_EQ(m_global_errstr, "Functions 'min' and 'max' : complex arguments not allowed");
    SVar* d = vars.AddVar("d", NUM_DOUBLE, 3);
    // The elements add up to 8.5, and the smallest one sits in the middle, so taking just the
    // first or last element would not pass.
    SetDoubleNumber(&d->elements[0], 2.5);
    SetDoubleNumber(&d->elements[1], -1.0);
    SetDoubleNumber(&d->elements[2], 7.0);
    EXPECT_TRUE(Evaluates("min(d)", D(-1.0), nullptr, &vars));
    EXPECT_TRUE(Evaluates("max(d)", D(7.0), nullptr, &vars));
    EXPECT_TRUE(Evaluates("average(d)", D(8.5 / 3), nullptr, &vars));
}

TEST(EvalFunctions, DocumentLogicLevels) {
    // The checks that follow rely on a new document's defaults: low 0.0, high 5.0 and a threshold
    // that puts 2.5 on the high side and 2.4 below it.
    CDoc doc;
    EXPECT_TRUE(Evaluates("high", D(5.0), &doc));
    EXPECT_TRUE(Evaluates("Low", D(0.0), &doc));
    EXPECT_TRUE(Evaluates("islow(1)", B(true), &doc));
    // A value exactly at the threshold is high and not low, so the two functions do not overlap
    // there.
    EXPECT_TRUE(Evaluates("islow(2.5)", B(false), &doc));
    EXPECT_TRUE(Evaluates("ishigh(2.5)", B(true), &doc));
    EXPECT_TRUE(Evaluates("ishigh(2.4)", B(false), &doc));
    // 7%0 yields NaN, which is neither low nor high; one function therefore cannot be written as
    // the negation of the other.
    EXPECT_TRUE(Evaluates("islow(7%0)", B(false), &doc));
    EXPECT_TRUE(Evaluates("ishigh(7%0)", B(false), &doc));
    // The levels are read from the document at evaluation time, so changing the fields affects the
    // next formula: high-low becomes 3.3 - (-1.0) = 4.3.
    doc.logic_low = -1.0;
    doc.logic_high = 3.3;
    doc.logic_threshold = 1.65;
    EXPECT_TRUE(Evaluates("high-low", D(4.3), &doc));
    EXPECT_TRUE(Evaluates("ishigh(2)", B(true), &doc));
    EXPECT_TRUE(Fails("islow(1j)", "Function 'islow' : complex argument not allowed", &doc));
}

TEST(RandomFunctions, DrawWithinTheirRangeAndSetTheFlag) {
    // A fixed seed makes the 200 rounds repeat the same draws on every run.
    kx9::SRandC(7);
    for (int k = 0; k < 200; ++k) {
        // The flag is cleared before each round so that a true value must come from the evaluation
        // that follows.
        random_function_used = false;
        // The start value lies outside the range 0 to 1, so an output that was not written would
        // be noticed.
        double out = -1.0;
        ASSERT_TRUE(formula("rand(1)", out));
        EXPECT_TRUE(random_function_used);
        EXPECT_GE(out, 0.0);
        EXPECT_LE(out, 1.0);
        // A negative argument mirrors the range, giving results from -10 to 0.
        ASSERT_TRUE(formula("random(-10)", out));
        EXPECT_GE(out, -10.0);
        EXPECT_LE(out, 0.0);
    }
    random_function_used = false;
    double out = 0.0;
    ASSERT_TRUE(formula("gauss(10, 2)", out));
    EXPECT_TRUE(random_function_used);
    random_function_used = false;
    // The random term adds nothing to the value, but the call alone is enough to set the flag.
    ASSERT_TRUE(formula("sin(1)+rand(0)*0", out));
    EXPECT_TRUE(random_function_used);
    random_function_used = false;
    ASSERT_TRUE(formula("sin(1)", out));
    EXPECT_FALSE(random_function_used);
    // A branch that is not taken draws nothing.
    ASSERT_TRUE(formula("1 ? 2 : rand(1)", out));
    // The flag was still false after the previous check, so a draw in the skipped branch would
    // show up here.
    EXPECT_FALSE(random_function_used);
}

TEST(RandomFunctions, RandFollowsTheGeneratorsValues) {
    // The test records 20 raw draws, seeds again with the same number and expects the formulas to
    // replay them.
    kx9::SRandC(99);
    std::vector<int> draws;
    for (int k = 0; k < 20; ++k)
        draws.push_back(kx9::RandC());
    kx9::SRandC(99);
    for (int k = 0; k < 20; ++k) {
        double out = 0.0;
        ASSERT_TRUE(formula("rand(32767)", out));
        // With the argument 32767 the result equals the raw draw. Each rand call must also take
        // exactly one draw, since an extra one would shift all later values.
        EXPECT_EQ(out, static_cast<double>(draws[k]));
    }
}

TEST(RandomFunctions, GaussHasTheAskedMeanAndSpread) {
    kx9::SRandC(3);
    // With 4000 draws the standard error of the mean is 2 / sqrt(4000), about 0.03, so the 0.2
    // allowed below leaves a margin of about six standard errors.
    const int n = 4000;
    double sum = 0.0;
    double squares = 0.0;
    for (int k = 0; k < n; ++k) {
        double out = 0.0;
        ASSERT_TRUE(formula("gauss(10, 2)", out));
        sum += out;
        squares += out * out;
    }
    const double mean = sum / n;
    // The spread comes from the mean of the squares minus the square of the mean: for this
    // distribution about 104 - 100 = 4, whose root is 2.
    const double sd = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 10.0, 0.2);
    EXPECT_NEAR(sd, 2.0, 0.2);
}

TEST(RandomFunctions, TheFlagIsPerThread) {
    random_function_used = false;
    // It starts as true so that the check below fails unless the worker really stores its own
    // flag, which should be false.
    bool workerSaw = true;
    std::thread worker([&workerSaw] {
        double out = 0.0;
        // The flag is read before the worker draws, so it shows the state in which a new thread
        // starts.
        workerSaw = random_function_used;
        formula("rand(1)", out);
    });
    // Joining makes the worker's write to workerSaw visible before it is read.
    worker.join();
    EXPECT_FALSE(workerSaw);
    // The worker's rand call has set the flag in its own thread only.
    EXPECT_FALSE(random_function_used);
}

// Every name of the table with its code, in the table's own words.
const FuncName kAllNames[] = {
    {36, "floor"}, {37, "ceil"},    {38, "round"}, {39, "sin"},   {40, "cos"},    {41, "tan"},
    {41, "tg"},    {42, "asin"},    {43, "acos"},  {44, "atan"},  {45, "atan2"},  {46, "phase"},
    {47, "sqrt"},  {48, "sqr"},     {49, "sq"},    {50, "exp"},   {51, "log"},    {51, "ln"},
    {52, "lg"},    {52, "log10"},   {53, "lb"},    {53, "log2"},  {54, "pow"},    {55, "pwr"},
    {56, "abs"},   {56, "mag"},     {57, "sign"},  {58, "db"},    {59, "min"},    {60, "max"},
    {61, "mean"},  {61, "average"}, {62, "sum"},   {63, "int"},   {64, "int64"},  {65, "double"},
    {66, "float"}, {67, "complex"}, {68, "bool"},  {69, "V"},     {70, "I"},      {71, "P"},
    {72, "S"},     {73, "re"},      {74, "im"},    {75, "rand"},  {75, "random"}, {76, "gauss"},
    {77, "par"},   {78, "lim"},     {78, "limit"}, {79, "islow"}, {80, "ishigh"},
};

TEST(FuncNames, HoldsTheFiftyThreeNamesGroupedByLength) {
    EXPECT_EQ(std::size(kAllNames), 53u);
    int rows = 0;
    std::set<std::string> seen;
    // The array is indexed by name length. No name has length 0, so that entry holds no list.
    EXPECT_EQ(FuncNames[0], nullptr);
    for (int len = 1; len <= FUNC_NAME_MAX; ++len) {
        ASSERT_NE(FuncNames[len], nullptr);
        // A row with code 0 ends each list, so a real function cannot use 0 as its code.
        for (const FuncName* row = FuncNames[len]; row->code != 0; ++row) {
            EXPECT_EQ(std::strlen(row->name), static_cast<std::size_t>(len)) << row->name;
            // insert reports false in second for a name already present, which exposes duplicates.
            EXPECT_TRUE(seen.insert(row->name).second) << row->name;
            ++rows;
        }
    }
    // The table has 53 distinct names, and the loop below finds all 53 expected ones, so neither
    // side holds a name that the other lacks.
    EXPECT_EQ(rows, 53);
    // Aliases share a code, such as 51 for log and ln. A name added to the table needs a row in
    // kAllNames and a new count here.
    for (const auto& want : kAllNames) {
        const FuncName* row = FindFuncName(want.name, nullptr);
        ASSERT_NE(row, nullptr) << want.name;
        EXPECT_EQ(row->code, want.code) << want.name;
        EXPECT_STREQ(row->name, want.name);
    }
}

TEST(FuncNames, LookupIsCaseSensitiveAndBoundedByLength) {
    EXPECT_EQ(FindFuncName("Sin", nullptr), nullptr);
    EXPECT_EQ(FindFuncName("dB", nullptr), nullptr);
    // The table holds an upper-case "V", so only the exact case would match.
    EXPECT_EQ(FindFuncName("v", nullptr), nullptr);
    EXPECT_EQ(FindFuncName("", nullptr), nullptr);
    // This is one letter longer than "average"; a comparison of just the first seven letters would
    // wrongly accept it.
    EXPECT_EQ(FindFuncName("averages", nullptr), nullptr);
    EXPECT_EQ(FindFuncName("sinx", nullptr), nullptr);
}

TEST(FuncList, CachesTheRowsItFindsUpToTenPerLength) {
    FuncList cache;
    EXPECT_EQ(cache.Find("sin"), nullptr);
    // The lookup finds the row in the table and also records it in the cache passed along.
    const FuncName* sin = FindFuncName("sin", &cache);
    ASSERT_NE(sin, nullptr);
    EXPECT_EQ(cache.Count(3), 1);
    // The cache returns the very same row pointer, not a copy, and the repeated lookup below adds
    // no second entry.
    EXPECT_EQ(cache.Find("sin"), sin);
    FindFuncName("sin", &cache);
    EXPECT_EQ(cache.Count(3), 1);
    // A name that is not found leaves no trace in the cache.
    EXPECT_EQ(FindFuncName("nope", &cache), nullptr);
    EXPECT_EQ(cache.Count(4), 0);
    // Together with sin these are sixteen names of three letters, more than one length group can
    // hold.
    const char* threes[] = {"cos", "tan", "sqr", "exp", "log", "pow", "pwr", "abs",
                            "mag", "min", "max", "sum", "int", "par", "lim"};
    for (const char* name : threes)
        ASSERT_NE(FindFuncName(name, &cache), nullptr) << name;
    EXPECT_EQ(cache.Count(3), FUNC_CACHE_ROWS);
    // Names beyond the cached ten are still found in the table.
    EXPECT_EQ(FindFuncName("lim", &cache)->code, 78);
    // A full group keeps the rows it has, so "lim", the last one looked up, does not push out an
    // older entry.
    EXPECT_EQ(cache.Find("lim"), nullptr);
    cache.Clear();
    for (int len = 1; len <= FUNC_NAME_MAX; ++len)
        EXPECT_EQ(cache.Count(len), 0);
    EXPECT_EQ(cache.Find("sin"), nullptr);
}

TEST(FuncList, TheDocumentsCacheFillsAsFormulasRun) {
    CDoc doc;
    double out = 0.0;
    // The repeated sin is stored once, which leaves two names of length three and one, sqrt, of
    // length four.
    ASSERT_TRUE(formula("sin(1)+cos(2)+sin(3)+sqrt(4)", out, &doc));
    EXPECT_EQ(doc.func_list.Count(3), 2);
    EXPECT_EQ(doc.func_list.Count(4), 1);
    doc.clear_func_list();
    EXPECT_EQ(doc.func_list.Count(3), 0);
    // Clearing the cache costs only the stored rows; the next formula finds sin in the table
    // again.
    ASSERT_TRUE(formula("sin(1)", out, &doc));
    EXPECT_EQ(out, std::sin(1.0));
}

TEST(FuncList, IsSafeForConcurrentLookupsUpdatesAndClears) {
    CDoc doc;
    std::atomic<bool> stop{false};
    // The workers only count mismatches here, and the main thread asserts once after all of them
    // have been joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // The index t is captured by value because the loop variable changes, and goes out of
        // scope, while the threads are still running.
        threads.emplace_back([&doc, &wrong, t] {
            for (int k = 0; k < 400; ++k) {
                // Since 7 and 53 have no common factor, 400 steps visit all the names several
                // times, and t makes the threads start at different ones.
                const auto& want = kAllNames[(k * 7 + t) % std::size(kAllNames)];
                const FuncName* row = FindFuncName(want.name, &doc.func_list);
                if (!row || row->code != want.code) ++wrong;
                double out = 0.0;
                // All three arguments come to 2, so the result stays 2.0 no matter which one max
                // selects.
                if (!formula("max(abs(-2), sqrt(4), round(1.6))", out, &doc) || out != 2.0) ++wrong;
            }
        });
    }
    // This thread empties the cache over and over, so the workers' lookups keep switching between
    // cached rows and the table.
    std::thread clearer([&doc, &stop] {
        while (!stop.load())
            doc.clear_func_list();
    });
    for (auto& th : threads)
        th.join();
    // The stop flag is set only after the workers have finished, which keeps the clearing active
    // during their whole run. It must be set before the clearer is joined, or that join would not
    // return.
    stop = true;
    clearer.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(EvalFunctions, FunctionsInTheBranchNotTakenAreNotComputed) {
    // The result keeps the type of the branch taken, here int, and the negative square root raises
    // no error.
    EXPECT_TRUE(Evaluates("1 ? 2 : sqrt(-1)", I(2)));
    EXPECT_TRUE(Evaluates("0 ? ln(0) : 3", I(3)));
    // Even the check of the parameter count is skipped in the branch not taken.
    EXPECT_TRUE(Evaluates("0 ? floor(1, 2) : 3", I(3)));
    // Function names are resolved in both branches, so an unknown one still fails the whole
    // expression.
    EXPECT_TRUE(Fails("0 ? nosuch(1) : 3", "Unknown function nosuch"));
}

} // namespace

} // namespace eval_functions_test
