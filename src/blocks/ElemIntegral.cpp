/*
 * Describes two integrator elements to the palette and stamps their equations into the circuit
 * matrix. One extra unknown, the output's current, comes with one extra row, and that row says
 * what the output voltage must be: a held value, zero, or the integral of the input. At the start
 * of a run CalcFunc loads the initial output and the reset level; Stamp then picks the row by the
 * kind of calculation and the reset state. After a solution CheckZone compares the reset input
 * with the stored level and leaves a restart for a later Stamp.
 */
#include "blocks/ElemIntegral.h"

#include "values/NameValue.h"
#include "values/XMLNode.h"

namespace {

enum : std::int32_t { kTypeInt = palette::TypeId("F_INT"), kTypeIntR = palette::TypeId("F_INTR") };

constexpr SPicture M = 'm', L = 'l', C = 'c';

} // namespace

const CPin CElemIntegral::pin[2] = {{{0, 0}, 0, false}, {{3, 0}, 2, true}};
// Pin 2 is the reset input. One grid step is 32 picture units, so {2, 1} lies at 64, 32, where the
// control pictures start.
const CPin CElemIntegral::pin_c[3] = {{{0, 0}, 0, false}, {{3, 0}, 2, true}, {{2, 1}, 3, false}};

// The leads, a pentagon pointing to the output and an integral sign inside it.
const SPicture CElemIntegral::pict[] = {M, 0,  0,   L, 16, 0,   M, 80, 0,  L, 96, 0,  M, 16, -20,
                                        L, 56, -20, L, 80, 0,   L, 56, 20, L, 16, 20, L, 16, -20,
                                        M, 40, -12, L, 36, -14, L, 34, 12, L, 30, 10, 0};
const SPicture CElemIntegral::pict_cp[] = {M, 64, 32, L, 64, 14, 0};
// The lead stops at 22 because the circle around 64, 17 has radius 5 and ends there.
const SPicture CElemIntegral::pict_cn[] = {M, 64, 32, L, 64, 22, C, 64, 17, 5, 0};
const SPicture CElemIntegral::pict_clp[] = {M,  64, 32, L,  64, 22, M,  60, 22, L,
                                            64, 12, L,  68, 22, L,  60, 22, 0};
const SPicture CElemIntegral::pict_cln[] = {M,  64, 32, L,  64, 22, M,  60, 12, L,
                                            64, 22, L,  68, 12, L,  60, 12, 0};

const SElemView CElemIntegral::view_i[] = {{pin, nullptr, nullptr}, {}};
// The order is a code that the methods read: views 0 and 1 are level resets, 2 and 3 edge resets,
// and the odd views invert the input.
const SElemView CElemIntegral::view_c[] = {{pin_c, pict_cp, nullptr},
                                           {pin_c, pict_cn, nullptr},
                                           {pin_c, pict_clp, nullptr},
                                           {pin_c, pict_cln, nullptr},
                                           {}};

CParam CElemIntegral::m_param[] = {
    elem::Row<&CElemIntegral::m_gain>(CParam::kFormula, "K", "V/V"),
    elem::Row<&CElemIntegral::m_func_ic>(CParam::kFormula, "IC", "V"),
    {}};

const SElemModel CElemIntegral::m_models[] = {
    {.name = "Integral",
     .id = MODEL_INTEGRAL,
     .params = m_param,
     .main_value = 0,
     .extra = 1,
     .flags = TRACE_FLAG_VOLTAGE},
    {},
};

const SElemType CElemIntegral::m_elemtype[2] = {
    {.code = "F_INT",
     .type_id = kTypeInt,
     .createcmp = CreateCmp<CElemIntegral>,
     .pins = 2,
     .body = &body,
     .picture = pict,
     .views = view_i,
     .models = m_models,
     .display_name = "Integral",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, 32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10250},
    {.code = "F_INTR",
     .type_id = kTypeIntR,
     .createcmp = CreateCmp<CElemIntegral>,
     .pins = 3,
     .body = &body,
     .picture = pict,
     .views = view_c,
     .models = m_models,
     .display_name = "Integral\nwith reset",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, 32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10260},
};

static const ElemTypeRegistration registration(CElemIntegral::m_elemtype);

CElemIntegral::CElemIntegral(const SElemType* elem_type) : CCmp(elem_type) {
    m_gain.SetVal(1.0);
    m_func_ic.SetVal(0.0);
}

bool CElemIntegral::HasReset() const {
    return type_id == kTypeIntR;
}

