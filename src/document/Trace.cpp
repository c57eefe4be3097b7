// The trace record, its names and its runs.

#include "document/Trace.h"

#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "solver/Data.h"
#include "values/Compare.h"

#include <algorithm>
#include <new>

// Builds a trace's display texts and manages the life of its runs. A run enters through
// CreateRunData or CreateData, receives points while current_run refers to it, and becomes a
// stored run when AddTraceRunToStorage gives it another id. The runs vector owns the run objects
// and current_run is a plain pointer into it, so the two have to change together. Annotations
// follow the same cycle: CreateRunData copies the trace's list into a new run, and storing that
// run copies its list back for the next one.
const STraceFunction CTrace::TranTraceFunction[] = {
    {0, "Function", ""},
    {1, "Min", ""},
    {2, "Max", ""},
    {4, "Mean", ""},
    {5, "RMS", ""},
    {6, "SD", ""},
    {7, "LPF", ""},
    {8, "HPF", ""},
    {9, "Moving Average", ""},
    {10, "Moving RMS", ""},
    {11, "Moving SD", ""},
    {3, "Integral", ""},
    {12, "Regression", ""},
    {13, "Counter", ""},
    {14, "F-V converter", ""},
    {15, "T-V converter", ""},
    {-1, nullptr, nullptr},
};

// The ids mean the same as in the transient table, but the set is smaller, so an id has to be
// looked up in the table that fits the trace's analysis.
const STraceFunction CTrace::FreqTraceFunction[] = {
    {0, "Function", ""},
    {1, "Min", ""},
    {2, "Max", ""},
    {-1, nullptr, nullptr},
};

CTrace::CTrace(CTraces* ownerList) : owner(ownerList), unique_id(GetUniqueID()) {
    // Without a list or an analysis the member defaults stay: transient, with a threshold of 2.5.
    if (const CTran* tran = GetTran()) {
        transient = tran->transient;
        if (tran->doc) dig_threshold = tran->doc->logic_threshold;
    }
    if (transient) vars.AddVar("t", NUM_DOUBLE, 0);
}

CTrace::~CTrace() {
    // The runs go first: a run leaving as the current run hands its
    // annotations back to the trace's list.
    current_run = nullptr;
    runs.clear();
}

CTran* CTrace::GetTran() const {
    return owner ? owner->analysis : nullptr;
}

AnsiString CTrace::GetTraceName() const {
    AnsiString text = name.empty() ? GetTraceExpr() : name;
    if (ac_out == 1) return "Re of " + text;
    if (ac_out == 2) return "Im of " + text;
    return text;
}

AnsiString CTrace::GetTraceExpr() const {
    if (kind != TRACE_MATH || cmp_id < 0) return expr;
    if (function.func == 0) return expr;
    // Id 4 reads "Mean of V(R1)" on a transient trace with the expression V(R1), but "Unknown
    // function of V(R1)" on an AC trace, whose table has no row 4.
    const STraceFunction* row =
        GetTraceFunction(transient ? TranTraceFunction : FreqTraceFunction, function.func);
    if (!row) return "Unknown function of " + expr;
    return AnsiString(row->name) + " of " + expr;
}

void CTrace::SetExpr(const AnsiString& text) {
    switch (kind) {
    case TRACE_V:
        expr = "V(" + text + ")";
        break;
    case TRACE_I:
        expr = "I(" + text + ")";
        break;
    case TRACE_P:
        expr = "P(" + text + ")";
        break;
    case TRACE_S:
        expr = "S(" + text + ")";
        break;
    case TRACE_VAR:
        expr = text;
        break;
    default:
        break;
    }
}

const STraceFunction* CTrace::GetTraceFunction(const STraceFunction* table, int id) {
    if (!table) return nullptr;
    // Rows are found by id and not by position: in the transient table the row with id 3 stands
    // after id 11.
    for (const STraceFunction* row = table; row->id != -1; ++row)
        if (row->id == id) return row;
    return nullptr;
}

