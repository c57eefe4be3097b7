#include "support/run/TestRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace kx9test {
namespace {

namespace fs = std::filesystem;

// The folder a process of the program makes for the native libraries it writes out lives until
// the process ends; empty, it is no test's leftover.
bool OwnLibraryFolder(const fs::path& entry) {
    const std::string own = "kx9-" + std::to_string(::getpid()) + "-";
    std::error_code ec;
    return entry.filename().string().rfind(own, 0) == 0 && fs::is_directory(entry, ec) &&
           fs::is_empty(entry, ec);
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!OwnLibraryFolder(it->path())) names.insert(it->path().filename().string());
    return names;
}

// The entries not in before, removed after they are named, so that the next test starts clean.
std::string TakeNew(const fs::path& folder, const std::set<std::string>& before) {
    std::string left;
    for (const std::string& name : Entries(folder)) {
        if (before.count(name)) continue;
        left += "\n  " + name;
        std::error_code ec;
        fs::remove_all(folder / name, ec);
    }
    return left;
}

// What a test makes in the temporary folder and leaves after it ends fails that test; what is
// left when all have run (by a suite's own set-up) fails the program.
class CLeftovers : public ::testing::EmptyTestEventListener {
public:
    explicit CLeftovers(fs::path folder) : folder_(std::move(folder)) {}
    void OnTestStart(const ::testing::TestInfo&) override { before_ = Entries(folder_); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::string left = TakeNew(folder_, before_);
        if (!left.empty())
            ADD_FAILURE() << "left in the temporary folder " << folder_ << ":" << left;
    }

private:
    fs::path folder_;
    std::set<std::string> before_;
};

class CLeftoversAtEnd : public ::testing::Environment {
public:
    explicit CLeftoversAtEnd(fs::path folder) : folder_(std::move(folder)) {}
    void TearDown() override {
        const std::string left = TakeNew(folder_, {});
        if (!left.empty())
            ADD_FAILURE() << "left in the temporary folder " << folder_
                          << " after the tests:" << left;
    }

private:
    fs::path folder_;
};

void SetEnv(const char* name, const fs::path& value) {
    ::setenv(name, value.c_str(), 1);
}

} // namespace

CTestRun::CTestRun() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / ("kx9_test_" + std::to_string(::getpid()) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("kx9 tests: cannot make a temporary folder");
        std::exit(2);
    }
    run_ = pattern;
    temporary_ = run_ / "tmp";
    config_ = run_ / "config";
    const fs::path runtime = run_ / "runtime";
    for (const fs::path& p : {temporary_, config_, run_ / "data", run_ / "cache", runtime})
        fs::create_directory(p, ec);
    // As the system's: the tests that drop to another user still reach and use the temporary
    // folder. Qt wants the runtime folder its user's alone.
    fs::permissions(run_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    fs::permissions(temporary_, fs::perms::all | fs::perms::sticky_bit, ec);
    fs::permissions(runtime, fs::perms::owner_all, ec);
    SetEnv("TMPDIR", temporary_);
    SetEnv("XDG_CONFIG_HOME", config_);
    SetEnv("XDG_DATA_HOME", run_ / "data");
    SetEnv("XDG_CACHE_HOME", run_ / "cache");
    SetEnv("XDG_RUNTIME_DIR", runtime);
}

CTestRun::~CTestRun() {
    std::error_code ec;
    fs::remove_all(run_, ec);
}

void CTestRun::CheckTemporaryFolder() const {
    // GoogleTest takes both over.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        std::make_unique<CLeftovers>(temporary_).release());
    ::testing::AddGlobalTestEnvironment(std::make_unique<CLeftoversAtEnd>(temporary_).release());
}

} // namespace kx9test
