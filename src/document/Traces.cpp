// The trace list: its order, lookups, scales and the run data of its traces.

#include "document/Traces.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/Trace.h"
#include "document/Tran.h"
#include "platform/RegularFile.h"
#include "solver/Data.h"
#include "values/Compare.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

// A null entry counts as neither digital nor bus, so AddToTraces and ArrangeTraces sort it with
// the analog traces.
bool IsDigitalOrBus(const CTrace* trace) {
    return trace && (trace->mode == TRACE_DIGITAL || trace->mode == TRACE_BUS);
}

} // namespace

CTraces::CTraces(CTran* owner) : analysis(owner) {}

CTraces::~CTraces() = default;

void CTraces::ClearTraces() {
    traces.clear();
}

// Yields null outside the list, so GetAtCalcOrder can hand on a position from calc_order without
// testing it first. The list keeps ownership of the trace.
CTrace* CTraces::GetAt(int i) const {
    return i >= 0 && i < Count() ? traces[std::size_t(i)].get() : nullptr;
}

int CTraces::IndexOf(const CTrace* trace) const {
    for (int i = 0; i < Count(); ++i)
        if (traces[std::size_t(i)].get() == trace) return i;
    return -1;
}

void CTraces::Add(std::unique_ptr<CTrace> trace) {
    traces.push_back(std::move(trace));
}

// The index i must lie in 0..Count(); Count() itself appends. The trace goes exactly there,
// whatever its mode, and ArrangeTraces can restore the digital-first order afterwards.
void CTraces::InsertToTraces(int i, std::unique_ptr<CTrace> trace) {
    traces.insert(traces.begin() + i, std::move(trace));
}

// Both indexes must be valid. Only the owning pointers change places, so a CTrace pointer held
// elsewhere still points to the same trace.
void CTraces::Swap(int i, int j) {
    std::swap(traces[std::size_t(i)], traces[std::size_t(j)]);
}

// Destroys the trace, since the list owns it; the traces behind it move down by one. The index
// must be valid.
void CTraces::RemoveAt(int i) {
    traces.erase(traces.begin() + i);
}

void CTraces::AddToTraces(std::unique_ptr<CTrace> trace) {
    if (!IsDigitalOrBus(trace.get())) {
        traces.push_back(std::move(trace));
        return;
    }
    trace->window = 0;
    // With D1 B1 A1 A2 in the list, a new D2 lands before A1 and gives D1 B1 D2 A1 A2. Without an
    // analog trace the search returns end() and the insertion is an append.
    const auto firstAnalog =
        std::find_if(traces.begin(), traces.end(),
                     [](const std::unique_ptr<CTrace>& t) { return !IsDigitalOrBus(t.get()); });
    traces.insert(firstAnalog, std::move(trace));
}

bool CTraces::ArrangeTraces() {
    // The addresses are noted before the partition because it moves the owning pointers about;
    // comparing them afterwards shows whether a trace changed its place. A1 D1 A2 becomes D1 A1
    // A2, which differs at index 0 and returns true.
    const auto before = [&] {
        std::vector<const CTrace*> order;
        for (const auto& t : traces)
            order.push_back(t.get());
        return order;
    }();
    std::stable_partition(traces.begin(), traces.end(),
                          [](const std::unique_ptr<CTrace>& t) { return IsDigitalOrBus(t.get()); });
    for (std::size_t i = 0; i < traces.size(); ++i)
        if (traces[i].get() != before[i]) return true;
    return false;
}

void CTraces::SetChanged(bool value) {
    for (const auto& t : traces)
        if (t) t->newly_added = value;
}

// Returns the first trace in list order with this id, or null; SetTraceScales relies on the null
// to pass over ids that are gone.
CTrace* CTraces::GetTraceID(int id) const {
    for (const auto& t : traces)
        if (t && t->unique_id == id) return t.get();
    return nullptr;
}

