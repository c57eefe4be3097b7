/*
 * Checks that kx9::RandC stays in its range, repeats its sequence after kx9::SRandC with the same
 * seed, and keeps to the range when several threads draw at once.
 */
#include "platform/Random.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace random_test {

namespace {

TEST(Random, ValuesStayInTheFifteenBitRange) {
    // The fixed seed gives the same draws on each run, so the bounds on low and high do not fail
    // by chance.
    kx9::SRandC(1);
    int low = kx9::RAND_C_MAX;
    int high = 0;
    for (int k = 0; k < 20000; ++k) {
        const int r = kx9::RandC();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kx9::RAND_C_MAX);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    // 20000 draws cover nearly the whole range.
    EXPECT_LT(low, 100);
    EXPECT_GT(high, kx9::RAND_C_MAX - 100);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
    kx9::SRandC(12345);
    std::vector<int> first;
    for (int k = 0; k < 50; ++k)
        first.push_back(kx9::RandC());
    kx9::SRandC(12345);
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(kx9::RandC(), first[k]) << k;
}

TEST(Random, SeveralThreadsMayDrawAtOnce) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector is not resized meanwhile, so the
    // counters need no lock. They are read after the joins.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            for (int k = 0; k < 5000; ++k) {
                const int r = kx9::RandC();
                if (r < 0 || r > kx9::RAND_C_MAX) ++bad[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(bad[t], 0);
}

} // namespace

} // namespace random_test
