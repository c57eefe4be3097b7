#pragma once
// Inductors: the inductor with its 45-degree variant, the voltage- and current-controlled
// inductors, the coupled pair and the custom coupled inductors with any number of coils. Each
// coil keeps its current as state, the dual of the capacitor's voltage: a known current is a
// current source in the static solve, an unknown one a short. The custom symbol generates its
// parameters from its number of coils.

#include "models/ElemBase.h"
#include "values/Formula.h"

#include <limits>
#include <vector>

class CElemL : public CCmp {
public:
    bool StampsByState() const override;
    bool StampsACForm() const override;
    static const SElemType m_elemtype[6];
    static const SElemModel m_models_l[];
    static const SElemModel m_models_CL[];
    static const SElemModel m_models_custom[];
    static const SElemModel m_models_vcl[];
    static const SElemModel m_models_ccl[];
    static CParam m_param_L[];
    static CParam m_param_pwl[];
    static CParam m_param_cl[];
    static constexpr TRect body{1, 0, 1, 0};
    static constexpr TRect body_CL{1, 0, 1, -2};
    static constexpr TRect body_cl{1, 0, 1, 1};
    static constexpr TRect body_custom{1, 0, 1, 1};
    static const CPin pin_L[2];
    static const CPin pin_L45[2];
    static const CPin pin_CL1[4];
    static const CPin pin_CL2[4];
    static const CPin pin_cl1[4];
    static const CPin pin_cl2[4];
    static const SElemView view_L[];
    static const SElemView view_L45[];
    static const SElemView view_CL[];
    static const SElemView view_vc[];
    static const SElemView view_cc[];
    static const SPicture pict_L[];
    static const SPicture pict_L45[];
    static const SPicture pict_CL[];
    static const SPicture pict_CL1[];
    static const SPicture pict_CL2[];
    static const SPicture pict_custom[];
    static const SPicture pict_vc1[];
    static const SPicture pict_vc2[];
    static const SPicture pict_cc1[];
    static const SPicture pict_cc2[];

    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    CFormula m_l;      // "L", "L1" of the pair
    CFormula m_ic;     // "IC", "IC1"; empty by default
    double m_i = kNaN; // the state current of the (first) coil; NaN when unknown
    CFormula m_l2;     // "L2"
    CFormula m_ic2;    // "IC2"
    CFormula m_k12;    // "K12"
    double m_i2 = kNaN;
    std::int32_t m_coils = 0; // coils of the custom symbol
    // The custom symbol's parameters: n inductances "L1"..., the couplings of each pair j < k
    // ("K12", or "K1_12" from ten coils on), then n initial currents "IC1"...
    elem::CGeneratedParams m_coil_params;
    std::vector<CFormula> m_coil_values; // in the order of the parameters
    std::vector<double> m_coil_i;        // the state currents

    explicit CElemL(const SElemType* type);

    void CreateCustom() override;
    void UpdateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CirTools(SCirTools* tools) override;

    // Coils: one for the single inductors, two for the pair, the symbol's for the custom type.
    std::int32_t CoilCount() const;
    // The coupling factor of coils j < k of the custom symbol.
    CFormula& Coupling(std::int32_t j, std::int32_t k);

private:
    bool IsPlain() const;   // L_L or _L_L45
    bool IsCoupled() const; // L_CL or L_CUSTOM
    CFormula& CoilL(std::int32_t k);
    CFormula& CoilIC(std::int32_t k);
    double& CoilCurrent(std::int32_t k);
    double CoilCurrent(std::int32_t k) const;
    void CoilEnds(std::int32_t k, int& end0, int& end1) const;
    void BuildCoilTables(std::int32_t coils);
    bool Stamp(CCalc* calc);
    bool StampSingle(CCalc* calc);
    bool StampCoupled(CCalc* calc);
    bool CheckIC(CCalc* calc);
    bool CheckCoilParams(elem::CParamChecks& check);
};
