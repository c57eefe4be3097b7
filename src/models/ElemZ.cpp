/*
 * Models a two-pin impedance given as an expression, as a ratio of polynomials in s up to fifth
 * order, or by its roots. CALC_INIT brings the polynomial and root forms to the common arrays m_B,
 * m_A and the order m_n, which CreateExtraNodes and the stamps then rely on. At an AC or operating
 * point the impedance is one number on the branch equation; in a transient the polynomial forms
 * become a chain of unknowns for the derivatives of voltage and current. CALC_GET_STATE copies
 * those derivatives to m_state, from which static solves, GetState and SaveIC take them.
 */
#include "models/ElemZ.h"

#include "document/Doc.h"
#include "models/PolyRoots.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr std::int32_t kTypeZ = palette::TypeId("Z_Z");

constexpr std::int32_t kVIP = TRACE_FLAG_VOLTAGE | TRACE_FLAG_CURRENT | TRACE_FLAG_POWER;

constexpr SPicture M = 'm', L = 'l', R = 'r';

// The first index picks numerator (0) or denominator (1), the second the power of s. These names
// are used as the attributes in SerializeCmp.
constexpr const char* kCoefficientNames[2][CElemZ::kCoefficients] = {
    {"b0", "b1", "b2", "b3", "b4", "b5"}, {"a0", "a1", "a2", "a3", "a4", "a5"}};

} // namespace

const CPin CElemZ::pin_z[2] = {{{2, 0}, 2, true}, {{0, 0}, 0, false}};
// A box between the leads.
const SPicture CElemZ::pict_z[] = {M, 0, 0, L, 12, 0, R, 12, -10, 52, 10, M, 52, 0, L, 64, 0, 0};
const SElemView CElemZ::view_z[] = {{pin_z, nullptr, nullptr}, {}};

CParam CElemZ::m_param_z[] = {elem::Row<&CElemZ::m_function>(CParam::kExpression, "z", "Ohm"), {}};
// Each order has its own table, but the rows bind to the same m_b, m_a and m_ic, so coefficients
// common to two orders keep their values when the model changes.
CParam CElemZ::m_param_poly1s[] = {elem::Row<&CElemZ::m_b, 0>(CParam::kFormula, "b0", ""),
                                   elem::Row<&CElemZ::m_b, 1>(CParam::kFormula, "b1", ""),
                                   elem::Row<&CElemZ::m_a, 0>(CParam::kFormula, "a0", ""),
                                   elem::Row<&CElemZ::m_a, 1>(CParam::kFormula, "a1", ""),
                                   elem::Row<&CElemZ::m_ic>(CParam::kText, "IC", nullptr),
                                   {}};
CParam CElemZ::m_param_poly2s[] = {elem::Row<&CElemZ::m_b, 0>(CParam::kFormula, "b0", ""),
                                   elem::Row<&CElemZ::m_b, 1>(CParam::kFormula, "b1", ""),
                                   elem::Row<&CElemZ::m_b, 2>(CParam::kFormula, "b2", ""),
                                   elem::Row<&CElemZ::m_a, 0>(CParam::kFormula, "a0", ""),
                                   elem::Row<&CElemZ::m_a, 1>(CParam::kFormula, "a1", ""),
                                   elem::Row<&CElemZ::m_a, 2>(CParam::kFormula, "a2", ""),
                                   elem::Row<&CElemZ::m_ic>(CParam::kText, "IC", nullptr),
                                   {}};
CParam CElemZ::m_param_poly3s[] = {elem::Row<&CElemZ::m_b, 0>(CParam::kFormula, "b0", ""),
                                   elem::Row<&CElemZ::m_b, 1>(CParam::kFormula, "b1", ""),
                                   elem::Row<&CElemZ::m_b, 2>(CParam::kFormula, "b2", ""),
                                   elem::Row<&CElemZ::m_b, 3>(CParam::kFormula, "b3", ""),
                                   elem::Row<&CElemZ::m_a, 0>(CParam::kFormula, "a0", ""),
                                   elem::Row<&CElemZ::m_a, 1>(CParam::kFormula, "a1", ""),
                                   elem::Row<&CElemZ::m_a, 2>(CParam::kFormula, "a2", ""),
                                   elem::Row<&CElemZ::m_a, 3>(CParam::kFormula, "a3", ""),
                                   elem::Row<&CElemZ::m_ic>(CParam::kText, "IC", nullptr),
                                   {}};
