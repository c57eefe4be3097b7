/*
 * Lets a net label act as a plain name, as a voltage source from ground to its net, or as an
 * initial condition that holds the net only at the start. The chosen model decides which: source
 * models stamp a branch with its own current unknown, and waveforms fill in that branch's value
 * separately at each time. The initial condition uses the same extra unknown but releases the net
 * later, or at once if its row proves singular. CALC_INIT must come before the stamps, since it
 * arms the initial condition and creates the waveform.
 */
#include "models/ElemLabel.h"

#include "models/ElemBase.h"
#include "models/ElemSignal.h"
#include "models/ElemV.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

// A single pin at the origin, with one view that has no picture and a body of zero size.
const CPin kPins[] = {CPin({0, 0}, 0, true)};
const SElemView kViews[] = {{kPins, nullptr, nullptr}, {}};
const TRect kBody{0, 0, 0, 0};

// The source flag sets differ in power alone: Clock uses kVIA, which leaves it out.
constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;
constexpr std::int32_t kVIPA = kVIP | TRACE_FLAG_AC_SOURCE;
constexpr std::int32_t kVIA = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_AC_SOURCE;

constexpr CParam::Kind kNum = CParam::kFormula;

} // namespace

// List and Trace have tables of their own here, while most of the waveforms reuse those of CElemV.
CParam CElemLabel::m_param_list[] = {
    elem::SignalRow<&CSignal::m_list>(CParam::kSourceList, "list", nullptr),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
CParam CElemLabel::m_param_trace[] = {
    elem::SignalRow<&CSignal::m_trace>(CParam::kText, "Trace", ""),
    elem::SignalRow<&CSignal::m_c>(CParam::kYesNo, "Cycle", ""),
    elem::SignalRow<&CSignal::m_d>(kNum, "Delay", "s"),
    {}};
// V is the voltage to impose and R the series resistance through which it acts; see Stamp for
// their equation.
CParam CElemLabel::m_param_ic[] = {
    elem::Row<&CElemLabel::m_v>(kNum, "V", "V"), elem::Row<&CElemLabel::m_r>(kNum, "R", "Ohm"), {}};

// The source models are AC inputs: the branch from ground to the net is the one the AC point
// excites.
const SElemModel CElemLabel::m_models[] = {
    {.name = "Label", .id = MODEL_LABEL, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {.name = "V",
     .id = MODEL_V,
     .params = CElemV::m_param_v,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Step",
     .id = MODEL_STEP,
     .params = CElemV::m_param_v_step,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Single",
     .id = MODEL_SINGLE,
     .params = CElemV::m_param_v_single,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Pulse",
     .id = MODEL_PULSE,
     .params = CElemV::m_param_v_pulse,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Clock",
     .id = MODEL_CLOCK,
     .params = CElemV::m_param_v_clock,
     .main_value = -1,
     .extra = 1,
     .flags = kVIA},
    {.name = "Sin",
     .id = MODEL_SIN,
     .params = CElemV::m_param_v_sin,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Sweep",
     .id = MODEL_SWEEP,
     .params = CElemV::m_param_v_sweep,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = CElemV::m_param_v_func,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPA},
    {.name = "List",
     .id = MODEL_LIST,
     .params = m_param_list,
     .main_value = -1,
     .extra = 1,
     .flags = kVIPA},
    {.name = "File",
     .id = MODEL_FILE,
     .params = CElemV::m_param_file,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPA},
    {.name = "Trace",
     .id = MODEL_TRACE,
     .params = m_param_trace,
     .main_value = 0,
     .extra = 1,
     .flags = kVIPA},
    {.name = "IC",
     .id = MODEL_IC,
     .params = m_param_ic,
     .main_value = 0,
     .extra = 1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};

// The picture is left out and stays null, as in the view.
const SElemType CElemLabel::m_elemtype = {.code = "label",
                                          .type_id = 5,
                                          .createcmp = CreateCmp<CElemLabel>,
                                          .pins = 1,
                                          .body = &kBody,
                                          .views = kViews,
                                          .models = m_models,
                                          .display_name = "Label",
                                          .help_id = 10100};

// Must stay below m_elemtype, as static objects in a source file are initialised in order of
// definition.
static const LabelTypeRegistration registration(CElemLabel::m_elemtype);

CElemLabel::CElemLabel(const SElemType* type) : CCmp(type), m_waveform(this) {
    m_v.SetVal(10.0);
    m_r.SetVal(0.001);
    m_signal = &m_waveform;
    name.clear();
}

CElemLabel::~CElemLabel() = default;

bool CElemLabel::IsLabel() const {
    return true;
}

// Tells the models that stamp a voltage branch from the rest: Label, IC and SubCir give false.
// Stamp and the grouping of floating nets both depend on it.
bool CElemLabel::IsSourceModel() const {
    return model == MODEL_V || elem::IsSignalModel(model);
}

// Passes on only the fields the present model uses, so a V value does not accompany a waveform.
bool CElemLabel::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    if (elem::IsSignalModel(model)) {
        m_waveform.SerializeSignal(node);
    } else if (model == MODEL_V) {
        node->SerializeFormula("v", &m_v);
    } else if (model == MODEL_IC) {
        node->SerializeFormula("r", &m_r);
        node->SerializeFormula("v", &m_v);
    }
    return true;
}

CParam* CElemLabel::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemLabel::CheckParams(CCalc* calc) {
    if (elem::IsSignalModel(model) && model != MODEL_FUNCTION)
        return m_waveform.CheckSignalParams(calc);
    elem::CParamChecks check(calc, this);
    // Both models need a finite voltage, as it goes straight into the equations.
    if (model == MODEL_V || model == MODEL_IC) check.Formula(m_v) && check.FiniteEq(m_v);
    // R is not required to be finite: Stamp takes an infinite R to mean that no initial condition
    // is imposed.
    if (model == MODEL_IC) check.Formula(m_r);
    return check.Ok();
}

// A plain label lets the net be a logic or function net; every other model needs a node.
std::int32_t CElemLabel::GetCmpPinType(std::int32_t /*pin*/) const {
    return model == MODEL_LABEL ? 2 : 1;
}

bool CElemLabel::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    // Arms the initial condition again at each set-up, so one dropped in an earlier run gets
    // another try.
    case CALC_INIT:
        m_ic_active = true;
        if (!elem::IsSignalModel(model)) return true;
        if (!m_waveform.CreateSignal(calc)) return false;
        m_waveform.InitSignal(calc, t, true);
        return true;
    case CALC_CLEAR:
        m_waveform.ClearSignal();
        return true;
    // Drops the initial condition when the solver marks its row as singular, and reports it. This
    // happens, for example, when two IC labels with R = 0 sit on one net, as both rows then fix
    // the same voltage. Once m_ic_active is false, Stamp leaves the net free.
    case CALC_CHECK_IC:
        if (model != MODEL_IC || !m_ic_active || calc->singular[first_extra] == 0) return true;
        m_ic_active = false;
        return elem::ReportIC(calc, *this, " : IC removed");
    // All stamps of a label are analog ones, so the second pass, where logic outputs are set, has
    // nothing to add.
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    // Supplies the waveform's value at time t for the row that Stamp prepared with 0.
    case CALC_SOURCES:
        return !elem::IsSignalModel(model) || m_waveform.FillSignalY(calc, t, first_extra);
    // A source ties its net to ground and so puts the pin in group 0. The other models give the
    // net no lasting tie and use group 1.
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {IsSourceModel() ? 0 : 1});
        return true;
    default:
        return true;
    }
}

