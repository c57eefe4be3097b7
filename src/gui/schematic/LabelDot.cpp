/*
 * Draws, stores and hit-tests the picture of a net label. Drawing also decides which label
 * rectangles are current, and GetPctSizeRect builds on them, so the reported size follows the last
 * draw. The shared base does the text and most of the XML work.
 */
#include "gui/schematic/LabelDot.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "gui/schematic/Dot.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/VC.h"
#include "values/XMLNode.h"

#include <cstdint>
#include <cstdlib>

CLabelDot::CLabelDot(CCmps* cmps, int id, TPoint p) {
    m_id = id;
    m_pos = p;
    m_textPos[0] = {16, -24};
    m_textPos[1] = {16, 24};
    m_textDir = 0;
    m_cmp = cmps ? cmps->GetCmp(id) : nullptr;
}

// Mirror subtracts the position from the doubled centre, so a label mirrored alone stays on its
// own point.
TPoint CLabelDot::GetBodyCenter(bool twice) const {
    return twice ? TPoint{2 * m_pos.x, 2 * m_pos.y} : m_pos;
}

bool CLabelDot::IsLinePct(TPoint, TPoint pict) const {
    // Accepts 12 picture units either way at 32 per grid unit: for position (2, 3), 52 to 76
    // across and 84 to 108 down.
    return std::abs(pict.x - 32 * m_pos.x) <= 12 && std::abs(pict.y - 32 * m_pos.y) <= 12;
}

TRect CLabelDot::GetPctSizeRect(CVC* vc) const {
    TRect r{m_pos.x, m_pos.y, m_pos.x, m_pos.y};
    AddTextRects(vc, r);
    return r;
}

bool CLabelDot::SerializePct(CXMLNode* node, CCmps* cmps, bool undo) {
    if (!node) return false;
    if (node->write) node->CreateAttribute("type", "label");
    SerializeUndoId(node, undo);
    return SerializeCmpPct(node, cmps, true);
}

void CLabelDot::DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (!canvas || !vc) return;
    if (vc->OutsideGridRect(m_pos, 2)) {
        // Emptied rectangles are skipped by AddTextRects, so text no longer drawn does not enlarge
        // the picture.
        ClearTextRects();
        return;
    }
    DrawDotStream(vc, canvas, m_pos, m_width, GetColor(m_wireColor, show));
    const TColor c = GetColor(m_elemColor, show);
    const std::int32_t ring[] = {'c', 0, 0, 2 * m_width + 6, 0};
    vc->PictDraw(canvas, m_pos, 0, false, ring, c, m_width, c);
    if (vc->m_size <= 7) {
        ClearTextRects();
        return;
    }
    if (!m_cmp) return;
    if (const SElemModel* model = m_cmp->GetModel(); model && model->overlay)
        vc->PictDraw(canvas, m_pos, m_dir, m_mir, model->overlay, c, m_width, 0x000000);
    DrawLabels(doc, canvas, vc, show, true);
}
