/*
 * Builds trees of CXMLNode, writes them to files, line lists, char buffers and one-line strings,
 * and reads them back. The tests that touch the disk share a fixture with a temporary folder, and
 * they compare with stored reference documents, so writer and reader are each held to fixed bytes
 * and not merely to each other. Later tests hand texts straight to the parser, whose methods
 * return a position in the text or -1 on failure. Random trees, random bytes and documents cut at
 * every length cover inputs nobody would write by hand.
 */
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "values/ErrStr.h"
#include "values/XMLNode.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <unistd.h>

namespace xml_file_test {

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The one-line form has no indentation and no line ends, so a whole tree can be compared as a
// single string. Tests use it wherever the layout of the file does not matter.
AnsiString OneLine(const CXMLNode& node) {
    AnsiString text;
    node.WriteToString(text);
    return text;
}

using XMLFile = kx9test::TempFolderTest;

// The macro is not defined in the sources here and has to come from the build. The reference files
// below it are compared byte for byte, so an editor or checkout that converts their line ends
// breaks the tests.
const fs::path kData = KX9_TEST_DATA_DIR;

// The tree that tests/values/data/document.kx9 holds.
void BuildDocument(CXMLNode& root) {
    // The root's name is left to the caller: the tests construct the node as "KX9" and pass it in
    // to be filled. A change to this tree has to be made in the stored document and in
    // kDocumentOneLine as well.
    root.CreateAttribute("app", "kx9");
    root.CreateNode("Version")->CreateAttributeInt("ver", 3);
    CXMLNode* cir = root.CreateNode("Cir");
    CXMLNode* cmps = cir->CreateNode("Cmps");
    CXMLNode* r = cmps->CreateNode("Cmp");
    r->CreateAttribute("type", "R");
    r->CreateAttribute("name", "R1");
    r->CreateAttributeDouble("R", 4700);
    // This one uses the safe coding, which stores "a b,c" as "a+b%2cc". The note further down goes
    // through the plain call and gets entities such as &quot; instead, so both kinds of escaping
    // appear in one document.
    r->CreateAttributeSafe("text", "a b,c");
    CXMLNode* c = cmps->CreateNode("Cmp");
    c->CreateAttribute("type", "C");
    c->CreateAttribute("note", "a \"b\" <c> & d");
    c->CreateNode("Pin")->CreateData("1");
    CXMLNode* holder = cir->CreateNode("Empty");
    // The move leaves "Empty" with a child list that holds nothing, which is written as
    // <Empty></Empty>. A node that never had a child would give <Empty />. The moved node lands
    // behind the two Cmp nodes at index 2, which is why index 2 is deleted next.
    holder->CreateNode("gone")->MoveNode(holder, cmps);
    cmps->DeleteNode(2);
    root.CreateNode("Comment")->CreateData("  two blanks");
}

// Shows the stored forms in one place: 4700 becomes 4.7e+3 with an exponent that is a multiple of
// three, and the leading blanks of the comment data are kept.
const char kDocumentOneLine[] =
    "<KX9 app=\"kx9\"><Version ver=\"3\" /><Cir><Cmps>"
    "<Cmp type=\"R\" name=\"R1\" R=\"4.7e+3\" text=\"a+b%2cc\" />"
    "<Cmp type=\"C\" note=\"a &quot;b&quot; &lt;c&gt; &amp; d\"><Pin>1</Pin></Cmp>"
    "</Cmps><Empty></Empty></Cir><Comment>  two blanks</Comment></KX9>";

// ---- writers

TEST_F(XMLFile, SmallTreeWrittenByteForByte) {
    CXMLNode root("A");
    root.CreateAttributeInt("x", 1);
    root.CreateNode("B");
    ASSERT_TRUE(root.WriteToFile(Path("a.xml")));
    // The stored bytes pin down the layout of the file, including its line ends, which the
    // one-line comparison below cannot see.
    EXPECT_EQ(ReadBytes(Path("a.xml")), ReadBytes(kData / "two_elements.xml"));
    EXPECT_EQ(OneLine(root), "<A x=\"1\"><B /></A>");
}

TEST_F(XMLFile, DocumentWrittenByteForByte) {
    CXMLNode root("KX9");
    BuildDocument(root);
    ASSERT_TRUE(root.WriteToFile(Path("doc.kx9")));
    EXPECT_EQ(ReadBytes(Path("doc.kx9")), ReadBytes(kData / "document.kx9"));
    EXPECT_EQ(OneLine(root), kDocumentOneLine);
}

TEST_F(XMLFile, DocumentReadBackAsStored) {
    CXMLNode root("KX9");
    // The reader's message is printed when the read fails, since the assertion alone would not
    // tell why.
    ASSERT_TRUE(root.ReadFromFile((kData / "document.kx9").string())) << root.GetNodeError();
    EXPECT_EQ(root.GetNodeError(), "");
    // Reading switches the node to the read direction. From here on Node() searches for a child;
    // in the write direction it would append a new one and the checks below would look at empty
    // nodes.
    EXPECT_FALSE(root.write);
    // The emptied child list comes back as no list at all.
    CXMLNode* cir = root.Node("Cir");
    ASSERT_NE(cir, nullptr);
    // The child receives the direction from its parent during the lookup.
    EXPECT_FALSE(cir->write);
    EXPECT_FALSE(cir->Node("Empty")->HasChildList());
    AnsiString expected = kDocumentOneLine;
    const AnsiString emptyList = "<Empty></Empty>";
    // The rest of the document must come back unchanged, so the expected text is the written one
    // with just this piece exchanged.
    expected.replace(expected.find(emptyList), emptyList.size(), "<Empty />");
    EXPECT_EQ(OneLine(root), expected);

    CXMLNode* cmp = cir->Node("Cmps")->Node("Cmp");
    EXPECT_EQ(cmp->GetAttributeDouble("R", 0), 4700);
    EXPECT_EQ(cmp->GetAttributeSafe("text", ""), "a b,c");
    // GetNextNode continues the search that Node("Cmp") left behind in the Cmps node, so it yields
    // the second Cmp. Looking up "Cmps" again is harmless here because the read direction returns
    // the same node, with its search state.
    cmp = cir->Node("Cmps")->GetNextNode();
    EXPECT_EQ(cmp->GetAttribute("note", ""), "a \"b\" <c> & d");
    EXPECT_EQ(root.NodeData("Comment", ""), "  two blanks");
}

TEST(XMLWriter, DataAndChildListForms) {
    CXMLNode n("n");
    n.CreateData("abc");
    EXPECT_EQ(OneLine(n), "<n>abc</n>");
    n.CreateNode("c");
    EXPECT_EQ(OneLine(n), "<n><c /></n>"); // a node with children drops its data
    // Deleting the last child removes the child list too, and the data that was hidden behind it
    // is written again.
    n.DeleteNode(0);
    EXPECT_EQ(OneLine(n), "<n>abc</n>");
    TStringList lines;
    lines.Add("first");
    CXMLNode outer("o");
    outer.CreateNode("i")->CreateNode("j")->CreateAttribute("k", "v");
    // The lines are appended, so "first" stays in front. The second argument is the indentation of
    // the outermost tag: 4 blanks for "o", then 2 more per level, which gives 8 for "j".
    outer.WriteToList(&lines, 4);
    EXPECT_EQ(lines.Items(),
              (std::vector<AnsiString>{"first", "    <o>", "      <i>", "        <j k=\"v\" />",
                                       "      </i>", "    </o>"}));
}

TEST(XMLWriter, PlainValuesEscapeTheFourMarkupCharacters) {
    CXMLNode n("n");
    n.CreateAttribute("v", "say \"hi\" <b> & 'more'");
    // The plain calls do no percent coding, so "%2b" and "+" are ordinary characters here and must
    // survive both ways unchanged.
    n.CreateAttribute("plain", "%2b+x=1,y;z");
    n.CreateData("a&b > c"); // data texts are written as they stand
    const AnsiString text = OneLine(n);
    EXPECT_EQ(text, "<n v=\"say &quot;hi&quot; &lt;b&gt; &amp; 'more'\" plain=\"%2b+x=1,y;z\">"
                    "a&b > c</n>");
    CXMLNode back;
    // ExecuteNode returns the position behind the end tag. Equality with the length proves that
    // the whole text was consumed.
    ASSERT_EQ(back.ExecuteNode(text, 0), int(text.size()));
    EXPECT_EQ(back.GetAttribute("v", ""), "say \"hi\" <b> & 'more'");
    EXPECT_EQ(back.GetAttribute("plain", ""), "%2b+x=1,y;z");
    EXPECT_EQ(back.data, "a&b > c");
}

TEST(XMLWriter, ZeroByteEndsATextWhenWritten) {
    // The explicit lengths are needed to get the zero bytes into the strings at all. Name, key and
    // value are each cut at their first zero, giving "na", "k" and "ab". The data starts with a
    // zero, so it counts as empty and the short form with "/>" is written.
    CXMLNode n(AnsiString("na\0me", 5));
    n.CreateAttribute(AnsiString("k\0x", 3), AnsiString("ab\0\"cd", 6));
    n.CreateData(AnsiString("\0data", 5));
    EXPECT_EQ(OneLine(n), "<na k=\"ab\" />");
}

TEST(XMLWriter, WriteToCharGrowsInSteps) {
    char* buffer = nullptr;
    int size = 0, length = 0;
    CXMLNode small("s");
    // The buffer may move when it grows, so the returned pointer must replace the old one. Size
    // and length are passed along with it and updated by the call; a null buffer with both at 0
    // starts a new one.
    buffer = small.WriteToChar(buffer, size, length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 8192);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(buffer, "<s />");

    CXMLNode big("b");
    big.CreateData(AnsiString(20000, 'x'));
    // The second call appends behind the text already there. The 5 characters of "<s />" are
    // followed by 3 for "<b>", 20000 of data and 4 for "</b>", 20012 in all.
    buffer = big.WriteToChar(buffer, size, length);
    EXPECT_EQ(length, 5 + 3 + 20000 + 4);
    EXPECT_EQ(size % 8192, 0);
    // At least 128 bytes stay free behind the text after a write.
    EXPECT_GE(size - length, 128);
    EXPECT_EQ(AnsiString(buffer), "<s />" + OneLine(big));

    // With 8100 of 8192 bytes used, 92 are left, fewer than the 128 wanted, so the buffer grows by
    // one step to 16384. The last byte is checked because the added part has to be zeroed.
    int fullSize = 8192, fullLength = 8100;
    char* other = static_cast<char*>(std::calloc(8192, 1));
    other = CXMLNode::_check_char_length(other, fullSize, fullLength);
    EXPECT_EQ(fullSize, 16384);
    EXPECT_EQ(other[16383], 0);
    // Exactly 128 free bytes are enough: the size must stay as it is. This is the boundary of the
    // growth rule.
    fullLength = 16384 - 128;
    other = CXMLNode::_check_char_length(other, fullSize, fullLength);
    EXPECT_EQ(fullSize, 16384);
    std::free(other);
    std::free(buffer);
}

TEST_F(XMLFile, LineFeedsInsideTextsComeBackAsLineEnds) {
    CXMLNode root("R");
    // A line feed inside a value or data text is written raw, not as an entity. Reading brings it
    // back as "\r\n", so such a text is one character longer after the round trip.
    root.CreateAttribute("v", "a\nb");
    root.CreateNode("d")->CreateData("x\ny");
    ASSERT_TRUE(root.WriteToFile(Path("lf.xml")));
    EXPECT_EQ(ReadBytes(Path("lf.xml")),
              "<?xml version=\"1.0\"?>\r\n<R v=\"a\nb\">\r\n  <d>x\ny</d>\r\n</R>\r\n");
    CXMLNode back("R");
    ASSERT_TRUE(back.ReadFromFile(Path("lf.xml")));
    EXPECT_EQ(back.GetAttribute("v", ""), "a\r\nb");
    EXPECT_EQ(back.NodeData("d", ""), "x\r\ny");
}

// ---- writing must never lose the old file

TEST_F(XMLFile, FailedWritesReturnFalse) {
    // Three ways to fail before any content matters: no name, a folder that does not exist, and a
    // name that belongs to a folder. In the last case the folder must still be there afterwards,
    // so the writer may not clear the target out of its way.
    CXMLNode root("KX9");
    EXPECT_FALSE(root.WriteToFile(""));
    EXPECT_FALSE(root.WriteToFile(Path("no_such_folder/doc.kx9")));
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(root.WriteToFile(Path("folder")));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(XMLFile, FailedWriteLeavesTheOldFileIntact) {
    const AnsiString file = Path("doc.kx9");
    CXMLNode old("KX9");
    BuildDocument(old);
    ASSERT_TRUE(old.WriteToFile(file));
    // The old content is kept in memory, as the comparison after the failed write needs something
    // the writer cannot have touched.
    const std::string before = ReadBytes(file);

    // Each child takes at least 18 bytes in the file with its two blanks and line end, so 2000 of
    // them need more than 36000 bytes, well above the limit of 8192 set below.
    CXMLNode large("KX9");
    for (int i = 0; i < 2000; ++i)
        large.CreateNode("Cmp")->CreateAttributeInt("id", i);
    // The file size limit makes the write fail half way, as a full disk would.
    bool written = true;
    {
        // The limit lasts for this block only. It has to be gone before the checks, since the
        // second write of the same tree must succeed.
        kx9test::CFileSizeLimit limit(8192);
        // Without an active limit the write would simply succeed, and the test would say nothing
        // about failures.
        ASSERT_TRUE(limit.Active());
        written = large.WriteToFile(file);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file), before);
    // Just the document is in the folder: a failed write may not leave a partial second file
    // behind.
    EXPECT_EQ(Entries(), 1u);
    ASSERT_TRUE(large.WriteToFile(file)); // and with room it works
    CXMLNode back("KX9");
    ASSERT_TRUE(back.ReadFromFile(file));
    EXPECT_EQ(back.ChildCount(), 2000);
}

// ---- reading files

TEST_F(XMLFile, ReadFailuresGiveMessagesInTheNode) {
    // The old text is set on purpose, so that the checks show the message really comes from the
    // node and not from this variable.
    m_global_errstr = "stale";
    CXMLNode missing("KX9");
    EXPECT_FALSE(missing.ReadFromFile(Path("missing.kx9")));
    // The direction has changed to reading even though nothing was read, so a caller who goes on
    // with this node gets defaults and null children.
    EXPECT_FALSE(missing.write);
    EXPECT_EQ(missing.GetNodeError(), "Cannot open file");

    CXMLNode unnamed("KX9");
    EXPECT_FALSE(unnamed.ReadFromFile(""));
    EXPECT_EQ(unnamed.error, "No file name");

    // The two entries with zero bytes need the "s" suffix, because a plain literal would end at
    // the first zero. In unclosed_child.kx9 the tag </KX9> closes "Cir", as end tags are not
    // matched by name, and it is the root that stays open.
    const struct {
        const char* file;
        std::string bytes;
    } rows[] = {
        {"empty.kx9", ""},
        {"other_root.kx9", "<?xml version=\"1.0\"?>\r\n<Other>\r\n</Other>\r\n"},
        {"prefix_root.kx9", "<KX9x>\r\n</KX9x>\r\n"},
        {"unclosed.kx9", "<KX9>\r\n  <Cir>\r\n  </Cir>\r\n"},
        {"unclosed_child.kx9", "<KX9>\r\n  <Cir>\r\n</KX9>\r\n"},
        {"open_tag.kx9", "<KX9>\r\n  <Cmp a=\"1\"\r\n"},
        {"unquoted.kx9", "<KX9 ver=3>\r\n</KX9>\r\n"},
        {"no_closing_quote.kx9", "<KX9 ver=\"3>\r\n</KX9>\r\n"},
        {"zero_byte.kx9", "<KX9>\r\n  <A />\0\r\n</KX9>\r\n"s},
        {"utf16.kx9", "\xff\xfe<\0K\0X\0\x39\0>\0<\0/\0K\0X\0\x39\0>\0"s},
    };
    for (const auto& row : rows) {
        WriteBytes(dir_ / row.file, row.bytes);
        CXMLNode node("KX9");
        EXPECT_FALSE(node.ReadFromFile(Path(row.file))) << row.file;
        // Format errors carry the full path in front, unlike the two messages above.
        EXPECT_EQ(node.GetNodeError(), Path(row.file) + " : wrong file format") << row.file;
    }
}

TEST_F(XMLFile, ReadingEmptiesTheThreadErrorText) {
    // A successful read clears this text as well, so a stale message from an earlier operation
    // cannot be taken for a result of this one.
    m_global_errstr = "stale";
    CXMLNode node("A");
    ASSERT_TRUE(node.ReadFromFile((kData / "two_elements.xml").string()));
    EXPECT_EQ(m_global_errstr, "");
}

// The root is the file's first element; text around it is ignored. A document whose root
// carries attributes and holds an attached document written as <KX9> used to be read as the
// attachment.
TEST_F(XMLFile, RootIsTheFirstElement) {
    // The search skips the leading "junk", takes the first element and stops at its end tag. The
    // second KX9 element and the broken tag behind it have no effect, not even an error.
    WriteBytes(dir_ / "twice.kx9",
               "junk <KX9 v=\"1\"><X /></KX9>\n<KX9><Y /></KX9>\ntrailing <garbage");
    CXMLNode node("KX9");
    ASSERT_TRUE(node.ReadFromFile(Path("twice.kx9")));
    EXPECT_EQ(OneLine(node), "<KX9 v=\"1\"><X /></KX9>");

    // There are two traps here: a "<KX9>" inside a comment, which has to be skipped, and one
    // nested in the attachment, which has to stay a child at its place.
    WriteBytes(dir_ / "attached.kx9",
               "<?xml version=\"1.0\"?>\r\n<!-- <KX9> -->\r\n<KX9 v=\"3\">\r\n  <Doc><Cmp>"
               "<Attachment><KX9><Doc><Inner /></Doc></KX9></Attachment></Cmp></Doc>\r\n</KX9>");
    CXMLNode outer("KX9");
    ASSERT_TRUE(outer.ReadFromFile(Path("attached.kx9")));
    EXPECT_EQ(OneLine(outer), "<KX9 v=\"3\"><Doc><Cmp><Attachment><KX9><Doc><Inner /></Doc>"
                              "</KX9></Attachment></Cmp></Doc></KX9>");

    // Another first element is no document of that root, whatever it holds.
    WriteBytes(dir_ / "wrapped.kx9", "<Other><KX9><Y /></KX9></Other>");
    CXMLNode wrapped("KX9");
    EXPECT_FALSE(wrapped.ReadFromFile(Path("wrapped.kx9")));
    EXPECT_EQ(wrapped.GetNodeError(), Path("wrapped.kx9") + " : wrong file format");
}

TEST_F(XMLFile, LineEndsOfEitherKindAreRead) {
    // The two inputs also differ in other ways: one has a declaration and no line end after the
    // root, the other has the reverse. The same tree must result.
    WriteBytes(dir_ / "lf.kx9", "<?xml version=\"1.0\"?>\n<KX9>\n  <A b=\"1\" />\n</KX9>");
    WriteBytes(dir_ / "crlf.kx9", "<KX9>\r\n  <A b=\"1\" />\r\n</KX9>\r\n");
    for (const char* file : {"lf.kx9", "crlf.kx9"}) {
        CXMLNode node("KX9");
        ASSERT_TRUE(node.ReadFromFile(Path(file))) << file;
        EXPECT_EQ(OneLine(node), "<KX9><A b=\"1\" /></KX9>") << file;
    }
}

TEST_F(XMLFile, UnnamedNodeReadsTheTopLevelElements) {
    WriteBytes(dir_ / "list.xml", "<a x=\"1\" />\r\n<b>t</b>\r\n");
    // A node without a name has no root to look for. It takes the name "top" and collects the
    // elements of the outermost level as its children.
    CXMLNode node;
    ASSERT_TRUE(node.ReadFromFile(Path("list.xml")));
    EXPECT_EQ(OneLine(node), "<top><a x=\"1\" /><b>t</b></top>");
    // A declaration cannot be read this way.
    CXMLNode declared;
    EXPECT_FALSE(declared.ReadFromFile((kData / "two_elements.xml").string()));
}

// Every cut of a document either reads completely or fails with the message.
TEST_F(XMLFile, TruncatedDocumentsFailCleanly) {
    const std::string full = ReadBytes(kData / "document.kx9");
    // Points just behind the root's end tag, which is 6 characters long. A cut at rootEnd - 1
    // lacks the final ">" and must fail; from rootEnd on only text after the root is lost, and
    // that is ignored anyway.
    const std::size_t rootEnd = full.find("</KX9>") + 6;
    // The bound is inclusive, so the uncut document is the last case.
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        WriteBytes(dir_ / "cut.kx9", full.substr(0, cut));
        CXMLNode node("KX9");
        const bool read = node.ReadFromFile(Path("cut.kx9"));
        EXPECT_EQ(read, cut >= rootEnd) << "cut at " << cut;
        if (!read) {
            EXPECT_EQ(node.GetNodeError(), Path("cut.kx9") + " : wrong file format");
        }
    }
}

