#pragma once
// Independent sources: the voltage source V_V, the current source I_I and their logic-controlled
// forms V_CV and I_CI, whose waveform runs while the control input (pin 2) is high. Pin 1 is
// the positive end; the branch unknown is the current that leaves the source at pin 1. Every
// model but the constant one takes its value from the embedded waveform at each step.

#include "models/ElemBase.h"
#include "models/ElemSignal.h"
#include "solver/Signal.h"
#include "values/Formula.h"

class CElemV : public CCmp {
public:
    bool StampsACForm() const override;
    static const SElemType m_elemtype[4];
    static const SElemModel m_models_v[];
    static const SElemModel m_models_cv[];
    static const SElemModel m_models_i[];
    static const SElemModel m_models_ci[];
    static CParam m_param_v[];
    static CParam m_param_v_one[];
    static CParam m_param_v_step[];
    static CParam m_param_v_single[];
    static CParam m_param_v_pulse[];
    static CParam m_param_v_clock[];
    static CParam m_param_v_sin[];
    static CParam m_param_v_sweep[];
    static CParam m_param_v_func[];
    static CParam m_param_i[];
    static CParam m_param_i_one[];
    static CParam m_param_i_step[];
    static CParam m_param_i_single[];
    static CParam m_param_i_pulse[];
    static CParam m_param_i_clock[];
    static CParam m_param_i_sin[];
    static CParam m_param_i_sweep[];
    static CParam m_param_i_func[];
    static CParam m_param_list[];
    static CParam m_param_file[];
    static CParam m_param_trace[];
    static constexpr TRect body{1, 0, 1, 0};
    static const CPin pin[2];
    static const CPin pin_c[3];
    static const SElemView view[];
    static const SElemView view_c[];
    static const SPicture pict_v[];
    static const SPicture pict_i[];
    static const SPicture pict_c[];

    CFormula m_v;         // "V" or "I" of the constant model
    CSignal m_waveform;   // every other model but One-shot and SubCir
    double m_one_end = 0; // end time of the running one-shot pulse
    // The One-shot model keeps the control level (1 while the control was last seen high) in
    // state_aux and the pulse flag (1 while a pulse runs) in state.

    explicit CElemV(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;

private:
    bool IsControlled() const; // V_CV or I_CI
    bool IsCurrent() const;    // I_I or I_CI
    bool Init(CCalc* calc, double t);
    bool Stamp(CCalc* calc);
    elem::SOneShot OneShot();
};
