// The switching-state search, which finds a set of component states that
// agrees with its own solution and detects cycles by remembering every state
// vector tried, and the step control that chooses the step lengths.

#include "document/Cmp.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "values/Compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

bool IsShell(const CCmp* cmp) {
    return cmp->model == MODEL_SUBCIR;
}

// The passes of the search raise the tolerance while it stays below this.
constexpr double kTolLimit = 3e-8;

// A chain guessed ahead within a search: up to this many components turned in each pass, in
// this many passes one after the other (a guess costs a pass when the chain is shorter), and
// the components guessed after each of them at first. A bound below kAheadHalved is left to
// the search's own passes, which take no more passes than halving it would.
constexpr std::size_t kAheadWidth = 2;
constexpr std::size_t kAheadSeen = 4;
constexpr int kAheadFirst = 2;
constexpr int kAheadHalved = 4;

} // namespace

int CCalc::StepMode() const {
    return std::clamp(int(doc->step_mode), 0, STEP_MODES - 1);
}

double CCalc::MinStepFactor() const {
    return doc->step_min_factor[StepMode()];
}

double CCalc::RestartFactor() const {
    return doc->step_restart_factor[StepMode()];
}

int CCalc::calc_ic(bool step) {
    search_note.clear();
    run_zero = doc->zero;
    one_change = false;
    ClearError();
    trigger_cmp = nullptr;
    transition_taken_ = transition_guessed_ = false;
    transitions_off_ = !remember_transitions;
    ahead_off_ = !guess_ahead;
    ahead_used_ = false;
    if (step) step_searches++;
    std::copy(x.begin(), x.begin() + unknown_count, x_prev.begin());
    for (CCmp* cmp : run_cmps) {
        cmp->saved_state = cmp->state;
        cmp->ic_excluded = false;
    }

    int result = 0;
    bool found = false;
    // At least one pass, whatever the tolerance: a result of 0 must come with
    // a solution of the present states.
    do {
        for (int k = 0; k < 10 && !found; k++) {
            const bool unlimited = k >= 5;
            const int v = k % 5;
            int variant = 0;
            CCmp* forced = nullptr;
            switch (v) {
            case 0:
                variant = 0;
                break;
            case 1:
                variant = 1;
                one_change = true;
                break;
            case 2:
                if (!trigger_cmp || trigger_cmp->model != MODEL_DIODE) continue;
                variant = 2;
                forced = trigger_cmp;
                forced->forced = true;
                break;
            case 3:
                variant = 2;
                diode_leak = true;
                break;
            default:
                variant = 2;
                float_fix = true;
                break;
            }
            result = _calc_ic(step, variant, unlimited ? 1 : 0);
            one_change = false;
            diode_leak = false;
            float_fix = false;
            if (forced) forced->forced = false;
            found = result != 6 && result != 7;
            if ((transition_taken_ || ahead_used_) && (result == 1 || !found)) {
                // The remembered or guessed states led nowhere here: the search goes its own
                // way.
                if (transition_taken_) transitions_off_ = true;
                if (ahead_used_) ahead_off_ = true;
                transition_taken_ = transition_guessed_ = ahead_used_ = false;
                for (CCmp* cmp : run_cmps)
                    cmp->state = cmp->saved_state;
                ClearError();
                search_note.clear();
                trigger_cmp = nullptr;
                found = false;
                k--;
            }
        }
        if (found) break;
        run_zero *= 10;
    } while (run_zero < kTolLimit);

    if (result == 6) {
        AnsiString msg = "No solution ";
        if (trigger_cmp)
            msg += " while calculating switching triggered by " + trigger_cmp->GetFullName();
        msg += search_note;
        if (infinite_seen) {
            error_text = msg;
            result = 7;
        } else if (doc->ise) {
            result = 0;
        } else {
            error_text = msg;
            error_kind = 1;
        }
    }
    run_zero = doc->zero;
    state_clear();
    return result;
}

