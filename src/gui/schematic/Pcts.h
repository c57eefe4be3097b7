#pragma once
// The drawing objects of one sheet, owned and kept in list order (kind, then y, then x of the
// position). The list stores and reads them as the "Pcts" element, draws them, answers the
// editing controller's hit tests, keeps the wiring in its normal form (overlapping wires merged,
// wires split where something connects to their middle, cut back under a dropped component or
// ground, no zero-length wires), selects by rectangle and by net, and makes the grab handles and
// the rubber-band wires of a selection. Every change it makes on its own is recorded for undo
// first ("new_pct", "edit_pct", "del_pct").

#include "gui/schematic/Pct.h"
#include "gui/schematic/PointGroups.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCmps;
class CElement;
class CGuiDoc;
class CNetJoins;
class CNodeTable;
class CSheetIndex;
class CSheet;
class CVC;
class CWire;
class CWiresThrough;
class CXMLNode;

class CPcts {
public:
    CGuiDoc* m_doc; // not owned; null: nothing is recorded for undo
    std::vector<std::unique_ptr<CPct>> m_pcts;
    std::vector<TPoint> m_linePoints; // grab handles of the selection, picture units
    std::int32_t m_linePointCount = 0;
    std::int32_t m_linePointMode = 0;
    std::int32_t m_undoCounter = 0; // the last undo id given out

    explicit CPcts(CGuiDoc* doc);
    CPcts(const CPcts&) = delete;
    CPcts& operator=(const CPcts&) = delete;
    virtual ~CPcts();

    // ---- list management
    void ClearPcts();
    void ClearLinePoints();
    int GetSize() const { return int(m_pcts.size()); }
    // Null outside the list.
    CPct* GetAt(int i) const;
    bool IsEmpty() const { return m_pcts.empty(); }
    // Index of the object with that undo id, or -1.
    int GetUndoId(int undoId) const;
    void RemoveAt(int i);
    // Appends without sorting and without an undo id; returns the index, -1 for null.
    int AddPct(std::unique_ptr<CPct> pct);
    // Inserts at i (clamped to the list) with a new undo id; returns the index, -1 for null.
    int InsertAt(int i, std::unique_ptr<CPct> pct);
    // Inserts in list order before the objects of an equal key, gives a new undo id, selects
    // the object, opens an undo record when startUndo is true and records "new_pct". Returns
    // the index, -1 for null.
    int AddOnePct(std::unique_ptr<CPct> pct, bool startUndo);
    // Puts the objects into the list where AddOnePct would put them one after the other, in
    // one pass; ids, selection and undo steps are the caller's.
    void InsertInListOrder(std::vector<std::unique_ptr<CPct>> added);
    // -1, 0 or 1 by (kind, y, x).
    static int ComparePct(const CPct* a, const CPct* b);
    // Sorts in list order; objects of equal keys keep their order.
    void ArrangePcts();
    // An empty object of the kind an XML "type" names: "wire", "dot", "gnd", "cmp", "label";
    // null for any other text.
    static std::unique_ptr<CPct> NewPct(const AnsiString& type);

    // ---- XML: one "Pct" child per object. Reading drops unknown kinds and objects that do not
    // read, takes the stored undo ids and sorts the list. False only for a null node.
    bool SerializePcts(CXMLNode* node, CCmps* cmps, bool undo);

    // ---- drawing: object index with show (false erases it); -1 draws every object, the
    // selected ones last so that they lie on top.
    void DrawPcts(kx9::CCanvas* canvas, CVC* vc, int index, bool show);

    // ---- queries and hit tests (grid units unless stated)
    // The union of the objects' size rectangles; the degenerate rectangle at pt when empty.
    TRect GetMinMax(CVC* vc, TPoint pt) const;
    // kind PCT_NONE accepts every kind.
    int GetBody(TPoint pt, PCT_TYPE kind, bool skipSelected) const;
    int GetLineGrid(TPoint pt, PCT_TYPE kind, bool skipSelected) const;
    // The first selected object hit by the mouse, else the first unselected one, else -1.
    int GetPctWithPoint(TPoint grid, TPoint pict) const;
    // The first object whose name (which 0) or else value (which 1) label rectangle holds the
    // screen point, edges included; -1 when none. which and r may be null.
    int GetTextRect(TPoint screen, int* which, TRect* r, bool selectedOnly) const;
    int GetSelectedCount() const;
    // The only selected object; -1 when none or several are selected.
    int GetSelected() const;
    // The same, but -1 unless it is a component or a net label.
    int GetSelectedElemLabel() const;
    // Number of objects that show component id.
    int CountLabels(int id) const;

    // ---- adding and inserting: the new object's index, -1 when it cannot be made
    // -1 for equal ends; a new undo record, or without startUndo a step in the open one.
    int AddLine(TPoint a, TPoint b, bool startUndo = true);
    // An existing dot or net label at pt is returned instead; no new undo record.
    int AddDot(TPoint pt);
    int AddGround(TPoint pt, int dir);
    int AddElement(std::unique_ptr<CElement> element);
    int AddLabelDot(CCmps* cmps, int id, TPoint pt);
    // Cut wires back under a dropped component (i) or ground (i); true when anything changed.
    bool InsertElement(int i);
    bool InsertGround(int i);
    bool InsertElements();

