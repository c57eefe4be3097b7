#pragma once
// 8-bit text of the core and the few run-time text behaviours it relies on.

#include <string>
#include <string_view>

// The core's text: 8-bit bytes (UTF-8 on this platform), indexed from 0.
using AnsiString = std::string;

namespace kx9 {

char ToUpperAscii(char c);
char ToLowerAscii(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Case-insensitive comparison of 8-bit texts: ASCII letters fold, every other
// byte compares by its unsigned value. Negative, 0 or positive like strcmp.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Blanks and control characters (bytes up to ' ') removed at both ends.
std::string Trim(std::string_view s);
// The same part of s, without a copy.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Integer text to int, or def when the text is not one: optional blanks in
// front, an optional sign, decimal digits or a hex number written "$1F",
// "0x1F" or "0X1F"; nothing may follow; values outside the 32-bit range
// give def (hex texts up to FFFFFFFF wrap to negative values).
int ToIntDef(std::string_view text, int def);

} // namespace kx9
