/*
 * Edits one schematic sheet by turning mouse and key events into changes of its pictures, its
 * cursor and the component list it shares with the document. A button press picks a mouse state,
 * moves act by that state, and the release applies the result. DrawCurs is called in pairs around
 * a change, the first call erasing the cursor and the second drawing it again. Steps that change
 * wires set a flag, and the wires are compressed either at once or at the next full deselect.
 * Copying and pasting pass through an XML node and temporary lists before anything reaches the
 * sheet.
 */
#include "gui/schematic/Sheet.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Wire.h"
#include "values/Cipher.h"
#include "values/Compare.h"
#include "values/Formula.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// Finds a picture again by its address after a call that may have changed places in the list; -1
// when it is gone.
int IndexOf(const CPcts& pcts, const CPct* pct) {
    for (int i = 0; i < pcts.GetSize(); ++i)
        if (pcts.GetAt(i) == pct) return i;
    return -1;
}

} // namespace

// m_cmps is borrowed from the document and is null without one. The methods that add or delete
// components test it first, except AddSelection, which relies on its callers for that.
CSheet::CSheet(CGuiDoc* doc, AnsiString name)
    : m_doc(doc), m_cmps(doc && doc->m_doc ? doc->m_doc->cmps.get() : nullptr),
      m_vc(std::make_unique<CVC>()), m_curs(std::make_unique<CCurs>(doc)),
      m_pcts(std::make_unique<CPcts>(doc)), m_id(GetUniqueID()), m_name(std::move(name)) {}

// Goes through DeletePcts so that components shown only on this sheet leave the document's list
// too. The document and its component list must therefore still exist when a sheet dies.
CSheet::~CSheet() {
    if (m_pcts) DeletePcts([](const CPct*) { return true; });
}

std::unique_ptr<CSheet> CreateSheet(CGuiDoc* doc) {
    try {
        return std::make_unique<CSheet>(doc);
    } catch (const std::bad_alloc&) {
        // Only a lack of memory becomes null; other exceptions pass through to the caller.
        return nullptr;
    }
}

// ---- housekeeping

// The pictures of component id on every sheet of the document; this sheet counts also while
// it is not (or no longer) in the document's list.
static int CountLabelsInDoc(CGuiDoc* doc, const CSheet* self, int id) {
    // Adding the own count of a listed sheet would count its labels twice, and DeletePct would
    // then keep a component that no picture shows any more.
    bool listed = false;
    for (int i = 0; doc && i < doc->GetSheetCount(); ++i)
        listed = listed || doc->GetSheet(i) == self;
    return (doc ? doc->CountLabels(id) : 0) + (listed ? 0 : self->Pcts()->CountLabels(id));
}

// Removes one picture and, where needed, its component. An element takes its component along at
// once, while labels share one: with two labels of a net, the first deletion counts 2 and keeps
// the component, the second counts 1 and deletes it.
void CSheet::DeletePct(int i) {
    CPct* pct = m_pcts->GetAt(i);
    if (!pct) return;
    const PCT_TYPE kind = pct->GetPctType();
    if (m_cmps && pct->m_id > 0) {
        if (kind == PCT_ELEMENT ||
            (kind == PCT_LABEL && CountLabelsInDoc(m_doc, this, pct->m_id) < 2)) {
            // The tool windows let go of the rows that point into it first.
            if (GuiShell.drop_params) GuiShell.drop_params(m_doc, m_cmps->GetCmp(pct->m_id));
            m_cmps->DeleteCmp(pct->m_id);
        }
    }
    // The picture goes last, because its id is read above and the label count expects it to be
    // still in the list.
    m_pcts->RemoveAt(i);
}

// Does for many pictures what DeletePct does for one, in three passes: mark, delete the components
// in one call, then close the gaps in the list. The predicate sees each picture once, before
// anything has changed.
void CSheet::DeletePcts(const std::function<bool(const CPct*)>& which) {
    std::vector<char> marked(m_pcts->m_pcts.size(), 0);
    bool any = false;
    bool labels = false;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const CPct* pct = m_pcts->m_pcts[i].get();
        if (!which(pct)) continue;
        marked[i] = 1;
        any = true;
        labels = labels || (pct->m_id > 0 && pct->GetPctType() == PCT_LABEL);
    }
    if (!any) return;
    if (m_cmps) {
        // The pictures that show each component, counted once for the whole document as
        // CountLabelsInDoc counts them, and counted down as the pictures go.
        std::unordered_map<std::int32_t, int> shown;
        // Without a marked label the counts are not needed, since an element's component goes
        // whatever the count.
        if (labels) {
            std::vector<const CPcts*> lists;
            bool listed = false;
            for (int i = 0; m_doc && i < m_doc->GetSheetCount(); ++i) {
                listed = listed || m_doc->GetSheet(i) == this;
                if (const CPcts* pcts = GetSheetPcts(m_doc->GetSheet(i))) lists.push_back(pcts);
            }
            if (!listed) lists.push_back(m_pcts.get());
            for (const CPcts* pcts : lists)
                for (const auto& p : pcts->m_pcts)
                    if (p->m_id > 0) ++shown[p->m_id];
        }
        std::vector<std::int32_t> ids;
        // Runs backwards and lowers the count as it goes. With three labels of a net all marked,
        // the count reads 3, 2, 1 and the id is taken once, at 1. With two of the three marked it
        // reads 3 and 2, so the component stays for the remaining label.
        for (std::size_t i = marked.size(); i-- > 0;) {
            const CPct* pct = m_pcts->m_pcts[i].get();
            if (!marked[i] || pct->m_id <= 0) continue;
            const PCT_TYPE kind = pct->GetPctType();
            if (kind == PCT_ELEMENT || (kind == PCT_LABEL && shown[pct->m_id] < 2))
                ids.push_back(pct->m_id);
            if (labels) --shown[pct->m_id];
        }
        // The tool windows let go of the rows that point into a component first.
        m_cmps->DeleteCmps(ids, [this](CCmp* c) {
            if (GuiShell.drop_params) GuiShell.drop_params(m_doc, c);
        });
    }
    std::vector<std::unique_ptr<CPct>>& list = m_pcts->m_pcts;
    std::vector<std::unique_ptr<CPct>> gone;
    std::size_t kept = 0;
    // Survivors move down over the gaps and keep their order. With marks 0, 1, 0 the third picture
    // moves into the second slot, kept ends at 2, and the resize drops the emptied tail.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (marked[i]) {
            gone.push_back(std::move(list[i]));
        } else {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
    // From the last, as one at a time.
    while (!gone.empty())
        gone.pop_back();
}

CPct* CSheet::GetPct(int i) const {
    return m_pcts->GetAt(i);
}

