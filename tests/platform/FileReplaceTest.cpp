#include "platform/FileReplace.h"

#include "support/AsUser.h"
#include "support/FileSizeLimit.h"
#include "support/GoneProcess.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <functional>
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

// The backup is made only once the new content is on disk: a save that fails keeps both the
// file and its older backup; one that succeeds leaves the old content in the backup.
TEST_F(FileReplace, BackupCopyOnlyWhenTheNewContentIsWritten) {
    const std::string file = Path("doc.kx9");
    const std::string backup = file + "~";
    using kx9::EReplaced;
    EXPECT_EQ(kx9::WriteFileReplacing(file, "first", backup, nullptr), EReplaced::Written);
    EXPECT_FALSE(fs::exists(backup)); // nothing to keep yet
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(kx9::WriteFileReplacing(file, "second", backup, nullptr), EReplaced::BackedUp);
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_EQ(ReadBytes(backup), "first");
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    EReplaced written = EReplaced::Written;
    {
        kx9test::CFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        written = kx9::WriteFileReplacing(file, std::string(100000, 'x'), backup, nullptr);
    }
    EXPECT_EQ(written, EReplaced::Failed);
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_EQ(ReadBytes(backup), "first");
    EXPECT_EQ(Entries(), 2u);
}

// When the old file cannot be kept under the backup name nothing is written, and the reason
// names the backup.
TEST_F(FileReplace, NoBackupLeavesEverythingAsItWas) {
    const std::string file = Path("doc.kx9");
    const std::string backup = file + "~";
    struct Case {
        const char* what;
        std::function<std::string()> make; // what the old file is, as file names it
        std::string reason;
    };
    const Case cases[] = {
        {"a folder at the backup name",
         [&] {
             WriteBytes(file, "old");
             fs::create_directory(backup);
             return std::string("old");
         },
         backup + " is a folder"},
        {"the document a link to its own backup name",
         [&] {
             WriteBytes(backup, "old");
             fs::create_symlink(backup, file);
             return std::string("old");
         },
         backup + " is the document itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        fs::remove_all(backup);
        const std::string old = c.make();
        std::string why;
        EXPECT_EQ(kx9::WriteFileReplacing(file, "new", backup, &why), kx9::EReplaced::NoBackup);
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(ReadBytes(file), old);
        EXPECT_EQ(Entries(), 2u);
    }
}

// A failed save says why: the text of the call's errno, after the folder's name when it is
// the folder that takes no new file; the old file stays and no temporary is left.
TEST_F(FileReplace, AFailedSaveSaysWhy) {
    using kx9::EFileCall;
    const std::string file = Path("doc.kx9");
    WriteBytes(file, "old");
    fs::create_directory(Path("folder"));
    WriteBytes(Path("plain"), "x");
    struct Case {
        const char* what;
        std::string saved;
        EFileCall call; // the call that fails with code (none when code is 0)
        int code;
        std::string reason;
    };
    const Case cases[] = {
        {"a full disk", file, EFileCall::Write, ENOSPC, "No space left on device"},
        {"a quota met at the close", file, EFileCall::Close, EDQUOT, "Disk quota exceeded"},
        {"an I/O error at the flush", file, EFileCall::Sync, EIO, "Input/output error"},
        {"an I/O error at the rename", file, EFileCall::Rename, EIO, "Input/output error"},
        {"a read-only mount", Path("new.kx9"), EFileCall::Create, EROFS,
         dir_.string() + ": Read-only file system"},
        {"a folder in the document's place", Path("folder"), EFileCall::Write, 0, "Is a folder"},
        {"a file in the folder's place", Path("plain") + "/doc.kx9", EFileCall::Write, 0,
         Path("plain") + ": Not a folder"},
        {"no folder", Path("missing") + "/doc.kx9", EFileCall::Write, 0,
         Path("missing") + ": No such file or folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto hook = [&c](EFileCall call, const std::string&) {
            return call == c.call ? c.code : 0;
        };
        EXPECT_EQ(kx9::WriteFileReplacing(c.saved, "new", {}, &why, hook), kx9::EReplaced::Failed);
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(ReadBytes(file), "old");
        EXPECT_EQ(Entries(), 3u);
    }
}

// A save killed at any point, or one whose calls fail from any point on (once, or for good as
// on a disk gone bad), leaves the old or the new file under the document's name, also where the
// file system has no second names (FAT), and the backup, when one is made, holds the old file.
TEST_F(FileReplace, EveryStepOfASaveLeavesTheOldOrTheNewFile) {
    using kx9::EFileCall;
    using kx9::EReplaced;
    const std::string file = Path("doc.kx9");
    const std::string backup = file + "~";
    const auto holdsAVersion = [&] {
        if (!fs::is_regular_file(file)) return false;
        const std::string bytes = ReadBytes(file);
        return bytes == "old" || bytes == "new";
    };
    struct Case {
        const char* what;
        bool links;      // whether the file system makes second names
        bool failsAfter; // whether the calls after the failed one fail too
    };
    const Case cases[] = {
        {"second names, one call fails", true, false},
        {"second names, the disk fails from one call on", true, true},
        {"no second names, one call fails", false, false},
        {"no second names, the disk fails from one call on", false, true},
    };
    for (const Case& c : cases) {
        // The calls of a save that succeeds, then that save failed at each of them in turn.
        int calls = 0;
        for (int failAt = -1; failAt < 0 || failAt < calls; ++failAt) {
            SCOPED_TRACE(std::string(c.what) + ", failed at call " + std::to_string(failAt));
            for (const auto& entry : fs::directory_iterator(dir_))
                fs::remove(entry.path());
            WriteBytes(file, "old");
            WriteBytes(backup, "older");
            int call = 0;
            bool failedUnlink = false;
            const auto hook = [&](EFileCall what, const std::string&) {
                // A kill here leaves what is there now.
                EXPECT_TRUE(holdsAVersion()) << "before call " << call;
                const bool fails =
                    failAt >= 0 && (call == failAt || (c.failsAfter && call > failAt));
                ++call;
                if (fails) {
                    failedUnlink = failedUnlink || what == EFileCall::Unlink;
                    return EIO;
                }
                return what == EFileCall::Link && !c.links ? EPERM : 0;
            };
            std::string why;
            const EReplaced result = kx9::WriteFileReplacing(file, "new", backup, &why, hook);
            if (failAt < 0) {
                calls = call;
                EXPECT_EQ(result, EReplaced::BackedUp);
            }
            EXPECT_TRUE(holdsAVersion());
            const bool written = result == EReplaced::BackedUp || result == EReplaced::Written;
            EXPECT_EQ(ReadBytes(file), written ? "new" : "old");
            if (result == EReplaced::BackedUp) {
                EXPECT_EQ(ReadBytes(backup), "old");
            }
            if (!failedUnlink) {
                EXPECT_EQ(Entries(), 2u);
            }
        }
        EXPECT_GT(calls, 4);
    }
}

// Every replacing save needs a new name in the document's folder: where the user may not write
// the folder but may write the file, the save says so, naming the folder, and changes nothing;
// the file can then be written in place.
TEST_F(FileReplace, AFolderThatCannotBeWrittenLeavesTheFileToBeWrittenInPlace) {
    const std::string file = Path("doc.kx9");
    const std::string locked = Path("locked.kx9");
    WriteBytes(file, "the old document");
    WriteBytes(locked, "locked");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    {
        kx9test::CAsUser user;
        ASSERT_TRUE(user.Active());
        std::string why;
        EXPECT_EQ(kx9::WriteFileReplacing(file, "new", file + "~", &why),
                  kx9::EReplaced::InPlaceOnly);
        EXPECT_EQ(why, dir_.string() + ": Permission denied");
        EXPECT_EQ(ReadBytes(file), "the old document");
        // A new file or one the user may not write cannot be saved at all.
        EXPECT_EQ(kx9::WriteFileReplacing(Path("new.kx9"), "new", {}, &why),
                  kx9::EReplaced::Failed);
        EXPECT_EQ(why, dir_.string() + ": Permission denied");
        EXPECT_EQ(kx9::WriteFileReplacing(locked, "new", {}, &why), kx9::EReplaced::Failed);
        EXPECT_EQ(why, "Permission denied");
        EXPECT_EQ(kx9::WriteFileInPlace(locked, "new", &why), kx9::EReplaced::Failed);
        EXPECT_EQ(ReadBytes(locked), "locked");

        // In place: longer, then shorter than the old content.
        EXPECT_EQ(kx9::WriteFileInPlace(file, "the new, longer document", &why),
                  kx9::EReplaced::Written);
        EXPECT_EQ(ReadBytes(file), "the new, longer document");
        EXPECT_EQ(kx9::WriteFileInPlace(file, "new", &why), kx9::EReplaced::Written);
        EXPECT_EQ(ReadBytes(file), "new");
        const auto fullDisk = [](kx9::EFileCall call, const std::string&) {
            return call == kx9::EFileCall::Write ? ENOSPC : 0;
        };
        EXPECT_EQ(kx9::WriteFileInPlace(file, "x", &why, fullDisk), kx9::EReplaced::Failed);
        EXPECT_EQ(why, "No space left on device; the file may be incomplete");
    }
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(Entries(), 2u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A document linked from another file system cannot give its old file a second name beside
// the link: it is copied there, and without room for the copy nothing is written.
TEST_F(FileReplace, ABackupAcrossFileSystemsIsACopy) {
    const fs::path other = fs::path("/dev/shm") / ("kx9_" + std::to_string(::getpid()) + "_copy");
    struct stat here {};
    struct stat there {};
    if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev || !fs::create_directory(other))
        GTEST_SKIP() << "no second file system";
    const std::string real = (other / "real.kx9").string();
    const std::string file = Path("doc.kx9");
    const std::string backup = file + "~";
    WriteBytes(real, std::string(64 * 1024, 'o'));
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, file);
    std::string why;
    kx9::EReplaced result = kx9::EReplaced::Failed;
    {
        kx9test::CFileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(limit.Active());
        result = kx9::WriteFileReplacing(file, "new", backup, &why);
    }
    EXPECT_EQ(result, kx9::EReplaced::NoBackup);
    EXPECT_EQ(why, backup + ": File too large");
    EXPECT_EQ(ReadBytes(real), std::string(64 * 1024, 'o'));
    EXPECT_EQ(Entries(), 1u);

    EXPECT_EQ(kx9::WriteFileReplacing(file, "new", backup, &why), kx9::EReplaced::BackedUp);
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(backup), std::string(64 * 1024, 'o'));
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 2u);
    fs::remove_all(other);
}

