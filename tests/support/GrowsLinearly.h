#pragma once
// A pass that should be linear, measured by the questions it asks at two sizes four times
// apart: about four times as many (a sort adds a little), where a pass that searches the
// whole list for every object asks sixteen times as many.

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace kx9test {

inline void ExpectGrowsLinearly(const std::function<std::int64_t(int)>& questionsFor, int small) {
    const std::int64_t few = questionsFor(small);
    const std::int64_t many = questionsFor(4 * small);
    EXPECT_GT(few, 0);
    EXPECT_LT(double(many) / double(few), 6.0) << few << " then " << many;
}

} // namespace kx9test
