#pragma once
// Capacitors: the capacitor with its 45-degree variant and the voltage- and current-controlled
// capacitors. The capacitance is linear (C) or piecewise linear (PWL) over the capacitor's own
// voltage or, for the controlled ones, over the control quantity; the capacitor keeps its
// voltage as state, from an optional initial condition.

#include "models/ElemBase.h"
#include "values/Formula.h"

#include <limits>

class CElemC : public CCmp {
public:
    bool StampsACForm() const override;
    static const SElemType m_elemtype[4];
    static const SElemModel m_models_c[];
    static const SElemModel m_models_vcc[];
    static const SElemModel m_models_ccc[];
    static CParam m_param_c[];
    static CParam m_param_pwl[];
    static constexpr TRect body{1, 0, 1, 0};
    static constexpr TRect body_cc{1, 0, 1, 1};
    static const CPin pin_C[2];
    static const CPin pin_C45[2];
    static const CPin pin_cc1[4];
    static const CPin pin_cc2[4];
    static const SElemView view_C[];
    static const SElemView view_C45[];
    static const SElemView view_vc[];
    static const SElemView view_cc[];
    static const SPicture pict_C[];
    static const SPicture pict_C45[];
    static const SPicture pict_vc1[];
    static const SPicture pict_vc2[];
    static const SPicture pict_cc1[];
    static const SPicture pict_cc2[];

    CFormula m_c;  // "C"
    CFormula m_ic; // "IC", empty by default
    // The state voltage V(pin 1) - V(pin 0); NaN when unknown.
    double m_v = std::numeric_limits<double>::quiet_NaN();

    explicit CElemC(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    bool StampsByState() const override;
    void CirTools(SCirTools* tools) override;

private:
    bool IsPlain() const; // C_C or _C_C45
    bool Stamp(CCalc* calc);
    bool CheckIC(CCalc* calc);
};