TEST_F(XMLFile, RandomBytesGiveAMessage) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20; ++round) {
        // Sizes go from 1000 bytes in round 0 to 6700 in round 19.
        std::string bytes(std::size_t(1000 + round * 300), '\0');
        for (char& c : bytes)
            c = char(byte(gen));
        // Half of them behind a valid root start tag, so the parser gets to work.
        if (round % 2) bytes = "<KX9 a=\"1\">" + bytes;
        WriteBytes(dir_ / "random.kx9", bytes);
        CXMLNode node("KX9");
        // Either result is accepted, because random bytes may happen to close the root. What is
        // required is a return without a crash, and the usual message on failure.
        const bool read = node.ReadFromFile(Path("random.kx9"));
        if (!read) {
            EXPECT_EQ(node.GetNodeError(), Path("random.kx9") + " : wrong file format");
        }
        // The unnamed node takes the other way into the parser, without a search for a root. The
        // result is ignored for the same reason as above.
        CXMLNode top;
        top.ReadFromFile(Path("random.kx9"));
    }
}

TEST_F(XMLFile, LargeTreeRoundTripsThroughFileAndOneLineText) {
    std::mt19937 gen(7);
    const std::string nameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789";
    std::string valueChars;
    for (int c = 33; c < 127; ++c)
        valueChars += char(c); // quotes, <, >, & included
    // A blank and bytes above 127 join the printable characters, so values have to pass through
    // unchanged as bytes. Line ends are left out, since they would not come back as written.
    valueChars += " \xe9\xc3\xa4";
    // The generator is captured by reference. A copy would return the same text on every call.
    auto pick = [&gen](const std::string& from, int minLength, int maxLength) {
        std::uniform_int_distribution<int> len(minLength, maxLength);
        std::uniform_int_distribution<std::size_t> at(0, from.size() - 1);
        std::string s(std::size_t(len(gen)), ' ');
        for (char& c : s)
            c = from[at(gen)];
        return s;
    };
    CXMLNode root("KX9");
    // Holds plain pointers into the tree, with the root among them. This relies on nodes keeping
    // their address while their parents gain children.
    std::vector<CXMLNode*> nodes{&root};
    for (int i = 0; i < 600; ++i) {
        CXMLNode* parent =
            nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(gen)];
        CXMLNode* n = parent->CreateNode(pick(nameChars, 1, 8));
        // Gives 0 to 3 attributes, depending on i. Names may repeat within a node, which is
        // allowed: both are written and both are read.
        for (int a = i % 4; a > 0; --a) {
            std::string v = pick(valueChars, 0, 12);
            v = kx9::Trim(v); // leading and trailing blanks are not kept
            n->CreateAttribute(pick(nameChars, 1, 6), v);
        }
        // Data is written without escaping, so a "<" in it would start a tag when read back. It is
        // therefore replaced before the text is stored.
        if (i % 3 == 0) {
            std::string d = pick(valueChars, 1, 10);
            for (char& c : d)
                if (c == '<') c = '>';
            n->CreateData("x" + d);
        }
        // Each new node can become a parent later, which is how the tree gets its depth.
        nodes.push_back(n);
    }
    const AnsiString expected = OneLine(root);
    ASSERT_TRUE(root.WriteToFile(Path("big.kx9")));
    CXMLNode fromFile("KX9");
    ASSERT_TRUE(fromFile.ReadFromFile(Path("big.kx9")));
    // No name is needed here, as ExecuteNode takes it from the text.
    CXMLNode fromText;
    ASSERT_EQ(fromText.ExecuteNode(expected, 0), int(expected.size()));
    // Data of nodes with children is not written, so compare written forms.
    EXPECT_EQ(OneLine(fromFile), expected);
    EXPECT_EQ(OneLine(fromText), expected);
}

