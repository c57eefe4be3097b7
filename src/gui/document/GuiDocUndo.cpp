// The undo records of a document: recording one step per changed object before the change, and
// replaying a record backwards (undo) or forwards (redo).
#include "blocks/ElemY.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "document/Variable.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "values/Formula.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace {

CCmps* DocCmps(const CGuiDoc& doc) {
    return doc.m_doc ? doc.m_doc->cmps.get() : nullptr;
}

// Every picture of the sheet as a selection, with its name, view and cursor: what brings a
// deleted sheet back.
void WriteSheetState(CSheet* sheet, CXMLNode* node) {
    if (CPcts* pcts = sheet->Pcts()) pcts->Select(nullptr, nullptr, true, -1);
    sheet->SerializeSelection(true, node, TPoint{}, false, TPoint{}, false, false);
    node->write = true;
    node->CreateAttributeSafe("name", sheet->Name());
    if (CVC* vc = sheet->VC()) vc->SerializeVC(node->CreateNode("VC"));
    if (CCurs* curs = sheet->Curs()) curs->SerializeCurs(node->CreateNode("Curs"));
}

// Reading keeps the stored undo ids; later objects must not be given one of them again.
void KeepUndoCounter(CPcts* pcts) {
    for (int i = 0; i < pcts->GetSize(); ++i)
        pcts->m_undoCounter = std::max(pcts->m_undoCounter, pcts->GetAt(i)->m_undoId);
}

void Unselect(CSheet* sheet) {
    if (sheet && sheet->Pcts()) sheet->Pcts()->Select(nullptr, nullptr, false, -1);
}

// A new sheet (the last one, made active) from a written sheet state, under the given id.
CSheet* ReadSheetState(CGuiDoc& doc, CXMLNode* node, int id) {
    CSheet* sheet = doc.m_sheets ? doc.m_sheets->NewSheet() : nullptr;
    if (!sheet) return nullptr;
    sheet->SetId(id);
    node->write = false;
    sheet->SetName(node->GetAttributeSafe("name", sheet->Name()));
    if (CXMLNode* vc = node->GetNode("VC", 0)) {
        vc->write = false;
        sheet->VC()->SerializeVC(vc);
    }
    if (CXMLNode* curs = node->GetNode("Curs", 0)) {
        curs->write = false;
        sheet->Curs()->SerializeCurs(curs);
    }
    sheet->SerializeSelection(false, node, TPoint{}, false, TPoint{}, false, false);
    KeepUndoCounter(sheet->Pcts());
    if (doc.m_cirWin) doc.m_cirWin->UpdateSheetTab();
    return sheet;
}

// A picture read from a step (or its redo child), put where the list order wants it with its
// stored undo id. Nothing when it cannot be read (a component picture whose component is gone).
void InsertPct(CGuiDoc& doc, CSheet* sheet, CXMLNode* node) {
    std::unique_ptr<CPct> pct = CPcts::NewPct(node->GetAttribute("type", ""));
    if (!pct) return;
    node->write = false;
    if (!pct->SerializePct(node, DocCmps(doc), true)) return;
    CPcts* pcts = sheet->Pcts();
    int k = 0;
    while (k < pcts->GetSize() && CPcts::ComparePct(pct.get(), pcts->GetAt(k)) > 0)
        ++k;
    const int undoId = pct->m_undoId;
    CPct* added = pct.get();
    if (pcts->InsertAt(k, std::move(pct)) < 0) return;
    added->m_undoId = undoId;
    KeepUndoCounter(pcts);
}

// The state of a drawing object that edit_pct and its redo restore.
void WritePctState(CGuiDoc& doc, CPct* pct, CXMLNode* node) {
    node->write = true;
    if (pct->m_cmp) node->CreateAttributeInt("view", pct->m_cmp->view);
    pct->SerializePct(node, DocCmps(doc), true);
}

void ReadPctState(CGuiDoc& doc, CPct* pct, CXMLNode* node) {
    node->write = false;
    if (pct->m_cmp) pct->m_cmp->view = node->GetAttributeInt("view", 0);
    pct->SerializePct(node, DocCmps(doc), true);
}

