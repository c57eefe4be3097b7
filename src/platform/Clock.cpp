#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

namespace kx9 {

namespace {

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point& ClockStart() {
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

} // namespace

std::int64_t ClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - ClockStart())
        .count();
}

std::int64_t CoarseClockMs() {
#if defined(__linux__) && defined(CLOCK_MONOTONIC_COARSE)
    // The steady clock is CLOCK_MONOTONIC here; its coarse form reads the last tick's
    // time without asking the clock hardware.
    const std::int64_t start =
        std::chrono::duration_cast<std::chrono::nanoseconds>(ClockStart().time_since_epoch())
            .count();
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0) {
        const std::int64_t now = std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        // Just after the first call the last tick may lie before the start.
        return std::max<std::int64_t>(0, (now - start) / 1000000);
    }
#endif
    return ClockMs();
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t p = std::int64_t(a) * std::int64_t(b);
    const std::int64_t half = (c < 0 ? -std::int64_t(c) : std::int64_t(c)) / 2;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t mag = (p < 0 ? -p : p) + half;
    const std::int64_t q = mag / (c < 0 ? -std::int64_t(c) : std::int64_t(c));
    const std::int64_t r = negative ? -q : q;
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(r);
}

} // namespace kx9
