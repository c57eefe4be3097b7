// The document's schematic check over all its sheets, the Check command, and the findings that
// the Messages window lists and leads the user to.
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

// Some pin of some component is on the ground net.
bool AnyPinGrounded(const CCmps& cmps) {
    for (const auto& c : cmps.list)
        for (std::int32_t i = 0; i < c->node_count && std::size_t(i) < c->nodes.size(); ++i)
            if (c->nodes[std::size_t(i)] == 0) return true;
    return false;
}

} // namespace

void CGuiDoc::DoDotsVerifyNodes(int mode, bool number) {
    m_messages.clear();
    CCmps* cmps = m_doc ? m_doc->cmps.get() : nullptr;
    if (number && cmps)
        for (const auto& c : cmps->list)
            std::fill_n(
                c->nodes.begin(),
                std::min<std::size_t>(std::size_t(std::max(c->node_count, 0)), c->nodes.size()),
                -1);
    int next = 1;
    bool reference = false;
    const int active = GetActiveSheetIndex();
    for (int i = 0; i < GetSheetCount(); ++i) {
        CSheet* sheet = GetSheet(i);
        CPcts* pcts = GetSheetPcts(sheet);
        if (!pcts) continue;
        // Undo steps name the active sheet, so the sheet being checked is active meanwhile:
        // a dot added or removed on another sheet must be undone there.
        m_sheets->SetActiveSheetIndex(i);
        sheet->UnselectAll(nullptr);
        next = pcts->DotsVerifyNodes(mode, next, i, number);
        reference = reference || pcts->HasReference();
    }
    m_sheets->SetActiveSheetIndex(active);
    // Once for the whole circuit, after every sheet is numbered: a ground on a later sheet
    // grounds the earlier ones too.
    if (!reference && cmps && !cmps->IsEmpty() && !AnyPinGrounded(*cmps) &&
        Preferences.CirWarnings && Preferences.CirWarning[3])
        AddMessage("Possibly floating schematic (no ground)");
}

bool CGuiDoc::CheckForRun(bool ac) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) return false;
    DoDotsVerifyNodes(ac ? 9 : 1, true);
    if (m_cirWin) m_cirWin->DrawCir();
    return true;
}

bool CGuiDoc::CirCheck(bool doIt) {
    if (IsSimRunning(3)) return false;
    const CSheet* sheet = GetSheet(-1);
    const bool plain = sheet && sheet->Curs() && sheet->Curs()->m_mode == CCurs::kSelectMode;
    if (!doIt || !plain) return plain;
    SetTranContMode(CalcCommand::kEdited);
    StartUndo();
    DoDotsVerifyNodes(0, true);
    // A check that changed no dot leaves no record behind.
    CleanUndo();
    if (m_cirWin) m_cirWin->DrawCir();
    if (GuiShell.show_messages) GuiShell.show_messages(this);
    return true;
}

void CGuiDoc::AddMessage(AnsiString name, AnsiString text, int sheet, TRect rect) {
    m_messages.push_back({std::move(name), std::move(text), -1, sheet, rect});
}

void CGuiDoc::AddMessage(AnsiString text) {
    m_messages.push_back({AnsiString(), std::move(text), 0, 0, TRect{}});
}

const SMessage* CGuiDoc::GetMessageW(int i) const {
    return i >= 0 && i < GetMessagesCount() ? &m_messages[std::size_t(i)] : nullptr;
}

int CGuiDoc::ShowMessage(int i) {
    const SMessage* found = GetMessageW(i);
    if (!found || found->located == 0 || found->sheet < 0 || found->sheet >= GetSheetCount())
        return 0;
    const SMessage m = *found;
    if (m_cirWin)
        if (QWidget* form = m_cirWin->Form()) {
            form->show();
            form->raise();
            form->activateWindow();
        }
    m_sheets->SetActiveSheetIndex(m.sheet);
    if (m_cirWin) m_cirWin->UpdateSheetTab();
    CSheet* sheet = GetSheet(m.sheet);
    // The window draws the whole sheet once the view is centred, so nothing is drawn on the
    // way there.
    sheet->UnselectAll(nullptr);
    if (CPcts* pcts = sheet->Pcts()) pcts->SelectInRect(nullptr, sheet->VC(), m.rect, false);
    if (CCurs* curs = sheet->Curs())
        curs->m_pos = {(m.rect.left + m.rect.right) / 2, (m.rect.top + m.rect.bottom) / 2};
    sheet->CursToCenter();
    if (m_cirWin) {
        m_cirWin->SetCirScrollBars();
        m_cirWin->DrawCir();
    }
    return 0;
}

bool CGuiDoc::ShowMessages(bool always) {
    if (m_messages.empty() && !always) {
        if (GuiShell.hide_messages) GuiShell.hide_messages();
        return false;
    }
    if (GuiShell.show_messages) GuiShell.show_messages(this);
    return true;
}
