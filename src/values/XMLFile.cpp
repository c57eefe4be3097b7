// The text form of a CXMLNode tree: the file and one-line writers and the
// reader. The form is a small fixed subset of XML; texts that could break it
// are stored through the safe-text accessors. Plain attribute values are the
// one exception we guard here: the four characters that would corrupt a file
// (double quote, "<", ">", "&") are written as entities and read back.

#include "platform/ErrnoText.h"
#include "platform/FileReplace.h"
#include "values/ErrStr.h"
#include "values/TextFile.h"
#include "values/XMLEscape.h"
#include "values/XMLNode.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Deeper nesting than any document has; a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 512;

// A zero byte ends a text when it is written, as the C texts of older
// versions did.
std::string_view Cut(const AnsiString& text) {
    const std::string_view v(text);
    return v.substr(0, v.find('\0'));
}

// Decodes exactly the four entities that AppendEscaped writes; any other "&"
// stays as it stands.
AnsiString DecodeEntities(std::string_view value) {
    if (value.find('&') == std::string_view::npos) return AnsiString(value);
    static constexpr struct {
        std::string_view entity;
        char c;
    } kEntities[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    AnsiString out;
    out.reserve(value.size());
    const std::string_view v(value);
    for (std::size_t i = 0; i < v.size();) {
        bool decoded = false;
        if (v[i] == '&') {
            for (const auto& e : kEntities) {
                if (v.substr(i, e.entity.size()) == e.entity) {
                    out += e.c;
                    i += e.entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) out += v[i++];
    }
    return out;
}

} // namespace

void AppendEscaped(AnsiString& out, std::string_view value) {
    for (const char c : value) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
}

// ---- writers

static void AppendStartTag(AnsiString& out, const AnsiString& name,
                           const std::vector<std::pair<AnsiString, AnsiString>>& attributes) {
    out += '<';
    out += Cut(name);
    for (const auto& [n, v] : attributes) {
        out += ' ';
        out += Cut(n);
        out += "=\"";
        AppendEscaped(out, Cut(v));
        out += '"';
    }
}

void CXMLNode::AppendOneLine(AnsiString& text) const {
    AppendStartTag(text, name, attributes_);
    const std::string_view body = Cut(data);
    if (children_) {
        text += '>';
        for (const auto& child : *children_)
            child->AppendOneLine(text);
    } else if (!body.empty()) {
        text += '>';
        text += body;
    } else {
        text += " />";
        return;
    }
    text += "</";
    text += Cut(name);
    text += '>';
}

void CXMLNode::AppendLines(TStringList& list, int indent) const {
    const AnsiString pad(std::size_t(indent), ' ');
    if (!children_) {
        AnsiString line = pad;
        AppendOneLine(line);
        list.Add(std::move(line));
        return;
    }
    AnsiString start = pad;
    AppendStartTag(start, name, attributes_);
    start += '>';
    list.Add(std::move(start));
    for (const auto& child : *children_)
        child->AppendLines(list, indent + 2);
    AnsiString end = pad;
    end += "</";
    end += Cut(name);
    end += '>';
    list.Add(std::move(end));
}

void CXMLNode::WriteToList(TStringList* list, int indent) const {
    if (list) AppendLines(*list, indent < 0 ? 0 : indent);
}

void CXMLNode::WriteToString(AnsiString& text) const {
    AppendOneLine(text);
}

bool CXMLNode::WriteToFile(const AnsiString& fileName) const {
    return WriteToFile(fileName, {}, nullptr) == kx9::EReplaced::Written;
}

// The file form of the tree: the declaration and the lines. False, with the reason in why,
// when there is no memory for it.
static bool FileText(const CXMLNode& node, AnsiString& text, std::string* why) {
    TStringList lines;
    try {
        lines.Add("<?xml version=\"1.0\"?>");
        node.WriteToList(&lines, 0);
        text = lines.Text();
    } catch (const std::bad_alloc&) {
        if (why) *why = kx9::ErrnoText(ENOMEM);
        return false;
    }
    return true;
}

kx9::EReplaced CXMLNode::WriteToFile(const AnsiString& fileName, const AnsiString& backupName,
                                     std::string* why) const {
    if (fileName.empty()) return kx9::EReplaced::Failed;
    AnsiString text;
    if (!FileText(*this, text, why)) return kx9::EReplaced::Failed;
    return kx9::WriteFileReplacing(fileName, text, backupName, why);
}

kx9::EReplaced CXMLNode::WriteToFileInPlace(const AnsiString& fileName, std::string* why) const {
    AnsiString text;
    if (!FileText(*this, text, why)) return kx9::EReplaced::Failed;
    return kx9::WriteFileInPlace(fileName, text, why);
}

static constexpr int kCharReserve = 128;
static constexpr int kCharGrowth = 8192;

// Grows the buffer by kCharGrowth zeroed bytes until `needed` more bytes
// leave kCharReserve free; false (buffer unchanged) when that fails.
static bool GrowCharBuffer(char*& buffer, int& size, int length, std::size_t needed) {
    if (size < 0 || length < 0 || length > size) return false;
    long long newSize = size;
    while (newSize - length - (long long)needed < kCharReserve)
        newSize += kCharGrowth;
    if (newSize == size) return true;
    if (newSize > INT_MAX) return false;
    char* grown = static_cast<char*>(std::realloc(buffer, std::size_t(newSize)));
    if (!grown) return false;
    std::memset(grown + size, 0, std::size_t(newSize - size));
    buffer = grown;
    size = int(newSize);
    return true;
}

char* CXMLNode::_check_char_length(char* buffer, int& size, int& length) {
    GrowCharBuffer(buffer, size, length, 0);
    return buffer;
}

char* CXMLNode::WriteToChar(char* buffer, int& size, int& length) const {
    AnsiString text;
    AppendOneLine(text);
    if (!GrowCharBuffer(buffer, size, length, text.size())) return buffer;
    std::memcpy(buffer + length, text.data(), text.size());
    length += int(text.size());
    buffer[length] = '\0';
    return buffer;
}

// ---- reader

int CXMLNode::FindNode(const AnsiString& text, const char* nodeName) {
    if (!nodeName) return -1;
    const AnsiString tag = AnsiString("<") + nodeName;
    std::size_t at = text.find(tag + ">");
    if (at == AnsiString::npos) at = text.find(tag + " ");
    return at == AnsiString::npos || at > std::size_t(INT_MAX) ? -1 : int(at);
}

int CXMLNode::FindRoot(const AnsiString& text, const AnsiString& rootName) {
    // Declarations, comments and text before the first element are stepped over; an element
    // of that name further in belongs to the document and is never its root.
    std::size_t at = text.find('<');
    while (at != AnsiString::npos && at + 1 < text.size() &&
           (text[at + 1] == '?' || text[at + 1] == '!')) {
        const bool comment = text.compare(at, 4, "<!--") == 0;
        const std::size_t close = text.find(comment ? "-->" : ">", at + 2);
        at = close == AnsiString::npos ? close : text.find('<', close);
    }
    if (at == AnsiString::npos || at > std::size_t(INT_MAX)) return -1;
    const std::size_t end = at + 1 + rootName.size();
    if (text.compare(at + 1, rootName.size(), rootName) != 0 || end >= text.size()) return -1;
    return text[end] == ' ' || text[end] == '>' ? int(at) : -1;
}

bool CXMLNode::ReadFromFile(const AnsiString& fileName) {
    write = false;
    m_global_errstr.clear();
    AnsiString text;
    if (!LoadTextFromFile(text, fileName)) {
        error = m_global_errstr;
        return false;
    }
    int result = -1;
    if (!name.empty()) {
        const int at = FindRoot(text, name);
        if (at >= 0) result = ExecuteNode(text, at);
    } else {
        text = "<top>" + text + "</top>";
        result = ExecuteNode(text, 0);
    }
    if (result < 0) {
        error = fileName + " : wrong file format";
        return false;
    }
    return true;
}

int CXMLNode::ExecuteNode(const AnsiString& text, int position) {
    if (text.size() >= std::size_t(INT_MAX)) return -1;
    return ParseNode(text, position, 0);
}

int CXMLNode::ParseNode(const AnsiString& text, int p, int depth) {
    write = false;
    const int n = int(text.size());
    if (p < 0 || p >= n || text[std::size_t(p)] != '<' || depth > kMaxDepth) return -1;
    // The name runs to the first blank or ">"; a tag cut off there is an error.
    int i = p + 1;
    while (i < n && text[std::size_t(i)] != ' ' && text[std::size_t(i)] != '>')
        ++i;
    if (i >= n - 1) return -1;
    name = text.substr(std::size_t(p + 1), std::size_t(i - p - 1));
    int bodyStart = i + 1;
    if (text[std::size_t(i)] == ' ') {
        const int end = ExecuteAttributes(text, i + 1);
        if (end < 0) return -1;
        if (text[std::size_t(end)] == '/') {
            // The ">" after "/" is taken for granted, but must be there.
            return end + 1 < n ? end + 2 : -1;
        }
        bodyStart = end + 1;
    }
    return ParseBody(text, bodyStart, depth);
}

namespace {

// The attributes of the list from position, each name and value (trimmed, the value's
// entities not yet decoded) handed to on_pair: the index of the "/" or ">" that ends the list,
// or -1, also when on_pair answers false.
template <class OnPair>
int ScanAttributes(std::string_view text, std::size_t cur, OnPair&& on_pair) {
    const std::size_t n = text.size();
    for (;;) {
        const std::size_t mark = text.find_first_of("=>/", cur);
        if (mark == std::string_view::npos) return -1;
        if (text[mark] != '=') return int(mark);
        // The character after "=" is the opening quote, whatever it is.
        if (mark + 2 > n) return -1;
        const std::size_t close = text.find('"', mark + 2);
        if (close == std::string_view::npos) return -1;
        if (!on_pair(kx9::TrimView(text.substr(cur, mark - cur)),
                     kx9::TrimView(text.substr(mark + 2, close - mark - 2))))
            return -1;
        cur = close + 1;
        if (cur >= n) return -1;
    }
}

} // namespace

int CXMLNode::ExecuteAttributes(const AnsiString& text, int position) {
    if (text.size() >= std::size_t(INT_MAX)) return -1;
    if (position < 0 || std::size_t(position) >= text.size()) return -1;
    // Counted first, so that the list is made once at its size: a document holds thousands
    // of elements, and the list's doublings were most of the memory its tree takes.
    std::size_t count = 0;
    ScanAttributes(text, std::size_t(position), [&count](std::string_view, std::string_view) {
        ++count;
        return true;
    });
    try {
        attributes_.reserve(attributes_.size() + count);
        return ScanAttributes(
            text, std::size_t(position), [this](std::string_view attrName, std::string_view value) {
                attributes_.emplace_back(AnsiString(attrName), DecodeEntities(value));
                return true;
            });
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CXMLNode::ExecuteBody(const AnsiString& text, int position) {
    if (text.size() >= std::size_t(INT_MAX)) return -1;
    return ParseBody(text, position, 0);
}

int CXMLNode::ParseBody(const AnsiString& text, int q, int depth) {
    const int n = int(text.size());
    if (q < 0 || q >= n) return -1;
    int i = q;
    const char first = text[std::size_t(q)];
    if (first != '<' && first != '\r' && first != '\n') {
        const std::size_t lt = text.find('<', std::size_t(q));
        if (lt == AnsiString::npos) return -1;
        data = text.substr(std::size_t(q), lt - std::size_t(q));
        i = int(lt);
    }
    while (i < n) {
        const char c = text[std::size_t(i)];
        if (c == '\0') return -1; // binary data, not a document
        if (c != '<') {
            ++i;
            continue;
        }
        if (i + 1 >= n) return -1;
        if (text[std::size_t(i + 1)] == '/') {
            // An end tag closes the current element whatever name it holds.
            const std::size_t gt = text.find('>', std::size_t(i + 1));
            return gt == AnsiString::npos ? -1 : int(gt + 1);
        }
        CXMLNode* child = CreateNode("");
        if (!child) return -1;
        const int end = child->ParseNode(text, i, depth + 1);
        if (end < 0 || end >= n) return -1;
        i = end;
    }
    return -1;
}
