#pragma once
// The comma lists of the text-list editor, without a widget: a list parameter's value into one
// line per item, and the lines back into a value. Fields are those of get_csv: commas separate
// them outside round brackets and braces, tabs outside braces.

#include "platform/Text.h"

#include <vector>

// The fields of text, each as get_csv gives it (blanks kept); none for a blank text.
std::vector<AnsiString> CommaListItems(const AnsiString& text);

// The fields of text as the editor's lines: each on one line, a line feed in it written \n, a
// carriage return \r, and a backslash that would read as the start of one of those (before n, r,
// a backslash or a break) doubled, so that JoinCommaList gives the field back unchanged.
std::vector<AnsiString> CommaListLines(const AnsiString& text);

// The non-empty lines, trimmed of blanks and their escapes read, joined so that CommaListItems
// gives them back: by commas, or by a tab after a field whose round brackets leave a comma no
// separator. Lines that no separator keeps apart (one that opens a brace it does not close) are
// joined by commas.
AnsiString JoinCommaList(const std::vector<AnsiString>& lines);
