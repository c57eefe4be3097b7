/*
 * Converts value texts between the stored form, which parse_params reads, and the comma-text
 * lines, grid cells and plot points built from it. Splitting pairs the items two by two; sorting
 * flattens such lines into single values, orders the pairs by x and writes them out as lines
 * again. Joining is the way back to a stored text and parses a value on its own first, to decide
 * whether it may stand without quotes. The functions share no state but m_global_errstr, from
 * which a failed number read takes its message.
 */
#include "gui/editors/PwlDataText.h"

#include "platform/StringList.h"
#include "values/ErrStr.h"
#include "values/NameValue.h"
#include "values/NumText.h"

#include <algorithm>
#include <cstddef>

namespace {

// One value as comma text: quoted where a blank, comma or quote would split it.
AnsiString CommaValue(const AnsiString& value) {
    kx9::StringList one;
    one.Add(value);
    return one.CommaText();
}

// The round brackets parse_params still holds open after the value.
int OpenBrackets(const AnsiString& value) {
    // A closing bracket with nothing open is ignored, so it cannot cancel one opened after it:
    // ")(" gives 1, not 0.
    int depth = 0;
    for (const char c : value) {
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
    }
    return depth;
}

} // namespace

std::vector<AnsiString> PwlDataItems(const AnsiString& text) {
    std::vector<AnsiString> items;
    parse_params(text, items);
    return items;
}

std::vector<AnsiString> PwlDataValues(const AnsiString& text) {
    kx9::StringList list;
    list.SetCommaText(text);
    return list.Items();
}

std::vector<AnsiString> PwlDataLines(const AnsiString& text) {
    const std::vector<AnsiString> items = PwlDataItems(text);
    std::vector<AnsiString> lines;
    for (std::size_t i = 0; i < items.size(); i += 2)
        lines.push_back(i + 1 < items.size() ? CommaValue(items[i]) + "," + CommaValue(items[i + 1])
                                             : CommaValue(items[i]));
    return lines;
}

bool JoinPwlDataValues(const std::vector<AnsiString>& values, AnsiString& text,
                       AnsiString& message) {
    // The result grows in a local string, so text keeps its old content when a value is refused
    // halfway.
    AnsiString joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const AnsiString& v = values[i];
        const bool last = i + 1 == values.size();
        const bool quotable = v.find('"') == AnsiString::npos;
        // An open bracket carries over to the next values, so it may stand bare only last.
        const bool bare =
            PwlDataItems(v) == std::vector<AnsiString>{v} && (last || OpenBrackets(v) == 0);
        // A blank or comma asks for quotes even where brackets would hold the value together, as
        // in "f(1,2)".
        const bool split = v.find_first_of(" ,") != AnsiString::npos;
        if (i > 0) joined += ',';
        if (quotable && (split || !bare)) {
            joined += '"' + v + '"';
        } else if (bare) {
            joined += v;
        } else {
            message = "The value " + v + " cannot be stored";
            return false;
        }
    }
    text = std::move(joined);
    return true;
}

bool SortPwlDataLines(std::vector<AnsiString>& lines, AnsiString& message) {
    AnsiString all;
    for (const AnsiString& line : lines)
        all += line + ' ';
    // The blank put after each line separates it from the next, and the parity test then covers
    // the values of all lines together, not line by line.
    const std::vector<AnsiString> values = PwlDataValues(all);
    if (values.size() % 2 != 0) {
        message = "Odd number of values: the last one has no pair";
        return false;
    }
    const std::size_t pairs = values.size() / 2;
    double x = 0.0;
    // With the lines "V,I", "3,1" and "1,2" the first x is no number, so start is 1, pair 0 stays
    // out of the sort and order becomes 0, 2, 1.
    const std::size_t start = pairs > 0 && !indig(values[0], x) ? 1 : 0;
    std::vector<std::size_t> order(pairs);
    std::vector<double> xs(pairs, 0.0);
    for (std::size_t p = 0; p < pairs; ++p) {
        order[p] = p;
        if (p >= start && !indig(values[2 * p], xs[p])) {
            message = m_global_errstr;
            return false;
        }
    }
    // The first of equal x stays first.
    std::stable_sort(order.begin() + start, order.end(),
                     [&xs](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });
    lines.clear();
    for (const std::size_t p : order)
        lines.push_back(CommaValue(values[2 * p]) + "," + CommaValue(values[2 * p + 1]));
    return true;
}

PwlDataGrid ReadPwlDataGrid(const AnsiString& text, const AnsiString& xText,
                            const AnsiString& yText) {
    PwlDataGrid grid;
    grid.xHeads = PwlDataItems(xText);
    grid.yHeads = PwlDataItems(yText);
    if (grid.xHeads.empty()) grid.xHeads.emplace_back();
    if (grid.yHeads.empty()) grid.yHeads.emplace_back();
    const std::vector<AnsiString> cells = PwlDataItems(text);
    const std::size_t count = grid.xHeads.size() * grid.yHeads.size();
    // Three X heads and two Y heads make six cells: a text of four items fills the first four and
    // leaves "0" in the last two, and items past the sixth are dropped.
    grid.cells.assign(count, "0");
    std::copy_n(cells.begin(), std::min(count, cells.size()), grid.cells.begin());
    return grid;
}

bool ReadPwlDataPoints(const std::vector<AnsiString>& items, std::vector<PwlDataPoint>& points,
                       AnsiString& message) {
    points.clear();
    for (std::size_t i = 0; i < items.size(); i += 2) {
        PwlDataPoint p;
        if (!indig(items[i], p.x)) {
            if (i == 0) continue; // a heading
            // The points read before the faulty item stay in the output, so a caller has to look
            // at the result before using them.
            message = m_global_errstr;
            return false;
        }
        if (i + 1 < items.size() && !indig(items[i + 1], p.y)) {
            message = m_global_errstr;
            return false;
        }
        points.push_back(p);
    }
    return true;
}
