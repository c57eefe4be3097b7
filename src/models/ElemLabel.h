#pragma once
// The net label: a one-pin component that names the net it touches. Labels have no palette
// position; the unit gives the registry their type as its label type, from which the component
// list makes them. Beside naming the net a label can drive it from ground as a voltage source,
// with the independent source's waveforms, or tie it to a voltage through a resistance while
// the initial state is computed (model IC).

#include "document/Cmp.h"
#include "document/ElemType.h"
#include "solver/Signal.h"
#include "values/Formula.h"

class CElemLabel : public CCmp {
public:
    // Type code "label", type id 5, one pin.
    static const SElemType m_elemtype;
    static const SElemModel m_models[];
    // The waveform and constant models share the voltage source's tables; these differ.
    static CParam m_param_list[];
    static CParam m_param_trace[];
    static CParam m_param_ic[];

    CFormula m_v;       // "V" of models V and IC
    CFormula m_r;       // "R" of model IC, Ohm
    CSignal m_waveform; // the waveform models
    // Set at every initialisation; cleared once the initial state could not be found with the
    // IC's tie, for the rest of the run.
    bool m_ic_active = true;

    // An unnamed label of that type; the component list sets name and id.
    explicit CElemLabel(const SElemType* type);
    ~CElemLabel() override;

    bool IsLabel() const override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& minus_node,
                       std::int32_t& plus_node, std::int32_t& extra, double& r) override;

private:
    bool IsSourceModel() const; // V or a waveform: a voltage source from ground to the net
    bool Stamp(CCalc* calc);
};
