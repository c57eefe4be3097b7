// The parser of the code blocks' language: statement trees, comment removal with kept
// positions, keyword rules, and every syntax message with the position it leaves.

#include "blocks/CCNode.h"
#include "blocks/NestedPrograms.h"
#include "values/ErrStr.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cc_node_parse_test {

namespace {

// kind, ":" text for nodes with one, "(init;condition;step)" for "for", children in brackets
// separated by "|".
std::string Dump(const CCNode& node) {
    // The kind is written as its number, so the expected trees hold digits: "a = 1;" gives "21:a =
    // 1", and a lone ";" gives just "21" because its text is empty.
    std::string s = std::to_string(node.kind);
    // A "for" writes its brackets and semicolons even when all three parts are empty, so "for(;;)
    // x++;" starts with "15:(;;)".
    if (node.kind == CNODE_FOR)
        s += ":(" + node.text + ";" + node.condition + ";" + node.step + ")";
    else if (!node.text.empty())
        s += ":" + node.text;
    // A node without children gets no brackets, which keeps an empty block "1" distinct from one
    // with a statement, "1[21:x = 1]".
    if (!node.children.empty()) {
        s += "[";
        // Each child is dumped by the same routine, so nesting in the tree shows as nested
        // brackets; the "|" goes in front of every child but the first.
        for (std::size_t i = 0; i < node.children.size(); i++)
            s += (i ? "|" : "") + Dump(*node.children[i]);
        s += "]";
    }
    return s;
}

// The root itself is left out, so a program of nothing but blanks and comments gives an empty
// text.
std::string DumpChildren(const CCNode& root) {
    std::string s;
    for (std::size_t i = 0; i < root.children.size(); i++)
        s += (i ? "|" : "") + Dump(*root.children[i]);
    return s;
}

struct ParseCase {
    const char* program;
    const char* tree;       // the root's children; for a failure the expected message
    // Positions count from 1, so 0 is free to mark success, and cases that parse can leave this
    // value out.
    int error_position = 0; // 0: the program parses
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, GivesTreeOrMessage) {
    const ParseCase& c = GetParam();
    CCNode root;
    // The text is global and outlives a case, so it is emptied before the parse whose message is
    // compared below.
    m_global_errstr.clear();
    const bool ok = root.CreateCCode(c.program);
    // The position decides how the case is read: with 0 the second text is compared with the
    // dumped tree, otherwise with the message.
    if (c.error_position == 0) {
        // An assertion rather than an expectation, so that the tree of a failed parse is not
        // dumped and compared as well.
        ASSERT_TRUE(ok) << m_global_errstr;
        EXPECT_EQ(DumpChildren(root), c.tree);
    } else {
        ASSERT_FALSE(ok);
        EXPECT_EQ(m_global_errstr, c.tree);
        EXPECT_EQ(C_error_position, c.error_position);
    }
}

// Some shapes are easy to misread. An "else" (12) is the last child of its "if" (11), and "else
// if" is an "if" inside that "else". Labels (9, 10) are siblings of the statements after them,
// directly under the "switch" (8). The ";" after "do ... while (...)" remains as an empty
// statement of its own. A declaration holds one child (7) per variable. For "x = 1;\r\n  y =
// 2\r\n" the position is 11: six characters, CR, LF and two blanks come before "y".
INSTANTIATE_TEST_SUITE_P(
    Programs, Parse,
    testing::Values(
        ParseCase{"", ""}, ParseCase{"  // only\r\n /* x */ \t", ""},
        ParseCase{"a = 1; // x", "21:a = 1"}, ParseCase{"a = 1; /* x */", "21:a = 1"},
        ParseCase{"/* a /* b */ c */ x = 1;", "21:x = 1"},
        // A line comment ends at a line feed alone as well as at CR LF.
        ParseCase{"a = 1; // x\nb = 2;", "21:a = 1|21:b = 2"},
        ParseCase{"a = 1; // x\r\nb = 2;", "21:a = 1|21:b = 2"},
        ParseCase{"a\t=\t1;\r\n", "21:a = 1"},
        // Strings protect against comments only; ";" inside one still ends the statement.
        ParseCase{"s = \"//\"; b = 1;", "21:s = \"//\"|21:b = 1"},
        ParseCase{"a = \"x;y\"; b = 1;", "21:a = \"x|21:y\"|21:b = 1"},
        ParseCase{"x = (a; b);", "21:x = (a|21:b)"},
        ParseCase{"int a, b[3] = {1, 2, 3}, c = 4;", "5[7:a|7:b[3] = {1, 2, 3}|7:c = 4]"},
        ParseCase{"int a,b;", "5[7:a|7:b]"},
        ParseCase{"complex z; int64 q; bool b; double d; float f;",
                  "2[7:z]|4[7:q]|6[7:b]|3[7:d]|3[7:f]"},
        ParseCase{"int x = f(1, 2), y;", "5[7:x = f(1, 2)|7:y]"},
        ParseCase{"for(;;) x++;", "15:(;;)[21:x++]"},
        ParseCase{"for (i = 0; i < f(1; 2); i++) { s += i; }",
                  "15:(i = 0;i < f(1; 2);i++)[1[21:s += i]]"},
        ParseCase{"do { i++; } while (i < 10);", "14:i < 10[1[21:i++]]|21"},
        ParseCase{"do { i++; }while(i < 10);", "14:i < 10[1[21:i++]]|21"},
        ParseCase{"if (a) x = 1; else if (b) x = 2; else x = 3;",
                  "11:a[21:x = 1|12[11:b[21:x = 2|12[21:x = 3]]]]"},
        ParseCase{"if(a){x=1;}else{x=2;}", "11:a[1[21:x=1]|12[1[21:x=2]]]"},
        ParseCase{"switch (k) { case 1: x = 1; break; default: x = 0; }",
                  "8:k[9:1|21:x = 1|18|10|21:x = 0]"},
        ParseCase{"switch(k){case (a ? 1 : 2): x; default:}", "8:k[9:(a ? 1 : 2)|21:x|10]"},
        ParseCase{"while (a(b)) { }", "13:a(b)[1]"},
        ParseCase{"main() { x = 1; }", "17[1[21:x = 1]]"},
        ParseCase{"init(anything) { } main () { }", "16[1]|17[1]"},
        ParseCase{"{ int k; { k = 1; } }", "1[5[7:k]|1[21:k = 1]]"},
        ParseCase{"break; continue; return; ;", "18|19|20|21"},
        // Keywords are exact and need their following character.
        ParseCase{"If (a) x = 1;", "21:If (a) x = 1"}, ParseCase{"iffy = 1;", "21:iffy = 1"},
        ParseCase{"int(x);", "21:int(x)"}, ParseCase{"return x;", "21:return x"},
        ParseCase{"else x;", "21:else x"}, ParseCase{"integer = 2;", "21:integer = 2"},
        // Failures: the message and the position of the innermost statement.
        ParseCase{"x = 1", "Syntax error: ';' not found", 1},
        ParseCase{"x = 1;\r\n  y = 2\r\n", "Syntax error: ';' not found", 11},
        ParseCase{"int a = 1", "Syntax error: ';' not found", 1},
        ParseCase{"for() x++;", "Syntax error: ';' not found", 1},
        ParseCase{"for(i = 0; i < 3) x++;", "Syntax error: ';' not found", 1},
        ParseCase{"{ x = 1;", "Syntax error: '}' not found", 1},
        ParseCase{"a = 1;\r\nb = 2;\r\n{ c = 3", "Syntax error: '}' not found", 17},
        ParseCase{"while x) y;", "Syntax error: '(' not found", 1},
        ParseCase{"while (x y;", "Syntax error: ')' not found", 1},
        ParseCase{"switch k { }", "Syntax error: '(' not found", 1},
        ParseCase{"main { x = 1; }", "Syntax error: '(' not found", 1},
        ParseCase{"init(", "Syntax error: ')' not found", 1},
        ParseCase{"case 1 x;", "Syntax error: ':' not found", 1},
        ParseCase{"default x;", "Syntax error: ':' not found", 1},
        ParseCase{"do { i++; } x;", "Syntax error: 'while' not found", 6},
        ParseCase{"do x++;", "Syntax error: 'while' not found", 3},
        ParseCase{"if (a) x = 1; else y = 2", "Syntax error: ';' not found", 19},
        ParseCase{"a; { b; while (c) { d } }", "Syntax error: ';' not found", 21}));

TEST(ParseNodes, PositionsAreOneBasedAndForPointsAfterItsKeyword) {
    CCNode root;
    ASSERT_TRUE(root.CreateCCode("  x = 1;\r\nfor (;;) { y; }\r\n  int a, b;"));
    // The lines below dereference these nodes, so a wrong count has to end the test here.
    ASSERT_EQ(root.GetCNodeCount(), 3);
    EXPECT_EQ(root.GetCNode(0)->position, 3);
    EXPECT_EQ(root.GetCNode(1)->position, 14); // the blank after "for", at 11 to 13
    // The first child of the "for" is its body block, and its position is that of the opening
    // brace.
    EXPECT_EQ(root.GetCNode(1)->GetCNode(0)->position, 20);
    EXPECT_EQ(root.GetCNode(2)->position, 30);
    // A declaration starts at its type word, here 30, while each variable in it has a position of
    // its own: "b" is at 37.
    EXPECT_EQ(root.GetCNode(2)->GetCNode(1)->position, 37);
    EXPECT_EQ(root.GetCNode(3), nullptr);
    EXPECT_EQ(root.GetCNode(-1), nullptr);
}

TEST(ParseNodes, ChildrenInheritListAndSolverAndKindZeroIsRefused) {
    CCNode root;
    int cmps_tag = 0;
    // The address serves just as a distinct non-null value to compare; no CCmps object stands
    // behind it.
    root.cmps = reinterpret_cast<CCmps*>(&cmps_tag);
    ASSERT_TRUE(root.CreateCCode("main() { if (a) b; }"));
    // The path goes from the "main" node to its brace block and on to the "if", so the pointer has
    // been handed down three levels from the root.
    const CCNode* inner = root.GetCNodeType(CNODE_MAIN)->GetCNode(0)->GetCNode(0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->kind, CNODE_IF);
    EXPECT_EQ(inner->cmps, root.cmps);
    EXPECT_EQ(root.GetCNodeType(CNODE_INIT), nullptr);
    // The refusal shows in two ways, a null result and a message in the global text.
    EXPECT_EQ(root.CreateCNode(CNODE_ROOT, 1), nullptr);
    EXPECT_EQ(m_global_errstr, "Syntax error: unknown C keyword");
}

TEST(ParseNodes, CommentRemovalKeepsEveryPosition) {
    const AnsiString program =
        "a=1; /* x /* y */ z */ b\t=2; // c\r\nd=\"/*\t*/\";\ne=3; // f\ng=4;";
    const AnsiString out = CCNode::RemoveCComments(program);
    // The result is the program with three blanks added at its end; as they come last, no position
    // in the program moves.
    ASSERT_EQ(out.size(), program.size() + 3);
    const auto blanks = [](std::size_t n) { return AnsiString(n, ' '); };
    EXPECT_EQ(out, "a=1; " + blanks(17) + " b =2; " + blanks(6) + "d=\"/*\t*/\"; e=3; " +
                       blanks(5) + "g=4;   ");
    CCNode root;
    // A comment left open runs to the end of the program and is no error.
    EXPECT_TRUE(root.CreateCCode("x = 1; /* unterminated"));
    EXPECT_EQ(DumpChildren(root), "21:x = 1");
}

TEST(ParseNodes, ParseCTakesAOneBasedRangeWithoutCommentRemoval) {
    CCNode root;
    // Both ends belong to the range: 4 is the "a" and 16 the ";" after "b = 2". The words outside
    // it have no ";" and would fail if they were parsed.
    ASSERT_TRUE(root.ParseC("xx a = 1; b = 2; yy", 4, 16));
    EXPECT_EQ(DumpChildren(root), "21:a = 1|21:b = 2");
}

// The check after a parse: what the evaluator would read leniently is a syntax error at its
// statement.
TEST(CheckExpressions, LenientExpressionsAreFoundAtTheirStatement) {
    struct SCase {
        const char* program;
        const char* message; // null: nothing to report
        int position = 0;
    };
    // The message quotes the incomplete expression alone: the whole text of a plain statement, but
    // just the condition of an "if" or the one initialiser of a variable. The position is that of
    // the node holding it, so "int a, b = ;" reports 8, where "b" stands, and a "for" reports 4,
    // the blank after its keyword.
    const SCase cases[] = {
        {"u = sum +;", "Syntax error: operand expected at the end of 'u = sum +'", 1},
        {"x = 1;\r\nu = ;", "Syntax error: no value assigned to 'u'", 9},
        {"u += ;", "Syntax error: no value assigned to 'u'", 1},
        {"main() { if (a >) b = 1; }", "Syntax error: operand expected at the end of 'a >'", 10},
        {"main() { while (1) { x = -; } }", "Syntax error: operand expected at the end of 'x = -'",
         22},
        {"for (i = 0; i <; i++) x = 1;", "Syntax error: operand expected at the end of 'i <'", 4},
        {"int a = 2 *, b;", "Syntax error: operand expected at the end of '2 *'", 5},
        {"int a, b = ;", "Syntax error: no value assigned to 'b'", 8},
        {"int c[2] = {1, 2 +};", "Syntax error: operand expected at the end of '2 +'", 5},
        {"do { i++; } while (i <=);", "Syntax error: operand expected at the end of 'i <='", 1},
        {"switch (k) { case 1 +: x = 1; }", "Syntax error: operand expected at the end of '1 +'",
         14},
        {"x = a + ++;", "Syntax error: operand expected at the end of 'x = a + ++'", 1},
        // Complete expressions, postfix increments and comparisons included.
        {"i++; j--; a[1]++; x = (a + b)--; y = a == b; z = !c; s = \"+\"; u = -x;", nullptr},
        {"int a = 1, b[3] = {1, 2, 3}; for (;;) { break; } while (a != 0) a--;", nullptr},
        {"", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.program);
        CCNode root;
        // Every program here has to pass the parse, incomplete expressions included; finding those
        // is the task of the separate check below.
        ASSERT_TRUE(root.CreateCCode(c.program)) << m_global_errstr;
        // Emptied after the parse, so the text compared below comes from the check.
        m_global_errstr.clear();
        if (!c.message) {
            EXPECT_TRUE(root.CheckCExpressions()) << m_global_errstr;
            continue;
        }
        EXPECT_FALSE(root.CheckCExpressions());
        EXPECT_EQ(m_global_errstr, c.message);
        EXPECT_EQ(C_error_position, c.position);
    }
}

// The most statements on one path from the root down, the root not counted.
int Depth(const CCNode& node) {
    // A node without children has depth 0, so "if (a) b;" under the root gives 2: the "if" and the
    // statement in it.
    int deepest = 0;
    for (const auto& child : node.children)
        deepest = std::max(deepest, 1 + Depth(*child));
    return deepest;
}

TEST(ParseNesting, ProgramsNestedBeyondTheBoundAreRefusedWithoutACrash) {
    using namespace nested_programs;
    // The number is spelled out here while the programs are sized by kMaxNesting, so a change of
    // the bound in the message has to be made here too.
    const std::string message = "Syntax error: nested too deep (more than 256 levels)";
    for (const Shape shape : kShapes) {
        // The first count is the smallest that must be refused. The second is so large that a
        // parser descending through all levels before refusing could exhaust the stack.
        for (const int levels : {CCNode::kMaxNesting + 1, 100000}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(shape)) + " " + std::to_string(levels));
            CCNode root;
            m_global_errstr.clear();
            EXPECT_FALSE(root.CreateCCode(Nested(shape, levels)));
            EXPECT_EQ(m_global_errstr, message);
            EXPECT_GT(C_error_position, 0);
        }
    }
    // As typed into a block: a "main" section holding the nested statements.
    CCNode root;
    // Here the nested statements lie inside a section's block instead of directly under the root,
    // and the same message is expected.
    EXPECT_FALSE(root.CreateCCode("main() { " + Nested(Shape::If, 100000) + " }"));
    EXPECT_EQ(m_global_errstr, message);
    // The first brace too deep is the statement reported: it starts after the bound's braces.
    CCNode braces;
    EXPECT_FALSE(braces.CreateCCode(Nested(Shape::Braces, 100000)));
    EXPECT_EQ(m_global_errstr, message);
    EXPECT_EQ(C_error_position, CCNode::kMaxNesting + 1);
}

