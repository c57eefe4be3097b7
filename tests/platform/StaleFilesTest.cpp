/*
 * Checks how folders left by killed processes are cleaned up. Making a new private folder also
 * sweeps its parent, so the test first lays out folders to be removed and folders to be kept, then
 * makes one and looks at what is left. The decision rests on a process number read from the folder
 * name, which is why the process check and the digit reader are tested here too.
 */
#include "platform/StaleFiles.h"

#include "support/GoneProcess.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace stale_files_test {

namespace fs = std::filesystem;

namespace {

class StaleFiles : public kx9test::TempFolderTest {};

TEST_F(StaleFiles, OnlyAGoneProcessCountsAsGone) {
    EXPECT_FALSE(kx9::ProcessGone(::getpid()));
    EXPECT_FALSE(kx9::ProcessGone(::getppid()));
    // Process 1 exists although the user may have no right to signal it, and 0 and -5 name no
    // single process. They must not count as gone, because that answer permits deletion.
    EXPECT_FALSE(kx9::ProcessGone(1));
    EXPECT_FALSE(kx9::ProcessGone(0));
    EXPECT_FALSE(kx9::ProcessGone(-5));
    EXPECT_TRUE(kx9::ProcessGone(kx9test::GoneProcessId()));
}

// A process killed while a native library was loaded leaves its private folder, with the
// library in it; the next process that makes its own removes it, and nothing else.
TEST_F(StaleFiles, PrivateFolderOfAKilledProcessIsRemoved) {
    const std::string gone = std::to_string(kx9test::GoneProcessId());
    const std::string stale = Path("kx9-" + gone + "-a1B2c3");
    const std::string empty = Path("kx9-" + gone + "-zzzzzz");
    const std::string withOther = Path("kx9-" + gone + "-other1");
    // The parent process is alive during the test. The ending is the same as that of the stale
    // folder, so the process number alone protects this one.
    const std::string running = Path("kx9-" + std::to_string(::getppid()) + "-a1B2c3");
    // Near misses of the name pattern: no process number, an ending of five characters, one of
    // seven, and an underscore in place of the first hyphen.
    const std::string unlike[] = {Path("kx9-a1B2c3"), Path("kx9-" + gone + "-a1B2c"),
                                  Path("kx9-" + gone + "-a1B2c3d"),
                                  Path("kx9_" + gone + "-a1B2c3")};
    for (const std::string& f : {stale, empty, withOther, running})
        fs::create_directory(f);
    for (const std::string& f : unlike)
        fs::create_directory(f);
    WriteBytes(stale + "/temp1.so", "library");
    WriteBytes(stale + "/temp12.so", "library");
    WriteBytes(withOther + "/temp1.so", "library");
    WriteBytes(withOther + "/notes.txt", "not ours");
    WriteBytes(running + "/temp1.so", "library");
    // A link named like a private folder is not followed.
    const std::string target = Path("target");
    fs::create_directory(target);
    WriteBytes(target + "/temp1.so", "elsewhere");
    // The name fits the pattern with its six-character ending, so only being a link keeps it from
    // the sweep.
    fs::create_directory_symlink(target, Path("kx9-" + gone + "-link00"));

    // This call does the sweep, so the whole layout has to be in place before it.
    const std::string mine = kx9::MakePrivateFolder(dir_.string());
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(
        fs::path(mine).filename().string().rfind("kx9-" + std::to_string(::getpid()) + "-", 0), 0u)
        << mine;
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_TRUE(fs::exists(withOther + "/notes.txt"));
    // The library goes, but the foreign file beside it stays and so keeps the folder.
    EXPECT_FALSE(fs::exists(withOther + "/temp1.so"));
    EXPECT_TRUE(fs::exists(running + "/temp1.so"));
    for (const std::string& f : unlike)
        EXPECT_TRUE(fs::is_directory(f)) << f;
    EXPECT_TRUE(fs::is_symlink(Path("kx9-" + gone + "-link00")));
    EXPECT_EQ(ReadBytes(target + "/temp1.so"), "elsewhere");
    EXPECT_EQ(kx9::PrivateLibraryName(3), "temp3.so");
}

TEST_F(StaleFiles, DigitsAreTakenFromTheFront) {
    struct Case {
        std::string_view text;
        bool taken;
        long value;
        std::string_view rest;
    };
    // At most nine digits are taken. Ten are refused as a whole, not cut to nine, and a refusal
    // leaves the text as it was and the value at 0.
    const Case cases[] = {
        {"123_x", true, 123, "_x"},         {"7", true, 7, ""},
        {"x12", false, 0, "x12"},           {"", false, 0, ""},
        {"123456789", true, 123456789, ""}, {"1234567890", false, 0, "1234567890"}};
    for (const Case& c : cases) {
        std::string_view text = c.text;
        long value = 0;
        EXPECT_EQ(kx9::TakeDigits(text, value), c.taken) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

} // namespace

} // namespace stale_files_test
