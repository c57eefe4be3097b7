/*
 * Runs kx9::ReadLeadingInt and kx9::LeadingInt over one table, so that both agree on blanks,
 * signs, trailing text and numbers beyond int.
 */
#include "platform/LeadingInt.h"

#include <climits>
#include <gtest/gtest.h>

namespace leading_int_test {

namespace {

struct LeadingCase {
    const char* text;
    int value;
    bool read;
    std::size_t end; // position after what was read
};

TEST(LeadingInt, ReadsLikeAtolAndSaturates) {
    const LeadingCase cases[] = {
        {"42", 42, true, 2},
        {"  -7,x", -7, true, 4},
        {"+3.9", 3, true, 2},
        {"\t\n12abc", 12, true, 4},
        {"", 0, false, 0},
        {"  x1", 0, false, 0},
        {"-", 0, false, 0},
        {"99999999999999999999", INT_MAX, true, 20},
        {"-99999999999999999999", INT_MIN, true, 21},
    };
    for (const LeadingCase& c : cases) {
        std::size_t pos = 0;
        // No row expects -1, so a failed read must store 0 itself. It must also leave pos at 0,
        // even after leading blanks as in "  x1".
        int value = -1;
        EXPECT_EQ(kx9::ReadLeadingInt(c.text, pos, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
        EXPECT_EQ(kx9::LeadingInt(c.text), c.value) << c.text;
    }
}

} // namespace

} // namespace leading_int_test
