/*
 * Takes short texts apart into names, fields, items and statements, and builds name=value texts
 * field by field. The get_csv readers draw their fields from a FieldScanner, which hands out views
 * into the text, so that text must stay alive and unchanged during the scan. The typed readers
 * fetch their value through get_csv_string and then convert it, while the add_csv writers share
 * AppendField, which sets the same commas and equal signs the scanner looks for. find_name,
 * find_equal_sign and parse_params scan on their own, with different rules for quotes, brackets
 * and blanks.
 */
#include "values/NameValue.h"

#include "platform/CLocale.h"
#include "values/Compare.h"
#include "values/NumText.h"

#include <cstring>

namespace {

bool IsNameStart(unsigned char c) {
    return is_letter(c) || is_underscore(c);
}
bool IsNameChar(unsigned char c) {
    return is_letter(c) || is_digit(c) || is_underscore(c);
}

// Scans a name=value text field by field: commas end a field outside round
// brackets and braces, tabs outside braces. The bracket depth runs on across
// fields, and a "{" without its "}" hides the rest of the text.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view text) : text_(text) {}

    // The next field, possibly empty; false after the last one.
    bool Next(std::string_view& field) {
        // In "a={x,y},b=(1,2),c=3" the fields are "a={x,y}", "b=(1,2)" and "c=3": the comma in
        // braces is jumped over, the one in brackets is met at depth 1.
        if (done_) return false;
        const std::size_t start = pos_;
        const std::size_t n = text_.size();
        for (std::size_t i = pos_; i < n; ++i) {
            const char c = text_[i];
            if (c == '(') {
                ++depth_;
            } else if (c == ')') {
                --depth_;
            } else if (c == '{') {
                // Jumping straight to the closing brace keeps brackets inside braces out of
                // depth_, so a list value may hold any of them.
                const std::size_t close = text_.find('}', i + 1);
                if (close == std::string_view::npos) break;
                i = close;
            } else if ((c == ',' && depth_ == 0) || c == '\t') {
                field = text_.substr(start, i - start);
                pos_ = i + 1;
                return true;
            }
        }
        // The last field has no separator behind it and may be empty: "a," gives "a" and then "".
        // An empty text likewise gives one empty field before done_ ends the scan.
        field = text_.substr(start);
        done_ = true;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool done_ = false;
};

// The value goes in as it stands, without quoting. A comma outside brackets and braces in it would
// therefore be read back as the end of the field.
void AppendField(AnsiString& text, const AnsiString& name, std::string_view value) {
    // Built apart first: value may point into text.
    AnsiString field;
    if (!text.empty()) field += ',';
    if (!name.empty()) {
        field += name;
        field += '=';
    }
    field += value;
    text += field;
}

} // namespace

int SText::Count() const {
    int count = 0;
    if (texts)
        while (texts[count])
            ++count;
    return count;
}

const char* SText::Text() const {
    if (!texts || index < 0) return "";
    // The table stores no length, so each entry before index is checked for the closing null
    // first. An index equal to the count reaches that null itself and gives the empty text.
    for (std::int32_t k = 0; k < index; ++k)
        if (!texts[k]) return "";
    return texts[index] ? texts[index] : "";
}

// Fixed ASCII ranges keep the answer the same in every locale, and bytes from 128 up are no
// letters.
bool is_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_underscore(unsigned char c) {
    return c == '_';
}
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int is_valid_name(std::string_view s) {
    if (s.empty() || !IsNameStart(static_cast<unsigned char>(s[0]))) return -1;
    // s is not empty here, so substr(1) is valid; for a one-character name it is empty and the
    // loop does nothing.
    for (const char c : s.substr(1))
        if (!IsNameChar(static_cast<unsigned char>(c))) return -1;
    static constexpr const char* kReserved[] = {"inf", "true", "false", "high", "low", "pi", "rad"};
    for (const char* word : kReserved)
        if (kx9::SameText(s, word)) return 1;
    return 0;
}

// text is a copy, so a caller may pass rest as both source and target and walk down a path:
// "a.b.c" gives a and "b.c", then b and "c".
void parse_name(AnsiString text, AnsiString& name, AnsiString& rest) {
    name.clear();
    rest.clear();
    if (text.empty()) return;
    if (text[0] != '"') {
        const std::size_t dot = text.find('.');
        if (dot == AnsiString::npos) {
            name = text;
        } else {
            name = text.substr(0, dot);
            rest = text.substr(dot + 1);
        }
        return;
    }
    const std::size_t close = text.find('"', 1);
    // Without a closing quote both results stay empty.
    if (close == AnsiString::npos) return;
    // For "my R".R the closing quote is at 5, so the name is the 4 characters from 1 on and the
    // rest starts at 7. The skipped character at 6 is not compared with a dot.
    name = text.substr(1, close - 1);
    // The closing quote and one separator are skipped.
    if (close + 2 < text.size()) rest = text.substr(close + 2);
}

