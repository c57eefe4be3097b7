// The stamping pass of one solve and the per-step source passes.

#include "document/Cmp.h"
#include "solver/Calc.h"
#include "solver/LeastUsed.h"

#include <algorithm>

namespace {

// Beside its state, what a stamping pass follows from of each component.
int StampFlags(const CCmp* cmp) {
    return int(cmp->forced) + 2 * int(cmp->ic_excluded);
}

bool IsShell(const CCmp* cmp) {
    return cmp->model == MODEL_SUBCIR;
}

} // namespace

bool CCalc::CmpPass(CCmp* cmp, std::int32_t op, double at) {
    // Without the hook nothing is checked: the call goes to the model straight.
    if (!stray_stamp_hook) return cmp->CalcFunc(this, op, at);
    struct SOwner {
        const CCmp*& owner;
        ~SOwner() { owner = nullptr; }
    } scope{stamp_owner_};
    stamp_owner_ = cmp;
    return cmp->CalcFunc(this, op, at);
}

void CCalc::CheckStampOwner(int i, int j) {
    const CCmp& cmp = *stamp_owner_;
    const auto owned = [&cmp, this](int n) {
        if (n == 0) return true;
        if (n < 0 || n >= unknown_count) return false;
        if (n >= cmp.first_extra && n < cmp.first_extra + cmp.extra_count) return true;
        for (int p = 0; p < cmp.node_count; p++)
            if (cmp.nodes[p] == n) return true;
        return false;
    };
    if (!owned(i) || (j >= 0 && !owned(j))) stray_stamp_hook(&cmp, i, j);
}

bool CCalc::FillMatr() {
    // New stamps: the factors of the eliminated trapezoidal step no longer hold.
    tran_sparse_ = false;
    dense_step_.Invalidate();
    stamps_.BeginLookup();
    // The states the stamps would take from the waveforms are those a cached pass must have.
    if (MayCacheStamps())
        for (CCmp* cmp : waveform_state_cmps_)
            cmp->StateFromWaveform();
    if (FindStamps()) return true;
    stamp_passes++;
    ZeroMatr();
    // Device models stamp in pass 0, row-replacing blocks in pass 1, so that
    // no additive stamp lands in a row after it was replaced.
    for (int pass = 0; pass < 2; pass++) {
        stamp_pass = pass;
        for (CCmp* cmp : pass == 0 ? run_cmps : SecondPassCmps())
            if (!IsShell(cmp) && !CmpPass(cmp, CALC_STAMP, t)) return false;
    }
    if (float_fix) TieFloatingSections();
    if (UpdateFlags()) {
        bool added = false;
        for (CCmp* cmp : run_cmps)
            if (!IsShell(cmp) && !CmpPass(cmp, CALC_STAMP_SECOND, t)) added = true;
        if (added)
            for (int i = 1; i < unknown_count; i++)
                if (!excluded[i] && !RowHasB(i)) SetRowFlags(i, false);
    }
    const bool linked = CreateYz();
    if (linked && MayCacheStamps()) InsertStamps();
    // The entry rows grow with the stamps they take, and the copy with them.
    if (sparse_rows) RecountMatrixBytes();
    return linked;
}

bool CCalc::MayCacheStamps() const {
    // The stamp hook sees every stamp; a static solve stamps the capacitors' voltages.
    return sparse_rows && step_cmps_valid_ && stamps_by_state_ && !stray_stamp_hook && transient &&
           !steady_state && integration != 0;
}

std::uint64_t CCalc::StampKey(std::vector<int>& states) const {
    states.resize(2 * run_cmps.size());
    for (std::size_t i = 0; i < run_cmps.size(); i++) {
        const CCmp* cmp = run_cmps[i];
        states[2 * i] = cmp->state;
        states[2 * i + 1] = StampFlags(cmp);
    }
    return StatesHash(states);
}

void CCalc::InsertStamps() {
    CStampCache::SEntry& entry =
        stamps_.Insert([this](std::vector<int>& states) { return StampKey(states); });
    entry.integration = integration;
    entry.diode_leak = diode_leak;
    entry.float_fix = float_fix;
    entry.zero = Zero();
    entry.b = b_rows;
    entry.c = c_rows;
    entry.u.assign(u.begin(), u.end());
    entry.y.assign(y.begin(), y.end());
}

bool CCalc::StampsFit(const CStampCache::SEntry& entry, const std::vector<int>* states) const {
    if (entry.integration != integration || entry.diode_leak != diode_leak ||
        entry.float_fix != float_fix || entry.zero != Zero() ||
        entry.states.size() != 2 * run_cmps.size())
        return false;
    if (states) return entry.states == *states;
    for (std::size_t i = 0; i < run_cmps.size(); i++) {
        const CCmp* cmp = run_cmps[i];
        if (entry.states[2 * i] != cmp->state || entry.states[2 * i + 1] != StampFlags(cmp))
            return false;
    }
    return true;
}

