/*
 * Computes formulas in one pass from left to right. The Evaluator reads operand and operator in
 * turn and pushes the two as one token; a priority made of operator level and bracket depth tells
 * which tokens can be reduced, and the last one left holds the result. Names go through keywords,
 * variables and the resolver. formula packs its parameters into a FormulaCall for Evaluate, which
 * runs an Evaluator and is entered again for trace arguments. Failures return false with the
 * message in m_global_errstr. Compound assignments and increments work on numbers directly,
 * outside the token row.
 */
#include "values/Eval.h"

#include "document/Doc.h"
#include "platform/Text.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/EvalFunctions.h"
#include "values/NumText.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using namespace eval_int;

// Operator codes of the token row.
enum : int {
    // PushOperator and ReduceAt test ranges of these codes (OP_COMMA to OP_SHL, OP_ADD to OP_MOD,
    // OP_NOT to OP_NEG, OP_FUNC_FIRST to OP_FUNC_LAST), and calc_assignment_operator takes the
    // same numbers from its caller, so a new code must fit its range.
    OP_END = -1,
    OP_COMMA = 10,
    OP_COND = 11,
    OP_COND_OFF = 13, // a "?" met while evaluation was off: computes nothing
    OP_COLON = 14,
    OP_LOR = 15,
    OP_LAND = 16,
    OP_BOR = 17,
    OP_XOR = 18,
    OP_BAND = 19,
    OP_EQ = 20,
    OP_NE = 21,
    OP_LE = 22,
    OP_LT = 23,
    OP_GE = 24,
    OP_GT = 25,
    OP_SHR = 26,
    OP_SHL = 27,
    OP_ADD = 28,
    OP_SUB = 29,
    OP_MUL = 30,
    OP_DIV = 31,
    OP_MOD = 32,
    OP_NOT = 33,
    OP_BNOT = 34,
    OP_NEG = 35,
    OP_FUNC_FIRST = 36,
    OP_V = 69,
    OP_S = 72,
    OP_FUNC_LAST = 80,
    OP_INDEX = 81,
};

// The levels stay below BRACKET, so a binary operator inside a bracket outranks one outside: in
// (1+2)*3 the plus has 12 + 100 = 112 against 13 for the product. Functions and indexing lie above
// the prefix and binary operators, so -f(x)*2 calls f first.
constexpr int LEVEL_END = -1;
constexpr int LEVEL_PREFIX = 14;
constexpr int LEVEL_FUNCTION = 50;
constexpr int LEVEL_INDEX = 60;
constexpr int BRACKET = 100;
// Keeps priorities (level + depth) far from the int limits.
constexpr int DEPTH_LIMIT = INT_MAX / 2;
// Trace arguments nested in trace arguments; each level is a nested call.
constexpr int NESTING_LIMIT = 64;

// Levels of the binary operators, a higher one binding tighter. Prefix operators, functions and
// indexing are pushed with a level of their own and are not looked up here.
int Level(int op) {
    switch (op) {
    case OP_COMMA:
        return 1;
    case OP_COND:
        return 2;
    case OP_COLON:
        return 3;
    case OP_LOR:
        return 4;
    case OP_LAND:
        return 5;
    case OP_BOR:
        return 6;
    case OP_XOR:
        return 7;
    case OP_BAND:
        return 8;
    case OP_EQ:
    case OP_NE:
        return 9;
    case OP_LE:
    case OP_LT:
    case OP_GE:
    case OP_GT:
        return 10;
    case OP_SHR:
    case OP_SHL:
        return 11;
    case OP_ADD:
    case OP_SUB:
        return 12;
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
        return 13;
    default:
        return LEVEL_END;
    }
}

// Binary operators in the order they are matched: two characters first.
struct OperatorText {
    const char* text;
    int code;
};
// The first match wins. With "<" ahead of "<=", a<=b would be read as a<b, since StepOperand
// passes over the "=" left behind as it does a blank.
constexpr OperatorText kOperators[] = {
    {"||", OP_LOR},  {"&&", OP_LAND}, {"==", OP_EQ},  {"!=", OP_NE},   {"<=", OP_LE},
    {">=", OP_GE},   {">>", OP_SHR},  {"<<", OP_SHL}, {",", OP_COMMA}, {"?", OP_COND},
    {":", OP_COLON}, {"|", OP_BOR},   {"^", OP_XOR},  {"&", OP_BAND},  {"<", OP_LT},
    {">", OP_GT},    {"+", OP_ADD},   {"-", OP_SUB},  {"*", OP_MUL},   {"/", OP_DIV},
    {"%", OP_MOD},
};

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(const AnsiString& message) {
    m_global_errstr = message;
    return false;
}

bool SyntaxError() {
    return Fail("Syntax error");
}
bool DivisionByZero() {
    return Fail("Division by zero");
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
    return IsLetter(c) || IsDigit(c);
}

SNumber BoolValue(bool v) {
    SNumber n;
    SetBoolNumber(&n, v);
    return n;
}

// Converts a copy, since ConvertNumber changes the number in place.
bool AsBool(const SNumber& n) {
    SNumber c = n;
    ConvertNumber(&c, NUM_BOOL);
    return c.b;
}

// The type two operands are promoted to: the first of complex, double,
// int64, int among them (bool counts as int).
int Promoted(int a, int b) {
    // Relies on the type codes running from complex, the lowest, to bool, the highest.
    const int t = a < b ? a : b;
    return t == NUM_BOOL ? NUM_INT : t;
}

// Sum and difference of doubles, exactly 0 when the operands cancel.
double CancelAdd(double a, double b) {
    return CompareValues(a, -b) == 0 ? 0.0 : a + b;
}
// 0.1 + 0.2 - 0.3 leaves about 5.6e-17 in plain arithmetic; here the difference is within the
// tolerance and gives 0.
double CancelSub(double a, double b) {
    return CompareValues(a, b) == 0 ? 0.0 : a - b;
}

void ComplexProduct(const SNumber& a, const SNumber& b, double& re, double& im) {
    re = a.d * b.d - a.im * b.im;
    im = a.d * b.im + a.im * b.d;
}

