#include "platform/FileReplace.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace file_replace_test {

namespace fs = std::filesystem;

namespace {

class FileReplace : public kx9test::TempFolderTest {};

TEST_F(FileReplace, CreatesAndReplaces) {
    const std::string file = Path("doc.kx9");
    ASSERT_TRUE(kx9::WriteFileReplacing(file, std::string("one\r\n\0two", 10)));
    EXPECT_EQ(ReadBytes(file), std::string("one\r\n\0two", 10));
    ASSERT_TRUE(kx9::WriteFileReplacing(file, "2"));
    EXPECT_EQ(ReadBytes(file), "2");
    ASSERT_TRUE(kx9::WriteFileReplacing(file, ""));
    EXPECT_EQ(ReadBytes(file), "");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplace, TheLongestFileNameCanBeSaved) {
    const std::string file = Path(std::string(250, 'n') + ".kx9");
    ASSERT_TRUE(kx9::WriteFileReplacing(file, "old"));
    ASSERT_TRUE(kx9::WriteFileReplacing(file, "new"));
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_EQ(Entries(), 1u);
    ASSERT_TRUE(kx9::WriteFileReplacing("relative_" + std::to_string(::getpid()), "x"));
    EXPECT_EQ(::unlink(("relative_" + std::to_string(::getpid())).c_str()), 0);
}

TEST_F(FileReplace, KeepsPermissionsOfTheOldFile) {
    const std::string file = Path("doc.kx9");
    WriteBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(kx9::WriteFileReplacing(file, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Run as an ordinary user: the superuser may write every file, so a child
// process drops to "nobody" when the tests run as root.
TEST_F(FileReplace, LeavesAReadOnlyFileAlone) {
    const std::string file = Path("doc.kx9");
    WriteBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const bool written = kx9::WriteFileReplacing(file, "new");
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplace, FollowsASymbolicLink) {
    const std::string file = Path("real.kx9");
    const std::string link = Path("link.kx9");
    WriteBytes(file, "old");
    fs::create_symlink(file, link);
    ASSERT_TRUE(kx9::WriteFileReplacing(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(file), "new");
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
    const std::string file = Path("doc.kx9");
    WriteBytes(file, "the old document");
    bool written = true;
    {
        kx9test::CFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        written = kx9::WriteFileReplacing(file, std::string(100000, 'x'));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file), "the old document");
    EXPECT_EQ(Entries(), 1u);
}

// The backup copy is made only once the new content is on disk: a save that fails keeps both
// the file and its older backup; one that succeeds leaves the old content in the backup.
TEST_F(FileReplace, BackupCopyOnlyWhenTheNewContentIsWritten) {
    const std::string file = Path("doc.kx9");
    const std::string backup = file + "~";
    bool made = true;
    ASSERT_TRUE(kx9::WriteFileReplacing(file, "first", backup, &made));
    EXPECT_FALSE(made); // nothing to keep yet
    EXPECT_FALSE(fs::exists(backup));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(kx9::WriteFileReplacing(file, "second", backup, &made));
    EXPECT_TRUE(made);
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_EQ(ReadBytes(backup), "first");
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    bool written = true;
    {
        kx9test::CFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        written = kx9::WriteFileReplacing(file, std::string(100000, 'x'), backup, &made);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(made);
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_EQ(ReadBytes(backup), "first");
    EXPECT_EQ(Entries(), 2u);
}

} // namespace

} // namespace file_replace_test
