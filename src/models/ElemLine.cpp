/*
 * Simulates a two-port line by letting the wave that leaves one port arrive at the other after a
 * delay. Init sorts the parameters into a case and readies the history; Stamp then writes the
 * equations of a substitute circuit, of the state before the run, or of the travelling waves. In a
 * time run Sources feeds the delayed waves in and Accept stores the new ones, so an accepted point
 * has to pass through Accept before a later one can draw on it. StampInitialState, StampWaves,
 * Sources and Accept share one numbering: first_extra is the wave leaving port A, the next unknown
 * the wave leaving port B.
 */
#include "models/ElemLine.h"

#include "document/Doc.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>
#include <limits>

namespace {

enum : std::int32_t { kTypeLine = palette::TypeId("X_Line") };

constexpr double kPi = 3.14159265358;

constexpr SPicture M = 'm', L = 'l';

} // namespace

// Port A is pins 0 and 1, port B pins 2 and 3.
const CPin CElemLine::pin_1[4] = {
    {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 0}, 2, true}, {{2, 1}, 2, false}};

// A tube along the axis with the leads of pins 0 and 2 into its ends and those of pins 1 and
// 3 from its underside.
const SPicture CElemLine::pict[] = {M,  0,   0, L,  18, 0, M,  58, 0,  L,  64, 0,  M,   12, -10, L,
                                    52, -10, L, 56, -6, L, 58, 0,  L,  56, 6,  L,  52,  10, L,   12,
                                    10, L,   8, 6,  L,  6, 0,  L,  8,  -6, L,  12, -10, L,  16,  -6,
                                    L,  18,  0, L,  16, 6, L,  12, 10, M,  12, 10, L,   12, 32,  L,
                                    0,  32,  M, 52, 10, L, 52, 32, L,  64, 32, 0};

const SElemView CElemLine::view[] = {{pin_1, nullptr, nullptr}, {}};

// The rows name members rather than objects, so one static table serves every line; GetParams ties
// it to the component at hand.
CParam CElemLine::m_param_line[] = {elem::Row<&CElemLine::m_t0>(CParam::kFormula, "t0", "s"),
                                    elem::Row<&CElemLine::m_z0>(CParam::kFormula, "z0", "Ohm"),
                                    elem::Row<&CElemLine::m_vic>(CParam::kFormula, "VIC", "V"),
                                    elem::Row<&CElemLine::m_iic>(CParam::kFormula, "IIC", "A"),
                                    {}};
// r and G are per nanosecond of delay and fr and fG are in MHz. StampCoupling scales them by 1e9
// and 1e6, so a change of unit here needs one there too.
CParam CElemLine::m_param_lossy[] = {elem::Row<&CElemLine::m_t0>(CParam::kFormula, "t0", "s"),
                                     elem::Row<&CElemLine::m_z0>(CParam::kFormula, "z0", "Ohm"),
                                     elem::Row<&CElemLine::m_r>(CParam::kFormula, "r", "Ohm/ns"),
                                     elem::Row<&CElemLine::m_fr>(CParam::kFormula, "fr", "MHz"),
                                     elem::Row<&CElemLine::m_G>(CParam::kFormula, "G", "1/Ohm/ns"),
                                     elem::Row<&CElemLine::m_fG>(CParam::kFormula, "fG", "MHz"),
                                     elem::Row<&CElemLine::m_vic>(CParam::kFormula, "VIC", "V"),
                                     elem::Row<&CElemLine::m_iic>(CParam::kFormula, "IIC", "A"),
                                     {}};

// Stamping, Sources and Accept address the branch unknowns as first_extra and first_extra + 1, so
// the count of 2 has to stay in both rows.
const SElemModel CElemLine::m_models_Line[] = {
    {.name = "Line", .id = MODEL_LINE, .params = m_param_line, .main_value = 0, .extra = 2},
    {.name = "Lossy", .id = MODEL_LOSSY, .params = m_param_lossy, .main_value = 0, .extra = 2},
    {},
};