bool CElemLabel::Stamp(CCalc* calc) {
    const int n = nodes[0];
    const int k = first_extra;
    if (IsSourceModel()) {
        // Only source models claim the net as an output; an initial condition does not.
        if (!calc->CheckOut(n, this, -1)) return false;
        const bool waveform = model != MODEL_V;
        // A waveform starts from 0 here because its value arrives through CALC_SOURCES, while a
        // fixed V is complete at once.
        if (!calc->SetV(0, n, k, waveform ? 0.0 : m_v.value)) return elem::StampFailed(calc, this);
        if (waveform) {
            calc->SetYsignal(k);
            calc->SetYzSignal(0, n, k);
        } else {
            calc->SetYzConst(0, n, m_v.value);
        }
    } else if (model == MODEL_IC) {
        // Row k: v(n) + R i = V, with i flowing into the net; afterwards the net is free.
        if (calc->t <= 0 && !elem::IsDynamic(calc) && !std::isinf(m_r.value) &&
            !calc->IsFunctionNode(n) && m_ic_active) {
            // These entries form the branch in both directions: its current enters the net's row,
            // and row k sets the voltage. With R = 0 row k reads v(n) = V exactly.
            calc->AddB(n, k, 1);
            calc->AddB(k, n, 1);
            calc->AddB(k, k, m_r.value);
            calc->AddU(k, m_v.value);
        } else {
            // The unknown k exists for the whole run, so its row may not stay empty or the matrix
            // would be singular. The row becomes i = 0, which leaves the net undisturbed.
            calc->SetB(k, k, 1);
            calc->SetXzero(k);
        }
    }
    return true;
}

// Models without a waveform have no state and give an empty text.
AnsiString CElemLabel::GetState() const {
    return elem::IsSignalModel(model) ? elem::SignalState(m_waveform) : AnsiString();
}

AnsiString CElemLabel::SaveIC(bool store) {
    return elem::SaveSignalIC(m_waveform, GetState(), store);
}

// The Clock's edge is the only thing to settle here; the other models have no zones to change.
bool CElemLabel::CheckZone(CCalc* /*calc*/, bool commit, bool& changed) {
    if (model == MODEL_CLOCK) elem::AcceptClockEdge(m_waveform, commit, true, changed);
    return true;
}

// Only waveforms limit the time step. The end of an initial condition asks for no step of its own.
void CElemLabel::CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) {
    if (elem::IsSignalModel(model)) m_waveform.CalcSignalNewStep(calc, t, next, max_step, cap);
}

// V(label) is the net against ground; the label's own branch carries I and P of a source.
bool CElemLabel::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& minus_node,
                               std::int32_t& plus_node, std::int32_t& extra, double& /*r*/) {
    // A label not yet attached to a node reports -1 for its net. The extra index has meaning only
    // for models that own an extra unknown, and Label and SubCir offer voltage alone.
    minus_node = 0;
    plus_node = node_count > 0 ? nodes[0] : -1;
    extra = first_extra;
    return true;
}