// Reads or writes by the node's write flag, with one sequence of calls for both directions. A
// missing name attribute reads as an empty name.
bool CSheet::SerializeSheet(CXMLNode* node) {
    if (!node) return false;
    if (node->write)
        node->CreateAttributeSafe("name", m_name);
    else
        m_name = node->GetAttributeSafe("name", "");
    if (CXMLNode* vc = node->Node("VC")) m_vc->SerializeVC(vc);
    if (CXMLNode* curs = node->Node("Curs")) m_curs->SerializeCurs(curs);
    if (CXMLNode* pcts = node->Node("Pcts")) m_pcts->SerializePcts(pcts, m_cmps, false);
    // A sheet just read holds no rubber bands, and its pictures get undo ids from 1 in list order.
    // With five pictures the counter is left at 5, so the next new picture gets 6.
    if (!node->write) {
        m_pcts->DeleteRubberLines();
        m_pcts->m_undoCounter = 0;
        for (const auto& p : m_pcts->m_pcts)
            p->m_undoId = ++m_pcts->m_undoCounter;
    }
    return true;
}

void CSheet::DrawSheet(kx9::CCanvas* canvas, int index, bool show) {
    m_pcts->DrawPcts(canvas, m_vc.get(), index, show);
    UpdateExtent();
}

// The extent takes in the cursor as well as the pictures. If the pictures end at x = 40 and the
// cursor stands at 55, the right edge becomes 55, and the scroll bars are set to match.
void CSheet::UpdateExtent() {
    const TRect r = m_pcts->GetMinMax(m_vc.get(), m_curs->m_pos);
    const TPoint c = m_curs->m_pos;
    m_extent = {std::min(r.left, c.x), std::min(r.top, c.y), std::max(r.right, c.x),
                std::max(r.bottom, c.y)};
    if (m_doc && m_doc->m_cirWin) m_doc->m_cirWin->SetCirScrollBars();
}

// Pass true when components were added or their values changed, so that the tool windows and the
// document hear of it. Drawing a wire or moving a text passes false. A finished drag passes the
// ctrl state, since a copy brings new components and a move does not.
void CSheet::SheetIsModified(bool cmps) {
    if (!m_doc) return;
    m_doc->Modified();
    m_doc->SetTranContMode(4);
    if (!cmps) return;
    if (GuiShell.elem_update) GuiShell.elem_update();
    m_doc->CmpModified();
}

bool CSheet::SimRunning() {
    return m_doc && m_doc->IsSimRunning(3);
}

void CSheet::OutStatus(const AnsiString& text, bool warn) {
    if (m_doc) m_doc->OutCirStatus(text, warn);
}

void CSheet::SetPointer(int id) {
    if (m_doc && m_doc->m_cirWin) m_doc->m_cirWin->SetMouseCursor(id);
}

void CSheet::DrawCurs(kx9::CCanvas* canvas) {
    m_curs->DrawCurs(canvas, m_vc.get(), true);
}

// The points are drawn away before the list is cleared, because drawing needs them. Without a
// canvas they are only forgotten.
void CSheet::EraseLinePoints(kx9::CCanvas* canvas) {
    if (canvas) m_pcts->DrawLinePoints(canvas, m_vc.get(), false);
    m_pcts->ClearLinePoints();
}

void CSheet::ShowLinePoints(kx9::CCanvas* canvas) {
    m_pcts->CreateLinePoints();
    if (canvas) m_pcts->DrawLinePoints(canvas, m_vc.get(), true);
}

// UpdateVC has to follow a change of the centre, as it does in OnMouseMove, for the view to take
// the new centre over.
void CSheet::CursToCenter() {
    m_vc->m_centerX = m_curs->m_pos.x;
    m_vc->m_centerY = m_curs->m_pos.y;
    m_vc->UpdateVC(m_vc->m_screenRect);
}

// ---- selection

void CSheet::ShowCmp(int index) {
    const CPct* pct = m_pcts->GetAt(index);
    if (pct && pct->m_cmp && GuiShell.elem_select) GuiShell.elem_select(pct->m_cmp);
}

// An index below zero means the whole list. Deselecting the whole list is also the moment when
// postponed wire work is done, so list places found before such a call may no longer hold and
// callers look their picture up again.
void CSheet::Select(kx9::CCanvas* canvas, bool select, int index) {
    m_pcts->Select(canvas, m_vc.get(), select, index);
    if (select && index >= 0) ShowCmp(index);
    if (select || index >= 0 || !m_linesChanged) return;
    // A dot put by hand stays until a step changes the wires: the wires drawn to it next.
    if (m_dotsDue) {
        JoinChangedLines(canvas);
        return;
    }
    // No dots are due here, so the wires are compressed and the dots are left alone.
    m_pcts->CompressLines();
    m_linesChanged = false;
}

// Does nothing until a step has set m_linesChanged, and clears both flags so that one change is
// handled once. Compressing comes before VerifyDots, because overlapping wires would distort the
// count that decides the dots.
void CSheet::JoinChangedLines(kx9::CCanvas* canvas) {
    if (!m_linesChanged) return;
    m_linesChanged = m_dotsDue = false;
    m_pcts->CompressLines();
    // The dots only, without the check's messages and net numbers.
    if (m_pcts->VerifyDots() && canvas) m_pcts->DrawPcts(canvas, m_vc.get(), -1, true);
}

// Tries bodies first, then labels, dots and wires at the cursor's point, and takes the first hit.
// Where GetBody finds nothing, a dot on a wire is therefore selected rather than the wire under
// it.
void CSheet::SelectCurs(kx9::CCanvas* canvas) {
    const TPoint p = m_curs->m_pos;
    int i = m_pcts->GetBody(p, PCT_NONE, false);
    for (const PCT_TYPE kind : {PCT_LABEL, PCT_DOT, PCT_WIRE})
        if (i < 0) i = m_pcts->GetLineGrid(p, kind, false);
    if (i >= 0) Select(canvas, true, i);
}

// With doIt false it only tells whether the command is possible: select mode, no component on the
// cursor, and a sheet that is not empty.
bool CSheet::SelectSheetAll(bool doIt, kx9::CCanvas* canvas) {
    const bool possible =
        m_curs->m_mode == CCurs::kSelectMode && !m_curs->m_elem && !m_pcts->IsEmpty();
    if (!doIt || !possible) return possible;
    DrawCurs(canvas);
    EraseLinePoints(canvas);
    Select(canvas, true, -1);
    EndRectSelection();
    ShowLinePoints(canvas);
    DrawCurs(canvas);
    return true;
}

// Goes on after the first match, because several labels can show one component. Selecting a single
// picture returns from Select before the wire work, so the loop does not lose its place to it.
// With select false the matches are drawn with show off.
void CSheet::SelectCmp(kx9::CCanvas* canvas, int id, bool select) {
    Select(canvas, false, -1);
    for (int i = 0; i < m_pcts->GetSize(); ++i) {
        if (m_pcts->GetAt(i)->m_id != id) continue;
        if (select)
            Select(canvas, true, i);
        else
            m_pcts->DrawPcts(canvas, m_vc.get(), i, false);
    }
}

