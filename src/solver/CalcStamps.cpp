// Branch stamps: each writes its coupling into the net rows (column k), its
// branch equation into row k and the branch value into u[k].

#include "document/Doc.h"
#include "solver/Calc.h"

#include <algorithm>
#include <cmath>

namespace {

// A trial step's right-hand sides are sums of terms of the nets' own scale (2C/dt times the
// potentials) that the cancellation rule cuts at Zero() of their size, so its potentials differ
// from the switching search's by a few times Zero() of theirs. An off diode whose excess lies
// within this many of those is no switching that halving the step could locate: chasing it
// halves every step down to the least.
constexpr double kTrialBand = 4;

// The branch current x[k] leaves i and enters j.
void CurrentLeaving(CCalc& c, int i, int j, int k) {
    c.AddB(i, k, -1);
    c.AddB(j, k, +1);
}

// The branch current x[k] enters i and leaves j.
void CurrentEntering(CCalc& c, int i, int j, int k) {
    c.AddB(i, k, +1);
    c.AddB(j, k, -1);
}

// Row k states x[j] - x[i] (plus what the caller adds).
void VoltageRow(CCalc& c, int i, int j, int k) {
    c.AddB(k, i, -1);
    c.AddB(k, j, +1);
}

// x[k] = 0, and k takes no part in the elimination.
void HoldAtZero(CCalc& c, int k) {
    c.SetB(k, k, 1);
    c.excluded[k] = 1;
}

} // namespace

void CCalc::ClearB(int i) {
    DetachRows(b_rows);
    if (sparse_rows) {
        b_rows.Zero(b_rows[i]);
    } else {
        for (int j = 0; j < unknown_count; j++)
            b_matrix[i][j] = 0;
    }
    SetB(i, i, 1);
    u[i] = 0;
}

bool CCalc::SetR(int i, int j, double R) {
    if (i == j) return true;
    if (R == 0) {
        SetError("Zero resistance");
        return false;
    }
    const double g = std::isinf(R) ? 0.0 : 1.0 / R;
    AddB(i, i, -g);
    AddB(i, j, g);
    AddB(j, i, g);
    AddB(j, j, -g);
    return true;
}

bool CCalc::SetShort(int i, int j, int k, double V) {
    if (i == j && V == 0) return true;
    CurrentEntering(*this, i, j, k);
    VoltageRow(*this, i, j, k);
    SetU(k, V);
    return true;
}

bool CCalc::SetV(int i, int j, int k, double V) {
    if (i == j) {
        if (V == 0) return true;
        SetError("Short circuit");
        return false;
    }
    CurrentLeaving(*this, i, j, k);
    VoltageRow(*this, i, j, k);
    SetU(k, V);
    return true;
}

bool CCalc::SetOpen(int i, int j, int k, double I) {
    if (i != j) CurrentEntering(*this, i, j, k);
    SetB(k, k, 1);
    SetU(k, I);
    return true;
}

bool CCalc::SetI(int i, int j, int k, double I) {
    if (i != j) CurrentLeaving(*this, i, j, k);
    SetB(k, k, 1);
    SetU(k, I);
    return true;
}

void CCalc::NoteDevice(int k, int i, int j) {
    if (!sparse_rows || i == j) return;
    const std::size_t size = 2 * static_cast<std::size_t>(unknown_count);
    if (device_ends_.size() != size) device_ends_.assign(size, -1);
    if (k <= 0 || k >= unknown_count) return;
    device_ends_[2 * static_cast<std::size_t>(k)] = i;
    device_ends_[2 * static_cast<std::size_t>(k) + 1] = j;
}

bool CCalc::SetSwitch(int i, int j, int k, int closed) {
    if (closed == 0) {
        HoldAtZero(*this, k);
        NoteDevice(k, i, j);
        return true;
    }
    SetYzShort(i, j);
    NoteDevice(k, i, j);
    if (i != j) {
        CurrentEntering(*this, i, j, k);
        VoltageRow(*this, i, j, k);
        SetU(k, 0);
    }
    return true;
}

bool CCalc::SetSwitchR(int i, int j, int k, double R) {
    if (i == j || std::isinf(R)) {
        HoldAtZero(*this, k);
        if (i != j) CurrentEntering(*this, i, j, k);
        return true;
    }
    CurrentEntering(*this, i, j, k);
    if (R == 0) {
        VoltageRow(*this, i, j, k);
    } else {
        const double g = 1.0 / R;
        AddB(k, i, -g);
        AddB(k, j, g);
        SetB(k, k, -1);
    }
    return true;
}

bool CCalc::SetVCVS(int i, int j, int ci, int cj, int k, double K) {
    if (!std::isinf(K)) {
        if (i != j) {
            CurrentLeaving(*this, i, j, k);
            VoltageRow(*this, i, j, k);
            SetU(k, 0);
        }
        if (ci != cj) {
            AddB(k, ci, K);
            AddB(k, cj, -K);
        }
        return true;
    }
    if (i != j) CurrentLeaving(*this, i, j, k);
    if (ci != cj) {
        AddB(k, ci, 1);
        AddB(k, cj, -1);
    }
    return true;
}

