// The waveform during a transient run: its start state, its value at a time, the events and
// step limits it hands to the step control, its logic state and its state saved as a delay.

#include "document/Cmp.h"
#include "document/Tran.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "solver/Signal.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The expression language's pi and 2 pi, and e where it stands as a factor.
constexpr double kPi = 3.14159265358;
constexpr double kTwoPi = 6.28318530716;
constexpr double kE = 2.71828;

constexpr std::int32_t kSlopeCos = 1;
constexpr std::int32_t kSlopeExp = 2;
constexpr std::int32_t kSweepLinear = 0;
constexpr std::int32_t kSweepExp = 1;

// exp(-x), cut to 0 from an argument of 300 on.
double E(double x) {
    return x < 300 ? std::exp(-x) : 0.0;
}

bool Before(double a, double b) {
    return CompareValues(a, b) < 0;
}
bool After(double a, double b) {
    return CompareValues(a, b) > 0;
}
bool AtOrAfter(double a, double b) {
    return CompareValues(a, b) >= 0;
}

// The start of the period that holds t, from a period start at or before it: the start moves on
// by whole periods while t lies at or past the next one. A period that does not move the start
// on (not positive, NaN, or lost against the start's magnitude) leaves it where it is.
double PeriodStart(double start, double p, double t) {
    const auto ahead = [p, t](double s) { return AtOrAfter(t, s + p) && s + p > s; };
    // A step crosses a period or two at most: those are added one by one, as they always were.
    constexpr int kAdded = 4;
    for (int i = 0; i < kAdded; ++i) {
        if (!ahead(start)) return start;
        start += p;
    }
    if (!ahead(start)) return start;
    // Many periods (a long step, a tiny period): all of them at once, to the start of the
    // period that holds t. The remainder of two doubles is exact.
    const double jumped = t - std::fmod(t - start, p);
    if (jumped > start) start = jumped;
    // t within the comparison's tolerance before the next start counts as past it.
    for (int i = 0; i < kAdded && ahead(start); ++i)
        start += p;
    return start;
}

// The number of whole cycles N above a count n that is not whole; false when n is whole or
// beyond a 32-bit count.
bool NextWholeCount(double n, double& next) {
    if (!(std::fabs(n) < 2147483647.0)) return false;
    const auto whole = static_cast<std::int32_t>(n);
    if (!(whole < n)) return false;
    next = static_cast<double>(whole) + 1.0;
    return true;
}

// Cycles of an exponential sweep from a to b over w.
double ExpCycles(double a, double b, double w) {
    return (b - a) * w / std::log(b / a);
}

// Raises the higher frequency hi of an exponential sweep until its cycle count approaches the
// next whole count from below.
void RaiseExpSweep(double lo, double& hi, double w) {
    double target = 0;
    if (!NextWholeCount(ExpCycles(lo, hi, w), target)) return;
    for (double k = 1; k >= 1e-8; k *= 0.5)
        if (ExpCycles(lo, (1 + k) * hi, w) < target) hi = (1 + k) * hi;
}

} // namespace

void CSignal::InitSignal(CCalc* /*calc*/, double t, bool set_phase) {
    m_last_t = t;
    m_state = 0;
    const double d = m_d.value;
    const double p = m_p.value;
    const double w = m_w.value;
    const double r = m_r.value;
    const double f = m_f.value;
    // The phase of a pulse at offset tau within it.
    const auto pulse_state = [&](double tau) {
        if (tau <= 0) return 4;
        if (tau > w + f) return 4;
        if (tau > w) return 3;
        if (tau > r) return 2;
        return 1;
    };
    switch (m_kind) {
    case MODEL_SINGLE:
        if (std::isinf(d)) break;
        m_start_t = d;
        if (t > d) m_state = pulse_state(t - d);
        break;
    case MODEL_PULSE:
        if (std::isinf(d)) break;
        if (d < t) {
            const double offset = std::fmod(t - d, p);
            const double tau = offset < p ? offset : 0.0;
            m_start_t = t - tau;
            m_state = pulse_state(tau);
        } else {
            m_start_t = d;
        }
        break;
    case MODEL_STEP:
        if (std::isinf(d)) break;
        m_start_t = d;
        m_state = t <= d ? 0 : t < d + r ? 1 : 2;
        break;
    case MODEL_SIN:
        if (set_phase) m_phase = std::fmod(t - d, p) / p;
        break;
    case MODEL_FILE:
    case MODEL_LIST:
        InitTable(t);
        break;
    case MODEL_TRACE:
        if (m_trace_data) {
            CTranLock lock(m_trace_tran);
            m_trace_data->GetDataAt(0, &m_trace_first_t, &m_trace_first_y, false);
            m_trace_data->GetDataAt(m_trace_data->GetCount() - 1, &m_trace_last_t, &m_trace_last_y,
                                    false);
        }
        break;
    case MODEL_CLOCK:
        if (std::isinf(d)) break;
        if (t <= d) {
            m_start_t = d;
        } else {
            double tau = t - d;
            if (std::isfinite(p)) {
                tau = std::fmod(tau, p);
                if (tau == p) tau = 0;
            }
            m_start_t = t - tau;
            m_state = 4;
        }
        break;
    case MODEL_SWEEP:
        InitSweep(t);
        break;
    default:
        break;
    }
}

