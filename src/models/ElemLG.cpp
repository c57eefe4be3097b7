/*
 * Describes and simulates logic generators whose output drives a net's logic level directly,
 * without an unknown of their own for that output. Static tables give each type its pins,
 * pictures, parameters and models, and one class serves them all, branching on type_id and model.
 * During a run, Init sets the start level, CheckZone moves the internal level as the control
 * crosses its limits, and StampOutput turns that level into the output of the present view.
 * Control is the shared source of the signed distance from the threshold. The internal level stays
 * uninverted throughout, so a conversion through OutputOf is needed wherever an output level is
 * read or set.
 */
#include "models/ElemLG.h"

#include "document/Doc.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

namespace {

// The enumerators need constant initialisers, so the ids are computed from the type codes at
// compile time. That lets the switches on type_id below use them as case labels. The strings must
// stay equal to the codes in m_elemtype.
enum : std::int32_t {
    kTypeLG = palette::TypeId("Y_LG"),
    kTypeCLG = palette::TypeId("Y_CLG"),
    kTypeVCLG = palette::TypeId("Y_VCLG"),
    kTypeCCLG = palette::TypeId("Y_CCLG")
};

// Only voltage can be traced: GetTraceNodes names a node pair but no branch that would carry an
// output current.
constexpr std::int32_t kV = TRACE_FLAG_VOLTAGE;

// Stroke codes for the picture tables. In the tables below M and L are followed by x and y, C by
// three numbers, and a 0 in the place of a code ends the picture.
constexpr SPicture M = 'm', L = 'l', C = 'c';

constexpr CParam::Kind kNum = CParam::kFormula;

} // namespace

// Pin 0 is the output; pin 1 the logic control, or pins 1 and 2 the control port.
const CPin CElemLG::pin_lg[1] = {{{2, 0}, 2, true}};
// The order of the pins is fixed by the code: nodes[0] is stamped as the output and Control reads
// nodes[1].
const CPin CElemLG::pin_clg[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// Pin 1 is the positive side and pin 2 the negative side of the voltage that Control takes. The
// current-controlled type uses the same pins for the two ends of its sensing short.
const CPin CElemLG::pin_vclg[3] = {{{2, 0}, 2, true}, {{0, -1}, 1, false}, {{0, 1}, 3, false}};

// The housing with a pulse sign; the control leads of the controlled types; the output lead,
// with the inverting bubble in the second view.
#define KX9_LG_HOUSING                                                                             \
    M, 14, -18, L, 14, 18, L, 44, 18, L, 52, 0, L, 44, -18, L, 14, -18, M, 20, 6, L, 28, 6, L, 28, \
        -6, L, 36, -6, L, 36, 6, L, 42, 6
// The housing macro carries no closing 0, so each table can add its own strokes after it and must
// then end the list itself.
const SPicture CElemLG::pict_lg[] = {KX9_LG_HOUSING, 0};
const SPicture CElemLG::pict_clg[] = {
    KX9_LG_HOUSING, M, 0, 0, L, 14, 0, M, 6, -4, L, 14, 0, L, 6, 4, 0};
const SPicture CElemLG::pict_vclg[] = {KX9_LG_HOUSING,
                                       M,
                                       0,
                                       -32,
                                       L,
                                       0,
                                       -20,
                                       M,
                                       0,
                                       20,
                                       L,
                                       0,
                                       32,
                                       M,
                                       10,
                                       -12,
                                       L,
                                       2,
                                       -12,
                                       M,
                                       10,
                                       12,
                                       L,
                                       2,
                                       12,
                                       M,
                                       6,
                                       -16,
                                       L,
                                       6,
                                       -8,
                                       0};
const SPicture CElemLG::pict_cclg[] = {
    KX9_LG_HOUSING, M, 0, -32, L, 0, 32, M, -6, 6, L, 0, 18, L, 6, 6, 0};
#undef KX9_LG_HOUSING
// The plain lead runs from the pin at x = 64 to the tip of the housing at x = 52.
const SPicture CElemLG::pict_lgp[] = {M, 64, 0, L, 52, 0, 0};
// The lead stops at x = 59 to leave room for the bubble, which with radius 5 around x = 55 reaches
// from 50 to 60.
const SPicture CElemLG::pict_lgn[] = {M, 64, 0, L, 59, 0, C, 55, 0, 5, 0};

// The order of the views carries meaning: OutputOf inverts when view is 1, so the picture with the
// bubble has to stay second. The empty entry closes the list.
const SElemView CElemLG::view_lg[] = {{pin_lg, pict_lgp, nullptr}, {pin_lg, pict_lgn, nullptr}, {}};
const SElemView CElemLG::view_clg[] = {
    {pin_clg, pict_lgp, nullptr}, {pin_clg, pict_lgn, nullptr}, {}};
// Used by both the voltage- and the current-controlled type, as their pins sit in the same places.
const SElemView CElemLG::view_vclg[] = {
    {pin_vclg, pict_lgp, nullptr}, {pin_vclg, pict_lgn, nullptr}, {}};

// This IC is the level wanted at the output, after any inversion; Init converts it into the
// internal level.
CParam CElemLG::m_param_clg_v[] = {elem::Row<&CElemLG::m_ic>(CParam::kHighLow, "IC", nullptr), {}};
// The one-shot has no width field of its own. It borrows m_w of the waveform, the same field the
// Single and Pulse models edit, so a width entered for one of them also shows in the others.
CParam CElemLG::m_param_clg_one[] = {elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"), {}};
CParam CElemLG::m_param_step[] = {elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"), {}};
CParam CElemLG::m_param_single[] = {elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),
                                    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                    {}};
CParam CElemLG::m_param_pulse[] = {elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),
                                   elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),
                                   elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                   {}};