// The formula attributes named prefix, prefix_str, prefix_format and prefix_bit go, so that a
// later undo writes them afresh.
void DropFormula(CXMLNode* node, const AnsiString& prefix) {
    for (int i = node->AttributeCount() - 1; i >= 0; --i) {
        AnsiString name, value;
        node->GetAttribute(i, name, value);
        if (name == prefix || name == prefix + "_str" || name == prefix + "_format" ||
            name == prefix + "_bit")
            node->DeleteAttribute(i);
    }
}

void SaveFormula(CXMLNode* node, const AnsiString& prefix, CFormula* f) {
    DropFormula(node, prefix);
    node->write = true;
    node->SerializeFormula(prefix, f);
    node->write = false;
}

void LoadFormula(CXMLNode* node, const AnsiString& prefix, CFormula* f) {
    node->write = false;
    node->SerializeFormula(prefix, f);
}

// A variable made from the whole component element, added to the list and sorted in.
void AddVariableFrom(CCmps* cmps, CXMLNode* node) {
    std::unique_ptr<CCmp> var;
    try {
        var = std::make_unique<CVariable>();
    } catch (const std::bad_alloc&) {
        return;
    }
    var->owner = cmps;
    node->write = false;
    var->SerializeCmp(node, false, true);
    cmps->Add(std::move(var));
    cmps->ArrangeCmps();
}

// The tool windows let go of the rows of cmp before it goes or its parameters are rebuilt.
void DropParams(CGuiDoc& doc, CCmp* cmp) {
    if (cmp && GuiShell.drop_params) GuiShell.drop_params(&doc, cmp);
}

void ReplayParam(CGuiDoc& doc, CCmp* cmp, CXMLNode* step, bool undo) {
    const AnsiString name = step->GetAttributeSafe("param", "");
    const char* from = undo ? "value" : "revalue";
    if (cmp->IsVariable()) {
        CFormula* f = &static_cast<CVariable*>(cmp)->val;
        if (undo) SaveFormula(step, "revalue", f);
        LoadFormula(step, from, f);
    } else {
        CParamRows rows = cmp->GetParamsList();
        CParam* param = rows.Find(name);
        if (!param || !param->value) return;
        if (param->kind == CParam::kCode) {
            if (undo) step->SetAttributeSafe("revalue", *param->Text());
            *param->Text() = step->GetAttributeSafe(from, "");
        } else if (param->kind == CParam::kFormula) {
            if (undo) SaveFormula(step, "revalue", param->Formula());
            LoadFormula(step, from, param->Formula());
        } else {
            if (undo) step->SetAttributeSafe("revalue", param->GetText());
            bool ok = true;
            CCmps* cmps = DocCmps(doc);
            param->SetText(step->GetAttributeSafe(from, ""), doc.m_doc.get(), ok, nullptr,
                           [cmps](const AnsiString& path) -> std::optional<CParam> {
                               return cmps ? cmps->GetCmpParam(path) : std::nullopt;
                           });
        }
    }
    doc.SelectCmp(cmp->id, true);
}

// The sheet a step names, made active; null when it names none.
CSheet* StepSheet(CGuiDoc& doc, CXMLNode* step) {
    const int id = step->GetAttributeInt("sheet_id", -1);
    if (id < 1) return nullptr;
    for (int i = 0; i < doc.GetSheetCount(); ++i) {
        CSheet* sheet = doc.GetSheet(i);
        if (!sheet || sheet->Id() != id) continue;
        if (i != doc.GetActiveSheetIndex()) doc.m_sheets->SetActiveSheetIndex(i);
        return sheet;
    }
    return nullptr;
}

// A step being replayed, with its redo child (null until the first undo writes one).
struct SStep {
    CGuiDoc& doc;
    CXMLNode* node;
    CXMLNode* redo;
};

// The redo child that the first undo of a step writes; null when the step has one already.
CXMLNode* NewRedo(SStep& s) {
    if (s.redo) return nullptr;
    s.redo = s.node->CreateNode("redo");
    return s.redo;
}

// The component a step names by id; null when there is none.
CCmp* StepCmp(const SStep& s) {
    CCmps* cmps = DocCmps(s.doc);
    return cmps ? cmps->GetCmp(s.node->GetAttributeInt("id", 0)) : nullptr;
}

