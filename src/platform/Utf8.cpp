#include "platform/Utf8.h"

namespace kx9 {

std::string_view Utf8Prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    // The byte at the cut: when it continues a sequence, go back to the lead
    // byte and cut before it if the sequence would not fit whole.
    std::size_t cut = max_bytes;
    std::size_t back = 0;
    while (back < 3 && cut > back && (static_cast<unsigned char>(s[cut - back]) & 0xC0) == 0x80)
        ++back;
    if (back == 0) return s.substr(0, cut);
    const std::size_t lead = cut - back;
    const unsigned char b = static_cast<unsigned char>(s[lead]);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A lead byte whose sequence reaches past the cut is dropped with it.
    if (length > 1 && lead + length > cut) return s.substr(0, lead);
    return s.substr(0, cut);
}

} // namespace kx9
