/*
 * Turns names in a formula into values: keyword constants are resolved directly, while a function
 * name is looked up to a numeric code that CalcFunction computes. CalcFunction checks the argument
 * count, then whole arrays, then complex arguments, and only then dispatches, so the helpers
 * behind it can rely on those checks. A function that refuses its arguments leaves a message in
 * m_global_errstr and returns false; otherwise the result goes to the caller's SNumber. The
 * function table is constant; the state that changes is the optional FuncList cache, which threads
 * may share, and a per-thread flag that marks the use of random numbers.
 */
#include "values/EvalFunctions.h"

#include "document/Doc.h"
#include "platform/Random.h"
#include "platform/Text.h"
#include "values/Compare.h"
#include "values/ErrStr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The functions here only set it. CFormula::CalculateFormula clears it before evaluating and reads
// it afterwards, so the evaluation must run on the same thread.
thread_local bool random_function_used = false;

namespace {

using namespace eval_int;

// Each group must hold only names of its own length and end with the row of code 0, since the scan
// in FindFuncName has no other bound. Names sharing a code are aliases: tg and tan are both 41, ln
// and log both 51.
constexpr FuncName kNames1[] = {{69, "V"}, {70, "I"}, {71, "P"}, {72, "S"}, {0, ""}};
constexpr FuncName kNames2[] = {{41, "tg"}, {49, "sq"}, {51, "ln"}, {52, "lg"}, {53, "lb"},
                                {58, "db"}, {73, "re"}, {74, "im"}, {0, ""}};
constexpr FuncName kNames3[] = {{39, "sin"}, {40, "cos"}, {41, "tan"}, {48, "sqr"}, {50, "exp"},
                                {51, "log"}, {54, "pow"}, {55, "pwr"}, {56, "abs"}, {56, "mag"},
                                {59, "min"}, {60, "max"}, {62, "sum"}, {63, "int"}, {77, "par"},
                                {78, "lim"}, {0, ""}};
constexpr FuncName kNames4[] = {{37, "ceil"}, {42, "asin"}, {43, "acos"}, {44, "atan"},
                                {47, "sqrt"}, {53, "log2"}, {57, "sign"}, {61, "mean"},
                                {68, "bool"}, {75, "rand"}, {0, ""}};
constexpr FuncName kNames5[] = {{36, "floor"}, {38, "round"}, {45, "atan2"}, {46, "phase"},
                                {52, "log10"}, {64, "int64"}, {66, "float"}, {76, "gauss"},
                                {78, "limit"}, {79, "islow"}, {0, ""}};
constexpr FuncName kNames6[] = {{65, "double"}, {75, "random"}, {80, "ishigh"}, {0, ""}};
constexpr FuncName kNames7[] = {{61, "average"}, {67, "complex"}, {0, ""}};

// Function codes of the table.
enum : int {
    // The enumerators count up from 36 and must match the numbers written in the name rows above,
    // so a new function belongs at the end.
    F_FLOOR = 36,
    F_CEIL,
    F_ROUND,
    F_SIN,
    F_COS,
    F_TAN,
    F_ASIN,
    F_ACOS,
    F_ATAN,
    F_ATAN2,
    F_PHASE,
    F_SQRT,
    F_SQR,
    F_SQ,
    F_EXP,
    F_LOG,
    F_LOG10,
    F_LOG2,
    F_POW,
    F_PWR,
    F_ABS,
    F_SIGN,
    F_DB,
    F_MIN,
    F_MAX,
    F_MEAN,
    F_SUM,
    F_INT,
    F_INT64,
    F_DOUBLE,
    F_FLOAT,
    F_COMPLEX,
    F_BOOL,
    F_V,
    F_I,
    F_P,
    F_S,
    F_RE,
    F_IM,
    F_RAND,
    F_GAUSS,
    F_PAR,
    F_LIMIT,
    F_ISLOW,
    F_ISHIGH,
};
// Catches an enumerator added or removed in the middle, but not two that were swapped.
static_assert(F_ISHIGH == 80);

// Returns false so that a caller can set the message and leave in one statement.
bool Fail(const AnsiString& message) {
    m_global_errstr = message;
    return false;
}

AnsiString Quoted(int code) {
    return AnsiString("Function '") + FuncMessageName(code) + "' : ";
}

bool WrongCount(int code) {
    return Fail(Quoted(code) + "wrong number of parameters");
}
bool ComplexArgument(int code) {
    return Fail(Quoted(code) + "complex argument not allowed");
}
bool ComplexArguments(int code) {
    return Fail(Quoted(code) + "complex arguments not allowed");
}

bool AnyComplex(const FormulaToken* args, int count) {
    for (int k = 0; k < count; ++k)
        if (args[k].value.type == NUM_COMPLEX) return true;
    return false;
}

// ConvertNumber works in place, so the conversion is done on a copy and the argument token keeps
// its type and value.
SNumber Converted(const SNumber& n, int type) {
    SNumber c = n;
    ConvertNumber(&c, type);
    return c;
}

// Scalar complex arguments are refused or handled on a branch of their own before they get here.
double Real(const SNumber& n) {
    return Converted(n, NUM_DOUBLE).d;
}

// Reads both parts directly, so z must already be of type NUM_COMPLEX. hypot avoids the overflow
// that squaring large parts would cause.
double Magnitude(const SNumber& z) {
    return std::hypot(z.d, z.im);
}

// The log group's divisor: 1 for log and ln, ln 10 for lg and log10, ln 2 for lb and log2.
double LogDivisor(int code) {
    if (code == F_LOG10) return std::log(10.0);
    if (code == F_LOG2) return std::log(2.0);
    return 1.0;
}

// Divides the natural logarithm by that of the base: log(8, 2) is ln 8 / ln 2 = 3. A second
// argument replaces the divisor and is accepted for log and ln only.
bool Logarithm(int code, const FormulaToken* args, int count, SNumber& out) {
    if (count != 1 && !(code == F_LOG && count == 2)) return WrongCount(code);
    double d = LogDivisor(code);
    if (count == 2) {
        if (args[1].value.type == NUM_COMPLEX)
            return Fail("Function 'log' : complex base not allowed");
        d = std::log(Real(args[1].value));
    }
    const SNumber& x = args[0].value;
    // The complex logarithm is ln|z| + i arg z, and a change of base divides both parts by the
    // same real number.
    if (x.type == NUM_COMPLEX) {
        out = ComplexNumber(std::log(Magnitude(x)) / d, std::atan2(x.im, x.d) / d);
        return true;
    }
    const double v = Real(x);
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(v > 0.0)) return Fail("Function 'log' : argument <= 0");
    out = DoubleNumber(std::log(v) / d);
    return true;
}

