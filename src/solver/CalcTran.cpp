// The transient run: its state machine, the run list and the steps of one
// call. States: 0 build, 1 and 2 initial conditions, 3 cross a switching
// instant, 4 backward-Euler start-up, 5 trapezoidal start, 6 steps with the
// eliminated trapezoidal matrix, 7 trapezoidal steps with fresh stamps.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "solver/Calc.h"
#include "solver/PWL.h"
#include "values/Compare.h"
#include "values/NumText.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsShell(const CCmp* cmp) {
    return cmp->model == MODEL_SUBCIR;
}

bool IsNumber(double v) {
    return !std::isnan(v);
}

} // namespace

bool CCalc::sim_start() {
    // A new run: every trace gets an empty current run.
    if (CTran* tran = doc->tran.get(); tran && tran->traces) {
        CTranLock lock(tran);
        tran->traces->CreateRunData(true);
    }
    InitCalc(true);
    return true;
}

bool CCalc::CheckStepSettings() {
    // As the settings window takes them when typed: a stored start or screen may still be
    // no number or infinite, which would make a run that never reaches its end.
    for (const double v : {tran_start, tran_screen}) {
        if (std::isnan(v)) {
            SetError("Invalid value\nNot a number");
            return false;
        }
        if (std::isinf(v)) {
            SetError("Infinite value not allowed");
            return false;
        }
    }
    if (!(tran_screen > 0)) {
        SetError("Screen <= 0");
        return false;
    }
    if (!(std::isfinite(tran_step) && tran_step > 0)) {
        SetError("The time step must be a positive number");
        return false;
    }
    // Beyond 2^53 steps a screen's steps can no longer be counted one by one (a double then
    // skips whole numbers), and a step must still move the time on at the screen's end.
    const double end = tran_start + tran_screen;
    if (tran_screen / tran_step > 0x1p53 || !std::isfinite(end) || !(end + tran_step > end)) {
        SetError("Step too small: the steps of one screen cannot be counted");
        return false;
    }
    if (tran_step > kMaxStepScreens * tran_screen) {
        SetError("Step too large: one step spans more than a million screens");
        return false;
    }
    const int m = StepMode();
    if (m == 0) return true;
    const double a = MinStepFactor();
    const double f = RestartFactor();
    if (!(std::isfinite(a) && a > 0) || !(std::isfinite(f) && f > 0)) {
        SetError("The step factors of the step mode must be positive numbers");
        return false;
    }
    return true;
}

double CCalc::ShortestInterval() const {
    // The operating point of an AC run steps through no time.
    if (!transient || steady_state) return 0;
    return kResolvedFraction * (std::fabs(tran_start) + tran_screen);
}

bool CCalc::sim_execute() {
    ResetTimeout();
    ClearError();
    const int bits = commands.load();
    if (bits == CalcCommand::kTraces) {
        if (!calc_init_traces()) return false;
        commands.fetch_and(~CalcCommand::kTraces);
    } else if (bits != 0) {
        // The settings window may store a new step while the run computes, under this lock.
        CTranLock lock(doc->tran.get());
        tran_step = doc->step;
        run_state = kRunSetUp;
    }
    static const char* const kCodes[] = {"1001", "1002", "1003", "1004", "1005", "1006", "1007"};
    const int state = run_state;
    bool ok = false;
    switch (state) {
    case kRunSetUp:
        ok = sim_init(bits);
        break;
    case kRunInitial:
    case kRunReinit:
        ok = sim_ic();
        break;
    case kRunNewState:
        ok = sim_state();
        break;
    default:
        ok = sim_step();
        break;
    }
    if (!ok) {
        // A run told to terminate ends without a message; SetUnknownError keeps to that.
        if (state < kRunOneStep) SetUnknownError(kCodes[state]);
        return false;
    }
    ClearError();
    return true;
}

