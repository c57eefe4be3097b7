/*
 * Edits a working copy of a symbol's pins by mouse and moves it from and to the stored symbol.
 * ReadFrom fills the copy, ClickSymbol tests a click against small boxes around the rows and
 * columns and changes the bits it hits, and WriteTo puts the result back. Which boxes react, and
 * whether one pin replaces another, depends on the family that SymbolFamily picks from the type
 * id. Windings are not stored as such: WindingPairs derives them from the pin bits at each use, so
 * changing a pin can regroup the windings below it.
 */
#include "gui/editors/CmpSymbol.h"

#include "document/CustomElemType.h"

#include <bit>

namespace kx9 {

namespace {

constexpr int t = kPinTolerance;

bool Within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// The click regions, in picture units (see the header for the frame).
bool InLeftBox(int x, int y, int row) {
    // Only the outer side of the pin's end reacts: x from -12 to 0, and for row 2 y from 58 to 70.
    // Rows lie 32 apart, so the boxes of two rows never overlap.
    return Within(x, -2 * t, 0) && Within(y, 32 * row - t, 32 * row + t);
}
bool InRightBox(int x, int y, int row, int w) {
    return Within(x, 32 * w + 32, 32 * w + 32 + 2 * t) && Within(y, 32 * row - t, 32 * row + t);
}
bool InColumn(int x, int col) {
    // Column 0 is centred on x = 32 and takes x from 26 to 38.
    const int p = 32 * (col + 1);
    return Within(x, p - t, p + t);
}
bool InBottomBand(int y, int h) {
    return Within(y, 32 * h, 32 * h + 2 * t);
}
bool InTopBand(int y) {
    return Within(y, -32 - 2 * t, -32);
}
bool InClockCircle(int x, int y, int col, int h) {
    // The circle starts at y = 32 h + 26, clear of the bottom band, which ends at 32 h + 12.
    return InColumn(x, col) && Within(y, 32 * h + 32 - t, 32 * h + 32 + t);
}
bool InGateCircle(int x, int y, int row, int w) {
    return Within(x, 32 * w + 64 - t, 32 * w + 64 + t) && Within(y, 32 * row - t, 32 * row + t);
}
bool InLeftDots(int x) {
    // x from -32 to -20, left of the pin boxes that begin at -12, so one click cannot mean both a
    // pin and a dot.
    return Within(x, -20 - 2 * t, -20);
}
bool InRightDots(int x, int w) {
    return Within(x, 32 * w + 52, 32 * w + 52 + 2 * t);
}

bool HasClock(ESymbolFamily f) {
    return f == ESymbolFamily::kFunction || f == ESymbolFamily::kBus || f == ESymbolFamily::kCode;
}

// The bottom band and the clock circle of function, bus and code blocks.
bool ClickClock(SSymbolPins& pins, int& view, int w, int h, int x, int y) {
    if (w < 1) return false;
    // Below the band only the circle under a column with a clock pin reacts. It flips the
    // inversion and leaves the pins alone.
    if (y > 32 * h + 2 * t) {
        for (int c = 0; c < w; ++c)
            if (pins.Bottom(c) && InClockCircle(x, y, c, h)) {
                view = view == 0 ? 1 : 0;
                return true;
            }
        return false;
    }
    if (!InBottomBand(y, h)) return false;
    for (int c = 0; c < w; ++c)
        if (InColumn(x, c)) {
            // The whole set is replaced, so at most one clock remains: with column 0 set, a click
            // on column 2 gives 4, and a second click there gives 0.
            pins.bottom = pins.Bottom(c) ? 0u : 1u << c;
            return true;
        }
    return false;
}

// The dot walk of one side's windings; true when the click set or cleared a dot.
bool ClickDots(const std::array<std::uint32_t, 8>& side, std::uint32_t& dots, bool inColumn,
               int y) {
    for (const auto& [j, i] : WindingPairs(side)) {
        // j is the winding's upper row and i its lower one. The choice is held in the lower row's
        // bit alone, so the upper bit is cleared for each pair the walk reaches, wherever the
        // click lies.
        dots &= ~(1u << j);
        if (!inColumn) continue;
        // With pins at rows 0 and 1, a click near y = 0 sets bit 1 and a click near y = 32 clears
        // it. A hit ends the walk, so later pairs keep their bits.
        if (Within(y, 32 * j - t, 32 * j + t)) {
            dots |= 1u << i;
            return true;
        }
        if (Within(y, 32 * i - t, 32 * i + t)) {
            dots &= ~(1u << i);
            return true;
        }
    }
    return false;
}

// Tests the same boxes as ClickDots but leaves the dots alone; keep the two in step.
bool DotSpot(const std::array<std::uint32_t, 8>& side, bool inColumn, int y) {
    if (!inColumn) return false;
    for (const auto& [j, i] : WindingPairs(side))
        if (Within(y, 32 * j - t, 32 * j + t) || Within(y, 32 * i - t, 32 * i + t)) return true;
    return false;
}

} // namespace

ESymbolFamily SymbolFamily(int typeId) {
    switch (typeId) {
    case kTypeFCustom:
    case kTypeYFunction:
        return ESymbolFamily::kFunction;
    case kTypeYBus:
        return ESymbolFamily::kBus;
    case kTypeLCustom:
    case kTypeWCustom:
        return ESymbolFamily::kWindings;
    case kTypeXCustom:
        return ESymbolFamily::kCustomBlock;
    case kTypeXKx9:
        return ESymbolFamily::kSubcircuit;
    case kTypeXC:
    case kTypeXDll:
        return ESymbolFamily::kCode;
    case kTypeYCustom:
        return ESymbolFamily::kGate;
    default:
        return ESymbolFamily::kPlain;
    }
}

int SymbolHeightChoices(int typeId) {
    switch (typeId) {
    case kTypeFCustom:
    case kTypeYFunction:
        return 8;
    case kTypeXKx9:
    case kTypeXC:
    case kTypeXDll:
        return 256;
    default:
        return 32;
    }
}

int SymbolRows(ESymbolFamily family) {
    return family == ESymbolFamily::kCode || family == ESymbolFamily::kSubcircuit ? 256 : 32;
}

bool SSymbolPins::Bit(const std::array<std::uint32_t, 8>& side, int row) {
    // Rows outside the 256 bits read as empty, so a caller may pass a row beyond the set. Row 40
    // is bit 8 of word 1.
    if (row < 0 || row >= 256) return false;
    return side[static_cast<std::size_t>(row / 32)] >> (row % 32) & 1u;
}

void SSymbolPins::SetBit(std::array<std::uint32_t, 8>& side, int row, bool on) {
    if (row < 0 || row >= 256) return;
    std::uint32_t& word = side[static_cast<std::size_t>(row / 32)];
    const std::uint32_t bit = 1u << (row % 32);
    word = on ? word | bit : word & ~bit;
}

int SSymbolPins::Count(const std::array<std::uint32_t, 8>& side, int rows) {
    int n = 0;
    for (int r = 0; r < rows && r < 256; ++r)
        n += Bit(side, r) ? 1 : 0;
    return n;
}

bool SSymbolPins::Empty(const std::array<std::uint32_t, 8>& side) {
    for (std::uint32_t word : side)
        if (word) return false;
    return true;
}

void SSymbolPins::Crop(int w, int h) {
    // A negative h counts as 0 and clears all rows.
    for (int r = h < 0 ? 0 : h; r < 256; ++r) {
        SetBit(left, r, false);
        SetBit(right, r, false);
    }
    // Shifting a 32-bit word by 32 or more is undefined, so wide symbols take the full mask
    // directly. For w = 3 the mask is 7, columns 0 to 2.
    const std::uint32_t columns = w >= 32 ? ~0u : w <= 0 ? 0u : (1u << w) - 1u;
    bottom &= columns;
    top &= columns;
}

void SSymbolPins::ReadFrom(const CCustomElemType& symbol) {
    for (std::size_t c = 0; c < 8; ++c) {
        left[c] = symbol.left[c];
        right[c] = symbol.right[c];
    }
    bottom = symbol.bottom;
    top = symbol.top;
    ldot = symbol.left_dots[0];
    rdot = symbol.right_dots[0];
}

void SSymbolPins::WriteTo(CCustomElemType& symbol, int w, int h, bool windings) const {
    symbol.w = w;
    symbol.h = h;
    for (std::size_t c = 0; c < 8; ++c) {
        symbol.left[c] = left[c];
        symbol.right[c] = right[c];
    }
    symbol.bottom = bottom;
    symbol.top = top;
    // For other families the dots already in the symbol stay as they were.
    if (!windings) return;
    // Windings have at most 32 rows, so their dots live in the first word alone.
    for (std::size_t c = 0; c < 8; ++c) {
        symbol.left_dots[c] = c == 0 ? ldot : 0u;
        symbol.right_dots[c] = c == 0 ? rdot : 0u;
    }
}

// Pins at rows 0, 2 and 5 give the single pair (0, 2); row 5 has no partner and is left out.
std::vector<std::pair<int, int>> WindingPairs(const std::array<std::uint32_t, 8>& side) {
    std::vector<std::pair<int, int>> pairs;
    int upper = -1;
    for (int r = 0; r < 32; ++r) {
        if (!SSymbolPins::Bit(side, r)) continue;
        if (upper < 0) {
            upper = r;
        } else {
            pairs.emplace_back(upper, r);
            upper = -1;
        }
    }
    return pairs;
}

void FinishWindings(SSymbolPins& pins) {
    auto finish = [](std::array<std::uint32_t, 8>& side, std::uint32_t& dots) {
        const int count = std::popcount(side[0]);
        if (count == 0) return;
        // The highest set bit is the lowest pin. Rows 0, 1 and 4 make 19, with 27 leading zeros,
        // so last is 4. An empty side has returned above, as it would give -1 here.
        const int last = 31 - std::countl_zero(side[0]);
        // With those three pins row 4 is dropped and 3 remains, one whole winding.
        if (count % 2) {
            side[0] &= ~(1u << last);
            dots &= ~(1u << last);
        }
        // Keeps the dot bits 0 to last; for last = 4 the mask is 31. When last is 31 no row lies
        // below it, so there is nothing to clear.
        if (last < 31) dots &= (2u << last) - 1u;
    };
    finish(pins.left, pins.ldot);
    finish(pins.right, pins.rdot);
    // Tested only after both sides are finished, because a side with a single pin has just become
    // empty.
    if (pins.left[0] == 0 && pins.right[0] == 0) {
        pins.left[0] = 3u;
        pins.ldot = 0;
    }
}

bool ClickSymbol(ESymbolFamily family, SSymbolPins& pins, int& view, int w, int h, int x, int y) {
    if (family == ESymbolFamily::kPlain) return false;
    const int rows = h < SymbolRows(family) ? h : SymbolRows(family);
    for (int i = 0; i < rows; ++i) {
        if (InLeftBox(x, y, i)) {
            // A gate keeps at least one input. The click still counts as handled, though the pins
            // are unchanged.
            if (family == ESymbolFamily::kGate && pins.Left(i) &&
                SSymbolPins::Count(pins.left, 32) == 1)
                return true; // the last input stays
            SSymbolPins::SetBit(pins.left, i, !pins.Left(i));
            return true;
        }
        if (InRightBox(x, y, i, w)) {
            // For these families a click moves the output instead of toggling it: the side is
            // emptied first, so exactly one pin remains, and clicking the present output keeps it.
            if (family == ESymbolFamily::kFunction || family == ESymbolFamily::kBus ||
                family == ESymbolFamily::kGate) {
                pins.right = {};
                SSymbolPins::SetBit(pins.right, i, true);
            } else {
                SSymbolPins::SetBit(pins.right, i, !pins.Right(i));
            }
            return true;
        }
        // Only a row that has an output carries a circle. Its box starts at x = 32 w + 58, beyond
        // the pin box that ends at 32 w + 44.
        if (family == ESymbolFamily::kGate && pins.Right(i) && InGateCircle(x, y, i, w)) {
            view = view == 0 ? 1 : 0;
            return true;
        }
    }
    switch (family) {
    case ESymbolFamily::kFunction:
    case ESymbolFamily::kBus:
    case ESymbolFamily::kCode:
        return ClickClock(pins, view, w, h, x, y);
    case ESymbolFamily::kCustomBlock:
        for (int c = 0; c < w && c < 32; ++c) {
            if (!InColumn(x, c)) continue;
            if (InTopBand(y)) {
                // Each column toggles by itself here, unlike the single clock of ClickClock.
                pins.top ^= 1u << c;
                return true;
            }
            if (InBottomBand(y, h)) {
                pins.bottom ^= 1u << c;
                return true;
            }
        }
        return false;
    case ESymbolFamily::kWindings:
        // The left side is walked for each click that gets here, even one far from its dots, and
        // so loses its upper-row bits. The right side follows only when the left had no hit.
        if (ClickDots(pins.left, pins.ldot, InLeftDots(x), y)) return true;
        return ClickDots(pins.right, pins.rdot, InRightDots(x, w), y);
    // Gates and subcircuits have nothing to click beyond the row boxes tested above.
    default:
        return false;
    }
}

// Repeats the regions of ClickSymbol without changing the pins. A region moved or added there must
// be matched here, or the pointer and the click disagree.
bool EditableSpot(ESymbolFamily family, const SSymbolPins& pins, int view, int w, int h, int x,
                  int y) {
    (void)view;
    if (family == ESymbolFamily::kPlain) return false;
    const int rows = h < SymbolRows(family) ? h : SymbolRows(family);
    for (int i = 0; i < rows; ++i) {
        if (InLeftBox(x, y, i) || InRightBox(x, y, i, w)) return true;
        if (family == ESymbolFamily::kGate && pins.Right(i) && InGateCircle(x, y, i, w))
            return true;
    }
    if (HasClock(family)) {
        for (int c = 0; c < w && c < 32; ++c) {
            if (InColumn(x, c) && InBottomBand(y, h)) return true;
            if (pins.Bottom(c) && InClockCircle(x, y, c, h)) return true;
        }
    } else if (family == ESymbolFamily::kCustomBlock) {
        for (int c = 0; c < w && c < 32; ++c)
            if (InColumn(x, c) && (InTopBand(y) || InBottomBand(y, h))) return true;
    } else if (family == ESymbolFamily::kWindings) {
        return DotSpot(pins.left, InLeftDots(x), y) || DotSpot(pins.right, InRightDots(x, w), y);
    }
    return false;
}

void DefaultPinNames(int typeId, const SSymbolPins& pins, int h, StringList& ins,
                     StringList& outs) {
    ins.Clear();
    outs.Clear();
    const bool function = typeId == kTypeFCustom || typeId == kTypeYFunction;
    const char* in = typeId == kTypeYFunction ? "b" : "x";
    // Numbers count the pins found, not the rows: inputs at rows 0 and 3 become "x1" and "x2".
    for (int i = 0; i < h; ++i)
        if (pins.Left(i)) ins.Add(in + std::to_string(ins.Count() + 1));
    for (int i = 0; i < h; ++i)
        if (pins.Right(i))
            outs.Add(function ? std::string("f") : "y" + std::to_string(outs.Count() + 1));
}

std::string PaddedNames(StringList& lines, int count) {
    // Surplus names are cut from the caller's list, last ones first, while the padding below goes
    // into a copy. A negative count cuts nothing.
    while (lines.Count() > count && count >= 0)
        lines.Delete(lines.Count() - 1);
    // The missing names go in as empty items, so that the text reads back as count names
    // even when no line is left (a bare comma there would separate count + 1 of them).
    StringList names = lines;
    while (names.Count() < count)
        names.Add("");
    return names.CommaText();
}

bool NamedSymbolType(int typeId) {
    return typeId == kTypeXKx9 || typeId == kTypeXC || typeId == kTypeXDll ||
           typeId == kTypeFCustom || typeId == kTypeYFunction;
}

void StoreSymbolNames(int typeId, const SSymbolPins& pins, StringList& ins, StringList& outs,
                      CCustomElemType& symbol) {
    if (!NamedSymbolType(typeId)) return;
    // Pins are counted over the family's rows, not the symbol's height, so a pin left below that
    // height still takes a name; Crop removes such pins.
    const int rows = SymbolRows(SymbolFamily(typeId));
    symbol.in_names = PaddedNames(ins, SSymbolPins::Count(pins.left, rows));
    symbol.out_names = PaddedNames(outs, SSymbolPins::Count(pins.right, rows));
}

} // namespace kx9
