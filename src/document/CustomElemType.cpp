/*
 * Turns the stored size, pin masks and dot masks of a custom symbol into the pins, body and views
 * that its type record points at, and moves the stored fields to and from XML. Serializing touches
 * the fields alone, so a layout has to be made with UpdateCustomElemType after reading. Pictures
 * are set after the layout, which empties them and makes the per-view slots they go into. The
 * record holds raw pointers into vectors owned here, so pointers and vectors are reset together.
 */
#include "document/CustomElemType.h"

#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {

// Attribute names of the left and right masks, "l", "l1" ... "l7", and of their dots, "ldot",
// "ldot1" ... "ldot7".
std::string MaskName(char side, int c, const char* suffix = "") {
    std::string attr(1, side);
    attr += suffix;
    // Mask 0 has no digit: side 'r' with "dot" gives "rdot" for c = 0 and "rdot3" for c = 3.
    if (c > 0)
        attr += char('0' + c);
    return attr;
}

// A zero mask is written by leaving the attribute out, and an absent attribute reads as 0 instead
// of keeping the mask passed in. The signed casts keep the bits: a pin in bit 31 alone is stored
// as -2147483648 and comes back as 0x80000000.
std::uint32_t SerializeMask(CXMLNode* node, const std::string& attr, std::uint32_t mask) {
    if (node->write) {
        if (mask != 0)
            node->CreateAttributeInt(attr, static_cast<std::int32_t>(mask));
        return mask;
    }
    return static_cast<std::uint32_t>(node->GetAttributeInt(attr, 0));
}

// "ldot" and "rdot" stand always, as older versions wrote and read them for the first 32
// rows; the dots of the further masks only when set, and none when absent.
void SerializeDots(CXMLNode* node, char side, std::uint32_t (&dots)[8]) {
    dots[0] = static_cast<std::uint32_t>(
        node->AttributeInt(MaskName(side, 0, "dot"), static_cast<std::int32_t>(dots[0])));
    for (int c = 1; c < 8; ++c)
        dots[c] = SerializeMask(node, MaskName(side, c, "dot"), dots[c]);
}

bool SameCode(const char* code, const char* other) {
    return code && std::strcmp(code, other) == 0;
}

bool HasDots(const char* code) { return SameCode(code, "L_CUSTOM") || SameCode(code, "W_CUSTOM"); }

bool HasNameLists(const char* code) {
    for (const char* listed : {"X_C", "X_DLL", "X_KX9", "Y_FUNCTION", "F_CUSTOM"})
        if (SameCode(code, listed))
            return true;
    return false;
}

// Ties a list element and its item element to the field holding the names; the member pointer lets
// one loop serve all three lists.
struct SNameList {
    const char* list;
    const char* item;
    AnsiString CCustomElemType::*names;
};

constexpr SNameList kNameLists[] = {
    {"Ins", "In", &CCustomElemType::in_names},
    {"Outs", "Out", &CCustomElemType::out_names},
    {"Vars", "Var", &CCustomElemType::var_names},
};

} // namespace

CCustomElemType::CCustomElemType(const char* code) {
    record.code = code;
    // The record points into this very object, so a copied record would still refer to the body of
    // its source; hence the deleted copy operations.
    record.body = &body;
}

// Leaves record.pins alone: the callers set it, to 0 when clearing or to the new count after a
// layout.
void CCustomElemType::FreeLayout() {
    pins = {};
    m_picture = {};
    m_views = {};
    m_view_pictures = {};
    m_view_pictures_on = {};
    record.picture = nullptr;
    record.views = nullptr;
}

void CCustomElemType::ClearCustomElemType() {
    FreeLayout();
    record.pins = 0;
}

