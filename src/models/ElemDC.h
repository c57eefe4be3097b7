#pragma once
// The ideal directional coupler: a through connection from pin 1 to pin 0 on which it measures
// the travelling waves against a reference impedance z0, and two outputs that drive, as ideal
// voltage sources to ground, the forward and the reflected wave scaled by the coupling factor
// CF in decibels. The same real equations serve every mode.

#include "models/ElemBase.h"
#include "values/Formula.h"

class CElemDC : public CCmp {
public:
    static const SElemType m_elemtype[1];
    static const SElemModel m_models_DC[];
    static CParam m_param_dc[];
    static constexpr TRect body_DC{1, 0, 2, 0};
    static const CPin pin_DC[4];
    static const SElemView view_DC[];
    static const SPicture pict_DC[];

    CFormula m_z0; // "z0"
    CFormula m_cf; // "CF", dB

    explicit CElemDC(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
};