CParam CElemZ::m_param_poly4s[] = {elem::Row<&CElemZ::m_b, 0>(CParam::kFormula, "b0", ""),
                                   elem::Row<&CElemZ::m_b, 1>(CParam::kFormula, "b1", ""),
                                   elem::Row<&CElemZ::m_b, 2>(CParam::kFormula, "b2", ""),
                                   elem::Row<&CElemZ::m_b, 3>(CParam::kFormula, "b3", ""),
                                   elem::Row<&CElemZ::m_b, 4>(CParam::kFormula, "b4", ""),
                                   elem::Row<&CElemZ::m_a, 0>(CParam::kFormula, "a0", ""),
                                   elem::Row<&CElemZ::m_a, 1>(CParam::kFormula, "a1", ""),
                                   elem::Row<&CElemZ::m_a, 2>(CParam::kFormula, "a2", ""),
                                   elem::Row<&CElemZ::m_a, 3>(CParam::kFormula, "a3", ""),
                                   elem::Row<&CElemZ::m_a, 4>(CParam::kFormula, "a4", ""),
                                   elem::Row<&CElemZ::m_ic>(CParam::kText, "IC", nullptr),
                                   {}};
CParam CElemZ::m_param_poly5s[] = {elem::Row<&CElemZ::m_b, 0>(CParam::kFormula, "b0", ""),
                                   elem::Row<&CElemZ::m_b, 1>(CParam::kFormula, "b1", ""),
                                   elem::Row<&CElemZ::m_b, 2>(CParam::kFormula, "b2", ""),
                                   elem::Row<&CElemZ::m_b, 3>(CParam::kFormula, "b3", ""),
                                   elem::Row<&CElemZ::m_b, 4>(CParam::kFormula, "b4", ""),
                                   elem::Row<&CElemZ::m_b, 5>(CParam::kFormula, "b5", ""),
                                   elem::Row<&CElemZ::m_a, 0>(CParam::kFormula, "a0", ""),
                                   elem::Row<&CElemZ::m_a, 1>(CParam::kFormula, "a1", ""),
                                   elem::Row<&CElemZ::m_a, 2>(CParam::kFormula, "a2", ""),
                                   elem::Row<&CElemZ::m_a, 3>(CParam::kFormula, "a3", ""),
                                   elem::Row<&CElemZ::m_a, 4>(CParam::kFormula, "a4", ""),
                                   elem::Row<&CElemZ::m_a, 5>(CParam::kFormula, "a5", ""),
                                   elem::Row<&CElemZ::m_ic>(CParam::kText, "IC", nullptr),
                                   {}};
// The gain m_k appears as "Z" in this table, while it is saved as "k" and named "K" in messages.
CParam CElemZ::m_param_roots[] = {elem::Row<&CElemZ::m_k>(CParam::kFormula, "Z", "Ohm"),
                                  elem::Row<&CElemZ::m_roots>(CParam::kRoots, "Roots", nullptr),
                                  elem::Row<&CElemZ::m_ic>(CParam::kText, "IC", nullptr),
                                  {}};

// The single extra unknown is the branch current. It suffices except for a transient chain, for
// which CreateExtraNodes reserves more.
const SElemModel CElemZ::m_models_z[] = {
    {.name = "Function",
     .id = MODEL_FUNCTION,
     .params = m_param_z,
     .main_value = 0,
     .extra = 1,
     .flags = kVIP},
    {.name = "Poly1",
     .id = MODEL_POLY1,
     .params = m_param_poly1s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIP},
    {.name = "Poly2",
     .id = MODEL_POLY2,
     .params = m_param_poly2s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIP},
    {.name = "Poly3",
     .id = MODEL_POLY3,
     .params = m_param_poly3s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIP},
    {.name = "Poly4",
     .id = MODEL_POLY4,
     .params = m_param_poly4s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIP},
    {.name = "Poly5",
     .id = MODEL_POLY5,
     .params = m_param_poly5s,
     .main_value = -1,
     .extra = 1,
     .flags = kVIP},
    {.name = "Roots",
     .id = MODEL_ROOTS,
     .params = m_param_roots,
     .main_value = -1,
     .extra = 1,
     .flags = kVIP},
    {},
};

