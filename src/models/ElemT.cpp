/*
 * Models a three-pin bipolar transistor for a circuit solver as ideal junctions, a switch or a
 * controlled current source, depending on the model chosen. Static tables describe both polarities
 * and their parameters, and a registration object hands them over at start-up. In a run, CalcFunc
 * sets the starting state, Stamp writes the equations for the present state, and CheckState
 * compares the diodes with the solution and updates the state bits that the next stamp reads.
 * Stamps, state checks and traces share the extra unknowns from first_extra on, so their order
 * must agree everywhere.
 */
#include "models/ElemT.h"

#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

enum : std::int32_t { kTypeNPN = palette::TypeId("T_TNPN"), kTypePNP = palette::TypeId("T_TPNP") };

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
// The state trace goes with the two models for which GetMinMaxState reports a range; Linear has no
// state.
constexpr std::int32_t kVIPS = kVIP | TRACE_FLAG_STATE;

constexpr SPicture M = 'm', L = 'l', B = 'b';

} // namespace

// Pin 0 the base, 1 the emitter, 2 the collector.
const CPin CElemT::pin[3] = {{{0, 0}, 0, false}, {{1, 1}, 3, true}, {{1, -1}, 1, false}};

// Each letter is followed by its coordinates, and a 0 where a letter is due ends the list. One
// grid unit of a pin is 32 drawing units, so the emitter pin at {1, 1} meets the line that starts
// at 32, 32.
const SPicture CElemT::pict_t[] = {M,  0,   0, L,  14, 0, B,  14, 12, 16, -12, M, 32, -32, L,
                                   32, -20, L, 16, -4, M, 32, 32, L,  32, 20,  L, 16, 4,   0};
// The emitter arrow: out of the device for the NPN, into it for the PNP.
const SPicture CElemT::pict_npn[] = {M, 24, 18, L, 32, 20, L, 30, 12, 0};
const SPicture CElemT::pict_pnp[] = {M, 20, 14, L, 18, 6, L, 26, 8, 0};

const SElemView CElemT::view_tnpn[] = {{pin, pict_npn, nullptr}, {}};
const SElemView CElemT::view_tpnp[] = {{pin, pict_pnp, nullptr}, {}};

CParam CElemT::m_param_lin[] = {elem::Row<&CElemT::m_gain>(CParam::kFormula, "B", "A/A"),
                                elem::Row<&CElemT::m_f1>(CParam::kFormula, "f1", "Hz"),
                                elem::Row<&CElemT::m_ic>(CParam::kFormula, "IC", "A"),
                                {}};
// "IC" is an on/off flag here, bound to m_s_ic, while the "IC" of the other two tables is a
// current in amperes held in m_ic.
CParam CElemT::m_param_s[] = {elem::Row<&CElemT::m_vbe>(CParam::kFormula, "Vbe", "V"),
                              elem::Row<&CElemT::m_s_ic>(CParam::kOnOff, "IC", ""),
                              {}};
CParam CElemT::m_param_t[] = {elem::Row<&CElemT::m_gain>(CParam::kFormula, "B", "A/A"),
                              elem::Row<&CElemT::m_f1>(CParam::kFormula, "f1", "Hz"),
                              elem::Row<&CElemT::m_vbe>(CParam::kFormula, "Vbe", "V"),
                              elem::Row<&CElemT::m_vsat>(CParam::kFormula, "Vsat", "V"),
                              elem::Row<&CElemT::m_ic>(CParam::kFormula, "IC", "A"),
                              elem::Row<&CElemT::m_be_ic>(CParam::kOnOff, "ICbe", ""),
                              elem::Row<&CElemT::m_bc_ic>(CParam::kOnOff, "ICbc", ""),
                              {}};

// The extra counts must cover the unknowns the stamps use: x[k] and x[k + 1] for Linear and
// Switch, and up to x[k + 2] for Transistor.
const SElemModel CElemT::m_models[] = {
    {.name = "Linear",
     .id = MODEL_LINEAR,
     .params = m_param_lin,
     .main_value = 0,
     .extra = 2,
     .flags = kVIP},
    {.name = "Switch",
     .id = MODEL_SWITCH,
     .params = m_param_s,
     .main_value = -1,
     .extra = 2,
     .flags = kVIPS},
    {.name = "Transistor", .id = MODEL_TRANSISTOR, .params = m_param_t, .extra = 3, .flags = kVIPS},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};

