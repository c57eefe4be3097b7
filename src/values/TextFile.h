#pragma once
// Text files into string lists, the list and comma texts of string lists,
// file-name parts and the DLL blocks' error text.

#include "platform/StringList.h"
#include "platform/Text.h"

#include <cstddef>

// Appends the lines of a text file to list (LF or CR LF line ends, lines of any
// length). False with "No file name" or "Cannot open file" (also for a folder) in
// m_global_errstr, or with the file's name and the reason: "<name> is not a regular file" (a
// FIFO or a device: refused without waiting on it), "<name> is too big (more than 64 MB)", "No
// enough memory to read <name>"; the list is then unchanged. A read error ends the file early and
// still gives true.
bool LoadFromFile(TStringList* list, const char* fileName);
bool LoadFromFile(TStringList* list, const AnsiString& fileName);
// The largest file that LoadFromFile reads: a table or a program far longer than any typed.
inline constexpr std::size_t kMaxListFileBytes = std::size_t(64) << 20;
// The largest file that LoadTextFromFile reads: far more than any document.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t(256) << 20;
// The same file as the Text() of such a list, each line with CR LF after it, without the list.
// The same refusals and messages, with the bound kMaxTextFileBytes.
bool LoadTextFromFile(AnsiString& text, const AnsiString& fileName);

void SetStringListText(TStringList* list, const AnsiString& text);
AnsiString GetStringListText(const TStringList* list);
void SetStringListCommaText(TStringList* list, const AnsiString& text);
AnsiString GetStringListCommaText(const TStringList* list);

// The name up to and including its last "\", "/" or ":"; empty when none.
AnsiString extract_file_path(const AnsiString& name);
// The name from its last dot after the last separator; empty when none.
AnsiString extract_file_ext(const AnsiString& name);
// The name with ext appended (with a dot unless ext has one); a trailing dot
// of the name is dropped first. An extension the name has is kept.
AnsiString change_file_ext(const AnsiString& name, const AnsiString& ext);

// The DLL blocks' error text: "OK" at start, at most 2047 bytes.
void dll_clear_error();
void dll_set_error(const char* text);
void dll_add_error(const char* text);
AnsiString dll_get_error();
