/*
 * Drives an output net with H times the input, where H is a formula, a ratio of polynomials or, in
 * the s-domain, a gain with roots. CalcFunc receives the solver's operations: CALC_INIT turns the
 * parameters into m_poly or, for an s-domain formula in a transient run, into m_gain, and
 * CALC_STAMP writes the output's row from them. In a transient run a polynomial s-block adds
 * unknowns for the derivatives of output and input, so m_poly must be built before
 * CreateExtraNodes reads its order. CALC_GET_STATE copies the solution into m_state; GetState and
 * SaveIC turn that into the IC text which Initialise reads back.
 */
#include "blocks/ElemAC.h"

#include "document/Doc.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

// The constructor compares type_id with kTypeZ and IsS compares it with kTypeS; the methods below
// tell the two domains apart through IsS.
enum : std::int32_t { kTypeS = palette::TypeId("F_S"), kTypeZ = palette::TypeId("F_Z") };

// The expression language's pi, as the frequency variables use it.
constexpr double kPi = 3.14159265358;

constexpr SPicture M = 'm', L = 'l', T = 't';

// Attribute names for SerializeCmp, entry k belonging to m_b[k] or m_a[k]. Both tables need six
// entries, the length of those arrays and of the loops that walk them.
const char* const kB[] = {"b0", "b1", "b2", "b3", "b4", "b5"};
const char* const kA[] = {"a0", "a1", "a2", "a3", "a4", "a5"};

} // namespace

// Pin 0 at grid x 0 is the input and pin 1 at x 3 the output; the stamping code relies on this
// order when it takes nodes[0] and nodes[1]. The picture's right stub ends at 96, so one grid step
// is 32 picture units and the pin falls on the end of the stub.
const CPin CElemAC::pin_f[2] = {{{0, 0}, 0, false}, {{3, 0}, 2, true}};
const SElemView CElemAC::view_f[] = {{pin_f, nullptr, nullptr}, {}};

// The stubs and a pentagon pointing to the output, with the block's domain inside.
#define KX9_PENTAGON                                                                               \
    M, 0, 0, L, 16, 0, M, 80, 0, L, 96, 0, M, 16, -20, L, 56, -20, L, 80, 0, L, 56, 20, L, 16, 20, \
        L, 16, -20
const SPicture CElemAC::pict_fs[] = {KX9_PENTAGON, T, 42, 0, 12, 0, 'f', '(', 's', ')', 0, 0};
const SPicture CElemAC::pict_fz[] = {KX9_PENTAGON, T, 42, 0, 12, 0, 'f', '(', 'z', ')', 0, 0};
#undef KX9_PENTAGON

CParam CElemAC::m_param_fs[] = {elem::Row<&CElemAC::m_func>(CParam::kExpression, "f", nullptr), {}};
CParam CElemAC::m_param_fz[] = {elem::Row<&CElemAC::m_func>(CParam::kExpression, "f", nullptr), {}};
// The s-domain coefficient tables end with an IC row because these models solve a differential
// equation that needs starting values. The z-domain tables further down have none: HasDerivatives
// is false for them, so Initialise does not read m_ic. An empty entry closes each table.
CParam CElemAC::m_param_poly1s[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_ic>(CParam::kText, "IC", nullptr),
                                    {}};
CParam CElemAC::m_param_poly2s[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_ic>(CParam::kText, "IC", nullptr),
                                    {}};
