/*
 * Changes case, compares, trims and parses 8-bit text without consulting the locale. Only ASCII
 * letters have case, so the bytes of multi-byte UTF-8 characters pass through unchanged. SameText
 * rests on CompareText, and Trim on TrimView. ToIntDef takes the whole text as one number and
 * answers the caller's default for anything malformed or out of range.
 */
#include "platform/Text.h"

#include <cstdint>

namespace kx9 {

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ToUpperAscii(c);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ToLowerAscii(c);
    return r;
}

int CompareText(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Folding to lower case decides where the characters between Z and a fall: _ (95) sorts
        // before a (97), and so before A too. The unsigned cast puts bytes from 128 up after
        // ASCII.
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One text is now a prefix of the other, and the shorter sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// As a signed char, a UTF-8 byte from 128 up would be negative and count as a blank.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string_view TrimView(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    // The end stops at i, so an all-blank text gives an empty view. The view points into the bytes
    // of s and must not outlive them.
    size_t n = s.size();
    while (n > i && IsBlank(s[n - 1])) --n;
    return s.substr(i, n - i);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

int ToIntDef(std::string_view text, int def) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A lone sign, $ or 0x has no digits and gives def.
    if (i >= text.size()) return def;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return def;
        v = v * (hex ? 16 : 10) + std::uint64_t(d);
        // Checked after each digit, so v fits 32 bits before the next step and v * 16 + 15 cannot
        // overflow 64.
        if (v > 0xFFFFFFFFull) return def;
    }
    if (hex) {
        // Hex texts name the 32-bit pattern.
        const auto bits = static_cast<std::uint32_t>(v);
        const auto value = static_cast<std::int32_t>(bits);
        // The negation is unsigned, where wrapping is defined: $FFFFFFFF is -1 and -$FFFFFFFF is
        // 1.
        return negative ? static_cast<int>(0u - bits) : value;
    }
    if (negative) {
        // Negative numbers reach one further than positive ones, so -2147483648 is accepted. It is
        // negated in 64 bits because 2147483648 does not fit an int.
        if (v > 2147483648ull) return def;
        return static_cast<int>(-static_cast<std::int64_t>(v));
    }
    if (v > 2147483647ull) return def;
    return static_cast<int>(v);
}

} // namespace kx9