// Pins sit one unit outside the body. With w = 4 and h = 3 the body is {1, 0, 4, 2}, left pins
// have x = 0, right pins x = 5, top pins y = -1 and bottom pins y = 3.
void CCustomElemType::UpdateCustomElemType(std::int32_t views) {
    FreeLayout();
    body = TRect{1, 0, w, h - 1};

    int count = std::popcount(bottom) + std::popcount(top);
    for (int c = 0; c < 8; ++c)
        count += std::popcount(left[c]) + std::popcount(right[c]);
    // One entry for each pair of pins, rounded up: 5 pins give 3 entries.
    dots.assign(static_cast<std::size_t>(count + 1) / 2, false);

    pins.reserve(static_cast<std::size_t>(count));
    auto add_pin = [&](TPoint at, std::int32_t direction, bool first, bool dot) {
        // Before the pin is added, pins.size() is its number, so pin 3 marks winding 1. Either pin
        // of a pair is enough to mark it.
        if (dot) dots[pins.size() / 2] = true;
        pins.emplace_back(at, direction, first);
    };
    // Pin numbers follow from the order of these loops: left, right, top, bottom, each by rising
    // row or column. Reordering them would renumber the pins and pair the dots differently. Bit 5
    // of left[1] is row 37.
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 32; ++i)
            if (left[c] >> i & 1u) add_pin({0, 32 * c + i}, 0, false, left_dots[c] >> i & 1u);
    bool first_right = true;
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 32; ++i)
            if (right[c] >> i & 1u) {
                add_pin({w + 1, 32 * c + i}, 2, first_right, right_dots[c] >> i & 1u);
                first_right = false;
            }
    for (int i = 0; i < 32; ++i)
        if (top >> i & 1u)
            add_pin({i + 1, -1}, 1, false, false);
    for (int i = 0; i < 32; ++i)
        if (bottom >> i & 1u)
            add_pin({i + 1, h}, 3, false, false);
    record.pins = count;

    if (views > 0) {
        // Every view shares the one pin array, so its address is taken only now that the last pin
        // is in. The extra entry keeps its default values and closes the list.
        m_views.assign(static_cast<std::size_t>(views) + 1, SElemView{});
        for (std::int32_t v = 0; v < views; ++v)
            m_views[v].pins = pins.data();
        m_view_pictures.resize(static_cast<std::size_t>(views));
        m_view_pictures_on.resize(static_cast<std::size_t>(views));
        record.views = m_views.data();
    }
}

bool CCustomElemType::WindingDot(std::int32_t winding) const {
    return winding >= 0 && static_cast<std::size_t>(winding) < dots.size() && dots[winding];
}

void CCustomElemType::SetPicture(std::vector<SPicture> picture) {
    m_picture = std::move(picture);
    record.picture = m_picture.empty() ? nullptr : m_picture.data();
}

void CCustomElemType::SetViewPictures(std::int32_t view, std::vector<SPicture> picture,
                                      std::vector<SPicture> picture_on) {
    // Checked against the picture slots, which number one less than m_views, so the closing entry
    // can't be given a picture.
    if (view < 0 || static_cast<std::size_t>(view) >= m_view_pictures.size())
        return;
    m_view_pictures[view] = std::move(picture);
    m_view_pictures_on[view] = std::move(picture_on);
    m_views[view].picture = m_view_pictures[view].empty() ? nullptr : m_view_pictures[view].data();
    m_views[view].picture_on =
        m_view_pictures_on[view].empty() ? nullptr : m_view_pictures_on[view].data();
}

bool CCustomElemType::SerializeCustomElemType(CXMLNode* node) {
    if (!node)
        return false;
    w = node->AttributeInt("w", w);
    h = node->AttributeInt("h", h);
    // Only reading clamps: a stored width of 0 becomes 1 and one of 1000 becomes 256.
    if (!node->write) {
        // A body is 1 or more grid units each way and needs no more than the 256 pin rows of
        // the side masks: a stored size outside that would take the pin and picture sums out
        // of their range.
        w = std::clamp(w, 1, kMaxSymbolSize);
        h = std::clamp(h, 1, kMaxSymbolSize);
    }
    for (int c = 0; c < 8; ++c)
        left[c] = SerializeMask(node, MaskName('l', c), left[c]);
    for (int c = 0; c < 8; ++c)
        right[c] = SerializeMask(node, MaskName('r', c), right[c]);
    bottom = static_cast<std::uint32_t>(
        node->AttributeInt("b", static_cast<std::int32_t>(bottom)));
    top = static_cast<std::uint32_t>(node->AttributeInt("t", static_cast<std::int32_t>(top)));
    if (HasDots(record.code)) {
        SerializeDots(node, 'l', left_dots);
        SerializeDots(node, 'r', right_dots);
    }
    if (HasNameLists(record.code)) {
        if (node->write) {
            for (const SNameList& list : kNameLists) {
                CXMLNode* child = node->CreateNode(list.list);
                if (!child)
                    continue;
                TStringList items;
                SetStringListCommaText(&items, this->*list.names);
                for (const AnsiString& item : items)
                    if (CXMLNode* entry = child->CreateNode(list.item))
                        entry->CreateAttributeSafe("name", item);
            }
        } else {
            // Emptied first, so that a list the file lacks ends up empty and doesn't keep the
            // names held before.
            for (const SNameList& list : kNameLists)
                this->*list.names = AnsiString();
            if (node->GetNode(0)) {
                for (const SNameList& list : kNameLists) {
                    CXMLNode* child = node->GetNode(list.list, 0);
                    if (!child)
                        continue;
                    TStringList items;
                    // An entry without a name is added as an empty text, so the names after it
                    // keep their positions.
                    for (int i = 0; CXMLNode* entry = child->GetNode(i); ++i)
                        items.Add(entry->GetAttributeSafe("name", ""));
                    this->*list.names = GetStringListCommaText(&items);
                }
            }
        }
    }
    default_names = node->AttributeBool("d", default_names);
    return true;
}