// A state machine over single characters. In "sin(x)" the name started at 0 is dropped at the
// bracket, then x starts at 4 and ends at 5. pos moves with every candidate, also with one dropped
// later, so it is meaningful only when the result is not empty.
AnsiString find_name(const AnsiString& text, int start, int& pos) {
    pos = start;
    if (start < 0) start = 0;
    enum class State { Idle, Name, Quoted, Number };
    State state = State::Idle;
    const std::size_t n = text.size();
    // One place past the end reads as a blank, so that a name at the end ends.
    for (std::size_t i = static_cast<std::size_t>(start); i <= n; ++i) {
        const auto c = static_cast<unsigned char>(i < n ? text[i] : ' ');
        switch (state) {
        case State::Idle:
            if (IsNameStart(c)) {
                state = State::Name;
                pos = static_cast<int>(i);
            } else if (is_digit(c) || c == '.') {
                state = State::Number;
            } else if (c == '"') {
                state = State::Quoted;
                pos = static_cast<int>(i);
            }
            break;
        case State::Name:
            if (c == '"') {
                // A quoted part belongs to the name and is returned with its quotes; after the
                // closing quote the scan is back in Name, so a dotted part can follow.
                state = State::Quoted;
            } else if (c == '(') {
                state = State::Idle; // a function
            } else if (!IsNameChar(c) && c != '.') {
                return text.substr(static_cast<std::size_t>(pos),
                                   i - static_cast<std::size_t>(pos));
            }
            break;
        case State::Quoted:
            if (c == '"') state = State::Name;
            break;
        case State::Number:
            // Letters stay within the number, so that 4k7 does not yield a name k7. The sign after
            // an e is stepped over, which keeps 1e-3 one number.
            if (is_letter(c) || is_digit(c) || c == '.') {
                if ((c == 'e' || c == 'E') && i + 1 < n &&
                    (text[i + 1] == '+' || text[i + 1] == '-'))
                    ++i;
            } else {
                state = State::Idle; // the character ending a number is skipped
            }
            break;
        }
    }
    return AnsiString();
}

namespace {

// A left side a[i] becomes a and the index i; empty brackets give the whole array.
void SplitIndex(AnsiString& left, AnsiString& index) {
    // The bracket must close at the very end of left. For "a[12]" last is 4 and open is 1, so the
    // index is the 2 characters from 2 on. index must come in empty, since that is how empty
    // brackets are told apart below.
    if (left.size() < 2 || left.back() != ']') return;
    const std::size_t last = left.size() - 1;
    const std::size_t open = left.find('[');
    if (open == AnsiString::npos || open >= last) return;
    if (last - open > 1) index = left.substr(open + 1, last - open - 1);
    left = kx9::TrimRight(std::string_view(left).substr(0, open));
    if (index.empty()) index = kWholeArrayIndex;
}

} // namespace

// Only the first "=" decides, so "a=b==c" assigns "b==c" to a. text is a copy, and view points
// into it, so writing left, right or index cannot disturb the parts still to be cut.
int find_equal_sign(AnsiString text, AnsiString& left, AnsiString& right, AnsiString& index) {
    left = text;
    right.clear();
    index.clear();
    const std::size_t p = text.find('=');
    if (p == AnsiString::npos) {
        // A text without any "=" still has its index split off: "x[3]" gives left x and index 3
        // with ASSIGN_NONE.
        SplitIndex(left, index);
        return ASSIGN_NONE;
    }
    const std::size_t n = text.size();
    const std::string_view view(text);
    if (p + 1 < n && text[p + 1] == '=') return ASSIGN_NONE;
    if (p + 1 < n && text[p + 1] == '"') {
        left = kx9::Trim(view.substr(0, p));
        right = kx9::Trim(view.substr(p + 1));
        return ASSIGN_SET;
    }
    // The switch reads the character before the "=", so there must be one.
    if (p == 0) return ASSIGN_NONE;
    int code = ASSIGN_SET;
    // Length of the operator including its "=", needed to cut it off the left side.
    std::size_t op_len = 1;
    switch (text[p - 1]) {
    case '!':
        return ASSIGN_NONE;
    case '%':
        code = ASSIGN_MOD, op_len = 2;
        break;
    case '&':
        code = ASSIGN_AND, op_len = 2;
        break;
    case '*':
        code = ASSIGN_MUL, op_len = 2;
        break;
    case '+':
        code = ASSIGN_ADD, op_len = 2;
        break;
    case '-':
        code = ASSIGN_SUB, op_len = 2;
        break;
    case '/':
        code = ASSIGN_DIV, op_len = 2;
        break;
    case '^':
        code = ASSIGN_XOR, op_len = 2;
        break;
    case '|':
        code = ASSIGN_OR, op_len = 2;
        break;
    case '<':
    case '>':
        // "<<=" and ">>=" assign; a single "<" or ">" after a character makes
        // a comparison. At the very start it is the target of a plain "=".
        if (p < 2) break;
        // "a<=1" has an a before the "<" and is a comparison; "a<<=1" has a second "<" and shifts.
        if (text[p - 2] != text[p - 1]) return ASSIGN_NONE;
        code = text[p - 1] == '<' ? ASSIGN_SHL : ASSIGN_SHR;
        op_len = 3;
        break;
    default:
        break;
    }
    // For "a <<= 2" p is 4 and op_len 3, so the left side is the first 2 characters, trimmed to a,
    // and the right side starts at 5.
    left = kx9::Trim(view.substr(0, p + 1 - op_len));
    right = kx9::Trim(view.substr(p + 1));
    SplitIndex(left, index);
    return code;
}

