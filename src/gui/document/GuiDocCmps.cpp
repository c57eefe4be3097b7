// The component-level operations of a document that the tool windows, the schematic window
// and the pictures call: selection of a component, the component editor command, Delete,
// attachments, library components, variables and new traces.
#include "blocks/ElemCode.h"
#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Convert.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/schematic/Curs.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/schematic/LibCmps.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "platform/FileExists.h"
#include "platform/RegularFile.h"
#include "solver/Signal.h"
#include "values/Compare.h"
#include "values/ErrStr.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace {

constexpr std::int32_t kVariableTypeId = 4;

// Every byte as two upper-case hexadecimal digits, as the library block reads them back.
AnsiString HexText(const std::string& bytes) {
    AnsiString text(bytes.size() * 2 + 1, '\0');
    bin_to_hex(reinterpret_cast<const unsigned char*>(bytes.data()), text.data(),
               static_cast<int>(bytes.size()));
    text.pop_back(); // the terminating zero
    return text;
}

// The document subtree of a subcircuit file, converted and written as one line; false after
// the error box.
bool AttachSubcircuit(CCmp* cmp, const AnsiString& file) {
    static const char* const caption = "Attach subcircuit";
    auto node = std::make_unique<CXMLNode>("KX9");
    if (file.empty()) {
        // No file to take: what a new, empty document writes.
        CGuiDoc scratch;
        if (!scratch.IsValid()) return false;
        scratch.SaveDocNode(node.get());
    } else if (!kx9::FileExists(file)) {
        Err(caption, file + " : file not found");
        return false;
    } else if (!node->ReadFromFile(file)) {
        Err(caption, node->GetNodeError());
        return false;
    } else {
        bool converted = false;
        if (!ConvertToVer3(node.get(), converted)) {
            Err(caption, ConvertToVer3_str);
            return false;
        }
    }
    AnsiString text;
    node->WriteToString(text);
    cmp->attachment = std::move(text);
    return true;
}

void AttachTextFile(CCmp* cmp, const AnsiString& file) {
    if (file.empty()) {
        cmp->attachment = " ";
        return;
    }
    TStringList lines;
    if (!LoadFromFile(&lines, file)) {
        Err("Attach file", "Error: " + m_global_errstr);
        return;
    }
    cmp->attachment = GetStringListText(&lines);
}

} // namespace

CCmp* CGuiDoc::GetOneSelectedCmp() const {
    const CSheet* sheet = GetSheet(-1);
    if (!sheet || !m_doc || !m_doc->cmps) return nullptr;
    const CPct* pct = sheet->Pcts()->GetAt(sheet->Pcts()->GetSelectedElemLabel());
    return pct ? m_doc->cmps->GetCmp(pct->m_id) : nullptr;
}

void CGuiDoc::SelectCmp(int id, bool allSheets) {
    const int active = GetActiveSheetIndex();
    // The active sheet is drawn whole afterwards, so no sheet needs a canvas here.
    for (int i = 0; i < GetSheetCount(); ++i)
        if (allSheets || i == active)
            if (CSheet* sheet = GetSheet(i)) sheet->SelectCmp(nullptr, id, true);
    if (m_cirWin) m_cirWin->DrawCir();
    const CCmp* cmp = m_doc && m_doc->cmps ? m_doc->cmps->GetCmp(id) : nullptr;
    if (cmp && cmp->type_id == kVariableTypeId && GuiShell.select_var)
        GuiShell.select_var(this, id);
}

