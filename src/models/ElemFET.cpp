/*
 * Models N- and P-channel FETs by one current unknown, x[first_extra], counted from drain to
 * source. Linear is a controlled current source with an optional lag, Switch an ideal contact, and
 * FET and FET-D are piecewise linear with a discrete state. For the last two, StampState writes
 * the equations of the present state, and after a solution CheckState asks NextState whether the
 * result contradicts that state and which one should follow. Switch changes only in CheckZone.
 * Both polarities share the code, with signs and comparisons mirrored through IsP, so an edit to
 * one branch usually needs its mirror image in the other.
 */
#include "models/ElemFET.h"

#include "values/XMLNode.h"

#include <cmath>
#include <initializer_list>

namespace {

enum : std::int32_t { kTypeN = palette::TypeId("T_NFET"), kTypeP = palette::TypeId("T_PFET") };

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
// Models that hold a discrete state can also trace it; Linear has none and uses kVIP.
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

constexpr SPicture M = 'm', L = 'l', B = 'b';

// The sum of the terms by the solver's cancellation rule: 0 when it cancels within its tolerance.
double Sum(const CCalc* calc, std::initializer_list<double> terms) {
    // Terms go in one at a time, so a rounding residue such as that of 0.1 + 0.2 - 0.3 can come
    // out as exactly 0 and does not give the strict comparisons in NextState a false sign.
    double acc = 0.0;
    for (double v : terms)
        calc->sum_new(acc, v);
    return acc;
}

} // namespace

// Pin 0 the gate, 1 the source, 2 the drain.
const CPin CElemFET::pin[3] = {{{0, 0}, 0, false}, {{1, 1}, 3, true}, {{1, -1}, 1, false}};

const SPicture CElemFET::pict_nfet[] = {
    M, 0,  0, L, 8,  0,   L, 8,  -16, B, 14, -16, 16, -24, B,  14, -4, 16, -12, B,  14,
    0, 16, 8, M, 32, -32, L, 32, -20, L, 16, -20, M,  32,  32, L,  32, 4,  L,   16, 4,
    M, 32, 4, L, 32, -8,  L, 16, -8,  M, 23, -12, L,  17,  -8, L,  23, -4, 0};
const SPicture CElemFET::pict_pfet[] = {
    M, 0,  0, L, 8,  0,   L, 8,  -16, B, 14, -16, 16, -24, B,  14, -4, 16, -12, B,  14,
    0, 16, 8, M, 32, -32, L, 32, -20, L, 16, -20, M,  32,  32, L,  32, 4,  L,   16, 4,
    M, 32, 4, L, 32, -8,  L, 16, -8,  M, 25, -12, L,  31,  -8, L,  25, -4, 0};
// The body diode beside the channel: anode at the source for the N-FET, at the drain for the
// P-FET.
const SPicture CElemFET::pict_nfetd[] = {M,   32, 24, L,  44, 24, L,  44, -24, L,  32,
                                         -24, M,  38, 6,  L,  50, 6,  L,  44,  -6, L,
                                         38,  6,  M,  38, -6, L,  50, -6, 0};
const SPicture CElemFET::pict_pfetd[] = {M,   32, 24, L,  44, 24, L,  44, -24, L, 32,
                                         -24, M,  38, -6, L,  50, -6, L,  44,  6, L,
                                         38,  -6, M,  38, 6,  L,  50, 6,  0};

const SElemView CElemFET::view_fet[] = {{pin, nullptr, nullptr}, {}};

// The position in these lists is the state number: Init copies the index into state and SaveIC
// copies it back. Reordering the texts, or adding one in the middle, would start the element in
// the wrong state.
const char* const CElemFET::m_fet_ic_text[] = {"Off", "R", "Plus", "Minus", nullptr};
const char* const CElemFET::m_fetd_ic_text[] = {"Off", "R", "Plus", "Minus", "Diode", nullptr};

CParam CElemFET::m_param_lin[] = {elem::Row<&CElemFET::m_gain>(CParam::kFormula, "S", "A/V"),
                                  elem::Row<&CElemFET::m_f1>(CParam::kFormula, "f1", "Hz"),
                                  elem::Row<&CElemFET::m_ic>(CParam::kFormula, "IC", "A"),
                                  {}};
