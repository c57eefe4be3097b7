/*
 * Models an ideal delay as one voltage source, from ground to the output, whose current is the
 * unknown at first_extra. Init prepares the history, Stamp lays down the source's row,
 * CALC_SOURCES gives that row its value for the present time, and CALC_ACCEPT appends the input's
 * voltage once a point is accepted. The history in m_buffer links these calls: what one point
 * writes is what a point t0 later reads. m_last separately remembers the output's last value, so
 * that Stamp can tell a static solution with a past from one without.
 */
#include "models/ElemDelay.h"

#include "document/Doc.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

enum : std::int32_t { kTypeDelay = palette::TypeId("X_Delay") };

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;

constexpr SPicture M = 'm', L = 'l', T = 't';

} // namespace

// Pin 0 is the input, pin 1 the output.
const CPin CElemDelay::pin[2] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}};

// The leads, a triangle from the input to the output and the letter t inside it.
const SPicture CElemDelay::pict[] = {M, 0,  0,  L, 12, 0, M, 64, 0, L,  52, 0,   L, 12, -24,
                                     L, 12, 24, L, 52, 0, T, 26, 0, 12, 0,  't', 0, 0};

const SElemView CElemDelay::view[] = {{pin, nullptr, nullptr}, {}};

CParam CElemDelay::m_param[] = {elem::Row<&CElemDelay::m_t0>(CParam::kFormula, "t0", "s"),
                                elem::Row<&CElemDelay::m_ic>(CParam::kFormula, "IC", "V"),
                                {}};

// The single extra unknown of "Delay" is the source current that Stamp and GetTraceNodes reach
// through first_extra; SubCir reserves none, so code that uses first_extra must not run for it.
const SElemModel CElemDelay::m_models_delay[] = {
    {.name = "Delay",
     .id = MODEL_DELAY,
     .params = m_param,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};

const SElemType CElemDelay::m_elemtype[1] = {
    {.code = "X_Delay",
     .type_id = kTypeDelay,
     .createcmp = CreateCmp<CElemDelay>,
     .pins = 2,
     .body = &body,
     .picture = pict,
     .views = view,
     .models = m_models_delay,
     .display_name = "Delay",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, 32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10740},
};

static const ElemTypeRegistration registration(CElemDelay::m_elemtype);

CElemDelay::CElemDelay(const SElemType* elem_type) : CCmp(elem_type) {
    m_t0.SetVal(0.0);
    m_ic.SetEmpty();
}

bool CElemDelay::Delayed() const {
    // An infinite t0 is excluded because no input would ever come out again: nothing is recorded
    // for it and the step is not limited.
    return m_t0.value > 0.0 && std::isfinite(m_t0.value);
}

bool CElemDelay::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("t", &m_t0);
    if (with_ic) node->SerializeFormula("ic", &m_ic);
    return true;
}

CParam* CElemDelay::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemDelay::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // Each chain stops at its first failed test, but the IC is still checked when t0 has failed.
    check.Formula("t", m_t0) && check.NotNegative("t", m_t0) && check.Resolved("t", m_t0);
    check.Formula("IC", m_ic) && check.FiniteEq("IC", m_ic);
    return check.Ok();
}

bool CElemDelay::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc);
    case CALC_CLEAR:
        m_buffer.ClearDelay();
        return true;
    case CALC_GET_STATE:
        m_last = calc->x[nodes[1]];
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_SOURCES:
        // An infinite t0 passes this test, unlike Delayed(). At t = 5 ms with t0 = 2 ms the output
        // takes the input's value of 3 ms; v starts at 0 in case the history supplies nothing.
        if (model == MODEL_DELAY && m_t0.value > 0.0) {
            double v = 0.0;
            m_buffer.GetDelay(t - m_t0.value, &v);
            calc->SetY(first_extra, v);
        }
        return true;
    case CALC_ACCEPT:
        // Writing only here keeps solutions that were tried and rejected out of the history.
        if (Delayed() && !m_buffer.WriteDelay(t, calc->x[nodes[0]]))
            return calc->SetCmpError(this, "No enough memory");
        return true;
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {1, 0});
        return true;
    default:
        return true;
    }
}

// A continued run with the same model keeps the history; a new run starts it from the IC.
bool CElemDelay::Init(CCalc* calc) {
    m_buffer.SetAnalysis(calc->doc ? calc->doc->tran.get() : nullptr);
    if (model == run_model) return true;
    m_buffer.ClearDelay();
    // After a change from another model in a continued run the history is left empty and the IC is
    // not applied; only a fresh run, with run_model 0, goes on to use it.
    if (run_model != 0) return true;
    m_last = m_ic.value;
    if (!m_ic.IsEmpty() && !m_buffer.WriteDelay(0.0, m_ic.value))
        return calc->SetCmpError(this, "No enough memory");
    return true;
}

bool CElemDelay::Stamp(CCalc* calc) {
    const int in = nodes[0];
    const int out = nodes[1];
    const int k = first_extra;
    if (!calc->CheckOut(out, this, -1)) return false;
    // The source is laid down with value 0; in a dynamic run CALC_SOURCES supplies the real one
    // through SetY on the same row.
    if (!calc->SetV(0, out, k, 0.0)) return elem::StampFailed(calc, this);
    calc->SetYsignal(k);
    const double t0 = m_t0.value;
    // Without a delay, and in a static state without a past, the output follows the input.
    // An infinite delay never passes its input on: in AC its output stays 0.
    if (!(t0 > 0.0) || (!elem::IsDynamic(calc) && std::isnan(m_last))) {
        // With this entry row k reads v(out) - v(in) = 0. The negated test above also sends a t0
        // that is not a number this way.
        calc->AddB(k, in, -1.0);
    } else if (elem::IsAC(calc) && std::isfinite(t0)) {
        // Row k becomes v(out) - (cos(w t0) - j sin(w t0)) v(in) = 0, with the real part in B and
        // the imaginary part in C. For w t0 = pi/2 the entries are 0 and 1, so v(out) = -j v(in),
        // a lag of 90 degrees.
        calc->SetB(k, in, -std::cos(calc->omega * t0));
        calc->SetC(k, in, std::sin(calc->omega * t0));
    }
    return true;
}

AnsiString CElemDelay::GetState() const {
    AnsiString text;
    add_csv_string(text, "s", m_buffer.GetDelayData());
    return text;
}

void CElemDelay::CalcNewStep(CCalc* /*calc*/, double /*t*/, double& /*next*/, double& max_step,
                             double& /*cap*/) {
    // With steps of at most t0 / 2 the time t - t0 lies at or before the last accepted point, so
    // the lookup never needs an input that is still being solved. A t0 of 10 us allows steps of 5
    // us.
    if (Delayed()) max_step = m_t0.value * 0.5;
}

bool CElemDelay::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                               std::int32_t& second_node, std::int32_t& extra, double& /*r*/) {
    first_node = 0;
    second_node = nodes[1];
    extra = first_extra;
    return true;
}

// Tool 1 clears the initial condition (options 0) or sets it to 0; tools 4 and 5 scale t0.
void CElemDelay::CirTools(SCirTools* tools) {
    if (!tools) return;
    if (tools->tool == 1) {
        if (tools->options == 0)
            m_ic.SetEmpty();
        else
            m_ic.SetVal(0.0);
    } else if (tools->tool == 4 || tools->tool == 5) {
        m_t0.SetVal(m_t0.value * tools->factor);
    }
}
