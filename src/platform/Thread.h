#pragma once
// Worker threads and synchronous calls into the main thread.
//
// A worker never touches the user interface itself: it hands a function to Synchronize, which
// queues it for the main thread, wakes the main thread's dispatcher and blocks until the
// function has run there. The main thread runs the queue from its event loop (the dispatcher
// of platform/gui/SyncDispatcher.h) and, while it waits for a worker to end (CThread::WaitFor),
// from that wait, so stopping a worker that is waiting for the main thread never deadlocks.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kx9 {

// The thread that runs the user interface: the one that started the program.
bool IsMainThread();

// Runs fn on the main thread and returns when it has run; on the main thread itself it runs
// at once. An exception thrown by fn is passed back to the caller. Hold no lock while calling.
void Synchronize(const std::function<void()>& fn);

// Runs the queued synchronous calls, in order, on the main thread (elsewhere it does nothing).
// Answers how many ran.
int ProcessSyncCalls();

// The main thread's wake-up for a newly queued call (the dispatcher installs one); without it
// the calls wait for ProcessSyncCalls or a WaitFor. The poster may run on any thread, after
// the call is queued. Answers the poster it replaces, so that it can be put back.
std::function<void()> SetSyncPoster(std::function<void()> poster);

// A worker thread, created suspended: Resume starts Execute on a thread of its own.
// The owner either waits for it (Terminate, WaitFor) and deletes it, or, before Execute
// returns, hands it over with FreeOnTerminate, after which the thread deletes itself.
class CThread {
public:
    CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // Waits for a running Execute to return; the owner has asked it to end before.
    virtual ~CThread();

    // Starts the thread once; false when the system could not make it.
    bool Resume();
    // Asks Execute to end; it polls Terminated.
    void Terminate() { m_terminated = true; }
    bool Terminated() const { return m_terminated; }
    // Returns when Execute has returned (at once when it never started). On the main thread it
    // keeps running the queued synchronous calls meanwhile.
    void WaitFor();
    bool Finished() const { return m_finished; }

    // Set before Execute returns: the thread deletes itself afterwards, and nobody else may.
    std::atomic<bool> FreeOnTerminate{false};

    // Threads made by Resume whose procedure has not yet returned, self-deleting ones included.
    static int Alive();

protected:
    virtual void Execute() = 0;

    // A synchronous call that a worker told to terminate no longer makes: skipped when the
    // request came before it was queued or before it runs (a call queued just before a stop
    // runs inside the owner's WaitFor). While fn runs, *running is true, so the owner can
    // refuse to wait for this worker from inside it. Nothing fn throws reaches the worker.
    void SyncUnlessTerminated(const std::function<void()>& fn, bool* running = nullptr);

private:
    static void Run(CThread* self);
    std::mutex m_startMutex;
    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    bool m_started = false;
};

} // namespace kx9
