#pragma once
// Makes the next allocation of this thread of at least `bytes` bytes fail with std::bad_alloc,
// to exercise what happens when memory runs out. 0 turns it off.

#include <cstddef>

void FailNextAllocationFrom(std::size_t bytes);
// The allocations this thread has made so far, for tests that bound the work of an operation
// by the memory requests it makes.
std::size_t AllocationCount();