// The type of the argument, not its value, decides the kind of result: a real -4 is refused, while
// the complex number -4 + 0i gives 0 + 2i.
bool SquareRoot(const SNumber& x, SNumber& out) {
    if (x.type != NUM_COMPLEX) {
        const double v = Real(x);
        if (v < 0.0) return Fail("Function 'sqrt' : negative argument");
        out = DoubleNumber(std::sqrt(v));
        return true;
    }
    // Handled apart to keep the zero part exact. In polar form the root of -4 would use half of
    // atan2's pi, which misses the language's shorter pi by about 5e-12, so SnapCos would not snap
    // it and a real part near 1e-16 would remain.
    if (x.im == 0.0) {
        out = x.d >= 0.0 ? ComplexNumber(std::sqrt(x.d), 0.0) : ComplexNumber(0.0, std::sqrt(-x.d));
        return true;
    }
    // Root of the magnitude at half the angle. For 3 + 4i the magnitude is 5, and the result is 2
    // + i. The half angle lies within a quarter turn of zero, so this is the root with the
    // non-negative real part.
    const double r = std::sqrt(Magnitude(x));
    const double a = std::atan2(x.im, x.d) / 2.0;
    out = ComplexNumber(r * SnapCos(a), r * SnapSin(a));
    return true;
}

// The base may be complex but the exponent must be real. A real base always gives a real result,
// so a negative base with a fractional exponent yields NaN from std::pow.
bool Power(const FormulaToken* args, SNumber& out) {
    if (args[1].value.type == NUM_COMPLEX)
        return Fail("Function 'pow' : complex power not allowed");
    const double p = Real(args[1].value);
    const SNumber& z = args[0].value;
    if (z.type != NUM_COMPLEX) {
        const double x = Real(z);
        // A zero base gives 0 for every exponent, including 0 and negative ones, where std::pow
        // would return 1 or infinity.
        out = DoubleNumber(x == 0.0 ? 0.0 : std::pow(x, p));
        return true;
    }
    // Keeps the complex branch in step with the real one: zero stays zero whatever the exponent.
    if (z.d == 0.0 && z.im == 0.0) {
        out = ComplexNumber(0.0, 0.0);
        return true;
    }
    // Magnitude to the power p at p times the angle: (1 + i) to the 4th has magnitude 4 and angle
    // pi, which is -4 up to rounding.
    const double r = std::pow(Magnitude(z), p);
    const double a = p * std::atan2(z.im, z.d);
    out = ComplexNumber(r * SnapCos(a), r * SnapSin(a));
    return true;
}

