/*
 * Implements voltage and current sources, free or switched by a logic input, in one class that
 * tells the four types apart by type_id. Constant and one-shot levels are written by Stamp itself,
 * while waveforms are stamped with a zero level and get their value from m_waveform each time
 * CALC_SOURCES is called. Init must therefore have created the signal before the sources are
 * filled. For the controlled types, CheckZone compares the input with the document's logic
 * threshold and gates the waveform or fires the one-shot. CalcNewStep lets either of them
 * influence the time step.
 */
#include "models/ElemV.h"

#include "document/Doc.h"
#include "models/ElemLabel.h"
#include "models/ElemSignal.h"
#include "values/XMLNode.h"

namespace {

using enum EPassMarks;

// These ids tell the variants apart at run time; IsControlled and IsCurrent are built on them.
enum : std::int32_t {
    kTypeI = palette::TypeId("I_I"),
    kTypeCI = palette::TypeId("I_CI"),
    kTypeV = palette::TypeId("V_V"),
    kTypeCV = palette::TypeId("V_CV")
};

// The free sources add the AC source flag, the controlled ones do not. A Clock offers fewer traces
// than the other waveforms: a voltage clock has neither current nor power, and a current clock has
// no power.
constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
constexpr std::int32_t kVIPA = kVIP | TRACE_FLAG_AC_SOURCE;
constexpr std::int32_t kVA = TRACE_FLAG_VOLTAGE | TRACE_FLAG_AC_SOURCE;
constexpr std::int32_t kVIA = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_AC_SOURCE;

// Single letters keep the stroke lists below readable; each is followed by the coordinates it
// needs, three for the circle and two for a move or a line.
constexpr SPicture M = 'm', L = 'l', C = 'c';

// Short names for the parameter kinds, used by the table macro and the tables below.
constexpr CParam::Kind kNum = CParam::kFormula;
constexpr CParam::Kind kChoice = CParam::kChoice;

} // namespace

// Pin 1 is the positive end, pin 2 the control input of the controlled types.
const CPin CElemV::pin[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// The first two pins repeat those of the free source, so nodes[0] and nodes[1] mean the same for
// all four types, and Stamp need not know whether there is a control pin. The control input is
// nodes[2] and exists only here.
const CPin CElemV::pin_c[3] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}, {{1, 1}, 3, false}};

// A circle between the leads; the voltage source has a plus sign on the side of pin 1 and a
// bar on the side of pin 0, the current source an arrow towards pin 1.
const SPicture CElemV::pict_v[] = {C, 32, 0,  18, M, 0,  0,  L, 14, 0, M, 50, 0,  L, 64, 0, M, 20,
                                   0, L,  28, 0,  M, 24, -4, L, 24, 4, M, 40, -4, L, 40, 4, 0};
const SPicture CElemV::pict_i[] = {C, 32, 0, 18, M,  0, 0, L,  14, 0, M,  64, 0, L,  50, 0,
                                   M, 22, 0, L,  42, 0, M, 32, -6, L, 22, 0,  L, 32, 6,  0};
// The control lead from pin 2 with an arrow head into the circle.
const SPicture CElemV::pict_c[] = {M, 32, 32, L, 32, 18, M, 28, 26, L, 32, 18, L, 36, 26, 0};

// The free types draw nothing beyond the common picture; the controlled ones add the control lead
// as an overlay. The empty entry ends each list.
const SElemView CElemV::view[] = {{pin, nullptr, nullptr}, {}};
const SElemView CElemV::view_c[] = {{pin_c, pict_c, nullptr}, {}};

// This row names two members, one of this class and one of CElemLabel, so the table can serve a
// component of either class. A change here has to suit both.
CParam CElemV::m_param_v[] = {
    elem::Row<elem::kEither<&CElemV::m_v, &CElemLabel::m_v>>(kNum, "V", "V"), {}};