    // ---- the wire normal form
    void CompressLines();
    // Splits the unselected straight wires through pt, unless pt is a crossing.
    void SplitLines(TPoint pt);
    // Cuts w at pt: w ends at pt, and a copy from pt to w's old second end is inserted at index.
    void SplitLine(int index, CWire* w, TPoint pt);
    // Cuts the straight wires that cross the border of r (grid units), selected ones too.
    void SplitLines(TRect r);
    void RemoveZeroLines();

    // ---- selection
    // index -1: every object. With a canvas each object whose flag changes is drawn again.
    void Select(kx9::CCanvas* canvas, CVC* vc, bool select, int index);
    // r in grid units. touching false: the objects inside r (wires cut at its border first);
    // true: the objects that meet r widened by 8 picture units.
    void SelectInRect(kx9::CCanvas* canvas, CVC* vc, TRect r, bool touching);
    // Moves the selection and the rubber ends by d; endOnly: a handle at grab is dragged.
    void OffsetSelection(TPoint d, bool endOnly, TPoint grab, bool undo);
    // Every grid point of the objects, moved by (dx, dy), lies inside the sheet; the move
    // itself is never more than the sheet's width.
    bool FitsSheet(std::int64_t dx, std::int64_t dy) const;
    // At least one object is selected and every selected one is a drawing object kind.
    bool SelectPctNetCheck() const;
    // Selects the nets of every selected object.
    void SelectPctNet();
    // Selects everything connected to o: through its pins on this sheet, and for a net label or
    // ground through the labels of its net or every ground on every sheet of the document.
    void SelectNetPct(CPct* o);
    // The same over the given sheet lists (this list among them or not).
    void SelectNetPct(CPct* o, const std::vector<CPcts*>& sheets);

    // ---- handles and rubber bands
    void CreateLinePoints();
    void DrawLinePoints(kx9::CCanvas* canvas, CVC* vc, bool show);
    // The handles' mode when pict lies within 6 picture units of one; 0 otherwise.
    int IsLinePoint(TPoint pict) const;
    // Before a drag keeps the selection connected: wires at the meeting points of selected and
    // unselected pins get a rubber end, or a new zero-length rubber wire joins them.
    void CreateRubberLines(bool onlyAt, TPoint at);
    void DeleteRubberLines();

    // ---- the schematic check
    // Removes the junction dots that join fewer than three connections (compressing the wires
    // when one goes) and adds them where three or more meet inside the sheet, not at a
    // crossing: the normal form of a sheet, which a second call keeps. True when a dot came or
    // went.
    bool VerifyDots();
    // Removes the junction dots that join fewer than three connections and adds them where
    // three or more meet (not at a crossing), reports the symbols' connection and overlap
    // findings to the document under sheetIndex, and with number gives every pin of the
    // components and net labels its net's number, new nets from firstNode on and ground 0.
    // mode tells which caller checks; it does not change the check. Returns the next free
    // node number.
    int DotsVerifyNodes(int mode, int firstNode, int sheetIndex, bool number);
    // Gives node to everything connected at pt, arriving from a pin of direction dir; at a
    // crossing only the wire straight ahead is followed. Returns the number the net ends up
    // with: node, 0 when it reaches a ground, or a lower number it met. Wires already marked
    // visited are not followed again.
    int FindNextNode(TPoint pt, int dir, int node);
    // An object of the list gives the circuit a reference without a ground: a net label with
    // a source or other model, a sample-and-hold or a delay, a function block, an amplifier or
    // a logic component.
    bool HasReference() const;

private:
    void Undo(const char* op, CPct* pct);
    void StartUndo();
    int NewUndoId() { return ++m_undoCounter; }
    // Records that the object goes and empties its slot; EraseDropped takes the empty slots
    // out of the list in one pass.
    void Drop(std::unique_ptr<CPct>& slot);
    void EraseDropped();
    // w ends at end; a copy of it from start to its old second end is inserted at index.
    void CutWire(int index, CWire* w, TPoint end, TPoint start);
    // InsertElement and InsertGround with the wires through the object's points found in an
    // index of the list as it stands.
    bool InsertElement(int i, const CWiresThrough& through);
    bool InsertGround(int i, const CWiresThrough& through);
    int FindPct(PCT_TYPE kind, bool skipSelected,
                const std::function<bool(const CPct*)>& hit) const;
    // The steps of CompressLines after the duplicates go: collinear wires merged, then the
    // wires through every pin point cut there.
    void MergeLines();
    void SplitAtPins();
    // The lists of the document's sheets, this one among them.
    std::vector<CPcts*> SheetLists();
    // Walks the nets from the seeds; each pair is an object and the list that holds it.
    void SelectNets(std::vector<std::pair<CPcts*, CPct*>> seeds, const std::vector<CPcts*>& sheets);
    // The check's parts (PctsCheck.cpp).
    bool RemoveSurplusDots(CNodeTable& table);
    bool AddMissingDots(CNodeTable& table);
    void ReportSymbols(int sheetIndex);
    void ReportOverlaps(const CSheetIndex& index, int i, const AnsiString& name, TRect rect,
                        int sheetIndex);
    void NumberNodes(const CNodeTable& table, int& next);
    int FollowNet(const CNodeTable& table, CNetJoins& joins, TPoint pt, int dir, int node);
};

// The object list of a sheet; null for a null sheet.
CPcts* GetSheetPcts(CSheet* sheet);
