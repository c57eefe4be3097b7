#pragma once
// The symbol editor's model: the working copy of a custom symbol's pins and dots, the families
// of element types it tells apart, and what a click in picture units does to the copy. Picture
// units are 32 to a grid unit, with row i at y = 32 i and column c at x = 32 (c + 1); left pins
// end at x = 0, right pins at x = 32 w + 32, top pins at y = -32, bottom pins at y = 32 h.

#include "document/Palette.h"
#include "platform/StringList.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class CCustomElemType;

namespace kx9 {

// The element types whose symbol the editor shapes, by the type id of their record.
enum class ESymbolFamily {
    kPlain,       // any other type: size and pin sets only
    kFunction,    // F_CUSTOM, Y_FUNCTION
    kBus,         // Y_BUS
    kWindings,    // L_CUSTOM, W_CUSTOM
    kCustomBlock, // X_CUSTOM
    kSubcircuit,  // X_KX9
    kCode,        // X_C, X_DLL
    kGate,        // Y_CUSTOM
};

inline constexpr int kTypeFCustom = palette::TypeId("F_CUSTOM");
inline constexpr int kTypeLCustom = palette::TypeId("L_CUSTOM");
inline constexpr int kTypeWCustom = palette::TypeId("W_CUSTOM");
inline constexpr int kTypeXCustom = palette::TypeId("X_CUSTOM");
inline constexpr int kTypeXKx9 = palette::TypeId("X_KX9");
inline constexpr int kTypeXC = palette::TypeId("X_C");
inline constexpr int kTypeXDll = palette::TypeId("X_DLL");
inline constexpr int kTypeYCustom = palette::TypeId("Y_CUSTOM");
inline constexpr int kTypeYFunction = palette::TypeId("Y_FUNCTION");
inline constexpr int kTypeYBus = palette::TypeId("Y_BUS");

ESymbolFamily SymbolFamily(int typeId);
// The number of height choices of a type's symbol (the width always has 32, windings 1).
int SymbolHeightChoices(int typeId);
// The rows over which a family's pins are drawn and counted: 256 for code and subcircuit
// blocks, 32 for the others.
int SymbolRows(ESymbolFamily family);

// Half the size of a click box, in picture units.
inline constexpr int kPinTolerance = 6;

// The working copy: pins on the left and right (bit i of word c: row 32 c + i), on the bottom
// and top (bit c: column c), and the windings' dots (bit i: rows 0 to 31).
struct SSymbolPins {
    std::array<std::uint32_t, 8> left{};
    std::array<std::uint32_t, 8> right{};
    std::uint32_t bottom = 0;
    std::uint32_t top = 0;
    std::uint32_t ldot = 0;
    std::uint32_t rdot = 0;

    static bool Bit(const std::array<std::uint32_t, 8>& side, int row);
    static void SetBit(std::array<std::uint32_t, 8>& side, int row, bool on);
    bool Left(int row) const { return Bit(left, row); }
    bool Right(int row) const { return Bit(right, row); }
    bool Bottom(int col) const { return col >= 0 && col < 32 && (bottom >> col & 1u); }
    bool Top(int col) const { return col >= 0 && col < 32 && (top >> col & 1u); }
    // Pins of a side among rows 0 to rows - 1.
    static int Count(const std::array<std::uint32_t, 8>& side, int rows);
    static bool Empty(const std::array<std::uint32_t, 8>& side);

    // Pins at rows h and below and at columns w and beyond disappear.
    void Crop(int w, int h);

    void ReadFrom(const CCustomElemType& symbol);
    // The pin sets (and, for windings, the dots) into the symbol, with its size.
    void WriteTo(CCustomElemType& symbol, int w, int h, bool windings) const;

    friend bool operator==(const SSymbolPins&, const SSymbolPins&) = default;
};

// The windings of a side among rows 0 to 31, paired in row order: (upper row, lower row).
std::vector<std::pair<int, int>> WindingPairs(const std::array<std::uint32_t, 8>& side);

// What OK makes of the windings, each side alone: an odd last pin goes with its dot, the dots
// below the last pin go, and a symbol without pins gets one winding at left rows 0 and 1.
void FinishWindings(SSymbolPins& pins);

// A click at picture point (x, y) on a symbol of width w and height h; view is the clock or
// output inversion. True when the preview must be drawn again. The windings' dot walk may
// clear dots at upper rows even when it answers false.
bool ClickSymbol(ESymbolFamily family, SSymbolPins& pins, int& view, int w, int h, int x, int y);
// Whether the mouse pointer at (x, y) stands over a spot that a click edits.
bool EditableSpot(ESymbolFamily family, const SSymbolPins& pins, int view, int w, int h, int x,
                  int y);

// The default names of a symbol's pins over its rows 0 to h - 1: "x1", "x2"... for the inputs
// ("b1"... for Y_FUNCTION), "f" per output of a function block, else "y1", "y2"...
void DefaultPinNames(int typeId, const SSymbolPins& pins, int h, StringList& ins, StringList& outs);

// The stored names of count pins: lines beyond count are dropped from lines, and one empty
// item is appended for each line that is missing.
std::string PaddedNames(StringList& lines, int count);

// Whether a type's symbol keeps the names of its inputs and outputs (X_KX9, X_C, X_DLL,
// F_CUSTOM, Y_FUNCTION).
bool NamedSymbolType(int typeId);
// What OK stores of the names of a named type: the input lines cut to the left pins and the
// output lines to the right pins over the family's rows (ins and outs get the cut), each
// missing name empty. Other types keep their names.
void StoreSymbolNames(int typeId, const SSymbolPins& pins, StringList& ins, StringList& outs,
                      CCustomElemType& symbol);

} // namespace kx9