void CSignal::InitTable(double t) {
    m_segment = 0;
    const int n = m_point_count;
    const double d = m_d.value;
    if (n <= 1 || std::isinf(d)) return;
    double tau = t - d;
    const double x0 = X(0);
    const double xn = X(n - 1);
    if (!(AtOrAfter(tau, x0) && x0 < xn)) return;
    if (AtOrAfter(tau, xn)) {
        if (m_c == 0) {
            m_segment = n - 1;
            return;
        }
        tau = x0 + std::fmod(tau - x0, xn - x0);
    }
    int k = n;
    while (k >= 2 && !(X(k - 1) <= tau))
        --k;
    if (k < 2) k = 1;
    m_segment = k == n ? k - 2 : k - 1;
}

void CSignal::InitSweep(double t) {
    const double d = m_d.value;
    const double w = m_w.value;
    m_state = 0;
    if (!std::isinf(d) && t > d) {
        const double tau = t - d;
        if (tau > w)
            m_state = 4;
        else if (tau > 0)
            m_state = 2;
    }
    m_phase = 0;
    // A whole number of cycles over the sweep; the higher frequency is raised.
    double f0 = m_f0.value;
    double f1 = m_f1.value;
    double next = 0;
    if (f0 == f1) {
        if (f0 == 0)
            f0 = f1 = 1 / w;
        else if (NextWholeCount(f0 * w, next))
            f0 = f1 = next / w;
    }
    if (m_type.index == kSweepLinear) {
        if (NextWholeCount((f0 + f1) * w * 0.5, next)) {
            if (f1 > f0)
                f1 = 2 * next / w - f0;
            else
                f0 = 2 * next / w - f1;
        }
    } else if (m_type.index == kSweepExp) {
        if (f1 > f0) {
            if (f0 == 0) f0 = 0.01 / w;
            RaiseExpSweep(f0, f1, w);
        } else if (f1 < f0) {
            if (f1 == 0) f1 = 0.01 / w;
            RaiseExpSweep(f1, f0, w);
        }
    }
    m_sweep_f0 = f0;
    m_sweep_f1 = f1;
}

bool CSignal::FillSignalY(CCalc* calc, double t, int row) {
    const double tw = t - m_origin_t;
    double v = 0;
    switch (m_kind) {
    case MODEL_SINGLE:
    case MODEL_PULSE:
        v = PulseValue(tw);
        break;
    case MODEL_STEP:
        v = StepValue(tw);
        break;
    case MODEL_SIN:
        v = SinValue(tw);
        break;
    case MODEL_FUNCTION:
        if (!FunctionValue(calc, tw, v)) return false;
        break;
    case MODEL_FILE:
    case MODEL_LIST:
        v = TableValue(tw);
        break;
    case MODEL_TRACE:
        v = TraceValue(tw);
        break;
    case MODEL_CLOCK:
        v = m_running && m_state == 2 ? m_u1.value : m_u0.value;
        break;
    case MODEL_SWEEP:
        v = SweepValue(tw);
        break;
    default:
        break;
    }
    m_last_t = tw;
    calc->SetY(row, v);
    return true;
}

