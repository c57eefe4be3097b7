/*
 * Describes four kinds of winding symbols to the editor and turns them into linear equations for
 * the solver. Static tables give the drawing, parameters and models, and a static object registers
 * them. For the custom symbol, UpdateCustom settles the winding count, which later sizes the
 * parameter table, the saved attributes, the extra unknowns and the stamp, so it has to run before
 * them. CheckParams evaluates the turns, CreateExtraNodes reserves the unknowns, and CalcFunc
 * leads to Stamp, which applies StampWinding once per coil. The layout of unknowns assumed in
 * Stamp must agree with the counts reserved in the model tables and in CreateExtraNodes.
 */
#include "models/ElemW.h"

#include "values/XMLNode.h"

#include <string>

namespace {

// TypeId has to be usable in constant expressions, since these values serve as case labels below.
// The strings repeat the codes in m_elemtype and must change together with them.
enum : std::int32_t {
    kTypeW = palette::TypeId("W_W"),
    kTypeT2 = palette::TypeId("W_T2"),
    kTypeT3 = palette::TypeId("W_T3"),
    kTypeCustom = palette::TypeId("W_CUSTOM")
};

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;

constexpr SPicture M = 'm', L = 'l', E = 'e';

} // namespace

// The winding's pins 0 and 1 with the core pin 2 above; the transformers' primary is pins 0 and
// 1 on the left, the secondary pins 2 and 3 on the right, the centre tap pin 4.
const CPin CElemW::pin[3] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}, {{1, -1}, 1, false}};
const CPin CElemW::pin_T21[4] = {
    {{0, 2}, 0, false}, {{0, 0}, 0, false}, {{2, 2}, 2, false}, {{2, 0}, 2, true}};
// Pins 2 and 3 trade places against pin_T21. The stamp goes by pin index, so choosing this view
// changes which corner each secondary end is drawn at and leaves the equations alone.
const CPin CElemW::pin_T22[4] = {
    {{0, 2}, 0, false}, {{0, 0}, 0, false}, {{2, 0}, 2, true}, {{2, 2}, 2, false}};
const CPin CElemW::pin_T31[5] = {{{0, 2}, 0, false},
                                 {{0, 0}, 0, false},
                                 {{2, 2}, 2, false},
                                 {{2, 0}, 2, true},
                                 {{2, 1}, 2, false}};
// Only the outer secondary ends swap here; the centre tap stays at the middle position in both
// views.
const CPin CElemW::pin_T32[5] = {{{0, 2}, 0, false},
                                 {{0, 0}, 0, false},
                                 {{2, 0}, 2, true},
                                 {{2, 2}, 2, false},
                                 {{2, 1}, 2, false}};

// A coil between the leads with a lead up to the core pin.
const SPicture CElemW::pict[] = {M,  0,  0,  L,  12, 0,  L,  14, 6,   L,  20, 6,  L,  22,
                                 0,  L,  24, 6,  L,  30, 6,  L,  32,  0,  L,  34, 6,  L,
                                 40, 6,  L,  42, 0,  L,  44, 6,  L,   50, 6,  L,  52, 0,
                                 L,  64, 0,  M,  32, -2, L,  32, -32, E,  10, 8,  2,  0};
// Two coils on a core, the primary's dot beside pin 1.
const SPicture CElemW::pict_T2[] = {M,  0,  0,   L,  10, 0,  L,  18, 6,  L,  22, 14, L,  18, 22, L,
                                    22, 30, L,   18, 38, L,  22, 46, L,  18, 54, L,  10, 64, L,  0,
                                    64, M,  64,  0,  L,  54, 0,  L,  46, 6,  L,  42, 14, L,  46, 22,
                                    L,  42, 30,  L,  46, 38, L,  42, 46, L,  46, 54, L,  54, 64, L,
                                    64, 64, 'b', 31, 0,  33, 64, E,  17, 2,  2,  0};