bool CCalc::sim_init(int bits) {
    // Refused before anything is built: a step or factor that is zero, negative
    // or not finite would divide by zero or never advance.
    if (!CheckStepSettings()) return false;
    if (bits & CalcCommand::kEdited) {
        run_cmps.clear();
        net_counter = 0;
        if (!InitCmps(doc->cmps.get())) {
            SetUnknownError("1008");
            return false;
        }
        NodeChange();
        if (!CreateMatr()) {
            SetUnknownError("1009");
            return false;
        }
    }
    if ((bits & (CalcCommand::kTraces | CalcCommand::kEdited)) && !calc_init_traces()) {
        SetUnknownError("1010");
        return false;
    }
    MakeStepCmps();
    h_nominal = h_limit = h_step = h_min = tran_step;
    std::fill(std::begin(search_limits), std::end(search_limits), 10);
    commands.fetch_and(~bits);
    run_state = kRunInitial;
    return true;
}

void CCalc::MakeStepCmps() {
    step_cmps_.clear();
    pass_cmps_.clear();
    second_pass_cmps_.clear();
    waveform_state_cmps_.clear();
    // The parameters may have changed with the run list: no earlier pass is taken back.
    stamps_.Clear();
    ClearFactorCaches();
    stamps_by_state_ = true;
    states_guessable_ = true;
    switch_memory_.Clear();
    for (CCmp* cmp : run_cmps) {
        if (!cmp || !cmp->StampsByState()) stamps_by_state_ = false;
        if (cmp && !IsShell(cmp) && !cmp->StateFollowsSolution()) states_guessable_ = false;
        if (cmp && !cmp->RowMarks(EPassMarks::kIdleInSteps)) {
            step_cmps_.push_back(cmp);
            if (!cmp->RowMarks(EPassMarks::kQuietInSteps)) pass_cmps_.push_back(cmp);
        }
        if (cmp && !cmp->RowMarks(EPassMarks::kFirstPassOnly)) second_pass_cmps_.push_back(cmp);
        if (cmp && cmp->StateFollowsWaveform()) waveform_state_cmps_.push_back(cmp);
    }
    step_cmps_valid_ = true;
}

bool CCalc::InitCmps(CCmps* cmps) {
    step_cmps_valid_ = false;
    if (!cmps) return true;
    net_counter = cmps->CreateNewNodes(net_counter);
    bool ok = true;
    for (const auto& owned : cmps->list) {
        CCmp* cmp = owned.get();
        if (!cmp || cmp->IsDisabled()) continue;
        cmp->owner = cmps;
        run_cmps.push_back(cmp);
        if (!cmp->CheckParams(this)) ok = false;
        if (cmp->model != cmp->run_model) {
            cmp->ClearCmp();
            cmp->CalcFunc(this, CALC_CLEAR, t);
        }
        if (cmp->model == MODEL_PWL && !cmp->pwl.InitPWL(this)) {
            SetUnknownError("1026");
            return false;
        }
        if (cmp->model == MODEL_SUBCIR && !cmp->subcir.InitSubCir(this)) {
            SetUnknownError("1025");
            return false;
        }
        if (!cmp->CalcFunc(this, CALC_INIT, t)) {
            SetUnknownError("1027");
            return false;
        }
        doc->clear_func_list();
        cmp->run_model = cmp->model;
    }
    return ok;
}

bool CCalc::calc_init_traces() {
    CTran* tran = doc->tran.get();
    if (!tran || !tran->traces) return true;
    CTranLock lock(tran);
    tran->traces->InitTraces(this);
    error_text = tran->traces->CreateRecalcOrder();
    return error_text.empty();
}

bool CCalc::calc_add_tran_data() {
    for (CCmp* cmp : PassCmps())
        if (cmp && !IsShell(cmp) && !cmp->CalcFunc(this, CALC_ACCEPT, t)) return false;
    // Before "start", and while a start trigger waits, each trace keeps only its newest
    // point unless points before start are stored.
    const bool replace = !doc->sbs && (CompareValues(t, tran_start) < 0 || !no_start_trigger);
    CTran* tran = doc->tran.get();
    return tran ? tran->AddTranPoint(replace) : true;
}

