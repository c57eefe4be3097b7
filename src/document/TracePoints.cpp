// How a trace gets its value at every accepted point of a run, the brace tokens by which
// function and math traces refer to other traces and stored runs, and the order in which the
// traces of a list are computed. Everything here runs inside the analysis lock.

#include "document/BranchValue.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "platform/Text.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <cmath>
#include <vector>

namespace {

// The two degree conversions of AC points: the expression language's pi, and the full one.
constexpr double kDegrees = 180 / 3.14159265358;
constexpr double kDegreesExact = 57.295779513260925;

// The element type id of the current source, whose AC branch current is no unknown.
constexpr std::int32_t kCurrentSourceTypeId = 31;

// A complex number gives its real part, and a type not listed gives 0.
double ToDouble(const SNumber& n) {
    switch (n.type) {
    case NUM_COMPLEX:
    case NUM_DOUBLE:
        return n.d;
    case NUM_INT64:
        return static_cast<double>(n.i64);
    case NUM_INT:
        return n.i;
    case NUM_BOOL:
        return n.b ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// S is left out, so find_trace_name treats "S(" like the start of an ordinary function call.
bool IsCallName(const AnsiString& name) {
    return name.size() == 1 && (name[0] == 'V' || name[0] == 'v' || name[0] == 'I' ||
                                name[0] == 'i' || name[0] == 'P' || name[0] == 'p');
}

bool IsSourceKind(int kind) {
    return kind == TRACE_Z || kind == TRACE_GAMMA || kind == TRACE_VSWR || kind == TRACE_LOOP;
}

// Magnitude m and phase p in degrees of a + jb; p only for a non-zero magnitude.
void MagnitudePhase(double a, double b, double& m, double& p) {
    // The phase of a zero magnitude is left as the caller set it, so callers start with p at 0.
    // For a = 3 and b = 4 the result is m = 5 and p about 53.13.
    m = std::sqrt(a * a + b * b);
    if (m != 0) p = std::atan2(b, a) * kDegrees;
}

// What a transient or DC value computation ended with.
enum class Point { Store, Skip, Fail };

} // namespace

// ---- Binding

void CTrace::InitTrace(CCalc* calc, CCmp* cmp, bool acSource) {
    // A binding of an earlier run may name a component that is gone.
    ask_cmp = nullptr;
    // These resets come before the early returns below, so a trace that cannot be bound now is
    // left unbound instead of reading old nodes.
    node1 = node2 = -1;
    extra = 0;
    r = 0.0;
    param_value = nullptr;

    if (transient && kind == TRACE_FUNCTION) {
        const CTran* tran = GetTran();
        CCmps* cmps = tran && tran->doc ? tran->doc->cmps.get() : nullptr;
        if (!cmps) return;
        param_copy = SNumber{};
        // When the expression is just a parameter's name, param_value is set and FunctionValue
        // reads the number straight from it at each point, without evaluating a formula. Otherwise
        // it stays null and prepared_expr is used.
        param_value = cmps->GetCmpParamValue(kx9::Trim(expr), &param_copy);
        if (param_value && param_value != &param_copy) param_copy = *param_value;
        return;
    }
    if (!cmp) return;
    if (kind == TRACE_S) {
        ask_cmp = cmp;
        return;
    }
    std::int32_t first = -1;
    std::int32_t second = -1;
    std::int32_t branch = 0;
    double resistance = 0.0;
    const bool nodesSuffice = cmp->GetTraceNodes(calc, kind, first, second, branch, resistance);
    node1 = first;
    node2 = second;
    extra = branch;
    r = resistance;
    // The component is asked for its value only when its nodes, branch unknown and resistance are
    // not enough to compute it; a non-null ask_cmp takes precedence over the node data in the
    // point methods.
    ask_cmp = nodesSuffice ? nullptr : cmp;
    // With extra at 0 the impedance kinds in TraceAddFreqPoint take the voltage across the source
    // instead of the inverse of a branch current.
    if (acSource && cmp->type_id == kCurrentSourceTypeId) extra = 0;
}

// ---- Points

namespace {

// The solver of the trace's document, or null.
CCalc* SolverOf(const CTrace& trace) {
    const CTran* tran = trace.GetTran();
    return tran && tran->doc ? tran->doc->calc.get() : nullptr;
}

CDoc* DocOf(const CTrace& trace) {
    const CTran* tran = trace.GetTran();
    return tran ? tran->doc : nullptr;
}

// The value of a V, I or P trace from its nodes in the real solution x. A power trace with
// neither a branch unknown nor a resistance has no current to multiply by, and gives 0 as its
// current trace does.
double NodeValue(const CTrace& trace, const std::vector<double>& x) {
    return BranchValue(trace.kind, trace.node1, trace.node2, trace.extra, trace.r, x);
}

// The value the trace's component gives itself: its switching state for a state trace.
double AskedValue(const CTrace& trace, CCalc* calc) {
    // A state trace is bound by InitTrace without any nodes, and its value is read directly from
    // the component.
    if (trace.kind == TRACE_S) return trace.ask_cmp->state;
    double y = 0.0;
    trace.ask_cmp->GetTraceData(calc, trace.kind, &y, nullptr);
    return y;
}

// A failed function expression: a message beginning with "_" skips the point silently, any
// other is the trace's run error.
Point FunctionFailed(CTrace& trace, CCalc* calc) {
    // Both outcomes leave a gap in the curve, so the graph must not join the next point to the
    // last one.
    trace.line_continued = false;
    if (!m_global_errstr.empty() && m_global_errstr[0] == '_') return Point::Skip;
    if (calc) calc->SetTraceError(&trace, m_global_errstr.c_str());
    return Point::Fail;
}

// The value of a transient function trace: its parameter, else its prepared expression
// evaluated with "t" at time t (when timed).
Point FunctionValue(CTrace& trace, CCalc* calc, bool timed, double t, double& y) {
    if (trace.param_value) {
        y = ToDouble(*trace.param_value);
        return Point::Store;
    }
    // "t" has to be set before the formula runs. A DC point passes timed as false and leaves the
    // variable as it was.
    if (timed) {
        if (SVar* var = trace.vars.FindVar("t", 0); var && !var->elements.empty())
            SetDoubleNumber(&var->elements[0], t);
    }
    // On failure y is not to be used: the returned Point tells the caller whether to skip this
    // point or to end with an error.
    if (!formula(trace.prepared_expr, y, DocOf(trace), &trace.vars, nullptr, true, trace.owner,
                 nullptr, false, true, 0, false))
        return FunctionFailed(trace, calc);
    return Point::Store;
}

} // namespace

// Returns false only when a function expression fails with a real error. A missing run or solver,
// a skipped point and a full run all return true, so they do not count as failures.
bool CTrace::TraceAddTranPoint(bool replace) {
    CData* run = current_run;
    if (!run) return true;
    CCalc* calc = SolverOf(*this);
    if (!calc) return true;
    const double t = calc->t;
    double y = 0.0;
    if (ask_cmp) {
        y = AskedValue(*this, calc);
    } else {
        switch (kind) {
        case TRACE_V:
        case TRACE_I:
        case TRACE_P:
            y = NodeValue(*this, calc->x);
            break;
        case TRACE_VAR:
            y = r;
            break;
        case TRACE_FUNCTION: {
            const double last = run->GetLastTime();
            // A function trace is not evaluated for a time before its last stored point, which
            // keeps its x values from running backwards. A time equal to the last one is still
            // accepted.
            if (!std::isnan(last) && last > t) {
                line_continued = false;
                return true;
            }
            const Point p = FunctionValue(*this, calc, true, t, y);
            if (p != Point::Store) return p == Point::Skip;
            break;
        }
        case TRACE_SCOPE:
        // Scope and math traces take no point from the solver here, and their run is left as it
        // is.
        case TRACE_MATH:
            return true;
        default:
            break;
        }
    }
    // Replacing needs an existing point, so the first point of an empty run is added even when
    // replace is set.
    if (!replace || run->GetCount() == 0) {
        // A point that could not be added marks the whole analysis as truncated, but the trace
        // still reports success.
        if (!run->AddDataPoint(t, y))
            if (CTran* tran = GetTran()) tran->truncated = true;
    } else {
        run->ReplaceDataPoint(t, y);
    }
    return true;
}

// Unlike the transient version, a trace with no array or an index outside it gives false. The
// array must therefore be sized before the sweep; it is not grown here.
bool CTrace::TraceAddDCPoint(int index) {
    if (dc_values.empty()) return false;
    // The index comes from the caller's step count: one outside the array stores nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= dc_values.size()) return false;
    if (kind == TRACE_SCOPE || kind == TRACE_MATH) return true;
    CCalc* calc = SolverOf(*this);
    double y = 0.0;
    if (ask_cmp && calc) {
        y = AskedValue(*this, calc);
    } else if (kind == TRACE_FUNCTION) {
        // A function trace is evaluated even without a solver, while the kinds after it need one
        // and otherwise store 0.
        const Point p = FunctionValue(*this, calc, false, 0.0, y);
        if (p != Point::Store) return p == Point::Skip;
    } else if (calc && kind == TRACE_VAR) {
        // A variable component's value was put in r by InitTrace, so no solution entry is read.
        y = r;
    } else if (calc && kind <= TRACE_P) {
        y = NodeValue(*this, calc->x);
    }
    // Reached only with a computed value: a skipped or failed expression returns earlier and
    // leaves the entry of this step unchanged.
    dc_values[static_cast<std::size_t>(index)] = y;
    return true;
}

bool CTrace::TraceAddFreqPoint(double f) {
    CData* run = current_run;
    if (!run) return true;
    CCalc* calc = SolverOf(*this);
    if (!calc) return true;
    // The complex solution is held as two parallel vectors, real parts in X and imaginary parts in
    // Y, both indexed by the same node or branch number.
    const std::vector<double>& X = calc->y;
    const std::vector<double>& Y = calc->y_imag;
    const int i = node1;
    const int j = node2;
    double m = 0.0;
    double p = 0.0;
    if (ask_cmp) {
        double a = 0.0;
        double b = 0.0;
        // The component is asked for its current whatever the trace kind is, and the two outputs
        // are taken as real and imaginary part.
        ask_cmp->GetTraceData(calc, TRACE_I, &a, &b);
        MagnitudePhase(a, b, m, p);
    } else if (kind == TRACE_MATH) {
        return true;
    } else if (kind == TRACE_FUNCTION) {
        SNumber result{}; // complex 0
        double out = 0.0;
        // The variables come from the solver's shared AC list, because the trace's own vars are
        // empty for an AC trace.
        if (!formula(prepared_expr, out, DocOf(*this), &calc->freq_vars, nullptr, true, owner,
                     &result, false, true, 0, false))
            return FunctionFailed(*this, calc) == Point::Skip;
        // A real result becomes complex first, so its sign turns into a phase: -2 is stored as
        // magnitude 2 at about 180 degrees.
        ConvertNumber(&result, NUM_COMPLEX);
        MagnitudePhase(result.d, result.im, m, p);
    } else if (i >= 0 && j >= 0) {
        // A trace with an unbound node does not get here and stores magnitude 0. The voltage is
        // taken as node j minus node i throughout, and swapping them would turn the phase by 180
        // degrees.
        switch (kind) {
        case TRACE_V: {
            MagnitudePhase(SolutionAt(X, j) - SolutionAt(X, i), SolutionAt(Y, j) - SolutionAt(Y, i),
                           m, p);
            break;
        }
        case TRACE_I: {
            double a = 0.0;
            double b = 0.0;
            double divisor = 1.0;
            // The branch unknown is the current itself and is preferred; otherwise the current is
            // the voltage difference over r. With neither, a and b stay 0. Differences of 3 and 4
            // with r = 2 give magnitude 2.5 at about 53.13 degrees.
            if (extra > 0) {
                a = SolutionAt(X, extra);
                b = SolutionAt(Y, extra);
            } else if (r != 0) {
                a = SolutionAt(X, j) - SolutionAt(X, i);
                b = SolutionAt(Y, j) - SolutionAt(Y, i);
                divisor = r;
            }
            // The resistance scales the magnitude only; the angle is that of the undivided pair.
            m = std::sqrt(a * a + b * b) / divisor;
            if (m != 0) p = std::atan2(b, a) * kDegrees;
            break;
        }
        case TRACE_Z:
        case TRACE_GAMMA:
        case TRACE_VSWR: {
            // The impedance seen by the AC source.
            double zm = 0.0;
            double za = 0.0;
            // The source is taken to have amplitude 1. Where its current is an unknown the
            // impedance is 1 / I, so a current of 0.02 at 30 degrees gives 50 at -30 degrees;
            // otherwise the voltage across it is itself the impedance.
            if (extra > 0) {
                const double a = SolutionAt(X, extra);
                const double b = SolutionAt(Y, extra);
                const double k = IsTooSmall(std::sqrt(a * a + b * b), 1.0);
                // With no usable current the division is left out and the impedance stays 0.
                if (k > 0) {
                    zm = 1 / k;
                    za = -std::atan2(b, a);
                }
            } else {
                const double a = SolutionAt(X, j) - SolutionAt(X, i);
                const double b = SolutionAt(Y, j) - SolutionAt(Y, i);
                zm = std::sqrt(a * a + b * b);
                if (zm != 0) za = std::atan2(b, a);
            }
            const CDoc* doc = DocOf(*this);
            if (kind == TRACE_Z) {
                m = zm;
                if (m != 0) p = za * kDegreesExact;
            } else if (kind == TRACE_GAMMA) {
                double gr = 0.0;
                double gi = 0.0;
                // The angle za is still in radians here, as cos and sin need it. If Gamma returns
                // false, magnitude and phase stay 0.
                if (doc && doc->Gamma(zm * std::cos(za), zm * std::sin(za), &gr, &gi)) {
                    m = std::sqrt(gr * gr + gi * gi);
                    if (m != 0) p = std::atan2(gi, gr) * kDegreesExact;
                }
            } else if (doc) {
                // This is a plain ratio without an angle, so the phase stays 0.
                m = doc->VSWR(zm * std::cos(za), zm * std::sin(za));
            }
            break;
        }
        case TRACE_LOOP: {
            // The open-loop gain -A/B of the voltages at the two nodes.
            const double ar = SolutionAt(X, i);
            const double ai = SolutionAt(Y, i);
            const double br = SolutionAt(X, j);
            const double bi = SolutionAt(Y, j);
            const double am = std::sqrt(ar * ar + ai * ai);
            const double bm = std::sqrt(br * br + bi * bi);
            // A zero A is a valid gain of 0, whatever B is. Only a zero B under a non-zero A has
            // no ratio and ends the trace with an error.
            if (am == 0) break;
            if (bm == 0) {
                calc->SetTraceError(this, "Wrong AC source location for open loop trace");
                return false;
            }
            m = am / bm;
            // Negating both parts of A brings in the minus sign of -A/B. For A = -10 and B = 1 the
            // magnitude is 10 and the phase 0.
            p = (std::atan2(-ai, -ar) - std::atan2(bi, br)) * kDegrees;
            break;
        }
        default:
            break;
        }
    }
    if (run->GetCount() > 0) {
        // A jump between the second and third quadrant is taken as a wrap at 180 degrees. If
        // prev_phase is 170 and p is -170, the offset grows by 360 and 190 is stored, so the curve
        // goes on smoothly.
        if (p < -90 && prev_phase > 90)
            phase_offset += 360;
        else if (p > 90 && prev_phase < -90)
            phase_offset -= 360;
        // The raw phase is kept, without the offset, because the test above compares raw angles.
        prev_phase = p;
    }
    run->AddFreqDataPoint(f, m, p + phase_offset);
    return true;
}

// ---- Trace references

AnsiString CTrace::find_trace_name(const AnsiString& text, int pos, int* start, bool* isCall) {
    // A small scanner that keeps numbers and quoted text from being mistaken for names. In
    // "2k*V(R1)" the k belongs to the number, and the token found is V(R1).
    enum class State { Neutral, Number, Quoted, Name };
    State state = State::Neutral;
    int first = pos < 0 ? 0 : pos;
    if (isCall) *isCall = false;
    if (start) *start = first;
    const int length = static_cast<int>(text.size());
    // Running one step past the end lets a name that reaches the end of the text be closed by the
    // same code as any other.
    for (int k = first; k <= length; ++k) {
        // The position after the end reads as a blank.
        const char c = k < length ? text[static_cast<std::size_t>(k)] : ' ';
        switch (state) {
        case State::Neutral:
            if (IsLetter(c) || c == '_') {
                state = State::Name;
                first = k;
            } else if (c == '.' || IsDigit(c)) {
                state = State::Number;
            } else if (c == '"') {
                state = State::Quoted;
                first = k;
            }
            break;
        case State::Number:
            if ((c == 'e' || c == 'E') && k < length) {
                // The sign of an exponent is stepped over, so 1e-3 stays one number.
                if (k + 1 < length && (text[static_cast<std::size_t>(k) + 1] == '+' ||
                                       text[static_cast<std::size_t>(k) + 1] == '-'))
                    ++k;
            } else if (!IsLetter(c) && !IsDigit(c) && c != '.') {
                state = State::Neutral;
            }
            break;
        case State::Quoted:
            // The closing quote leads to the name state, so the character after it decides where
            // the token ends. The quotes stay in the returned token, and an unclosed quote gives
            // an empty result.
            if (c == '"') state = State::Name;
            break;
        case State::Name:
            // A dot counts as part of a name, so R1.max comes back as one token.
            if (IsLetter(c) || IsDigit(c) || c == '.' || c == '_') break;
            if (c == '"') {
                state = State::Quoted;
                break;
            }
            if (c == '(') {
                const AnsiString name = text.substr(static_cast<std::size_t>(first),
                                                    static_cast<std::size_t>(k - first));
                if (IsCallName(name)) {
                    // The call ends at the first closing bracket, and the token includes both
                    // brackets. Without one the search stops with an empty result.
                    const std::size_t close = text.find(')', static_cast<std::size_t>(k));
                    if (close == AnsiString::npos) return "";
                    if (start) *start = first;
                    if (isCall) *isCall = true;
                    return text.substr(static_cast<std::size_t>(first),
                                       close + 1 - static_cast<std::size_t>(first));
                }
                // A function call: its name refers to no trace.
                state = State::Neutral;
                break;
            }
            if (start) *start = first;
            return text.substr(static_cast<std::size_t>(first),
                               static_cast<std::size_t>(k - first));
        }
    }
    return "";
}

void CTrace::CreateTraceRecalcDependence() {
    // Cleared before the checks, so a trace that no longer refers to others keeps no old
    // dependencies.
    prepared_expr.clear();
    depends.clear();
    if (cmp_id != 0 || (kind != TRACE_MATH && kind != TRACE_FUNCTION) || expr.empty()) return;
    const int count = owner ? owner->Count() : 0;
    depends.assign(static_cast<std::size_t>(count), 0);
    const CTran* tran = GetTran();
    // A math trace with a function applies it to one trace, so the whole expression is that
    // trace's name, even if it contains spaces or operators. The second round then has no token
    // and ends the loop.
    const bool wholeExpression = kind == TRACE_MATH && function.func != 0;
    const std::size_t length = expr.size();
    std::size_t pos = 0;
    for (bool firstRound = true;; firstRound = false) {
        AnsiString token;
        int start = 0;
        bool isCall = false;
        if (wholeExpression) {
            if (firstRound) token = expr;
        } else {
            token = find_trace_name(expr, static_cast<int>(pos), &start, &isCall);
        }
        if (token.empty()) {
            if (pos < length) prepared_expr += expr.substr(pos);
            return;
        }
        // The text between two tokens is copied as it is, and pos moves past the token, so each
        // round continues behind the last one.
        prepared_expr += expr.substr(pos, static_cast<std::size_t>(start) - pos);
        pos = static_cast<std::size_t>(start) + token.size();

        const bool quoted = token[0] == '"';
        AnsiString key = token;
        if (quoted) {
            key.erase(0, 1);
            if (!key.empty() && key.back() == '"') key.pop_back();
        }
        int found = -1;
        for (int n = 0; n < count && found < 0; ++n) {
            const CTrace* other = owner->GetAt(n);
            // The trace itself is passed over, so its own name in its expression is not turned
            // into a reference. Among several matches the first in list order wins.
            if (!other || other == this) continue;
            bool match = false;
            // A call such as V(R1) is compared with the expression of component traces, not with
            // names the user gave them. The comparisons here ignore case.
            if (isCall)
                match = other->cmp_id > 0 && kx9::SameText(other->expr, token);
            else if (kind == TRACE_MATH)
                match = kx9::SameText(other->GetTraceName(), key);
            else
                match = kx9::SameText(other->name, key) ||
                        (IsSourceKind(other->kind) && other->cmp_id == 0 &&
                         kx9::SameText(other->GetTraceName(), key));
            if (match) found = n;
        }
        // A word that names no trace, such as the variable t, stays in the text for the evaluator.
        if (found < 0) {
            prepared_expr += token;
            continue;
        }
        depends[static_cast<std::size_t>(found)] = 1;

        // A stored run named after a dot: "V(R1).old" is trace and run; any other dotted
        // word stays for the evaluator (a measurement such as .max).
        const SStorage* storage = nullptr;
        // Moves past the run name only if a stored run matches; otherwise pos stays at the dot and
        // the suffix is copied on later.
        std::size_t afterRun = pos;
        if (pos + 1 < length && expr[pos] == '.') {
            AnsiString runName;
            if (expr[pos + 1] == '"') {
                const std::size_t close = expr.find('"', pos + 2);
                // A quoted run name without its closing quote extends to the end of the
                // expression.
                const std::size_t end = close == AnsiString::npos ? length : close;
                runName = expr.substr(pos + 2, end - pos - 2);
                afterRun = close == AnsiString::npos ? length : close + 1;
            } else {
                std::size_t end = pos + 1;
                while (end < length &&
                       (IsLetter(expr[end]) || IsDigit(expr[end]) || expr[end] == '_'))
                    ++end;
                runName = expr.substr(pos + 1, end - pos - 1);
                afterRun = end;
            }
            for (int s = 0; tran && !runName.empty() && s < tran->GetStorageSize(); ++s) {
                const SStorage* record = tran->GetStorageAt(s);
                // Run names are compared exactly, with case, unlike trace names.
                if (record && record->name == runName) {
                    storage = record;
                    break;
                }
            }
        }
        prepared_expr += quoted ? "{{" : "{";
        if (storage) {
            // The token holds list positions, so it is valid only while the order of the list
            // stays the same. With V(R1) at position 2 and the stored run "old" having id 3,
            // "V(R1).old" becomes "{2.3}", while "V(R1).max" becomes "{2}.max".
            prepared_expr += kx9::FormatC("%i.%i}", found, storage->id);
            pos = afterRun;
        } else {
            prepared_expr += kx9::FormatC("%i}", found);
        }
    }
}

// ---- Calculation order

bool CTrace::GetTraceCalculationOrder(CTrace* root, int& counter) {
    // A trace already placed through another one keeps its position and is not counted twice.
    if (calc_pos >= 0) return true;
    // Reached again while still visiting: a circle.
    if (visiting_) return false;
    visiting_ = true;
    bool ok = true;
    // The traces referred to are placed first. If A refers to B, B takes 0 and A takes 1, so B's
    // value is ready when A is computed.
    for (std::size_t n = 0; ok && n < depends.size(); ++n) {
        if (!depends[n]) continue;
        CTrace* other = owner ? owner->GetAt(static_cast<int>(n)) : nullptr;
        if (other && !other->GetTraceCalculationOrder(root, counter)) ok = false;
    }
    // Reset on failure too, otherwise a later call would report a circle that is not there.
    visiting_ = false;
    if (!ok) return false;
    calc_pos = counter++;
    return true;
}

AnsiString CTraces::CreateRecalcOrder() {
    // References are rebuilt for the whole list before any position is given, because the walk
    // below follows the depends arrays of other traces as well. The old positions must also be
    // gone, or those traces would count as placed.
    for (const auto& trace : traces)
        if (trace) trace->CreateTraceRecalcDependence();
    calc_order.clear();
    has_calc_order = false;
    for (const auto& trace : traces)
        if (trace) trace->calc_pos = -1;
    int counter = 0;
    for (const auto& trace : traces) {
        // On a circle the method leaves with calc_order empty and has_calc_order false, so no
        // partial order can be used. The message names the trace from which the walk started.
        if (trace && !trace->GetTraceCalculationOrder(trace.get(), counter))
            return "Trace " + trace->GetTraceName() + ": circular reference";
    }
    // Turns positions into an order: each slot holds the list index of the trace to compute at
    // that step. If traces 0 and 1 have positions 1 and 0, the order is 1, 0. Slots without a
    // trace stay at -1.
    calc_order.assign(traces.size(), -1);
    for (int i = 0; i < Count(); ++i) {
        const CTrace* trace = GetAt(i);
        if (trace && trace->calc_pos >= 0 && trace->calc_pos < Count())
            calc_order[static_cast<std::size_t>(trace->calc_pos)] = i;
    }
    has_calc_order = true;
    return "";
}