const SPicture CElemW::pict_T3[] = {
    M, 0,  0,  L, 10, 0,  L, 18, 6,  L,   22, 14, L,  18, 22, L,  22, 30, L, 18, 38,
    L, 22, 46, L, 18, 54, L, 10, 64, L,   0,  64, M,  64, 0,  L,  54, 0,  L, 46, 6,
    L, 42, 14, L, 46, 22, L, 42, 30, L,   46, 38, L,  42, 46, L,  46, 54, L, 54, 64,
    L, 64, 64, M, 64, 32, L, 44, 32, 'b', 31, 0,  33, 64, E,  17, 2,  2,  0};
// The secondary's dot beside pin 2.
const SPicture CElemW::pict_T21[] = {E, 47, 62, 2, 0};
const SPicture CElemW::pict_T22[] = {E, 47, 2, 2, 0};
const SPicture CElemW::pict_custom[] = {'b', 31, -4, 33, 36, M, 0,  0,  L, 10, 0,  L, 18, 2,  L,
                                        22,  6,  L,  22, 10, L, 18, 14, L, 10, 16, M, 0,  32, L,
                                        10,  16, M,  64, 0,  L, 54, 0,  L, 46, 2,  L, 42, 6,  L,
                                        42,  10, L,  46, 14, L, 54, 16, M, 64, 32, L, 54, 16, 0};

const SElemView CElemW::view[] = {{pin, nullptr, nullptr}, {}};
const SElemView CElemW::view_T2[] = {
    {pin_T21, pict_T21, nullptr}, {pin_T22, pict_T22, nullptr}, {}};
const SElemView CElemW::view_T3[] = {
    {pin_T31, pict_T21, nullptr}, {pin_T32, pict_T22, nullptr}, {}};

// The rows bind to members of CElemW. The single winding's "n" and the transformers' "n1" are the
// same member m_n, so a change to it affects both tables.
CParam CElemW::m_param_w[] = {elem::Row<&CElemW::m_n>(CParam::kFormula, "n", "turns"), {}};
CParam CElemW::m_param_t[] = {elem::Row<&CElemW::m_n>(CParam::kFormula, "n1", "turns"),
                              elem::Row<&CElemW::m_n2>(CParam::kFormula, "n2", "turns"),
                              {}};

// The one extra unknown is the winding current. The core needs none here because it is a net of
// the schematic, reached through pin 2.
const SElemModel CElemW::m_models_w[] = {
    {.name = "Winding",
     .id = MODEL_TRANSFORMER,
     .params = m_param_w,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {},
};
// Three extra unknowns: the core first, then the primary and the secondary current. Stamp
// addresses them as e, e + 1 and e + 2.
const SElemModel CElemW::m_models_T2[] = {
    {.name = "Transformer", .id = MODEL_TRANSFORMER, .params = m_param_t, .extra = 3},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0},
    {},
};
// Four extra unknowns: the core, the primary current and one current for each half of the
// secondary, so that the tap can carry the difference of the two halves.
const SElemModel CElemW::m_models_T3[] = {
    {.name = "Transformer", .id = MODEL_TRANSFORMER, .params = m_param_t, .extra = 4},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0},
    {},
};
// The custom symbol's table is its own (GetParams); CreateExtraNodes reserves windings + 1.
const SElemModel CElemW::m_models_custom[] = {
    {.name = "Transformer", .id = MODEL_TRANSFORMER},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0},
    {},
};

