#include "platform/Prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kx9 {

bool PrefaultPages(void* data, std::size_t bytes) {
#if defined(__linux__)
    if (!data || bytes == 0) return false;
#if !defined(MADV_POPULATE_WRITE)
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14
#endif
    static const std::uintptr_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? std::uintptr_t(size) : std::uintptr_t(4096);
    }();
    // Whole pages: the first and the last may be shared with neighbouring
    // memory of the same mapping, which the request leaves as it is.
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const std::uintptr_t to =
        (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}

} // namespace kx9
