#pragma once
// Number texts in the C locale whatever the user's locale: "1.5" is always one
// and a half, in every thread, also after a GUI library changed the locale.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace kx9 {

// snprintf in the C locale.
int SnprintfC(char* buf, std::size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int VsnprintfC(char* buf, std::size_t size, const char* fmt, va_list args);

// printf-formatted text in the C locale, of any length.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The text "%.*g" gives for v at precision 1 to 17 in the C locale, written at out without
// a terminating 0; returns its length. out needs room for kGeneralTextMax characters. Much
// faster than printf, for tables of many numbers.
inline constexpr std::size_t kGeneralTextMax = 32;
std::size_t FormatGeneralC(char* out, double v, int precision);

// strtod in the C locale.
double StrtodC(const char* text, char** end);

// sscanf in the C locale.
int SscanfC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));

} // namespace kx9
