// The component list's parameter side: dotted-path lookups of parameters, the parameter
// commands of subcircuits and code blocks, and the recalculation of formula parameters.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "values/Cipher.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/Number.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <cmath>
#include <vector>

namespace {

// The variable list of a C-code (type id 90) or DLL (91) block; null for other components.
CVarList* BlockVars(CCmp* c) {
    return c->type_id == 90 || c->type_id == 91 ? c->GetVarList() : nullptr;
}

// The loaded list of a subcircuit component; null when it is none or not loaded.
CCmps* Nested(const CCmp* c) {
    return c->model == MODEL_SUBCIR ? c->subcir.m_cmps.get() : nullptr;
}

} // namespace

std::optional<CParam> CCmps::GetCmpParam(const AnsiString& path) {
    AnsiString rest;
    CCmp* c = PathHead(path, rest);
    if (!c) return std::nullopt;
    if (std::optional<CParam> row = c->GetParameter(rest)) return row;
    CCmps* nested = Nested(c);
    return nested ? nested->GetCmpParam(rest) : std::nullopt;
}

SNumber* CCmps::GetCmpParamValue(const AnsiString& path, SNumber* out) {
    AnsiString rest;
    CCmp* c = PathHead(path, rest);
    if (!c || !out) return nullptr;
    if (const std::optional<CParam> row = c->GetParameter(rest)) {
        SetDoubleNumber(out, row->GetDoubleValue());
        return out;
    }
    if (CVarList* vars = BlockVars(c)) {
        SVar* var = vars->FindVar(rest, 0);
        if (!var || var->elements.empty()) return nullptr;
        *out = var->elements[0];
        return &var->elements[0];
    }
    if (c->model != MODEL_SUBCIR) return nullptr;
    CSubCir& subcir = c->subcir;
    if (subcir.m_cmps) return subcir.m_cmps->GetCmpParamValue(rest, out);
    if (c->attachment.empty() || !subcir.LoadAttachment(doc)) return nullptr;
    SNumber* found = subcir.m_cmps->GetCmpParamValue(rest, out);
    subcir.ClearSubCir();
    // A variable of the list just released is gone; its copy in out stays.
    return found ? out : nullptr;
}

