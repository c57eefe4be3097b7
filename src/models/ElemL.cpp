/*
 * Models inductors, single, controlled and magnetically coupled, by giving each coil an extra
 * unknown, its current, whose row ties the coil voltage to the rate of change of the currents. The
 * static tables describe the element types, and CalcFunc drives a run: it loads the initial
 * currents, stamps the rows and reads the solved currents back for the next stamp. A NaN current
 * means unknown and shapes the stamp outside the dynamic case. Single and paired coils live in
 * plain fields, a custom symbol's in vectors; the indexed accessors hide that difference, so
 * BuildCoilTables must have sized the vectors before a custom coil is touched.
 */
#include "models/ElemL.h"

#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <string>

namespace {

using enum EPassMarks;

// Each id is computed at compile time from the type's code, which lets the ids serve as case
// labels. The strings must stay equal to the codes in m_elemtype.
enum : std::int32_t {
    kTypeL = palette::TypeId("L_L"),
    kTypeCL = palette::TypeId("L_CL"),
    kTypeCustom = palette::TypeId("L_CUSTOM"),
    kTypeVCL = palette::TypeId("L_VCL"),
    kTypeCCL = palette::TypeId("L_CCL"),
    kTypeL45 = palette::TypeId("_L_L45")
};

// The piecewise-linear models trace the state as well, since they move between zones of their
// curve.
constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

// A picture is a run of commands, each a letter followed by its numbers: x and y for M and L, and
// a third number for C and E. The closing 0 counts as the end only where a letter is due, since 0
// is also an ordinary coordinate.
constexpr SPicture M = 'm', L = 'l', C = 'c', E = 'e';

} // namespace

// Pins 0 and 1 are the (first) coil; pins 2 and 3 the second coil of the pair above it, or the
// control input of the controlled inductors.
const CPin CElemL::pin_L[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// One grid unit is 32 picture units, so these pins fall on the ends of the slanted picture: (2,
// -1) is (64, -32) and (0, 1) is (0, 32).
const CPin CElemL::pin_L45[2] = {{{2, -1}, -1, false}, {{0, 1}, -1, false}};
// The two views differ only in which side pins 2 and 3 take. Swapping them reverses the second
// coil against the first, which is why the dot moves with them.
const CPin CElemL::pin_CL1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, -2}, 2, false}, {{0, -2}, 0, false}};
const CPin CElemL::pin_CL2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, -2}, 0, false}, {{2, -2}, 2, false}};
// The same swap for the control input, which lies one grid unit below the coil.
const CPin CElemL::pin_cl1[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{2, 1}, 2, false}, {{0, 1}, 0, false}};
const CPin CElemL::pin_cl2[4] = {
    {{2, 0}, 2, true}, {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 1}, 2, false}};

// Four turns between the leads.
const SPicture CElemL::pict_L[] = {M,  0,  0,  L,  12, 0,  L,  14, -6, L,  20, -6, L,  22, 0, L,
                                   24, -6, L,  30, -6, L,  32, 0,  L,  34, -6, L,  40, -6, L, 42,
                                   0,  L,  44, -6, L,  50, -6, L,  52, 0,  L,  64, 0,  0};
const SPicture CElemL::pict_L45[] = {M,  0,   32, L,  18,  14, L,   26,  14, L,   26,
                                     6,  L,   34, -2, L,   34, -10, L,   42, -10, L,
                                     42, -18, L,  46, -18, L,  64,  -32, 0};
// Coil 1 at the bottom, coil 2 two grid units above, the core between them; the dot of coil 1
// beside its pin 1.
const SPicture CElemL::pict_CL[] = {
    M, 0,  0,   L, 12, 0,   L, 14, -6,  L, 20, -6,  L, 22, 0,   L, 24, -6,  L, 30, -6,  L, 32, 0,
    L, 34, -6,  L, 40, -6,  L, 42, 0,   L, 44, -6,  L, 50, -6,  L, 52, 0,   L, 64, 0,   M, 0,  -64,
    L, 12, -64, L, 14, -58, L, 20, -58, L, 22, -64, L, 24, -58, L, 30, -58, L, 32, -64, L, 34, -58,
    L, 40, -58, L, 42, -64, L, 44, -58, L, 50, -58, L, 52, -64, L, 64, -64, M, 12, -28, L, 52, -28,
    M, 12, -36, L, 52, -36, E, 8,  -8,  2, 0};
