/*
 * Tests parameter values and reports a fault as the parameter's name followed by a fixed tail. The
 * tests that take a name end in Report, which marks the checker as failed and passes the message
 * to the solver for the component. The forms without a name go through Named, which finds the name
 * in the model's parameter table and then runs the same test.
 */
#include "document/ParamChecks.h"

#include "document/Cmp.h"
#include "document/ElemType.h"
#include "solver/Calc.h"
#include "values/Formula.h"
#include "values/NumText.h"

#include <cmath>

namespace elem {

bool CParamChecks::Report(const char* name, const char* tail) {
    m_ok = false;
    const AnsiString message = AnsiString(name) + tail;
    return m_calc->SetCmpError(m_cmp, message.c_str());
}

bool CParamChecks::Formula(const char* name, const CFormula& f) {
    return !f.invalid || Report(name, " : formula error");
}

bool CParamChecks::FiniteEq(const char* name, const CFormula& f) {
    return !std::isinf(f.value) || Report(name, " = infinite");
}

bool CParamChecks::FiniteCol(const char* name, const CFormula& f) {
    return !std::isinf(f.value) || Report(name, " : infinite");
}

// The comparison is written negated, so a NaN passes this test and the three range tests after it.
bool CParamChecks::NotNegative(const char* name, const CFormula& f) {
    return !(f.value < 0.0) || Report(name, " < 0");
}

bool CParamChecks::Positive(const char* name, const CFormula& f) {
    return !(f.value <= 0.0) || Report(name, " <= 0");
}

bool CParamChecks::AtMostOne(const char* name, const CFormula& f) {
    return !(f.value > 1.0) || Report(name, " > 1");
}

bool CParamChecks::AtLeastMinusOne(const char* name, const CFormula& f) {
    return !(f.value < -1.0) || Report(name, " < -1");
}

bool CParamChecks::Unresolved(const char* name, const char* what, double shortest) {
    return Report(name, (AnsiString(what) + sprintf3(shortest, 3) +
                         " s, the shortest interval the run resolves")
                            .c_str());
}

// Values that are invalid, zero or negative pass here, as other checks deal with those. With a
// shortest interval of 1e-9 s, 5e-10 is reported and 2e-9 passes.
bool CParamChecks::Resolved(const char* name, const CFormula& f) {
    const double shortest = m_calc->ShortestInterval();
    if (f.invalid || !(f.value > 0) || !(f.value < shortest)) return true;
    return Unresolved(name, " too short: below ", shortest);
}

// The test for a value above 0 comes before the division, so 1 / f.value never divides by zero. At
// a shortest interval of 1e-9 s, 2e9 Hz fails with its period of 5e-10 s.
bool CParamChecks::ResolvedFrequency(const char* name, const CFormula& f) {
    const double shortest = m_calc->ShortestInterval();
    if (f.invalid || !(f.value > 0) || !(1 / f.value < shortest)) return true;
    return Unresolved(name, " too high: a period below ", shortest);
}

bool CParamChecks::Named(const CFormula& f, Check check) {
    const SElemModel* model = m_cmp ? m_cmp->GetModel() : nullptr;
    // Rows are matched by the address of the value, not by its content, so f must be the
    // component's own field and not a copy. A row with a null name ends the table.
    if (model && model->params)
        for (const CParam* row = model->params; row->name; ++row)
            if (row->member && row->member(*m_cmp) == &f) return (this->*check)(row->name, f);
    return Fail("a checked value is no parameter of the model");
}

bool CParamChecks::Fail(const char* text) {
    m_ok = false;
    return m_calc->SetCmpError(m_cmp, text);
}

} // namespace elem
