/*
 * Holds the state of the schematic cursor and draws it in XOR mode: a plain pointer, a carried
 * element, a dragged group, a wire being laid out or a selection rectangle. The Start, Move,
 * Create and Offset methods only change that state, and DrawCurs turns it into pixels. A second
 * DrawCurs with unchanged state removes what the first one drew, so the old picture has to be
 * erased before the position, direction or mode changes.
 */
#include "gui/schematic/Curs.h"

#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Element.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/schematic/Wire.h"
#include "values/XMLNode.h"

#include <algorithm>

// An open arrowhead with its tip at (16, 0), used when there is a direction. The next table is a
// diamond for m_dir below 0, and the third a small square added in the wire branch of DrawCurs.
const std::int32_t CCurs::CursPict[] = {'m', 2, -14, 'l', 16, 0, 'l', 2, 14, 0};
const std::int32_t CCurs::CursNoDirPict[] = {'m', 0,   -16, 'l', 16,  0, 'l', 0,
                                             16,  'l', -16, 0,   'l', 0, -16, 0};
const std::int32_t CCurs::CursLinePict[] = {'m', 6,   6, 'l', -6,  6, 'l', -6,
                                            -6,  'l', 6, -6,  'l', 6, 6,   0};

namespace {

// Marks the wire as belonging to the cursor, like the carried element and the dragged pictures.
std::unique_ptr<CWire> CursorWire() {
    auto w = std::make_unique<CWire>();
    w->m_cursor = true;
    return w;
}

} // namespace

CCurs::CCurs(CGuiDoc* doc)
    : m_line1(CursorWire()), m_line2(CursorWire()), m_lineDiag(CursorWire()), m_doc(doc) {}

CCurs::~CCurs() {
    // The dragged pictures refer to the dragged components: they go first.
    ClearDrag();
}

// One routine both reads and writes; node->write tells which. A null node returns false and leaves
// the cursor unchanged.
bool CCurs::SerializeCurs(CXMLNode* node) {
    if (!node) return false;
    node->AttributePoint("p", m_pos);
    m_dir = node->AttributeInt("dir", m_dir);
    // The cursor is where the keys place pictures: never beyond the view's reach.
    if (!node->write)
        m_pos = {std::clamp(m_pos.x, -kViewLimit, kViewLimit),
                 std::clamp(m_pos.y, -kViewLimit, kViewLimit)};
    return true;
}

void CCurs::DrawCurs(kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (m_mode == kScrollMode || !canvas || !vc) return;
    const TColor old_colour = canvas->PenColor();
    const int old_width = canvas->PenWidth();
    const kx9::PenMode old_mode = canvas->GetPenMode();
    // XOR with this value over the background gives the cursor colour, since b ^ (b ^ c) = c.
    const TColor xor_colour = Preferences.CirBckColor ^ Preferences.CirCursColor;
    canvas->SetPenColor(xor_colour);
    canvas->SetPenWidth(1);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenMode(kx9::PenMode::Xor);
    // Drawing changes state here: wire mode drops a pending selection rectangle.
    if (m_mode == kWireMode) m_rectSelection = false;
    auto restore = [&] {
        canvas->SetPenMode(old_mode);
        canvas->SetPenStyle(kx9::PenStyle::Solid);
        canvas->SetPenWidth(old_width);
        canvas->SetPenColor(old_colour);
    };
    if (m_textMoving) {
        DrawRect(canvas, m_textRect);
        restore();
        return;
    }
    bool rect = true;
    // While a rectangle is being pulled out it replaces the cursor. Otherwise dragged pictures
    // take precedence over a carried element, and that over the plain pointer.
    if (!m_rectActive) {
        const std::int32_t* cursor = m_dir < 0 ? CursNoDirPict : CursPict;
        const int dir = m_dir < 0 ? 0 : m_dir;
        if (m_dragPcts) {
            for (const auto& p : m_dragPcts->m_pcts)
                p->DrawPct(m_doc, canvas, vc, true);
            rect = m_rectSelection;
        } else if (m_elem) {
            m_elem->m_cursor = true;
            m_elem->DrawPct(m_doc, canvas, vc, show);
            rect = false;
        } else if (m_mode == kSelectMode) {
            vc->PictDraw(canvas, m_pos, dir, false, cursor, xor_colour, Preferences.CirCursWidth,
                         xor_colour);
            rect = m_rectSelection;
        } else {
            for (CWire* w : {m_line1.get(), m_line2.get(), m_lineDiag.get()})
                w->m_width = Preferences.CirWireWidth;
            vc->PictDraw(canvas, m_pos, dir, false, cursor, xor_colour, Preferences.CirCursWidth,
                         xor_colour);
            vc->PictDraw(canvas, m_pos, 0, false, CursLinePict, xor_colour,
                         Preferences.CirCursWidth, xor_colour);
            if (m_lineActive) {
                if (m_diagonal) {
                    m_lineDiag->DrawPct(m_doc, canvas, vc, true);
                } else {
                    m_line1->DrawPct(m_doc, canvas, vc, true);
                    if (!m_oneLeg) m_line2->DrawPct(m_doc, canvas, vc, true);
                }
            }
            rect = false;
        }
    }
    if (rect) DrawSelectionRect(canvas, vc);
    restore();
}