// The voltage and current waveform tables differ only in the names and unit of the levels.
#define KX9_WAVEFORM_TABLES(P, L1, L0, UNIT)                                                       \
    CParam CElemV::m_param_##P##_one[] = {elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),         \
                                          elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),         \
                                          elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),      \
                                          {}};                                                     \
    CParam CElemV::m_param_##P##_step[] = {                                                        \
        elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),                                           \
        elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),                                           \
        elem::SignalRow<&CSignal::m_s>(kChoice, "Slope", nullptr),                                 \
        elem::SignalRow<&CSignal::m_r>(kNum, "Rise", "s"),                                         \
        elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),                                        \
        {}};                                                                                       \
    CParam CElemV::m_param_##P##_single[] = {                                                      \
        elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),                                           \
        elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),                                           \
        elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),                                        \
        elem::SignalRow<&CSignal::m_s>(kChoice, "Slope", nullptr),                                 \
        elem::SignalRow<&CSignal::m_r>(kNum, "Rise", "s"),                                         \
        elem::SignalRow<&CSignal::m_f>(kNum, "Fall", "s"),                                         \
        elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),                                        \
        {}};                                                                                       \
    CParam CElemV::m_param_##P##_pulse[] = {                                                       \
        elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),                                           \
        elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),                                           \
        elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),                                       \
        elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),                                        \
        elem::SignalRow<&CSignal::m_s>(kChoice, "Slope", nullptr),                                 \
        elem::SignalRow<&CSignal::m_r>(kNum, "Rise", "s"),                                         \
        elem::SignalRow<&CSignal::m_f>(kNum, "Fall", "s"),                                         \
        elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),                                        \
        {}};                                                                                       \
    CParam CElemV::m_param_##P##_clock[] = {elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),       \
                                            elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),       \
                                            elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),   \
                                            elem::SignalRow<&CSignal::m_cw>(kNum, "Step", "s"),    \
                                            elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),    \
                                            {}};                                                   \
    CParam CElemV::m_param_##P##_sin[] = {elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),         \
                                          elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),         \
                                          elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),     \
                                          elem::SignalRow<&CSignal::m_ph>(kNum, "Phase", "deg"),   \
                                          elem::SignalRow<&CSignal::m_dec>(kNum, "Decay", "1/s"),  \
                                          elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),      \
                                          {}};                                                     \
    CParam CElemV::m_param_##P##_sweep[] = {                                                       \
        elem::SignalRow<&CSignal::m_u1>(kNum, L1, UNIT),                                           \
        elem::SignalRow<&CSignal::m_u0>(kNum, L0, UNIT),                                           \
        elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),                                        \
        elem::SignalRow<&CSignal::m_f0>(kNum, "F0", "Hz"),                                         \
        elem::SignalRow<&CSignal::m_f1>(kNum, "F1", "Hz"),                                         \
        elem::SignalRow<&CSignal::m_type>(kChoice, "Type", nullptr),                               \
        elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),                                        \
        {}};                                                                                       \
    CParam CElemV::m_param_##P##_func[] = {                                                        \
        elem::SignalRow<&CSignal::m_function>(CParam::kExpression, "f", UNIT), {}};
// Each use defines eight static tables, whose names are formed by pasting the first argument in:
// m_param_v_one, m_param_v_step and so on. A table added to the macro needs a declaration in the
// class for both letters.
KX9_WAVEFORM_TABLES(v, "V1", "V0", "V")
KX9_WAVEFORM_TABLES(i, "I1", "I0", "A")
#undef KX9_WAVEFORM_TABLES

CParam CElemV::m_param_i[] = {elem::Row<&CElemV::m_v>(kNum, "I", "A"), {}};

