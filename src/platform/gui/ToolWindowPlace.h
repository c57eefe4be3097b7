#pragma once
// Where the main window's tool windows (Components, Variables, Settings, Messages) open: a
// first showing puts each beside the document area in a place of its own, and every showing
// keeps the window where the user can take it, inside the desktop's work area with its title
// bar, never over the main window's menu bar, tool bar or navigation bar, nor over the tool
// bars along the sides of a maximised document window.

#include <QSize>
#include <Qt>

class QWidget;

namespace kx9 {

// The first place of one tool window: the corner of the owner's document area it keeps to,
// and the client size of the tool windows placed at that corner before it (a width moves it
// left of them, a height below or above them).
struct SToolSlot {
    Qt::Corner corner = Qt::TopRightCorner;
    QSize beside;
};

// Called before window (a top-level window owned by the main window) shows. Without a place
// of its own (placed false) it goes to its slot and placed becomes true; then, as for every
// stored or moved place, it is moved (and shrunk only when larger) into the work area of its
// screen, or of the screen its owner shows on, and below the owner's bars when it covers
// them. Nothing happens while the owner has no document area.
void PlaceToolWindow(QWidget* window, const SToolSlot& slot, bool& placed);

} // namespace kx9
