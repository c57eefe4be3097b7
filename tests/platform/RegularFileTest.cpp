/*
 * Exercises the bounded file reader on real files, through a call that fills a string and a call
 * that hands back an open file with its size or a refusal. The refused kinds of path go through
 * both calls, so the refusal value, the text made from it and the reason given by the string
 * reader have to agree. The message texts are also checked alone, without a file.
 */
#include "platform/RegularFile.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace regular_file_test {

namespace {

using RegularFileTest = kx9test::TempFolderTest;

TEST_F(RegularFileTest, ReadsARegularFileUpToTheBound) {
    WriteBytes(Path("a.txt"), "abc\n");
    // Both strings start with marker words: success has to replace bytes and leave why untouched.
    std::string bytes = "old", why = "none";
    EXPECT_TRUE(kx9::ReadRegularFile(Path("a.txt"), 4, bytes, &why));
    EXPECT_EQ(bytes, "abc\n");
    EXPECT_EQ(why, "none");
    const kx9::SOpenedFile opened = kx9::OpenRegularFile(Path("a.txt"), 4);
    ASSERT_TRUE(opened.file);
    EXPECT_EQ(opened.bytes, 4u);
    EXPECT_EQ(opened.refusal, kx9::EOpenRefusal::None);
    // The descriptor reads as one opened without O_NONBLOCK.
    EXPECT_EQ(::fcntl(fileno(opened.file.get()), F_GETFL) & O_NONBLOCK, 0);
    // The bound is inclusive: a file of four bytes passes at 4 and fails at 3. The failure also
    // empties bytes, which still held the text of the first read.
    EXPECT_FALSE(kx9::ReadRegularFile(Path("a.txt"), 3, bytes, &why));
    EXPECT_EQ(why, Path("a.txt") + " is too big (more than 3 bytes)");
    EXPECT_EQ(bytes, "");
}

// A FIFO without a writer would make an ordinary open wait for ever: it is refused at once, in
// this thread, as are a device, a folder and a missing file, each with its name and reason.
TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileWithoutWaiting) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string name;
        kx9::EOpenRefusal refusal;
        std::string why;
    };
    for (const Case& c :
         {Case{fifo, kx9::EOpenRefusal::NotRegular, fifo + " is not a regular file"},
          Case{"/dev/zero", kx9::EOpenRefusal::NotRegular, "/dev/zero is not a regular file"},
          Case{dir_.string(), kx9::EOpenRefusal::Folder, dir_.string() + " is a folder"},
          Case{Path("missing"), kx9::EOpenRefusal::CannotOpen,
               Path("missing") + " : No such file or folder"}}) {
        const kx9::SOpenedFile opened = kx9::OpenRegularFile(c.name, 1 << 20);
        EXPECT_FALSE(opened.file) << c.name;
        EXPECT_EQ(opened.refusal, c.refusal) << c.name;
        EXPECT_EQ(kx9::RefusalText(c.name, opened, 1 << 20), c.why);
        std::string bytes, why;
        EXPECT_FALSE(kx9::ReadRegularFile(c.name, 1 << 20, bytes, &why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(RegularFileText, TheBoundInItsUnit) {
    // The largest unit that divides the bound evenly is used: 65536 is written as 64 kB, but 1025
    // stays in bytes.
    EXPECT_EQ(kx9::TooBigText("f", std::size_t(256) << 20), "f is too big (more than 256 MB)");
    EXPECT_EQ(kx9::TooBigText("f", 64 << 10), "f is too big (more than 64 kB)");
    EXPECT_EQ(kx9::TooBigText("f", 1), "f is too big (more than 1 byte)");
    EXPECT_EQ(kx9::TooBigText("f", 1025), "f is too big (more than 1025 bytes)");
    EXPECT_EQ(kx9::NoMemoryText("f"), "No enough memory to read f");
}

} // namespace

} // namespace regular_file_test
