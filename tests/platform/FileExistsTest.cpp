/*
 * Checks in a temporary folder that kx9::FileExists accepts a file and refuses folders, missing
 * names and the empty name.
 */
#include "platform/FileExists.h"

#include "support/TempFolder.h"

#include <filesystem>

namespace file_exists_test {

namespace {

using FileExistsTest = kx9test::TempFolderTest;

TEST_F(FileExistsTest, FilesOnlyNeverFolders) {
    WriteBytes(Path("a.kx9"), "x");
    std::filesystem::create_directories(Path("sub.kx9"));
    EXPECT_TRUE(kx9::FileExists(Path("a.kx9")));
    EXPECT_FALSE(kx9::FileExists(Path("b.kx9")));
    EXPECT_FALSE(kx9::FileExists(Path("sub.kx9")));
    EXPECT_FALSE(kx9::FileExists(""));
    EXPECT_FALSE(kx9::FileExists(Path("a.kx9/inside")));
}

TEST_F(FileExistsTest, RelativeNamesFromTheCurrentFolder) {
    WriteBytes(Path("rel.txt"), "x");
    const auto before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked and later tests do not start here.
    std::filesystem::current_path(dir_);
    const bool found = kx9::FileExists("rel.txt");
    std::filesystem::current_path(before);
    EXPECT_TRUE(found);
}

} // namespace

} // namespace file_exists_test
