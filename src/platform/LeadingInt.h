#pragma once
// The leading decimal integer of a text as C atol reads it, saturated to the
// int range instead of overflowing.

#include <cstddef>
#include <string_view>

namespace kx9 {

// Leading white space, an optional sign, the digits up to the first other
// character. Advances pos past what it read; false when there are no digits
// (value 0 then, pos unchanged).
bool ReadLeadingInt(std::string_view text, std::size_t& pos, int& value);

// The leading integer of text; 0 when there is none.
int LeadingInt(std::string_view text);

} // namespace kx9
