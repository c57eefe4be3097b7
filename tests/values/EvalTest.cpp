/*
 * Pins down the values, types and messages of formula(), calc_assignment_operator() and
 * increment_copy_number(). Tables pair a text with its wanted result, and parameterised tests pass
 * each row to Evaluates or Fails, which call formula() and compare the typed result, the double
 * and the message. Fixtures add variables, or a resolver that records what it was asked and
 * answers with fixed numbers. Error texts arrive in m_global_errstr, which each thread sees as its
 * own, so the helpers reset it before the call they check.
 */
#include "values/Eval.h"

#include "EvalExpect.h"
#include "values/ErrStr.h"
#include "values/Number.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace eval_test {

namespace {

using namespace eval_test;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

::testing::AssertionResult Evaluates(const std::string& text, const Value& want,
                                     CVarList* vars = nullptr, bool intArith = false) {
    // An unlikely start value, so that a call which fills only result and forgets out fails the
    // last comparison.
    double out = -12345.0;
    SNumber result;
    m_global_errstr.clear();
    if (!formula(text, out, nullptr, vars, nullptr, false, nullptr, &result, false, false, 0,
                 intArith))
        return ::testing::AssertionFailure() << "failed with \"" << m_global_errstr << "\"";
    // Type and value are checked together here: I(1), D(1.0) and B(true) are different
    // expectations, although all three read 1 as a double.
    auto match = Matches(result, want);
    if (!match) return match;
    // out is the value as a double.
    SNumber d = result;
    // Converts a copy, so result stays as formula() left it. For a complex value the real part
    // counts: 3+4j must give 3.0 in out.
    ConvertNumber(&d, NUM_DOUBLE);
    // The suffix tells a wrong out apart from a wrong result in the failure report.
    return SameDouble(out, d.d) << " (out)";
}

::testing::AssertionResult Fails(const std::string& text, const std::string& message,
                                 CVarList* vars = nullptr, bool intArith = false) {
    // Both outputs and the message start with marks. A failing call has to replace "stale" by its
    // own text and leave -12345.0 and the int 77 alone.
    double out = -12345.0;
    SNumber result;
    SetIntNumber(&result, 77);
    m_global_errstr = "stale";
    if (formula(text, out, nullptr, vars, nullptr, false, nullptr, &result, false, false, 0,
                intArith))
        return ::testing::AssertionFailure() << "succeeded";
    // The whole message is compared, including the part of the formula it quotes.
    if (m_global_errstr != message)
        return ::testing::AssertionFailure() << "message \"" << m_global_errstr << "\"";
    // Holds for failures without trace references; a failed trace reference sets both outputs to 0
    // and is tested with ResolverTest instead.
    if (out != -12345.0 || result.type != NUM_INT || result.i != 77)
        return ::testing::AssertionFailure() << "outputs changed on failure";
    return ::testing::AssertionSuccess();
}

// Results of the operators, with the values worked out by hand or by the
// same operation of the C library.
const ValueCase kValues[] = {
    // + - * / of two ints in double; other integer types stay integer.
    {"1/2", D(0.5)},
    {"7/2", D(3.5)},
    {"-7/2", D(-3.5)},
    {"7.0/2", D(3.5)},
    {"2+3", D(5.0)},
    {"2*3", D(6.0)},
    {"1/true", I(1)},
    {"true+true", I(2)},
    {"1+2i64", L(3)},
    {"3i64*2", L(6)},
    {"7i64/2", L(3)},
    {"-7i64/2", L(-3)},
    {"1.5+1", D(2.5)},
    {"1+2j", C(1.0, 2.0)},
    // Cancellation of + and - within the tolerance.
    {"0.1+0.2-0.3", D(0.0)},
    {"0.3-0.1-0.2", D(0.0)},
    {"1.0000000000001-1", D(0.0)},
    {"1-1.0000000000001", D(0.0)},
    {"-1+1.0000000000001", D(0.0)},
    {"1.01-1", D(1.01 - 1.0)},
    {"1+1e-13", D(1.0 + 1e-13)},
    {"1e-300-0", D(1e-300)},
    // Complex arithmetic.
    {"(1+2j)*(3-1j)", C(5.0, 5.0)},
    {"(1+2j)/(1-1j)", C(-0.5, 1.5)},
    {"2j*2j", C(-4.0, 0.0)},
    {"(1+1j)+(-1-1j)", C(0.0, 0.0)},
    {"(0.1+0.2j)+(0.2+0.1j)-(0.3+0.3j)", C(0.0, 0.0)},
    {"1+1j-1", C(0.0, 1.0)},
    {"-(2j)", C(0.0, -2.0)},
    {"-(1+2j)", C(-1.0, -2.0)},
    {"(1j)/2", C(0.0, 0.5)},
    // Floating remainder.
    {"7%3", D(1.0)},
    {"-7%3", D(-1.0)},
    {"7.5%2", D(1.5)},
    {"7%0", D(kNaN)},
    {"7i64%2", D(1.0)},
    // Comparisons: doubles within the tolerance are equal.
    {"1==1.0000000000001", B(true)},
    {"1!=1.0000000000001", B(false)},
    {"1<1.0000000000001", B(false)},
    {"1<=1.0000000000001", B(true)},
    {"1>=1.0000000000001", B(true)},
    {"1.0000000000001>1", B(false)},
    {"1<1.00001", B(true)},
    {"0.1+0.2==0.3", B(true)},
    {"2>1", B(true)},
    {"2<1", B(false)},
    {"3i64==3", B(true)},
    {"3i64<4", B(true)},
    {"2147483648>2147483647", B(true)},
    {"-1<0", B(true)},
    {"(1+1j)==(1+1j)", B(true)},
    {"(1+1j)!=(1+2j)", B(true)},
    {"(1+1j)==1", B(false)},
    {"true==1", B(true)},
    // A NaN compares as greater on either side; equal infinities are not equal.
    {"7%0>1", B(true)},
    {"1>7%0", B(true)},
    {"7%0<1", B(false)},
    {"7%0==7%0", B(false)},
    {"inf==inf", B(false)},
    {"inf>1", B(true)},
    // Infinities of opposite signs neither cancel nor compare equal.
    {"inf+inf", D(kInf)},
    {"inf-(-inf)", D(kInf)},
    {"-inf-inf", D(-kInf)},
    {"inf-inf", D(kNaN)},
    {"(inf+0j)+(inf+0j)", C(kInf, 0.0)},
    {"-inf<inf", B(true)},
    {"inf>-inf", B(true)},
    {"inf==-inf", B(false)},
    {"inf!=-inf", B(true)},
    // Logical operators.
    {"1&&0", B(false)},
    {"1||0", B(true)},
    {"0||0", B(false)},
    {"2.5&&1j", B(true)},
    {"0.0||0j", B(false)},
    {"!0", B(true)},
    {"!2.5", B(false)},
    {"!(0j)", B(true)},
    // Bitwise operators: "^" is exclusive or.
    {"3^5", I(6)},
    {"6&3", I(2)},
    {"6|3", I(7)},
    {"3i64|4", L(7)},
    {"true|false", I(1)},
    {"~5", I(-6)},
    {"~5i64", L(-6)},
    {"~true", I(-2)},
    {"2^-3", I(-1)},
    // Shifts: the count modulo 32 or 64, ">>" keeps the sign.
    {"1<<33", I(2)},
    {"1i64<<33", L(8589934592LL)},
    {"-8>>1", I(-4)},
    {"-1<<31", I(INT_MIN)},
    {"1<<-1", I(INT_MIN)},
    {"1<<32", I(1)},
    {"-8i64>>65", L(-4)},
    {"true<<3", I(8)},
    // Prefix operators and precedence.
    {"-2*3", D(-6.0)},
    {"2*(-3)", D(-6.0)},
    {"2<-3", B(false)},
    {"- 3", I(-3)},
    {"-(3)", I(-3)},
    {"-2.5", D(-2.5)},
    {"-true", I(-1)},
    {"+3", I(3)},
    {"-0.0", D(-0.0)},
    {"-3i64", L(-3)},
    {"1+2*3", D(7.0)},
    {"(1+2)*3", D(9.0)},
    {"2*(1+max(3,4))", D(10.0)},
    {"1-2-3", D(-4.0)},
    {"12/3/2", D(2.0)},
    {"1+2<4", B(true)},
    {"1<2==1", B(true)},
    {"1|2^3&1", I(3)},
    {"1<<2|1", I(5)},
    {"1<<(2|1)", I(8)},
    {"5&&0||1", B(true)},
    {"-2^2", I(-4)},
    // Brackets of either kind, interchangeable.
    {"(1]", I(1)},
    {"[2+3)*2", D(10.0)},
    {"((2))", I(2)},
    {"()", I(0)},
    {"[1+[2*[3]]]", D(7.0)},
    // Casts.
    {"(int)2.7", I(2)},
    {"(int)(-2.7)", I(-2)},
    {"(bool)0.0", B(false)},
    {"(complex)1", C(1.0, 0.0)},
    {"(int64)3", L(3)},
    {"(float)3", D(3.0)},
    {"(double)1j", D(0.0)},
    {"( int )2.7", I(2)},
    {"(int)2.7*2", D(4.0)},
    {"(int)1e30", I(INT_MIN)},
    {"(int)(bool)2", I(1)},
    {"(bool)(int)0.5", B(false)},
    {"-(int)2.7", I(-2)},
    {"!(bool)0", B(true)},
    {"~(int)2.5", I(-3)},
    // The conditional operator groups to the left; the branch not taken is
    // not computed.
    {"true ? 1 : 2", I(1)},
    {"false ? 1 : 2", I(2)},
    {"false ? 1/0 : 2", I(2)},
    {"true ? 2 : 1/0", I(2)},
    {"0 ? sqrt(-1) : 5", I(5)},
    {"1 ? 2 : 0 ? 3 : 4", I(3)},
    {"0 ? 1 : 0 ? 3 : 4", I(4)},
    {"0 ? (1 ? 2 : 3) : 4", I(4)},
    {"1 ? (0 ? 2 : 3) : 4", I(3)},
    {"1 ? 5 : (0 ? 1/0 : 1/0)", I(5)},
    {"0 ? (1 ? 1/0 : 1/0) : 6", I(6)},
    {"2>1 ? 10 : 20", I(10)},
    {"1+1 ? 3 : 4", I(3)},
    {"1 ? 2+3 : 4", D(5.0)},
    {"max(0 ? 1 : 2, 1)", I(2)},
    // Empty texts, infinities, "=" and ";" where they are passed over.
    {"", D(0.0)},
    {"   ", D(0.0)},
    {"inf", D(kInf)},
    {"-INF", D(-kInf)},
    {"Inf", D(kInf)},
    {"1;", I(1)},
    {"1 ; ", I(1)},
    {"5+=3", D(8.0)},
    {"=5", I(5)},
    {"\t1+2", D(3.0)},
    {"1+\t2", D(3.0)},
    // Numbers.
    {"4k7", D(4700.0)},
    {"2j", C(0.0, 2.0)},
    {"0x1F", I(31)},
    {"0b101", I(5)},
    {"010", I(8)},
    {"1e-3", D(0.001)},
    {"2E+2", D(200.0)},
    {"0x1e+5", D(35.0)},
    {"1.5(000000000000F83F)", D(1.5)},
    {"1.5(000000000000F83F)*2", D(3.0)},
    {"7(000000000000F0BF)", D(-1.0)},
    {"2147483648", L(2147483648LL)},
    {"1i64", L(1)},
    {".5", D(0.5)},
    // A text that ends where an operand is expected gives its first value.
    {"1+", I(1)},
    {"1+2*", I(1)},
    {"-", I(0)},
};

// Runs one test for each row of kValues, without variables and without integer arithmetic. The
// rows also fix the grouping: in "1|2^3&1" the "&" goes first and gives 1, then 2^1 gives 3, then
// 1|3 gives 3. "1 ? 2 : 0 ? 3 : 4" is read as (1 ? 2 : 0) ? 3 : 4, so the 2 serves as a true
// condition and the value is 3.
class Values : public ::testing::TestWithParam<ValueCase> {};

// The text is added to the report because the test name carries only the index of the row.
TEST_P(Values, GiveTheirValueAndType) {
    EXPECT_TRUE(Evaluates(GetParam().text, GetParam().want)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Eval, Values, ::testing::ValuesIn(kValues));

// Each text must fail with exactly this message. "1)+(2" has as many opening as closing brackets,
// so counting alone would not reject it. A minus right after "*", "+", "-", "/" or "%" is refused,
// while kValues accepts "2<-3" and "2^-3". "1<<2+1" fails because "+" binds tighter and two ints
// add up to the double 3.0, which a shift does not take. A tab is refused after an operand, though
// it is passed over before one.
const ErrorCase kErrors[] = {
    {"1,2", "Syntax error"},
    {"1:2", "Expression error in '1:2'"},
    {"(1:2)+3", "Expression error in '(1:2)+3'"},
    {"(1", "Expression error in '(1'"},
    {"1)", "Expression error in '1)'"},
    {"(1))", "Expression error in '(1))'"},
    {"1)+(2", "Expression error in '1)+(2'"},
    {"2)*(3", "Expression error in '2)*(3'"},
    {"1]-[2", "Expression error in '1]-[2'"},
    {"()+1)+(", "Expression error in '()+1)+('"},
    {"int)2", "Expression error in 'int)2'"},
    {"max(1,2", "Expression error in 'max(1,2'"},
    {"5 = 3", "Operator '=' not allowed"},
    {"1=2", "Operator '=' not allowed"},
    {"5 ! 3", "Unknown operator '!'"},
    {"2 3", "Unknown operator '3'"},
    {"1 000", "Unknown operator '0'"},
    {"1 # 2", "Unknown operator '#'"},
    {"1\t+2", "Unknown operator '\t'"},
    {"1 (2)", "Unknown operator '('"},
    {"#", "Syntax error"},
    {"?1", "Syntax error"},
    {"1 +* 2", "Syntax error"},
    {"{0}", "Syntax error"},
    {"2*-3", "Syntax error"},
    {"2+-3", "Syntax error"},
    {"2/-3", "Syntax error"},
    {"2%-3", "Syntax error"},
    {"2--3", "Syntax error"},
    {"!!true", "Syntax error"},
    {"-!1", "Syntax error"},
    {"~-1", "Syntax error"},
    {"+ +3", "Syntax error"},
    {"+-3", "Syntax error"},
    {"(int)-2.7", "Syntax error"},
    {"(int)!1", "Syntax error"},
    {"\xe9", "Syntax error"},
    {"7/0", "Division by zero"},
    {"7.0/0", "Division by zero"},
    {"7i64/0", "Division by zero"},
    {"1/false", "Division by zero"},
    {"1j/0", "Division by zero"},
    {"1/(0j)", "Division by zero"},
    {"1.5^1", "Operator '^' : floating point arguments not allowed"},
    {"1^1.5", "Operator '^' : floating point arguments not allowed"},
    {"1.5|1", "Operator '|' : floating point arguments not allowed"},
    {"1.5&1", "Operator '&' : floating point arguments not allowed"},
    {"1j^1", "Operator '^' : complex arguments not allowed"},
    {"1|1j", "Operator '|' : complex arguments not allowed"},
    {"1j&1.5", "Operator '&' : complex arguments not allowed"},
    {"1j<2", "Operator '<': complex arguments not allowed"},
    {"1j<=2", "Operator '<=': complex arguments not allowed"},
    {"2>1j", "Operator '>': complex arguments not allowed"},
    {"2>=1j", "Operator '>=': complex arguments not allowed"},
    {"1j>>1", "Operator '>>' : complex arguments not allowed"},
    {"1<<1j", "Operator '<<' : complex arguments not allowed"},
    {"1.5>>1", "Operator '>>' : floating point arguments not allowed"},
    {"1<<1.5", "Operator '<<' : floating point arguments not allowed"},
    {"1j%2", "Function 'fmod' : complex arguments not allowed"},
    {"~1.5", "Operator '~' : floating point argument not allowed"},
    {"~(1j)", "Operator '~' : complex argument not allowed"},
    {"1x", "Wrong variable name or number format: '1x'"},
    {"1.2.3", "Wrong variable name or number format: '1.2.3'"},
    {"0x1G", "Wrong variable name or number format: '0x1G'"},
    {"0B1e-1", "Wrong variable name or number format: '0B1e'"},
    {"1<<2+1", "Operator '<<' : floating point arguments not allowed"},
    {"foo", "Wrong variable name or number format: 'foo'"},
    {"foo bar+1", "Wrong variable name or number format: 'foo bar'"},
    {"a[0]", "Unknown array 'a'"},
    {"a [0]", "Unknown array 'a'"},
    {"0 ? undefined : 1", "Wrong variable name or number format: 'undefined'"},
};

// Runs one test for each row of kErrors, without variables, so every name in them is unknown.
class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Fails also checks that the outputs kept their marks, so each row covers more than its message.
TEST_P(Errors, FailWithTheirMessage) {
    EXPECT_TRUE(Fails(GetParam().text, GetParam().message)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Eval, Errors, ::testing::ValuesIn(kErrors));

// With integer arithmetic asked for, + - * / of two ints stay int.
const ValueCase kIntArith[] = {
    {"7/2", I(3)},
    {"-7/2", I(-3)},
    {"7/(-2)", I(-3)},
    {"7.0/2", D(3.5)},
    {"2+3", I(5)},
    {"2*3-7", I(-1)},
    {"2147483647+1", I(INT_MIN)},
    {"65536*65536", I(0)},
    {"7%2", D(1.0)},
    {"0.1+0.2-0.3", D(0.0)},
    // The most negative int or int64 divided by -1 wraps around to itself.
    {"(int)(-2147483648)/(-1)", I(INT_MIN)},
    {"(int)(-2147483648)*(-1)", I(INT_MIN)},
    {"-(int)(-2147483648)", I(INT_MIN)},
    {"(int)(-2147483648)-1", I(INT_MAX)},
    {"0x8000000000000000/(-1)", L(LLONG_MIN)},
    {"0x8000000000000000*(-1)", L(LLONG_MIN)},
    {"-0x8000000000000000", L(LLONG_MIN)},
    {"0x7FFFFFFFFFFFFFFF+1", L(LLONG_MIN)},
    {"(int)(-2147483648)%(-1)", D(-0.0)},
};

// Runs one test for each row of kIntArith. The rows expect 32-bit results to wrap: 65536*65536 is
// 2 to the power 32 and leaves 0. "%" is not affected by the switch and still gives a double.
class IntArith : public ::testing::TestWithParam<ValueCase> {};

// The null pointer means no variables; the final true is what asks for integer arithmetic.
TEST_P(IntArith, KeepsIntegers) {
    EXPECT_TRUE(Evaluates(GetParam().text, GetParam().want, nullptr, true)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Eval, IntArith, ::testing::ValuesIn(kIntArith));

// Counterpart of the kIntArith rows with the switch off. It matters only for two ints, so the
// first text leaves the int range as 2147483648.0, while int64 operands behave as they do with the
// switch on.
TEST(Eval, MostNegativeIntegersByMinusOneWithoutIntegerArithmetic) {
    // int / int is a double here; int64 stays int64 and wraps.
    EXPECT_TRUE(Evaluates("(int)(-2147483648)/(-1)", D(2147483648.0)));
    EXPECT_TRUE(Evaluates("0x8000000000000000/(-1)", L(LLONG_MIN)));
    // "%" is a floating remainder even for int64. Its zero takes the sign of the left side, hence
    // -0.0.
    EXPECT_TRUE(Evaluates("0x8000000000000000%(-1)", D(-0.0)));
}

// A processor may trap on an integer division by zero, which would end the whole test program. The
// divisor therefore has to be tested before dividing, for int and int64 alike and also for the
// most negative values.
TEST(Eval, IntegerDivisionByZeroIsReportedNotTrapped) {
    EXPECT_TRUE(Fails("5/0", "Division by zero", nullptr, true));
    EXPECT_TRUE(Fails("(int)(-2147483648)/0", "Division by zero", nullptr, true));
    EXPECT_TRUE(Fails("5i64/0i64", "Division by zero", nullptr, true));
    // Needs no integer arithmetic switch, since the hexadecimal number is an int64 and is divided
    // as an integer anyway.
    EXPECT_TRUE(Fails("0x8000000000000000/0", "Division by zero"));
    // The remainder is computed in floating point, so a zero on the right gives NaN and no error.
    EXPECT_TRUE(Evaluates("5%0", D(kNaN), nullptr, true));
}

// Calls formula() with the text and out alone. A complex value gives its real part and a bool
// gives 0 or 1.
TEST(Eval, OutReceivesTheValueAsDouble) {
    double out = 0.0;
    EXPECT_TRUE(formula("3+4j", out));
    EXPECT_EQ(out, 3.0);
    EXPECT_TRUE(formula("true", out));
    EXPECT_EQ(out, 1.0);
    // The largest int64 has no exact double and rounds up to 2 to the power 63; the literal below
    // rounds the same way, so plain equality works.
    EXPECT_TRUE(formula("0x7FFFFFFFFFFFFFFF", out));
    EXPECT_EQ(out, 9223372036854775807.0);
}

// Without a result pointer the call must still succeed and fill out.
TEST(Eval, ResultMayBeOmitted) {
    double out = 0.0;
    EXPECT_TRUE(formula("2*(3+4)", out));
    EXPECT_EQ(out, 14.0);
}

// Builds 1+(0*1+(1*2+(2*3 and so on, so no sum can be finished before the innermost bracket
// closes. The row of waiting tokens must grow without losing the earlier ones.
TEST(Eval, TokenRowGrowsPastItsFirstTwentySlots) {
    // Every "+" waits for the "*" after it: 30 tokens are held at once.
    std::string text = "1";
    double want = 1.0;
    for (int k = 0; k < 30; ++k) {
        text += "+(" + std::to_string(k) + "*" + std::to_string(k + 1);
        // Follows the text term by term and ends at 8991. All the partial sums are small whole
        // numbers, so the doubles are exact.
        want += k * (k + 1.0);
    }
    // One closing bracket for each of the 30 opened in the loop.
    text += std::string(30, ')');
    EXPECT_TRUE(Evaluates(text, D(want)));
}

// Three shapes of long input: 5000 nested brackets, a flat sum of 3000 terms and 2000 nested minus
// signs. None may hit a limit or lose its value.
TEST(Eval, DeepBracketsAndLongRows) {
    std::string text(5000, '(');
    text += "1";
    text += std::string(5000, ')');
    EXPECT_TRUE(Evaluates(text, I(1)));
    std::string sum = "0";
    for (int k = 0; k < 3000; ++k)
        sum += "+1";
    // A double is expected although all terms are ints, because + of two ints is computed in
    // double here.
    EXPECT_TRUE(Evaluates(sum, D(3000.0)));
    std::string neg;
    for (int k = 0; k < 2000; ++k)
        neg += "-(";
    neg += "1" + std::string(2000, ')');
    // An even number of minus signs cancels out, and a prefix minus keeps the int type.
    EXPECT_TRUE(Evaluates(neg, I(1)));
}

// The bracket after a number holds the bytes of a double in hexadecimal and overrides the decimal
// digits before it. That is why "1.5(" gives 0.0 and not 1.5.
TEST(Eval, TruncatedExactDoubleStillGivesItsValue) {
    // The closing bracket is missing: the 16 digits are still read.
    EXPECT_TRUE(Evaluates("1.5(000000000000F83F", D(1.5)));
    // Missing digits leave their bytes 0.
    EXPECT_TRUE(Evaluates("1.5(", D(0.0)));
}

// Gives each test a fresh list, since the framework builds a new fixture object every time.
// Increments made by one test therefore never reach another.
class VarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetIntNumber(&vars.AddVar("x", NUM_INT, 0)->elements[0], 5);
        SetDoubleNumber(&vars.AddVar("my var", NUM_DOUBLE, 0)->elements[0], 2.0);
        // Deliberately far from the constant, so a test can tell whether the keyword or the
        // variable was read.
        SetDoubleNumber(&vars.AddVar("pi", NUM_DOUBLE, 0)->elements[0], 3.0);
        // Elements are 10, 20 and 30, so a value tells which index was read.
        SVar* a = vars.AddVar("a", NUM_INT, 3);
        for (int k = 0; k < 3; ++k)
            SetIntNumber(&a->elements[k], 10 * (k + 1));
        SVar* c = vars.AddVar("c", NUM_COMPLEX, 2);
        SetComplexNumber(&c->elements[0], 1.0, 2.0);
        SetComplexNumber(&c->elements[1], 3.0, -1.0);
    }
    // X and A read the stored value directly from the list, so the tests see what a formula left
    // behind without evaluating another one.
    int X() { return vars.FindVar("x", 0)->elements[0].i; }
    int A(int k) { return vars.FindVar("a", 0)->elements[k].i; }
    CVarList vars;
};

// Names match without regard to case and may contain a blank; blanks around the name do not belong
// to it.
TEST_F(VarsTest, PlainVariablesAndCase) {
    EXPECT_TRUE(Evaluates("x", I(5), &vars));
    EXPECT_TRUE(Evaluates("X*2", D(10.0), &vars));
    EXPECT_TRUE(Evaluates("my var*3", D(6.0), &vars));
    EXPECT_TRUE(Evaluates("  my var  ", D(2.0), &vars));
    // The keyword hides the variable.
    EXPECT_TRUE(Evaluates("pi", D(3.14159265358), &vars));
}

// "X" and "x" count as the same name. The list then holds both, and the one added last must hide
// the 5 from SetUp.
TEST_F(VarsTest, NewestVariableOfANameWins) {
    SetIntNumber(&vars.AddVar("X", NUM_INT, 0)->elements[0], 9);
    EXPECT_TRUE(Evaluates("x", I(9), &vars));
}

// The steps build on each other, with x starting at 5. "x++ + x" takes 5, raises x to 6 and reads
// 6, which gives 11. Reordering the lines changes the expected numbers.
TEST_F(VarsTest, IncrementsChangeTheVariable) {
    EXPECT_TRUE(Evaluates("x++ + x", D(11.0), &vars));
    EXPECT_EQ(X(), 6);
    EXPECT_TRUE(Evaluates("++x", I(7), &vars));
    EXPECT_EQ(X(), 7);
    EXPECT_TRUE(Evaluates("--x", I(6), &vars));
    EXPECT_EQ(X(), 6);
    EXPECT_TRUE(Evaluates("x--", I(6), &vars));
    EXPECT_EQ(X(), 5);
    // The longest operator is taken first, so this reads as x++ + x: 5 and then 6 make 11.
    EXPECT_TRUE(Evaluates("x+++x", D(11.0), &vars));
    EXPECT_EQ(X(), 6);
    EXPECT_FALSE(Evaluates("2*-x", D(-12.0), &vars)); // a prefix after "*"
}

// A postfix increment gives the old value, and the second formula reads the new one. For a complex
// number only the real part moves, from 1+2j to 2+2j.
TEST_F(VarsTest, IncrementOfADoubleAndAComplex) {
    EXPECT_TRUE(Evaluates("my var++", D(2.0), &vars));
    EXPECT_TRUE(Evaluates("my var", D(3.0), &vars));
    EXPECT_TRUE(Evaluates("c[0]++", C(1.0, 2.0), &vars));
    EXPECT_TRUE(Evaluates("c[0]", C(2.0, 2.0), &vars));
}

// An index is any real expression and is cut to an integer: 1.9 selects element 1. In a[a[0]/10]
// the inner part is 10/10, which gives 1.0 and so selects 20.
TEST_F(VarsTest, ArraysAndIndexing) {
    EXPECT_TRUE(Evaluates("a[2]", I(30), &vars));
    EXPECT_TRUE(Evaluates("a[0]+a[1]", D(30.0), &vars));
    EXPECT_TRUE(Evaluates("a[1.9]", I(20), &vars));
    EXPECT_FALSE(Evaluates("a(2]", I(30), &vars)); // "(" after a name calls a function
    EXPECT_TRUE(Evaluates("a [1]", I(20), &vars));
    EXPECT_TRUE(Evaluates("a[a[0]/10]", I(20), &vars));
    EXPECT_TRUE(Evaluates("-a[1]", I(-20), &vars));
    EXPECT_TRUE(Evaluates("a[1]*2", D(40.0), &vars));
    EXPECT_TRUE(Evaluates("c[1]", C(3.0, -1.0), &vars));
    EXPECT_TRUE(Fails("a[3]", "Array index too high", &vars));
    EXPECT_TRUE(Fails("a[-1]", "Negative array index", &vars));
    EXPECT_TRUE(Fails("a[1j]", "Complex array index not allowed", &vars));
    // 1e30 does not fit an int and converts to INT_MIN, as "(int)1e30" does in kValues, so the
    // message speaks of a negative index.
    EXPECT_TRUE(Fails("a[1e30]", "Negative array index", &vars));
    // x exists but was added with size 0, so it is a plain variable and no array.
    EXPECT_TRUE(Fails("x[0]", "Unknown array 'x'", &vars));
}

// The postfix forms give the old element and store the new one: a[1]-- yields 20 and leaves 19.
TEST_F(VarsTest, IncrementsOfArrayElements) {
    EXPECT_TRUE(Evaluates("a[0]++", I(10), &vars));
    EXPECT_EQ(A(0), 11);
    EXPECT_TRUE(Evaluates("a[1]--", I(20), &vars));
    EXPECT_EQ(A(1), 19);
    // Before an array name the increment is dropped.
    EXPECT_TRUE(Evaluates("++a[2]", I(30), &vars));
    EXPECT_EQ(A(2), 30);
}

// A bare array name is accepted only as the single argument of functions such as sum, mean and
// max. sum and mean of the int array give doubles, while max keeps the int type. As soon as a
// second argument follows, the name needs an index again.
TEST_F(VarsTest, ArrayWithoutIndexOnlyForTheListFunctions) {
    EXPECT_TRUE(Evaluates("sum(a)", D(60.0), &vars));
    EXPECT_TRUE(Evaluates("mean(a)", D(20.0), &vars));
    EXPECT_TRUE(Evaluates("max(a)", I(30), &vars));
    EXPECT_TRUE(Fails("a", "Array 'a' without index", &vars));
    EXPECT_TRUE(Fails("a+1", "Array 'a' without index", &vars));
    EXPECT_TRUE(Fails("-a", "Array 'a' without index", &vars));
    EXPECT_TRUE(Fails("a ? 1 : 2", "Array 'a' without index", &vars));
    // The outer name is looked up first, so x is reported as no array before the missing index of
    // a matters. In the next line the outer a is valid and the inner one is reported.
    EXPECT_TRUE(Fails("x[a]", "Unknown array 'x'", &vars));
    EXPECT_TRUE(Fails("a[a]", "Array 'a' without index", &vars));
    EXPECT_TRUE(Fails("sin(a)", "Array 'a' without index", &vars));
    EXPECT_TRUE(Fails("sum(a, 1)", "Array 'a' without index", &vars));
}

// Separates two moments: plain names are resolved while the text is read, whichever branch they
// stand in, but indexing waits until the branch is chosen.
TEST_F(VarsTest, NamesInTheBranchNotTakenAreStillRead) {
    // Resolution is not a computation: the variable's increment happens.
    EXPECT_TRUE(Evaluates("1 ? 1 : x++", I(1), &vars));
    EXPECT_EQ(X(), 6);
    // An index is computed only in the branch taken.
    EXPECT_TRUE(Evaluates("1 ? 1 : a[0]++", I(1), &vars));
    EXPECT_EQ(A(0), 10);
    EXPECT_TRUE(Fails("1 ? 1 : nosuch", "Wrong variable name or number format: 'nosuch'", &vars));
    // Index 7 is beyond the three elements, yet there is no error, because that element is never
    // looked up.
    EXPECT_TRUE(Evaluates("0 ? a[7] : 2", I(2), &vars));
}

// One call of calc_assignment_operator: target and value go in with the operator code, and want is
// what the target must hold afterwards, type included.
struct AssignCase {
    SNumber target;
    int op;
    SNumber value;
    Value want;
};

// The helpers from here to NB each build a number of one type and return it by value, so that the
// tables below can write operands in place.
SNumber N(int v) {
    SNumber n;
    SetIntNumber(&n, v);
    return n;
}
SNumber N64(long long v) {
    SNumber n;
    SetInt64Number(&n, v);
    return n;
}
SNumber ND(double v) {
    SNumber n;
    SetDoubleNumber(&n, v);
    return n;
}
SNumber NC(double re, double im) {
    SNumber n;
    SetComplexNumber(&n, re, im);
    return n;
}
SNumber NB(bool v) {
    SNumber n;
    SetBoolNumber(&n, v);
    return n;
}

// The calculation runs in the wider of the two types and the outcome is converted back to the type
// of the target. With code 28, which adds, 5 and 1.5 make 6.5, and the int target keeps 6. With
// code 27, a left shift, the count 33 acts as 1 on an int and gives 2, but on an int64 it gives
// 8589934592. Floating and complex targets take a zero divisor and become infinite or NaN, unlike
// "/" in a formula, which fails.
TEST(CalcAssignment, ComputesInTheWiderTypeAndKeepsTheTargetType) {
    const AssignCase cases[] = {
        {N(5), 28, ND(1.5), I(6)},
        {N(5), 20, ND(2.9), I(2)},
        {ND(1.0), 20, N(3), D(3.0)},
        {N(6), 17, N(1), I(7)},
        {N(6), 18, N(3), I(5)},
        {N(6), 19, N(3), I(2)},
        {N(-8), 26, N(1), I(-4)},
        {N(1), 27, N(33), I(2)},
        {N64(1), 27, N(33), L(8589934592LL)},
        {N(7), 31, N(2), I(3)},
        {N(-7), 31, N(2), I(-3)},
        {N(-7), 32, N(2), I(-1)},
        {N(7), 29, N(10), I(-3)},
        {N(7), 30, N(3), I(21)},
        {N(INT_MAX), 28, N(1), I(INT_MIN)},
        {N(INT_MIN), 31, N(-1), I(INT_MIN)},
        {N(INT_MIN), 32, N(-1), I(0)},
        {N64(LLONG_MIN), 31, N(-1), L(LLONG_MIN)},
        {N64(LLONG_MIN), 32, N64(-1), L(0)},
        {N64(LLONG_MAX), 28, N(1), L(LLONG_MIN)},
        {ND(7.5), 32, N(2), D(1.5)},
        {ND(0.30000000000000004), 29, ND(0.3), D(0.0)},
        {ND(0.1), 28, ND(-0.1), D(0.0)},
        {ND(kInf), 28, ND(kInf), D(kInf)},
        {ND(-kInf), 29, ND(kInf), D(-kInf)},
        {ND(1.0), 31, N(0), D(kInf)},
        {ND(0.0), 31, N(0), D(kNaN)},
        {ND(1.0), 32, N(0), D(kNaN)},
        {NC(1.0, 1.0), 30, NC(0.0, 1.0), C(-1.0, 1.0)},
        {NC(2.0, 0.0), 30, ND(kInf), C(kInf, 0.0)},
        {NC(1.0, 0.0), 31, NC(0.0, 0.0), C(kInf, 0.0)},
        {NC(1.0, 1.0), 31, NC(0.0, 0.0), C(kNaN, kNaN)},
        {NC(1.0, 1.0), 31, NC(1.0, -1.0), C(0.0, 1.0)},
        {NC(1.0, 1.0), 28, NC(-1.0, 0.5), C(0.0, 1.5)},
        {NC(1.0, 1.0), 29, ND(1.0), C(0.0, 1.0)},
        {NB(true), 28, N(1), B(true)},
        {NB(true), 29, N(1), B(false)},
        {N(3), 28, NC(1.0, 5.0), I(4)},
        {N(3), 30, NB(true), I(3)},
    };
    // Copies are needed because the operator works through pointers and the rows are const.
    for (const auto& c : cases) {
        SNumber target = c.target;
        SNumber value = c.value;
        EXPECT_TRUE(calc_assignment_operator(c.op, &target, &value)) << c.op;
        EXPECT_TRUE(Matches(target, c.want)) << "op " << c.op;
    }
}

// A refused operation must report its reason and leave type and value of the target as they were.
// The zero test follows the conversion to integers, so false counts as a zero divisor too.
// Unlisted codes such as 0 and 99 are refused by the same rule, and so is code 21.
TEST(CalcAssignment, RefusalsLeaveTheTargetUnchanged) {
    const struct {
        SNumber target;
        int op;
        SNumber value;
        const char* message;
    } cases[] = {
        {N(5), 31, N(0), "Division by zero"},
        {N(5), 32, N(0), "Division by zero"},
        {N64(5), 31, N(0), "Division by zero"},
        {N64(5), 32, NB(false), "Division by zero"},
        {ND(1.5), 17, N(1), "Operator '|=' : floating point arguments not allowed"},
        {N(1), 18, ND(1.5), "Operator '^=' : floating point arguments not allowed"},
        {ND(1.5), 19, N(1), "Operator '&=' : floating point arguments not allowed"},
        {ND(1.5), 26, N(1), "Operator '>>=' : floating point arguments not allowed"},
        {ND(1.5), 27, N(1), "Operator '<<=' : floating point arguments not allowed"},
        {NC(1, 1), 17, N(1), "Operator '|=' : complex arguments not allowed"},
        {N(1), 18, NC(1, 1), "Operator '^=' : complex arguments not allowed"},
        {NC(1, 1), 19, N(1), "Operator '&=' : complex arguments not allowed"},
        {NC(1, 1), 26, N(1), "Operator '>>=' : complex arguments not allowed"},
        {NC(1, 1), 27, N(1), "Operator '<<=' : complex arguments not allowed"},
        {NC(1, 1), 32, N(1), "Operator '%=' : complex arguments not allowed"},
        {N(1), 99, N(1), "Unknown operator"},
        {N(1), 0, N(1), "Unknown operator"},
        {NC(1, 1), 21, N(1), "Unknown operator"},
    };
    for (const auto& c : cases) {
        SNumber target = c.target;
        SNumber value = c.value;
        // Without this, a row that sets no message could pass on the equal text left by the row
        // before it.
        m_global_errstr.clear();
        EXPECT_FALSE(calc_assignment_operator(c.op, &target, &value)) << c.op;
        EXPECT_EQ(m_global_errstr, c.message) << c.op;
        EXPECT_EQ(target.type, c.target.type);
        // Compares bytes instead of numbers, so a zero that changed its sign would show up as
        // well.
        EXPECT_EQ(std::memcmp(&target.d, &c.target.d, sizeof(double)), 0);
    }
}

// Modes 1 and 2 raise or lower the variable before the copy, modes 3 and 4 after it; the other
// values tried, 0 and -1, only copy. The variable runs through 5, 6, 7, 6 and 5, so the order of
// the calls matters.
TEST(IncrementCopyNumber, ModesBeforeAndAfterTheCopy) {
    SNumber var = N(5);
    SNumber dst;
    increment_copy_number(3, &dst, &var);
    EXPECT_TRUE(Matches(dst, I(5)));
    EXPECT_TRUE(Matches(var, I(6)));
    increment_copy_number(1, &dst, &var);
    EXPECT_TRUE(Matches(dst, I(7)));
    EXPECT_TRUE(Matches(var, I(7)));
    increment_copy_number(2, &dst, &var);
    EXPECT_TRUE(Matches(dst, I(6)));
    increment_copy_number(4, &dst, &var);
    EXPECT_TRUE(Matches(dst, I(6)));
    EXPECT_TRUE(Matches(var, I(5)));
    increment_copy_number(0, &dst, &var);
    EXPECT_TRUE(Matches(dst, I(5)));
    EXPECT_TRUE(Matches(var, I(5)));
    increment_copy_number(-1, &dst, &var);
    EXPECT_TRUE(Matches(var, I(5)));

    // A bool is copied but not changed by mode 2.
    SNumber b = NB(true);
    increment_copy_number(2, &dst, &b);
    EXPECT_TRUE(Matches(dst, B(true)));
    EXPECT_TRUE(Matches(b, B(true)));

    SNumber d = ND(1.5);
    increment_copy_number(1, &dst, &d);
    EXPECT_TRUE(Matches(dst, D(2.5)));

    // Only the real part is lowered; the copy was taken first and keeps 1+2j.
    SNumber z = NC(1.0, 2.0);
    increment_copy_number(4, &dst, &z);
    EXPECT_TRUE(Matches(dst, C(1.0, 2.0)));
    EXPECT_TRUE(Matches(z, C(0.0, 2.0)));

    // Steps past either end of the range wrap around: INT_MAX goes to INT_MIN here, and the lowest
    // int64 goes to the highest below.
    SNumber big = N(INT_MAX);
    increment_copy_number(1, &dst, &big);
    EXPECT_TRUE(Matches(dst, I(INT_MIN)));
    SNumber low = N64(LLONG_MIN);
    increment_copy_number(4, &dst, &low);
    EXPECT_TRUE(Matches(low, L(LLONG_MAX)));
}

// What V(), I(), P(), S(), trace values, component parameters, code-block
// arrays and trace references give, as the document's resolver would.
class RecordingResolver : public FormulaResolver {
public:
    // Set by a test to pretend that a simulation is in progress.
    bool running = false;
    // These fields keep the arguments of the latest call, so a test can check what formula() asked
    // for and not only what it returned.
    std::string lastTrace;
    std::string lastParam;
    int lastCode = 0;
    CCmp* lastCmp = nullptr;
    int refN = 0, refM = 0;
    bool refHasRun = false;
    int refRun = 0;
    double refX = 0.0;
    // Not owned: it points into a list held by the test, which has to outlive the calls. While it
    // is null, every array name is unknown.
    SVar* blockArray = nullptr;
    // A handle that is only passed on and compared. It points to an int and not to a real
    // component, so nothing may read through it.
    CCmp* r1 = reinterpret_cast<CCmp*>(&r1Storage);

    // Both conditions are needed: the test has set running and the caller has passed useCalc.
    bool SolverRunning(const FormulaCall& call) override { return running && call.useCalc; }
    // Knows one exact name. Null is the answer for an unknown component and leads to the message
    // "Unknown name 'R9'" in the tests.
    CCmp* FindComponent(const FormulaCall&, const AnsiString& name) override {
        return name == "R1" ? r1 : nullptr;
    }
    // Always succeeds with 1.5, whatever the function and component; the tests tell the functions
    // apart by the recorded code.
    bool ComponentValue(const FormulaCall&, int code, CCmp* cmp, SNumber& value) override {
        lastCode = code;
        lastCmp = cmp;
        SetDoubleNumber(&value, 1.5);
        value.im = 0.0;
        return true;
    }
    bool TraceValue(const FormulaCall&, const AnsiString& name, SNumber& value) override {
        lastTrace = name;
        // rfind with position 0 asks whether the name starts with the prefix. Names of any other
        // form are declined.
        if (name.rfind("V(", 0) != 0 && name.rfind("T.(", 0) != 0) return false;
        SetDoubleNumber(&value, 2.5);
        value.im = 0.0;
        return true;
    }
    bool ParameterValue(const FormulaCall&, const AnsiString& name, SNumber& value) override {
        // Recorded before the check, so that a declined name can be seen too. Returning false is
        // not an error: "k5" is declined here and then read as a number.
        lastParam = name;
        if (name != "R1.R") return false;
        SetDoubleNumber(&value, 1000.0);
        value.im = 0.0;
        return true;
    }
    SVar* ComponentVariable(const FormulaCall&, const AnsiString& name) override {
        return name == "B1.v" ? blockArray : nullptr;
    }
    bool TraceReference(const FormulaCall& call, int n, int m, bool hasRun, double x,
                        SNumber& value) override {
        refN = n;
        refM = m;
        refHasRun = hasRun;
        refRun = call.run;
        refX = x;
        // Trace 0 is the only one known, and run -1 of it counts as missing. The resolver sets the
        // message itself before it returns false, and formula() passes that text on.
        if (n != 0 || (hasRun && m == -1)) {
            m_global_errstr = "_No data for trace T0";
            return false;
        }
        SetDoubleNumber(&value, 7.0);
        value.im = 0.0;
        return true;
    }

private:
    int r1Storage = 0;
};

// Traces are only passed through to the resolver, never read here.
CTraces* SomeTraces() {
    // Static, so the address stays valid and non-null for the whole program. The int is a
    // placeholder and must never be used as a trace list.
    static int storage = 0;
    return reinterpret_cast<CTraces*>(&storage);
}

// Pairs a fresh resolver with an empty variable list for each test. The resolver counts as outside
// a run until a test sets running.
class ResolverTest : public ::testing::Test {
protected:
    bool Eval(const std::string& text, double& out, bool useCalc = false, bool withTraces = false,
              bool traceExpr = false, SNumber* result = nullptr) {
        // The 3 is the run number; the trace reference test expects it back in refRun. Traces are
        // either the placeholder or null, since their mere presence changes how V(...) and T.(...)
        // are read.
        return formula(text, out, nullptr, &vars, nullptr, useCalc,
                       withTraces ? SomeTraces() : nullptr, result, false, traceExpr, 3, false,
                       &resolver);
    }
    RecordingResolver resolver;
    CVarList vars;
};

// During a run, V, I, P and S are functions of one component. V(R1) gives 1.5, so the first text
// is 2*1.5+1, which is 4.
TEST_F(ResolverTest, ComponentFunctionsDuringARun) {
    resolver.running = true;
    double out = 0.0;
    ASSERT_TRUE(Eval("2*V(R1)+1", out, true)) << m_global_errstr;
    EXPECT_EQ(out, 4.0);
    EXPECT_EQ(resolver.lastCode, 69);
    EXPECT_EQ(resolver.lastCmp, resolver.r1);
    // Blanks inside the brackets do not belong to the component name. The letter decides the code
    // passed to the resolver: 72 for S against 69 for V.
    ASSERT_TRUE(Eval("S( R1 )", out, true));
    EXPECT_EQ(resolver.lastCode, 72);
    EXPECT_FALSE(Eval("I(R9)", out, true));
    EXPECT_EQ(m_global_errstr, "Unknown name 'R9'");
    EXPECT_FALSE(Eval("P(1)", out, true));
    EXPECT_EQ(m_global_errstr, "Function 'P' : component name expected");
    EXPECT_FALSE(Eval("V(R1,2)", out, true));
    EXPECT_EQ(m_global_errstr, "Function 'V' : wrong number of parameters");
}

// Without a run and without traces these functions are refused by name. With traces the same text
// names a recorded trace, and the resolver answers 2.5 instead of 1.5.
TEST_F(ResolverTest, ComponentFunctionsOutsideARun) {
    double out = 0.0;
    EXPECT_FALSE(Eval("V(R1)", out));
    EXPECT_EQ(m_global_errstr, "Function V not allowed");
    EXPECT_FALSE(Eval("I(R1)", out));
    EXPECT_EQ(m_global_errstr, "Function I not allowed");
    EXPECT_FALSE(Eval("P(R1)", out));
    EXPECT_EQ(m_global_errstr, "Function P not allowed");
    EXPECT_FALSE(formula("S(R1)", out));
    EXPECT_EQ(m_global_errstr, "Function S not allowed");
    // With traces the whole text is a trace name.
    ASSERT_TRUE(Eval("V(R1)*2", out, false, true)) << m_global_errstr;
    EXPECT_EQ(out, 5.0);
    EXPECT_EQ(resolver.lastTrace, "V(R1)");
    // The name ends at the bracket that matches its first one, so an inner pair stays part of it.
    ASSERT_TRUE(Eval("V(R1(2))", out, false, true));
    EXPECT_EQ(resolver.lastTrace, "V(R1(2))");
    EXPECT_FALSE(Eval("V(R1", out, false, true));
    EXPECT_EQ(m_global_errstr, "Expression error in 'V(R1'");
}

// The argument is calculated first and its value is written back into the name: 1+0.5 becomes
// "T.(1.5)", and max(1,2)*1000 becomes "T.(2e+3)". The resolver matches names as text, so the way
// the number is written is part of the contract. An error inside the argument is reported as the
// error of the whole formula.
TEST_F(ResolverTest, TraceArgumentsAreEvaluatedIntoTheName) {
    double out = 0.0;
    ASSERT_TRUE(Eval("T.(1+0.5)", out, false, true)) << m_global_errstr;
    EXPECT_EQ(out, 2.5);
    EXPECT_EQ(resolver.lastTrace, "T.(1.5)");
    ASSERT_TRUE(Eval("T.(max(1,2)*1000)+1", out, false, true));
    EXPECT_EQ(resolver.lastTrace, "T.(2e+3)");
    EXPECT_EQ(out, 3.5);
    EXPECT_FALSE(Eval("T.(1/0)", out, false, true));
    EXPECT_EQ(m_global_errstr, "Division by zero");
    EXPECT_FALSE(Eval("T.(1", out, false, true));
    EXPECT_EQ(m_global_errstr, "Expression error in 'T.(1'");
    // Without traces the dot is part of the name and "(" calls a function.
    EXPECT_FALSE(Eval("T.(1)", out));
    EXPECT_EQ(m_global_errstr, "Unknown function T.");
}

// Each argument is a formula of its own, so nesting repeats the evaluation inside itself. 200
// levels must end in an ordinary error and not exhaust the stack.
TEST_F(ResolverTest, NestedTraceArgumentsHaveALimit) {
    std::string text;
    for (int k = 0; k < 200; ++k)
        text += "T.(";
    text += "1" + std::string(200, ')');
    double out = 0.0;
    EXPECT_FALSE(Eval(text, out, false, true));
    // Only the start is compared, because the rest of the message quotes formula text.
    EXPECT_EQ(m_global_errstr.rfind("Expression error in '", 0), 0u);
}

// The resolver gives 1000 for R1.R, and halving it gives 500. Increments are refused on either
// side of the name, and the message names the operator.
TEST_F(ResolverTest, ComponentParameters) {
    double out = 0.0;
    ASSERT_TRUE(Eval("R1.R/2", out)) << m_global_errstr;
    EXPECT_EQ(out, 500.0);
    EXPECT_FALSE(Eval("++R1.R", out));
    EXPECT_EQ(m_global_errstr, "Operator '++' not allowed for component parameter");
    EXPECT_FALSE(Eval("R1.R++", out));
    EXPECT_EQ(m_global_errstr, "Operator '++' not allowed for component parameter");
    EXPECT_FALSE(Eval("--R1.R", out));
    EXPECT_EQ(m_global_errstr, "Operator '--' not allowed for component parameter");
    EXPECT_FALSE(Eval("R1.R--", out));
    EXPECT_EQ(m_global_errstr, "Operator '--' not allowed for component parameter");
    // Names that are no parameter go on to the number reader.
    ASSERT_TRUE(Eval("k5", out));
    EXPECT_EQ(out, 500.0);
    // Shows that the resolver was asked before the number reader. That one takes k as decimal
    // point and factor 1000 at once, so "k5" is 0.5 times 1000.
    EXPECT_EQ(resolver.lastParam, "k5");
}

// The name with its dot goes to the resolver as a whole, and the index is applied to the array it
// returns. The list named block owns that array and lives until the end of the test.
TEST_F(ResolverTest, CodeBlockArrays) {
    CVarList block;
    SVar* v = block.AddVar("v", NUM_DOUBLE, 2);
    SetDoubleNumber(&v->elements[1], 4.5);
    resolver.blockArray = v;
    double out = 0.0;
    ASSERT_TRUE(Eval("B1.v[1]", out)) << m_global_errstr;
    EXPECT_EQ(out, 4.5);
    EXPECT_FALSE(Eval("B2.v[1]", out));
    EXPECT_EQ(m_global_errstr, "Unknown array 'B2.v'");
}

// A number in braces asks the resolver for a trace value at the current x. That x comes from the
// variable list, here the 0.25 of t. The answer 7.0 is then an ordinary operand, so "{0}*2" gives
// 14.
TEST_F(ResolverTest, TraceReferences) {
    SetDoubleNumber(&vars.AddVar("t", NUM_DOUBLE, 0)->elements[0], 0.25);
    double out = 0.0;
    ASSERT_TRUE(Eval("{0}*2", out, false, true, true)) << m_global_errstr;
    EXPECT_EQ(out, 14.0);
    EXPECT_EQ(resolver.refN, 0);
    EXPECT_FALSE(resolver.refHasRun);
    EXPECT_EQ(resolver.refRun, 3);
    EXPECT_EQ(resolver.refX, 0.25);
    // The part after the dot is the run: refHasRun becomes true and refM is 2. The doubled opening
    // brace is accepted with a single closing one.
    ASSERT_TRUE(Eval("{{0.2}", out, false, true, true));
    EXPECT_TRUE(resolver.refHasRun);
    EXPECT_EQ(resolver.refM, 2);
    // A failed lookup sets both outputs to 0.
    SNumber result;
    SetIntNumber(&result, 9);
    out = 9.0;
    // "-1" is read as run -1, which the resolver above refuses.
    EXPECT_FALSE(Eval("{0.-1}", out, false, true, true, &result));
    EXPECT_EQ(m_global_errstr, "_No data for trace T0");
    EXPECT_EQ(out, 0.0);
    EXPECT_TRUE(Matches(result, D(0.0)));
    EXPECT_FALSE(Eval("{0", out, false, true, true));
    EXPECT_EQ(m_global_errstr, "Formula error");
    // Without the trace expression switch a brace means nothing to the scanner.
    EXPECT_FALSE(Eval("{0}", out));
    EXPECT_EQ(m_global_errstr, "Syntax error");
    // After a complete operand an operator is expected, so the second brace is reported as an
    // unknown one.
    EXPECT_FALSE(Eval("{0}{0}", out, false, true, true));
    EXPECT_EQ(m_global_errstr, "Unknown operator '{'");
}

// Without a variable list there is no x to look up, and the call fails with its own message. out
// still goes from 3.0 to 0.0, although no result pointer was given.
TEST(TraceReferences, NeedAVariableForX) {
    RecordingResolver resolver;
    double out = 3.0;
    EXPECT_FALSE(formula("{0}", out, nullptr, nullptr, nullptr, false, SomeTraces(), nullptr, false,
                         true, 0, false, &resolver));
    EXPECT_EQ(m_global_errstr, "No variable for trace reference {0}");
    EXPECT_EQ(out, 0.0);
    CVarList vars;
    vars.AddVar("t", NUM_DOUBLE, 0);
    // Without a trace list the default resolver knows no trace.
    EXPECT_FALSE(formula("{0}", out, nullptr, &vars, nullptr, false, nullptr, nullptr, false, true));
    EXPECT_EQ(m_global_errstr, "Unknown trace {0}");
}

// Would fail if the message were shared between threads: one worker could then clear or overwrite
// the text before another has compared it.
TEST(Eval, EachThreadReadsItsOwnMessage) {
    // Workers evaluate failing and succeeding formulas at once; every caller
    // reads the message of its own last failure.
    const char* const texts[] = {"7/0", "1.5^1", "foo", "2*(3+4)"};
    const char* const messages[] = {"Division by zero",
                                    "Operator '^' : floating point arguments not allowed",
                                    "Wrong variable name or number format: 'foo'", ""};
    // One counter for each worker. Each thread touches only its own element, so no lock is needed.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run. The arrays are
        // captured by reference and stay alive until the joins below.
        workers.emplace_back([t, &texts, &messages, &wrong] {
            for (int k = 0; k < 2000; ++k) {
                // The last text succeeds and its expected message is empty, so nothing from
                // earlier may remain.
                m_global_errstr.clear();
                double out = 0.0;
                const bool ok = formula(texts[t], out);
                // Only worker 3 may succeed, and its 2*(3+4) must give 14. The workers count
                // mismatches instead of asserting, and the main thread reports them.
                if (ok != (t == 3) || m_global_errstr != messages[t] || (ok && out != 14.0))
                    ++wrong[t];
            }
        });
    }
    // All workers must have finished before the counters are read and before the captured arrays
    // go away.
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << texts[t];
}

} // namespace

} // namespace eval_test
