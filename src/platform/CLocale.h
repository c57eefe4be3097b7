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

// strtod in the C locale.
double StrtodC(const char* text, char** end);

// sscanf in the C locale.
int SscanfC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));

} // namespace kx9
