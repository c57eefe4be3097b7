#pragma once
// Logic gates: the buffer, two- and three-input AND, OR and XOR, each also inverted by its
// view, and the Schmitt trigger. Inputs read the document's logic threshold, the output drives
// its low or high level. The logic runs only in the zone checks, so that the switching search
// locates every change; the Delay (inertial) and Delay2 (up/down) models hold a new output
// level back until its time, through the step control.

#include "models/ElemBase.h"
#include "values/Formula.h"

class CElemY : public CCmp {
public:
    static const SElemType m_elemtype[15];
    static const SElemModel m_models[];
    static const SElemModel m_models_st[];
    static CParam m_param[];
    static CParam m_param_delay[];
    static CParam m_param_delay2[];
    static CParam m_param_st[];
    static CParam m_param_st_delay[];
    static CParam m_param_st_delay2[];
    static constexpr TRect body_1{1, 0, 1, 0};
    static constexpr TRect body_2{1, 0, 1, 1};
    static constexpr TRect body_3{1, 0, 1, 2};
    static const CPin pin_1[2];
    static const CPin pin_2[3];
    static const CPin pin_3[4];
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

    CFormula delay;         // "Delay" of Delay, "Up" of Delay2
    CFormula down;          // "Down" of Delay2
    CFormula hyst;          // "Hysteresis" of the Schmitt trigger
    std::int32_t ic = 0;    // "IC": 1 High, 0 Low
    std::int32_t level = 0; // the level that the output drives now; state is its logic state
    double pending = -999;  // when the output takes state; -999 for nothing pending

    explicit CElemY(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;
    bool PlusMinusView(std::int32_t delta) override;

    // The logic state that the inputs of the present solution ask for.
    std::int32_t NextState(const CCalc* calc) const;

private:
    std::int32_t OutputPin() const { return type->pins - 1; }
    // The delay that a change of the output to s waits for; 0 for none.
    double DelayTo(std::int32_t s) const;
};