// The custom entry gives no pin count and no views, as its symbol is laid out per component by
// CreateCustom and UpdateCustom. The other three have pin counts equal to the lengths of their pin
// arrays.
const SElemType CElemW::m_elemtype[4] = {
    {.code = "W_W",
     .type_id = kTypeW,
     .createcmp = CreateCmp<CElemW>,
     .pins = 3,
     .body = &body,
     .picture = pict,
     .views = view,
     .models = m_models_w,
     .orientation_rule = 1,
     .display_name = "Winding",
     .label_points = {{{.name = {70, -24}, .value = {32, 16}},
                       {.name = {20, -40}, .value = {44, -40}},
                       {.name = {32, 16}, .value = {0, -24}},
                       {.name = {40, 24}, .value = {24, 24}}}},
     .help_id = 10690},
    {.code = "W_T2",
     .type_id = kTypeT2,
     .createcmp = CreateCmp<CElemW>,
     .pins = 4,
     .body = &body_T2,
     .picture = pict_T2,
     .views = view_T2,
     .models = m_models_T2,
     .orientation_rule = -1,
     .display_name = "Transformer",
     .label_points = {{{.name = {30, -20}, .value = {30, -20}},
                       {.name = {28, -20}, .value = {28, -20}},
                       {.name = {32, -20}, .value = {32, -20}},
                       {.name = {32, -20}, .value = {32, -20}}}},
     .help_id = 10700},
    {.code = "W_T3",
     .type_id = kTypeT3,
     .createcmp = CreateCmp<CElemW>,
     .pins = 5,
     .body = &body_T3,
     .picture = pict_T3,
     .views = view_T3,
     .models = m_models_T3,
     .orientation_rule = -1,
     .display_name = "Differential\ntransformer",
     .label_points = {{{.name = {30, -20}, .value = {30, -20}},
                       {.name = {28, -20}, .value = {28, -20}},
                       {.name = {32, -20}, .value = {32, -20}},
                       {.name = {32, -20}, .value = {32, -20}}}},
     .help_id = 10710},
    {.code = "W_CUSTOM",
     .type_id = kTypeCustom,
     .createcmp = CreateCmp<CElemW>,
     .body = &body_custom,
     .picture = pict_custom,
     .models = m_models_custom,
     .display_name = "Custom\ntransformer",
     .label_points = {{{.name = {32, -24}, .value = {32, -24}},
                       {.name = {32, -30}, .value = {32, -30}},
                       {.name = {32, -24}, .value = {32, -24}},
                       {.name = {32, -24}, .value = {32, -24}}}},
     .help_id = 10720},
};

// Stands below m_elemtype because objects in one source file are initialised in the order of their
// definitions.
static const ElemTypeRegistration registration(CElemW::m_elemtype);

// One turn on each side makes a new transformer 1:1. The custom symbol's turns get the same
// default in UpdateCustom.
CElemW::CElemW(const SElemType* elem_type) : CCmp(elem_type) {
    m_n.SetVal(1.0);
    m_n2.SetVal(1.0);
}

void CElemW::CreateCustom() {
    if (type_id == kTypeCustom) elem::CreateCoilSymbol(*this);
}

// An unchanged winding count returns early and so keeps the turns already entered. A changed count
// starts all of them again at 1: going from two windings of 10 and 5 turns to three gives 1, 1, 1.
void CElemW::UpdateCustom() {
    if (type_id != kTypeCustom) return;
    const std::int32_t windings = elem::LayOutCoils(*this);
    if (windings == m_windings) return;
    // The rows were given addresses of elements of m_turns, and assign may move those elements, so
    // the rows go first. For the same reason m_turns must not be resized anywhere without
    // rebuilding the rows.
    m_winding_params.Clear();
    m_turns.assign(static_cast<std::size_t>(windings), CFormula());
    m_windings = windings;
    for (std::int32_t k = 0; k < windings; ++k) {
        m_turns[k].SetVal(1.0);
        // Winding indices start at 0 and names at 1, so k = 0 becomes "n1".
        m_winding_params.Add(CParam::kFormula, "n" + std::to_string(k + 1), "turns", &m_turns[k]);
    }
}

// The loop for the custom type covers m_windings coils and uses the generated names as attributes,
// so the symbol must have been laid out before; with the initial count of 0 no turns are read or
// written.
bool CElemW::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    switch (type_id) {
    case kTypeW:
        node->SerializeFormula("w", &m_n);
        break;
    case kTypeT2:
    case kTypeT3:
        // The attribute names differ from the parameter names: "w" holds n1 and "w1" holds n2.
        // Renaming a parameter row must not touch them, or saved documents lose their turns.
        node->SerializeFormula("w", &m_n);
        node->SerializeFormula("w1", &m_n2);
        break;
    default:
        for (std::int32_t k = 0; k < m_windings; ++k)
            node->SerializeFormula(m_winding_params.Name(k), &m_turns[k]);
        break;
    }
    return true;
}

CParam* CElemW::GetParams() {
    if (type_id == kTypeCustom) return m_winding_params.Table();
    return elem::BindModelParams(*this);
}

