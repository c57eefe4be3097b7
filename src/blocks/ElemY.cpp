#include "blocks/ElemY.h"

#include "document/Doc.h"
#include "values/Compare.h"
#include "values/NameValue.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cmath>

namespace {

enum : std::int32_t {
    kTypeY1 = 92,
    kTypeY2And = 93,
    kTypeY2Or = 94,
    kTypeY2Xor = 95,
    kTypeY3And = 96,
    kTypeY3Or = 97,
    kTypeY3Xor = 98,
    kTypeST = 103,
};

constexpr double kNone = -999;
constexpr std::int32_t kV = TRACE_FLAG_VOLTAGE;
constexpr SPicture M = 'm', L = 'l', R = 'r', C = 'c', T = 't';

} // namespace

const CPin CElemY::pin_1[2] = {{{0, 0}, 0, false}, {{2, 0}, 2, true}};
const CPin CElemY::pin_2[3] = {{{0, 0}, 0, false}, {{0, 1}, 0, false}, {{2, 0}, 2, true}};
const CPin CElemY::pin_3[4] = {
    {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{0, 2}, 0, false}, {{2, 1}, 2, true}};

// Default pictures: inputs and body; the views add the gate's sign and its output.
const SPicture CElemY::pict_1[] = {M,  0,  0, L,  12, 0, M,  12,  -22, L,
                                   12, 22, L, 48, 0,  L, 12, -22, 0};
const SPicture CElemY::pict_2[] = {M, 0, 0, L, 16, 0, M, 0, 32, L, 16, 32, R, 16, -8, 48, 40, 0};
const SPicture CElemY::pict_3[] = {M, 0, 0,  L, 16, 0,  M, 0,  32, L,  16, 32,
                                   M, 0, 64, L, 16, 64, R, 16, -8, 48, 72, 0};
const SPicture CElemY::pict_buf1[] = {M, 48, 0, L, 64, 0, 0};
const SPicture CElemY::pict_n1[] = {C, 53, 0, 5, M, 58, 0, L, 64, 0, 0};
#define KX9_HYST M, 22, 6, L, 34, 6, L, 34, -6, M, 28, 6, L, 28, -6, L, 40, -6
const SPicture CElemY::pict_buf1_st[] = {KX9_HYST, M, 48, 0, L, 64, 0, 0};
const SPicture CElemY::pict_n1_st[] = {KX9_HYST, C, 53, 0, 5, M, 58, 0, L, 64, 0, 0};
#undef KX9_HYST
#define KX9_AND T, 32, 8, 12, 0, '&', 0
#define KX9_OR T, 32, 8, 12, 0, '1', 0
#define KX9_XOR T, 32, 4, 10, 0, '=', '1', 0
#define KX9_OUT(y) M, 48, y, L, 64, y
#define KX9_NOUT(y) C, 53, y, 5, M, 58, y, L, 64, y
const SPicture CElemY::pict_and2[] = {KX9_AND, KX9_OUT(0), 0};
const SPicture CElemY::pict_nand2[] = {KX9_AND, KX9_NOUT(0), 0};
const SPicture CElemY::pict_or2[] = {KX9_OR, KX9_OUT(0), 0};
const SPicture CElemY::pict_nor2[] = {KX9_OR, KX9_NOUT(0), 0};
const SPicture CElemY::pict_xor2[] = {KX9_XOR, KX9_OUT(0), 0};
const SPicture CElemY::pict_xnor2[] = {KX9_XOR, KX9_NOUT(0), 0};
const SPicture CElemY::pict_and3[] = {KX9_AND, KX9_OUT(32), 0};
const SPicture CElemY::pict_nand3[] = {KX9_AND, KX9_NOUT(32), 0};
const SPicture CElemY::pict_or3[] = {KX9_OR, KX9_OUT(32), 0};
const SPicture CElemY::pict_nor3[] = {KX9_OR, KX9_NOUT(32), 0};
const SPicture CElemY::pict_xor3[] = {KX9_XOR, KX9_OUT(32), 0};
const SPicture CElemY::pict_xnor3[] = {KX9_XOR, KX9_NOUT(32), 0};
#undef KX9_AND
#undef KX9_OR
#undef KX9_XOR
#undef KX9_OUT
#undef KX9_NOUT

// View 0 is the plain gate, view 1 the inverted one; the palette's inverted rows list them
// the other way round.
const SElemView CElemY::view_1[] = {{pin_1, pict_buf1, nullptr}, {pin_1, pict_n1, nullptr}, {}};
const SElemView CElemY::view_1_not[] = {{pin_1, pict_n1, nullptr}, {pin_1, pict_buf1, nullptr}, {}};
const SElemView CElemY::view_st[] = {
    {pin_1, pict_buf1_st, nullptr}, {pin_1, pict_n1_st, nullptr}, {}};
