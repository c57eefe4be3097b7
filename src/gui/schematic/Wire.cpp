#include "gui/schematic/Wire.h"

#include "gui/common/VC.h"
#include "platform/Clock.h"
#include "values/XMLNode.h"

#include <cstdint>
#include <utility>

CWire::CWire(TPoint a, TPoint b) {
    m_pos = a;
    m_pos1 = b;
    Normalize();
}

void CWire::Normalize() {
    const bool ordered = m_pos.y < m_pos1.y || (m_pos.y == m_pos1.y && m_pos.x <= m_pos1.x);
    if (!ordered) std::swap(m_pos, m_pos1);
}

void CWire::DrawPct(CGuiDoc*, kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (!canvas || !vc) return;
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenColor(GetColor(m_wireColor, show));
    canvas->SetPenWidth(kx9::MulDiv(m_width, vc->m_size, 32));
    const TPoint a = vc->GridToScreen(m_pos), b = vc->GridToScreen(m_pos1);
    canvas->MoveTo(a.x, a.y);
    canvas->LineTo(b.x, b.y);
}

bool CWire::SerializePct(CXMLNode* node, CCmps*, bool undo) {
    if (!node) return false;
    if (node->write) node->CreateAttribute("type", "wire");
    SerializeUndoId(node, undo);
    const bool inside0 = SerializeSheetPoint(node, "p0", m_pos);
    const bool inside1 = SerializeSheetPoint(node, "p1", m_pos1);
    if (node->write) {
        if (m_rubber != 0) node->CreateAttributeInt("rubber", m_rubber);
    } else {
        m_rubber = node->GetAttributeInt("rubber", 0);
    }
    SerializeDisabled(node);
    return inside0 && inside1;
}

bool CWire::IsLine(TPoint pt) const {
    if (IsDiagonal()) return pt == m_pos || pt == m_pos1;
    if (IsHorizontal())
        return pt.y == m_pos.y && pt.x >= std::min(m_pos.x, m_pos1.x) &&
               pt.x <= std::max(m_pos.x, m_pos1.x);
    return pt.x == m_pos.x && pt.y >= m_pos.y && pt.y <= m_pos1.y;
}

bool CWire::IsLinePct(TPoint, TPoint pict) const {
    return IsRectPct({pict.x - 6, pict.y - 6, pict.x + 6, pict.y + 6});
}

bool CWire::IsRectPct(TRect r) const {
    const TPoint a{32 * m_pos.x, 32 * m_pos.y}, b{32 * m_pos1.x, 32 * m_pos1.y};
    const TRect box = NormalRect(a, b);
    if (r.right < box.left || r.left > box.right || r.bottom < box.top || r.top > box.bottom)
        return false;
    if (!IsDiagonal()) return true;
    auto side = [&](std::int64_t x, std::int64_t y) {
        return (x - a.x) * std::int64_t(b.y - a.y) > (y - a.y) * std::int64_t(b.x - a.x);
    };
    const bool s = side(r.left, r.top);
    return side(r.right, r.top) != s || side(r.left, r.bottom) != s || side(r.right, r.bottom) != s;
}

int CWire::GetPctPinDir(int i) const {
    if (IsDiagonal()) return PIN_DIR_DIAGONAL_WIRE;
    int d;
    if (IsHorizontal())
        d = m_pos1.x > m_pos.x ? 0 : 2;
    else
        d = m_pos1.y > m_pos.y ? 1 : 3;
    return i == 1 ? (d + 2) % 4 : d;
}

TRect CWire::GetPctSizeRect(CVC*) const {
    return NormalRect(m_pos, m_pos1);
}

void CWire::MapPoints(const std::function<TPoint(TPoint)>& f) {
    m_pos = f(m_pos);
    m_pos1 = f(m_pos1);
    Normalize();
}
