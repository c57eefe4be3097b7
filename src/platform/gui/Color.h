#pragma once
// Colours of the desktop model (TColor: red in the lowest byte, then green, then blue) and
// their Qt form.

#include "platform/Types.h"

#include <QColor>

namespace kx9 {

// "No colour": an unset swatch of a colour list, drawn as a crossed white box.
inline constexpr TColor kNoColor = 0x0FFFFFFF;
// The highest byte set marks a system colour whose low byte is the index of that colour.
inline constexpr TColor kSystemColorFlag = TColor(0x80000000u);
inline constexpr TColor kBtnFaceColor = kSystemColorFlag | 15;
inline constexpr TColor kWindowColor = kSystemColorFlag | 5;
inline constexpr TColor kWindowTextColor = kSystemColorFlag | 8;

constexpr TColor Rgb(int r, int g, int b) {
    return TColor(r | (g << 8) | (b << 16));
}
constexpr int RedOf(TColor c) {
    return c & 0xFF;
}
constexpr int GreenOf(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int BlueOf(TColor c) {
    return (c >> 16) & 0xFF;
}

// An opaque QColor; "no colour" gives an invalid QColor, a system colour the application
// palette's colour for it.
QColor ToQColor(TColor c);
// The colour value of an opaque QColor (alpha dropped).
TColor FromQColor(const QColor& c);
// The value of a colour as drawn in the screen image: system colours resolved, no flag.
TColor ResolveColor(TColor c);

} // namespace kx9