// ---- the parser on texts

TEST(XMLReader, AttributeSpacing) {
    CXMLNode a;
    const AnsiString text = "<a b =\"1\"  c=\"2\"/>";
    EXPECT_EQ(a.ExecuteNode(text, 0), int(text.size()));
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.AttributeCount(), 2);
    EXPECT_EQ(a.GetAttribute("b", "?"), "1");
    EXPECT_EQ(a.GetAttribute("c", "?"), "2");

    // The opening quote must follow "=" directly: a blank is taken for it.
    CXMLNode b;
    const AnsiString spaced = "<a b= \"1\"  c=\"2\"/>";
    EXPECT_EQ(b.ExecuteNode(spaced, 0), int(spaced.size()));
    // The value runs from behind that blank to the next quote and is therefore empty. The
    // attribute does exist, otherwise "?" would be returned.
    EXPECT_EQ(b.GetAttribute("b", "?"), "");

    CXMLNode c;
    // Blanks and tabs at both ends of a value are dropped, while the one between "x" and "y"
    // stays. The 4 added to the length stands for "</a>".
    const AnsiString trimmed = "<a v=\"  x y \t\">";
    EXPECT_EQ(c.ExecuteNode(trimmed + "</a>", 0), int(trimmed.size()) + 4);
    EXPECT_EQ(c.GetAttribute("v", "?"), "x y");
    // ">" and "/" inside a value belong to the value.
    CXMLNode d;
    EXPECT_GT(d.ExecuteNode("<a p=\"1/2>3\" />", 0), 0);
    EXPECT_EQ(d.GetAttribute("p", ""), "1/2>3");
}

