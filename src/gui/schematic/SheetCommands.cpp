// The keyboard and menu commands of a sheet: keys, cursor steps that draw wires and move the
// block, placing labels, dots and grounds at the cursor, turning, mirroring, variants, views,
// enabling, the 45-degree twins, net selection, fitting the view and deleting the selection.
// Every change is recorded for undo before it is made and follows erase, change, draw.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/ElemSet.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/LabelNameForm.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "values/XMLNode.h"

#include <cstring>
#include <string_view>

namespace {

// Directions run 0 for +x, 1 for +y, 2 for -x and 3 for -y. The double modulo brings negative
// values into range: -1 gives (-1 + 4) % 4 = 3, the step (0,-1).
TPoint StepOffset(int dir) {
    static constexpr TPoint kSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return kSteps[((dir % 4) + 4) % 4];
}

// The 45-degree twin of a type code: the other code, and whether code is the 45-degree one.
bool Twin45(std::string_view code, bool& is45) {
    // The flag is written on a match alone; for an unknown code it keeps the caller's value.
    static constexpr const char* kTwins[][2] = {
        {"C_C", "_C_C45"}, {"D_D", "_D_D45"}, {"D_Z", "_D_Z45"}, {"D_ZS", "_D_ZS45"},
        {"L_L", "_L_L45"}, {"R_R", "_R_R45"}, {"S_S", "_S_S45"},
    };
    for (const auto& twin : kTwins) {
        if (code == twin[0] || code == twin[1]) {
            is45 = code == twin[1];
            return true;
        }
    }
    return false;
}

} // namespace

// ---- helpers

bool CSheet::RefusedWhileRunning() {
    if (!SimRunning()) return false;
    OutStatus(kSimRunningText, true);
    return true;
}

// Label and Connect use this to keep off a point that is covered by a body or already carries a
// label.
bool CSheet::BodyOrLabelAtCurs() const {
    const TPoint p = m_curs->m_pos;
    return m_pcts->GetBody(p, PCT_NONE, false) >= 0 ||
           m_pcts->GetLineGrid(p, PCT_LABEL, false) >= 0;
}

// Gives null when the selected picture is not an element. The index goes to i on success alone, so
// callers preset it to -1.
CElement* CSheet::SelectedElement(int* i) const {
    const int k = m_pcts->GetSelected();
    CPct* pct = m_pcts->GetAt(k);
    if (!pct || pct->GetPctType() != PCT_ELEMENT) return nullptr;
    if (i) *i = k;
    return static_cast<CElement*>(pct);
}

void CSheet::EditCmp(const CPct* pct) {
    if (pct && pct->m_cmp && GuiShell.elem_edit) GuiShell.elem_edit(pct->m_cmp);
}

// ---- keys

bool CSheet::Key(kx9::CCanvas* canvas, unsigned short key) {
    using namespace sheet_key;
    // The main-block plus key counts as plus with Shift held, and the minus key as minus without
    // it. The other two combinations stay unmapped and fall through to the default case.
    if (key == kOemPlus && m_shiftKey)
        key = kAdd;
    else if (key == kOemMinus && !m_shiftKey)
        key = kSubtract;
    switch (key) {
    case kReturn:
        return EnterKey(canvas);
    case kEscape:
        return EscapeKey(canvas);
    case kHome:
        // Ctrl+Home fits the whole sheet and Shift+Home the selection rectangle. Ctrl is tested
        // first and so wins when both are held.
        if (m_ctrlKey) return ZoomFitScreen(true, canvas, 0);
        if (m_shiftKey) return ZoomFitScreen(true, canvas, 1);
        if (m_curs->m_mode != CCurs::kSelectMode) return false;
        CursToCenter();
        return true;
    case kDelete:
    case kDecimal:
    case kOemPeriod:
        Connect(canvas);
        return false;
    case 'G':
        return Ground(canvas);
    case kAdd:
    case kSubtract:
        // The check stands here because PlusMinus does not make it, so during a run even a carried
        // element keeps its value.
        if (RefusedWhileRunning()) return false;
        return PlusMinus(canvas, key == kAdd ? 1 : -1);
    default:
        break;
    }
    // 'G' has been taken by Ground above, so it does not reach the element letters.
    if (key >= 'A' && key <= 'Z' && !m_ctrlKey) return LetterKey(canvas, char(key));
    return false;
}

