/*
 * Implements four controlled sources, voltage or current output driven by a voltage or a current,
 * as one class whose type_id picks units, control quantity and stamp. CalcFunc drives a run: Init
 * sets the model's starting state, Stamp writes the equations, and the function and oscillator
 * models then feed their value in through SetY. Control reads the controlling quantity from the
 * solution for every model that needs it outside the matrix. CheckZone and CalcNewStep move the
 * piecewise-linear, one-shot and PWM states, and Stamp reads the result. GetState and SaveIC turn
 * the running phase or output into parameters from which a later run can start.
 */
#include "models/ElemVCVS.h"

#include "models/ElemSignal.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>

namespace {

enum : std::int32_t {
    // These are compile-time constants so that they can serve as case labels. Each string must
    // equal the code of its entry in m_elemtype, because the element's behaviour is chosen by
    // comparing type_id with them.
    kTypeVCCS = palette::TypeId("I_VCCS"),
    kTypeCCCS = palette::TypeId("I_CCCS"),
    kTypeVCVS = palette::TypeId("V_VCVS"),
    kTypeCCVS = palette::TypeId("V_CCVS")
};

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
// Only the PWL model adds the state flag, as it is the one whose state the solution chooses.
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

constexpr SPicture M = 'm', L = 'l';

constexpr CParam::Kind kNum = CParam::kFormula;

// The pi of the expression language, so that a sine here matches one written as a formula.
constexpr double kPi = 3.14159265358;

} // namespace

// The order is fixed by VcoSource, which switches on the index into this list: 0 is the sine and 3
// the sawtooth. A new waveform needs an entry here before the null and a case there.
const char* const CElemVCVS::m_vcotype_text[] = {"Sin", "Square", "Triangle", "Sawtooth", nullptr};

// The control pins change sides in the second view.
const CPin CElemVCVS::pin_1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};
// Only the positions differ between the views. The index of a pin keeps its meaning, so Control
// can subtract node 2 from node 3 whichever view is drawn.
const CPin CElemVCVS::pin_2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};

// A diamond with its leads: a plus sign on the side of pin 1 and a bar on the side of pin 0,
// or an arrow towards pin 1.
const SPicture CElemVCVS::pict_vs[] = {
    M, 12, 0,  L, 32, 20, L, 52, 0,  L, 32, -20, L,  12, 0,  M, 0, 0,  L,  12, 0,  M, 52,
    0, L,  64, 0, M,  20, 0, L,  28, 0, M,  24,  -4, L,  24, 4, M, 40, -4, L,  40, 4, 0};
const SPicture CElemVCVS::pict_cs[] = {M, 12, 0, L, 32, 20, L, 52, 0, L, 32, -20, L, 12, 0,
                                       M, 0,  0, L, 12, 0,  M, 64, 0, L, 52, 0,   M, 22, 0,
                                       L, 42, 0, M, 32, -6, L, 22, 0, L, 32, 6,   0};
// The control leads with the plus sign beside pin 3, or the control wire with an arrow
// towards pin 2.
const SPicture CElemVCVS::pict_vc1[] = {M,  0,  32, L,  12, 32, M,  52, 32, L,  64,
                                        32, M,  20, 22, L,  20, 30, M,  44, 22, L,
                                        44, 30, M,  16, 26, L,  24, 26, 0};
const SPicture CElemVCVS::pict_vc2[] = {M,  0,  32, L,  12, 32, M,  52, 32, L,  64,
                                        32, M,  20, 22, L,  20, 30, M,  44, 22, L,
                                        44, 30, M,  40, 26, L,  48, 26, 0};
const SPicture CElemVCVS::pict_cc1[] = {M, 0, 32, L, 64, 32, M, 38, 26, L, 50, 32, L, 38, 38, 0};
const SPicture CElemVCVS::pict_cc2[] = {M, 0, 32, L, 64, 32, M, 26, 26, L, 14, 32, L, 26, 38, 0};

// Each pin layout goes with the picture drawn for it. Pairing pin_2 with the first picture would
// put the plus sign beside pin 2 and so show the control with the wrong polarity.
const SElemView CElemVCVS::view_vc[] = {{pin_1, pict_vc1, nullptr}, {pin_2, pict_vc2, nullptr}, {}};
const SElemView CElemVCVS::view_cc[] = {{pin_1, pict_cc1, nullptr}, {pin_2, pict_cc2, nullptr}, {}};

