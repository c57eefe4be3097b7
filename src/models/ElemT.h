#pragma once
// Bipolar transistors, NPN and PNP: Linear (a current gain with a first-order lag behind a
// shorted base-emitter junction), Switch (an ideal base-emitter diode that closes an ideal
// collector-emitter switch at a located instant) and Transistor (two ideal junction diodes
// with the transfer current between them: cut-off, active, saturated and reverse).

#include "models/ElemBase.h"
#include "values/Formula.h"

#include <limits>

class CElemT : public CCmp {
public:
    static const SElemType m_elemtype[2];
    static const SElemModel m_models[];
    static CParam m_param_lin[];
    static CParam m_param_s[];
    static CParam m_param_t[];
    static constexpr TRect body{1, 0, 1, 0};
    static const CPin pin[3];
    static const SElemView view_tnpn[];
    static const SElemView view_tpnp[];
    static const SPicture pict_t[];
    static const SPicture pict_npn[];
    static const SPicture pict_pnp[];

    CFormula m_gain;          // "B"
    CFormula m_f1;            // "f1", the gain-bandwidth frequency
    CFormula m_vbe;           // "Vbe"
    CFormula m_vsat;          // "Vsat"
    CFormula m_ic;            // "IC", the initial collector current; empty by default
    std::int32_t m_s_ic = 0;  // "IC" of the Switch model
    std::int32_t m_be_ic = 0; // "ICbe"
    std::int32_t m_bc_ic = 0; // "ICbc"
    // The collector current of the last accepted solution; at the start of a run the one of
    // "IC" (NaN: none).
    double m_current = std::numeric_limits<double>::quiet_NaN();
    std::int32_t m_switch = 0; // the collector-emitter switch of the Switch model

    explicit CElemT(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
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
    bool IsPNP() const;
    // The nodes of the base-emitter (bc false) or base-collector junction diode.
    void Junction(bool bc, int& cathode, int& anode) const;
    void Init();
    bool Stamp(CCalc* calc);
    bool StampLinear(CCalc* calc);
    bool StampTransistor(CCalc* calc);
};
