#pragma once
// One sheet of a schematic: its drawing objects, its cursor and its view, and the editing
// controller that turns the schematic window's mouse gestures into selections, wires, moves,
// copies and placements.

#include "gui/common/VC.h"
#include "gui/schematic/Curs.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"

#include <cstdint>
#include <functional>
#include <memory>

class CCmp;
class CCmps;
class CElement;
class CGuiDoc;
class CPct;
class CPcts;
class CXMLNode;

// The mouse pointers of the schematic, by the numbers the application registers them under.
enum SHEET_CURSOR : std::int32_t {
    crDRAW = 1,
    crARROW = 10,
    crARROWPLUS = 11,
    crSHOW = 13,
    crHAND = 14,
    crGRAB = 15,
    crSHOWPLUS = 16,
    crHANDPLUS = 17,
    crGRABPLUS = 18,
    crSHOWRB = 19,
    crHANDRB = 20,
    crGRABRB = 21,
    crSHOWRBPLUS = 22,
    crHANDRBPLUS = 23,
    crGRABRBPLUS = 24,
    crHANDTEXT = 26,
    crGRABTEXT = 27,
    crHANDRECT = 28,
    crGRABRECT = 29,
    crHANDRECTPLUS = 30,
    crGRABRECTPLUS = 31,
    crHANDRECTRB = 32,
    crGRABRECTRB = 33,
    crHANDRECTRBPLUS = 34,
    crGRABRECTRBPLUS = 35,
    crPOINT = 36,
    crPOINTPLUS = 37,
};

// The virtual key codes that CSheet::Key takes (the desktop's codes; letters are 'A' .. 'Z').
namespace sheet_key {
enum : unsigned short {
    kReturn = 13,
    kEscape = 27,
    kHome = 36,
    kDelete = 46,
    kAdd = 107,      // numeric pad plus
    kSubtract = 109, // numeric pad minus
    kDecimal = 110,  // numeric pad point
    kOemPlus = 187,  // the "=" key of the main keyboard
    kOemMinus = 189, // the "-" key of the main keyboard
    kOemPeriod = 190,
};
} // namespace sheet_key

// The warning of every editing gesture during an analysis run.
inline constexpr const char* kSimRunningText =
    "Operation is not allowed while simulation is running";

class CSheet {
public:
    explicit CSheet(CGuiDoc* doc, AnsiString name = {});
    CSheet(const CSheet&) = delete;
    CSheet& operator=(const CSheet&) = delete;
    virtual ~CSheet();

    CGuiDoc* Doc() const { return m_doc; }
    const AnsiString& Name() const { return m_name; }
    void SetName(AnsiString name) { m_name = std::move(name); }
    CVC* VC() { return m_vc.get(); }
    CCurs* Curs() const { return m_curs.get(); }
    CPcts* Pcts() const { return m_pcts.get(); }
    std::int32_t Id() const { return m_id; }
    // The undo replay gives a sheet it brings back its old id.
    void SetId(std::int32_t id) { m_id = id; }
    // The left button's gesture, by m_mouseState (6 and 7 are not used).
    enum : std::int32_t {
        kMouseIdle = 0,
        kMouseCarrying = 1,   // moving the carried component
        kMouseMovingText = 2, // moving a text of the only selected picture
        kMouseDrawingWire = 3,
        kMousePressedOnSelection = 4, // until the first move to another grid point
        kMouseDraggingSelection = 5,
        kMouseScrolling = 8,     // scrolling by dragging
        kMouseSelectingRect = 9, // drawing a selection rectangle
    };
    int MouseState() const { return m_mouseState; }
    const TRect& Extent() const { return m_extent; }

    // The sheet's element: "name", "VC", "Curs", "Pcts". False for a null node.
    bool SerializeSheet(CXMLNode* node);

