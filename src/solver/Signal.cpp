// The waveform's parameters, their XML form and checks, and the preparation of the tables and
// traces that the List, File and Trace kinds replay.

#include "solver/Signal.h"

#include "document/Cmp.h"
#include "document/Doc.h"
#include "document/ParamChecks.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <cmath>
#include <new>

// The order of both lists is fixed: the index is what the XML stores, and the run code compares it
// with constants (Cos 1 and Exp 2 here, Linear 0 and Exp 1 for the sweep).
const char* const CSignal::m_signal_slope_text[] = {"Linear", "Cos", "Exp", nullptr};
const char* const CSignal::m_signal_sweep_type_text[] = {"Linear", "Exp", nullptr};

CSignal::CSignal(CCmp* owner) : m_owner(owner) {
    m_u1.SetVal(10.0);
    m_p.SetVal(1.0);
    m_w.SetVal(0.5);
    m_s.texts = m_signal_slope_text;
    m_function = "10";
    m_list = "0,0";
    m_type.texts = m_signal_sweep_type_text;
    m_f0.SetVal(100.0);
    m_f1.SetVal(10000.0);
    // Has to stay the first variable, because the Function kind writes the time into variable 0.
    m_vars.AddVar("t", NUM_DOUBLE, 0);
}

// The parameters stay. Emptying m_loaded_file makes the next CreateFile read its file again even
// if the name is the same.
void CSignal::ClearSignal() {
    m_points.clear();
    m_points.shrink_to_fit();
    m_point_count = 0;
    m_loaded_file.clear();
    m_trace_data = nullptr;
    m_trace_tran = nullptr;
}

// One pass serves both directions: each call hands over the present value and the member takes the
// result. The parameters of all kinds go through whatever the owner's model is, so those of the
// kinds not in use are kept too. Run state such as m_kind and m_state is not stored.
bool CSignal::SerializeSignal(CXMLNode* node) {
    if (!node) return false;
    CXMLNode* s = node->Node("Signal");
    if (!s) return false;
    s->SerializeFormula("u0", &m_u0);
    s->SerializeFormula("u1", &m_u1);
    s->SerializeFormula("p", &m_p);
    s->SerializeFormula("w", &m_w);
    s->SerializeFormula("cw", &m_cw);
    m_s.index = s->AttributeInt("s", m_s.index);
    s->SerializeFormula("r", &m_r);
    s->SerializeFormula("f", &m_f);
    s->SerializeFormula("d", &m_d);
    s->SerializeFormula("dec", &m_dec);
    s->SerializeFormula("ph", &m_ph);
    m_list = s->AttributeSafe("list", m_list);
    m_function = s->AttributeSafe("function", m_function);
    m_file = s->AttributeSafe("file", m_file);
    m_trace = s->AttributeSafe("trace", m_trace);
    m_c = s->AttributeInt("c", m_c);
    m_type.index = s->AttributeInt("type", m_type.index);
    s->SerializeFormula("f0", &m_f0);
    s->SerializeFormula("f1", &m_f1);
    return true;
}

namespace {

// The kinds whose value is formed from m_u0 and m_u1. The tables, the trace and the function bring
// their own values, so their levels are not checked.
bool IsLevelKind(std::int32_t kind) {
    switch (kind) {
    case MODEL_SINGLE:
    case MODEL_PULSE:
    case MODEL_STEP:
    case MODEL_SIN:
    case MODEL_CLOCK:
    case MODEL_SWEEP:
        return true;
    default:
        return false;
    }
}

// The value checks of one parameter after its formula check; a failed formula hides them.
class CSignalChecks : public elem::CParamChecks {
public:
    using CParamChecks::CParamChecks;
    bool Test(bool passed, const char* message) { return passed || Fail(message); }
    // " : formula error", " = infinite", " < 0" in that order.
    bool FiniteNotNegative(const char* name, const CFormula& f) {
        return Formula(name, f) && FiniteEq(name, f) && NotNegative(name, f);
    }
};

// An infinite value passes, which lets a pulse have an infinite period; NaN passes as well, since
// it compares false.
bool Positive(const CFormula& f) {
    return !(f.value <= 0.0);
}

} // namespace

bool CSignal::CheckLevels(CCalc* calc) {
    CSignalChecks check(calc, m_owner);
    // The messages use the first letter of the owner's type code: a code beginning with V reports
    // V1 and V0.
    const AnsiString letter(1, m_owner->type->code[0]);
    const AnsiString v1 = letter + "1";
    const AnsiString v0 = letter + "0";
    // Each && chain stops at its first failed check, so a parameter gives one message at most,
    // while the next statement still checks the next parameter. The verdict is collected in
    // check.Ok().
    check.Formula(v1.c_str(), m_u1) && check.FiniteCol(v1.c_str(), m_u1);
    check.Formula(v0.c_str(), m_u0) && check.FiniteCol(v0.c_str(), m_u0);
    return check.Ok();
}

