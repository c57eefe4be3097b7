/*
 * Describes the switch types to the program in tables and runs them during a calculation. At
 * initialisation a fixed model sets the contact state at once, while a waveform model creates and
 * then starts its embedded CSignal. Each stamp refreshes the state from the waveform and hands it
 * to the solver, so the base's state word links the two sides. The waveform also takes part in
 * choosing the time step, and a clock edge is reported through the zone check. The tables and the
 * methods depend on each other: the stamp relies on the pin order and on the number of extra
 * unknowns given there.
 */
#include "models/ElemS.h"

#include "models/ElemCS.h"
#include "models/ElemSignal.h"
#include "values/XMLNode.h"

namespace {

// The ids are computed from the same code strings that the entries of m_elemtype carry, so a code
// has to be changed in both places.
enum : std::int32_t {
    kTypeS = palette::TypeId("S_S"),
    kTypeS3 = palette::TypeId("S_S3"),
    kTypeS45 = palette::TypeId("_S_S45")
};

// What can be traced: kVIPS serves the one-contact switch, kVS its clock model, which offers no
// current or power, and kS the changeover switch, which offers its state alone.
constexpr std::int32_t kVIPS =
    TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER | TRACE_FLAG_STATE;
constexpr std::int32_t kVS = TRACE_FLAG_VOLTAGE | TRACE_FLAG_STATE;
constexpr std::int32_t kS = TRACE_FLAG_STATE;

// Drawing codes, each followed by its numbers: two after M and L, three after C and E. A final 0
// ends each picture. One grid step of a pin is 32 picture units, so the pin at {2, 0} meets the
// lead that ends at 64, 0.
constexpr SPicture M = 'm', L = 'l', C = 'c', E = 'e';

constexpr CParam::Kind kNum = CParam::kFormula;

// "Active" of a switch and of a logic-controlled switch, which shares the waveform tables.
constexpr CParam kActive = elem::Row<elem::kEither<&CElemS::m_active, &CElemCS::m_active>>(
    CParam::kOnOff, "Active", nullptr);

} // namespace

// The index in these arrays is the index into nodes that Stamp uses: pin 0 is on the right, pin 1
// on the left.
const CPin CElemS::pin[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
const CPin CElemS::pin_45[2] = {{{2, -1}, -1, false}, {{0, 1}, -1, false}};
const CPin CElemS::pin_3[3] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, -1}, 2, false}};
// Pins 0 and 2 trade places on the drawing while the common pin 1 stays. The stamp goes by index,
// so this view needs no electrical case of its own.
const CPin CElemS::pin_3_1[3] = {{{2, -1}, 2, false}, {{0, 0}, 0, false}, {{2, 0}, 2, true}};

// The two contact rings with their leads and the dot beside the contact of pin 0; the blade is
// drawn by the view's picture, open or closed.
const SPicture CElemS::pict_s[] = {C, 20, 0,  4, C, 44, 0, 4, M,  0,  0, L, 16,
                                   0, M,  48, 0, L, 64, 0, E, 57, -7, 2, 0};
const SPicture CElemS::pict_s_45[] = {C,  24, 8,  4,   C, 40, -8,  4, M,  0,   32, L, 21,
                                      11, M,  64, -32, L, 43, -11, E, 44, -21, 2,  0};
const SPicture CElemS::pict_s3[] = {C, 20, 0, 4, C,  44,  0, 4, M,  0,   0, L,  16,  0, M,  48,  0,
                                    L, 64, 0, C, 38, -20, 4, M, 64, -32, L, 38, -32, L, 38, -24, 0};
