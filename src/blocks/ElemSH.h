#pragma once
// The sample-and-hold block X_SH: an ideal voltage output that holds a sampled input value or
// follows the input, under a logic control. Its view selects sampling at the rising or the
// falling control edge, or tracking while the control is high or low.

#include "models/ElemBase.h"
#include "values/Formula.h"

class CElemSH : public CCmp {
public:
    static const SElemType m_elemtype[1];
    static const SElemModel m_models_sh[];
    static CParam m_param[];
    static constexpr TRect body{1, 0, 1, 0};
    static const CPin pin[3];
    static const SElemView view_sh[];
    static const SPicture pict[];
    static const SPicture pict_shp[];
    static const SPicture pict_shn[];
    static const SPicture pict_thp[];
    static const SPicture pict_thn[];

    CFormula m_ic;       // "IC": the initial held value
    double m_held = 0.0; // the value that the output holds
    // The stored control level is the base's state_aux.

    explicit CElemSH(const SElemType* type);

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

private:
    bool Tracks() const; // views 2 and 3
    int Control(const CCalc* calc) const;
    bool Stamp(CCalc* calc);
};
