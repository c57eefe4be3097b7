/*
 * Defines three measuring instruments as one class, told apart by the component's model. Static
 * tables give each type its pins, picture and models, and a file-scope object registers them at
 * start-up. While solving, the ammeter and the wattmeter add a zero-volt short whose current is
 * the unknown first_extra; the trace query later hands out that same unknown with the nodes to
 * read. The node order used in both places is the order of the pin tables.
 */
#include "models/ElemA.h"

namespace {

enum : std::int32_t {
    kTypeA = palette::TypeId("A_A"),
    kTypeVM = palette::TypeId("V_VM"),
    kTypeWM = palette::TypeId("W_WM")
};

// For the two instruments that have a current unknown; the voltmeter offers its voltage only.
constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;

constexpr SPicture M = 'm', L = 'l', C = 'c';

} // namespace

// A grid step is 32 picture units: pin 0 at {2, 0} is the lead's end at x = 64, pin 1 at {0, 0}
// the one at x = 0. Reordering the pins would change the nodes that CalcFunc and GetTraceNodes
// pick.
const CPin CElemA::pin[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// Pin 0 senses the voltage below the body; the current path runs from pin 1 to pin 2.
const CPin CElemA::pin_w[3] = {{{1, 1}, 3, false}, {{0, 0}, 0, false}, {{2, 0}, 2, true}};

// A circle between the leads with the instrument's letter.
const SPicture CElemA::pict_a[] = {M, 0,  0, L, 20, 0,  M, 44, 0, L, 64, 0, C, 32, 0, 12,
                                   M, 26, 6, L, 32, -7, L, 38, 6, M, 28, 2, L, 36, 2, 0};
// The circle of radius 12 around x = 32 spans 20 to 44, just where the two leads stop. The closing
// 0 ends the picture.
const SPicture CElemA::pict_v[] = {M,  0, 0,  L, 20, 0,  M, 44, 0, L, 64, 0,  C,
                                   32, 0, 12, M, 27, -6, L, 32, 6, L, 37, -6, 0};
// The extra line from (32, 12) to (32, 32) is the sensing lead; it ends at pin 0, grid point {1,
// 1}.
const SPicture CElemA::pict_w[] = {M,  0, 0,  L,  20, 0,  M,  44, 0,  L,  64, 0,  C,
                                   32, 0, 12, M,  32, 12, L,  32, 32, M,  25, -6, L,
                                   28, 6, L,  32, -2, L,  36, 6,  L,  39, -6, 0};

const SElemView CElemA::view[] = {{pin, nullptr, nullptr}, {}};
const SElemView CElemA::view_w[] = {{pin_w, nullptr, nullptr}, {}};

// The one extra unknown is the current through the short, found at first_extra. The voltmeter's
// row asks for none, so code for that model must not use first_extra.
const SElemModel CElemA::m_models_a[] = {
    {.name = "Amperemeter", .id = MODEL_AMPEREMETER, .extra = 1, .flags = kVIP},
    {},
};
const SElemModel CElemA::m_models_v[] = {
    {.name = "Voltmeter", .id = MODEL_V, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
const SElemModel CElemA::m_models_w[] = {
    {.name = "Wattmeter", .id = MODEL_WATTMETER, .extra = 1, .flags = kVIP},
    {},
};

// The pin count of a row must agree with the pin table behind its view: two for the ammeter and
// the voltmeter, three for the wattmeter.
const SElemType CElemA::m_elemtype[3] = {
    {.code = "A_A",
     .type_id = kTypeA,
     .createcmp = CreateCmp<CElemA>,
     .pins = 2,
     .body = &body,
     .picture = pict_a,
     .views = view,
     .models = m_models_a,
     .orientation_rule = 1,
     .display_name = "Amperemeter",
     .label_points = {{{.name = {32, -30}, .value = {32, 30}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 30}, .value = {32, -30}},
                       {.name = {40, 40}, .value = {24, 40}}}},
     .help_id = 10110},
    {.code = "V_VM",
     .type_id = kTypeVM,
     .createcmp = CreateCmp<CElemA>,
     .pins = 2,
     .body = &body,
     .picture = pict_v,
     .views = view,
     .models = m_models_v,
     .orientation_rule = 1,
     .display_name = "Voltmeter",
     .label_points = {{{.name = {32, -30}, .value = {32, 30}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 30}, .value = {32, -30}},
                       {.name = {40, 40}, .value = {24, 40}}}},
     .help_id = 10680},
    {.code = "W_WM",
     .type_id = kTypeWM,
     .createcmp = CreateCmp<CElemA>,
     .pins = 3,
     .body = &body,
     .picture = pict_w,
     .views = view_w,
     .models = m_models_w,
     .orientation_rule = 1,
     .display_name = "Wattmeter",
     .label_points = {{{.name = {32, -32}, .value = {64, 32}},
                       {.name = {24, -40}, .value = {40, -40}},
                       {.name = {0, 32}, .value = {32, -32}},
                       {.name = {40, -40}, .value = {24, -40}}}},
     .help_id = 10730},
};

// Has to stay below the table: objects of one source file are initialised in the order of their
// definitions, so the rows are complete when they are registered.
static const ElemTypeRegistration registration(CElemA::m_elemtype);

// None of the models has a parameter table or an initial condition, so the common part is all
// there is to store.
bool CElemA::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    return elem::SerializeCommon(*this, node, params_only);
}

// The pin makes no difference; the model alone decides.
std::int32_t CElemA::GetCmpPinType(std::int32_t /*pin*/) const {
    return model == MODEL_V ? 2 : 1;
}

bool CElemA::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_STAMP: {
        // The short is stamped in the first pass only. The voltmeter leaves here in either pass,
        // before first_extra is touched.
        if (elem::IsSecondPass(calc) || model == MODEL_V) return true;
        // The ammeter's current flows through it from pin 1 to pin 0, the wattmeter's from pin
        // 1 to pin 2.
        const int from = nodes[1];
        const int to = model == MODEL_WATTMETER ? nodes[2] : nodes[0];
        calc->SetYzShort(to, from);
        // The voltage across the short is 0 and first_extra is its current. On failure the
        // component's name is put in front of the solver's message.
        return calc->SetShort(to, from, first_extra, 0.0) || elem::StampFailed(calc, this);
    }
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {1, 1});
        return true;
    default:
        return true;
    }
}

// The voltmeter's voltage is across its pins; the wattmeter's from pin 0 to pin 1 with the
// path's current; the ammeter's voltage is the potential of its pin 1.
bool CElemA::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& /*r*/) {
    first_node = model == MODEL_AMPEREMETER ? 0 : nodes[0];
    second_node = nodes[1];
    // For the voltmeter extra keeps the value that the caller gave it.
    if (model != MODEL_V) extra = first_extra;
    return true;
}
