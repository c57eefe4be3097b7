#include "platform/Prefault.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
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

bool UseLargeHeapPages() {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kReserve = std::size_t(32) << 20;
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    constexpr std::size_t kBlock = std::size_t(64) << 10;
    constexpr int kBlocks = 8;
    // The heap grows by the reserve beyond each request and keeps it when it is trimmed.
    // Setting it fixes the size from which a request is mapped apart, which the allocator
    // would otherwise raise as mapped blocks are freed: it is fixed where that rise ends, so
    // that large blocks freed and made again (the sparse factors) keep coming from the heap.
    if (mallopt(M_TOP_PAD, int(kReserve)) != 1 || mallopt(M_MMAP_THRESHOLD, int(kReserve)) != 1)
        return false;
    const auto top = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
    const std::uintptr_t from = top();
    if (from == std::uintptr_t(-1)) return false;
    // Blocks until the heap has grown (the top it had may hold a few), freed again at once.
    void* volatile blocks[kBlocks] = {};
    for (int k = 0; k < kBlocks && top() == from; ++k)
        blocks[k] = std::malloc(kBlock);
    for (void* block : blocks)
        std::free(block);
    const std::uintptr_t to = top();
    const std::uintptr_t start = (from + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = to & ~(kLargePage - 1);
    if (to == std::uintptr_t(-1) || end <= start) return false;
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return false;
    // The freed blocks went back to the top, which the next requests are cut from; below the
    // first large page it lies in small pages, each a page fault of its own. That space is
    // taken once, up to where the first large page begins (a block's header lies before it),
    // and never used nor made resident, so that what comes next lies in large pages.
    const auto next = reinterpret_cast<std::uintptr_t>(blocks[0]);
    if (next != 0 && next < start) {
        // Held for the program's life; volatile, so that the request is not left out.
        [[maybe_unused]] static void* volatile below_large_pages = nullptr;
        below_large_pages = std::malloc(start - next);
    }
    return true;
#else
    return false;
#endif
}

} // namespace kx9
