/*
 * Exercises loading text files as a list of lines or as one string, and then list texts, file name
 * helpers and the dll error message. The load tests write exact bytes into a temporary folder and
 * compare the results of LoadFromFile and LoadTextFromFile. A refused load returns false and
 * leaves its reason in m_global_errstr, which belongs to the calling thread. The dll error text
 * outlives a single call, so its tests clear it before or after use.
 */
#include "values/TextFile.h"

#include "support/TempFolder.h"
#include "values/ErrStr.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace text_file_test {

namespace {

using Items = std::vector<std::string>;

class TextFileLoad : public kx9test::TempFolderTest {
protected:
    // The counter gives each file a new name, so one test can load many texts without overwriting
    // an earlier file.
    std::string Write(const std::string& bytes) {
        const std::string name = Path("f" + std::to_string(++files_));
        WriteBytes(name, bytes);
        return name;
    }

    // The lines, after checking that the text read straight from the file is their Text().
    Items Load(const std::string& bytes) {
        TStringList list;
        // A marker rather than an empty string: a successful load must leave the message alone,
        // not clear it.
        m_global_errstr = "before";
        const std::string name = Write(bytes);
        EXPECT_TRUE(LoadFromFile(&list, name));
        // The old content must be replaced here, whereas LoadFromFile appends to its list.
        AnsiString text = "old";
        EXPECT_TRUE(LoadTextFromFile(text, name));
        EXPECT_EQ(text, list.Text());
        EXPECT_EQ(m_global_errstr, "before");
        return list.Items();
    }

    int files_ = 0;
};

TEST_F(TextFileLoad, LineEnds) {
    EXPECT_EQ(Load("a\r\nb"), (Items{"a", "b"}));
    EXPECT_EQ(Load("a\nb\n"), (Items{"a", "b"}));
    // An empty file has no lines, but a single line feed makes one empty line. A line end closes
    // its line and does not open another, so a file has the same lines with or without a final
    // one.
    EXPECT_EQ(Load(""), Items{});
    EXPECT_EQ(Load("\n"), Items{""});
    EXPECT_EQ(Load("\r\n\r\n"), (Items{"", ""}));
    EXPECT_EQ(Load("a\n\nb"), (Items{"a", "", "b"}));
    // Only the carriage return right before a line feed belongs to the line end.
    EXPECT_EQ(Load("a\rb\r\r\n"), Items{"a\rb\r"});
    EXPECT_EQ(Load("x\r"), Items{"x\r"});
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The loader must keep that byte and what follows it.
    EXPECT_EQ(Load(std::string("n\0l\n", 4)), Items{std::string("n\0l", 3)});
}

TEST_F(TextFileLoad, LongLinesComeBackWhole) {
    // 70000 bytes are more than two reads of 32768, so a line has to be pieced together from three
    // of them.
    const std::string line(70000, 'x');
    EXPECT_EQ(Load(line), Items{line});
    EXPECT_EQ(Load(line + "\n"), Items{line});
    EXPECT_EQ(Load(line + "\r\n" + line), (Items{line, line}));
    EXPECT_EQ(Load("a\n" + line), (Items{"a", line}));
}

TEST_F(TextFileLoad, LineEndsAtTheChunkBorders) {
    // Lines that end exactly at, just before and just after 32768 bytes, with
    // the carriage return and line feed split between two reads.
    for (const std::size_t n : {32766u, 32767u, 32768u, 32769u, 65535u, 65536u}) {
        // With 32767 bytes the carriage return is the last byte of the first read and the line
        // feed the first of the second. The return must then be taken back from the line although
        // it was read earlier. 65535 does the same one read later.
        const std::string line(n, 'y');
        EXPECT_EQ(Load(line + "\r\nz"), (Items{line, "z"})) << n;
        EXPECT_EQ(Load(line + "\nz\n"), (Items{line, "z"})) << n;
    }
}

TEST_F(TextFileLoad, AppendsToTheList) {
    TStringList list;
    list.Add("first");
    ASSERT_TRUE(LoadFromFile(&list, Write("second\r\n").c_str()));
    EXPECT_EQ(list.Items(), (Items{"first", "second"}));
}

TEST_F(TextFileLoad, Failures) {
    TStringList list;
    list.Add("kept");
    EXPECT_FALSE(LoadFromFile(&list, ""));
    EXPECT_EQ(m_global_errstr, "No file name");
    // The cast picks the overload for C strings; a null name is answered like an empty one.
    EXPECT_FALSE(LoadFromFile(&list, static_cast<const char*>(nullptr)));
    EXPECT_EQ(m_global_errstr, "No file name");
    EXPECT_FALSE(LoadFromFile(&list, (dir_ / "missing").string()));
    EXPECT_EQ(m_global_errstr, "Cannot open file");
    // Cleared because the next failure gives the same message, which would otherwise pass as a
    // leftover from the missing file.
    m_global_errstr.clear();
    EXPECT_FALSE(LoadFromFile(&list, dir_.string()));
    EXPECT_EQ(m_global_errstr, "Cannot open file");
    EXPECT_EQ(list.Items(), Items{"kept"});
    AnsiString text = "old";
    EXPECT_FALSE(LoadTextFromFile(text, ""));
    EXPECT_EQ(m_global_errstr, "No file name");
    m_global_errstr.clear();
    EXPECT_FALSE(LoadTextFromFile(text, dir_.string()));
    EXPECT_EQ(m_global_errstr, "Cannot open file");
    // A failed load empties the text, while the list above keeps its earlier lines.
    EXPECT_EQ(text, "");
}

// A device is no document: /dev/null reads as empty and /dev/zero never ends. A file larger
// than the bound (a sparse one, which takes no room) is refused before any of it is read.
TEST_F(TextFileLoad, DevicesAndOversizedFilesAreRefusedWithTheReason) {
    AnsiString text = "old";
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        m_global_errstr.clear();
        EXPECT_FALSE(LoadTextFromFile(text, device)) << device;
        EXPECT_EQ(m_global_errstr, std::string(device) + " is not a regular file");
        EXPECT_EQ(text, "");
    }
    const std::string big = (dir_ / "big.kx9").string();
    {
        std::ofstream out(big, std::ios::binary);
        out << "<KX9>";
    }
    // One byte over the bound is the smallest size that is refused. Growing the file this way
    // writes no data.
    std::filesystem::resize_file(big, kMaxTextFileBytes + 1);
    EXPECT_FALSE(LoadTextFromFile(text, big));
    EXPECT_EQ(m_global_errstr, big + " is too big (more than 256 MB)");
    // 5 is the length of the tag written above, so the file is back to its first bytes and loads
    // again. The text gains a CRLF because each line is given an end, even when the file has none.
    std::filesystem::resize_file(big, 5);
    EXPECT_TRUE(LoadTextFromFile(text, big));
    EXPECT_EQ(text, "<KX9>\r\n");
}