const SElemType CElemZ::m_elemtype[1] = {
    {.code = "Z_Z",
     .type_id = kTypeZ,
     .createcmp = CreateCmp<CElemZ>,
     .pins = 2,
     .body = &body_z,
     .picture = pict_z,
     .views = view_z,
     .models = m_models_z,
     .display_name = "Impedance",
     .label_points = {{{.name = {40, -32}, .value = {40, 32}},
                       {.name = {32, -40}, .value = {50, -40}},
                       {.name = {40, 32}, .value = {40, -32}},
                       {.name = {50, 40}, .value = {32, 40}}}},
     .help_id = 10940},
};

static const ElemTypeRegistration registration(CElemZ::m_elemtype);

// b0 = a0 = 1 with the other coefficients 0 makes each polynomial model start as a plain 1 Ohm,
// and the gain of the Roots model starts at 1 as well.
CElemZ::CElemZ(const SElemType* elem_type) : CCmp(elem_type) {
    for (int k = 0; k < kCoefficients; ++k) {
        m_b[k].SetVal(k == 0 ? 1.0 : 0.0);
        m_a[k].SetVal(k == 0 ? 1.0 : 0.0);
    }
    m_k.SetVal(1.0);
}

// Relies on the ids MODEL_POLY1 to MODEL_POLY5 being consecutive, as does the order computed from
// them in CheckParams and Init.
bool CElemZ::IsPoly() const {
    return model >= MODEL_POLY1 && model <= MODEL_POLY5;
}

bool CElemZ::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    m_function = node->AttributeSafe("f", m_function);
    // All the coefficients are handled whatever the model, so values beyond the present order
    // survive saving and loading.
    for (int k = 0; k < kCoefficients; ++k)
        node->SerializeFormula(kCoefficientNames[0][k], &m_b[k]);
    for (int k = 0; k < kCoefficients; ++k)
        node->SerializeFormula(kCoefficientNames[1][k], &m_a[k]);
    node->SerializeFormula("k", &m_k);
    m_roots = node->Attribute("roots", m_roots);
    // The initial conditions are touched only on request; otherwise m_ic stays as it was.
    if (with_ic) m_ic = node->AttributeSafe("ic", m_ic);
    return true;
}

CParam* CElemZ::GetParams() {
    return elem::BindModelParams(*this);
}

bool CElemZ::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    if (model == MODEL_ROOTS) {
        // The gain's messages name it K, its row is "Z".
        check.Formula("K", m_k) && check.FiniteEq("K", m_k);
        return check.Ok();
    }
    // The Function model's expression is not evaluated here; StampFunction does that and reports
    // its errors.
    if (!IsPoly()) return true;
    // Poly3, for example, gives n = 3 and so checks b0 to b3 and a0 to a3. Higher coefficients are
    // left out, since the model does not use them.
    const int n = model - MODEL_POLY1 + 1;
    auto check_one = [&](int side, int k) {
        const CFormula& f = side == 0 ? m_b[k] : m_a[k];
        check.Formula(f) && check.FiniteEq(f);
    };
    check_one(0, 0);
    check_one(0, 1);
    check_one(1, 0);
    check_one(1, 1);
    for (int k = 2; k <= n; ++k) {
        check_one(0, k);
        check_one(1, k);
    }
    // One nonzero coefficient up to order n is enough: Poly1 with a0 = 0 and a1 = 1 passes. A
    // nonzero a2 would not rescue Poly1, because the loop ends at a1.
    bool zero = true;
    for (int k = 0; k <= n; ++k)
        zero = zero && m_a[k].value == 0.0;
    if (zero) check.Fail("zero denominator");
    return check.Ok();
}

std::int32_t CElemZ::GetCmpPinType(std::int32_t /*pin*/) const {
    return 5;
}

// Decides between the derivative chain and a single complex value. CreateExtraNodes and Stamp both
// ask it, so that the unknowns reserved match the rows written.
bool CElemZ::HasChain(const CCalc* calc) const {
    return calc->transient && !calc->steady_state && model != MODEL_FUNCTION;
}

std::int32_t CElemZ::CreateExtraNodes(CCalc* calc, std::int32_t first) {
    if (!HasChain(calc)) return CCmp::CreateExtraNodes(calc, first);
    // With e = first, x[e] is the current, x[e + 1] to x[e + n] are the voltage's derivatives and
    // x[e + n + 1] to x[e + 2n] the current's. Order 2 takes five unknowns. m_n comes from Init,
    // which must have run before.
    extra_count = 2 * m_n + 1;
    first_extra = first;
    return extra_count;
}

