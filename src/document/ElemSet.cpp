#include "document/ElemSet.h"

#include "document/Cmp.h"

#include <algorithm>
#include <array>
#include <cstring>

constinit CElemSet ElemSet;

namespace {

struct SPaletteEntry {
    std::string_view code;
    std::int32_t type_id;
};

// Every placeable type, in the order of the palette.
constexpr SPaletteEntry kPalette[] = {
    {"R_R", 51},       {"R_Pot", 52},     {"R_VCR", 53},      {"R_CCR", 54},
    {"_R_R45", 55},    {"C_C", 7},        {"C_VCC", 8},       {"C_CCC", 9},
    {"_C_C45", 10},    {"L_L", 35},       {"L_VCL", 38},      {"L_CCL", 39},
    {"L_CL", 36},      {"L_CUSTOM", 37},  {"_L_L45", 40},     {"D_D", 11},
    {"D_Z", 12},       {"D_ZS", 13},      {"D_BR", 17},       {"D_RING", 18},
    {"D_LCT", 16},     {"D_VCT", 14},     {"D_CCT", 15},      {"_D_D45", 19},
    {"_D_Z45", 20},    {"_D_ZS45", 21},   {"V_V", 69},        {"V_CV", 70},
    {"V_VCVS", 71},    {"V_CCVS", 72},    {"V_VM", 73},       {"I_I", 31},
    {"I_CI", 32},      {"I_VCCS", 33},    {"I_CCCS", 34},     {"S_S", 56},
    {"S_S3", 57},      {"_S_S45", 64},    {"S_LCS", 62},      {"S_VCS", 58},
    {"S_CCS", 59},     {"S_LCS3", 63},    {"S_VCS3", 60},     {"S_CCS3", 61},
    {"A_A", 6},        {"O_O", 41},       {"O_O_COMP", 118},  {"O_OD", 42},
    {"O_OD_COMP", 119}, {"O_REF", 50},    {"O_FD", 49},       {"O_VC", 46},
    {"O_CV", 47},      {"O_CC", 48},      {"O_OS", 43},       {"O_VCG", 44},
    {"O_CCG", 45},     {"T_TNPN", 65},    {"T_TPNP", 66},     {"T_NFET", 67},
    {"T_PFET", 68},    {"X_Delay", 81},   {"F_1", 22},        {"F_1C", 23},
    {"F_2", 24},       {"F_2C", 25},      {"F_CUSTOM", 26},   {"F_INT", 27},
    {"F_INTR", 28},    {"F_S", 29},       {"F_Z", 30},        {"W_W", 74},
    {"W_T2", 75},      {"W_T3", 76},      {"W_CUSTOM", 77},   {"W_WM", 78},
    {"Y_1", 92},       {"Y_1_NOT", 111},  {"Y_2_AND", 93},    {"Y_2_NAND", 112},
    {"Y_2_OR", 94},    {"Y_2_NOR", 113},  {"Y_2_XOR", 95},    {"Y_2_XNOR", 114},
    {"Y_3_AND", 96},   {"Y_3_NAND", 115}, {"Y_3_OR", 97},     {"Y_3_NOR", 116},
    {"Y_3_XOR", 98},   {"Y_3_XNOR", 117}, {"Y_CUSTOM", 99},   {"Y_FUNCTION", 104},
    {"Y_FF", 100},     {"Y_RS", 101},     {"Y_JK", 102},      {"Y_ST", 103},
    {"Y_LG", 106},     {"Y_CLG", 107},    {"Y_VCLG", 108},    {"Y_CCLG", 109},
    {"Y_BUS", 105},    {"X_Line", 82},    {"X_SH", 79},       {"X_DC", 80},
    {"X_B2", 83},      {"X_B3", 84},      {"X_B4", 85},       {"X_B6", 86},
    {"X_B8", 87},      {"X_CUSTOM", 88},  {"X_KX9", 89},      {"X_C", 90},
    {"X_DLL", 91},     {"Z_Z", 110},
};

static_assert(std::size(kPalette) == 114);

// The palette position of each type id, for ordering the types present without comparing
// their codes with every palette entry again at each registration.
constexpr int kTypeIds = 120;
constexpr auto kPositionById = [] {
    std::array<std::int8_t, kTypeIds> positions{};
    positions.fill(-1);
    for (std::size_t i = 0; i < std::size(kPalette); ++i)
        positions[static_cast<std::size_t>(kPalette[i].type_id)] = static_cast<std::int8_t>(i);
    return positions;
}();

// Every type id has one palette entry.
static_assert([] {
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
    std::sort(order.begin(), order.end(),
              [](std::uint8_t a, std::uint8_t b) { return kPalette[a].code < kPalette[b].code; });
    return order;
}();

// No code is listed twice.
static_assert([] {
    for (std::size_t i = 1; i < kPositionsByCode.size(); ++i)
        if (kPalette[kPositionsByCode[i - 1]].code == kPalette[kPositionsByCode[i]].code)
            return false;
    return true;
}());

int PositionById(std::int32_t type_id) {
    return type_id >= 0 && type_id < kTypeIds ? kPositionById[static_cast<std::size_t>(type_id)]
                                              : -1;
}

// Palette aliases and the real types they become when placed.
struct SAlias {
    std::int32_t alias_id;
    std::int32_t real_id;
    bool invert_view;       // the inverted gate is the plain gate with its other view
    std::int32_t model;     // 0: the model stays
};

constexpr SAlias kAliases[] = {
    {111, 92, true, 0},  {112, 93, true, 0},  {113, 94, true, 0},
    {114, 95, true, 0},  {115, 96, true, 0},  {116, 97, true, 0},
    {117, 98, true, 0},  {118, 41, false, MODEL_COMPARATOR},
    {119, 42, false, MODEL_COMPARATOR},
};

} // namespace

int CElemSet::PalettePosition(std::string_view code) {
    const auto at = std::lower_bound(
        kPositionsByCode.begin(), kPositionsByCode.end(), code,
        [](std::uint8_t position, std::string_view c) { return kPalette[position].code < c; });
    return at != kPositionsByCode.end() && kPalette[*at].code == code ? *at : -1;
}

std::int32_t CElemSet::PaletteTypeId(std::string_view code) {
    const int position = PalettePosition(code);
    return position < 0 ? 0 : kPalette[position].type_id;
}

int CElemSet::PaletteSize() { return static_cast<int>(std::size(kPalette)); }

// The types present are in palette order and each one's id is its palette entry's.
std::vector<const SElemType*>::const_iterator CElemSet::UpperBound(int position) const {
    return std::upper_bound(m_types.begin(), m_types.end(), position,
                            [](int p, const SElemType* present) {
                                return p < PositionById(present->type_id);
                            });
}

bool CElemSet::AddType(const SElemType* row) {
    if (!row)
        return false;
    const int position = row->code ? PalettePosition(row->code) : -1;
    if (position < 0 || kPalette[position].type_id != row->type_id ||
        GetElemType(row->code)) {
        m_rejected.push_back(row);
        return false;
    }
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
    if (current.empty()) {
        if (m_types[0]->code[0] == letter)
            return m_types[0]->code;
    } else {
        for (std::size_t i = 0; i < count; ++i)
            if (current == m_types[i]->code) {
                start = i;
                break;
            }
    }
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

void CElemSet::ConvertSelectionToCmp(CCmp* cmp) const {
    if (!cmp)
        return;
    for (const SAlias& alias : kAliases) {
        if (cmp->type_id != alias.alias_id)
            continue;
        const SElemType* real = GetElemTypeById(alias.real_id);
        if (!real)
            return;
        cmp->type = real;
        cmp->type_id = real->type_id;
        if (alias.invert_view)
            cmp->view = 1 - cmp->view;
        if (alias.model)
            cmp->model = alias.model;
        return;
    }
}
