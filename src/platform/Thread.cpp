#include "platform/Thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <utility>

namespace kx9 {

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id g_mainThread = std::this_thread::get_id();

std::atomic<int> g_alive{0};

struct SCall {
    const std::function<void()>* fn = nullptr;
    bool done = false;
    std::exception_ptr error{};
};

// The queue of synchronous calls. Its condition wakes a main-thread WaitFor both for a new call
// and for a worker that finished, so neither can be missed.
struct SSyncQueue {
    std::mutex mutex;
    std::condition_variable queued; // a call was queued or a worker finished
    std::condition_variable done;   // a call has run
    std::deque<SCall*> calls;
    std::mutex posterMutex;
    std::function<void()> poster;
};

SSyncQueue& Queue() {
    static SSyncQueue queue;
    return queue;
}

void WakeMainThread() {
    SSyncQueue& q = Queue();
    std::lock_guard lock(q.posterMutex);
    if (q.poster) q.poster();
}

} // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

void Synchronize(const std::function<void()>& fn) {
    if (IsMainThread()) {
        fn();
        return;
    }
    SSyncQueue& q = Queue();
    SCall call{&fn};
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(&call);
    }
    q.queued.notify_all();
    WakeMainThread();
    {
        std::unique_lock lock(q.mutex);
        q.done.wait(lock, [&call] { return call.done; });
    }
    if (call.error) std::rethrow_exception(call.error);
}

int ProcessSyncCalls() {
    if (!IsMainThread()) return 0;
    SSyncQueue& q = Queue();
    int count = 0;
    for (;;) {
        SCall* call = nullptr;
        {
            std::lock_guard lock(q.mutex);
            if (q.calls.empty()) break;
            call = q.calls.front();
            q.calls.pop_front();
        }
        // A call may open a modal dialog whose event loop runs further calls: each is taken
        // off the queue before it runs.
        try {
            (*call->fn)();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(q.mutex);
            call->done = true;
        }
        q.done.notify_all();
        ++count;
    }
    return count;
}

std::function<void()> SetSyncPoster(std::function<void()> poster) {
    SSyncQueue& q = Queue();
    std::lock_guard lock(q.posterMutex);
    std::swap(q.poster, poster);
    return poster;
}

CThread::~CThread() {
    // A self-deleting thread has detached itself before it gets here.
    if (m_thread.joinable()) {
        WaitFor();
        if (m_thread.joinable()) m_thread.join();
    }
}

bool CThread::Resume() {
    if (m_started) return true;
    g_alive++;
    // Run waits for the handle to be stored, which it detaches when the thread deletes itself.
    std::lock_guard lock(m_startMutex);
    try {
        m_thread = std::thread(&CThread::Run, this);
    } catch (...) {
        g_alive--;
        return false;
    }
    m_started = true;
    return true;
}

void CThread::Run(CThread* self) {
    { std::lock_guard lock(self->m_startMutex); }
    try {
        self->Execute();
    } catch (...) {
        // Nothing may leave a thread; Execute reports its own errors.
    }
    if (self->FreeOnTerminate) {
        self->m_thread.detach();
        delete self;
    } else {
        SSyncQueue& q = Queue();
        {
            std::lock_guard lock(q.mutex);
            self->m_finished = true;
        }
        // The owner may delete the object from here on.
        q.queued.notify_all();
    }
    g_alive--;
}

void CThread::WaitFor() {
    if (!m_started || m_thread.get_id() == std::this_thread::get_id()) return;
    SSyncQueue& q = Queue();
    const bool main = IsMainThread();
    {
        std::unique_lock lock(q.mutex);
        while (!m_finished) {
            if (main && !q.calls.empty()) {
                lock.unlock();
                ProcessSyncCalls();
                lock.lock();
                continue;
            }
            q.queued.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    if (m_thread.joinable()) m_thread.join();
}

void CThread::SyncUnlessTerminated(const std::function<void()>& fn, bool* running) {
    if (Terminated()) return;
    Synchronize([this, &fn, running] {
        if (Terminated()) return;
        if (running) *running = true;
        try {
            fn();
        } catch (...) {
        }
        if (running) *running = false;
    });
}

int CThread::Alive() {
    return g_alive;
}

} // namespace kx9
