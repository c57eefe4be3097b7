#include "models/ElemR.h"

#include "values/XMLNode.h"

#include <cmath>

namespace {

enum : std::int32_t { kTypeR = 51, kTypePot = 52, kTypeVCR = 53, kTypeCCR = 54, kTypeR45 = 55 };

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

constexpr SPicture M = 'm', L = 'l', R = 'r', C = 'c', E = 'e';

} // namespace

// Pins 0 and 1 are the resistor, pins 2 and 3 the control input.
const CPin CElemR::pin_R[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
const CPin CElemR::pin_R45[2] = {{{2, -1}, -1, false}, {{0, 1}, -1, false}};
const CPin CElemR::pin_P[3] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}, {{1, -1}, 1, false}};
const CPin CElemR::pin_cr1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};
const CPin CElemR::pin_cr2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};

// The body between the leads, 32 units per grid unit.
const SPicture CElemR::pict_R[] = {M, 0, 0, L, 16, 0, R, 16, -8, 48, 8, M, 48, 0, L, 64, 0, 0};
const SPicture CElemR::pict_R45[] = {M,  0, 32, L,   20, 12, M, 12, 4,  L,   28, 20, L,   52,
                                     -4, L, 36, -20, L,  12, 4, M,  44, -12, L,  64, -32, 0};
const SPicture CElemR::pict_P[] = {M,   0,  0,  L,   16, 0,  R,   16, -8,  48,  8,
                                   M,   48, 0,  L,   64, 0,  M,   32, -32, L,   32,
                                   -10, M,  28, -16, L,  32, -10, L,  36,  -16, 0};
// Control leads with a sense mark: a voltage mark is two small circles, a current mark an
// arrow along the sensing short.
const SPicture CElemR::pict_vc1[] = {M,  64, 32, L,  48, 32, C, 44, 32, 4, M,  0, 32, L,
                                     16, 32, C,  20, 32, 4,  M, 32, 16, L, 32, 8, 0};
const SPicture CElemR::pict_vc2[] = {M,  0,  32, L,  16, 32, C, 20, 32, 4, M,  64, 32, L,
                                     48, 32, C,  44, 32, 4,  M, 32, 16, L, 32, 8,  0};
const SPicture CElemR::pict_cc1[] = {M,  64, 32, L,  0,  32, M,  36, 28, L,
                                     28, 32, L,  36, 36, E,  32, 16, 2,  0};
const SPicture CElemR::pict_cc2[] = {M,  0,  32, L,  64, 32, M,  28, 28, L,
                                     36, 32, L,  28, 36, E,  32, 16, 2,  0};

const SElemView CElemR::view_R[] = {{pin_R, nullptr, nullptr}, {}};
const SElemView CElemR::view_R45[] = {{pin_R45, nullptr, nullptr}, {}};
const SElemView CElemR::view_P[] = {{pin_P, nullptr, nullptr}, {}};
const SElemView CElemR::view_vc[] = {
    {pin_cr1, pict_vc1, nullptr}, {pin_cr2, pict_vc2, nullptr}, {}};
const SElemView CElemR::view_cc[] = {
    {pin_cr1, pict_cc1, nullptr}, {pin_cr2, pict_cc2, nullptr}, {}};

CParam CElemR::m_param_r[] = {{CParam::kFormula, "R", "Ohm"}, {}};
CParam CElemR::m_param_pwl[] = {{CParam::kPWL, "pwl", nullptr}, {}};
CParam CElemR::m_param_P[] = {
    {CParam::kFormula, "R", "Ohm"}, {CParam::kFormula, "Position", ""}, {}};

const SElemModel CElemR::m_models_R[] = {
    {"R", MODEL_R, m_param_r, 0, 0, kVIP, nullptr, true, true, false, true},
    {"PWL", MODEL_PWL, m_param_pwl, -1, 1, kVIPS, nullptr},
    {"PWL-I", MODEL_PWL_I, m_param_pwl, -1, 1, kVIPS, nullptr},
    {"SubCir", MODEL_SUBCIR, nullptr, 0, 0, TRACE_FLAG_VOLTAGE, nullptr},
    {}};
const SElemModel CElemR::m_models_P[] = {
    {"Potentiometer", MODEL_POTENTIOMETER, m_param_P, 0, 0, TRACE_FLAG_VOLTAGE, nullptr, true}, {}};
const SElemModel CElemR::m_models_vcr[] = {{"PWL", MODEL_PWL, m_param_pwl, -1, 1, kVIPS, nullptr},
                                           {}};
const SElemModel CElemR::m_models_ccr[] = {{"PWL", MODEL_PWL, m_param_pwl, -1, 2, kVIPS, nullptr},
                                           {}};

