#pragma once
// The main window's window area of document windows where Qt's QMdiArea and the desktop
// model we follow differ: where a new document window opens, the restored bounds that a
// maximised or minimised document window keeps, and the two tilings of the Window menu.

#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kx9 {

// Makes widget a document window of the area, placed as the desktop places a new one:
// maximised while the active window is maximised (restoring to the default bounds), else
// at the next cascade step with the default size, three quarters of the area each way but
// no narrower than the contents' size hint where the area is wide enough for that. The
// window keeps its restored bounds from here on (NormalGeometry), and it never becomes
// smaller than its contents allow.
QMdiSubWindow* AddDocumentWindow(QMdiArea* area, QWidget* widget);

// Where AddDocumentWindow puts a normal window when `others` windows are open already.
QRect DefaultDocumentWindowGeometry(const QMdiArea* area, const QWidget* window, int others);

// Records the window's bounds whenever it is neither maximised nor minimised, for
// NormalGeometry; once per window.
void KeepNormalGeometry(QWidget* window);

// The window's restored (normal) bounds in its parent's coordinates, also while it is
// maximised or minimised; a null rectangle when a child window was never normal since
// KeepNormalGeometry.
QRect NormalGeometry(const QWidget* window);

// Tile Horizontally (stacked): the windows one above the other, each the area's full
// width. Tile Vertically (side by side): the windows next to each other, each the area's
// full height. When the windows do not fit so at their minimum size, the stack continues in
// further columns of equal width (the row in further rows of equal height), as few as hold
// them and filled as evenly as they can be, each split evenly among its windows. Maximised
// windows are restored first; minimised and hidden windows stay as they are, and the
// tiling keeps clear of the minimised windows' row at the bottom. Every window stays
// inside the area's viewport, overlapping its neighbour where even that does not fit.
void TileDocumentWindows(QMdiArea* area, bool stacked);

} // namespace kx9