bool CElemZ::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc);
    case CALC_GET_STATE:
        // The count tells whether the solution holds a chain. A second-order model solved without
        // one has 1 unknown instead of 5, and its states stay untouched.
        if (model != MODEL_FUNCTION && extra_count == 2 * m_n + 1) {
            for (int k = 1; k <= m_n; ++k) {
                // The current's derivatives fill the slots from 0 and the voltage's those from 5,
                // whatever the order. For order 2, I' and I'' go to slots 0 and 1, v' and v'' to
                // slots 5 and 6.
                m_state[5 + k - 1] = calc->x[first_extra + k];
                m_state[k - 1] = calc->x[first_extra + m_n + k];
            }
        }
        return true;
    case CALC_STAMP:
        return elem::IsSecondPass(calc) || Stamp(calc, t);
    case CALC_STAMP_FLOATING:
        elem::SetGroups(*this, {1, 1});
        return true;
    default:
        return true;
    }
}

// The coefficients are taken over on each call, but the states are reset only when the model
// differs from run_model; otherwise the run goes on from the states it has.
bool CElemZ::Init(CCalc* calc) {
    if (IsPoly()) {
        m_n = model - MODEL_POLY1 + 1;
        for (int k = 0; k < kCoefficients; ++k) {
            m_B[k] = m_b[k].value;
            m_A[k] = m_a[k].value;
        }
    } else if (model == MODEL_ROOTS) {
        if (!RootsToPoly(calc)) return false;
    } else {
        return true;
    }
    if (model == run_model) return true;
    // Clearing first means that a short IC list, or an item that is not a number, leaves its
    // states at 0. The list has the order of m_state: five derivatives of the current, then five
    // of the voltage.
    std::fill(m_state, m_state + kStates, 0.0);
    if (m_ic.empty()) return true;
    const int items = std::min(get_csv_count(m_ic), kStates);
    for (int i = 0; i < items; ++i) {
        double v = 0.0;
        if (indig(get_csv(m_ic, i), v)) m_state[i] = v;
    }
    return true;
}

// RootsToPoly copies kCoefficients values out of arrays sized by the helper's highest order, so
// the two sizes must agree.
static_assert(CElemZ::kCoefficients == elem::kMaxPolyOrder + 1);

bool CElemZ::RootsToPoly(CCalc* calc) {
    elem::SRationalPoly p;
    const bool ok = elem::RootsToPoly(m_roots, m_k.value, p);
    // A failed conversion may leave p partly filled. Replacing it and setting the order to 0 keeps
    // m_B, m_A and m_n consistent before the error is reported.
    if (!ok) p = elem::SRationalPoly{};
    m_n = ok ? p.n : 0;
    std::copy(p.B, p.B + kCoefficients, m_B);
    std::copy(p.A, p.A + kCoefficients, m_A);
    return ok || calc->SetCmpError(this, elem::kRootsError);
}

bool CElemZ::Stamp(CCalc* calc, double /*f*/) {
    const int a = nodes[0];
    const int b = nodes[1];
    const int e = first_extra;
    // Starts from v(b) - v(a) = 0 with the branch current in unknown e. Each model then adds its
    // impedance term to this row, so the short has to come first.
    if (!calc->SetShort(a, b, e, 0.0)) return elem::StampFailed(calc, this);
    if (model == MODEL_FUNCTION) return StampFunction(calc);
    if (HasChain(calc) && extra_count == 2 * m_n + 1) {
        StampChain(calc);
        return true;
    }
    // v = Z I at s = j omega; the operating point takes omega as 0.
    const double omega = elem::IsAC(calc) ? calc->omega : 0.0;
    const std::complex<double> s(0.0, omega);
    const std::complex<double> d = elem::Horner(m_A, m_n, s);
    // norm is the squared magnitude; the test keeps the division below from running on an exact
    // zero.
    if (std::norm(d) == 0.0) return true; // a short
    const std::complex<double> z = elem::Horner(m_B, m_n, s) / d;
    // With b0 = 1, b1 = 2, a0 = 1, a1 = 0 and omega = 3, Z is 1 + 6j, so -1 goes to the real
    // matrix and -6 to the imaginary one. Outside AC the second term is zero.
    calc->AddB(e, e, -z.real());
    calc->AddC(e, e, -z.imag());
    return true;
}

