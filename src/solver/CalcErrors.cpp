// The run's error text, the stage codes and the time-out of a step.

#include "document/Doc.h"
#include "document/Trace.h"
#include "solver/Calc.h"

void CCalc::ClearError() {
    error_text.clear();
    error_kind = 0;
}

void CCalc::SetError(const char* msg) {
    error_text = msg ? msg : "";
}

void CCalc::AddError(const char* msg) {
    error_text += '\n';
    if (msg) error_text += msg;
}

void CCalc::SetTraceError(CTrace* trace, const char* msg) {
    const AnsiString name = "Trace " + (trace ? trace->GetTraceName() : AnsiString()) + " : ";
    if (msg)
        error_text += name + msg + "\n";
    else
        error_text = name + error_text;
    error_kind = 0;
}

void CCalc::SetUnknownError(const char* code) {
    // A stage that failed because the run was told to terminate has no error to tell: the
    // models stop without a message, and the stop must stay one.
    if (!error_text.empty() || terminate.load()) return;
    error_text = AnsiString("Unknown error ") + (code ? code : "");
    error_kind = 0;
}

void CCalc::ResetTimeout() {
    clock_stamp = timeout_clock();
}

bool CCalc::IsTimeout() const {
    const int limit = doc ? doc->timeout : 0;
    if (limit < 1) return false;
    return (timeout_clock() - clock_stamp) / 1000 > limit;
}
