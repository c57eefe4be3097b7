/*
 * Pins down how a CXMLNode behaves in memory: its children, data, typed attributes, formula values
 * and error texts. Much of it turns on the node's write flag. With the flag set, the two-way calls
 * store the value they are given; with it cleared, the same calls look the value up and treat the
 * argument as the default. The tests therefore fill a node first, clear the flag and then read
 * through the same methods. Lookups hand the flag on to the children they visit, and a parent also
 * remembers its last search for GetNextNode.
 */
#include "values/XMLNode.h"

#include "values/Formula.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace xml_node_test {

namespace {

// NaN is unequal to itself, so tests have to use std::isnan or look at the stored text.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- construction and children

TEST(XMLNode, NewNodeIsEmptyInWriteDirection) {
    CXMLNode node("Cmp");
    EXPECT_TRUE(node.write);
    EXPECT_EQ(node.name, "Cmp");
    EXPECT_EQ(node.ChildCount(), 0);
    // Having no child list and having an empty one are different states, and they are written
    // differently. A new node has none.
    EXPECT_FALSE(node.HasChildList());
    EXPECT_EQ(node.AttributeCount(), 0);
    EXPECT_EQ(node.GetData(), "");
    EXPECT_EQ(CXMLNode().name, "");
}

TEST(XMLNode, ClearNodeKeepsNameAndError) {
    CXMLNode node("Root");
    node.CreateNode("c")->CreateNode("d");
    node.CreateAttribute("a", "1");
    node.CreateData("text");
    // The error and the cleared flag are set to show what ClearNode treats differently: it keeps
    // the error and the name, but returns the node to the write direction.
    node.error = "bad";
    node.write = false;
    node.ClearNode();
    EXPECT_TRUE(node.write);
    EXPECT_EQ(node.name, "Root");
    EXPECT_EQ(node.error, "bad");
    EXPECT_FALSE(node.HasChildList());
    EXPECT_EQ(node.AttributeCount(), 0);
    EXPECT_EQ(node.data, "");
}

class Children : public ::testing::Test {
protected:
    // Children: Trace, Axis, Trace, trace, Trace.
    void SetUp() override {
        for (const char* n : {"Trace", "Axis", "Trace", "trace", "Trace"}) {
            CXMLNode* c = root.CreateNode(n);
            // Each child stores its own index, since names repeat and cannot tell the nodes apart.
            // The count already includes the new child, hence the -1.
            c->CreateAttributeInt("i", root.ChildCount() - 1);
        }
    }
    CXMLNode root{"Traces"};
};

TEST_F(Children, EmptyNameWalksAllChildren) {
    std::vector<int> seen;
    // GetNode stores the name and the position in the parent, and GetNextNode goes on from there.
    // Another GetNode on the same parent inside the loop would redirect the walk.
    for (CXMLNode* c = root.GetNode("", 0); c; c = root.GetNextNode())
        seen.push_back(c->GetAttributeInt("i", -1));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Children, NamedSearchSkipsOtherNamesAndCase) {
    std::vector<int> seen;
    for (CXMLNode* c = root.GetNode("Trace", 0); c; c = root.GetNextNode())
        seen.push_back(c->GetAttributeInt("i", -1));
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(root.GetNode("trace", 0)->GetAttributeInt("i", -1), 3);
    // The number is the index where the search starts, not the number of the match. From child 3,
    // "trace", the next "Trace" is child 4.
    EXPECT_EQ(root.GetNode("Trace", 3)->GetAttributeInt("i", -1), 4);
    EXPECT_EQ(root.GetNode("Missing", 0), nullptr);
    // A search that found nothing stays exhausted.
    EXPECT_EQ(root.GetNextNode(), nullptr);
}

TEST_F(Children, IndexOutsideTheListGivesNull) {
    EXPECT_EQ(root.GetNode("Trace", -1), nullptr);
    EXPECT_EQ(root.GetNode("Trace", 5), nullptr);
    // The start index is remembered although it is invalid, so the following GetNextNode has to
    // cope with INT_MAX as its last position.
    EXPECT_EQ(root.GetNode("Trace", INT_MAX), nullptr);
    EXPECT_EQ(root.GetNextNode(), nullptr); // no overflow past INT_MAX
    EXPECT_EQ(root.GetNode(-1), nullptr);
    EXPECT_EQ(root.GetNode(5), nullptr);
    ASSERT_NE(root.GetNode(4), nullptr);
    EXPECT_EQ(root.GetNode(4)->GetAttributeInt("i", -1), 4);
}

TEST(XMLNode, SearchWithoutChildListKeepsTheSearchState) {
    CXMLNode root("r");
    root.CreateNode("a");
    root.CreateNode("b");
    // Leaves the search for "a" at index 0 in the parent, which the end of the test depends on.
    ASSERT_EQ(root.GetNode("a", 0), root.GetNode(0));
    // Deleting from the back keeps the other index valid. The second deletion empties the list and
    // so removes it.
    root.DeleteNode(1);
    root.DeleteNode(0);
    ASSERT_FALSE(root.HasChildList());
    EXPECT_EQ(root.GetNode("zzz", 0), nullptr); // no list: the search "a" at 0 stays
    root.CreateNode("a");
    root.CreateNode("a");
    // The search resumes behind index 0 and finds the second new "a". Had "zzz" replaced the
    // stored name, the result would be null.
    EXPECT_EQ(root.GetNextNode(), root.GetNode(1));
}

TEST(XMLNode, LookupsPassTheDirectionOn) {
    CXMLNode root("r");
    CXMLNode* a = root.CreateNode("a");
    CXMLNode* b = root.CreateNode("b");
    EXPECT_TRUE(a->write);
    // Changing the flag affects this node alone. Children take it over when a call reaches them,
    // so a pointer fetched earlier can still have the old direction.
    root.write = false;
    EXPECT_EQ(root.GetNode(0), a);
    EXPECT_FALSE(a->write);
    EXPECT_TRUE(b->write); // not visited yet
    EXPECT_EQ(root.GetNode("b", 0), b);
    EXPECT_FALSE(b->write);
    root.write = true;
    // Collecting the errors visits the children and therefore passes the flag on to both, even
    // though the text it returns is not used here.
    root.GetNodeError();
    EXPECT_TRUE(a->write);
    EXPECT_TRUE(b->write);
    root.write = false;
    root.ClearNodeError();
    EXPECT_FALSE(a->write);
    // A new child starts with the direction of its parent, not with the write direction of a node
    // that stands alone.
    CXMLNode* c = root.CreateNode("c");
    EXPECT_FALSE(c->write);
}

TEST(XMLNode, NodeCreatesInWriteAndFindsInRead) {
    CXMLNode root("r");
    // In the write direction each call appends, so calling twice for the same name gives two
    // children. Callers have to keep the pointer.
    CXMLNode* made = root.Node("Tran");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_NE(root.Node("Tran"), made); // write direction always appends
    EXPECT_EQ(root.ChildCount(), 2);
    root.write = false;
    // Two children have this name now, and the search returns the first.
    EXPECT_EQ(root.Node("Tran"), made);
    // A missing child gives null and is not created, so readers have to check the result.
    EXPECT_EQ(root.Node("Freq"), nullptr);
    EXPECT_EQ(root.ChildCount(), 2);
}

TEST(XMLNode, DeleteNodeRemovesTheEmptiedListButMoveNodeKeepsIt) {
    CXMLNode a("a"), b("b");
    CXMLNode* child = a.CreateNode("c");
    child->CreateNode("grandchild");
    // Called on the node to be moved, with its present parent first and the new one second. The
    // node keeps its address and its children, so existing pointers stay good.
    child->MoveNode(&a, &b);
    EXPECT_TRUE(a.HasChildList());
    EXPECT_EQ(a.ChildCount(), 0);
    ASSERT_EQ(b.ChildCount(), 1);
    EXPECT_EQ(b.GetNode(0), child);
    EXPECT_EQ(child->ChildCount(), 1);

    b.DeleteNode(0);
    EXPECT_FALSE(b.HasChildList());
    b.DeleteNode(0);  // invalid index: nothing happens
    a.DeleteNode(-1); // likewise
    EXPECT_TRUE(a.HasChildList());
}

TEST(XMLNode, MoveNodeRefusesMovesThatWouldLoseTheSubtree) {
    CXMLNode root("r");
    CXMLNode* a = root.CreateNode("a");
    CXMLNode* inner = a->CreateNode("inner");
    CXMLNode other("o");
    // A node moved below itself would be cut off from the root with everything it holds. Each of
    // these four calls has to leave both trees as they were.
    a->MoveNode(&root, inner); // into its own subtree
    a->MoveNode(&root, a);
    a->MoveNode(&other, &other); // not a child of `from`
    a->MoveNode(nullptr, &other);
    EXPECT_EQ(root.GetNode(0), a);
    EXPECT_EQ(a->GetNode(0), inner);
    EXPECT_FALSE(other.HasChildList());
}

// ---- data

TEST(XMLNode, DataAccessorsInBothDirections) {
    CXMLNode root("r");
    // In the write direction the argument is stored and returned, so one line of code serves for
    // saving and for loading.
    EXPECT_EQ(root.NodeData("x", "d"), "d");
    EXPECT_EQ(root.NodeData("empty", ""), "");
    EXPECT_EQ(root.NodeDataSafe("s", "a b,c"), "a b,c");
    EXPECT_EQ(root.NodeSafe("v", "x=\"1\""), "x=\"1\"");
    // The caller gets the text back uncoded, while the node holds the coded form: a blank as "+"
    // and a comma as "%2c".
    EXPECT_EQ(root.GetNode("s", 0)->data, "a+b%2cc");
    // NodeSafe differs from NodeDataSafe in the place: the text goes into an attribute "v" of the
    // child, not into its data.
    EXPECT_EQ(root.GetNode("v", 0)->GetAttribute("v", ""), "x%3d%221%22");
    CXMLNode* plain = root.CreateNode("p");
    EXPECT_EQ(plain->Data("text"), "text");
    // Replaces the data "text" stored one line above; a node has a single data text.
    EXPECT_EQ(plain->DataSafe("t t"), "t t");
    EXPECT_EQ(plain->data, "t+t");

    root.write = false;
    // The argument is now just a default, and the stored "d" wins.
    EXPECT_EQ(root.NodeData("x", "other"), "d");
    EXPECT_EQ(root.NodeData("empty", "default"), ""); // present but empty
    EXPECT_EQ(root.NodeData("missing", "default"), "default");
    EXPECT_EQ(root.NodeDataSafe("s", ""), "a b,c");
    EXPECT_EQ(root.NodeDataSafe("missing", "m"), "m");
    EXPECT_EQ(root.NodeSafe("v", ""), "x=\"1\"");
    EXPECT_EQ(root.NodeSafe("missing", "m"), "m");
    // Data returns the stored text without decoding, so a text written with DataSafe has to be
    // read with DataSafe.
    EXPECT_EQ(plain->Data("other"), "t+t");
    EXPECT_EQ(plain->DataSafe("other"), "t t");
    EXPECT_EQ(plain->GetDataSafe(), "t t");
}

// ---- plain attributes

TEST(XMLNode, DuplicateAttributesKeepBothAndTheFirstIsSeen) {
    CXMLNode n("n");
    EXPECT_TRUE(n.CreateAttribute("a", "1"));
    // Creating does not look for an existing name; it appends. Reading and setting use the first
    // match, so the second value can be reached by index only.
    EXPECT_TRUE(n.CreateAttribute("a", "2"));
    EXPECT_EQ(n.AttributeCount(), 2);
    EXPECT_EQ(n.GetAttribute("a", "d"), "1");
    // Changes the first "a" in place and leaves the second at "2".
    EXPECT_TRUE(n.SetAttribute("a", "3"));
    AnsiString name, value;
    n.GetAttribute(0, name, value);
    EXPECT_EQ(name + "=" + value, "a=3");
    n.GetAttribute(1, name, value);
    EXPECT_EQ(name + "=" + value, "a=2");
    n.SetAttribute("b", "4"); // appended
    EXPECT_EQ(n.AttributeCount(), 3);
    EXPECT_EQ(n.GetAttribute("A", "d"), "d"); // names are case-sensitive
    EXPECT_FALSE(n.AttributeExists("A"));
    EXPECT_TRUE(n.AttributeExists("b"));
}

TEST(XMLNode, RenameAndDeleteAttributes) {
    CXMLNode n("n");
    n.CreateAttribute("a", "1");
    n.CreateAttribute("b", "2");
    n.CreateAttribute("a", "3");
    // Renames the first match only, so the third attribute is still "a". The unknown name in the
    // next line changes nothing.
    n.RenameAttribute("a", "c");
    n.RenameAttribute("zz", "yy");
    AnsiString name, value;
    n.GetAttribute(0, name, value);
    EXPECT_EQ(name, "c");
    n.GetAttribute(2, name, value);
    EXPECT_EQ(name, "a");
    // The following attributes move down: what is left is c=1 and a=3, at 0 and 1.
    n.DeleteAttribute(1);
    n.DeleteAttribute(7); // invalid: nothing happens
    n.DeleteAttribute(-1);
    ASSERT_EQ(n.AttributeCount(), 2);
    EXPECT_EQ(n.GetAttribute("a", ""), "3");
    // An invalid index clears both strings. They still held "a" from the call above, so a caller
    // cannot mistake old content for a result.
    n.GetAttribute(2, name, value);
    EXPECT_EQ(name, "");
    EXPECT_EQ(value, "");
    n.GetAttribute(-1, name, value);
    EXPECT_EQ(name + value, "");
    // Index 0 is deleted twice because the second attribute moves up into its place.
    n.DeleteAttribute(0);
    n.DeleteAttribute(0);
    EXPECT_EQ(n.AttributeCount(), 0);
}

TEST(XMLNode, AttributeTwoWay) {
    CXMLNode n("n");
    EXPECT_EQ(n.Attribute("a", "written"), "written");
    EXPECT_EQ(n.GetAttribute("a", ""), "written");
    n.write = false;
    EXPECT_EQ(n.Attribute("a", "default"), "written");
    EXPECT_EQ(n.Attribute("b", "default"), "default");
    // Reading the missing "b" returned the default without storing it.
    EXPECT_EQ(n.AttributeCount(), 1);
}

// ---- int

TEST(XMLNode, IntReadsLikeAtol) {
    // A missing attribute and an empty one give the default. Other text is read up to the first
    // character that does not fit, so "12ab" gives 12 and "x" gives 0, not 5. Numbers beyond the
    // range of int end at its limits.
    const struct {
        const char* stored; // nullptr: no attribute
        int expected;       // with default 5
    } rows[] = {{nullptr, 5},
                {"", 5},
                {"x", 0},
                {"12", 12},
                {"12ab", 12},
                {"  \t-7", -7},
                {"+3", 3},
                {"-", 0},
                {"1.9", 1},
                {"0x10", 0},
                {"2147483647", INT_MAX},
                {"-2147483648", INT_MIN},
                {"99999999999999999999", INT_MAX},
                {"-99999999999999999999", INT_MIN}};
    for (const auto& row : rows) {
        CXMLNode n("n");
        if (row.stored) n.CreateAttribute("a", row.stored);
        const char* label = row.stored ? row.stored : "(none)";
        EXPECT_EQ(n.GetAttributeInt("a", 5), row.expected) << label;
        // AttributeInt would append a second "a" in the write direction. The count below checks
        // that reading added nothing.
        n.write = false;
        EXPECT_EQ(n.AttributeInt("a", 5), row.expected) << label;
        EXPECT_EQ(n.AttributeCount(), row.stored ? 1 : 0);
    }
}

TEST(XMLNode, IntWrittenForms) {
    CXMLNode n("n");
    EXPECT_EQ(n.AttributeInt("a", -42), -42);
    n.CreateAttributeInt("b", INT_MIN);
    n.SetAttributeInt("a", 7);
    // Zero is written like other numbers, and an attribute that does not exist yet is appended.
    n.SetAttributeInt("c", 0);
    EXPECT_EQ(n.GetAttribute("a", ""), "7");
    EXPECT_EQ(n.GetAttribute("b", ""), "-2147483648");
    EXPECT_EQ(n.GetAttribute("c", ""), "0");
    EXPECT_EQ(n.AttributeCount(), 3);
}

// ---- bool

TEST(XMLNode, BoolReadsTrueOnlyForExactlyTrue) {
    // The comparison is exact, down to case and trailing blanks, so "1" and "TRUE" are false
    // whatever the default is. The default counts only when the text is missing or empty.
    const struct {
        const char* stored;
        bool withTrue;  // default true
        bool withFalse; // default false
    } rows[] = {{nullptr, true, false},  {"", true, false},      {"true", true, true},
                {"false", false, false}, {"True", false, false}, {"TRUE", false, false},
                {"1", false, false},     {"true ", false, false}};
    for (const auto& row : rows) {
        CXMLNode n("n");
        if (row.stored) n.CreateAttribute("a", row.stored);
        n.write = false;
        const char* label = row.stored ? row.stored : "(none)";
        EXPECT_EQ(n.GetAttributeBool("a", true), row.withTrue) << label;
        EXPECT_EQ(n.AttributeBool("a", false), row.withFalse) << label;
    }
    CXMLNode w("w");
    EXPECT_TRUE(w.AttributeBool("a", true));
    EXPECT_FALSE(w.AttributeBool("b", false));
    w.SetAttributeBool("a", false);
    w.SetAttributeBool("c", true);
    EXPECT_EQ(w.GetAttribute("a", ""), "false");
    EXPECT_EQ(w.GetAttribute("b", ""), "false");
    EXPECT_EQ(w.GetAttribute("c", ""), "true");
}

// ---- double

TEST(XMLNode, DoubleReadRules) {
    // The number at the start counts and the rest is ignored, so "1.5(old comment)" gives 1.5.
    // Text without a number gives 0, not the default.
    const struct {
        const char* stored;
        double expected; // with default 1
    } rows[] = {{nullptr, 1},       {"", 1},
                {"2.5", 2.5},       {"1.5(old comment)", 1.5},
                {"(x)", 0},         {"abc", 0},
                {"1.5e3xyz", 1500}, {"inf", kInf},
                {"-inf", -kInf},    {"-4.7e-3", -4.7e-3},
                {"  8", 8}};
    for (const auto& row : rows) {
        CXMLNode n("n");
        if (row.stored) n.CreateAttribute("a", row.stored);
        n.write = false;
        const char* label = row.stored ? row.stored : "(none)";
        EXPECT_EQ(n.GetAttributeDouble("a", 1), row.expected) << label;
        EXPECT_EQ(n.AttributeDouble("a", 1), row.expected) << label;
    }
    EXPECT_TRUE(std::isnan(CXMLNode("n").GetAttributeDouble("a", kNaN)));
}

TEST(XMLNode, DoubleWrittenWithTwelveDigits) {
    CXMLNode n("n");
    EXPECT_EQ(n.AttributeDouble("half", 0.5), 0.5);
    n.CreateAttributeDouble("big", 1234.5);
    n.CreateAttributeDouble("third", 1.0 / 3.0);
    n.CreateAttributeDouble("nan", kNaN);
    n.CreateAttributeDouble("inf", kInf);
    n.CreateAttributeDouble("minf", -kInf);
    n.SetAttributeDouble("half", 2e-9);
    EXPECT_EQ(n.GetAttribute("half", "?"), "2e-9");
    EXPECT_EQ(n.GetAttribute("big", "?"), "1.2345e+3");
    // The exponent is a multiple of three, so one third is written as 333.333333333e-3, with its
    // twelve digits spread before and after the point.
    EXPECT_EQ(n.GetAttribute("third", "?"), "333.333333333e-3");
    EXPECT_EQ(n.GetAttribute("nan", "?"), "");
    EXPECT_EQ(n.GetAttribute("inf", "?"), "inf");
    EXPECT_EQ(n.GetAttribute("minf", "?"), "-inf");
    // Read back: 12 significant digits; NaN is stored empty and gives the default.
    EXPECT_EQ(n.GetAttributeDouble("third", 0), 0.333333333333);
    EXPECT_EQ(n.GetAttributeDouble("inf", 0), kInf);
    EXPECT_EQ(n.GetAttributeDouble("nan", 7), 7);
}

// ---- safe texts

TEST(XMLNode, SafeTextsInBothDirections) {
    CXMLNode n("n");
    // Contains the quote, markup, blank, tab, comma and also "%" and "+", which the coding itself
    // uses and so must code as well.
    const AnsiString awkward = " a \"b\" <c> & d=1,e\t%+";
    EXPECT_EQ(n.AttributeSafe("t", awkward), awkward);
    n.CreateAttributeSafe("empty", "");
    n.SetAttributeSafe("u", "x y");
    EXPECT_EQ(n.GetAttribute("u", ""), "x+y");
    const AnsiString stored = n.GetAttribute("t", "");
    // None of these characters may appear in the stored text. A blank at the start is coded too
    // and so cannot be trimmed off.
    EXPECT_EQ(stored.find_first_of(" \"<>&=,"), AnsiString::npos);
    n.write = false;
    EXPECT_EQ(n.AttributeSafe("t", "default"), awkward);
    EXPECT_EQ(n.GetAttributeSafe("u", ""), "x y");
    // A stored empty text stays empty; a missing one gives the default,
    // itself passed through the safe decoding.
    EXPECT_EQ(n.AttributeSafe("empty", "default"), "");
    EXPECT_EQ(n.AttributeSafe("missing", "a+b%21"), "a b!");
}

// ---- colour and point

TEST(XMLNode, ColourAsThreeNumbers) {
    CXMLNode n("n");
    // Red is in the lowest byte, then green, then blue, and the numbers are written in that order.
    const TColor c = 0 | 128 << 8 | 255 << 16;
    EXPECT_EQ(n.AttributeColor("c", c), c);
    EXPECT_EQ(n.GetAttribute("c", ""), "0,128,255");
    // The highest byte is not stored. The three lower ones are 15, 0 and 0, so the colour comes
    // back as 15 and no longer as the system colour.
    n.AttributeColor("sys", TColor(0xFF00000Fu)); // a system colour
    EXPECT_EQ(n.GetAttribute("sys", ""), "15,0,0");
    n.CreateAttribute("two", "1,2");
    n.CreateAttribute("wide", "257,-1,3");
    n.CreateAttribute("empty", "");
    n.write = false;
    EXPECT_EQ(n.AttributeColor("c", 0), c);
    EXPECT_EQ(n.AttributeColor("sys", 0), 15);
    const TColor given = 9 | 9 << 8 | 77 << 16;
    // A part that is missing is taken from the default: 1 and 2 are read, and 77 stays.
    EXPECT_EQ(n.AttributeColor("two", given), 1 | 2 << 8 | 77 << 16);
    // Each number is reduced to its low byte: 257 becomes 1 and -1 becomes 255.
    EXPECT_EQ(n.AttributeColor("wide", 0), 1 | 255 << 8 | 3 << 16);
    EXPECT_EQ(n.AttributeColor("empty", given), given);
    EXPECT_EQ(n.AttributeColor("missing", given), given);
}

TEST(XMLNode, PointAsTwoNumbers) {
    CXMLNode n("n");
    TPoint p{12, -34};
    n.AttributePoint("p", p);
    EXPECT_EQ(n.GetAttribute("p", ""), "12,-34");
    EXPECT_EQ(p, (TPoint{12, -34}));
    n.CreateAttributePoint("q", TPoint{INT_MIN, INT_MAX});
    n.CreateAttribute("one", "5");
    n.CreateAttribute("bad", "x,7");
    n.write = false;
    // The point is default and result in one: coordinates that cannot be read keep the value
    // passed in.
    TPoint r{1, 2};
    n.AttributePoint("p", r);
    EXPECT_EQ(r, (TPoint{12, -34}));
    n.AttributePoint("q", r);
    EXPECT_EQ(r, (TPoint{INT_MIN, INT_MAX}));
    r = {1, 2};
    n.AttributePoint("one", r);
    // One number sets the first coordinate and leaves the second at 2.
    EXPECT_EQ(r, (TPoint{5, 2}));
    r = {1, 2};
    n.GetAttributePoint("bad", r);
    // Reading stops at the "x", so the valid 7 behind it is not used either.
    EXPECT_EQ(r, (TPoint{1, 2}));
    n.AttributePoint("missing", r);
    EXPECT_EQ(r, (TPoint{1, 2}));
}

// ---- formula values

TEST(XMLNode, FormulaWritesOnlyWhatDiffersFromTheDefaults) {
    CXMLNode n("n");
    CFormula f;
    f.SetVal(1);
    n.SerializeFormula("k", &f);
    // Text, format and bits have their default values here, so the number is the one attribute
    // written.
    ASSERT_EQ(n.AttributeCount(), 1);
    EXPECT_EQ(n.GetAttribute("k", "?"), "1");

    CXMLNode m("m");
    CFormula g;
    g.text = "=2 * R1";
    g.value = 4700;
    g.format = CFormula::fmtHex;
    g.bits = 16;
    m.SerializeFormula("R", &g);
    AnsiString name, value, all;
    for (int i = 0; i < m.AttributeCount(); ++i) {
        m.GetAttribute(i, name, value);
        all += name + "=" + value + ";";
    }
    // The text comes first, in safe coding, then the value, the format and the bits. The suffixes
    // are added to the name passed in, so "R" takes up four names in the node.
    EXPECT_EQ(all, "R_str=%3d2+*+R1;R=4.7e+3;R_format=hex;R_bit=16;");
    EXPECT_EQ(g.text, "=2 * R1"); // unchanged by writing

    CXMLNode e("e");
    CFormula empty;
    // The attribute is still written, but with an empty text, which keeps an empty formula apart
    // from a missing one.
    empty.SetEmpty();
    e.SerializeFormula("v", &empty);
    EXPECT_EQ(e.GetAttribute("v", "?"), "");
}

TEST(XMLNode, FormulaRoundTripInEveryFormat) {
    // The index is the number of the format, so the order has to match the constants in CFormula.
    const char* names[] = {"double", "int", "bin", "oct", "hex"};
    for (int format = 0; format <= 4; ++format) {
        CXMLNode n("n");
        CFormula f;
        f.text = format % 2 ? "=a+1" : "";
        // Multiples of 0.125 are exact in binary and short in decimal, so they survive the twelve
        // digits and can be compared for equality.
        f.value = -0.125 * format;
        f.format = format;
        f.bits = format == 3 ? 8 : 32;
        n.SerializeFormula("p", &f);
        // The format "double" is the default and is not written, so the default argument stands in
        // for it.
        EXPECT_EQ(n.GetAttribute("p_format", "double"), names[format]);
        n.write = false;
        CFormula g;
        // Starts from another value, so that a read which does nothing would be noticed.
        g.SetVal(99);
        n.SerializeFormula("p", &g);
        EXPECT_EQ(g.text, f.text);
        EXPECT_EQ(g.value, f.value);
        EXPECT_EQ(g.format, format);
        EXPECT_EQ(g.bits, f.bits);
    }
}

TEST(XMLNode, FormulaReadDefaults) {
    CXMLNode n("n");
    n.CreateAttribute("k", "");           // stored empty value
    n.CreateAttribute("k_format", "Hex"); // unknown text (case counts)
    n.CreateAttribute("j", "3");
    n.write = false;

    // Every field starts with something other than its default. Reading resets text, format and
    // bits when their attributes are missing or unknown, while the number is kept if none is
    // stored.
    CFormula f;
    f.SetVal(2.5);
    f.text = "old";
    f.format = CFormula::fmtBin;
    f.bits = 8;
    n.SerializeFormula("k", &f);
    EXPECT_EQ(f.value, 2.5); // an empty stored value keeps the previous one
    EXPECT_EQ(f.text, "");
    EXPECT_EQ(f.format, CFormula::fmtDouble);
    EXPECT_EQ(f.bits, 32);

    CFormula empty;
    empty.SetEmpty();
    n.SerializeFormula("k", &empty);
    // An empty stored value leaves an empty formula empty.
    EXPECT_TRUE(empty.IsEmpty());

    CFormula missing;
    missing.SetVal(6);
    n.SerializeFormula("absent", &missing);
    EXPECT_EQ(missing.value, 6);

    CFormula flags;
    flags.invalid = true;
    n.SerializeFormula("j", &flags);
    EXPECT_EQ(flags.value, 3);
    // Reading a number clears the empty state but does not touch this flag.
    EXPECT_TRUE(flags.invalid); // the flags are the owner's
    EXPECT_FALSE(flags.empty);
}

// ---- errors

TEST(XMLNode, NodeErrorJoinsChildrenFirst) {
    CXMLNode root("r");
    CXMLNode* a = root.CreateNode("a");
    CXMLNode* b = root.CreateNode("b");
    EXPECT_EQ(root.GetNodeError(), "");
    b->error = "second child";
    root.error = "root";
    // Nodes without an error add no blank line: "a" has none and leaves no trace in the text.
    EXPECT_EQ(root.GetNodeError(), "second child\nroot");
    a->CreateNode("deep")->error = "deep";
    a->error = "a";
    // Each node puts the texts of its children before its own, at every level, so the deepest
    // message comes first.
    EXPECT_EQ(root.GetNodeError(), "deep\na\nsecond child\nroot");
    EXPECT_EQ(a->GetNodeError(), "deep\na");
    root.ClearNodeError();
    // The children's texts are gone too, otherwise they would show up here.
    EXPECT_EQ(root.GetNodeError(), "");
}

} // namespace

} // namespace xml_node_test