CParam CElemFET::m_param_s[] = {elem::Row<&CElemFET::m_vth>(CParam::kFormula, "Vth", "V"),
                                elem::Row<&CElemFET::m_s_ic>(CParam::kOnOff, "IC", ""),
                                {}};
CParam CElemFET::m_param_fet[] = {elem::Row<&CElemFET::m_gain>(CParam::kFormula, "S", "A/V"),
                                  elem::Row<&CElemFET::m_vth>(CParam::kFormula, "Vth", "V"),
                                  elem::Row<&CElemFET::m_rdson>(CParam::kFormula, "Rdson", "Ohm"),
                                  elem::Row<&CElemFET::m_fet_ic>(CParam::kChoice, "IC", ""),
                                  {}};
CParam CElemFET::m_param_fetd[] = {elem::Row<&CElemFET::m_gain>(CParam::kFormula, "S", "A/V"),
                                   elem::Row<&CElemFET::m_vth>(CParam::kFormula, "Vth", "V"),
                                   elem::Row<&CElemFET::m_rdson>(CParam::kFormula, "Rdson", "Ohm"),
                                   elem::Row<&CElemFET::m_vd>(CParam::kFormula, "Vd", "V"),
                                   elem::Row<&CElemFET::m_fetd_ic>(CParam::kChoice, "IC", ""),
                                   {}};

const SElemModel CElemFET::m_models_n[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "Switch",
     .id = MODEL_SWITCH,
     .params = m_param_s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "FET",
     .id = MODEL_FET,
     .params = m_param_fet,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "FET-D",
     .id = MODEL_FET_D,
     .params = m_param_fetd,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .overlay = pict_nfetd},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};
// Differs from the N-FET's table only in the overlay of FET-D, because the body diode points the
// other way; other changes belong in both tables.
const SElemModel CElemFET::m_models_p[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "Switch",
     .id = MODEL_SWITCH,
     .params = m_param_s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "FET",
     .id = MODEL_FET,
     .params = m_param_fet,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS},
    {.name = "FET-D",
     .id = MODEL_FET_D,
     .params = m_param_fetd,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPS,
     .overlay = pict_pfetd},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};

const SElemType CElemFET::m_elemtype[2] = {
    {.code = "T_NFET",
     .type_id = kTypeN,
     .createcmp = CreateCmp<CElemFET>,
     .pins = 3,
     .body = &body,
     .picture = pict_nfet,
     .views = view_fet,
     .models = m_models_n,
     .orientation_rule = -1,
     .display_name = "N-FET",
     .label_points = {{{.name = {64, -10}, .value = {64, 10}},
                       {.name = {6, -36}, .value = {64, 0}},
                       {.name = {64, 10}, .value = {72, -10}},
                       {.name = {64, 0}, .value = {6, 26}}}},
     .help_id = 10620},
    {.code = "T_PFET",
     .type_id = kTypeP,
     .createcmp = CreateCmp<CElemFET>,
     .pins = 3,
     .body = &body,
     .picture = pict_pfet,
     .views = view_fet,
     .models = m_models_p,
     .orientation_rule = -1,
     .display_name = "P-FET",
     .label_points = {{{.name = {64, -10}, .value = {64, 10}},
                       {.name = {6, -36}, .value = {64, 0}},
                       {.name = {64, 10}, .value = {72, -10}},
                       {.name = {64, 0}, .value = {6, 26}}}},
     .help_id = 10630},
};

static const ElemTypeRegistration registration(CElemFET::m_elemtype);

CElemFET::CElemFET(const SElemType* elem_type) : CCmp(elem_type) {
    m_gain.SetVal(1.0);
    // An infinite f1 is a legal value, which is why CheckParams has no finiteness test for it.
    m_f1.SetVal(std::numeric_limits<double>::infinity());
    m_vth.SetVal(0.0);
    m_rdson.SetVal(1.0);
    m_vd.SetVal(0.7);
    m_ic.SetEmpty();
    state = 0;
}

bool CElemFET::IsP() const {
    return type_id == kTypeP;
}

