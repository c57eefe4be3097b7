/*
 * Converts between stored colours and Qt's. System colours are looked up in the application
 * palette at each call, so a changed palette shows in the next conversion.
 */
#include "platform/gui/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace kx9 {

namespace {

QColor SystemColor(int index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 5:
        return palette.color(QPalette::Base);
    case 8:
        return palette.color(QPalette::Text);
    case 15:
        return palette.color(QPalette::Button);
    default:
        return palette.color(QPalette::Window);
    }
}

} // namespace

QColor ToQColor(TColor c) {
    if (c == kNoColor) return QColor();
    if (c & kSystemColorFlag) return SystemColor(c & 0xFF);
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

TColor FromQColor(const QColor& c) {
    return Rgb(c.red(), c.green(), c.blue());
}

TColor ResolveColor(TColor c) {
    if (c & kSystemColorFlag) return FromQColor(SystemColor(c & 0xFF));
    // Drops the highest byte, so kNoColor, 0x0FFFFFFF, comes out as white, 0xFFFFFF.
    return c & 0xFFFFFF;
}

} // namespace kx9