bool CElemIntegral::IsLevelReset() const {
    return HasReset() && view < 2;
}

bool CElemIntegral::InLevelReset() const {
    return IsLevelReset() && state_aux == 1;
}

// The exclusive or with the view's low bit makes 1 mean active: a low input gives 0 ^ 1 = 1 in
// view 1 but 0 in view 0.
int CElemIntegral::ResetLevel(const CCalc* calc) const {
    return (calc->GetLogical(nodes[2]) ? 1 : 0) ^ (view & 1);
}

bool CElemIntegral::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("k", &m_gain);
    if (with_ic) node->SerializeFormula("func_ic", &m_func_ic);
    return true;
}

CParam* CElemIntegral::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemIntegral::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // FiniteEq runs only once the formula has been evaluated. A failure here does not stop the
    // second parameter from being examined.
    check.Formula(m_gain) && check.FiniteEq(m_gain);
    check.Formula(m_func_ic) && check.FiniteEq(m_func_ic);
    return check.Ok();
}

std::int32_t CElemIntegral::GetCmpPinType(std::int32_t p) const {
    return p == 2 ? 2 : 1;
}

bool CElemIntegral::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        // With run_model nonzero the output kept from before goes on instead of the initial one.
        if (run_model == 0) m_out = m_func_ic.value;
        return true;
    case CALC_GET_STATE:
        m_out = InLevelReset() ? 0.0 : calc->x[nodes[1]];
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_SOURCES:
        // Supplies the value for the row that Stamp marks with SetYsignal.
        if (!elem::IsDynamic(calc)) calc->SetY(first_extra, m_out);
        return true;
    case CALC_UPDATE_INPUTS:
        if (!HasReset()) return true;
        // Recorded at this point so that an input already active here does not count as an edge in
        // CheckZone.
        state_aux = ResetLevel(calc);
        // A run that starts inside a level reset starts from zero.
        if (InLevelReset()) m_out = 0.0;
        return true;
    case CALC_STAMP_FLOATING:
        if (HasReset())
            elem::SetGroups(*this, {1, 0, 2});
        else
            elem::SetGroups(*this, {1, 0});
        return true;
    default:
        return true;
    }
}

bool CElemIntegral::Stamp(CCalc* calc) {
    const int in = nodes[0];
    const int out = nodes[1];
    const int k = first_extra;
    if (!calc->CheckOut(out, this, -1)) return false;
    calc->SetB(out, k, 1.0);
    if (!elem::IsDynamic(calc)) {
        // Held at the value that the sources pass supplies.
        calc->SetB(k, out, 1.0);
        calc->SetYsignal(k);
        return true;
    }
    if (InLevelReset()) {
        // Driven to zero while the reset is active, so that the output node stays determined.
        m_out = 0.0;
        calc->SetB(k, out, 1.0);
        return true;
    }
    if (m_reset) {
        // The integration restarts from a zero output.
        calc->x[k] = calc->x_prev[k] = 0.0;
        calc->x[out] = calc->x_prev[out] = 0.0;
    }
    calc->AddB(k, in, -m_gain.value);
    // The row reads dv(out)/dt - K v(in) = 0; in AC the derivative becomes a factor omega. With K
    // = 2 and a constant input of 3 V the output rises by 6 V per second.
    calc->SetC(k, out, elem::IsAC(calc) ? calc->omega : 1.0);
    return true;
}

bool CElemIntegral::CheckZone(CCalc* calc, bool commit, bool& changed) {
    if (!HasReset()) return true;
    // A restart request lasts only until the next check, whether that one commits or not.
    m_reset = false;
    const int e = ResetLevel(calc);
    if (e == state_aux) return true;
    changed = true;
    // A trial call only reports the change. The stored level stays, so the same change is found
    // again on commit.
    if (!commit) return true;
    state_aux = e;
    if (e == 1) {
        // A level reset needs no request, as Stamp sees it in state_aux.
        if (!IsLevelReset()) m_reset = true;
        m_out = 0.0;
    }
    return true;
}

AnsiString CElemIntegral::GetState() const {
    AnsiString text;
    add_csv_hex(text, "f", m_out);
    return text;
}

AnsiString CElemIntegral::SaveIC(bool store) {
    // The key "f" must match the one that GetState writes.
    return elem::SaveICFromState(GetState(), store, {{"f", "IC", &m_func_ic}});
}

bool CElemIntegral::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                                  std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    second_node = nodes[1];
    extra = 0;
    r = 0.0;
    return true;
}
