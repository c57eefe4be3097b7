#pragma once
// A manual-reset event: set, reset, is-set and a wait with a time-out; shared between the main
// thread and an analysis worker.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kx9 {

class CEvent {
public:
    CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is set, at once or within the time-out.
    bool Wait(std::chrono::milliseconds timeout);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set = false;
};

} // namespace kx9
