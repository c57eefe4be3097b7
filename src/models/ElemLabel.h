#pragma once
// The net label: a one-pin component that names the net it touches. Labels are not in the
// element-type registry; the component list makes them from their type record itself.

#include "document/Cmp.h"
#include "document/ElemType.h"

class CElemLabel : public CCmp {
public:
    // Type code "label", type id 5, one pin.
    static const SElemType m_elemtype;
    static const SElemModel m_models[];

    // An unnamed label of that type; the component list sets name and id.
    explicit CElemLabel(const SElemType* type);
    ~CElemLabel() override;

    bool IsLabel() const override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
};
