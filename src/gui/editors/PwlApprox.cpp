#include "gui/editors/PwlApprox.h"

#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"
#include "values/Number.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The integer part of t as a sample index, kept within reach of the sample array so that a far
// point cannot overflow the conversion.
int TruncIndex(double t) {
    if (!(t > -2.0)) return -2;
    if (t > 2002.0) return 2002;
    return static_cast<int>(t);
}

} // namespace

void PwlFunction::SetTable(const PwlTable& table) {
    symmetric = table.symmetric;
    range = table.range;
}

bool PwlFunction::CreateFunction() {
    std::vector<double>& f = functionSamples;
    std::vector<double>& F = integralSamples;
    std::fill(f.begin(), f.end(), 0.0);
    std::fill(F.begin(), F.end(), 0.0);
    if (expression.empty()) return true;

    CVarList vars;
    vars.AddVar("x", NUM_DOUBLE, 0);
    const double h = Step();
    const int z = std::clamp(range.zeroIndex, 0, kPwlSamples - 1);
    const auto eval = [&](int i, double& out) {
        SVar* x = vars.Var(0);
        if (!x || x->elements.empty()) return false;
        SetDoubleNumber(&x->elements[0], (i - z) * h);
        return formula(expression, out, doc, &vars);
    };
    // g turns a table value into what is integrated.
    const auto g = [this](double v) {
        if (!inverse) return v;
        if (v == 0.0) return kInf;
        if (std::isinf(v)) return 0.0;
        return 1.0 / v;
    };
    // The trapezoid rule, an end that is not finite replaced by the other one.
    const auto area = [h](double a, double b) {
        const bool fa = std::isfinite(a), fb = std::isfinite(b);
        if (fa && fb) return (a + b) * h / 2.0;
        if (fa) return a * h;
        if (fb) return b * h;
        return 0.0;
    };
    // f at j from F's neighbours.
    const auto derive = [&](int j) {
        const double Fm = F[j - 1], F0 = F[j], Fp = F[j + 1];
        double d = kInf;
        if (std::isfinite(Fm) && std::isfinite(Fp))
            d = (Fp - Fm) / (2.0 * h);
        else if (!std::isfinite(Fp) && std::isfinite(F0) && std::isfinite(Fm))
            d = (F0 - Fm) / h;
        else if (!std::isfinite(Fm) && std::isfinite(Fp) && std::isfinite(F0))
            d = (Fp - F0) / h;
        if (!inverse)
            f[j] = d;
        else
            f[j] = d == 0.0 ? kInf : std::isinf(d) ? 0.0 : 1.0 / d;
    };
    const auto fail = [&] {
        std::fill(f.begin(), f.end(), 0.0);
        std::fill(F.begin(), F.end(), 0.0);
        return false;
    };

    F[z] = 0.0;
    if (!eval(z, f[z])) return fail();
    if (funcIndex == 0) {
        for (int i = z + 1; i < kPwlSamples; ++i) {
            if (!eval(i, f[i])) return fail();
            F[i] = F[i - 1] + area(g(f[i - 1]), g(f[i]));
        }
        if (!symmetric)
            for (int i = z - 1; i >= 0; --i) {
                if (!eval(i, f[i])) return fail();
                F[i] = F[i + 1] - area(g(f[i + 1]), g(f[i]));
            }
    } else {
        // The value at 0 only tests the expression: F is 0 there.
        F[z] = 0.0;
        if (z >= 1 && !eval(z - 1, F[z - 1])) return fail();
        for (int i = z + 1; i < kPwlSamples; ++i) {
            if (!eval(i, F[i])) return fail();
            if (i - 1 >= 1) derive(i - 1);
        }
        f[kPwlSamples - 1] = f[kPwlSamples - 2];
        if (!symmetric) {
            for (int i = z - 2; i >= 0; --i) {
                if (!eval(i, F[i])) return fail();
                derive(i + 1);
            }
            f[0] = f[1];
        }
    }
    if (symmetric)
        for (int k = 0; k < 500; ++k) {
            f[k] = f[1000 - k];
            F[k] = -F[1000 - k];
        }
    return true;
}

double PwlFunction::get_function(double x) const {
    if (x == 0.0) return 0.0;
    const std::vector<double>& F = integralSamples;
    const double t = std::fabs(x) / Step();
    const int k = std::max(TruncIndex(t), 0);
    // Whatever the range holds, every index stays within the samples.
    const int z = std::clamp(range.zeroIndex, 0, kPwlSamples - 1);
    int i = 0, j = 0;
    if (x > 0.0) {
        i = z + k;
        if (i >= 1000) return F[1000];
        j = i + 1;
    } else {
        i = z - k;
        if (i < 1) return F[0];
        j = i - 1;
    }
    if (!std::isfinite(F[i])) return F[j];
    if (!std::isfinite(F[j])) return F[i];
    return F[i] + (F[j] - F[i]) * (t - k);
}