// The sheet of a sheet step (made active) and the object the step names by undo id; all null
// when the sheet is not found.
struct SOnSheet {
    CSheet* sheet = nullptr;
    CPcts* pcts = nullptr;
    int index = -1;
    CPct* pct = nullptr;
};

SOnSheet OnSheet(const SStep& s) {
    CSheet* sheet = StepSheet(s.doc, s.node);
    if (!sheet || !sheet->Pcts()) return {};
    CPcts* pcts = sheet->Pcts();
    const int index = pcts->GetUndoId(s.node->GetAttributeInt("undo_id", 0));
    return {.sheet = sheet, .pcts = pcts, .index = index, .pct = pcts->GetAt(index)};
}

// A redo that reached a sheet leaves nothing selected on it.
CSheet* Unselected(CSheet* sheet) {
    Unselect(sheet);
    return sheet;
}

// Each replay gives the sheet whose object list it changed, or null.
using ReplayFn = CSheet* (*)(SStep&);

CSheet* UndoDelSel(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    at.sheet->SerializeSelection(false, s.node, TPoint{}, false, TPoint{}, false, false);
    KeepUndoCounter(at.pcts);
    return at.sheet;
}

CSheet* RedoDelSel(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    if (CXMLNode* list = s.node->GetNode("Pcts", 0))
        for (int i = 0; i < list->ChildCount(); ++i)
            if (CXMLNode* p = list->GetNode(i))
                at.sheet->DeletePct(at.pcts->GetUndoId(p->GetAttributeInt("undo_id", -1)));
    return Unselected(at.sheet);
}

CSheet* UndoDelPct(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    InsertPct(s.doc, at.sheet, s.node);
    return at.sheet;
}

CSheet* RedoDelPct(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    at.sheet->DeletePct(at.index);
    return Unselected(at.sheet);
}

CSheet* UndoNewPct(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.pct) return at.sheet;
    if (CXMLNode* redo = NewRedo(s)) {
        redo->write = true;
        const PCT_TYPE kind = at.pct->GetPctType();
        if (kind == PCT_ELEMENT || kind == PCT_LABEL) {
            // A component picture or label comes back as a selection, with its component.
            redo->CreateAttributeBool("sel", true);
            at.pcts->Select(nullptr, nullptr, false, -1);
            at.pct->m_selected = true;
            at.sheet->SerializeSelection(true, redo, TPoint{}, false, TPoint{}, false, false);
            at.pcts->Select(nullptr, nullptr, false, -1);
        } else {
            at.pct->SerializePct(redo, DocCmps(s.doc), true);
        }
    }
    at.sheet->DeletePct(at.index);
    return at.sheet;
}

CSheet* RedoNewPct(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet || !s.redo) return at.sheet;
    s.redo->write = false;
    if (s.redo->GetAttributeBool("sel", false)) {
        at.sheet->SerializeSelection(false, s.redo, TPoint{}, false, TPoint{}, false, false);
        KeepUndoCounter(at.pcts);
    } else {
        InsertPct(s.doc, at.sheet, s.redo);
    }
    return at.sheet;
}

CSheet* UndoEditPct(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.pct) return at.sheet;
    if (CXMLNode* redo = NewRedo(s)) WritePctState(s.doc, at.pct, redo);
    ReadPctState(s.doc, at.pct, s.node);
    return at.sheet;
}

CSheet* RedoEditPct(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.pct) return at.sheet;
    if (s.redo) ReadPctState(s.doc, at.pct, s.redo);
    return Unselected(at.sheet);
}

// The sheet brought back from a written sheet state under the step's sheet id.
CSheet* SheetFrom(SStep& s, CXMLNode* from) {
    const int id = s.node->GetAttributeInt("sheet_id", -1);
    return from && id >= 1 ? ReadSheetState(s.doc, from, id) : nullptr;
}

// The step's sheet deleted without a record of its own.
CSheet* DeleteStepSheet(SStep& s, bool keepForRedo) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    if (keepForRedo)
        if (CXMLNode* redo = NewRedo(s)) WriteSheetState(at.sheet, redo);
    s.doc.GuiDeleteSheet(true, true);
    return nullptr;
}

CSheet* UndoNewSheet(SStep& s) {
    return DeleteStepSheet(s, true);
}

