/*
 * Makes dlopen fail and checks that kx9::DlErrorText returns the loader's message, naming the
 * library, on the first call and an empty string on the next.
 */
#include "platform/DlError.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace dl_error_test {

namespace {

TEST(DlError, GivesTheLoadersMessageOnce) {
    kx9::DlErrorText(); // forget anything earlier
    EXPECT_EQ(dlopen("/nonexistent/kx9-no-such-library.so", RTLD_NOW), nullptr);
    const std::string text = kx9::DlErrorText();
    EXPECT_NE(text.find("kx9-no-such-library.so"), std::string::npos) << text;
    EXPECT_EQ(kx9::DlErrorText(), "");
}

} // namespace

} // namespace dl_error_test
