#pragma once
// Controlled sources: the voltage sources V_VCVS and V_CCVS and the current sources I_VCCS and
// I_CCCS. The output branch is pins 0 and 1 (v(pin 1) - v(pin 0), or the current driven from
// pin 0 to pin 1), the control port pins 2 and 3: the voltage v(pin 3) - v(pin 2), or the
// current through a short that enters at pin 3. The first extra unknown is the output branch
// current, the second the control current of the current-controlled types.
//
// Models: a linear gain (an infinite gain is an ideal amplifier), a constant, a user function
// of time and control (lagging one step in transient, its slope in AC), a piecewise-linear
// transfer, an oscillator whose frequency follows the control, a one-shot fired by the control
// and a pulse-width modulator whose duty the control sets.

#include "models/ElemBase.h"
#include "models/ElemSignal.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"

class CElemVCVS : public CCmp {
public:
    static const SElemType m_elemtype[4];
    static const SElemModel m_models_vcvs[];
    static const SElemModel m_models_ccvs[];
    static const SElemModel m_models_vccs[];
    static const SElemModel m_models_cccs[];
    static CParam m_param_v[];
    static CParam m_param_i[];
    static CParam m_param_vcvs_lin[];
    static CParam m_param_ccvs_lin[];
    static CParam m_param_vccs_lin[];
    static CParam m_param_cccs_lin[];
    static CParam m_param_v_func[];
    static CParam m_param_i_func[];
    static CParam m_param_vcvs_vco[];
    static CParam m_param_ccvs_vco[];
    static CParam m_param_vccs_vco[];
    static CParam m_param_cccs_vco[];
    static CParam m_param_vcvs_one[];
    static CParam m_param_ccvs_one[];
    static CParam m_param_vccs_one[];
    static CParam m_param_cccs_one[];
    static CParam m_param_vcvs_pwm[];
    static CParam m_param_ccvs_pwm[];
    static CParam m_param_vccs_pwm[];
    static CParam m_param_cccs_pwm[];
    static CParam m_param_pwl[];
    static const char* const m_vcotype_text[]; // "Sin", "Square", "Triangle", "Sawtooth"
    static constexpr TRect body{1, 0, 1, 1};
    static const CPin pin_1[4];
    static const CPin pin_2[4];
    static const SElemView view_vc[];
    static const SElemView view_cc[];
    static const SPicture pict_vs[];
    static const SPicture pict_cs[];
    static const SPicture pict_vc1[];
    static const SPicture pict_vc2[];
    static const SPicture pict_cc1[];
    static const SPicture pict_cc2[];

    CFormula m_k;           // gain K of the Linear model
    AnsiString m_function;  // f(t, x) of the Function model
    CFormula m_ic;          // Function: the value before the first step
    CFormula m_v;           // V or I of the constant model
    CFormula m_v0;          // level 0 (V0 / I0)
    CFormula m_v1;          // level 1 (V1 / I1)
    CFormula m_phase;       // VCO and PWM, degrees
    CFormula m_max;         // PWM: the control of a duty of 1 (Vmax / Imax)
    SText m_wave;           // VCO waveform over m_vcotype_text
    CFormula m_threshold;   // One-shot
    CFormula m_width;       // One-shot pulse, s
    CFormula m_sensitivity; // VCO: dFdV / dFdI
    CFormula m_frequency;   // PWM: F
    double m_y = 0;         // Function: the last value; VCO: the last output
    // VCO: phase in cycles; PWM: start time of the next period.
    double m_phase_acc = 0;
    // VCO: time of the last update; PWM: next switching time; One-shot: end of the pulse.
    double m_last_t = 0;
    double m_slope = 0;   // Function in AC: df/dx at the operating point
    double m_state_t = 0; // PWM: the time at which the run's state was last taken
    CVarList m_vars;      // "t" and "x" of the function
    // One-shot: state_aux holds the control level (1 while above the threshold), state the
    // output flag (1 while the pulse runs). PWM: state is 1 while the output is at level 1.

    explicit CElemVCVS(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    // PWL: the segments are the states of the switching search, so that every solution, the
    // first one too, stands in the segment of its control.
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool StateFollowsSolution() const override;

    // The Function model's value for the solution at t: false after reporting the
    // evaluator's message.
    bool CalculateY(CCalc* calc, double t);

private:
    bool IsCurrentOutput() const;  // I_VCCS, I_CCCS
    bool IsCurrentControl() const; // V_CCVS, I_CCCS
    double Control(const CCalc* calc) const;
    bool Init(double t);
    bool Stamp(CCalc* calc);
    bool StampGain(CCalc* calc, double k);
    bool StampValue(CCalc* calc, double value);
    void VcoSource(CCalc* calc, double t);
    void PwmStep(CCalc* calc, double t, double& next, double& max_step);
    elem::SOneShot OneShot();
};
