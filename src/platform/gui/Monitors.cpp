/*
 * Lists the desktop's screens as rectangles and picks the one a window rectangle belongs to by the
 * distance from its centre.
 */
#include "platform/gui/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdint>
#include <limits>

namespace kx9 {

std::vector<TRect> MonitorRects() {
    std::vector<TRect> rects;
    const QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&rects](const QScreen* s) {
        const QRect g = s->geometry();
        // QRect's right() is left + width - 1, so the excluded edges are computed from the size.
        rects.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    };
    if (primary) add(primary);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary) add(s);
    return rects;
}

int MonitorOf(const std::vector<TRect>& monitors, TRect r) {
    // Summed in 64 bits, since two int edges could overflow.
    const std::int64_t cx = (std::int64_t(r.left) + r.right) / 2;
    const std::int64_t cy = (std::int64_t(r.top) + r.bottom) / 2;
    int best = -1;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < int(monitors.size()); ++i) {
        const TRect& m = monitors[i];
        // Zero inside: with edges 0 and 1920, a centre at 1919 gives 0 and one at 1920 gives 1.
        const std::int64_t dx = cx < m.left ? m.left - cx : cx >= m.right ? cx - m.right + 1 : 0;
        const std::int64_t dy = cy < m.top ? m.top - cy : cy >= m.bottom ? cy - m.bottom + 1 : 0;
        const std::int64_t d = dx * dx + dy * dy;
        // Strict, so a tie keeps the earlier monitor.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

} // namespace kx9