bool CGuiDoc::EditCmp(bool doIt, int id, bool recordUndo, bool* found) {
    if (found) *found = false;
    if (!m_doc || !m_doc->cmps) return false;
    CCmp* cmp = id < 0 ? GetOneSelectedCmp() : m_doc->cmps->GetCmp(id);
    if (!cmp || cmp->enciphered || !cmp->custom) return false;
    if (found) *found = true;
    if (IsSimRunning(3)) return false;
    const CSheet* sheet = GetSheet(-1);
    const bool plain = sheet && sheet->Curs()->m_mode == CCurs::kSelectMode;
    if (!doIt || !plain) return plain;
    const int cmpId = cmp->id;
    if (GuiShell.elem_update) GuiShell.elem_update();
    if (!GuiShell.edit_cmp_form || !GuiShell.edit_cmp_form(this, cmp, recordUndo)) return true;
    Modified();
    SetTranContMode(CalcCommand::kEdited);
    // The editor may have replaced the component; it is looked up again by id.
    if (GuiShell.elem_params_hold) GuiShell.elem_params_hold(true);
    if (CCmp* edited = m_doc->cmps->GetCmp(cmpId)) edited->UpdateCustom();
    if (GuiShell.elem_params_hold) GuiShell.elem_params_hold(false);
    if (GuiShell.elem_update) GuiShell.elem_update();
    DoDotsVerifyNodes(0, true);
    SelectCmp(cmpId, true);
    if (m_cirWin) m_cirWin->DrawCir();
    return true;
}

bool CGuiDoc::DeleteSelected(bool doIt) {
    if (IsSimRunning(3)) return false;
    CSheet* sheet = GetSheet(-1);
    if (!sheet) return false;
    if (sheet->Curs()->m_elem) {
        if (doIt) {
            // The window is drawn whole below, so the key needs no canvas.
            sheet->Key(nullptr, sheet_key::kEscape);
            if (m_cirWin) m_cirWin->DrawCir();
        }
        return true;
    }
    // Nothing selected: no command, and no undo record that would do nothing.
    if (sheet->Pcts()->GetSelectedCount() < 1) return false;
    if (!doIt) return true;
    sheet->DeleteSelected();
    if (m_cirWin) m_cirWin->DrawCir();
    return true;
}

AnsiString CGuiDoc::GetCmpFileName(CCmp* cmp, bool lookUp) const {
    if (!cmp) return {};
    AnsiString name, ext;
    switch (cmp->model) {
    case MODEL_FILE: {
        // The signal's own file name, never looked up.
        const CSignal* signal = cmp->GetSignal();
        return signal ? signal->m_file : AnsiString();
    }
    case MODEL_SUBCIR:
        name = cmp->subcir.m_file;
        ext = ".kx9";
        break;
    case MODEL_DLL: {
        const auto* dll = dynamic_cast<const CElemDll*>(cmp);
        if (!dll) return {};
        // The library a run of this block would load: ".dll" names also as ".so", relative
        // names beside the document and in its library folders, never the working folder.
        return lookUp ? CElemDll::FindLibrary(m_doc.get(), dll->m_dll) : dll->m_dll;
    }
    case MODEL_CODE_FILE: {
        const auto* code = dynamic_cast<const CElemCode*>(cmp);
        if (!code) return {};
        name = code->m_file;
        break;
    }
    default:
        return {};
    }
    if (!lookUp) return name;
    return m_doc ? m_doc->GetFullFileName(name, ext) : AnsiString();
}

