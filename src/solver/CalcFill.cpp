// The stamping pass of one solve and the per-step source passes.

#include "document/Cmp.h"
#include "solver/Calc.h"
#include "solver/LeastUsed.h"

#include <algorithm>

namespace {

// Beside its state, what a kept stamping pass follows from of each component.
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
    dense_step_ = false;
    states_now_noted_ = false;
    // The states the stamps would take from the waveforms are those a kept pass must have.
    if (MayKeepStamps())
        for (CCmp* cmp : waveform_state_cmps_)
            cmp->StateFromWaveform();
    if (TakeKeptStamps()) return true;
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
    if (linked && MayKeepStamps()) KeepStamps();
    // The entry rows grow with the stamps they take, and the copy with them.
    if (sparse_rows) RecountMatrixBytes();
    return linked;
}

bool CCalc::MayKeepStamps() const {
    // The stamp hook sees every stamp; a static solve stamps the capacitors' voltages.
    return sparse_rows && step_cmps_valid_ && stamps_by_state_ && !stray_stamp_hook && transient &&
           !steady_state && integration != 0;
}

// The states of the run list as a kept pass holds them.
void CCalc::StatesNow(std::vector<int>& states) const {
    states.resize(2 * run_cmps.size());
    for (std::size_t i = 0; i < run_cmps.size(); i++) {
        const CCmp* cmp = run_cmps[i];
        states[2 * i] = cmp->state;
        states[2 * i + 1] = StampFlags(cmp);
    }
}

int CCalc::SKeptStamps::Modes() const {
    return integration + 4 * int(diode_leak) + 8 * int(float_fix);
}

void CCalc::KeepStamps() {
    SKeptStamps& kept = kept_stamps_;
    // The stamps change no state: the states TakePassAside looked for are the pass's.
    if (states_now_noted_) {
        kept.states.swap(states_now_);
        kept.hash = states_now_hash_;
        states_now_noted_ = false;
    } else {
        StatesNow(kept.states);
        kept.hash = StatesHash(kept.states);
    }
    kept.pass = kept.used = ++pass_clock_;
    kept.id = ++stampings_;
    kept.integration = integration;
    kept.diode_leak = diode_leak;
    kept.float_fix = float_fix;
    kept.zero = Zero();
    kept.b = b_rows;
    kept.c = c_rows;
    kept.u.assign(u.begin(), u.end());
    kept.y.assign(y.begin(), y.end());
    kept.valid = true;
    b_as_kept_ = c_as_kept_ = true;
    b_lent_ = c_lent_ = false;
}

std::size_t CCalc::SKeptStamps::Bytes() const {
    return std::size_t(b.Bytes() + c.Bytes() + HeldBytes(states) + HeldBytes(u) + HeldBytes(y) +
                       HeldBytes(excluded) + HeldBytes(signal_row) + HeldBytes(drivers) +
                       HeldBytes(links) + HeldBytes(link_order) + HeldBytes(link_steps) +
                       HeldBytes(linked) + HeldBytes(level_starts) + HeldBytes(unlinked_places));
}

// Whether a kept pass is the system the present states and modes would stamp: its states
// those of the run list now (states null) or the ones given.
bool CCalc::KeptPassFits(const SKeptStamps& kept, const std::vector<int>* states) const {
    if (kept.integration != integration || kept.diode_leak != diode_leak ||
        kept.float_fix != float_fix || kept.zero != Zero() ||
        kept.states.size() != 2 * run_cmps.size())
        return false;
    if (states) return kept.states == *states;
    for (std::size_t i = 0; i < run_cmps.size(); i++) {
        const CCmp* cmp = run_cmps[i];
        if (kept.states[2 * i] != cmp->state || kept.states[2 * i + 1] != StampFlags(cmp))
            return false;
    }
    return true;
}

bool CCalc::TakeKeptStamps() {
    SKeptStamps& kept = kept_stamps_;
    if (!MayKeepStamps()) return false;
    const bool fits = kept.valid && KeptPassFits(kept, nullptr);
    if (!fits && !TakePassAside()) return false;
    // As ZeroMatr and the pass left them, lent: most passes taken back are only read.
    if (!b_as_kept_) {
        std::swap(b_rows, kept.b);
        b_lent_ = true;
    }
    if (!c_as_kept_) {
        std::swap(c_rows, kept.c);
        c_lent_ = true;
    }
    b_as_kept_ = c_as_kept_ = true;
    std::copy(kept.u.begin(), kept.u.end(), u.begin());
    std::copy(kept.y.begin(), kept.y.end(), y.begin());
    std::fill(y_imag.begin(), y_imag.end(), 0.0);
    std::fill(singular.begin(), singular.end(), 0);
    stamp_pass = 1;
    // Rows lent or taken back trade places with the kept pass's: the bytes change only when a
    // pass comes from aside.
    if (!fits) RecountMatrixBytes();
    kept_stamp_passes++;
    return true;
}