// This table and the two after it have no level rows and hence no unit of volts or amperes, which
// is why voltage and current sources can share them.
CParam CElemV::m_param_list[] = {
    elem::SignalRow<&CSignal::m_list>(CParam::kSourceList, "List", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
CParam CElemV::m_param_file[] = {
    elem::SignalRow<&CSignal::m_file>(CParam::kDataFile, "File", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
// Trace plays back through the same Cycle and Delay members as List and File, so these two
// settings carry over when the model is changed between the three.
CParam CElemV::m_param_trace[] = {elem::SignalRow<&CSignal::m_trace>(CParam::kTrace, "Trace", ""),
                                  elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
                                  elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                  {}};

// The waveforms of a source; BY_STATE (kStampsByState or kNone) marks the rows of the free
// sources, whose stamps follow from their state alone.
#define KX9_SOURCE_WAVEFORMS(P, FLAGS, CLOCK_FLAGS, BY_STATE)                                      \
    {.name = "Step",                                                                               \
     .id = MODEL_STEP,                                                                             \
     .params = m_param_##P##_step,                                                                 \
     .main_value = -1,                                                                             \
     .extra = 1,                                                                                   \
     .flags = FLAGS,                                                                               \
     .passes = BY_STATE},                                                                          \
        {.name = "Single",                                                                         \
         .id = MODEL_SINGLE,                                                                       \
         .params = m_param_##P##_single,                                                           \
         .main_value = -1,                                                                         \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "Pulse",                                                                          \
         .id = MODEL_PULSE,                                                                        \
         .params = m_param_##P##_pulse,                                                            \
         .main_value = -1,                                                                         \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "Clock",                                                                          \
         .id = MODEL_CLOCK,                                                                        \
         .params = m_param_##P##_clock,                                                            \
         .main_value = -1,                                                                         \
         .extra = 1,                                                                               \
         .flags = CLOCK_FLAGS,                                                                     \
         .passes = BY_STATE},                                                                      \
        {.name = "Sin",                                                                            \
         .id = MODEL_SIN,                                                                          \
         .params = m_param_##P##_sin,                                                              \
         .main_value = -1,                                                                         \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "Sweep",                                                                          \
         .id = MODEL_SWEEP,                                                                        \
         .params = m_param_##P##_sweep,                                                            \
         .main_value = -1,                                                                         \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "Function",                                                                       \
         .id = MODEL_FUNCTION,                                                                     \
         .params = m_param_##P##_func,                                                             \
         .main_value = 0,                                                                          \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "List",                                                                           \
         .id = MODEL_LIST,                                                                         \
         .params = m_param_list,                                                                   \
         .main_value = -1,                                                                         \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "File",                                                                           \
         .id = MODEL_FILE,                                                                         \
         .params = m_param_file,                                                                   \
         .main_value = 0,                                                                          \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "Trace",                                                                          \
         .id = MODEL_TRACE,                                                                        \
         .params = m_param_trace,                                                                  \
         .main_value = 0,                                                                          \
         .extra = 1,                                                                               \
         .flags = FLAGS,                                                                           \
         .passes = BY_STATE},                                                                      \
        {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE}, {}

// The constant model and the waveforms use one extra unknown, x[k] with k = first_extra, which is
// the source's current. SubCir asks for none, and Stamp adds nothing for it.
const SElemModel CElemV::m_models_v[] = {
    {.name = "V",
     .id = MODEL_V,
     .params = m_param_v,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPA,
     .passes = kStampsByState},
    KX9_SOURCE_WAVEFORMS(v, kVIPA, kVA, kStampsByState),
};
// One-shot appears only in the controlled lists, as it needs an input to fire it. The rows are
// marked kNone because the control input also has a say in what these sources do, so they do not
// get the mark of the free ones.
const SElemModel CElemV::m_models_cv[] = {
    {.name = "V", .id = MODEL_V, .params = m_param_v, .main_value = 0, .extra = 1, .flags = kVIP},
    {.name = "One-shot",
     .id = MODEL_ONE_SHOT,
     .params = m_param_v_one,
     .main_value = 2,
     .extra = 1,
     .flags = kVIP},
    KX9_SOURCE_WAVEFORMS(v, kVIP, TRACE_FLAG_VOLTAGE, kNone),
};
// The constant current uses the id MODEL_V as well. Tests for MODEL_V in the code below thus mean
// "constant source" and cover both quantities, with m_v holding volts or amperes.
const SElemModel CElemV::m_models_i[] = {
    {.name = "I",
     .id = MODEL_V,
     .params = m_param_i,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPA,
     .passes = kStampsByState},
    KX9_SOURCE_WAVEFORMS(i, kVIPA, kVIA, kStampsByState),
};
// The Clock of this type keeps the current trace, which the controlled voltage source lacks, but
// not the power trace.
const SElemModel CElemV::m_models_ci[] = {
    {.name = "I", .id = MODEL_V, .params = m_param_i, .main_value = 0, .extra = 1, .flags = kVIP},
    {.name = "One-shot",
     .id = MODEL_ONE_SHOT,
     .params = m_param_i_one,
     .main_value = 2,
     .extra = 1,
     .flags = kVIP},
    KX9_SOURCE_WAVEFORMS(i, kVIP, TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT, kNone),
};

#undef KX9_SOURCE_WAVEFORMS

// All four entries create the same class. What differs is the type id, the picture, the pin count
// with its view, and the model list. The pin count must match the view, because nodes[2] is read
// for the controlled types.
const SElemType CElemV::m_elemtype[4] = {
    {.code = "V_V",
     .type_id = kTypeV,
     .createcmp = CreateCmp<CElemV>,
     .pins = 2,
     .body = &body,
     .picture = pict_v,
     .views = view,
     .models = m_models_v,
     .orientation_rule = 1,
     .display_name = "Voltage source",
     .label_points = {{{.name = {32, -30}, .value = {32, 30}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 30}, .value = {32, -30}},
                       {.name = {40, 40}, .value = {24, 40}}}},
     .help_id = 10640},
    {.code = "V_CV",
     .type_id = kTypeCV,
     .createcmp = CreateCmp<CElemV>,
     .pins = 3,
     .body = &body,
     .picture = pict_v,
     .views = view_c,
     .models = m_models_cv,
     .orientation_rule = 1,
     .display_name = "Logic controlled\nvoltage source",
     .label_points = {{{.name = {32, -30}, .value = {48, 30}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {16, 30}, .value = {32, -30}},
                       {.name = {50, 36}, .value = {16, 36}}}},
     .help_id = 10650},
    {.code = "I_I",
     .type_id = kTypeI,
     .createcmp = CreateCmp<CElemV>,
     .pins = 2,
     .body = &body,
     .picture = pict_i,
     .views = view,
     .models = m_models_i,
     .orientation_rule = 1,
     .display_name = "Current source",
     .label_points = {{{.name = {32, -30}, .value = {32, 30}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {32, 30}, .value = {32, -30}},
                       {.name = {40, 40}, .value = {24, 40}}}},
     .help_id = 10290},
    {.code = "I_CI",
     .type_id = kTypeCI,
     .createcmp = CreateCmp<CElemV>,
     .pins = 3,
     .body = &body,
     .picture = pict_i,
     .views = view_c,
     .models = m_models_ci,
     .orientation_rule = 1,
     .display_name = "Logic controlled\ncurrent source",
     .label_points = {{{.name = {32, -30}, .value = {48, 30}},
                       {.name = {24, -40}, .value = {42, -40}},
                       {.name = {16, 30}, .value = {32, -30}},
                       {.name = {50, 36}, .value = {16, 36}}}},
     .help_id = 10300},
};

// Runs during static initialisation. Objects of one source file are initialised in the order of
// their definitions, so this line belongs below the tables it passes on.
static const ElemTypeRegistration registration(CElemV::m_elemtype);

// The waveform is a member and is given its owner here.
CElemV::CElemV(const SElemType* elem_type) : CCmp(elem_type), m_waveform(this) {
    m_v.SetVal(10.0);
    // The pointer leads into this very object. A plain memberwise copy of a component would leave
    // it pointing at the waveform of the one copied from.
    m_signal = &m_waveform;
}

// Guards the uses of nodes[2]: the free types have two pins, so that index must not be read for
// them.
bool CElemV::IsControlled() const {
    return type_id == kTypeCV || type_id == kTypeCI;
}

// Decides between the SetI and SetV forms in Stamp; the rest of the calculation treats both
// quantities alike.
bool CElemV::IsCurrent() const {
    return type_id == kTypeI || type_id == kTypeCI;
}

bool CElemV::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    // The constant is passed on for every model, so it outlives a change to a waveform. The
    // waveform's own values follow only for the other models, including One-shot, which borrows
    // its levels and width from there.
    node->SerializeFormula("v", &m_v);
    if (model != MODEL_V) m_waveform.SerializeSignal(node);
    return true;
}

CParam* CElemV::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemV::CheckParams(CCalc* calc) {
    // Waveforms are checked by the signal object. Function is left out and reaches check.Ok()
    // below without a test of its own here.
    if (elem::IsSignalModel(model) && model != MODEL_FUNCTION)
        return m_waveform.CheckSignalParams(calc);
    elem::CParamChecks check(calc, this);
    if (model == MODEL_V) {
        check.Formula(m_v) && check.FiniteEq(m_v);
    } else if (model == MODEL_ONE_SHOT) {
        const CSignal& s = m_waveform;
        // Both levels may have any sign but must be finite, since they go straight into the
        // equations. A width of 0 passes, a negative or infinite one does not. The order of the
        // levels does not matter, so a pulse may go downwards.
        check.Formula(s.m_u0) && check.FiniteEq(s.m_u0);
        check.Formula(s.m_u1) && check.FiniteEq(s.m_u1);
        check.Formula(s.m_w) && check.NotNegative(s.m_w) && check.FiniteEq(s.m_w);
    }
    return check.Ok();
}

std::int32_t CElemV::GetCmpPinType(std::int32_t pin_index) const {
    // Only the control input gets type 2. Testing the index alone would not tie the answer to the
    // types that have such a pin.
    return pin_index == 2 && IsControlled() ? 2 : 1;
}

bool CElemV::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc, t);
    // The time is passed on because a waveform is set up relative to the instant at which it is
    // initialised.
    case CALC_CLEAR:
        m_waveform.ClearSignal();
        return true;
    case CALC_STAMP:
        // The equations are added in the first pass; a second pass succeeds without adding them
        // again.
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_SOURCES:
        // Only waveforms change with time, so only they refill the right-hand side here. The
        // constant and the one-shot report success, as their level was already placed by Stamp.
        return !elem::IsSignalModel(model) || m_waveform.FillSignalY(calc, t, first_extra);
    case CALC_UPDATE_INPUTS:
        // Remembers the logic level of the input, so that the one-shot can later tell a rising
        // edge from an input that simply stays high. The level must be strictly above the
        // threshold to count as 1: with a threshold of 2.5, an input of 2.5 gives 0 and 2.6 gives
        // 1.
        if (model == MODEL_ONE_SHOT)
            state_aux = calc->x[nodes[2]] - calc->doc->logic_threshold > 0 ? 1 : 0;
        return true;
    case CALC_STAMP_FLOATING:
        // The two source pins belong together, while the control input forms a group of its own:
        // it only senses a voltage and has no connection to the output.
        if (IsControlled())
            elem::SetGroups(*this, {1, 1, 2});
        else
            elem::SetGroups(*this, {1, 1});
        return true;
    default:
        return true;
    }
}