// The dot of coil 2 beside its pin 3: on the left in the first view, on the right in the second.
const SPicture CElemL::pict_CL1[] = {E, 8, -56, 2, 0};
const SPicture CElemL::pict_CL2[] = {E, 56, -56, 2, 0};
// Two coils on a core, as a custom symbol draws them before it is laid out.
const SPicture CElemL::pict_custom[] = {'b', 31, -4, 33, 36, M, 0,  0,  L, 10, 0,  L, 18, 2,  L,
                                        22,  6,  L,  22, 10, L, 18, 14, L, 10, 16, M, 0,  32, L,
                                        10,  16, M,  64, 0,  L, 54, 0,  L, 46, 2,  L, 42, 6,  L,
                                        42,  10, L,  46, 14, L, 54, 16, M, 64, 32, L, 54, 16, 0};
const SPicture CElemL::pict_vc1[] = {M,  64, 32, L,  48, 32, C, 44, 32, 4, M,  0,  32, L,
                                     16, 32, C,  20, 32, 4,  M, 32, 24, L, 32, 10, 0};
const SPicture CElemL::pict_vc2[] = {M,  0,  32, L,  16, 32, C, 20, 32, 4, M,  64, 32, L,
                                     48, 32, C,  44, 32, 4,  M, 32, 24, L, 32, 10, 0};
// The arrowhead points from pin 2 to pin 3 in both views: to the left here, where pin 3 is on the
// left, and to the right in the mirrored one.
const SPicture CElemL::pict_cc1[] = {M, 64, 32, L, 0, 32, M, 36, 28, L, 28, 32, L, 36, 36, 0};
const SPicture CElemL::pict_cc2[] = {M, 0, 32, L, 64, 32, M, 28, 28, L, 36, 32, L, 28, 36, 0};

const SElemView CElemL::view_L[] = {{pin_L, nullptr, nullptr}, {}};
const SElemView CElemL::view_L45[] = {{pin_L45, nullptr, nullptr}, {}};
// Each pin list must stay beside the picture drawn for it, or the dot would mark the wrong end of
// the second coil. An empty entry ends the list.
const SElemView CElemL::view_CL[] = {
    {pin_CL1, pict_CL1, nullptr}, {pin_CL2, pict_CL2, nullptr}, {}};
const SElemView CElemL::view_vc[] = {
    {pin_cl1, pict_vc1, nullptr}, {pin_cl2, pict_vc2, nullptr}, {}};
const SElemView CElemL::view_cc[] = {
    {pin_cl1, pict_cc1, nullptr}, {pin_cl2, pict_cc2, nullptr}, {}};

// The rows name members, not addresses, because one static table serves all inductors of the
// model; GetParams binds it to an element. The order of rows matters too: main_value and
// list_value in the model tables are row indexes, so the inductance has to stay first.
CParam CElemL::m_param_L[] = {elem::Row<&CElemL::m_l>(CParam::kFormula, "L", "H"),
                              elem::Row<&CElemL::m_ic>(CParam::kFormula, "IC", "A"),
                              {}};
CParam CElemL::m_param_pwl[] = {elem::Row<&CElemL::pwl>(CParam::kPWL, "pwl", nullptr),
                                elem::Row<&CElemL::m_ic>(CParam::kFormula, "IC", "A"),
                                {}};
CParam CElemL::m_param_cl[] = {elem::Row<&CElemL::m_l>(CParam::kFormula, "L1", "H"),
                               elem::Row<&CElemL::m_l2>(CParam::kFormula, "L2", "H"),
                               elem::Row<&CElemL::m_k12>(CParam::kFormula, "K12", ""),
                               elem::Row<&CElemL::m_ic>(CParam::kFormula, "IC1", "A"),
                               elem::Row<&CElemL::m_ic2>(CParam::kFormula, "IC2", "A"),
                               {}};

