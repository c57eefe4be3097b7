#pragma once
// What the C-code and DLL blocks share: a custom symbol whose left pins are inputs and whose
// other pins are outputs, with an optional clock pin on the bottom edge; outputs that drive
// their nets as function values of the solver; a clock that runs the block on rising edges;
// a variable list with its state text; and initial-condition texts run as programs.

#include "document/Cmp.h"
#include "values/Number.h"

#include <cstdint>
#include <vector>

class CCNode;

class CCodeBlock : public CCmp {
public:
    AnsiString m_ic;            // "IC": assignments run at initialisation
    std::int32_t m_clocked = 0; // 1 when the symbol has a bottom pin, the last pin then the clock
    std::int32_t m_inputs = 0;
    std::int32_t m_outputs = 0;
    CVarList m_vars;
    // Per output: the solver unknown reserved to drive its net as a branch, or 0.
    std::vector<std::int32_t> m_out_extra;
    std::int32_t m_clock = 0; // the last clock level seen

    explicit CCodeBlock(const SElemType* elem_type);

    // Computes the outputs once at time t; false with the run's error text set.
    virtual bool CalculateY(CCalc* calc, double t) = 0;

    void CreateCustom() override;
    void UpdateCustom() override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    std::int32_t GetExtraNode(std::int32_t i) const override;
    // The state text: "s={name=value,...}" of the variables from StateFirst() on, arrays element
    // by element. SaveIC(true) makes that list the IC text.
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool CheckZone(CCalc* calc, bool commit, bool& changed) override;
    void CirTools(SCirTools* tools) override;
    CVarList* GetVarList() override { return &m_vars; }

    // The solver's node of input i, of output i and of the clock.
    std::int32_t InputNode(int i) const { return nodes[static_cast<std::size_t>(i)]; }
    std::int32_t OutputNode(int i) const { return nodes[static_cast<std::size_t>(m_inputs + i)]; }
    std::int32_t ClockNode() const { return nodes[static_cast<std::size_t>(node_count - 1)]; }

    // Item i of a custom name list (commas and blanks separate items), or fallback when the
    // item is missing or empty.
    static AnsiString ListName(const AnsiString& list, int i, const AnsiString& fallback);

protected:
    // Output i's present value, and whether the output is bound to a value at all.
    virtual bool OutputValue(int i, double& value) const = 0;
    // The name of output i in messages.
    virtual AnsiString OutputName(int i) const = 0;
    // The first variable of the state text.
    virtual int StateFirst() const = 0;

    // The solver operations both blocks share (stamping, outputs, sources, clock, pin groups);
    // true for the others. Outputs are pins first_pin + i in messages; infinite says whether
    // infinite output values fail.
    bool BlockOp(CCalc* calc, std::int32_t op, double t, int first_pin, bool infinite);
    bool StampOutputs(CCalc* calc, int first_pin, bool infinite);
    bool FillOutputs(CCalc* calc, bool infinite);
    void UpdateClock(CCalc* calc);
    void SetPinGroups();
    bool InfiniteOutput(CCalc* calc, int i);
    // The clock pin's logic level, inverted by view 1.
    int ClockLevel(CCalc* calc) const;

    // Runs the IC text against the variables: its top-level comma items become statements.
    // False with the message (empty when the run was stopped) in message.
    bool RunIC(CCalc* calc, AnsiString& message);
};

// Appends a line to the run's error text after a component's message.
void AddErrorLine(CCalc* calc, const AnsiString& line);