// Linear and Cos edges follow the phases from the present state on, never back. Exp edges
// have r and f as time constants, scaled so that the rise ends at u1 at the width and a pulse's
// fall at u0 at the end of its period.
double CSignal::PulseValue(double t) const {
    const double u0 = m_u0.value;
    const double u1 = m_u1.value;
    if (m_state == 0 || !m_running) return u0;
    const double tau = t - m_start_t;
    const double w = m_w.value;
    const double r = m_r.value;
    const double f = m_f.value;
    if (m_s.index == kSlopeExp) {
        const bool single = m_kind == MODEL_SINGLE;
        if (single ? !After(tau, w) : tau <= w) {
            if (w <= 0 || r <= 0) return u1;
            return u0 + (u1 - u0) * (1 - E(tau / r)) / (1 - E(w / r));
        }
        if (single) return f <= 0 ? u0 : u1 + (u0 - u1) * (1 - E((tau - w) / f));
        const double p = m_p.value;
        if (f <= 0 || w >= p) return u0;
        return u1 + (u0 - u1) * (1 - E((tau - w) / f)) / (1 - E((p - w) / f));
    }
    const bool cos_shape = m_s.index == kSlopeCos;
    switch (m_state) {
    case 1:
        if (r > 0 && !After(tau, r)) return RisingValue(tau);
        [[fallthrough]];
    case 2:
        if (w > 0 && !After(tau, w)) return u1;
        [[fallthrough]];
    case 3:
        if (f <= 0 || After(tau, w + f)) return u0;
        return cos_shape ? u1 - (u1 - u0) * (1 - std::cos(kPi * (tau - w) / f)) / 2
                         : u1 - (u1 - u0) * (tau - w) / f;
    default:
        return u0;
    }
}

double CSignal::StepValue(double t) const {
    const double u0 = m_u0.value;
    const double u1 = m_u1.value;
    if (m_state == 0 || !m_running) return u0;
    const double tau = t - m_start_t;
    const double r = m_r.value;
    if (m_s.index == kSlopeExp) return r <= 0 ? u1 : u1 + (u0 - u1) * E(tau / r);
    if (After(t, m_d.value + r)) return u1;
    return r <= 0 ? u0 : RisingValue(tau);
}

// The Linear or Cos rise from u0 to u1 over the rise time, at tau into it.
double CSignal::RisingValue(double tau) const {
    const double u0 = m_u0.value;
    const double u1 = m_u1.value;
    const double r = m_r.value;
    if (m_s.index == kSlopeCos) return u0 + (u1 - u0) * (1 - std::cos(kPi * tau / r)) / 2;
    return u0 + (u1 - u0) * tau / r;
}

// The phase advances by the time since the last evaluation.
double CSignal::SinValue(double t) {
    const double d = m_d.value;
    if (std::isinf(d) || !After(t, d) || !m_running) return m_u0.value;
    m_phase += (t - m_last_t) / m_p.value;
    const double x = m_phase + m_ph.value / 360;
    double wave = m_u1.value * std::sin(kTwoPi * x);
    if (m_dec.value > 0) wave *= E(m_dec.value * (t - d));
    return m_u0.value + wave;
}

bool CSignal::FunctionValue(CCalc* calc, double t, double& v) {
    v = 0;
    if (!m_running) return true;
    SVar* var = m_vars.Var(0);
    CCmps* cmps = m_owner->owner;
    const auto evaluate = [&](double at, double& out) {
        if (var) {
            var->elements[0].type = NUM_DOUBLE;
            var->elements[0].d = at;
        }
        return formula(m_function, out, calc->doc, &m_vars, cmps, true) ||
               calc->SetCmpError(m_owner, m_global_errstr.c_str());
    };
    if (!evaluate(t, v)) return false;
    // The static solve also tries one step ahead, so that a function that fails just after
    // the start stops the run before it begins.
    if (calc->integration == 0 && calc->tran_step > 0) {
        double ahead = 0;
        if (!evaluate(t + calc->tran_step, ahead)) return false;
    }
    return true;
}

