// The component list's parameter side: dotted-path lookups of parameters, the parameter
// commands of subcircuits and code blocks, and the recalculation of formula parameters.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"
#include "values/Param.h"

#include <cmath>
#include <vector>

CParam* CCmps::GetCmpParam(const AnsiString& path) {
    AnsiString first;
    AnsiString rest;
    parse_name(path, first, rest);
    CCmp* c = GetCmp(first);
    return c ? c->GetParameter(rest) : nullptr;
}

SNumber* CCmps::GetCmpParamValue(const AnsiString& path, SNumber* out) {
    AnsiString first;
    AnsiString rest;
    parse_name(path, first, rest);
    CCmp* c = GetCmp(first);
    if (!c || !out) return nullptr;
    CParamBinding binding;
    const CParam* row = c->GetParameter(rest);
    if (!row) return nullptr;
    SetDoubleNumber(out, row->GetDoubleValue());
    return out;
}

namespace {

void Unquote(AnsiString& value) {
    value = kx9::Trim(value);
    if (value.empty() || value.front() != '"') return;
    value.front() = ' ';
    if (value.size() > 1 && value.back() == '"') value.back() = ' ';
    value = kx9::Trim(value);
}

// The subcircuit's Cmd text with the plain assignment to name replaced by name=value, or the
// assignment appended when there was none.
AnsiString EditCmd(const AnsiString& cmd, const AnsiString& name, const AnsiString& value) {
    AnsiString edited;
    bool replaced = false;
    const int count = cmd.empty() ? 0 : get_csv_count(cmd);
    for (int i = 0; i < count; ++i) {
        AnsiString field = get_csv(cmd, i);
        AnsiString left;
        AnsiString right;
        AnsiString index;
        if (find_equal_sign(field, left, right, index) == ASSIGN_SET && kx9::SameText(left, name)) {
            field = name + "=" + value;
            replaced = true;
        }
        add_csv(edited, field);
    }
    if (!replaced) add_csv(edited, name + "=" + value);
    return edited;
}

} // namespace

bool CCmps::ExecuteVarCommand(SVar* var, int op, int index, const AnsiString& value, CVarList* vars,
                              AnsiString& result, bool& ok, double* number,
                              const AnsiString& path) const {
    ok = true;
    // The index comes from a command text: one outside the variable's elements names nothing.
    if (!var || index < 0 || std::size_t(index) >= var->elements.size()) {
        ok = false;
        result = path + " not found";
        return false;
    }
    SNumber& element = var->elements[std::size_t(index)];
    if (!value.empty()) {
        double v = 0.0;
        SNumber computed{};
        if (!formula(value, v, doc, vars, nullptr, false, nullptr, &computed)) {
            ok = false;
            result = m_global_errstr;
            return false;
        }
        if (!calc_assignment_operator(op, &element, &computed)) {
            ok = false;
            result = m_global_errstr;
            return false;
        }
    }
    result = OutNumber(&element);
    if (number) {
        SNumber copy = element;
        ConvertNumber(&copy, NUM_DOUBLE);
        *number = copy.d;
    }
    return true;
}

CCmp* CCmps::ExecuteCommandCmps(int op, const AnsiString& path, int index, AnsiString value,
                                AnsiString& result, bool& ok, CVarList* vars, double* number) {
    // index selects the element of a code block's variable (ExecuteVarCommand); the blocks'
    // variable lists join with the blocks.
    (void)index;
    ok = true;
    Unquote(value);
    AnsiString first;
    AnsiString rest;
    parse_name(path, first, rest);
    if (first.empty()) {
        ok = false;
        result = path + " not found";
        return nullptr;
    }
    CCmp* c = GetCmp(first);
    if (!c) {
        ok = false;
        result = first + " not found";
        return nullptr;
    }
    if (c->enciphered) {
        result = first + " operation not allowed";
        return c;
    }

    CParamBinding binding;
    CParam* params = c->GetParamsList();
    if (kx9::SameText(rest, "model") || !params) {
        if (value.empty()) {
            const SElemModel* row = c->GetModel();
            result = row && row->name ? row->name : "";
            return c;
        }
        for (const SElemModel* row = c->type->models; row && row->name; ++row) {
            if (kx9::SameText(row->name, value)) {
                c->model = row->id;
                result = row->name;
                return c;
            }
        }
        ok = false;
        result = value + " not found";
        return c;
    }

    const ParamLookup lookup = [this](const AnsiString& name) -> const CParam* {
        return GetCmpParam(name);
    };
    if (CParam* row = c->GetParameter(rest)) {
        if (op == ASSIGN_NONE) {
            result = row->GetText();
            if (number) *number = row->GetDoubleValue();
            return c;
        }
        if (row->kind != CParam::kFormula) {
            result = row->SetText(value, doc, ok, vars, lookup);
            return c;
        }
        AnsiString text;
        if (!value.empty()) {
            double v = 0.0;
            SNumber computed{};
            if (!formula(value, v, doc, vars, nullptr, false, nullptr, &computed)) {
                ok = false;
                result = m_global_errstr;
                return c;
            }
            if (op == ASSIGN_SET) {
                text = OutNumber(&computed);
            } else {
                SNumber present{};
                SetDoubleNumber(&present, row->GetDoubleValue());
                if (!calc_assignment_operator(op, &present, &computed)) {
                    ok = false;
                    result = m_global_errstr;
                    return c;
                }
                text = OutNumber(&present);
            }
        }
        result = row->SetText(text, doc, ok, vars, lookup);
        if (ok) {
            result = row->GetText();
            if (number) *number = row->GetDoubleValue();
        }
        return c;
    }

    if (c->model == MODEL_SUBCIR) {
        if (value.empty()) {
            ok = false;
            result = path + " not found";
            return c;
        }
        c->subcir.m_cmd = EditCmd(c->subcir.m_cmd, rest, value);
        return c;
    }
    ok = false;
    result = path + " not found";
    return c;
}

bool CCmps::CalculateFormulas(int* still_changing) {
    std::vector<CFormula*> formulas;
    {
        CParamBinding binding;
        for (const auto& c : list) {
            for (CParam* row = c->GetParamsList(); row && row->kind != CParam::kEnd; ++row)
                if (row->kind == CParam::kFormula && row->Formula())
                    formulas.push_back(row->Formula());
        }
    }
    return SettleFormulas(
        formulas,
        [this](CFormula& f, bool& changed) {
            return f.CalculateFormula(doc, nullptr, this, changed);
        },
        still_changing);
}

bool CCmps::SettleFormulas(const std::vector<CFormula*>& formulas, const Recalc& recalc,
                           int* still_changing) {
    // Formulas read from a file may refer to each other in a circle and never settle; one
    // pass per formula and two more let every chain of references settle.
    const std::size_t limit = formulas.size() + 2;
    std::vector<bool> changed_last(formulas.size(), false);
    std::size_t passes = 0;
    bool changed_any = true;
    while (changed_any && passes < limit) {
        changed_any = false;
        ++passes;
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            CFormula& f = *formulas[i];
            bool changed = false;
            const bool ok = recalc(f, changed);
            bool counted = false;
            if (!f.invalid) {
                counted = !ok || changed;
                if (!ok) f.invalid = true;
            } else if (ok) {
                f.invalid = false;
                counted = true;
            }
            changed_last[i] = counted;
            changed_any = changed_any || counted;
        }
    }
    int marked = 0;
    if (changed_any) {
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            if (!changed_last[i]) continue;
            formulas[i]->invalid = true;
            ++marked;
        }
    }
    if (still_changing) *still_changing = marked;
    return passes > 1;
}
