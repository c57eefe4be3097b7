/*
 * Registers seven block symbols whose one model is a subcircuit, and draws the two whose shape is
 * not fixed. The five fixed shells take their pins, picture and view from static tables, so both
 * custom hooks leave them alone. For the other two, CreateCustom fills the `custom` description
 * with a starting shape and UpdateCustom turns that description into a picture, so UpdateCustom
 * has to follow any change to the description. For the document block it also copies the symbol's
 * pin names into the subcircuit's labels. No calculation takes place here.
 */
#include "blocks/ElemX.h"

#include "document/CustomElemType.h"
#include "platform/StringList.h"
#include "values/TextFile.h"

namespace {

// The ids are computed from the code texts at compile time, so each text must match the `.code` of
// its row in m_elemtype.
enum : std::int32_t {
    kTypeB2 = palette::TypeId("X_B2"),
    kTypeB3 = palette::TypeId("X_B3"),
    kTypeB4 = palette::TypeId("X_B4"),
    kTypeB6 = palette::TypeId("X_B6"),
    kTypeB8 = palette::TypeId("X_B8"),
    kTypeCustom = palette::TypeId("X_CUSTOM"),
    kTypeKX9 = palette::TypeId("X_KX9"),
};

// Picture opcodes. M and L take one point, R takes two opposite corners, and T takes a position,
// two more numbers and then characters up to a 0. A further 0 ends the whole picture.
constexpr SPicture M = 'm', L = 'l', R = 'r', T = 't';

} // namespace

// Pin positions are in grid cells and pictures in units of 1/32 cell, so the pin at {2, 0} meets
// the stub that ends at 64, 0. The number after the position is the side the wire leaves by: 0
// left, 1 up, 2 right, 3 down.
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
// The left and right stubs of one pin row. They run from the pins at x = 0 and x = 64 to the box
// edges at 16 and 48.
#define KX9_STUBS(y) M, 0, y, L, 16, y, M, 64, y, L, 48, y
const SPicture CElemX::pict_2[] = {KX9_SHADOWED(16), KX9_STUBS(0), 0};
const SPicture CElemX::pict_3[] = {KX9_SHADOWED(16), KX9_STUBS(0), M, 32, 16, L, 32, 32, 0};
const SPicture CElemX::pict_4[] = {KX9_SHADOWED(44), KX9_STUBS(0), KX9_STUBS(32), 0};
// With several rows the box ends 12 units below the last one: three rows put the last at 64, hence
// 76.
const SPicture CElemX::pict_6[] = {KX9_SHADOWED(76), KX9_STUBS(0), KX9_STUBS(32), KX9_STUBS(64), 0};
const SPicture CElemX::pict_8[] = {KX9_SHADOWED(108), KX9_STUBS(0),  KX9_STUBS(32),
                                   KX9_STUBS(64),     KX9_STUBS(96), 0};
#undef KX9_SHADOWED
#undef KX9_STUBS
// This is the outline that UpdateCustom computes for w = 1 and h = 1, without pin stubs. Keep the
// two in step.
const SPicture CElemX::pict_custom[] = {M, 14, -18, L, 18, -14, R, 18, -14, 48, 16, M,   18, 16,
                                        L, 14, 12,  L, 14, -18, L, 44, -18, L,  48, -14, 0};
// The box matches the 2 by 3 symbol from CreateCustom: its right edge is 32 * 2 + 16 = 80, and the
// pins sit at x = 0 and x = 96 in rows 0, 32 and 64.
const SPicture CElemX::pict_kx9[] = {R,  16, -16, 80, 80, M,  0,  0,   L,   16,  0,  M,  0,
                                     32, L,  16,  32, M,  0,  64, L,   16,  64,  M,  96, 0,
                                     L,  80, 0,   M,  96, 32, L,  80,  32,  M,   96, 64, L,
                                     80, 64, T,   48, 34, 24, 0,  'k', 'x', '9', 0,  0};

const SElemView CElemX::view_2[] = {{pin_2, nullptr, nullptr}, {}};
const SElemView CElemX::view_3[] = {{pin_3, nullptr, nullptr}, {}};
const SElemView CElemX::view_4[] = {{pin_4, nullptr, nullptr}, {}};
const SElemView CElemX::view_6[] = {{pin_6, nullptr, nullptr}, {}};
const SElemView CElemX::view_8[] = {{pin_8, nullptr, nullptr}, {}};

const SElemModel CElemX::m_models[] = {
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0},
    {},
};

