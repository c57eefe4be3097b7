/*
 * Turns a C-like program text into a tree of CCNode statements and looks through their expressions
 * for missing values and operands. CompileCCode drives both passes: CreateCCode blanks the
 * comments and hands the text to ParseRange, which calls ParseCStatement until the range is used
 * up; bodies recurse into the same methods on the new child node. CheckCExpressions then walks the
 * finished tree. A failing step returns false at once, leaving its message in m_global_errstr and
 * a position in C_error_position. Scanning uses 0-based inclusive ranges, while node and error
 * positions are 1-based.
 */
#include "blocks/CCNode.h"

#include "values/ErrStr.h"
#include "values/NameValue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

// One per thread, so parses on different threads don't overwrite each other's position.
// CreateCCode resets it, ParseCStatement moves it to each statement it begins, and a failed
// expression check sets it to the position of the node at fault.
thread_local std::int32_t C_error_position = 0;

namespace {

// Whether the statement at p starts with word followed by one of the characters in next.
bool StartsWith(const AnsiString& text, int p, const char* word, const char* next) {
    const std::size_t n = std::strlen(word);
    if (text.compare(static_cast<std::size_t>(p), n, word) != 0) return false;
    // The character after the word must exist and be in next, which keeps longer names apart:
    // "iffy (" is not taken for "if", nor "int64 x" for "int".
    const std::size_t q = static_cast<std::size_t>(p) + n;
    return q < text.size() && std::strchr(next, text[q]) != nullptr;
}

bool NotFound(char c) {
    m_global_errstr = AnsiString("Syntax error: '") + c + "' not found";
    return false;
}

// The trimmed text of [from, to], 0-based and inclusive; empty when to < from.
AnsiString Part(const AnsiString& text, int from, int to) {
    if (to < from) return {};
    return kx9::Trim(std::string_view(text).substr(static_cast<std::size_t>(from),
                                                   static_cast<std::size_t>(to - from + 1)));
}

struct SDeclKeyword {
    const char* word;
    std::int32_t kind;
};
// "float" shares the kind of "double", so the tree does not tell them apart.
constexpr SDeclKeyword kDeclarations[] = {
    {"complex", CNODE_DECL_COMPLEX}, {"double", CNODE_DECL_DOUBLE}, {"float", CNODE_DECL_DOUBLE},
    {"int64", CNODE_DECL_INT64},     {"int", CNODE_DECL_INT},       {"bool", CNODE_DECL_BOOL},
};

} // namespace

// Blanks comments instead of cutting them out, so every character keeps its index and the
// positions found later fit the original program. Tabs and line ends in code also become spaces;
// text between double quotes stays as it is.
AnsiString CCNode::RemoveCComments(const AnsiString& program) {
    enum { kCode, kString, kLine, kBlock } state = kCode;
    // The added spaces give a keyword at the very end a following character, which StartsWith
    // needs to match it.
    AnsiString out = program + "   ";
    const std::size_t n = program.size();
    int depth = 0;
    for (std::size_t i = 0; i < n; i++) {
        const char c = program[i];
        const char next = i + 1 < n ? program[i + 1] : '\0';
        switch (state) {
        case kCode:
            if (c == '\t' || c == '\n' || c == '\r') {
                out[i] = ' ';
            } else if (c == '"') {
                state = kString;
            } else if (c == '/' && next == '/') {
                out[i] = out[i + 1] = ' ';
                i++;
                state = kLine;
            } else if (c == '/' && next == '*') {
                out[i] = out[i + 1] = ' ';
                i++;
                depth = 1;
                state = kBlock;
            }
            break;
        case kString:
            if (c == '"') state = kCode;
            break;
        case kLine:
            out[i] = ' ';
            // Texts with Linux line ends end their comments at the line feed.
            if (c == '\r' || c == '\n') state = kCode;
            break;
        case kBlock:
            if (c == '/' && next == '*') {
                out[i] = out[i + 1] = ' ';
                i++;
                depth++;
            } else if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                i++;
                if (--depth == 0) state = kCode;
            } else {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

// Pairs the braces once with a stack, so nested blocks need no search of their own. opens holds
// the positions of "{" in ascending order and closes the partner at the same index, or -1 if there
// is none; the stack holds indices into both. "{a{b}}" gives opens 0, 2 and closes 5, 4. A "}"
// with nothing open is passed over.
CCNode::SSource::SSource(const AnsiString& source) : text(source) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] == '{') {
            open.push_back(opens.size());
            opens.push_back(static_cast<int>(i));
            closes.push_back(-1);
        } else if (text[i] == '}' && !open.empty()) {
            closes[open.back()] = static_cast<int>(i);
            open.pop_back();
        }
    }
}

