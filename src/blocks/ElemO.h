#pragma once
// Signal-flow amplifiers: single-ended, differential, with a reference pin, fully differential,
// transconductance, transresistance, current and summing amplifiers, and the voltage- and
// current-controlled gain blocks. The input is a voltage, a weighted sum of two voltages or a
// sensed current; the output a voltage at a pin, a current into a pin, a voltage above a
// reference pin or a differential pair around a common-mode pin. Models: Linear (gain with a
// single pole), OpAmp (the same with output limits as states), Comparator (hysteresis and an
// inertial delay), Function (an expression of t and x) and PWL.

#include "models/ElemBase.h"
#include "values/Formula.h"
#include "values/Number.h"

#include <limits>

class CElemO : public CCmp {
public:
    static const SElemType m_elemtype[12];
    static const SElemModel m_models_o[];
    static const SElemModel m_models_od[];
    static const SElemModel m_models_ref[];
    static const SElemModel m_models_fd[];
    static const SElemModel m_models_vc[];
    static const SElemModel m_models_cv[];
    static const SElemModel m_models_cc[];
    static const SElemModel m_models_os[];
    static const SElemModel m_models_vcg[];
    static const SElemModel m_models_ccg[];
    static CParam m_param_lin[];
    static CParam m_param_opamp[];
    static CParam m_param_comp[];
    static CParam m_param_func[];
    static CParam m_param_pwl[];
    static CParam m_param_lin_vc[];
    static CParam m_param_opamp_vc[];
    static CParam m_param_comp_vc[];
    static CParam m_param_func_c[];
    static CParam m_param_lin_cv[];
    static CParam m_param_opamp_cv[];
    static CParam m_param_comp_cv[];
    static CParam m_param_lin_cc[];
    static CParam m_param_opamp_cc[];
    static CParam m_param_comp_cc[];
    static constexpr TRect body_2{1, 0, 1, 0};
    static constexpr TRect body_3{1, 0, 2, 2};
    static constexpr TRect body_4{1, 0, 1, 1};
    static const CPin pin_2[2];
    static const CPin pin_3[3];
    static const CPin pin_ref_0[4];
    static const CPin pin_ref_1[4];
    static const CPin pin_fd_0[5];
    static const CPin pin_fd_1[5];
    static const CPin pin_4_0[4];
    static const CPin pin_4_1[4];
    static const SElemView view_2[];
    static const SElemView view_3[];
    static const SElemView view_ref[];
    static const SElemView view_fd[];
    static const SElemView view_vcg[];
    static const SElemView view_ccg[];
    static const SPicture pict_2[];
    static const SPicture pict_2_comp[];
    static const SPicture pict_3[];
    static const SPicture pict_3_comp[];
    static const SPicture pict_3s[];
    static const SPicture pict_vc[];
    static const SPicture pict_cv[];
    static const SPicture pict_cc[];
    static const SPicture pict_ref[];
    static const SPicture pict_ref_0[];
    static const SPicture pict_ref_1[];
    static const SPicture pict_fd[];
    static const SPicture pict_4[];
    static const SPicture pict_vc1[];
    static const SPicture pict_vc2[];
    static const SPicture pict_cc1[];
    static const SPicture pict_cc2[];
    static const SPicture pict_comp2[];
    static const SPicture pict_comp3[];
    static const SPicture pict_f2[];
    static const SPicture pict_f3[];

    CFormula m_gain;            // "K"
    CFormula m_f1;              // "f1": the gain-bandwidth product
    CFormula m_hi;              // "Vhi" / "Ihi"
    CFormula m_lo;              // "Vlo" / "Ilo"
    CFormula m_hyst;            // "Hysteresis"
    AnsiString m_func;          // "f" of the Function model
    CFormula m_delay;           // "Delay" of the Comparator
    CFormula m_ic;              // "IC" of Linear, empty by default
    CFormula m_opamp_ic;        // "IC" of OpAmp
    CFormula m_func_ic;         // "IC" of Function
    std::int32_t m_comp_ic = 0; // "IC" of Comparator: 1 High, 0 Low
    // The output of the last accepted solution (Function: the value of its expression).
    double m_out = std::numeric_limits<double>::quiet_NaN();
    std::int32_t m_pending = 0; // the comparator state that its delay will apply
    double m_due = 0.0;         // when the pending state applies
    bool m_voltage_input = true;
    bool m_voltage_output = true;
    std::int32_t m_weight = -1; // of the voltage at pin 2 in the input; 0 reads pin 0 alone
    std::int32_t m_form = 0;    // 0 one output pin, 1 above a reference pin, 2 differential pair
    double m_slope = 0.0;       // of the expression at the operating point, for the AC analysis
    CVarList m_vars;            // "t" and "x" of the Function model

    explicit CElemO(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool StateFollowsSolution() const override;

    // Row k: y - K x = its right-hand side; with K infinite x = 0, leaving y to the circuit.
    void SetK(CCalc* calc, double k) const;
    // The Function model's output at t from the present solution.
    bool CalculateY(CCalc* calc, double t);
    // The input x of the present solution.
    double GetInput(const CCalc* calc) const;

private:
    std::int32_t Output() const; // the unknown y that the gain row sets
    bool IsGainBlock() const;    // O_VCG or O_CCG
    bool IsIdealOpAmp() const;   // OpAmp whose limits are states of the switching search
    bool HasFinitePole() const;  // OpAmp whose limits are entered at zone checks
    bool StampOutput(CCalc* calc);
    bool StampInput(CCalc* calc);
    void StampModel(CCalc* calc);
    bool StampGainBlock(CCalc* calc);
    void StampLinear(CCalc* calc);
    bool Initialise(CCalc* calc);
    bool Linearise(CCalc* calc, double t);
    bool CheckLimits(elem::CParamChecks& check);
    std::int32_t NextLimitState(const CCalc* calc) const;
    std::int32_t NextComparatorState(const CCalc* calc) const;
};