void CCalc::calc_update_inputs() {
    for (CCmp* cmp : run_cmps)
        if (!IsShell(cmp)) cmp->CalcFunc(this, CALC_UPDATE_INPUTS, t);
}

void CCalc::GetCurState() {
    if (run_state == kRunSetUp) return;
    for (CCmp* cmp : run_cmps)
        if (!IsShell(cmp)) cmp->CalcFunc(this, CALC_GET_STATE, 0);
}

void CCalc::OnPause() {
    for (CCmp* cmp : run_cmps)
        if (cmp->model == MODEL_DLL) cmp->CalcFunc(this, CALC_PAUSE, t);
}

bool CCalc::sim_stop() {
    if (doc && doc->cmps) {
        for (const auto& cmp : doc->cmps->list) {
            if (!cmp) continue;
            cmp->ClearCmp();
            cmp->CalcFunc(this, CALC_CLEAR, t);
        }
    }
    ClearCalc();
    if (!error_text.empty())
        error_text = "Transient error:\nt=" + sprintf3(t, 6) + "\n" + error_text;
    return true;
}

int CCalc::calc_steady_state() {
    // A static transient solve in which the models take the steady-state form of their
    // transient stamps: the AC build reserved no unknowns for their other forms.
    struct SSteadyState {
        CCalc& calc;
        ~SSteadyState() { calc.transient = calc.steady_state = false; }
    } scope{*this};
    transient = steady_state = true;
    return calc_ic(false);
}

bool CCalc::sim_ic() {
    const int r = calc_ic(false);
    if (r == 0) {
        calc_update_inputs();
        if (first_point) {
            first_point = false;
            if (!calc_add_tran_data()) {
                SetUnknownError("1011");
                return false;
            }
        }
        GetCurState();
        run_state = kRunNewState;
        calc_new_lin_step();
        return true;
    }
    if (r == 5) return true;
    if (r != 3 && error_text.empty()) error_text = "No solution in sim_ic: reason unknown";
    return false;
}

bool CCalc::sim_state() {
    if (!CalcY()) return false;
    dt = h_step;
    if (StepMode() != 0 && IsNumber(next_event) && t + dt > next_event)
        dt = std::max(next_event - t, h_min);
    const int r = calc_ic(true);
    if (r == 0) {
        t += dt;
        if (!calc_add_tran_data()) {
            SetUnknownError("1012");
            return false;
        }
        if (!calc_check_zone(true)) {
            SetUnknownError("1013");
            return false;
        }
        run_state = reinit_request ? kRunReinit : zone_changed ? kRunNewState : kRunStartUp;
        if (zone_changed) calc_new_lin_step();
        startup_count = 0;
        startup_limit = 0;
        return true;
    }
    if (r == 5) return true;
    if (r != 3 && error_text.empty()) error_text = "No solution in sim_state: reason unknown";
    return false;
}

