/*
 * Implements a pinless component that holds one formula. The element type names CreateVariable as
 * its factory, and its model row points to a parameter table that GetParams binds to one instance
 * at a time. A trace gets the formula's value straight from GetTraceNodes, without solver nodes.
 */
#include "document/Variable.h"

#include "solver/Calc.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cassert>

namespace {

// A failed construction becomes a null result, since an exception leaving a noexcept function
// would end the program.
std::unique_ptr<CCmp> CreateVariable(const SElemType* /*type*/) noexcept {
    try {
        return std::make_unique<CVariable>();
    } catch (...) {
        return nullptr;
    }
}

// The variable flag is the only one set, so UpdateTraces keeps no other kind of trace on this
// component.
const SElemModel kModels[] = {
    {.name = "Var",
     .id = MODEL_VAR,
     .params = CVariable::m_param,
     .main_value = 0,
     .flags = TRACE_FLAG_VARIABLE},
    {},
};

} // namespace

CParam CVariable::m_param[2] = {CParam(CParam::kFormula, "Val", nullptr), CParam()};

const SElemType CVariable::m_elemtype = {
    .code = "var",
    .type_id = 4,
    .createcmp = CreateVariable,
    .pins = 0,
    .models = kModels,
    .display_name = "Variable",
};

CVariable::CVariable() : CCmp(&m_elemtype) {}

CVariable::~CVariable() = default;

bool CVariable::IsVariable() const {
    return true;
}

bool CVariable::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!node || !SerializeCmpCore(node, params_only)) return false;
    node->SerializeFormula("val", &val);
    return true;
}

CParam* CVariable::GetParams() {
    // m_param is static and shared by all variables: the next call on another instance redirects
    // its value pointer, so the thread must hold the binding while it uses the rows.
    assert(CParamBinding::HeldByThisThread());
    m_param[0].value = &val;
    const SElemModel* row = GetModel();
    return row ? row->params : nullptr;
}

bool CVariable::CheckParams(CCalc* calc) {
    if (val.invalid) return calc->SetCmpError(this, "formula error");
    return true;
}

bool CVariable::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& /*first_node*/,
                              std::int32_t& /*second_node*/, std::int32_t& /*extra*/, double& r) {
    r = val.value;
    return true;
}
