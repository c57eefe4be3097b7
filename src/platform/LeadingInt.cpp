/*
 * Scans on a local index and stores it in pos only on success; LeadingInt ignores the result and
 * relies on value being 0 on failure.
 */
#include "platform/LeadingInt.h"

#include <climits>

namespace kx9 {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool ReadLeadingInt(std::string_view s, std::size_t& pos, int& value) {
    std::size_t i = pos;
    while (i < s.size() && IsCSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t first = i;
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Past this bound digits are still consumed but no longer added, so v cannot overflow; it
        // is then already far beyond int, and the clamp below gives INT_MAX or INT_MIN.
        if (v <= LLONG_MAX / 100) v = v * 10 + (s[i] - '0');
    }
    if (i == first) {
        value = 0;
        return false;
    }
    if (negative) v = -v;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    pos = i;
    return true;
}

int LeadingInt(std::string_view text) {
    std::size_t pos = 0;
    int value = 0;
    ReadLeadingInt(text, pos, value);
    return value;
}

} // namespace kx9
