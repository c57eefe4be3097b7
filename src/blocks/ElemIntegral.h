#pragma once
// Signal-flow integrators: F_INT, whose output voltage is K times the time integral of its
// input voltage, and F_INTR with a logic reset input, either a level reset (held at zero while
// the reset is active) or an edge reset (restart from zero at a rising or falling edge). The
// solver integrates dv(out)/dt = K v(in) through the reactive matrix.

#include "models/ElemBase.h"
#include "values/Formula.h"

class CElemIntegral : public CCmp {
public:
    static const SElemType m_elemtype[2];
    static const SElemModel m_models[];
    static CParam m_param[];
    static constexpr TRect body{1, 0, 2, 0};
    static const CPin pin[2];
    static const CPin pin_c[3];
    static const SElemView view_i[];
    static const SElemView view_c[];
    static const SPicture pict[];
    static const SPicture pict_cp[];
    static const SPicture pict_cn[];
    static const SPicture pict_clp[];
    static const SPicture pict_cln[];

    CFormula m_gain;      // "K"
    CFormula m_func_ic;   // "IC": the initial output
    double m_out = 0.0;   // the output of the last accepted solution; 0 during a level reset
    bool m_reset = false; // a committed edge reset that the next step applies
    // The stored reset level is the base's state_aux.

    explicit CElemIntegral(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;

private:
    bool HasReset() const;
    bool IsLevelReset() const; // views 0 and 1 of F_INTR
    bool InLevelReset() const;
    int ResetLevel(const CCalc* calc) const; // the effective level of the present solution
    bool Stamp(CCalc* calc);
};
