#pragma once
// A drawing object of a schematic sheet ("picture"): a component symbol, a net label, a
// ground, a junction dot or a wire. The base holds what every kind needs (position,
// orientation, labels, style, flags) and turns, mirrors, moves and places labels once for all
// kinds; each kind answers the drawing, XML and hit-test questions itself.

#include "platform/Types.h"
#include "platform/gui/Canvas.h"

#include <cstdint>
#include <functional>

class CCmp;
class CCmps;
class CGuiDoc;
class CVC;
class CXMLNode;

enum PCT_TYPE : std::int32_t {
    PCT_NONE = 0,
    PCT_LABEL = 1,
    PCT_ELEMENT = 2,
    PCT_GROUND = 3,
    PCT_DOT = 4,
    PCT_WIRE = 5,
};

// Pin direction codes beyond the four grid directions (0 +x, 1 +y, 2 -x, 3 -y).
enum : std::int32_t { PIN_DIR_DIAGONAL_WIRE = 4, PIN_DIR_DOT = 5, PIN_DIR_LABEL = 6 };

class CPct {
public:
    TPoint m_pos{};
    std::int32_t m_dir = 0;
    std::int32_t m_id = 0;
    CCmp* m_cmp = nullptr; // not owned
    bool m_mir = false;
    TPoint m_textPos[2]{}; // name and value label offsets, picture units, own frame
    // A label still at its default place: laid out again for its text and the orientation
    // whenever drawn, until the user moves either label; a read label shows where it was
    // stored.
    bool m_textAuto[2]{};
    std::int32_t m_textDir = 0;
    TRect m_textRect[2]{}; // where the labels were last drawn, pixels
    std::int32_t m_width;  // line width at 32 pixels per grid unit
    std::int32_t m_textSize = 100;
    TColor m_wireColor, m_groundColor, m_elemColor, m_textColor;
    bool m_selected = false;
    bool m_cursor = false;
    bool m_disabled = false;
    std::int32_t m_visited = 0;
    std::int32_t m_rubber = 0; // 0 none, 1 the first end follows a drag, 2 the second
    std::int32_t m_undoId = 0;

    // Style fields come from the preferences in force now; only a colour scheme changes them
    // later (TakeSchemeColors).
    CPct();
    CPct(const CPct&) = default;
    CPct& operator=(const CPct&) = default;
    virtual ~CPct() = default;

    virtual PCT_TYPE GetPctType() const { return PCT_NONE; }
    virtual bool IsPict() const { return false; }
    // show false draws in the background colour, which erases the object.
    virtual void DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show);
    virtual bool SerializePct(CXMLNode* node, CCmps* cmps, bool undo);
    virtual bool IsLine(TPoint grid) const { return grid == m_pos; }
    virtual bool IsBody(TPoint) const { return false; }
    virtual TPoint GetBodyCenter(bool) const { return m_pos; }
    virtual TRect GetBody() const { return {}; }
    virtual bool IsLinePct(TPoint grid, TPoint pict) const;
    virtual bool IsRectPct(TRect pict) const;
    virtual int GetPctPinCount() const { return 1; }
    virtual TPoint GetPctPinPoint(int) const { return m_pos; }
    virtual int GetPctPinDir(int) const { return 0; }
    virtual TRect GetPctSizeRect(CVC* vc) const;

    TColor GetColor(TColor own, bool show) const;
    // The four colours from the preferences again: a new colour scheme holds for what is drawn.
    void TakeSchemeColors();
    void Rotate(int quarter);
    void RotateRect(int quarter, TPoint c, TRect* r);
    void Mirror(int horizontal);
    void MirrorRect(int horizontal, TRect r);
    void MoveSelection(TPoint d);
    void SetPctTextRect(CVC* vc, int k, TRect r);
    // A label offset on the sheet (picture units from m_pos) in the own frame.
    TPoint OwnTextOffset(TPoint sheet) const;

protected:
    // Maps every grid point of the object (a wire's second end too, normalised afterwards).
    virtual void MapPoints(const std::function<TPoint(TPoint)>& f) { m_pos = f(m_pos); }
    // The shared part of the "Pct" attributes.
    void SerializeUndoId(CXMLNode* node, bool undo);
    // A grid point of the object; on reading, false for one outside the sheet, which the node
    // reports and for which the object is not read.
    static bool SerializeSheetPoint(CXMLNode* node, const char* name, TPoint& p);
    void SerializeDisabled(CXMLNode* node);
    // A direction; on reading, the quarter turn 0 to 3 that the stored number stands for.
    static void SerializeDir(CXMLNode* node, const char* name, std::int32_t& dir);
    // Extends r (grid) by the label rectangles that were drawn.
    void AddTextRects(CVC* vc, TRect& r) const;
    // The attributes of a component or label picture from "id" on, in the kind's order; on
    // reading, false when the id names no component in cmps or the point lies outside the
    // sheet. Label offsets read are kept within kSheetLimit picture units.
    bool SerializeCmpPct(CXMLNode* node, CCmps* cmps, bool label);
    // The name and value labels by the display mode (0 nothing, 1 names, 2 both, 3 values);
    // a carried picture only measures them, and a carried label outlines them.
    void DrawLabels(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show, bool outline);
    // Label k (0 name, 1 value) is shown by the display mode.
    bool LabelWanted(CGuiDoc* doc, int k) const;
    // The text of label k when shown; empty otherwise.
    AnsiString LabelText(CGuiDoc* doc, int k) const;
    void ClearTextRects() { m_textRect[0] = m_textRect[1] = TRect{}; }
};

// Rectangle of two points in normal order.
TRect NormalRect(TPoint a, TPoint b);
// The box of a and b widened by margin on every side contains p.
bool InWidenedBox(TPoint p, TPoint a, TPoint b, int margin);