bool CSignal::CheckSignalParams(CCalc* calc) {
    const std::int32_t kind = m_owner->model;
    bool ok = true;
    // The result is kept instead of returned at once, so that a bad level does not hide faults in
    // the times below.
    if (IsLevelKind(kind)) ok = CheckLevels(calc);
    CSignalChecks check(calc, m_owner);
    const auto width_fall_delay = [&] {
        // No finiteness check: an infinite width is valid and CreateSignal turns it into a step.
        // The delay may likewise be infinite, or negative for a waveform already under way at time
        // 0.
        check.Formula("Width", m_w) && check.NotNegative("Width", m_w) &&
            check.Resolved("Width", m_w);
        check.FiniteNotNegative("Rise", m_r);
        check.FiniteNotNegative("Fall", m_f);
        check.Formula("Delay", m_d);
    };
    switch (kind) {
    case MODEL_SINGLE:
        width_fall_delay();
        break;
    case MODEL_PULSE:
        check.Formula("Period", m_p) && check.Test(Positive(m_p), "Period <= 0") &&
            check.Resolved("Period", m_p);
        width_fall_delay();
        break;
    case MODEL_STEP:
        check.FiniteNotNegative("Rise", m_r);
        check.Formula("Delay", m_d);
        break;
    case MODEL_SIN:
        // Unlike a pulse's period this one must be finite, as the phase advances by time divided
        // by it and the step limit is a sixteenth of it.
        check.Formula("Period", m_p) && check.FiniteEq("Period", m_p) &&
            check.Test(Positive(m_p), "Period <= 0") && check.Resolved("Period", m_p);
        check.Formula("Delay", m_d);
        check.Formula("Phase", m_ph) && check.Test(!std::isinf(m_ph.value), "Phase = infinite ");
        check.Formula("Decay", m_dec) && check.NotNegative("Decay", m_dec) &&
            check.Test(!std::isinf(m_dec.value), "Decay = infinite ");
        break;
    case MODEL_FILE:
    case MODEL_LIST:
    case MODEL_TRACE:
        check.Formula("Delay", m_d);
        break;
    case MODEL_CLOCK:
        // The period's value is tested even when its formula failed: the stale value counts.
        check.Formula("Period", m_p);
        check.Test(Positive(m_p), "Period <= 0") && check.Resolved("Period", m_p);
        check.Formula("Delay", m_d);
        check.Formula("Step", m_cw) && check.NotNegative("Step", m_cw);
        break;
    case MODEL_SWEEP:
        // InitSweep and the sweep formulas divide by the width, so neither 0 nor infinity can be
        // let through. The frequencies may be 0.
        check.Formula("Width", m_w) && check.FiniteEq("Width", m_w) &&
            check.Test(Positive(m_w), "Width <= 0");
        check.FiniteNotNegative("F0", m_f0) && check.ResolvedFrequency("F0", m_f0);
        check.FiniteNotNegative("F1", m_f1) && check.ResolvedFrequency("F1", m_f1);
        check.Formula("Delay", m_d);
        break;
    default:
        break;
    }
    return ok && check.Ok();
}

// Must run before InitSignal and the evaluation, which switch on m_kind and not on the owner's
// model.
bool CSignal::CreateSignal(CCalc* calc) {
    m_kind = m_owner->model;
    switch (m_kind) {
    case MODEL_SINGLE:
    case MODEL_PULSE:
        // The width is tested last and so wins: a pulse with infinite period and width 0.5 becomes
        // Single, but with an infinite width it becomes Step whatever the period. What remains a
        // Pulse has neither infinite.
        if (std::isinf(m_p.value)) m_kind = MODEL_SINGLE;
        if (std::isinf(m_w.value)) m_kind = MODEL_STEP;
        return true;
    case MODEL_TRACE:
        return CreateTrace(calc);
    case MODEL_LIST:
        return CreateList(calc);
    case MODEL_FILE:
        return CreateFile(calc);
    default:
        return true;
    }
}

bool CSignal::CreateTrace(CCalc* calc) {
    // Dropped first, so that a failed lookup leaves no data of an earlier run; TraceValue gives 0
    // for a null pointer.
    m_trace_data = nullptr;
    m_trace_tran = nullptr;
    CDoc* doc = calc->doc;
    CTran* tran = doc ? (calc->transient ? doc->tran.get() : doc->freq.get()) : nullptr;
    CTrace* trace = nullptr;
    if (tran && tran->traces) {
        // The lock covers only this lookup. The analysis is remembered with the data so that
        // InitSignal and TraceValue can take the same lock again whenever they read it.
        CTranLock lock(tran);
        int view = 0;
        trace = tran->traces->FindTrace(m_trace, view, false);
        if (trace) {
            CData* data = trace->GetData(-1);
            // At least one point is required because InitSignal reads the first and the last one.
            if (data && data->GetCount() > 0) {
                m_trace_data = data;
                m_trace_tran = tran;
            }
        }
    }
    if (!trace) return calc->SetCmpError(m_owner, ("Trace " + m_trace + " not found").c_str());
    if (!m_trace_data)
        return calc->SetCmpError(m_owner, ("Trace " + m_trace + ": no data").c_str());
    return true;
}