void CGuiDoc::AttachmentExecute(CCmp* cmp) {
    if (!cmp) cmp = GetOneSelectedCmp();
    // The attachment is what a run reads; it never changes under a running analysis.
    if (!cmp || cmp->enciphered || IsSimRunning(3)) return;
    if (!cmp->attachment.empty()) {
        if (!AskBeforeLoss(cmp->name, "Do you want to remove attachment from the component?"))
            return;
        cmp->attachment.clear();
    } else {
        // A model without attachment has nothing to attach: no question whose yes does nothing.
        if (!cmp->CanAttach()) return;
        if (!Ask(cmp->name, "Do you want to attach a file to the component?")) return;
        const AnsiString file = GetCmpFileName(cmp, true);
        try {
            switch (cmp->model) {
            case MODEL_SUBCIR:
                AttachSubcircuit(cmp, file);
                break;
            case MODEL_FILE:
            case MODEL_CODE_FILE:
                AttachTextFile(cmp, file);
                break;
            case MODEL_DLL: {
                // A library is only read here, never loaded; the run asks before it loads it.
                if (file.empty()) {
                    const AnsiString stored = GetCmpFileName(cmp, false);
                    Err("Attach DLL", stored.empty() ? AnsiString("No file name")
                                                     : "Can't find " + kx9::Trim(stored));
                    return;
                }
                // Twice its size in the document, which must stay readable.
                constexpr std::size_t kMaxDllBytes = kMaxTextFileBytes / 2;
                const kx9::SOpenedFile opened = kx9::OpenRegularFile(file, kMaxDllBytes);
                if (!opened.file) {
                    Err("Attach DLL", opened.refusal == kx9::EOpenRefusal::CannotOpen
                                          ? "Can't open file " + file
                                          : kx9::RefusalText(file, opened, kMaxDllBytes));
                    break;
                }
                std::string bytes(opened.bytes, '\0');
                bytes.resize(std::fread(bytes.data(), 1, bytes.size(), opened.file.get()));
                if (std::ferror(opened.file.get())) {
                    Err("Attach DLL", "Can't open file " + file);
                    break;
                }
                cmp->attachment = HexText(bytes);
                break;
            }
            default:
                break;
            }
        } catch (const std::bad_alloc&) {
            Err("Attach file", "No enough memory");
        }
    }
    if (GuiShell.elem_update_params) GuiShell.elem_update_params();
    Modified();
}

bool CGuiDoc::PlaceLibCmp(const AnsiString& fileName) {
    std::unique_ptr<CXMLNode> node;
    try {
        node = std::make_unique<CXMLNode>(CLibCmps::kRootName);
    } catch (const std::bad_alloc&) {
        Err("Open library component", "Wrong file format");
        return false;
    }
    bool placed = false;
    CSheet* sheet = GetSheet(-1);
    if (IsSimRunning(3)) {
        SetGuiDocError(kSimRunningText);
    } else if (node->ReadFromFile(fileName)) {
        CXMLNode* fragment = node->GetNode(CLibCmps::kFragmentName, 0);
        if (!fragment) {
            SetGuiDocError(fileName + " : wrong file format");
        } else if (sheet && !sheet->PasteSelectionNode(fragment)) {
            // A picture outside the sheet: nothing of the component is placed.
            SetGuiDocError(fileName + " : wrong file format");
        } else if (sheet) {
            // The placed component remembers its library file; it joins no group of this
            // document.
            CPcts* pcts = sheet->Pcts();
            int at = pcts->GetSelectedElemLabel();
            // A fragment with wires leaves several pictures selected: its first component.
            for (int i = 0; at < 0 && i < pcts->GetSize(); ++i)
                if (pcts->GetAt(i)->m_selected && pcts->GetAt(i)->GetPctType() == PCT_ELEMENT)
                    at = i;
            const CPct* pct = pcts->GetAt(at);
            if (CCmp* cmp = pct && m_doc ? m_doc->cmps->GetCmp(pct->m_id) : nullptr) {
                cmp->group.clear();
                AnsiString name = fileName;
                const std::size_t slash = name.find_last_of("/\\");
                if (slash != AnsiString::npos) name.erase(0, slash + 1);
                const AnsiString ext = extract_file_ext(name);
                cmp->file_name = name.substr(0, name.size() - ext.size());
            }
            SetTranContMode(CalcCommand::kEdited);
            if (m_cirWin) m_cirWin->DrawCir();
            placed = true;
        }
    }
    const AnsiString errors = node->GetNodeError();
    if (!errors.empty()) SetGuiDocError(errors);
    return placed;
}

namespace {

// What follows a removal of variables.
void VariablesRemoved(CGuiDoc& doc) {
    doc.Modified();
    doc.CmpModified(); // the AC source, the settings window, the traces
    doc.SetTranContMode(CalcCommand::kEdited);
    if (doc.m_cirWin) doc.m_cirWin->DrawCir();
}

} // namespace

