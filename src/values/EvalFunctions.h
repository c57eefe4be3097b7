#pragma once
// Names of the expression language: keyword constants, the built-in function
// table with its per-document lookup cache, the built-in functions and the
// random functions' use flag.

#include "values/Eval.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <type_traits>

// The language's pi (12 significant digits, not the closest double to pi),
// and the values derived from it that angle conversions use.
inline constexpr double formula_pi = 3.14159265358;
inline constexpr double formula_rad = formula_pi / 180.0;
inline constexpr double formula_half_pi = 1.57079632679;
inline constexpr double formula_two_pi = 6.28318530716;

// One row of the built-in function table.
struct FuncName {
    int code;
    const char* name;
};

inline constexpr int FUNC_NAME_MAX = 7;    // longest built-in name
inline constexpr int FUNC_CACHE_ROWS = 10; // cached rows per name length

// Rows of the built-in names for lengths 1 to 7 (index 0 is null), each
// group closed by a row of code 0. Names compare case-sensitively.
extern const FuncName* const FuncNames[FUNC_NAME_MAX + 1];

// A document's cache of the function rows it has looked up, per name length.
// Lookups and updates may run on several threads at once; the content only
// speeds up lookups and never changes a result.
class FuncList {
public:
    FuncList();
    FuncList(const FuncList&) = delete;
    FuncList& operator=(const FuncList&) = delete;

    // The cached row of that name, or null.
    const FuncName* Find(std::string_view name) const;
    // Caches a row while its length holds fewer than FUNC_CACHE_ROWS rows.
    void Add(const FuncName* row);
    // Empties the cache (every count 0).
    void Clear();
    // Rows cached for a name length.
    int Count(int length) const;

private:
    std::atomic<const FuncName*> rows_[FUNC_NAME_MAX + 1][FUNC_CACHE_ROWS];
    std::atomic<int> counts_[FUNC_NAME_MAX + 1];
    std::mutex update_;
};

// The row of a built-in function name, or null: the cache first when one is
// given, then the table (a name found there joins the cache).
const FuncName* FindFuncName(std::string_view name, FuncList* cache);

// The function's name as its messages quote it ("tan" for tg, "dB" for db).
const char* FuncMessageName(int code);

// Set whenever rand, random or gauss is computed; per thread.
extern thread_local bool random_function_used;

// Result of resolving a keyword.
enum class KeywordResult { NotKeyword, Found, Failed };

// Keyword constants: false, true, high, low, pi, rad (ignoring case), and the
// refusal of NaN written with a capital N.
KeywordResult FormulaKeyword(std::string_view name, const FormulaCall& call, SNumber& out);

// Computes built-in function code (36 to 80) of the tokens args[0..count-1];
// false with the message in m_global_errstr.
bool CalcFunction(int code, const FormulaToken* args, int count, const FormulaCall& call,
                  SNumber& out);

// The snapped sine and cosine: exactly 0 where the angle is a multiple of pi
// (sine) or half pi off one (cosine), by the language's pi.
double SnapSin(double a);
double SnapCos(double a);

// Values and integer arithmetic shared by the evaluator's units.
SNumber DoubleNumber(double v); // imaginary part 0
SNumber ComplexNumber(double re, double im);

namespace eval_int {

// Integer arithmetic wraps around, as the machine does, without the
// undefined behaviour of signed overflow.
template <class T>
T Wrap(unsigned long long v) {
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}
template <class T>
T WrapAdd(T a, T b) {
    return Wrap<T>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}
template <class T>
T WrapSub(T a, T b) {
    return Wrap<T>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}
template <class T>
T WrapMul(T a, T b) {
    return Wrap<T>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b));
}
template <class T>
T WrapNeg(T a) {
    return Wrap<T>(0ull - static_cast<unsigned long long>(a));
}
// Quotient truncated toward zero; the most negative value by -1 wraps to itself.
template <class T>
T WrapDiv(T a, T b) {
    return b == -1 ? WrapNeg(a) : a / b;
}
// Remainder of the truncated quotient; anything by -1 leaves 0.
template <class T>
T WrapRem(T a, T b) {
    return b == -1 ? T(0) : a % b;
}
template <class T>
T ShiftLeft(T a, int count) {
    return Wrap<T>(static_cast<unsigned long long>(static_cast<std::make_unsigned_t<T>>(a))
                   << count);
}

} // namespace eval_int