// Integers stay integers instead of passing through double, which would lose digits of large
// 64-bit values. A complex argument gives its magnitude as a double.
bool Absolute(const SNumber& x, SNumber& out) {
    switch (x.type) {
    case NUM_COMPLEX:
        out = DoubleNumber(Magnitude(x));
        return true;
    case NUM_DOUBLE:
        out = DoubleNumber(std::fabs(x.d));
        return true;
    case NUM_INT64:
        // The most negative value has no positive counterpart: it stays as it is.
        SetInt64Number(&out, x.i64 < 0 ? WrapNeg(x.i64) : x.i64);
        return true;
    // The remaining types are computed as NUM_INT. As with the 64-bit case, the most negative
    // value wraps to itself.
    default: {
        const SNumber i = Converted(x, NUM_INT);
        SetIntNumber(&out, i.i < 0 ? WrapNeg(i.i) : i.i);
        return true;
    }
    }
}

// Elements that min, max, mean, average and sum work on: one array argument,
// or the arguments themselves.
struct Operands {
    // Both pointers are borrowed from the call's tokens, so an Operands must not outlive them.
    // OperandsOf sets one of the two, and the array takes precedence when indexing.
    const FormulaToken* args = nullptr;
    const SVar* array = nullptr;
    int count = 0;
    const SNumber& operator[](int k) const { return array ? array->elements[k] : args[k].value; }
};

Operands OperandsOf(const FormulaToken* args, int count) {
    Operands ops;
    if (count == 1 && args[0].value.type == NUM_ARRAY_REF && args[0].array) {
        ops.array = args[0].array;
        // Takes the smaller of the declared size and the elements actually held, so indexing stays
        // inside the vector: a size of 10 with 4 elements stored gives 4.
        ops.count = static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(ops.array->size), ops.array->elements.size()));
    } else {
        ops.args = args;
        ops.count = count;
    }
    return ops;
}

// Converts all operands to one common type and compares in that type, which is also the type of
// the result. Taking the smallest type constant as the common one counts on the NUM_ values
// running from complex through double, int64 and int to bool, so an int beside a double is
// compared as a double.
bool MinMax(int code, const Operands& ops, SNumber& out) {
    int type = NUM_BOOL;
    if (ops.array) {
        // For an array the first element sets the type, and the others are converted to it.
        type = ops.count > 0 ? ops[0].type : NUM_DOUBLE;
    } else {
        for (int k = 0; k < ops.count; ++k)
            type = std::min(type, ops[k].type);
    }
    if (type == NUM_COMPLEX)
        return Fail("Functions 'min' and 'max' : complex arguments not allowed");
    // Only an empty array gets here with no operands, as the argument count is at least 1. It must
    // be answered before ops[0] is read below.
    if (ops.count == 0) {
        out = DoubleNumber(0.0);
        return true;
    }
    const bool isMax = code == F_MAX;
    SNumber best = Converted(ops[0], type);
    for (int k = 1; k < ops.count; ++k) {
        const SNumber x = Converted(ops[k], type);
        switch (type) {
        case NUM_DOUBLE:
            // The strict comparison keeps the earlier of two equal values. It is also false for
            // NaN, so a NaN in first place stays the result and a later one is passed over.
            if (isMax ? x.d > best.d : x.d < best.d) best = x;
            break;
        case NUM_INT64:
            if (isMax ? x.i64 > best.i64 : x.i64 < best.i64) best = x;
            break;
        case NUM_INT:
            if (isMax ? x.i > best.i : x.i < best.i) best = x;
            break;
        default:
            // With true above false, the maximum of two booleans is their "or" and the minimum
            // their "and".
            SetBoolNumber(&best, isMax ? (best.b || x.b) : (best.b && x.b));
            break;
        }
    }
    out = best;
    return true;
}