// Multiplies by the conjugate of b: (1+2i)/(3+4i) has d = 25 and gives 11/25 = 0.44 and 2/25 =
// 0.08. Binary rules out a zero d before it calls this.
void ComplexQuotient(const SNumber& a, const SNumber& b, double& re, double& im) {
    const double d = b.d * b.d + b.im * b.im;
    re = (a.d * b.d + a.im * b.im) / d;
    im = (a.im * b.d - a.d * b.im) / d;
}

// The operators that take two operands, in their type rules.
bool Binary(int op, SNumber a, SNumber b, bool intArith, SNumber& r) {
    // The operands are copies, so the conversions below leave the tokens alone. ReduceAt has
    // already turned array references away.
    switch (op) {
    case OP_LOR:
    case OP_LAND:
        // Both operands were computed before this point, so there is no short circuit: 1 || 1/0
        // fails with a division by zero.
        r = BoolValue(op == OP_LOR ? (AsBool(a) || AsBool(b)) : (AsBool(a) && AsBool(b)));
        return true;
    case OP_BOR:
    case OP_XOR:
    case OP_BAND: {
        const char* name = op == OP_BOR ? "|" : (op == OP_XOR ? "^" : "&");
        if (a.type == NUM_COMPLEX || b.type == NUM_COMPLEX)
            return Fail(AnsiString("Operator '") + name + "' : complex arguments not allowed");
        if (a.type == NUM_DOUBLE || b.type == NUM_DOUBLE)
            return Fail(AnsiString("Operator '") + name +
                        "' : floating point arguments not allowed");
        const int t = Promoted(a.type, b.type);
        ConvertNumber(&a, t);
        ConvertNumber(&b, t);
        if (t == NUM_INT64) {
            SetInt64Number(&r, op == OP_BOR ? (a.i64 | b.i64)
                                            : (op == OP_XOR ? (a.i64 ^ b.i64) : (a.i64 & b.i64)));
        } else {
            SetIntNumber(&r,
                         op == OP_BOR ? (a.i | b.i) : (op == OP_XOR ? (a.i ^ b.i) : (a.i & b.i)));
        }
        return true;
    }
    case OP_EQ:
    case OP_NE: {
        bool equal;
        const int t = Promoted(a.type, b.type);
        ConvertNumber(&a, t);
        ConvertNumber(&b, t);
        // Doubles and both parts of complex numbers compare with the tolerance, integers exactly.
        if (t == NUM_COMPLEX)
            equal = CompareValues(a.d, b.d) == 0 && CompareValues(a.im, b.im) == 0;
        else if (t == NUM_DOUBLE)
            equal = CompareValues(a.d, b.d) == 0;
        else if (t == NUM_INT64)
            equal = a.i64 == b.i64;
        else
            equal = a.i == b.i;
        r = BoolValue(op == OP_EQ ? equal : !equal);
        return true;
    }
    case OP_LE:
    case OP_LT:
    case OP_GE:
    case OP_GT: {
        if (a.type == NUM_COMPLEX || b.type == NUM_COMPLEX) {
            const char* name =
                op == OP_LE ? "<=" : (op == OP_LT ? "<" : (op == OP_GE ? ">=" : ">"));
            return Fail(AnsiString("Operator '") + name + "': complex arguments not allowed");
        }
        const int t = Promoted(a.type, b.type);
        ConvertNumber(&a, t);
        ConvertNumber(&b, t);
        int c; // -1 less, 0 equal, 1 greater (or unordered, for doubles)
        if (t == NUM_DOUBLE)
            c = CompareValues(a.d, b.d);
        else if (t == NUM_INT64)
            c = a.i64 < b.i64 ? -1 : (a.i64 == b.i64 ? 0 : 1);
        else
            c = a.i < b.i ? -1 : (a.i == b.i ? 0 : 1);
        // A NaN operand gives c = 1, so > and >= come out true with it, < and <= false.
        const bool v =
            op == OP_LT ? c < 0 : (op == OP_LE ? c <= 0 : (op == OP_GT ? c > 0 : c >= 0));
        r = BoolValue(v);
        return true;
    }
    case OP_SHR:
    case OP_SHL: {
        const char* name = op == OP_SHR ? ">>" : "<<";
        if (a.type == NUM_COMPLEX || b.type == NUM_COMPLEX)
            return Fail(AnsiString("Operator '") + name + "' : complex arguments not allowed");
        if (a.type == NUM_DOUBLE || b.type == NUM_DOUBLE)
            return Fail(AnsiString("Operator '") + name +
                        "' : floating point arguments not allowed");
        // The count takes no part in a promotion: the left operand alone decides the width, and
        // the count is taken modulo 32 or 64. As ints, 1 << 33 shifts by 33 & 31 = 1 and gives 2.
        ConvertNumber(&b, NUM_INT);
        if (a.type == NUM_INT64) {
            const int n = b.i & 63;
            SetInt64Number(&r, op == OP_SHR ? (a.i64 >> n) : ShiftLeft(a.i64, n));
        } else {
            ConvertNumber(&a, NUM_INT);
            const int n = b.i & 31;
            SetIntNumber(&r, op == OP_SHR ? (a.i >> n) : ShiftLeft(a.i, n));
        }
        return true;
    }
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV: {
        // Without intArith two ints compute as doubles, so 1/2 gives 0.5; with it the quotient is
        // the integer 0. An int64 beside an int stays in integer arithmetic either way.
        if (!intArith && a.type == NUM_INT && b.type == NUM_INT) {
            ConvertNumber(&a, NUM_DOUBLE);
            ConvertNumber(&b, NUM_DOUBLE);
        }
        const int t = Promoted(a.type, b.type);
        ConvertNumber(&a, t);
        ConvertNumber(&b, t);
        switch (t) {
        case NUM_COMPLEX: {
            double re = 0.0;
            double im = 0.0;
            if (op == OP_ADD) {
                re = CancelAdd(a.d, b.d);
                im = CancelAdd(a.im, b.im);
            } else if (op == OP_SUB) {
                re = CancelSub(a.d, b.d);
                im = CancelSub(a.im, b.im);
            } else if (op == OP_MUL) {
                ComplexProduct(a, b, re, im);
            } else {
                // Tests the same sum of squares that ComplexQuotient divides by, so a divisor
                // whose squares underflow to 0 is refused too.
                if (b.d * b.d + b.im * b.im == 0.0) return DivisionByZero();
                ComplexQuotient(a, b, re, im);
            }
            r = ComplexNumber(re, im);
            return true;
        }
        case NUM_DOUBLE:
            if (op == OP_DIV && b.d == 0.0) return DivisionByZero();
            r = DoubleNumber(op == OP_ADD   ? CancelAdd(a.d, b.d)
                             : op == OP_SUB ? CancelSub(a.d, b.d)
                             : op == OP_MUL ? a.d * b.d
                                            : a.d / b.d);
            return true;
        case NUM_INT64:
            if (op == OP_DIV && b.i64 == 0) return DivisionByZero();
            SetInt64Number(&r, op == OP_ADD   ? WrapAdd(a.i64, b.i64)
                               : op == OP_SUB ? WrapSub(a.i64, b.i64)
                               : op == OP_MUL ? WrapMul(a.i64, b.i64)
                                              : WrapDiv(a.i64, b.i64));
            return true;
        default:
            if (op == OP_DIV && b.i == 0) return DivisionByZero();
            SetIntNumber(&r, op == OP_ADD   ? WrapAdd(a.i, b.i)
                             : op == OP_SUB ? WrapSub(a.i, b.i)
                             : op == OP_MUL ? WrapMul(a.i, b.i)
                                            : WrapDiv(a.i, b.i));
            return true;
        }
    }
    case OP_MOD:
        if (a.type == NUM_COMPLEX || b.type == NUM_COMPLEX)
            return Fail("Function 'fmod' : complex arguments not allowed");
        // Computed in doubles whatever the operand types and intArith. A zero divisor gives NaN
        // here and no error.
        ConvertNumber(&a, NUM_DOUBLE);
        ConvertNumber(&b, NUM_DOUBLE);
        r = DoubleNumber(std::fmod(a.d, b.d));
        return true;
    default:
        return Fail("Unknown operator");
    }
}

