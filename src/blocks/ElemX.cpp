#include "blocks/ElemX.h"

#include "document/CustomElemType.h"
#include "platform/StringList.h"
#include "values/TextFile.h"

namespace {

enum : std::int32_t { kTypeCustom = 88, kTypeKX9 = 89 };

constexpr SPicture M = 'm', L = 'l', R = 'r', T = 't';

} // namespace

const CPin CElemX::pin_2[2] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}};
const CPin CElemX::pin_3[3] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}, {{1, 1}, 3, false}};
const CPin CElemX::pin_4[4] = {
    {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 0}, 2, true}, {{2, 1}, 2, false}};
const CPin CElemX::pin_6[6] = {{{0, 0}, 0, false}, {{0, 1}, 0, false}, {{0, 2}, 0, false},
                               {{2, 0}, 2, true},  {{2, 1}, 2, false}, {{2, 2}, 2, false}};
const CPin CElemX::pin_8[8] = {{{0, 0}, 0, false}, {{0, 1}, 0, false}, {{0, 2}, 0, false},
                               {{0, 3}, 0, false}, {{2, 0}, 2, true},  {{2, 1}, 2, false},
                               {{2, 2}, 2, false}, {{2, 3}, 2, false}};

// The rectangle from (20, -12) to (48, b) with its shadow along the top and left sides.
#define KX9_SHADOWED(b)                                                                            \
    M, 16, -16, L, 20, -12, R, 20, -12, 48, b, M, 20, b, L, 16, b - 4, L, 16, -16, L, 44, -16, L,  \
        48, -12
#define KX9_STUBS(y) M, 0, y, L, 16, y, M, 64, y, L, 48, y
const SPicture CElemX::pict_2[] = {KX9_SHADOWED(16), KX9_STUBS(0), 0};
const SPicture CElemX::pict_3[] = {KX9_SHADOWED(16), KX9_STUBS(0), M, 32, 16, L, 32, 32, 0};
const SPicture CElemX::pict_4[] = {KX9_SHADOWED(44), KX9_STUBS(0), KX9_STUBS(32), 0};
const SPicture CElemX::pict_6[] = {KX9_SHADOWED(76), KX9_STUBS(0), KX9_STUBS(32), KX9_STUBS(64), 0};
const SPicture CElemX::pict_8[] = {KX9_SHADOWED(108), KX9_STUBS(0),  KX9_STUBS(32),
                                   KX9_STUBS(64),     KX9_STUBS(96), 0};
#undef KX9_SHADOWED
#undef KX9_STUBS
const SPicture CElemX::pict_custom[] = {M, 14, -18, L, 18, -14, R, 18, -14, 48, 16, M,   18, 16,
                                        L, 14, 12,  L, 14, -18, L, 44, -18, L,  48, -14, 0};
const SPicture CElemX::pict_kx9[] = {R,  16, -16, 80, 80, M,  0,  0,   L,   16,  0,  M,  0,
                                     32, L,  16,  32, M,  0,  64, L,   16,  64,  M,  96, 0,
                                     L,  80, 0,   M,  96, 32, L,  80,  32,  M,   96, 64, L,
                                     80, 64, T,   48, 34, 24, 0,  'k', 'x', '9', 0,  0};

const SElemView CElemX::view_2[] = {{pin_2, nullptr, nullptr}, {}};
const SElemView CElemX::view_3[] = {{pin_3, nullptr, nullptr}, {}};
const SElemView CElemX::view_4[] = {{pin_4, nullptr, nullptr}, {}};
const SElemView CElemX::view_6[] = {{pin_6, nullptr, nullptr}, {}};
const SElemView CElemX::view_8[] = {{pin_8, nullptr, nullptr}, {}};

const SElemModel CElemX::m_models[] = {{"SubCir", MODEL_SUBCIR, nullptr, 0, 0, 0, nullptr}, {}};

#define KX9_ROW(code, id, pins, body, pict, views, mode, name, help, ...)                          \
    {                                                                                              \
        code, id, CreateCmp<CElemX>, pins, &body, pict, views, m_models, mode, name, __VA_ARGS__,  \
            help                                                                                   \
    }