const SElemType CElemLine::m_elemtype[1] = {
    {.code = "X_Line",
     .type_id = kTypeLine,
     .createcmp = CreateCmp<CElemLine>,
     .pins = 4,
     .body = &body,
     .picture = pict,
     .views = view,
     .models = m_models_Line,
     .orientation_rule = 1,
     .display_name = "Transmission line",
     .label_points = {{{.name = {32, -20}, .value = {32, 20}},
                       {.name = {24, -30}, .value = {40, -30}},
                       {.name = {32, 20}, .value = {32, -20}},
                       {.name = {40, 30}, .value = {24, 30}}}},
     .help_id = 10750},
};

static const ElemTypeRegistration registration(CElemLine::m_elemtype);

CElemLine::CElemLine(const SElemType* elem_type) : CCmp(elem_type) {
    m_t0.SetVal(1e-6);
    m_z0.SetVal(50.0);
    // Empty differs from 0: without an IIC StampInitialState makes the port voltages equal,
    // whereas an IIC of 0 replaces that row by the condition that both waves are the same.
    m_vic.SetEmpty();
    m_iic.SetEmpty();
    m_r.SetVal(0.0);
    m_G.SetVal(0.0);
    m_fr.SetVal(1.0);
    // An infinite corner frequency switches the frequency dependence off, so G is constant until a
    // finite fG is given.
    m_fG.SetVal(std::numeric_limits<double>::infinity());
}

bool CElemLine::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    // All six line values go through here whichever model is chosen, so switching models does not
    // drop the other one's. The attribute names differ from the names in the parameter tables and
    // belong to the saved format.
    node->SerializeFormula("t", &m_t0);
    node->SerializeFormula("z", &m_z0);
    node->SerializeFormula("r", &m_r);
    node->SerializeFormula("g", &m_G);
    node->SerializeFormula("rf", &m_fr);
    node->SerializeFormula("gf", &m_fG);
    if (with_ic) {
        node->SerializeFormula("vic", &m_vic);
        node->SerializeFormula("iic", &m_iic);
    }
    return true;
}

CParam* CElemLine::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemLine::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model == MODEL_LOSSY) {
        // Each chain stops at the first failed test of its value, but every value has its own
        // statement, so one bad parameter does not keep the others from being checked. The delay
        // has to be above zero, as Lossy has no joined-ports case.
        check.Formula("t", m_t0) && check.Positive("t", m_t0) && check.Resolved("t", m_t0);
        check.Formula(m_z0) && check.NotNegative(m_z0);
        check.Formula(m_r) && check.NotNegative(m_r);
        check.Formula(m_fr) && check.Positive(m_fr);
        check.Formula(m_G) && check.NotNegative(m_G);
        check.Formula(m_fG) && check.Positive(m_fG);
    } else {
        // A delay of zero passes here because Init turns it into joined ports.
        check.Formula("t", m_t0) && check.NotNegative("t", m_t0) && check.Resolved("t", m_t0);
        check.Formula(m_z0) && check.NotNegative(m_z0);
    }
    return check.Ok();
}

bool CElemLine::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc);
    case CALC_CLEAR:
        m_line.ClearLine();
        m_delay.ClearDelay();
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_SOURCES:
        return Sources(calc, t);
    case CALC_ACCEPT:
        return Accept(calc, t);
    case CALC_STAMP_FLOATING:
        // Pins 0 and 1 form one group and pins 2 and 3 another, so the two ports do not count as
        // tied to each other.
        elem::SetGroups(*this, {1, 1, 2, 2});
        return true;
    default:
        return true;
    }
}

// The comparison is exact because m_line holds plain copies of these values; the slightest change
// asks for a new line. VIC and IIC are left out, as they shape only the initial state.
bool CElemLine::SameLineValues() const {
    return m_line.delay == m_t0.value && m_line.z0 == m_z0.value && m_line.r == m_r.value &&
           m_line.G == m_G.value && m_line.fr == m_fr.value && m_line.fG == m_fG.value;
}

