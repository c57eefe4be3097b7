#pragma once
// The monitors of the desktop, for placing windows.

#include "platform/Types.h"

#include <vector>

namespace kx9 {

// The bounds of each monitor (right and bottom excluded), the primary one first.
std::vector<TRect> MonitorRects();

// The monitor that holds the centre of r, else the nearest one; -1 for an empty list.
int MonitorOf(const std::vector<TRect>& monitors, TRect r);

} // namespace kx9