int CCNode::SSource::Closing(int open) const {
    // The binary search relies on opens being ascending. The result is -1 both for a position that
    // is no "{" and for a brace left unclosed.
    const auto at = std::lower_bound(opens.begin(), opens.end(), open);
    if (at == opens.end() || *at != open) return -1;
    return closes[static_cast<std::size_t>(at - opens.begin())];
}

bool CCNode::CreateCCode(const AnsiString& program) {
    C_error_position = 0;
    const AnsiString text = RemoveCComments(program);
    return ParseRange(SSource(text), 0, static_cast<int>(text.size()) - 1, 0);
}

// Here from and to are 1-based and inclusive. Unlike CreateCCode, this neither blanks comments nor
// resets C_error_position.
bool CCNode::ParseC(const AnsiString& text, int from, int to) {
    return ParseRange(SSource(text), from - 1, to - 1, 0);
}

// Adds the statements of the range as children of this node. ParseCStatement moves s past what it
// has read; on a failure the children made so far stay in the tree.
bool CCNode::ParseRange(const SSource& source, int from, int to, int depth) {
    int s = from;
    for (;;) {
        s = skip_spaces(source.text, s, to);
        if (s > to) return true;
        if (!ParseCStatement(source, s, to, false, depth)) return false;
    }
}

// The new node belongs to children; the returned pointer stays good when more children are added,
// since the vector moves the owning pointers and not the nodes. Null means failure, with the
// message already set.
CCNode* CCNode::CreateCNode(std::int32_t child_kind, std::int32_t child_position) {
    if (child_kind == CNODE_ROOT) {
        m_global_errstr = "Syntax error: unknown C keyword";
        return nullptr;
    }
    try {
        auto node = std::make_unique<CCNode>();
        node->kind = child_kind;
        node->position = child_position;
        // Passed down from the parent, so nodes at every depth share the cmps and calc of the node
        // the parse began on.
        node->cmps = cmps;
        node->calc = calc;
        children.push_back(std::move(node));
        return children.back().get();
    } catch (const std::bad_alloc&) {
        m_global_errstr = "No enough memory";
        return nullptr;
    }
}

CCNode* CCNode::GetCNodeType(std::int32_t child_kind) const {
    for (const auto& child : children)
        if (child && child->kind == child_kind) return child.get();
    return nullptr;
}

CCNode* CCNode::GetCNode(int i) const {
    if (i < 0 || i >= GetCNodeCount()) return nullptr;
    return children[static_cast<std::size_t>(i)].get();
}

// On success from and to enclose the text between the delimiters, and the closing one is at to +
// 1, so callers go on at to + 2. For "(a+(b))" with from 0 they become 1 and 5. Empty brackets
// give to < from, which Part turns into an empty text. On failure both keep their values. An open
// of 0 means that no opening character is expected.
bool CCNode::FindCExpression(const AnsiString& text, int& from, int& to, int end, char open,
                             char close) {
    int p = skip_spaces(text, from, end);
    if (open != 0) {
        if (p > end || text[static_cast<std::size_t>(p)] != open) return NotFound(open);
        p++;
    }
    if (p > end) return NotFound(open != 0 ? open : close);
    int depth = 0;
    for (int i = p; i <= end; i++) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c == '(') {
            depth++;
        } else if (c == ')' && depth > 0) {
            depth--;
        } else if (c == close && depth == 0) {
            from = p;
            to = i - 1;
            return true;
        }
    }
    return NotFound(close);
}

// Gives the index of the first comma or semicolon outside round brackets and braces, or to + 1 if
// there is none. In "a[2]={1,2},b" that is 10, the comma after the list.
int FindCAssignment(const AnsiString& text, int from, int to) {
    int depth = 0;
    for (int i = from; i <= to; i++) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (depth > 0) depth--;
        } else if (c == '{') {
            // Jumps to the next "}", so commas in an initializer list do not split the declarator.
            // A list that reaches to or runs past it leaves nothing to split.
            const std::size_t close = text.find('}', static_cast<std::size_t>(i) + 1);
            if (close == AnsiString::npos || static_cast<int>(close) >= to) return to + 1;
            i = static_cast<int>(close);
        } else if ((c == ',' || c == ';') && depth == 0) {
            return i;
        }
    }
    return to + 1;
}

