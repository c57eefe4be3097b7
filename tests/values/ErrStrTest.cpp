/*
 * Checks that m_global_errstr is held per thread: a worker neither sees the main thread's message
 * nor overwrites it with its own text.
 */
#include "values/ErrStr.h"

#include <gtest/gtest.h>

#include <thread>

namespace err_str_test {

namespace {

TEST(ErrStr, EachThreadHasItsOwnText) {
    m_global_errstr = "main thread message";
    std::string seen_in_worker = "unset";
    std::thread worker([&] {
        seen_in_worker = m_global_errstr;
        m_global_errstr = "worker message";
    });
    worker.join();
    EXPECT_EQ(seen_in_worker, "");
    EXPECT_EQ(m_global_errstr, "main thread message");
}

} // namespace

} // namespace err_str_test
