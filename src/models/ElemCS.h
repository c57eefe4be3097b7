#pragma once
// The controlled switches: logic-controlled S_LCS (control at pin 2), voltage-controlled S_VCS
// (control v(pin 3) - v(pin 2)) and current-controlled S_CCS (control current through a short
// from pin 3 to pin 2), each also as a changeover switch (S_LCS3, S_VCS3, S_CCS3) whose second
// contact (pin 3, or pin 4) meets the common pin 1 while the first is open. The contact is an
// ideal switch with threshold and hysteresis, a one-shot, a resistance stepped between Roff
// and Ron over a ramp, fixed, or (logic control only) a waveform that runs while the control
// is high.

#include "models/ElemBase.h"
#include "models/ElemSignal.h"
#include "solver/Signal.h"
#include "values/NameValue.h"

class CElemCS : public CCmp {
public:
    static const char* const m_slope_text[]; // "Linear", "Cos", "Log"
    static const SElemType m_elemtype[6];
    static const SElemModel m_models_lcs[];
    static const SElemModel m_models_vcs[];
    static const SElemModel m_models_ccs[];
    static const SElemModel m_models_lcs3[];
    static const SElemModel m_models_vcs3[];
    static const SElemModel m_models_ccs3[];
    static CParam m_param_vcs_switch[];
    static CParam m_param_vcs_one[];
    static CParam m_param_vcs_steps[];
    static CParam m_param_ccs_switch[];
    static CParam m_param_ccs_one[];
    static CParam m_param_ccs_steps[];
    static CParam m_param_lcs_switch[];
    static CParam m_param_lcs_one[];
    static CParam m_param_lcs_steps[];
    static constexpr TRect body{1, 0, 1, 1};
    static constexpr TRect body_3{1, -1, 1, 1};
    static constexpr TRect body_lc{1, 0, 1, 0};
    static constexpr TRect body_lc3{1, -1, 1, 0};
    static const CPin pin_lc[3];
    static const CPin pin_1[4];
    static const CPin pin_2[4];
    static const CPin pin_lc3_s1[4];
    static const CPin pin_lc3_s2[4];
    static const CPin pin_vcc3_c1_s1[5];
    static const CPin pin_vcc3_c2_s1[5];
    static const CPin pin_vcc3_c1_s2[5];
    static const CPin pin_vcc3_c2_s2[5];
    static const SElemView view_lc[];
    static const SElemView view_vc[];
    static const SElemView view_cc[];
    static const SElemView view_lc3[];
    static const SElemView view_vc3[];
    static const SElemView view_cc3[];

    std::int32_t m_active = 1; // the contact state while the control is high
    CFormula m_threshold;
    CFormula m_hysteresis;
    CFormula m_width; // One-shot
    CFormula m_roff;  // Steps
    CFormula m_ron;
    CFormula m_steps;
    SText m_slope; // over m_slope_text
    CFormula m_ramp;
    CSignal m_waveform;
    std::int32_t m_ic = 0; // start state of Switch and Steps, On/Off
    double m_next_t = 0;   // One-shot: end time; Steps: time of the next step
    std::int32_t m_j = 0;  // Steps: step index, 0 (Roff) to m_n (Ron)
    std::int32_t m_n = 0;  // Steps: step count, set at initialisation
    // The contact state is the base's state word (1: pin 1 meets pin 0), the One-shot's control
    // level its second state word.

    explicit CElemCS(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    std::int32_t GetCmpPicts() const override;

    // The resistance of step j of the Steps model.
    double StepResistance(std::int32_t j) const;

private:
    enum class EFamily { kLogic, kVoltage, kCurrent };
    EFamily Family() const;
    bool IsChangeover() const;
    // The second contact of a changeover switch: its pin and its current unknown.
    int SecondPin() const;
    int SecondExtra() const;
    // The control difference d: above 0 the control is high.
    double Control(const CCalc* calc) const;
    bool Init(CCalc* calc, double t);
    bool Stamp(CCalc* calc);
    void StepsZone(CCalc* calc, double d, bool commit, bool& changed);
    void StepsNewStep(double t, double& next, double& max_step);
    elem::SOneShot OneShot();
};