CParam CElemVCVS::m_param_v[] = {elem::Row<&CElemVCVS::m_v>(kNum, "V", "V"), {}};
CParam CElemVCVS::m_param_i[] = {elem::Row<&CElemVCVS::m_v>(kNum, "I", "A"), {}};
CParam CElemVCVS::m_param_vcvs_lin[] = {elem::Row<&CElemVCVS::m_k>(kNum, "K", "V/V"), {}};
CParam CElemVCVS::m_param_ccvs_lin[] = {elem::Row<&CElemVCVS::m_k>(kNum, "K", "V/A"), {}};
CParam CElemVCVS::m_param_vccs_lin[] = {elem::Row<&CElemVCVS::m_k>(kNum, "K", "A/V"), {}};
CParam CElemVCVS::m_param_cccs_lin[] = {elem::Row<&CElemVCVS::m_k>(kNum, "K", "A/A"), {}};
// IC is the output that the source holds from Init until the expression is first evaluated in
// CalculateY.
CParam CElemVCVS::m_param_v_func[] = {
    elem::Row<&CElemVCVS::m_function>(CParam::kExpression, "f", "V"),
    elem::Row<&CElemVCVS::m_ic>(kNum, "IC", "V"),
    {}};
CParam CElemVCVS::m_param_i_func[] = {
    elem::Row<&CElemVCVS::m_function>(CParam::kExpression, "f", "A"),
    elem::Row<&CElemVCVS::m_ic>(kNum, "IC", "A"),
    {}};

// The levels carry the unit of the output, while the sensitivity is in hertz per unit of the
// control. Hence a VCCS has levels in A and a sensitivity in Hz/V.
#define KX9_VCO_TABLE(L1, L0, U, SENS, SU)                                                         \
    {                                                                                              \
        elem::Row<&CElemVCVS::m_v1>(kNum, L1, U), elem::Row<&CElemVCVS::m_v0>(kNum, L0, U),        \
            elem::Row<&CElemVCVS::m_sensitivity>(kNum, SENS, SU),                                  \
            elem::Row<&CElemVCVS::m_wave>(CParam::kChoice, "Type", nullptr),                       \
            elem::Row<&CElemVCVS::m_phase>(kNum, "Phase", "deg"), {}                               \
    }
CParam CElemVCVS::m_param_vcvs_vco[] = KX9_VCO_TABLE("V1", "V0", "V", "dFdV", "Hz/V");
CParam CElemVCVS::m_param_ccvs_vco[] = KX9_VCO_TABLE("V1", "V0", "V", "dFdI", "Hz/A");
CParam CElemVCVS::m_param_vccs_vco[] = KX9_VCO_TABLE("I1", "I0", "A", "dFdV", "Hz/V");
CParam CElemVCVS::m_param_cccs_vco[] = KX9_VCO_TABLE("I1", "I0", "A", "dFdI", "Hz/A");
#undef KX9_VCO_TABLE

// U is the unit of the output levels and TU that of the control, against which the threshold is
// compared. A CCVS therefore has levels in V and a threshold in A.
#define KX9_ONE_TABLE(L1, L0, U, TU)                                                               \
    {                                                                                              \
        elem::Row<&CElemVCVS::m_v1>(kNum, L1, U), elem::Row<&CElemVCVS::m_v0>(kNum, L0, U),        \
            elem::Row<&CElemVCVS::m_width>(kNum, "Width", "s"),                                    \
            elem::Row<&CElemVCVS::m_threshold>(kNum, "Threshold", TU), {}                          \
    }
CParam CElemVCVS::m_param_vcvs_one[] = KX9_ONE_TABLE("V1", "V0", "V", "V");
CParam CElemVCVS::m_param_ccvs_one[] = KX9_ONE_TABLE("V1", "V0", "V", "A");
CParam CElemVCVS::m_param_vccs_one[] = KX9_ONE_TABLE("I1", "I0", "A", "V");
CParam CElemVCVS::m_param_cccs_one[] = KX9_ONE_TABLE("I1", "I0", "A", "A");
#undef KX9_ONE_TABLE

