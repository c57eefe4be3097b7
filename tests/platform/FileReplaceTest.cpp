#include "platform/FileReplace.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kx9_replace_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Only the named files: no temporary left behind.
    std::size_t Entries() const {
        return std::size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

TEST_F(FileReplace, CreatesAndReplaces) {
    const fs::path file = dir_ / "doc.kx9";
    ASSERT_TRUE(kx9::WriteFileReplacing(file.string(), std::string("one\r\n\0two", 10)));
    EXPECT_EQ(Read(file), std::string("one\r\n\0two", 10));
    ASSERT_TRUE(kx9::WriteFileReplacing(file.string(), "2"));
    EXPECT_EQ(Read(file), "2");
    ASSERT_TRUE(kx9::WriteFileReplacing(file.string(), ""));
    EXPECT_EQ(Read(file), "");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplace, KeepsPermissionsOfTheOldFile) {
    const fs::path file = dir_ / "doc.kx9";
    Write(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(kx9::WriteFileReplacing(file.string(), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileReplace, FollowsASymbolicLink) {
    const fs::path file = dir_ / "real.kx9";
    const fs::path link = dir_ / "link.kx9";
    Write(file, "old");
    fs::create_symlink(file, link);
    ASSERT_TRUE(kx9::WriteFileReplacing(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(file), "new");
}

TEST_F(FileReplace, FailuresLeaveTheOldFileWhole) {
    EXPECT_FALSE(kx9::WriteFileReplacing("", "x"));
    EXPECT_FALSE(kx9::WriteFileReplacing((dir_ / "missing" / "doc.kx9").string(), "x"));
    // A folder in place of the file is not replaced.
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(kx9::WriteFileReplacing((dir_ / "folder").string(), "x"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(Entries(), 1u);
}

// A write that fails half way (here: the file size limit, as a full disk
// would) must report false and keep the old content.
TEST_F(FileReplace, FailedWriteKeepsTheOldFile) {
    const fs::path file = dir_ / "doc.kx9";
    Write(file, "the old document");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = kx9::WriteFileReplacing(file.string(), std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(file), "the old document");
    EXPECT_EQ(Entries(), 1u);
}

} // namespace
