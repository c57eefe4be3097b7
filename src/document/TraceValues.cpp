// The cursor values that expressions read from a trace list by name: the cursors themselves,
// and a trace's display name followed by "." and a measurement name.

#include "document/Trace.h"
#include "document/Traces.h"
#include "platform/Text.h"
#include "solver/Data.h"
#include "values/NameValue.h"

#include <cstddef>
#include <limits>

// Returns whether the name was resolved, not whether a value exists; that is what valid reports.
// Cursor names are tested first, so they win over any trace name, and of traces sharing a name the
// first in the list is used.
bool CTraces::GetTraceValue(const AnsiString& name, double* value, bool* valid) const {
    if (kx9::SameText(name, "left") || kx9::SameText(name, "right") ||
        kx9::SameText(name, "delta")) {
        const double v = kx9::SameText(name, "left")    ? left_cursor
                         : kx9::SameText(name, "right") ? right_cursor
                                                        : right_cursor - left_cursor;
        if (value) *value = v;
        if (valid) *valid = true;
        return true;
    }
    AnsiString traceName;
    AnsiString measurement;
    parse_name(name, traceName, measurement);
    if (traceName.empty()) return false;
    const CTrace* trace = nullptr;
    for (const auto& t : traces) {
        if (t && kx9::SameText(t->GetTraceName(), traceName)) {
            trace = t.get();
            break;
        }
    }
    if (!trace) return false;
    CData* run = CursorRun(trace);
    // The trace exists but has no run: value and valid are left untouched, so the caller must
    // initialise them.
    if (!run) return true;
    return run->GetTraceValue(measurement, value, valid);
}

// Prefers the selected run when cursor_run is positive, then run 0, then run -1. The result is
// null when none of them exists.
CData* CTraces::CursorRun(const CTrace* trace) const {
    if (!trace) return nullptr;
    CData* run = cursor_run > 0 ? trace->GetData(cursor_run) : nullptr;
    if (!run) run = trace->GetData(0);
    if (!run) run = trace->GetData(-1);
    return run;
}

// MeasureTrace uses one index both for the output arrays and for the measurements of CData, so the
// counts must agree.
static_assert(STraceMeasures::kCount == CData::kMeasurements);

bool CTraces::MeasureTrace(const CTrace* trace, STraceMeasures* out) const {
    if (!out) return false;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Filled before the run is looked up, so a trace without a run leaves NaN rather than old
    // values.
    out->value.fill(kNaN);
    out->phase.fill(kNaN);
    CData* run = CursorRun(trace);
    if (!run) return false;
    out->ac = run->GetStride() >= 3;
    const double L = left_cursor, R = right_cursor;
    if (!out->ac) {
        // The measurements between the cursors must be calculated before the loop reads them by
        // index.
        run->CalcTranData(true, L, R);
        for (int k = 0; k < STraceMeasures::kCount; ++k)
            run->GetDataVar(k, 0.0, &out->value[std::size_t(k)]);
    } else {
        const bool db = trace->ac_vlog && trace->ac_db;
        run->CalcFreqData(false, L, R);
        for (int k = 0; k < STraceMeasures::kCount; ++k) {
            run->GetFreqDataVar(k, 0.0, &out->value[std::size_t(k)], db);
            run->GetFreqDataVarPhase(k, 0.0, &out->phase[std::size_t(k)]);
        }
    }
    return true;
}

// The AC value of a component trace at the left cursor.
bool CTraces::GetTraceACValue(const AnsiString& name, double* magnitude, double* phase,
                              bool* valid) const {
    if (name.empty() || traces.empty()) return false;
    const CTrace* trace = nullptr;
    for (const auto& t : traces) {
        // Only traces with a positive cmp_id are considered, and only run 0 is read, without the
        // fallbacks of CursorRun. A trace that is found returns true even when valid becomes
        // false.
        if (t && t->cmp_id > 0 && kx9::SameText(t->GetTraceName(), name)) {
            trace = t.get();
            break;
        }
    }
    if (!trace) return false;
    const CData* run = trace->GetData(0);
    double m = 0.0;
    double p = 0.0;
    const bool found = run && run->GetFreqDataPointFormula(left_cursor, &m, &p);
    // Magnitude and phase are written only on success; otherwise the caller's values stay.
    if (found) {
        if (magnitude) *magnitude = m;
        if (phase) *phase = p;
    }
    if (valid) *valid = found;
    return true;
}
