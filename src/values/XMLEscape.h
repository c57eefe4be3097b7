#pragma once
// The entities of XML text, which the help's HTML pages use too.

#include "platform/Text.h"

#include <string_view>

// Appends the text with the four characters that XML (and HTML) text must not hold as such
// ("<", ">", "&" and the double quote) written as their entities.
void AppendEscaped(AnsiString& out, std::string_view value);