// MAX labels the control value that gives a duty of 1, so its unit MU follows the control and not
// the output.
#define KX9_PWM_TABLE(L1, L0, U, MAX, MU)                                                          \
    {                                                                                              \
        elem::Row<&CElemVCVS::m_v1>(kNum, L1, U), elem::Row<&CElemVCVS::m_v0>(kNum, L0, U),        \
            elem::Row<&CElemVCVS::m_frequency>(kNum, "F", "Hz"),                                   \
            elem::Row<&CElemVCVS::m_max>(kNum, MAX, MU),                                           \
            elem::Row<&CElemVCVS::m_phase>(kNum, "Phase", "deg"), {}                               \
    }
CParam CElemVCVS::m_param_vcvs_pwm[] = KX9_PWM_TABLE("V1", "V0", "V", "Vmax", "V");
CParam CElemVCVS::m_param_ccvs_pwm[] = KX9_PWM_TABLE("V1", "V0", "V", "Imax", "A");
CParam CElemVCVS::m_param_vccs_pwm[] = KX9_PWM_TABLE("I1", "I0", "A", "Vmax", "V");
CParam CElemVCVS::m_param_cccs_pwm[] = KX9_PWM_TABLE("I1", "I0", "A", "Imax", "A");
#undef KX9_PWM_TABLE

// One table serves all four types, since the units of the curve are set for each element by
// SetPWLLabels in the constructor.
CParam CElemVCVS::m_param_pwl[] = {elem::Row<&CElemVCVS::pwl>(CParam::kPWL, "pwl", nullptr), {}};

// No model is an AC input.
#define KX9_CONTROLLED_MODELS(LIN, VALUE_NAME, VALUE, FUNC, VCO, VCO_NAME, ONE, PWM, EXTRA)        \
    {                                                                                              \
        {.name = "Linear",                                                                         \
         .id = MODEL_LINEAR,                                                                       \
         .params = LIN,                                                                            \
         .main_value = 0,                                                                          \
         .extra = EXTRA,                                                                           \
         .flags = kVIP},                                                                           \
            {.name = VALUE_NAME,                                                                   \
             .id = MODEL_V,                                                                        \
             .params = VALUE,                                                                      \
             .main_value = 0,                                                                      \
             .extra = EXTRA,                                                                       \
             .flags = kVIP},                                                                       \
            {.name = "Function",                                                                   \
             .id = MODEL_FUNCTION,                                                                 \
             .params = FUNC,                                                                       \
             .main_value = 0,                                                                      \
             .extra = EXTRA,                                                                       \
             .flags = kVIP},                                                                       \
            {.name = "PWL",                                                                        \
             .id = MODEL_PWL,                                                                      \
             .params = m_param_pwl,                                                                \
             .main_value = -1,                                                                     \
             .extra = EXTRA,                                                                       \
             .flags = kVIPS},                                                                      \
            {.name = VCO_NAME,                                                                     \
             .id = MODEL_VCO,                                                                      \
             .params = VCO,                                                                        \
             .main_value = -1,                                                                     \
             .extra = EXTRA,                                                                       \
             .flags = kVIP},                                                                       \
            {.name = "One-shot",                                                                   \
             .id = MODEL_ONE_SHOT,                                                                 \
             .params = ONE,                                                                        \
             .main_value = 2,                                                                      \
             .extra = EXTRA,                                                                       \
             .flags = kVIP},                                                                       \
            {.name = "PWM",                                                                        \
             .id = MODEL_PWM,                                                                      \
             .params = PWM,                                                                        \
             .main_value = -1,                                                                     \
             .extra = EXTRA,                                                                       \
             .flags = kVIP},                                                                       \
            {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},  \
        {}                                                                                         \
    }
// The last argument is the number of extra unknowns: 1 for voltage control, where first_extra is
// the output branch, and 2 for current control, where first_extra + 1 is the branch that senses
// the control current. Stamp and Control rely on that layout.
const SElemModel CElemVCVS::m_models_vcvs[] =
    KX9_CONTROLLED_MODELS(m_param_vcvs_lin, "V", m_param_v, m_param_v_func, m_param_vcvs_vco, "VCO",
                          m_param_vcvs_one, m_param_vcvs_pwm, 1);
const SElemModel CElemVCVS::m_models_ccvs[] =
    KX9_CONTROLLED_MODELS(m_param_ccvs_lin, "V", m_param_v, m_param_v_func, m_param_ccvs_vco, "CCO",
                          m_param_ccvs_one, m_param_ccvs_pwm, 2);
const SElemModel CElemVCVS::m_models_vccs[] =
    KX9_CONTROLLED_MODELS(m_param_vccs_lin, "I", m_param_i, m_param_i_func, m_param_vccs_vco, "VCO",
                          m_param_vccs_one, m_param_vccs_pwm, 1);
