/*
 * Drives the output as an ideal voltage source whose value is either the held voltage m_held or,
 * in the tracking views, the live input. Initialisation loads m_held from the "IC" formula, and
 * the input update then aligns state_aux with the control level. From there Stamp picks the source
 * equation for the present level, while CheckZone compares that level with state_aux and renews
 * m_held when the control changes. The same m_held is what the state text and the saved initial
 * condition carry.
 */
#include "blocks/ElemSH.h"

#include "values/NameValue.h"
#include "values/XMLNode.h"

namespace {

constexpr std::int32_t kTypeSH = palette::TypeId("X_SH");

constexpr SPicture M = 'm', L = 'l', C = 'c';

} // namespace

const CPin CElemSH::pin[3] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}, {{1, 1}, 3, false}};

const SPicture CElemSH::pict[] = {M, 12, -24, L,  12, 24, L,  52, 0, L,  12, -24, M,
                                  0, 0,  L,   12, 0,  M,  52, 0,  L, 64, 0,  0};
const SPicture CElemSH::pict_shp[] = {M,  32, 32, L,  32, 22, M,  28, 22, L,
                                      32, 12, L,  36, 22, L,  28, 22, 0};
const SPicture CElemSH::pict_shn[] = {M,  32, 32, L,  32, 22, M,  28, 12, L,
                                      32, 22, L,  36, 12, L,  28, 12, 0};
const SPicture CElemSH::pict_thp[] = {M, 32, 32, L, 32, 12, 0};
const SPicture CElemSH::pict_thn[] = {M, 32, 32, L, 32, 22, C, 32, 17, 5, 0};

// The order is part of the logic: bit 0 of the view index inverts the control, and indices 2 and 3
// track. Reordering these rows would change behaviour as well as the symbol.
const SElemView CElemSH::view_sh[] = {{pin, pict_shp, nullptr},
                                      {pin, pict_shn, nullptr},
                                      {pin, pict_thp, nullptr},
                                      {pin, pict_thn, nullptr},
                                      {}};

CParam CElemSH::m_param[] = {elem::Row<&CElemSH::m_ic>(CParam::kFormula, "IC", "V"), {}};

const SElemModel CElemSH::m_models_sh[] = {
    {.name = "SH",
     .id = MODEL_SH,
     .params = m_param,
     .extra = 1,
     .flags = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER},
    {.name = "SubCir", .id = MODEL_SUBCIR, .main_value = 0, .flags = TRACE_FLAG_VOLTAGE},
    {},
};

const SElemType CElemSH::m_elemtype[1] = {
    {.code = "X_SH",
     .type_id = kTypeSH,
     .createcmp = CreateCmp<CElemSH>,
     .pins = 3,
     .body = &body,
     .picture = pict,
     .views = view_sh,
     .models = m_models_sh,
     .display_name = "Sample/hold",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, -32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10760},
};

static const ElemTypeRegistration registration(CElemSH::m_elemtype);

CElemSH::CElemSH(const SElemType* elem_type) : CCmp(elem_type) {
    m_ic.SetVal(0.0);
}

bool CElemSH::Tracks() const {
    return view >= 2;
}

// The control's logic level with the view's inversion.
int CElemSH::Control(const CCalc* calc) const {
    // Views 1 and 3 flip the level: in view 3 a low control gives 0 ^ 1 = 1, so the element tracks
    // while the control is low.
    return (calc->GetLogical(nodes[2]) ? 1 : 0) ^ (view & 1);
}

bool CElemSH::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    if (with_ic) node->SerializeFormula("ic", &m_ic);
    return true;
}

CParam* CElemSH::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemSH::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    // The finiteness test runs only if the formula passes; the outcome is collected in check and
    // returned by Ok().
    if (model == MODEL_SH) check.Formula(m_ic) && check.FiniteEq(m_ic);
    return check.Ok();
}

std::int32_t CElemSH::GetCmpPinType(std::int32_t p) const {
    return p == 2 ? 2 : 1;
}

bool CElemSH::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        // With a nonzero run_model, the value already held is kept.
        if (run_model == 0) m_held = m_ic.value;
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc);
    case CALC_UPDATE_INPUTS:
        // A run does not start with an edge.
        state_aux = Control(calc);
        return true;
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {1, 0, 2});
        return true;
    default:
        return true;
    }
}

// Row k fixes the output voltage: V(out) - V(in) = 0 while tracking, V(out) = m_held otherwise.
// Column k enters the source current into the output node's equation.
bool CElemSH::Stamp(CCalc* calc) {
    const int in = nodes[0];
    const int out = nodes[1];
    const int k = first_extra;
    if (!calc->CheckOut(out, this, -1)) return false;
    calc->SetB(out, k, 1.0);
    calc->SetB(k, out, 1.0);
    if (Tracks() && Control(calc) == 1) {
        calc->AddB(k, in, -1.0);
        return true;
    }
    calc->SetU(k, m_held);
    calc->SetYzConst(0, out, m_held);
    return true;
}

// Sample-and-hold views take the input at the effective rising edge; the tracking views at
// every change, which freezes the last tracked value when tracking ends.
bool CElemSH::CheckZone(CCalc* calc, bool commit, bool& changed) {
    const int e = Control(calc);
    if (e == state_aux) return true;
    changed = true;
    // A trial call only reports the change; m_held and state_aux stay as they were, so the
    // committing call still finds the same edge.
    if (!commit) return true;
    // In view 1 a control going from high to low moves e from 0 to 1 and samples; the opposite
    // edge updates state_aux alone.
    if (Tracks() || e == 1) m_held = calc->x[nodes[0]];
    state_aux = e;
    return true;
}

AnsiString CElemSH::GetState() const {
    AnsiString text;
    add_csv_hex(text, "f", m_held);
    return text;
}

AnsiString CElemSH::SaveIC(bool store) {
    // The key "f" must match the one GetState writes.
    return elem::SaveICFromState(GetState(), store, {{"f", "IC", &m_ic}});
}

bool CElemSH::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                            std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    // The current comes from the extra unknown that Stamp couples to this node.
    second_node = nodes[1];
    extra = first_extra;
    r = 0.0;
    return true;
}