// The order of the tests decides what Enter means: place the carried element, else end the
// rectangle, else edit what lies under the cursor, else edit the selected element, and on a free
// point open the label form.
bool CSheet::EnterKey(kx9::CCanvas* canvas) {
    if (m_curs->m_mode == CCurs::kScrollMode) return false;
    if (m_curs->m_elem) {
        OutStatus("", false);
        return Place(canvas);
    }
    if (m_curs->m_rectSelection) {
        DrawCurs(canvas);
        EndRectSelection();
        Select(canvas, false, -1);
        DrawCurs(canvas);
        return true;
    }
    const TPoint p = m_curs->m_pos;
    // A body takes precedence over a label at the same point.
    int at = m_pcts->GetBody(p, PCT_NONE, false);
    if (at < 0) at = m_pcts->GetLineGrid(p, PCT_LABEL, false);
    if (at >= 0) {
        // Outside select mode the key still stops here, so no label form opens on top of an
        // existing picture.
        if (m_curs->m_mode == CCurs::kSelectMode) EditCmp(m_pcts->GetAt(at));
        return false;
    }
    if (const CElement* e = SelectedElement(nullptr)) {
        EditCmp(e);
        return false;
    }
    // A line picture at the cursor also ends the key, so this path opens the label form on a free
    // point.
    if (m_pcts->GetLineGrid(p, PCT_NONE, false) >= 0) return false;
    Label(canvas);
    return true;
}

bool CSheet::EscapeKey(kx9::CCanvas* canvas) {
    DrawCurs(canvas);
    if (m_curs->m_elem) {
        // The carried element is dropped, and the empty type tells the circuit window that no new
        // component is chosen.
        m_curs->ClearElem();
        if (m_doc && m_doc->m_cirWin) m_doc->m_cirWin->SelectCmpNew("");
    }
    OutStatus("", false);
    // Each mouse state has its own leftovers to discard: the drag copy with its rubber lines, or
    // the wire being drawn. The state itself is reset to idle after the switch.
    switch (m_mouseState) {
    case kMouseIdle:
        // With a rectangle open the selection is not cleared here; the rectangle is ended further
        // down and line points are shown for what remains.
        if (!m_curs->m_rectSelection) Select(canvas, false, -1);
        break;
    case kMousePressedOnSelection:
    case kMouseDraggingSelection:
        m_curs->ClearDrag();
        m_dragNode.reset();
        if (m_dragRubber) m_pcts->DeleteRubberLines();
        break;
    case kMouseDrawingWire:
        m_curs->m_lineActive = false;
        m_curs->m_lineStarted = false;
        break;
    default:
        break;
    }
    m_mouseState = kMouseIdle;
    m_linesChanged = true;
    if (m_curs->m_rectSelection) {
        EndRectSelection();
        ShowLinePoints(canvas);
    } else {
        EraseLinePoints(canvas);
    }
    m_curs->m_mode = CCurs::kSelectMode;
    m_curs->m_rectActive = false;
    m_curs->m_textMoving = false;
    OutStatus("", false);
    DrawCurs(canvas);
    // The state was just forced to idle, so the status is worked out again from the last known
    // mouse position.
    UpdateMouseStatus(m_lastScreenPos);
    return true;
}

