#pragma once
// For its lifetime, the process's file permissions are those of an ordinary user: run as root
// (whom no permission stops), the effective ids become "nobody"'s and come back at its end.

#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

namespace kx9test {

class CAsUser {
public:
    CAsUser() {
        if (::geteuid() != 0 || ::setegid(kNobody) != 0) return;
        changed_ = true;
        if (::seteuid(kNobody) != 0) Back();
    }
    ~CAsUser() {
        if (changed_) Back();
    }
    CAsUser(const CAsUser&) = delete;
    CAsUser& operator=(const CAsUser&) = delete;

    // Whether permissions now stop this process (false when it is still root).
    bool Active() const { return ::geteuid() != 0; }

private:
    // The tests that follow cannot run as another user than they began as.
    static void Back() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }

    static constexpr unsigned kNobody = 65534;
    bool changed_ = false;
};

} // namespace kx9test
