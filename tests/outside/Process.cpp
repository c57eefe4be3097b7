/*
 * Runs one child program at a time through fork and execve and follows it until it is reaped.
 * Start kills any earlier child before it records the new pid. Wait polls waitpid and stores the
 * result in status_, on which Running and Kill rely. Signals go to the whole process group, so the
 * child is made the leader of its own.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kx9outside {

bool CProcess::Start(const std::string& file, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::string& log, int passFd,
                     std::string* error) {
    Kill();
    status_.reset();
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) {
        if (error) *error = "cannot open " + log + ": " + std::strerror(errno);
        if (out >= 0) ::close(out);
        if (in >= 0) ::close(in);
        return false;
    }
    // Everything the child needs is made before the fork: after it only plain system calls.
    std::vector<char*> argv{const_cast<char*>(file.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // A test program that dies takes its desktop and program with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died earlier, the
        // parent pid has already changed and the child leaves here.
        if (::getppid() != parent) ::_exit(127);
        if (passFd >= 0) {
            // dup2 onto the same number would leave close-on-exec set, so descriptor 3 has the
            // flag cleared instead.
            if (passFd == 3)
                ::fcntl(3, F_SETFD, 0);
            else if (::dup2(passFd, 3) < 0)
                ::_exit(127);
        }
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
        ::close_range(passFd >= 0 ? 4 : 3, ~0U, 0);
        ::execve(file.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // Saved at once, since the close calls may change errno.
    const int forkError = errno;
    ::close(out);
    ::close(in);
    if (pid < 0) {
        if (error) *error = std::string("fork: ") + std::strerror(forkError);
        return false;
    }
    ::setpgid(pid, pid);
    // Parent and child both call setpgid, so the group exists whichever runs first and Kill can
    // signal -pid_.
    pid_ = pid;
    return true;
}

bool CProcess::Running() {
    return pid_ > 0 && !Wait(std::chrono::milliseconds(0));
}

std::optional<int> CProcess::Wait(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so a known result is handed out again without another
    // waitpid.
    if (status_ || pid_ <= 0) return status_;
    WaitUntil(
        [&] {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            else if (r < 0 && errno == ECHILD)
                status_ = -1;
            return status_.has_value();
        },
        timeout);
    return status_;
}

void CProcess::Kill() {
    if (pid_ <= 0) return;
    if (!status_) {
        ::kill(-pid_, SIGTERM);
        if (!Wait(std::chrono::seconds(10))) {
            ::kill(-pid_, SIGKILL);
            Wait(std::chrono::seconds(60));
        }
    }
    // Whatever the program left behind in its group goes too.
    ::kill(-pid_, SIGKILL);
    // status_ stays, so Wait still gives the exit code after a kill, while a second Kill returns
    // at once.
    pid_ = -1;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void PollPause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace kx9outside
