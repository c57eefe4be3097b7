/*
 * Turns the value behind a parameter row into text or a number and sets it from text; the row's
 * kind decides how the untyped value pointer is read. SetText stores the text kinds directly,
 * while formulas, choices and switches may go through the evaluator, whose message waits in
 * m_global_errstr until Refuse returns it. Rows come from tables shared between components, so a
 * caller copies them into CParamRows under a CParamBinding and must release that lock before
 * SetText evaluates anything.
 */
#include "values/Param.h"

#include "platform/Text.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/PWLText.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

std::recursive_mutex& TableMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Counts the nested bindings of this thread. Each thread has its own counter, so HeldByThisThread
// can read it without taking the lock.
thread_local int binding_depth = 0;

// What an evaluated text that gives no number is refused with: storing it would turn it into 0.
constexpr const char* kNotANumber = "Value is not a number";

constexpr int kCodePreviewLength = 33;

AnsiString Refuse(bool& ok) {
    ok = false;
    return "Error : " + m_global_errstr;
}

AnsiString RefuseNotANumber(bool& ok) {
    m_global_errstr = kNotANumber;
    return Refuse(ok);
}

// Evaluates text to a number; false with the message in m_global_errstr, a NaN result included.
bool EvaluateNumber(const AnsiString& text, CDoc* doc, CVarList* vars, double& result) {
    if (!formula(text, result, doc, vars)) return false;
    if (!std::isnan(result)) return true;
    m_global_errstr = kNotANumber;
    return false;
}

// The two words of a switch kind: the one for 1, then the one for 0.
const char* const* SwitchWords(std::int32_t kind) {
    static const char* const on_off[] = {"On", "Off"};
    static const char* const yes_no[] = {"Yes", "No"};
    static const char* const high_low[] = {"High", "Low"};
    switch (kind) {
    case CParam::kOnOff:
        return on_off;
    case CParam::kYesNo:
        return yes_no;
    default:
        return high_low;
    }
}

// One line of code: the printable characters before the last one, at most 33 of them.
AnsiString CodePreview(const AnsiString& code) {
    if (code.empty()) return "<no code>";
    AnsiString preview;
    int taken = 0;
    for (std::size_t i = 0; i + 1 < code.size() && taken < kCodePreviewLength; ++i) {
        const auto c = static_cast<unsigned char>(code[i]);
        if (c < 30 || c > 127) continue;
        preview += static_cast<char>(c);
        ++taken;
    }
    if (taken == kCodePreviewLength) preview += "...";
    return preview;
}

// Searches depth first through the formulas that text names. If R2.R holds =R1.R, giving R1.R the
// text =R2.R finds R2's formula, whose text leads back to target. The whole search shares visited,
// so each formula is expanded at most once and loops that miss target end too.
bool RefersTo(const CFormula* target, const AnsiString& text, const ParamLookup& lookup,
              std::vector<const CFormula*>& visited) {
    int pos = 0;
    for (AnsiString name = find_name(text, 0, pos); !name.empty();
         name = find_name(text, pos + static_cast<int>(name.size()), pos)) {
        const std::optional<CParam> row = lookup(name);
        if (!row || row->kind != CParam::kFormula || row->value == nullptr) continue;
        const CFormula* referred = row->Formula();
        // Comparing addresses works because a copied row still points at the value object inside
        // its component.
        if (referred == target) return true;
        if (std::find(visited.begin(), visited.end(), referred) != visited.end()) continue;
        visited.push_back(referred);
        const AnsiString referred_text = referred->text;
        if (RefersTo(target, referred_text, lookup, visited)) return true;
    }
    return false;
}

} // namespace

bool check_circular_ref(const CFormula* target, const AnsiString& text, const ParamLookup& lookup) {
    if (!lookup || text.empty()) return true;
    std::vector<const CFormula*> visited;
    if (!RefersTo(target, text, lookup, visited)) return true;
    m_global_errstr = "Circular reference";
    return false;
}

CParamRows::CParamRows(const CParam* table) {
    if (!table) return;
    const CParam* row = table;
    while (row->name)
        ++row;
    // The end row, known by its null name, is copied too; size() leaves it out and end() points at
    // it.
    m_rows.assign(table, row + 1);
}

CParam* CParamRows::Find(const AnsiString& name) {
    // A table with nothing but its end row stops here; otherwise the empty name below would return
    // that end row.
    if (size() == 0) return nullptr;
    if (name.empty()) return m_rows.data();
    for (CParam& row : *this)
        if (kx9::SameText(row.name, name)) return &row;
    return nullptr;
}