double PwlFunction::GetMaxError(double a, double b) const {
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (!(lo < hi)) return 0.0;
    double Flo = get_function(lo), Fhi = get_function(hi);
    if (!std::isfinite(Flo)) Flo = 0.0;
    if (!std::isfinite(Fhi)) Fhi = 0.0;
    const double s = (Fhi - Flo) / (hi - lo);
    const double h = Step();
    const int i0 = std::max(TruncIndex((lo - range.xMin) / h + 1.0), 0);
    const int i1 = std::min(TruncIndex((hi - range.xMin) / h), 1000);
    double e = 0.0;
    for (int i = i0; i <= i1; ++i) {
        const double x = range.xMin + i * h;
        const double d = std::fabs(integralSamples[i] - Flo - (x - lo) * s);
        if (std::isfinite(d) && d > e) e = d;
    }
    return e;
}

int PwlFunction::GetAllSteps(bool up, int n, double* p, double target, double eps) const {
    for (int k = 2; k <= n; ++k) {
        double d = p[k - 1] - p[k - 2];
        double c = d;
        p[k] = p[k - 1] + c;
        double e = GetMaxError(p[k - 1], p[k]);
        bool first = true;
        // While the first segments are too short the segment grows by the previous width;
        // after the first one too long, the width is halved towards the target.
        while (CompareValues(e, target) != 0) {
            if (up) {
                if (e < target) {
                    if (p[k] > rangeTo) return 1;
                    if (!first) d = std::fabs(d) / 2.0;
                } else {
                    d = -std::fabs(d) / 2.0;
                    first = false;
                }
            } else {
                if (e < target) {
                    if (p[k] < rangeFrom) return 1;
                    if (!first) d = -std::fabs(d) / 2.0;
                } else {
                    d = std::fabs(d) / 2.0;
                    first = false;
                }
            }
            if (std::fabs(d) < eps) break;
            c += d;
            p[k] = p[k - 1] + c;
            e = GetMaxError(p[k - 1], p[k]);
        }
        if (up && CompareValue(p[k], rangeTo, eps) >= 0) return 1;
        if (!up && CompareValue(p[k], rangeFrom, eps) <= 0) return 1;
    }
    if (up) {
        if (rangeTo - p[n] > eps) return -1;
        p[n] = rangeTo;
    } else {
        if (p[n] - rangeFrom > eps) return -1;
        p[n] = rangeFrom;
    }
    return 0;
}

double PwlFunction::GetAppr(bool up, int n, double* p, double eps) const {
    if (n <= 0) return 0.0;
    const double end = up ? rangeTo : rangeFrom;
    p[0] = 0.0;
    // F practically a straight line over [0, end]: equal widths.
    if (std::fabs(get_function(end)) * 1e-6 >= GetMaxError(0.0, end)) {
        for (int i = 1; i <= n; ++i)
            p[i] = i * end / n;
        return 0.0;
    }
    double d = end / n;
    p[1] = d;
    double e = GetMaxError(0.0, p[1]);
    int r = GetAllSteps(up, n, p, e, eps);
    if (r == 0) return e;
    bool first = true;
    double c = d;
    // The first segment is bisected until the others end on the end of the range.
    for (;;) {
        if (r >= 0) {
            d = up ? -std::fabs(d) / 2.0 : std::fabs(d) / 2.0;
            first = false;
        } else if (!first) {
            d = up ? std::fabs(d) / 2.0 : -std::fabs(d) / 2.0;
        }
        if (std::fabs(d) < eps) return e;
        c += d;
        p[1] = c;
        e = GetMaxError(0.0, c);
        r = GetAllSteps(up, n, p, e, eps);
        if (r == 0) return e;
    }
}

double PwlFunction::ChordValue(double a, double b) const {
    const double s = a == b ? 0.0 : (get_function(b) - get_function(a)) / (b - a);
    if (!inverse) return s;
    return s == 0.0 ? 0.0 : 1.0 / s;
}

