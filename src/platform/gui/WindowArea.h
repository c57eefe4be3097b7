#pragma once
// The main window's window area of document windows where Qt's QMdiArea and the desktop
// model we follow differ: where a new document window opens.

#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kx9 {

// Makes widget a document window of the area, placed as the desktop places a new one:
// maximised while the active window is maximised (restoring to the default bounds), else
// at the next cascade step with the default size, three quarters of the area each way. The
// window never becomes smaller than its contents allow.
QMdiSubWindow* AddDocumentWindow(QMdiArea* area, QWidget* widget);

// Where AddDocumentWindow puts a normal window when `others` windows are open already.
QRect DefaultDocumentWindowGeometry(const QMdiArea* area, const QWidget* window, int others);

} // namespace kx9
