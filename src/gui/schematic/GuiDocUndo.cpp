/*
 * Keeps the undo history as a tree in which a record groups the steps of one operation. StartUndo
 * opens a record and leaves it in m_undoRecord, AddUndo appends steps to it, and
 * UndoRemoveCursLine takes a creation step back out. StartUndo has to come first: without an open
 * record the other two do nothing.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/GuiDoc.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Sheet.h"
#include "values/XMLNode.h"

#include <cstring>

void CGuiDoc::StartUndo() {
    if (!m_undo) return;
    // Drops the records past the current position, last first so that the remaining indexes stay
    // valid. With five records and position 2, records 4 and 3 go and the new one becomes 3.
    for (int i = m_undo->ChildCount() - 1; i > m_undoPos; --i)
        m_undo->DeleteNode(i);
    m_undo->write = true;
    m_undoRecord = m_undo->CreateNode("data");
    ++m_undoPos;
    m_undoCount = m_undoPos + 1;
}

void CGuiDoc::AddUndo(const char* op, CPct* pct) {
    if (!m_undoRecord || !op) return;
    const CSheet* sheet = GetSheet(-1);
    // While a wire is being drawn its legs change on every move; the gesture records itself.
    if (std::strcmp(op, "edit_pct") == 0 && sheet && sheet->MouseState() == 3) return;
    CXMLNode* step = m_undoRecord->CreateNode(op);
    if (!step || !pct) return;
    step->write = true;
    if (sheet) step->CreateAttributeInt("sheet_id", sheet->Id());
    CCmps* cmps = m_doc ? m_doc->cmps.get() : nullptr;
    if (std::strcmp(op, "new_pct") == 0) {
        // A creation stores no picture data, only the id by which UndoRemoveCursLine finds the
        // step again.
        step->CreateAttributeInt("undo_id", pct->m_undoId);
    } else if (std::strcmp(op, "edit_pct") == 0) {
        if (pct->m_cmp) step->CreateAttributeInt("view", pct->m_cmp->view);
        pct->SerializePct(step, cmps, true);
    } else if (std::strcmp(op, "del_pct") == 0) {
        pct->SerializePct(step, nullptr, true);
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
