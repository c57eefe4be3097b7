/*
 * Measures the plain decimal number at the start of a text, then converts just that part in the C
 * locale.
 */
#include "platform/DecimalText.h"

#include "platform/CLocale.h"

#include <string>

namespace kx9 {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// isspace of the C locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::size_t DecimalPrefixLength(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpace(text[i]))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i, ++digits;
    }
    // A digit on either side of the point is enough: "5." and ".5" count, "." and "inf" give 0.
    if (digits == 0) return 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with j, so an exponent without digits is left out: "2e+" gives 1, "2e+3"
        // gives 4.
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

double StrtodDecimalC(std::string_view text, std::size_t* used) {
    const std::size_t len = DecimalPrefixLength(text);
    if (used) *used = len;
    if (len == 0) return 0.0;
    // The copy ends the number with a 0 and keeps strtod from reading further, as in "0x1A", where
    // only "0" is passed.
    const std::string number(text.substr(0, len));
    return StrtodC(number.c_str(), nullptr);
}

} // namespace kx9
