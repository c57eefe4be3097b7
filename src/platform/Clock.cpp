#include "platform/Clock.h"

#include <chrono>
#include <limits>

namespace kx9 {

std::int64_t ClockMs() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point start = clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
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
