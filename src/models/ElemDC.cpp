#include "models/ElemDC.h"

#include "values/XMLNode.h"

#include <cmath>

namespace {

constexpr std::int32_t kTypeDC = palette::TypeId("X_DC");

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;

constexpr SPicture M = 'm', L = 'l', R = 'r';

} // namespace

// The through line from pin 1 (left) to pin 0 (right); output 1 below, output 2 above.
const CPin CElemDC::pin_DC[4] = {
    {{3, 0}, 2, true}, {{0, 0}, 0, false}, {{1, 1}, 3, false}, {{2, -1}, 1, false}};

// A box on the through line with the two coupled leads.
const SPicture CElemDC::pict_DC[] = {M,  0,  0, L,  96, 0, R,  16,  -16, 80, 16,  M,
                                     32, 16, L, 32, 32, M, 64, -16, L,   64, -32, M,
                                     24, 8,  L, 40, -8, M, 56, -8,  L,   72, 8,   0};

const SElemView CElemDC::view_DC[] = {{pin_DC, nullptr, nullptr}, {}};

CParam CElemDC::m_param_dc[] = {elem::Row<&CElemDC::m_z0>(CParam::kFormula, "z0", "Ohm"),
                                elem::Row<&CElemDC::m_cf>(CParam::kFormula, "CF", "dB"),
                                {}};

const SElemModel CElemDC::m_models_DC[] = {
    {.name = "Coupler",
     .id = MODEL_COUPLER,
     .params = m_param_dc,
     .main_value = 0,
     .extra = 3,
     .flags = kVIP},
    {},
};

const SElemType CElemDC::m_elemtype[1] = {
    {.code = "X_DC",
     .type_id = kTypeDC,
     .createcmp = CreateCmp<CElemDC>,
     .pins = 4,
     .body = &body_DC,
     .picture = pict_DC,
     .views = view_DC,
     .models = m_models_DC,
     .orientation_rule = -1,
     .display_name = "Directional coupler",
     .label_points = {{{.name = {32, -32}, .value = {64, 32}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {64, 32}, .value = {32, -32}},
                       {.name = {72, 40}, .value = {56, 40}}}},
     .help_id = 10770},
};

static const ElemTypeRegistration registration(CElemDC::m_elemtype);

CElemDC::CElemDC(const SElemType* elem_type) : CCmp(elem_type) {
    m_z0.SetVal(50.0);
    m_cf.SetVal(0.0);
}

bool CElemDC::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("z", &m_z0);
    node->SerializeFormula("cf", &m_cf);
    return true;
}

CParam* CElemDC::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemDC::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    check.Formula(m_z0) && check.NotNegative(m_z0) && check.FiniteEq(m_z0);
    check.Formula(m_cf) && check.FiniteEq(m_cf);
    return check.Ok();
}

bool CElemDC::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    if (op == CALC_STAMP_FLOATING) {
        elem::SetGroups(*this, {1, 1, 2, 3});
        return true;
    }
    if (op != CALC_STAMP || elem::IsSecondPass(calc)) return true;
    const int p0 = nodes[0];
    const int p1 = nodes[1];
    const int p2 = nodes[2];
    const int p3 = nodes[3];
    const int e = first_extra;
    const double k = std::pow(10.0, m_cf.value / -20.0);
    const double z0 = m_z0.value;
    // V(p1) = V(p0); the through current x[e] enters p0 and leaves p1.
    calc->AddB(p0, e, 1.0);
    calc->AddB(p1, e, -1.0);
    calc->AddB(e, p0, -1.0);
    calc->AddB(e, p1, 1.0);
    // V(p2) = k (V(p0) + z0 I) / 2 and V(p3) = k (V(p0) - z0 I) / 2, each driven by its own
    // source current into the output.
    calc->SetB(p2, e + 1, 1.0);
    calc->SetB(e + 1, p0, 0.5 * k);
    calc->SetB(e + 1, e, 0.5 * z0 * k);
    calc->SetB(e + 1, p2, -1.0);
    calc->SetB(p3, e + 2, 1.0);
    calc->SetB(e + 2, p0, 0.5 * k);
    calc->SetB(e + 2, e, -0.5 * z0 * k);
    calc->SetB(e + 2, p3, -1.0);
    return true;
}

// The voltage trace is the potential of pin 1, the current trace the through current.
bool CElemDC::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                            std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    second_node = nodes[1];
    extra = first_extra;
    r = 0.0;
    return true;
}