// Repeated presses of one letter step through its element types: the carried type goes to
// FindNextType as the starting point, and an empty one is passed when nothing is carried.
bool CSheet::LetterKey(kx9::CCanvas* canvas, char letter) {
    if (!m_cmps) return false;
    AnsiString current;
    DrawCurs(canvas);
    if (const CElement* e = m_curs->m_elem.get()) {
        // The cursor takes over place and direction before SetElem replaces the element, so the
        // next type appears where the last one was.
        m_curs->m_pos = e->m_pos;
        m_curs->m_dir = e->m_dir;
        current = m_curs->m_elemType;
    }
    Select(canvas, false, -1);
    EraseLinePoints(canvas);
    EndRectSelection();
    const AnsiString code = m_cmps->GetElemSet().FindNextType(letter, current);
    m_curs->SetElem(code);
    DrawCurs(canvas);
    if (m_doc && m_doc->m_cirWin) m_doc->m_cirWin->SelectCmpNew(m_curs->m_elemType);
    return true;
}

// ---- cursor steps

bool CSheet::SheetCursStep(kx9::CCanvas* canvas, int dir) {
    // Brought into 0 to 3 because it is compared with m_dir and its parity later tells horizontal
    // from vertical.
    dir = ((dir % 4) + 4) % 4;
    const TPoint d = StepOffset(dir);
    const TPoint next = Add(m_curs->m_pos, d);
    DrawCurs(canvas);
    // With a rectangle the first press in a new direction turns the cursor and leaves the block in
    // place; the next press moves it.
    if (m_curs->m_rectSelection && !m_shiftKey && dir != m_curs->m_dir) {
        m_curs->m_dir = dir;
        DrawCurs(canvas);
        return true;
    }
    if (m_shiftKey || m_curs->m_mode == CCurs::kScrollMode) {
        // Scrolling moves the centre of the view by one grid step, and the cursor keeps its sheet
        // position.
        m_vc->m_centerX += d.x;
        m_vc->m_centerY += d.y;
        m_vc->UpdateVC(m_vc->m_screenRect);
        DrawCurs(canvas);
        return true;
    }
    if (m_curs->m_elem) {
        m_curs->m_elem->m_pos = Add(m_curs->m_elem->m_pos, d);
    } else if (m_curs->m_mode == CCurs::kSelectMode) {
        EraseLinePoints(canvas);
        // A rectangle with a new direction has already returned above, so this turn concerns the
        // plain cursor and selects again for the new direction.
        if (dir != m_curs->m_dir) {
            m_curs->m_dir = dir;
            Select(canvas, false, -1);
            SelectCurs(canvas);
            DrawCurs(canvas);
            return false;
        }
        if (m_curs->m_rectSelection) {
            MoveSelection(canvas, d);
        } else {
            Select(canvas, false, -1);
            // The position must be set before SelectCurs, which selects at the cursor.
            m_curs->m_pos = next;
            SelectCurs(canvas);
        }
    } else {
        // The first step of a freshly started line drops the selection; otherwise StepWire could
        // lengthen a wire selected earlier instead of starting a new one.
        if (m_curs->m_lineStarted) {
            m_curs->m_lineStarted = false;
            Select(canvas, false, -1);
        }
        if (dir != m_curs->m_dir) {
            m_curs->m_dir = dir;
            DrawCurs(canvas);
            return false;
        }
        if (RefusedWhileRunning()) {
            // The cursor was erased at the top, so it has to come back before this early return.
            DrawCurs(canvas);
            return false;
        }
        StepWire(canvas, dir, next);
    }
    m_curs->m_pos = next;
    DrawCurs(canvas);
    // The view follows when the new position needs it; without a shift the cursor drawn above is
    // enough.
    if (!m_vc->ShiftGridRect(next)) return false;
    m_vc->UpdateVC(m_vc->m_screenRect);
    return true;
}