// A blank text gives no items, but an empty place between commas counts as one: "1,,2" gives
// three. Commas within quotes or any kind of bracket do not split, so "f(1,2),3" gives "f(1,2)"
// and "3".
std::vector<AnsiString> SplitTopLevelCommas(const AnsiString& text) {
    std::vector<AnsiString> items;
    if (kx9::Trim(text).empty()) return items;
    const std::string_view view(text);
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '[' || c == '{') {
            depth++;
        } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
            depth--;
        } else if (c == ',' && depth == 0) {
            items.push_back(kx9::Trim(view.substr(start, i - start)));
            start = i + 1;
        }
    }
    items.push_back(kx9::Trim(view.substr(start)));
    return items;
}

// Reads one statement and leaves pos just after it. If only spaces remain it succeeds without
// adding a node, so a header at the end of its range may lack a body. With inline_block a braced
// body goes straight into this node instead of a block node.
bool CCNode::ParseCStatement(const SSource& source, int& pos, int end, bool inline_block,
                             int depth) {
    const AnsiString& text = source.text;
    const int p = skip_spaces(text, pos, end);
    if (p > end) return true;
    C_error_position = pos + 1;
    // Bounds the recursion here and, through the depth of the tree, in CheckCExpressions.
    if (depth >= kMaxNesting) {
        m_global_errstr =
            "Syntax error: nested too deep (more than " + std::to_string(kMaxNesting) + " levels)";
        return false;
    }
    const char first = text[static_cast<std::size_t>(p)];

    if (first == '{') {
        const int close = source.Closing(p);
        // A partner beyond end belongs outside the range being read, so it counts as missing.
        if (close < 0 || close > end) return NotFound('}');
        CCNode* block = this;
        if (!inline_block) {
            block = CreateCNode(CNODE_BLOCK, p + 1);
            if (!block) return false;
        }
        if (!block->ParseRange(source, p + 1, close - 1, depth + 1)) return false;
        pos = close + 1;
        return true;
    }

    for (const SDeclKeyword& decl : kDeclarations)
        if (StartsWith(text, p, decl.word, " "))
            return ParseDeclaration(text, p, pos, end, decl.kind);

    // The statements with a bracketed part after their keyword.
    struct SHeaded {
        const char* word;
        const char* next;
        std::int32_t kind;
        char open;
        char close;
    };
    // next lists the characters allowed after the word. An open of 0 means the header starts
    // without a bracket, as in "case 1:". "do" and "for" have neither delimiter because they are
    // read by code of their own.
    static constexpr SHeaded kHeaded[] = {
        {"switch", " (", CNODE_SWITCH, '(', ')'},
        {"case", " ", CNODE_CASE, 0, ':'},
        {"default", " :", CNODE_DEFAULT, 0, ':'},
        {"while", " (", CNODE_WHILE, '(', ')'},
        {"do", " {", CNODE_DO, 0, 0},
        {"for", " (", CNODE_FOR, 0, 0},
        {"if", " (", CNODE_IF, '(', ')'},
        {"init", " (", CNODE_INIT, '(', ')'},
        {"main", " (", CNODE_MAIN, '(', ')'},
    };
    for (const SHeaded& h : kHeaded) {
        if (!StartsWith(text, p, h.word, h.next)) continue;
        const int after = p + static_cast<int>(std::strlen(h.word));
        if (h.kind == CNODE_FOR) return ParseFor(source, after, pos, end, depth);
        CCNode* node = CreateCNode(h.kind, p + 1);
        if (!node) return false;
        int from = after;
        int to = after;
        if (h.kind == CNODE_DO) {
            // The body comes before the condition here, so it is parsed first and the "while" is
            // looked for where it ended.
            pos = after;
            if (!node->ParseCStatement(source, pos, end, false, depth + 1)) return false;
            const int w = skip_spaces(text, pos, end);
            if (w > end || !StartsWith(text, w, "while", " (")) {
                m_global_errstr = "Syntax error: 'while' not found";
                return false;
            }
            from = w + 5;
            if (!FindCExpression(text, from, to, end, '(', ')')) return false;
            node->text = Part(text, from, to);
            // Stops just after the ")". The ";" that follows is then read as an empty expression
            // statement, which the expression check accepts.
            pos = to + 2;
            return true;
        }
        if (!FindCExpression(text, from, to, end, h.open, h.close)) return false;
        // Whatever stands in the brackets of "init" and "main" is skipped and not kept.
        if (h.kind != CNODE_INIT && h.kind != CNODE_MAIN && h.kind != CNODE_DEFAULT)
            node->text = Part(text, from, to);
        pos = to + 2;
        // Labels get no body: the statements after them become their siblings under the switch,
        // which is why a switch body is read inline.
        if (h.kind == CNODE_CASE || h.kind == CNODE_DEFAULT) return true;
        if (!node->ParseCStatement(source, pos, end, h.kind == CNODE_SWITCH, depth + 1))
            return false;
        if (h.kind != CNODE_IF) return true;
        // An inner "if" gets here before the outer one, so an "else" goes to the nearest "if". It
        // is added as a child of that "if" node, after the body.
        const int e = skip_spaces(text, pos, end);
        pos = e;
        if (e > end || !StartsWith(text, e, "else", " {")) return true;
        CCNode* other = node->CreateCNode(CNODE_ELSE, e + 1);
        if (!other) return false;
        pos = e + 4;
        // An "else if" chain counts one level a link, as the run goes down it.
        return other->ParseCStatement(source, pos, end, false, depth + 1);
    }
    return ParseSimple(text, p, pos, end);
}

