#pragma once
// Dialogs keep their designed size as the least one: a larger desktop font or a longer text
// grows them instead of clipping or overprinting their controls.

#include <QSize>

class QGridLayout;
class QWidget;

namespace kx9 {

// Gives w a grid as its layout whose one cell, (0, 0), keeps w at least `least` large, its
// margins included; a component of least that is 0 sets no bound. The caller puts its own
// layout into that cell. margin -1 keeps the style's margins.
QGridLayout* LayoutAtLeast(QWidget* w, QSize least, int margin = -1);

// Grows the window w to the height that its layout needs at its present width. A window does
// not follow the height of its word-wrapped texts by itself.
void FitHeightForWidth(QWidget* w);

} // namespace kx9
