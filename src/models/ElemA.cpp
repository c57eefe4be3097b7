#include "models/ElemA.h"

namespace {

enum : std::int32_t { kTypeA = 6, kTypeVM = 73, kTypeWM = 78 };

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;

constexpr SPicture M = 'm', L = 'l', C = 'c';

} // namespace

const CPin CElemA::pin[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// Pin 0 senses the voltage below the body; the current path runs from pin 1 to pin 2.
const CPin CElemA::pin_w[3] = {{{1, 1}, 3, false}, {{0, 0}, 0, false}, {{2, 0}, 2, true}};

// A circle between the leads with the instrument's letter.
const SPicture CElemA::pict_a[] = {M, 0,  0, L, 20, 0,  M, 44, 0, L, 64, 0, C, 32, 0, 12,
                                   M, 26, 6, L, 32, -7, L, 38, 6, M, 28, 2, L, 36, 2, 0};
const SPicture CElemA::pict_v[] = {M,  0, 0,  L, 20, 0,  M, 44, 0, L, 64, 0,  C,
                                   32, 0, 12, M, 27, -6, L, 32, 6, L, 37, -6, 0};
const SPicture CElemA::pict_w[] = {M,  0, 0,  L,  20, 0,  M,  44, 0,  L,  64, 0,  C,
                                   32, 0, 12, M,  32, 12, L,  32, 32, M,  25, -6, L,
                                   28, 6, L,  32, -2, L,  36, 6,  L,  39, -6, 0};

const SElemView CElemA::view[] = {{pin, nullptr, nullptr}, {}};
const SElemView CElemA::view_w[] = {{pin_w, nullptr, nullptr}, {}};

const SElemModel CElemA::m_models_a[] = {
    {"Amperemeter", MODEL_AMPEREMETER, nullptr, -2, 1, kVIP, nullptr}, {}};
const SElemModel CElemA::m_models_v[] = {
    {"Voltmeter", MODEL_V, nullptr, -2, 0, TRACE_FLAG_VOLTAGE, nullptr}, {}};
const SElemModel CElemA::m_models_w[] = {
    {"Wattmeter", MODEL_WATTMETER, nullptr, -2, 1, kVIP, nullptr}, {}};

const SElemType CElemA::m_elemtype[3] = {
    {"A_A",
     kTypeA,
     CreateCmp<CElemA>,
     2,
     &body,
     pict_a,
     view,
     m_models_a,
     1,
     "Amperemeter",
     {{32, -30}, {32, 30}, {24, -40}, {42, -40}, {32, 30}, {32, -30}, {40, 40}, {24, 40}},
     10110},
    {"V_VM",
     kTypeVM,
     CreateCmp<CElemA>,
     2,
     &body,
     pict_v,
     view,
     m_models_v,
     1,
     "Voltmeter",
     {{32, -30}, {32, 30}, {24, -40}, {42, -40}, {32, 30}, {32, -30}, {40, 40}, {24, 40}},
     10680},
    {"W_WM",
     kTypeWM,
     CreateCmp<CElemA>,
     3,
     &body,
     pict_w,
     view_w,
     m_models_w,
     1,
     "Wattmeter",
     {{32, -32}, {64, 32}, {24, -40}, {40, -40}, {0, 32}, {32, -32}, {40, -40}, {24, -40}},
     10730},
};

static const ElemTypeRegistration registration(CElemA::m_elemtype);

bool CElemA::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    return elem::SerializeCommon(*this, node, params_only);
}

std::int32_t CElemA::GetCmpPinType(std::int32_t /*pin*/) const {
    return model == MODEL_V ? 2 : 1;
}

bool CElemA::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_STAMP: {
        if (elem::IsSecondPass(calc) || model == MODEL_V) return true;
        // The ammeter's current flows through it from pin 1 to pin 0, the wattmeter's from pin
        // 1 to pin 2.
        const int from = nodes[1];
        const int to = model == MODEL_WATTMETER ? nodes[2] : nodes[0];
        calc->SetYzShort(to, from);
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
    if (model != MODEL_V) extra = first_extra;
    return true;
}
