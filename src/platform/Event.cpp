/*
 * Keeps one flag under a mutex; once set it releases every waiter until Reset.
 */
#include "platform/Event.h"

namespace kx9 {

void CEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_cv.notify_all();
}

void CEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool CEvent::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool CEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The flag is tested before sleeping too, so an earlier Set is not missed.
    return m_cv.wait_for(lock, timeout, [this] { return m_set; });
}

} // namespace kx9