// Step edits m_cw, not the m_w behind the Width rows of the other tables.
CParam CElemLG::m_param_clock[] = {elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),
                                   elem::SignalRow<&CSignal::m_cw>(kNum, "Step", "s"),
                                   elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                   {}};
CParam CElemLG::m_param_list[] = {
    elem::SignalRow<&CSignal::m_list>(CParam::kLogicList, "List", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
CParam CElemLG::m_param_file[] = {
    elem::SignalRow<&CSignal::m_file>(CParam::kDataFile, "File", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
// Hysteresis is the full distance between the two switching points. CheckZone puts half of it on
// each side of the threshold.
CParam CElemLG::m_param_vclg_v[] = {elem::Row<&CElemLG::m_threshold>(kNum, "Threshold", "V"),
                                    elem::Row<&CElemLG::m_hysteresis>(kNum, "Hysteresis", "V"),
                                    elem::Row<&CElemLG::m_ic>(CParam::kHighLow, "IC", nullptr),
                                    {}};
CParam CElemLG::m_param_vclg_one[] = {elem::Row<&CElemLG::m_threshold>(kNum, "Threshold", "V"),
                                      elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),
                                      {}};
// The same fields as for the voltage-controlled type, with the unit changed to amperes, because
// Control compares them with a current here.
CParam CElemLG::m_param_cclg_v[] = {elem::Row<&CElemLG::m_threshold>(kNum, "Threshold", "A"),
                                    elem::Row<&CElemLG::m_hysteresis>(kNum, "Hysteresis", "A"),
                                    elem::Row<&CElemLG::m_ic>(CParam::kHighLow, "IC", nullptr),
                                    {}};
CParam CElemLG::m_param_cclg_one[] = {elem::Row<&CElemLG::m_threshold>(kNum, "Threshold", "A"),
                                      elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),
                                      {}};

// The waveforms of a logic generator.
#define KX9_LG_WAVEFORMS                                                                           \
    {.name = "Step", .id = MODEL_STEP, .params = m_param_step, .main_value = -1, .flags = kV},     \
        {.name = "Single",                                                                         \
         .id = MODEL_SINGLE,                                                                       \
         .params = m_param_single,                                                                 \
         .main_value = -1,                                                                         \
         .flags = kV},                                                                             \
        {.name = "Pulse",                                                                          \
         .id = MODEL_PULSE,                                                                        \
         .params = m_param_pulse,                                                                  \
         .main_value = -1,                                                                         \
         .flags = kV},                                                                             \
        {.name = "Clock",                                                                          \
         .id = MODEL_CLOCK,                                                                        \
         .params = m_param_clock,                                                                  \
         .main_value = -1,                                                                         \
         .flags = kV},                                                                             \
        {.name = "List", .id = MODEL_LIST, .params = m_param_list, .main_value = -1, .flags = kV}, \
        {.name = "File", .id = MODEL_FILE, .params = m_param_file, .main_value = 0, .flags = kV},  \
    {}

// Low and High need no parameters: StampOutput derives their level from the model id alone.
const SElemModel CElemLG::m_models_lg[] = {
    {.name = "Low", .id = MODEL_OFF, .main_value = -1, .flags = kV},
    {.name = "High", .id = MODEL_ON, .main_value = -1, .flags = kV},
    KX9_LG_WAVEFORMS,
};
// For the One-shot main_value is 0 because Width is the first row of its table. In the tables of
// the analog-controlled types Threshold comes first, so the index there is 1; it must follow if
// rows are moved.
const SElemModel CElemLG::m_models_clg[] = {
    {.name = "Gate", .id = MODEL_V, .params = m_param_clg_v, .main_value = -1, .flags = kV},
    {.name = "Low", .id = MODEL_OFF, .main_value = -1, .flags = kV},
    {.name = "High", .id = MODEL_ON, .main_value = -1, .flags = kV},
    {.name = "One-shot",
     .id = MODEL_ONE_SHOT,
     .params = m_param_clg_one,
     .main_value = 0,
     .flags = kV},
    KX9_LG_WAVEFORMS,
};
// The waveforms are left out here, so the signal branches of Init, CheckParams and CheckZone do
// not come into play for the analog-controlled types.
const SElemModel CElemLG::m_models_vclg[] = {
    {.name = "Gate", .id = MODEL_V, .params = m_param_vclg_v, .main_value = -1, .flags = kV},
    {.name = "High", .id = MODEL_ON, .main_value = -1, .flags = kV},
    {.name = "Low", .id = MODEL_OFF, .main_value = -1, .flags = kV},
    {.name = "One-shot",
     .id = MODEL_ONE_SHOT,
     .params = m_param_vclg_one,
     .main_value = 1,
     .flags = kV},
    {},
};
// The current-controlled generator's one extra unknown is its control current.
const SElemModel CElemLG::m_models_cclg[] = {
    {.name = "Gate",
     .id = MODEL_V,
     .params = m_param_cclg_v,
     .main_value = -1,
     .extra = 1,
     .flags = kV},
    {.name = "High", .id = MODEL_ON, .main_value = -1, .extra = 1, .flags = kV},
    {.name = "Low", .id = MODEL_OFF, .main_value = -1, .extra = 1, .flags = kV},
    {.name = "One-shot",
     .id = MODEL_ONE_SHOT,
     .params = m_param_cclg_one,
     .main_value = 1,
     .extra = 1,
     .flags = kV},
    {},
};

#undef KX9_LG_WAVEFORMS

namespace {
constexpr std::array<SLabelPoints, 4> kLabels = {{{.name = {32, -36}, .value = {32, 36}},
                                                  {.name = {22, -36}, .value = {40, -36}},
                                                  {.name = {32, 36}, .value = {32, -36}},
                                                  {.name = {40, 32}, .value = {22, 32}}}};
} // namespace

// All four entries create the same class, and type_id alone tells the objects apart afterwards.
// The pins count has to agree with the pin arrays in the views, since the methods index nodes by
// those positions.
const SElemType CElemLG::m_elemtype[4] = {
    {.code = "Y_LG",
     .type_id = kTypeLG,
     .createcmp = CreateCmp<CElemLG>,
     .pins = 1,
     .body = &body_lg,
     .picture = pict_lg,
     .views = view_lg,
     .models = m_models_lg,
     .display_name = "Logic generator",
     .label_points = kLabels,
     .help_id = 10890},
    {.code = "Y_CLG",
     .type_id = kTypeCLG,
     .createcmp = CreateCmp<CElemLG>,
     .pins = 2,
     .body = &body_lg,
     .picture = pict_clg,
     .views = view_clg,
     .models = m_models_clg,
     .display_name = "Logic controlled\nlogic generator",
     .label_points = kLabels,
     .help_id = 10900},
    {.code = "Y_VCLG",
     .type_id = kTypeVCLG,
     .createcmp = CreateCmp<CElemLG>,
     .pins = 3,
     .body = &body_vclg,
     .picture = pict_vclg,
     .views = view_vclg,
     .models = m_models_vclg,
     .display_name = "Voltage controlled\nlogic generator",
     .label_points = kLabels,
     .help_id = 10910},
    {.code = "Y_CCLG",
     .type_id = kTypeCCLG,
     .createcmp = CreateCmp<CElemLG>,
     .pins = 3,
     .body = &body_vclg,
     .picture = pict_cclg,
     .views = view_vclg,
     .models = m_models_cclg,
     .display_name = "Current controlled\nlogic generator",
     .label_points = kLabels,
     .help_id = 10920},
};

// Stands below the table because static objects of one source file are initialised in the order of
// their definitions.
static const ElemTypeRegistration registration(CElemLG::m_elemtype);

// The waveform gets a pointer to its element, and the base's m_signal is aimed at the waveform
// inside this very object. A memberwise copy would leave such pointers on the source object.
CElemLG::CElemLG(const SElemType* elem_type) : CCmp(elem_type), m_waveform(this) {
    m_signal = &m_waveform;
}

bool CElemLG::IsControlled() const {
    return type_id != kTypeLG;
}

bool CElemLG::IsCurrent() const {
    return type_id == kTypeCCLG;
}

// Returns how far the control lies above its threshold, so a positive result means high. With pin
// 1 at 5 V, pin 2 at 1 V and a threshold of 3 V the result is 4 - 3 = 1. The logic-controlled type
// uses the document's threshold instead of its own, and the current-controlled one reads its
// current from the extra unknown. The values come from calc->x, so the answer belongs to the
// solution held there at the time of the call.
double CElemLG::Control(const CCalc* calc) const {
    const double* x = calc->x.data();
    switch (type_id) {
    case kTypeCLG:
        return x[nodes[1]] - calc->doc->logic_threshold;
    case kTypeVCLG:
        return x[nodes[1]] - x[nodes[2]] - m_threshold.value;
    case kTypeCCLG:
        return x[first_extra] - m_threshold.value;
    default:
        return 0;
    }
}

// Threshold, hysteresis and the waveform are passed on for every type and model, so values not
// used by the present model are kept too. The start level takes part only when with_ic is set.
bool CElemLG::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("thr", &m_threshold);
    node->SerializeFormula("hyst", &m_hysteresis);
    m_waveform.SerializeSignal(node);
    if (with_ic) m_ic = node->AttributeInt("ic", m_ic);
    return true;
}

CParam* CElemLG::GetParams() {
    return elem::BindModelParams(*this);
}

// Waveform models hand the whole check to the signal. For the rest each && chain stops at its
// first failed test, and the outcome is collected in check, which is why the results of the
// expressions are not used.
bool CElemLG::CheckParams(CCalc* calc) {
    if (elem::IsSignalModel(model)) return m_waveform.CheckSignalParams(calc);
    elem::CParamChecks check(calc, this);
    const bool analog = type_id == kTypeVCLG || type_id == kTypeCCLG;
    // Formula comes first, ahead of the test on the resulting value. Gate and One-shot share this
    // check.
    const auto threshold = [&] { check.Formula(m_threshold) && check.FiniteEq(m_threshold); };
    if (model == MODEL_V && analog) {
        threshold();
        // A negative hysteresis would put the switch-on point below the switch-off point, and
        // between them the Gate would flip back and forth without settling.
        check.Formula(m_hysteresis) && check.FiniteEq(m_hysteresis) &&
            check.NotNegative(m_hysteresis);
    } else if (model == MODEL_ONE_SHOT) {
        // Only the width is needed by the logic-controlled one-shot; the analog types check their
        // threshold as well.
        const CFormula& w = m_waveform.m_w;
        check.Formula(w) && check.NotNegative(w) && check.FiniteEq(w);
        if (analog) threshold();
    }
    return check.Ok();
}

// The two ends of the sensing short return 1 because the short is an analog stamp and needs real
// nodes there. The remaining pins return 2, among them the voltage control pins, which are only
// read.
std::int32_t CElemLG::GetCmpPinType(std::int32_t pin_index) const {
    return IsCurrent() && (pin_index == 1 || pin_index == 2) ? 1 : 2;
}

// Operations not listed here need no work from this element and count as success.
bool CElemLG::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc, t);
    case CALC_CLEAR:
        m_waveform.ClearSignal();
        return true;
    case CALC_STAMP:
        // The sensing short is an analog stamp; the output replaces its net's row afterwards.
        if (!elem::IsSecondPass(calc))
            return !IsCurrent() ||
                   elem::StampSenseShort(calc, *this, nodes[2], nodes[1], first_extra);
        return StampOutput(calc);
    // There is no source value to fill in, as the level enters through StampOutput; only the time
    // is recorded for the waveform.
    case CALC_SOURCES:
        m_waveform.m_last_t = t;
        return true;
    // Records the control level for the one-shot. The comparison is strict, so a control exactly
    // at its threshold counts as low, and hysteresis plays no part.
    case CALC_UPDATE_INPUTS:
        state_aux = IsControlled() && Control(calc) > 0 ? 1 : 0;
        return true;
    // Pins with the same group number are joined inside the element. Pins 1 and 2 of the
    // current-controlled type share group 1 because of the sensing short, whereas the voltage
    // control pins stay apart.
    case CALC_STAMP_FLOATING:
        switch (type_id) {
        case kTypeCLG:
            elem::SetGroups(*this, {0, 1});
            break;
        case kTypeVCLG:
            elem::SetGroups(*this, {0, 1, 2});
            break;
        case kTypeCCLG:
            elem::SetGroups(*this, {0, 1, 1});
            break;
        default:
            elem::SetGroups(*this, {0});
            break;
        }
        return true;
    default:
        return true;
    }
}

