#pragma once
// Windings and transformers: ideal magnetic coupling by turns. A winding couples to a core net
// of the schematic; the transformers keep their core as an unknown of their own. The core's
// potential is the voltage per turn and its current equation balances the ampere-turns. Nothing
// stores energy: every mode stamps the same resistive equations, so that DC passes.

#include "models/ElemBase.h"
#include "values/Formula.h"

#include <vector>

class CElemW : public CCmp {
public:
    static const SElemType m_elemtype[4];
    static const SElemModel m_models_w[];
    static const SElemModel m_models_T2[];
    static const SElemModel m_models_T3[];
    static const SElemModel m_models_custom[];
    static CParam m_param_w[];
    static CParam m_param_t[];
    static constexpr TRect body{1, 0, 1, 0};
    static constexpr TRect body_T2{1, 0, 1, 2};
    static constexpr TRect body_T3{1, 0, 1, 2};
    static constexpr TRect body_custom{1, 0, 1, 1};
    static const CPin pin[3];
    static const CPin pin_T21[4];
    static const CPin pin_T22[4];
    static const CPin pin_T31[5];
    static const CPin pin_T32[5];
    static const SElemView view[];
    static const SElemView view_T2[];
    static const SElemView view_T3[];
    static const SPicture pict[];
    static const SPicture pict_T2[];
    static const SPicture pict_T3[];
    static const SPicture pict_T21[];
    static const SPicture pict_T22[];
    static const SPicture pict_custom[];

    CFormula m_n;                // "n", "n1" of the transformers
    CFormula m_n2;               // "n2"
    std::int32_t m_windings = 0; // windings of the custom symbol
    // The custom symbol's turns, "n1", "n2", ... (names whole for any count).
    elem::CGeneratedParams m_winding_params;
    std::vector<CFormula> m_turns;

    explicit CElemW(const SElemType* type);

    void CreateCustom() override;
    void UpdateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;

private:
    bool Stamp(CCalc* calc);
    // Winding from end0 to end1 with its current in unknown k, on the core unknown or net core.
    bool StampWinding(CCalc* calc, int end0, int end1, int k, int core, double turns);
};