const SElemView CElemY::view_2_and[] = {
    {pin_2, pict_and2, nullptr}, {pin_2, pict_nand2, nullptr}, {}};
const SElemView CElemY::view_2_nand[] = {
    {pin_2, pict_nand2, nullptr}, {pin_2, pict_and2, nullptr}, {}};
const SElemView CElemY::view_2_or[] = {{pin_2, pict_or2, nullptr}, {pin_2, pict_nor2, nullptr}, {}};
const SElemView CElemY::view_2_nor[] = {
    {pin_2, pict_nor2, nullptr}, {pin_2, pict_or2, nullptr}, {}};
const SElemView CElemY::view_2_xor[] = {
    {pin_2, pict_xor2, nullptr}, {pin_2, pict_xnor2, nullptr}, {}};
const SElemView CElemY::view_2_xnor[] = {
    {pin_2, pict_xnor2, nullptr}, {pin_2, pict_xor2, nullptr}, {}};
const SElemView CElemY::view_3_and[] = {
    {pin_3, pict_and3, nullptr}, {pin_3, pict_nand3, nullptr}, {}};
const SElemView CElemY::view_3_nand[] = {
    {pin_3, pict_nand3, nullptr}, {pin_3, pict_and3, nullptr}, {}};
const SElemView CElemY::view_3_or[] = {{pin_3, pict_or3, nullptr}, {pin_3, pict_nor3, nullptr}, {}};
const SElemView CElemY::view_3_nor[] = {
    {pin_3, pict_nor3, nullptr}, {pin_3, pict_or3, nullptr}, {}};
const SElemView CElemY::view_3_xor[] = {
    {pin_3, pict_xor3, nullptr}, {pin_3, pict_xnor3, nullptr}, {}};
const SElemView CElemY::view_3_xnor[] = {
    {pin_3, pict_xnor3, nullptr}, {pin_3, pict_xor3, nullptr}, {}};

CParam CElemY::m_param[] = {{CParam::kHighLow, "IC", ""}, {}};
CParam CElemY::m_param_delay[] = {
    {CParam::kFormula, "Delay", "s"}, {CParam::kHighLow, "IC", ""}, {}};
CParam CElemY::m_param_delay2[] = {{CParam::kFormula, "Up", "s"},
                                   {CParam::kFormula, "Down", "s"},
                                   {CParam::kHighLow, "IC", ""},
                                   {}};
CParam CElemY::m_param_st[] = {
    {CParam::kFormula, "Hysteresis", "V"}, {CParam::kHighLow, "IC", ""}, {}};
CParam CElemY::m_param_st_delay[] = {{CParam::kFormula, "Hysteresis", "V"},
                                     {CParam::kFormula, "Delay", "s"},
                                     {CParam::kHighLow, "IC", ""},
                                     {}};
CParam CElemY::m_param_st_delay2[] = {{CParam::kFormula, "Hysteresis", "V"},
                                      {CParam::kFormula, "Up", "s"},
                                      {CParam::kFormula, "Down", "s"},
                                      {CParam::kHighLow, "IC", ""},
                                      {}};

const SElemModel CElemY::m_models[] = {{"Logic", MODEL_LOGIC, m_param, -2, 0, kV, nullptr},
                                       {"Delay", MODEL_DELAY, m_param_delay, 0, 0, kV, nullptr},
                                       {"Delay2", MODEL_DELAY2, m_param_delay2, -2, 0, kV, nullptr},
                                       {}};
const SElemModel CElemY::m_models_st[] = {
    {"Logic", MODEL_LOGIC, m_param_st, -2, 0, kV, nullptr},
    {"Delay", MODEL_DELAY, m_param_st_delay, 1, 0, kV, nullptr},
    {"Delay2", MODEL_DELAY2, m_param_st_delay2, 1, 0, kV, nullptr},
    {}};

#define KX9_LABELS_1                                                                               \
    {                                                                                              \
        {32, -32}, {32, 32}, {32, -32}, {50, -32}, {32, 32}, {32, -32}, {42, 32}, {                \
            24, 32                                                                                 \
        }                                                                                          \
    }
#define KX9_LABELS_2                                                                               \
    {                                                                                              \
        {32, -28}, {32, 56}, {32, -28}, {50, -28}, {32, 60}, {32, -24}, {42, 60}, {                \
            24, 60                                                                                 \
        }                                                                                          \
    }