CSheet* RedoNewSheet(SStep& s) {
    return Unselected(SheetFrom(s, s.redo));
}

CSheet* UndoDelSheet(SStep& s) {
    return SheetFrom(s, s.node);
}

CSheet* RedoDelSheet(SStep& s) {
    return DeleteStepSheet(s, false);
}

CSheet* UndoRenameSheet(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    s.node->SetAttributeSafe("rename", at.sheet->Name());
    at.sheet->SetName(s.node->GetAttributeSafe("name", at.sheet->Name()));
    if (s.doc.m_cirWin) s.doc.m_cirWin->UpdateSheetTab();
    return at.sheet;
}

CSheet* RedoRenameSheet(SStep& s) {
    const SOnSheet at = OnSheet(s);
    if (!at.sheet) return nullptr;
    at.sheet->SetName(s.node->GetAttributeSafe("rename", at.sheet->Name()));
    if (s.doc.m_cirWin) s.doc.m_cirWin->UpdateSheetTab();
    return Unselected(at.sheet);
}

// The component's custom symbol, view and function read from a whole component as edit_cmp
// and its redo child hold it.
void ReadCustom(CGuiDoc& doc, CCmp* cmp, CXMLNode* from) {
    CXMLNode* custom = from ? from->GetNode("Custom", 0) : nullptr;
    if (!custom || !cmp->custom) return;
    custom->write = false;
    // The custom symbol brings its own parameters: rows of the old ones go unread.
    DropParams(doc, cmp);
    from->write = false;
    // Read into the symbol the component has: its pictures point at that symbol's record, and
    // a new symbol would reset the block's other settings with it. The symbol editor's other
    // changes, the inversion and a gate's function, come back too.
    cmp->view = from->GetAttributeInt("view", cmp->view);
    CElemY::ReadCustomFunction(*cmp, from);
    try {
        cmp->custom->SerializeCustomElemType(custom);
        cmp->UpdateCustom();
    } catch (const std::bad_alloc&) {
    }
}

CSheet* UndoEditCmp(SStep& s) {
    CCmp* cmp = StepCmp(s);
    if (!cmp) return nullptr;
    if (CXMLNode* redo = NewRedo(s)) {
        redo->write = true;
        cmp->SerializeCmp(redo, false, true);
    }
    ReadCustom(s.doc, cmp, s.node);
    return nullptr;
}

CSheet* RedoEditCmp(SStep& s) {
    if (CCmp* cmp = StepCmp(s)) ReadCustom(s.doc, cmp, s.redo);
    return nullptr;
}

// The component of the step's object switched to or from its 45-degree variant.
CSheet* Switch45(SStep& s, bool to45, bool redo) {
    const SOnSheet at = OnSheet(s);
    auto* elem = dynamic_cast<CElement*>(at.pct);
    if (!elem || !elem->m_cmp) return at.sheet;
    elem->m_cmp->CalcFunc(nullptr, to45 ? CALC_TO_45 : CALC_FROM_45, 0.0);
    elem->m_type = elem->m_cmp->type;
    return redo ? Unselected(at.sheet) : at.sheet;
}

CSheet* Undo45On(SStep& s) {
    return Switch45(s, false, false);
}

CSheet* Redo45On(SStep& s) {
    return Switch45(s, true, true);
}

CSheet* Undo45Off(SStep& s) {
    return Switch45(s, true, false);
}

CSheet* Redo45Off(SStep& s) {
    return Switch45(s, false, true);
}

CSheet* UndoModelCmp(SStep& s) {
    CCmp* cmp = StepCmp(s);
    if (!cmp) return nullptr;
    s.node->SetAttributeInt("remodel", cmp->model);
    cmp->model = s.node->GetAttributeInt("model", cmp->model);
    return nullptr;
}

CSheet* RedoModelCmp(SStep& s) {
    if (CCmp* cmp = StepCmp(s)) cmp->model = s.node->GetAttributeInt("remodel", cmp->model);
    return nullptr;
}

CSheet* UndoParamCmp(SStep& s) {
    if (CCmp* cmp = StepCmp(s)) ReplayParam(s.doc, cmp, s.node, true);
    return nullptr;
}

