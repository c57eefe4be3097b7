#pragma once
// The text of a piecewise-linear table, the part of the solver's table (CPWL) that a parameter
// row reads and writes. It is polymorphic so that it is the table's primary base and lies at
// the table's own address: a row holds the table by an untyped pointer.

#include "platform/Text.h"

class CPWLText {
public:
    AnsiString m_text = "1.0"; // the table text; XML "pwl"

    CPWLText() = default;
    CPWLText(const CPWLText&) = delete;
    CPWLText& operator=(const CPWLText&) = delete;
    virtual ~CPWLText() = default;
};