// Folds tau into the table; false when no segment applies, *v then being the value.
bool CSignal::TableSegment(double& tau, double* v) {
    const int n = m_point_count;
    const double x0 = X(0);
    const double xn = X(n - 1);
    if (xn <= x0) {
        m_segment = -2;
        if (v) *v = Y(n - 1);
        return false;
    }
    if (AtOrAfter(tau, xn)) {
        if (m_c == 0) {
            m_segment = -2;
            if (v) *v = Y(n - 1);
            return false;
        }
        tau = x0 + std::fmod(tau - x0, xn - x0);
    }
    m_segment = SearchSegment(tau);
    return true;
}

// From the kept segment: forward while the next point is reached (wrapping from the last
// segment to the first), then back while tau lies before the segment.
int CSignal::SearchSegment(double tau) const {
    const int n = m_point_count;
    int i = m_segment < 0 ? -1 : std::min(m_segment, n - 2);
    for (int moves = 0; moves <= n && X(i + 1) <= tau; ++moves)
        i = i >= n - 2 ? 0 : i + 1;
    while (i > 0 && tau < X(i))
        --i;
    return std::max(i, 0);
}

double CSignal::TableValue(double t) {
    const int n = m_point_count;
    if (n < 1) {
        m_segment = -2;
        return 0;
    }
    const double d = m_d.value;
    if (n == 1 || std::isinf(d) || !m_running) {
        m_segment = -2;
        return Y(0);
    }
    double tau = t - d;
    if (Before(t, d) || Before(tau, X(0))) {
        m_segment = -1;
        return Y(0);
    }
    double v = 0;
    if (!TableSegment(tau, &v)) return v;
    const int i = m_segment;
    const double dx = X(i + 1) - X(i);
    const double slope = dx > 0 ? (Y(i + 1) - Y(i)) / dx : 0.0;
    return Y(i) + (tau - X(i)) * slope;
}

double CSignal::TraceValue(double t) const {
    if (!m_running || !m_trace_data) return 0;
    double tau = t - m_d.value;
    if (tau <= m_trace_first_t) return m_trace_first_y;
    if (m_c == 1) {
        if (m_trace_last_t <= m_trace_first_t) return m_trace_last_y;
        const double span = m_trace_last_t - m_trace_first_t;
        if (tau > m_trace_last_t) tau -= std::floor((tau - m_trace_last_t) / span) * span;
        while (tau > m_trace_last_t)
            tau -= span;
    } else if (tau >= m_trace_last_t) {
        return m_trace_last_y;
    }
    double v = std::numeric_limits<double>::quiet_NaN();
    CTranLock lock(m_trace_tran);
    m_trace_data->GetDataPoint(tau, &v, false);
    return v;
}

double CSignal::SweepValue(double t) const {
    const double d = m_d.value;
    const double w = m_w.value;
    const double u0 = m_u0.value;
    if (std::isinf(d) || !After(t, d) || AtOrAfter(t, d + w) || !m_running) return u0;
    const double tau = t - d;
    const double f0 = m_sweep_f0;
    const double f1 = m_sweep_f1;
    double cycles = 0;
    if (f0 == f1) {
        cycles = tau * f0;
    } else if (m_type.index == kSweepExp) {
        const double tc = w / std::log(f1 / f0);
        cycles = (std::exp(tau / tc) - 1) * tc * f0;
    } else if (m_type.index == kSweepLinear) {
        cycles = (f1 - f0) * tau * tau * 0.5 / w + tau * f0;
    }
    return u0 + m_u1.value * std::sin(kTwoPi * cycles);
}

void CSignal::CalcSignalNewStep(CCalc* calc, double t, double& next_event, double& max_step,
                                double& cap) {
    if (!m_running) return;
    const double tw = t - m_origin_t;
    switch (m_kind) {
    case MODEL_SINGLE:
        SingleStep(tw, next_event, max_step);
        break;
    case MODEL_PULSE:
        PulseStep(tw, next_event, max_step);
        break;
    case MODEL_STEP:
        StepStep(tw, next_event, max_step);
        break;
    case MODEL_SIN:
        if (std::isinf(m_d.value)) break;
        if (Before(tw, m_d.value)) {
            next_event = m_origin_t + m_d.value;
            m_phase = 0;
        } else {
            max_step = m_p.value / 16;
        }
        break;
    case MODEL_CLOCK:
        ClockStep(tw, next_event, max_step, cap);
        break;
    case MODEL_FILE:
    case MODEL_LIST:
        TableStep(t, tw, next_event, max_step);
        break;
    case MODEL_SWEEP:
        SweepStep(calc, tw, next_event, max_step);
        break;
    default:
        break;
    }
}