void CSheet::UnselectAll(kx9::CCanvas* canvas) {
    DrawCurs(canvas);
    Select(canvas, false, -1);
    EndRectSelection();
    EraseLinePoints(canvas);
    DrawCurs(canvas);
}

void CSheet::SelectSelectedCmp() {
    for (int i = 0; i < m_pcts->GetSize(); ++i) {
        if (!m_pcts->GetAt(i)->m_selected) continue;
        ShowCmp(i);
        return;
    }
}

// ---- mouse

void CSheet::ConvertPoint(TPoint point) {
    // One screen point is kept in two units. Grid units place the cursor, components and wires;
    // the finer picture units serve line points, moved texts and ClickSide.
    m_gridPos = m_vc->ScreenToGrid(point);
    m_pctPos = m_vc->ScreenToPct(point);
}

// The corners are stored as the rectangle was dragged, so they may be reversed and are sorted
// first. The edges count as inside: a rectangle from 10 to 20 accepts both 10 and 20.
bool CSheet::InSelRect(TPoint g) const {
    const TRect r = NormalRect({m_curs->m_selRect.left, m_curs->m_selRect.top},
                               {m_curs->m_selRect.right, m_curs->m_selRect.bottom});
    return g.x >= r.left && g.x <= r.right && g.y >= r.top && g.y <= r.bottom;
}

// Finds what lies under an idle pointer and sets at most one of three results, asking for a text
// first, then a line point, then a picture. During a button action the old results stay, because
// the release of a moved text still needs m_textHit.
void CSheet::HitAnalysis(TPoint point) {
    ConvertPoint(point);
    if (m_mouseState != kMouseIdle || m_curs->m_mode == CCurs::kScrollMode) return;
    m_onLinePoint = 0;
    m_pctHit = m_textHit = -1;
    if (m_curs->m_elem || m_curs->m_mode != CCurs::kSelectMode) return;
    // Inside the selection rectangle the whole selection is the target, so no single picture is
    // reported.
    if (m_curs->m_rectSelection && InSelRect(m_gridPos)) return;
    const int selected = m_pcts->GetSelectedCount();
    int which = 0;
    const int text = m_pcts->GetTextRect(point, &which, nullptr, true);
    if (text >= 0) {
        // With several pictures selected, a click on a text counts as a click on its picture, so
        // that a drag moves the selection and not the one text.
        if (selected <= 1) {
            m_textHit = text;
            m_textNumber = which;
        } else {
            m_pctHit = text;
        }
        return;
    }
    m_onLinePoint = m_pcts->IsLinePoint(m_pctPos);
    if (!m_onLinePoint) m_pctHit = m_pcts->GetPctWithPoint(m_gridPos, m_pctPos);
}

// Tells on which side of the cursor's point the click fell: 0 towards larger x, 1 larger y, 2
// smaller x, 3 smaller y. An offset of (8, 3) gives 0, while (8, 8) lies in a corner and (5, 0) is
// too near, so both give -1.
int CSheet::ClickSide() const {
    const TPoint c = CVC::GridToPct(m_curs->m_pos);
    const int dx = m_pctPos.x - c.x, dy = m_pctPos.y - c.y;
    const bool rowish = std::abs(dy) <= 5, columnish = std::abs(dx) <= 5;
    if (dx > 5 && rowish) return 0;
    if (dy > 5 && columnish) return 1;
    if (dx < -5 && rowish) return 2;
    if (dy < -5 && columnish) return 3;
    return -1;
}

// Chooses the pointer and status text by rank: scroll mode, a running button action, a component
// on the cursor, wire mode, and last what HitAnalysis found under the pointer. It changes no
// picture, so it may be called after a key change as well as after a move.
void CSheet::UpdateMouseStatus(TPoint point) {
    HitAnalysis(point);
    const bool ctrl = m_ctrlKey, shift = m_shiftKey;
    // Ctrl stands for copying or adding and shift for rubber bands; the arguments go in the order
    // none, ctrl, shift, both.
    auto pick = [&](int plain, int withCtrl, int withShift, int both) {
        return shift ? (ctrl ? both : withShift) : (ctrl ? withCtrl : plain);
    };
    auto say = [&](int pointer, const char* text) {
        SetPointer(pointer);
        OutStatus(text, false);
    };
    if (m_curs->m_mode == CCurs::kScrollMode) {
        if (m_mouseState == kMouseScrolling)
            say(crGRAB, "Scroll schematic");
        else
            say(crHAND, "Click and drag to scroll schematic");
        return;
    }
    switch (m_mouseState) {
    case kMouseScrolling:
        return say(crGRAB, "Scroll schematic");
    case kMouseCarrying:
        return say(crGRAB, "Move component");
    case kMouseMovingText:
        return say(crGRABTEXT, "Move text");
    case kMouseDrawingWire:
        return say(crDRAW, ctrl ? "Draw diagonal wire" : "Draw wire");
    case kMouseSelectingRect:
        return say(crARROW, "Move to select");
    case kMousePressedOnSelection:
    case kMouseDraggingSelection: {
        // Ctrl is read anew during the drag, so pressing or releasing it switches between copy and
        // move. The rubber choice was fixed at the press, and shift no longer changes it.
        const char* text =
            ctrl ? (m_dragRubber ? "Copy selection with rubber bands" : "Copy selection")
                 : (m_dragRubber ? "Move selection with rubber bands" : "Move selection");
        if (m_dragPoint)
            return say(ctrl ? crPOINTPLUS : crPOINT,
                       ctrl ? "Copy selection" : "Move selected point");
        if (m_curs->m_rectSelection)
            return say(m_dragRubber ? (ctrl ? crGRABRECTRBPLUS : crGRABRECTRB)
                                    : (ctrl ? crGRABRECTPLUS : crGRABRECT),
                       text);
        return say(m_dragRubber ? (ctrl ? crGRABRBPLUS : crGRABRB) : (ctrl ? crGRABPLUS : crGRAB),
                   text);
    }
    default:
        break;
    }
    if (m_curs->m_elem)
        return say(m_curs->m_elem->IsBody(m_gridPos) ? crHAND : crARROW,
                   "Click to move component here, 'Enter' - place component, 'Esc' - cancel");
    if (m_curs->m_mode == CCurs::kWireMode)
        return say(crDRAW,
                   ctrl ? "Click and move to draw diagonal wire" : "Click and move to draw wire");
    const int selected = m_pcts->GetSelectedCount();
    if (m_curs->m_rectSelection && InSelRect(m_gridPos))
        return say(pick(crHANDRECT, crHANDRECTPLUS, crHANDRECTRB, crHANDRECTRBPLUS),
                   shift ? (ctrl ? "Click and drag to copy selection with rubber bands"
                                 : "Click and drag to move selection with rubber bands")
                         : (ctrl ? "Click and drag to copy selection"
                                 : "Click and drag to move selection"));
    if (m_textHit >= 0) return say(crHANDTEXT, "Click and drag to move text");
    if (m_onLinePoint)
        return say(ctrl ? crPOINTPLUS : crPOINT,
                   shift ? (ctrl ? "Click and drag to copy the point with rubber bands"
                                 : "Click and drag to move the point with rubber bands")
                         : (ctrl ? "Click and drag to copy the point"
                                 : "Click and drag to move the point"));
    if (const CPct* hit = m_pcts->GetAt(m_pctHit)) {
        if (hit->m_selected)
            return say(pick(crHAND, crHANDPLUS, crHANDRB, crHANDRBPLUS),
                       shift ? (ctrl ? "Click and drag to copy with rubber bands"
                                     : "Click and drag to move with rubber bands")
                             : (ctrl ? "Click and drag to copy selection"
                                     : "Click and drag to move selection"));
        // Ctrl on an unselected picture adds only when something is selected already; otherwise
        // the click starts a selection as a plain one does.
        const bool adding = ctrl && selected > 0;
        if (shift)
            return say(adding ? crSHOWRBPLUS : crSHOWRB,
                       adding ? "Click to add to selection with rubber bands"
                              : "Click to start selection with rubber bands");
        return say(adding ? crSHOWPLUS : crSHOW,
                   adding ? "Click to add to selection" : "Click to select");
    }
    if (shift) return say(crHAND, "Click and drag to scroll schematic");
    if (ctrl)
        return say(crARROWPLUS, selected > 0 ? "Click and move to add to selection"
                                             : "Click to start selection");
    say(crARROW, "Click to start selection");
}

