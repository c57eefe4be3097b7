#pragma once
// The C-code block: a custom symbol whose outputs a program in the blocks' C-like language
// computes from its inputs, continuously or on the rising edges of a clock pin. The program is
// the "Code" parameter (model C) or a file, attached or named (model File). Pins are bound to
// double variables of the program by their names; a name may address an array element (y[2]).

#include "blocks/CCNode.h"
#include "blocks/CodeBlock.h"
#include "models/ElemBase.h"

#include <memory>
#include <vector>

class CElemCode : public CCodeBlock {
public:
    static const SElemType m_elemtype[1];
    static const SElemModel m_models_code[];
    static CParam m_param_code[];
    static CParam m_param_file[];
    static constexpr TRect body_custom{1, 0, 2, 2};
    static const SPicture pict_code[];

    // The largest array index a pin name may give; larger ones are refused, not allocated.
    static constexpr int kMaxPinIndex = 65535;

    AnsiString m_code; // "Code"; model File: the text last loaded
    AnsiString m_file; // "File"

    explicit CElemCode(const SElemType* type);

    void CreateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    AnsiString GetPinName(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool CalculateY(CCalc* calc, double t) override;

    // The name of input i and of output i, as bound to the program.
    AnsiString InputName(int i) const;
    AnsiString OutputName(int i) const override;

protected:
    bool OutputValue(int i, double& value) const override;
    int StateFirst() const override { return 1; } // all but "t"

private:
    // The variable element a pin is bound to; var -1 when unbound.
    struct SPinValue {
        int var = -1;
        std::size_t element = 0;
    };

    bool Init(CCalc* calc, double t);
    bool LoadProgram(CCalc* calc);
    bool BindPin(CCalc* calc, const AnsiString& name, SPinValue& bound);
    double* PinValue(int pin);
    // A failed compile or run: the message with the line of the failing statement (or the IC
    // text) after it; nothing when the run was stopped. Always false.
    bool ReportCode(CCalc* calc, AnsiString message, bool ic);

    std::unique_ptr<CCNode> m_tree;
    std::vector<SPinValue> m_pins; // inputs, then outputs
    int m_run_mode = CMODE_ALL;
};

// The line of text that holds the 1-based position, and its number in line (0 and empty when
// there is none). Lines end at CR LF, LF or CR, so that texts with any line ends find theirs.
AnsiString CodeLineAt(const AnsiString& text, int position, int& line);