// Before the delay the next event is the delay; at it the first pulse starts. False while the
// pulse has not started.
bool CSignal::PulseStarted(double t, double& next_event) {
    const double d = m_d.value;
    if (std::isinf(d)) return false;
    if (m_state == 0) {
        if (Before(t, d)) {
            next_event = m_origin_t + d;
            return false;
        }
        m_start_t = d;
    }
    return true;
}

void CSignal::SingleStep(double t, double& next_event, double& max_step) {
    if (!PulseStarted(t, next_event)) return;
    const double o = m_origin_t;
    const double t0 = m_start_t;
    const double w = m_w.value;
    const double r = m_r.value;
    const double f = m_f.value;
    if (AtOrAfter(t, t0 + w + f)) {
        m_state = 4;
    } else if (AtOrAfter(t, t0 + w)) {
        m_state = 3;
        next_event = o + t0 + w + f;
        max_step = f / 4;
    } else if (Before(t, t0 + r)) {
        m_state = 1;
        const double e = std::min(r, w);
        next_event = o + t0 + e;
        max_step = e / 4;
    } else {
        m_state = 2;
        next_event = o + t0 + w;
        max_step = (w - r) / 4;
    }
}

void CSignal::PulseStep(double t, double& next_event, double& max_step) {
    if (!PulseStarted(t, next_event)) return;
    const double p = m_p.value;
    m_start_t = PeriodStart(m_start_t, p, t);
    const double o = m_origin_t;
    const double t0 = m_start_t;
    const double w = m_w.value;
    const double r = m_r.value;
    const double f = m_f.value;
    if (AtOrAfter(t, t0 + w + f)) {
        m_state = 4;
        next_event = o + t0 + p;
        max_step = (p - w - f) / 4;
    } else if (AtOrAfter(t, t0 + w)) {
        m_state = 3;
        next_event = o + t0 + std::min(w + f, p);
        max_step = std::min(p - w, f) / 4;
    } else if (Before(t, t0 + r)) {
        m_state = 1;
        const double e = std::min({w, p, r});
        next_event = o + t0 + e;
        max_step = e / 4;
    } else {
        m_state = 2;
        const double e = std::min(p, w);
        next_event = o + t0 + e;
        max_step = (e - r) / 4;
    }
}

void CSignal::StepStep(double t, double& next_event, double& max_step) {
    const double d = m_d.value;
    if (std::isinf(d)) return;
    const double r = m_r.value;
    if (AtOrAfter(t, d + r)) {
        m_state = 2;
    } else if (r > 0 && AtOrAfter(t, d)) {
        m_state = 1;
        next_event = m_origin_t + d + r;
        max_step = r / 4;
    } else {
        next_event = m_origin_t + d;
    }
}

// Each edge is reached exactly, u1 is given while it is pending, and the steps at and after
// it are cw long.
void CSignal::ClockStep(double t, double& next_event, double& max_step, double& cap) {
    const double d = m_d.value;
    if (std::isinf(d)) return;
    const double p = m_p.value;
    const double o = m_origin_t;
    if (m_state == 3) {
        m_state = 4;
        cap = m_cw.value;
    } else if (m_state == 0) {
        if (Before(t, d)) {
            next_event = o + d;
        } else {
            max_step = p;
            m_start_t = d;
            m_state = 2;
            cap = m_cw.value;
            next_event = o + d;
        }
        return;
    }
    if (std::isinf(p)) return;
    max_step = p;
    next_event = o + m_start_t + p;
    if (AtOrAfter(t, m_start_t + p)) {
        m_start_t += p;
        m_state = 2;
        cap = m_cw.value;
    }
}