// A continued run with the same model keeps the waves (Lossy: also only with the same line).
bool CElemLine::Init(CCalc* calc) {
    CTran* tran = calc->doc ? calc->doc->tran.get() : nullptr;
    m_delay.SetAnalysis(tran);
    m_line.SetAnalysis(tran);
    // Waves stored under another model mean nothing to this one. Dropping them and setting
    // m_first_stamp makes the next static solution an initial state again; Accept clears the flag.
    if (model != run_model) {
        m_first_stamp = true;
        m_line.ClearLine();
        m_delay.ClearDelay();
    }
    if (model == MODEL_LOSSY) {
        m_case = kWaves;
        // Returning before CreateLine is what keeps the waves of a continued run.
        if (run_model == MODEL_LOSSY && SameLineValues()) return true;
        // Only the transient analysis uses the line of cells. Its values are not copied either, so
        // a later transient run still sees the difference and builds the line.
        if (!calc->transient) return true;
        m_line.delay = m_t0.value;
        m_line.z0 = m_z0.value;
        m_line.r = m_r.value;
        m_line.G = m_G.value;
        m_line.fr = m_fr.value;
        m_line.fG = m_fG.value;
        return m_line.CreateLine(calc);
    }
    const double t0 = m_t0.value;
    const double z0 = m_z0.value;
    // The order decides mixed cases: t0 = 0 with z0 = 0 gives joined ports, not shorted ones. The
    // negated test also sends a t0 that is not a number to kConnected. What is left for kWaves has
    // a finite positive delay and impedance, as 1 / z0 and t - t0 need.
    m_case = !(t0 > 0.0)      ? kConnected
             : z0 <= 0.0      ? kShorted
             : std::isinf(z0) ? kOpen
             : std::isinf(t0) ? kTerminated
                              : kWaves;
    return true;
}

bool CElemLine::Stamp(CCalc* calc) {
    // The substitute circuits have to branch off first, because the stamps below divide by z0.
    if (model == MODEL_LINE && m_case != kWaves) return StampCase(calc);
    // Lossy takes every static solution from the initial conditions. Line does so only until the
    // first Accept and then continues from its stored waves.
    const bool initial = model == MODEL_LOSSY || m_first_stamp;
    if (!elem::IsDynamic(calc) && initial) {
        StampInitialState(calc);
        return true;
    }
    StampWaves(calc);
    if (elem::IsAC(calc)) StampCoupling(calc);
    return true;
}

bool CElemLine::StampCase(CCalc* calc) {
    const int a0 = nodes[0];
    const int a1 = nodes[1];
    const int b0 = nodes[2];
    const int b1 = nodes[3];
    const int k = first_extra;
    bool ok = true;
    switch (m_case) {
    case kShorted:
        ok = calc->SetShort(a0, a1, k, 0.0) && calc->SetShort(b0, b1, k + 1, 0.0);
        break;
    case kOpen:
        ok = calc->SetOpen(a0, a1, k, 0.0) && calc->SetOpen(b0, b1, k + 1, 0.0);
        break;
    case kConnected:
        // The first source holds the voltage of port A equal to that of port B; the second returns
        // the first one's branch current, x[k], at port B with the opposite sign. Together they
        // act as an ideal pin-to-pin connection of two floating ports.
        ok = calc->SetVCVS(a0, a1, b0, b1, k, 1.0) && calc->SetCCCS(b0, b1, k + 1, k, -1.0);
        break;
    default:
        ok = calc->SetR(a0, a1, m_z0.value) && calc->SetR(b0, b1, m_z0.value);
        break;
    }
    return ok || elem::StampFailed(calc, this);
}

