#pragma once
// Logic gates and flip-flops: the buffer, two- and three-input AND, OR and XOR, each also
// inverted by its view, the custom gate of any number of inputs, the logical function of named
// inputs (optionally clocked), the D flip-flop, the SR and JK triggers with asynchronous set and
// reset, and the Schmitt trigger. Inputs read the document's logic threshold, outputs drive its
// low or high level. The logic runs only in the zone checks, so that the switching search
// locates every change; the Delay (inertial) and Delay2 (up/down) models hold a new output
// level back until its time, through the step control.

#include "models/ElemBase.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"

#include <vector>

class CElemY : public CCmp {
public:
    static const SElemType m_elemtype[20];
    static const SElemModel m_models[];
    static const SElemModel m_models_function[];
    static const SElemModel m_models_rs[];
    static const SElemModel m_models_st[];
    static const char* const m_dom_text[];
    static CParam m_param[];
    static CParam m_param_delay[];
    static CParam m_param_delay2[];
    static CParam m_param_st[];
    static CParam m_param_st_delay[];
    static CParam m_param_st_delay2[];
    static CParam m_param_rs[];
    static CParam m_param_rs_delay[];
    static CParam m_param_rs_delay2[];
    static CParam m_param_f[];
    static CParam m_param_f_delay[];
    static CParam m_param_f_delay2[];
    // A custom gate's function from its stored element ("custom_type"); nothing for the other
    // types. The caller rebuilds the component's pictures.
    static void ReadCustomFunction(CCmp& cmp, CXMLNode* node);
    static constexpr TRect body_1{1, 0, 1, 0};
    static constexpr TRect body_2{1, 0, 1, 1};
    static constexpr TRect body_3{1, 0, 1, 2};
    static constexpr TRect body_custom{1, 0, 1, 3};
    static constexpr TRect body_f{1, 0, 2, 2};
    static constexpr TRect body_ff{1, 0, 1, 1};
    static constexpr TRect body_rs{1, 0, 1, 1};
    static constexpr TRect body_jk{1, 0, 2, 2};
    static const CPin pin_1[2];
    static const CPin pin_2[3];
    static const CPin pin_3[4];
    static const CPin pin_ff0[4];
    static const CPin pin_ff1[4];
    static const CPin pin_rs0[6];
    static const CPin pin_rs1[6];
    static const CPin pin_jk0[7];
    static const CPin pin_jk1[7];
    static const SElemView view_1[];
    static const SElemView view_1_not[];
    static const SElemView view_st[];
    static const SElemView view_2_and[];
    static const SElemView view_2_nand[];
    static const SElemView view_2_or[];
    static const SElemView view_2_nor[];
    static const SElemView view_2_xor[];
    static const SElemView view_2_xnor[];
    static const SElemView view_3_and[];
    static const SElemView view_3_nand[];
    static const SElemView view_3_or[];
    static const SElemView view_3_nor[];
    static const SElemView view_3_xor[];
    static const SElemView view_3_xnor[];
    static const SElemView view_ff[];
    static const SElemView view_rs[];
    static const SElemView view_jk[];
    static const SPicture pict_1[];
    static const SPicture pict_2[];
    static const SPicture pict_3[];
    static const SPicture pict_buf1[];
    static const SPicture pict_n1[];
    static const SPicture pict_buf1_st[];
    static const SPicture pict_n1_st[];
    static const SPicture pict_and2[];
    static const SPicture pict_nand2[];
    static const SPicture pict_or2[];
    static const SPicture pict_nor2[];
    static const SPicture pict_xor2[];
    static const SPicture pict_xnor2[];
    static const SPicture pict_and3[];
    static const SPicture pict_nand3[];
    static const SPicture pict_or3[];
    static const SPicture pict_nor3[];
    static const SPicture pict_xor3[];
    static const SPicture pict_xnor3[];
    static const SPicture pict_custom[];
    static const SPicture pict_function[];
    // Flip-flops: the clock edge (p rising, m falling), for SR and JK the set and reset (p
    // active high, m active low), then the output order (0 Q above, 1 Q below).
    static const SPicture pict_ff[];
    static const SPicture pict_ffp0[];
    static const SPicture pict_ffp1[];
    static const SPicture pict_ffm0[];
    static const SPicture pict_ffm1[];
    static const SPicture pict_rs[];
    static const SPicture pict_rspp0[];
    static const SPicture pict_rspp1[];
    static const SPicture pict_rsmp0[];
    static const SPicture pict_rsmp1[];
    static const SPicture pict_rspm0[];
    static const SPicture pict_rspm1[];
    static const SPicture pict_rsmm0[];
    static const SPicture pict_rsmm1[];
    static const SPicture pict_jk[];
    static const SPicture pict_jkpp0[];
    static const SPicture pict_jkpp1[];
    static const SPicture pict_jkmp0[];
    static const SPicture pict_jkmp1[];
    static const SPicture pict_jkpm0[];
    static const SPicture pict_jkpm1[];
    static const SPicture pict_jkmm0[];
    static const SPicture pict_jkmm1[];

    CFormula delay;                 // "Delay" of Delay, "Up" of Delay2
    CFormula down;                  // "Down" of Delay2
    CFormula hyst;                  // "Hysteresis" of the Schmitt trigger
    SText dominance{0, m_dom_text}; // "Dominance" of the SR and JK triggers: None, Set, Reset
    AnsiString func = "b1";         // "f": the expression of the logical function
    std::int32_t ic = 0;            // "IC": 1 High, 0 Low
    // Output 1 (the gate output, or Q): state is its logic state, level the level it drives
    // now, pending when it takes state (-999 for nothing pending). Output 2 is -Q.
    std::int32_t level = 0;
    double pending = -999;
    std::int32_t state2 = 1;
    std::int32_t level2 = 1;
    double pending2 = -999;
    std::int32_t clock_memory = -1; // the clock level last taken; -1 none yet
    std::int32_t clocked = 0;       // 1 when the logical function's symbol has a clock pin
    CVarList vars;                  // "t" and the inputs of the logical function

    explicit CElemY(const SElemType* type);

    void CreateCustom() override;
    void UpdateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    AnsiString GetPinName(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
    bool PlusMinusView(std::int32_t delta) override;

    // The logic state of a gate (not the flip-flops nor the logical function) that the inputs
    // of the present solution ask for.
    std::int32_t NextState(const CCalc* calc) const;

private:
    // What the inputs of the present solution ask of the outputs and the clock memory.
    struct SNext {
        std::int32_t q, nq, memory;
        bool edge = false; // the clock changed, which is itself a change
    };
    bool IsFlipFlop() const;
    std::int32_t OutputPin() const { return type->pins - 1 - clocked; }
    // The number of inputs of the logical function before its output.
    std::int32_t FunctionInputs() const { return type->pins - 1 - clocked; }
    bool Logical(const CCalc* calc, std::int32_t pin) const;
    SNext NextFlipFlop(const CCalc* calc) const;
    // The logical function's value at the present solution; false after reporting a failure.
    bool Evaluate(CCalc* calc, std::int32_t& result);
    // The delay that a change of an output to s waits for; 0 for none.
    double DelayTo(std::int32_t s) const;
    // Starts the timing of a committed new state s of one output.
    void Time(const CCalc* calc, std::int32_t s, std::int32_t& out_level, double& out_pending);
    void SetPinGroups();
    // The variable index of each input of the logical function; -1 for an input without one.
    std::vector<int> m_input_vars;
};