TEST(XMLReader, BodyRules) {
    // The third column is the node's data as read, which can differ from the written form: in the
    // row with "d" the data is kept in the node, but the children displace it when writing. The
    // text " after " follows a child and is lost.
    const struct {
        const char* text;
        const char* oneLine; // what was read, written again
        const char* data;
    } rows[] = {
        {"<n>  two</n>", "<n>  two</n>", "  two"},
        {"<n>\r\nlost</n>", "<n />", ""}, // data after a line end is not read
        {"<n>\nlost</n>", "<n />", ""},
        {"<a><b></c></z>", "<a><b /></a>", ""}, // end tags close whatever name they hold
        {"<a>d<b /> after <c /></a>", "<a><b /><c /></a>", "d"},
        {"<a>&amp;&lt;</a>", "<a>&amp;&lt;</a>", "&amp;&lt;"}, // data is not decoded
        {"<a/>x</a>", "<a/>x</a/>", "x"}, // "/>" without a blank: the "/" joins the name
    };
    for (const auto& row : rows) {
        CXMLNode n;
        const AnsiString text = row.text;
        EXPECT_EQ(n.ExecuteNode(text, 0), int(text.size())) << row.text;
        EXPECT_EQ(OneLine(n), row.oneLine) << row.text;
        EXPECT_EQ(n.data, row.data) << row.text;
    }
}