void CCurs::DrawSelectionRect(kx9::CCanvas* canvas, CVC* vc) {
    canvas->SetPenMode(kx9::PenMode::Xor);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenWidth(1);
    canvas->SetPenColor(Preferences.CirBckColor ^ Preferences.CirCursColor);
    // The corners may be in either order until EndSelectionRect, hence min and max. With m_size 8,
    // screen corners (40, 10) and (20, 30) give a frame from (18, 8) to (42, 32).
    const TPoint a = vc->GridToScreen({m_selRect.left, m_selRect.top});
    const TPoint b = vc->GridToScreen({m_selRect.right, m_selRect.bottom});
    const int m = vc->m_size / 4;
    DrawRect(canvas, std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m,
             std::max(a.y, b.y) + m);
}

// An empty code just drops the carried element. If SetCursElement fails, both m_elem and
// m_elemType stay cleared, so the two always agree here.
void CCurs::SetElem(const AnsiString& typeCode) {
    ClearElem();
    if (typeCode.empty()) return;
    // A carried element needs a real direction, so "none" becomes 0.
    if (m_dir < 0) m_dir = 0;
    auto elem = std::make_unique<CElement>();
    if (!elem->SetCursElement(typeCode, m_pos, m_dir, 0)) return;
    elem->m_cursor = true;
    m_elem = std::move(elem);
    m_elemType = typeCode;
}

void CCurs::ClearElem() {
    m_elem.reset();
    m_elemType.clear();
}

void CCurs::StartSelectionRect(TPoint p) {
    m_selRect = {p.x, p.y, p.x, p.y};
}

void CCurs::MoveSelectionRect(TPoint p) {
    m_selRect.right = p.x;
    m_selRect.bottom = p.y;
    // Going back to the starting point makes this false again, and DrawCurs shows the cursor
    // instead of an empty frame.
    m_rectActive = m_selRect.right != m_selRect.left || m_selRect.bottom != m_selRect.top;
}

TRect CCurs::EndSelectionRect() {
    m_selRect = NormalRect({m_selRect.left, m_selRect.top}, {m_selRect.right, m_selRect.bottom});
    m_rectActive = false;
    return m_selRect;
}

