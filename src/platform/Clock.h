#pragma once
// Wall-clock milliseconds for time-outs and redraw pacing. (The C library's
// clock() counts CPU time of all threads here, which is not what callers mean.)

#include <cstdint>

namespace kx9 {

// Milliseconds since the first call in this process, from a steady clock.
std::int64_t ClockMs();

// The same milliseconds from the clock's last tick: a few times cheaper to read,
// at most one tick (a few milliseconds) behind ClockMs and never ahead of it.
// For time-outs of whole seconds that are polled at every step.
std::int64_t CoarseClockMs();

// Product a * b divided by c in 64 bits, rounded half away from zero;
// -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

} // namespace kx9