// Moves the end of the selected wire that lies at the cursor, or adds a one-step wire from the
// cursor to next. The caller moves the cursor afterwards, so m_pos is still the old point here.
void CSheet::StepWire(kx9::CCanvas* canvas, int dir, TPoint next) {
    const TPoint at = m_curs->m_pos;
    const int selected = m_pcts->GetSelected();
    CPct* pct = m_pcts->GetAt(selected);
    auto* wire = pct && pct->GetPctType() == PCT_WIRE ? static_cast<CWire*>(pct) : nullptr;
    // Even directions run along x, so they continue a horizontal wire, and odd ones a vertical
    // wire.
    const bool along = wire && (dir % 2 == 0 ? wire->IsHorizontal() : wire->IsVertical());
    // The record that now holds the step of the wire the keys work on.
    auto keep = [this](const CPct* w, bool isNew) {
        if (!m_doc) return;
        m_keyWireRecord = m_doc->m_undoRecord;
        m_keyWireRecordPos = m_doc->m_undoPos;
        m_keyWireRecordSteps = m_keyWireRecord ? m_keyWireRecord->ChildCount() : 0;
        m_keyWireUndoId = w->m_undoId;
        m_keyWireNew = isNew;
    };
    // Ctrl waives the direction test: with the cursor at the end (3,0) of a wire from (0,0), a
    // step in direction 1 moves that end to (3,1) and the wire turns oblique.
    if (wire && (along || m_ctrlKey) && (wire->m_pos == at || wire->m_pos1 == at)) {
        // One record per run of steps on one wire: a wire these keys drew undoes as a whole
        // through its "new_pct"; any other wire gets its state before the first step.
        const bool recorded = m_doc && m_doc->m_undoRecord &&
                              m_doc->m_undoRecord == m_keyWireRecord &&
                              m_doc->m_undoPos == m_keyWireRecordPos &&
                              m_doc->m_undoRecord->ChildCount() == m_keyWireRecordSteps &&
                              m_keyWireUndoId == wire->m_undoId;
        if (m_doc && !recorded) {
            m_doc->StartUndo();
            m_doc->AddUndo("edit_pct", wire);
            m_keyWireNew = false;
        }
        // The wire is erased while it still has its old ends; after the change the old line could
        // no longer be found.
        m_pcts->DrawPcts(canvas, m_vc.get(), selected, false);
        // For a wire (2,5)-(6,5) with the cursor at (6,5), direction 0 gives (2,5)-(7,5) and
        // direction 2 shortens it to (2,5)-(5,5).
        if (wire->m_pos == at)
            wire->m_pos = next;
        else
            wire->m_pos1 = next;
        // Stepping back over the last grid unit leaves no length, as when (2,5)-(3,5) is shortened
        // from (3,5), so the wire is removed.
        if (wire->m_pos == wire->m_pos1) {
            if (m_doc) {
                // A wire drawn by these keys is taken out of its own record, while an older wire
                // needs a deletion step after its saved state.
                if (m_keyWireNew)
                    m_doc->UndoRemoveCursLine(wire);
                else
                    m_doc->AddUndo("del_pct", wire);
            }
            m_pcts->RemoveAt(selected);
            // Forgetting the record makes the next step open a new one.
            m_keyWireRecord = nullptr;
        } else {
            wire->Normalize();
            m_pcts->ArrangePcts();
            // ArrangePcts may reorder the list, so the index from before is not reused and the
            // wire is found again by its undo id.
            const int i = m_pcts->GetUndoId(wire->m_undoId);
            m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
            keep(wire, m_keyWireNew);
        }
    } else {
        Select(canvas, false, -1);
        // No record is opened here; keep takes the one that is current after AddLine and marks the
        // wire as new.
        const int i = m_pcts->AddLine(at, next);
        if (const CPct* added = m_pcts->GetAt(i)) {
            m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
            keep(added, true);
        }
    }
    UpdateExtent();
    m_linesChanged = m_dotsDue = true;
    SheetIsModified(false);
}