// Accumulates in double whatever the operand types, so a sum of integers comes out as a double and
// is exact only while it fits a double's 53-bit precision. The sum of an empty array is 0.
bool SumMean(int code, const Operands& ops, SNumber& out) {
    bool complex = false;
    if (ops.array) {
        complex = ops.count > 0 && ops[0].type == NUM_COMPLEX;
    } else {
        // A single complex argument makes the whole result complex. An array is judged by its
        // first element instead.
        for (int k = 0; k < ops.count; ++k)
            complex = complex || ops[k].type == NUM_COMPLEX;
    }
    double re = 0.0;
    double im = 0.0;
    for (int k = 0; k < ops.count; ++k) {
        if (complex) {
            const SNumber z = Converted(ops[k], NUM_COMPLEX);
            re += z.d;
            im += z.im;
        } else {
            re += Real(ops[k]);
        }
    }
    if (code == F_MEAN) {
        re /= ops.count;
        im /= ops.count;
    }
    out = complex ? ComplexNumber(re, im) : DoubleNumber(re);
    return true;
}

// Folds the arguments pairwise with r z / (r + z): for 6, 3 and 2 it gets 18 / 9 = 2, then 4 / 4 =
// 1. A single argument comes back unchanged.
bool Parallel(const FormulaToken* args, int count, SNumber& out) {
    if (!AnyComplex(args, count)) {
        double r = Real(args[0].value);
        for (int k = 1; k < count; ++k) {
            const double z = Real(args[k].value);
            r = r * z / (r + z);
        }
        out = DoubleNumber(r);
        return true;
    }
    SNumber r = Converted(args[0].value, NUM_COMPLEX);
    for (int k = 1; k < count; ++k) {
        const SNumber z = Converted(args[k].value, NUM_COMPLEX);
        const double pr = r.d * z.d - r.im * z.im; // r z
        const double pi = r.d * z.im + r.im * z.d;
        const double sr = r.d + z.d; // r + z
        const double si = r.im + z.im;
        const double d = sr * sr + si * si;
        // Divides the product by the sum by multiplying with the sum's conjugate. For 1 and i the
        // product is i and the sum 1 + i, so d is 2 and the result 0.5 + 0.5i.
        r = ComplexNumber((pr * sr + pi * si) / d, (pi * sr - pr * si) / d);
    }
    out = r;
    return true;
}

double RandomUnit() {
    return static_cast<double>(kx9::RandC()) / kx9::RAND_C_MAX;
}

// Marsaglia's polar method for a normal deviate with mean m and standard deviation s. Points are
// drawn in a square until one falls inside the unit circle, so the number of random draws per call
// varies. The method's second deviate, the one built on v, is discarded.
double Gauss(double m, double s) {
    double u = 0.0;
    double w = 0.0;
    do {
        u = 2.0 * RandomUnit() - 1.0;
        const double v = 2.0 * RandomUnit() - 1.0;
        // The loop rejects w = 0 because the formula below takes its logarithm and divides by it,
        // and w of 1 or more because the point is not inside the circle.
        w = u * u + v * v;
    } while (!(w > 0.0 && w < 1.0));
    return m + s * u * std::sqrt(-2.0 * std::log(w) / w);
}

bool LogicLevel(int code, const FormulaToken* args, const FormulaCall& call, SNumber& out) {
    if (args[0].value.type == NUM_COMPLEX) return ComplexArgument(code);
    if (!call.doc) return Fail(Quoted(code) + "no active document");
    const double x = Real(args[0].value);
    const double threshold = call.doc->logic_threshold;
    // A value equal to the threshold counts as high, so a number is either low or high, except
    // NaN, for which both tests are false.
    SetBoolNumber(&out, code == F_ISLOW ? x < threshold : x >= threshold);
    return true;
}

// Computes nothing itself: the token must carry a component and the call a resolver, which then
// supplies the value and the success flag.
bool ComponentFunction(int code, const FormulaToken* args, const FormulaCall& call, SNumber& out) {
    if (!args[0].component || !call.resolver)
        return Fail(AnsiString("Function '") + FuncMessageName(code) +
                    "' : component name expected");
    return call.resolver->ComponentValue(call, code, args[0].component, out);
}

// Argument counts: the least and the most (-1 any).
struct Arity {
    int least;
    int most;
};