CParam CElemAC::m_param_poly3s[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_b, 3>(CParam::kFormula, "b3", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_a, 3>(CParam::kFormula, "a3", nullptr),
                                    elem::Row<&CElemAC::m_ic>(CParam::kText, "IC", nullptr),
                                    {}};
CParam CElemAC::m_param_poly4s[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_b, 3>(CParam::kFormula, "b3", nullptr),
                                    elem::Row<&CElemAC::m_b, 4>(CParam::kFormula, "b4", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_a, 3>(CParam::kFormula, "a3", nullptr),
                                    elem::Row<&CElemAC::m_a, 4>(CParam::kFormula, "a4", nullptr),
                                    elem::Row<&CElemAC::m_ic>(CParam::kText, "IC", nullptr),
                                    {}};
CParam CElemAC::m_param_poly5s[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_b, 3>(CParam::kFormula, "b3", nullptr),
                                    elem::Row<&CElemAC::m_b, 4>(CParam::kFormula, "b4", nullptr),
                                    elem::Row<&CElemAC::m_b, 5>(CParam::kFormula, "b5", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_a, 3>(CParam::kFormula, "a3", nullptr),
                                    elem::Row<&CElemAC::m_a, 4>(CParam::kFormula, "a4", nullptr),
                                    elem::Row<&CElemAC::m_a, 5>(CParam::kFormula, "a5", nullptr),
                                    elem::Row<&CElemAC::m_ic>(CParam::kText, "IC", nullptr),
                                    {}};
CParam CElemAC::m_param_poly1z[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    {}};
CParam CElemAC::m_param_poly2z[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    {}};
CParam CElemAC::m_param_poly3z[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_b, 3>(CParam::kFormula, "b3", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_a, 3>(CParam::kFormula, "a3", nullptr),
                                    {}};
CParam CElemAC::m_param_poly4z[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_b, 3>(CParam::kFormula, "b3", nullptr),
                                    elem::Row<&CElemAC::m_b, 4>(CParam::kFormula, "b4", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_a, 3>(CParam::kFormula, "a3", nullptr),
                                    elem::Row<&CElemAC::m_a, 4>(CParam::kFormula, "a4", nullptr),
                                    {}};
CParam CElemAC::m_param_poly5z[] = {elem::Row<&CElemAC::m_b, 0>(CParam::kFormula, "b0", nullptr),
                                    elem::Row<&CElemAC::m_b, 1>(CParam::kFormula, "b1", nullptr),
                                    elem::Row<&CElemAC::m_b, 2>(CParam::kFormula, "b2", nullptr),
                                    elem::Row<&CElemAC::m_b, 3>(CParam::kFormula, "b3", nullptr),
                                    elem::Row<&CElemAC::m_b, 4>(CParam::kFormula, "b4", nullptr),
                                    elem::Row<&CElemAC::m_b, 5>(CParam::kFormula, "b5", nullptr),
                                    elem::Row<&CElemAC::m_a, 0>(CParam::kFormula, "a0", nullptr),
                                    elem::Row<&CElemAC::m_a, 1>(CParam::kFormula, "a1", nullptr),
                                    elem::Row<&CElemAC::m_a, 2>(CParam::kFormula, "a2", nullptr),
                                    elem::Row<&CElemAC::m_a, 3>(CParam::kFormula, "a3", nullptr),
                                    elem::Row<&CElemAC::m_a, 4>(CParam::kFormula, "a4", nullptr),
                                    elem::Row<&CElemAC::m_a, 5>(CParam::kFormula, "a5", nullptr),
                                    {}};
CParam CElemAC::m_param_roots[] = {elem::Row<&CElemAC::m_k>(CParam::kFormula, "K", nullptr),
                                   elem::Row<&CElemAC::m_roots>(CParam::kRoots, "Roots", nullptr),
                                   elem::Row<&CElemAC::m_ic>(CParam::kText, "IC", nullptr),
                                   {}};

// The Poly ids must stay consecutive and in this order, because the polynomial order is computed
// as model - MODEL_POLY1 + 1: Poly3 gives 3. IsPolyModel also tests them as one range.
const SElemModel CElemAC::m_models_fs[] = {
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_fs,
     .main_value = 0,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly1",
     .id = MODEL_POLY1,
     .params = m_param_poly1s,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly2",
     .id = MODEL_POLY2,
     .params = m_param_poly2s,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly3",
     .id = MODEL_POLY3,
     .params = m_param_poly3s,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly4",
     .id = MODEL_POLY4,
     .params = m_param_poly4s,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly5",
     .id = MODEL_POLY5,
     .params = m_param_poly5s,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Roots",
     .id = MODEL_ROOTS,
     .params = m_param_roots,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {},
};
// There is no Roots entry here, so F_Z is given only by a formula or by coefficients.
const SElemModel CElemAC::m_models_fz[] = {
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_fz,
     .main_value = 0,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly1",
     .id = MODEL_POLY1,
     .params = m_param_poly1z,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly2",
     .id = MODEL_POLY2,
     .params = m_param_poly2z,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly3",
     .id = MODEL_POLY3,
     .params = m_param_poly3z,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly4",
     .id = MODEL_POLY4,
     .params = m_param_poly4z,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {.name = "Poly5",
     .id = MODEL_POLY5,
     .params = m_param_poly5z,
     .main_value = -1,
     .flags = TRACE_FLAG_VOLTAGE},
    {},
};

const SElemType CElemAC::m_elemtype[2] = {
    {.code = "F_S",
     .type_id = kTypeS,
     .createcmp = CreateCmp<CElemAC>,
     .pins = 2,
     .body = &body_f,
     .picture = pict_fs,
     .views = view_f,
     .models = m_models_fs,
     .display_name = "s-function",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, 32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10270},
    {.code = "F_Z",
     .type_id = kTypeZ,
     .createcmp = CreateCmp<CElemAC>,
     .pins = 2,
     .body = &body_f,
     .picture = pict_fz,
     .views = view_f,
     .models = m_models_fz,
     .display_name = "z-function",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, 32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10280},
};

// This must stand after m_elemtype: objects of one source file are initialised in the order of
// their definitions, so the table is ready when the registration takes it.
static const ElemTypeRegistration registration(CElemAC::m_elemtype);

// A new block has b0 = a0 = 1, the other coefficients 0 and K = 1, so each Poly model starts as H
// = 1 whatever its order. Only F_Z gets the variable z; it is complex, and StampAC gives it a
// value before the formula for H is evaluated.
CElemAC::CElemAC(const SElemType* elem_type) : CCmp(elem_type) {
    for (int k = 0; k < 6; ++k) {
        m_b[k].SetVal(k == 0 ? 1.0 : 0.0);
        m_a[k].SetVal(k == 0 ? 1.0 : 0.0);
    }
    m_k.SetVal(1.0);
    m_vars.CreateFreqVarlist();
    if (type_id == kTypeZ) m_vars.AddVar("z", NUM_COMPLEX, 0);
}

bool CElemAC::IsS() const {
    return type_id == kTypeS;
}

bool CElemAC::IsPolyModel() const {
    return model >= MODEL_POLY1 && model <= MODEL_POLY5;
}

// Decides whether the block carries state. CreateExtraNodes, CALC_GET_STATE, Initialise, Stamp and
// GetState all ask it, so the unknowns, the saved values and the stamped equation agree. A model
// given as a formula has no polynomial order and therefore no derivatives to keep.
bool CElemAC::HasDerivatives() const {
    return IsS() && (IsPolyModel() || model == MODEL_ROOTS);
}

// The formula, all twelve coefficients, K and the roots pass through the node whatever the model
// is, so values entered for one model survive a change to another. The IC text is left alone
// unless with_ic is set.
bool CElemAC::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    m_func = node->AttributeSafe("f", m_func);
    for (int k = 0; k < 6; ++k)
        node->SerializeFormula(kB[k], &m_b[k]);
    for (int k = 0; k < 6; ++k)
        node->SerializeFormula(kA[k], &m_a[k]);
    node->SerializeFormula("k", &m_k);
    m_roots = node->Attribute("roots", m_roots);
    if (with_ic) m_ic = node->Attribute("ic", m_ic);
    return true;
}

CParam* CElemAC::GetParams() {
    return elem::BindModelParams(*this);
}

// Only the coefficients up to the model's order are checked; Poly2 ignores b3 and a3 and those
// above. K is tested for a finite value only once its formula has passed. A Function model has
// nothing to check here, so an error in its text shows up when Evaluate runs it.
bool CElemAC::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (IsPolyModel())
        elem::CheckPolyCoefs(check, m_b, m_a, model - MODEL_POLY1 + 1);
    else if (model == MODEL_ROOTS)
        check.Formula(m_k) && check.FiniteEq(m_k);
    return check.Ok();
}

// Both nets are rows of the matrices: the output is driven as a branch.
std::int32_t CElemAC::GetCmpPinType(std::int32_t /*pin*/) const {
    return 5;
}

// A transient run of the differential equation keeps the first n derivatives of the output,
// then those of the input.
std::int32_t CElemAC::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    if (!calc->transient || !HasDerivatives()) return CCmp::CreateExtraNodes(calc, first);
    // Order 2 takes four unknowns: y', y'', u' and u'' at first_extra to first_extra + 3. Order 0
    // takes none, and first_extra is then 0.
    extra_count = 2 * m_poly.n;
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

bool CElemAC::RootsToPoly(CCalc* calc) {
    if (elem::RootsToPoly(m_roots, m_k.value, m_poly)) return true;
    // Discards whatever the failed conversion left in m_poly, so that no later reader of the order
    // or the coefficients works with half a result.
    m_poly = elem::SRationalPoly{};
    return calc->SetCmpError(this, elem::kRootsError);
}

bool CElemAC::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Initialise(calc);
    case CALC_GET_STATE:
        // The count check ensures that the unknowns were laid out for the present order; otherwise
        // m_state keeps its old values. The solver holds the output's derivatives first while
        // m_state holds the input's first, hence the crossed offsets: at order 2, s1 and s2 come
        // from first_extra + 2 and + 3, and s6 and s7 from first_extra and first_extra + 1.
        if (HasDerivatives() && extra_count == 2 * m_poly.n) {
            const double* x = calc->x.data();
            m_state[0] = x[nodes[1]];
            for (int j = 0; j < m_poly.n; ++j) {
                m_state[1 + j] = x[first_extra + m_poly.n + j];
                m_state[6 + j] = x[first_extra + j];
            }
        }
        return true;
    case CALC_STAMP:
        // In any pass but the second nothing is stamped and the operation still succeeds.
        return !elem::IsSecondPass(calc) || Stamp(calc, t);
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {1, 0});
        return true;
    default:
        return true;
    }
}