namespace {

// The passes put aside: this many at most, taking this many bytes at most.
constexpr std::size_t kPassesAside = 64;
constexpr std::size_t kPassesAsideBytes = std::size_t(16) << 20;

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

// The vectors beside the rows go from the working ones to the pass (aside) or back.
void CCalc::HandSideVectors(SKeptStamps& pass, bool aside) {
    const auto hand = [aside](auto& working, auto& held) {
        if (aside)
            Hand(working, held);
        else
            Hand(held, working);
    };
    hand(excluded, pass.excluded);
    hand(signal_row, pass.signal_row);
    hand(drivers, pass.drivers);
    hand(links, pass.links);
    HandList(link_order, pass.link_order);
    HandList(link_steps_, pass.link_steps);
    HandList(linked_, pass.linked);
    HandList(level_starts_, pass.level_starts);
    HandList(unlinked_places_, pass.unlinked_places);
    if (aside) {
        pass.all_plain = all_plain_;
        pass.places_made = places_stamping_ == pass.id;
    } else {
        all_plain_ = pass.all_plain;
        places_stamping_ = pass.places_made ? pass.id : 0;
    }
}

void CCalc::LeaveKept(CSparseRows& rows) {
    const bool b = &rows == &b_rows;
    bool& lent = b ? b_lent_ : c_lent_;
    if (lent) {
        (b ? kept_stamps_.b : kept_stamps_.c) = rows;
        lent = false;
    }
    (b ? b_as_kept_ : c_as_kept_) = false;
}

void CCalc::TakeBackLentRows() {
    if (b_lent_) {
        std::swap(b_rows, kept_stamps_.b);
        b_as_kept_ = b_lent_ = false;
    }
    if (c_lent_) {
        std::swap(c_rows, kept_stamps_.c);
        c_as_kept_ = c_lent_ = false;
    }
}

// The kept pass, about to be stamped over, goes aside with the vectors that hold it: in a new
// place while the bounds allow, else in the place of an equal one or the one used longest ago.
void CCalc::PutKeptPassAside() {
    SKeptStamps& kept = kept_stamps_;
    TakeBackLentRows();
    if (!kept.valid) return;
    kept.valid = false;
    if (kept.Bytes() > kPassesAsideBytes / 4) return;
    SKeptStamps* into = nullptr;
    for (SKeptStamps& aside : aside_passes_)
        if (aside.hash == kept.hash && KeptPassFits(aside, &kept.states)) into = &aside;
    if (!into && aside_passes_.size() < kPassesAside &&
        aside_bytes_ + kept.Bytes() <= kPassesAsideBytes)
        into = &aside_passes_.emplace_back();
    if (!into) {
        if (aside_passes_.empty()) return;
        into = &aside_passes_[LeastUsed(aside_passes_)];
    }
    // The storage of the pass given up serves the next kept one.
    aside_bytes_ -= into->Bytes();
    std::swap(*into, kept);
    SKeptStamps& put = *into;
    put.valid = true;
    // The stamps that follow write these vectors afresh, or a pass taken back overwrites them.
    HandSideVectors(put, true);
    aside_bytes_ += put.Bytes();
    kept.valid = false;
}

// A pass put aside for the present states and modes becomes the kept one, the vectors beside
// the rows as it left them (TakeKeptStamps copies the rest); the kept pass goes aside in its
// place.
bool CCalc::TakePassAside() {
    if (aside_passes_.empty()) return false;
    StatesNow(states_now_);
    const std::uint64_t hash = StatesHash(states_now_);
    std::size_t k = 0;
    while (k < aside_passes_.size() &&
           !(aside_passes_[k].hash == hash && KeptPassFits(aside_passes_[k], &states_now_)))
        k++;
    if (k == aside_passes_.size()) {
        states_now_noted_ = true;
        states_now_hash_ = hash;
        return false;
    }
    // The last pass takes its place: the passes aside are found by their states, in no order.
    SKeptStamps taken = std::move(aside_passes_[k]);
    aside_bytes_ -= taken.Bytes();
    if (k + 1 < aside_passes_.size()) aside_passes_[k] = std::move(aside_passes_.back());
    aside_passes_.pop_back();
    PutKeptPassAside();
    std::swap(kept_stamps_, taken);
    // While a pass is the kept one, these vectors of it are the working ones.
    SKeptStamps& kept = kept_stamps_;
    HandSideVectors(kept, false);
    kept.pass = kept.used = ++pass_clock_;
    b_as_kept_ = c_as_kept_ = false;
    return true;
}

void CCalc::ForgetKeptPasses() {
    // Lent rows stay the working ones.
    b_lent_ = c_lent_ = false;
    kept_stamps_.valid = false;
    std::vector<SKeptStamps>().swap(aside_passes_);
    aside_bytes_ = 0;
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
