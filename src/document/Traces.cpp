// The trace list: its order, lookups, scales and the run data of its traces.

#include "document/Traces.h"

#include "document/Trace.h"
#include "document/Tran.h"
#include "solver/Data.h"

#include <algorithm>
#include <utility>

namespace {

bool IsDigitalOrBus(const CTrace* trace) {
    return trace && (trace->mode == TRACE_DIGITAL || trace->mode == TRACE_BUS);
}

} // namespace

CTraces::CTraces(CTran* owner) : analysis(owner) {}

CTraces::~CTraces() = default;

void CTraces::ClearTraces() {
    traces.clear();
}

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

void CTraces::InsertToTraces(int i, std::unique_ptr<CTrace> trace) {
    traces.insert(traces.begin() + i, std::move(trace));
}

void CTraces::Swap(int i, int j) {
    std::swap(traces[std::size_t(i)], traces[std::size_t(j)]);
}

void CTraces::RemoveAt(int i) {
    traces.erase(traces.begin() + i);
}

void CTraces::AddToTraces(std::unique_ptr<CTrace> trace) {
    if (!IsDigitalOrBus(trace.get())) {
        traces.push_back(std::move(trace));
        return;
    }
    trace->window = 0;
    const auto firstAnalog =
        std::find_if(traces.begin(), traces.end(),
                     [](const std::unique_ptr<CTrace>& t) { return !IsDigitalOrBus(t.get()); });
    traces.insert(firstAnalog, std::move(trace));
}

bool CTraces::ArrangeTraces() {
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

CTrace* CTraces::GetTraceID(int id) const {
    for (const auto& t : traces)
        if (t && t->unique_id == id) return t.get();
    return nullptr;
}

int CTraces::GetLegendTrace(int n) const {
    if (n < 0) return -1;
    for (int i = 0; i < Count(); ++i) {
        const CTrace* t = GetAt(i);
        if (t && t->plot && n-- == 0) return i;
    }
    return -1;
}

namespace {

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

CTrace* CTraces::GetAtCalcOrder(int p) const {
    if (p < 0 || p >= Count()) return nullptr;
    if (!has_calc_order) return GetAt(p);
    if (p >= int(calc_order.size())) return nullptr;
    return GetAt(calc_order[std::size_t(p)]);
}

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

void CTraces::GetTraceScales(STraceScale* out) const {
    if (!out) return;
    std::size_t k = 0;
    for (const auto& t : traces)
        if (t) out[k++] = STraceScale{t->unique_id, t->scale, t->mid};
    out[k] = STraceScale{0, 0.0, 0.0};
}

void CTraces::SetTraceScales(const STraceScale* in) {
    if (!in) return;
    for (; in->id >= 1; ++in) {
        if (CTrace* t = GetTraceID(in->id)) {
            t->scale = in->scale;
            t->mid = in->mid;
        }
    }
}