// The line as it stands before the run: the ports joined pin to pin with i = x[k+1] - x[k]
// flowing into the circuit at pins 0 and 3, and the two waves set by the initial conditions,
// or else by the ports' voltage and current, so that a line in a steady state stays in it.
void CElemLine::StampInitialState(CCalc* calc) {
    const int n0 = nodes[0];
    const int n1 = nodes[1];
    const int n2 = nodes[2];
    const int n3 = nodes[3];
    const int k = first_extra;
    const int k1 = k + 1;
    const double g = 1.0 / m_z0.value;
    // The two rows of a port get opposite entries, so the current entering one pin leaves by the
    // other, and port B mirrors port A.
    calc->AddB(n0, k, -1.0);
    calc->AddB(n0, k1, +1.0);
    calc->AddB(n1, k, +1.0);
    calc->AddB(n1, k1, -1.0);
    calc->AddB(n2, k1, -1.0);
    calc->AddB(n2, k, +1.0);
    calc->AddB(n3, k1, +1.0);
    calc->AddB(n3, k, -1.0);
    const bool with_v = !m_vic.IsEmpty();
    const bool with_i = !m_iic.IsEmpty();
    if (!with_i) {
        // uA = uB
        calc->AddB(k, n0, +1.0);
        calc->AddB(k, n1, -1.0);
        calc->AddB(k, n2, -1.0);
        calc->AddB(k, n3, +1.0);
        if (with_v) {
            // x[k] + x[k+1] = g VIC
            calc->AddB(k1, k, +1.0);
            calc->AddB(k1, k1, +1.0);
            // With z0 = 50 Ohm, g is 0.02, so a VIC of 5 V makes the two waves add up to 0.1 A.
            calc->SetU(k1, g * m_vic.value);
        } else {
            // x[k] + x[k+1] = g uA
            calc->AddB(k1, n0, +g);
            calc->AddB(k1, n1, -g);
            calc->AddB(k1, k, -1.0);
            calc->AddB(k1, k1, -1.0);
        }
        return;
    }
    // x[k] + x[k+1] = g VIC (0 without it), x[k] - x[k+1] = IIC
    calc->AddB(k, k, +1.0);
    calc->AddB(k, k1, +1.0);
    if (with_v) calc->SetU(k, g * m_vic.value);
    calc->AddB(k1, k, +1.0);
    calc->AddB(k1, k1, -1.0);
    // With z0 = 50 Ohm, VIC = 5 V and IIC = 0.02 A the sum is 0.1 and the difference 0.02, hence
    // x[k] = 0.06 and x[k+1] = 0.04. Neither row contains a node voltage, so the ports drive a
    // fixed current and the circuit around them settles the voltage.
    calc->SetU(k1, m_iic.value);
}

// Each port is g with the current 2 y driven into pin 0 (pin 2), y the wave arriving there,
// and x[k] = g uA - yA, x[k+1] = g uB - yB the waves leaving it.
void CElemLine::StampWaves(CCalc* calc) {
    const int n0 = nodes[0];
    const int n1 = nodes[1];
    const int n2 = nodes[2];
    const int n3 = nodes[3];
    const int k = first_extra;
    const int k1 = k + 1;
    const double g = 1.0 / m_z0.value;
    calc->SetYsignal(k);
    calc->SetYsignal(k1);
    calc->AddB(n0, n0, +g);
    calc->AddB(n0, n1, -g);
    calc->AddB(n1, n0, -g);
    calc->AddB(n1, n1, +g);
    calc->AddB(n0, k, -2.0);
    calc->AddB(n1, k, +2.0);
    calc->AddB(n2, n2, +g);
    calc->AddB(n2, n3, -g);
    calc->AddB(n3, n2, -g);
    calc->AddB(n3, n3, +g);
    calc->AddB(n2, k1, -2.0);
    calc->AddB(n3, k1, +2.0);
    // Row k reads g uA - x[k] = yA. In a time run Sources supplies yA as the right-hand side; in
    // the AC analysis StampCoupling expresses it through the other port's unknown.
    calc->AddB(k, n0, +g);
    calc->AddB(k, n1, -g);
    calc->AddB(k, k, -1.0);
    calc->AddB(k1, n2, +g);
    calc->AddB(k1, n3, -g);
    calc->AddB(k1, k1, -1.0);
}