const SElemType CElemR::m_elemtype[5] = {
    {"R_R",
     kTypeR,
     CreateCmp<CElemR>,
     2,
     &body,
     pict_R,
     view_R,
     m_models_R,
     1,
     "Resistor",
     {{32, -20}, {32, 20}, {24, -30}, {40, -30}, {32, 20}, {32, -20}, {40, 30}, {24, 30}},
     10480},
    {"R_Pot",
     kTypePot,
     CreateCmp<CElemR>,
     3,
     &body,
     pict_P,
     view_P,
     m_models_P,
     1,
     "Potentiometer",
     {{48, -24}, {32, 20}, {18, -30}, {42, -30}, {32, 20}, {16, -20}, {40, 28}, {24, 28}},
     10490},
    {"R_VCR",
     kTypeVCR,
     CreateCmp<CElemR>,
     4,
     &body_cr,
     pict_R,
     view_vc,
     m_models_vcr,
     1,
     "Voltage controlled\nresistor",
     {{32, -20}, {32, 48}, {24, -30}, {42, -30}, {32, 48}, {32, -20}, {40, 58}, {24, 58}},
     10500},
    {"R_CCR",
     kTypeCCR,
     CreateCmp<CElemR>,
     4,
     &body_cr,
     pict_R,
     view_cc,
     m_models_ccr,
     1,
     "Current controlled\nresistor",
     {{32, -20}, {32, 48}, {24, -30}, {42, -30}, {32, 48}, {32, -20}, {40, 58}, {24, 58}},
     10510},
    {"_R_R45",
     kTypeR45,
     CreateCmp<CElemR>,
     2,
     &body,
     pict_R45,
     view_R45,
     m_models_R,
     2,
     "Resistor",
     {{32, -20}, {32, 20}, {24, -30}, {40, -30}, {32, 20}, {32, -20}, {40, 30}, {24, 30}},
     10480},
};

static const ElemTypeRegistration registration(CElemR::m_elemtype);

CElemR::CElemR(const SElemType* elem_type) : CCmp(elem_type), m_pwl_i(this) {
    m_r.SetVal(1.0);
    m_position.SetVal(0.0);
    switch (type_id) {
    case kTypeR:
    case kTypeR45:
        elem::SetPWLLabels(pwl, "V", "R, Ohm", "R(V)", "I(V)", true);
        elem::SetPWLLabels(m_pwl_i, "I", "R, Ohm", "R(I)", "V(I)", false);
        break;
    case kTypeVCR:
        elem::SetPWLLabels(pwl, "V", "R, Ohm", "R(V)", "", false);
        break;
    case kTypeCCR:
        elem::SetPWLLabels(pwl, "A", "R, Ohm", "R(I)", "", false);
        break;
    default:
        break;
    }
}

bool CElemR::IsPlain() const {
    return type_id == kTypeR || type_id == kTypeR45;
}

bool CElemR::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    if (IsPlain()) {
        node->SerializeFormula("r", &m_r);
        if (model == MODEL_PWL_I) {
            m_pwl_i.m_text = node->Attribute("pwli", m_pwl_i.m_text);
            m_pwl_i.m_editor_function = node->AttributeSafe("pwlif", m_pwl_i.m_editor_function);
            m_pwl_i.m_editor_mode = node->AttributeInt("pwlim", m_pwl_i.m_editor_mode);
        }
    } else if (type_id == kTypePot) {
        node->SerializeFormula("r", &m_r);
        node->SerializeFormula("p", &m_position);
    }
    return true;
}

CParam* CElemR::GetParams() {
    elem::BindParam(m_param_pwl, "pwl", model == MODEL_PWL_I ? &m_pwl_i : &pwl);
    elem::BindParam(m_param_r, "R", &m_r);
    elem::BindParam(m_param_P, "R", &m_r);
    elem::BindParam(m_param_P, "Position", &m_position);
    return elem::ModelParams(*this);
}

bool CElemR::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model == MODEL_R) {
        check.Formula("R", m_r);
    } else if (model == MODEL_POTENTIOMETER) {
        check.Formula("R", m_r);
        check.Formula("Position", m_position) && check.NotNegative("Position", m_position) &&
            check.AtMostOne("Position", m_position);
    }
    return check.Ok();
}

// The shorts of a zero resistance and of a wiper at an end need branch unknowns.
std::int32_t CElemR::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    const double r = m_r.value;
    const double p = m_position.value;
    if (model == MODEL_POTENTIOMETER)
        extra_count = r == 0.0 ? 2 : (p >= 1.0 || p <= 0.0 ? 1 : 0);
    else if (model == MODEL_R)
        extra_count = r == 0.0 ? 1 : 0;
    else
        return CCmp::CreateExtraNodes(calc, first);
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

bool CElemR::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT: {
        const bool model_changed = model != run_model;
        if (model_changed) state = 0;
        if (model != MODEL_PWL_I) return true;
        if (model_changed) m_pwl_i.ClearPWL();
        return m_pwl_i.InitPWL(calc);
    }
    case CALC_CLEAR:
        m_pwl_i.ClearPWL();
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_STAMP_FLOATING:
        if (type_id == kTypePot)
            elem::SetGroups(*this, {1, 1, 1});
        else
            elem::SetPassiveGroups(*this, type_id == kTypeVCR   ? elem::EControl::kVoltage
                                          : type_id == kTypeCCR ? elem::EControl::kCurrent
                                                                : elem::EControl::kNone);
        return true;
    case CALC_TO_45:
    case CALC_FROM_45:
        return elem::Switch45(*this, op, m_elemtype[0], m_elemtype[4]);
    default:
        return true;
    }
}