// A controlled source set up again for the model it ran with carries on as it stood.
bool CElemV::Init(CCalc* calc, double t) {
    const bool controlled = IsControlled();
    if (controlled) {
        // Returning here leaves the waveform, state and m_one_end untouched, so a one-shot caught
        // in the middle of its pulse keeps its end time.
        if (model == run_model) return true;
        // A controlled waveform begins stopped, and the gate in CheckZone starts it. The flag is
        // cleared before the signal is initialised below.
        m_waveform.m_running = 0;
    }
    if (elem::IsSignalModel(model)) {
        // A signal that cannot be created makes the whole initialisation fail, and InitSignal is
        // not reached.
        if (!m_waveform.CreateSignal(calc)) return false;
        // The last argument is true for the free sources and false for the controlled ones, which
        // wait for their input.
        m_waveform.InitSignal(calc, t, !controlled);
    } else if (model == MODEL_ONE_SHOT) {
        // State 0 means no pulse is under way, and Stamp then uses the level m_u0.
        state = 0;
        m_one_end = 0;
    }
    return true;
}

bool CElemV::Stamp(CCalc* calc) {
    const int n0 = nodes[0];
    const int n1 = nodes[1];
    const int k = first_extra;
    const bool current = IsCurrent();
    // Applies to a voltage source with exactly one end on node 0, which fixes the voltage of the
    // other node outright. For n0 = 0 and n1 = 4 node 4 is checked; with both ends or neither on
    // node 0 the test is skipped. A refusal ends the stamp before anything is added.
    if (!current && (n0 == 0) != (n1 == 0) && !calc->CheckOut(n0 == 0 ? n1 : n0, this, -1))
        return false;
    bool ok = true;
    if (elem::IsSignalModel(model)) {
        // The level is stamped as 0.0 and row k is marked as signal-driven. The real value arrives
        // through CALC_SOURCES, so the matrix entries need not change as the waveform moves.
        calc->SetYsignal(k);
        if (current) {
            ok = calc->SetI(n0, n1, k, 0.0);
            // The value of a current source is the unknown x[k] itself, so it is entered for index
            // k against 0. A voltage source's value is the difference between its two nodes, hence
            // n0 and n1 in the other branch.
            calc->SetYzSignal(0, k, k);
        } else {
            ok = calc->SetV(n0, n1, k, 0.0);
            calc->SetYzSignal(n0, n1, k);
        }
    } else if (model == MODEL_V || model == MODEL_ONE_SHOT) {
        // For the one-shot the level depends on state: with m_u1 = 5 and m_u0 = 0, state 1 stamps
        // 5 and state 0 stamps 0. A change of state therefore shows only after the next stamp.
        const double x = model == MODEL_V ? m_v.value
                         : state != 0     ? m_waveform.m_u1.value
                                          : m_waveform.m_u0.value;
        if (current) {
            ok = calc->SetI(n0, n1, k, x);
            calc->SetYzConst(0, k, x);
        } else {
            ok = calc->SetV(n0, n1, k, x);
            calc->SetYzConst(n0, n1, x);
        }
    }
    // For SubCir no branch above applies, so ok is still true and the call succeeds with nothing
    // stamped.
    return ok || elem::StampFailed(calc, this);
}

