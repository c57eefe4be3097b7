#pragma once
// The id of a process that ran and has gone, for names that carry the id of their maker.

#include <sys/wait.h>
#include <unistd.h>

namespace kx9test {

inline long GoneProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child < 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

} // namespace kx9test
