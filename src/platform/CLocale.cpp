#include "platform/CLocale.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kx9 {
namespace {

locale_t CLocaleHandle() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Switches the calling thread to the C locale for the guard's lifetime.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(CLocaleHandle())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace

int VsnprintfC(char* buf, std::size_t size, const char* fmt, va_list args) {
    CLocaleScope scope;
    return std::vsnprintf(buf, size, fmt, args);
}

int SnprintfC(char* buf, std::size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = VsnprintfC(buf, size, fmt, args);
    va_end(args);
    return n;
}

std::string FormatC(const char* fmt, ...) {
    char small[128];
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = VsnprintfC(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n) + 1);
        VsnprintfC(out.data(), out.size(), fmt, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

namespace {

#if defined(__SIZEOF_INT128__)
using U128 = unsigned __int128;

constexpr std::uint64_t kPow10[18] = {1u,
                                      10u,
                                      100u,
                                      1000u,
                                      10000u,
                                      100000u,
                                      1000000u,
                                      10000000u,
                                      100000000u,
                                      1000000000u,
                                      10000000000u,
                                      100000000000u,
                                      1000000000000u,
                                      10000000000000u,
                                      100000000000000u,
                                      1000000000000000u,
                                      10000000000000000u,
                                      100000000000000000u};

constexpr std::uint64_t Pow5(int k) {
    std::uint64_t p = 1;
    for (int i = 0; i < k; i++)
        p *= 5;
    return p;
}

// 5^27 is the largest power of 5 in 64 bits.
constexpr int kMaxPow5 = 27;

int BitLength(U128 v) {
    const std::uint64_t hi = std::uint64_t(v >> 64);
    if (hi) return 128 - __builtin_clzll(hi);
    const std::uint64_t lo = std::uint64_t(v);
    return lo ? 64 - __builtin_clzll(lo) : 0;
}

// |v| x 10^k for the finite, non-zero v = m x 2^e, rounded to the nearest integer, ties to
// even, as printf rounds the exact binary value; false where the exact product does not
// fit in 128 bits (the caller then takes the general way). Inline: its call and return
// cost as much as a third of it.
__attribute__((always_inline)) inline bool ScaledRound(std::uint64_t m, int e, int k,
                                                      std::uint64_t* q) {
    static constexpr auto pow5 = [] {
        std::array<std::uint64_t, kMaxPow5 + 1> t{};
        for (int i = 0; i <= kMaxPow5; i++)
            t[std::size_t(i)] = Pow5(i);
        return t;
    }();
    U128 whole = 0;
    bool up = false;
    if (k >= 0) {
        // m 5^k 2^(e + k)
        if (k > kMaxPow5) return false;
        const U128 n = U128(m) * pow5[std::size_t(k)];
        const int s = e + k;
        if (s >= 0) {
            if (BitLength(n) + s > 127) return false;
            whole = n << s;
        } else {
            const int sh = -s;
            if (sh >= 128) return false;
            whole = n >> sh;
            const U128 rest = n & ((U128(1) << sh) - 1);
            const U128 half = U128(1) << (sh - 1);
            up = rest > half || (rest == half && (whole & 1));
        }
    } else {
        // m 2^(e + k) / 5^-k, with e + k >= 0
        if (-k > kMaxPow5) return false;
        const int s = e + k;
        if (s < 0 || s > 127 - 53) return false;
        const U128 n = U128(m) << s;
        const std::uint64_t d = pow5[std::size_t(-k)];
        whole = n / d;
        const U128 rest = n % d;
        up = 2 * rest > d || (2 * rest == d && (whole & 1));
    }
    if (whole >= U128(kPow10[17]) * 10) return false;
    *q = std::uint64_t(whole) + (up ? 1 : 0);
    return true;
}

// The eight decimal digits of v < 10^8 as characters, the first in the lowest byte: the two
// halves of four digits, their pairs and their digits each split in the lanes of one register
// (each quotient a product and a shift, exact below the lanes' bounds).
inline std::uint64_t EightDigits(std::uint32_t v) {
    const std::uint64_t fours = (v / 10000) | (std::uint64_t(v % 10000) << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007f0000007fu;
    const std::uint64_t pairs = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fu;
    const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
    return digits + 0x3030303030303030u;
}

// The "%.*g" text of a finite, non-zero v at precision 1 to 17 with integer arithmetic;
// 0 where the exact value needs more than 128 bits (the caller then asks to_chars). The text
// is made with copies of fixed lengths in a buffer of its own, and the room out has taken
// whole.
std::size_t FormatGeneralExact(char* out, double v, int precision) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0) return 0; // subnormal: far outside the exact range
    m |= std::uint64_t(1) << 52;
    const int e = biased - 1075;
    // The decimal exponent of |v| or one below it, never above: 2^(e + 52) <= |v|. The
    // product is floor((e + 52) log10 2) for every exponent of a normal double.
    int x = ((e + 52) * 78913) >> 18;
    const std::uint64_t low = kPow10[std::size_t(precision - 1)];
    const std::uint64_t high = kPow10[std::size_t(precision)];
    std::uint64_t q = 0;
    if (!ScaledRound(m, e, precision - 1 - x, &q)) return 0;
    if (q > high) {
        // One too low: the exponent is the next.
        ++x;
        if (!ScaledRound(m, e, precision - 1 - x, &q)) return 0;
    }
    if (q == high) {
        // Rounded up to a power of ten: one digit 1 of the next exponent (whether the
        // rounding carried or the exponent was one too low).
        q = low;
        ++x;
    }
    if (q < low || q >= high) return 0;
    // The 17 digits of q with leading zeros, then room that the fixed copies may read.
    char buffer[48];
    const std::uint64_t upper = q / 100000000;
    buffer[0] = char('0' + upper / 100000000);
    const std::uint64_t middle = EightDigits(std::uint32_t(upper % 100000000));
    const std::uint64_t lower = EightDigits(std::uint32_t(q % 100000000));
    std::memcpy(buffer + 1, &middle, 8);
    std::memcpy(buffer + 9, &lower, 8);
    std::memset(buffer + 17, '0', 16);
    // q has exactly precision digits.
    const char* const digits = buffer + 17 - precision;
    int count = precision;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    char text[64];
    char* p = text;
    *p = '-';
    p += negative;
    if (x < -4 || x >= precision) {
        p[0] = digits[0];
        p[1] = '.';
        std::memcpy(p + 2, digits + 1, 16);
        p += count > 1 ? count + 1 : 1;
        p[0] = 'e';
        p[1] = x < 0 ? '-' : '+';
        const int ax = x < 0 ? -x : x;
        p += 2;
        if (ax >= 100) *p++ = char('0' + ax / 100);
        p[0] = char('0' + ax / 10 % 10);
        p[1] = char('0' + ax % 10);
        p += 2;
    } else if (x >= 0) {
        // The digits up to the point, then those after it one place on; the zeros
        // beyond count fill an integer up to its point.
        std::memcpy(p, digits, 17);
        if (count > x + 1) {
            std::memcpy(p + x + 2, digits + x + 1, 16);
            p[x + 1] = '.';
            p += count + 1;
        } else {
            p += x + 1;
        }
    } else {
        std::memcpy(p, "0.000000", 8);
        std::memcpy(p + 1 - x, digits, 17);
        p += 1 - x + count;
    }
    std::memcpy(out, text, kGeneralTextMax);
    return std::size_t(p - text);
}
#endif

} // namespace

std::size_t FormatGeneralC(char* out, double v, int precision) {
#if defined(__SIZEOF_INT128__)
    // Most numbers of a table: exact integer arithmetic, several times faster than to_chars.
    if (precision >= 1 && precision <= 17 && std::isfinite(v) && v != 0) {
        const std::size_t n = FormatGeneralExact(out, v, precision);
        if (n > 0) return n;
    }
#endif
    // to_chars is defined as printf in the C locale and never reads the locale.
    const std::to_chars_result r =
        std::to_chars(out, out + kGeneralTextMax, v, std::chars_format::general, precision);
    return r.ec == std::errc() ? std::size_t(r.ptr - out) : 0;
}

double StrtodC(const char* text, char** end) {
    return strtod_l(text, end, CLocaleHandle());
}

int SscanfC(const char* text, const char* fmt, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, fmt);
    const int n = std::vsscanf(text, fmt, args);
    va_end(args);
    return n;
}

} // namespace kx9
