#pragma once
// The text of a piecewise-linear table, the part of the solver's table (CPWL) that a parameter
// row reads and writes. A kPWL row holds its table as this part: the binding converts the
// table to it, and PWLOf (solver/PWL.h) converts it back.

#include "platform/Text.h"

class CPWLText {
public:
    AnsiString m_text = "1.0"; // the table text; XML "pwl"

    CPWLText() = default;
    CPWLText(const CPWLText&) = delete;
    CPWLText& operator=(const CPWLText&) = delete;
    virtual ~CPWLText() = default;
};
