#pragma once
// A fixture with a fresh folder of its own under the system's temporary
// folder, removed after the test, and small helpers for file bytes.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace kx9test {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder, even for a parameterised test, whose names hold '/': the removal takes
        // the whole of it.
        std::string name = "kx9_" + std::to_string(::getpid()) + "_" + info->test_suite_name() +
                           "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The path of a file in the folder.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // How many entries the folder holds (to see that no temporary was left).
    std::size_t Entries() const {
        return std::size_t(std::distance(std::filesystem::directory_iterator(dir_),
                                         std::filesystem::directory_iterator()));
    }

    static std::string ReadBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

} // namespace kx9test