int CGuiDoc::AddVariable(const AnsiString& name) {
    if (!m_doc || !m_doc->cmps || IsSimRunning(3)) return -1;
    // Components are found by name: a second one of a name would hide the first.
    const AnsiString trimmed = kx9::Trim(name);
    if (trimmed.empty() || m_doc->cmps->GetCmp(trimmed)) return -1;
    const int id = m_doc->cmps->AddVariable(trimmed);
    if (id < 0) return id;
    SetTranContMode(CalcCommand::kEdited);
    StartUndo();
    AddUndo("new_var", m_doc->cmps->GetCmp(id), nullptr);
    Modified();
    if (m_cirWin) m_cirWin->DrawCir();
    return id;
}

void CGuiDoc::RemoveVariable(CCmp* variable) {
    if (!variable || !m_doc || !m_doc->cmps || IsSimRunning(3)) return;
    // Only a variable of this document: any other component has pictures that would be left
    // without it.
    if (!variable->IsVariable() || m_doc->cmps->GetCmp(variable->id) != variable) return;
    StartUndo();
    AddUndo("del_var", variable, nullptr);
    // The tool windows let go of its row before it goes.
    if (GuiShell.drop_params) GuiShell.drop_params(this, variable);
    m_doc->cmps->DeleteCmp(variable->id);
    VariablesRemoved(*this);
}

void CGuiDoc::DeleteVariables() {
    if (!m_doc || !m_doc->cmps || IsSimRunning(3)) return;
    CCmps* cmps = m_doc->cmps.get();
    StartUndo();
    // Variables sort last.
    while (!cmps->IsEmpty()) {
        CCmp* last = cmps->GetAt(cmps->Count() - 1);
        if (!last || !last->IsVariable()) break;
        AddUndo("del_var", last, nullptr);
        if (GuiShell.drop_params) GuiShell.drop_params(this, last);
        cmps->DeleteCmp(last->id);
    }
    CleanUndo();
    VariablesRemoved(*this);
}

TColor CGuiDoc::GetNewTraceColor(const CTran* analysis) const {
    const CTraces* traces = analysis ? analysis->traces.get() : nullptr;
    const int count = traces ? traces->Count() : 0;
    const int first = std::max(0, count - 7);
    for (const auto& candidate : Preferences.TranTraceColor) {
        const TColor colour = candidate;
        bool used = false;
        for (int i = first; i < count && !used; ++i)
            used = traces->GetAt(i) && traces->GetAt(i)->color == colour;
        if (!used) return colour;
    }
    return Preferences.TranTraceColor[0];
}

CTrace* CGuiDoc::AddTrace(std::unique_ptr<CTrace> trace, int kind, int cmpId,
                          const AnsiString& name) {
    if (!trace || !m_doc) return nullptr;
    const bool transient = trace->transient;
    CTran* analysis = transient ? m_doc->tran.get() : m_doc->freq.get();
    if (!analysis || !analysis->traces) return nullptr;
    if (GuiShell.settings_show_analysis) GuiShell.settings_show_analysis(this, transient);
    const TColor colour = GetNewTraceColor(analysis);
    trace->width = Preferences.TranLineWidth;
    trace->phase_width = Preferences.TranPhaseWidth;
    if (transient && !analysis->traces->IsEmpty()) {
        const CTrace* last = analysis->traces->GetAt(analysis->traces->Count() - 1);
        trace->scale = last->scale;
        trace->mid = last->mid;
    }
    CTrace* added = trace.get();
    analysis->AddTranTrace(std::move(trace), kind, cmpId, name, colour);
    if (analysis->traces->IndexOf(added) < 0) return nullptr;
    if (GuiShell.settings_add_trace) GuiShell.settings_add_trace(added, transient);
    NewTrace(transient);
    SetTranContMode(CalcCommand::kTraces);
    return added;
}