// The blade of the open contact ends at y = -12, clear of the ring around 44, 0 with its radius of
// 4; in the closed picture it comes down to y = -4, the top of that ring.
const SPicture CElemS::pict[] = {M, 24, 0, L, 42, -12, L, 40, -16, L, 22, -4, 0};
const SPicture CElemS::pict_on[] = {M, 24, 0, L, 44, -4, L, 43, -9, L, 21, -4, 0};
const SPicture CElemS::pict_45[] = {M, 27, 5, L, 33, -16, L, 29, -17, L, 22, 4, 0};
const SPicture CElemS::pict_on_45[] = {M, 27, 5, L, 37, -11, L, 33, -14, L, 21, 5, 0};
// The changeover blade with the dot at the contact it reaches: the picture when on shows the
// blade at the contact of pin 0 in both views.
const SPicture CElemS::pict_3[] = {M, 24, 0, L, 42, -12, L, 40, -16, L, 22, -4, E, 57, -7, 2, 0};
const SPicture CElemS::pict_3_on[] = {M, 24, 0, L, 44, -4, L, 43, -9, L, 21, -4, E, 57, -7, 2, 0};
// Here pin 0 is the upper contact, so the two blade positions are swapped against pict_3: lowered
// when off, raised when on. The dot moves along with pin 0, from y = -7 to -32 + 7 = -25.
const SPicture CElemS::pict_3_1[] = {M, 24, 0, L, 44, -4, L, 43, -9, L, 21, -4, E, 57, -25, 2, 0};
const SPicture CElemS::pict_3_1_on[] = {M, 24, 0,  L, 42, -12, L, 40, -16,
                                        L, 22, -4, E, 57, -25, 2, 0};

// Each view lists its pins, the picture when off and the picture when on; an empty entry ends the
// list.
const SElemView CElemS::view[] = {{pin, pict, pict_on}, {}};
const SElemView CElemS::view_45[] = {{pin_45, pict_45, pict_on_45}, {}};
const SElemView CElemS::view_3[] = {
    {pin_3, pict_3, pict_3_on}, {pin_3_1, pict_3_1, pict_3_1_on}, {}};

// The SignalRow entries edit fields of the embedded waveform, while kActive edits a field of the
// switch itself. An empty row ends each table.
CParam CElemS::m_param_step[] = {elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"), kActive, {}};
CParam CElemS::m_param_single[] = {elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),
                                   elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                   kActive,
                                   {}};
CParam CElemS::m_param_pulse[] = {elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),
                                  elem::SignalRow<&CSignal::m_w>(kNum, "Width", "s"),
                                  elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                  kActive,
                                  {}};
// "Step" edits m_cw, a field apart from the m_w that "Width" edits in the single and pulse tables,
// so changing between these models keeps both values.
CParam CElemS::m_param_clock[] = {elem::SignalRow<&CSignal::m_p>(kNum, "Period", "s"),
                                  elem::SignalRow<&CSignal::m_cw>(kNum, "Step", "s"),
                                  elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
                                  kActive,
                                  {}};
