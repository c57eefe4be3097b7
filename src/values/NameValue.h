#pragma once
// Text scanners shared by the whole core: valid names, dotted and quoted
// names, names in an expression, assignment statements, parameter item lists
// and the comma-separated name=value texts in which components keep their
// run state and initial conditions. All reentrant; positions are indices
// into the text, counted from 0. Texts given by value may be the very
// strings that receive the results.

#include "platform/Text.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A choice among fixed texts: an index into a table of C texts closed by a
// null pointer. The value of a list parameter.
struct SText {
    std::int32_t index = 0;
    const char* const* texts = nullptr;

    // The number of texts of the table.
    int Count() const;
    // The text at the index; the empty text when the index lies outside the table.
    const char* Text() const;
};

// Assignment codes of find_equal_sign.
enum : int {
    ASSIGN_NONE = 0,
    ASSIGN_OR = 17,
    ASSIGN_XOR = 18,
    ASSIGN_AND = 19,
    ASSIGN_SET = 20,
    ASSIGN_SHR = 26,
    ASSIGN_SHL = 27,
    ASSIGN_ADD = 28,
    ASSIGN_SUB = 29,
    ASSIGN_MUL = 30,
    ASSIGN_DIV = 31,
    ASSIGN_MOD = 32,
};

// The index text find_equal_sign gives for empty brackets: a whole array.
inline constexpr const char* kWholeArrayIndex = "-100";

// -1 when s is no name, 1 for a reserved name (inf, true, false, high, low,
// pi, rad in any case), 0 for any other valid name. A name is an ASCII letter
// or "_" followed by letters, digits and "_".
int is_valid_name(std::string_view s);
bool is_letter(unsigned char c);
bool is_underscore(unsigned char c);
bool is_digit(unsigned char c);

// Splits off the first part of a dotted name: R1.R gives R1 and R; a first
// part in double quotes ("my R".R) gives the text between the quotes.
void parse_name(AnsiString text, AnsiString& name, AnsiString& rest);

// The first name from index start on that is not followed by "(" (function
// names are skipped, and so are numbers with their scale letters and
// exponents); pos gets its index. Empty when there is none. Walk all names by
// calling again from pos + the length of the name found.
AnsiString find_name(const AnsiString& text, int start, int& pos);

// Splits an assignment statement at its operator and returns its code (0 for
// no assignment or a comparison, then left holds the whole text). left and
// right are trimmed; a left side a[i] gives left a and index i ("-100" for
// empty brackets).
int find_equal_sign(AnsiString text, AnsiString& left, AnsiString& right, AnsiString& index);

// The first index from from to to whose character is no blank (tabs are not
// blanks); from when from > to, to + 1 when all are blanks. An index outside
// the text holds no blank.
int skip_spaces(const AnsiString& text, int from, int to);

// Replaces every carriage return, line feed and tab by a blank.
void remove_cr_lf_tab(AnsiString& text);

// Fields of a name=value text: separated by commas outside round brackets
// and braces, or by tabs outside braces; braces do not nest.
int get_csv_count(const AnsiString& text);
// Field n (from 0), untrimmed; the last field for an n beyond it, the first
// for a negative n.
AnsiString get_csv(const AnsiString& text, int n);

// name and value of a name=value field, trimmed; both empty without "=".
void parse_name_value(AnsiString field, AnsiString& name, AnsiString& value);

// The value of the first field whose name equals name exactly; empty when none.
AnsiString get_csv_string(const AnsiString& text, const AnsiString& name);
// Typed readers: the default when the value is empty (or, for int and double,
// no number; get_csv_double then leaves the message in m_global_errstr).
bool get_csv_bool(const AnsiString& text, const AnsiString& name, bool def);
int get_csv_int(const AnsiString& text, const AnsiString& name, int def);
double get_csv_double(const AnsiString& text, const AnsiString& name, double def);
// A value starting with "#" as an exact double text, any other value 0.0.
double get_csv_hex(const AnsiString& text, const AnsiString& name, double def);
// The value without its braces.
AnsiString get_csv_list(const AnsiString& text, const AnsiString& name, const AnsiString& def);

// Writers append one field: "," when text is not empty, then name and "="
// when name is not empty, then the value.
void add_csv(AnsiString& text, const AnsiString& item);
void add_csv_string(AnsiString& text, const AnsiString& name, const AnsiString& value);
void add_csv_int(AnsiString& text, const AnsiString& name, int v);
// 12 significant digits.
void add_csv_double(AnsiString& text, const AnsiString& name, double v);
// The exact double text.
void add_csv_hex(AnsiString& text, const AnsiString& name, double v);
// The value in braces, so that it may hold commas and tabs.
void add_csv_list(AnsiString& text, const AnsiString& name, const AnsiString& value);
// "On" or "Off".
void add_csv_offon(AnsiString& text, const AnsiString& name, int v);
// "1" or "0".
void add_csv_bool(AnsiString& text, const AnsiString& name, bool v);
// The text of the choice at its index (empty for an index outside its table).
void add_csv_text(AnsiString& text, const AnsiString& name, const SText* t);

// Splits a parameter text into items at commas and tabs outside round
// brackets and at every single "=" ("==", "<=", ">=", "!=" stay); blanks and
// commas between items are skipped, an item keeps its trailing blanks, and
// double-quoted items are taken as they are.
void parse_params(const AnsiString& text, std::vector<AnsiString>& list);

// The command word of a text: the trimmed text up to its first blank, "="
// or ","; with noQuotes false a leading double-quoted text instead.
AnsiString extract_cmd(const AnsiString& text, bool noQuotes);

// The line of a text that holds index pos, each line counted with its length
// plus 2 for a carriage return and line feed; line gets its number from 1.
// Empty and line 0 when pos is negative or past the last line.
AnsiString get_line_number(const AnsiString& text, int pos, int& line);
