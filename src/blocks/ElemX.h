#pragma once
// Block shells: symbols of 2, 3, 4, 6 or 8 pins, a custom symbol, and a custom symbol that stands
// for a whole document. They have no behaviour of their own: their one model is SubCir, whose
// subcircuit joins each pin to the net label named for it inside the loaded document. The pins
// of the fixed shells and of the custom block are named by their Pin parameters, those of the
// document block by its symbol's input and output names.

#include "models/ElemBase.h"

class CElemX : public CCmp {
public:
    static const SElemType m_elemtype[7];
    static const SElemModel m_models[];
    static constexpr TRect body_2{1, 0, 1, 0};
    static constexpr TRect body_3{1, 0, 1, 0};
    static constexpr TRect body_4{1, 0, 1, 1};
    static constexpr TRect body_6{1, 0, 1, 2};
    static constexpr TRect body_8{1, 0, 1, 3};
    static constexpr TRect body_custom{1, 0, 1, 0};
    static constexpr TRect body_kx9{1, 0, 2, 2};
    static const CPin pin_2[2];
    static const CPin pin_3[3];
    static const CPin pin_4[4];
    static const CPin pin_6[6];
    static const CPin pin_8[8];
    static const SElemView view_2[], view_3[], view_4[], view_6[], view_8[];
    static const SPicture pict_2[], pict_3[], pict_4[], pict_6[], pict_8[], pict_custom[],
        pict_kx9[];

    explicit CElemX(const SElemType* type);

    void CreateCustom() override;
    void UpdateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    // None: a component of model SubCir lists its subcircuit's parameters.
    CParam* GetParams() override;
};