bool CElemAC::Initialise(CCalc* calc) {
    // StampAC needs the document's z formula for every F_Z model, so a missing one stops the run
    // at the start instead of at the first AC point.
    if (!IsS() && calc->doc->zparam.empty())
        return calc->SetCmpError(this, "z-parameter not defined");
    if (IsPolyModel()) {
        elem::PolyFromCoefs(m_poly, m_b, m_a, model - MODEL_POLY1 + 1);
    } else if (model == MODEL_ROOTS) {
        if (!RootsToPoly(calc)) return false;
    } else {
        m_poly = elem::SRationalPoly{};
    }
    // The states are reloaded from IC only when the block was not already running with this model;
    // a continued run goes on from the values it has. Items fill s0 upwards, at most kStates of
    // them, and one that is missing or cannot be read as a number stays 0: "2,,3" gives s0 = 2, s1
    // = 0 and s2 = 3.
    if (model != run_model && HasDerivatives()) {
        std::fill(std::begin(m_state), std::end(m_state), 0.0);
        const int count = std::min(get_csv_count(m_ic), kStates);
        for (int i = 0; i < count; ++i) {
            double v = 0.0;
            if (indig(kx9::Trim(get_csv(m_ic, i)), v)) m_state[i] = v;
        }
    }
    // F_Z keeps this 1, which makes Stamp pass its input through in a transient run. An F_S
    // formula replaces it below: "10/(s+2)" at s = 0 gives a gain of 5. Only the real part is
    // kept, since the transient row takes a real factor.
    m_gain = 1.0;
    if (IsS() && model == MODEL_FUNCTION && calc->transient) {
        // H at zero frequency, without the solver's values; a failure stops the run with the
        // evaluator's text, as in the AC analysis.
        m_vars.SetFreqVarlist(0.0);
        std::complex<double> h = 0.0;
        if (!Evaluate(calc, m_func, false, h)) return false;
        m_gain = h.real();
    }
    return true;
}