TEST(XMLReader, EntitiesInValues) {
    // Decoding is a single pass: "&amp;lt;" gives "&lt;", not "<". Just the four lower-case names
    // with their semicolon are replaced; numbers, unknown names and a lone "&" stay as they stand.
    const struct {
        const char* stored;
        const char* value;
    } rows[] = {{"&quot;&lt;&gt;&amp;", "\"<>&"},
                {"a&b", "a&b"},
                {"&amp;lt;", "&lt;"},
                {"&foo; &#34; &QUOT;", "&foo; &#34; &QUOT;"},
                {"&", "&"},
                {"x&amp", "x&amp"}};
    for (const auto& row : rows) {
        CXMLNode n;
        const AnsiString text = AnsiString("<n v=\"") + row.stored + "\" />";
        ASSERT_EQ(n.ExecuteNode(text, 0), int(text.size())) << row.stored;
        EXPECT_EQ(n.GetAttribute("v", "?"), row.value) << row.stored;
    }
}

TEST(XMLReader, ExecuteNodeAppendsToTheNode) {
    CXMLNode n("old");
    // Reading into a used node overwrites the name but keeps this attribute and puts the new ones
    // behind it. A caller who wants a fresh tree has to clear the node first.
    n.CreateAttribute("kept", "1");
    const AnsiString text = "xx<new a=\"2\"><c /></new>yy";
    // The text has 26 characters. Reading starts at 2, behind "xx", and ends at 24, in front of
    // "yy".
    EXPECT_EQ(n.ExecuteNode(text, 2), int(text.size()) - 2);
    EXPECT_EQ(OneLine(n), "<new kept=\"1\" a=\"2\"><c /></new>");
}

