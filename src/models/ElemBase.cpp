#include "models/ElemBase.h"

#include "values/NameValue.h"
#include "values/Number.h"
#include "values/XMLNode.h"

#include <cmath>
#include <cstring>

namespace elem {

void BindParam(CParam* table, const char* name, void* value) {
    if (!table) return;
    for (CParam* row = table; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) row->value = value;
}

CParam* ModelParams(const CCmp& cmp) {
    const SElemModel* row = cmp.GetModel();
    return row ? row->params : nullptr;
}

bool SerializeCommon(CCmp& cmp, CXMLNode* node, bool params_only) {
    return node && cmp.SerializeCmpCore(node, params_only);
}

bool CParamChecks::Report(const char* name, const char* tail) {
    m_ok = false;
    const AnsiString message = AnsiString(name) + tail;
    return m_calc->SetCmpError(m_cmp, message.c_str());
}

bool CParamChecks::Formula(const char* name, const CFormula& f) {
    return !f.invalid || Report(name, " : formula error");
}

bool CParamChecks::FiniteEq(const char* name, const CFormula& f) {
    return !std::isinf(f.value) || Report(name, " = infinite");
}

bool CParamChecks::FiniteCol(const char* name, const CFormula& f) {
    return !std::isinf(f.value) || Report(name, " : infinite");
}

bool CParamChecks::NotNegative(const char* name, const CFormula& f) {
    return !(f.value < 0.0) || Report(name, " < 0");
}

bool CParamChecks::AtMostOne(const char* name, const CFormula& f) {
    return !(f.value > 1.0) || Report(name, " > 1");
}

bool CParamChecks::AtLeastMinusOne(const char* name, const CFormula& f) {
    return !(f.value < -1.0) || Report(name, " < -1");
}

bool CParamChecks::Fail(const char* text) {
    m_ok = false;
    return m_calc->SetCmpError(m_cmp, text);
}

bool Switch45(CCmp& cmp, std::int32_t op, const SElemType& straight, const SElemType& variant) {
    if (op == CALC_TO_45 && cmp.type_id == straight.type_id) {
        cmp.type_id = variant.type_id;
        cmp.type = &variant;
    } else if (op == CALC_FROM_45 && cmp.type_id == variant.type_id) {
        cmp.type_id = straight.type_id;
        cmp.type = &straight;
    }
    return true;
}

void SetGroups(CCmp& cmp, std::initializer_list<std::int32_t> groups) {
    std::int32_t* group = cmp.nodes.data() + cmp.node_count;
    std::int32_t pin = 0;
    for (std::int32_t g : groups)
        if (pin < cmp.node_count) group[pin++] = g;
}

void SetPassiveGroups(CCmp& cmp, EControl control) {
    switch (control) {
    case EControl::kVoltage:
        SetGroups(cmp, {1, 1, 2, 3});
        break;
    case EControl::kCurrent:
        SetGroups(cmp, {1, 1, 2, 2});
        break;
    default:
        SetGroups(cmp, {1, 1});
        break;
    }
}

bool ReportIC(CCalc* calc, const CCmp& cmp, const char* tail) {
    calc->SetError((cmp.GetFullName() + tail).c_str());
    return false;
}

AnsiString SaveICFromState(const AnsiString& state, bool store,
                           std::initializer_list<SStateIC> items) {
    AnsiString result;
    if (state.empty()) return result;
    for (const SStateIC& item : items) {
        if (!store) {
            add_csv(result, item.ic_name);
            continue;
        }
        const double v = get_csv_hex(state, item.state_name, 0.0);
        item.ic->SetVal(v);
        add_csv_double(result, item.ic_name, v);
    }
    return result;
}

void CreateInputVars(CVarList& vars) {
    vars.ClearVarList();
    for (const char* name : {"t", " 1", " 2", " 3", "x"})
        vars.AddVar(name, NUM_DOUBLE, 0);
}

void SetInputVars(CVarList& vars, double t, double x) {
    if (SVar* var = vars.Var(0); var && !var->elements.empty())
        SetDoubleNumber(&var->elements[0], t);
    if (SVar* var = vars.Var(4); var && !var->elements.empty())
        SetDoubleNumber(&var->elements[0], x);
}

void SetPWLLabels(CPWL& table, const char* arg, const char* slope, const char* title,
                  const char* function, bool inverse) {
    table.m_arg_label = arg;
    table.m_slope_label = slope;
    table.m_table_title = title;
    table.m_function_title = function;
    table.m_inverse = inverse;
}

bool PWLRange(const CPWL& table, std::int32_t& min, std::int32_t& max) {
    min = table.m_base;
    max = table.m_top;
    return min < max;
}

} // namespace elem
