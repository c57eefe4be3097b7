#pragma once
// The frame of every test program: its tests run with a temporary folder of the program's own
// (TMPDIR), and a test fails when it leaves anything there. The XDG folders (configuration,
// data, cache, runtime) lie in the program's folder too, so that no test writes the user's.

#include <filesystem>

namespace kx9test {

class CTestRun {
public:
    // Makes the folders and sets the environment: the first thing in main, before any thread
    // starts.
    CTestRun();
    // Removes the folders with what is left in them.
    ~CTestRun();
    CTestRun(const CTestRun&) = delete;
    CTestRun& operator=(const CTestRun&) = delete;

    // Adds the check of the temporary folder to GoogleTest: after InitGoogleTest.
    void CheckTemporaryFolder() const;

    const std::filesystem::path& Config() const { return config_; }

private:
    std::filesystem::path run_, temporary_, config_;
};

} // namespace kx9test