// One extra unknown holds the coil current, at first_extra. SubCir asks for none, and Stamp adds
// nothing for it.
const SElemModel CElemL::m_models_l[] = {
    {.name = "L",
     .id = MODEL_L,
     .params = m_param_L,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP,
     .passes = kIdleInSteps | kStampsByState},
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
// Coupled coils show no value beside the symbol; the Components window lists the first coil's
// inductance as it lists a single inductor's.
const SElemModel CElemL::m_models_CL[] = {
    {.name = "L",
     .id = MODEL_L,
     .params = m_param_cl,
     .main_value = -2,
     .extra = 2,
     .passes = kIdleInSteps,
     .list_value = 0},
    {},
};
// The custom symbol's table is its own (GetParams); CreateExtraNodes reserves one per coil.
const SElemModel CElemL::m_models_custom[] = {
    {.name = "L", .id = MODEL_L, .main_value = -2, .passes = kIdleInSteps, .list_value = 0},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0},
    {},
};
const SElemModel CElemL::m_models_vcl[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {},
};
// Two extra unknowns: the coil current at first_extra and, right after it, the control current
// through the short between pins 2 and 3. StampSingle and CheckZone both rely on that order.
const SElemModel CElemL::m_models_ccl[] = {
    {.name = "PWL",
     .id = MODEL_PWL,
     .params = m_param_pwl,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    {},
};

// CalcFunc picks the straight inductor as entry 0 and the diagonal one as entry 5 when it switches
// between them, so these two must keep their places. The custom type gives no pins or views here,
// as its layout depends on the coils of its own symbol.
const SElemType CElemL::m_elemtype[6] = {
    {.code = "L_L",
     .type_id = kTypeL,
     .createcmp = CreateCmp<CElemL>,
     .pins = 2,
     .body = &body,
     .picture = pict_L,
     .views = view_L,
     .models = m_models_l,
     .orientation_rule = 1,
     .display_name = "Inductor",
     .label_points = {{{.name = {32, -24}, .value = {32, 16}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 16}, .value = {32, -24}},
                       {.name = {40, 24}, .value = {24, 24}}}},
     .help_id = 10330},
    {.code = "L_VCL",
     .type_id = kTypeVCL,
     .createcmp = CreateCmp<CElemL>,
     .pins = 4,
     .body = &body_cl,
     .picture = pict_L,
     .views = view_vc,
     .models = m_models_vcl,
     .orientation_rule = 1,
     .display_name = "Voltage controlled\ninductor",
     .label_points = {{{.name = {32, -20}, .value = {32, 48}},
                       {.name = {24, -30}, .value = {42, -30}},
                       {.name = {32, 48}, .value = {32, -20}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10340},
    {.code = "L_CCL",
     .type_id = kTypeCCL,
     .createcmp = CreateCmp<CElemL>,
     .pins = 4,
     .body = &body_cl,
     .picture = pict_L,
     .views = view_cc,
     .models = m_models_ccl,
     .orientation_rule = 1,
     .display_name = "Current controlled\ninductor",
     .label_points = {{{.name = {32, -20}, .value = {32, 48}},
                       {.name = {24, -30}, .value = {42, -30}},
                       {.name = {32, 48}, .value = {32, -20}},
                       {.name = {40, 58}, .value = {24, 58}}}},
     .help_id = 10350},
    {.code = "L_CL",
     .type_id = kTypeCL,
     .createcmp = CreateCmp<CElemL>,
     .pins = 4,
     .body = &body_CL,
     .picture = pict_CL,
     .views = view_CL,
     .models = m_models_CL,
     .orientation_rule = 1,
     .display_name = "Coupled inductors",
     .label_points = {{{.name = {32, -80}, .value = {32, -80}},
                       {.name = {32, -80}, .value = {32, -80}},
                       {.name = {32, 16}, .value = {32, 16}},
                       {.name = {32, 20}, .value = {32, 20}}}},
     .help_id = 10360},
    {.code = "L_CUSTOM",
     .type_id = kTypeCustom,
     .createcmp = CreateCmp<CElemL>,
     .body = &body_custom,
     .picture = pict_custom,
     .models = m_models_custom,
     .display_name = "Custom coupled\ninductors",
     .label_points = {{{.name = {32, -24}, .value = {32, -24}},
                       {.name = {32, -30}, .value = {32, -30}},
                       {.name = {32, -24}, .value = {32, -24}},
                       {.name = {32, -24}, .value = {32, -24}}}},
     .help_id = 10370},
    {.code = "_L_L45",
     .type_id = kTypeL45,
     .createcmp = CreateCmp<CElemL>,
     .pins = 2,
     .body = &body,
     .picture = pict_L45,
     .views = view_L45,
     .models = m_models_l,
     .orientation_rule = 2,
     .display_name = "Inductor",
     .label_points = {{{.name = {32, -24}, .value = {32, 16}},
                       {.name = {24, -34}, .value = {40, -34}},
                       {.name = {32, 16}, .value = {32, -24}},
                       {.name = {40, 24}, .value = {24, 24}}}},
     .help_id = 10330},
};

// Stands below m_elemtype because objects of one source file are initialized in order of
// definition, so the table is complete when this constructor receives it.
static const ElemTypeRegistration registration(CElemL::m_elemtype);

// The initial currents start empty rather than 0, as 0 would be a known current that the coil has
// to hold. The curve's horizontal axis is the quantity CheckZone looks up: the control voltage for
// the voltage controlled type, a current for the others.
CElemL::CElemL(const SElemType* elem_type) : CCmp(elem_type) {
    m_l.SetVal(1e-6);
    m_l2.SetVal(1e-6);
    m_k12.SetVal(1.0);
    m_ic.SetEmpty();
    m_ic2.SetEmpty();
    if (type_id == kTypeVCL)
        elem::SetPWLLabels(pwl, "V", "L, H", "L(V)", "");
    else if (type_id == kTypeCCL)
        elem::SetPWLLabels(pwl, "A", "L, H", "L(I)", "");
    else
        elem::SetPWLLabels(pwl, "A", "L, H", "L(I)", "H(I)");
}

// True where the coil's own current selects the zone of the curve. The controlled types are
// neither plain nor coupled.
bool CElemL::IsPlain() const {
    return type_id == kTypeL || type_id == kTypeL45;
}

bool CElemL::IsCoupled() const {
    return type_id == kTypeCL || type_id == kTypeCustom;
}

// A controlled inductor counts as one coil although it has four pins, because pins 2 and 3 are its
// control input.
std::int32_t CElemL::CoilCount() const {
    if (type_id == kTypeCustom) return m_coils;
    return type_id == kTypeCL ? 2 : 1;
}

// Coils are numbered from 0. For a custom symbol m_coil_values holds the inductances, then the
// couplings, then the initial currents; three coils give 3 + 3 + 3 values, with L1 to L3 at 0 to
// 2.
CFormula& CElemL::CoilL(std::int32_t k) {
    if (type_id == kTypeCustom) return m_coil_values[k];
    return k == 0 ? m_l : m_l2;
}

// Counted back from the end, where the initial currents lie: with three coils there are 9 values,
// so coil 1 has its own at 9 - 3 + 1 = 7.
CFormula& CElemL::CoilIC(std::int32_t k) {
    if (type_id == kTypeCustom) return m_coil_values[m_coil_values.size() - m_coils + k];
    return k == 0 ? m_ic : m_ic2;
}

// Needs j < k, both from 0; a pair has one factor, so the indexes are ignored for it.
CFormula& CElemL::Coupling(std::int32_t j, std::int32_t k) {
    if (type_id != kTypeCustom) return m_k12;
    // Pairs follow each other as (1,2), (1,3), ..., (1,n), (2,3), ...
    const std::int32_t n = m_coils;
    // Skips the n inductances, then the pairs of the coils before j. With n = 3, the pair (1, 2)
    // gives 3 + 3 - 1 + 0 = 5, the last coupling, named K23.
    return m_coil_values[n + j * n - j * (j + 1) / 2 + (k - j - 1)];
}

double& CElemL::CoilCurrent(std::int32_t k) {
    if (type_id == kTypeCustom) return m_coil_i[k];
    return k == 0 ? m_i : m_i2;
}

double CElemL::CoilCurrent(std::int32_t k) const {
    if (type_id == kTypeCustom) return m_coil_i[k];
    return k == 0 ? m_i : m_i2;
}

void CElemL::CoilEnds(std::int32_t k, int& end0, int& end1) const {
    elem::CoilEnds(*this, k, end0, end1);
}

void CElemL::CreateCustom() {
    if (type_id == kTypeCustom) elem::CreateCoilSymbol(*this);
}

// The tables are rebuilt only when the number of coils changes, because rebuilding puts every
// inductance, coupling and initial current back to its default.
void CElemL::UpdateCustom() {
    if (type_id != kTypeCustom) return;
    const std::int32_t coils = elem::LayOutCoils(*this);
    if (coils != m_coils) BuildCoilTables(coils);
}

// Sizes the values and names a parameter row for each. Both follow one order, inductances,
// couplings, initial currents, which CoilL, Coupling, CoilIC and SerializeCmp count on.
void CElemL::BuildCoilTables(std::int32_t coils) {
    const std::size_t pairs = static_cast<std::size_t>(coils) * (coils - 1) / 2;
    // The rows hold pointers into m_coil_values, so they are dropped before assign may move that
    // storage. The vector must not be resized once the new rows are added.
    m_coil_params.Clear();
    m_coil_values.assign(2 * static_cast<std::size_t>(coils) + pairs, CFormula());
    m_coil_i.assign(static_cast<std::size_t>(coils), 0.0);
    m_coils = coils;
    // Runs on through all three loops, so value and name always share an index.
    std::size_t row = 0;
    for (std::int32_t k = 1; k <= coils; ++k) {
        m_coil_values[row].SetVal(1e-6);
        m_coil_params.Add(CParam::kFormula, "L" + std::to_string(k), "H", &m_coil_values[row++]);
    }
    // Below ten coils the two numbers of a pair are single digits; from ten on a "_" keeps
    // them apart (K1_12 and K11_2 are different pairs).
    const char* separator = coils < 10 ? "" : "_";
    for (std::int32_t j = 1; j <= coils; ++j)
        for (std::int32_t k = j + 1; k <= coils; ++k) {
            m_coil_values[row].SetVal(1.0);
            m_coil_params.Add(CParam::kFormula,
                              "K" + std::to_string(j) + separator + std::to_string(k), "",
                              &m_coil_values[row++]);
        }
    // The initial currents come last so that SerializeCmp can leave them out by stopping early.
    for (std::int32_t k = 1; k <= coils; ++k) {
        m_coil_values[row].SetEmpty();
        m_coil_params.Add(CParam::kFormula, "IC" + std::to_string(k), "A", &m_coil_values[row++]);
    }
}

// The common part goes first, and its failure ends the work before any value is handled. Initial
// currents take part only when with_ic is set.
bool CElemL::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    switch (type_id) {
    case kTypeL:
    case kTypeL45:
        node->SerializeFormula("l", &m_l);
        if (with_ic) node->SerializeFormula("ic", &m_ic);
        break;
    case kTypeCL:
        node->SerializeFormula("l1", &m_l);
        node->SerializeFormula("l2", &m_l2);
        node->SerializeFormula("k12", &m_k12);
        if (with_ic) {
            node->SerializeFormula("ic1", &m_ic);
            node->SerializeFormula("ic2", &m_ic2);
        }
        break;
    case kTypeCustom: {
        // Without initial currents the last m_coils values are cut off: for three coils 6 of the 9
        // rows remain.
        const std::size_t values = m_coil_values.size() - (with_ic ? 0 : m_coils);
        for (std::size_t row = 0; row < values; ++row)
            node->SerializeFormula(m_coil_params.Name(row), &m_coil_values[row]);
        break;
    }
    default:
        if (with_ic) node->SerializeFormula("ic", &m_ic);
        break;
    }
    return true;
}

// The number of rows of a custom symbol varies from element to element, so it returns its own
// table instead of a shared one.
CParam* CElemL::GetParams() {
    if (type_id == kTypeCustom) return m_coil_params.Table();
    return elem::BindModelParams(*this);
}

// Only the linear model has formulas to check here; the others pass at once.
bool CElemL::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model != MODEL_L) return true;
    if (IsCoupled()) return CheckCoilParams(check);
    check.Formula(m_l);
    return check.Ok();
}

