/*
 * Draws, stores and hit-tests a ground symbol attached at m_pos; m_dir turns both the picture and
 * the single grid point that serves as its body.
 */
#include "gui/schematic/Ground.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/VC.h"
#include "values/XMLNode.h"

// A stub from the connection point to 28, then a closed triangle with its tip at 40; the final 0
// ends the stream.
const std::int32_t CGround::pict_ground[] = {'m', 0, 0,   'l', 28,  0,   'm', 28, 12, 'l',
                                             40,  0, 'l', 28,  -12, 'l', 28,  12, 0};

TPoint CGround::BodyPoint() const {
    const TPoint d = Dir({1, 0}, m_dir, false);
    return {m_pos.x + d.x, m_pos.y + d.y};
}

TRect CGround::GetBody() const {
    const TPoint b = BodyPoint();
    return {b.x, b.y, b.x, b.y};
}

void CGround::DrawPct(CGuiDoc*, kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (!canvas || !vc || vc->OutsideGridRect(m_pos, 2)) return;
    const TColor c = GetColor(m_groundColor, show);
    vc->PictDraw(canvas, m_pos, m_dir, false, pict_ground, c, m_width, c);
}

bool CGround::SerializePct(CXMLNode* node, CCmps*, bool undo) {
    if (!node) return false;
    if (node->write) node->CreateAttribute("type", "gnd");
    SerializeUndoId(node, undo);
    const bool inside = SerializeSheetPoint(node, "p", m_pos);
    SerializeDir(node, "dir", m_dir);
    SerializeDisabled(node);
    return inside;
}

bool CGround::IsLinePct(TPoint grid, TPoint pict) const {
    if (IsBody(grid)) return true;
    if (grid != m_pos) return false;
    // The stub counts from 12 to 28 units out: at (2, 3) with direction 0 it runs from (76, 96) to
    // (92, 96).
    const TPoint s = Dir({12, 0}, m_dir, false), e = Dir({16, 0}, m_dir, false);
    const TPoint a{32 * m_pos.x + s.x, 32 * m_pos.y + s.y};
    return InWidenedBox(pict, a, {a.x + e.x, a.y + e.y}, 6);
}