bool Prefix(int op, SNumber a, SNumber& r) {
    switch (op) {
    case OP_NOT:
        r = BoolValue(!AsBool(a));
        return true;
    case OP_BNOT:
        if (a.type == NUM_COMPLEX) return Fail("Operator '~' : complex argument not allowed");
        if (a.type == NUM_DOUBLE) return Fail("Operator '~' : floating point argument not allowed");
        if (a.type == NUM_INT64) {
            SetInt64Number(&r, ~a.i64);
        } else {
            ConvertNumber(&a, NUM_INT);
            SetIntNumber(&r, ~a.i);
        }
        return true;
    default: // OP_NEG
        switch (a.type) {
        case NUM_COMPLEX:
            // Negating a real part of 0.0 would give -0.0; it stays 0.0.
            r = ComplexNumber(a.d == 0.0 ? 0.0 : -a.d, -a.im);
            return true;
        case NUM_DOUBLE:
            r = DoubleNumber(-a.d);
            return true;
        case NUM_INT64:
            SetInt64Number(&r, WrapNeg(a.i64));
            return true;
        default:
            ConvertNumber(&a, NUM_INT);
            SetIntNumber(&r, WrapNeg(a.i));
            return true;
        }
    }
}

bool ArrayWithoutIndex(const FormulaToken& t) {
    return Fail("Array '" + (t.array ? t.array->name : AnsiString()) + "' without index");
}

// Reads an integer the way "%d" does: blanks, an optional sign, digits
// (saturating instead of overflowing). False when no digit is there.
bool ReadInt(const char*& p, int& v) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return false;
    long long n = 0;
    while (IsDigit(*p)) {
        // Once n exceeds INT_MAX further digits are read but not added, so n cannot overflow; the
        // clamp below settles the value. -3000000000 comes out as -2147483648.
        if (n <= INT_MAX) n = n * 10 + (*p - '0');
        ++p;
    }
    if (negative) n = -n;
    v = static_cast<int>(n < INT_MIN ? INT_MIN : (n > INT_MAX ? INT_MAX : n));
    return true;
}

// Declared ahead because Evaluator and Evaluate need each other: a trace argument is evaluated as
// a formula of its own.
bool Evaluate(const AnsiString& text, double& out, SNumber* result, const FormulaCall& call);

// One evaluation: the scanner state and the token row.
class Evaluator {
public:
    // Keeps references to text and call, so both must outlive the evaluator.
    Evaluator(const AnsiString& text, const FormulaCall& call) : text_(text), call_(call) {
        tokens_.reserve(20);
        ClearOperand();
    }

    bool Run(SNumber& value);
    bool TraceFailed() const { return traceFailed_; }

private:
    // Operand expects a value, a prefix operator or an opening bracket; Name and Number collect
    // characters from start_ on; Operator expects what may follow a value.
    enum class Mode { Operand, Name, Number, Operator };

    // Reads a blank beyond the end, so looking one character ahead needs no length test. Code that
    // has to tell the end from a blank compares pos_ with the size.
    char At(std::size_t p) const { return p < text_.size() ? text_[p] : ' '; }
    bool ExpressionError() { return Fail("Expression error in '" + text_ + "'"); }

    bool StepOperand();
    bool StepName();
    bool StepNumber();
    bool StepOperator();

    bool OpenBracket();
    bool CloseBracket();
    void Push(int op, int level);
    bool PushOperator(int op);
    bool Reduce();
    bool ReduceAt(std::size_t i);
    bool Index(const FormulaToken& t, const FormulaToken& index, SNumber& r);

    bool ResolveName(const AnsiString& name, bool fromTraceValues);
    bool FunctionName();
    bool ArrayName();
    bool TraceArgument();
    bool TraceReference();
    std::size_t MatchingBracket(std::size_t open) const;
    void EndingIncrement();
    // Names may hold blanks inside; those at the ends are cut off here.
    AnsiString NameText(std::size_t end) const {
        return kx9::Trim(std::string_view(text_).substr(start_, end - start_));
    }
    // The operand before any value is read: the int 0.
    void ClearOperand() {
        operand_ = FormulaToken{};
        SetIntNumber(&operand_.value, 0);
    }

