/*
 * Checks kx9::MulDiv against a table of products divided and rounded to the nearest integer, where
 * -1 also stands for a refused calculation.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace clock_mul_div_test {
namespace {

struct MulDivRow {
    int a, b, c, expected;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesZeroDivisorAndOverflow) {
    // -2 * 8 / 32 = -0.5 rounds to a true -1, so the refusal rows use positive operands, which
    // could not give -1 as a quotient.
    const MulDivRow rows[] = {
        {10, 32, 32, 10},
        {1, 8, 32, 0},
        {2, 8, 32, 1}, // 0.25 -> 0, 0.5 -> 1
        {3, 8, 32, 1},
        {-2, 8, 32, -1},
        {2, -8, 32, -1}, // -0.5 -> -1
        {-2, -8, 32, 1},
        {2, 8, -32, -1},
        {5, 7, 3, 12}, // 35 / 3 = 11.67
        {100, 12, 10, 120},
        {7, 1, 0, -1},
        {0, 5, 7, 0},
        // The product needs 64 bits: 2^31 - 1 squared over itself.
        {2147483647, 2147483647, 2147483647, 2147483647},
        {2147483647, 2, 1, -1}, // beyond the 32-bit range
    };
    for (const MulDivRow& r : rows)
        EXPECT_EQ(kx9::MulDiv(r.a, r.b, r.c), r.expected) << r.a << " * " << r.b << " / " << r.c;
}

} // namespace
} // namespace clock_mul_div_test