// A FIFO opened for reading waits for a writer, /dev/zero never ends and a large file takes the
// memory: a data file, a code file or a document naming one is refused at once, in this
// thread, with its name and the reason, and the list or text is left as it was.
TEST_F(TextFileLoad, FifosDevicesAndLargeFilesAreRefusedWithoutReadingThem) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = Path("data.txt");
    WriteBytes(data, "1,2\n");
    // One byte over the bound for lists, 64 MB, is still well under the 256 MB for texts, so only
    // LoadFromFile refuses this file. The document below exceeds both bounds.
    std::filesystem::resize_file(data, kMaxListFileBytes + 1);
    const std::string document = Path("big.kx9");
    WriteBytes(document, "<KX9>");
    std::filesystem::resize_file(document, kMaxTextFileBytes + 1);
    // The messages of LoadFromFile and of LoadTextFromFile; none where the file is read.
    struct Case {
        std::string name, list, text;
    };
    for (const Case& c :
         {Case{fifo, fifo + " is not a regular file", fifo + " is not a regular file"},
          Case{"/dev/zero", "/dev/zero is not a regular file", "/dev/zero is not a regular file"},
          Case{"/dev/null", "/dev/null is not a regular file", "/dev/null is not a regular file"},
          Case{data, data + " is too big (more than 64 MB)", ""},
          Case{document, document + " is too big (more than 64 MB)",
               document + " is too big (more than 256 MB)"}}) {
        TStringList list;
        // The kept line shows that a refusal adds nothing to the list and removes nothing from it.
        list.Add("kept");
        m_global_errstr.clear();
        EXPECT_FALSE(LoadFromFile(&list, c.name)) << c.name;
        EXPECT_EQ(m_global_errstr, c.list);
        EXPECT_EQ(list.Items(), Items{"kept"});
        // LoadTextFromFile would accept this file and read all of it, so there is no refusal to
        // check.
        if (c.text.empty()) continue;
        AnsiString text = "old";
        m_global_errstr.clear();
        EXPECT_FALSE(LoadTextFromFile(text, c.name)) << c.name;
        EXPECT_EQ(m_global_errstr, c.text);
        EXPECT_EQ(text, "");
    }
}

TEST_F(TextFileLoad, MessageStaysInTheCallingThread) {
    m_global_errstr.clear();
    std::string worker_message;
    std::thread worker([&] {
        TStringList list;
        LoadFromFile(&list, (dir_ / "missing").string());
        // Copied inside the worker because the main thread sees only its own message, which must
        // still be empty after the join.
        worker_message = m_global_errstr;
    });
    worker.join();
    EXPECT_EQ(worker_message, "Cannot open file");
    EXPECT_EQ(m_global_errstr, "");
}