// Decides which action the press starts. In select mode the selection rectangle is asked first,
// then a line point, a text, a picture, and last the empty sheet. The cursor is erased near the
// top, so a path that leaves early must draw it again itself.
void CSheet::OnLButtonDown(kx9::CCanvas* canvas, TPoint point) {
    // HitAnalysis gives up unless the state is idle, so a state left from an unfinished action has
    // to go first.
    m_mouseState = kMouseIdle;
    HitAnalysis(point);
    // Becomes true when a rubber drag has opened an undo step, which tells AddSelection not to
    // start a second one.
    m_undoOpen = false;
    m_pressGridPos = m_lastGridPos = m_gridPos;
    m_trackPctPos = m_lastPctPos = m_pctPos;
    m_lastScreenPos = point;
    DrawCurs(canvas);
    EraseLinePoints(canvas);
    auto startDrag = [&](bool point) {
        // The press only arms the drag. Nothing is copied or moved until OnMouseMove sees a new
        // grid point, so a plain click leaves the pictures where they are.
        m_mouseState = kMousePressedOnSelection;
        m_dragRubber = m_shiftKey;
        m_dragPoint = point;
    };
    auto cursorTo = [&](TPoint p) {
        m_curs->m_pos = p;
        m_curs->m_dir = -1;
    };
    if (m_curs->m_mode == CCurs::kScrollMode) {
        m_mouseState = kMouseScrolling;
    } else if (m_curs->m_elem) {
        m_mouseState = kMouseCarrying;
        CElement* e = m_curs->m_elem.get();
        // A click beside the component brings its body centre to the pointer: with the centre at
        // (10, 10) and a click at (14, 12), the position shifts by (4, 2). A click on the body
        // leaves it in place, ready to be dragged.
        if (!e->IsBody(m_gridPos))
            e->m_pos = Add(e->m_pos, Sub(m_gridPos, e->GetBodyCenter(false)));
    } else if (m_curs->m_mode == CCurs::kWireMode) {
        // A click on the cursor's own point does not move the cursor but may turn it to the side
        // clicked.
        if (m_gridPos == m_curs->m_pos) m_curs->m_dir = ClickSide();
        // Tested before a state is set, so the moves and the release that follow find the mouse
        // idle and add no wire.
        if (SimRunning()) {
            OutStatus(kSimRunningText, true);
            DrawCurs(canvas);
            return;
        }
        m_curs->m_lineStarted = true;
        m_mouseState = kMouseDrawingWire;
        Select(canvas, false, -1);
        m_curs->m_diagonal = m_ctrlKey;
        m_curs->StartLine(m_gridPos);
    } else {
        bool done = false;
        if (m_curs->m_rectSelection) {
            if (InSelRect(m_gridPos)) {
                cursorTo(m_gridPos);
                startDrag(false);
                done = true;
            } else {
                // A press outside the rectangle ends it, but with ctrl the pictures stay selected
                // so that more can be added.
                EndRectSelection();
                if (!m_ctrlKey) Select(canvas, false, -1);
            }
        }
        if (!done && !m_onLinePoint) {
            int which = 0;
            TRect r{};
            const int text = m_pcts->GetTextRect(point, &which, &r, true);
            if (text >= 0 && m_pcts->GetSelectedCount() <= 1) {
                // The pointer is kept because the full deselect may compress wires and change list
                // places; the index is then looked up again.
                CPct* grabbed = m_pcts->GetAt(text);
                Select(canvas, false, -1);
                const int i = IndexOf(*m_pcts, grabbed);
                if (i >= 0) {
                    Select(canvas, true, i);
                    cursorTo(grabbed->GetBodyCenter(false));
                    m_textHit = i;
                    m_textNumber = which;
                    m_mouseState = kMouseMovingText;
                    // Snap the rectangle's centre to the picture-unit lattice.
                    const TPoint c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                    const TPoint d = Sub(m_vc->PctToScreen(m_vc->ScreenToPct(c)), c);
                    m_curs->m_textRect = {r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y};
                    m_curs->m_textMoving = true;
                }
                done = true;
            }
            if (!done) {
                int hit = text >= 0 ? text : m_pcts->GetPctWithPoint(m_gridPos, m_pctPos);
                if (hit < 0) {
                    // On the empty sheet shift scrolls, and otherwise a selection rectangle
                    // starts. Ctrl keeps what is selected, so the rectangle adds to it.
                    if (m_shiftKey) {
                        m_mouseState = kMouseScrolling;
                    } else {
                        if (!m_ctrlKey) Select(canvas, false, -1);
                        m_mouseState = kMouseSelectingRect;
                        if (m_gridPos == m_curs->m_pos)
                            m_curs->m_dir = ClickSide();
                        else
                            cursorTo(m_gridPos);
                        m_curs->StartSelectionRect(m_gridPos);
                    }
                } else {
                    cursorTo(m_gridPos);
                    ShowCmp(hit);
                    // Pressing a picture that is already selected keeps the selection whole, so
                    // that all of it can be dragged.
                    if (m_pcts->GetAt(hit)->m_selected) {
                        startDrag(false);
                    } else if (m_ctrlKey) {
                        // Whether anything was selected is noted before the picture is added. A
                        // drag can begin only if this picture is the first; with others selected
                        // the click just adds it.
                        const bool none = m_pcts->GetSelectedCount() == 0;
                        Select(canvas, true, hit);
                        if (none) startDrag(false);
                    } else {
                        Select(canvas, false, -1);
                        // The full deselect may have changed the wires, so the hit found before it
                        // can be stale and is searched for again.
                        hit = m_pcts->GetPctWithPoint(m_gridPos, m_pctPos);
                        if (hit >= 0) Select(canvas, true, hit);
                        startDrag(false);
                    }
                }
            }
        } else if (!done) {
            startDrag(true);
            cursorTo(m_gridPos);
        }
    }
    DrawCurs(canvas);
    UpdateMouseStatus(point);
}