int skip_spaces(const AnsiString& text, int from, int to) {
    if (from > to) return from;
    const long long n = static_cast<long long>(text.size());
    for (long long i = from; i <= to; ++i)
        if (i < 0 || i >= n || text[static_cast<std::size_t>(i)] != ' ') return static_cast<int>(i);
    return to + 1;
}

void remove_cr_lf_tab(AnsiString& text) {
    // Each character is replaced one for one, so indices into the text stay valid; a carriage
    // return with line feed becomes two blanks.
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
}

int get_csv_count(const AnsiString& text) {
    const AnsiString trimmed = kx9::Trim(text);
    // The scanner would report one empty field for an empty text, so a blank text is counted as 0
    // here.
    if (trimmed.empty()) return 0;
    FieldScanner scanner(trimmed);
    std::string_view field;
    int count = 0;
    while (scanner.Next(field))
        ++count;
    return count;
}

AnsiString get_csv(const AnsiString& text, int n) {
    FieldScanner scanner(text);
    std::string_view field;
    // field keeps the last view when Next returns false, which is how an n past the end gives the
    // last field. A negative n stops at the first.
    for (int k = 0; scanner.Next(field); ++k)
        if (k >= n) break;
    return AnsiString(field);
}

void parse_name_value(AnsiString field, AnsiString& name, AnsiString& value) {
    name.clear();
    value.clear();
    // The first "=" splits, so a value may contain more of them: "a=b=c" gives a and "b=c".
    const std::size_t eq = field.find('=');
    if (eq == AnsiString::npos) return;
    const std::string_view view(field);
    name = kx9::Trim(view.substr(0, eq));
    value = kx9::Trim(view.substr(eq + 1));
}

// The first match wins and the comparison minds case. Since the writers append without replacing,
// a second field of the same name is never reached here.
AnsiString get_csv_string(const AnsiString& text, const AnsiString& name) {
    FieldScanner scanner(text);
    std::string_view field;
    while (scanner.Next(field)) {
        const std::size_t eq = field.find('=');
        // A field without "=" counts as having an empty name, so its text is never mistaken for a
        // name.
        const std::string_view field_name =
            eq == std::string_view::npos ? std::string_view() : field.substr(0, eq);
        // Trimming only ever shortens, so a longer field name cannot match.
        if (field_name.size() < name.size()) continue;
        if (kx9::Trim(field_name) != name) continue;
        return eq == std::string_view::npos ? AnsiString() : kx9::Trim(field.substr(eq + 1));
    }
    return AnsiString();
}

bool get_csv_bool(const AnsiString& text, const AnsiString& name, bool def) {
    const AnsiString value = get_csv_string(text, name);
    if (value.empty()) return def;
    // Only the first character counts: a value starting with 0 is false and any other is true, the
    // word Off included.
    return value[0] != '0';
}

int get_csv_int(const AnsiString& text, const AnsiString& name, int def) {
    const AnsiString value = get_csv_string(text, name);
    if (value.empty()) return def;
    return kx9::ToIntDef(value, def);
}

// The value is read by indig, so scale letters work: "4k7" gives 4700. An empty value skips indig
// and leaves the error text alone.
double get_csv_double(const AnsiString& text, const AnsiString& name, double def) {
    const AnsiString value = get_csv_string(text, name);
    double out = def;
    if (!value.empty()) indig(value, out); // leaves out at def when no number
    return out;
}

double get_csv_hex(const AnsiString& text, const AnsiString& name, double def) {
    const AnsiString value = get_csv_string(text, name);
    if (value.empty()) return def;
    return value[0] == '#' ? hex_to_double(value) : 0.0;
}

