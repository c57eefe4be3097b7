#pragma once
// Byte limits on UTF-8 texts that never cut a character in half.

#include <cstddef>
#include <string_view>

namespace kx9 {

// The longest prefix of s of at most max_bytes bytes that does not end inside
// a UTF-8 sequence (bytes that are no valid UTF-8 count one by one).
std::string_view Utf8Prefix(std::string_view s, std::size_t max_bytes);

} // namespace kx9