// Makes one declaration node with a child for each declarator: "int a=1, b;" gives "a=1" and "b".
// Empty places between commas are dropped.
bool CCNode::ParseDeclaration(const AnsiString& text, int p, int& pos, int end,
                              std::int32_t decl_kind) {
    CCNode* node = CreateCNode(decl_kind, p + 1);
    if (!node) return false;
    const std::size_t semicolon = text.find(';', static_cast<std::size_t>(p));
    if (semicolon == AnsiString::npos || static_cast<int>(semicolon) > end) return NotFound(';');
    const int stop = static_cast<int>(semicolon);
    int from = static_cast<int>(text.find(' ', static_cast<std::size_t>(p)));
    while (from < stop) {
        // Searching up to stop - 1 makes the last separator stop itself, so from then passes stop
        // and the loop ends.
        const int sep = FindCAssignment(text, from, stop - 1);
        AnsiString declarator = Part(text, from, sep - 1);
        if (!declarator.empty()) {
            CCNode* item = node->CreateCNode(CNODE_DECLARATOR, skip_spaces(text, from, sep) + 1);
            if (!item) return false;
            item->text = std::move(declarator);
        }
        from = sep + 1;
    }
    pos = stop + 1;
    return true;
}

// Splits the header into text, condition and step. For "i=0; i<3; i++" the cuts are 3 and 8,
// giving "i=0", "i<3" and "i++". Parts may be empty, as in "for (;;)", but both semicolons must be
// there.
bool CCNode::ParseFor(const SSource& source, int after, int& pos, int end, int depth) {
    const AnsiString& text = source.text;
    CCNode* node = CreateCNode(CNODE_FOR, after + 1);
    if (!node) return false;
    int from = after;
    int to = after;
    if (!FindCExpression(text, from, to, end, '(', ')')) return false;
    const AnsiString header = Part(text, from, to);
    // The two ";" of the header, outside round brackets.
    std::size_t cuts[2] = {0, 0};
    int found = 0;
    int brackets = 0;
    for (std::size_t i = 0; i < header.size() && found < 2; i++) {
        const char c = header[i];
        if (c == '(') brackets++;
        if (c == ')' && brackets > 0) brackets--;
        if (c == ';' && brackets == 0) cuts[found++] = i;
    }
    if (found < 2) return NotFound(';');
    const std::string_view h(header);
    node->text = kx9::Trim(h.substr(0, cuts[0]));
    node->condition = kx9::Trim(h.substr(cuts[0] + 1, cuts[1] - cuts[0] - 1));
    node->step = kx9::Trim(h.substr(cuts[1] + 1));
    pos = to + 2;
    return node->ParseCStatement(source, pos, end, false, depth + 1);
}

// Takes everything up to the next ";". The three keywords count only when they are the whole
// statement; anything else, an empty statement included, becomes an expression.
bool CCNode::ParseSimple(const AnsiString& text, int p, int& pos, int end) {
    const std::size_t semicolon = text.find(';', static_cast<std::size_t>(p));
    if (semicolon == AnsiString::npos || static_cast<int>(semicolon) > end) return NotFound(';');
    AnsiString statement = Part(text, p, static_cast<int>(semicolon) - 1);
    std::int32_t node_kind = CNODE_EXPRESSION;
    if (statement == "break")
        node_kind = CNODE_BREAK;
    else if (statement == "continue")
        node_kind = CNODE_CONTINUE;
    else if (statement == "return")
        node_kind = CNODE_RETURN;
    CCNode* node = CreateCNode(node_kind, p + 1);
    if (!node) return false;
    if (node_kind == CNODE_EXPRESSION) node->text = std::move(statement);
    pos = static_cast<int>(semicolon) + 1;
    return true;
}

