/*
 * Models four kinds of capacitor for the circuit solver in one class, where the element type tells
 * the plain ones from those steered by a control voltage or current. CalcFunc is the entry point
 * during a run: it sets the voltage m_v from the initial condition, stamps the matrix and reads
 * m_v back from the solution. Stamp uses m_v when the analysis is not dynamic, and otherwise ties
 * the current unknown at first_extra to the rate of change of the voltage. CheckZone follows the
 * piecewise linear curve, whose present slope the next Stamp takes as the capacitance.
 */
#include "models/ElemC.h"

#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

using enum EPassMarks;

// Each string must match the .code of its row in m_elemtype, since the methods tell the variants
// apart by comparing type_id with these values.
enum : std::int32_t {
    kTypeC = palette::TypeId("C_C"),
    kTypeVCC = palette::TypeId("C_VCC"),
    kTypeCCC = palette::TypeId("C_CCC"),
    kTypeC45 = palette::TypeId("_C_C45")
};

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

// In the tables below M and L are followed by two numbers, C and E by three, and a 0 in command
// position ends the list. Pictures use 32 units per pin grid step, so the pin at {2, 0} meets the
// lead that ends at 64, 0.
constexpr SPicture M = 'm', L = 'l', C = 'c', E = 'e';

} // namespace

// Pins 0 and 1 are the capacitor, pins 2 and 3 the control input.
const CPin CElemC::pin_C[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
const CPin CElemC::pin_C45[2] = {{{2, -1}, -1, false}, {{0, 1}, -1, false}};
// The two views only swap the places of pins 2 and 3; the pin numbers keep their meaning, so no
// calculation depends on the view.
const CPin CElemC::pin_cc1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};
const CPin CElemC::pin_cc2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};

// Two plates between the leads, the dot beside the plate of pin 0.
const SPicture CElemC::pict_C[] = {M, 0,  0,  L, 28, 0, M, 28, -16, L, 28, 16,  M, 36, -16,
                                   L, 36, 16, M, 36, 0, L, 64, 0,   E, 44, -12, 2, 0};
const SPicture CElemC::pict_C45[] = {M, 0,  32, L, 26, 6,  M, 15, -5,  L, 37, 17,  M, 27, -17,
                                     L, 49, 5,  M, 38, -6, L, 64, -32, E, 46, -14, 2, 0};
const SPicture CElemC::pict_vc1[] = {M,  64, 32, L,  48, 32, C, 44, 32, 4, M,  0,  32, L,
                                     16, 32, C,  20, 32, 4,  M, 32, 24, L, 32, 18, 0};
const SPicture CElemC::pict_vc2[] = {M,  0,  32, L,  16, 32, C, 20, 32, 4, M,  64, 32, L,
                                     48, 32, C,  44, 32, 4,  M, 32, 24, L, 32, 18, 0};
const SPicture CElemC::pict_cc1[] = {M, 64, 32, L, 0, 32, M, 36, 28, L, 28, 32, L, 36, 36, 0};
const SPicture CElemC::pict_cc2[] = {M, 0, 32, L, 64, 32, M, 28, 28, L, 36, 32, L, 28, 36, 0};

const SElemView CElemC::view_C[] = {{pin_C, nullptr, nullptr}, {}};
const SElemView CElemC::view_C45[] = {{pin_C45, nullptr, nullptr}, {}};
const SElemView CElemC::view_vc[] = {
    {pin_cc1, pict_vc1, nullptr}, {pin_cc2, pict_vc2, nullptr}, {}};
const SElemView CElemC::view_cc[] = {
    {pin_cc1, pict_cc1, nullptr}, {pin_cc2, pict_cc2, nullptr}, {}};

CParam CElemC::m_param_c[] = {elem::Row<&CElemC::m_c>(CParam::kFormula, "C", "F"),
                              elem::Row<&CElemC::m_ic>(CParam::kFormula, "IC", "V"),
                              {}};
CParam CElemC::m_param_pwl[] = {elem::Row<&CElemC::pwl>(CParam::kPWL, "pwl", nullptr),
                                elem::Row<&CElemC::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};