CSheet* RedoParamCmp(SStep& s) {
    if (CCmp* cmp = StepCmp(s)) ReplayParam(s.doc, cmp, s.node, false);
    return nullptr;
}

// The component the step names by id deleted, after the tool windows let go of it.
void DeleteStepCmp(SStep& s, CCmp* cmp) {
    DropParams(s.doc, cmp);
    DocCmps(s.doc)->DeleteCmp(s.node->GetAttributeInt("id", 0));
}

CSheet* UndoNewVar(SStep& s) {
    CCmp* var = StepCmp(s);
    if (!var) return nullptr;
    if (CXMLNode* redo = NewRedo(s)) {
        redo->write = true;
        var->SerializeCmp(redo, false, true);
    }
    DeleteStepCmp(s, var);
    return nullptr;
}

CSheet* RedoNewVar(SStep& s) {
    CCmps* cmps = DocCmps(s.doc);
    if (cmps && s.redo) AddVariableFrom(cmps, s.redo);
    return nullptr;
}

CSheet* UndoDelVar(SStep& s) {
    if (CCmps* cmps = DocCmps(s.doc)) AddVariableFrom(cmps, s.node);
    return nullptr;
}

CSheet* RedoDelVar(SStep& s) {
    if (DocCmps(s.doc)) DeleteStepCmp(s, StepCmp(s));
    return nullptr;
}

// The step kinds, with what undo and redo of each do.
struct SStepKind {
    const char* name;
    ReplayFn undo;
    ReplayFn redo;
};

constexpr SStepKind kStepKinds[] = {
    {.name = "del_sel", .undo = UndoDelSel, .redo = RedoDelSel},
    {.name = "del_pct", .undo = UndoDelPct, .redo = RedoDelPct},
    {.name = "new_pct", .undo = UndoNewPct, .redo = RedoNewPct},
    {.name = "edit_pct", .undo = UndoEditPct, .redo = RedoEditPct},
    {.name = "newl_sheet", .undo = UndoNewSheet, .redo = RedoNewSheet},
    {.name = "del_sheet", .undo = UndoDelSheet, .redo = RedoDelSheet},
    {.name = "rename_sheet", .undo = UndoRenameSheet, .redo = RedoRenameSheet},
    {.name = "edit_cmp", .undo = UndoEditCmp, .redo = RedoEditCmp},
    {.name = "45_on", .undo = Undo45On, .redo = Redo45On},
    {.name = "45_off", .undo = Undo45Off, .redo = Redo45Off},
    {.name = "model_cmp", .undo = UndoModelCmp, .redo = RedoModelCmp},
    {.name = "param_cmp", .undo = UndoParamCmp, .redo = RedoParamCmp},
    {.name = "new_var", .undo = UndoNewVar, .redo = RedoNewVar},
    {.name = "del_var", .undo = UndoDelVar, .redo = RedoDelVar},
};

// Replays one step; the sheet whose object list it changed, or null. A step of a kind not in
// the table does nothing.
CSheet* Replay(CGuiDoc& doc, CXMLNode* step, bool undo) {
    step->write = false;
    const auto* kind = std::find_if(std::begin(kStepKinds), std::end(kStepKinds),
                                    [step](const SStepKind& k) { return step->name == k.name; });
    if (kind == std::end(kStepKinds)) return nullptr;
    SStep s{.doc = doc, .node = step, .redo = step->GetNode("redo", 0)};
    return (undo ? kind->undo : kind->redo)(s);
}

void ArrangeTouched(std::vector<CSheet*>& touched, CGuiDoc& doc) {
    // Objects come back where the list order wants them; a sheet deleted meanwhile is skipped.
    for (CSheet* sheet : touched)
        for (int i = 0; i < doc.GetSheetCount(); ++i)
            if (doc.GetSheet(i) == sheet) {
                sheet->Pcts()->ArrangePcts();
                break;
            }
    touched.clear();
}

} // namespace

void CGuiDoc::ClearUndo() {
    if (m_undo) m_undo->ClearNode();
    m_undoRecord = nullptr;
    m_undoCount = 0;
    m_undoPos = -1;
}

