/*
 * Draws a junction dot as a one-circle picture stream, saves and loads it, and hit-tests it around
 * its grid point.
 */
#include "gui/schematic/Dot.h"

#include "gui/common/VC.h"
#include "values/XMLNode.h"

#include <cstdint>
#include <cstdlib>

void DrawDotStream(const CVC* vc, kx9::CCanvas* canvas, TPoint p, int width, TColor colour) {
    const std::int32_t stream[] = {'e', 0, 0, width + 4, 0};
    vc->PictDraw(canvas, p, 0, false, stream, colour, 1, colour);
}

void CDot::DrawPct(CGuiDoc*, kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (!canvas || !vc || vc->OutsideGridRect(m_pos, 2)) return;
    DrawDotStream(vc, canvas, m_pos, m_width, GetColor(m_wireColor, show));
}

bool CDot::SerializePct(CXMLNode* node, CCmps*, bool undo) {
    if (!node) return false;
    if (node->write) node->CreateAttribute("type", "dot");
    SerializeUndoId(node, undo);
    // The result is held back so that the disabled state is still handled when this gives false.
    const bool inside = SerializeSheetPoint(node, "p", m_pos);
    SerializeDisabled(node);
    return inside;
}

bool CDot::IsLinePct(TPoint, TPoint pict) const {
    // A grid step is 32 picture units: a dot at (2, 3) is hit from (58, 90) to (70, 102), edges
    // included.
    return std::abs(pict.x - 32 * m_pos.x) <= 6 && std::abs(pict.y - 32 * m_pos.y) <= 6;
}
