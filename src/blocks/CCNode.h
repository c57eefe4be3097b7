#pragma once
// The C-like language of the code blocks: a program text parsed into a tree of statements, and
// the interpreter that runs such a tree against a variable list. Statements are recognised by
// their keywords and punctuation only; every expression stays text and is evaluated by the
// expression evaluator when its statement runs.
//
// Positions are 1-based indices of the program text as written (0: none). Comment removal keeps
// every position, so that an error's position finds its line in the text the user typed.

#include "platform/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCalc;
class CCmps;
class CVarList;
struct SNumber;

// The position of the statement being parsed or run on this thread; a worker's never mixes
// with another document's.
extern thread_local std::int32_t C_error_position;

// Statement kinds of CCNode::kind. A declaration kind minus 2 is the SNumber type it declares.
enum CNodeKind : std::int32_t {
    CNODE_ROOT = 0,
    CNODE_BLOCK = 1,
    CNODE_DECL_COMPLEX = 2,
    CNODE_DECL_DOUBLE = 3,
    CNODE_DECL_INT64 = 4,
    CNODE_DECL_INT = 5,
    CNODE_DECL_BOOL = 6,
    CNODE_DECLARATOR = 7,
    CNODE_SWITCH = 8,
    CNODE_CASE = 9,
    CNODE_DEFAULT = 10,
    CNODE_IF = 11,
    CNODE_ELSE = 12,
    CNODE_WHILE = 13,
    CNODE_DO = 14,
    CNODE_FOR = 15,
    CNODE_INIT = 16,
    CNODE_MAIN = 17,
    CNODE_BREAK = 18,
    CNODE_CONTINUE = 19,
    CNODE_RETURN = 20,
    CNODE_EXPRESSION = 21,
};

// Results of ExecuteCCode.
enum CRunResult : int {
    CRUN_ERROR = -1,
    CRUN_END = 0,
    CRUN_CONTINUE = 1,
    CRUN_BREAK = 2,
    CRUN_RETURN = 3,
};

// Modes of ExecuteCCode.
enum CRunMode : int {
    CMODE_ALL = 0,  // the children from a start index on
    CMODE_INIT = 1, // the "init" section
    CMODE_MAIN = 2, // the "main" section
};

class CCNode {
public:
    // The most elements a declared array may have (24 MB of values): far more than a
    // controller's tables need. A larger size is refused before anything is allocated.
    static constexpr int kMaxArraySize = 1000000;
    // The most statements one may lie inside, itself included. Parsing, running, checking and
    // freeing a tree each go down it one call a level, so a deeper program is refused as a
    // syntax error before it can use up the stack; hand-written code stays far below.
    static constexpr int kMaxNesting = 256;

    std::int32_t kind = CNODE_ROOT;
    std::vector<std::unique_ptr<CCNode>> children; // in source order
    std::int32_t position = 0;                     // 1-based; first character of the statement
    AnsiString text;       // main text: condition, selector, label, declarator, expression
    AnsiString condition;  // "for" only
    AnsiString step;       // "for" only
    CCmps* cmps = nullptr; // handed to the evaluator; not owned
    CCalc* calc = nullptr; // the run's solver; not owned

    // A root: kind 0, no children.
    CCNode() = default;
    CCNode(const CCNode&) = delete;
    CCNode& operator=(const CCNode&) = delete;
    virtual ~CCNode() = default;

    // Parses a whole program into the children of this node. False at the first syntax error,
    // with the message in m_global_errstr and C_error_position at the innermost statement; the
    // children made before it stay and the caller discards the tree.
    bool CreateCCode(const AnsiString& program);
    // Appends a child of that kind at that position, with this node's component list and
    // solver; null for kind 0 ("Syntax error: unknown C keyword") or when memory runs out.
    CCNode* CreateCNode(std::int32_t child_kind, std::int32_t child_position);
    // The first direct child of that kind, or null.
    CCNode* GetCNodeType(std::int32_t child_kind) const;
    int GetCNodeCount() const { return static_cast<int>(children.size()); }
    // Child i, or null outside the list.
    CCNode* GetCNode(int i) const;
    // Parses the statements of text[from..to] (1-based, inclusive) into this node; the text is
    // already free of comments.
    bool ParseC(const AnsiString& text, int from, int to);
    // Looks over a parsed tree for the expressions that the evaluator would read leniently:
    // one that ends where an operand is expected ("sum +" would run as sum) and an assignment
    // without a value ("u =" would run as 0). Blocks refuse such a program before it runs.
    // False at the first, with a syntax error in m_global_errstr and C_error_position at its
    // statement; the tree is left as it is.
    bool CheckCExpressions() const;
    // CreateCCode, then CheckCExpressions: a program as the blocks and the editor take it.
    bool CompileCCode(const AnsiString& program);