bool CElemR::Stamp(CCalc* calc) {
    const int a = nodes[0];
    const int b = nodes[1];
    const int e = first_extra;
    double k = 0.0;
    double u = 0.0;
    switch (model) {
    case MODEL_R:
        if (m_r.value == 0.0) {
            calc->SetYzShort(a, b);
            return calc->SetShort(a, b, e, 0.0) || elem::StampFailed(calc, this);
        }
        return calc->SetR(a, b, m_r.value) || elem::StampFailed(calc, this);
    case MODEL_PWL:
        if (IsPlain()) {
            // The branch current from pin 1 to pin 0 is k (V(b) - V(a)) + u.
            pwl.GetKU(&k, &u);
            calc->SetVCCS(b, a, a, b, e, k);
            calc->SetU(e, u);
            return true;
        }
        if (type_id == kTypeCCR) {
            const int c = nodes[2];
            const int d = nodes[3];
            if (!calc->SetShort(c, d, e + 1, 0.0)) return elem::StampFailed(calc, this);
            calc->SetYzShort(c, d);
        }
        pwl.GetKU(&k, nullptr);
        return calc->SetSwitchR(a, b, e, k) || elem::StampFailed(calc, this);
    case MODEL_PWL_I:
        // V(b) - V(a) = k x[e] + u, x[e] the current from pin 1 to pin 0.
        m_pwl_i.GetKU(&k, &u);
        if (!calc->SetShort(a, b, e, u)) return elem::StampFailed(calc, this);
        calc->SetB(e, e, -k);
        return true;
    case MODEL_POTENTIOMETER:
        return StampPot(calc);
    default:
        return true;
    }
}

bool CElemR::StampPot(CCalc* calc) {
    const int a = nodes[0];
    const int b = nodes[1];
    const int w = nodes[2];
    const int e = first_extra;
    const double r = m_r.value;
    const double p = m_position.value;
    bool ok = true;
    if (r == 0.0) {
        calc->SetYzShort(a, w);
        ok = calc->SetShort(a, w, e, 0.0);
        calc->SetYzShort(w, b);
        ok = ok && calc->SetShort(w, b, e + 1, 0.0);
    } else if (p <= 0.0) {
        calc->SetYzShort(a, w);
        ok = calc->SetShort(a, w, e, 0.0) && calc->SetR(w, b, r);
    } else if (p >= 1.0) {
        ok = calc->SetR(a, w, r);
        calc->SetYzShort(w, b);
        ok = ok && calc->SetShort(w, b, e, 0.0);
    } else {
        // Also a position that is no number, as CreateExtraNodes reserved no unknown for it.
        ok = calc->SetR(a, w, r * p) && calc->SetR(w, b, (1.0 - p) * r);
    }
    return ok || elem::StampFailed(calc, this);
}

bool CElemR::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (model != MODEL_PWL) return true;
    if (type_id == kTypeVCR)
        changed = pwl.CheckPWL(calc->x[nodes[3]] - calc->x[nodes[2]], commit);
    else if (type_id == kTypeCCR)
        changed = pwl.CheckPWL(calc->x[first_extra + 1], commit);
    return true;
}

bool CElemR::GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    CCmp::GetTraceNodes(calc, kind, first_node, second_node, extra, r);
    if (model == MODEL_R) r = m_r.value;
    return true;
}

// Tools 4 and 5 scale the resistance; a resistor has no initial condition.
void CElemR::CirTools(SCirTools* tools) {
    if (!tools || (tools->tool != 4 && tools->tool != 5)) return;
    if (model == MODEL_R || model == MODEL_POTENTIOMETER) m_r.SetVal(m_r.value * tools->factor);
}

bool CElemR::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    if (!IsPlain()) return false;
    if (model == MODEL_PWL_I) return elem::PWLRange(m_pwl_i, min, max);
    if (model == MODEL_PWL) return elem::PWLRange(pwl, min, max);
    return false;
}

// CheckState changes nothing but for a plain resistor's piecewise-linear models, which are left
// to the search.
bool CElemR::StateFollowsSolution() const {
    return !IsPlain() || (model != MODEL_PWL_I && model != MODEL_PWL);
}

bool CElemR::CheckState(CCalc* calc, bool commit) {
    if (!IsPlain()) return false;
    if (model == MODEL_PWL_I) return m_pwl_i.CheckPWL(calc->x[first_extra], commit);
    if (model == MODEL_PWL) return pwl.CheckPWL(calc->x[nodes[1]] - calc->x[nodes[0]], commit);
    return false;
}

// A resistance stamps its conductance.
bool CElemR::StampsACForm() const {
    return model == MODEL_R;
}