bool CCalc::SetCCVS(int i, int j, int k, int kc, double K) {
    if (!std::isinf(K)) {
        if (i != j) {
            CurrentLeaving(*this, i, j, k);
            VoltageRow(*this, i, j, k);
            SetU(k, 0);
        }
        AddB(k, kc, -K);
        return true;
    }
    if (i != j) CurrentLeaving(*this, i, j, k);
    AddB(k, kc, -1);
    return true;
}

bool CCalc::SetCCCS(int i, int j, int k, int kc, double K) {
    if (i != j) CurrentLeaving(*this, i, j, k);
    if (!std::isinf(K)) {
        SetB(k, k, 1);
        SetU(k, 0);
        AddB(k, kc, -K);
    } else {
        SetB(k, kc, -1);
    }
    return true;
}

bool CCalc::SetVCCS(int i, int j, int ci, int cj, int k, double K) {
    if (i != j) CurrentLeaving(*this, i, j, k);
    if (!std::isinf(K)) {
        SetB(k, k, 1);
        SetU(k, 0);
        if (ci != cj) {
            AddB(k, ci, K);
            AddB(k, cj, -K);
        }
    } else if (ci != cj) {
        AddB(k, ci, 1);
        AddB(k, cj, -1);
    }
    return true;
}

bool CCalc::SetD(int i, int j, int k, int on, double Vd, bool leak) {
    if (on != 0 && !std::isinf(Vd)) {
        if (Vd == 0) {
            SetYzShort(i, j);
            if (i == j) return true;
        } else {
            SetYzConst(i, j, Vd);
        }
        NoteDevice(k, i, j);
        // The forward current flows from the anode j to the cathode i.
        CurrentEntering(*this, i, j, k);
        VoltageRow(*this, i, j, k);
        SetU(k, Vd);
        return true;
    }
    SetB(k, k, 1);
    NoteDevice(k, i, j);
    if (!leak && !diode_leak) {
        excluded[k] = 1;
        return true;
    }
    // x[k] follows the voltage across the diode without entering the nets.
    const double g = 10 * Zero();
    AddB(k, i, g);
    AddB(k, j, -g);
    return true;
}

bool CCalc::SetFunction(CCmp*, int n, int c, int constant, double v) {
    if (n >= unknown_count) {
        x[n] = v;
        return true;
    }
    if (constant != 0) {
        ClearB(n);
        SetU(n, v);
        SetYzConst(0, n, v);
        return true;
    }
    if (c != 0) {
        if (n != 0) {
            AddB(0, c, -1);
            AddB(n, c, +1);
            AddB(c, 0, -1);
            AddB(c, n, +1);
            SetU(c, 0);
        }
        SetYsignal(c);
        SetYzSignal(0, n, c);
        return true;
    }
    ClearB(n);
    SetYsignal(n);
    SetYzSignal(0, n, n);
    return true;
}

void CCalc::FillFunction(int n, double v) {
    if (n < unknown_count)
        SetY(n, v);
    else
        x[n] = v;
}

double CCalc::LogicalToDouble(int level) const {
    return level == 1 ? doc->logic_high : doc->logic_low;
}

bool CCalc::SetLogical(int n, int level) {
    const double v = LogicalToDouble(level);
    if (n >= unknown_count) {
        x[n] = v;
        return true;
    }
    ClearB(n);
    SetU(n, v);
    SetYzConst(0, n, v);
    return true;
}

bool CCalc::GetLogical(int n) const {
    return x[n] > doc->logic_threshold;
}

bool CCalc::CheckDState(bool commit, int& state, int i, int j, int k, double Vf, double Vr,
                        bool reverse) {
    int next = state;
    if (state != 0) {
        const double I = x[k];
        if ((state == 1 && I < 0) || (state == -1 && I > 0)) next = 0;
    } else {
        // A difference that cancels, like an exact 0, turns nothing on; in a trial step, neither
        // does an excess within the band of the solutions' rounding.
        const double V = sub_rule(x[j], x[i]);
        const double band =
            commit ? 0.0 : kTrialBand * Zero() * std::max(std::fabs(x[i]), std::fabs(x[j]));
        if (!std::isinf(Vf) && !std::isnan(Vf)) {
            if (sub_rule(V, Vf) > band) next = 1;
        }
        if (next == 0 && reverse && !std::isinf(Vr) && !std::isnan(Vr)) {
            if (sub_rule(V, Vr) < -band) next = -1;
        }
    }
    if (next == state) {
        if (!commit) return false;
        if (state != 0 && singular[k] != 0)
            next = 0;
        else if (state == 0 && singular[i] != singular[j])
            next = 1;
        else
            return false;
    }
    if (commit) state = next;
    return true;
}

bool CCalc::sum_new(double& acc, double v) const {
    if (v == 0) return acc != 0;
    if (acc == 0) {
        acc = v;
        return true;
    }
    acc += v;
    if (acc == 0) return false;
    if (std::isfinite(acc) && std::fabs(acc) <= std::fabs(v) * Zero()) {
        acc = 0;
        return false;
    }
    return true;
}
