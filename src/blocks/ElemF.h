#pragma once
// Function blocks: an output voltage that is a function of the input voltages. The one-input
// block (a formula of x, power, absolute value, quantiser, limiter, table), the two-input block
// (a formula of x and y, product, quotient, sum, difference, maximum, minimum, power, magnitude,
// phase, comparisons, two-dimensional table), their clocked forms that take a new value only
// at an active clock edge, the custom function of named inputs and the bus that reads its
// logic inputs as the bits of a number. The output drives its net as a function value; in an
// AC analysis an unclocked block is its linearisation at the operating point.

#include "models/ElemBase.h"
#include "values/NameValue.h"
#include "values/Number.h"

#include <cstdint>
#include <vector>

class CElemF : public CCmp {
public:
    static const SElemType m_elemtype[6];
    // The clocked blocks share the model lists of their unclocked forms.
    static const SElemModel m_models_1[];
    static const SElemModel m_models_2[];
    static const SElemModel m_models_custom[];
    static const SElemModel m_models_bus[];
    static CParam m_param_f1[];
    static CParam m_param_f2[];
    static CParam m_param[];
    static CParam m_param_gtlt[];
    static CParam m_param_pow[];
    static CParam m_param_int[];
    static CParam m_param_lim[];
    static CParam m_param_table[];
    static CParam m_param_table_2[];
    static CParam m_param_bus[];
    static const char* const m_f_bus_format_text[];
    static constexpr TRect body_1{1, 0, 2, 0};
    static constexpr TRect body_2{1, 0, 2, 2};
    static constexpr TRect body_custom{1, 0, 2, 2};
    static const CPin pin_1[2];
    static const CPin pin_1c[3];
    static const CPin pin_2[3];
    static const CPin pin_2c[4];
    static const SElemView view_1[];
    static const SElemView view_1c[];
    static const SElemView view_2[];
    static const SElemView view_2c[];
    static const SPicture pict_1[], pict_2[], pict_custom[], pict_bus[];
    static const SPicture pict_1cp[], pict_1cn[], pict_2cp[], pict_2cn[];
    static const SPicture pict_1f[], pict_1pow[], pict_1abs[], pict_1int[], pict_1lim[],
        pict_1table[];
    static const SPicture pict_2f[], pict_2mul[], pict_2div[], pict_2sum[], pict_2sub[],
        pict_2max[], pict_2min[], pict_2pow[], pict_2mag[], pict_2phase[], pict_2gt[], pict_2le[],
        pict_2table[];

    AnsiString m_table_x = "0";             // "X" of the two-dimensional table: its x values
    AnsiString m_table_y = "0";             // "Y": its y values
    AnsiString m_func = "x";                // "f" of the Function model
    CFormula m_k;                           // "K", the gain
    CFormula m_res;                         // "resolution" of Int
    CFormula m_pow;                         // "power" of the one-input Pwr
    CFormula m_max;                         // "Max" of Lim
    CFormula m_min;                         // "Min" of Lim
    AnsiString m_table;                     // "Table": pairs x,y for one input, the values for two
    SText m_format{0, m_f_bus_format_text}; // "Format" of the bus: Unsigned, Signed
    CFormula m_ic;                          // "IC": the output with which a run starts
    double m_out = 0.0;                     // the output voltage now
    std::int32_t m_clocked = 0;             // the last pin is a clock
    CVarList m_vars; // "t", then the inputs at the positions the linearisation reads
    // The table as numbers: the pairs, or the nx x values, the ny y values and nx x ny values
    // with x varying fastest.
    std::vector<double> m_data;
    std::int32_t m_nx = 0;
    std::int32_t m_ny = 0;
    // The slope of the output by each input at the AC operating point, one per input.
    std::vector<double> m_gains;

    explicit CElemF(const SElemType* type);

    void CreateCustom() override;
    void UpdateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;

    // Sets the output value from the inputs of the present solution at time t; false with the
    // run's error text set when the formula fails.
    bool CalculateY(CCalc* calc, double t);

    std::int32_t Inputs() const { return node_count - 1 - m_clocked; }
    std::int32_t OutputPin() const { return Inputs(); }

private:
    bool TwoInputs() const;
    bool IsCustomType() const;
    // The table built from its texts; false with the message reported.
    bool BuildTable(CCalc* calc);
    double Table1(double x) const;
    double Table2(double x, double y) const;
    // The inputs and the time into the variables of the formula.
    void SetVars(CCalc* calc, double t);
    bool Linearise(CCalc* calc);
    void TableGains(double x, double y);
    int ClockLevel(CCalc* calc) const;
};