int CCalc::_calc_ic(bool step, int variant, int unlimited) {
    if (step) return search_ic(true, variant, unlimited, nullptr);
    // A static search first lets the switching states answer an infinite solution before any
    // initial condition is given up: a blocking diode may have to carry a stored inductor
    // current. When that finds no consistent finite solution, the search is repeated from the
    // same start, giving the initial conditions up at the first infinite solution.
    CCmp* const trigger = trigger_cmp;
    const AnsiString error = error_text;
    const AnsiString note = search_note;
    bool deferred = false;
    const int result = search_ic(false, variant, unlimited, &deferred);
    if (!deferred || (result != 6 && result != 7)) return result;
    for (CCmp* cmp : run_cmps)
        cmp->state = cmp->saved_state;
    trigger_cmp = trigger;
    error_text = error;
    search_note = note;
    return search_ic(false, variant, unlimited, nullptr);
}

int CCalc::search_ic(bool step, int variant, int unlimited, bool* deferred) {
    infinite_seen = false;
    if (!state_init()) return 2;
    const auto restore = [this] {
        for (CCmp* cmp : run_cmps)
            cmp->state = cmp->saved_state;
    };
    const auto note_infinity = [this] {
        calc_infinity_error();
        if (search_note.empty()) search_note = "\n" + error_text;
        infinite_seen = true;
    };
    const auto has_infinite = [this] {
        for (int i = 1; i < unknown_count; i++)
            if (singular[i] == -1) return true;
        return false;
    };

    int iteration = 1;
    int done = 0;
    // The passes that solved a guess ahead, which the limit leaves out: each either turns a
    // chain on by its guess's length or halves it.
    int guessed = 0;
    bool ic_changed = false;
    // The messages as they stood before a jump, for a search that gives it up.
    AnsiString jump_error;
    AnsiString jump_note;
    while (!terminate.load()) {
        if (pause.load()) {
            ClearError();
            std::copy(x_prev.begin(), x_prev.begin() + unknown_count, x.begin());
            restore();
            pause.store(false);
            return 5;
        }
        if (!unlimited && done - guessed >= search_limits[variant]) {
            restore();
            return 6;
        }
        if (IsTimeout()) {
            error_text = "Time-out while calculating switching ";
            error_text +=
                trigger_cmp ? "triggered by " + trigger_cmp->GetFullName() : ": reason unknown";
            return 4;
        }
        std::copy(x_prev.begin(), x_prev.begin() + unknown_count, x.begin());
        int switched = 0;
        if (step) {
            step_search_passes++;
            if (ahead_.pending) guessed++;
            if (!calc_back()) return 1;
            infinite_seen = false;
            if (has_infinite()) note_infinity();
        } else {
            if (!calc_stat()) return 1;
            for (;;) {
                infinite_seen = false;
                if (!has_infinite()) break;
                note_infinity();
                if (deferred && !ic_changed) {
                    switched = state_change();
                    if (switched != 0) {
                        *deferred = true;
                        break;
                    }
                    // The states agree with the infinite solution although the initial
                    // conditions were kept for them: the caller searches again without that.
                    if (*deferred) return 7;
                }
                // The first component that can still give up its initial condition does.
                CCmp* changed = nullptr;
                for (CCmp* cmp : run_cmps) {
                    if (IsShell(cmp) || cmp->ic_excluded) continue;
                    if (!cmp->CalcFunc(this, CALC_CHECK_IC, 0)) {
                        changed = cmp;
                        break;
                    }
                }
                if (!changed) break;
                changed->ic_excluded = true;
                ic_changed = true;
                ClearError();
                if (!calc_stat()) return 1;
            }
        }
        const int r = switched != 0 ? switched : state_change();
        if (r == 9 || (r == 8 && transition_guessed_)) {
            // The jump led back to states tried before, or the guessed chain does not hold at
            // once: the search goes on from the states that its second pass turned to, as it
            // would have without the jump.
            if (transition_guessed_) switch_memory_.ForgetWrongSteps(states.back());
            states.resize(3);
            state_hashes.resize(3);
            std::erase_if(guessed_at_, [](std::size_t j) { return j >= 3; });
            ahead_.pending = false;
            ahead_.held = 0;
            for (std::size_t i = 0; i < run_cmps.size(); i++) {
                CCmp* cmp = run_cmps[i];
                if (IsShell(cmp)) continue;
                cmp->state = states[2][i];
                cmp->run_flag = states[0][i] != states[1][i] || states[1][i] != states[2][i];
            }
            error_text = jump_error;
            search_note = jump_note;
            transition_taken_ = transition_guessed_ = false;
            transitions_off_ = true;
            iteration = 3;
            done = 2;
            guessed = 0;
            continue;
        }
        if (r == 6) {
            restore();
            return 6;
        }
        if (r == 2) return 2;
        if (r == 0 && ahead_.pending) {
            // The chain may stop short of a guess that is consistent (a component of it may
            // agree either way): the search ends only where one of its own passes went.
            bool fail = false;
            RunAhead(r, fail);
            if (fail) return 2;
            done = iteration;
            iteration++;
            continue;
        }
        if (r == 0) {
            // The passes the search's own way would have taken: where guesses saved them, the
            // later searches keep the bound that it would have raised.
            const int own = done - guessed + ahead_.held;
            if ((unlimited || ahead_.held > 0) && own >= search_limits[variant])
                search_limits[variant] = own + 11;
            if (step && variant == 0 && !infinite_seen && states_guessable_) {
                // The last vector tried holds the states the search settled on.
                switch_memory_.NoteTransition(states, state_hashes, states.back());
                switch_memory_.NoteCascadeSteps(states,
                                                [this](std::size_t j) { return GuessedAt(j); });
                NoteChainEnd();
            }
            return infinite_seen ? 7 : 0;
        }
        bool jumped = false;
        if (step && variant == 0 && iteration == 2 && !transitions_off_ && !cycled_) {
            const std::vector<int>* to =
                states_guessable_ ? switch_memory_.FindTransition(states, state_hashes) : nullptr;
            const bool cascade =
                !to && states_guessable_ &&
                switch_memory_.GuessCascade(
                    states, [this](int i) { return IsShell(run_cmps[i]); }, guessed_states_);
            if (cascade) to = &guessed_states_;
            if (to) {
                transition_guessed_ = cascade;
                jump_error = error_text;
                jump_note = search_note;
                for (std::size_t i = 0; i < run_cmps.size(); i++)
                    if (!IsShell(run_cmps[i])) run_cmps[i]->state = (*to)[i];
                if (!state_add()) return 2;
                guessed_at_.push_back(states.size() - 1);
                transition_taken_ = true;
                jumped = true;
            }
        }
        if (r == 10 || (step && variant == 0 && !jumped && !ahead_off_ && !cycled_)) {
            bool fail = false;
            RunAhead(r, fail);
            if (fail) return 2;
        }
        done = iteration;
        iteration++;
    }
    if (iteration < 100) ClearError();
    return 3;
}

