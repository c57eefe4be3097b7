#pragma once
// A program started by the outside tests: its own process group, its output in a log file,
// killed with everything it started when the owner goes (and when the test program dies).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kx9outside {

class CProcess {
public:
    CProcess() = default;
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
    ~CProcess() { Kill(); }

    // Starts file with the arguments and exactly the environment given ("NAME=value"); standard
    // output and error go to the log file. passFd, when 0 or more, stays open in the program as
    // descriptor 3. False with the reason in *error when the program could not be started.
    bool Start(const std::string& file, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& log, int passFd,
               std::string* error);
    int Pid() const { return pid_; }
    bool Running();
    // The exit code once the program has ended within the time (-1 after a signal); nothing
    // while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Ends the whole process group: a polite request first, then a kill.
    void Kill();

private:
    int pid_ = -1;
    std::optional<int> status_;
};

// The value of an environment variable of this process, empty when unset.
std::string Env(const char* name);

// The pause between two looks at a state that another process changes.
void PollPause();

// Polls the condition until it holds or the time is up; true when it held.
template <class F>
bool WaitUntil(F&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        PollPause();
    }
}

} // namespace kx9outside