#define KX9_LABELS_3                                                                               \
    {                                                                                              \
        {32, -28}, {32, 88}, {32, -28}, {50, -28}, {32, 92}, {32, -24}, {42, 92}, {                \
            24, 92                                                                                 \
        }                                                                                          \
    }
#define KX9_ROW(code, id, pins, body, pict, views, models, name, labels)                           \
    { code, id, CreateCmp<CElemY>, pins, &body, pict, views, models, 0, name, labels, 10830 }
const SElemType CElemY::m_elemtype[15] = {
    KX9_ROW("Y_1", 92, 2, body_1, pict_1, view_1, m_models, "Gate", KX9_LABELS_1),
    KX9_ROW("Y_1_NOT", 111, 2, body_1, pict_1, view_1_not, m_models, "NOT-gate", KX9_LABELS_1),
    KX9_ROW("Y_2_AND", 93, 3, body_2, pict_2, view_2_and, m_models, "AND gate", KX9_LABELS_2),
    KX9_ROW("Y_2_NAND", 112, 3, body_2, pict_2, view_2_nand, m_models, "NAND gate", KX9_LABELS_2),
    KX9_ROW("Y_2_OR", 94, 3, body_2, pict_2, view_2_or, m_models, "OR gate", KX9_LABELS_2),
    KX9_ROW("Y_2_NOR", 113, 3, body_2, pict_2, view_2_nor, m_models, "NOR gate", KX9_LABELS_2),
    KX9_ROW("Y_2_XOR", 95, 3, body_2, pict_2, view_2_xor, m_models, "XOR gate", KX9_LABELS_2),
    KX9_ROW("Y_2_XNOR", 114, 3, body_2, pict_2, view_2_xnor, m_models, "XNOR gate", KX9_LABELS_2),
    KX9_ROW("Y_3_AND", 96, 4, body_3, pict_3, view_3_and, m_models, "AND gate", KX9_LABELS_3),
    KX9_ROW("Y_3_NAND", 115, 4, body_3, pict_3, view_3_nand, m_models, "NAND gate", KX9_LABELS_3),
    KX9_ROW("Y_3_OR", 97, 4, body_3, pict_3, view_3_or, m_models, "OR gate", KX9_LABELS_3),
    KX9_ROW("Y_3_NOR", 116, 4, body_3, pict_3, view_3_nor, m_models, "NOR gate", KX9_LABELS_3),
    KX9_ROW("Y_3_XOR", 98, 4, body_3, pict_3, view_3_xor, m_models, "XOR gate", KX9_LABELS_3),
    KX9_ROW("Y_3_XNOR", 117, 4, body_3, pict_3, view_3_xnor, m_models, "XNOR gate", KX9_LABELS_3),
    {"Y_ST", kTypeST, CreateCmp<CElemY>, 2, &body_1, pict_1, view_st, m_models_st, 0,
     "Schmitt trigger", KX9_LABELS_1, 10880},
};
#undef KX9_ROW
#undef KX9_LABELS_1
#undef KX9_LABELS_2
#undef KX9_LABELS_3

static const ElemTypeRegistration registration(CElemY::m_elemtype);

CElemY::CElemY(const SElemType* elem_type) : CCmp(elem_type) {
    delay.SetVal(0.0);
    down.SetVal(0.0);
    hyst.SetVal(0.1);
}

bool CElemY::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    node->SerializeFormula("delay", &delay);
    node->SerializeFormula("down", &down);
    if (type_id == kTypeST) node->SerializeFormula("hyst", &hyst);
    if (with_ic) ic = node->AttributeInt("ic", ic);
    return true;
}

CParam* CElemY::GetParams() {
    for (CParam* table : {m_param, m_param_delay, m_param_delay2, m_param_st, m_param_st_delay,
                          m_param_st_delay2}) {
        elem::BindParam(table, "Hysteresis", &hyst);
        elem::BindParam(table, "Delay", &delay);
        elem::BindParam(table, "Up", &delay);
        elem::BindParam(table, "Down", &down);
        elem::BindParam(table, "IC", &ic);
    }
    return elem::ModelParams(*this);
}

bool CElemY::CheckParams(CCalc* calc) {
    elem::CParamChecks check(calc, this);
    const auto times = [&check](const char* name, const CFormula& f) {
        check.Formula(name, f) && check.FiniteEq(name, f) && check.NotNegative(name, f);
    };
    if (type_id == kTypeST) times("Hysteresis", hyst);
    if (model == MODEL_DELAY2) {
        times("Up", delay);
        times("Down", down);
    }
    if (model == MODEL_DELAY) times("Delay", delay);
    return check.Ok();
}