bool CCalc::state_init() {
    state_clear();
    cycled_ = false;
    ahead_.pending = false;
    ahead_.stopped_at = 0;
    ahead_.held = 0;
    if (!state_add()) return false;
    for (CCmp* cmp : run_cmps)
        if (!IsShell(cmp)) cmp->run_flag = false;
    return true;
}

bool CCalc::state_add() {
    try {
        std::vector<int> v(run_cmps.size());
        for (std::size_t i = 0; i < run_cmps.size(); i++)
            v[i] = run_cmps[i]->state;
        const std::uint64_t hash = StatesHash(v);
        // Room first, so that the two lists grow together or not at all.
        if (state_hashes.capacity() <= states.size())
            state_hashes.reserve(std::max<std::size_t>(16, 2 * state_hashes.capacity()));
        states.push_back(std::move(v));
        state_hashes.resize(states.size(), hash);
    } catch (const std::bad_alloc&) {
        error_text = "No enough memory";
        return false;
    }
    return true;
}

void CCalc::state_set() {
    if (states.empty()) return;
    const std::vector<int>& last = states.back();
    for (std::size_t i = 0; i < run_cmps.size() && i < last.size(); i++)
        if (!IsShell(run_cmps[i])) run_cmps[i]->state = last[i];
}

bool CCalc::state_exists(bool hashed) {
    if (states.empty()) return false;
    const std::vector<int>& last = states.back();
    // A search of a long chain of devices tries as many vectors as it has devices: their
    // hashes are compared first.
    if (!hashed) state_hashes.back() = StatesHash(last);
    const std::uint64_t hash = state_hashes.back();
    for (std::size_t k = 0; k + 1 < states.size(); k++)
        if (state_hashes[k] == hash && states[k] == last) return true;
    return false;
}