// The formula's value as a complex number (0 for an empty text); false with the
// evaluator's text.
bool CElemAC::Evaluate(CCalc* calc, const AnsiString& text, bool use_calc,
                       std::complex<double>& v) {
    v = 0.0;
    // An empty formula for H therefore means H = 0 and an output held at zero, not an error.
    if (text.empty()) return true;
    // The result goes in as a complex number and is converted again after the call, so that its
    // imaginary part can be read whatever type the formula left in it. The plain double d is
    // required by the call but not used.
    SNumber result{};
    SetDoubleNumber(&result, 1.0);
    ConvertNumber(&result, NUM_COMPLEX);
    double d = 0.0;
    if (!formula(text, d, calc->doc, &m_vars, owner, use_calc, nullptr, &result))
        return calc->SetCmpError(this, m_global_errstr.c_str());
    ConvertNumber(&result, NUM_COMPLEX);
    v = {result.d, result.im};
    return true;
}

// Second pass: the output's row is replaced by the block's relation.
bool CElemAC::Stamp(CCalc* calc, double f) {
    const int in = nodes[0];
    const int out = nodes[1];
    // The check comes before ClearB, so an output that is refused leaves its row untouched. After
    // clearing, the branches below add only the input's term and count on a coefficient of 1 for
    // the output itself, so -m_gain means y - m_gain u = 0. StampEquation instead sets the
    // output's coefficient to A[0].
    if (!calc->CheckOut(out, this, -1)) return false;
    calc->ClearB(out);
    if (calc->transient && !calc->steady_state) {
        if (HasDerivatives())
            StampEquation(calc);
        else
            calc->AddB(out, in, -m_gain);
        return true;
    }
    // An AC point, or the AC operating point, which is a unity gain when static.
    if (!elem::IsDynamic(calc)) {
        calc->AddB(out, in, -1.0);
        return true;
    }
    // A steady-state solution takes H at frequency 0, whatever value f has.
    return StampAC(calc, calc->steady_state ? 0.0 : f);
}