// A save killed before its rename leaves its temporary file; the next save in that folder
// removes it, and only what a gone process of this user made under that exact naming.
TEST_F(FileReplace, StaleTemporariesOfKilledSavesAreRemoved) {
    const long gone = kx9test::GoneProcessId();
    ASSERT_GT(gone, 0);
    const std::string stale = ".kx9~" + std::to_string(gone) + "_1f2e_0.tmp";
    const std::string mine = ".kx9~" + std::to_string(::getpid()) + "_1f2e_0.tmp";
    const std::string running = ".kx9~" + std::to_string(::getppid()) + "_1f2e_0.tmp";
    const std::string kept[] = {mine,
                                running,
                                stale + ".bak",
                                "x" + stale,
                                ".kx9~" + std::to_string(gone) + "_1F2E_0.tmp",
                                ".kx9~" + std::to_string(gone) + "__0.tmp",
                                ".kx9~" + std::to_string(gone) + "_1f2e_.tmp"};
    WriteBytes(Path(stale), "left by a killed save");
    for (const std::string& name : kept)
        WriteBytes(Path(name), "x");
    // Named alike but no file of ours: a folder, a link, another user's file.
    const std::string folder = ".kx9~" + std::to_string(gone) + "_aa_1.tmp";
    const std::string link = ".kx9~" + std::to_string(gone) + "_aa_2.tmp";
    const std::string foreign = ".kx9~" + std::to_string(gone) + "_aa_3.tmp";
    fs::create_directory(Path(folder));
    fs::create_symlink(Path(mine), Path(link));
    WriteBytes(Path(foreign), "x");
    const bool haveForeign = ::geteuid() == 0 && ::chown(Path(foreign).c_str(), 65534, 65534) == 0;
    if (!haveForeign) fs::remove(Path(foreign));

    ASSERT_TRUE(kx9::WriteFileReplacing(Path("doc.kx9"), "new"));
    EXPECT_FALSE(fs::exists(Path(stale)));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(Path(name))) << name;
    EXPECT_TRUE(fs::is_directory(Path(folder)));
    EXPECT_TRUE(fs::is_symlink(Path(link)));
    EXPECT_EQ(fs::exists(Path(foreign)), haveForeign);
    EXPECT_EQ(ReadBytes(Path("doc.kx9")), "new");
}

} // namespace

} // namespace file_replace_test
