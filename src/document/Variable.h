#pragma once
// The variable component: a component without pins whose one parameter "Val" is a formula
// value, usable by name in every formula of the document and traceable.

#include "document/Cmp.h"
#include "document/ElemType.h"
#include "values/Formula.h"

class CVariable : public CCmp {
public:
    CFormula val;

    // Type code "var", type id 4, no pins, one model "Var" (1) offering the variable trace.
    static const SElemType m_elemtype;
    // The row "Val" (kind 13) and the end row.
    static CParam m_param[2];

    CVariable();
    ~CVariable() override;

    bool IsVariable() const override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    // "formula error" through the solver when val is invalid.
    bool CheckParams(CCalc* calc) override;
    // r := the value; the nodes and extra stay as they are.
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
};