void CCalc::state_clear() {
    states.clear();
    state_hashes.clear();
    guessed_at_.clear();
}

bool CCalc::GuessedAt(std::size_t j) const {
    return std::find(guessed_at_.begin(), guessed_at_.end(), j) != guessed_at_.end();
}

bool CCalc::PassChanges(std::size_t j, std::vector<int>& list) const {
    list.clear();
    const std::vector<int>& a = states[j - 1];
    const std::vector<int>& b = states[j];
    for (std::size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) continue;
        if (list.size() == kAheadWidth) return false;
        list.push_back(static_cast<int>(i));
    }
    return !list.empty();
}

void CCalc::RunAhead(int r, bool& fail) {
    if (!ahead_.pending) {
        if (r == 8) StartRunAhead(fail);
        return;
    }
    ahead_.pending = false;
    const std::size_t last = states.size() - 1;
    const int guessed = ahead_.length;
    // The guess holds so far when its pass turned just the next component along each chain.
    bool along = false;
    std::vector<int> turned;
    if (r == 8 && PassChanges(last, turned) && turned.size() == ahead_.front.size()) {
        along = true;
        const int step = ahead_.stride * (ahead_.length + 1);
        for (std::size_t i = 0; i < turned.size() && along; i++)
            along = turned[i] == ahead_.front[i] + step &&
                    states[last - 1][turned[i]] == ahead_.from[i] &&
                    states[last][turned[i]] == ahead_.to[i];
    }
    const bool hinted = ahead_.hinted;
    ahead_.hinted = false;
    if (along) {
        ahead_.base = last;
        ahead_.front = std::move(turned);
        if (ahead_.bound >= 0) ahead_.bound -= guessed + 1;
        ahead_.held += guessed + 1;
        // As far as the earlier chain: the search's own passes go on from there.
        if (hinted) ahead_.bound = 0;
    } else {
        // Back to the last vector a pass made, for a shorter guess or the search's own pass.
        states.resize(ahead_.base + 1);
        state_hashes.resize(ahead_.base + 1);
        std::erase_if(guessed_at_, [this](std::size_t j) { return j > ahead_.base; });
        state_set();
        error_text = ahead_.error;
        search_note = ahead_.note;
        ahead_.bound = guessed;
    }
    ahead_.length = ahead_.bound < 0               ? 2 * guessed
                    : ahead_.bound >= kAheadHalved ? ahead_.bound / 2
                                                   : 0;
    if (r == 0 && !ahead_.tested && guessed > 1) {
        // A consistent guess is most often just where the chain ends: one component short of
        // it, a pass shows whether the search's own pass goes there.
        ahead_.length = guessed - 1;
        ahead_.hinted = ahead_.tested = true;
    }
    if (ahead_.length == 0 || !GuessAhead(fail)) ahead_.stopped_at = ahead_.base;
}