// Returns true only when the view itself was scrolled. The other actions redraw what they change
// between two DrawCurs calls and return false.
bool CSheet::OnMouseMove(kx9::CCanvas* canvas, TPoint point) {
    ConvertPoint(point);
    m_trackPctPos = m_pctPos;
    if (m_curs->m_mode == CCurs::kScrollMode || m_mouseState == kMouseScrolling) {
        if (m_mouseState != kMouseScrolling || point == m_lastScreenPos) return false;
        // Pixels divided by m_size give the shift of the centre, against the mouse so that the
        // drawing follows it. With m_size 10, moving 30 pixels to the right lowers m_centerX by 3.
        m_vc->m_centerX += double(m_lastScreenPos.x - point.x) / m_vc->m_size;
        m_vc->m_centerY += double(m_lastScreenPos.y - point.y) / m_vc->m_size;
        m_vc->UpdateVC(m_vc->m_screenRect);
        m_lastScreenPos = point;
        return true;
    }
    // The step since the last event, in whole grid units. Moves within one grid cell give zero,
    // and the cases that test moved then do nothing.
    const TPoint delta = Sub(m_gridPos, m_lastGridPos);
    const bool moved = delta.x != 0 || delta.y != 0;
    switch (m_mouseState) {
    case kMouseIdle:
        UpdateMouseStatus(point);
        break;
    case kMouseCarrying:
        if (moved && m_curs->m_elem) {
            DrawCurs(canvas);
            m_curs->m_elem->m_pos = Add(m_curs->m_elem->m_pos, delta);
            DrawCurs(canvas);
        }
        break;
    case kMouseMovingText:
        if (m_pctPos != m_lastPctPos) {
            DrawCurs(canvas);
            // The shift is the difference of two converted picture points, not of raw mouse
            // pixels, so the rectangle keeps to the lattice it was snapped to at the press.
            const TPoint d = Sub(m_vc->PctToScreen(m_pctPos), m_vc->PctToScreen(m_lastPctPos));
            TRect& r = m_curs->m_textRect;
            r = {r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y};
            DrawCurs(canvas);
        }
        break;
    case kMouseDrawingWire:
        if (m_gridPos != m_curs->m_pos) {
            DrawCurs(canvas);
            m_curs->MoveLine(m_gridPos);
            DrawCurs(canvas);
        }
        break;
    case kMousePressedOnSelection:
    case kMouseDraggingSelection:
        if (SimRunning()) {
            OutStatus(kSimRunningText, true);
        } else if (moved) {
            DrawCurs(canvas);
            if (m_mouseState == kMousePressedOnSelection) {
                if (m_dragRubber) {
                    if (m_doc) m_doc->StartUndo();
                    // The bands must exist before StartSelectionDrag writes the selection, because
                    // rubber pictures are written along with the selected ones.
                    m_pcts->CreateRubberLines(m_dragPoint, m_lastGridPos);
                    m_undoOpen = true;
                }
                StartSelectionDrag(canvas);
                m_mouseState = kMouseDraggingSelection;
            }
            m_curs->OffsetSelection(delta, m_dragPoint, m_lastGridPos);
            DrawCurs(canvas);
        }
        break;
    case kMouseSelectingRect:
        DrawCurs(canvas);
        m_curs->MoveSelectionRect(m_gridPos);
        DrawCurs(canvas);
        break;
    default:
        break;
    }
    m_lastScreenPos = point;
    m_lastGridPos = m_gridPos;
    m_lastPctPos = m_pctPos;
    return false;
}

// Writes the selection to an XML node that serves twice: the cursor draws its drag picture from
// it, and a copy is read back from it at the release. Until then the pictures themselves stay
// where they are.
void CSheet::StartSelectionDrag(kx9::CCanvas*) {
    m_dragNode = std::make_unique<CXMLNode>("KX9_drag");
    // The grid point before the first move, stored as the origin from which EndSelectionDrag
    // measures the whole way.
    if (CXMLNode* curs = m_dragNode->CreateNode("Curs"))
        curs->CreateAttributePoint("p", m_lastGridPos);
    SerializeSelection(true, m_dragNode.get(), {}, false, {}, false, false);
    m_dragNode->write = false;
    m_curs->CreateDrag(m_dragNode.get());
}

// Applies the drag in one step from its start. Taken at (3, 4) and released at (8, 4), the
// selection shifts by (5, 0), whatever path the mouse took. A copy is read from the saved node, a
// move shifts the selected pictures themselves.
void CSheet::EndSelectionDrag(kx9::CCanvas* canvas, bool copy, bool movePoint) {
    if (!m_dragNode) return;
    TPoint start{};
    if (CXMLNode* curs = m_dragNode->GetNode("Curs", 0)) curs->GetAttributePoint("p", start);
    const TPoint offset = Sub(m_gridPos, start);
    if (copy) {
        // The originals are deselected first, so that only the copies, which arrive selected, make
        // up the new selection.
        Select(canvas, false, -1);
        SerializeSelection(false, m_dragNode.get(), offset, movePoint, start, false, true);
    } else {
        m_pcts->OffsetSelection(offset, movePoint, start, true);
        m_pcts->ArrangePcts();
    }
    m_curs->ClearDrag();
    m_dragNode.reset();
    if (movePoint) {
        // A point moved onto the other end of its wire leaves a wire of no length, which is
        // removed here.
        m_pcts->RemoveZeroLines();
        m_pcts->ArrangePcts();
    }
}