bool CElemFET::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    // The gain is displayed as "S" but stored under "k". The parameters of all models are stored
    // whichever one is selected, so changing the model does not lose the others' values.
    node->SerializeFormula("k", &m_gain);
    node->SerializeFormula("f1", &m_f1);
    node->SerializeFormula("vth", &m_vth);
    node->SerializeFormula("rdson", &m_rdson);
    node->SerializeFormula("vd", &m_vd);
    if (with_ic) {
        node->SerializeFormula("ic", &m_ic);
        // Switch, FET and FET-D each keep an initial state of their own, since their state numbers
        // have different meanings or ranges.
        m_s_ic = node->AttributeInt("s_ic", m_s_ic);
        m_fet_ic.index = node->AttributeInt("fet_ic", m_fet_ic.index);
        m_fetd_ic.index = node->AttributeInt("fetd_ic", m_fetd_ic.index);
    }
    return true;
}

CParam* CElemFET::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemFET::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // Only the parameters that the selected model uses are checked, so a bad value left in another
    // model does not block the run.
    switch (model) {
    case MODEL_SWITCH:
        check.Formula(m_vth) && check.FiniteEq(m_vth);
        break;
    case MODEL_LINEAR:
        // Linear accepts a negative gain, which simply reverses the current.
        check.Formula(m_gain);
        check.Formula(m_f1) && check.NotNegative(m_f1);
        break;
    case MODEL_FET:
    case MODEL_FET_D:
        // Here the gain must not be negative: StampState derives the direction of the current from
        // its sign, while NextState works with the magnitude. An Rdson of 0 is allowed and has its
        // own handling in NextState.
        check.Formula(m_gain) && check.NotNegative(m_gain) && check.FiniteEq(m_gain);
        check.Formula(m_vth) && check.FiniteEq(m_vth);
        check.Formula(m_rdson) && check.NotNegative(m_rdson) && check.FiniteEq(m_rdson);
        if (model == MODEL_FET_D) check.Formula(m_vd) && check.NotNegative(m_vd);
        break;
    default:
        break;
    }
    return check.Ok();
}

bool CElemFET::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        Init();
        return true;
    case CALC_GET_STATE:
        // The kept current serves GetState, the review of the initial condition and the choice of
        // the lag mode. SubCir reserves no unknown, so first_extra is not its own to read.
        if (model != MODEL_SUBCIR) m_current = calc->x[first_extra];
        return true;
    case CALC_CHECK_IC:
        // Linear holds its current only while neither of its nets is singular; it never adds one.
        return elem::ReviewIC(calc, *this, m_current,
                              model == MODEL_LINEAR &&
                                  (calc->singular[nodes[1]] != 0 || calc->singular[nodes[2]] != 0),
                              false);
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {1, 1, 1});
        return true;
    default:
        return true;
    }
}

// A continued run keeps the state of a model that it ran with; Linear keeps its current once
// initialised at all.
void CElemFET::Init() {
    switch (model) {
    case MODEL_SWITCH:
        // Switch uses state as 0 for open and 1 for closed, so a state left by FET or FET-D must
        // not be carried over; the same holds in the other direction.
        if (run_model != MODEL_SWITCH) state = m_s_ic;
        break;
    case MODEL_FET:
        if (run_model != MODEL_FET) state = m_fet_ic.index;
        break;
    case MODEL_FET_D:
        if (run_model != MODEL_FET_D) state = m_fetd_ic.index;
        break;
    case MODEL_LINEAR:
        if (run_model == 0) m_current = m_ic.value;
        break;
    default:
        break;
    }
}

bool CElemFET::Stamp(CCalc* calc) {
    switch (model) {
    case MODEL_LINEAR:
        return StampLinear(calc);
    case MODEL_SWITCH:
        return calc->SetSwitch(nodes[1], nodes[2], first_extra, state) ||
               elem::StampFailed(calc, this);
    case MODEL_FET:
    case MODEL_FET_D:
        return StampState(calc);
    default:
        return true;
    }
}

