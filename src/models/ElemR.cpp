/*
 * Models a resistor, a potentiometer and two controlled resistors with one class, told apart by
 * type_id and, within a type, by the model. CreateExtraNodes first settles how many branch
 * unknowns the values call for, and Stamp then relies on exactly that count. Piecewise-linear
 * curves are stamped as the straight segment in force; after a solution CheckZone, for the
 * controlled types, or CheckState, for the plain resistor, compares the segment with the solved
 * voltage or current. Stamping and checking therefore have to use the same polarity and the same
 * unknowns.
 */
#include "models/ElemR.h"

#include "values/XMLNode.h"

#include <cmath>

namespace {

using enum EPassMarks;

// Enumerators keep the ids compile-time constants, which the case labels in the constructor
// require.
enum : std::int32_t {
    kTypeR = palette::TypeId("R_R"),
    kTypePot = palette::TypeId("R_Pot"),
    kTypeVCR = palette::TypeId("R_VCR"),
    kTypeCCR = palette::TypeId("R_CCR"),
    kTypeR45 = palette::TypeId("_R_R45")
};

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
// The state is added for the piecewise-linear models.
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

// A picture is one flat list: a letter followed by its numbers, two for M and L, four for R, three
// for C and E. A 0 where a letter is due ends the list, so a wrong count of numbers shifts
// everything after it.
constexpr SPicture M = 'm', L = 'l', R = 'r', C = 'c', E = 'e';

} // namespace

