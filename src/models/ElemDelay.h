#pragma once
// The ideal delay: its output is a voltage source from ground repeating the input's voltage
// t0 later. The input is kept in a history at every accepted point; in the AC analysis the
// delay is the factor exp(-j w t0).

#include "models/ElemBase.h"
#include "solver/Delay.h"
#include "values/Formula.h"

#include <limits>

class CElemDelay : public CCmp {
public:
    static const SElemType m_elemtype[1];
    static const SElemModel m_models_delay[];
    static CParam m_param[];
    static constexpr TRect body{1, 0, 1, 0};
    static const CPin pin[2];
    static const SElemView view[];
    static const SPicture pict[];

    CFormula m_t0; // "t0", s
    CFormula m_ic; // "IC", V; empty by default
    // The output's last value from a solution or the IC; NaN when there is none yet.
    double m_last = std::numeric_limits<double>::quiet_NaN();
    CDelay m_buffer{false};

    explicit CElemDelay(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
    void CirTools(SCirTools* tools) override;

private:
    bool Init(CCalc* calc);
    bool Stamp(CCalc* calc);
    bool Delayed() const; // t0 > 0 and finite
};