// x[k] = S (v(g) - v(s)) from drain to source, behind the lag.
bool CElemFET::StampLinear(CCalc* calc) {
    const int g = nodes[0];
    const int s = nodes[1];
    const int d = nodes[2];
    const int k = first_extra;
    const double gain = m_gain.value;
    bool ok = true;
    switch (elem::LagMode(calc, gain, m_f1.value, m_current)) {
    case elem::ELagMode::kOff:
        // Row k becomes x[k] = 0 and nothing is entered for the nodes, so the element carries no
        // current.
        calc->SetB(k, k, 1);
        break;
    case elem::ELagMode::kHeld:
        // The current is fixed at m_current, from the IC or the last solution, and the gate has no
        // influence.
        ok = calc->SetOpen(s, d, k, m_current);
        break;
    case elem::ELagMode::kLagged:
        // The row is the same as without a lag; StampLag then adds the frequency dependence to it.
        // Polarity plays no part in Linear, so N and P behave alike.
        ok = calc->SetVCCS(d, s, s, g, k, gain);
        elem::StampLag(calc, k, gain, m_f1.value);
        break;
    default:
        ok = calc->SetVCCS(d, s, s, g, k, gain);
        break;
    }
    return ok || elem::StampFailed(calc, this);
}

bool CElemFET::StampState(CCalc* calc) {
    const int g = nodes[0];
    const int s = nodes[1];
    const int d = nodes[2];
    const int k = first_extra;
    // The sign makes sp (v(g) - v(s) - Vth) positive whenever the channel is on. With S = 2, an
    // N-FET 2 V above its threshold and a P-FET 2 V below it both give 4 A, so kPlus means drain
    // to source and kMinus source to drain for either polarity.
    const double sp = IsP() ? -m_gain.value : m_gain.value;
    const double vth = m_vth.value;
    bool ok = true;
    switch (state) {
    case kResistive:
        ok = calc->SetSwitchR(s, d, k, m_rdson.value);
        break;
    case kPlus:
        // SetVCCS supplies the part proportional to v(g) - v(s), and SetU the constant part with
        // the threshold. With S = 2, Vth = 3 V and 5 V at the gate, an N-FET gets 10 - 6 = 4 A.
        ok = calc->SetVCCS(d, s, s, g, k, sp);
        calc->SetU(k, -sp * vth);
        break;
    case kMinus:
        ok = calc->SetVCCS(d, s, s, g, k, -sp);
        calc->SetU(k, sp * vth);
        break;
    case kDiode: {
        // N: v(s) - v(d) = Vd; P: v(d) - v(s) = Vd.
        const double v = IsP() ? m_vd.value : -m_vd.value;
        ok = calc->SetShort(s, d, k, v);
        if (m_vd.value == 0.0)
            calc->SetYzShort(s, d);
        else
            calc->SetYzConst(s, d, v);
        break;
    }
    default:
        ok = calc->SetOpen(s, d, k, 0.0);
        calc->SetXzero(k);
        break;
    }
    return ok || elem::StampFailed(calc, this);
}

// SaveIC reads this text back by the keys "i" and "s", so the two must change together.
AnsiString CElemFET::GetState() const {
    AnsiString text;
    add_csv_hex(text, "i", m_current);
    add_csv_int(text, "s", state);
    return text;
}

AnsiString CElemFET::SaveIC(bool store) {
    // Without store only the parameter's name is returned and nothing changes. Otherwise the
    // present state becomes the initial condition of the selected model and is returned as text.
    if (!store) return "IC";
    const AnsiString saved = GetState();
    AnsiString result;
    switch (model) {
    case MODEL_SWITCH:
        m_s_ic = get_csv_int(saved, "s", 0);
        add_csv_offon(result, "IC", m_s_ic);
        break;
    case MODEL_LINEAR:
        result = elem::SaveICFromState(saved, true, {{"i", "IC", &m_ic}});
        break;
    case MODEL_FET:
        m_fet_ic.index = get_csv_int(saved, "s", 0);
        add_csv_text(result, "IC", &m_fet_ic);
        break;
    case MODEL_FET_D:
        m_fetd_ic.index = get_csv_int(saved, "s", 0);
        add_csv_text(result, "IC", &m_fetd_ic);
        break;
    default:
        break;
    }
    return result;
}

