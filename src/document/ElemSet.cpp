/*
 * Keeps the registered element types sorted by palette position and finds them by code, id, index
 * or first letter. Tables built at compile time from the palette turn a type id or a code into a
 * position, and both registration and lookup by code search the sorted list through UpperBound.
 * The rows are held by pointer, so they must outlive the registry. New components are made through
 * a row's createcmp, and a palette alias is afterwards turned into its real type in place.
 */
#include "document/ElemSet.h"

#include "document/Cmp.h"
#include "document/Palette.h"

#include <algorithm>
#include <array>
#include <cstring>

// Constant initialisation puts the object ahead of the registration objects, whose constructors
// run in no fixed order across units.
constinit CElemSet ElemSet;

namespace {

// Every placeable type, in the order of the palette.
constexpr auto& kPalette = palette::kEntries;

// The tables below hold positions in 8 bits, signed in kPositionById, so a palette of more than
// 128 entries would need wider elements.
static_assert(std::size(kPalette) == 114);

// The palette position of each type id, for ordering the types present without comparing
// their codes with every palette entry again at each registration.
constexpr int kTypeIds = 120;
constexpr auto kPositionById = [] {
    std::array<std::int8_t, kTypeIds> positions{};
    // Marks ids without a palette entry; the zeros from the initialiser would claim position 0 for
    // them.
    positions.fill(-1);
    for (std::size_t i = 0; i < std::size(kPalette); ++i)
        positions[static_cast<std::size_t>(kPalette[i].type_id)] = static_cast<std::int8_t>(i);
    return positions;
}();

// Every type id has one palette entry.
static_assert([] {
    // If two entries shared an id, the later one would have overwritten the earlier one's
    // position, and the comparison would fail at the earlier entry.
    for (std::size_t i = 0; i < std::size(kPalette); ++i)
        if (kPositionById[static_cast<std::size_t>(kPalette[i].type_id)] != static_cast<int>(i))
            return false;
    return true;
}());

// The palette positions in the order of their codes, for finding a code by halving: every
// element unit's registration and every component read from a document looks one up.
constexpr auto kPositionsByCode = [] {
    std::array<std::uint8_t, std::size(kPalette)> order{};
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint8_t>(i);
    // PalettePosition searches with the same ordering of codes; the two must change together.
    std::sort(order.begin(), order.end(),
              [](std::uint8_t a, std::uint8_t b) { return kPalette[a].code < kPalette[b].code; });
    return order;
}();

// No code is listed twice.
static_assert([] {
    // Equal codes stand side by side after sorting, so comparing neighbours finds every duplicate.
    for (std::size_t i = 1; i < kPositionsByCode.size(); ++i)
        if (kPalette[kPositionsByCode[i - 1]].code == kPalette[kPositionsByCode[i]].code)
            return false;
    return true;
}());

int PositionById(std::int32_t type_id) {
    // The range is tested before the cast, since a negative id would become a huge index.
    return type_id >= 0 && type_id < kTypeIds ? kPositionById[static_cast<std::size_t>(type_id)]
                                              : -1;
}

// Palette aliases and the real types they become when placed.
struct SAlias {
    std::int32_t alias_id;
    std::int32_t real_id;
    bool invert_view = false; // the inverted gate is the plain gate with its other view
    std::int32_t model = 0;   // 0: the model stays
};

constexpr SAlias kAliases[] = {
    {.alias_id = palette::TypeId("Y_1_NOT"),
     .real_id = palette::TypeId("Y_1"),
     .invert_view = true},
    {.alias_id = palette::TypeId("Y_2_NAND"),
     .real_id = palette::TypeId("Y_2_AND"),
     .invert_view = true},
    {.alias_id = palette::TypeId("Y_2_NOR"),
     .real_id = palette::TypeId("Y_2_OR"),
     .invert_view = true},
    {.alias_id = palette::TypeId("Y_2_XNOR"),
     .real_id = palette::TypeId("Y_2_XOR"),
     .invert_view = true},
    {.alias_id = palette::TypeId("Y_3_NAND"),
     .real_id = palette::TypeId("Y_3_AND"),
     .invert_view = true},
    {.alias_id = palette::TypeId("Y_3_NOR"),
     .real_id = palette::TypeId("Y_3_OR"),
     .invert_view = true},
    {.alias_id = palette::TypeId("Y_3_XNOR"),
     .real_id = palette::TypeId("Y_3_XOR"),
     .invert_view = true},
    {.alias_id = palette::TypeId("O_O_COMP"),
     .real_id = palette::TypeId("O_O"),
     .model = MODEL_COMPARATOR},
    {.alias_id = palette::TypeId("O_OD_COMP"),
     .real_id = palette::TypeId("O_OD"),
     .model = MODEL_COMPARATOR},
};

} // namespace