int CTraces::GetLegendTrace(int n) const {
    if (n < 0) return -1;
    for (int i = 0; i < Count(); ++i) {
        const CTrace* t = GetAt(i);
        // The countdown runs only on plotted traces, because && stops before n-- for the others.
        // With plot flags 1, 0, 1 and n = 1, index 0 lowers n to 0, index 1 is passed over and
        // list index 2 is returned.
        if (t && t->plot && n-- == 0) return i;
    }
    return -1;
}

namespace {

// A negative window accepts a selected trace of whatever mode and window; otherwise the trace must
// be analog and belong to that window.
bool SelectedIn(const CTrace* t, int window) {
    if (!t || !t->selected) return false;
    return window < 0 || (t->mode == TRACE_ANALOG && t->window == window);
}

} // namespace

int CTraces::GetSelectedCount(int window) const {
    return int(
        std::count_if(traces.begin(), traces.end(), [window](const std::unique_ptr<CTrace>& t) {
            return SelectedIn(t.get(), window);
        }));
}

// Null means either no match or more than one, so a caller that must tell the two apart needs
// GetSelectedCount as well.
CTrace* CTraces::GetOneSelected(int window) const {
    CTrace* found = nullptr;
    for (const auto& t : traces) {
        if (!SelectedIn(t.get(), window)) continue;
        if (found) return nullptr;
        found = t.get();
    }
    return found;
}

CTrace* CTraces::GetPreviewTrace() const {
    for (const auto& t : traces)
        if (t && t->preview) return t.get();
    return nullptr;
}

CTrace* CTraces::GetXYTrace() const {
    for (const auto& t : traces)
        if (t && t->xy) return t.get();
    return nullptr;
}

CTrace* CTraces::GetDLLHandle(int handle) const {
    for (const auto& t : traces)
        if (t && t->dll_handle == handle) return t.get();
    return nullptr;
}

// Without an order, p is simply the list position. A position past the end of a shorter calc_order
// gives null, so a loop over 0..Count()-1, as in EveryComputedTrace, has to test the result.
CTrace* CTraces::GetAtCalcOrder(int p) const {
    if (p < 0 || p >= Count()) return nullptr;
    if (!has_calc_order) return GetAt(p);
    if (p >= int(calc_order.size())) return nullptr;
    return GetAt(calc_order[std::size_t(p)]);
}

// Expression traces, with a negative cmp_id, and scope traces are left out; for a scope trace,
// ClearScopeData empties the current run instead.
void CTraces::CreateRunData(bool clear) {
    for (const auto& t : traces)
        if (t && t->cmp_id >= 0 && t->kind != TRACE_SCOPE) t->CreateRunData(clear);
}

void CTraces::ClearScopeData() {
    for (const auto& t : traces)
        if (t && t->cmp_id >= 0 && t->kind == TRACE_SCOPE && t->current_run)
            t->current_run->ClearData();
}

void CTraces::ClearTracesFastDisplay() {
    for (const auto& t : traces)
        if (t) t->ClearTraceFastDisplay();
}

// The caller provides room for Count() + 1 rows, because a row with id 0 closes the table. Null
// entries leave no gap, since k advances only when a row is written.
void CTraces::GetTraceScales(STraceScale* out) const {
    if (!out) return;
    std::size_t k = 0;
    for (const auto& t : traces)
        if (t) out[k++] = STraceScale{t->unique_id, t->scale, t->mid};
    out[k] = STraceScale{0, 0.0, 0.0};
}

void CTraces::SetTraceScales(const STraceScale* in) {
    if (!in) return;
    // The first id below 1 ends the table, which matches the closing row of GetTraceScales. A row
    // without a matching trace is ignored, and a trace without a row keeps its scale.
    for (; in->id >= 1; ++in) {
        if (CTrace* t = GetTraceID(in->id)) {
            t->scale = in->scale;
            t->mid = in->mid;
        }
    }
}