CParam CElemS::m_param_list[] = {
    elem::SignalRow<&CSignal::m_list>(CParam::kSwitchList, "List", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
CParam CElemS::m_param_file[] = {
    elem::SignalRow<&CSignal::m_file>(CParam::kDataFile, "File", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};

// The models of a switch; EXTRA unknowns hold one current per contact.
#define KX9_SWITCH_MODELS(EXTRA, FLAGS, CLOCK_FLAGS, SUBCIR_FLAGS)                                 \
    {.name = "Off", .id = MODEL_OFF, .main_value = -1, .extra = EXTRA, .flags = FLAGS},            \
        {.name = "On", .id = MODEL_ON, .main_value = -1, .extra = EXTRA, .flags = FLAGS},          \
        {.name = "Step",                                                                           \
         .id = MODEL_STEP,                                                                         \
         .params = m_param_step,                                                                   \
         .main_value = -1,                                                                         \
         .extra = EXTRA,                                                                           \
         .flags = FLAGS},                                                                          \
        {.name = "Single",                                                                         \
         .id = MODEL_SINGLE,                                                                       \
         .params = m_param_single,                                                                 \
         .main_value = -1,                                                                         \
         .extra = EXTRA,                                                                           \
         .flags = FLAGS},                                                                          \
        {.name = "Pulse",                                                                          \
         .id = MODEL_PULSE,                                                                        \
         .params = m_param_pulse,                                                                  \
         .main_value = -1,                                                                         \
         .extra = EXTRA,                                                                           \
         .flags = FLAGS},                                                                          \
        {.name = "Clock",                                                                          \
         .id = MODEL_CLOCK,                                                                        \
         .params = m_param_clock,                                                                  \
         .main_value = -1,                                                                         \
         .extra = EXTRA,                                                                           \
         .flags = CLOCK_FLAGS},                                                                    \
        {.name = "List",                                                                           \
         .id = MODEL_LIST,                                                                         \
         .params = m_param_list,                                                                   \
         .main_value = -1,                                                                         \
         .extra = EXTRA,                                                                           \
         .flags = FLAGS},                                                                          \
        {.name = "File",                                                                           \
         .id = MODEL_FILE,                                                                         \
         .params = m_param_file,                                                                   \
         .main_value = 0,                                                                          \
         .extra = EXTRA,                                                                           \
         .flags = FLAGS},                                                                          \
        {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = SUBCIR_FLAGS}, {}

// One contact needs one extra unknown.
const SElemModel CElemS::m_models_s[] = {
    KX9_SWITCH_MODELS(1, kVIPS, kVS, TRACE_FLAG_VOLTAGE),
};
// Two contacts need two extra unknowns, which Stamp addresses as first_extra and first_extra + 1.
// A smaller number here would let the second contact use an unknown that is not its own.
const SElemModel CElemS::m_models_s3[] = {
    KX9_SWITCH_MODELS(2, kS, kS, 0),
};

#undef KX9_SWITCH_MODELS

// The order matters: CalcFunc takes entry 0 as the straight switch and entry 2 as its 45-degree
// variant. These two share their models, so a model keeps its meaning when the switch is turned
// from one into the other.
const SElemType CElemS::m_elemtype[3] = {
    {.code = "S_S",
     .type_id = kTypeS,
     .createcmp = CreateCmp<CElemS>,
     .pins = 2,
     .body = &body,
     .picture = pict_s,
     .views = view,
     .models = m_models_s,
     .orientation_rule = 1,
     .display_name = "Switch",
     .label_points = {{{.name = {32, -28}, .value = {32, 20}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 20}, .value = {32, -28}},
                       {.name = {40, 28}, .value = {24, 28}}}},
     .help_id = 10520},
    {.code = "S_S3",
     .type_id = kTypeS3,
     .createcmp = CreateCmp<CElemS>,
     .pins = 3,
     .body = &body_3,
     .picture = pict_s3,
     .views = view_3,
     .models = m_models_s3,
     .display_name = "SPDT switch",
     .label_points = {{{.name = {16, -28}, .value = {32, 20}},
                       {.name = {8, -34}, .value = {24, -34}},
                       {.name = {32, 20}, .value = {8, -24}},
                       {.name = {40, 28}, .value = {24, 28}}}},
     .help_id = 10560},
    {.code = "_S_S45",
     .type_id = kTypeS45,
     .createcmp = CreateCmp<CElemS>,
     .pins = 2,
     .body = &body,
     .picture = pict_s_45,
     .views = view_45,
     .models = m_models_s,
     .orientation_rule = 2,
     .display_name = "Switch",
     .label_points = {{{.name = {32, -28}, .value = {32, 20}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 20}, .value = {32, -28}},
                       {.name = {40, 28}, .value = {24, 28}}}},
     .help_id = 10520},
};

// Placed below the tables because statics of one file are initialised from top to bottom, so the
// registration finds them ready.
static const ElemTypeRegistration registration(CElemS::m_elemtype);

// m_signal points into this same object, which gives the base class access to the waveform. A
// plain member-wise copy would leave it pointing at the waveform of the source.
CElemS::CElemS(const SElemType* elem_type) : CCmp(elem_type), m_waveform(this) {
    m_signal = &m_waveform;
}

// The switch keeps its waveform's fields as attributes of its own element.
bool CElemS::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    // The common part comes first; if it fails, the fields of the switch stay as they are.
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    CSignal& s = m_waveform;
    // The attributes below are handled whatever the model is, so the parameters of models not
    // chosen at the moment are kept too. The short names belong to the stored format and have to
    // stay the same for existing documents to load.
    m_active = node->AttributeInt("a", m_active);
    node->SerializeFormula("p", &s.m_p);
    node->SerializeFormula("w", &s.m_w);
    node->SerializeFormula("cw", &s.m_cw);
    node->SerializeFormula("d", &s.m_d);
    s.m_list = node->AttributeSafe("list", s.m_list);
    s.m_file = node->AttributeSafe("file", s.m_file);
    s.m_c = node->AttributeInt("c", s.m_c);
    return true;
}

CParam* CElemS::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemS::CheckParams(CCalc* calc) {
    // The fixed models and the subcircuit pass without a look at the waveform, so a bad value left
    // in its fields does not stop them.
    return !elem::IsSignalModel(model) || m_waveform.CheckSignalParams(calc);
}