int CElemSet::PalettePosition(std::string_view code) {
    const auto at = std::lower_bound(
        kPositionsByCode.begin(), kPositionsByCode.end(), code,
        [](std::uint8_t position, std::string_view c) { return kPalette[position].code < c; });
    // For an unknown code the search stops at the next greater code or at the end, hence the test
    // for equality.
    return at != kPositionsByCode.end() && kPalette[*at].code == code ? *at : -1;
}

std::int32_t CElemSet::PaletteTypeId(std::string_view code) {
    const int position = PalettePosition(code);
    return position < 0 ? 0 : kPalette[position].type_id;
}

int CElemSet::PaletteSize() { return static_cast<int>(std::size(kPalette)); }

// The types present are in palette order and each one's id is its palette entry's.
std::vector<const SElemType*>::const_iterator CElemSet::UpperBound(int position) const {
    // With positions 3, 7 and 9 present, both 7 and 8 lead to the row at 9. The list must stay
    // sorted for the halving to work.
    return std::upper_bound(m_types.begin(), m_types.end(), position,
                            [](int p, const SElemType* present) {
                                return p < PositionById(present->type_id);
                            });
}

bool CElemSet::AddType(const SElemType* row) {
    // A null row is refused without being recorded, so Rejected() holds no null pointers.
    if (!row)
        return false;
    // A null code becomes position -1, which ends the condition below before GetElemType would
    // build a string view from it.
    const int position = row->code ? PalettePosition(row->code) : -1;
    if (position < 0 || kPalette[position].type_id != row->type_id ||
        GetElemType(row->code)) {
        m_rejected.push_back(row);
        return false;
    }
    // Room for the whole palette is taken once. Duplicates are refused, so later insertions never
    // outgrow it.
    if (m_types.empty())
        m_types.reserve(std::size(kPalette));
    m_types.insert(UpperBound(position), row);
    return true;
}

const SElemType* CElemSet::GetElemType(std::string_view code) const {
    // A code's row is present when the type before the upper bound of its position has it.
    const int position = PalettePosition(code);
    if (position < 0)
        return nullptr;
    // With positions 3, 7 and 9 present, looking for 7 gives the row before 9, which matches;
    // looking for 8 gives the same row, which does not, so the result is null. The test against
    // begin() guards the step back.
    const auto at = UpperBound(position);
    return at != m_types.begin() && PositionById((*(at - 1))->type_id) == position ? *(at - 1)
                                                                                   : nullptr;
}

const SElemType* CElemSet::GetElemType(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= m_types.size())
        return nullptr;
    return m_types[static_cast<std::size_t>(i)];
}

const SElemType* CElemSet::GetElemTypeById(std::int32_t type_id) const {
    for (const SElemType* row : m_types)
        if (row->type_id == type_id)
            return row;
    return nullptr;
}

AnsiString CElemSet::FindNextType(char letter, std::string_view current) const {
    const std::size_t count = m_types.size();
    if (count == 0 || letter == '_')
        return {};
    std::size_t start = 0;
    // The loop below starts one past start, so without a current type the first row must be tried
    // here or it would come last.
    if (current.empty()) {
        if (m_types[0]->code[0] == letter)
            return m_types[0]->code;
    } else {
        // A current code that is not present leaves start at 0.
        for (std::size_t i = 0; i < count; ++i)
            if (current == m_types[i]->code) {
                start = i;
                break;
            }
    }
    // With 5 types and start 3 the order is 4, 0, 1, 2, 3. The last step returns to the current
    // type, so its own code comes back when no other type has the letter.
    for (std::size_t step = 1; step <= count; ++step) {
        const SElemType* row = m_types[(start + step) % count];
        if (row->code[0] == letter)
            return row->code;
    }
    return {};
}

std::unique_ptr<CCmp> CElemSet::NewCmp(std::string_view code, CCmps* list) const {
    const SElemType* row = GetElemType(code);
    if (!row || !row->createcmp)
        return nullptr;
    std::unique_ptr<CCmp> cmp = row->createcmp(row);
    if (cmp)
        cmp->owner = list;
    return cmp;
}

bool CElemSet::SetLabelType(const SElemType* row) {
    if (!row || m_label) return false;
    m_label = row;
    return true;
}

std::unique_ptr<CCmp> CElemSet::NewLabel() const {
    if (!m_label || !m_label->createcmp) return nullptr;
    // Unlike NewCmp, this sets no owner itself.
    return m_label->createcmp(m_label);
}

void CElemSet::ConvertSelectionToCmp(CCmp* cmp) const {
    if (!cmp)
        return;
    for (const SAlias& alias : kAliases) {
        if (cmp->type_id != alias.alias_id)
            continue;
        // When the real type is not registered, the component keeps its alias type unchanged.
        const SElemType* real = GetElemTypeById(alias.real_id);
        if (!real)
            return;
        cmp->type = real;
        cmp->type_id = real->type_id;
        // Swaps views 0 and 1: a Y_2_NAND in view 0 becomes a Y_2_AND in view 1.
        if (alias.invert_view)
            cmp->view = 1 - cmp->view;
        if (alias.model)
            cmp->model = alias.model;
        return;
    }
}