// Appends the point of two expression texts; false when one does not evaluate, with the
// evaluator's message in m_global_errstr.
bool CSignal::ReadPoint(CCalc* calc, const AnsiString& x, const AnsiString& y) {
    // Both texts are evaluated before anything is stored, so a skipped header leaves no gap. With
    // "time,value" and "0,1", where the first pair does not evaluate, point 0 is (0, 1) and
    // m_point_count is 1. The caller must have sized m_points beforehand.
    double px = 0;
    double py = 0;
    CCmps* cmps = m_owner->owner;
    if (!formula(x, px, calc->doc, nullptr, cmps, true) ||
        !formula(y, py, calc->doc, nullptr, cmps, true))
        return false;
    m_points[2 * static_cast<std::size_t>(m_point_count)] = px;
    m_points[2 * static_cast<std::size_t>(m_point_count) + 1] = py;
    ++m_point_count;
    return true;
}

// Appends the points of the pairs (List: items 2k and 2k + 1) or of the lines (File). A first
// pair or line that does not evaluate is a header and skipped; any later one fails.
bool CSignal::AddPoints(CCalc* calc, const std::vector<AnsiString>& texts, bool from_lines) {
    const std::size_t count = from_lines ? texts.size() : texts.size() / 2;
    std::vector<AnsiString> items;
    for (std::size_t k = 0; k < count; ++k) {
        const AnsiString* x = nullptr;
        const AnsiString* y = nullptr;
        if (from_lines) {
            if (texts[k].empty()) continue;
            parse_params(texts[k], items);
            // Blank lines and lines with fewer than two values are passed over, and values after
            // the second are ignored.
            if (items.size() < 2) continue;
            x = &items[0];
            y = &items[1];
        } else {
            x = &texts[2 * k];
            y = &texts[2 * k + 1];
        }
        if (ReadPoint(calc, *x, *y) || k == 0) continue;
        // The points read so far are given up, so that no partial table is replayed.
        m_point_count = 0;
        return calc->SetCmpError(m_owner, ("Error: " + m_global_errstr).c_str());
    }
    return true;
}

bool CSignal::CreateList(CCalc* calc) {
    std::vector<AnsiString> items;
    parse_params(m_list, items);
    if (items.size() < 2) return false;
    m_point_count = 0;
    try {
        // Rounds down to whole pairs: 5 items give room for 2 points and the last item is ignored.
        m_points.assign(items.size() / 2 * 2, 0.0);
    } catch (const std::bad_alloc&) {
        m_points.clear();
        return calc->SetCmpError(m_owner, "No enough memory");
    }
    return AddPoints(calc, items, false);
}

// An attachment takes precedence over the file name.
bool CSignal::CreateFile(CCalc* calc) {
    const bool attached = !m_owner->attachment.empty();
    if (!attached) {
        if (m_file.empty()) return calc->SetCmpError(m_owner, "No file name");
        // The table is kept between runs under the file's name, so neither the file nor the
        // expressions in it are read again until ClearSignal runs or the name changes.
        if (m_file == m_loaded_file) return true;
    }
    ClearSignal();
    TStringList lines;
    if (attached) {
        SetStringListText(&lines, m_owner->attachment);
    } else {
        const AnsiString full = calc->doc ? calc->doc->GetFullFileName(m_file, "") : AnsiString();
        if (full.empty()) return calc->SetCmpError(m_owner, "File not found");
        if (!LoadFromFile(&lines, full)) return calc->SetCmpError(m_owner, m_global_errstr.c_str());
    }
    std::vector<AnsiString> texts;
    try {
        texts.reserve(static_cast<std::size_t>(lines.Count()));
        for (int i = 0; i < lines.Count(); ++i)
            texts.push_back(lines[i]);
        // A line adds one point at most, so a pair per line is enough; m_point_count tells how
        // many are really used.
        m_points.assign(2 * texts.size(), 0.0);
    } catch (const std::bad_alloc&) {
        m_points.clear();
        return calc->SetCmpError(m_owner, "No enough memory");
    }
    if (!AddPoints(calc, texts, true)) return false;
    if (m_point_count > 0) {
        // Recorded only after success, so a failed load is tried again by the next run. An
        // attachment leaves the name empty and is therefore parsed at every run.
        m_loaded_file = attached ? AnsiString() : m_file;
        return true;
    }
    if (attached) return calc->SetCmpError(m_owner, "Attachment is empty");
    return calc->SetCmpError(m_owner, ("Empty file '" + m_file + "'").c_str());
}
