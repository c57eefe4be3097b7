// Replaces the global allocation functions of the document tests with malloc and free, with
// one optional failure and a count of the allocations.

#include "document/FailingAlloc.h"

#include <cstdlib>
#include <new>

namespace {

// Smallest request in bytes that fails, with 0 meaning that nothing is armed. Both values are per
// thread, so one thread's setting and count leave the others alone.
thread_local std::size_t fail_from = 0;
thread_local std::size_t allocations = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    // The failing request disarms the threshold before it returns, so whatever is allocated while
    // the failure is handled succeeds. It has already been counted by then.
    if (fail_from != 0 && size >= fail_from) {
        fail_from = 0;
        return nullptr;
    }
    // malloc(0) may return null, which operator new would report as exhausted memory, so an empty
    // request takes one byte.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void FailNextAllocationFrom(std::size_t bytes) { fail_from = bytes; }

std::size_t AllocationCount() {
    return allocations;
}

void* operator new(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* p) noexcept { std::free(p); }

void operator delete[](void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
