/*
 * Keeps a tree of named nodes, each owning its children, an ordered attribute list, a data text
 * and an error text, and gives typed access to the attributes. The flag write sets the direction:
 * the combined accessors store their argument when it is set and look the stored value up when it
 * is not, so one routine can both save and load a structure. The flag passes from a node to its
 * children as they are created or fetched. Typed values become text and end in CreateAttribute,
 * which appends, or SetAttribute, which replaces; the typed getters read through FindAttribute or
 * FindValue.
 */
#include "values/XMLNode.h"

#include "platform/CLocale.h"
#include "platform/DecimalText.h"
#include "platform/LeadingInt.h"
#include "values/Compare.h"
#include "values/Formula.h"
#include "values/NumText.h"

#include <climits>
#include <limits>
#include <new>

namespace {

// Reads up to `count` integers separated by commas into out[]; returns how
// many were read. Parts after the first one that is missing stay unread.
int ReadIntList(std::string_view s, int* out, int count) {
    std::size_t pos = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            // With "10,20" and a count of 3, the third round finds the text at its end and returns
            // 2, so out[2] keeps what the caller put there. Callers use this by filling out[] with
            // defaults first.
            if (pos >= s.size() || s[pos] != ',') return k;
            ++pos;
        }
        int v = 0;
        if (!kx9::ReadLeadingInt(s, pos, v)) return k;
        out[k] = v;
    }
    return count;
}

} // namespace

// Turns the node back to writing; name and error stay as they are. The children are destroyed
// here, so pointers to nodes below this one are invalid afterwards.
void CXMLNode::ClearNode() {
    children_.reset();
    attributes_.clear();
    attributes_.shrink_to_fit();
    data.clear();
    write = true;
    searchName_.clear();
    searchIndex_ = 0;
}

// ---- children

CXMLNode* CXMLNode::Node(std::string_view childName) {
    // Writing adds a new child even if one of that name exists; reading finds the first one and
    // gives null when there is none.
    return write ? CreateNode(childName) : GetNode(childName, 0);
}

CXMLNode* CXMLNode::CreateNode(std::string_view childName) {
    const bool hadList = children_.has_value();
    try {
        auto child = std::make_unique<CXMLNode>(AnsiString(childName));
        child->write = write;
        if (!hadList) children_.emplace();
        children_->push_back(std::move(child));
        return children_->back().get();
    } catch (const std::bad_alloc&) {
        // The list made for this child is taken back. The writers choose their form by whether a
        // list exists, so an empty one left behind would make them skip data.
        if (!hadList) children_.reset();
        return nullptr;
    }
}

// The search starts at index itself, and an empty name matches any child. For children a, b, a,
// the first search for "a" gives 0, GetNextNode then starts at 1 and gives 2, and the next call
// finds nothing.
CXMLNode* CXMLNode::GetNode(std::string_view childName, int index) {
    if (!children_) return nullptr;
    const int count = int(children_->size());
    searchName_ = childName;
    if (index < 0 || index >= count) {
        // With the mark at the count, a further GetNextNode asks for count + 1 and gets null
        // again.
        searchIndex_ = count;
        return nullptr;
    }
    for (int i = index; i < count; ++i) {
        CXMLNode* child = (*children_)[std::size_t(i)].get();
        // The direction is handed down on access, so a change of write on the parent reaches a
        // child when it is next fetched.
        child->write = write;
        if (childName.empty() || child->name == childName) {
            searchIndex_ = i;
            return child;
        }
    }
    searchIndex_ = count;
    return nullptr;
}

// The mark belongs to the parent node. Another search by name on the same node in between moves
// it, also one made by Node or NodeData while reading.
CXMLNode* CXMLNode::GetNextNode() {
    // A copy: GetNode overwrites the remembered name.
    const AnsiString last = searchName_;
    return GetNode(last, searchIndex_ + 1);
}

// Counts all children by position whatever their names, and leaves the mark of the name search
// alone.
CXMLNode* CXMLNode::GetNode(int index) {
    if (!children_ || index < 0 || index >= int(children_->size())) return nullptr;
    CXMLNode* child = (*children_)[std::size_t(index)].get();
    child->write = write;
    return child;
}

// Destroys the child and all below it. Later children move down by one but the search mark does
// not follow, so begin a search anew after a deletion.
void CXMLNode::DeleteNode(int index) {
    if (!children_ || index < 0 || index >= int(children_->size())) return;
    children_->erase(children_->begin() + index);
    // Without a list the writers put out data again, or the short " />" form when data is empty
    // too.
    if (children_->empty()) children_.reset();
}

// Compares addresses, not names, and the node counts as containing itself.
bool CXMLNode::Contains(const CXMLNode* node) const {
    if (node == this) return true;
    if (!children_) return false;
    for (const auto& child : *children_) {
        if (child->Contains(node)) return true;
    }
    return false;
}