Arity ArityOf(int code) {
    switch (code) {
    case F_ROUND:
    case F_ATAN2:
    case F_LOG:
    case F_DB:
        // The optional second argument is the step of round, the x of atan2, the base of log and
        // the reference of db.
        return {1, 2};
    case F_POW:
    case F_PWR:
    case F_GAUSS:
        return {2, 2};
    case F_LIMIT:
        return {3, 3};
    case F_MIN:
    case F_MAX:
    case F_MEAN:
    case F_SUM:
    case F_PAR:
        return {1, -1};
    default:
        return {1, 1};
    }
}

// Functions that refuse complex arguments, and whether their message says
// "argument" (true) or "arguments".
bool RefusesComplex(int code, int count, bool& singular) {
    // False does not mean that complex values are welcome everywhere: min and max refuse them in
    // MinMax, pow refuses a complex exponent and log a complex base. In that case singular is left
    // untouched, so read it only after true.
    switch (code) {
    case F_FLOOR:
    case F_CEIL:
    case F_SIN:
    case F_COS:
    case F_TAN:
    case F_ASIN:
    case F_ACOS:
    case F_ATAN:
    case F_SQR:
    case F_SIGN:
    case F_RAND:
    case F_ISLOW:
    case F_ISHIGH:
        singular = true;
        return true;
    case F_ROUND:
        singular = count == 1;
        return true;
    case F_ATAN2:
    case F_PWR:
    case F_DB:
    case F_GAUSS:
    case F_LIMIT:
        singular = false;
        return true;
    default:
        return false;
    }
}

} // namespace

SNumber DoubleNumber(double v) {
    SNumber n;
    SetDoubleNumber(&n, v);
    n.im = 0.0;
    return n;
}

SNumber ComplexNumber(double re, double im) {
    SNumber n;
    SetComplexNumber(&n, re, im);
    return n;
}

// The index is the name's length. Entry 0 is null, so the length must be checked before a group is
// scanned.
const FuncName* const FuncNames[FUNC_NAME_MAX + 1] = {nullptr, kNames1, kNames2, kNames3,
                                                      kNames4, kNames5, kNames6, kNames7};

// Relaxed stores are enough, because no other thread can reach the object while it is being
// constructed.
FuncList::FuncList() {
    for (auto& group : rows_)
        for (auto& row : group)
            row.store(nullptr, std::memory_order_relaxed);
    for (auto& count : counts_)
        count.store(0, std::memory_order_relaxed);
}

const FuncName* FuncList::Find(std::string_view name) const {
    const std::size_t len = name.size();
    if (len < 1 || len > static_cast<std::size_t>(FUNC_NAME_MAX)) return nullptr;
    // Pairs with the release store of the count in Add: a reader that sees n rows also sees the
    // pointers stored in them. No lock is taken here.
    const int n = counts_[len].load(std::memory_order_acquire);
    for (int k = 0; k < n; ++k) {
        // A row read while another thread refills the cache is still a row
        // of the table: the name test decides.
        const FuncName* row = rows_[len][k].load(std::memory_order_acquire);
        if (row && name == row->name) return row;
    }
    return nullptr;
}

// Stores the pointer and not a copy, so the row must live as long as the cache; rows of the
// constant table do. A full group or a row already present is silently ignored.
void FuncList::Add(const FuncName* row) {
    if (!row) return;
    const std::size_t len = std::strlen(row->name);
    if (len < 1 || len > static_cast<std::size_t>(FUNC_NAME_MAX)) return;
    std::lock_guard<std::mutex> guard(update_);
    const int n = counts_[len].load(std::memory_order_relaxed);
    // Three-letter names number 16, more than a group can hold, so some of them may be found
    // through the table each time.
    if (n >= FUNC_CACHE_ROWS) return;
    // Two threads can miss the same name at once and both try to add it. Testing under the lock
    // keeps the second from using up another slot.
    for (int k = 0; k < n; ++k)
        if (rows_[len][k].load(std::memory_order_relaxed) == row) return;
    // The row must be stored before the count is raised. In the other order Find could read a slot
    // that is not filled yet.
    rows_[len][n].store(row, std::memory_order_release);
    counts_[len].store(n + 1, std::memory_order_release);
}

void FuncList::Clear() {
    std::lock_guard<std::mutex> guard(update_);
    // Only the counts are reset. The old pointers stay in their slots until Add overwrites them,
    // so a reader still working with an earlier count finds valid rows.
    for (auto& count : counts_)
        count.store(0, std::memory_order_release);
}