// The pair names its coupling "K" in its messages; the custom symbol uses the generated names.
bool CElemL::CheckCoilParams(elem::CParamChecks& check) {
    const bool custom = type_id == kTypeCustom;
    const std::int32_t n = CoilCount();
    for (std::int32_t k = 0; k < n; ++k) {
        const char* name = custom ? m_coil_params.Name(k) : k == 0 ? "L1" : "L2";
        // The && stands in for an if: the second test runs only when the formula itself passed.
        // The loop goes on after a failure, and check.Ok() gives the joint result.
        check.Formula(name, CoilL(k)) && check.FiniteCol(name, CoilL(k));
    }
    // The names of the couplings follow the n inductance names, and this loop visits the pairs in
    // the order BuildCoilTables made them.
    std::size_t row = n;
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t k = j + 1; k < n; ++k) {
            const char* name = custom ? m_coil_params.Name(row++) : "K";
            const CFormula& factor = Coupling(j, k);
            check.Formula(name, factor) && check.AtLeastMinusOne(name, factor) &&
                check.AtMostOne(name, factor);
        }
    return check.Ok();
}

// The model table cannot state how many unknowns a custom symbol needs, so the count is taken from
// its coils. With no coils first_extra is 0 and nothing is reserved.
std::int32_t CElemL::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    if (type_id != kTypeCustom) return CCmp::CreateExtraNodes(calc, first);
    extra_count = m_coils;
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