void CXMLNode::MoveNode(CXMLNode* from, CXMLNode* to) {
    // A node moved below itself would be cut off from the tree and own itself, hence the Contains
    // test. Nothing happens either when this node is not a direct child of from.
    if (!from || !to || !from->children_ || Contains(to)) return;
    Children& list = *from->children_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != this) continue;
        if (!to->children_) to->children_.emplace();
        to->children_->reserve(to->children_->size() + 1); // no throw after the release
        // Ownership is taken out before the erase, which would otherwise destroy the very node
        // this method runs on.
        std::unique_ptr<CXMLNode> self = std::move(*it);
        list.erase(it);
        to->children_->push_back(std::move(self));
        return;
    }
}

// ---- data text

bool CXMLNode::CreateData(const AnsiString& text) {
    data = text;
    return true;
}

// The writers put data out without entities and the reader ends it at the next "<", so text that
// may hold such characters belongs here and not in CreateData.
bool CXMLNode::CreateDataSafe(const AnsiString& text) {
    data = StrToSafe(text);
    return true;
}

AnsiString CXMLNode::GetDataSafe() const {
    return StrFromSafe(data);
}

// While reading, the argument is ignored: empty data comes back empty, not as a default.
AnsiString CXMLNode::Data(const AnsiString& text) {
    if (!write) return data;
    data = text;
    return text;
}

AnsiString CXMLNode::DataSafe(const AnsiString& text) {
    if (!write) return GetDataSafe();
    CreateDataSafe(text);
    return text;
}

// While reading, text is the default only for a missing child; a child that is there with empty
// data gives an empty text.
AnsiString CXMLNode::NodeData(std::string_view childName, const AnsiString& text) {
    CXMLNode* child = Node(childName);
    if (!child) return text;
    if (!write) return child->data;
    child->data = text;
    return text;
}

AnsiString CXMLNode::NodeDataSafe(std::string_view childName, const AnsiString& text) {
    CXMLNode* child = Node(childName);
    if (!child) return text;
    if (!write) return child->GetDataSafe();
    child->CreateDataSafe(text);
    return text;
}

AnsiString CXMLNode::NodeSafe(std::string_view childName, const AnsiString& text) {
    CXMLNode* child = Node(childName);
    if (!child) return text;
    // AttributeSafe goes by the child's own write, which Node has just set to that of this node.
    return child->AttributeSafe("v", text);
}

// ---- plain attributes

const AnsiString* CXMLNode::FindAttribute(std::string_view attrName) const {
    // The first attribute of a name wins, so a later duplicate is never found by name. The pointer
    // holds only until the list changes.
    for (const auto& [n, v] : attributes_) {
        if (n == attrName) return &v;
    }
    return nullptr;
}

AnsiString* CXMLNode::FindAttribute(std::string_view attrName) {
    for (auto& [n, v] : attributes_) {
        if (n == attrName) return &v;
    }
    return nullptr;
}

// Treats an empty value like a missing one, so the number, bool, colour and point getters fall
// back to their defaults for it. GetAttribute does not: it returns the empty text.
const AnsiString* CXMLNode::FindValue(std::string_view attrName) const {
    const AnsiString* v = FindAttribute(attrName);
    return v && !v->empty() ? v : nullptr;
}