// a0 v + a1 v' + ... + an v^(n) - b0 I - b1 I' - ... - bn I^(n) = 0, with x[e + k] = v^(k) and
// x[e + n + k] = I^(k); a static solve holds each derivative at its state.
void CElemZ::StampChain(CCalc* calc) {
    const int a = nodes[0];
    const int b = nodes[1];
    const int e = first_extra;
    const int n = m_n;
    // SetB replaces the short's unit coefficients by a0, because the chain multiplies the equation
    // out by the denominator instead of dividing by it.
    calc->SetB(e, b, m_A[0]);
    calc->SetB(e, a, -m_A[0]);
    calc->AddB(e, e, -m_B[0]);
    for (int k = 1; k <= n; ++k) {
        // Each derivative enters the branch row with its coefficient and gets a row of its own
        // with 1 on the diagonal. For b0 = 0, b1 = 2, a0 = 1, a1 = 0 the branch row reads v - 2 I'
        // = 0, an inductor of 2 H.
        calc->AddB(e, e + k, m_A[k]);
        calc->SetB(e + k, e + k, 1.0);
        calc->AddB(e, e + n + k, -m_B[k]);
        calc->SetB(e + n + k, e + n + k, 1.0);
    }
    // At order 0 the branch row is complete as a0 v = b0 I, and the rows e + 1 and e + n + 1 used
    // below do not exist.
    if (n == 0) return;
    if (elem::IsDynamic(calc)) {
        // The C matrix multiplies time derivatives, so this row says x[e + 1] - d(v(b) - v(a))/dt
        // = 0. The current's first derivative is tied to x[e] in the same way, and each higher one
        // to the unknown just before it.
        calc->SetC(e + 1, b, -1.0);
        calc->AddC(e + 1, a, 1.0);
        calc->SetC(e + n + 1, e, -1.0);
        for (int k = 2; k <= n; ++k) {
            calc->SetC(e + k, e + k - 1, -1.0);
            calc->SetC(e + n + k, e + n + k - 1, -1.0);
        }
        return;
    }
    // Without time derivatives the unit rows alone would force the derivatives to 0; the
    // right-hand side sets them to the stored states instead. The slots must match those of
    // CALC_GET_STATE.
    for (int k = 1; k <= n; ++k) {
        calc->SetY(e + k, m_state[5 + k - 1]);
        calc->SetY(e + n + k, m_state[k - 1]);
    }
}

bool CElemZ::StampFunction(CCalc* calc) {
    // The transient takes the value at s = 0; only an AC point has an imaginary part to stamp.
    const bool ac = elem::IsAC(calc);
    // Outside AC the frequency variables are set here for s = 0; an AC point uses them as the
    // calculation has them.
    if (!ac) calc->SetFreqVarlist(0.0);
    SNumber result{};
    result.d = 1.0;
    double value = 0.0;
    if (!formula(m_function, value, calc->doc, &calc->freq_vars, owner, true, nullptr, &result))
        return calc->SetCmpError(this, m_global_errstr.c_str());
    // An expression may yield a plain real number. Converting it to complex first makes both
    // result.d and result.im valid to read.
    ConvertNumber(&result, NUM_COMPLEX);
    const int e = first_extra;
    calc->AddB(e, e, -result.d);
    if (ac) calc->AddC(e, e, -result.im);
    return true;
}

// The Function model has no states and gives an empty text. The others write all of m_state,
// including slots above the present order, so the positions in the list stay fixed.
AnsiString CElemZ::GetState() const {
    AnsiString text;
    if (model == MODEL_FUNCTION) return text;
    AnsiString values;
    for (double v : m_state)
        add_csv_hex(values, "", v);
    add_csv_list(text, "s", values);
    return text;
}

// The IC text takes the ten states with 12 significant digits.
AnsiString CElemZ::SaveIC(bool store) {
    // Without store the call only names the parameter that would change and leaves m_ic alone.
    // With it, m_ic is rewritten from m_state in index order, the order in which Init reads it
    // back.
    AnsiString result;
    if (model == MODEL_FUNCTION) return result;
    if (!store) return "IC";
    m_ic.clear();
    for (double v : m_state)
        add_csv_double(m_ic, "", v);
    add_csv_list(result, "IC", m_ic);
    return result;
}