// The Switch model follows its gate only here, so that the step control places the instant.
bool CElemFET::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (model != MODEL_SWITCH) return true;
    // A gate exactly at its threshold counts as open for both polarities. An N-FET with Vth = 3 V
    // closes at 3.2 V (v = 0.2), a P-FET with Vth = -3 V at -4 V (v = -1).
    const double v = calc->x[nodes[0]] - calc->x[nodes[1]] - m_vth.value;
    const int closed = (IsP() ? v < 0.0 : v > 0.0) ? 1 : 0;
    if (closed != state) {
        // A change is reported even without commit, but state stays as it is, so a trial point can
        // be given up without undoing anything.
        changed = true;
        if (commit) state = closed;
    }
    return true;
}

bool CElemFET::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                             std::int32_t& second_node, std::int32_t& extra, double& r) {
    // The voltage trace is v(drain) - v(source), the same direction in which x[first_extra] is
    // counted, so voltage and current traces agree in sign.
    first_node = nodes[1];
    second_node = nodes[2];
    extra = first_extra;
    r = 0.0;
    return true;
}

bool CElemFET::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    if (model != MODEL_FET && model != MODEL_FET_D) return false;
    // The limits rely on the states being numbered from kOff up, with kDiode last, as only FET-D
    // has it.
    min = kOff;
    max = model == MODEL_FET ? kMinus : kDiode;
    return true;
}

bool CElemFET::StateFollowsSolution() const {
    return false;
}

bool CElemFET::CheckState(CCalc* calc, bool commit) {
    if (model != MODEL_FET && model != MODEL_FET_D) return false;
    const int next = NextState(calc, commit);
    // A negative result means that the solution agrees with the state. True therefore reports a
    // contradiction, and the state moves only on commit.
    if (next < 0) return false;
    if (commit) state = next;
    return true;
}

