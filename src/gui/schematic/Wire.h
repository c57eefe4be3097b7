#pragma once
// A wire between two grid points, kept in normal form: its first end comes first in (y, x)
// order.

#include "gui/schematic/Pct.h"

class CWire : public CPct {
public:
    TPoint m_pos1{}; // the second end; m_pos is the first

    CWire() = default;
    CWire(TPoint a, TPoint b);

    void Normalize();
    bool IsHorizontal() const { return m_pos.y == m_pos1.y; }
    bool IsVertical() const { return m_pos.x == m_pos1.x && m_pos.y != m_pos1.y; }
    bool IsDiagonal() const { return !IsHorizontal() && !IsVertical(); }

    PCT_TYPE GetPctType() const override { return PCT_WIRE; }
    void DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) override;
    bool SerializePct(CXMLNode* node, CCmps* cmps, bool undo) override;
    bool IsLine(TPoint grid) const override;
    bool IsLinePct(TPoint grid, TPoint pict) const override;
    bool IsRectPct(TRect pict) const override;
    int GetPctPinCount() const override { return 2; }
    TPoint GetPctPinPoint(int i) const override { return i == 0 ? m_pos : m_pos1; }
    int GetPctPinDir(int i) const override;
    TRect GetPctSizeRect(CVC* vc) const override;

protected:
    void MapPoints(const std::function<TPoint(TPoint)>& f) override;
};
