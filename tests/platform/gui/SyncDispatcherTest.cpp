/*
 * Checks that calls a worker thread makes through kx9::Synchronize run on the main thread while
 * that thread turns its Qt event loop.
 */
#include "platform/gui/SyncDispatcher.h"

#include "platform/Thread.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace sync_dispatcher_test {
namespace {

TEST(SyncDispatcher, EventLoopRunsTheWorkersCallsOnTheMainThread) {
    kx9::InstallSyncDispatcher();
    kx9::InstallSyncDispatcher(); // once only
    std::atomic<int> onMain{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; i++)
            kx9::Synchronize([&] {
                if (kx9::IsMainThread()) onMain++;
            });
        // Set after the last of the 50 calls has returned, so the wait ends no sooner than that.
        done = true;
    });
    // Only the event loop serves the calls here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    worker.join();
    EXPECT_EQ(onMain, 50);
}

} // namespace
} // namespace sync_dispatcher_test
