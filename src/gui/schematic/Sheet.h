#pragma once
// One sheet of a schematic: its drawing objects, its cursor and its view, and the editing
// controller that turns the schematic window's mouse gestures into selections, wires, moves,
// copies and placements.

#include "gui/schematic/VC.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"

#include <cstdint>
#include <memory>

class CCmp;
class CGuiDoc;
class CPct;
class CXMLNode;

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
    std::int32_t Id() const { return m_id; }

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
    bool Place(kx9::CCanvas* canvas);
    void SetDefaultCmpValues(CCmp* cmp);
    void CursToCenter();

    // ---- selection
    void Select(kx9::CCanvas* canvas, bool select, int index);
    void SelectCurs(kx9::CCanvas* canvas);
    bool SelectSheetAll(bool doIt, kx9::CCanvas* canvas);
    void SelectCmp(kx9::CCanvas* canvas, int id, bool select);
    // A null canvas unselects without drawing.
    void UnselectAll(kx9::CCanvas* canvas);
    void SelectSelectedCmp();

    void DeletePct(int i);
    CPct* GetPct(int i) const;
    void DrawSheet(kx9::CCanvas* canvas, int index, bool show);
    void SheetIsModified(bool cmps);

    // ---- keys and commands; called with doIt false they only answer whether they can act
    bool Key(kx9::CCanvas* canvas, unsigned short key);
    bool Label(kx9::CCanvas* canvas);
    bool Connect(kx9::CCanvas* canvas);
    bool Ground(kx9::CCanvas* canvas);
    bool Rotate(bool doIt, kx9::CCanvas* canvas, int turns);
    bool Mirror(bool doIt, kx9::CCanvas* canvas, int kind);
    bool RotateText(bool doIt, kx9::CCanvas* canvas);
    bool SheetNextView(bool doIt, kx9::CCanvas* canvas);
    bool Enable(bool doIt, kx9::CCanvas* canvas, bool enable);
    bool Set45degrees(bool doIt, kx9::CCanvas* canvas, bool* is45);
    bool ZoomFitScreen(bool doIt, kx9::CCanvas* canvas, int what);
    void DeleteSelected();

    // ---- selection transfer
    bool SerializeSelection(bool write, CXMLNode* node, TPoint offset, bool movePoint,
                            TPoint origin, bool unused, bool undo);
    bool CopySelection(bool doIt);
    bool PasteSelection(bool doIt);
    void PasteSelectionNode(CXMLNode* node);
    bool CopySheet(bool doIt);
    void PasteSheet();

private:
    CGuiDoc* m_doc;
    std::unique_ptr<CVC> m_vc;
    std::int32_t m_id;
    AnsiString m_name;
};

// Null when the sheet or one of its parts cannot be made.
std::unique_ptr<CSheet> CreateSheet(CGuiDoc* doc);
