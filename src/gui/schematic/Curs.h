#pragma once
// The cursor of a sheet: the grid point and direction at which keyboard commands act, the
// sheet's cursor mode, and the transient objects of an editing gesture that are drawn over the
// schematic without being part of it: the carried component, the wire being drawn, the
// selection rectangle, the rectangle of a text being moved and the dragged copy of the
// selection. Everything is drawn in XOR, so drawing the same state twice removes it.

#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"

#include <cstdint>
#include <memory>

class CCmps;
class CElement;
class CGuiDoc;
class CPcts;
class CVC;
class CWire;
class CXMLNode;

class CCurs {
public:
    enum : std::int32_t { kSelectMode = 0, kWireMode = 1, kScrollMode = 2 };

    TPoint m_pos{};
    std::int32_t m_dir = 0; // 0 +x, 1 +y, 2 -x, 3 -y, -1 none
    std::int32_t m_mode = kSelectMode;
    std::unique_ptr<CElement> m_elem; // the carried component picture
    AnsiString m_elemType;
    TRect m_textRect{}; // pixels
    std::unique_ptr<CWire> m_line1, m_line2, m_lineDiag;
    bool m_diagonal = false;
    bool m_lineActive = false;
    bool m_lineStarted = false;
    bool m_oneLeg = false;
    bool m_rectActive = false;
    bool m_textMoving = false;
    bool m_rectSelection = false;
    TRect m_selRect{}; // grid; while drawn: first corner the start, second the current point
    std::unique_ptr<CPcts> m_dragPcts;
    std::unique_ptr<CCmps> m_dragCmps;

    // Picture streams in picture units, at the cursor point and turned by its direction.
    static const std::int32_t CursPict[];
    static const std::int32_t CursNoDirPict[];
    static const std::int32_t CursLinePict[];

    // doc only gives the carried component and the dragged copy their label texts.
    explicit CCurs(CGuiDoc* doc = nullptr);
    CCurs(const CCurs&) = delete;
    CCurs& operator=(const CCurs&) = delete;
    virtual ~CCurs();

    // "p" and "dir"; absent attributes keep the current values, a position read is kept
    // within kViewLimit. False for a null node.
    bool SerializeCurs(CXMLNode* node);
    // Nothing in scroll mode or without a canvas; show goes to the carried component.
    void DrawCurs(kx9::CCanvas* canvas, CVC* vc, bool show);

    // An empty code drops the carried component; an unknown one carries nothing.
    void SetElem(const AnsiString& typeCode);
    void ClearElem();

    void StartSelectionRect(TPoint p);
    void MoveSelectionRect(TPoint p);
    TRect EndSelectionRect();

    // The dragged copy from a "KX9_drag" fragment; the number of its pictures.
    int CreateDrag(CXMLNode* node);
    void OffsetSelection(TPoint delta, bool movePoint, TPoint origin);
    void ClearDrag();

    void StartLine(TPoint p);
    void MoveLine(TPoint p);

private:
    void DrawSelectionRect(kx9::CCanvas* canvas, CVC* vc);

    CGuiDoc* m_doc;
};
