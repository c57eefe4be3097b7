#pragma once
// Diodes, zeners, bridges, diode rings and thyristors: ideal piecewise-linear devices whose
// conduction states the solver's switching-state search chooses. The diode may instead store
// charge (Storage: hard recovery; Soft: soft recovery) or follow a piecewise-linear table;
// thyristors latch on their gate and let go below the hold current.

#include "models/ElemBase.h"
#include "values/Formula.h"
#include "values/NameValue.h"

class CElemD : public CCmp {
public:
    static const SElemType m_elemtype[11];
    static const SElemModel m_models_d[];
    static const SElemModel m_models_z[];
    static const SElemModel m_models_zs[];
    static const SElemModel m_models_br[];
    static const SElemModel m_models_lct[];
    static const SElemModel m_models_vct[];
    static const SElemModel m_models_cct[];
    static CParam m_param_d[];
    static CParam m_param_br[];
    static CParam m_param_dstor[];
    static CParam m_param_dsoft[];
    static CParam m_param_z[];
    static CParam m_param_zs[];
    static CParam m_param_pwl[];
    static CParam m_param_vct[];
    static CParam m_param_cct[];
    static CParam m_param_lct[];
    static const char* const m_zic_text[];
    static constexpr TRect body{1, 0, 1, 0};
    static constexpr TRect body_vcc{1, 0, 1, 1};
    static const CPin pin[2];
    static const CPin pin_45[2];
    static const CPin pin_1[4];
    static const CPin pin_2[4];
    static const CPin pin_lc[3];
    static const CPin pin_br[4];
    static const SElemView view[];
    static const SElemView view_45[];
    static const SElemView view_vc[];
    static const SElemView view_cc[];
    static const SElemView view_lc[];
    static const SElemView view_br[];
    static const SPicture pict_d[];
    static const SPicture pict_z[];
    static const SPicture pict_zs[];
    static const SPicture pict_d_45[];
    static const SPicture pict_z_45[];
    static const SPicture pict_zs_45[];
    static const SPicture pict_vc1[];
    static const SPicture pict_vc2[];
    static const SPicture pict_cc1[];
    static const SPicture pict_cc2[];
    static const SPicture pict_lc[];
    static const SPicture pict_br[];
    static const SPicture pict_ring[];

    CFormula m_vd;                   // "Vd", the forward drop
    CFormula m_v;                    // "V", the zener voltage
    CFormula m_t;                    // "t", the charge lifetime of Storage and Soft
    CFormula m_ts;                   // "ts", the soft-recovery time
    std::int32_t m_ic = 0;           // "IC" of the diode, Storage, Soft and thyristors
    SText m_zener_ic{1, m_zic_text}; // "IC" of the zeners: Minus, Off, Plus
    CFormula m_icq;                  // "ICQ", the initial charge
    CFormula m_thr;    // "Threshold" of the voltage- and current-controlled thyristors
    CFormula m_hold;   // "Ihold"
    double m_q = 0.0;  // the stored charge, A s
    double m_q0 = 0.0; // the drive of soft recovery: 1 % of the current at its start
    // Thyristors: 0 blocking, 1 gate active, 2 latched. Storage: 0 no charge, 1 charge present.
    // Soft: 0 conduction, 1 soft recovery.
    std::int32_t m_phase = 0;

    explicit CElemD(const SElemType* type);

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
    void GetTraceData(CCalc* calc, std::int32_t kind, double* a, double* b) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool StateFollowsSolution() const override;

private:
    enum class EKind { kDiode, kZener, kZenerS, kBridge, kRing, kLogicT, kVoltageT, kCurrentT };
    EKind Kind() const;
    bool IsThyristor() const;
    bool IsFourDiode() const;
    // Cathode and anode node of diode i of a bridge or ring.
    void FourDiode(int i, int& cathode, int& anode) const;
    void Init(CCalc* calc);
    bool Stamp(CCalc* calc);
    bool StampStorage(CCalc* calc);
    bool StampSoft(CCalc* calc);
    bool StampFloating(CCalc* calc);
    bool CheckFourDiodes(CCalc* calc, bool commit);
    bool CheckThyristor(CCalc* calc, bool commit);
    double ThyristorControl(const CCalc* calc) const;
};