bool CElemL::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    const std::int32_t n = CoilCount();
    switch (op) {
    case CALC_INIT:
        // With any other run_model the currents already held are kept instead of being replaced by
        // the initial ones.
        if (run_model == 0) {
            for (std::int32_t k = 0; k < n; ++k)
                CoilCurrent(k) = CoilIC(k).value;
            state = 0;
        }
        return true;
    // Takes each coil current from its own unknown. These values are what the next stamp uses
    // wherever a coil has to hold its current.
    case CALC_GET_STATE:
        // A coil of no inductance is a short that keeps no current.
        for (std::int32_t k = 0; k < n; ++k)
            CoilCurrent(k) =
                model == MODEL_L && CoilL(k).value == 0.0 ? kNaN : calc->x[first_extra + k];
        return true;
    case CALC_CHECK_IC:
        return CheckIC(calc);
    // The second pass adds nothing, as the first has already stamped the whole element.
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    // The second coil of a pair is passed as a current control, since pins 2 and 3 conduct to each
    // other there as they do in the current controlled type. The voltage controlled input carries
    // no current.
    case CALC_STAMP_FLOATING:
        if (type_id == kTypeCustom)
            elem::SetCoilGroups(*this, n);
        else
            elem::SetPassiveGroups(*this, type_id == kTypeVCL ? elem::EControl::kVoltage
                                          : type_id == kTypeCCL || type_id == kTypeCL
                                              ? elem::EControl::kCurrent
                                              : elem::EControl::kNone);
        return true;
    case CALC_TO_45:
    case CALC_FROM_45:
        return elem::Switch45(*this, op, m_elemtype[0], m_elemtype[5]);
    default:
        return true;
    }
}