const SElemModel CElemVCVS::m_models_cccs[] =
    KX9_CONTROLLED_MODELS(m_param_cccs_lin, "I", m_param_i, m_param_i_func, m_param_cccs_vco, "CCO",
                          m_param_cccs_one, m_param_cccs_pwm, 2);
#undef KX9_CONTROLLED_MODELS

namespace {
constexpr std::array<SLabelPoints, 4> kLabels = {{{.name = {32, -30}, .value = {32, 42}},
                                                  {.name = {24, -40}, .value = {42, -40}},
                                                  {.name = {32, 48}, .value = {32, -30}},
                                                  {.name = {40, 58}, .value = {24, 58}}}};
} // namespace

// All four entries create the same class, so views, models and type_id have to agree within an
// entry. Giving a current-controlled type the models of a voltage-controlled one would leave it
// without the unknown for its sensing branch.
const SElemType CElemVCVS::m_elemtype[4] = {
    {.code = "V_VCVS",
     .type_id = kTypeVCVS,
     .createcmp = CreateCmp<CElemVCVS>,
     .pins = 4,
     .body = &body,
     .picture = pict_vs,
     .views = view_vc,
     .models = m_models_vcvs,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\nvoltage source",
     .label_points = kLabels,
     .help_id = 10660},
    {.code = "V_CCVS",
     .type_id = kTypeCCVS,
     .createcmp = CreateCmp<CElemVCVS>,
     .pins = 4,
     .body = &body,
     .picture = pict_vs,
     .views = view_cc,
     .models = m_models_ccvs,
     .orientation_rule = 1,
     .display_name = "Current controlled\nvoltage source",
     .label_points = kLabels,
     .help_id = 10670},
    {.code = "I_VCCS",
     .type_id = kTypeVCCS,
     .createcmp = CreateCmp<CElemVCVS>,
     .pins = 4,
     .body = &body,
     .picture = pict_cs,
     .views = view_vc,
     .models = m_models_vccs,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\ncurrent source",
     .label_points = kLabels,
     .help_id = 10310},
    {.code = "I_CCCS",
     .type_id = kTypeCCCS,
     .createcmp = CreateCmp<CElemVCVS>,
     .pins = 4,
     .body = &body,
     .picture = pict_cs,
     .views = view_cc,
     .models = m_models_cccs,
     .orientation_rule = 1,
     .display_name = "Current controlled\ncurrent source",
     .label_points = kLabels,
     .help_id = 10320},
};

// Objects in one source file are initialised in the order of their definitions, so this one has to
// stay below the tables that it registers.
static const ElemTypeRegistration registration(CElemVCVS::m_elemtype);

// Every model gets its defaults here, whichever one is selected later, so that a change of model
// finds usable values. The base constructor has to run first because the switch below depends on
// type_id.
CElemVCVS::CElemVCVS(const SElemType* elem_type) : CCmp(elem_type) {
    m_k.SetVal(1.0);
    m_function.assign(1, 'x'); // GCC 12 warns -Wrestrict, falsely, on = "x" here
    m_ic.SetVal(0.0);
    m_v.SetVal(0.0);
    m_v0.SetVal(0.0);
    m_v1.SetVal(10.0);
    m_phase.SetVal(0.0);
    m_max.SetVal(1.0);
    m_wave.texts = m_vcotype_text;
    m_threshold.SetVal(0.0);
    m_width.SetVal(0.1);
    m_sensitivity.SetVal(1.0);
    m_frequency.SetVal(1.0);
    elem::CreateInputVars(m_vars);
    // The first unit is that of the control and the second that of the gain, output per control.
    // The default branch is the CCCS.
    switch (type_id) {
    case kTypeVCVS:
        elem::SetPWLLabels(pwl, "V", "K, V/V", "K(V)", "V(V)");
        break;
    case kTypeCCVS:
        elem::SetPWLLabels(pwl, "A", "K, V/A", "K(I)", "V(I)");
        break;
    case kTypeVCCS:
        elem::SetPWLLabels(pwl, "V", "K, A/V", "K(V)", "I(V)");
        break;
    default:
        elem::SetPWLLabels(pwl, "A", "K (A/A)", "K(I)", "I(I)");
        break;
    }
}

bool CElemVCVS::IsCurrentOutput() const {
    return type_id == kTypeVCCS || type_id == kTypeCCCS;
}

