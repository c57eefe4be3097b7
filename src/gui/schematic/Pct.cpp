/*
 * Holds the geometry, colour, label and XML work that the kinds of picture share. Positions are in
 * grid units and label offsets in picture units, 32 to a grid unit, while drawn label rectangles
 * are in pixels and need a CVC to convert. Drawing refreshes m_textRect and AddTextRects reads it
 * later, so a size that includes labels is as current as the last draw. The XML helpers work both
 * ways, with node->write choosing the direction.
 */
#include "gui/schematic/Pct.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "values/XMLNode.h"

#include <algorithm>

TRect NormalRect(TPoint a, TPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool InWidenedBox(TPoint p, TPoint a, TPoint b, int margin) {
    const TRect r = NormalRect(a, b);
    return p.x >= r.left - margin && p.x <= r.right + margin && p.y >= r.top - margin &&
           p.y <= r.bottom + margin;
}

CPct::CPct()
    : m_width(Preferences.CirWireWidth), m_wireColor(Preferences.CirWireColor),
      m_groundColor(Preferences.CirGroundColor), m_elemColor(Preferences.CirElemColor),
      m_textColor(Preferences.CirFont.color) {}

void CPct::DrawPct(CGuiDoc*, kx9::CCanvas*, CVC*, bool) {}

bool CPct::SerializePct(CXMLNode*, CCmps*, bool) {
    return true;
}

bool CPct::IsLinePct(TPoint, TPoint) const {
    return false;
}

bool CPct::IsRectPct(TRect r) const {
    // No CVC is passed, so label text, which needs one to be converted, does not count for the
    // selection.
    const TRect s = GetPctSizeRect(nullptr);
    // Scales the grid rectangle to picture units and tests for overlap; touching edges count. A
    // size of 2 to 4 across becomes 64 to 128, so a rectangle starting at 128 still meets it and
    // one starting at 129 does not.
    return !(s.left * 32 > r.right || s.top * 32 > r.bottom || s.right * 32 < r.left ||
             s.bottom * 32 < r.top);
}

TRect CPct::GetPctSizeRect(CVC*) const {
    return {m_pos.x, m_pos.y, m_pos.x, m_pos.y};
}

// The order sets the priority: erasing beats everything, then the carried state, the selection and
// the disabled state. A selected disabled picture therefore shows the selection colour.
TColor CPct::GetColor(TColor own, bool show) const {
    if (!show) return Preferences.CirBckColor;
    if (m_cursor) return Preferences.CirBckColor ^ Preferences.CirCursColor;
    if (m_selected) return Preferences.CirSelColor;
    if (m_disabled) return Preferences.CirDisabledColor;
    return own;
}

void CPct::TakeSchemeColors() {
    m_wireColor = Preferences.CirWireColor;
    m_groundColor = Preferences.CirGroundColor;
    m_elemColor = Preferences.CirElemColor;
    m_textColor = Preferences.CirFont.color;
}

// Turns about the body centre, so m_pos moves whenever it is not that centre.
void CPct::Rotate(int quarter) {
    const TPoint c = GetBodyCenter(false);
    const TPoint d = Dir({m_pos.x - c.x, m_pos.y - c.y}, quarter, false);
    m_pos = {c.x + d.x, c.y + d.y};
    // The second modulo keeps the direction in 0 to 3 for negative turns: 0 turned by -1 gives -1,
    // then 3.
    m_dir = ((m_dir + quarter) % 4 + 4) % 4;
}

// Has two uses: given r, it turns only that rectangle about c and leaves the picture alone; given
// null, it turns the picture's points and direction.
void CPct::RotateRect(int quarter, TPoint c, TRect* r) {
    auto turn = [c, quarter](TPoint p) {
        const TPoint d = Dir({p.x - c.x, p.y - c.y}, quarter, false);
        return TPoint{c.x + d.x, c.y + d.y};
    };
    if (r) {
        // Only an odd quarter exchanges width and height; for other values the rectangle is left
        // as it is.
        if (quarter != 1 && quarter != 3) return;
        *r = NormalRect(turn({r->left, r->top}), turn({r->right, r->bottom}));
        return;
    }
    MapPoints(turn);
    // A label keeps its direction when it is turned with a selection, and only its point moves.
    if (GetPctType() != PCT_LABEL) m_dir = ((m_dir + quarter) % 4 + 4) % 4;
}

void CPct::Mirror(int horizontal) {
    // Asks for twice the centre, so a body centre that falls on half a grid unit still mirrors in
    // whole numbers.
    const TPoint c = GetBodyCenter(true);
    if (horizontal) {
        // Swaps directions 0 and 2 and keeps 1 and 3; the vertical case below swaps 1 and 3
        // instead.
        m_dir = ((2 - m_dir) % 4 + 4) % 4;
        m_pos.x = c.x - m_pos.x;
    } else {
        m_dir = ((-m_dir) % 4 + 4) % 4;
        m_pos.y = c.y - m_pos.y;
    }
    m_mir = !m_mir;
}

void CPct::MirrorRect(int horizontal, TRect r) {
    // The sum of opposite edges is twice the centre, which avoids halving: with edges 2 and 8, a
    // point at 3 goes to 10 - 3 = 7.
    const TPoint c{r.left + r.right, r.top + r.bottom};
    if (horizontal) {
        m_dir = ((2 - m_dir) % 4 + 4) % 4;
        MapPoints([c](TPoint p) { return TPoint{c.x - p.x, p.y}; });
    } else {
        m_dir = ((-m_dir) % 4 + 4) % 4;
        MapPoints([c](TPoint p) { return TPoint{p.x, c.y - p.y}; });
    }
    m_mir = !m_mir;
}

void CPct::MoveSelection(TPoint d) {
    MapPoints([d](TPoint p) { return TPoint{p.x + d.x, p.y + d.y}; });
}

void CPct::SetPctTextRect(CVC* vc, int k, TRect r) {
    if (!vc || k < 0 || k > 1) return;
    const TPoint centre = vc->ScreenToPct({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // The centre of the dropped rectangle becomes an offset from m_pos, stored in the picture's
    // own frame so that the label follows later turns and mirrorings.
    m_textPos[k] = OwnTextOffset({centre.x - 32 * m_pos.x, centre.y - 32 * m_pos.y});
    // The user arranges the labels from now on: the other one stays too.
    m_textAuto[0] = m_textAuto[1] = false;
}

TPoint CPct::OwnTextOffset(TPoint sheet) const {
    // Turns back by the direction first and then undoes the mirroring; the two steps do not
    // commute.
    TPoint off = Dir(sheet, -m_dir, false);
    if (m_mir) off.y = -off.y;
    return off;
}

void CPct::SerializeUndoId(CXMLNode* node, bool undo) {
    if (node->write) {
        if (undo) node->CreateAttributeInt("undo_id", m_undoId);
    } else {
        // A node without the attribute leaves the present id unchanged.
        m_undoId = node->GetAttributeInt("undo_id", m_undoId);
    }
}

void CPct::SerializeDisabled(CXMLNode* node) {
    if (node->write) {
        // Written only when set, so on reading a missing attribute means enabled.
        if (m_disabled) node->CreateAttributeBool("disabled", true);
    } else {
        m_disabled = node->GetAttributeBool("disabled", false);
    }
}

void CPct::AddTextRects(CVC* vc, TRect& r) const {
    if (!vc) return;
    for (const TRect& t : m_textRect) {
        // Zero width marks a label that is not drawn; including it would stretch the size towards
        // the screen origin.
        if (t.left == t.right) continue;
        const TPoint a = vc->ScreenToGrid({t.left, t.top}),
                     b = vc->ScreenToGrid({t.right, t.bottom});
        // Both corners enter each minimum and maximum, so the order of the converted corners does
        // not matter.
        r.left = std::min({r.left, a.x, b.x});
        r.right = std::max({r.right, a.x, b.x});
        r.top = std::min({r.top, a.y, b.y});
        r.bottom = std::max({r.bottom, a.y, b.y});
    }
}

bool CPct::SerializeSheetPoint(CXMLNode* node, const char* name, TPoint& p) {
    node->AttributePoint(name, p);
    if (node->write || InSheet(p)) return true;
    node->AddWrongValueError(name);
    return false;
}

void CPct::SerializeDir(CXMLNode* node, const char* name, std::int32_t& dir) {
    // On reading, -1 becomes 3 and 6 becomes 2.
    dir = node->AttributeInt(name, dir);
    // Every use turns by the direction modulo 4; the sums it goes into stay small.
    if (!node->write) dir = (dir % 4 + 4) % 4;
}

bool CPct::SerializeCmpPct(CXMLNode* node, CCmps* cmps, bool label) {
    m_id = node->AttributeInt("id", m_id);
    // A point outside the sheet does not stop the reading: the remaining attributes are still
    // taken and the failure is returned at the end.
    bool inside = true;
    if (label) {
        SerializeDir(node, "dir", m_dir);
        m_mir = node->AttributeInt("mir", m_mir ? 1 : 0) != 0;
        inside = SerializeSheetPoint(node, "p", m_pos);
    } else {
        inside = SerializeSheetPoint(node, "p", m_pos);
        SerializeDir(node, "dir", m_dir);
        m_mir = node->AttributeInt("mir", m_mir ? 1 : 0) != 0;
    }
    for (int k = 0; k < 2; ++k) {
        TPoint& t = m_textPos[k];
        node->AttributePoint(k == 0 ? "text0" : "text1", t);
        // A label is drawn at its picture's point plus its offset: a far one would take the
        // sum out of 32 bits; it is only moved, as it carries nothing of the circuit.
        if (!node->write)
            t = {std::clamp(t.x, -kSheetLimit, kSheetLimit),
                 std::clamp(t.y, -kSheetLimit, kSheetLimit)};
    }
    SerializeDir(node, "textdir", m_textDir);
    SerializeDisabled(node);
    if (node->write) return true;
    m_textAuto[0] = m_textAuto[1] = false;
    // Reading needs the components: with null cmps the picture has no component and the result is
    // false. Writing has returned before this, so it can do without them.
    m_cmp = cmps ? cmps->GetCmp(m_id) : nullptr;
    return inside && m_cmp != nullptr;
}

bool CPct::LabelWanted(CGuiDoc* doc, int k) const {
    // Without a document the mode is 0, which shows neither label; LabelText relies on this when
    // it uses doc after the check.
    const int mode = doc ? doc->m_displayMode : 0;
    return m_cmp && (k == 0 ? (mode == 1 || mode == 2) : (mode == 2 || mode == 3));
}

AnsiString CPct::LabelText(CGuiDoc* doc, int k) const {
    if (!LabelWanted(doc, k)) return {};
    return k == 0 ? doc->GetNameToDisplay(m_cmp, doc->IsACSource(m_cmp))
                  : doc->GetValueToDisplay(m_cmp);
}

void CPct::DrawLabels(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show, bool outline) {
    const TColor t = GetColor(m_textColor, show);
    const kx9::CFont& font = Preferences.CirFont;
    for (int k = 0; k < 2; ++k) {
        if (!LabelWanted(doc, k)) {
            // Empties the rectangle of a hidden label, so its old place no longer counts in
            // AddTextRects.
            m_textRect[k] = {};
            continue;
        }
        m_textRect[k] = vc->TextDraw(canvas, &font, m_pos, m_dir, m_mir, m_textPos[k], m_textDir,
                                     LabelText(doc, k), t, m_textSize, !m_cursor, -1);
        if (m_cursor && outline) DrawRect(canvas, m_textRect[k]);
    }
}