// The dual of the capacitor's rule: an unknown current whose own row the elimination left
// undetermined gets 0, a known one whose end node it left so is dropped. Every coil is looked at.
bool CElemL::CheckIC(CCalc* calc) {
    const auto& flagged = calc->singular;
    bool kept = true;
    for (std::int32_t k = 0; k < CoilCount(); ++k) {
        int end0 = 0;
        int end1 = 0;
        CoilEnds(k, end0, end1);
        // ReviewIC stands to the left of && kept on purpose: in the other order the first coil
        // that fails would keep the later ones from being looked at.
        kept = elem::ReviewIC(calc, *this, CoilCurrent(k), flagged[end0] != 0 || flagged[end1] != 0,
                              flagged[first_extra + k] != 0) &&
               kept;
    }
    return kept;
}

// A SubCir model succeeds without adding anything.
bool CElemL::Stamp(CCalc* calc) {
    if (model != MODEL_L && model != MODEL_PWL) return true;
    return IsCoupled() ? StampCoupled(calc) : StampSingle(calc);
}

// Stamps the one coil between pins 0 and 1: a short or a fixed current when the solution is not
// dynamic, otherwise a short with the inductance in the derivative matrix.
bool CElemL::StampSingle(CCalc* calc) {
    const int a = nodes[0];
    const int b = nodes[1];
    const int e = first_extra;
    // The sense short is needed in both the dynamic and the non-dynamic case, as its current x[e +
    // 1] is the control value.
    if (type_id == kTypeCCL && !elem::StampSenseShort(calc, *this, nodes[2], nodes[3], e + 1))
        return false;
    bool ok = true;
    // Without time derivatives the inductance plays no part: an unknown current makes the coil a
    // short and is solved for, a known one is imposed.
    if (!elem::IsDynamic(calc)) {
        ok = std::isnan(m_i) ? calc->SetShort(a, b, e, 0.0) : calc->SetOpen(a, b, e, m_i);
        return ok || elem::StampFailed(calc, this);
    }
    // For the piecewise-linear model the curve replaces this value, so m_l has no effect there.
    double k = m_l.value;
    if (model == MODEL_PWL) pwl.GetKU(&k, nullptr);
    // With infinite inductance a finite voltage cannot change the current, so the coil is held at
    // m_i. This also keeps an infinite number out of the matrix.
    if (std::isinf(k)) {
        ok = calc->SetOpen(a, b, e, m_i);
    } else {
        // V(b) - V(a) = k dx[e]/dt, x[e] the current from pin 1 through the coil to pin 0.
        ok = calc->SetShort(a, b, e, 0.0);
        // For AC the derivative becomes a factor omega: 1 mH at omega = 1000 enters as -1.
        calc->SetC(e, e, -(elem::IsAC(calc) ? k * calc->omega : k));
    }
    return ok || elem::StampFailed(calc, this);
}