// This test and IsCurrentOutput are independent, and together they tell the four types apart: a
// CCCS answers true to both, a VCVS to neither.
bool CElemVCVS::IsCurrentControl() const {
    return type_id == kTypeCCVS || type_id == kTypeCCCS;
}

// Pin 3 is the positive control pin: 3 V there and 1 V on pin 2 give a control of 2. A current
// control is the unknown of the sensing branch, which holds a meaning only because Stamp has
// shorted pins 2 and 3 through that branch.
double CElemVCVS::Control(const CCalc* calc) const {
    if (IsCurrentControl()) return calc->x[first_extra + 1];
    return calc->x[nodes[3]] - calc->x[nodes[2]];
}

// The values of all models are handled whatever the current model is, so those of unselected
// models are kept too. The attribute names are the same for the four types: "v1" also carries the
// I1 of a current source and "dfdv" the dFdI of a CCO.
bool CElemVCVS::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("k", &m_k);
    m_function = node->AttributeSafe("f", m_function);
    node->SerializeFormula("v", &m_v);
    node->SerializeFormula("v0", &m_v0);
    node->SerializeFormula("v1", &m_v1);
    node->SerializeFormula("dfdv", &m_sensitivity);
    m_wave.index = node->AttributeInt("vcotype", m_wave.index);
    node->SerializeFormula("thr", &m_threshold);
    node->SerializeFormula("width", &m_width);
    node->SerializeFormula("max", &m_max);
    node->SerializeFormula("fpwm", &m_frequency);
    node->SerializeFormula("phase", &m_phase);
    if (with_ic) node->SerializeFormula("ic", &m_ic);
    return true;
}

CParam* CElemVCVS::GetParams() {
    return elem::BindModelParams(*this);
}

// The results of the single checks are dropped on purpose: the check object gathers them and Ok
// gives the verdict. One bad value thus does not stop the others of the model from being checked.
bool CElemVCVS::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // The second test runs only if the formula could be evaluated, so it never judges a stale
    // number.
    const auto finite = [&check](const CFormula& f) {
        return check.Formula(f) && check.FiniteEq(f);
    };
    const auto levels = [&] {
        finite(m_v0);
        finite(m_v1);
    };
    switch (model) {
    case MODEL_FUNCTION:
        finite(m_ic);
        break;
    case MODEL_V:
        finite(m_v);
        break;
    case MODEL_LINEAR:
        // The gain is not tested for being finite, because StampGain gives an infinite k a meaning
        // of its own.
        check.Formula(m_k);
        break;
    case MODEL_VCO:
        levels();
        finite(m_sensitivity);
        finite(m_phase);
        break;
    case MODEL_PWM:
        levels();
        // Full scale and frequency must be above zero because both are divisors: PwmStep divides
        // the control by m_max, and Init and PwmStep divide by the frequency.
        check.Formula(m_max) && check.Positive(m_max) && check.FiniteEq(m_max);
        check.Formula(m_frequency) && check.Positive(m_frequency) && check.FiniteEq(m_frequency);
        finite(m_phase);
        break;
    case MODEL_ONE_SHOT:
        levels();
        // A width of 0 is accepted, a negative one is not.
        check.Formula(m_width) && check.NotNegative(m_width) && check.FiniteEq(m_width);
        break;
    default:
        break;
    }
    return check.Ok();
}

// Operations that a model has no use for return true, which counts as success. False comes only
// from a stamp, an evaluation or a linearisation that failed.
bool CElemVCVS::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return model == run_model || Init(t);
    case CALC_GET_STATE:
        // SaveIC needs this time to turn the absolute start of the next PWM period into a phase,
        // so it must belong to the state that is being saved.
        m_state_t = calc->t;
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_OUTPUTS:
        // The expression is evaluated here and the value stored in m_y. CALC_SOURCES only hands
        // over the stored value, so the source works with the last output calculated, or with IC
        // before there is one.
        return model != MODEL_FUNCTION || CalculateY(calc, t);
    case CALC_SOURCES:
        if (model == MODEL_FUNCTION)
            calc->SetY(first_extra, m_y);
        else if (model == MODEL_VCO)
            VcoSource(calc, t);
        return true;
    case CALC_UPDATE_INPUTS:
        // The comparison is strict, so a control exactly at the threshold counts as low.
        if (model == MODEL_ONE_SHOT) state_aux = Control(calc) - m_threshold.value > 0 ? 1 : 0;
        return true;
    case CALC_AC_LINEARISE:
        if (model != MODEL_FUNCTION) return true;
        // The slope is taken at the present control value with 0 in place of the time. Stamp uses
        // it as the gain in an AC analysis, so this operation has to come before that stamp.
        m_slope = 0.0;
        elem::SetInputVars(m_vars, 0.0, Control(calc));
        return calc->LinearizeFunction(m_function, owner, &m_vars, &m_slope, 1);
    case CALC_STAMP_FLOATING:
        elem::SetPassiveGroups(*this, IsCurrentControl() ? elem::EControl::kCurrent
                                                         : elem::EControl::kVoltage);
        return true;
    default:
        return true;
    }
}