void CSignal::TableStep(double solver_t, double t, double& next_event, double& max_step) {
    const int n = m_point_count;
    const double d = m_d.value;
    if (n == 0 || std::isinf(d)) return;
    double tau = t - d;
    if (Before(tau, X(0))) {
        next_event = m_origin_t + d + X(0);
        m_segment = -1;
        return;
    }
    if (!TableSegment(tau, nullptr)) return;
    const int i = m_segment;
    next_event = solver_t + (X(i + 1) - tau);
    max_step = (X(i + 1) - X(i)) / 4;
}

// Below the frequency whose period is 16 nominal steps the nominal step serves; above it the
// steps are limited per band of a factor e in frequency.
void CSignal::SweepStep(CCalc* calc, double t, double& next_event, double& max_step) {
    const double d = m_d.value;
    if (std::isinf(d)) return;
    const double o = m_origin_t;
    const double w = m_w.value;
    if (m_state == 0 && Before(t, d)) {
        next_event = o + d;
        return;
    }
    if (AtOrAfter(t, d + w)) {
        m_state = 4;
        return;
    }
    m_state = 2;
    const double h = calc->h_nominal;
    const double f_lim = 1 / (16 * h);
    const double f0 = m_sweep_f0;
    const double f1 = m_sweep_f1;
    const double tau = t - d;
    const double end = o + d + w;
    if (f0 == f1) {
        max_step = 1 / (16 * f0);
        next_event = end;
    } else if (m_type.index == kSweepLinear || m_type.index == kSweepExp) {
        next_event = end;
        const bool linear = m_type.index == kSweepLinear;
        const double tc = linear ? 0.0 : w / std::log(f1 / f0);
        const auto freq_at = [&](double x) {
            return linear ? f0 + (f1 - f0) * x / w : f0 * std::exp(x / tc);
        };
        const auto time_of = [&](double f) {
            return linear ? (f - f0) * w / (f1 - f0) : tc * std::log(f / f0);
        };
        const double tau_l = time_of(f_lim);
        double tau_b = tau_l;
        double f_b = f_lim;
        if (tau_l < 0) {
            tau_b = 0;
            f_b = f0;
        } else if (tau_l > w) {
            tau_b = w;
            f_b = f1;
        }
        if (f1 > f0) {
            if (tau_b > tau) {
                next_event = o + d + tau_b;
                if (linear) max_step = h;
            } else {
                const double n = std::trunc(std::log(freq_at(tau) / f_b)) + 1;
                const double band = f_b * std::exp(n);
                max_step = 1 / (16 * band);
                next_event = o + d + time_of(band);
            }
        } else {
            if (tau > tau_b) {
                if (linear) max_step = h;
            } else {
                const double n = std::trunc(std::log(f0 / freq_at(tau))) + 1;
                const double band = f0 / std::exp(n);
                max_step = 1 / (16 * kE * band);
                next_event = o + d + time_of(band);
            }
        }
    }
    if (max_step > h) max_step = h;
    if (next_event > end) next_event = end;
}

bool CSignal::GetSignalState() const {
    if (!m_running) return false;
    if (m_kind == MODEL_FILE || m_kind == MODEL_LIST) {
        const int n = m_point_count;
        if (n == 0) return false;
        if (n == 1) return Y(0) > 0;
        if (m_segment < 0) return false;
        return m_segment < n - 1 ? Y(m_segment) > 0 : Y(n - 1) > 0;
    }
    return m_state == 2;
}

void CSignal::SaveSignalStateToIC(double t) {
    m_last_t = t;
    double d = m_d.value;
    switch (m_kind) {
    case MODEL_SINGLE:
    case MODEL_STEP:
    case MODEL_FILE:
    case MODEL_LIST:
    case MODEL_TRACE:
    case MODEL_SWEEP:
        d -= t;
        break;
    case MODEL_PULSE:
    case MODEL_SIN:
    case MODEL_CLOCK: {
        const double p = m_p.value;
        if (d > t) {
            d -= t;
            break;
        }
        d -= std::fmod(t, p);
        // Into [-p, 0) by whole periods.
        if (p > 0 && std::isfinite(p)) {
            d = std::fmod(d, p);
            if (d >= 0) d -= p;
        }
        d = IsTooSmall(d, p);
        break;
    }
    default:
        return;
    }
    m_d.SetVal(d);
}