// Both types share the class, models and base picture. Only type_id tells the polarities apart in
// the calculation, through IsPNP.
const SElemType CElemT::m_elemtype[2] = {
    {.code = "T_TNPN",
     .type_id = kTypeNPN,
     .createcmp = CreateCmp<CElemT>,
     .pins = 3,
     .body = &body,
     .picture = pict_t,
     .views = view_tnpn,
     .models = m_models,
     .orientation_rule = -1,
     .display_name = "NPN transistor",
     .label_points = {{{.name = {56, -10}, .value = {56, 10}},
                       {.name = {6, -26}, .value = {50, 0}},
                       {.name = {56, 10}, .value = {56, -10}},
                       {.name = {50, 0}, .value = {6, 26}}}},
     .help_id = 10600},
    {.code = "T_TPNP",
     .type_id = kTypePNP,
     .createcmp = CreateCmp<CElemT>,
     .pins = 3,
     .body = &body,
     .picture = pict_t,
     .views = view_tpnp,
     .models = m_models,
     .orientation_rule = -1,
     .display_name = "PNP transistor",
     .label_points = {{{.name = {56, -10}, .value = {56, 10}},
                       {.name = {6, -26}, .value = {50, 0}},
                       {.name = {56, 10}, .value = {56, -10}},
                       {.name = {50, 0}, .value = {6, 26}}}},
     .help_id = 10610},
};

static const ElemTypeRegistration registration(CElemT::m_elemtype);

// An infinite f1 is a legal default: CheckParams does not demand that it be finite. A gain of 1
// gives alpha = 0.5 in the Transistor model.
CElemT::CElemT(const SElemType* elem_type) : CCmp(elem_type) {
    m_gain.SetVal(1.0);
    m_f1.SetVal(std::numeric_limits<double>::infinity());
    m_vbe.SetVal(0.7);
    m_vsat.SetVal(0.0);
    m_ic.SetEmpty();
}

bool CElemT::IsPNP() const {
    return type_id == kTypePNP;
}

// The base is the anode of both junctions in the NPN and the cathode in the PNP. With base 5 and
// collector 7, bc true gives anode 5 and cathode 7 for the NPN, and the reverse for the PNP.
void CElemT::Junction(bool bc, int& cathode, int& anode) const {
    const int other = bc ? nodes[2] : nodes[1];
    cathode = IsPNP() ? nodes[0] : other;
    anode = IsPNP() ? other : nodes[0];
}

bool CElemT::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    // The four parameters are passed on whatever the model, so values belonging to a model not in
    // use are kept too.
    node->SerializeFormula("k", &m_gain);
    node->SerializeFormula("f1", &m_f1);
    node->SerializeFormula("vbe", &m_vbe);
    node->SerializeFormula("vsat", &m_vsat);
    if (with_ic) {
        node->SerializeFormula("ic", &m_ic);
        m_s_ic = node->AttributeInt("s_ic", m_s_ic);
        m_be_ic = node->AttributeInt("be_ic", m_be_ic);
        m_bc_ic = node->AttributeInt("bc_ic", m_bc_ic);
    }
    return true;
}

CParam* CElemT::GetParams() {
    return elem::BindModelParams(*this);
}

// Each && chain stops at the first failed test of one parameter, but the next chain still runs;
// check.Ok() gives the joint result.
bool CElemT::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    switch (model) {
    case MODEL_SWITCH:
        check.Formula(m_vbe) && check.FiniteEq(m_vbe) && check.NotNegative(m_vbe);
        break;
    case MODEL_TRANSISTOR:
        check.Formula(m_gain) && check.Positive(m_gain) && check.FiniteEq(m_gain);
        check.Formula(m_f1) && check.Positive(m_f1);
        check.Formula(m_vbe) && check.NotNegative(m_vbe) && check.FiniteEq(m_vbe);
        // Vsat may not exceed Vbe, because their difference is the forward drop of the
        // base-collector diode and must not turn negative. This test needs m_vbe evaluated first,
        // so the Vbe line has to stay above it.
        check.Formula(m_vsat) && check.NotNegative(m_vsat) &&
            (!(m_vsat.value > m_vbe.value) || check.Fail("Vsat > Vbe")) && check.FiniteEq(m_vsat);
        break;
    case MODEL_LINEAR:
        // Linear accepts a gain of any sign or zero, and f1 may be 0, unlike in the Transistor
        // model.
        check.Formula(m_gain);
        check.Formula(m_f1) && check.NotNegative(m_f1);
        break;
    default:
        break;
    }
    return check.Ok();
}