// A source set up again for the model it ran with carries on as it stood.
bool CElemVCVS::Init(double t) {
    switch (model) {
    case MODEL_FUNCTION:
        // CALC_SOURCES may ask for the output before CalculateY has run, so m_y must hold a value
        // from the start.
        m_y = m_ic.value;
        break;
    case MODEL_VCO:
        // The accumulated phase starts at 0 without the Phase parameter, which VcoSource adds at
        // each reading. Including it here would count it twice.
        m_last_t = t;
        m_phase_acc = 0.0;
        break;
    case MODEL_PWM:
        state = 0;
        // The phase delays the first period: 90 degrees at 1 Hz gives 90 / 360 / 1 = 0.25 s. Until
        // then the state stays 0 and the output at the low level. Both times are equal, so that
        // the first switching instant is the start of a period.
        m_phase_acc = m_last_t = m_phase.value / 360.0 / m_frequency.value;
        break;
    case MODEL_ONE_SHOT:
        state = 0;
        m_last_t = 0.0;
        break;
    default:
        break;
    }
    return true;
}

bool CElemVCVS::Stamp(CCalc* calc) {
    const int n0 = nodes[0];
    const int n1 = nodes[1];
    // A voltage output with exactly one pin on node 0 fixes the voltage of its other node, so that
    // node is passed to CheckOut first. With both pins or neither on node 0 there is no such
    // single node, and a current output fixes none.
    if (!IsCurrentOutput() && (n0 == 0) != (n1 == 0) &&
        !calc->CheckOut(n0 == 0 ? n1 : n0, this, -1))
        return false;
    // The sensing branch is stamped for every model, ahead of the switch, even where the output is
    // a plain value, because Control reads its unknown.
    if (IsCurrentControl() &&
        !elem::StampSenseShort(calc, *this, nodes[2], nodes[3], first_extra + 1))
        return false;
    switch (model) {
    case MODEL_LINEAR:
        return StampGain(calc, m_k.value);
    case MODEL_PWL: {
        double k = 0.0;
        double u = 0.0;
        // On the present segment the output is k x control + u. The gain goes into the matrix like
        // that of the linear model, and only the offset is added.
        pwl.GetKU(&k, &u);
        if (!StampGain(calc, k)) return false;
        calc->SetU(first_extra, u);
        return true;
    }
    case MODEL_FUNCTION:
        if (elem::IsAC(calc)) return StampGain(calc, m_slope);
        // The row is marked as a signal and stamped with 0. The value itself comes later through
        // SetY on the same row, as it does for the oscillator.
        calc->SetYsignal(first_extra);
        return StampValue(calc, 0.0);
    case MODEL_VCO:
        calc->SetYsignal(first_extra);
        return StampValue(calc, 0.0);
    case MODEL_PWM:
    case MODEL_ONE_SHOT:
        calc->SetYsignal(first_extra);
        // State 1 is the high level for both models: PwmStep sets it for the duty part and the
        // one-shot helper for the pulse.
        return StampValue(calc, state == 1 ? m_v1.value : m_v0.value);
    case MODEL_V:
        return StampValue(calc, m_v.value);
    default:
        return true;
    }
}

// Output = k x control; an infinite k holds the control at 0 and leaves the output free.
bool CElemVCVS::StampGain(CCalc* calc, double k) {
    const int n0 = nodes[0];
    const int n1 = nodes[1];
    const int e = first_extra;
    bool ok = true;
    switch (type_id) {
    case kTypeVCCS:
        ok = calc->SetVCCS(n0, n1, nodes[2], nodes[3], e, k);
        break;
    // With current control the unknown e + 1 takes the place of the two control nodes, which the
    // sensing short has already connected.
    case kTypeCCCS:
        ok = calc->SetCCCS(n0, n1, e, e + 1, k);
        break;
    case kTypeVCVS:
        ok = calc->SetVCVS(n0, n1, nodes[2], nodes[3], e, k);
        break;
    default:
        ok = calc->SetCCVS(n0, n1, e, e + 1, k);
        break;
    }
    return ok || elem::StampFailed(calc, this);
}

