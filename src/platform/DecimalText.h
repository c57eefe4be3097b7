#pragma once
// Decimal number texts only: the C library's strtod also reads hex floats,
// "nan" and "infinity", which no number text of ours may spell.

#include <cstddef>
#include <string_view>

namespace kx9 {

// The length of the leading decimal number of text as strtod reads it:
// white space, a sign, digits with an optional point and an optional
// exponent. 0 when no digit stands there (hex floats read as the "0" only).
std::size_t DecimalPrefixLength(std::string_view text);

// That leading decimal number read in the C locale, 0 when there is none;
// *used, when given, gets its length.
double StrtodDecimalC(std::string_view text, std::size_t* used);

} // namespace kx9