std::int32_t CElemY::GetCmpPinType(std::int32_t /*pin*/) const {
    return 2;
}

bool CElemY::CalcFunc(CCalc* calc, std::int32_t op, double /*t*/) {
    switch (op) {
    case CALC_INIT:
        if (model != run_model) {
            state = level = ic;
            pending = kNone;
        }
        return true;
    case CALC_STAMP: {
        if (!elem::IsSecondPass(calc)) return true;
        const int n = nodes[OutputPin()];
        return calc->CheckOut(n, this, -1) && calc->SetLogical(n, level);
    }
    case CALC_STAMP_FLOATING:
        switch (type->pins) {
        case 2:
            elem::SetGroups(*this, {1, 0});
            break;
        case 3:
            elem::SetGroups(*this, {1, 2, 0});
            break;
        default:
            elem::SetGroups(*this, {1, 2, 3, 0});
            break;
        }
        return true;
    default:
        return true;
    }
}

AnsiString CElemY::GetState() const {
    AnsiString text;
    add_csv_int(text, "s", state);
    return text;
}

AnsiString CElemY::SaveIC(bool store) {
    AnsiString result;
    if (!store) {
        add_csv(result, "IC");
        return result;
    }
    ic = get_csv_int(GetState(), "s", 0);
    add_csv_string(result, "IC", ic != 0 ? "High" : "Low");
    return result;
}

std::int32_t CElemY::NextState(const CCalc* calc) const {
    const bool inverted = view != 0;
    if (type_id == kTypeST) {
        // The band of +-H/2 around the threshold; on its edge the state holds.
        const double x = calc->x[nodes[0]] - calc->doc->logic_threshold;
        const double half = hyst.value / 2;
        if (view != 1) return state == 0 ? x > half : x >= -half;
        return state == 0 ? x < -half : x <= half;
    }
    const auto in = [calc, this](int pin) { return calc->GetLogical(nodes[pin]); };
    bool b = in(0);
    for (std::int32_t pin = 1; pin < OutputPin(); ++pin) {
        switch (type_id) {
        case kTypeY2And:
        case kTypeY3And:
            b = b && in(pin);
            break;
        case kTypeY2Or:
        case kTypeY3Or:
            b = b || in(pin);
            break;
        default:
            b = b != in(pin);
            break;
        }
    }
    return b != inverted;
}

double CElemY::DelayTo(std::int32_t s) const {
    if (model == MODEL_DELAY) return delay.value;
    if (model == MODEL_DELAY2) return s == 1 ? delay.value : down.value;
    return 0.0;
}

bool CElemY::CheckZone(CCalc* calc, bool commit, bool& changed) {
    const std::int32_t next = NextState(calc);
    if (next == state) return true;
    changed = true;
    if (!commit) return true;
    state = next;
    // Inertial: a state back at the driven level cancels what is pending.
    const double d = DelayTo(next);
    if (next != level && d > 0) {
        pending = calc->t + d;
    } else {
        pending = kNone;
        level = next;
    }
    return true;
}

void CElemY::CalcNewStep(CCalc* /*calc*/, double t, double& next, double& max_step,
                         double& /*cap*/) {
    if (model == MODEL_LOGIC || pending == kNone) return;
    if (CompareValues(t, pending) < 0) {
        next = pending;
        max_step = DelayTo(state);
        return;
    }
    level = state;
    pending = kNone;
}

bool CElemY::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                           std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = 0;
    second_node = nodes[OutputPin()];
    extra = 0;
    r = 0.0;
    return true;
}

// Past either end of the two views a gate of two or three inputs changes its kind: stepping
// forward goes AND, NAND, OR, NOR, XOR, XNOR.
bool CElemY::PlusMinusView(std::int32_t delta) {
    if (!CCmp::PlusMinusView(delta)) return false;
    std::int32_t first = 0;
    if (type_id >= kTypeY2And && type_id <= kTypeY2Xor) first = kTypeY2And;
    if (type_id >= kTypeY3And && type_id <= kTypeY3Xor) first = kTypeY3And;
    if (first == 0) return true;
    const std::int32_t step = delta > 0 ? 1 : 2;
    const std::int32_t id = first + (type_id - first + step) % 3;
    for (const SElemType& row : m_elemtype)
        if (row.type_id == id) {
            type = &row;
            type_id = id;
        }
    return false;
}
