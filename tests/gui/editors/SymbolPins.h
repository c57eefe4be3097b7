#pragma once
// A symbol editor's working copy with pins at the rows and columns given.

#include "gui/editors/CmpSymbol.h"

#include <cstdint>
#include <initializer_list>

namespace kx9test {

inline kx9::SSymbolPins SymbolPins(std::initializer_list<int> left,
                                   std::initializer_list<int> right, std::uint32_t bottom = 0,
                                   std::uint32_t top = 0) {
    kx9::SSymbolPins p;
    for (int r : left)
        kx9::SSymbolPins::SetBit(p.left, r, true);
    for (int r : right)
        kx9::SSymbolPins::SetBit(p.right, r, true);
    p.bottom = bottom;
    p.top = top;
    return p;
}

} // namespace kx9test