// Only the Transformer model has turns to check. The && keeps FiniteEq from judging a value whose
// formula failed, while separate statements let the second winding be examined even when the first
// has failed.
bool CElemW::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model != MODEL_TRANSFORMER) return true;
    switch (type_id) {
    case kTypeW:
        check.Formula(m_n) && check.FiniteEq(m_n);
        break;
    case kTypeT2:
    case kTypeT3:
        check.Formula(m_n) && check.FiniteEq(m_n);
        check.Formula(m_n2) && check.FiniteEq(m_n2);
        break;
    default:
        for (std::int32_t k = 0; k < m_windings; ++k) {
            const char* name = m_winding_params.Name(k);
            check.Formula(name, m_turns[k]) && check.FiniteCol(name, m_turns[k]);
        }
        break;
    }
    return check.Ok();
}

// The custom symbol's count depends on its drawing, so a fixed number in the model table cannot
// serve. Three windings take four unknowns: the currents at first to first + 2 and the core at
// first + 3.
std::int32_t CElemW::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    if (type_id != kTypeCustom) return CCmp::CreateExtraNodes(calc, first);
    extra_count = m_windings + 1;
    first_extra = first;
    return extra_count;
}

bool CElemW::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    // Pins with the same number belong together through a winding. Primary and secondary get
    // different numbers because the core couples them magnetically without a conducting path.
    case CALC_STAMP_FLOATING:
        // The winding leaves its core pin at 0: the core net is tied to the reference.
        if (type_id == kTypeCustom)
            elem::SetCoilGroups(*this, m_windings);
        else if (type_id == kTypeW)
            elem::SetGroups(*this, {1, 1});
        else
            elem::SetGroups(*this, {1, 1, 2, 2, 2});
        return true;
    default:
        return true;
    }
}

// V(end1) - V(end0) = turns x V(core), and turns x the winding current enters the core.
bool CElemW::StampWinding(CCalc* calc, int end0, int end1, int k, int core, double turns) {
    // SetShort writes the row v(end1) - v(end0) = 0 with current k; the two terms below turn it
    // into a coupled winding. With 10 and 5 turns and a core at 1 V the windings show 10 V and 5
    // V, and the core row reads 10 I1 + 5 I2 = 0, so I2 = -2 I1.
    if (!calc->SetShort(end0, end1, k, 0.0)) return elem::StampFailed(calc, this);
    calc->AddB(core, k, turns);
    calc->AddB(k, core, -turns);
    return true;
}

bool CElemW::Stamp(CCalc* calc) {
    if (model != MODEL_TRANSFORMER) return true;
    const int e = first_extra;
    const int* p = nodes.data();
    switch (type_id) {
    case kTypeW:
        // The core row is that of the net at pin 2, so windings joined to the same net add their
        // ampere-turns there and share one voltage per turn.
        return StampWinding(calc, p[0], p[1], e, p[2], m_n.value);
    case kTypeT2:
        return StampWinding(calc, p[0], p[1], e + 1, e, m_n.value) &&
               StampWinding(calc, p[2], p[3], e + 2, e, m_n2.value);
    // Both halves run the same way, from pin 2 to the tap and from the tap to pin 3, so their
    // voltages add. With n1 = n2 = 1, 10 V on the primary gives 10 V per half and 20 V between
    // pins 2 and 3.
    case kTypeT3:
        // The secondary is two halves of n2 turns around the centre tap.
        return StampWinding(calc, p[0], p[1], e + 1, e, m_n.value) &&
               StampWinding(calc, p[2], p[4], e + 2, e, m_n2.value) &&
               StampWinding(calc, p[4], p[3], e + 3, e, m_n2.value);
    default: {
        // Here the core comes after the currents, unlike in the fixed transformers, so that
        // winding k simply has unknown e + k.
        const int core = e + m_windings;
        for (std::int32_t k = 0; k < m_windings; ++k) {
            int end0 = 0;
            int end1 = 0;
            elem::CoilEnds(*this, k, end0, end1);
            if (!StampWinding(calc, end0, end1, e + k, core, m_turns[k].value)) return false;
        }
        return true;
    }
    }
}
