/*
 * Turns the text of a list value into one editable line per field, and the edited lines back into
 * a single text. The outward path splits by get_csv and then escapes each field. The way back
 * trims, unescapes and joins, and splits every trial result again to check that the fields
 * survive.
 */
#include "gui/editors/CommaList.h"

#include "values/NameValue.h"

std::vector<AnsiString> CommaListItems(const AnsiString& text) {
    std::vector<AnsiString> items;
    const int count = get_csv_count(text);
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.push_back(get_csv(text, i));
    return items;
}

namespace {

// A field on one line: the memo would split it at a break.
AnsiString EscapedLine(const AnsiString& item) {
    AnsiString line;
    line.reserve(item.size());
    for (size_t i = 0; i < item.size(); ++i) {
        const char c = item[i];
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\\') {
            // The end of the field counts as '\0', so a final backslash stays single. One before a
            // real break is doubled, because that break itself becomes \n or \r.
            const char next = i + 1 < item.size() ? item[i + 1] : '\0';
            const bool escape =
                next == 'n' || next == 'r' || next == '\\' || next == '\n' || next == '\r';
            line += escape ? "\\\\" : "\\";
        } else {
            line += c;
        }
    }
    return line;
}

// The field of a line: \n, \r and \\ read, any other backslash kept as it stands.
AnsiString UnescapedLine(const AnsiString& line) {
    AnsiString item;
    item.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (line[i] == '\\' && (next == 'n' || next == 'r' || next == '\\')) {
            item += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
            // Skips the second character of the pair, so \\n gives a backslash and an n, not a
            // break.
            ++i;
        } else {
            item += line[i];
        }
    }
    return item;
}

} // namespace

std::vector<AnsiString> CommaListLines(const AnsiString& text) {
    std::vector<AnsiString> lines = CommaListItems(text);
    for (AnsiString& line : lines)
        line = EscapedLine(line);
    return lines;
}

AnsiString JoinCommaList(const std::vector<AnsiString>& lines) {
    AnsiString joined;
    std::vector<AnsiString> kept;
    for (const AnsiString& line : lines) {
        // Trimming comes before unescaping, so a break written as \n at either end of a line
        // survives.
        AnsiString item = UnescapedLine(kx9::Trim(line));
        if (item.empty()) continue;
        kept.push_back(item);
        if (joined.empty()) {
            joined = item;
            continue;
        }
        // A comma inside an open round bracket does not separate, a tab does.
        AnsiString candidate = joined + "," + item;
        // Lines "f(a" and "b" joined by a comma read back as one field, so the tab is tried. If
        // that fails too, the comma stays.
        if (CommaListItems(candidate) != kept) {
            AnsiString tabbed = joined + "\t" + item;
            if (CommaListItems(tabbed) == kept) candidate = std::move(tabbed);
        }
        joined = std::move(candidate);
    }
    return joined;
}