// The last two rows name neither pins nor views, because those come from each component's own
// `custom` description. The array size is repeated in the header and must change with the number
// of rows.
const SElemType CElemX::m_elemtype[7] = {
    {.code = "X_B2",
     .type_id = kTypeB2,
     .createcmp = CreateCmp<CElemX>,
     .pins = 2,
     .body = &body_2,
     .picture = pict_2,
     .views = view_2,
     .models = m_models,
     .display_name = "Block-2",
     .label_points = {{{.name = {32, -32}, .value = {32, 32}},
                       {.name = {24, -40}, .value = {40, -40}},
                       {.name = {32, 32}, .value = {32, -32}},
                       {.name = {40, 40}, .value = {24, 40}}}},
     .help_id = 10780},
    {.code = "X_B3",
     .type_id = kTypeB3,
     .createcmp = CreateCmp<CElemX>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_3,
     .views = view_3,
     .models = m_models,
     .orientation_rule = 1,
     .display_name = "Block-3",
     .label_points = {{{.name = {32, -32}, .value = {64, 32}},
                       {.name = {24, -40}, .value = {40, -40}},
                       {.name = {0, 32}, .value = {32, -32}},
                       {.name = {40, -40}, .value = {24, -40}}}},
     .help_id = 10780},
    {.code = "X_B4",
     .type_id = kTypeB4,
     .createcmp = CreateCmp<CElemX>,
     .pins = 4,
     .body = &body_4,
     .picture = pict_4,
     .views = view_4,
     .models = m_models,
     .orientation_rule = -1,
     .display_name = "Block-4",
     .label_points = {{{.name = {32, -32}, .value = {32, 64}},
                       {.name = {24, -40}, .value = {40, -40}},
                       {.name = {32, 64}, .value = {32, -32}},
                       {.name = {40, 72}, .value = {24, 72}}}},
     .help_id = 10780},
    {.code = "X_B6",
     .type_id = kTypeB6,
     .createcmp = CreateCmp<CElemX>,
     .pins = 6,
     .body = &body_6,
     .picture = pict_6,
     .views = view_6,
     .models = m_models,
     .orientation_rule = -1,
     .display_name = "Block-6",
     .label_points = {{{.name = {32, -32}, .value = {32, 96}},
                       {.name = {24, -40}, .value = {40, -40}},
                       {.name = {32, 96}, .value = {32, -32}},
                       {.name = {40, 108}, .value = {24, 108}}}},
     .help_id = 10780},
    {.code = "X_B8",
     .type_id = kTypeB8,
     .createcmp = CreateCmp<CElemX>,
     .pins = 8,
     .body = &body_8,
     .picture = pict_8,
     .views = view_8,
     .models = m_models,
     .orientation_rule = -1,
     .display_name = "Block-8",
     .label_points = {{{.name = {32, -32}, .value = {32, 128}},
                       {.name = {24, -40}, .value = {40, -40}},
                       {.name = {32, 128}, .value = {32, -32}},
                       {.name = {40, 140}, .value = {24, 140}}}},
     .help_id = 10780},
    {.code = "X_CUSTOM",
     .type_id = kTypeCustom,
     .createcmp = CreateCmp<CElemX>,
     .body = &body_custom,
     .picture = pict_custom,
     .models = m_models,
     .display_name = "Custom block",
     .label_points = {{{.name = {0, -42}, .value = {0, -28}},
                       {.name = {-8, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -42}},
                       {.name = {6, -30}, .value = {-8, -40}}}},
     .help_id = 10790},
    {.code = "X_KX9",
     .type_id = kTypeKX9,
     .createcmp = CreateCmp<CElemX>,
     .body = &body_kx9,
     .picture = pict_kx9,
     .models = m_models,
     .display_name = "KX9 circuit",
     .label_points = {{{.name = {0, -28}, .value = {0, -28}},
                       {.name = {6, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -28}},
                       {.name = {6, -30}, .value = {6, -30}}}},
     .help_id = 10800},
};

// The constructor of this static object registers the table during program start-up, before main
// runs.
static const ElemTypeRegistration registration(CElemX::m_elemtype);

// The flag tells the subcircuit to take pin names from the symbol, which holds for the document
// block alone; the other blocks name their pins by parameters.
CElemX::CElemX(const SElemType* elem_type) : CCmp(elem_type) {
    subcir.m_symbol_pins = type_id == kTypeKX9;
}

// Both custom types get the general starting symbol; the document block then overwrites it with
// three inputs on the left and three outputs on the right.
void CElemX::CreateCustom() {
    if (type_id != kTypeCustom && type_id != kTypeKX9) return;
    CreateCustomCmp();
    if (type_id != kTypeKX9) return;
    CCustomElemType& c = *custom;
    c.w = 2;
    c.h = 3;
    // One bit per row, lowest bit first: 0b111 puts pins in rows 0, 1 and 2.
    c.left[0] = 0b111;
    c.right[0] = 0b111;
    c.top = 0;
    c.bottom = 0;
    c.in_names = "x1,x2,x3";
    c.out_names = "y1,y2,y3";
    c.default_names = false;
}

// Redraws the symbol from `custom`. UpdateCustomCmp runs first in both branches, before the pins
// or labels are used.
void CElemX::UpdateCustom() {
    if (!custom) return;
    CCustomElemType& c = *custom;
    if (type_id == kTypeCustom) {
        UpdateCustomCmp(1);
        // For w = 2 and h = 3 the right edge is 80 and the bottom edge is 80; for w = 1 and h = 1
        // they are 48 and 16.
        const SPicture right = 32 * c.w + 16;
        const SPicture bottom = 32 * c.h - 16;
        std::vector<SPicture> picture = {
            M,      14, -18, L,          18, -14, R,   18, -14,       right, bottom, M,     18,
            bottom, L,  14,  bottom - 4, L,  14,  -18, L,  right - 4, -18,   L,      right, -14};
        // The stubs must be added before the closing 0, since whatever follows that 0 is not
        // drawn.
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
    // The shorter of the two lists sets the limit, and an empty name leaves the label as it was.
    // The default names fill labels 0 to 5 as x1, x2, x3, y1, y2, y3.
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