// Shifts each selected picture and the rectangle by one offset. Erasing, changing and drawing are
// separate loops, so erasing one picture cannot wipe out another that was already drawn at its new
// place.
void CSheet::MoveSelection(kx9::CCanvas* canvas, TPoint offset) {
    if (RefusedWhileRunning()) return;
    // One record holds an "edit_pct" step for each moved picture, so a single undo brings the
    // whole block back.
    if (m_doc) m_doc->StartUndo();
    for (int i = 0; i < m_pcts->GetSize(); ++i)
        if (m_pcts->GetAt(i)->m_selected) m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    for (const auto& p : m_pcts->m_pcts) {
        if (!p->m_selected) continue;
        if (m_doc) m_doc->AddUndo("edit_pct", p.get());
        p->MoveSelection(offset);
    }
    for (int i = 0; i < m_pcts->GetSize(); ++i)
        if (m_pcts->GetAt(i)->m_selected) m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    m_pcts->ArrangePcts();
    TRect& r = m_curs->m_selRect;
    // The rectangle travels with its content: {2,1,6,4} moved by (1,0) becomes {3,1,7,4}.
    r = {r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
    m_linesChanged = m_dotsDue = true;
    SheetIsModified(false);
}

// ---- placing at the cursor

bool CSheet::Label(kx9::CCanvas* canvas) {
    if (m_curs->m_elem || m_curs->m_rectSelection || BodyOrLabelAtCurs()) return false;
    if (RefusedWhileRunning()) return false;
    DrawCurs(canvas);
    EndRectSelection();
    Select(canvas, false, -1);
    EraseLinePoints(canvas);
    CCmp* label = nullptr;
    {
        // The inner block destroys the form before the sheet is redrawn. Without a circuit window
        // it has no parent.
        TLabelNameForm form(m_doc && m_doc->m_cirWin ? m_doc->m_cirWin->Form() : nullptr);
        form.m_doc = m_doc;
        if (form.exec() == QDialog::Accepted && m_cmps) {
            const AnsiString name = form.Name();
            CCmp* existing = m_cmps->GetCmp(name);
            // A name that already has a component with a valid id is reused, so several labels can
            // share one name; otherwise a new label is made.
            const int id = existing && existing->id >= 1 ? existing->id : m_cmps->AddLabel(name);
            if (id >= 1 && m_pcts->AddLabelDot(m_cmps, id, m_curs->m_pos) >= 0)
                label = m_cmps->GetCmp(id);
        }
    }
    DrawSheet(canvas, -1, true);
    m_curs->m_mode = CCurs::kSelectMode;
    DrawCurs(canvas);
    m_linesChanged = true;
    SheetIsModified(true);
    // The hook is called last, when the label is on the sheet and drawn.
    if (label && GuiShell.elem_select) GuiShell.elem_select(label);
    return true;
}

bool CSheet::Connect(kx9::CCanvas* canvas) {
    if (m_curs->m_elem || m_curs->m_rectSelection || BodyOrLabelAtCurs()) return false;
    if (RefusedWhileRunning()) return false;
    DrawCurs(canvas);
    Select(canvas, false, -1);
    EraseLinePoints(canvas);
    EndRectSelection();
    // The record is opened before AddDot so that a new dot lands in it.
    if (m_doc) m_doc->StartUndo();
    const int i = m_pcts->AddDot(m_curs->m_pos);
    // A dot or label already there is reused, and the record stays empty.
    if (m_doc) m_doc->CleanUndo();
    m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    UpdateExtent();
    DrawCurs(canvas);
    m_linesChanged = true;
    SheetIsModified(false);
    return false;
}

bool CSheet::Ground(kx9::CCanvas* canvas) {
    if (m_curs->m_elem || m_curs->m_rectSelection) return false;
    if (RefusedWhileRunning()) return false;
    // A negative direction means none is set, and the ground then points in direction 1.
    const int dir = m_curs->m_dir < 0 ? 1 : m_curs->m_dir;
    DrawCurs(canvas);
    EndRectSelection();
    Select(canvas, false, -1);
    EraseLinePoints(canvas);
    const TPoint at = m_curs->m_pos;
    m_curs->m_dir = dir;
    m_curs->m_mode = CCurs::kSelectMode;
    // The cursor moves one step past the ground, which itself goes to the old point: from (4,4) in
    // direction 1 the cursor ends at (4,5).
    m_curs->m_pos = Add(at, StepOffset(dir));
    OutStatus("", false);
    const int i = m_pcts->AddGround(at, dir);
    m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    UpdateExtent();
    if (m_pcts->InsertGround(i) && m_doc && m_doc->m_cirWin) m_doc->m_cirWin->DrawCir();
    m_linesChanged = true;
    // Runs after m_linesChanged is set, because the new ground may affect the lines that meet
    // there.
    JoinChangedLines(canvas);
    SheetIsModified(false);
    // When the view shifts, the method returns true without drawing the cursor itself.
    if (m_vc->ShiftGridRect(m_curs->m_pos)) {
        m_vc->UpdateVC(m_vc->m_screenRect);
        return true;
    }
    DrawCurs(canvas);
    return false;
}

// ---- changing the selected picture

bool CSheet::PlusMinus(kx9::CCanvas* canvas, int step) {
    // A carried element is not on the sheet yet, so its change needs no undo step and does not
    // mark the sheet as modified.
    if (CElement* carried = m_curs->m_elem.get()) {
        DrawCurs(canvas);
        carried->PlusMinus(step);
        DrawCurs(canvas);
        return true;
    }
    int i = -1;
    CElement* e = SelectedElement(&i);
    if (!e) return false;
    DrawCurs(canvas);
    m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    if (m_doc) {
        m_doc->StartUndo();
        m_doc->AddUndo("edit_pct", e);
    }
    e->PlusMinus(step);
    m_pcts->ArrangePcts();
    // The list may have been rearranged, so the element's index is looked up again.
    m_pcts->DrawPcts(canvas, m_vc.get(), m_pcts->GetUndoId(e->m_undoId), true);
    DrawCurs(canvas);
    SheetIsModified(false);
    return true;
}

bool CSheet::SheetNextView(bool doIt, kx9::CCanvas* canvas) {
    int i = -1;
    CElement* e = m_curs->m_elem ? m_curs->m_elem.get() : SelectedElement(&i);
    // A step of 0 changes nothing and serves as the question whether the element has another view;
    // the real change below passes 1.
    if (!e || !e->PlusMinusView(0)) return false;
    if (!doIt) return true;
    if (e == m_curs->m_elem.get()) {
        DrawCurs(canvas);
        e->PlusMinusView(1);
        DrawCurs(canvas);
        return true;
    }
    // Placed after the carried case, so the view of a carried element can still change during a
    // run.
    if (RefusedWhileRunning()) return false;
    DrawCurs(canvas);
    m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    if (m_doc) {
        m_doc->StartUndo();
        m_doc->AddUndo("edit_pct", e);
    }
    e->PlusMinusView(1);
    // The list is not rearranged in this method, so the index i still fits.
    m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    DrawCurs(canvas);
    SheetIsModified(false);
    return true;
}

namespace {

// The pictures that rotate or mirror on their own: kinds allowed for the command.
bool TurnsAlone(const CPct* pct, bool rotate) {
    if (!pct) return false;
    const PCT_TYPE t = pct->GetPctType();
    return t == PCT_LABEL || t == PCT_ELEMENT || (rotate && t == PCT_GROUND);
}

} // namespace

bool CSheet::Rotate(bool doIt, kx9::CCanvas* canvas, int turns) {
    return TurnOrMirror(doIt, canvas, true, turns);
}

bool CSheet::Mirror(bool doIt, kx9::CCanvas* canvas, int kind) {
    return TurnOrMirror(doIt, canvas, false, kind);
}

// Shared body of Rotate and Mirror, where arg is the number of turns or the kind of mirroring. It
// acts on the carried element, else on the block in the rectangle, else on a single selected
// picture.
bool CSheet::TurnOrMirror(bool doIt, kx9::CCanvas* canvas, bool rotate, int arg) {
    if (CElement* carried = m_curs->m_elem.get()) {
        if (!doIt) return true;
        DrawCurs(canvas);
        if (rotate)
            carried->Rotate(arg);
        else
            carried->Mirror(arg);
        DrawCurs(canvas);
        return true;
    }
    const int single = m_pcts->GetSelected();
    if (!m_curs->m_rectSelection && !TurnsAlone(m_pcts->GetAt(single), rotate)) return false;
    if (!doIt) return true;
    if (RefusedWhileRunning()) return false;
    DrawCurs(canvas);
    EraseLinePoints(canvas);
    if (m_doc) m_doc->StartUndo();
    for (int i = 0; i < m_pcts->GetSize(); ++i)
        if (m_pcts->GetAt(i)->m_selected) m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    if (m_curs->m_rectSelection) {
        // The stored corners may be in any order, and mirroring needs a proper box. The box is
        // taken once, so each picture is mirrored within the same bounds.
        const TRect box = NormalRect({m_curs->m_selRect.left, m_curs->m_selRect.top},
                                     {m_curs->m_selRect.right, m_curs->m_selRect.bottom});
        for (const auto& p : m_pcts->m_pcts) {
            if (!p->m_selected) continue;
            if (m_doc) m_doc->AddUndo("edit_pct", p.get());
            // A block rotates about the cursor but mirrors within its box, so each picture keeps
            // its place relative to the others.
            if (rotate)
                p->RotateRect(arg, m_curs->m_pos, nullptr);
            else
                p->MirrorRect(arg, box);
        }
        if (rotate) {
            TRect r = box;
            // A temporary picture lends its RotateRect to turn the rectangle itself about the same
            // point. Mirroring stays within the box, so there the rectangle needs no change.
            CPct().RotateRect(arg, m_curs->m_pos, &r);
            m_curs->m_selRect = r;
        }
    } else {
        CPct* p = m_pcts->GetAt(single);
        if (m_doc) m_doc->AddUndo("edit_pct", p);
        if (rotate)
            p->Rotate(arg);
        else
            p->Mirror(arg);
    }
    // Rearranging comes before the drawing loop, which goes by the selected flag and so does not
    // depend on old indices.
    m_pcts->ArrangePcts();
    for (int i = 0; i < m_pcts->GetSize(); ++i)
        if (m_pcts->GetAt(i)->m_selected) m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    if (!m_curs->m_rectSelection) ShowLinePoints(canvas);
    UpdateExtent();
    DrawCurs(canvas);
    m_linesChanged = m_dotsDue = true;
    SheetIsModified(false);
    return true;
}

bool CSheet::RotateText(bool doIt, kx9::CCanvas* canvas) {
    if (m_curs->m_elem || m_curs->m_rectSelection) return false;
    const int i = m_pcts->GetSelectedElemLabel();
    CPct* p = m_pcts->GetAt(i);
    if (!p) return false;
    if (!doIt) return true;
    // Like moving a text with the mouse, this is allowed while a run goes on.
    DrawCurs(canvas);
    m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    if (m_doc) {
        m_doc->StartUndo();
        m_doc->AddUndo("edit_pct", p);
    }
    // The exclusive or with 3 swaps 0 with 3 and 1 with 2, so a second call restores the first
    // direction.
    p->m_textDir ^= 3;
    m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    DrawCurs(canvas);
    SheetIsModified(false);
    return true;
}

// The command is available if at least one selected picture is in the opposite state: enabling
// looks for a disabled one, disabling for an enabled one.
bool CSheet::Enable(bool doIt, kx9::CCanvas* canvas, bool enable) {
    bool changes = false;
    for (const auto& p : m_pcts->m_pcts)
        changes = changes || (p->m_selected && p->m_disabled == enable);
    if (!changes) return false;
    if (!doIt) return true;
    if (RefusedWhileRunning()) return false;
    if (m_doc) m_doc->StartUndo();
    for (const auto& p : m_pcts->m_pcts) {
        if (!p->m_selected) continue;
        // Pictures that already have the wanted state are recorded too, so the undo step covers
        // the entire selection.
        if (m_doc) m_doc->AddUndo("edit_pct", p.get());
        p->m_disabled = !enable;
    }
    m_linesChanged = m_dotsDue = true;
    UnselectAll(canvas);
    SheetIsModified(false);
    return true;
}

// The current state goes out through is45 even when doIt is false, so a menu can show it as a
// check mark. The pointer may be null.
bool CSheet::Set45degrees(bool doIt, kx9::CCanvas* canvas, bool* is45) {
    if (is45) *is45 = false;
    if (m_curs->m_rectSelection) return false;
    int i = -1;
    CElement* e = SelectedElement(&i);
    CCmp* cmp = e ? e->m_cmp : nullptr;
    bool now45 = false;
    if (!cmp || !cmp->type || !cmp->type->code || !Twin45(cmp->type->code, now45)) return false;
    if (is45) *is45 = now45;
    if (!doIt) return true;
    if (RefusedWhileRunning()) return false;
    DrawCurs(canvas);
    m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    if (m_doc) {
        m_doc->StartUndo();
        // The step is named after the coming change: an element that is at 45 degrees now gets
        // "45_off".
        m_doc->AddUndo(now45 ? "45_off" : "45_on", e);
    }
    cmp->CalcFunc(nullptr, now45 ? CALC_FROM_45 : CALC_TO_45, 0.0);
    // CalcFunc may have given the component its twin type, so the element's own copy is refreshed
    // before it is drawn.
    e->m_type = cmp->type;
    m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
    DrawCurs(canvas);
    m_linesChanged = m_dotsDue = true;
    SheetIsModified(false);
    return true;
}

// ---- selection, view and deletion

void CSheet::SheetSelectNet(kx9::CCanvas* canvas) {
    EraseLinePoints(canvas);
    m_pcts->SelectPctNet();
}

// With what equal to 1 the view fits the selection rectangle, with other values the whole sheet.
// An empty sheet refuses both.
bool CSheet::ZoomFitScreen(bool doIt, kx9::CCanvas*, int what) {
    if (m_pcts->IsEmpty()) return false;
    if (what == 1 && !m_curs->m_rectSelection) return false;
    if (!doIt) return true;
    TRect r{};
    if (what == 1) {
        r = NormalRect({m_curs->m_selRect.left, m_curs->m_selRect.top},
                       {m_curs->m_selRect.right, m_curs->m_selRect.bottom});
    } else {
        UpdateExtent();
        // The extent is brought up to date first and then widened by one unit on each side, so
        // {2,3,10,8} becomes {1,2,11,9} and pictures do not touch the border.
        r = {m_extent.left - 1, m_extent.top - 1, m_extent.right + 1, m_extent.bottom + 1};
    }
    m_vc->ZoomRect(r);
    m_vc->UpdateVC(m_vc->m_screenRect);
    return true;
}

// The undo step has to be taken before DeletePcts, while the selected pictures still exist.
void CSheet::DeleteSelected() {
    if (RefusedWhileRunning()) return;
    if (m_doc) {
        m_doc->StartUndo();
        // The step holds the selection of the active sheet, which this is.
        m_doc->AddUndo("del_sel");
    }
    DeletePcts([](const CPct* p) { return p->m_selected; });
    m_linesChanged = true;
    // A deletion can leave wires that now form one line; they are joined before the line points
    // are built, so the points match the final wires. The null canvas means there is nothing to
    // draw on here.
    JoinChangedLines(nullptr);
    EndRectSelection();
    m_pcts->CreateLinePoints();
    SheetIsModified(true);
}