// ---- Runs

CData* CTrace::CreateRunData(bool clear) {
    // An existing current run is reused, so calling this again adds no second run; clear then
    // decides whether its points survive.
    if (!current_run) {
        auto run = std::unique_ptr<CData>(new (std::nothrow) CData(this, GetTran()));
        if (!run) return nullptr;
        run->run_id = 0;
        if (const CTran* tran = GetTran(); tran && tran->doc) run->compress = tran->doc->dc;
        if (run->annotations && annotations) run->annotations->CopyAnnotations(annotations.get());
        current_run = run.get();
        runs.insert(runs.begin(), std::move(run));
    }
    if (clear) current_run->ClearData();
    not_drawn = 0;
    live_merging = false;
    // Phase unwrapping restarts even when the points are kept.
    prev_phase = 0.0;
    phase_offset = 0.0;
    return current_run;
}

CData* CTrace::CreateData(int id) {
    auto run = std::unique_ptr<CData>(new (std::nothrow) CData(this, GetTran()));
    if (!run) return nullptr;
    run->run_id = id;
    if (const CTran* tran = GetTran(); tran && tran->doc) run->compress = tran->doc->dc;
    CData* made = run.get();
    if (id == 0) {
        // The new run replaces the current one as the receiver of points; the
        // old one stays in the list.
        current_run = made;
        runs.insert(runs.begin(), std::move(run));
    } else {
        runs.push_back(std::move(run));
    }
    return made;
}

CData* CTrace::GetDataAt(int i) const {
    return i >= 0 && i < int(runs.size()) ? runs[std::size_t(i)].get() : nullptr;
}

CData* CTrace::GetData(int id) const {
    // CreateData(0) can leave an older run that also has id 0 in the list, so the current run
    // takes precedence over the search.
    if (id == 0 && current_run) return current_run;
    for (const auto& run : runs)
        if (run && run->run_id == id) return run.get();
    return nullptr;
}

void CTrace::DeleteData(int id) {
    const auto doomed = [id](const std::unique_ptr<CData>& run) {
        if (!run) return true;
        if (id >= -1) return run->run_id == id;
        if (id == -2) return run->run_id >= 1;
        return true;
    };
    for (auto it = runs.begin(); it != runs.end();) {
        if (doomed(*it)) {
            // The current run hands its annotations back to the trace as it goes.
            const bool wasCurrent = it->get() == current_run;
            // The run is destroyed while current_run still points at it, which is how it can tell
            // that it is the current one; the pointer is cleared right after.
            it = runs.erase(it);
            if (wasCurrent) current_run = nullptr;
        } else {
            ++it;
        }
    }
}

void CTrace::DeleteAllData() {
    runs.clear();
    current_run = nullptr;
}

void CTrace::ClearTraceFastDisplay() {
    for (const auto& run : runs)
        if (run) run->fast_display.ClearFastDisplay();
}

CData* CTrace::AddTraceRunToStorage(int id) {
    CData* run = current_run;
    if (!run) return nullptr;
    // Saved before the run stops being current, so that the next CreateRunData starts with the
    // same annotations.
    if (run->annotations && annotations) annotations->CopyAnnotations(run->annotations.get());
    run->run_id = id;
    current_run = nullptr;
    return run;
}

// ---- Annotations

bool CTrace::UpdateAnnotations() const {
    return current_run && current_run->annotations &&
           current_run->annotations->GetAnnotationsSize() > 0;
}

bool CTrace::TraceAnnotateDeleteAll(bool remove) {
    // Without remove this is a pure query: does some run, current or stored, have annotations?
    if (!remove) {
        return std::any_of(runs.begin(), runs.end(), [](const std::unique_ptr<CData>& run) {
            return run && run->annotations && run->annotations->GetAnnotationsSize() > 0;
        });
    }
    for (const auto& run : runs)
        if (run && run->annotations) run->annotations->ClearAnnotations();
    return true;
}