// A controlled generator set up again for the model it ran with carries on as it stood.
bool CElemLG::Init(CCalc* calc, double t) {
    // run_model still holds the model of the earlier run at this point, which makes the difference
    // between going on and starting afresh.
    const bool same = model == run_model;
    if (elem::IsSignalModel(model)) {
        // A gated waveform that goes on must keep its signal untouched, hence the early return. On
        // a change of model the running mark is cleared before the new signal is created.
        if (type_id == kTypeCLG) {
            if (same) return true;
            m_waveform.m_running = 0;
        }
        if (!m_waveform.CreateSignal(calc)) return false;
        m_waveform.InitSignal(calc, t, type_id == kTypeLG);
    } else if (model == MODEL_V && !same) {
        // OutputOf is its own inverse, so it also turns an output level into the internal one. In
        // the second view an IC of High gives 1 - 1 = 0, and StampOutput makes 1 - 0 = 1 of it
        // again.
        state = OutputOf(m_ic != 0 ? 1 : 0);
    } else if (model == MODEL_ONE_SHOT && !same) {
        // The one-shot starts idle at internal level 0, which means a High output in the second
        // view.
        state = 0;
        m_one_end = 0;
    }
    return true;
}

// Chooses the level by model and forces it on the output net. High and Low bypass OutputOf, so the
// inverting view has no effect on them, and a model matching no branch gives Low.
bool CElemLG::StampOutput(CCalc* calc) {
    const int n = nodes[0];
    // The net is checked as an output before anything is written to it.
    if (!calc->CheckOut(n, this, -1)) return false;
    std::int32_t level = 0;
    if (elem::IsSignalModel(model))
        level = OutputOf(m_waveform.GetSignalState() ? 1 : 0);
    else if (model == MODEL_V || model == MODEL_ONE_SHOT)
        level = OutputOf(state);
    else if (model == MODEL_ON)
        level = 1;
    return calc->SetLogical(n, level) || elem::StampFailed(calc, this);
}

