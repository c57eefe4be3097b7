#pragma once
// The memory the process may still take without the system running short.

#include <cstdint>

namespace kx9 {

// Bytes of memory available for new allocations: what the system reports it can give
// without swapping, or its physical memory where it reports no such figure; 0 when
// neither is known.
std::uint64_t AvailableMemoryBytes();

} // namespace kx9