// A0 y + A1 y' + ... + An y^(n) = B0 u + B1 u' + ... + Bn u^(n), the derivatives being the
// extra unknowns; in a static solution they hold their states.
void CElemAC::StampEquation(CCalc* calc) {
    const int in = nodes[0];
    const int out = nodes[1];
    const int e = first_extra;
    const int n = m_poly.n;
    const double* A = m_poly.A;
    const double* B = m_poly.B;
    const bool dynamic = elem::IsDynamic(calc);
    for (int j = 0; j < n; ++j) {
        // Each extra unknown has a row of its own with 1 on the diagonal. In a static solution the
        // right side is the saved state, so the first row reads y' = s6; in a dynamic one the SetC
        // terms at the end complete the row.
        calc->SetB(e + j, e + j, 1.0);
        calc->SetB(e + n + j, e + n + j, 1.0);
        if (!dynamic) {
            calc->SetU(e + j, m_state[6 + j]);
            calc->SetU(e + n + j, m_state[1 + j]);
        }
    }
    if (!dynamic && A[0] == 0.0) {
        // No static relation (a pole at zero): the output keeps its state, and so do the
        // derivatives, whose rows would be empty otherwise.
        calc->SetU(out, m_state[0]);
        return;
    }
    // SetB replaces the output's coefficient, while AddB adds to what is there, which also holds
    // if input and output share a net. With A = {2, 0.5} and B = {4, 0} the row reads 2 y - 4 u +
    // 0.5 y' = 0, so at rest, with y' = 0, the output is y = 2 u.
    calc->SetB(out, out, A[0]);
    calc->AddB(out, in, -B[0]);
    for (int j = 0; j < n; ++j) {
        calc->AddB(out, e + j, A[j + 1]);
        calc->AddB(out, e + n + j, -B[j + 1]);
    }
    if (!dynamic || n == 0) return;
    // Ties each unknown to the time derivative of the one before it: row e reads y' - d(y)/dt = 0,
    // row e + 1 reads y'' - d(y')/dt = 0, and the rows from e + n do the same for u. A static
    // solution has returned by now, because its saved states already fix these values.
    calc->SetC(e, out, -1.0);
    calc->SetC(e + n, in, -1.0);
    for (int j = 1; j < n; ++j) {
        calc->SetC(e + j, e + j - 1, -1.0);
        calc->SetC(e + n + j, e + n + j - 1, -1.0);
    }
}

