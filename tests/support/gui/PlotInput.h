#pragma once
// Mouse and wheel events sent straight to a widget (a graph window's plot), with the buttons
// and keys the test gives, as the desktop would deliver them.

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace kx9test {

// A press or release of the left button, or a move with the buttons held.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A wheel turn of delta eighths of a degree, negative toward the user.
inline void SendWheel(QWidget* w, QPoint p, int delta,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(p), w->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace kx9test