void ApproximateFunction(PwlTable& table, PwlFunction& function, const PwlPrompts& prompts) {
    if (function.expression.empty()) return;
    function.SetTable(table);
    if (!function.CreateFunction()) {
        prompts.Error("", m_global_errstr);
        return;
    }
    double x0 = 0.0, F0 = 0.0;
    if (!table.symmetric) {
        x0 = table.range.xMin;
        F0 = function.get_function(x0);
    }
    const int n = table.Count();
    for (int i = 0; i < n; ++i) {
        double x = table.range.xMax;
        if (i < n - 1 && !indig(table.rows[i].to, x)) {
            prompts.Error("", m_global_errstr);
            return;
        }
        const double F = function.get_function(x);
        if (std::isinf(F)) return;
        const double s = x0 < x ? (F - F0) / (x - x0) : 0.0;
        double value = s;
        if (function.inverse) {
            if (s == 0.0) return;
            value = 1.0 / s;
        }
        table.rows[i].value = PwlCellText(value);
        x0 = x;
        F0 = F;
    }
}

namespace {

// The range of the approximation; false after its message.
bool ReadApproxRange(const PwlTable& table, PwlFunction& function, const AnsiString& fromText,
                     const AnsiString& toText, const PwlPrompts& prompts) {
    double& from = function.rangeFrom;
    double& to = function.rangeTo;
    from = 0.0;
    if (!table.symmetric && !ReadPwlNumber(fromText, "From", from, prompts)) return false;
    if (!ReadPwlNumber(toText, "To", to, prompts)) return false;
    if (to < 0.0) to = 0.0;
    if (from > to) {
        prompts.Error("", "To < From");
        return false;
    }
    if (from > 0.0) from = 0.0;
    // No breakpoint can be placed in an empty range, and its samples would have no width.
    if (!(from < to)) {
        prompts.Error("", table.symmetric ? "To <= 0" : "Empty range");
        return false;
    }
    return true;
}

// The count typed: 10 when it is no integer, and above the bound when it is a whole number too
// large for an int.
int IntervalsCount(const AnsiString& text) {
    const AnsiString t = kx9::Trim(text);
    const int n = kx9::ToIntDef(t, 10);
    if (n == kx9::ToIntDef(t, 11)) return n;
    const size_t digits = !t.empty() && t[0] == '+' ? 1 : 0;
    if (t.size() > digits && t.find_first_not_of("0123456789", digits) == AnsiString::npos)
        return kMaxPwlIntervals + 1;
    return n;
}

// The table of n intervals in the range read; kept is the function as it was before.
bool ApproximateIntervals(PwlTable& table, PwlFunction& function, const PwlFunction& kept, int n,
                          const PwlPrompts& prompts) {
    const double from = function.rangeFrom, to = function.rangeTo;
    function.symmetric = table.symmetric;
    // Points placed too close for the samples (many intervals in a short range) can end in a
    // range without width: refused, the table as it was.
    enum class Sampled { kYes, kFailed, kRefused };
    const auto sample = [&](double xMin, double xMax) {
        if (!CanSamplePwlRange(xMin, xMax, table.symmetric)) {
            function = kept;
            prompts.Error("", kPwlRangeMessage);
            return Sampled::kRefused;
        }
        function.range = AlignPwlRange(xMin, xMax, table.symmetric);
        if (function.CreateFunction()) return Sampled::kYes;
        prompts.Error("", m_global_errstr);
        return Sampled::kFailed;
    };

    if (table.symmetric) {
        const int m = (n + 1) / 2;
        std::vector<double> p(m + 1, 0.0);
        const double preliminary = (1.0 + 0.5 / m) * to;
        if (const Sampled r = sample(-preliminary, preliminary); r != Sampled::kYes)
            return r == Sampled::kFailed;
        function.GetAppr(true, m, p.data(), to / 1001.0);
        const double xMax = p[m] + (p[m] - p[m - 1]) / 2.0;
        if (const Sampled r = sample(-xMax, xMax); r != Sampled::kYes) return r == Sampled::kFailed;
        std::vector<PwlRow> rows(m + 1);
        rows[0].from = "0";
        for (int i = 1; i <= m; ++i) {
            rows[i - 1].to = PwlCellText(p[i]);
            rows[i].from = rows[i - 1].to;
            rows[i - 1].value = PwlCellText(function.ChordValue(p[i - 1], p[i]));
        }
        rows[m].value = PwlCellText(function.ChordValue(p[m], function.range.xMax));
        rows[m].to = "inf";
        table.rows = std::move(rows);
        return true;
    }

    int nUp = 0, nDown = 0;
    if (from == 0.0) {
        nUp = n;
    } else if (to == 0.0) {
        nDown = n;
    } else {
        nUp = static_cast<int>(n * to / (to - from) + 0.5);
        if (nUp == n) --nUp;
        nDown = n - nUp;
    }
    std::vector<double> p(n + 1, 0.0), q(n + 1, 0.0);
    const double w = (to - from) / n / 2.0;
    if (const Sampled r = sample(from - w, to + w); r != Sampled::kYes)
        return r == Sampled::kFailed;
    const double eps = (to - from) / 2.0 / 1001.0;
    if (nDown == 0) {
        function.GetAppr(true, nUp, p.data(), eps);
    } else if (nUp == 0) {
        function.GetAppr(false, nDown, q.data(), eps);
    } else {
        // Intervals move to the side with the larger error until it passes to the other side;
        // when that made the larger error worse, the counts before the last move come back.
        const auto both = [&](double& eUp, double& eDown) {
            eUp = function.GetAppr(true, nUp, p.data(), eps);
            eDown = function.GetAppr(false, nDown, q.data(), eps);
        };
        double eUp = 0.0, eDown = 0.0;
        both(eUp, eDown);
        const bool towardsUp = eUp > eDown;
        int keptUp = nUp, keptDown = nDown;
        double keptError = std::max(eUp, eDown);
        bool moved = false;
        while (eUp != eDown) {
            const bool largerOnItsSide = towardsUp ? eUp > eDown : eDown > eUp;
            if (!largerOnItsSide) {
                if (moved && std::max(eUp, eDown) > keptError) {
                    nUp = keptUp;
                    nDown = keptDown;
                    both(eUp, eDown);
                }
                break;
            }
            if (towardsUp ? nDown < 2 : nUp < 2) break;
            keptUp = nUp;
            keptDown = nDown;
            keptError = std::max(eUp, eDown);
            moved = true;
            nUp += towardsUp ? 1 : -1;
            nDown -= towardsUp ? 1 : -1;
            both(eUp, eDown);
        }
    }
    const double xMax = nUp > 0 ? p[nUp] + (p[nUp] - p[nUp - 1]) / 2.0 : -q[1] / 2.0;
    const double xMin = nDown > 0 ? q[nDown] + (q[nDown] - q[nDown - 1]) / 2.0 : -p[1] / 2.0;
    if (const Sampled r = sample(xMin, xMax); r != Sampled::kYes) return r == Sampled::kFailed;

    // Rows from the bottom: (-inf, q[nDown]], ..., [q[1], 0], [0, p[1]], ..., [p[nUp], inf).
    const int count = nUp + nDown + 2;
    std::vector<PwlRow> rows(count);
    rows[0].from = "-inf";
    rows[0].value = PwlCellText(function.ChordValue(function.range.xMin, q[nDown]));
    for (int i = 1; i <= nDown; ++i) {
        const int r = nDown + 1 - i; // 0-based row of [q[i], q[i-1]]
        rows[r].from = PwlCellText(q[i]);
        rows[r - 1].to = rows[r].from;
        rows[r].value = PwlCellText(function.ChordValue(q[i], q[i - 1]));
    }
    rows[nDown].to = "0";
    rows[nDown + 1].from = "0";
    for (int i = 1; i <= nUp; ++i) {
        const int r = nDown + i; // 0-based row of [p[i-1], p[i]]
        rows[r].to = PwlCellText(p[i]);
        rows[r + 1].from = rows[r].to;
        rows[r].value = PwlCellText(function.ChordValue(p[i - 1], p[i]));
    }
    rows[count - 1].value = PwlCellText(function.ChordValue(p[nUp], function.range.xMax));
    rows[count - 1].to = "inf";
    table.rows = std::move(rows);
    return true;
}

} // namespace

bool ApproximateInRange(PwlTable& table, PwlFunction& function, const AnsiString& fromText,
                        const AnsiString& toText, const AnsiString& intervalsText,
                        const PwlPrompts& prompts) {
    if (function.expression.empty()) return false;
    if (!ReadApproxRange(table, function, fromText, toText, prompts)) return false;
    int n = IntervalsCount(intervalsText);
    if (n < 4) n = 4;
    // Every interval's points are held in memory: a count far beyond what the samples can
    // place is refused before any is asked for.
    if (n > kMaxPwlIntervals) {
        prompts.Error("", kTooManyIntervalsMessage);
        return false;
    }
    if (n > 100 && !prompts.Ask("", "Number of intervals > 100\nContinue?")) return false;
    PwlFunction kept = function;
    try {
        return ApproximateIntervals(table, function, kept, n, prompts);
    } catch (const std::bad_alloc&) {
        // The table is replaced only at the end: it stays as it was.
        function = std::move(kept);
        prompts.Error("", "No enough memory");
        return false;
    }
}
