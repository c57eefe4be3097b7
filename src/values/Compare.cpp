/*
 * Compares doubles and moves values in and out of plain hex and escaped text. The exact double
 * text is written by double_to_hex and read back by hex_to_double; safe text is made by StrToSafe
 * and undone by StrFromSafe. hex_to_val is the shared digit reader and takes a non-hex character
 * as 0, so code that must tell the two apart tests the characters first, as StrFromSafe does.
 */
#include "values/Compare.h"

#include "platform/DecimalText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <new>

std::atomic<int> unique_id{0};

// Infinities need their own test, because CompareValues gives 1 for two equal ones.
bool CompareDouble(double a, double b) {
    const bool nan_a = std::isnan(a);
    const bool nan_b = std::isnan(b);
    if (nan_a || nan_b) return nan_a && nan_b;
    if (std::isinf(a) && std::isinf(b)) return true;
    return CompareValues(a, b) == 0;
}

// With b = 1, a = 1e-15 gives 0.0 and a = 1e-9 stays; with b = 0 nothing lies below the bound, so
// a comes back as it is.
double IsTooSmall(double a, double b) {
    return std::fabs(a) < std::fabs(b) * compare_tolerance ? 0.0 : a;
}

namespace {

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

} // namespace

double ToDouble(const AnsiString& text) {
    if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    // Hex floats and "nan" are no decimal numbers: they read as 0 here.
    return kx9::StrtodDecimalC(text, nullptr);
}

// 1.0 has the bits 0x3FF0000000000000 and is written as #000000000000F03F. Both zeros become "0",
// so the sign of -0.0 is not kept.
AnsiString double_to_hex(double v) {
    if (CompareValues(v, 0.0) == 0) return "0";
    const auto bits = std::bit_cast<std::uint64_t>(v);
    AnsiString out(17, '#');
    for (int k = 0; k < 8; ++k) {
        const unsigned byte = static_cast<unsigned>(bits >> (8 * k)) & 0xFFu;
        out[1 + 2 * k] = kUpperHex[byte >> 4];
        out[2 + 2 * k] = kUpperHex[byte & 0xFu];
    }
    return out;
}

double hex_to_double(std::string_view text) {
    if (text.empty() || text[0] != '#') return 0.0;
    std::uint64_t bits = 0;
    // At most eight bytes are read; the loop test leaves out a last digit without a partner.
    const std::size_t digits = std::min<std::size_t>(text.size() - 1, 16);
    for (std::size_t k = 0; 2 * k + 1 < digits; ++k) {
        const auto hi = static_cast<unsigned>(hex_to_val(text[1 + 2 * k]));
        const auto lo = static_cast<unsigned>(hex_to_val(text[2 + 2 * k]));
        bits |= static_cast<std::uint64_t>(hi << 4 | lo) << (8 * k);
    }
    return std::bit_cast<double>(bits);
}

double hex_to_double(const char* text) {
    return text ? hex_to_double(std::string_view(text)) : 0.0;
}

int hex_to_bin(const char* hex, unsigned char* out, int maxChars) {
    if (!hex || maxChars < 1) return 0;
    int written = 0;
    // hex[i] is tested before hex[i + 1], so nothing past the terminating zero is read. out needs
    // room for maxChars / 2 bytes.
    for (int i = 0; i + 1 < maxChars && hex[i] && hex[i + 1]; i += 2)
        out[written++] =
            static_cast<unsigned char>(hex_to_val(hex[i]) << 4 | hex_to_val(hex[i + 1]));
    return written;
}

void bin_to_hex(const unsigned char* in, char* out, int count) {
    for (int k = 0; k < count; ++k) {
        *out++ = kUpperHex[in[k] >> 4];
        *out++ = kUpperHex[in[k] & 0xF];
    }
    *out = '\0';
}

int hex_to_val(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

namespace {

// Bytes a safe text keeps as they are: ASCII letters, digits and ! ' ( ) * - . _ ~
constexpr auto kSafeKept = [] {
    // The 71 bytes marked here, with "+" and "%", make up the 73 characters of safe text.
    std::array<bool, 256> kept{};
    for (int c = 'A'; c <= 'Z'; ++c)
        kept[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        kept[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        kept[c] = true;
    for (const char c : std::string_view("!'()*-._~"))
        kept[static_cast<unsigned char>(c)] = true;
    return kept;
}();

bool IsSafeKept(unsigned char c) {
    return kSafeKept[c];
}

} // namespace

AnsiString StrToSafe(const AnsiString& text) {
    try {
        // A first pass counts the exact length, so the second can write through a bare pointer: "a
        // b%" needs 1 + 1 + 1 + 3 = 6 characters and becomes a+b%25.
        std::size_t size = 0;
        for (const char ch : text)
            size += (ch == ' ' || IsSafeKept(static_cast<unsigned char>(ch))) ? 1 : 3;
        AnsiString out(size, '\0');
        char* dst = out.data();
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == ' ') {
                *dst++ = '+';
            } else if (IsSafeKept(c)) {
                *dst++ = ch;
            } else {
                *dst++ = '%';
                *dst++ = kLowerHex[c >> 4];
                *dst++ = kLowerHex[c & 0xF];
            }
        }
        return out;
    } catch (const std::bad_alloc&) {
        return AnsiString();
    }
}

AnsiString StrFromSafe(const AnsiString& text) {
    AnsiString out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        // StrToSafe writes a real plus as %2b, so a bare one here stands for a blank.
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < n && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
            c = static_cast<char>(hex_to_val(text[i + 1]) << 4 | hex_to_val(text[i + 2]));
            i += 2;
        }
        if (c == '\0') break;
        out += c;
    }
    return out;
}

int GetUniqueID() {
    // fetch_add returns the value before the addition, hence the + 1. Relaxed order is enough, as
    // the id only has to be unique.
    return unique_id.fetch_add(1, std::memory_order_relaxed) + 1;
}