// The field extra counts the unknowns a model adds to the system: one here, the capacitor current
// that Stamp places at first_extra.
const SElemModel CElemC::m_models_c[] = {
    {.name = "C",
     .id = MODEL_C,
     .params = m_param_c,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP,
     .passes = kIdleInSteps | kFirstPassOnly | kStampsByState},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
const SElemModel CElemC::m_models_vcc[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {},
};
// Two unknowns: the capacitor current at first_extra and the control current at first_extra + 1,
// an offset that Stamp and CheckZone both rely on.
const SElemModel CElemC::m_models_ccc[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    {},
};

// Row order matters: CalcFunc hands rows 0 and 3 to Switch45 as the straight and the 45-degree
// form.
const SElemType CElemC::m_elemtype[4] = {
    {.code = "C_C",
     .type_id = kTypeC,
     .createcmp = CreateCmp<CElemC>,
     .pins = 2,
     .body = &body,
     .picture = pict_C,
     .views = view_C,
     .models = m_models_c,
     .orientation_rule = 1,
     .display_name = "Capacitor",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10120},
    {.code = "C_VCC",
     .type_id = kTypeVCC,
     .createcmp = CreateCmp<CElemC>,
     .pins = 4,
     .body = &body_cc,
     .picture = pict_C,
     .views = view_vc,
     .models = m_models_vcc,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\ncapacitor",
     .label_points = {{{.name = {32, -20}, .value = {32, 48}},
                       {.name = {24, -30}, .value = {42, -30}},
                       {.name = {32, 48}, .value = {32, -20}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10130},
    {.code = "C_CCC",
     .type_id = kTypeCCC,
     .createcmp = CreateCmp<CElemC>,
     .pins = 4,
     .body = &body_cc,
     .picture = pict_C,
     .views = view_cc,
     .models = m_models_ccc,
     .orientation_rule = 1,
     .display_name = "Current controlled\ncapacitor",
     .label_points = {{{.name = {32, -20}, .value = {32, 48}},
                       {.name = {24, -30}, .value = {42, -30}},
                       {.name = {32, 48}, .value = {32, -20}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10140},
    {.code = "_C_C45",
     .type_id = kTypeC45,
     .createcmp = CreateCmp<CElemC>,
     .pins = 2,
     .body = &body,
     .picture = pict_C45,
     .views = view_C45,
     .models = m_models_c,
     .orientation_rule = 2,
     .display_name = "Capacitor",
     .label_points = {{{.name = {32, -24}, .value = {32, 24}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 24}, .value = {32, -24}},
                       {.name = {40, 34}, .value = {24, 34}}}},
     .help_id = 10120},
};

// Objects in one source file are initialised in order of definition, so this one must stay below
// the table it passes on.
static const ElemTypeRegistration registration(CElemC::m_elemtype);

CElemC::CElemC(const SElemType* elem_type) : CCmp(elem_type) {
    m_c.SetVal(1.0);
    m_ic.SetEmpty();
    if (type_id == kTypeVCC)
        elem::SetPWLLabels(pwl, "V", "C, F", "C(V)", "");
    else if (type_id == kTypeCCC)
        elem::SetPWLLabels(pwl, "A", "C, F", "C(I)", "");
    else
        elem::SetPWLLabels(pwl, "V", "C, F", "C(V)", "Q(V)");
}

bool CElemC::IsPlain() const {
    return type_id == kTypeC || type_id == kTypeC45;
}

bool CElemC::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    // The controlled types have no C parameter; their capacitance comes from the curve alone.
    if (IsPlain()) node->SerializeFormula("c", &m_c);
    if (with_ic) node->SerializeFormula("ic", &m_ic);
    return true;
}

CParam* CElemC::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemC::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model == MODEL_C) check.Formula(m_c);
    return check.Ok();
}

std::int32_t CElemC::GetCmpPinType(std::int32_t pin) const {
    if (pin == 0 || pin == 1) return 5;
    // Stamp adds nothing to the nodes of a voltage control, whereas the pins of a current control
    // carry the sensing short.
    return type_id == kTypeVCC ? 2 : 1;
}

bool CElemC::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        // With any other run_model m_v is kept, so a run that is set up again carries on from the
        // voltage it had.
        if (run_model == 0) {
            m_v = m_ic.value;
            state = 0;
        }
        return true;
    case CALC_GET_STATE:
        m_v = calc->x[nodes[1]] - calc->x[nodes[0]];
        return true;
    case CALC_CHECK_IC:
        return CheckIC(calc);
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_STAMP_FLOATING:
        elem::SetPassiveGroups(*this, type_id == kTypeVCC   ? elem::EControl::kVoltage
                                      : type_id == kTypeCCC ? elem::EControl::kCurrent
                                                            : elem::EControl::kNone);
        return true;
    case CALC_TO_45:
    case CALC_FROM_45:
        return elem::Switch45(*this, op, m_elemtype[0], m_elemtype[3]);
    default:
        return true;
    }
}

// A known voltage whose current row the elimination left undetermined or infinite is dropped;
// an unknown voltage on a node that it left so gets 0.
bool CElemC::CheckIC(CCalc* calc) {
    const auto& flagged = calc->singular;
    return elem::ReviewIC(calc, *this, m_v, flagged[first_extra] != 0,
                          flagged[nodes[0]] != 0 || flagged[nodes[1]] != 0);
}

bool CElemC::Stamp(CCalc* calc) {
    const int a = nodes[0];
    const int b = nodes[1];
    const int e = first_extra;
    // The sensing short comes before the model is looked at, because its current at e + 1 is the
    // control value that CheckZone reads.
    if (type_id == kTypeCCC && !elem::StampSenseShort(calc, *this, nodes[2], nodes[3], e + 1))
        return false;
    double k = 0.0;
    if (model == MODEL_C)
        k = m_c.value;
    else if (model == MODEL_PWL)
        pwl.GetKU(&k, nullptr);
    else
        return true;
    bool ok = true;
    // Outside a dynamic analysis there is no dV/dt to work with, so the capacitor acts as a
    // voltage source of m_v, or as an open contact when m_v is unknown.
    if (elem::IsDynamic(calc)) {
        // An infinite slope cannot go into the matrix. Its limit is a voltage that no finite
        // current can change, which a source of m_v expresses.
        if (std::isinf(k)) {
            ok = calc->SetShort(a, b, e, m_v);
        } else {
            // x[e] = g d(V(b) - V(a))/dt: the current from pin 1 through the capacitor to pin 0.
            const double g = elem::IsAC(calc) ? k * calc->omega : k;
            // The open contact first gives row e the form current = 0, then the two derivative
            // terms complete the capacitor equation. With 1 uF in an AC analysis at omega = 1000,
            // g is 0.001.
            ok = calc->SetOpen(a, b, e, 0.0);
            calc->AddC(e, a, g);
            calc->AddC(e, b, -g);
        }
    } else if (!std::isnan(m_v)) {
        ok = calc->SetShort(a, b, e, m_v);
    } else {
        ok = calc->SetOpen(a, b, e, 0.0);
    }
    return ok || elem::StampFailed(calc, this);
}

// An infinite capacitance is stamped as a short at its present voltage.
bool CElemC::StampsByState() const {
    // The dynamic stamp of a finite C does not contain m_v, but the short does, and m_v is renewed
    // at each CALC_GET_STATE.
    return CCmp::StampsByState() && !std::isinf(m_c.value);
}

AnsiString CElemC::GetState() const {
    AnsiString text;
    add_csv_hex(text, "v", m_v);
    return text;
}

AnsiString CElemC::SaveIC(bool store) {
    return elem::SaveICFromState(GetState(), store, {{"v", "IC", &m_ic}});
}

// The controlled capacitors keep their charge across a zone change.
bool CElemC::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (model != MODEL_PWL) return true;
    const double* x = calc->x.data();
    if (IsPlain()) {
        changed = pwl.CheckPWL(x[nodes[1]] - x[nodes[0]], commit);
        return true;
    }
    const double control = type_id == kTypeVCC ? x[nodes[3]] - x[nodes[2]] : x[first_extra + 1];
    // The capacitor's own voltage and m_v both go in, because a kept charge means a new voltage
    // when the capacitance changes: 3 V on 2 uF becomes 6 V on 1 uF.
    elem::FollowControlZone(calc, pwl, control, x[nodes[1]] - x[nodes[0]], commit, m_v, changed);
    return true;
}

// Tool 1 clears the initial condition (options 0) or sets it to 0; tools 4 and 5 scale C.
void CElemC::CirTools(SCirTools* tools) {
    if (!tools) return;
    if (tools->tool == 1) {
        if (tools->options == 0)
            m_ic.SetEmpty();
        else
            m_ic.SetVal(0.0);
    } else if ((tools->tool == 4 || tools->tool == 5) && model == MODEL_C) {
        // Works on the evaluated value: 2 uF with a factor of 0.5 is stored as 1 uF. A PWL curve
        // is left as it is.
        m_c.SetVal(m_c.value * tools->factor);
    }
}

// omega C between the capacitor's current and its voltage.
bool CElemC::StampsACForm() const {
    return model == MODEL_C;
}
