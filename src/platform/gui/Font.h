#pragma once
// A font as the program keeps it: the stored name (substitutes are chosen only when drawing),
// the size in points, the style and a colour, which a QFont does not carry.

#include "platform/Text.h"
#include "platform/Types.h"

#include <QFont>

namespace kx9 {

struct CFont {
    AnsiString name = "Tahoma";
    int size = 10; // points
    TColor color = 0;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const CFont&, const CFont&) = default;
};

// The Qt font for drawing: the given cell height in pixels (at least 1), no antialiasing, so
// that texts drawn into the screen image are exact pixels.
QFont ToQFont(const CFont& font, int pixel_height);

} // namespace kx9
