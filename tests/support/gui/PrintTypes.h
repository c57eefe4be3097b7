#pragma once
// Readable failure output of the drawing value types.

#include "platform/Types.h"

#include <ostream>

inline void PrintTo(const TPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