bool CElemVCVS::StampValue(CCalc* calc, double value) {
    const bool ok = IsCurrentOutput() ? calc->SetI(nodes[0], nodes[1], first_extra, value)
                                      : calc->SetV(nodes[0], nodes[1], first_extra, value);
    return ok || elem::StampFailed(calc, this);
}

bool CElemVCVS::CalculateY(CCalc* calc, double t) {
    // The result goes through a local variable, so an expression that fails leaves the last good
    // output in m_y.
    elem::SetInputVars(m_vars, t, Control(calc));
    double v = 0.0;
    if (!formula(m_function, v, calc->doc, &m_vars, owner, true))
        return calc->SetCmpError(this, m_global_errstr.c_str());
    m_y = v;
    return true;
}

// The oscillator's phase advances by the frequency that the present control asks for.
void CElemVCVS::VcoSource(CCalc* calc, double t) {
    // There is no centre frequency: a control of 0 stops the oscillator where it is and a negative
    // one runs it backwards.
    const double f = m_sensitivity.value * Control(calc);
    // The phase is counted in cycles. At 1 Hz/V, a control of 2 V over a step of 0.1 s adds 0.2
    // cycle. A second call for the same t adds nothing, because m_last_t has already caught up.
    m_phase_acc += (t - m_last_t) * f;
    m_last_t = t;
    const double u = m_phase_acc + m_phase.value / 360.0;
    // The fraction of the cycle keeps the sine on phase however many cycles have passed, and
    // keeps every waveform between its levels when the phase runs backwards.
    const double w = u - std::floor(u);
    const double v0 = m_v0.value;
    const double v1 = m_v1.value;
    double out = 0.0;
    switch (m_wave.index) {
    case 0:
        // The sine uses V0 as its offset and V1 as its amplitude, whereas the other waveforms run
        // between the two. With V0 = 0 and V1 = 10 it swings from -10 to 10.
        out = v0 + v1 * std::sin(2 * kPi * w);
        break;
    case 1:
        // The cycle begins with its low half.
        out = w >= 0.5 ? v1 : v0;
        break;
    case 2:
        // The wave rises in the first half and falls in the second. From 0 to 10 it gives 5 at w =
        // 0.25, 10 at 0.5 and 5 again at 0.75.
        out = v0 + 2 * (w <= 0.5 ? w : 1 - w) * (v1 - v0);
        break;
    case 3:
        out = v0 + w * (v1 - v0);
        break;
    default:
        // An index outside the list leaves the output as it was, though the phase has already
        // moved on.
        return;
    }
    m_y = out;
    calc->SetY(first_extra, out);
}

// The "ph" entry differs in meaning: for the oscillator it is the phase in cycles, for the PWM the
// time in seconds at which the next period starts. SaveIC has to treat the two apart.
AnsiString CElemVCVS::GetState() const {
    AnsiString text;
    if (model == MODEL_FUNCTION)
        add_csv_hex(text, "f", m_y);
    else if (model == MODEL_VCO || model == MODEL_PWM)
        add_csv_hex(text, "ph", m_phase_acc);
    return text;
}

AnsiString CElemVCVS::SaveIC(bool store) {
    const AnsiString state_text = GetState();
    if (model == MODEL_FUNCTION)
        return elem::SaveICFromState(state_text, store, {{"f", "IC", &m_ic}});
    AnsiString result;
    if (state_text.empty()) return result;
    // Without store the caller gets only the name of the parameter that would change, and nothing
    // is written.
    if (!store) return "Phase";
    const double ph = get_csv_hex(state_text, "ph", 0.0);
    if (model == MODEL_VCO) {
        // Whole cycles are dropped. A phase of 2.75 cycles with Phase = 90 gives 990 + 90 = 1080
        // degrees, which becomes 0. The new value includes the old Phase because Init restarts the
        // accumulated part at 0.
        m_phase.SetVal(std::fmod(ph * 360 + m_phase.value, 360));
    } else {
        // A run from 0 continues the pulse train of the run whose state was taken at
        // m_state_t: its next period starts ph - m_state_t later. A period that began just
        // then starts at 0.
        const double f = m_frequency.value;
        // If the next period starts at 1.0 s and the state was taken at 0.75 s, 0.25 s remain,
        // which at 1 Hz becomes a Phase of 90. Init turns that back into a first period at 0.25 s.
        double ahead = std::max(0.0, ph - m_state_t);
        if (CompareValues(ahead * f, 1.0) == 0) ahead = 0.0;
        m_phase.SetVal(ahead * f * 360);
    }
    add_csv_double(result, "Phase", m_phase.value);
    return result;
}

