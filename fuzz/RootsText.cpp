// The roots editor's text and tables without their widget. The first line is a roots text;
// each line after it edits one cell of the zero table ("z row,column,text") or of the pole
// table ("p ..."), after which the table is read back. A text that reads holds at most five
// entries a list, each complex root followed by its conjugate, and is written and read again
// to the same text; tables shown from a list and read back without an edit give that list; an
// edited table that reads keeps the same rules.

#include "gui/editors/RootsText.h"

#include "FuzzSupport.h"
#include "platform/StringList.h"
#include "values/NumText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void CheckList(const SRootList& list, const AnsiString& input) {
    kx9fuzz::Check(list.count >= 0 && list.count <= SRootList::kMax, "at most five entries", input);
    // The selection stays where it was when a pair becomes one root, so it may point past
    // the entries, never past the table.
    kx9fuzz::Check(list.index >= -1 && list.index < SRootList::kMax,
                   "the selection is a row of the table or none", input);
    for (int i = 0; i < list.count; ++i) {
        const SRoot& e = list.entries[i];
        if (!e.pairFirst) continue;
        kx9fuzz::Check(i + 1 < list.count && e.im != 0.0, "a pair has two entries", input);
        const SRoot& c = list.entries[i + 1];
        kx9fuzz::Check(c.re == e.re && c.im == -e.im && !c.pairFirst,
                       "the second of a pair is the conjugate", input);
        ++i;
    }
}

// Rows 1 to 5, columns 1 (real) and 2 (imaginary), as the table shows a list.
using Cells = std::vector<std::vector<std::string>>;
Cells Shown(const SRootList& list) {
    Cells cells(SRootList::kMax + 1, std::vector<std::string>(3));
    for (int i = 0; i < list.count; ++i) {
        cells[i + 1][1] = sprintf3(list.entries[i].re, 8);
        cells[i + 1][2] = sprintf3(list.entries[i].im, 8);
    }
    return cells;
}
int ShownRows(const SRootList& list) {
    return std::min(list.count + 2, SRootList::kMax + 1) - 1;
}

bool Accept(const SRootList& old, const Cells& cells, SRootList& fresh) {
    AnsiString message;
    const RootCell cell = [&cells](int row, int column) {
        return row >= 1 && row <= SRootList::kMax && column >= 1 && column <= 2 ? cells[row][column]
                                                                                : std::string();
    };
    return AcceptRootCells(old, cell, ShownRows(old), fresh, message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const AnsiString input = kx9fuzz::Input(data, size);
    const std::size_t end = std::min(input.find('\n'), input.size());
    SRootList zeros, poles;
    if (!ReadRootsText(input.substr(0, end), zeros, poles)) {
        kx9fuzz::Check(zeros.count == 0 && poles.count == 0, "a wrong text gives no roots", input);
        return 0;
    }
    CheckList(zeros, input);
    CheckList(poles, input);
    // A number written once is one that its text gives back (-0 reads as 0): from the second
    // writing on the text stays, and so do the values.
    SRootList z1, p1;
    const AnsiString first = RootsToText(zeros, poles);
    kx9fuzz::Check(ReadRootsText(first, z1, p1), "a written text reads", input, first);
    const AnsiString text = RootsToText(z1, p1);
    SRootList z2, p2;
    kx9fuzz::Check(ReadRootsText(text, z2, p2), "a written text reads", input, text);
    kx9fuzz::Check(RootsToText(z2, p2) == text, "a written text reads back the same", text,
                   RootsToText(z2, p2));
    for (int i = 0; i < z1.count && i < z2.count; ++i)
        kx9fuzz::Check(z1.entries[i].re == z2.entries[i].re && z1.entries[i].im == z2.entries[i].im,
                       "a written text keeps the values", text);

    // Shown and read back without an edit.
    for (SRootList* list : {&z2, &p2}) {
        SRootList fresh;
        kx9fuzz::Check(Accept(*list, Shown(*list), fresh), "a table shown reads back", text);
        kx9fuzz::Check(RootsToText(fresh, fresh) == RootsToText(*list, *list),
                       "a table shown reads back as its list", text);
    }

    // The edits.
    std::size_t at = end + 1;
    for (int edits = 0; at < input.size() && edits < 32; ++edits) {
        const std::size_t stop = std::min(input.find('\n', at), input.size());
        const AnsiString line = input.substr(at, stop - at);
        at = stop + 1;
        if (line.size() < 2) continue;
        SRootList& list = line[0] == 'p' ? p2 : z2;
        kx9::StringList fields;
        fields.SetCommaText(line.substr(1));
        Cells cells = Shown(list);
        const int row = fields.Count() > 0 ? kx9::ToIntDef(fields[0], 1) : 1;
        const int column = fields.Count() > 1 ? kx9::ToIntDef(fields[1], 1) : 1;
        if (row >= 1 && row <= SRootList::kMax && column >= 1 && column <= 2)
            cells[row][column] = fields.Count() > 2 ? fields[2] : AnsiString();
        SRootList fresh;
        if (!Accept(list, cells, fresh)) continue;
        CheckList(fresh, input);
        list = fresh;
        SRootList z3, p3;
        const AnsiString edited = RootsToText(z2, p2);
        kx9fuzz::Check(ReadRootsText(edited, z3, p3), "an edited list's text reads", input, edited);
    }
    return 0;
}