    const AnsiString& text_;
    const FormulaCall& call_;
    std::vector<FormulaToken> tokens_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0; // first character of the name or number being read
    // BRACKET for each open bracket, added to the priority of the tokens pushed inside it.
    int depth_ = 0;
    Mode mode_ = Mode::Operand;
    // Whether a prefix operator may stand here. It is false after + - * / % and after another
    // prefix operator: 2*-3 is a syntax error, 2*(-3) and 1==-2 are not.
    bool prefix_ = true;
    // The increment waiting for its variable: 1 for ++ and 2 for -- in front, 3 and 4 for the same
    // behind, 0 for none. increment_copy_number takes these codes as its mode.
    int pending_ = 0;
    // False inside the branch of a ?: that is not taken. Names there are still looked up, so an
    // unknown one fails all the same, but operators and functions are not computed.
    bool eval_ = true;
    bool componentArg_ = false; // the next name is the argument of V(), I(), P() or S()
    // Set while a {n} reference is unresolved; tells Evaluate to hand out 0.0 with the failure.
    bool traceFailed_ = false;
    // The value read last, waiting for the operator that completes its token.
    FormulaToken operand_;
};

bool Evaluator::Run(SNumber& value) {
    const std::size_t len = text_.size();
    // The position one past the last character is visited too: there a name or number ends, and
    // StepOperator pushes OP_END, which reduces the row.
    while (pos_ <= len) {
        bool ok = true;
        switch (mode_) {
        case Mode::Operand:
            ok = StepOperand();
            break;
        case Mode::Name:
            ok = StepName();
            break;
        case Mode::Number:
            ok = StepNumber();
            break;
        case Mode::Operator:
            ok = StepOperator();
            break;
        }
        if (!ok) return false;
    }
    if (depth_ != 0) return ExpressionError();
    // Empty text, or text of blanks, counts as 0.
    if (tokens_.empty()) {
        value = DoubleNumber(0.0);
        return true;
    }
    // A lone array name gets this far without meeting the check of an operator.
    if (tokens_[0].value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(tokens_[0]);
    value = tokens_[0].value;
    return true;
}

bool Evaluator::OpenBracket() {
    if (depth_ > DEPTH_LIMIT) return ExpressionError();
    depth_ += BRACKET;
    return true;
}

bool Evaluator::CloseBracket() {
    // A bracket closed before it was opened would leave the tokens read in
    // front of it unreduced, so that 1)+(2 gave 1 without a word.
    if (depth_ < BRACKET) return ExpressionError();
    depth_ -= BRACKET;
    return true;
}

bool Evaluator::StepOperand() {
    const char c = At(pos_);
    // Blanks and "=" in front of an operand are passed over, so =1+2 reads like 1+2.
    if (pos_ == text_.size() || c == ' ' || c == '\t' || c == '=') {
        ++pos_;
        return true;
    }
    switch (c) {
    case '(':
    case '[':
        ++pos_;
        prefix_ = true;
        return OpenBracket();
    case '+':
        // Tested before the sign rule, so ++ here and -- below are increments and not two signs.
        if (At(pos_ + 1) == '+') {
            pending_ = 1;
            pos_ += 2;
            return true;
        }
        if (!prefix_) return SyntaxError();
        prefix_ = false;
        ++pos_;
        return true;
    case '-':
        if (At(pos_ + 1) == '-') {
            pending_ = 2;
            pos_ += 2;
            return true;
        }
        [[fallthrough]];
    case '!':
    case '~':
        if (!prefix_) return SyntaxError();
        prefix_ = false;
        ++pos_;
        // The token's own operand is the cleared int 0, which Prefix is not given; the value to
        // change comes from the token behind it.
        Push(c == '-' ? OP_NEG : (c == '!' ? OP_NOT : OP_BNOT), LEVEL_PREFIX);
        return true;
    case '{':
        return TraceReference();
    case ')':
        // Empty brackets give the int 0, so f() reaches CalcFunction with one argument, 0.
        ClearOperand();
        componentArg_ = false;
        ++pos_;
        mode_ = Mode::Operator;
        return CloseBracket();
    default:
        break;
    }
    if (IsLetter(c) || c == '_') {
        start_ = pos_++;
        mode_ = Mode::Name;
        return true;
    }
    if (IsDigit(c) || c == '.') {
        start_ = pos_++;
        mode_ = Mode::Number;
        return true;
    }
    return SyntaxError();
}

bool Evaluator::StepName() {
    const char c = At(pos_);
    // The length test matters: At gives a blank beyond the end and a blank belongs to a name, so
    // without it the last name of a text would run past the end unresolved.
    if (pos_ < text_.size() && (IsAlnum(c) || c == '_' || c == ' ')) {
        ++pos_;
        return true;
    }
    if (c == '.') {
        // With traces, outside trace-expression mode, ".(" opens an argument; another dot is part
        // of the name.
        if (At(pos_ + 1) == '(' && call_.traces && !call_.traceExpr) return TraceArgument();
        ++pos_;
        return true;
    }
    if (c == '(') return FunctionName();
    if (c == '[') return ArrayName();

    const AnsiString name = NameText(pos_);
    // A type name in front of ")" is a cast. Its opening bracket left no token, just the depth, so
    // closing it and pushing a prefix token is enough; (int)a*b casts a before the product.
    if (c == ')') {
        static constexpr struct {
            const char* name;
            int code;
        } casts[] = {{"bool", 68},   {"complex", 67}, {"float", 65},
                     {"double", 65}, {"int", 63},     {"int64", 64}};
        for (const auto& cast : casts) {
            if (name == cast.name) {
                ++pos_;
                if (!CloseBracket()) return false;
                Push(cast.code, LEVEL_PREFIX);
                prefix_ = false;
                return true;
            }
        }
    }
    // Must come before ResolveName, which reads the variable and applies pending_ at once.
    EndingIncrement();
    if (!ResolveName(name, false)) return false;
    mode_ = Mode::Operator;
    return true;
}

// "++" or "--" right after a name or an index: the increment after reading.
void Evaluator::EndingIncrement() {
    const char c = At(pos_);
    if ((c == '+' || c == '-') && At(pos_ + 1) == c) {
        pending_ = c == '+' ? 3 : 4;
        pos_ += 2;
    }
}

bool Evaluator::StepNumber() {
    const char c = At(pos_);
    if (c == '(') {
        // An exact double: 16 hex digits of its bytes, least significant first.
        unsigned char bytes[sizeof(double)] = {};
        // Two digits for each of 8 bytes, read into a zeroed buffer, so missing digits leave zero
        // bytes. The characters in front of the bracket are not used.
        hex_to_bin(text_.c_str() + pos_ + 1, bytes, 16);
        double v;
        std::memcpy(&v, bytes, sizeof v);
        ClearOperand();
        operand_.value = DoubleNumber(v);
        componentArg_ = false;
        // "(", the digits and the closing character; a text cut short ends here.
        pos_ = std::min(pos_ + 18, text_.size());
        mode_ = Mode::Operator;
        return true;
    }
    if (IsAlnum(c) || c == '.') {
        // In 1e-3 the sign belongs to the number, so both characters are taken. After 0x the e is
        // a digit, and the plus of 0x1e+2 stays an operator.
        const bool radixPrefix = text_[start_] == '0' && start_ + 1 < pos_ &&
                                 std::strchr("xXbB", text_[start_ + 1]) != nullptr;
        if ((c == 'e' || c == 'E') && (At(pos_ + 1) == '+' || At(pos_ + 1) == '-') && !radixPrefix)
            pos_ += 2;
        else
            ++pos_;
        return true;
    }
    const AnsiString number = NameText(pos_);
    ClearOperand();
    componentArg_ = false;
    if (!indig_number(number, &operand_.value, true))
        return Fail("Wrong variable name or number format: '" + number + "'");
    mode_ = Mode::Operator;
    return true;
}

bool Evaluator::StepOperator() {
    if (pos_ == text_.size()) {
        // Moves past the end, which stops the loop in Run once OP_END has reduced the row.
        ++pos_;
        return PushOperator(OP_END);
    }
    const char c = text_[pos_];
    switch (c) {
    case ' ':
    case ';':
        ++pos_;
        return true;
    case ')':
        ++pos_;
        return CloseBracket();
    case ']':
        ++pos_;
        if (!CloseBracket()) return false;
        // The increment of a[i]++ is noted now; Index applies it when the next operator reduces
        // the index token.
        EndingIncrement();
        return true;
    case '!':
        if (At(pos_ + 1) != '=') return Fail("Unknown operator '!'");
        break;
    case '=':
        if (At(pos_ + 1) != '=') return Fail("Operator '=' not allowed");
        break;
    default:
        break;
    }
    const std::string_view rest = std::string_view(text_).substr(pos_);
    for (const auto& op : kOperators) {
        if (rest.starts_with(op.text)) {
            pos_ += std::strlen(op.text);
            return PushOperator(op.code);
        }
    }
    return Fail("Unknown operator '" + AnsiString(1, c) + "'");
}

// Pairs the waiting operand with the operator behind it: 1+2*3 becomes (1 +), (2 *), (3 end). The
// operand is cleared afterwards so that its value, array and component do not slip into the next
// token.
void Evaluator::Push(int op, int level) {
    if (tokens_.size() == tokens_.capacity()) tokens_.reserve(tokens_.capacity() + 5);
    FormulaToken t = operand_;
    t.op = op;
    t.priority = level + depth_;
    tokens_.push_back(t);
    ClearOperand();
    mode_ = Mode::Operand;
}

// An operator read where one is expected: pushes it and reduces the row.
// Tokens that open an operand (prefix operators, casts, functions, indexing)
// are pushed without reducing: nothing before them can take their value yet.
bool Evaluator::PushOperator(int op) {
    Push(op, op == OP_END ? LEVEL_END : Level(op));
    if (op >= OP_COMMA && op <= OP_SHL)
        prefix_ = true;
    else if (op >= OP_ADD && op <= OP_MOD)
        prefix_ = false;
    return Reduce();
}

// Works back from the newest token and reduces the nearest one whose priority is not lower, until
// there is none. In 1+2*3 the end (-1) first reduces 2*3 to 6, then 1+6 to 7. Equal priorities
// reduce too, so 8-3-2 comes out as (8-3)-2 = 3.
bool Evaluator::Reduce() {
    for (;;) {
        const std::size_t last = tokens_.size() - 1;
        if (last == 0) break;
        const int priority = tokens_[last].priority;
        std::size_t i = last;
        bool reduced = false;
        while (i-- > 0) {
            const FormulaToken& t = tokens_[i];
            if (t.priority < priority) break;
            // A comma computes nothing: it separates arguments and stays in the row until the
            // function before it is reduced. With nothing in front, as in 1,2, it is an error.
            if (t.op == OP_COMMA) {
                if (i == 0) return SyntaxError();
                continue;
            }
            // A colon waits for its "?", which then takes both branches at once.
            if (t.op == OP_COLON) continue;
            if (!ReduceAt(i)) return false;
            reduced = true;
            break;
        }
        if (reduced) continue;
        // i has wrapped below 0 when the search ran off the front of the row, as for 1:2.
        if (i == static_cast<std::size_t>(-1)) return ExpressionError(); // nothing to reduce
        break;
    }
    FormulaToken& last = tokens_.back();
    // A false condition switches evaluation off for the first branch, and the colon turns it round
    // for the second: in 0?a:b eval_ goes false, then true; in 1?a:b it stays true, then goes
    // false. A "?" inside a branch that is off becomes OP_COND_OFF, so that its colon leaves eval_
    // alone.
    if (last.op == OP_COND) {
        if (!eval_) {
            last.op = OP_COND_OFF;
        } else {
            if (last.value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(last);
            if (!AsBool(last.value)) eval_ = false;
        }
    } else if (last.op == OP_COLON && tokens_.size() >= 2 &&
               tokens_[tokens_.size() - 2].op == OP_COND) {
        eval_ = !eval_;
    }
    return true;
}

// Replaces token i and those behind it with one token. Its value is the result; its operator and
// priority are those of the last token, which have still to be applied.
bool Evaluator::ReduceAt(std::size_t i) {
    FormulaToken& t = tokens_[i];
    const FormulaToken& last = tokens_.back();
    // The number of tokens behind i, which for a function are its arguments.
    const int count = static_cast<int>(tokens_.size() - 1 - i);
    // Built apart from t, because t and last are still read while the value is worked out.
    FormulaToken r;
    r.value = t.value;
    if (t.op == OP_COND) {
        if (t.value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(t);
        // The row stands as (c ?), (a :), (b next), so the first branch is at i + 1 and the second
        // is last. The array goes along because the value of an array reference does not tell
        // which array it is.
        const FormulaToken& chosen = AsBool(t.value) ? tokens_[i + 1] : last;
        r.value = chosen.value;
        r.array = chosen.array;
        r.component = chosen.component;
        // With evaluation off the "?" would have become OP_COND_OFF, so on is the state to go back
        // to. 1 ? 2 : 1/0 gives 2, as the quotient was merged without being computed.
        eval_ = true;
    } else if (!eval_ || t.op == OP_COND_OFF) {
        // Merged without computing: a branch that is not taken.
        if (t.op == OP_INDEX) pending_ = 0;
    } else if (t.op >= OP_LOR && t.op <= OP_MOD) {
        if (t.value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(t);
        if (last.value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(last);
        if (!Binary(t.op, t.value, last.value, call_.intArith, r.value)) return false;
    } else if (t.op >= OP_NOT && t.op <= OP_NEG) {
        if (last.value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(last);
        if (!Prefix(t.op, last.value, r.value)) return false;
    } else if (t.op >= OP_FUNC_FIRST && t.op <= OP_FUNC_LAST) {
        if (!CalcFunction(t.op, &tokens_[i + 1], count, call_, r.value)) return false;
    } else if (t.op == OP_INDEX) {
        if (!Index(t, last, r.value)) return false;
    } else {
        return ExpressionError();
    }
    r.op = last.op;
    r.priority = last.priority;
    t = r;
    tokens_.resize(i + 1);
    return true;
}

bool Evaluator::Index(const FormulaToken& t, const FormulaToken& index, SNumber& r) {
    if (index.value.type == NUM_ARRAY_REF) return ArrayWithoutIndex(index);
    if (index.value.type == NUM_COMPLEX) return Fail("Complex array index not allowed");
    SNumber k = index.value;
    ConvertNumber(&k, NUM_INT);
    if (k.i < 0) return Fail("Negative array index");
    SVar* array = t.array;
    // size and the stored elements are tested apart; the second test keeps the access below in
    // bounds.
    if (!array || k.i >= array->size || static_cast<std::size_t>(k.i) >= array->elements.size())
        return Fail("Array index too high");
    // Copies the element and applies a trailing ++ or --, so a[i]++ yields the old value and
    // leaves the new one in the array.
    increment_copy_number(pending_, &r, &array->elements[static_cast<std::size_t>(k.i)]);
    pending_ = 0;
    return true;
}

bool Evaluator::ResolveName(const AnsiString& name, bool fromTraceValues) {
    ClearOperand();
    // The flag holds for one name, so it is taken and cleared before a lookup can return.
    const bool componentArg = componentArg_;
    componentArg_ = false;
    SNumber& v = operand_.value;
    // The order of the lookups decides who wins a shared name: keyword, variable, component
    // argument, trace value, component parameter and last a number. A name built by TraceArgument
    // starts at the trace values.
    if (!fromTraceValues) {
        switch (FormulaKeyword(name, call_, v)) {
        case KeywordResult::Found:
            return true;
        case KeywordResult::Failed:
            return false;
        case KeywordResult::NotKeyword:
            break;
        }
        if (SVar* var = call_.vars ? call_.vars->FindVar(name, 0) : nullptr) {
            // Size 0 marks a plain variable, whose value is its first element. Otherwise the token
            // carries a reference to the array, which the operators refuse until it is indexed.
            if (var->size == 0 && !var->elements.empty()) {
                increment_copy_number(pending_, &v, &var->elements[0]);
                pending_ = 0;
            } else {
                v.type = NUM_ARRAY_REF;
                operand_.array = var;
            }
            return true;
        }
        if (componentArg) {
            CCmp* cmp = call_.resolver ? call_.resolver->FindComponent(call_, name) : nullptr;
            if (!cmp) return Fail("Unknown name '" + name + "'");
            operand_.component = cmp;
            // The component travels in the token; the 0 just fills the value.
            SetIntNumber(&v, 0);
            return true;
        }
    }
    if (call_.resolver) {
        if (call_.traces && !call_.traceExpr && call_.resolver->TraceValue(call_, name, v))
            return true;
        if (call_.resolver->ParameterValue(call_, name, v)) {
            // v is the token's own number, so an increment would be lost; it is refused instead.
            if (pending_ == 1 || pending_ == 3)
                return Fail("Operator '++' not allowed for component parameter");
            if (pending_ == 2 || pending_ == 4)
                return Fail("Operator '--' not allowed for component parameter");
            return true;
        }
    }
    if (indig_number(name, &v, true)) return true;
    ClearOperand();
    return Fail("Wrong variable name or number format: '" + name + "'");
}

// Counts ( and [ together and returns the place of the bracket that closes the one at open: for
// V(a[1]) and open 1 that is 6. npos means it is not closed.
std::size_t Evaluator::MatchingBracket(std::size_t open) const {
    int level = 0;
    for (std::size_t p = open; p < text_.size(); ++p) {
        const char c = text_[p];
        if (c == '(' || c == '[') {
            ++level;
        } else if (c == ')' || c == ']') {
            if (--level == 0) return p;
        }
    }
    return AnsiString::npos;
}

bool Evaluator::FunctionName() {
    const AnsiString name = NameText(pos_);
    const FuncName* row = FindFuncName(name, call_.doc ? &call_.doc->func_list : nullptr);
    if (!row) return Fail("Unknown function " + name);
    const int code = row->code;
    // The same text means two things: during a run V(R1) is a function whose argument is looked up
    // as a component; outside it, with traces at hand, it is the name of a trace.
    if (code >= OP_V && code <= OP_S) {
        if (call_.resolver && call_.resolver->SolverRunning(call_)) {
            Push(code, LEVEL_FUNCTION);
            componentArg_ = true;
            return true;
        }
        if (!(call_.traces && !call_.traceExpr))
            return Fail(AnsiString("Function ") + row->name + " not allowed");
        // Outside a run V(...) is no function: the whole text names a trace.
        const std::size_t close = MatchingBracket(pos_);
        if (close == AnsiString::npos) return ExpressionError();
        // start_ still points at the function name, so NameText now takes in the closing bracket
        // too.
        pos_ = close + 1;
        // A measurement of that trace, as in V(R1).rms or V(R1).(1m), goes on with the name.
        if (At(pos_) == '.') return true;
        const AnsiString whole = NameText(pos_);
        EndingIncrement();
        if (!ResolveName(whole, false)) return false;
        mode_ = Mode::Operator;
        return true;
    }
    // pos_ stays on the bracket, which StepOperand opens next. The function's level of 50 is below
    // the 101 of a comma inside, so the token waits until an operator behind the closing bracket
    // reduces it.
    Push(code, LEVEL_FUNCTION);
    return true;
}

bool Evaluator::ArrayName() {
    const AnsiString name = NameText(pos_);
    // The caller's variables come before those of a component, and a variable without a size is no
    // array.
    SVar* array = call_.vars ? call_.vars->FindVar(name, 0) : nullptr;
    if (!array || array->size < 1) {
        array = call_.resolver ? call_.resolver->ComponentVariable(call_, name) : nullptr;
        if (array && array->size < 1) array = nullptr;
    }
    if (!array) return Fail("Unknown array '" + name + "'");
    pending_ = 0; // "++a[i]" leaves the element as it is
    componentArg_ = false;
    operand_.array = array;
    // The token carries the array and waits, like a function, for the value in the brackets.
    Push(OP_INDEX, LEVEL_INDEX);
    return true;
}

// name.(expression): the expression's value, written with 12 digits, becomes
// part of the name, which is then looked up as a trace value.
bool Evaluator::TraceArgument() {
    const std::size_t open = pos_ + 1;
    const std::size_t close = MatchingBracket(open);
    if (close == AnsiString::npos || call_.nesting >= NESTING_LIMIT) return ExpressionError();
    // Starts from a copy of the call with some modes reset, so 1/2 inside the brackets is 0.5 even
    // where intArith is set. The raised nesting count ends a chain of arguments at NESTING_LIMIT.
    FormulaCall nested = call_;
    nested.traceExpr = false;
    nested.run = 0;
    nested.intArith = false;
    nested.nesting = call_.nesting + 1;
    double v = 0.0;
    if (!Evaluate(text_.substr(open + 1, close - open - 1), v, nullptr, nested)) return false;
    // The name up to the inner bracket is joined with the printed value, so V(R1).(1/4) and
    // V(R1).(2/8) look up the same name.
    const AnsiString name = kx9::Trim(std::string_view(text_).substr(start_, open + 1 - start_)) +
                            sprintf3(v, 12) + ")";
    pos_ = close + 1;
    EndingIncrement();
    if (!ResolveName(name, true)) return false;
    mode_ = Mode::Operator;
    return true;
}

// {n} or {n.m} in trace-expression mode: trace n (of run m) at the x that the
// first variable holds.
bool Evaluator::TraceReference() {
    if (!call_.traceExpr) return SyntaxError();
    std::size_t p = pos_ + 1;
    if (At(p) == '{') ++p;
    const std::size_t close = text_.find('}', p);
    if (close == AnsiString::npos) return Fail("Formula error");
    const AnsiString inner = text_.substr(p, close - p);
    const char* q = inner.c_str();
    int n = -1;
    int m = -1;
    bool hasRun = false;
    // {2.3} gives n = 2, m = 3 and hasRun; {2} leaves m at -1 without hasRun; text without a
    // number passes n = -1 on to the resolver.
    if (ReadInt(q, n) && *q == '.') {
        ++q;
        hasRun = ReadInt(q, m);
    }
    ClearOperand();
    componentArg_ = false;
    // Set before the checks and cleared at the end, so each early return below counts as a failed
    // trace reference.
    traceFailed_ = true;
    const SVar* first = call_.vars ? call_.vars->Var(0) : nullptr;
    if (!first || first->elements.empty())
        return Fail("No variable for trace reference {" + inner + "}");
    if (!call_.resolver) return Fail("Unknown trace {" + inner + "}");
    SNumber x = first->elements[0];
    ConvertNumber(&x, NUM_DOUBLE);
    if (!call_.resolver->TraceReference(call_, n, m, hasRun, x.d, operand_.value)) return false;
    traceFailed_ = false;
    pos_ = close + 1;
    mode_ = Mode::Operator;
    return true;
}

bool Evaluate(const AnsiString& text, double& out, SNumber* result, const FormulaCall& call) {
    // Compared with the whole text, before the scanner would take inf as a name.
    if (kx9::SameText(text, "inf") || kx9::SameText(text, "-inf")) {
        const double inf = std::numeric_limits<double>::infinity();
        out = text[0] == '-' ? -inf : inf;
        if (result) *result = DoubleNumber(out);
        return true;
    }
    Evaluator evaluator(text, call);
    SNumber value;
    bool ok = false;
    // An exception ends here: its text becomes the error message and the caller sees false.
    try {
        ok = evaluator.Run(value);
    } catch (const std::exception& e) {
        m_global_errstr = e.what();
    } catch (...) {
        m_global_errstr = "Formula error";
    }
    if (!ok) {
        // out and result keep their old contents on a failure, except after a failed trace
        // reference, which sets them to 0.0.
        if (evaluator.TraceFailed()) {
            out = 0.0;
            if (result) *result = DoubleNumber(0.0);
        }
        return false;
    }
    if (result) *result = value;
    // Comes after the copy to result, which keeps the type of the value, because the conversion
    // works in place.
    ConvertNumber(&value, NUM_DOUBLE);
    out = value.d;
    return true;
}

// A compound assignment of two integers of one type; shift counts are taken
// modulo the width.
template <class T>
bool IntegerAssign(int op, T x, T y, T& v) {
    // 31 for int and 63 for long long, so a count of 33 shifts an int by 1.
    constexpr T mask = sizeof(T) * 8 - 1;
    // Tested ahead of the switch, as an integer division or remainder by zero is undefined.
    if ((op == OP_DIV || op == OP_MOD) && y == 0) return DivisionByZero();
    switch (op) {
    case OP_BOR:
        v = x | y;
        break;
    case OP_XOR:
        v = x ^ y;
        break;
    case OP_BAND:
        v = x & y;
        break;
    case OP_SHR:
        v = x >> (y & mask);
        break;
    case OP_SHL:
        v = ShiftLeft(x, static_cast<int>(y & mask));
        break;
    case OP_ADD:
        v = WrapAdd(x, y);
        break;
    case OP_SUB:
        v = WrapSub(x, y);
        break;
    case OP_MUL:
        v = WrapMul(x, y);
        break;
    case OP_DIV:
        v = WrapDiv(x, y);
        break;
    default:
        // OP_MOD is the code left over, since the caller lets no others through.
        v = WrapRem(x, y);
        break;
    }
    return true;
}

} // namespace

namespace {

// constinit sets the null before dynamic initialization starts, so a registration made during
// start-up is not overwritten later.
constinit std::atomic<FormulaResolver*> default_resolver{nullptr};

} // namespace

FormulaResolver* DefaultFormulaResolver() {
    // Acquire pairs with the release store of the registration, so a thread that sees the pointer
    // also sees the resolver as it was set up before.
    return default_resolver.load(std::memory_order_acquire);
}

// Keeps the address alone: the resolver must live as long as formulas use it, and a later
// registration replaces an earlier one.
FormulaResolverRegistration::FormulaResolverRegistration(FormulaResolver& resolver) {
    default_resolver.store(&resolver, std::memory_order_release);
}

bool formula(const AnsiString& text, double& out, CDoc* doc, CVarList* vars, CCmps* cmps,
             bool useCalc, CTraces* traces, SNumber* result, bool ac, bool traceExpr, int run,
             bool intArith, FormulaResolver* resolver) {
    FormulaCall call;
    call.doc = doc;
    call.vars = vars;
    call.cmps = cmps;
    call.useCalc = useCalc;
    call.traces = traces;
    call.ac = ac;
    call.traceExpr = traceExpr;
    call.run = run;
    call.intArith = intArith;
    // The registered resolver steps in when the caller gives none; it may be null, which the
    // Evaluator tests before each use.
    call.resolver = resolver ? resolver : DefaultFormulaResolver();
    return Evaluate(text, out, result, call);
}

bool calc_assignment_operator(int op, SNumber* target, SNumber* value) {
    // The numbers are the token codes, except 20: here it is the plain "=" and not the comparison
    // OP_EQ.
    static constexpr int codes[] = {17, 18, 19, 20, 26, 27, 28, 29, 30, 31, 32};
    if (std::find(std::begin(codes), std::end(codes), op) == std::end(codes))
        return Fail("Unknown operator");
    // Array references and other types outside complex to bool are refused before a conversion is
    // tried.
    if (!target || !value || target->type < NUM_COMPLEX || target->type > NUM_BOOL ||
        value->type < NUM_COMPLEX || value->type > NUM_BOOL)
        return Fail("Unknown operator");
    if (op == 20) {
        AssignNumber(target, value);
        return true;
    }
    // Used in messages alone. Codes 28 to 31 fall to the last text but never reach a message that
    // shows it.
    const char* name = op == 17   ? "|="
                       : op == 18 ? "^="
                       : op == 19 ? "&="
                       : op == 26 ? ">>="
                       : op == 27 ? "<<="
                                  : "%=";
    const bool bitwise = op == 17 || op == 18 || op == 19 || op == 26 || op == 27;
    // Works on promoted copies, so target stays as it was when the operation fails. Two ints stay
    // ints here, without the change to doubles that Binary makes when intArith is off.
    SNumber a = *target;
    SNumber b = *value;
    const int t = Promoted(a.type, b.type);
    ConvertNumber(&a, t);
    ConvertNumber(&b, t);
    SNumber r = a;
    switch (t) {
    case NUM_COMPLEX:
        if (bitwise || op == 32)
            return Fail(AnsiString("Operator '") + name + "' : complex arguments not allowed");
        if (op == 28) {
            r = ComplexNumber(CancelAdd(a.d, b.d), CancelAdd(a.im, b.im));
        } else if (op == 29) {
            // Complex numbers without imaginary parts multiply and divide as plain doubles, which
            // leaves the imaginary part exactly 0.
            r = ComplexNumber(CancelSub(a.d, b.d), CancelSub(a.im, b.im));
        } else if (a.im == 0.0 && b.im == 0.0) {
            r = ComplexNumber(op == 30 ? a.d * b.d : a.d / b.d, 0.0);
        } else {
            double re = 0.0;
            double im = 0.0;
            if (op == 30)
                ComplexProduct(a, b, re, im);
            else
                ComplexQuotient(a, b, re, im);
            r = ComplexNumber(re, im);
        }
        break;
    case NUM_DOUBLE:
        if (bitwise)
            return Fail(AnsiString("Operator '") + name +
                        "' : floating point arguments not allowed");
        r = DoubleNumber(op == 28   ? CancelAdd(a.d, b.d)
                         : op == 29 ? CancelSub(a.d, b.d)
                         : op == 30 ? a.d * b.d
                         : op == 31 ? a.d / b.d
                                    : std::fmod(a.d, b.d));
        break;
    case NUM_INT64: {
        long long v = 0;
        if (!IntegerAssign(op, a.i64, b.i64, v)) return false;
        SetInt64Number(&r, v);
        break;
    }
    default: {
        int v = 0;
        if (!IntegerAssign(op, a.i, b.i, v)) return false;
        SetIntNumber(&r, v);
        break;
    }
    }
    AssignNumber(target, &r);
    return true;
}

// The change goes to the variable, and the order of change and copy decides what dst gets. From an
// int of 5, mode 3 yields 5 and leaves 6, while mode 1 gives 6 in both. A mode outside 1 to 4 just
// copies.
void increment_copy_number(int mode, SNumber* dst, SNumber* var) {
    if (!dst || !var) return;
    auto change = [var](int step) {
        switch (var->type) {
        case NUM_COMPLEX:
        case NUM_DOUBLE:
            // For a complex number this moves the real part and leaves the imaginary one.
            var->d += step;
            break;
        case NUM_INT64:
            var->i64 = WrapAdd(var->i64, static_cast<long long>(step));
            break;
        case NUM_INT:
            var->i = WrapAdd(var->i, step);
            break;
        default:
            break; // a bool does not change
        }
    };
    const int step = (mode == 1 || mode == 3) ? 1 : -1;
    if (mode == 1 || mode == 2) change(step);
    CopyNumber(dst, var);
    if (mode == 3 || mode == 4) change(step);
}
