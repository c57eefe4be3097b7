#pragma once
// Meters: the ammeter, the voltmeter and the wattmeter, ideal instruments that exist so that
// traces can show what they measure. The ammeter and the wattmeter's current path are shorts
// whose current is an unknown; the voltmeter adds nothing to the circuit.

#include "models/ElemBase.h"

class CElemA : public CCmp {
public:
    static const SElemType m_elemtype[3];
    static const SElemModel m_models_a[];
    static const SElemModel m_models_v[];
    static const SElemModel m_models_w[];
    static constexpr TRect body{1, 0, 1, 0};
    static const CPin pin[2];
    static const CPin pin_w[3];
    static const SElemView view[];
    static const SElemView view_w[];
    static const SPicture pict_a[];
    static const SPicture pict_v[];
    static const SPicture pict_w[];

    explicit CElemA(const SElemType* type) : CCmp(type) {}

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
};
