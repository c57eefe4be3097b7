/*
 * GoogleTest finds these overloads by argument-dependent lookup when an assertion fails, so they
 * stay in the global namespace with Qt's types, not in kx9test.
 */
#pragma once
// Readable failure output of the drawing value types and Qt's geometry types.

#include "platform/Types.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <ostream>

inline void PrintTo(const TPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
// Prints the four edges, not a size.
inline void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << " x " << s.height();
}
// Prints corner, then size: QRect(10, 20, 30, 40) gives "(10, 20) 30 x 40".
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