CTrace* CTraces::FindTrace(AnsiString name, int& view, bool exact) const {
    // The quoted text "V1" has four characters, so substr(1, 2) leaves V1. A lone quote becomes an
    // empty name; without the size test, size() - 2 would wrap around.
    if (!exact && !name.empty() && name.front() == '"')
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : AnsiString();
    view = 0;
    for (const auto& t : traces) {
        if (!t) continue;
        view = 0;
        const AnsiString shown = t->GetTraceName();
        if (kx9::SameText(name, shown)) return t.get();
        // Only an AC trace answers to the phase name: if it is shown as V1, then V1 returns it
        // with view 0 and V1.phase with view 1. The first match in list order wins, and a failed
        // search leaves view at 0.
        if (!t->transient && kx9::SameText(name, shown + ".phase")) {
            view = 1;
            return t.get();
        }
    }
    return nullptr;
}

std::int32_t TraceKindFlag(int kind) {
    switch (kind) {
    case TRACE_V:
        return TRACE_FLAG_VOLTAGE;
    case TRACE_I:
        return TRACE_FLAG_CURRENT;
    case TRACE_P:
        return TRACE_FLAG_POWER;
    case TRACE_S:
        return TRACE_FLAG_STATE;
    case TRACE_VAR:
        return TRACE_FLAG_VARIABLE;
    default:
        return 0;
    }
}

namespace {

// Traces of the AC source: bound to it, not to a component of their own.
bool IsAcSourceKind(int kind) {
    return kind == TRACE_Z || kind == TRACE_GAMMA || kind == TRACE_VSWR || kind == TRACE_LOOP;
}

} // namespace

// Binds the traces to the solver before a run and tells whether there is something to compute. An
// empty list counts as true; a list holding nothing but expression traces gives false.
bool CTraces::InitTraces(CCalc* calc) {
    const CDoc* doc = analysis ? analysis->doc : nullptr;
    const CCmps* cmps = doc ? doc->cmps.get() : nullptr;
    bool anything = traces.empty();
    for (const auto& t : traces) {
        if (!t) continue;
        CCmp* cmp = nullptr;
        bool acSource = false;
        if (t->cmp_id > 0) {
            // The id alone sets the result, even if the component is not found; InitTrace then
            // receives a null cmp.
            cmp = cmps ? cmps->GetCmp(t->cmp_id) : nullptr;
            anything = true;
        } else if (t->cmp_id == 0 && IsAcSourceKind(t->kind)) {
            // A non-null cmps implies a non-null doc, so the order of the tests protects the
            // access to ac_source.
            cmp = cmps && doc->ac_source > 0 ? cmps->GetCmp(doc->ac_source) : nullptr;
            acSource = true;
            anything = true;
        }
        t->InitTrace(calc, cmp, acSource);
    }
    return anything;
}

// Removes component traces that their component can no longer carry and returns true if some went.
// Removal destroys the trace, so pointers to it must not be kept across this call.
bool CTraces::UpdateTraces() {
    const CTran* tran = analysis;
    const CCmps* cmps = tran && tran->doc ? tran->doc->cmps.get() : nullptr;
    // Traces with cmp_id 0 or below stay unconditionally. The others need an existing component
    // whose model has the flag of the trace's kind: a voltage trace on a model that offers only
    // TRACE_FLAG_VARIABLE goes, and so does a kind whose flag is 0.
    const auto shown = [cmps](const CTrace& t) {
        if (t.cmp_id <= 0) return true;
        const CCmp* cmp = cmps ? cmps->GetCmp(t.cmp_id) : nullptr;
        const SElemModel* model = cmp ? cmp->GetModel() : nullptr;
        const std::int32_t flag = TraceKindFlag(t.kind);
        return model && flag != 0 && (model->flags & flag) != 0;
    };
    const auto before = traces.size();
    std::erase_if(traces, [&](const std::unique_ptr<CTrace>& t) { return t && !shown(*t); });
    return traces.size() != before;
}

double CTraces::GetMinT() const {
    double result = std::numeric_limits<double>::quiet_NaN();
    for (const auto& t : traces) {
        if (!t || !t->plot || t->runs.empty()) continue;
        const double x = t->GetMinT();
        // The test is negated because comparisons with NaN are false: the first good x replaces
        // the initial NaN, then only smaller ones do. The values 2, 3, 1 give 2, 2, 1. NaN is
        // returned if no plotted trace with runs has a good value.
        if (isgood(x) && !(x >= result)) result = x;
    }
    return result;
}

