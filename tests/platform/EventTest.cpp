/*
 * Takes a kx9::CEvent through unset, set and reset on one thread, then lets a second thread set it
 * for the waiting one.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>
#include <thread>

namespace event_test {
namespace {

TEST(Event, StaysSetUntilResetAndWakesAWaiter) {
    kx9::CEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(event.IsSet()); // a wait does not reset it
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    std::thread setter([&event] { event.Set(); });
    // Holds whether the setter runs before or during the wait, because the event stays set.
    EXPECT_TRUE(event.Wait(std::chrono::seconds(30)));
    setter.join();
}

} // namespace
} // namespace event_test