// y = H u at the point's frequency.
bool CElemAC::StampAC(CCalc* calc, double f) {
    // The frequency variables must be set first, since both the z formula and the formula for H
    // are evaluated against this list. For F_S the polynomial variable is s = j 2 pi f.
    m_vars.SetFreqVarlist(f);
    std::complex<double> v(0.0, 2 * kPi * f);
    if (!IsS()) {
        std::complex<double> z = 0.0;
        if (!Evaluate(calc, calc->doc->zparam, true, z)) return false;
        // Stored before H is evaluated, so a formula written in z sees the value for this
        // frequency.
        if (SVar* var = m_vars.FindVar("z", 4); var && !var->elements.empty())
            SetComplexNumber(&var->elements[0], z.real(), z.imag());
        if (z == 0.0) return calc->SetCmpError(this, "z = 0");
        // The coefficients belong to powers of 1/z, so the polynomials are evaluated at the
        // inverse; the zero test above keeps this division defined. With z = 2, B = {1, 1} and A =
        // {1, 0}, v is 0.5 and H is 1.5.
        v = 1.0 / z;
    }
    std::complex<double> h = 0.0;
    if (model == MODEL_FUNCTION) {
        if (!Evaluate(calc, m_func, true, h)) return false;
    } else {
        // With A = {1, 1} and B = {1, 0} at v = j, H = 1 / (1 + j) = 0.5 - 0.5j. The stamps below
        // then add -0.5 to the real matrix and +0.5 to the imaginary one.
        const std::complex<double> den = elem::Horner(m_poly.A, m_poly.n, v);
        // A pole at the analysis frequency has no finite gain.
        if (den == 0.0) return calc->SetCmpError(this, "zero denominator");
        h = elem::Horner(m_poly.B, m_poly.n, v) / den;
    }
    const int in = nodes[0];
    const int out = nodes[1];
    calc->AddB(out, in, -h.real());
    calc->AddC(out, in, -h.imag());
    return true;
}

// Writes all eleven states in hexadecimal form as one list named s, including those above the
// model's order. The values are the ones last stored by CALC_GET_STATE or Initialise, not the
// solver's present solution. Blocks without derivatives return an empty text, which SaveIC takes
// as nothing to save.
AnsiString CElemAC::GetState() const {
    AnsiString text;
    if (!HasDerivatives()) return text;
    AnsiString list;
    for (double v : m_state)
        add_csv_hex(list, "", v);
    add_csv_list(text, "s", list);
    return text;
}

// Without store it only names the parameter that would change and leaves m_ic alone. With store
// the hexadecimal states are rewritten as decimal numbers, in the same s0 to s10 order that
// Initialise expects, and become the new IC.
AnsiString CElemAC::SaveIC(bool store) {
    AnsiString result;
    const AnsiString state = GetState();
    if (state.empty()) return result;
    if (!store) {
        add_csv(result, "IC");
        return result;
    }
    const AnsiString list = get_csv_list(state, "s", "");
    AnsiString ic;
    const int count = std::min(get_csv_count(list), kStates);
    for (int i = 0; i < count; ++i)
        add_csv_double(ic, "", hex_to_double(kx9::Trim(get_csv(list, i))));
    m_ic = ic;
    add_csv_list(result, "IC", ic);
    return result;
}

// Whatever the kind, the trace is the output net measured against node 0, with no extra unknown
// and no resistance involved.
bool CElemAC::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                            std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    second_node = nodes[1];
    extra = 0;
    r = 0.0;
    return true;
}
