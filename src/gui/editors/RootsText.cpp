#include "gui/editors/RootsText.h"

#include "platform/StringList.h"
#include "values/NumText.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A whole number item; anything else counts as 0.
int RootsCount(const std::string& item) {
    int n = 0;
    const char* first = item.data();
    const char* last = first + item.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, n);
    return error == std::errc() && end == last && first != last ? n : 0;
}

// Reads entries from the items at p on until count entries are read; a complex root brings
// its conjugate and skips the conjugate's two items. False for a missing or wrong item or a
// list that would grow past five entries, or a root that is not finite.
bool ReadRootEntries(const std::vector<std::string>& items, std::size_t& p, int count,
                     SRootList& list) {
    while (list.count < count) {
        double re = 0, im = 0;
        if (p + 1 >= items.size() || !indig(items[p], re) || !indig(items[p + 1], im)) return false;
        // The tables take finite roots only: an infinite one could not be taken back with OK.
        if (!std::isfinite(re) || !std::isfinite(im)) return false;
        // A pair's conjugate must be written too, though only the root itself is read.
        if (im != 0 && p + 3 >= items.size()) return false;
        if (im == 0) {
            if (list.count >= SRootList::kMax) return false;
            list.entries[list.count++] = {re, 0, 0};
            p += 2;
        } else {
            if (list.count + 2 > SRootList::kMax) return false;
            list.entries[list.count++] = {re, im, 1};
            list.entries[list.count++] = {re, -im, 0};
            p += 4;
        }
    }
    return true;
}

void AppendRootsText(AnsiString& text, const SRootList& list) {
    text += std::to_string(list.count);
    for (int i = 0; i < list.count; ++i)
        text += "," + sprintf3(list.entries[i].re, 8) + "," + sprintf3(list.entries[i].im, 8);
}

} // namespace

bool ReadRootsText(const AnsiString& text, SRootList& zeros, SRootList& poles) {
    zeros = SRootList{};
    poles = SRootList{};
    TStringList list;
    list.SetCommaText(text);
    std::vector<std::string> items;
    for (const std::string& item : list)
        items.push_back(kx9::Trim(item));
    if (items.size() < 3) return true;
    std::size_t p = 1;
    bool ok = ReadRootEntries(items, p, RootsCount(items[0]), zeros);
    if (ok && p >= items.size()) ok = false;
    if (ok) {
        const int np = RootsCount(items[p]);
        ++p;
        if (np >= 1) ok = ReadRootEntries(items, p, np, poles);
    }
    if (ok) return true;
    zeros = SRootList{};
    poles = SRootList{};
    return false;
}

AnsiString RootsToText(const SRootList& zeros, const SRootList& poles) {
    AnsiString text;
    AppendRootsText(text, zeros);
    text += ",";
    AppendRootsText(text, poles);
    return text;
}

bool AcceptRootCells(const SRootList& old, const RootCell& cells, int rows, SRootList& fresh,
                     AnsiString& message) {
    const int n = old.count;
    const auto cell = [&cells](int row, int column) { return kx9::Trim(cells(row, column)); };
    const auto fail = [&message](const AnsiString& text) { message = text; };
    // A cell's number; an empty cell is 0 where allowed, else "Empty cell".
    auto number = [&](int row, int column, bool emptyIsZero) -> std::optional<double> {
        const std::string text = cell(row, column);
        double v = 0;
        if (text.empty()) {
            if (emptyIsZero) return 0.0;
            fail("Empty cell");
            return std::nullopt;
        }
        if (!indig(text, v)) {
            fail(text + ": invalid number");
            return std::nullopt;
        }
        if (!std::isfinite(v)) {
            fail("Infinite value not allowed");
            return std::nullopt;
        }
        return v;
    };
    fresh = SRootList{};
    fresh.index = old.index;
    auto add = [&](double re, double im) {
        if (fresh.count + (im == 0 ? 1 : 2) > SRootList::kMax) {
            fail("Too many roots: at most 5");
            return false;
        }
        if (im == 0) {
            fresh.entries[fresh.count++] = {re, 0, 0};
        } else {
            fresh.entries[fresh.count++] = {re, im, 1};
            fresh.entries[fresh.count++] = {re, -im, 0};
        }
        return true;
    };
    // A single root: its real part, and its imaginary part only while the list is not full.
    auto single = [&](int row) {
        const std::optional<double> re = number(row, 1, false);
        if (!re) return false;
        std::optional<double> im = 0.0;
        if (n < SRootList::kMax) im = number(row, 2, true);
        return im && add(*re, *im);
    };

    int row = 1;
    for (int e = 0; e < n && row <= SRootList::kMax;) {
        const SRoot& stored = old.entries[e];
        if (!stored.pairFirst || e + 1 >= n || row + 1 > SRootList::kMax) {
            if (!single(row)) return false;
            ++row;
            ++e;
            continue;
        }
        const std::optional<double> re1 = number(row, 1, false);
        const std::optional<double> re2 = re1 ? number(row + 1, 1, false) : std::nullopt;
        if (!re2) return false;
        double re = stored.re;
        if (*re1 != stored.re) re = *re1;
        if (*re2 != stored.re) re = *re2;
        const std::optional<double> im1 = number(row, 2, true);
        const std::optional<double> im2 = im1 ? number(row + 1, 2, true) : std::nullopt;
        if (!im2) return false;
        double im = 0;
        if (*im1 != 0 && *im2 != 0)
            // The second row wins when it was changed.
            im = -*im2 != stored.im ? -*im2 : *im1;
        if (!add(re, im)) return false;
        row += 2;
        e += 2;
    }
    // The empty row: a new root when its real cell holds one.
    if (n < SRootList::kMax && row <= rows && !cell(row, 1).empty()) {
        if (!single(row)) return false;
        fresh.index = fresh.count - 1;
    }
    return true;
}
