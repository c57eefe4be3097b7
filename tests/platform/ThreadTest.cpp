#include "platform/Thread.h"

#include "platform/Event.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace thread_test {
namespace {

using namespace std::chrono_literals;

// Counts passes until told to end; each pass may make a synchronous call.
class CCountThread : public kx9::CThread {
public:
    explicit CCountThread(bool sync) : m_sync(sync) {}
    std::atomic<int> passes{0};
    std::atomic<int> syncRuns{0};
    std::atomic<bool> syncOnMain{true};

protected:
    void Execute() override {
        while (!Terminated()) {
            passes++;
            if (m_sync)
                kx9::Synchronize([this] {
                    if (!kx9::IsMainThread()) syncOnMain = false;
                    syncRuns++;
                });
            else
                std::this_thread::yield();
        }
    }

private:
    bool m_sync;
};

// Waits for the main thread's calls without a dispatcher: only WaitFor serves them.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        kx9::ProcessSyncCalls();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Thread, StartsSuspendedAndEndsOnTerminate) {
    EXPECT_TRUE(kx9::IsMainThread());
    CCountThread thread(false);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(thread.passes, 0); // nothing runs before Resume
    EXPECT_FALSE(thread.Finished());
    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(WaitUntil([&] { return thread.passes > 0; }));
    thread.Terminate();
    EXPECT_TRUE(thread.Terminated());
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    thread.WaitFor(); // a second wait returns at once
}

TEST(Thread, NeverResumedThreadIsDeletedWithoutWaiting) {
    auto thread = std::make_unique<CCountThread>(true);
    thread->WaitFor();
    thread.reset();
    SUCCEED();
}

TEST(Thread, WaitForServesTheWorkersSynchronousCalls) {
    // The worker blocks in a synchronous call when the main thread starts waiting for it; the
    // wait must run that call, or the two would wait for each other.
    CCountThread thread(true);
    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(WaitUntil([&] { return thread.syncRuns >= 3; }));
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.syncOnMain);
    EXPECT_GE(thread.passes, thread.syncRuns);
}

TEST(Thread, SynchronizeOnTheMainThreadRunsAtOnce) {
    int runs = 0;
    kx9::Synchronize([&runs] { runs++; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(kx9::ProcessSyncCalls(), 0);
}

TEST(Thread, SynchronizedExceptionReachesTheWorker) {
    class CThrowing : public kx9::CThread {
    public:
        std::atomic<bool> caught{false};

    protected:
        void Execute() override {
            try {
                kx9::Synchronize([] { throw std::runtime_error("main"); });
            } catch (const std::runtime_error&) {
                caught = true;
            }
        }
    } thread;
    ASSERT_TRUE(thread.Resume());
    thread.WaitFor();
    EXPECT_TRUE(thread.caught);
}

TEST(Thread, ManyStartStopCyclesNeverHang) {
    // Stops land at every point of the worker's pass: before its first pass, inside a
    // synchronous call, between calls.
    for (int i = 0; i < 300; i++) {
        auto thread = std::make_unique<CCountThread>(i % 3 != 0);
        ASSERT_TRUE(thread->Resume());
        // Every other stop comes after a few of the worker's passes (a synchronous worker's
        // inside or between its calls), the rest at once, before the first pass as a rule.
        if (i % 2) {
            const int passes = i % 7;
            ASSERT_TRUE(WaitUntil([&] { return thread->passes >= passes; })) << "cycle " << i;
        }
        thread->Terminate();
        thread->WaitFor();
        ASSERT_TRUE(thread->Finished()) << "cycle " << i;
    }
}

TEST(Thread, HandedOverThreadDeletesItself) {
    // The hand-over runs on the main thread inside a synchronous call and tests Terminated
    // there, so the owner either deletes the thread itself or never sees it again.
    struct SOwner {
        kx9::CThread* thread = nullptr;
    };
    class CHandOver : public kx9::CThread {
    public:
        CHandOver(SOwner* owner, std::atomic<int>* deleted) : m_owner(owner), m_deleted(deleted) {}
        ~CHandOver() override { (*m_deleted)++; }

    protected:
        void Execute() override {
            kx9::Synchronize([this] {
                if (Terminated()) return;
                FreeOnTerminate = true;
                m_owner->thread = nullptr;
            });
        }

    private:
        SOwner* m_owner;
        std::atomic<int>* m_deleted;
    };
    for (int i = 0; i < 200; i++) {
        SOwner owner;
        std::atomic<int> deleted{0};
        auto* thread = new CHandOver(&owner, &deleted);
        owner.thread = thread;
        ASSERT_TRUE(thread->Resume());
        if (i % 2) {
            // Let the thread hand itself over.
            ASSERT_TRUE(WaitUntil([&] { return deleted == 1; }));
            EXPECT_EQ(owner.thread, nullptr);
        } else {
            // Or stop it first: the owner still holds it and deletes it.
            kx9::ProcessSyncCalls();
            if (owner.thread) {
                owner.thread->Terminate();
                owner.thread->WaitFor();
                delete owner.thread;
            }
            ASSERT_TRUE(WaitUntil([&] { return deleted == 1; }));
        }
    }
    ASSERT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
}

TEST(Thread, WorkerWaitsOnEventInSlicesAndStopsPromptly) {
    // The event is never set: the worker ends on the stop request alone, within the slice
    // it is waiting in when the request comes.
    class CWaiting : public kx9::CThread {
    public:
        kx9::CEvent go;
        std::atomic<int> slices{0};

    protected:
        void Execute() override {
            while (!Terminated()) {
                if (go.Wait(10ms)) break;
                slices++;
            }
        }
    } thread;
    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(WaitUntil([&] { return thread.slices > 0; }));
    thread.Terminate();
    const int atRequest = thread.slices;
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_LE(thread.slices, atRequest + 1);
}

} // namespace
} // namespace thread_test
