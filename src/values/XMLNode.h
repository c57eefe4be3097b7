#pragma once
// One element of our XML tree: documents, preferences, clipboard texts, undo
// records and the update reply all pass through it.
//
// Every node carries a direction. In write direction the two-way accessors
// (Node, Attribute, AttributeInt, ...) store the value they are given and
// return it; in read direction the same calls return the stored value, or the
// given value as default when nothing is stored. A serialiser is therefore one
// routine for both directions: `id = node->AttributeInt("id", id);`.

#include "platform/FileReplace.h"
#include "platform/StringList.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class CFormula;

class CXMLNode {
public:
    // true = write direction, false = read direction. Owners may switch a
    // subtree by setting the flag of its top node; lookups pass it on to the
    // children they return.
    bool write = true;
    AnsiString name;  // element name
    AnsiString data;  // element text
    AnsiString error; // this node's own error text, set when reading fails

    CXMLNode() = default;
    explicit CXMLNode(AnsiString nodeName) : name(std::move(nodeName)) {}
    ~CXMLNode() = default;
    CXMLNode(const CXMLNode&) = delete;
    CXMLNode& operator=(const CXMLNode&) = delete;
    CXMLNode(CXMLNode&&) noexcept = default;
    CXMLNode& operator=(CXMLNode&&) noexcept = default;

    // Deletes children and attributes, empties the data and puts the node in
    // write direction; name and error text stay.
    void ClearNode();

    // ---- children
    // Write direction: CreateNode(name); read direction: GetNode(name, 0).
    CXMLNode* Node(std::string_view childName);
    // Appends a child in this node's direction; null when out of memory.
    CXMLNode* CreateNode(std::string_view childName);
    // First child at position index or later named childName (empty name:
    // any child); null when none. Remembers the search for GetNextNode.
    CXMLNode* GetNode(std::string_view childName, int index);
    // The next child of the name last searched for.
    CXMLNode* GetNextNode();
    // The child at that position; null outside 0 .. ChildCount() - 1.
    CXMLNode* GetNode(int index);
    // Deletes the child at that position; an invalid index does nothing. An
    // emptied child list is removed.
    void DeleteNode(int index);
    void RenameNode(std::string_view newName) { name = newName; }
    // Moves this node from the children of `from` to the end of the children
    // of `to` (whose list is created when absent; that of `from` stays, even
    // empty). Does nothing when this node is not a child of `from`, or when
    // `to` lies inside this node's subtree.
    void MoveNode(CXMLNode* from, CXMLNode* to);

    int ChildCount() const { return children_ ? int(children_->size()) : 0; }
    // A node without a child list and one with an empty list are written
    // differently ("<a />" against "<a>" ... "</a>").
    bool HasChildList() const { return children_.has_value(); }

    // ---- data text
    bool CreateData(const AnsiString& text);
    AnsiString GetData() const { return data; }
    bool CreateDataSafe(const AnsiString& text);
    AnsiString GetDataSafe() const;
    AnsiString Data(const AnsiString& text);
    AnsiString DataSafe(const AnsiString& text);
    // The text of the child element childName; `text` when it is missing.
    AnsiString NodeData(std::string_view childName, const AnsiString& text);
    AnsiString NodeDataSafe(std::string_view childName, const AnsiString& text);
    // The safe attribute "v" of the child element childName.
    AnsiString NodeSafe(std::string_view childName, const AnsiString& text);

    // ---- plain attributes (stored as given; duplicate names allowed; names
    // compared exactly)
    bool CreateAttribute(std::string_view attrName, const AnsiString& value);
    AnsiString GetAttribute(std::string_view attrName, const AnsiString& def) const;
    bool SetAttribute(std::string_view attrName, const AnsiString& value);
    bool AttributeExists(std::string_view attrName) const;
    AnsiString Attribute(std::string_view attrName, const AnsiString& value);
    void RenameAttribute(std::string_view oldName, std::string_view newName);
    // Removes pair number index (0 first); an invalid index does nothing.
    void DeleteAttribute(int index);
    // Pair number index; both texts empty outside 0 .. AttributeCount() - 1.
    void GetAttribute(int index, AnsiString& attrName, AnsiString& value) const;
    int AttributeCount() const { return int(attributes_.size()); }

    // ---- typed attributes. For int, bool, double, colour and point a missing
    // pair and an empty value both give the default.
    // Texts through the safe-text escape (blanks, quotes, commas, ...).
    bool CreateAttributeSafe(std::string_view attrName, const AnsiString& value);
    AnsiString GetAttributeSafe(std::string_view attrName, const AnsiString& def) const;
    bool SetAttributeSafe(std::string_view attrName, const AnsiString& value);
    AnsiString AttributeSafe(std::string_view attrName, const AnsiString& value);

    // Decimal "%i"; read like C atol (digits up to the first other character,
    // saturated to the int range).
    bool CreateAttributeInt(std::string_view attrName, int value);
    int GetAttributeInt(std::string_view attrName, int def) const;
    bool SetAttributeInt(std::string_view attrName, int value);
    int AttributeInt(std::string_view attrName, int value);

    // "true" or "false"; reads true for exactly "true".
    bool CreateAttributeBool(std::string_view attrName, bool value);
    bool GetAttributeBool(std::string_view attrName, bool def) const;
    bool SetAttributeBool(std::string_view attrName, bool value);
    bool AttributeBool(std::string_view attrName, bool value);