bool CSheet::OnLButtonUp(kx9::CCanvas* canvas, TPoint point, bool ctrl) {
    ConvertPoint(point);
    if (m_curs->m_mode == CCurs::kScrollMode) {
        m_mouseState = kMouseIdle;
        UpdateMouseStatus(point);
        return false;
    }
    // The state is saved and reset at once, because UpdateMouseStatus below would otherwise still
    // report the finished action.
    const int state = m_mouseState;
    m_mouseState = kMouseIdle;
    switch (state) {
    case kMouseMovingText: {
        DrawCurs(canvas);
        m_curs->m_textMoving = false;
        m_curs->m_rectSelection = false;
        if (CPct* pct = m_pcts->GetAt(m_textHit)) {
            if (m_doc) {
                m_doc->StartUndo();
                // The undo entry is made before the text is moved, while the picture still holds
                // its old values.
                m_doc->AddUndo("edit_pct", pct);
            }
            pct->SetPctTextRect(m_vc.get(), m_textNumber, m_curs->m_textRect);
            SheetIsModified(false);
        }
        DrawCurs(canvas);
        UpdateMouseStatus(point);
        return true;
    }
    case kMouseDrawingWire: {
        DrawCurs(canvas);
        m_curs->m_lineActive = false;
        if (SimRunning()) {
            OutStatus(kSimRunningText, true);
        } else {
            // Both legs, and the dots they bring, undo as one step.
            bool recorded = false;
            auto add = [&](const CWire& w) {
                // The third argument stays true until a leg has really been added. If the first
                // leg is refused with -1, the second one still opens the undo step.
                const int i = m_pcts->AddLine(w.m_pos, w.m_pos1, !recorded);
                if (i < 0) return;
                recorded = true;
                m_pcts->DrawPcts(canvas, m_vc.get(), i, true);
                UpdateExtent();
                m_linesChanged = true;
            };
            if (m_curs->m_diagonal) {
                add(*m_curs->m_lineDiag);
            } else {
                add(*m_curs->m_line1);
                if (!m_curs->m_oneLeg) add(*m_curs->m_line2);
            }
            if (m_pcts->InsertElements() && m_doc && m_doc->m_cirWin) {
                // The repaint draws the cursor, which is erased again before it is drawn.
                m_doc->m_cirWin->DrawCir();
                DrawCurs(canvas);
            }
            JoinChangedLines(canvas);
            SheetIsModified(false);
            UpdateMouseStatus(point);
        }
        DrawCurs(canvas);
        return false;
    }
    case kMouseDraggingSelection: {
        DrawCurs(canvas);
        // Dropped where it was picked up, the drag counts as cancelled: the saved copy and the
        // bands go, and the document is not marked as modified.
        if (m_gridPos == m_pressGridPos) {
            m_curs->ClearDrag();
            m_dragNode.reset();
            if (m_dragRubber) m_pcts->DeleteRubberLines();
        } else {
            EndSelectionDrag(canvas, ctrl, m_dragPoint);
            if (m_dragRubber) m_pcts->DeleteRubberLines();
            m_pcts->InsertElements();
            SheetIsModified(ctrl);
            SelectSelectedCmp();
            // The moved pictures are still selected, so compressing wires and checking dots waits
            // for the next full deselect in Select.
            m_linesChanged = m_dotsDue = true;
        }
        if (!m_curs->m_rectSelection) m_pcts->CreateLinePoints();
        UpdateMouseStatus(point);
        DrawCurs(canvas);
        return true;
    }
    case kMouseSelectingRect: {
        DrawCurs(canvas);
        const TRect r = m_curs->EndSelectionRect();
        // A rectangle that is a single point selects nothing, but one that is flat in only one
        // direction still does.
        if (r.left != r.right || r.top != r.bottom) {
            m_pcts->SelectInRect(canvas, m_vc.get(), r, false);
            // With ctrl the pictures join the selection without leaving a rectangle that could be
            // grabbed.
            if (m_pcts->GetSelectedCount() > 0 && !ctrl) m_curs->m_rectSelection = true;
        }
        DrawCurs(canvas);
        UpdateMouseStatus(point);
        return false;
    }
    default:
        UpdateMouseStatus(point);
        // A click that led to no drag brings back the line points that the press erased.
        if (!m_curs->m_rectSelection) ShowLinePoints(canvas);
        return false;
    }
}

// Prepares selection and cursor for the right button without starting a mouse state, and works
// only in select mode with nothing on the cursor. Inside the selection rectangle the selection
// stays and just the cursor moves.
void CSheet::OnRButtonDown(kx9::CCanvas* canvas, TPoint point) {
    if (m_curs->m_mode != CCurs::kSelectMode || m_curs->m_elem) return;
    OutStatus("", false);
    ConvertPoint(point);
    DrawCurs(canvas);
    m_curs->m_dir = -1;
    EraseLinePoints(canvas);
    if (m_curs->m_rectSelection && InSelRect(m_gridPos)) {
        m_curs->m_pos = m_gridPos;
    } else {
        EndRectSelection();
        const int text = m_pcts->GetTextRect(point, nullptr, nullptr, false);
        if (text >= 0) {
            CPct* pct = m_pcts->GetAt(text);
            Select(canvas, false, -1);
            const int i = IndexOf(*m_pcts, pct);
            if (i >= 0) {
                Select(canvas, true, i);
                m_curs->m_pos = pct->GetBodyCenter(false);
            }
        } else {
            m_curs->m_pos = m_gridPos;
            int hit = m_pcts->GetPctWithPoint(m_gridPos, m_pctPos);
            if (hit < 0) {
                Select(canvas, false, -1);
            } else {
                ShowCmp(hit);
                // A picture that is already selected keeps the others selected with it. Otherwise
                // it becomes the only one, searched for again after the deselect.
                if (!m_pcts->GetAt(hit)->m_selected) {
                    Select(canvas, false, -1);
                    hit = m_pcts->GetPctWithPoint(m_gridPos, m_pctPos);
                    if (hit >= 0) Select(canvas, true, hit);
                }
            }
        }
    }
    DrawCurs(canvas);
}

// Places the carried component, or opens the editor when one element or label is selected. True
// from Place means that the view was shifted.
bool CSheet::OnDblClick(kx9::CCanvas* canvas, TPoint) {
    if (m_curs->m_elem) {
        OutStatus("", false);
        return Place(canvas);
    }
    const int selected = m_pcts->GetSelectedCount();
    if (m_curs->m_rectSelection || selected == 0) return true;
    if (selected == 1) {
        // The one selected picture may be a wire or a dot, so both the picture and its component
        // are tested before the editor opens.
        const CPct* pct = m_pcts->GetAt(m_pcts->GetSelectedElemLabel());
        if (pct && pct->m_cmp && GuiShell.elem_edit) GuiShell.elem_edit(pct->m_cmp);
    }
    return false;
}

// Acts only on a change, so repeated key events cause no redrawing. While a wire is being drawn,
// the old shape must be erased before m_diagonal changes, or the erasing call would draw the new
// shape.
void CSheet::SetCtrlKey(kx9::CCanvas* canvas, TPoint point, bool ctrl, bool shift) {
    if (ctrl != m_ctrlKey) {
        m_ctrlKey = ctrl;
        UpdateMouseStatus(point);
        if (m_mouseState == kMouseDrawingWire) {
            DrawCurs(canvas);
            m_curs->m_diagonal = ctrl;
            DrawCurs(canvas);
        }
    }
    if (shift != m_shiftKey) {
        m_shiftKey = shift;
        UpdateMouseStatus(point);
    }
}