int CElemFET::NextState(const CCalc* calc, bool commit) const {
    const double* x = calc->x.data();
    const int g = nodes[0];
    const int s = nodes[1];
    const int d = nodes[2];
    const int k = first_extra;
    const bool p = IsP();
    const double u = Sum(calc, {x[g], -x[s], -m_vth.value});
    const double vds = Sum(calc, {x[d], -x[s]});
    const double i = x[k];
    // isat is the current the channel can carry and vdsat the voltage at which Rdson would carry
    // just that. With S = 2, u = 2 V and Rdson = 0.5 Ohm they are 4 A and 2 V. The resistive and
    // the saturated characteristic meet at this point, so the borders used below leave no gap.
    const double isat = std::fabs(m_gain.value * u);
    const double vdsat = isat * m_rdson.value;
    const double rdson = m_rdson.value;
    const double vd = m_vd.value;
    // Used on leaving kOff, when no channel current exists yet and only the sign of vds can tell
    // the direction. With vds at 0 the choice is kResistive.
    const auto by_vds = [vds] { return vds > 0 ? kPlus : vds < 0 ? kMinus : kResistive; };
    // A resistive state without resistance compares the current with the saturation current.
    const auto short_exit = [&] {
        // With Rdson = 0 both vds and vdsat are 0 and the voltage tests below cannot decide. If
        // isat is 4 A, a current of 5 A leads to kPlus, -5 A to kMinus, and 3 A stays resistive.
        return rdson == 0 ? (i > isat ? kPlus : i < -isat ? kMinus : -1) : -1;
    };
    // Whether the channel is off: below the threshold for the N-FET, above it for the P-FET.
    const bool cut = p ? u > 0 : u < 0;

    if (model == MODEL_FET) {
        // Cut-off is tested before anything else because it ends every conducting state. A gate
        // exactly at the threshold is not cut: the channel counts as on, with isat = 0.
        if (state != kOff && cut) return kOff;
        switch (state) {
        case kOff:
            return cut ? -1 : by_vds();
        case kResistive: {
            const int e = short_exit();
            if (e >= 0) return e;
            if (p) return vds > vdsat ? kPlus : vds < -vdsat ? kMinus : -1;
            // The comparisons are strict here and in the way back from kPlus and kMinus. With
            // vdsat = 2 V, kResistive is left above 2 V and kPlus below 2 V, while exactly 2 V
            // suits both, so the search does not swing between them.
            if (Sum(calc, {vds, -vdsat}) > 0) return kPlus;
            if (Sum(calc, {vds, vdsat}) < 0) return kMinus;
            return -1;
        }
        case kPlus:
            if (p) return vds < vdsat ? kResistive : -1;
            // The way out of saturation leads to kResistive even if vds has already reversed; the
            // next solution then decides whether to go on to kMinus.
            return Sum(calc, {vds, -vdsat}) < 0 ? kResistive : -1;
        case kMinus:
            if (p) return vds > -vdsat ? kResistive : -1;
            return Sum(calc, {vds, vdsat}) > 0 ? kResistive : -1;
        default:
            return -1;
        }
    }

    // FET-D. The body diode conducts from source to drain (N) or drain to source (P) once
    // the drain passes the source by Vd.
    const bool diode_on = p ? Sum(calc, {vds, -vd}) > 0 : Sum(calc, {vds, vd}) < 0;
    // True when the solver's singular markers of drain and source differ; it matters only on
    // leaving kOff.
    const bool flags = calc->singular[d] != calc->singular[s];
    switch (state) {
    case kOff: {
        // The N-FET's body diode side is u < 0; the P-FET's is u not below 0.
        const bool off_side = p ? u >= 0 : u < 0;
        // Once the gate turns the channel on, the direction of vds decides, and the diode is
        // considered later from the conducting states.
        if (!off_side) return by_vds();
        if (diode_on) return kDiode;
        // kOff sets no relation between the voltages of drain and source, while kDiode ties them
        // together by Vd. On commit, differing markers are therefore enough to choose the diode,
        // even though its voltage has not been reached.
        return commit && flags ? kDiode : -1;
    }
    case kResistive: {
        if (cut) return kOff;
        const int e = short_exit();
        if (e >= 0) return e;
        if (Sum(calc, {vds, -vdsat}) > 0) return kPlus;
        // Must come before the kMinus test. For an N-FET with Vd = 0.7, vdsat = 0.5 and vds = -0.8
        // both conditions hold, and the diode has to win. The P-FET's diode lies on the positive
        // side, so there the path may lead through kPlus first.
        if (diode_on) return kDiode;
        if (Sum(calc, {vds, vdsat}) < 0) return kMinus;
        return -1;
    }
    case kPlus:
        if (cut) return kOff;
        // A saturated channel meets the body diode only on the diode's own side: kPlus for the
        // P-FET, kMinus for the N-FET.
        if (p && diode_on) return kDiode;
        return Sum(calc, {vds, -vdsat}) < 0 ? kResistive : -1;
    case kMinus:
        if (cut) return kOff;
        if (!p && diode_on) return kDiode;
        return Sum(calc, {vds, vdsat}) > 0 ? kResistive : -1;
    case kDiode:
        if (cut) {
            // With the channel off the whole current is the diode's, which flows from source to
            // drain in the N-FET and so is negative in x[k]. A positive value would be reverse
            // current and ends conduction; 0 keeps it.
            if (p ? i < 0 : i > 0) return kOff;
        } else if (vd > vdsat) {
            // At a drop of Vd the channel is saturated and takes isat itself; the diode carries
            // only the rest. For an N-FET with isat = 4 A, a total of -6 A leaves 2 A to the
            // diode, but at -3 A the channel suffices and the state becomes kMinus.
            if (p ? i < isat : i > -isat) return p ? kPlus : kMinus;
        } else if (rdson > 0) {
            // Here the channel is still resistive at Vd and takes vds / Rdson. For an N-FET with
            // vds = -0.7 V and Rdson = 0.5 Ohm that is -1.4 A, so a total of -1 A leaves nothing
            // for the diode. The guard above keeps Rdson = 0 out of the division.
            if (p ? i < vds / rdson : i > vds / rdson) return kResistive;
        }
        // When the current's own unknown is marked singular, the committed state falls back to
        // kOff, whose equation fixes that current at 0.
        return commit && calc->singular[k] != 0 ? kOff : -1;
    default:
        return -1;
    }
}
