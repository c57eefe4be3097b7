#pragma once
// For its lifetime, writes that would make a file larger than the limit fail, as they do on a
// full disk; the signal such a write raises is ignored, so the write reports the error.

#include <csignal>
#include <sys/resource.h>

namespace kx9test {

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        rlimit small = saved_;
        small.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~CFileSizeLimit() {
        if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace kx9test
