#pragma once
// Field-effect transistors, N- and P-channel: Linear (a transconductance with a first-order
// lag), Switch (an ideal drain-source switch that follows the gate at a located instant), FET
// (off, resistive, saturated in either direction) and FET-D (the FET with its body diode as a
// fifth state). The states of FET and FET-D are found by the switching-state search.

#include "models/ElemBase.h"
#include "values/Formula.h"
#include "values/NameValue.h"

#include <limits>

class CElemFET : public CCmp {
public:
    static const SElemType m_elemtype[2];
    static const SElemModel m_models_n[];
    static const SElemModel m_models_p[];
    static CParam m_param_lin[];
    static CParam m_param_s[];
    static CParam m_param_fet[];
    static CParam m_param_fetd[];
    static const char* const m_fet_ic_text[];
    static const char* const m_fetd_ic_text[];
    static constexpr TRect body{1, 0, 1, 0};
    static const CPin pin[3];
    static const SElemView view_fet[];
    static const SPicture pict_nfet[];
    static const SPicture pict_pfet[];
    static const SPicture pict_nfetd[];
    static const SPicture pict_pfetd[];

    // The states of FET and FET-D.
    enum : std::int32_t { kOff = 0, kResistive = 1, kPlus = 2, kMinus = 3, kDiode = 4 };

    CFormula m_gain;  // "S", the transconductance
    CFormula m_f1;    // "f1" of the Linear model
    CFormula m_vth;   // "Vth"
    CFormula m_rdson; // "Rdson"
    CFormula m_vd;    // "Vd" of the body diode
    CFormula m_ic;    // "IC" of the Linear model, the initial drain current; empty by default
    std::int32_t m_s_ic = 0;            // "IC" of the Switch model
    SText m_fet_ic{0, m_fet_ic_text};   // "IC" of the FET model
    SText m_fetd_ic{0, m_fetd_ic_text}; // "IC" of the FET-D model
    // The drain current of the last accepted solution; at the start of a run the one of "IC".
    double m_current = std::numeric_limits<double>::quiet_NaN();

    explicit CElemFET(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool StateFollowsSolution() const override;

private:
    bool IsP() const;
    void Init();
    bool Stamp(CCalc* calc);
    bool StampLinear(CCalc* calc);
    bool StampState(CCalc* calc);
    // The state the rules of the present model and type ask for, or -1 when none does.
    int NextState(const CCalc* calc, bool commit) const;
};