TEST(XMLReader, MalformedTextsFail) {
    // The last two rows are well formed further on, but the text must start with "<" at the given
    // position; leading blanks are not skipped. In "<a><b></a>" the end tag closes "b" and "a"
    // stays open.
    const char* rows[] = {"",
                          "<",
                          "<a",
                          "<a>",
                          "<a ",
                          "<a /",
                          "<a x=\"1\">",
                          "<a x=1>text</a>",
                          "<a x=\"1>text</a>",
                          "<a x=\"1\"",
                          "<a x=",
                          "<a x",
                          "<a><b></a>",
                          "<a>text",
                          "<a><",
                          "<a></a",
                          "<a><b x=\"1\"/",
                          "a<b />",
                          " <a />"};
    for (const char* row : rows) {
        CXMLNode n;
        EXPECT_EQ(n.ExecuteNode(row, 0), -1) << row;
    }
}

TEST(XMLReader, PositionsOutsideTheTextFail) {
    const AnsiString text = "<a x=\"1\"><b /></a>";
    CXMLNode n;
    EXPECT_EQ(n.ExecuteNode(text, -1), -1);
    // The length itself is already outside, since there is no character at that position.
    EXPECT_EQ(n.ExecuteNode(text, int(text.size())), -1);
    EXPECT_EQ(n.ExecuteNode(text, 1000), -1);
    EXPECT_EQ(n.ExecuteAttributes(text, -5), -1);
    EXPECT_EQ(n.ExecuteAttributes(text, int(text.size())), -1);
    EXPECT_EQ(n.ExecuteBody(text, -1), -1);
    EXPECT_EQ(n.ExecuteBody(text, int(text.size()) + 3), -1);
    // The halves on their own.
    CXMLNode h;
    // Position 3 is the "x" behind the name and its blank; the list ends in front of the ">" at 8.
    // The body then starts one further, at 9, and runs to the end of the text at 18.
    EXPECT_EQ(h.ExecuteAttributes(text, 3), 8); // the ">" after the list
    EXPECT_EQ(h.GetAttribute("x", ""), "1");
    EXPECT_EQ(h.ExecuteBody(text, 9), int(text.size()));
    // Neither half reads the name, so it is empty in the written form.
    EXPECT_EQ(OneLine(h), "< x=\"1\"><b /></>");
}

