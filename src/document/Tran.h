#pragma once
// An analysis of a document: the transient or the AC result set with its
// traces, runs and lock. So far it holds the memory statistic that the point
// store keeps up to date; the rest of the analysis joins it here.

#include <atomic>
#include <cstdint>

class CTran {
public:
    // Bytes held for the runs of this analysis: point chunks, the solver's
    // matrices and the delay histories. Atomic because the solver counts its
    // matrices outside the analysis lock.
    std::atomic<std::uint64_t> memory_in_use{0};
};