SVar* CCmps::GetCmpVar(const AnsiString& path) {
    AnsiString rest;
    CCmp* c = PathHead(path, rest);
    if (!c) return nullptr;
    if (CVarList* vars = BlockVars(c)) return vars->FindVar(rest, 0);
    CCmps* nested = Nested(c);
    return nested ? nested->GetCmpVar(rest) : nullptr;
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

// computed := the value of the expression; false with the evaluator's message in result.
bool Evaluate(const AnsiString& value, CDoc* doc, CVarList* vars, SNumber& computed,
              AnsiString& result, bool& ok) {
    double v = 0.0;
    if (formula(value, v, doc, vars, nullptr, false, nullptr, &computed)) return true;
    ok = false;
    result = m_global_errstr;
    return false;
}

// The attachment of a subcircuit component with a loaded list rewritten from that list: its
// "Cmps" element is filled anew, with the nodes as read from the document rather than as a
// run renumbered them. Nothing when the attachment holds no document.
void UpdateAttachment(CCmp& c, bool dll) {
    CCmps* nested = Nested(&c);
    if (!nested || c.attachment.empty()) return;
    CXMLNode scratch;
    if (scratch.ExecuteNode(c.attachment, 0) < 0) return;
    CXMLNode* cmps_node = CSubCir::DocCmpsNode(scratch);
    if (!cmps_node) return;
    cmps_node->ClearNode();
    const std::vector<std::int32_t>& saved = c.subcir.m_saved_nodes;
    std::vector<std::int32_t> run_nodes;
    if (!saved.empty()) {
        run_nodes = nested->SaveNodes();
        nested->RestoreNodes(saved);
    }
    if (dll)
        nested->SerializeDllCmps(cmps_node);
    else
        nested->SerializeCmps(cmps_node);
    if (!run_nodes.empty()) nested->RestoreNodes(run_nodes);
    AnsiString text;
    scratch.WriteToString(text);
    c.attachment = std::move(text);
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
        SNumber computed{};
        if (!Evaluate(value, doc, vars, computed, result, ok)) return false;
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

    CParamRows params = c->GetParamsList();
    if (kx9::SameText(rest, "model") || !params) {
        ExecuteModelCommand(c, value, result, ok);
        return c;
    }
    // A copy of the row: evaluating the value may bind the shared table to other components.
    if (const CParam* row = params.Find(rest)) {
        ExecuteParamCommand(*row, op, value, result, ok, vars, number);
        return c;
    }

    if (CVarList* block_vars = BlockVars(c)) {
        SVar* var = block_vars->FindVar(rest, 0);
        if (!var) {
            ok = false;
            result = path + " not found";
            return c;
        }
        ExecuteVarCommand(var, op, index, value, vars, result, ok, number, path);
        return c;
    }

    if (c->model == MODEL_SUBCIR) {
        CSubCir& subcir = c->subcir;
        // Outside a run an attached subcircuit is loaded for this one command.
        const bool temporary =
            !subcir.m_cmps && !c->attachment.empty() && subcir.LoadAttachment(doc);
        if (subcir.m_cmps) {
            subcir.m_cmps->ExecuteCommandCmps(op, rest, index, value, result, ok, vars, number);
            // A read or a refused command changed nothing: the attachment stays as it is.
            if (op != ASSIGN_NONE && ok) UpdateAttachment(*c, false);
        } else if (value.empty()) {
            ok = false;
            result = path + " not found";
        } else {
            subcir.m_cmd = EditCmd(subcir.m_cmd, rest, value);
        }
        if (temporary) subcir.ClearSubCir();
        return c;
    }
    ok = false;
    result = path + " not found";
    return c;
}

void CCmps::ExecuteModelCommand(CCmp* c, const AnsiString& value, AnsiString& result,
                                bool& ok) const {
    if (value.empty()) {
        const SElemModel* row = c->GetModel();
        result = row && row->name ? row->name : "";
        return;
    }
    for (const SElemModel* row = c->type->models; row && row->name; ++row) {
        if (kx9::SameText(row->name, value)) {
            c->model = row->id;
            result = row->name;
            return;
        }
    }
    ok = false;
    result = value + " not found";
}

void CCmps::ExecuteParamCommand(CParam row, int op, const AnsiString& value, AnsiString& result,
                                bool& ok, CVarList* vars, double* number) {
    const ParamLookup lookup = [this](const AnsiString& name) { return GetCmpParam(name); };
    if (op == ASSIGN_NONE) {
        result = row.GetText();
        if (number) *number = row.GetDoubleValue();
        return;
    }
    if (row.kind != CParam::kFormula) {
        result = row.SetText(value, doc, ok, vars, lookup);
        return;
    }
    AnsiString text;
    if (!value.empty()) {
        SNumber computed{};
        if (!Evaluate(value, doc, vars, computed, result, ok)) return;
        if (op == ASSIGN_SET) {
            text = OutNumber(&computed);
        } else {
            SNumber present{};
            SetDoubleNumber(&present, row.GetDoubleValue());
            if (!calc_assignment_operator(op, &present, &computed)) {
                ok = false;
                result = m_global_errstr;
                return;
            }
            text = OutNumber(&present);
        }
    }
    result = row.SetText(text, doc, ok, vars, lookup);
    if (ok) {
        result = row.GetText();
        if (number) *number = row.GetDoubleValue();
    }
}

AnsiString CCmps::SaveCmpsIC() {
    AnsiString text;
    for (const auto& c : list) {
        if (c->IsDisabled()) continue;
        AnsiString ic;
        if (c->model == MODEL_SUBCIR) {
            ic = c->subcir.SaveSubCirIC();
        } else {
            ic = c->SaveIC(true);
            if (c->group_ic && doc) doc->UpdateGroup(c.get());
        }
        // A component without an initial condition adds no empty field.
        if (!ic.empty()) add_csv_string(text, "", ic);
    }
    return text;
}

bool CCmps::SerializeDllCmps(CXMLNode* node) {
    if (!node) return false;
    while (node->ChildCount() > 0)
        node->DeleteNode(0);
    node->write = true;
    for (const auto& c : list) {
        CXMLNode* child = node->CreateNode("Cmp");
        if (!child) continue;
        UpdateAttachment(*c, true);
        c->SerializeCmp(child, false, true);
        if (c->enciphered) S(*child, nullptr);
    }
    return true;
}

bool CCmps::CalculateFormulas(int* still_changing) {
    std::vector<CFormula*> formulas;
    for (const auto& c : list) {
        for (const CParam& row : c->GetParamsList())
            if (row.kind == CParam::kFormula && row.Formula()) formulas.push_back(row.Formula());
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
