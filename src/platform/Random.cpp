#include "platform/Random.h"

#include <cstdlib>
#include <mutex>

namespace kx9 {
namespace {

std::mutex& GeneratorLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

static_assert(RAND_MAX >= RAND_C_MAX, "the C generator must give at least 15 bits");

int RandC() {
    long long r;
    {
        std::lock_guard<std::mutex> guard(GeneratorLock());
        r = std::rand();
    }
    // The top 15 bits of the library's range: every value equally likely
    // when RAND_MAX + 1 is a power of two.
    return static_cast<int>(r * (RAND_C_MAX + 1LL) / (static_cast<long long>(RAND_MAX) + 1));
}

void SRandC(unsigned seed) {
    std::lock_guard<std::mutex> guard(GeneratorLock());
    std::srand(seed);
}

} // namespace kx9
