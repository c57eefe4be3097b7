#pragma once
// Logic generators: Y_LG drives its logic output (pin 0) at the document's High or Low voltage
// from a fixed level or a waveform; Y_CLG does the same while its logic control (pin 1) is
// high, and also offers a gate (set and reset by the control level) and a one-shot; Y_VCLG and
// Y_CCLG offer the gate and the one-shot on a voltage (v(pin 1) - v(pin 2)) or a current
// (through a short from pin 1 to pin 2) with threshold and hysteresis. The second view of each
// type inverts the output of the gate, the one-shot and the waveforms.

#include "models/ElemBase.h"
#include "models/ElemSignal.h"
#include "solver/Signal.h"

class CElemLG : public CCmp {
public:
    static const SElemType m_elemtype[4];
    static const SElemModel m_models_lg[];
    static const SElemModel m_models_clg[];
    static const SElemModel m_models_vclg[];
    static const SElemModel m_models_cclg[];
    static CParam m_param_clg_v[];
    static CParam m_param_clg_one[];
    static CParam m_param_step[];
    static CParam m_param_single[];
    static CParam m_param_pulse[];
    static CParam m_param_clock[];
    static CParam m_param_list[];
    static CParam m_param_file[];
    static CParam m_param_vclg_v[];
    static CParam m_param_vclg_one[];
    static CParam m_param_cclg_v[];
    static CParam m_param_cclg_one[];
    static constexpr TRect body_lg{1, 0, 1, 0};
    static constexpr TRect body_vclg{0, 0, 1, 0};
    static const CPin pin_lg[1];
    static const CPin pin_clg[2];
    static const CPin pin_vclg[3];
    static const SElemView view_lg[];
    static const SElemView view_clg[];
    static const SElemView view_vclg[];
    static const SPicture pict_lg[];
    static const SPicture pict_clg[];
    static const SPicture pict_vclg[];
    static const SPicture pict_cclg[];
    static const SPicture pict_lgp[];
    static const SPicture pict_lgn[];

    CFormula m_threshold;
    CFormula m_hysteresis;
    CSignal m_waveform;
    std::int32_t m_ic = 0; // the Gate's start level at the output, High 1 / Low 0
    double m_one_end = 0;  // end time of the running one-shot pulse
    // The base's state word holds the internal level s of Gate and One-shot (the output before
    // the inversion of the second view), its second state word the One-shot's control level.

    explicit CElemLG(const SElemType* type);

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

    // The output level (1 High) that internal level s gives in the present view.
    std::int32_t OutputOf(std::int32_t s) const { return view == 1 ? 1 - s : s; }

private:
    bool IsControlled() const; // every type but Y_LG
    bool IsCurrent() const;    // Y_CCLG
    // The control difference d (above 0: high) and the half hysteresis.
    double Control(const CCalc* calc) const;
    bool Init(CCalc* calc, double t);
    bool StampOutput(CCalc* calc);
    elem::SOneShot OneShot();
};
