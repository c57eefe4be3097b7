#pragma once
// The two-port transmission line. Line is a lossless line of delay t0 and impedance z0 made
// of travelling waves: each port is the conductance 1/z0 with a source fed by the wave that
// left the other port t0 earlier, kept in a history. Lossy adds series resistance and shunt
// conductance per nanosecond of delay, frequency dependent in the AC analysis and carried by
// a line of cells in the transient analysis. Both start from an optional initial voltage and
// current.

#include "models/ElemBase.h"
#include "solver/Delay.h"
#include "solver/LossyLine.h"
#include "values/Formula.h"

class CElemLine : public CCmp {
public:
    static const SElemType m_elemtype[1];
    static const SElemModel m_models_Line[];
    static CParam m_param_line[];
    static CParam m_param_lossy[];
    static constexpr TRect body{1, 0, 1, 1};
    static const CPin pin_1[4];
    static const SElemView view[];
    static const SPicture pict[];

    // How the Line model stands in for a line it cannot delay.
    enum ECase : std::int32_t {
        kWaves = 0,      // travelling waves
        kShorted = 1,    // z0 <= 0: both ports shorted
        kOpen = 2,       // infinite z0: both ports open
        kConnected = 3,  // t0 <= 0: the ports joined
        kTerminated = 4, // infinite t0: each port ends in z0
    };

    CDelay m_delay{true}; // the waves that left ports A and B
    CFormula m_t0;        // "t0", s
    CFormula m_z0;        // "z0", Ohm
    CLossyLine m_line{this};
    CFormula m_vic; // "VIC", V; empty by default
    CFormula m_iic; // "IIC", A; empty by default
    CFormula m_r;   // "r", Ohm/ns
    CFormula m_G;   // "G", 1/Ohm/ns
    CFormula m_fr;  // "fr", MHz
    CFormula m_fG;  // "fG", MHz
    // The next static state is the run's initial state.
    bool m_first_stamp = false;
    std::int32_t m_case = kWaves;

    explicit CElemLine(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;

private:
    bool Init(CCalc* calc);
    bool SameLineValues() const;
    bool Stamp(CCalc* calc);
    bool StampCase(CCalc* calc);
    void StampInitialState(CCalc* calc);
    void StampWaves(CCalc* calc);
    void StampCoupling(CCalc* calc);
    bool Sources(CCalc* calc, double t);
    bool Accept(CCalc* calc, double t);
};