    // The text with every comment and every tab, line feed and carriage return outside strings
    // turned into blanks, followed by three blanks; each character keeps its position.
    static AnsiString RemoveCComments(const AnsiString& program);

    // Runs the children (CMODE_ALL from index start) or the "init" or "main" section, with the
    // scope starting at variable scope_start. A CRunResult; in the section modes -1 or 0.
    int ExecuteCCode(int start, CVarList* vars, int scope_start, int mode);
    // Runs one expression statement (assignment or plain expression); result, when given,
    // receives the value. An empty text does nothing.
    bool ExecuteCCommand(AnsiString& command, CVarList* vars, SNumber* result);
    // Declares one variable of the SNumber type value_type.
    bool CreateCVariable(AnsiString& declarator, int value_type, CVarList* vars, int scope_start);
    // Evaluates an expression as a statement does, the failure going to the solver's text.
    bool formula_c(AnsiString& expression, CVarList* vars, SNumber* result);

private:
    // A comment-free text with the "}" that closes each of its "{", found in one scan, so that
    // nested blocks do not each look for their end again.
    struct SSource {
        explicit SSource(const AnsiString& source);
        // The index of the "}" that closes the "{" at index open, or -1.
        int Closing(int open) const;
        const AnsiString& text;
        std::vector<int> opens;  // the index of every "{", in order
        std::vector<int> closes; // per "{" of opens: the index of its "}", or -1
    };

    // The parser's steps; indices are 0-based into the comment-free text, depth is the number
    // of statements around the ones parsed.
    bool ParseRange(const SSource& source, int from, int to, int depth);
    bool ParseCStatement(const SSource& source, int& pos, int end, bool inline_block, int depth);
    bool ParseDeclaration(const AnsiString& text, int p, int& pos, int end, std::int32_t kind);
    bool ParseFor(const SSource& source, int p, int& pos, int end, int depth);
    bool ParseSimple(const AnsiString& text, int p, int& pos, int end);
    // The part between open (0: none) and close from from on; from and to get its first and
    // last index, and to + 1 is the closing character.
    static bool FindCExpression(const AnsiString& text, int& from, int& to, int end, char open,
                                char close);

    // One run of a tree: its variables, and the cycles that all its loops have begun. The
    // flags are looked at by that count, so that loops nested to any depth look as often as
    // one loop does.
    struct SRun {
        CVarList* vars = nullptr;
        std::int64_t cycles = 0;
    };

    // The interpreter's steps.
    int RunList(int start, SRun& run, int scope_start);
    int RunStatement(SRun& run, int scope_start);
    int RunIf(SRun& run, int scope_start);
    int RunLoop(SRun& run, int scope_start);
    int RunSwitch(SRun& run, int scope_start);
    bool Condition(AnsiString& expression, CVarList* vars, bool& value);
    bool Evaluate(const AnsiString& expression, CVarList* vars, SNumber* result);
    bool Report(const AnsiString& message);
};

// The first index from from (0-based) to to, inclusive, of a "," or ";" outside round brackets
// (a "{" skips to the character after the next "}"); to + 1 when there is none.
int FindCAssignment(const AnsiString& text, int from, int to);

// Whether an expression ends where an operand is expected: after a binary or prefix operator,
// or after a "++" or "--" that follows no name or index.
bool EndsWithoutOperand(const AnsiString& expression);

// Splits text at its commas outside round and square brackets, braces and double quotes;
// each item trimmed. An empty or blank text gives no items.
std::vector<AnsiString> SplitTopLevelCommas(const AnsiString& text);