bool CCalc::StartRunAhead(bool& fail) {
    if (!states_guessable_) return false;
    // The last kAheadSeen passes, each made by a pass after the last stop.
    const std::size_t last = states.size() - 1;
    if (last < kAheadSeen || last - kAheadSeen < ahead_.stopped_at) return false;
    const std::size_t first = last - kAheadSeen + 1;
    std::vector<int> before, now;
    if (GuessedAt(first) || !PassChanges(first, before)) return false;
    // Each pass's components a stride further along than the last pass's, turned the same way.
    int stride = 0;
    for (std::size_t j = first + 1; j <= last; j++) {
        if (GuessedAt(j) || !PassChanges(j, now) || now.size() != before.size()) return false;
        if (j == first + 1) stride = now[0] - before[0];
        for (std::size_t i = 0; i < now.size(); i++) {
            const int u = before[i];
            const int v = now[i];
            if (stride == 0 || v - u != stride || run_cmps[u]->model != run_cmps[v]->model ||
                states[j - 2][u] != states[j - 1][v] || states[j - 1][u] != states[j][v])
                return false;
        }
        std::swap(before, now);
    }
    std::vector<int> from(before.size());
    std::vector<int> to(before.size());
    for (std::size_t i = 0; i < before.size(); i++) {
        from[i] = states[last - 1][before[i]];
        to[i] = states[last][before[i]];
    }
    ahead_.base = last;
    ahead_.front = std::move(before);
    ahead_.from = std::move(from);
    ahead_.to = std::move(to);
    ahead_.stride = stride;
    ahead_.length = kAheadFirst;
    ahead_.bound = -1;
    ahead_.hinted = ahead_.tested = false;
    if (!transitions_off_ && ahead_.front.size() == 1) {
        const CSwitchMemory::SChainKey key{.stride = stride,
                                           .model = run_cmps[ahead_.front[0]]->model,
                                           .from = ahead_.from[0],
                                           .to = ahead_.to[0]};
        const int end = switch_memory_.ChainEnd(key);
        const int ahead = (end - ahead_.front[0]) / stride;
        if (end >= 0 && ahead * stride == end - ahead_.front[0] && ahead > kAheadFirst + 1) {
            // To the component before that chain's end, so that a pass shows the end too.
            ahead_.length = ahead - 1;
            ahead_.hinted = true;
            switch_memory_.UseChainEnd(key);
        }
    }
    return GuessAhead(fail);
}

bool CCalc::GuessAhead(bool& fail) {
    const std::vector<int>& at = states[ahead_.base];
    const long long n = static_cast<long long>(run_cmps.size());
    // As far along every chain as each goes on with components of its kind in its state.
    int length = ahead_.length;
    for (std::size_t i = 0; i < ahead_.front.size(); i++) {
        const CCmp* head = run_cmps[ahead_.front[i]];
        for (int k = 1; k <= length; k++) {
            const long long w = ahead_.front[i] + static_cast<long long>(ahead_.stride) * k;
            if (w < 0 || w >= n || IsShell(run_cmps[w]) || run_cmps[w]->model != head->model ||
                at[w] != ahead_.from[i]) {
                length = k - 1;
                break;
            }
        }
    }
    if (length == 0) return false;
    ahead_.length = length;
    for (std::size_t i = 0; i < ahead_.front.size(); i++)
        for (int k = 1; k <= length; k++) {
            CCmp* cmp = run_cmps[ahead_.front[i] + ahead_.stride * k];
            cmp->state = ahead_.to[i];
            cmp->run_flag = true;
        }
    if (!state_add()) {
        fail = true;
        return false;
    }
    if (state_exists(true)) {
        // Tried before: no pass learns anything new from it.
        states.pop_back();
        state_hashes.pop_back();
        state_set();
        return false;
    }
    guessed_at_.push_back(states.size() - 1);
    ahead_.error = error_text;
    ahead_.note = search_note;
    ahead_.pending = true;
    ahead_used_ = true;
    return true;
}