int FuncList::Count(int length) const {
    if (length < 1 || length > FUNC_NAME_MAX) return 0;
    return counts_[length].load(std::memory_order_acquire);
}

// The match is exact and covers the whole name. The cache may be null, in which case the table is
// scanned directly.
const FuncName* FindFuncName(std::string_view name, FuncList* cache) {
    const std::size_t len = name.size();
    if (len < 1 || len > static_cast<std::size_t>(FUNC_NAME_MAX)) return nullptr;
    if (cache) {
        if (const FuncName* row = cache->Find(name)) return row;
    }
    for (const FuncName* row = FuncNames[len]; row->code != 0; ++row) {
        if (name == row->name) {
            if (cache) cache->Add(row);
            return row;
        }
    }
    return nullptr;
}

// Takes the code and not the name typed, so aliases are reported under one name: mag as abs, lim
// as limit, average as mean. The strings are literals and need no release.
const char* FuncMessageName(int code) {
    switch (code) {
    case F_FLOOR:
        return "floor";
    case F_CEIL:
        return "ceil";
    case F_ROUND:
        return "round";
    case F_SIN:
        return "sin";
    case F_COS:
        return "cos";
    case F_TAN:
        return "tan";
    case F_ASIN:
        return "asin";
    case F_ACOS:
        return "acos";
    case F_ATAN:
        return "atan";
    case F_ATAN2:
        return "atan2";
    case F_PHASE:
        return "phase";
    case F_SQRT:
        return "sqrt";
    case F_SQR:
        return "sqr";
    case F_SQ:
        return "sq";
    case F_EXP:
        return "exp";
    case F_LOG:
        return "log";
    case F_LOG10:
        return "log10";
    case F_LOG2:
        return "log2";
    case F_POW:
        return "pow";
    case F_PWR:
        return "pwr";
    case F_ABS:
        return "abs";
    case F_SIGN:
        return "sign";
    case F_DB:
        return "dB";
    case F_MIN:
        return "min";
    case F_MAX:
        return "max";
    case F_MEAN:
        return "mean";
    case F_SUM:
        return "sum";
    case F_INT:
        return "int";
    case F_INT64:
        return "int64";
    case F_DOUBLE:
    case F_FLOAT:
        return "double";
    case F_COMPLEX:
        return "complex";
    case F_BOOL:
        return "bool";
    case F_V:
        return "V";
    case F_I:
        return "I";
    case F_P:
        return "P";
    case F_S:
        return "S";
    case F_RE:
        return "re";
    case F_IM:
        return "im";
    case F_RAND:
        return "random";
    case F_GAUSS:
        return "gauss";
    case F_PAR:
        return "par";
    case F_LIMIT:
        return "limit";
    case F_ISLOW:
        return "islow";
    case F_ISHIGH:
        return "ishigh";
    default:
        return "";
    }
}

// The language's pi is about 9.8e-12 short of the true one, so std::sin would return that much for
// sin(pi) instead of 0. fmod keeps the sign of the angle, hence the fabs.
double SnapSin(double a) {
    return std::fabs(std::fmod(a, formula_pi)) >= 1e-15 ? std::sin(a) : 0.0;
}

// Adding half of pi moves the zeros of the cosine onto multiples of pi, where the same test
// applies. Without it cos(pi/2) would come out near 4.9e-12.
double SnapCos(double a) {
    return std::fabs(std::fmod(a + formula_half_pi, formula_pi)) >= 1e-15 ? std::cos(a) : 0.0;
}

// Writes out only when it returns Found. Failed means the name was recognised but has no value
// here, with the message set; NotKeyword leaves both out and the message alone.
KeywordResult FormulaKeyword(std::string_view name, const FormulaCall& call, SNumber& out) {
    using kx9::SameText;
    if (SameText(name, "false") || SameText(name, "true")) {
        SetBoolNumber(&out, SameText(name, "true"));
        return KeywordResult::Found;
    }
    if (SameText(name, "high") || SameText(name, "low")) {
        const bool high = SameText(name, "high");
        if (!call.doc) {
            Fail(high ? "Value 'high' : no active document" : "Value 'low' : no active document");
            return KeywordResult::Failed;
        }
        out = DoubleNumber(high ? call.doc->logic_high : call.doc->logic_low);
        return KeywordResult::Found;
    }
    if (SameText(name, "pi")) {
        out = DoubleNumber(formula_pi);
        return KeywordResult::Found;
    }
    // A factor for degrees: 90*rad is a quarter turn in radians.
    if (SameText(name, "rad")) {
        out = DoubleNumber(formula_rad);
        return KeywordResult::Found;
    }
    // SameText comes first so that name[0] is read only from a name of three letters. A spelling
    // with a small first n falls through to NotKeyword.
    if (SameText(name, "NaN") && name[0] == 'N') {
        Fail("'NaN' not allowed in the expression");
        return KeywordResult::Failed;
    }
    return KeywordResult::NotKeyword;
}