bool CCalc::sim_step() {
    const int m = StepMode();
    const double restart = RestartFactor();
    ToPrev();
    std::copy(y.begin(), y.begin() + unknown_count, y_prev.begin());
    if (!CalcY()) {
        SetUnknownError("1014");
        return false;
    }
    if (IsNumber(next_event) && CompareValues(t, next_event) >= 0) {
        calc_new_lin_step();
        run_state = kRunNewState;
        return true;
    }
    if (m != 0) {
        bool startup_step = false;
        if (run_state == kRunStartUp && startup_count == 1) {
            // The second start-up step: the rest of the nominal step in equal parts.
            const double first = h_step;
            h_step = restart * h_nominal;
            const double rem = h_nominal - 2 * first;
            const double parts = std::floor(rem / h_step);
            if (parts > 0 && parts < 1e9) {
                const int n = static_cast<int>(parts);
                h_step = rem / (n + 1);
                if (h_step > 0) {
                    dt = h_step;
                    startup_limit = n + 2;
                    startup_step = true;
                }
            }
            if (!startup_step) {
                startup_limit = 0;
                run_state = kRunFirstTrapezoid;
            }
        }
        if (!startup_step && run_state == kRunFirstTrapezoid) {
            if (IsNumber(next_event)) {
                // A whole number of nominal steps ends exactly at a near event.
                const double rem = next_event - t;
                const double q = rem / h_nominal;
                if (q < 100) {
                    const double n = std::floor(q);
                    if (CompareValues(rem, h_nominal * n) != 0) h_nominal = rem / (n + 1);
                }
            }
            dt = h_nominal;
        }
    }
    if (IsNumber(next_event) && t + dt > next_event) {
        if (m != 0) dt = std::max(next_event - t, h_min);
        if (run_state != kRunStartUp) run_state = kRunOneStep;
    }

    switch (run_state) {
    case kRunStartUp:
        if (!calc_back()) {
            SetUnknownError("1018");
            return false;
        }
        break;
    case kRunFirstTrapezoid:
        dt = h_nominal;
        if (!calc_start_transient()) return false;
        run_state = kRunTrapezoid;
        if (!calc_transient()) {
            SetUnknownError("1015");
            return false;
        }
        break;
    case kRunTrapezoid:
        if (!calc_transient()) {
            SetUnknownError("1016");
            return false;
        }
        break;
    default:
        if (!calc_1_transient()) {
            SetUnknownError("1017");
            return false;
        }
        break;
    }

    // 0: no change seen, 1: a change seen, 2: a half step after a change accepted.
    int halving = 0;
    for (;;) {
        bool changed = state_check_all(false);
        if (!changed) {
            if (!calc_check_zone(false)) {
                SetUnknownError("1019");
                return false;
            }
            changed = zone_changed;
        }
        if (changed) {
            zone_changed = true;
            if (halving == 0) halving = 1;
            FromPrev();
            std::copy(y_prev.begin(), y_prev.begin() + unknown_count, y.begin());
            if (run_state != kRunStartUp) run_state = kRunOneStep;
        } else {
            t += dt;
            if (halving == 0) {
                if (!calc_add_tran_data()) {
                    SetUnknownError("1020");
                    return false;
                }
                if (run_state == kRunStartUp && doc->so) {
                    const int old_count = startup_count;
                    startup_count++;
                    if (!(old_count <= 0 || startup_count < startup_limit))
                        run_state = kRunFirstTrapezoid;
                } else if (run_state == kRunStartUp) {
                    run_state = kRunFirstTrapezoid;
                }
                return true;
            }
            halving = 2;
        }

        // Halving: bracket the switching instant.
        if (m == 0) {
            h_step = dt;
            break;
        }
        if (dt > 1.5 * h_min) {
            dt *= 0.5;
            ToPrev();
            std::copy(y.begin(), y.begin() + unknown_count, y_prev.begin());
            if (run_state == kRunOneStep) {
                if (!calc_1_transient()) {
                    SetUnknownError("1021");
                    return false;
                }
            } else if (!calc_back()) {
                SetUnknownError("1022");
                return false;
            }
            continue;
        }
        if (halving == 2 && !calc_add_tran_data()) {
            SetUnknownError("1023");
            return false;
        }
        h_step = h_nominal * restart;
        if (IsNumber(next_event) && t + h_step > next_event) h_step = next_event - t;
        break;
    }

    // Commit at the located instant.
    GetCurState();
    if (!calc_check_zone(true)) {
        SetUnknownError("1024");
        return false;
    }
    if (reinit_request || run_state == kRunReinit)
        run_state = kRunReinit;
    else
        run_state = kRunNewState;
    if (zone_changed) calc_new_lin_step();
    return true;
}