TEST(XMLReader, NestingDepthIsLimited) {
    AnsiString deep;
    // Such a text must give -1 and not use up the stack. The 300 levels below are a depth that has
    // to be readable.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    CXMLNode n;
    EXPECT_EQ(n.ExecuteNode(deep, 0), -1);
    AnsiString ok;
    for (int i = 0; i < 300; ++i)
        ok += "<a>";
    for (int i = 0; i < 300; ++i)
        ok += "</a>";
    CXMLNode m;
    EXPECT_EQ(m.ExecuteNode(ok, 0), int(ok.size()));
}

// Texts from the characters that matter to the parser: no result may point
// outside the text, and whatever was read can be written and read again.
TEST(XMLReader, RandomTextsNeverReadPastTheEnd) {
    // The 11 characters and the closing zero make 12 array elements, so the index runs from 0 to
    // 11.
    const char alphabet[] = "<>/=\" ab\r\n&";
    std::mt19937 gen(99);
    std::uniform_int_distribution<int> len(0, 40);
    std::uniform_int_distribution<int> ch(0, int(sizeof alphabet) - 1); // the zero byte too
    for (int round = 0; round < 20000; ++round) {
        AnsiString text(std::size_t(len(gen)), ' ');
        for (char& c : text)
            c = alphabet[ch(gen)];
        // Every second text that is not empty starts with a tag, otherwise most would fail at the
        // first character.
        if (round % 2 && !text.empty()) text[0] = '<';
        const int n = int(text.size());
        // An empty text has no valid position, so 0 is used, which is already outside it.
        const int start = n ? std::uniform_int_distribution<int>(0, n - 1)(gen) : 0;
        CXMLNode node;
        const int end = node.ExecuteNode(text, start);
        // An element has at least one character, so the end lies behind the start. It may equal n,
        // the position after the last character.
        ASSERT_TRUE(end == -1 || (end > start && end <= n)) << text;
        CXMLNode attrs, body;
        const int a = attrs.ExecuteAttributes(text, start);
        // This result is the position of a character in the text, so it must be below n, and it
        // may equal the start when there are no attributes.
        ASSERT_TRUE(a == -1 || (a >= start && a < n)) << text;
        const int b = body.ExecuteBody(text, start);
        ASSERT_TRUE(b == -1 || (b > start && b <= n)) << text;
        if (end > 0) {
            const AnsiString again = OneLine(node);
            CXMLNode back;
            // The result is left open. The call is there to show that whatever the writer produces
            // can be parsed without harm.
            back.ExecuteNode(again, 0);
        }
    }
}

