#pragma once
// The roots text of a roots parameter and the editor's two root lists, without a widget: the
// zero count, then two items (real, imaginary) per zero entry, the pole count and two items per
// pole entry; a complex root takes two entries, the root and its conjugate. Items are comma
// texts; numbers may carry scale letters. The editor (EditRootsForm) shows the lists in its
// tables and calls these.

#include "platform/Text.h"

#include <cstdint>
#include <functional>
#include <string>

// One entry of a root list; pairFirst is 1 on the first entry of a conjugate pair (the next
// one is its conjugate), 0 on a real root and on the second entry of a pair.
struct SRoot {
    double re = 0;
    double im = 0;
    std::int32_t pairFirst = 0;
};

struct SRootList {
    static constexpr int kMax = 5;
    int count = 0;
    int index = -1; // the selected entry, -1 for none
    SRoot entries[kMax];
};

// The roots text into the two lists; false for a missing or wrong item, a root that is not
// finite or a list that would grow past five entries, both lists then empty. A text of fewer than
// three items holds no roots.
bool ReadRootsText(const AnsiString& text, SRootList& zeros, SRootList& poles);

// The roots text of two lists: counts with "%i", numbers with 8 significant digits.
AnsiString RootsToText(const SRootList& zeros, const SRootList& poles);

// A table's cell: row 1 to 5, column 1 the real part and 2 the imaginary part.
using RootCell = std::function<std::string(int row, int column)>;

// The table of old, rows 1 to rows, read back into fresh: the rows of old's entries, then a new
// entry in the row after them when its real cell is filled. False with the message of the first
// cell that cannot be read, or of a list that would grow past five entries.
bool AcceptRootCells(const SRootList& old, const RootCell& cell, int rows, SRootList& fresh,
                     AnsiString& message);