// Appends without looking for the name, which keeps writing quick and in call order. Where the
// name may already be present, SetAttribute is the one to use.
bool CXMLNode::CreateAttribute(std::string_view attrName, const AnsiString& value) {
    try {
        attributes_.emplace_back(AnsiString(attrName), value);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

AnsiString CXMLNode::GetAttribute(std::string_view attrName, const AnsiString& def) const {
    const AnsiString* v = FindAttribute(attrName);
    return v ? *v : def;
}

bool CXMLNode::SetAttribute(std::string_view attrName, const AnsiString& value) {
    // Replacing in place keeps the attribute's position in the written file.
    if (AnsiString* v = FindAttribute(attrName)) {
        *v = value;
        return true;
    }
    return CreateAttribute(attrName, value);
}

bool CXMLNode::AttributeExists(std::string_view attrName) const {
    return FindAttribute(attrName) != nullptr;
}

AnsiString CXMLNode::Attribute(std::string_view attrName, const AnsiString& value) {
    if (!write) return GetAttribute(attrName, value);
    CreateAttribute(attrName, value);
    return value;
}

// Only the first match is renamed, with its value and position kept; whether newName is already in
// use is not checked.
void CXMLNode::RenameAttribute(std::string_view oldName, std::string_view newName) {
    for (auto& attr : attributes_) {
        if (attr.first == oldName) {
            attr.first = newName;
            return;
        }
    }
}

// Later attributes move down by one, so a loop that deletes several should run from the end.
void CXMLNode::DeleteAttribute(int index) {
    if (index < 0 || index >= int(attributes_.size())) return;
    attributes_.erase(attributes_.begin() + index);
}

void CXMLNode::GetAttribute(int index, AnsiString& attrName, AnsiString& value) const {
    // An index outside the list empties both texts, so the caller is not left with those of an
    // earlier call.
    if (index < 0 || index >= int(attributes_.size())) {
        attrName.clear();
        value.clear();
        return;
    }
    attrName = attributes_[std::size_t(index)].first;
    value = attributes_[std::size_t(index)].second;
}

// ---- safe texts

bool CXMLNode::CreateAttributeSafe(std::string_view attrName, const AnsiString& value) {
    return CreateAttribute(attrName, StrToSafe(value));
}

// A stored empty text reads as empty (the user cleared it), not as the default.
AnsiString CXMLNode::GetAttributeSafe(std::string_view attrName, const AnsiString& def) const {
    const AnsiString* v = FindAttribute(attrName);
    return StrFromSafe(v ? *v : def);
}

bool CXMLNode::SetAttributeSafe(std::string_view attrName, const AnsiString& value) {
    return SetAttribute(attrName, StrToSafe(value));
}

AnsiString CXMLNode::AttributeSafe(std::string_view attrName, const AnsiString& value) {
    if (!write) return GetAttributeSafe(attrName, value);
    CreateAttributeSafe(attrName, value);
    return value;
}

// ---- int

static AnsiString IntText(int value) {
    return kx9::FormatC("%i", value);
}

bool CXMLNode::CreateAttributeInt(std::string_view attrName, int value) {
    return CreateAttribute(attrName, IntText(value));
}

int CXMLNode::GetAttributeInt(std::string_view attrName, int def) const {
    const AnsiString* v = FindValue(attrName);
    if (!v) return def;
    std::size_t pos = 0;
    int result = 0;
    // Only the leading number counts and what follows it is not checked: "32px" reads as 32. The
    // default is for a missing or empty value, not for a malformed one.
    kx9::ReadLeadingInt(*v, pos, result);
    return result;
}

bool CXMLNode::SetAttributeInt(std::string_view attrName, int value) {
    return SetAttribute(attrName, IntText(value));
}

int CXMLNode::AttributeInt(std::string_view attrName, int value) {
    if (!write) return GetAttributeInt(attrName, value);
    CreateAttributeInt(attrName, value);
    return value;
}

// ---- bool

static AnsiString BoolText(bool value) {
    return value ? "true" : "false";
}

bool CXMLNode::CreateAttributeBool(std::string_view attrName, bool value) {
    return CreateAttribute(attrName, BoolText(value));
}

bool CXMLNode::GetAttributeBool(std::string_view attrName, bool def) const {
    const AnsiString* v = FindValue(attrName);
    // Only the exact text "true" is true; "True" or "1" reads as false, whatever the default.
    return v ? *v == "true" : def;
}

bool CXMLNode::SetAttributeBool(std::string_view attrName, bool value) {
    return SetAttribute(attrName, BoolText(value));
}

bool CXMLNode::AttributeBool(std::string_view attrName, bool value) {
    if (!write) return GetAttributeBool(attrName, value);
    CreateAttributeBool(attrName, value);
    return value;
}

// ---- double

static AnsiString DoubleText(double value) {
    return sprintf3(value, 12);
}

bool CXMLNode::CreateAttributeDouble(std::string_view attrName, double value) {
    return CreateAttribute(attrName, DoubleText(value));
}

double CXMLNode::GetAttributeDouble(std::string_view attrName, double def) const {
    const AnsiString* v = FindValue(attrName);
    if (!v) return def;
    // Older documents append a comment in brackets to some numbers.
    const AnsiString number = v->substr(0, v->find('('));
    // "2.5(mm)" is cut to "2.5". A value that begins with the bracket leaves nothing and reads as
    // 0, not as the default.
    return number.empty() ? 0.0 : ToDouble(number);
}

// Tells whether the stored text is a number to its end, a bracketed comment aside. For "1.5x" the
// number covers 3 of 4 characters, so the answer is false; an empty text passes, as the getter
// takes it for missing.
bool CXMLNode::IsWholeDouble(std::string_view text) {
    if (text.empty()) return true;
    const std::string_view number = text.substr(0, text.find('('));
    // Accepted before the check of the first character, which would refuse the letter of "inf".
    if (number == "inf" || number == "-inf") return true;
    if (number.empty()) return false;
    // No blanks in front: the writer puts none there.
    const char c = number.front();
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
    return kx9::DecimalPrefixLength(number) == number.size();
}

bool CXMLNode::SetAttributeDouble(std::string_view attrName, double value) {
    return SetAttribute(attrName, DoubleText(value));
}

double CXMLNode::AttributeDouble(std::string_view attrName, double value) {
    if (!write) return GetAttributeDouble(attrName, value);
    CreateAttributeDouble(attrName, value);
    return value;
}

// ---- colour and point

TColor CXMLNode::AttributeColor(std::string_view attrName, TColor c) {
    // The low byte comes first: 0xFF8040 is written as "64,128,255". Bits above the lowest 24 are
    // not stored.
    int rgb[3] = {c & 255, (c >> 8) & 255, (c >> 16) & 255};
    if (write) {
        CreateAttribute(attrName, kx9::FormatC("%i,%i,%i", rgb[0], rgb[1], rgb[2]));
        return c;
    }
    const AnsiString* v = FindValue(attrName);
    if (!v) return c;
    // The array still holds the parts of the default, so "10,20" read over 64,128,255 gives
    // 10,20,255.
    ReadIntList(*v, rgb, 3);
    // Each part is cut to a byte so that it cannot spill into its neighbour: 300 becomes 44.
    return TColor((rgb[0] & 255) | (rgb[1] & 255) << 8 | (rgb[2] & 255) << 16);
}

bool CXMLNode::CreateAttributePoint(std::string_view attrName, TPoint p) {
    return CreateAttribute(attrName, kx9::FormatC("%i,%i", int(p.x), int(p.y)));
}

void CXMLNode::GetAttributePoint(std::string_view attrName, TPoint& p) const {
    const AnsiString* v = FindValue(attrName);
    if (!v) return;
    // The caller's point is the default, part by part: a stored "5" replaces x and leaves y.
    int xy[2] = {p.x, p.y};
    ReadIntList(*v, xy, 2);
    p.x = xy[0];
    p.y = xy[1];
}

void CXMLNode::AttributePoint(std::string_view attrName, TPoint& p) {
    if (write)
        CreateAttributePoint(attrName, p);
    else
        GetAttributePoint(attrName, p);
}

// ---- formula values

namespace {
// The index of a name is the number kept in the formula's format, so the order must stay. "double"
// is never written; a missing or unknown name reads as fmtDouble.
constexpr const char* kFormatNames[] = {"double", "int", "bin", "oct", "hex"};
}

// A prefix "x" uses the attributes x_str, x, x_format and x_bit. An empty text, a format outside 1
// to 4 and a width of 32 bits are left out when writing, so the defaults of the reading half must
// match these conditions.
void CXMLNode::SerializeFormula(std::string_view prefix, CFormula* f) {
    if (!f) return;
    const AnsiString base(prefix);
    if (write) {
        if (!f->text.empty()) CreateAttributeSafe(base + "_str", f->text);
        CreateAttributeDouble(base, f->value);
        if (f->format >= 1 && f->format <= 4)
            CreateAttribute(base + "_format", kFormatNames[f->format]);
        if (f->bits != 32) CreateAttributeInt(base + "_bit", f->bits);
        return;
    }
    f->text = GetAttributeSafe(base + "_str", "");
    // Asked after the text has been replaced: the default is NaN when the formula is now empty,
    // otherwise the value it had before the call.
    const double def = f->IsEmpty() ? std::numeric_limits<double>::quiet_NaN() : f->value;
    f->value = GetAttributeDouble(base, def);
    // The value read above is kept even if it is malformed; the node only notes an error for
    // GetNodeError, and loading goes on.
    if (const AnsiString* stored = FindValue(base); stored && !IsWholeDouble(*stored))
        AddWrongValueError(base);
    const AnsiString format = GetAttribute(base + "_format", "double");
    f->format = CFormula::fmtDouble;
    for (int k = 1; k <= 4; ++k) {
        if (format == kFormatNames[k]) f->format = k;
    }
    f->bits = GetAttributeInt(base + "_bit", 32);
}

// ---- errors

AnsiString CXMLNode::GetNodeError() {
    AnsiString result;
    auto append = [&result](const AnsiString& part) {
        if (part.empty()) return;
        if (!result.empty()) result += '\n';
        result += part;
    };
    if (children_) {
        for (auto& child : *children_) {
            child->write = write;
            append(child->GetNodeError());
        }
    }
    append(error);
    return result;
}

void CXMLNode::AddError(const AnsiString& message) {
    if (message.empty()) return;
    if (!error.empty()) error += '\n';
    error += message;
}

void CXMLNode::AddWrongValueError(std::string_view attrName) {
    const AnsiString* stored = FindValue(attrName);
    // A missing or empty value is no error, since the getters answer it with the default.
    if (!stored) return;
    AddError("Wrong value of attribute " + AnsiString(attrName) + ": " + *stored);
}

// Clears the whole subtree, the same nodes that GetNodeError collects from.
void CXMLNode::ClearNodeError() {
    error.clear();
    if (!children_) return;
    for (auto& child : *children_) {
        child->write = write;
        child->ClearNodeError();
    }
}
