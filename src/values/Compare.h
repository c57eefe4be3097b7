#pragma once
// Small value helpers every part relies on: the tolerant comparison of
// computed doubles, the finiteness test, the exact text of a double (a state
// survives a document round trip bit for bit), plain hex conversions, the
// safe text that XML attributes are stored through, and the id counter of
// traces and sheets. All free functions, reentrant, callable from any thread.

#include "platform/Text.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string_view>

// Relative tolerance of every comparison of computed doubles.
inline constexpr double compare_tolerance = 1e-12;

// The process-wide id counter; starts at 0 and is never saved.
extern std::atomic<int> unique_id;

// 0 when a and b agree within tol times the smaller magnitude, else -1 when
// b > a and 1 otherwise (a NaN on either side, or two equal infinities, give 1;
// infinities of opposite signs are ordered).
inline int CompareValuesRes(double a, double b, double tol) {
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    const double m = (fa < fb ? fa : fb) * tol;
    const double d = std::fabs(a - b);
    // Infinities of opposite signs differ by an infinity that their infinite
    // m would cover: they are not equal.
    if (m >= d && d <= std::numeric_limits<double>::max()) return 0;
    return b > a ? -1 : 1;
}

inline int CompareValues(double a, double b) {
    return CompareValuesRes(a, b, compare_tolerance);
}

// Equality that also accepts two NaNs and two infinities of any signs.
bool CompareDouble(double a, double b);

// 0.0 when a is rounding noise against b, else a unchanged.
double IsTooSmall(double a, double b);

// True when x is finite.
inline bool isgood(double x) {
    return std::isfinite(x);
}

// Number text to double: "" gives NaN, exactly "inf" and "-inf" the
// infinities, anything else the longest leading decimal number (0 if none).
double ToDouble(const AnsiString& text);

// Exact double text: "0" for either zero, else "#" and the 16 upper-case hex
// digits of the eight bytes of the value, least significant byte first.
AnsiString double_to_hex(double v);

// Reads an exact double text; a text without the leading "#" reads as 0.0,
// missing digits leave their bytes 0, non-hex characters count as 0.
double hex_to_double(std::string_view text);
double hex_to_double(const char* text);

// Pairs of hex digits to bytes, reading at most maxChars characters and
// stopping at the terminating zero; returns the count of bytes written.
int hex_to_bin(const char* hex, unsigned char* out, int maxChars);

// count bytes to 2 * count upper-case hex digits and a terminating zero
// (out holds 2 * count + 1 characters).
void bin_to_hex(const unsigned char* in, char* out, int count);

// Value of one hex digit of either case; any other character gives 0.
int hex_to_val(unsigned char c);

// Escapes a text into the 73 safe characters: blank as "+", letters, digits
// and ! ' ( ) * - . _ ~ kept, every other byte as "%" and two lower-case hex
// digits. The empty text when the result cannot be allocated.
AnsiString StrToSafe(const AnsiString& text);

// The text back from its safe text; ends at the first decoded zero byte.
// A "%" not followed by two hex digits is kept as it is.
AnsiString StrFromSafe(const AnsiString& text);

// The next id: 1, 2, 3 ... in call order, never the same twice.
int GetUniqueID();