AnsiString get_csv_list(const AnsiString& text, const AnsiString& name, const AnsiString& def) {
    const AnsiString value = get_csv_string(text, name);
    if (value.empty()) return def;
    // The first and last characters are cut without a check that they are braces. "{}" gives an
    // empty text rather than def, so a stored empty list differs from a missing one.
    if (value.size() < 2) return AnsiString();
    return value.substr(1, value.size() - 2);
}

void add_csv(AnsiString& text, const AnsiString& item) {
    AppendField(text, AnsiString(), item);
}

void add_csv_string(AnsiString& text, const AnsiString& name, const AnsiString& value) {
    AppendField(text, name, value);
}

void add_csv_int(AnsiString& text, const AnsiString& name, int v) {
    AppendField(text, name, kx9::FormatC("%i", v));
}

void add_csv_double(AnsiString& text, const AnsiString& name, double v) {
    // sprintf3 gives an empty text for a NaN, so get_csv_double returns its default for such a
    // field.
    AppendField(text, name, sprintf3(v, 12));
}

void add_csv_hex(AnsiString& text, const AnsiString& name, double v) {
    AppendField(text, name, double_to_hex(v));
}

void add_csv_list(AnsiString& text, const AnsiString& name, const AnsiString& value) {
    // The scanner ends the list at the first "}", so value must not contain one.
    AppendField(text, name, "{" + value + "}");
}

void add_csv_offon(AnsiString& text, const AnsiString& name, int v) {
    AppendField(text, name, v != 0 ? "On" : "Off");
}

void add_csv_bool(AnsiString& text, const AnsiString& name, bool v) {
    AppendField(text, name, v ? "1" : "0");
}

void add_csv_text(AnsiString& text, const AnsiString& name, const SText* t) {
    // A null t still writes the field, with an empty value.
    AppendField(text, name, t ? t->Text() : "");
}

// "m==2, ic=(1,2)" gives "m==2", "ic" and "(1,2)". Unlike FieldScanner this yields no empty item
// for a doubled comma.
void parse_params(const AnsiString& text, std::vector<AnsiString>& list) {
    list.clear();
    const AnsiString t = kx9::Trim(text);
    const std::size_t n = t.size();
    std::size_t i = 0;
    // A single "=" splits inside brackets as well, so the depth has to carry over: "f(a=1,b)"
    // gives "f(a" and "1,b)", the comma still being inside the bracket.
    int depth = 0; // carried from one item to the next
    while (true) {
        while (i < n && (t[i] == ' ' || t[i] == ','))
            ++i;
        if (i >= n) break;
        if (t[i] == '"') {
            const std::size_t close = t.find('"', i + 1);
            // An unclosed quote takes the rest of the text as the last item.
            if (close == AnsiString::npos) {
                list.push_back(t.substr(i + 1));
                break;
            }
            list.push_back(t.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const std::size_t start = i;
        for (; i < n; ++i) {
            const char c = t[i];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth > 0) --depth;
            } else if ((c == ',' || c == '\t') && depth == 0) {
                break;
            } else if (c == '=') {
                // "==", "<=", ">=" and "!=" belong to the item.
                const bool pair = (i + 1 < n && t[i + 1] == '=') ||
                                  (i > start && std::strchr("<>!=", t[i - 1]) != nullptr);
                if (!pair) break;
            }
        }
        list.push_back(t.substr(start, i - start));
        if (i < n) ++i; // the separator
    }
}

AnsiString extract_cmd(const AnsiString& text, bool noQuotes) {
    const AnsiString t = kx9::Trim(text);
    if (!noQuotes && !t.empty() && t[0] == '"') {
        const std::size_t close = t.find('"', 1);
        return close == AnsiString::npos ? t.substr(1) : t.substr(1, close - 1);
    }
    // A tab does not end the word.
    const std::size_t end = t.find_first_of(" =,");
    return end == AnsiString::npos ? t : t.substr(0, end);
}

AnsiString get_line_number(const AnsiString& text, int pos, int& line) {
    line = 0;
    if (pos < 0) return AnsiString();
    const std::size_t n = text.size();
    long long sum = 0;
    std::size_t i = 0;
    for (int k = 0; i < n; ++k) {
        const std::size_t end = text.find_first_of("\r\n", i);
        const std::size_t stop = end == AnsiString::npos ? n : end;
        sum += static_cast<long long>(stop - i) + 2;
        if (sum > pos) {
            line = k + 1;
            return text.substr(i, stop - i);
        }
        i = stop;
        // A carriage return with its line feed is one line end; either of them alone is one too.
        if (i < n && text[i] == '\r') {
            ++i;
            if (i < n && text[i] == '\n') ++i;
        } else if (i < n) {
            ++i;
        }
    }
    return AnsiString();
}