// Pins 0 and 1 are the resistor, pins 2 and 3 the control input.
const CPin CElemR::pin_R[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// Pin positions are in grid units and have to meet the lead ends of the picture: (2, -1) here is
// (64, -32) in pict_R45, and the wiper at (1, -1) is (32, -32) in pict_P.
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
// The second view exchanges the places of pins 2 and 3 and mirrors the marks. The equations go by
// pin number, so the control polarity flips on the drawing with no special case in the code.
const SElemView CElemR::view_vc[] = {
    {pin_cr1, pict_vc1, nullptr}, {pin_cr2, pict_vc2, nullptr}, {}};
const SElemView CElemR::view_cc[] = {
    {pin_cr1, pict_cc1, nullptr}, {pin_cr2, pict_cc2, nullptr}, {}};

CParam CElemR::m_param_r[] = {elem::Row<&CElemR::m_r>(CParam::kFormula, "R", "Ohm"), {}};
// The row names a method instead of a member: ModelPWL picks the curve of the current model, so
// PWL and PWL-I share this table.
CParam CElemR::m_param_pwl[] = {elem::Row<&CElemR::ModelPWL>(CParam::kPWL, "pwl", nullptr), {}};
CParam CElemR::m_param_P[] = {elem::Row<&CElemR::m_r>(CParam::kFormula, "R", "Ohm"),
                              elem::Row<&CElemR::m_position>(CParam::kFormula, "Position", ""),
                              {}};

// The R row gives no count of extra unknowns, since CreateExtraNodes derives it from the value.
// Its stamp depends on m_r alone, while a piecewise-linear one changes with the segment.
const SElemModel CElemR::m_models_R[] = {
    {.name = "R",
     .id = MODEL_R,
     .params = m_param_r,
     .main_value = 0,
     .flags = kVIP,
     .passes = kIdleInSteps | kFirstPassOnly | kStampsByState},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "PWL-I",
     .id = MODEL_PWL_I,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
const SElemModel CElemR::m_models_P[] = {
    {.name = "Potentiometer",
     .id = MODEL_POTENTIOMETER,
     .params = m_param_P,
     .main_value = 0,
     .flags = TRACE_FLAG_VOLTAGE,
     .passes = kIdleInSteps},
    {},
};
const SElemModel CElemR::m_models_vcr[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {},
};
// Two unknowns: the resistor branch at first_extra and the current of the sensing short right
// after it. Stamp and CheckZone both count on that order.
const SElemModel CElemR::m_models_ccr[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    {},
};

// CalcFunc refers to entries 0 and 4 by index when it switches between the straight and the 45
// degree resistor, so the order of this table matters.
const SElemType CElemR::m_elemtype[5] = {
    {.code = "R_R",
     .type_id = kTypeR,
     .createcmp = CreateCmp<CElemR>,
     .pins = 2,
     .body = &body,
     .picture = pict_R,
     .views = view_R,
     .models = m_models_R,
     .orientation_rule = 1,
     .display_name = "Resistor",
     .label_points = {{{.name = {32, -20}, .value = {32, 20}},
                       {.name = {24, -30}, .value = {40, -30}},
                       {.name = {32, 20}, .value = {32, -20}},
                       {.name = {40, 30}, .value = {24, 30}}}},
     .help_id = 10480},
    {.code = "R_Pot",
     .type_id = kTypePot,
     .createcmp = CreateCmp<CElemR>,
     .pins = 3,
     .body = &body,
     .picture = pict_P,
     .views = view_P,
     .models = m_models_P,
     .orientation_rule = 1,
     .display_name = "Potentiometer",
     .label_points = {{{.name = {48, -24}, .value = {32, 20}},
                       {.name = {18, -30}, .value = {42, -30}},
                       {.name = {32, 20}, .value = {16, -20}},
                       {.name = {40, 28}, .value = {24, 28}}}},
     .help_id = 10490},
    {.code = "R_VCR",
     .type_id = kTypeVCR,
     .createcmp = CreateCmp<CElemR>,
     .pins = 4,
     .body = &body_cr,
     .picture = pict_R,
     .views = view_vc,
     .models = m_models_vcr,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\nresistor",
     .label_points = {{{.name = {32, -20}, .value = {32, 48}},
                       {.name = {24, -30}, .value = {42, -30}},
                       {.name = {32, 48}, .value = {32, -20}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10500},
    {.code = "R_CCR",
     .type_id = kTypeCCR,
     .createcmp = CreateCmp<CElemR>,
     .pins = 4,
     .body = &body_cr,
     .picture = pict_R,
     .views = view_cc,
     .models = m_models_ccr,
     .orientation_rule = 1,
     .display_name = "Current controlled\nresistor",
     .label_points = {{{.name = {32, -20}, .value = {32, 48}},
                       {.name = {24, -30}, .value = {42, -30}},
                       {.name = {32, 48}, .value = {32, -20}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10510},
    {.code = "_R_R45",
     .type_id = kTypeR45,
     .createcmp = CreateCmp<CElemR>,
     .pins = 2,
     .body = &body,
     .picture = pict_R45,
     .views = view_R45,
     .models = m_models_R,
     .orientation_rule = 2,
     .display_name = "Resistor",
     .label_points = {{{.name = {32, -20}, .value = {32, 20}},
                       {.name = {24, -30}, .value = {40, -30}},
                       {.name = {32, 20}, .value = {32, -20}},
                       {.name = {40, 30}, .value = {24, 30}}}},
     .help_id = 10480},
};

static const ElemTypeRegistration registration(CElemR::m_elemtype);

CElemR::CElemR(const SElemType* elem_type) : CCmp(elem_type), m_pwl_i(this) {
    m_r.SetVal(1.0);
    // Position 0 puts the wiper at pin 0.
    m_position.SetVal(0.0);
    // The plain resistor has two curves, over voltage and over current, and the controlled types
    // one over their control quantity. The potentiometer has no piecewise-linear model and needs
    // no labels.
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

// Every model but PWL-I gets pwl, so the current-controlled curve is reached only while its model
// is selected.
CPWL& CElemR::ModelPWL() {
    return model == MODEL_PWL_I ? m_pwl_i : pwl;
}

// The controlled types also use MODEL_PWL, so the model alone does not tell whether the curve runs
// over the resistor's own voltage; this test does.
bool CElemR::IsPlain() const {
    return type_id == kTypeR || type_id == kTypeR45;
}

bool CElemR::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    if (IsPlain()) {
        node->SerializeFormula("r", &m_r);
        // The curve over current goes into the document only while PWL-I is the chosen model.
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
    return elem::BindModelParams(*this);
}

bool CElemR::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model == MODEL_R) {
        // Only the formula is tested. Zero is a legal value that Stamp turns into a short, and the
        // sign is not restricted.
        check.Formula(m_r);
    } else if (model == MODEL_POTENTIOMETER) {
        check.Formula(m_r);
        // The position is the fraction of the track between pin 0 and the wiper, hence the range 0
        // to 1 with both ends allowed.
        check.Formula(m_position) && check.NotNegative(m_position) && check.AtMostOne(m_position);
    }
    return check.Ok();
}

// The shorts of a zero resistance and of a wiper at an end need branch unknowns.
std::int32_t CElemR::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    const double r = m_r.value;
    const double p = m_position.value;
    // The tests have to match those in StampPot: a zero resistance shorts the wiper to both ends
    // and takes two unknowns, a wiper at one end takes one, and any position between takes none. A
    // branch that stamps more shorts than counted here would write into another component's
    // unknown.
    if (model == MODEL_POTENTIOMETER)
        extra_count = r == 0.0 ? 2 : (p >= 1.0 || p <= 0.0 ? 1 : 0);
    else if (model == MODEL_R)
        extra_count = r == 0.0 ? 1 : 0;
    else
        return CCmp::CreateExtraNodes(calc, first);
    // With no unknown reserved first_extra is reset, so that no index from an earlier setup
    // remains.
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

bool CElemR::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT: {
        const bool model_changed = model != run_model;
        // The state numbers a segment of the previous model's curve and has no meaning for another
        // one.
        if (model_changed) state = 0;
        if (model != MODEL_PWL_I) return true;
        if (model_changed) m_pwl_i.ClearPWL();
        return m_pwl_i.InitPWL(calc);
    }
    case CALC_CLEAR:
        m_pwl_i.ClearPWL();
        return true;
    case CALC_STAMP:
        // The stamp is complete after the first pass, so the second one adds nothing.
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_STAMP_FLOATING:
        // The track links all three pins of a potentiometer, so they share one group. For the
        // other types the kind of control tells how pins 2 and 3 are grouped.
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
        // A conductance 1/R does not exist for R = 0. The short uses the branch current at e as
        // its unknown instead, the one CreateExtraNodes reserved under the same test.
        if (m_r.value == 0.0) {
            calc->SetYzShort(a, b);
            return calc->SetShort(a, b, e, 0.0) || elem::StampFailed(calc, this);
        }
        return calc->SetR(a, b, m_r.value) || elem::StampFailed(calc, this);
    case MODEL_PWL:
        if (IsPlain()) {
            // The branch current from pin 1 to pin 0 is k (V(b) - V(a)) + u.
            pwl.GetKU(&k, &u);
            // With k = 0.5 and u = 1, a voltage of 2 V from pin 1 to pin 0 gives a current of 0.5
            // * 2 + 1 = 2 A.
            calc->SetVCCS(b, a, a, b, e, k);
            calc->SetU(e, u);
            return true;
        }
        // The control current has to become an unknown before the curve can depend on it. A short
        // between pins 2 and 3 provides it at e + 1, where CheckZone reads it.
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
        // The short alone would fix the voltage at u; the entry on its own current adds the term k
        // x[e]. With k = 10, u = 1 and 0.2 A the voltage is 3 V.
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
    // The order of the branches matters: with r = 0 the position no longer counts, and both halves
    // become shorts on e and e + 1.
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

// Handles only the controlled types, whose curve runs over a quantity outside the resistor itself.
// For a plain resistor changed is left as it came in, because CheckState looks after its segment.
bool CElemR::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (model != MODEL_PWL) return true;
    // The control voltage is pin 3 against pin 2 in both views.
    if (type_id == kTypeVCR)
        changed = pwl.CheckPWL(calc->x[nodes[3]] - calc->x[nodes[2]], commit);
    else if (type_id == kTypeCCR)
        changed = pwl.CheckPWL(calc->x[first_extra + 1], commit);
    return true;
}

bool CElemR::GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    CCmp::GetTraceNodes(calc, kind, first_node, second_node, extra, r);
    // A nonzero resistance has no branch unknown to read a current from, so its value is handed
    // over along with the nodes.
    if (model == MODEL_R) r = m_r.value;
    return true;
}

// Tools 4 and 5 scale the resistance; a resistor has no initial condition.
void CElemR::CirTools(SCirTools* tools) {
    if (!tools || (tools->tool != 4 && tools->tool != 5)) return;
    // A factor of 2 turns 1 kOhm into 2 kOhm. Piecewise-linear curves are not scaled, and neither
    // is the wiper position, which is a ratio.
    if (model == MODEL_R || model == MODEL_POTENTIOMETER) m_r.SetVal(m_r.value * tools->factor);
}

// Gives the range of segments for a plain resistor's curve. The controlled types report none
// although they have a curve, in step with CheckState, which leaves them to CheckZone.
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
    // The argument has to be the quantity Stamp built the segment on: the branch current
    // x[first_extra] for PWL-I, and V(b) - V(a) for PWL. With the opposite sign the segment chosen
    // would lie on the wrong side of the curve and no longer match the solution.
    if (model == MODEL_PWL_I) return m_pwl_i.CheckPWL(calc->x[first_extra], commit);
    if (model == MODEL_PWL) return pwl.CheckPWL(calc->x[nodes[1]] - calc->x[nodes[0]], commit);
    return false;
}

// A resistance stamps its conductance.
bool CElemR::StampsACForm() const {
    return model == MODEL_R;
}