CParamBinding::CParamBinding() {
    TableMutex().lock();
    ++binding_depth;
}

CParamBinding::~CParamBinding() {
    --binding_depth;
    TableMutex().unlock();
}

bool CParamBinding::HeldByThisThread() {
    return binding_depth > 0;
}

AnsiString CParam::GetText() const {
    if (value == nullptr) return "";
    switch (kind) {
    case kFormula:
        return show_formula ? Formula()->text : Formula()->OutValue();
    case kChoice:
        return Choice()->Text();
    case kOnOff:
    case kYesNo:
    case kHighLow:
        return SwitchWords(kind)[*Switch() != 0 ? 0 : 1];
    case kPWL:
        return PWLText()->m_text;
    case kCode:
        return CodePreview(*Text());
    default:
        return IsTextKind(kind) ? *Text() : AnsiString();
    }
}

double CParam::GetDoubleValue() const {
    if (value == nullptr) return 0.0;
    switch (kind) {
    case kFormula:
        return Formula()->invalid ? 0.0 : Formula()->value;
    case kChoice:
        return Choice()->index;
    case kOnOff:
    case kYesNo:
    case kHighLow:
        return *Switch() != 0 ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

AnsiString CParam::SetText(const AnsiString& text, CDoc* doc, bool& ok, CVarList* vars,
                           const ParamLookup& lookup) {
    ok = true;
    if (value == nullptr) return "";
    const AnsiString trimmed = kx9::Trim(text);

    if (IsTextKind(kind)) {
        *Text() = trimmed;
        return "";
    }
    switch (kind) {
    case kPWL:
        PWLText()->m_text = trimmed;
        return "";

    case kFormula: {
        CFormula& f = *Formula();
        // CalculateFormula is given no text, so the new one must be in place before it runs. A
        // text refused as circular stays here, and invalid then makes GetDoubleValue give 0.
        f.text = trimmed;
        f.invalid = false;
        if (f.empty && trimmed.empty()) {
            f.SetEmpty();
            return "";
        }
        // A leading = keeps the text as a live formula; anything else is evaluated once and only
        // its number is kept.
        if (trimmed[0] == '=') {
            if (!check_circular_ref(&f, trimmed, lookup)) {
                f.invalid = true;
                return Refuse(ok);
            }
            const double previous = f.value;
            bool changed = false;
            if (!f.CalculateFormula(doc, nullptr, nullptr, changed)) return Refuse(ok);
            if (std::isnan(f.value)) {
                // The calculation has already written the NaN to f.value, so the number from
                // before is put back.
                f.value = previous;
                return RefuseNotANumber(ok);
            }
            return "";
        }
        f.text.clear();
        double result = 0.0;
        if (!EvaluateNumber(trimmed, doc, vars, result)) return Refuse(ok);
        double rounded = 0.0;
        // The number goes through its 12-digit text and back, which rounds away further digits:
        // 1/3 is stored as 0.333333333333.
        if (!indig(sprintf3(result, 12), rounded)) return Refuse(ok);
        f.value = rounded;
        return "";
    }

    case kChoice: {
        SText& choice = *Choice();
        // The first text is the fallback and stays chosen when the evaluation is refused. Texts
        // are tried before numbers. With three texts, 2.7 picks index 2, -0.5 picks index 0, and 3
        // is outside and leaves 0.
        choice.index = 0;
        const int count = choice.Count();
        for (int i = 0; i < count; ++i) {
            if (kx9::SameText(trimmed, choice.texts[i])) {
                choice.index = i;
                return "";
            }
        }
        double result = 0.0;
        if (!EvaluateNumber(trimmed, doc, vars, result)) return Refuse(ok);
        // Truncated toward zero; a number outside the table keeps the first text.
        if (result > -1.0 && result < count) choice.index = static_cast<std::int32_t>(result);
        return "";
    }

    case kOnOff:
    case kYesNo:
    case kHighLow: {
        // Only the two words of this kind are matched, so On in a Yes/No row goes to the
        // evaluator. A result of 0.9 gives 0 and 2 gives 1; a refused text leaves the switch as it
        // was.
        const char* const* words = SwitchWords(kind);
        if (kx9::SameText(trimmed, words[0])) {
            *Switch() = 1;
            return "";
        }
        if (kx9::SameText(trimmed, words[1])) {
            *Switch() = 0;
            return "";
        }
        double result = 0.0;
        if (!EvaluateNumber(trimmed, doc, vars, result)) return Refuse(ok);
        // The result truncated toward zero is at least 1 exactly when the result is.
        *Switch() = result >= 1.0 ? 1 : 0;
        return "";
    }

    default:
        return "";
    }
}
