// The document's sheet commands, the Sheets dialog, the run state the command gates test, and
// the undo records that the sheet commands open (recorded in GuiDocUndo.cpp).
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/RenameForm.h"
#include "gui/schematic/SheetsForm.h"
#include "platform/Text.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The clipboard holds a copied sheet: its text, from the second character on, begins with the
// root name "KX9_sheet". Only the start of the text is looked at.
bool ClipboardHoldsSheet() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText()) return false;
    return data->text().left(30).mid(1, 9) == QLatin1String("KX9_sheet");
}

// Asks for a sheet name; false when cancelled or left blank.
bool AskSheetName(const AnsiString& upperLine, const AnsiString& label, AnsiString& name) {
    if (!ExecuteRename("Sheet", upperLine, label, name)) return false;
    name = kx9::Trim(name);
    return !name.empty();
}

} // namespace

bool CGuiDoc::IsTranRunning() {
    if (!m_tranThread) m_tranRunning = false;
    // A stopping worker may still read the circuit.
    return m_tranThread && (m_tranRunning || m_tranStopping);
}

bool CGuiDoc::IsSimRunning(int mask) {
    return ((mask & 1) && IsTranRunning()) || ((mask & 2) && IsFreqRunning());
}

bool CGuiDoc::SheetGate(bool placingMatters) {
    if (!m_sheets || IsSimRunning(3)) return false;
    if (!placingMatters) return true;
    // A component carried for placing is placed or dropped first.
    const CSheet* sheet = GetSheet(-1);
    return !sheet || !sheet->Curs() || !sheet->Curs()->m_elem;
}

bool CGuiDoc::GuiInsertSheet(bool doIt) {
    if (!SheetGate(true)) return false;
    if (!doIt) return true;
    AnsiString name = m_sheets->GetNewSheetName();
    if (!AskSheetName("Add new sheet", "Enter sheet name:", name)) return false;
    const int before = GetSheetCount();
    m_sheets->AddSheet(name);
    if (GetSheetCount() == before) return false;
    StartUndo();
    AddUndo("newl_sheet");
    if (m_cirWin) m_cirWin->UpdateSheetTab();
    // The new sheet is saved with the document, so closing must not lose it.
    Modified();
    return true;
}

bool CGuiDoc::GuiDeleteSheet(bool doIt, bool noUndo) {
    if (!SheetGate(true) || GetSheetCount() < 2) return false;
    if (!doIt) return true;
    if (!noUndo) {
        StartUndo();
        AddUndo("del_sheet");
    }
    m_sheets->DeleteSheet();
    if (m_cirWin) m_cirWin->UpdateSheetTab();
    Modified();
    CmpModified();
    if (GuiShell.elem_update) GuiShell.elem_update();
    SetTranContMode(CalcCommand::kEdited);
    return true;
}

bool CGuiDoc::GuiRenameSheet(bool doIt) {
    if (!SheetGate(true)) return false;
    if (!doIt) return true;
    CSheet* sheet = GetSheet(-1);
    if (!sheet) return false;
    AnsiString name = sheet->Name();
    if (!AskSheetName("Rename sheet " + sheet->Name(), "Enter new sheet name:", name)) return false;
    StartUndo();
    AddUndo("rename_sheet");
    sheet->SetName(name);
    if (m_cirWin) m_cirWin->UpdateSheetTab();
    Modified();
    return true;
}

bool CGuiDoc::GuiCopySheet(bool doIt) {
    if (!SheetGate(false)) return false;
    CSheet* sheet = GetSheet(-1);
    return sheet && sheet->CopySheet(doIt);
}

bool CGuiDoc::GuiPasteSheet(bool doIt) {
    if (!SheetGate(true) || !ClipboardHoldsSheet()) return false;
    if (!doIt) return true;
    const int active = m_sheets->GetActiveSheetIndex();
    CSheet* sheet = m_sheets->NewSheet();
    if (!sheet) return false;
    // A clipboard text that does not read whole leaves no half-filled sheet behind.
    if (!sheet->PasteSheet()) {
        m_sheets->DeleteSheet();
        m_sheets->SetActiveSheetIndex(active);
        return false;
    }
    StartUndo();
    AddUndo("newl_sheet");
    if (m_cirWin) m_cirWin->UpdateSheetTab();
    Modified();
    SetTranContMode(CalcCommand::kEdited);
    return true;
}

bool CGuiDoc::CirSheets(bool doIt) {
    if (!SheetGate(true)) return false;
    if (!doIt) return true;
    TSheetsForm form(this, QApplication::activeWindow());
    form.exec();
    return true;
}

int CGuiDoc::CountLabels(int id) const {
    int count = 0;
    for (int i = 0; i < GetSheetCount(); ++i)
        if (const CPcts* pcts = GetSheetPcts(GetSheet(i))) count += pcts->CountLabels(id);
    return count;
}