    // sprintf3 with 12 digits (NaN empty, "inf", "-inf"); read up to the first
    // "(" as a number, 0 when there is none. IsWholeDouble tells whether a
    // stored text reads whole so: empty, "inf", "-inf" or a decimal number,
    // optionally followed by a comment in brackets.
    bool CreateAttributeDouble(std::string_view attrName, double value);
    double GetAttributeDouble(std::string_view attrName, double def) const;
    bool SetAttributeDouble(std::string_view attrName, double value);
    double AttributeDouble(std::string_view attrName, double value);
    static bool IsWholeDouble(std::string_view text);

    // "r,g,b"; the highest byte of c is not stored. Parts missing from a
    // stored text keep those of c.
    TColor AttributeColor(std::string_view attrName, TColor c);

    // "x,y"; a missing attribute leaves p unchanged, a missing part keeps
    // that coordinate.
    bool CreateAttributePoint(std::string_view attrName, TPoint p);
    void GetAttributePoint(std::string_view attrName, TPoint& p) const;
    void AttributePoint(std::string_view attrName, TPoint& p);

    // A formula value as the attributes name, name_str, name_format and
    // name_bit. Reading sets text, value, format and bit width only; a stored
    // number that does not read whole is reported (AddWrongValueError) and
    // its value kept as read.
    void SerializeFormula(std::string_view prefix, CFormula* f);

    // ---- errors
    // The error texts of the subtree (children first, then this node's own),
    // joined by line feeds.
    AnsiString GetNodeError();
    void ClearNodeError();
    // Appends a line to this node's own error text; nothing for an empty message.
    void AddError(const AnsiString& message);
    // "Wrong value of attribute " + name + ": " + the stored text, when the
    // attribute is present.
    void AddWrongValueError(std::string_view attrName);

    // ---- text form (XMLFile.cpp)
    // Names, values and data are written byte for byte (a zero byte ends a
    // text), except that the four characters " < > & in attribute values are
    // written as &quot; &lt; &gt; &amp; and read back; the reader decodes no
    // other entity and nothing in data texts.
    // Writes the declaration and the tree, one element per line with CR LF,
    // over fileName. The old file is replaced only once the new one is
    // completely on disk; false on any failure, the old file then intact.
    bool WriteToFile(const AnsiString& fileName) const;
    // The same, and when backupName is not empty and fileName exists, the old file is kept
    // under backupName as the new one takes its place; when it cannot be kept nothing is
    // written (kx9::WriteFileReplacing, which gives the reason in why).
    kx9::EReplaced WriteToFile(const AnsiString& fileName, const AnsiString& backupName,
                               std::string* why) const;
    // The same written over the existing file itself, with no backup, for a folder that takes
    // no new name (kx9::WriteFileInPlace).
    kx9::EReplaced WriteToFileInPlace(const AnsiString& fileName, std::string* why) const;
    // Appends the lines of the subtree, this node indented by `indent` spaces.
    void WriteToList(TStringList* list, int indent) const;
    // Appends the one-line form of the subtree.
    void WriteToString(AnsiString& text) const;
    // Appends the one-line form to a growable malloc'ed buffer of capacity
    // `size` holding `length` bytes (a null buffer with size 0 is allowed);
    // returns the buffer, which may have moved. Keeps at least 128 bytes free
    // and grows in steps of 8192 zeroed bytes. On allocation failure nothing
    // is appended and the old buffer is returned.
    char* WriteToChar(char* buffer, int& size, int& length) const;
    static char* _check_char_length(char* buffer, int& size, int& length);

    // Reads a file into this node (a freshly constructed one named after the
    // expected root element). The root is the file's first element, after
    // any declaration. False with a message in `error` when the file cannot
    // be read or is no well-formed tree of that root.
    bool ReadFromFile(const AnsiString& fileName);
    // Parses the element whose "<" stands at index `position` (0-based) of
    // text into this node; returns the index after the element, or -1 on a
    // syntax error (also for a position outside the text, a text cut off
    // inside a tag, a zero byte between elements and nesting deeper than 512).
    int ExecuteNode(const AnsiString& text, int position);
    // The attribute list from `position`: the index of the "/" or ">" that
    // ends it, or -1.
    int ExecuteAttributes(const AnsiString& text, int position);
    // The body from `position` (after the start tag's ">"): the index after
    // the end tag, or -1.
    int ExecuteBody(const AnsiString& text, int position);
    // Index of the first "<" name ">" in text, else of the first "<" name " ",
    // else -1.
    static int FindNode(const AnsiString& text, const char* nodeName);
    // Index of the "<" of the first element of text (declarations and
    // comments stepped over) when that element is named rootName, else -1.
    static int FindRoot(const AnsiString& text, const AnsiString& rootName);

private:
    using Children = std::vector<std::unique_ptr<CXMLNode>>;

    const AnsiString* FindAttribute(std::string_view attrName) const;
    AnsiString* FindAttribute(std::string_view attrName);
    // The stored value, or null when it is missing or empty.
    const AnsiString* FindValue(std::string_view attrName) const;
    bool Contains(const CXMLNode* node) const;
    void AppendOneLine(AnsiString& text) const;
    void AppendLines(TStringList& list, int indent) const;
    int ParseNode(const AnsiString& text, int position, int depth);
    int ParseBody(const AnsiString& text, int position, int depth);

    std::optional<Children> children_;                          // absent until the first child
    std::vector<std::pair<AnsiString, AnsiString>> attributes_; // in insertion order
    AnsiString searchName_;
    int searchIndex_ = 0;
};