bool EndsWithoutOperand(const AnsiString& expression) {
    const AnsiString text = kx9::Trim(expression);
    // An empty expression is accepted, since empty statements and the parts of "for (;;)" arrive
    // here too.
    if (text.empty()) return false;
    const std::size_t n = text.size();
    const char last = text[n - 1];
    if (n >= 2 && (last == '+' || last == '-') && text[n - 2] == last) {
        // "i++" increments after reading; "a + ++" leaves the increment nothing to act on.
        const AnsiString before = kx9::Trim(std::string_view(text).substr(0, n - 2));
        if (before.empty()) return true;
        const char c = before.back();
        return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ']' || c == ')');
    }
    // Also catches "a - -", where the space keeps the two signs from being taken as a decrement.
    return std::strchr("+-*/%^&|<>!~?:,=", last) != nullptr;
}

namespace {

bool Faulty(const AnsiString& message, std::int32_t position) {
    m_global_errstr = message;
    C_error_position = position;
    return false;
}

bool NoValue(const AnsiString& name, std::int32_t position) {
    return Faulty("Syntax error: no value assigned to '" + name + "'", position);
}

// One expression as a statement runs it: assignments are taken apart as the run does.
bool CheckExpression(const AnsiString& expression, std::int32_t position) {
    AnsiString name;
    AnsiString right;
    AnsiString index;
    const int op = find_equal_sign(expression, name, right, index);
    // Tested before the operand, so that an assignment without a right side is reported with the
    // name of its variable.
    if (op != ASSIGN_NONE && right.empty()) return NoValue(name, position);
    if (EndsWithoutOperand(expression))
        return Faulty("Syntax error: operand expected at the end of '" + kx9::Trim(expression) +
                          "'",
                      position);
    return true;
}

// Checks the size first, then the initial value. A list is taken apart so that each item is
// checked by itself: "{1, 2}" is checked as "1" and "2".
bool CheckDeclarator(const AnsiString& declarator, std::int32_t position) {
    AnsiString name;
    AnsiString init;
    AnsiString size;
    const int op = find_equal_sign(declarator, name, init, size);
    if (!size.empty() && !CheckExpression(size, position)) return false;
    if (op == ASSIGN_NONE) return true;
    if (init.empty()) return NoValue(name, position);
    if (init.front() != '{') return CheckExpression(init, position);
    // Leaves out the first and last characters, the braces; the guard keeps the length from
    // wrapping below zero for a lone "{".
    const std::size_t inner = init.size() >= 2 ? init.size() - 2 : 0;
    for (const AnsiString& item : SplitTopLevelCommas(init.substr(1, inner)))
        if (!CheckExpression(item, position)) return false;
    return true;
}

} // namespace

// Checks the nodes below this one, not its own text. Each child comes before its own children, and
// the walk stops at the first fault, so that fault is the one reported. Kinds without an
// expression, such as blocks, are just walked through.
bool CCNode::CheckCExpressions() const {
    for (const auto& child : children) {
        if (!child) continue;
        const CCNode& c = *child;
        bool ok = true;
        switch (c.kind) {
        case CNODE_DECLARATOR:
            ok = CheckDeclarator(c.text, c.position);
            break;
        case CNODE_FOR:
            ok = CheckExpression(c.text, c.position) && CheckExpression(c.condition, c.position) &&
                 CheckExpression(c.step, c.position);
            break;
        case CNODE_EXPRESSION:
        case CNODE_IF:
        case CNODE_WHILE:
        case CNODE_DO:
        case CNODE_SWITCH:
        case CNODE_CASE:
            ok = CheckExpression(c.text, c.position);
            break;
        default:
            break;
        }
        if (!ok || !c.CheckCExpressions()) return false;
    }
    return true;
}

bool CCNode::CompileCCode(const AnsiString& program) {
    // The expressions are checked only once the whole text has parsed, so a structural error
    // anywhere is reported ahead of a faulty expression.
    return CreateCCode(program) && CheckCExpressions();
}