void CGuiDoc::StartUndo() {
    if (!m_undo) return;
    for (int i = m_undo->ChildCount() - 1; i > m_undoPos; --i)
        m_undo->DeleteNode(i);
    m_undo->write = true;
    m_undoRecord = m_undo->CreateNode("data");
    ++m_undoPos;
    m_undoCount = m_undoPos + 1;
}

void CGuiDoc::CleanUndo() {
    while (m_undoPos >= 0) {
        m_undoRecord = m_undo->GetNode(m_undoPos);
        if (m_undoRecord && m_undoRecord->ChildCount() > 0) return;
        m_undo->DeleteNode(m_undoPos);
        --m_undoPos;
        --m_undoCount;
    }
    m_undoRecord = nullptr;
}

void CGuiDoc::AddUndo(const char* op, CPct* pct) {
    if (!m_undoRecord || !op) return;
    CSheet* sheet = GetSheet(-1);
    // While a wire is being drawn its legs change on every move; the gesture records itself.
    if (std::strcmp(op, "edit_pct") == 0 && sheet &&
        sheet->MouseState() == CSheet::kMouseDrawingWire)
        return;
    CXMLNode* step = m_undoRecord->CreateNode(op);
    if (!step || !sheet) return;
    step->write = true;
    const bool known = std::strcmp(op, "new_pct") == 0 || std::strcmp(op, "edit_pct") == 0 ||
                       std::strcmp(op, "del_pct") == 0 || std::strcmp(op, "45_on") == 0 ||
                       std::strcmp(op, "45_off") == 0 || std::strcmp(op, "del_sel") == 0 ||
                       std::strcmp(op, "newl_sheet") == 0 || std::strcmp(op, "rename_sheet") == 0 ||
                       std::strcmp(op, "del_sheet") == 0;
    if (!known) return;
    step->CreateAttributeInt("sheet_id", sheet->Id());
    if (std::strcmp(op, "rename_sheet") == 0) {
        step->CreateAttributeSafe("name", sheet->Name());
    } else if (std::strcmp(op, "del_sheet") == 0) {
        // The whole sheet, so that undo can bring it back as it was.
        WriteSheetState(sheet, step);
    } else if (std::strcmp(op, "del_sel") == 0) {
        sheet->SerializeSelection(true, step, TPoint{}, false, TPoint{}, false, true);
    } else if (!pct) {
        return;
    } else if (std::strcmp(op, "edit_pct") == 0) {
        WritePctState(*this, pct, step);
    } else if (std::strcmp(op, "del_pct") == 0) {
        pct->SerializePct(step, nullptr, true);
    } else if (std::strcmp(op, "new_pct") == 0 || std::strcmp(op, "45_on") == 0 ||
               std::strcmp(op, "45_off") == 0) {
        step->CreateAttributeInt("undo_id", pct->m_undoId);
    }
}

void CGuiDoc::UndoRemoveCursLine(CPct* pct) {
    if (!m_undoRecord || !pct) return;
    const CSheet* sheet = GetSheet(-1);
    for (int i = m_undoRecord->ChildCount() - 1; i >= 0; --i) {
        const CXMLNode* step = m_undoRecord->GetNode(i);
        if (!step || step->name != "new_pct" ||
            step->GetAttributeInt("undo_id", -1) != pct->m_undoId)
            continue;
        if (sheet && step->GetAttributeInt("sheet_id", -1) != sheet->Id()) continue;
        m_undoRecord->DeleteNode(i);
        break;
    }
    if (m_undoRecord->ChildCount() > 0) return;
    CleanUndo();
    // The record below belongs to an earlier operation; nothing more goes into it.
    m_undoRecord = nullptr;
}

AnsiString CGuiDoc::CodeBefore(const CParam& row, int id) {
    // The code editor stores a changed code before its host records the step: the step keeps
    // the code that the editor replaced, as long as the row still holds what it stored.
    const SCodeEdit edit = std::exchange(m_codeEdit, SCodeEdit{});
    const AnsiString& now = *row.Text();
    if (edit.pending && edit.id == id && kx9::SameText(edit.param, row.name) && edit.after == now)
        return edit.before;
    return now;
}