TEST(ParseNesting, ProgramsNestedToTheBoundParse) {
    using namespace nested_programs;
    for (const Shape shape : kShapes) {
        SCOPED_TRACE(static_cast<int>(shape));
        CCNode root;
        // Together with the refusal at kMaxNesting + 1, this fixes the bound exactly: the last
        // permitted depth must parse.
        ASSERT_TRUE(root.CreateCCode(Nested(shape, CCNode::kMaxNesting))) << m_global_errstr;
        // An "if" holds its "else" and the else its statement: two nodes a level.
        const int nodes =
            shape == Shape::ElseIf ? 2 * CCNode::kMaxNesting - 1 : CCNode::kMaxNesting;
        // The "else" nodes stand between the statements of the path, so there is one fewer of
        // them: 3 levels give 3 + 2 = 5 nodes, or 2 * 3 - 1.
        EXPECT_EQ(Depth(root), nodes);
        // The check has to cope with the deepest permitted trees as well as the parser does.
        EXPECT_TRUE(root.CheckCExpressions()) << m_global_errstr;
    }
}

TEST(SplitCommas, OnlyTopLevelCommasSeparate) {
    using V = std::vector<AnsiString>;
    // Blanks around a part are removed and those within it stay. The extra round brackets keep the
    // preprocessor from splitting the list at its commas into further macro arguments.
    EXPECT_EQ(SplitTopLevelCommas("a + 1, 2"), (V{"a + 1", "2"}));
    // Commas within round brackets do not separate; the next case shows the same for strings and
    // braces.
    EXPECT_EQ(SplitTopLevelCommas("k=max(1,2), y[1]=3"), (V{"k=max(1,2)", "y[1]=3"}));
    EXPECT_EQ(SplitTopLevelCommas(" \"a,b\" , {1,2}"), (V{"\"a,b\"", "{1,2}"}));
    // Empty parts are kept, also the one after a trailing comma, so three commas always give four
    // parts.
    EXPECT_EQ(SplitTopLevelCommas("1,,2,"), (V{"1", "", "2", ""}));
    // Blank text gives an empty list, not a list with one empty part.
    EXPECT_EQ(SplitTopLevelCommas("   "), V{});
}

} // namespace

} // namespace cc_node_parse_test