// Stamps the coils in two rounds, first each coil's own connection and row, then the inductances
// that link the rows. The second round happens only in a dynamic solution.
bool CElemL::StampCoupled(CCalc* calc) {
    const int e = first_extra;
    const std::int32_t n = CoilCount();
    const bool dynamic = elem::IsDynamic(calc);
    const double scale = elem::IsAC(calc) ? calc->omega : 1.0;
    for (std::int32_t k = 0; k < n; ++k) {
        int end0 = 0;
        int end1 = 0;
        CoilEnds(k, end0, end1);
        const double i = CoilCurrent(k);
        const double lk = CoilL(k).value;
        if (dynamic || std::isnan(i)) {
            if (!calc->SetShort(end0, end1, e + k, 0.0)) return elem::StampFailed(calc, this);
        } else {
            // The row reads L x[e + k] = L i: the coil holds its current.
            calc->AddB(end0, e + k, 1.0);
            // The two column entries feed the coil current into one end node and out of the other,
            // so the nodes see it although the coil's row no longer involves their voltages.
            calc->AddB(end1, e + k, -1.0);
            calc->SetB(e + k, e + k, lk);
            // Both sides carry the factor L: with 2 uH and 3 A the row is 2e-6 x = 6e-6, which
            // gives x = 3.
            calc->SetU(e + k, i * lk);
        }
    }
    if (!dynamic) return true;
    for (std::int32_t k = 0; k < n; ++k) {
        calc->SetC(e + k, e + k, -CoilL(k).value * scale);
        for (std::int32_t j = k + 1; j < n; ++j) {
            // The mutual inductance is M = K sqrt(L1 L2): K = 0.5 with 4 uH and 9 uH gives 0.5 * 6
            // = 3 uH. It is set in both rows, because each coil sees the changing current of the
            // other. As j starts at k + 1, Coupling gets its indexes in the order it needs.
            const double m = Coupling(k, j).value * std::sqrt(CoilL(k).value * CoilL(j).value);
            calc->SetC(e + k, e + j, -m * scale);
            calc->SetC(e + j, e + k, -m * scale);
        }
    }
    return true;
}