double CTraces::GetMaxT() const {
    double result = std::numeric_limits<double>::quiet_NaN();
    for (const auto& t : traces) {
        if (!t || !t->plot || t->runs.empty()) continue;
        const double x = t->GetMaxT();
        // Same negated test as in GetMinT, so the first good value gets past the initial NaN.
        if (isgood(x) && !(x <= result)) result = x;
    }
    return result;
}

// The node's write flag picks the direction. Reading appends to the present list without clearing
// it and does not consult withData.
bool CTraces::SerializeTraces(CXMLNode* node, bool withData) {
    if (!node) return false;
    if (!node->write) {
        for (int i = 0;; ++i) {
            CXMLNode* child = node->GetNode(i);
            if (!child) break;
            std::unique_ptr<CTrace> trace(new (std::nothrow) CTrace(this));
            if (!trace) continue; // skipped; the others are still read
            trace->SerializeTrace(child, true);
            traces.push_back(std::move(trace));
        }
        // The nodes may come in a different order, so the digital-first rule is restored once they
        // are all read.
        ArrangeTraces();
        return true;
    }
    for (const auto& t : traces) {
        // Expression traces are the user's scratch curves; the document keeps none.
        if (!t || (!withData && t->cmp_id < 0)) continue;
        t->SerializeTrace(node->CreateNode("Trace"), withData);
    }
    return true;
}

namespace {

// The runs of math traces with a component id other than -1 are not in the data file.
bool HasDataRuns(const CTrace& t) {
    // SaveTracesData and OpenTraceData must share this test: if one skipped a run that the other
    // did not, the runs after it would be read from the wrong offset.
    return !(t.kind == TRACE_MATH && t.cmp_id != -1);
}

} // namespace

// Runs are written trace by trace in list order, the same order in which OpenTraceData walks them.
bool CTraces::SaveTracesData(std::FILE* file) const {
    for (const auto& t : traces) {
        if (!t || !HasDataRuns(*t)) continue;
        for (const auto& run : t->runs)
            if (run) run->Save(file);
    }
    return true;
}

// position is both input and output: 0 starts at the head of the file, and the offset left there
// lets a later call continue behind the runs already read. An empty list succeeds without opening
// the file.
bool CTraces::OpenTraceData(const AnsiString& fileName, long* position) {
    if (traces.empty()) return true;
    if (!position) return false;
    // The runs' sizes bound the reading, not the file's.
    const kx9::FileHandle file =
        kx9::OpenRegularFile(fileName, std::numeric_limits<std::size_t>::max()).file;
    if (!file) return false;
    if (*position == 0) {
        // The file opens with a zero-terminated text.
        long skipped = 0;
        // The terminator is counted too: abc and its zero byte give 4, the offset where the runs
        // begin. c is an int so that EOF stays distinct from the byte 255.
        for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
            ++skipped;
            if (c == 0) break;
        }
        *position = skipped;
    } else if (*position < 0 || std::fseek(file.get(), *position, SEEK_SET) != 0) {
        return false;
    }
    bool anyRead = false;
    for (const auto& t : traces) {
        if (!t || !HasDataRuns(*t)) continue;
        for (const auto& run : t->runs) {
            if (!run || run->announced_size <= 0) continue;
            run->Open(file.get(), run->announced_size);
            // A run renumbered away from 0 is no longer the current run.
            if (run.get() == t->current_run && run->data_id != 0) t->current_run = nullptr;
            // DeleteEmptyStorage matches runs to their records by run_id, so the run takes the id
            // of its data here.
            run->run_id = run->data_id;
            anyRead = true;
        }
    }
    // If no run was read, position keeps its value, which after a start at 0 is the offset behind
    // the text. A failed ftell also leaves it alone.
    if (anyRead) {
        const long offset = std::ftell(file.get());
        if (offset >= 0) *position = offset;
    }
    return true;
}
