#pragma once
// Small value types of the desktop toolkit that the core stores in documents.

#include <cstdint>

// A colour: red in the lowest byte, then green, then blue; the highest byte is
// a system-colour flag that documents do not store.
using TColor = std::int32_t;

// A point in pixels or grid units.
struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

inline TPoint Add(TPoint a, TPoint b) {
    return {a.x + b.x, a.y + b.y};
}

inline TPoint Sub(TPoint a, TPoint b) {
    return {a.x - b.x, a.y - b.y};
}

// A rectangle: left, top, right and bottom edges.
struct TRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

// p lies in r, its edges included.
inline bool InsideClosed(const TRect& r, TPoint p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