// The wave arriving at one port is the one leaving the other times exp(-gamma); the lossless
// line's gamma is j w t0.
void CElemLine::StampCoupling(CCalc* calc) {
    const double w = calc->omega;
    const double t0 = m_t0.value;
    double re = 0.0;
    double im = 0.0;
    if (model == MODEL_LINE) {
        // re + j im is -exp(-j w t0), negative because the arriving wave stands on the left side
        // of its row. At a quarter period, w t0 = pi/2, this gives 0 + j.
        re = -std::cos(w * t0);
        im = std::sin(w * t0);
    } else {
        const double z0 = m_z0.value;
        if (!(z0 > 0.0)) return;
        const double f = w / (2 * kPi);
        // Ohm per nanosecond times 1e9 over z0 gives a rate in 1/s: 0.1 Ohm/ns on 50 Ohm is 2e6. b
        // is the same for the conductance, and gamma = t0 sqrt((a + j w)(b + j w)).
        double a = m_r.value * 1e9 / z0;
        // The resistance grows with the root of the frequency well above fr; at f = 3 fr the
        // factor is sqrt(1 + 3) = 2.
        if (!std::isinf(m_fr.value)) a *= std::sqrt(1 + std::fabs(f / (m_fr.value * 1e6)));
        double b = m_G.value * 1e9 * z0;
        if (!std::isinf(m_fG.value)) {
            const double q = f / (m_fG.value * 1e6);
            b *= std::sqrt(1 + q * q);
        }
        const auto angle = [w](double x) { return x == 0.0 && w == 0.0 ? 0.0 : std::atan2(w, x); };
        // The fourth root of the product of squared magnitudes is the magnitude of the complex
        // square root, and half the sum of the angles is its phase. With r = G = 0 this gives
        // magnitude w t0 and phase pi/2, so A is practically 0, P is w t0 and the lossless result
        // returns.
        const double mag = t0 * std::pow((a * a + w * w) * (b * b + w * w), 0.25);
        const double phase = 0.5 * (angle(a) + angle(b));
        const double A = mag * std::cos(phase);
        const double P = mag * std::sin(phase);
        // Beyond 100 nepers the wave is taken as gone; exp(-100) is about 4e-44.
        const double E = A > 100 ? 0.0 : std::exp(-A);
        re = -E * std::cos(P);
        im = E * std::sin(P);
    }
    const int k = first_extra;
    calc->SetB(k, k + 1, re);
    calc->SetB(k + 1, k, re);
    calc->SetC(k, k + 1, im);
    calc->SetC(k + 1, k, im);
}

bool CElemLine::Sources(CCalc* calc, double t) {
    double a = 0.0;
    double b = 0.0;
    if (model == MODEL_LINE && m_case == kWaves) {
        // With t = 3 us and t0 = 1 us this fetches the waves that left the ports at 2 us.
        m_delay.GetDelay(t - m_t0.value, &a, &b);
    } else if (model == MODEL_LOSSY && t > 0.0) {
        m_line.GetLine(&a, &b);
    } else {
        return true;
    }
    // The waves cross over: what left port B arrives at port A, whose row is first_extra, and the
    // reverse.
    calc->SetY(first_extra, b);
    calc->SetY(first_extra + 1, a);
    return true;
}

bool CElemLine::Accept(CCalc* calc, double t) {
    const double xa = calc->x[first_extra];
    const double xb = calc->x[first_extra + 1];
    if (model == MODEL_LOSSY) {
        m_line.WriteLineDelay(t, xa, xb);
    } else if (m_case == kWaves && !m_delay.WriteDelay(t, xa, xb)) {
        return calc->SetCmpError(this, "No enough memory");
    }
    // The initial state is taken: later static states go on from the waves.
    m_first_stamp = false;
    return true;
}

AnsiString CElemLine::GetState() const {
    AnsiString text;
    if (model == MODEL_LINE) add_csv_string(text, "s", m_delay.GetDelayData());
    return text;
}

void CElemLine::CalcNewStep(CCalc* /*calc*/, double /*t*/, double& /*next*/, double& max_step,
                            double& /*cap*/) {
    // A step of at most half the delay keeps t - t0 earlier than the last accepted point, so
    // Sources looks up a wave that is already stored. A delay of 1 us limits the step to 0.5 us.
    if (m_case == kWaves && m_t0.value > 0.0) max_step = m_t0.value * 0.5;
}
