#pragma once
// The process-wide random generator of the C library, as the values 0 to
// 32767 whatever the library's own range. Several threads may draw at once.

namespace kx9 {

inline constexpr int RAND_C_MAX = 32767;

// The next value, 0 to RAND_C_MAX.
int RandC();

// Reseeds the generator (srand).
void SRandC(unsigned seed);

} // namespace kx9