int CCalc::state_change() {
    bool any = false;
    for (CCmp* cmp : run_cmps) {
        if (IsShell(cmp) || !cmp->CheckState(this, true)) continue;
        cmp->run_flag = true;
        if (!trigger_cmp) trigger_cmp = cmp;
        any = true;
        if (one_change) break;
    }
    if (!any) return 0;
    if (!state_add()) return 2;
    // state_add hashed the vector it added.
    if (!state_exists(true)) return 8;
    // A guess ahead whose pass comes back to states tried before is given up.
    if (ahead_.pending) return 10;
    // A jump to remembered states that comes back to states tried before is given up.
    if (transition_taken_) return 9;
    cycled_ = true;

    // The states cycle: try every changed component in each of its states
    // against every earlier vector, newest first.
    const std::size_t last = states.size() - 1;
    for (std::size_t k = last; k-- > 0;) {
        for (std::size_t u = 0; u < run_cmps.size(); u++) {
            CCmp* cmp = run_cmps[u];
            if (!cmp->run_flag) continue;
            states[last] = states[k];
            std::int32_t lo = 0;
            std::int32_t hi = 0;
            if (!cmp->GetMinMaxState(lo, hi) || lo > hi) continue;
            // 64-bit counter: a range ending at the largest int must not overflow.
            for (long long s = lo; s <= hi; s++) {
                states[last][u] = static_cast<int>(s);
                if (!state_exists()) {
                    state_set();
                    return 8;
                }
            }
        }
    }
    return 6;
}

void CCalc::NoteChainEnd() {
    if (!ahead_used_ || !states_guessable_ || ahead_.front.size() != 1 || ahead_.stride == 0)
        return;
    const long long n = static_cast<long long>(run_cmps.size());
    long long end = ahead_.front[0];
    if (end >= n || run_cmps[end]->state != ahead_.to[0]) return;
    const int model = run_cmps[end]->model;
    for (long long w = end + ahead_.stride; w >= 0 && w < n; w += ahead_.stride) {
        if (run_cmps[w]->model != model || run_cmps[w]->state != ahead_.to[0]) break;
        end = w;
    }
    switch_memory_.NoteChainEnd(
        {.stride = ahead_.stride, .model = model, .from = ahead_.from[0], .to = ahead_.to[0]},
        static_cast<int>(end));
}

bool CCalc::state_check_all(bool commit) {
    bool result = false;
    for (CCmp* cmp : StepCmps()) {
        if (IsShell(cmp) || !cmp->CheckState(this, commit)) continue;
        cmp->run_flag = true;
        if (!trigger_cmp) trigger_cmp = cmp;
        result = true;
        if (!commit || one_change) break;
    }
    return result;
}

bool CCalc::calc_check_zone(bool commit) {
    zone_changed = false;
    reinit_request = false;
    for (CCmp* cmp : StepCmps()) {
        if (IsShell(cmp)) continue;
        bool changed = false;
        if (!cmp->CheckZone(this, commit, changed)) return false;
        if (changed) {
            zone_changed = true;
            if (!commit) return true;
        }
    }
    if (reinit_request) run_state = kRunReinit;
    return true;
}

void CCalc::calc_new_lin_step() {
    const int m = StepMode();
    next_event = std::numeric_limits<double>::quiet_NaN();
    h_nominal = tran_step;
    double cap = 0;
    for (CCmp* cmp : run_cmps) {
        if (IsShell(cmp)) continue;
        double next = next_event;
        double max_step = h_nominal;
        double c = 0;
        cmp->CalcNewStep(this, t, next, max_step, c);
        if (!std::isnan(next) && (std::isnan(next_event) || next < next_event)) next_event = next;
        if (max_step > 0 && max_step < h_nominal) h_nominal = max_step;
        if (c > 0) cap = cap == 0 ? c : std::min(cap, c);
    }
    if (m == 0) {
        h_nominal = h_limit = h_step = h_min = dt = tran_step;
    } else {
        const double a = MinStepFactor();
        const double f = RestartFactor();
        if (!std::isnan(next_event) && CompareValues(next_event, t) > 0) {
            const double rem = next_event - t;
            if (CompareValues(h_nominal, rem) > 0) h_nominal = rem;
            h_nominal = std::max(h_nominal, std::min(h_limit, tran_step * a * 1e-6));
        }
        h_step = std::min(h_limit, f * h_nominal);
        h_limit = f * h_nominal;
        h_min = a * h_nominal;
        dt = h_step;
    }
    if (cap > 0 && dt > cap) {
        dt = cap;
        h_step = cap;
    }
}