const SElemType CElemX::m_elemtype[7] = {
    KX9_ROW("X_B2", 83, 2, body_2, pict_2, view_2, 0, "Block-2", 10780,
            {{32, -32}, {32, 32}, {24, -40}, {40, -40}, {32, 32}, {32, -32}, {40, 40}, {24, 40}}),
    KX9_ROW("X_B3", 84, 3, body_3, pict_3, view_3, 1, "Block-3", 10780,
            {{32, -32}, {64, 32}, {24, -40}, {40, -40}, {0, 32}, {32, -32}, {40, -40}, {24, -40}}),
    KX9_ROW("X_B4", 85, 4, body_4, pict_4, view_4, -1, "Block-4", 10780,
            {{32, -32}, {32, 64}, {24, -40}, {40, -40}, {32, 64}, {32, -32}, {40, 72}, {24, 72}}),
    KX9_ROW("X_B6", 86, 6, body_6, pict_6, view_6, -1, "Block-6", 10780,
            {{32, -32}, {32, 96}, {24, -40}, {40, -40}, {32, 96}, {32, -32}, {40, 108}, {24, 108}}),
    KX9_ROW(
        "X_B8", 87, 8, body_8, pict_8, view_8, -1, "Block-8", 10780,
        {{32, -32}, {32, 128}, {24, -40}, {40, -40}, {32, 128}, {32, -32}, {40, 140}, {24, 140}}),
    KX9_ROW("X_CUSTOM", kTypeCustom, 0, body_custom, pict_custom, nullptr, 0, "Custom block", 10790,
            {{0, -42}, {0, -28}, {-8, -30}, {6, -30}, {0, -28}, {0, -42}, {6, -30}, {-8, -40}}),
    KX9_ROW("X_KX9", kTypeKX9, 0, body_kx9, pict_kx9, nullptr, 0, "KX9 circuit", 10800,
            {{0, -28}, {0, -28}, {6, -30}, {6, -30}, {0, -28}, {0, -28}, {6, -30}, {6, -30}}),
};
#undef KX9_ROW

static const ElemTypeRegistration registration(CElemX::m_elemtype);

CElemX::CElemX(const SElemType* elem_type) : CCmp(elem_type) {
    subcir.m_symbol_pins = type_id == kTypeKX9;
}

void CElemX::CreateCustom() {
    if (type_id != kTypeCustom && type_id != kTypeKX9) return;
    CreateCustomCmp();
    if (type_id != kTypeKX9) return;
    CCustomElemType& c = *custom;
    c.w = 2;
    c.h = 3;
    c.left[0] = 0b111;
    c.right[0] = 0b111;
    c.top = 0;
    c.bottom = 0;
    c.in_names = "x1,x2,x3";
    c.out_names = "y1,y2,y3";
    c.default_names = false;
}

void CElemX::UpdateCustom() {
    if (!custom) return;
    CCustomElemType& c = *custom;
    if (type_id == kTypeCustom) {
        UpdateCustomCmp(1);
        const SPicture right = 32 * c.w + 16;
        const SPicture bottom = 32 * c.h - 16;
        std::vector<SPicture> picture = {
            M,      14, -18, L,          18, -14, R,   18, -14,       right, bottom, M,     18,
            bottom, L,  14,  bottom - 4, L,  14,  -18, L,  right - 4, -18,   L,      right, -14};
        for (const CPin& pin : c.pins)
            elem::AddPinStub(picture, pin);
        picture.push_back(0);
        c.SetPicture(std::move(picture));
        return;
    }
    if (type_id != kTypeKX9) return;
    UpdateCustomCmp(1);
    // The symbol's names are the inner labels: the inputs first, then the outputs.
    TStringList names;
    SetStringListCommaText(&names, c.in_names);
    TStringList outputs;
    SetStringListCommaText(&outputs, c.out_names);
    for (int i = 0; i < outputs.Count(); ++i)
        names.Add(outputs[i]);
    std::vector<AnsiString>& labels = subcir.m_labels;
    for (int i = 0; i < names.Count() && static_cast<std::size_t>(i) < labels.size(); ++i)
        if (!names[i].empty()) labels[static_cast<std::size_t>(i)] = names[i];
    elem::DrawBlockFrame(c, false);
}

bool CElemX::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    return elem::SerializeCommon(*this, node, params_only);
}

CParam* CElemX::GetParams() {
    return nullptr;
}
