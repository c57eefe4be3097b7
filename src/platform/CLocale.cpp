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
// fit in 128 bits (the caller then takes the general way).
bool ScaledRound(std::uint64_t m, int e, int k, std::uint64_t* q) {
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

// The "%.*g" text of a finite, non-zero v at precision 1 to 17 with integer arithmetic;
// 0 where the exact value needs more than 128 bits (the caller then asks to_chars).
std::size_t FormatGeneralExact(char* out, double v, int precision) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0) return 0; // subnormal: far outside the exact range
    m |= std::uint64_t(1) << 52;
    const int e = biased - 1075;
    // The decimal exponent of |v| or one below it, never above: 2^(e + 52) <= |v|.
    int x = int(std::floor((e + 52) * 0.30102999566398120));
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
    // The digits of q (exactly precision of them), two at a time.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                     "25262728293031323334353637383940414243444546474849"
                                     "50515253545556575859606162636465666768697071727374"
                                     "75767778798081828384858687888990919293949596979899";
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    char* d = end;
    const auto pairs = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; i++) {
            d -= 2;
            std::memcpy(d, kPairs + 2 * (v % 100), 2);
            v /= 100;
        }
        return v;
    };
    std::uint32_t top = std::uint32_t(q);
    if (q >= 100000000) {
        pairs(std::uint32_t(q % 100000000), 4);
        top = std::uint32_t(q / 100000000);
    }
    while (top >= 100)
        top = pairs(top, 1);
    if (top >= 10) {
        d -= 2;
        std::memcpy(d, kPairs + 2 * top, 2);
    } else {
        *--d = char('0' + top);
    }
    const char* const digits = d;
    int count = int(end - d);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    char* p = out;
    if (negative) *p++ = '-';
    if (x < -4 || x >= precision) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            for (int i = 1; i < count; i++)
                *p++ = digits[i];
        }
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        const int ax = x < 0 ? -x : x;
        if (ax >= 100) *p++ = char('0' + ax / 100);
        *p++ = char('0' + ax / 10 % 10);
        *p++ = char('0' + ax % 10);
    } else if (x >= 0) {
        for (int i = 0; i <= x; i++)
            *p++ = i < count ? digits[i] : '0';
        if (count > x + 1) {
            *p++ = '.';
            for (int i = x + 1; i < count; i++)
                *p++ = digits[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -x - 1; i++)
            *p++ = '0';
        for (int i = 0; i < count; i++)
            *p++ = digits[i];
    }
    return std::size_t(p - out);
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