TEST(XMLReader, FindNode) {
    // A tag without attributes wins over an earlier one with attributes: the match is the second
    // tag at 2 + 11 = 13. The next line has no such tag and falls back to the one at 2.
    EXPECT_EQ(CXMLNode::FindNode("ab<KX9 x=\"1\"><KX9>", "KX9"), 13);
    EXPECT_EQ(CXMLNode::FindNode("ab<KX9 x=\"1\">", "KX9"), 2);
    // The name must be followed directly by ">" or a blank. A longer name does not match, and
    // neither does a tab.
    EXPECT_EQ(CXMLNode::FindNode("<KX9x><KX9\t>", "KX9"), -1);
    EXPECT_EQ(CXMLNode::FindNode("", "KX9"), -1);
    EXPECT_EQ(CXMLNode::FindNode("<a>", nullptr), -1);
}

TEST(XMLReader, FindRoot) {
    // Unlike FindNode, the first element decides. Declarations, comments and DOCTYPE are passed
    // over, so the position after a declaration of 21 characters and a line end is 23. If the
    // first element has another name, the result is -1, even with a match further on.
    const struct {
        const char* text;
        int at;
    } rows[] = {
        {"ab<KX9 x=\"1\"><KX9>", 2},
        {"<?xml version=\"1.0\"?>\r\n<KX9>", 23},
        {"<!-- <KX9> --><KX9>", 14},
        {"<!DOCTYPE x><KX9 />", 12},
        {"<A><KX9>", -1},
        {"<KX9x><KX9>", -1},
        {"<KX9", -1},
        {"<!-- <KX9>", -1},
        {"", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CXMLNode::FindRoot(row.text, "KX9"), row.at) << row.text;
}

} // namespace

} // namespace xml_file_test