    // ---- editing (mouse gestures of the schematic window)
    void OnLButtonDown(kx9::CCanvas* canvas, TPoint point);
    bool OnMouseMove(kx9::CCanvas* canvas, TPoint point);
    bool OnLButtonUp(kx9::CCanvas* canvas, TPoint point, bool ctrl);
    void OnRButtonDown(kx9::CCanvas* canvas, TPoint point);
    bool OnDblClick(kx9::CCanvas* canvas, TPoint point);
    void SetCtrlKey(kx9::CCanvas* canvas, TPoint point, bool ctrl, bool shift);
    void UpdateMouseStatus(TPoint point);
    bool SetSheetCursMode(bool doIt, kx9::CCanvas* canvas, TPoint point, int mode);
    // Begins and ends a drag of the selection; the fragment lives from the start to the end.
    void StartSelectionDrag(kx9::CCanvas* canvas);
    void EndSelectionDrag(kx9::CCanvas* canvas, bool copy, bool movePoint);
    // True when the view was shifted to keep the cursor visible.
    bool Place(kx9::CCanvas* canvas);
    void SetDefaultCmpValues(CCmp* cmp);
    void CursToCenter();

    // ---- selection
    void Select(kx9::CCanvas* canvas, bool select, int index);
    // After a step that changed wires: the wires compressed and the junction dots where three
    // or more connections meet, recorded in the step's undo record; the pictures are drawn
    // again on canvas when a dot came.
    void JoinChangedLines(kx9::CCanvas* canvas);
    void SelectCurs(kx9::CCanvas* canvas);
    bool SelectSheetAll(bool doIt, kx9::CCanvas* canvas);
    void SelectCmp(kx9::CCanvas* canvas, int id, bool select);
    // A null canvas unselects without drawing.
    void UnselectAll(kx9::CCanvas* canvas);
    void SelectSelectedCmp();

    // Removes picture i, and its component unless it is a net label that another picture of the
    // document still shows.
    void DeletePct(int i);
    // DeletePct of every picture that which selects, from the last to the first, in one pass
    // over the pictures and one over the components.
    void DeletePcts(const std::function<bool(const CPct*)>& which);
    CPct* GetPct(int i) const;
    void DrawSheet(kx9::CCanvas* canvas, int index, bool show);
    void SheetIsModified(bool cmps);

    // ---- keys and commands; called with doIt false they only answer whether they can act.
    // The key and step functions answer true when the window must repaint.
    bool Key(kx9::CCanvas* canvas, unsigned short key);
    // One grid step of the cursor: dir 0 right, 1 down, 2 left, 3 up.
    bool SheetCursStep(kx9::CCanvas* canvas, int dir);
    // Moves the selected pictures and the selection rectangle by a grid offset.
    void MoveSelection(kx9::CCanvas* canvas, TPoint offset);
    bool Label(kx9::CCanvas* canvas);
    bool Connect(kx9::CCanvas* canvas);
    bool Ground(kx9::CCanvas* canvas);
    // The symbol variant of the carried or the one selected component, step +1 or -1.
    bool PlusMinus(kx9::CCanvas* canvas, int step);
    bool Rotate(bool doIt, kx9::CCanvas* canvas, int turns);
    bool Mirror(bool doIt, kx9::CCanvas* canvas, int kind);
    bool RotateText(bool doIt, kx9::CCanvas* canvas);
    bool SheetNextView(bool doIt, kx9::CCanvas* canvas);
    bool Enable(bool doIt, kx9::CCanvas* canvas, bool enable);
    bool Set45degrees(bool doIt, kx9::CCanvas* canvas, bool* is45);
    // what 0: the whole sheet; 1: the selection rectangle.
    bool ZoomFitScreen(bool doIt, kx9::CCanvas* canvas, int what);
    // Selects every picture of this sheet connected to the selected wires and labels.
    void SheetSelectNet(kx9::CCanvas* canvas);
    void DeleteSelected();

