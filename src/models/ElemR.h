#pragma once
// Resistors: the resistor with its 45-degree variant, the potentiometer and the voltage- and
// current-controlled resistors. A resistor is a resistance, a short at 0, or piecewise linear
// over its voltage (PWL) or its current (PWL-I); the controlled ones take their resistance
// from a table of the control quantity.

#include "models/ElemBase.h"
#include "solver/PWL.h"
#include "values/Formula.h"

class CElemR : public CCmp {
public:
    bool StampsACForm() const override;
    static const SElemType m_elemtype[5];
    static const SElemModel m_models_R[];
    static const SElemModel m_models_P[];
    static const SElemModel m_models_vcr[];
    static const SElemModel m_models_ccr[];
    static CParam m_param_r[];
    static CParam m_param_pwl[];
    static CParam m_param_P[];
    static constexpr TRect body{1, 0, 1, 0};
    static constexpr TRect body_cr{1, 0, 1, 1};
    static const CPin pin_R[2];
    static const CPin pin_R45[2];
    static const CPin pin_P[3];
    static const CPin pin_cr1[4];
    static const CPin pin_cr2[4];
    static const SElemView view_R[];
    static const SElemView view_R45[];
    static const SElemView view_P[];
    static const SElemView view_vc[];
    static const SElemView view_cc[];
    static const SPicture pict_R[];
    static const SPicture pict_R45[];
    static const SPicture pict_P[];
    static const SPicture pict_vc1[];
    static const SPicture pict_vc2[];
    static const SPicture pict_cc1[];
    static const SPicture pict_cc2[];

    CFormula m_r;        // "R"
    CFormula m_position; // "Position" of the potentiometer, 0 to 1
    CPWL m_pwl_i;        // the table of model PWL-I: resistance over current

    explicit CElemR(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
    void CirTools(SCirTools* tools) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool StateFollowsSolution() const override;

private:
    bool IsPlain() const; // R_R or _R_R45
    // The table that the "pwl" row edits: PWL-I's table over the current, else the base's.
    CPWL& ModelPWL();
    bool Stamp(CCalc* calc);
    bool StampPot(CCalc* calc);
};
