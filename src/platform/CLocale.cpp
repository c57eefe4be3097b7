#include "platform/CLocale.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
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

std::size_t FormatGeneralC(char* out, double v, int precision) {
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