TEST(TextFileLists, ListAndCommaTexts) {
    TStringList list;
    SetStringListText(&list, "a\r\nb c\nd");
    EXPECT_EQ(list.Items(), (Items{"a", "b c", "d"}));
    // Mixed line ends are accepted on input, but the text is written with CRLF after each line,
    // the last one included.
    EXPECT_EQ(GetStringListText(&list), "a\r\nb c\r\nd\r\n");
    EXPECT_EQ(GetStringListCommaText(&list), "a,\"b c\",d");
    // Replaces the earlier items. An unquoted blank separates items just as a comma does, so x=1
    // y=2 gives two, while the quotes keep p q together.
    SetStringListCommaText(&list, "x=1 y=2,\"p q\"");
    EXPECT_EQ(list.Items(), (Items{"x=1", "y=2", "p q"}));
}

struct NameCase {
    const char* name;
    const char* path;
    const char* ext;
};

// Runs both helpers on the same name, since they must agree on where the folder part ends.
class FileNameParts : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameParts, PathAndExtension) {
    EXPECT_EQ(extract_file_path(GetParam().name), GetParam().path);
    EXPECT_EQ(extract_file_ext(GetParam().name), GetParam().ext);
}

// The path runs up to and including the last slash, backslash or colon, and the extension starts
// at the last dot after it. A dot in a folder name therefore does not count, a lone final dot is
// an extension by itself, and .hidden is extension as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameParts,
    ::testing::Values(NameCase{"C:\\dir\\file.kx9", "C:\\dir\\", ".kx9"},
                      NameCase{"file.kx9", "", ".kx9"}, NameCase{"C:file", "C:", ""},
                      NameCase{"C:\\dir.x\\file", "C:\\dir.x\\", ""}, NameCase{"name.", "", "."},
                      NameCase{"/home/u/a.b.c", "/home/u/", ".c"},
                      NameCase{"/home/u/", "/home/u/", ""}, NameCase{"", "", ""},
                      NameCase{"dir.d/.hidden", "dir.d/", ".hidden"}));

struct ExtCase {
    const char* name;
    const char* ext;
    const char* result;
};

class ChangeFileExt : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ChangeFileExt, AppendsTheExtension) {
    EXPECT_EQ(change_file_ext(GetParam().name, GetParam().ext), GetParam().result);
}

// The extension is added, not exchanged: doc.txt becomes doc.txt.kx9. A dot at the end of the name
// or the start of the extension is not doubled. Outer blanks go only when the name ends in a dot,
// so " doc ." gives doc.kx9 but " doc " keeps its blanks. If either part is empty, nothing is
// added.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeFileExt,
                         ::testing::Values(ExtCase{"doc", "kx9", "doc.kx9"},
                                           ExtCase{"doc.", ".kx9", "doc.kx9"},
                                           ExtCase{"doc.txt", "kx9", "doc.txt.kx9"},
                                           ExtCase{"doc", "", "doc"}, ExtCase{"", "kx9", ""},
                                           ExtCase{" doc .", "kx9", "doc.kx9"},
                                           ExtCase{" doc ", "kx9", " doc .kx9"}));

TEST(DllError, SetAddAndClear) {
    dll_clear_error();
    EXPECT_EQ(dll_get_error(), "OK");
    dll_set_error("Cannot load library");
    EXPECT_EQ(dll_get_error(), "Cannot load library");
    dll_add_error(": missing symbol");
    EXPECT_EQ(dll_get_error(), "Cannot load library: missing symbol");
    // A null message stores an empty text, which is not the same as clearing: only dll_clear_error
    // brings back OK.
    dll_set_error(static_cast<const char*>(nullptr));
    EXPECT_EQ(dll_get_error(), "");
    dll_clear_error();
    EXPECT_EQ(dll_get_error(), "OK");
}

TEST(DllError, KeepsAtMost2047Bytes) {
    dll_set_error(std::string(2000, 'a').c_str());
    dll_add_error(std::string(100, 'b').c_str());
    // 2000 bytes are taken, so 47 of the 100 added ones still fit and the other 53 are cut off.
    EXPECT_EQ(dll_get_error(), std::string(2000, 'a') + std::string(47, 'b'));
    // A character of several bytes is dropped whole at the limit.
    dll_set_error((std::string(2046, 'a') + "\xc3\xa4").c_str());
    // The two-byte character would end at byte 2048, one over the limit. Keeping its first byte
    // would leave broken UTF-8, so the text stops at 2046.
    EXPECT_EQ(dll_get_error(), std::string(2046, 'a'));
    // Leaves the shared message at OK for whatever test runs next.
    dll_clear_error();
}

} // namespace

} // namespace text_file_test