bool CalcFunction(int code, const FormulaToken* args, int count, const FormulaCall& call,
                  SNumber& out) {
    const Arity arity = ArityOf(code);
    // The least count is 1 for every code, including unknown ones, so args[0] can be read below
    // without another test.
    if (count < arity.least || (arity.most >= 0 && count > arity.most)) return WrongCount(code);
    const bool takesArray = code == F_MIN || code == F_MAX || code == F_MEAN || code == F_SUM;
    for (int k = 0; k < count; ++k) {
        // A whole array is accepted only as the sole argument of these four functions: max(a)
        // works on its elements, while max(a, 1) fails for lack of an index.
        if (args[k].value.type == NUM_ARRAY_REF && !(takesArray && count == 1)) {
            const AnsiString name = args[k].array ? args[k].array->name : AnsiString();
            return Fail("Array '" + name + "' without index");
        }
    }
    bool singular = false;
    // RefusesComplex has to run first, since it also fills in singular for the choice of message.
    if (RefusesComplex(code, count, singular) && AnyComplex(args, count))
        return singular ? ComplexArgument(code) : ComplexArguments(code);

    const SNumber& a = args[0].value;
    switch (code) {
    case F_FLOOR:
        out = DoubleNumber(std::floor(Real(a)));
        return true;
    case F_CEIL:
        out = DoubleNumber(std::ceil(Real(a)));
        return true;
    case F_ROUND: {
        const double x = Real(a);
        if (count == 1) {
            // Halves go up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
            out = DoubleNumber(std::floor(x + 0.5));
        } else {
            const double s = Real(args[1].value);
            // Rounds to a multiple of the step: 7.3 with step 0.5 is 14.6 steps, rounded to 15,
            // which gives 7.5. A step that is zero, negative or NaN returns x unchanged.
            out = DoubleNumber(s > 0.0 ? std::floor(x / s + 0.5) * s : x);
        }
        return true;
    }
    case F_SIN:
        out = DoubleNumber(SnapSin(Real(a)));
        return true;
    case F_COS:
        out = DoubleNumber(SnapCos(Real(a)));
        return true;
    case F_TAN: {
        const double x = Real(a);
        // Only the zeros are snapped, as in SnapSin. At the poles std::tan is used as it is, so
        // tan(pi/2) is a large finite number.
        out = DoubleNumber(std::fabs(std::fmod(x, formula_pi)) >= 1e-15 ? std::tan(x) : 0.0);
        return true;
    }
    case F_ASIN:
        out = DoubleNumber(std::asin(Real(a)));
        return true;
    case F_ACOS:
        out = DoubleNumber(std::acos(Real(a)));
        return true;
    case F_ATAN:
        out = DoubleNumber(std::atan(Real(a)));
        return true;
    case F_ATAN2: {
        const double y = Real(a);
        if (count == 1) {
            out = DoubleNumber(std::atan2(y, 1.0));
        } else {
            const double x = Real(args[1].value);
            // The origin has angle 0 here, whereas std::atan2 can return pi there, depending on
            // the signs of the zeros.
            out = DoubleNumber(y == 0.0 && x == 0.0 ? 0.0 : std::atan2(y, x));
        }
        return true;
    }
    case F_PHASE: {
        const SNumber z = Converted(a, NUM_COMPLEX);
        out = DoubleNumber(z.d == 0.0 && z.im == 0.0 ? 0.0 : std::atan2(z.im, z.d));
        return true;
    }
    case F_SQRT:
        return SquareRoot(a, out);
    case F_SQR: {
        const double x = Real(a);
        // Despite the name this is a root, not a square: it carries the sign through, so -9 gives
        // -3. Squaring is F_SQ.
        out = DoubleNumber(x >= 0.0 ? std::sqrt(x) : -std::sqrt(-x));
        return true;
    }
    case F_SQ:
        if (a.type == NUM_COMPLEX) {
            // Expands (a + bi) squared: 3 + 4i gives 9 - 16 = -7 and 2 * 3 * 4 = 24.
            out = ComplexNumber(a.d * a.d - a.im * a.im, 2.0 * a.d * a.im);
        } else {
            const double x = Real(a);
            out = DoubleNumber(x * x);
        }
        return true;
    case F_EXP:
        if (a.type == NUM_COMPLEX) {
            const double e = std::exp(a.d);
            // e to the real part is the magnitude and the imaginary part is the angle in radians.
            out = ComplexNumber(e * SnapCos(a.im), e * SnapSin(a.im));
        } else {
            // Below -300 the result is exactly 0; NaN stays NaN.
            const double x = Real(a);
            out = DoubleNumber(x < -300.0 ? 0.0 : std::exp(x));
        }
        return true;
    case F_LOG:
    case F_LOG10:
    case F_LOG2:
        return Logarithm(code, args, count, out);
    case F_POW:
        return Power(args, out);
    case F_PWR: {
        const double x = Real(a);
        const double e = Real(args[1].value);
        // Raises the magnitude and gives it the sign of x: pwr(-2, 2) is -4, where pow(-2, 2) is
        // 4. A negative x with a fractional exponent therefore yields a number, not NaN.
        out = DoubleNumber(x > 0.0 ? std::pow(x, e) : -std::pow(-x, e));
        return true;
    }
    case F_ABS:
        return Absolute(a, out);
    case F_SIGN: {
        const double x = Real(a);
        SetIntNumber(&out, x > 0.0 ? 1 : (x == 0.0 ? 0 : -1));
        return true;
    }
    case F_DB: {
        double x = Real(a);
        if (count == 2) x /= Real(args[1].value);
        // The sign is dropped before the logarithm: 100 and -100 both give 40, and 100 against a
        // reference of 10 gives 20. Zero gives minus infinity, not an error.
        out = DoubleNumber(20.0 * std::log10(std::fabs(x)));
        return true;
    }
    case F_MIN:
    case F_MAX:
        return MinMax(code, OperandsOf(args, count), out);
    case F_MEAN:
    case F_SUM:
        return SumMean(code, OperandsOf(args, count), out);
    case F_INT:
        out = Converted(a, NUM_INT);
        return true;
    case F_INT64:
        out = Converted(a, NUM_INT64);
        return true;
    case F_DOUBLE:
    case F_FLOAT:
        out = Converted(a, NUM_DOUBLE);
        return true;
    case F_COMPLEX:
        out = Converted(a, NUM_COMPLEX);
        return true;
    case F_BOOL:
        out = Converted(a, NUM_BOOL);
        return true;
    case F_V:
    case F_I:
    case F_P:
    case F_S:
        return ComponentFunction(code, args, call, out);
    case F_RE:
        // Going through the complex type lets re and im accept real arguments too.
        out = DoubleNumber(Converted(a, NUM_COMPLEX).d);
        return true;
    case F_IM:
        out = DoubleNumber(Converted(a, NUM_COMPLEX).im);
        return true;
    case F_RAND: {
        const double x = Real(a);
        out = DoubleNumber(static_cast<double>(kx9::RandC()) * x / kx9::RAND_C_MAX);
        // Tells CalculateFormula that the value differs on every evaluation, so that it does not
        // report a change.
        random_function_used = true;
        return true;
    }
    case F_GAUSS:
        out = DoubleNumber(Gauss(Real(a), Real(args[1].value)));
        random_function_used = true;
        return true;
    case F_PAR:
        return Parallel(args, count, out);
    case F_LIMIT: {
        const double x = Real(a);
        const double lo = Real(args[1].value);
        const double hi = Real(args[2].value);
        // The lower bound is tested first, so it wins for an x below it even when the bounds are
        // reversed: x = 5 with bounds 10 and 0 gives 10.
        out = DoubleNumber(x < lo ? lo : (x > hi ? hi : x));
        return true;
    }
    case F_ISLOW:
    case F_ISHIGH:
        return LogicLevel(code, args, call, out);
    default:
        // Reached only by codes outside 36 to 80, as each code of the table has a case above.
        return Fail("Unknown function " + AnsiString(FuncMessageName(code)));
    }
}