// A single coil writes "i", coupled ones "i1", "i2" and so on. SaveIC finds the currents by these
// names, so the two methods have to change together.
AnsiString CElemL::GetState() const {
    AnsiString text;
    const std::int32_t n = CoilCount();
    if (!IsCoupled()) {
        add_csv_hex(text, "i", m_i);
        return text;
    }
    for (std::int32_t k = 0; k < n; ++k)
        add_csv_hex(text, ("i" + std::to_string(k + 1)).c_str(), CoilCurrent(k));
    return text;
}

AnsiString CElemL::SaveIC(bool store) {
    const std::int32_t n = CoilCount();
    if (!IsCoupled()) return elem::SaveICFromState(GetState(), store, {{"i", "IC", &m_ic}});
    // These vectors own the names while items holds only pointers to their characters, so they
    // must outlive the call at the end.
    std::vector<std::string> states;
    std::vector<std::string> ics;
    std::vector<elem::SStateIC> items;
    for (std::int32_t k = 0; k < n; ++k) {
        states.push_back("i" + std::to_string(k + 1));
        // The pair lists its first initial current as "IC".
        ics.push_back(type_id == kTypeCL && k == 0 ? "IC" : "IC" + std::to_string(k + 1));
    }
    // A separate loop, because a growing vector may move its strings and leave pointers taken
    // earlier dangling. By now both lists have their final size.
    for (std::int32_t k = 0; k < n; ++k)
        items.push_back({states[k].c_str(), ics[k].c_str(), &CoilIC(k)});
    return elem::SaveICFromState(GetState(), store, items.data(), items.size());
}

// The controlled inductors keep their flux across a zone change.
bool CElemL::CheckZone(CCalc* calc, bool commit, bool& changed) {
    // Only a curve has zones to change; the other models leave changed as it is.
    if (model != MODEL_PWL) return true;
    const double* x = calc->x.data();
    const int e = first_extra;
    // For a plain inductor the zone follows the coil's own solved current, and m_i is not touched
    // here.
    if (IsPlain()) {
        changed = pwl.CheckPWL(x[e], commit);
        return true;
    }
    // The control is the voltage of pin 3 against pin 2, or the current of the sense short that
    // StampSingle placed at e + 1.
    const double control = type_id == kTypeVCL ? x[nodes[3]] - x[nodes[2]] : x[e + 1];
    elem::FollowControlZone(calc, pwl, control, x[e], commit, m_i, changed);
    return true;
}

// Tool 1 clears the initial currents (options 0) or sets them to 0; tools 4 and 5 scale the
// inductances.
void CElemL::CirTools(SCirTools* tools) {
    if (!tools) return;
    const std::int32_t n = CoilCount();
    if (tools->tool == 1) {
        for (std::int32_t k = 0; k < n; ++k) {
            if (tools->options == 0)
                CoilIC(k).SetEmpty();
            else
                CoilIC(k).SetVal(0.0);
        }
    } else if ((tools->tool == 4 || tools->tool == 5) && model == MODEL_L) {
        // The couplings need no scaling: when both inductances grow by a factor of 10, so does
        // sqrt(L1 L2), and with it the mutual inductance. SetVal stores the resulting number in
        // place of what was entered. Curves are left alone.
        for (std::int32_t k = 0; k < n; ++k)
            CoilL(k).SetVal(CoilL(k).value * tools->factor);
    }
}

// omega L (and omega M between coupled coils) in the coils' rows.
// An infinite inductance is stamped as an open at its present current.
bool CElemL::StampsByState() const {
    // The open carries m_i, which moves with the solution, so such a stamp is not settled by the
    // state alone.
    return CCmp::StampsByState() && !std::isinf(m_l.value);
}

bool CElemL::StampsACForm() const {
    return model == MODEL_L;
}