bool CGuiDoc::StoreEditedCode(CCmp* cmp, const CParam& row, const AnsiString& code) {
    if (!cmp || row.kind != CParam::kCode || !row.value || !row.name) return false;
    // Only a row bound to this component: another's code would be kept under the wrong id.
    CParamRows rows = cmp->GetParamsList();
    const CParam* own = rows.Find(row.name);
    if (!own || own->value != row.value) return false;
    AnsiString& stored = *row.Text();
    if (stored == code) return false;
    m_codeEdit = SCodeEdit{true, cmp->id, row.name, stored, code};
    stored = code;
    return true;
}

void CGuiDoc::AddUndo(const char* op, CCmp* cmp, const CParam* param) {
    if (!m_undoRecord || !op) return;
    CXMLNode* step = m_undoRecord->CreateNode(op);
    if (!step || !cmp) return;
    step->write = true;
    if (std::strcmp(op, "edit_cmp") == 0 || std::strcmp(op, "del_var") == 0) {
        cmp->SerializeCmp(step, false, true);
    } else if (std::strcmp(op, "new_var") == 0) {
        step->CreateAttributeInt("id", cmp->id);
    } else if (std::strcmp(op, "model_cmp") == 0) {
        step->CreateAttributeInt("id", cmp->id);
        step->CreateAttributeInt("model", cmp->model);
    } else if (std::strcmp(op, "param_cmp") == 0 && param && param->name) {
        step->CreateAttributeInt("id", cmp->id);
        step->CreateAttributeSafe("param", param->name);
        if (param->kind == CParam::kFormula && param->value)
            step->SerializeFormula("value", param->Formula());
        else if (param->kind == CParam::kCode && param->value)
            step->CreateAttributeSafe("value", CodeBefore(*param, cmp->id));
        else
            step->CreateAttributeSafe("value", param->GetText());
    }
}

void CGuiDoc::UndoNode(CXMLNode* step, bool undo) {
    if (!step) return;
    CSheet* sheet = Replay(*this, step, undo);
    std::vector<CSheet*> touched;
    if (sheet) touched.push_back(sheet);
    ArrangeTouched(touched, *this);
}

bool CGuiDoc::Undo(bool doIt, bool undo) {
    if (!m_undo || IsSimRunning(3)) return false;
    if (doIt && GuiShell.accept_params) {
        // Text typed into the tool windows becomes a change of its own before anything is
        // replayed (the replay flag would drop it).
        const bool replay = std::exchange(m_replay, false);
        GuiShell.accept_params();
        m_replay = replay;
    }
    const bool possible = undo ? m_undoPos >= 0 : m_undoCount > 0 && m_undoPos < m_undoCount - 1;
    const CSheet* active = GetSheet(-1);
    const bool placing = active && active->Curs() && active->Curs()->m_elem;
    if (!possible || placing) return false;
    if (!doIt) return true;

    Unselect(GetSheet(-1));
    CXMLNode* record = m_undo->GetNode(undo ? m_undoPos : m_undoPos + 1);
    if (!record) return false;
    // Nothing that the replay calls may record into the tree being replayed.
    CXMLNode* current = m_undoRecord;
    m_undoRecord = nullptr;
    std::vector<CSheet*> touched;
    const int steps = record->ChildCount();
    for (int k = 0; k < steps; ++k) {
        CXMLNode* step = record->GetNode(undo ? steps - 1 - k : k);
        if (!step) continue;
        CSheet* sheet = Replay(*this, step, undo);
        if (sheet && std::find(touched.begin(), touched.end(), sheet) == touched.end())
            touched.push_back(sheet);
    }
    ArrangeTouched(touched, *this);
    if (undo) {
        --m_undoPos;
        CleanUndo();
    } else {
        ++m_undoPos;
        m_undoRecord = current;
    }

    CSheet* sheet = GetSheet(-1);
    if (sheet) {
        if (sheet->Pcts()) sheet->Pcts()->DeleteRubberLines();
        if (m_cirWin) m_cirWin->UpdateSheetTab();
        sheet->SelectSelectedCmp();
        sheet->SheetIsModified(true);
    } else {
        Modified();
        SetTranContMode(CalcCommand::kEdited);
        CmpModified();
        if (GuiShell.elem_update) GuiShell.elem_update();
    }
    if (GuiShell.var_update) GuiShell.var_update();
    if (m_cirWin) m_cirWin->DrawCir();
    return true;
}
