#include "values/Formula.h"

#include "platform/CLocale.h"
#include "values/Compare.h"
#include "values/Eval.h"
#include "values/EvalFunctions.h"
#include "values/NumText.h"

#include <cstdint>

namespace {

// Truncated toward zero; out of the 32-bit range, and NaN, give the pattern 0x80000000.
std::int32_t TruncateToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

AnsiString BinaryDigits(std::uint32_t u) {
    AnsiString digits;
    for (; u != 0; u >>= 1)
        digits.insert(digits.begin(), (u & 1) ? '1' : '0');
    return digits;
}

} // namespace

bool CFormula::CalculateFormula(CDoc* doc, CVarList* vars, CCmps* cmps, bool& changed) {
    const double old_value = value;
    changed = false;
    random_function_used = false;
    if (!text.empty()) {
        double result = 0.0;
        if (!formula(text, result, doc, vars, cmps)) return false;
        double rounded = result;
        // Kept at 12 digits, so that the value survives its document text unchanged.
        if (!std::isnan(result) && !indig(sprintf3(result, 12), rounded)) return false;
        value = rounded;
        if (text[0] != '=') text.clear();
        if (random_function_used) {
            // A random value is new on every evaluation: that is no change to report.
            random_function_used = false;
            return true;
        }
    }
    changed = !CompareDouble(value, old_value);
    random_function_used = false;
    return true;
}

AnsiString CFormula::OutValue() const {
    if (IsEmpty()) return "";
    if (invalid) return "#VAL";
    if (format < fmtInt || format > fmtHex) return sprintf3(value, 12);

    std::int32_t n = TruncateToInt32(value);
    if (bits == 16)
        n &= 0xFFFF;
    else if (bits == 8)
        n &= 0xFF;
    if (n == 0) return "0";
    const auto u = static_cast<std::uint32_t>(n);
    switch (format) {
    case fmtInt:
        return kx9::FormatC("%i", static_cast<int>(n));
    case fmtBin:
        return "0b" + BinaryDigits(u);
    case fmtOct:
        return kx9::FormatC("0%o", static_cast<unsigned>(u));
    default:
        return kx9::FormatC("0x%X", static_cast<unsigned>(u));
    }
}
