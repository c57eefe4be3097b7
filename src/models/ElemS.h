#pragma once
// The ideal time-controlled switch: S_S (one contact), its 45-degree variant _S_S45 and the
// changeover switch S_S3. The contact is fixed open or closed, or closed while the embedded
// waveform is high ("Active" Off: while it is low). A closed contact is a short with its own
// current unknown, an open one holds that current at 0; the waveform's edges are events of the
// step control. Pin 1 is the common of S_S3, pin 0 its contact in state 1, pin 2 in state 0.

#include "models/ElemBase.h"
#include "solver/Signal.h"

class CElemS : public CCmp {
public:
    static const SElemType m_elemtype[3];
    static const SElemModel m_models_s[];
    static const SElemModel m_models_s3[];
    static CParam m_param_step[];
    static CParam m_param_single[];
    static CParam m_param_pulse[];
    static CParam m_param_clock[];
    static CParam m_param_list[];
    static CParam m_param_file[];
    static constexpr TRect body{1, 0, 1, 0};
    static constexpr TRect body_3{1, 0, 1, -1};
    static const CPin pin[2];
    static const CPin pin_45[2];
    static const CPin pin_3[3];
    static const CPin pin_3_1[3];
    static const SElemView view[];
    static const SElemView view_45[];
    static const SElemView view_3[];
    static const SPicture pict_s[];
    static const SPicture pict_s_45[];
    static const SPicture pict_s3[];
    static const SPicture pict[];
    static const SPicture pict_on[];
    static const SPicture pict_45[];
    static const SPicture pict_on_45[];
    static const SPicture pict_3[];
    static const SPicture pict_3_on[];
    static const SPicture pict_3_1[];
    static const SPicture pict_3_1_on[];

    std::int32_t m_active = 1; // 1: closed while the waveform is high; 0 inverts it
    CSignal m_waveform;
    // The contact state is the base's state word: 1 closed (S_S3: pin 1 to pin 0), 0 open.

    explicit CElemS(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    std::int32_t GetCmpPicts() const override;
    bool StampsByState() const override;
    bool StateFollowsWaveform() const override;
    void StateFromWaveform() override;

private:
    bool Stamp(CCalc* calc);
};
