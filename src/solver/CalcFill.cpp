// The stamping pass of one solve and the per-step source passes.

#include "document/Cmp.h"
#include "solver/Calc.h"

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
    if (TakeKeptStamps()) return true;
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

void CCalc::KeepStamps() {
    SKeptStamps& kept = kept_stamps_;
    kept.states.resize(2 * run_cmps.size());
    for (std::size_t i = 0; i < run_cmps.size(); i++) {
        const CCmp* cmp = run_cmps[i];
        kept.states[2 * i] = cmp->state;
        kept.states[2 * i + 1] = StampFlags(cmp);
    }
    kept.hash = StatesHash(kept.states);
    kept.pass++;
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
}

bool CCalc::TakeKeptStamps() {
    const SKeptStamps& kept = kept_stamps_;
    if (!kept.valid || !MayKeepStamps() || kept.integration != integration ||
        kept.diode_leak != diode_leak || kept.float_fix != float_fix || kept.zero != Zero() ||
        kept.states.size() != 2 * run_cmps.size())
        return false;
    for (std::size_t i = 0; i < run_cmps.size(); i++) {
        const CCmp* cmp = run_cmps[i];
        if (kept.states[2 * i] != cmp->state || kept.states[2 * i + 1] != StampFlags(cmp))
            return false;
    }
    // As ZeroMatr and the pass left them.
    if (!b_as_kept_) b_rows = kept.b;
    if (!c_as_kept_) c_rows = kept.c;
    b_as_kept_ = c_as_kept_ = true;
    std::copy(kept.u.begin(), kept.u.end(), u.begin());
    std::copy(kept.y.begin(), kept.y.end(), y.begin());
    std::fill(y_imag.begin(), y_imag.end(), 0.0);
    std::fill(singular.begin(), singular.end(), 0);
    stamp_pass = 1;
    RecountMatrixBytes();
    kept_stamp_passes++;
    return true;
}

void CCalc::TieFloatingSections() {
    for (int k = 0; k <= net_count; k++)
        links[k].section = k;
    for (CCmp* cmp : run_cmps) {
        if (IsShell(cmp)) continue;
        cmp->CalcFunc(this, CALC_STAMP_FLOATING, t);
        const int pins = cmp->node_count;
        for (int p = 0; p < pins; p++) {
            const int n = cmp->nodes[p];
            if (n < 0 || n > net_count) continue;
            const int group = cmp->nodes[pins + p];
            if (group == 0) {
                if (links[n].section == 0) continue;
                _setYzFloatingSection(links[n].section, 0);
            }
            for (int q = p - 1; q >= 0; q--) {
                const int m = cmp->nodes[q];
                if (m < 0 || m > net_count || cmp->nodes[pins + q] != group) continue;
                const int a = links[n].section;
                const int b = links[m].section;
                if (a != b) _setYzFloatingSection(std::max(a, b), std::min(a, b));
            }
        }
    }
    // Each section still apart from the reference gets 10 x "zero" to it at its
    // lowest-numbered net.
    for (int k = 1; k <= net_count; k++) {
        const int s = links[k].section;
        if (s == 0) continue;
        AddB(s, s, -10 * Zero());
        _setYzFloatingSection(s, 0);
    }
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