// Replaces any earlier drag and returns the number of pictures read, 0 for a null node.
int CCurs::CreateDrag(CXMLNode* node) {
    ClearDrag();
    if (!node) return 0;
    CDoc* doc = m_doc && m_doc->m_doc ? m_doc->m_doc.get() : nullptr;
    m_dragCmps = std::make_unique<CCmps>(doc);
    m_dragPcts = std::make_unique<CPcts>(nullptr);
    // Components are read first because the pictures are then read against m_dragCmps.
    if (CXMLNode* cmps = node->GetNode("Cmps", 0)) m_dragCmps->SerializeCmps(cmps);
    if (CXMLNode* pcts = node->GetNode("Pcts", 0))
        m_dragPcts->SerializePcts(pcts, m_dragCmps.get(), true);
    for (const auto& p : m_dragPcts->m_pcts) {
        p->m_selected = true;
        p->m_cursor = true;
    }
    return m_dragPcts->GetSize();
}

// Shifts pictures, cursor and rectangle by the same delta, so they keep their relative places.
void CCurs::OffsetSelection(TPoint delta, bool movePoint, TPoint origin) {
    if (m_dragPcts) m_dragPcts->OffsetSelection(delta, movePoint, origin, false);
    m_pos = {m_pos.x + delta.x, m_pos.y + delta.y};
    m_selRect = {m_selRect.left + delta.x, m_selRect.top + delta.y, m_selRect.right + delta.x,
                 m_selRect.bottom + delta.y};
}

void CCurs::ClearDrag() {
    m_dragPcts.reset();
    m_dragCmps.reset();
}

// All three wires start with zero length at p; a corner equal to the start tells MoveLine that no
// axis is chosen yet.
void CCurs::StartLine(TPoint p) {
    m_oneLeg = true;
    m_lineActive = true;
    m_pos = p;
    m_line1->m_pos = m_line1->m_pos1 = p;
    m_lineDiag->m_pos = m_lineDiag->m_pos1 = p;
    m_line2->m_pos = m_line2->m_pos1 = p;
}

// Routes an L from start S through corner C to p. From S (0, 0), p (3, 0) gives one horizontal
// leg; p (3, 2) then keeps C at (3, 0) and adds a second leg; p (0, 2) folds it into one vertical
// leg.
void CCurs::MoveLine(TPoint p) {
    // The first leg keeps S fixed in m_pos and its corner C in m_pos1, unnormalised while drawn.
    const TPoint s = m_line1->m_pos;
    TPoint c = m_line1->m_pos1;
    m_lineDiag->m_pos = s;
    m_lineDiag->m_pos1 = p;
    if (m_oneLeg) {
        if (c != s) {
            if (s.y != c.y) {
                const bool off = c.x != p.x;
                c.y = p.y;
                if (off) m_oneLeg = false;
            } else {
                const bool off = c.y != p.y;
                c.x = p.x;
                if (off) m_oneLeg = false;
            }
        } else if (p.x != s.x) {
            // The first movement picks the axis of the first leg; x wins when both coordinates
            // change.
            c.x = p.x;
        } else {
            c.y = p.y;
        }
    } else if (c == p) {
        m_oneLeg = true;
    } else if (s.y != c.y) {
        // The first leg is vertical. Once p is level with S a single horizontal leg reaches it;
        // otherwise the corner slides along S's column.
        if (p.y == s.y) {
            c = p;
            m_oneLeg = true;
        } else {
            c.y = p.y;
        }
    } else {
        if (p.x == s.x) {
            c = p;
            m_oneLeg = true;
        } else {
            c.x = p.x;
        }
    }
    m_line1->m_pos1 = c;
    m_line2->m_pos = c;
    m_line2->m_pos1 = p;
    m_pos = p;
    // m_dir follows the last leg: 0 towards larger x, 1 larger y, 2 smaller x, 3 smaller y, and -1
    // while the line has no length.
    if (m_oneLeg) {
        if (c == s)
            m_dir = -1;
        else if (c.x == s.x)
            m_dir = c.y > s.y ? 1 : 3;
        else
            m_dir = c.x > s.x ? 0 : 2;
    } else if (c.x == p.x) {
        m_dir = p.y > s.y ? 1 : 3;
    } else {
        m_dir = p.x < c.x ? 2 : 0;
    }
}
