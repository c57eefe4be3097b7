/*
 * Checks that a value shared between threads behaves like a plain one: it can be copied within a
 * record, assigned and computed with, and read by one thread while another writes it.
 */
#include "platform/SharedValue.h"

#include <gtest/gtest.h>
#include <thread>

namespace shared_value_test {
namespace {

struct SSharedValueTestRecord {
    kx9::CSharedValue<int> width = 3;
    kx9::CSharedValue<bool> flag = true;
};

TEST(SharedValue, CopiesAndAssignsLikeItsValue) {
    SSharedValueTestRecord a;
    a.width = 7;
    SSharedValueTestRecord b = a; // records holding shared values stay copyable
    EXPECT_EQ(b.width, 7);
    EXPECT_TRUE(b.flag);
    b.width = b.width + 1;
    a = b;
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(b.width.load(), 8);
}

TEST(SharedValue, WorkerReadsWhileTheMainThreadWrites) {
    kx9::CSharedValue<int> interval = 100;
    std::thread reader([&] {
        for (int i = 0; i < 10000; ++i) {
            const int v = interval;
            // A failed ASSERT returns from this lambda only, so the join below is still reached.
            ASSERT_TRUE(v == 100 || v == 500) << v;
        }
    });
    for (int i = 0; i < 10000; ++i)
        interval = (i % 2) ? 100 : 500;
    reader.join();
}

} // namespace
} // namespace shared_value_test
