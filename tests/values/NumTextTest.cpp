#include "values/NumText.h"

#include "values/ErrStr.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(NumText, ReadsPlainForms) {
    SNumber n;
    ASSERT_TRUE(indig_number("15", &n, false));
    EXPECT_EQ(n.type, NUM_INT);
    EXPECT_EQ(n.i, 15);
    ASSERT_TRUE(indig_number("4k7", &n, false));
    EXPECT_EQ(n.type, NUM_DOUBLE);
    EXPECT_DOUBLE_EQ(n.d, 4700.0);
    EXPECT_FALSE(indig_number("5MHz", &n, false));
    EXPECT_EQ(m_global_errstr, "Syntax error: 'H' is invalid character");
}

TEST(NumText, Sprintf3Basics) {
    EXPECT_EQ(sprintf3(0.5, 12), "500e-3");
    EXPECT_EQ(sprintf3(1234.5, 12), "1.2345e+3");
    EXPECT_EQ(sprintf3(999.9999999999999, 12), "1e+3");
}

} // namespace