AnsiString CElemV::GetState() const {
    // A constant has nothing to remember. The controlled types return an empty text as well, so
    // neither their waveform nor a running one-shot appears in the saved state.
    if (model == MODEL_V || IsControlled()) return {};
    return elem::SignalState(m_waveform);
}

AnsiString CElemV::SaveIC(bool store) {
    // The signal helper works from the text made by GetState, which is empty for constant and
    // controlled sources.
    return elem::SaveSignalIC(m_waveform, GetState(), store);
}

// The control input starts and stops the waveform, or fires the one-shot on its rising edge; a
// clock edge is a zone change that the owner accepts.
bool CElemV::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (IsControlled()) {
        // Positive when the input is above the threshold, the same comparison as in
        // CALC_UPDATE_INPUTS. The two must stay alike, or an edge could be seen where the
        // remembered level shows none.
        const double d = calc->x[nodes[2]] - calc->doc->logic_threshold;
        if (model == MODEL_ONE_SHOT)
            OneShot().Zone(calc, d, commit, changed);
        else if (elem::IsSignalModel(model))
            elem::GateSignalZone(calc, m_waveform, d, commit, changed);
    }
    // Applies to free and controlled clocks alike. For a controlled one the gate above comes
    // first, so the edge is handled with the waveform already started or stopped by the input.
    if (model == MODEL_CLOCK) elem::AcceptClockEdge(m_waveform, commit, true, changed);
    return true;
}

void CElemV::CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) {
    // A constant source leaves next, max_step and cap as they came in. The one-shot deals with
    // next and max_step only; cap concerns the waveforms.
    if (elem::IsSignalModel(model))
        m_waveform.CalcSignalNewStep(calc, t, next, max_step, cap);
    else if (model == MODEL_ONE_SHOT)
        OneShot().NewStep(t, next, max_step);
}

elem::SOneShot CElemV::OneShot() {
    // Put together anew at each call from the component's own fields, for both CheckZone and
    // CalcNewStep, so the two work on the same input level, state, end time and width. The width
    // is the m_w that the waveforms use too.
    return {state_aux, state, 1, m_one_end, m_waveform.m_w.value};
}

// Every model stamps its incidences alone: the source's value goes to the right-hand side.
bool CElemV::StampsACForm() const {
    return true;
}