// With doIt false it only answers whether the mode may be chosen; other modes are not offered
// while a selection rectangle stands. A negative mode toggles: select mode goes to wire mode, and
// another mode goes back to select mode.
bool CSheet::SetSheetCursMode(bool doIt, kx9::CCanvas* canvas, TPoint point, int mode) {
    if (m_curs->m_elem) return false;
    if (!doIt) return mode == CCurs::kSelectMode || !m_curs->m_rectSelection;
    if (mode < 0) {
        if (m_curs->m_mode == CCurs::kSelectMode) {
            if (SimRunning()) {
                OutStatus(kSimRunningText, true);
                return false;
            }
            mode = CCurs::kWireMode;
        } else {
            mode = CCurs::kSelectMode;
        }
    }
    if (m_curs->m_mode == mode) return true;
    DrawCurs(canvas);
    Select(canvas, false, -1);
    EraseLinePoints(canvas);
    m_curs->m_mode = mode;
    EndRectSelection();
    DrawCurs(canvas);
    // Back in select mode, what lies under the cursor is selected at once, after the mode has been
    // set and the old selection dropped.
    if (mode == CCurs::kSelectMode) SelectCurs(canvas);
    UpdateMouseStatus(point);
    return true;
}

// ---- placing

bool CSheet::Place(kx9::CCanvas* canvas) {
    if (!m_curs->m_elem) return false;
    if (SimRunning()) {
        OutStatus(kSimRunningText, true);
        return false;
    }
    // The component enters the document's list before its picture, since the element must be tied
    // to it. If the picture is then refused, the component is deleted again so that none stays
    // without a picture.
    CCmp* cmp = m_cmps ? m_cmps->AddCmp(m_curs->m_elemType) : nullptr;
    if (!cmp) return false;
    DrawCurs(canvas);
    SetDefaultCmpValues(cmp);
    // The element is taken out before ClearElem empties the cursor. The plain pointer elem stays
    // usable once AddElement has passed ownership to the picture list.
    std::unique_ptr<CElement> owned = std::move(m_curs->m_elem);
    m_curs->ClearElem();
    CElement* elem = owned.get();
    elem->m_cursor = false;
    cmp->view = elem->m_view;
    elem->SetCmp(cmp);
    m_cmps->GetElemSet().ConvertSelectionToCmp(cmp);
    // Read only now, so that the element follows whatever type ConvertSelectionToCmp has left in
    // the component.
    elem->m_type = cmp->type;
    const int added = m_pcts->AddElement(std::move(owned));
    if (added < 0) {
        m_cmps->DeleteCmp(cmp->id);
        DrawCurs(canvas);
        return false;
    }
    m_pcts->DrawPcts(canvas, m_vc.get(), added, true);
    UpdateExtent();
    if (m_doc && m_doc->m_cirWin) m_doc->m_cirWin->SelectCmpNew("");
    if (m_pcts->InsertElement(added) && m_doc && m_doc->m_cirWin) m_doc->m_cirWin->DrawCir();

    // The cursor goes to the reference pin, pointing away from the component.
    int first = -1;
    if (const SElemView* view = elem->GetView())
        for (int k = 0; k < elem->GetPctPinCount() && first < 0; ++k)
            if (view->pins[k].first) first = k;
    if (first >= 0 && elem->GetView()->pins[first].direction >= 0) {
        m_curs->m_pos = elem->GetPctPinPoint(first);
        // Adding 2 makes a half turn from the pin's direction, which is itself turned by the
        // element's m_dir. A pin direction of 0 on an element with m_dir 1 gives (0 + 1 + 2) % 4 =
        // 3.
        m_curs->m_dir = (elem->GetView()->pins[first].direction + elem->m_dir + 2) % 4;
    } else {
        // Without a reference pin, or when that pin has no direction, the cursor goes to the body
        // centre and wire mode ends.
        m_curs->m_pos = elem->GetBodyCenter(false);
        m_curs->m_dir = -1;
        m_curs->m_mode = CCurs::kSelectMode;
        OutStatus("", false);
    }
    // Set by hand, because JoinChangedLines does nothing without it and the new pins may touch
    // wires already on the sheet.
    m_linesChanged = true;
    JoinChangedLines(canvas);
    if (GuiShell.elem_update) GuiShell.elem_update();
    if (GuiShell.elem_select) GuiShell.elem_select(cmp);
    DrawCurs(canvas);
    // Shifts the view if the cursor's new point calls for it. The result goes back to the caller,
    // as the view has then moved.
    const bool shifted = m_vc->ShiftGridRect(m_curs->m_pos);
    if (shifted) m_vc->UpdateVC(m_vc->m_screenRect);
    SheetIsModified(true);
    return shifted;
}

void CSheet::SetDefaultCmpValues(CCmp* cmp) {
    // Gives a freshly placed component the user's default values, chosen by the code of its type.
    // A code that is not listed below keeps the values it came with.
    if (!cmp || !cmp->type || !cmp->type->code) return;
    const AnsiString code = cmp->type->code;
    auto is = [&](std::initializer_list<const char*> codes) {
        return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
    };
    CParamRows rows = cmp->GetParamsList();
    // The named formula row, or the first formula row for an empty name.
    auto set = [&](const char* name, double value) {
        // Stops at the first fitting row; a name that no row carries changes nothing.
        for (CParam& p : rows) {
            if (p.kind != CParam::kFormula || !p.Formula()) continue;
            if (*name && !kx9::SameText(p.name ? p.name : "", name)) continue;
            p.Formula()->SetVal(value);
            return;
        }
    };
    if (is({"C_C", "_C_C45"})) {
        set("", Preferences.CirElemC);
    } else if (is({"D_D", "D_Z", "D_VCT", "D_CCT", "D_LCT", "D_BR", "D_RING", "_D_D45",
                   "_D_Z45"})) {
        // A zener's first value is its zener voltage; the default is the forward voltage.
        set("Vd", Preferences.CirElemVd);
    } else if (is({"L_L", "_L_L45"})) {
        set("", Preferences.CirElemL);
    } else if (code == "L_CL") {
        set("L1", Preferences.CirElemL);
        set("L2", Preferences.CirElemL);
    } else if (is({"R_R", "_R_R45"})) {
        set("", Preferences.CirElemR);
    }
}

// ---- selection transfer