// For the controlled types only the Gate has a state to report, its level before inversion. An
// empty text means there is nothing to save, and SaveIC relies on that.
AnsiString CElemLG::GetState() const {
    AnsiString text;
    if (type_id == kTypeLG)
        text = elem::SignalState(m_waveform);
    else if (model == MODEL_V)
        add_csv_int(text, "s", state);
    return text;
}

// Without store it merely names the parameter that would change; with store it also sets m_ic and
// returns the new setting.
AnsiString CElemLG::SaveIC(bool store) {
    const AnsiString saved = GetState();
    if (saved.empty()) return saved;
    if (type_id == kTypeLG) return elem::SaveSignalIC(m_waveform, saved, store);
    if (model != MODEL_V) return {};
    if (!store) return "IC";
    // The saved s is internal while m_ic belongs to the output, so it is converted back. In the
    // second view s = 0 is stored as High, from which Init gets s = 0 again.
    m_ic = OutputOf(get_csv_int(saved, "s", 0) != 0 ? 1 : 0);
    AnsiString result;
    add_csv_string(result, "IC", m_ic != 0 ? "High" : "Low");
    return result;
}

// Tests whether the present solution calls for another level. It reports this through changed and
// alters the Gate's state only when commit is set, so a trial call leaves that state as it was.
bool CElemLG::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (IsControlled()) {
        const double d = Control(calc);
        const double h = type_id == kTypeCLG ? 0.0 : m_hysteresis.value * 0.5;
        if (elem::IsSignalModel(model)) {
            elem::GateSignalZone(calc, m_waveform, d, commit, changed);
        } else if (model == MODEL_V) {
            // With a threshold of 2 V and a hysteresis of 1 V, h is 0.5: the level rises once the
            // control exceeds 2.5 V and falls once it drops below 1.5 V. In between, and exactly
            // on a limit, the state holds.
            if ((state == 1 && d + h < 0) || (state == 0 && d - h > 0)) {
                changed = true;
                if (commit) state = 1 - state;
            }
        } else if (model == MODEL_ONE_SHOT) {
            OneShot().Zone(calc, d, commit, changed);
        }
    }
    // Outside the controlled branch because the uncontrolled generator offers the Clock too.
    if (model == MODEL_CLOCK) elem::AcceptClockEdge(m_waveform, commit, false, changed);
    return true;
}

// Waveforms and one-shots have instants of their own that the time step must respect. The Gate
// reacts only to its control, so it sets no limits here.
void CElemLG::CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) {
    if (elem::IsSignalModel(model))
        m_waveform.CalcSignalNewStep(calc, t, next, max_step, cap);
    else if (model == MODEL_ONE_SHOT)
        OneShot().NewStep(t, next, max_step);
}

// Traces the output net against ground, node 0. The kind is ignored, as voltage is the only
// quantity the models offer.
bool CElemLG::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                            std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    second_node = nodes[0];
    extra = 0;
    r = 0;
    return true;
}

// Gathers the one-shot's data from the element at each call, so the element's fields remain the
// place where it is kept. The list is positional and must follow the member order of SOneShot. The
// width comes from the waveform's m_w.
elem::SOneShot CElemLG::OneShot() {
    return {state_aux, state, 1, m_one_end, m_waveform.m_w.value};
}