bool CElemS::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        if (elem::IsSignalModel(model)) {
            // The waveform has to exist before it can be started, and a failure here ends the
            // initialisation. The contact state is not set in this branch, since StateFromWaveform
            // derives it before it is stamped.
            if (!m_waveform.CreateSignal(calc)) return false;
            m_waveform.InitSignal(calc, t, true);
        } else if (model == MODEL_ON) {
            // No later step changes the state of a fixed model, because StateFromWaveform returns
            // early for it.
            state = 1;
        } else if (model == MODEL_OFF) {
            state = 0;
        }
        return true;
    case CALC_CLEAR:
        m_waveform.ClearSignal();
        return true;
    case CALC_STAMP:
        // The second pass counts as success without stamping, so the contact is not entered twice.
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_SOURCES:
        // Keeps the time that GetState writes as "t" and from which SaveIC works out the new
        // delay.
        m_waveform.m_last_t = t;
        return true;
    case CALC_STAMP_FLOATING:
        // All pins get the same group whatever the state is, so an open switch ties its nodes
        // together here just as a closed one does.
        elem::SetGroups(*this, {1, 1, 1});
        return true;
    case CALC_TO_45:
    case CALC_FROM_45:
        // Only the one-contact switch has a 45-degree variant, hence just these two entries.
        return elem::Switch45(*this, op, m_elemtype[0], m_elemtype[2]);
    default:
        return true;
    }
}

bool CElemS::StateFollowsWaveform() const {
    return elem::IsSignalModel(model);
}

void CElemS::StateFromWaveform() {
    // A fixed model keeps the state it got at CALC_INIT.
    if (!elem::IsSignalModel(model)) return;
    state = m_waveform.GetSignalState() ? 1 : 0;
    // Inverts the contact: a high waveform gives 1 - 1 = 0, open, and a low one gives 1 - 0 = 1,
    // closed.
    if (m_active == 0) state = 1 - state;
}

// The stamps read the state alone, which the waveform sets before every stamping pass.
bool CElemS::StampsByState() const {
    // A model without a row of its own in the table, and the subcircuit, do not qualify.
    const SElemModel* row = GetModel();
    return row && row->id == model && model != MODEL_SUBCIR;
}

// The contact follows the waveform at every fill of the matrices.
bool CElemS::Stamp(CCalc* calc) {
    // The state has to be refreshed first, as both contacts below are stamped from it.
    StateFromWaveform();
    const int k = first_extra;
    bool ok = calc->SetSwitch(nodes[0], nodes[1], k, state);
    // The second contact gets the opposite state, so just one of the two is closed: state 1 joins
    // pins 1 and 0, state 0 joins pins 1 and 2. It is skipped if the first one failed.
    if (ok && type_id == kTypeS3) ok = calc->SetSwitch(nodes[2], nodes[1], k + 1, 1 - state);
    return ok || elem::StampFailed(calc, this);
}

AnsiString CElemS::GetState() const {
    // The empty text tells SaveSignalIC that there is nothing to save.
    if (!elem::IsSignalModel(model)) return {};
    return elem::SignalState(m_waveform);
}

AnsiString CElemS::SaveIC(bool store) {
    // The time travels as text: GetState writes it, and SaveSignalIC reads it back and, with
    // store, rewrites the delay of the waveform.
    return elem::SaveSignalIC(m_waveform, GetState(), store);
}

bool CElemS::CheckZone(CCalc* /*calc*/, bool commit, bool& changed) {
    // Only the clock model needs its edges accepted here. The edge is reported as a change with or
    // without commit, but only commit moves the waveform on from it.
    if (model == MODEL_CLOCK) elem::AcceptClockEdge(m_waveform, commit, true, changed);
    return true;
}

void CElemS::CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) {
    // The fixed models leave the step limits untouched.
    if (elem::IsSignalModel(model)) m_waveform.CalcSignalNewStep(calc, t, next, max_step, cap);
}

// A waveform switch that is closed while its waveform is low rests closed.
std::int32_t CElemS::GetCmpPicts() const {
    switch (model) {
    case MODEL_ON:
        return 1;
    case MODEL_SINGLE:
    case MODEL_PULSE:
    case MODEL_STEP:
    case MODEL_CLOCK:
        // The choice rests on the parameters and not on the state, so it stays the same while the
        // contact moves during a run.
        return m_active == 0 ? 1 : 0;
    default:
        return 0;
    }
}
