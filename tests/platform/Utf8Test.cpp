#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace utf8_test {

namespace {

struct CutCase {
    const char* text;
    std::size_t max_bytes;
    const char* expected;
};

class Utf8Prefix : public ::testing::TestWithParam<CutCase> {};

TEST_P(Utf8Prefix, NeverEndsInsideACharacter) {
    EXPECT_EQ(kx9::Utf8Prefix(GetParam().text, GetParam().max_bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Prefix,
    ::testing::Values(CutCase{"abc", 5, "abc"}, CutCase{"abc", 2, "ab"}, CutCase{"abc", 0, ""},
                      // a, then the two bytes of a-umlaut.
                      CutCase{"a\xc3\xa4", 2, "a"}, CutCase{"a\xc3\xa4", 3, "a\xc3\xa4"},
                      CutCase{"a\xc3\xa4z", 3, "a\xc3\xa4"},
                      // The three bytes of the euro sign.
                      CutCase{"\xe2\x82\xac!", 1, ""}, CutCase{"\xe2\x82\xac!", 2, ""},
                      CutCase{"\xe2\x82\xac!", 3, "\xe2\x82\xac"},
                      // Four bytes of an emoji.
                      CutCase{"x\xf0\x9f\x98\x80", 4, "x"},
                      CutCase{"x\xf0\x9f\x98\x80y", 5, "x\xf0\x9f\x98\x80"},
                      // Stray continuation bytes are cut like any byte.
                      CutCase{"\x80\x80\x80\x80\x80", 2, "\x80\x80"}));

} // namespace

} // namespace utf8_test
