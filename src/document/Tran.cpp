// The analysis: its trace list, lock and stored-run records.

#include "document/Tran.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "solver/Data.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <utility>

// The CTraces constructor merely stores the pointer to this analysis, so passing it before
// construction has finished is sound.
CTran::CTran(CDoc* ownerDoc, bool isTransient)
    : doc(ownerDoc), transient(isTransient), traces(std::make_unique<CTraces>(this)) {}

// Members are destroyed in reverse order of declaration, which would take lock_ and storage before
// traces; the explicit calls turn that order round.
CTran::~CTran() {
    // The traces and their runs go before the records and the lock.
    traces.reset();
    storage.clear();
}

void CTran::AddMemory(std::uint64_t bytes) {
    memory_in_use.fetch_add(bytes, std::memory_order_relaxed);
}

void CTran::SubMemory(std::uint64_t bytes) {
    std::uint64_t old = memory_in_use.load(std::memory_order_relaxed);
    // The subtraction is capped at the value just read: with 100 in use, giving back 150 leaves 0,
    // where a plain unsigned subtraction would wrap. A failed exchange reloads old, so the cap is
    // worked out again on each try.
    while (!memory_in_use.compare_exchange_weak(old, old - std::min(old, bytes),
                                                std::memory_order_relaxed)) {
    }
}

SStorage* CTran::GetStorageAt(int i) const {
    return i >= 0 && i < GetStorageSize() ? storage[std::size_t(i)].get() : nullptr;
}

SStorage* CTran::GetStorage(int id) const {
    for (const auto& s : storage)
        if (s && s->id == id) return s.get();
    return nullptr;
}

// Id 0 belongs to the current run, so new ids start at 1. Gaps are not filled: ids 0, 1 and 4 give
// 5.
int CTran::GetNewStorageId() const {
    int largest = 0;
    for (const auto& s : storage)
        if (s) largest = std::max(largest, s->id);
    return largest + 1;
}

void CTran::AddStorage(std::unique_ptr<SStorage> s) {
    storage.push_back(std::move(s));
}

void CTran::InsertStorage(int i, std::unique_ptr<SStorage> s) {
    storage.insert(storage.begin() + i, std::move(s));
}

void CTran::ExchangeStorage(int i, int j) {
    std::swap(storage[std::size_t(i)], storage[std::size_t(j)]);
}

// The record is moved out before the erase, which would otherwise destroy it. The index must be
// valid.
std::unique_ptr<SStorage> CTran::DeleteStorage(int i) {
    std::unique_ptr<SStorage> s = std::move(storage[std::size_t(i)]);
    storage.erase(storage.begin() + i);
    return s;
}

bool CTran::SerializeTran(CXMLNode* node, bool withData) {
    if (!node) return false;
    if (CXMLNode* child = node->Node("Traces")) traces->SerializeTraces(child, withData);
    return true;
}

// cmpId picks one of three forms: above 0 the trace belongs to that component, -1 makes an
// expression trace with name as its expression, and other values leave cmp_id at 0 with an
// expression chosen by kind.
void CTran::AddTranTrace(std::unique_ptr<CTrace> trace, int kind, int cmpId, const AnsiString& name,
                         TColor color) {
    if (!trace) return;
    trace->kind = kind;
    trace->ac_out = 0;
    trace->cmp_id = 0;
    trace->mode = TRACE_ANALOG;
    if (cmpId > 0) {
        trace->cmp_id = cmpId;
        // A component that is gone leaves the expression as it was; the next
        // UpdateTraces removes the trace.
        const CCmp* cmp = doc && doc->cmps ? doc->cmps->GetCmp(cmpId) : nullptr;
        if (cmp) trace->SetExpr(cmp->name);
        // With the expression R1 and the name x, the trace is called R1_x; an empty name leaves
        // trace->name as it was.
        if (!name.empty()) trace->name = trace->expr + "_" + name;
    } else if (cmpId == -1) {
        trace->cmp_id = -1;
        trace->expr = name;
    } else {
        switch (kind) {
        case TRACE_FUNCTION:
        case TRACE_MATH:
            trace->expr = name;
            break;
        case TRACE_Z:
            trace->expr = "Z";
            break;
        case TRACE_GAMMA:
            trace->expr = "Gamma";
            break;
        case TRACE_VSWR:
            trace->expr = "VSWR";
            break;
        case TRACE_LOOP:
            trace->expr = "Open loop";
            break;
        case TRACE_SCOPE:
            trace->expr = "Scope";
            break;
        default:
            break;
        }
    }
    trace->color = color;
    trace->selected = true;
    // The plain pointer is taken before ownership moves into the list. It stays valid through
    // ArrangeTraces, which moves only the owning pointers.
    CTrace* added = trace.get();
    traces->AddToTraces(std::move(trace));
    // Clears the mark on the whole list, the new trace included, so the new one can be marked only
    // after this call.
    traces->SetChanged(false);
    traces->ArrangeTraces();
    added->newly_added = true;
}

namespace {

// add on every trace that the run computes, in calculation order; true when every call was.
// Every trace gets the point, also after one of them failed.
template <class F>
bool EveryComputedTrace(const CTraces& traces, F add) {
    bool ok = true;
    for (int i = 0; i < traces.Count(); ++i) {
        CTrace* t = traces.GetAtCalcOrder(i);
        // add stands before the assignment and does not depend on ok, so an earlier failure cannot
        // skip a later trace. Expression traces are passed over, as are null results from a short
        // calculation order.
        if (t && t->cmp_id >= 0 && !add(*t)) ok = false;
    }
    return ok;
}

} // namespace

// The lock is recursive, so a thread that already holds it may call this.
bool CTran::AddTranPoint(bool replace) {
    CTranLock hold(this);
    return EveryComputedTrace(*traces,
                              [replace](CTrace& t) { return t.TraceAddTranPoint(replace); });
}

bool CTran::AddTranDCPoint(int index) {
    return EveryComputedTrace(*traces, [index](CTrace& t) { return t.TraceAddDCPoint(index); });
}

bool CTran::AddFreqPoint(double f) {
    CTranLock hold(this);
    return EveryComputedTrace(*traces, [f](CTrace& t) { return t.TraceAddFreqPoint(f); });
}

// Clears the marks, sets them again from the run ids found in the traces, then drops the unmarked
// records. With records 0, 1, 2 and runs 0 and 2, record 1 goes. Record 0 has no exemption, and
// runs of expression traces keep no record alive.
void CTran::DeleteEmptyStorage() {
    for (const auto& s : storage)
        if (s) s->in_use = false;
    for (const auto& t : traces->traces) {
        if (!t || t->cmp_id < 0) continue;
        for (const auto& run : t->runs) {
            if (!run) continue;
            if (SStorage* s = GetStorage(run->run_id)) s->in_use = true;
        }
    }
    std::erase_if(storage, [](const std::unique_ptr<SStorage>& s) { return !s || !s->in_use; });
}

bool CTran::ClearAllStorage(bool clear) {
    // Without clear, this only asks whether a record besides that of the current run exists: if
    // record 0 is present it takes two records, otherwise one.
    if (!clear) return GetStorage(0) ? GetStorageSize() >= 2 : GetStorageSize() >= 1;
    for (const auto& t : traces->traces)
        if (t) t->DeleteData(-2);
    // Must follow the deletion, because it keeps the records whose runs are still in the traces.
    DeleteEmptyStorage();
    return true;
}