    // ---- selection transfer
    bool SerializeSelection(bool write, CXMLNode* node, TPoint offset, bool movePoint,
                            TPoint origin, bool unused, bool undo);
    bool CopySelection(bool doIt);
    // False, with a status message and nothing pasted, when the clipboard text does not
    // read whole (PasteSelectionText).
    bool PasteSelection(bool doIt);
    // Pastes a selection text as the clipboard would carry it: parsed whole as one
    // "KX9_selection" element, else nothing is pasted; false then.
    bool PasteSelectionText(const AnsiString& text);
    // Pastes a fragment at the cursor. False, with nothing pasted, when one of its pictures
    // does not read for a point outside the sheet or would land outside it.
    bool PasteSelectionNode(CXMLNode* node);
    bool CopySheet(bool doIt);
    // False, with a status message and nothing read, when the clipboard text does not parse
    // or a picture lies outside the sheet.
    bool PasteSheet();

private:
    // Reads the fragment's "Cmps" and "Pcts" into the lists; false when a picture's reader
    // refused one.
    bool ReadSelectionBody(CXMLNode* node, CCmps& cmps, CPcts& pcts);
    // Reads the body of a pasted fragment moved by (dx, dy), its wires in the form opening a
    // document gives them, and adds it, recording undo steps; false, with nothing added, when
    // a picture does not read or would land outside the sheet. A whole sheet (sheet true) is
    // added without undo steps, its wires in the normal form the sheet keeps and its pictures
    // with fresh undo ids, as a sheet read from a file has them.
    bool PasteBody(CXMLNode* node, std::int64_t dx, std::int64_t dy, bool sheet);
    // Moves the read pictures and their components to the sheet, renaming and renumbering
    // what would clash, the pictures selected.
    void AddSelection(CCmps& cmps, CPcts& pcts, bool undo);
    bool SimRunning();
    void OutStatus(const AnsiString& text, bool warn);
    void SetPointer(int id);
    void DrawCurs(kx9::CCanvas* canvas);
    void EraseLinePoints(kx9::CCanvas* canvas);
    void ShowLinePoints(kx9::CCanvas* canvas);
    void UpdateExtent();
    // Converts a paint-box point and runs the hit analysis of the idle state.
    void ConvertPoint(TPoint point);
    void HitAnalysis(TPoint point);
    bool InSelRect(TPoint grid) const;
    // The side of a click on the cursor's own grid point: a direction, or -1.
    int ClickSide() const;
    int FindUndoId(int undoId) const;
    void ShowCmp(int index);
    void EndRectSelection() { m_curs->m_rectSelection = false; }
    // Key helpers.
    bool EnterKey(kx9::CCanvas* canvas);
    bool EscapeKey(kx9::CCanvas* canvas);
    bool LetterKey(kx9::CCanvas* canvas, char letter);
    // The cursor step of wire mode: one grid unit of wire from the cursor point to next.
    void StepWire(kx9::CCanvas* canvas, int dir, TPoint next);
    // A picture's body or a net label lies at the cursor point.
    bool BodyOrLabelAtCurs() const;
    // The only selected picture when it is a component picture, else null; index to i.
    CElement* SelectedElement(int* i) const;
    // Refuses with the warning during a run.
    bool RefusedWhileRunning();
    void EditCmp(const CPct* pct);
    // Rotate (arg: quarter turns) or mirror (arg: 1 mirror, 0 flip).
    bool TurnOrMirror(bool doIt, kx9::CCanvas* canvas, bool rotate, int arg);

    CGuiDoc* m_doc;
    CCmps* m_cmps;
    std::unique_ptr<CVC> m_vc;
    std::unique_ptr<CCurs> m_curs;
    std::unique_ptr<CPcts> m_pcts;
    std::int32_t m_id;
    AnsiString m_name;
    TRect m_extent{};
    std::int32_t m_mouseState = kMouseIdle;
    bool m_dragRubber = false;
    bool m_dragPoint = false;
    TPoint m_gridPos{}, m_pressGridPos{}, m_lastGridPos{};
    TPoint m_lastScreenPos{};
    TPoint m_pctPos{}, m_trackPctPos{}, m_lastPctPos{};
    std::unique_ptr<CXMLNode> m_dragNode;
    std::int32_t m_onLinePoint = 0;
    std::int32_t m_textHit = -1;
    std::int32_t m_textNumber = 0;
    std::int32_t m_pctHit = -1;
    bool m_linesChanged = false;
    // Wires changed by a step that keeps its selection (a move, a paste, the arrow keys): their
    // dots come with the compression at the next unselect, which leaves the selection whole.
    bool m_dotsDue = false;
    bool m_undoOpen = false;
    bool m_ctrlKey = false;
    bool m_shiftKey = false;
    // The wire that the arrow keys draw or extend and the undo record that holds its step, so
    // that the following steps along it add to that record.
    CXMLNode* m_keyWireRecord = nullptr;
    std::int32_t m_keyWireRecordPos = -1;
    std::int32_t m_keyWireRecordSteps = 0;
    std::int32_t m_keyWireUndoId = 0;
    bool m_keyWireNew = false;
};

// Null when the sheet or one of its parts cannot be made.
std::unique_ptr<CSheet> CreateSheet(CGuiDoc* doc);
