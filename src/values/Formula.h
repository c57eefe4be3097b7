#pragma once
// The value of a numeric parameter or a variable: a double with the formula text it came from,
// the form in which the parameter list shows it, and the empty and invalid states.

#include "platform/Text.h"

#include <cmath>
#include <cstdint>
#include <limits>

class CDoc;
class CVarList;
class CCmps;

class CFormula {
public:
    // Output formats of OutValue.
    enum Format : std::int32_t { fmtDouble = 0, fmtInt = 1, fmtBin = 2, fmtOct = 3, fmtHex = 4 };

    // Empty for a plain value; a live formula starts with "=".
    AnsiString text;
    // NaN for an empty value. Evaluated texts are rounded to 12 significant digits, so that the
    // value survives the round trip through its document text unchanged.
    double value = 0.0;
    // Set by the owner when a live formula was found circular or failed to evaluate; shown as
    // "#VAL".
    bool invalid = false;
    // The parameter may be empty and was made empty; with a NaN value it has no value.
    bool empty = false;
    std::int32_t format = fmtDouble;
    // Bit width of the integer formats: 32, 16 or 8.
    std::int32_t bits = 32;

    CFormula() = default;
    CFormula(const CFormula&) = default;
    CFormula(CFormula&&) = default;
    CFormula& operator=(const CFormula&) = default;
    CFormula& operator=(CFormula&&) = default;
    virtual ~CFormula() = default;

    // Makes it a plain value; an invalid value becomes 0. The empty flag is kept.
    void ClearFormula() {
        text.clear();
        if (invalid) value = 0.0;
        invalid = false;
    }

    // Makes it the plain value v. The empty flag is kept.
    void SetVal(double v) {
        text.clear();
        value = v;
        invalid = false;
    }

    void SetEmpty() {
        empty = true;
        text.clear();
        value = std::numeric_limits<double>::quiet_NaN();
        invalid = false;
    }

    bool IsEmpty() const { return empty && std::isnan(value); }

    // Evaluates the text with the document, the variables and the components and no other
    // context. A text without "=" is evaluated once and then dropped; a live formula keeps it.
    // False when the text does not evaluate (message in m_global_errstr): value, text and
    // flags stay as they were. changed tells whether the value changed; a formula that called
    // a random function never reports a change. The invalid flag is never set here: that is
    // the owner's decision.
    bool CalculateFormula(CDoc* doc, CVarList* vars, CCmps* cmps, bool& changed);

    // The value as the parameter list shows it: "" when empty, "#VAL" when invalid, else the
    // value in its output format.
    AnsiString OutValue() const;
};