bool CElemT::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    const int k = first_extra;
    switch (op) {
    case CALC_INIT:
        Init();
        return true;
    case CALC_GET_STATE:
        // For the Transistor this keeps the transfer current alone, without the base-collector
        // diode's share, since that is the quantity StampTransistor holds or lags. The PNP's
        // unknown runs from base to collector, so its sign is turned to count current into the
        // collector as positive.
        if (model == MODEL_TRANSISTOR)
            m_current = IsPNP() ? -calc->x[k + 1] : calc->x[k + 1];
        else if (model == MODEL_LINEAR || model == MODEL_SWITCH)
            m_current = calc->x[k];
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

// A continued run carries the states on: Switch when it ran as Switch, the others when the
// component was initialised at all.
void CElemT::Init() {
    switch (model) {
    case MODEL_SWITCH:
        if (run_model == MODEL_SWITCH) return;
        m_switch = m_s_ic;
        // The switch and the diode start out equal, so CheckZone has no pending change at the
        // first instant.
        state = m_s_ic;
        break;
    case MODEL_TRANSISTOR:
        if (run_model != 0) return;
        m_current = m_ic.value;
        // Bit 0 is the base-emitter diode and bit 1 the base-collector one: 0 is cut-off, 1
        // active, 2 reverse and 3 saturated. SaveIC unpacks the same layout.
        state = 2 * m_bc_ic + m_be_ic;
        break;
    case MODEL_LINEAR:
        if (run_model != 0) return;
        m_current = m_ic.value;
        break;
    default:
        break;
    }
}

bool CElemT::Stamp(CCalc* calc) {
    const int e = nodes[1];
    const int c = nodes[2];
    const int k = first_extra;
    switch (model) {
    case MODEL_LINEAR:
        return StampLinear(calc);
    case MODEL_SWITCH: {
        int cathode = 0;
        int anode = 0;
        Junction(false, cathode, anode);
        // The diode is stamped from state and the collector-emitter switch from m_switch. The two
        // may differ for a while, until CheckZone commits the new diode state to the switch.
        const bool ok = calc->SetD(cathode, anode, k + 1, state, m_vbe.value, false) &&
                        calc->SetSwitch(e, c, k, m_switch);
        return ok || elem::StampFailed(calc, this);
    }
    case MODEL_TRANSISTOR:
        return StampTransistor(calc);
    default:
        return true;
    }
}

// x[k] the collector current (collector to emitter), x[k + 1] the base current through the
// shorted base-emitter junction; x[k] = B x[k + 1] behind the lag.
bool CElemT::StampLinear(CCalc* calc) {
    const int b = nodes[0];
    const int e = nodes[1];
    const int c = nodes[2];
    const int k = first_extra;
    const double gain = m_gain.value;
    calc->SetYzShort(e, b);
    bool ok = calc->SetShort(e, b, k + 1, 0.0);
    switch (elem::LagMode(calc, gain, m_f1.value, m_current)) {
    // The unknown x[k] exists in every mode, so its row needs an entry even without a collector
    // current; the lone 1 makes x[k] zero.
    case elem::ELagMode::kOff:
        calc->SetB(k, k, 1);
        break;
    // The current is fixed at m_current here and does not depend on the base current.
    case elem::ELagMode::kHeld:
        ok = ok && calc->SetOpen(e, c, k, m_current);
        break;
    // The controlled source is stamped first, and the lag then works on the same row k.
    case elem::ELagMode::kLagged:
        ok = ok && calc->SetCCCS(c, e, k, k + 1, gain);
        elem::StampLag(calc, k, gain, m_f1.value);
        break;
    default:
        ok = ok && calc->SetCCCS(c, e, k, k + 1, gain);
        break;
    }
    return ok || elem::StampFailed(calc, this);
}

// x[k] the base-emitter diode current, x[k + 2] the base-collector one, x[k + 1] the transfer
// current alpha x[k] from the collector into the base node (the reverse for the PNP).
bool CElemT::StampTransistor(CCalc* calc) {
    const int b = nodes[0];
    const int c = nodes[2];
    const int k = first_extra;
    const double vbe = m_vbe.value;
    // Turns the base-to-collector gain into the emitter-to-collector one: B = 99 gives 0.99, so 1
    // A in the base-emitter diode draws 0.99 A from the collector and leaves 0.01 A for the base.
    // An infinite B would give NaN, which CheckParams prevents by requiring a finite gain.
    const double alpha = m_gain.value / (1 + m_gain.value);
    int cathode = 0;
    int anode = 0;
    Junction(false, cathode, anode);
    bool ok = calc->SetD(cathode, anode, k, state & 1, vbe, false);
    Junction(true, cathode, anode);
    // With both diodes on, the collector-emitter voltage is Vbe - (Vbe - Vsat) = Vsat: 0.7 V and
    // 0.2 V give a drop of 0.5 V here and 0.2 V across the device.
    ok = ok && calc->SetD(cathode, anode, k + 2, state >> 1 & 1, vbe - m_vsat.value, false);
    const int from = IsPNP() ? b : c;
    const int to = IsPNP() ? c : b;
    const elem::ELagMode mode = elem::LagMode(calc, alpha, m_f1.value, m_current);
    if (mode == elem::ELagMode::kHeld) {
        // Undoes the sign change made for the PNP in CALC_GET_STATE. SetOpen takes the node pair
        // in the opposite order to SetCCCS below, as in StampLinear.
        ok = ok && calc->SetOpen(to, from, k + 1, IsPNP() ? -m_current : m_current);
    } else {
        ok = ok && calc->SetCCCS(from, to, k + 1, k, alpha);
        if (mode == elem::ELagMode::kLagged) elem::StampLag(calc, k + 1, alpha, m_f1.value);
    }
    return ok || elem::StampFailed(calc, this);
}

// SaveIC reads this text back by the keys "i", "s" and "sw", so both must change together.
AnsiString CElemT::GetState() const {
    AnsiString text;
    add_csv_hex(text, "i", m_current);
    add_csv_int(text, "s", state);
    add_csv_int(text, "sw", m_switch);
    return text;
}

AnsiString CElemT::SaveIC(bool store) {
    const AnsiString saved = GetState();
    AnsiString result;
    switch (model) {
    case MODEL_SWITCH:
        // Without store only the names of the parameters that would be set are returned, and
        // nothing is modified.
        if (!store) return "IC";
        // The switch position is saved, not the diode state, and Init later gives both this one
        // value.
        m_s_ic = get_csv_int(saved, "sw", 0);
        add_csv_offon(result, "IC", m_s_ic);
        return result;
    case MODEL_LINEAR:
        return elem::SaveICFromState(saved, store, {{"i", "IC", &m_ic}});
    case MODEL_TRANSISTOR: {
        if (!store) return "IC,ICbe,ICbc";
        result = elem::SaveICFromState(saved, true, {{"i", "IC", &m_ic}});
        const int s = get_csv_int(saved, "s", 0);
        m_be_ic = s & 1;
        m_bc_ic = s >> 1 & 1;
        add_csv_offon(result, "ICbe", m_be_ic);
        add_csv_offon(result, "ICbc", m_bc_ic);
        return result;
    }
    default:
        return result;
    }
}

// The switch follows the base-emitter diode only here, so that the step control places the
// switching instant.
bool CElemT::CheckZone(CCalc* /*calc*/, bool commit, bool& changed) {
    // Without commit the difference is only reported; with commit the switch takes over the diode
    // state, and the next stamp uses it.
    if (model != MODEL_SWITCH || m_switch == state) return true;
    changed = true;
    if (commit) m_switch = state;
    return true;
}

bool CElemT::GetTraceNodes(CCalc* /*calc*/, std::int32_t kind, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    // Kind 2 is the power and kind 1 the current. A refused kind is one that a node pair and the
    // single unknown x[k] cannot express: power in general, and the Transistor's collector
    // current, which is a difference of two unknowns.
    if (kind == 2 && (model == MODEL_LINEAR || model == MODEL_SWITCH)) return false;
    if ((kind == 1 || kind == 2) && model == MODEL_TRANSISTOR) return false;
    first_node = nodes[1];
    second_node = nodes[2];
    extra = first_extra;
    r = 0.0;
    return true;
}

void CElemT::GetTraceData(CCalc* calc, std::int32_t kind, double* a, double* b) {
    CCmp::GetTraceData(calc, kind, a, b);
    if (!a) return;
    const double* x = calc->x.data();
    const int vb = nodes[0];
    const int ve = nodes[1];
    const int vc = nodes[2];
    const int k = first_extra;
    const double sign = IsPNP() ? -1.0 : 1.0;
    switch (model) {
    // Junction orders the nodes so that the diode term comes out the same way for both polarities.
    // The kind is not tested here or for Linear; it is kind 2 that GetTraceNodes refuses for them.
    case MODEL_SWITCH: {
        int cathode = 0;
        int anode = 0;
        Junction(false, cathode, anode);
        *a = (x[anode] - x[cathode]) * x[k + 1] + (x[vc] - x[ve]) * x[k];
        break;
    }
    case MODEL_LINEAR:
        *a = (x[vc] - x[ve]) * x[k];
        break;
    case MODEL_TRANSISTOR:
        // Emitter current times base-emitter voltage plus collector current times collector-base
        // voltage. For an NPN at 0.7 V base, 0 V emitter and 5 V collector with currents 1, 0.99
        // and 0 A: 0.7 + 0.99 * 4.3 = 4.957 W.
        if (kind == 2) {
            *a = sign * ((x[vb] - x[ve]) * x[k] + (x[k + 1] - x[k + 2]) * (x[vc] - x[vb]));
        } else if (kind == 1 && calc->transient) {
            *a = sign * (x[k + 1] - x[k + 2]);
        } else if (kind == 1) {
            *a = sign * (calc->y[k + 1] - calc->y[k + 2]);
            // Outside a transient run the current has a real and an imaginary part; the latter is
            // written only if b was given.
            if (b) *b = sign * (calc->y_imag[k + 1] - calc->y_imag[k + 2]);
        }
        break;
    default:
        break;
    }
}

bool CElemT::GetMinMaxState(std::int32_t& min, std::int32_t& max) const {
    if (model != MODEL_TRANSISTOR && model != MODEL_SWITCH) return false;
    min = 0;
    // Two independent diode bits give 0 to 3, the single diode of the Switch 0 to 1.
    max = model == MODEL_TRANSISTOR ? 3 : 1;
    return true;
}

bool CElemT::StateFollowsSolution() const {
    return false;
}

bool CElemT::CheckState(CCalc* calc, bool commit) {
    const int k = first_extra;
    int cathode = 0;
    int anode = 0;
    if (model == MODEL_SWITCH) {
        Junction(false, cathode, anode);
        return calc->CheckDState(commit, state, cathode, anode, k + 1, m_vbe.value, 0.0, false);
    }
    if (model != MODEL_TRANSISTOR) return false;
    bool any = false;
    for (int j = 0; j < 2; j++) {
        Junction(j == 1, cathode, anode);
        // Must equal the drop stamped for the same junction, or a diode would be judged by another
        // threshold than the one it was solved with.
        const double drop = j == 0 ? m_vbe.value : m_vbe.value - m_vsat.value;
        if (!elem::CheckDiodeBit(calc, commit, state, j, cathode, anode, j == 0 ? k : k + 2, drop))
            continue;
        // One change is enough for a mere query, and one_change limits a commit to a single bit.
        // Otherwise the second junction is tested too, and both bits may flip in one call.
        if (!commit || calc->one_change) return true;
        any = true;
    }
    return any;
}
