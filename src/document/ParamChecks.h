#pragma once
// The checks of a component's CheckParams, shared by the element units and the source
// waveforms of the solver.

class CCalc;
class CCmp;
class CFormula;

namespace elem {

// The checks of CheckParams. Each test reports its fault against the component as the
// parameter's name and a fixed tail and answers whether the value passed, so that the checks of
// one value chain with &&; Ok() is false once any check failed.
class CParamChecks {
public:
    CParamChecks(CCalc* calc, CCmp* cmp) : m_calc(calc), m_cmp(cmp) {}

    bool Formula(const char* name, const CFormula& f);         // " : formula error"
    bool FiniteEq(const char* name, const CFormula& f);        // " = infinite"
    bool FiniteCol(const char* name, const CFormula& f);       // " : infinite"
    bool NotNegative(const char* name, const CFormula& f);     // " < 0"
    bool Positive(const char* name, const CFormula& f);        // " <= 0"
    bool AtMostOne(const char* name, const CFormula& f);       // " > 1"
    bool AtLeastMinusOne(const char* name, const CFormula& f); // " < -1"
    // " too short: below ... s, the shortest interval the run resolves": an interval of time
    // above 0 that the transient run cannot step through; 0 and what a run without time
    // takes pass.
    bool Resolved(const char* name, const CFormula& f);
    // " too high: a period below ... s, the shortest interval the run resolves": a frequency
    // whose period the transient run cannot step through; 0 passes.
    bool ResolvedFrequency(const char* name, const CFormula& f);
    // A fault with a text of its own ("zero denominator").
    bool Fail(const char* text);
    bool Ok() const { return m_ok; }

    // The same checks of a parameter of the component's present model, named by the row that
    // holds the value (elem::Row). A value that no row of the model holds fails its check.
    bool Formula(const CFormula& f) { return Named(f, &CParamChecks::Formula); }
    bool FiniteEq(const CFormula& f) { return Named(f, &CParamChecks::FiniteEq); }
    bool FiniteCol(const CFormula& f) { return Named(f, &CParamChecks::FiniteCol); }
    bool NotNegative(const CFormula& f) { return Named(f, &CParamChecks::NotNegative); }
    bool Positive(const CFormula& f) { return Named(f, &CParamChecks::Positive); }
    bool AtMostOne(const CFormula& f) { return Named(f, &CParamChecks::AtMostOne); }
    bool AtLeastMinusOne(const CFormula& f) { return Named(f, &CParamChecks::AtLeastMinusOne); }
    bool Resolved(const CFormula& f) { return Named(f, &CParamChecks::Resolved); }
    bool ResolvedFrequency(const CFormula& f) { return Named(f, &CParamChecks::ResolvedFrequency); }

private:
    using Check = bool (CParamChecks::*)(const char*, const CFormula&);
    // check under the name of the row of the present model that holds f; when none does, the
    // fault "a checked value is no parameter of the model".
    bool Named(const CFormula& f, Check check);
    bool Report(const char* name, const char* tail);
    bool Unresolved(const char* name, const char* what, double shortest);
    CCalc* m_calc;
    CCmp* m_cmp;
    bool m_ok = true;
};

} // namespace elem
