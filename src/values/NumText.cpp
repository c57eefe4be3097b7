#include "values/NumText.h"

#include "platform/CLocale.h"
#include "platform/DecimalText.h"
#include "values/ErrStr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::size_t kMaxNumberText = 128;

// isspace of the C locale, whatever locale the thread runs in.
bool IsSpaceC(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The power of ten of a scale letter; false for any other character.
bool ScalePower(char c, int& power) {
    switch (c) {
    case 'T':
        power = 12;
        return true;
    case 'G':
        power = 9;
        return true;
    case 'M':
        power = 6;
        return true;
    case 'k':
    case 'K':
        power = 3;
        return true;
    case 'm':
        power = -3;
        return true;
    case 'u':
        power = -6;
        return true;
    case 'n':
        power = -9;
        return true;
    case 'p':
        power = -12;
        return true;
    case 'f':
        power = -15;
        return true;
    default:
        return false;
    }
}

bool Fail(const AnsiString& message) {
    m_global_errstr = "Syntax error: " + message;
    return false;
}

bool InvalidCharacter(char c) {
    return Fail("'" + AnsiString(1, c) + "' is invalid character");
}

bool TooBig(const AnsiString& body) {
    return Fail("'" + body + "' is too big for 64 bit integer");
}

// The whole buffer as a decimal floating-point text in the C locale; hex
// floats, "INF" and "NAN" are none, so 0x1.8 stops at the x.
bool ReadDouble(const AnsiString& buf, bool imaginary, SNumber& result) {
    std::size_t used = 0;
    const double v = kx9::StrtodDecimalC(buf, &used);
    if (used != buf.size()) return InvalidCharacter(buf[used]);
    if (imaginary)
        SetComplexNumber(&result, 0.0, v);
    else
        SetDoubleNumber(&result, v);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Hex, binary or octal digits of body from index first on; false with the
// message when the body is not such a number.
bool ReadRadix(const AnsiString& body, const AnsiString& text, unsigned long long& v) {
    const char kind = body[1];
    v = 0;
    if (kind == 'x' || kind == 'X') {
        if (body.size() > 18) return TooBig(body);
        for (std::size_t k = 2; k < body.size(); ++k) {
            const int digit = HexDigit(body[k]);
            if (digit < 0) return Fail("'" + AnsiString(1, body[k]) + "' is not a valid hex value");
            v = (v << 4) | static_cast<unsigned>(digit);
        }
        return true;
    }
    if (kind == 'b' || kind == 'B') {
        if (body.size() > 66) return TooBig(body);
        for (std::size_t k = 2; k < body.size(); ++k) {
            if (body[k] != '0' && body[k] != '1')
                return Fail("'" + text + "' is not a valid binary value");
            v = (v << 1) | static_cast<unsigned>(body[k] - '0');
        }
        return true;
    }
    if (body.size() > 23) return TooBig(body);
    for (std::size_t k = 1; k < body.size(); ++k) {
        if (body[k] < '0' || body[k] > '7')
            return Fail("'" + AnsiString(1, body[k]) + "' is not a valid octal value");
        if (v >> 61) return TooBig(body);
        v = (v << 3) | static_cast<unsigned>(body[k] - '0');
    }
    return true;
}

bool IsRadixPrefix(const AnsiString& body, bool octal_too) {
    if (body.size() < 2 || body[0] != '0') return false;
    const char c = body[1];
    if (c == 'x' || c == 'X' || c == 'b' || c == 'B') return true;
    return octal_too && c >= '0' && c <= '9';
}

// The integer reading: the body after the sign, in decimal or (with radix) a
// radix form; the sign is applied to the magnitude or bit pattern last.
bool ReadInteger(const AnsiString& buf, const AnsiString& text, bool radix, bool int64_suffix,
                 SNumber& result) {
    const bool signed_text = !buf.empty() && (buf[0] == '-' || buf[0] == '+');
    const bool negative = signed_text && buf[0] == '-';
    const AnsiString body = buf.substr(signed_text ? 1 : 0);
    unsigned long long v = 0;
    if (radix && IsRadixPrefix(body, true)) {
        if (!ReadRadix(body, text, v)) return false;
    } else {
        constexpr unsigned long long kMax = std::numeric_limits<long long>::max();
        for (const char c : body) {
            if (c < '0' || c > '9') return InvalidCharacter(c);
            const unsigned digit = static_cast<unsigned>(c - '0');
            if (v > (kMax - digit) / 10) return TooBig(body);
            v = v * 10 + digit;
        }
    }
    const long long pattern = static_cast<long long>(v);
    const bool fits_int = pattern >= INT_MIN && pattern <= INT_MAX;
    const unsigned long long signed_v = negative ? 0ULL - v : v;
    if (!int64_suffix && fits_int)
        SetIntNumber(&result, static_cast<int>(static_cast<std::uint32_t>(signed_v)));
    else
        SetInt64Number(&result, static_cast<long long>(signed_v));
    return true;
}

bool ReadNumber(const AnsiString& text, bool radix, SNumber& result) {
    AnsiString buf;
    buf.reserve(text.size());
    for (const char c : text) {
        if (!IsSpaceC(c)) buf += c;
    }
    const bool signed_text = !buf.empty() && (buf[0] == '-' || buf[0] == '+');
    const bool negative = signed_text && buf[0] == '-';
    const AnsiString body = buf.substr(signed_text ? 1 : 0);

    if (radix && IsRadixPrefix(body, false)) return ReadInteger(buf, text, radix, false, result);

    // Only a lower-case i starts an infinity; the rest may be of any case.
    if (!body.empty() && body[0] == 'i' && kx9::SameText(body, "inf")) {
        const double inf = std::numeric_limits<double>::infinity();
        SetDoubleNumber(&result, negative ? -inf : inf);
        return true;
    }

    bool int64_suffix = false;
    bool imaginary = false;
    if (buf.size() >= 4 && buf.compare(buf.size() - 3, 3, "i64") == 0) {
        buf.resize(buf.size() - 3);
        int64_suffix = true;
    } else if (!buf.empty() && buf.back() == 'j') {
        buf.pop_back();
        imaginary = true;
    }

    bool point = false;
    for (std::size_t k = 0; k < buf.size(); ++k) {
        const char c = buf[k];
        if (c == '.') {
            point = true;
            continue;
        }
        if (c == 'e' || c == 'E') return ReadDouble(buf, imaginary, result);
        int power = 0;
        if (ScalePower(c, power)) {
            if (text.size() == 1) return Fail("'" + text + "' is invalid number");
            // After a decimal point the letter ends the number (5.0MHz);
            // otherwise it stands for the point (4k7).
            if (point)
                buf.resize(k);
            else
                buf[k] = '.';
            buf += kx9::FormatC("e%d", power);
            return ReadDouble(buf, imaginary, result);
        }
    }
    if (point || imaginary) return ReadDouble(buf, imaginary, result);
    return ReadInteger(buf, text, radix, int64_suffix, result);
}

} // namespace

bool indig_number(const AnsiString& text, SNumber* out, bool radix) {
    if (text.size() >= kMaxNumberText) {
        m_global_errstr = "Syntax error: number string is too long";
        return false;
    }
    SNumber result;
    SetIntNumber(&result, 0);
    if (out) *out = result;
    if (!ReadNumber(text, radix, result)) return false;
    if (out) *out = result;
    return true;
}

bool indig(const AnsiString& text, double& out) {
    SNumber n;
    if (!indig_number(text, &n, false)) return false;
    ConvertNumber(&n, NUM_DOUBLE);
    out = n.d;
    return true;
}

AnsiString sprintf3(double value, int digits) {
    if (std::isnan(value)) return AnsiString();
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0) return kx9::FormatC("%-.*lg", digits, value);
    // The value is rounded to its digits first and the exponent taken from the rounded value:
    // scaling first and rounding after could leave the mantissa at 1000 or, scaled once more,
    // below 1, and the text would not print the same once read back.
    digits = std::max(digits, 1);
    const AnsiString rounded = kx9::FormatC("%.*e", digits - 1, std::fabs(value));
    const std::size_t mark = rounded.find('e');
    if (mark == AnsiString::npos) return rounded;
    const int power = int(std::strtol(rounded.c_str() + mark + 1, nullptr, 10));
    AnsiString figures = rounded.substr(0, 1);
    if (mark > 2) figures += rounded.substr(2, mark - 2);
    const int e = power >= 0 ? power / 3 * 3 : -((2 - power) / 3) * 3;
    const std::size_t whole = std::size_t(power - e + 1);
    if (figures.size() < whole) figures.append(whole - figures.size(), '0');
    std::size_t last = figures.size();
    while (last > whole && figures[last - 1] == '0')
        --last;
    AnsiString s = value < 0 ? "-" : "";
    s += figures.substr(0, whole);
    if (last > whole) s += "." + figures.substr(whole, last - whole);
    if (e != 0) s += kx9::FormatC("e%-+d", e);
    return s;
}

char* remove_spaces(char* s) {
    if (!s) return s;
    char* to = s;
    for (const char* from = s; *from; ++from) {
        if (!IsSpaceC(*from)) *to++ = *from;
    }
    *to = '\0';
    return s;
}