bool CSheet::SerializeSelection(bool write, CXMLNode* node, TPoint offset, bool movePoint,
                                TPoint origin, bool, bool undo) {
    // Works in both directions. Writing puts the selected and rubber pictures and their components
    // into the node; reading shifts what the node holds by offset and adds it to this sheet.
    if (!node) return false;
    node->write = write;
    if (write) {
        CXMLNode* pcts = node->CreateNode("Pcts");
        CXMLNode* cmps = node->CreateNode("Cmps");
        if (!pcts || !cmps) return true;
        for (const auto& p : m_pcts->m_pcts) {
            if (!p->m_selected && !p->m_rubber) continue;
            if (CXMLNode* child = pcts->CreateNode("Pct")) p->SerializePct(child, nullptr, true);
            if (!p->m_cmp) continue;
            if (CXMLNode* child = cmps->CreateNode("Cmp")) {
                p->m_cmp->SerializeCmp(child, false, true);
                if (p->m_cmp->enciphered) S(*child, nullptr);
            }
        }
        return true;
    }
    if (!m_cmps) return true;
    // Reading fills temporary lists first, so that selecting and shifting touch only the new
    // pictures and not those already on the sheet.
    CCmps cmps(m_cmps->doc);
    CPcts pcts(nullptr);
    ReadSelectionBody(node, cmps, pcts);
    // The whole list is selected so that the shift takes all of it, and the pictures then arrive
    // on the sheet selected.
    pcts.Select(nullptr, nullptr, true, -1);
    pcts.OffsetSelection(offset, movePoint, origin, false);
    AddSelection(cmps, pcts, undo);
    return true;
}

// Components are read before pictures, because the pictures' reader is handed the component list.
// A node without pictures counts as read.
bool CSheet::ReadSelectionBody(CXMLNode* node, CCmps& cmps, CPcts& pcts) {
    if (CXMLNode* child = node->GetNode("Cmps", 0)) cmps.SerializeCmps(child);
    CXMLNode* child = node->GetNode("Pcts", 0);
    if (!child) return true;
    pcts.SerializePcts(child, &cmps, true);
    // The pictures' readers report what they refused.
    return child->GetNodeError().empty();
}

// Adds pasted content either to a sheet in use, as an undoable step that leaves it selected, or,
// with sheet set, as the content of a new sheet, unselected and without undo.
bool CSheet::PasteBody(CXMLNode* node, std::int64_t dx, std::int64_t dy, bool sheet) {
    if (!node || !m_cmps) return false;
    node->write = false;
    CCmps cmps(m_cmps->doc);
    CPcts pcts(nullptr);
    // The check comes before the sheet is touched, so a refused paste leaves it unchanged. It also
    // sees the full 64-bit shift: narrowed to 32 bits, 3000000000 would turn into -1294967296.
    if (!ReadSelectionBody(node, cmps, pcts) || !pcts.FitsSheet(dx, dy)) return false;
    pcts.Select(nullptr, nullptr, true, -1);
    pcts.OffsetSelection({std::int32_t(dx), std::int32_t(dy)}, false, {}, false);
    // The wires as opening a document leaves them: no rubber ends, none of zero length.
    pcts.DeleteRubberLines();
    if (!sheet) {
        AddSelection(cmps, pcts, true);
        return true;
    }
    // A text may hold wires that overlap or run past a pin. Nothing on the new sheet would
    // compress them before the schematic check counts its pins, and that count decides its
    // dots, so they are compressed here, in the paste's own list, which records no undo steps.
    pcts.Select(nullptr, nullptr, false, -1);
    pcts.CompressLines();
    // The text's undo ids are the copied sheet's, which this sheet's counter would give out
    // again; as an opened sheet, the pasted one numbers its pictures afresh.
    for (const auto& p : pcts.m_pcts)
        p->m_undoId = ++m_pcts->m_undoCounter;
    // With undo false, AddSelection keeps the ids just given instead of numbering the pictures
    // once more.
    AddSelection(cmps, pcts, false);
    return true;
}

// Moves the pictures and components of the temporary lists into this sheet and the document, and
// settles clashes of names and ids on the way. The caller must have made sure that m_cmps is not
// null.
void CSheet::AddSelection(CCmps& cmps, CPcts& pcts, bool undo) {
    if (undo && !m_undoOpen && m_doc) m_doc->StartUndo();
    // Takes a pasted component out of the temporary list; null when it left it already.
    auto take = [&cmps](CCmp* c) -> std::unique_ptr<CCmp> {
        for (auto& owned : cmps.list)
            if (owned.get() == c) {
                std::unique_ptr<CCmp> out = std::move(owned);
                // Drops the emptied slot so that later searches meet no null. Erasing invalidates
                // the loop's iterators, so the function must return right after it.
                std::erase(cmps.list, nullptr);
                return out;
            }
        return nullptr;
    };
    for (auto& owned : pcts.m_pcts) {
        CPct* pct = owned.get();
        CCmp* cmp = pct->m_cmp;
        const PCT_TYPE kind = pct->GetPctType();
        if (cmp && kind == PCT_ELEMENT) {
            if (std::unique_ptr<CCmp> c = take(cmp)) {
                // The component is not in the document's list yet, so it cannot clash with itself.
                // A pasted R1 keeps its name if that is free and gets a new one if the document
                // has an R1. The id is checked separately.
                if (c->name.empty() || m_cmps->GetCmp(c->name))
                    c->name = m_cmps->GetNewName(c->GetLetter());
                if (m_cmps->GetCmp(c->id)) c->id = m_cmps->GetNewCmpId();
                pct->m_id = c->id;
                c->owner = m_cmps;
                // Added at once, so that the next pasted component already sees this name and id
                // as taken.
                m_cmps->Add(std::move(c));
            }
        } else if (cmp && kind == PCT_LABEL) {
            // Labels are joined by name. If the document has the net, the pasted label points to
            // it and its own component stays behind in the temporary list. If not, the first label
            // brings the component in and the next label of that net finds it here.
            CCmp* net = m_cmps->GetCmp(cmp->name);
            if (net && net->IsLabel()) {
                pct->m_cmp = net;
                pct->m_id = net->id;
            } else if (std::unique_ptr<CCmp> c = take(cmp)) {
                if (m_cmps->GetCmp(c->id)) c->id = m_cmps->GetNewCmpId();
                pct->m_id = c->id;
                c->owner = m_cmps;
                m_cmps->Add(std::move(c));
            }
        }
        // The id is set before the undo entry is made, and the entry follows once the picture is
        // on the sheet. The plain pointer pct stays valid after ownership has moved.
        if (undo) pct->m_undoId = ++m_pcts->m_undoCounter;
        m_pcts->AddPct(std::move(owned));
        if (undo && m_doc) m_doc->AddUndo("new_pct", pct);
    }
    // The loop has moved the pictures out, so this clears only empty pointers.
    pcts.m_pcts.clear();
    // Both lists are put in order once, after the last addition, so places found before this call
    // may no longer hold.
    m_pcts->ArrangePcts();
    m_cmps->ArrangeCmps();
}
