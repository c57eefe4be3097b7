/*
 * Carries name and style into a QFont; the stored point size and colour play no part here.
 */
#include "platform/gui/Font.h"

#include <algorithm>

namespace kx9 {

QFont ToQFont(const CFont& font, int pixel_height) {
    QFont f(QString::fromStdString(font.name));
    f.setPixelSize(std::max(1, pixel_height));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

} // namespace kx9