bool CCalc::FindStamps() {
    if (!MayCacheStamps()) return false;
    const CStampCache::SEntry& current = stamps_.Current();
    const bool fits = current.valid && StampsFit(current, nullptr);
    if (!fits && !TakeStoredStamps()) return false;
    // As ZeroMatr and the pass left them, swapped in: most hits are only read.
    stamps_.SwapIn(b_rows, c_rows);
    const CStampCache::SEntry& entry = stamps_.Current();
    std::copy(entry.u.begin(), entry.u.end(), u.begin());
    std::copy(entry.y.begin(), entry.y.end(), y.begin());
    std::fill(y_imag.begin(), y_imag.end(), 0.0);
    std::fill(singular.begin(), singular.end(), 0);
    stamp_pass = 1;
    // Rows swapped in trade places with the entry's: the bytes change only at a store hit.
    if (!fits) RecountMatrixBytes();
    kept_stamp_passes++;
    return true;
}

namespace {

// The values of `from` go to `to`, which gives its storage in return where it is of the same
// size (the vectors of one circuit's unknowns are), else a copy.
template <class T>
void Hand(std::vector<T>& from, std::vector<T>& to) {
    if (to.size() == from.size())
        to.swap(from);
    else
        to.assign(from.begin(), from.end());
}

// A list that CreateYz or a start makes afresh before it is read (from the links, the excluded
// unknowns), whatever its length: the two change places.
template <class T>
void HandList(std::vector<T>& from, std::vector<T>& to) {
    to.swap(from);
}

} // namespace

void CCalc::HandSideVectors(CStampCache::SEntry& entry, bool to_entry) {
    const auto hand = [to_entry](auto& working, auto& stored) {
        if (to_entry)
            Hand(working, stored);
        else
            Hand(stored, working);
    };
    hand(excluded, entry.excluded);
    hand(signal_row, entry.signal_row);
    hand(drivers, entry.drivers);
    hand(links, entry.links);
    HandList(link_order, entry.link_order);
    HandList(link_steps_, entry.link_steps);
    HandList(linked_, entry.linked);
    HandList(level_starts_, entry.level_starts);
    if (to_entry)
        step_places_.MoveTo(entry.step_places, entry.id);
    else
        step_places_.MoveFrom(entry.step_places);
}

void CCalc::EvictStamps() {
    stamps_.EvictCurrent(
        b_rows, c_rows,
        [this](const CStampCache::SEntry& entry, const std::vector<int>& states) {
            return StampsFit(entry, &states);
        },
        [this](CStampCache::SEntry& entry) { HandSideVectors(entry, true); });
}

// A stored entry of the present states and modes becomes the current one, the vectors beside
// the rows as it left them (FindStamps copies the rest); the current one is evicted.
bool CCalc::TakeStoredStamps() {
    const int k = stamps_.FindStored(
        [this](std::vector<int>& states) { return StampKey(states); },
        [this](const CStampCache::SEntry& entry, const std::vector<int>& states) {
            return StampsFit(entry, &states);
        });
    if (k < 0) return false;
    CStampCache::SEntry taken = stamps_.TakeStored(static_cast<std::size_t>(k));
    EvictStamps();
    stamps_.MakeCurrent(taken);
    // While an entry is current, these vectors of it are the working ones.
    HandSideVectors(stamps_.Current(), false);
    return true;
}

void CCalc::TieFloatingSections() {
    // The sections as sets of nets, each named by its lowest-numbered net (the reference's
    // set by 0), merged by their names: relabelling every net at each merge would cost the
    // nets times the components.
    for (int k = 0; k <= net_count; k++)
        links[k].section = k;
    const auto find = [this](int n) {
        while (links[n].section != n) {
            const int up = links[links[n].section].section;
            links[n].section = up;
            n = up;
        }
        return n;
    };
    const auto join = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) links[std::max(a, b)].section = std::min(a, b);
    };
    for (CCmp* cmp : run_cmps) {
        if (IsShell(cmp)) continue;
        cmp->CalcFunc(this, CALC_STAMP_FLOATING, t);
        const int pins = cmp->node_count;
        for (int p = 0; p < pins; p++) {
            const int n = cmp->nodes[p];
            if (n < 0 || n > net_count) continue;
            const int group = cmp->nodes[pins + p];
            // The pins of group 0 join the reference, and so each other.
            if (group == 0) {
                join(n, 0);
                continue;
            }
            for (int q = p - 1; q >= 0; q--) {
                const int m = cmp->nodes[q];
                if (m < 0 || m > net_count || cmp->nodes[pins + q] != group) continue;
                join(n, m);
            }
        }
    }
    // Each section still apart from the reference gets 10 x "zero" to it at its
    // lowest-numbered net.
    for (int k = 1; k <= net_count; k++) {
        const int s = find(k);
        if (s == 0) continue;
        AddB(s, s, -10 * Zero());
        links[s].section = 0;
    }
    for (int k = 0; k <= net_count; k++)
        links[k].section = 0;
}

bool CCalc::StepPass(std::int32_t op, double at) {
    for (CCmp* cmp : PassCmps())
        if (!IsShell(cmp) && !CmpPass(cmp, op, at)) return false;
    return true;
}

bool CCalc::CalcY() {
    return StepPass(CALC_OUTPUTS, t);
}

bool CCalc::FillY(double h) {
    return StepPass(CALC_SOURCES, t + h);
}
