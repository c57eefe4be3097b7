// A file read whose memory runs out: the reader says so, naming the file, instead of letting
// std::bad_alloc end the program.

#include "document/FailingAlloc.h"
#include "support/TempFolder.h"
#include "values/ErrStr.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace file_read_memory_test {

namespace {

using FileReadMemory = kx9test::TempFolderTest;

TEST_F(FileReadMemory, FailedAllocationIsTheReadsMessage) {
    // One line of 2 MB: its text takes an allocation of more than 1 MB in every reader.
    const std::string name = Path("long.txt");
    WriteBytes(name, "<KX9 a=\"" + std::string(2 << 20, 'x') + "\"/>\n");
    const std::string message = "No enough memory to read " + name;

    TStringList list;
    list.Add("kept");
    m_global_errstr.clear();
    FailNextAllocationFrom(1 << 20);
    EXPECT_FALSE(LoadFromFile(&list, name));
    FailNextAllocationFrom(0);
    EXPECT_EQ(m_global_errstr, message);
    EXPECT_EQ(list.Items(), std::vector<std::string>{"kept"});

    AnsiString text = "old";
    m_global_errstr.clear();
    FailNextAllocationFrom(1 << 20);
    EXPECT_FALSE(LoadTextFromFile(text, name));
    FailNextAllocationFrom(0);
    EXPECT_EQ(m_global_errstr, message);
    EXPECT_EQ(text, "");

    CXMLNode root("KX9");
    FailNextAllocationFrom(1 << 20);
    EXPECT_FALSE(root.ReadFromFile(name));
    FailNextAllocationFrom(0);
    EXPECT_EQ(root.GetNodeError(), message);

    // With the memory there, every reader takes the file.
    EXPECT_TRUE(LoadFromFile(&list, name));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(LoadTextFromFile(text, name));
    EXPECT_TRUE(root.ReadFromFile(name)) << root.GetNodeError();
}

} // namespace

} // namespace file_read_memory_test
