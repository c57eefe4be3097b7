// The data text editor's texts without its widget. The first byte picks the kind (4 to 8);
// the rest is the value text, for kind 8 followed by a line of the X list and one of the Y
// list. Kinds 4 to 7: the lines opened show the text's items; OK without an edit gives back
// those items; a sort keeps the pairs (only their order changes) or is refused. Kind 8: the
// grid holds a cell per head pair, and OK without an edit gives back the cells.

#include "gui/editors/PwlDataText.h"

#include "FuzzSupport.h"
#include "values/NameValue.h"
#include "values/NumText.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

AnsiString Joined(const std::vector<AnsiString>& lines) {
    AnsiString all;
    for (const AnsiString& line : lines)
        all += line + '\n';
    return all;
}

// OK without an edit: the values joined read back as they are, or one of them is refused.
void CheckOk(const std::vector<AnsiString>& values, const AnsiString& input) {
    AnsiString text, message;
    if (!JoinPwlDataValues(values, text, message)) {
        bool quoted = false;
        for (const AnsiString& v : values)
            quoted = quoted || v.find('"') != AnsiString::npos;
        kx9fuzz::Check(quoted && !message.empty(), "only a value with a quote is refused", input,
                       message);
        return;
    }
    kx9fuzz::Check(PwlDataItems(text) == values, "values written read back the same", input, text);
}

void List(const AnsiString& text) {
    std::vector<AnsiString> lines = PwlDataLines(text);
    AnsiString memo;
    for (const AnsiString& line : lines)
        memo += line + ' ';
    const std::vector<AnsiString> items = PwlDataItems(text);
    kx9fuzz::Check(PwlDataValues(memo) == items, "the lines opened show the items", text,
                   Joined(lines));
    CheckOk(items, text);

    std::vector<std::pair<AnsiString, AnsiString>> pairs, sortedPairs;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        pairs.emplace_back(items[i], items[i + 1]);
    AnsiString message;
    if (!SortPwlDataLines(lines, message)) {
        kx9fuzz::Check(PwlDataLines(text) == lines, "a refused sort keeps the lines", text);
        return;
    }
    kx9fuzz::Check(items.size() % 2 == 0, "an odd count is never sorted", text, Joined(lines));
    AnsiString sortedMemo;
    for (const AnsiString& line : lines)
        sortedMemo += line + ' ';
    const std::vector<AnsiString> sorted = PwlDataValues(sortedMemo);
    kx9fuzz::Check(sorted.size() == items.size(), "a sort keeps every value", text, Joined(lines));
    std::vector<double> xs;
    for (std::size_t i = 0; i + 1 < sorted.size(); i += 2) {
        sortedPairs.emplace_back(sorted[i], sorted[i + 1]);
        double x = 0.0;
        if (indig(sorted[i], x)) xs.push_back(x);
    }
    kx9fuzz::Check(std::is_sorted(xs.begin(), xs.end()), "a sort orders the x", text,
                   Joined(lines));
    std::sort(pairs.begin(), pairs.end());
    std::sort(sortedPairs.begin(), sortedPairs.end());
    kx9fuzz::Check(pairs == sortedPairs, "a sort keeps the pairs", text, Joined(lines));
}

void Grid(const AnsiString& text, const AnsiString& xText, const AnsiString& yText) {
    const PwlDataGrid grid = ReadPwlDataGrid(text, xText, yText);
    kx9fuzz::Check(!grid.xHeads.empty() && !grid.yHeads.empty() &&
                       grid.cells.size() == grid.xHeads.size() * grid.yHeads.size(),
                   "a cell per pair of heads", text);
    CheckOk(grid.cells, text);
    std::vector<PwlDataPoint> points;
    AnsiString message;
    ReadPwlDataPoints(grid.cells, points, message);
    kx9fuzz::Check(points.size() <= grid.cells.size() / 2 + 1, "a point per pair", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int kind = 4 + data[0] % 5;
    const AnsiString input = kx9fuzz::Input(data + 1, size - 1);
    if (kind != 8) {
        List(input);
        return 0;
    }
    const std::size_t a = std::min(input.find('\n'), input.size());
    const std::size_t b = a < input.size() ? std::min(input.find('\n', a + 1), input.size()) : a;
    const AnsiString x = a < input.size() ? input.substr(a + 1, b - a - 1) : AnsiString();
    const AnsiString y = b < input.size() ? input.substr(b + 1) : AnsiString();
    Grid(input.substr(0, a), x, y);
    return 0;
}