// For the remaining models the changed flag is left as the caller set it, since they have no zone
// that depends on the control. PWM is among them because it switches by time alone.
bool CElemVCVS::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (model == MODEL_PWL) {
        changed = pwl.CheckPWL(Control(calc), commit);
    } else if (model == MODEL_ONE_SHOT) {
        // A rising control restarts a running pulse.
        OneShot().Zone(calc, Control(calc) - m_threshold.value, commit, changed);
    }
    return true;
}

// For every model but PWL this returns false and leaves min and max untouched.
bool CElemVCVS::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    return model == MODEL_PWL && elem::PWLRange(pwl, min, max);
}

// Only the piecewise-linear model has states that a solution chooses.
bool CElemVCVS::StateFollowsSolution() const {
    return model != MODEL_PWL;
}

// This makes the same test as CheckZone does for the PWL model, but returns the answer directly.
bool CElemVCVS::CheckState(CCalc* calc, bool commit) {
    return model == MODEL_PWL && pwl.CheckPWL(Control(calc), commit);
}

void CElemVCVS::CalcNewStep(CCalc* calc, double t, double& next, double& max_step,
                            double& /*cap*/) {
    // The other models leave the step limits to the caller, as they have no switching instants to
    // meet.
    if (model == MODEL_PWM) {
        PwmStep(calc, t, next, max_step);
    } else if (model == MODEL_ONE_SHOT) {
        OneShot().NewStep(t, next, max_step);
    }
}

elem::SOneShot CElemVCVS::OneShot() {
    // The helper is built anew on each call, and what must last between calls stays in the
    // element. Here m_last_t belongs to the pulse timing; the oscillator uses the same field for
    // its last update and the PWM for its next switching instant, so Init must set it afresh when
    // the model changes.
    return {state_aux, state, 1, m_last_t, m_width.value};
}

// Each period starts at P (m_phase_acc) high for the duty control / full scale, clamped to
// 0..1, sampled then; E (m_last_t) is the next switching instant. A high or low part of no
// length is skipped, so that a duty of 0 or 1 gives no step at the other level.
void CElemVCVS::PwmStep(CCalc* calc, double t, double& next, double& max_step) {
    double& period_start = m_phase_acc;
    double& switch_t = m_last_t;
    // The step ended before the switching instant, so nothing changes yet and that instant is
    // simply asked for again.
    if (CompareValues(t, switch_t) < 0) {
        next = switch_t;
        return;
    }
    if (state == 1) {
        state = 0;
        const double high_end = switch_t;
        // The high part has ended. The start of the period was already moved on when this one
        // began, so it now marks the end of the low part.
        switch_t = period_start;
        if (CompareValues(t, switch_t) < 0) {
            next = switch_t;
            // A quarter of the coming interval is the largest step, so that even a short part gets
            // several points. At 1 Hz with a duty of 0.25 the low part lasts 0.75 s and the limit
            // is 0.1875 s.
            max_step = (switch_t - high_end) * 0.25;
            return;
        }
    }
    const double period = 1.0 / m_frequency.value;
    // A control of 2 with a full scale of 5 at 1 kHz gives 0.4 ms high. A negative control gives 0
    // and one above full scale the whole period, so the high part never runs into the next period.
    const double high = std::min(period, std::max(0.0, period * Control(calc) / m_max.value));
    switch_t = period_start + high;
    period_start += period;
    if (CompareValues(t, switch_t) < 0) {
        state = 1;
        max_step = high * 0.25;
    } else {
        // With no high part the state stays 0 and the next stop is the following period, where the
        // control is sampled again. At a duty of 1 the low part is the one that vanishes, and the
        // code falls through from the end of the high part straight to a new period.
        switch_t = period_start;
        max_step = period * 0.25;
    }
    next = switch_t;
}
