#pragma once
// A ground: a stem from its pin and a triangle pointing away in its direction.

#include "gui/schematic/Pct.h"

#include <cstdint>

class CGround : public CPct {
public:
    static const std::int32_t pict_ground[];

    CGround() = default;
    CGround(TPoint p, int dir) {
        m_pos = p;
        m_dir = dir;
    }

    // One grid step from the pin in the ground's direction.
    TPoint BodyPoint() const;

    PCT_TYPE GetPctType() const override { return PCT_GROUND; }
    void DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) override;
    bool SerializePct(CXMLNode* node, CCmps* cmps, bool undo) override;
    bool IsBody(TPoint grid) const override { return grid == BodyPoint(); }
    TPoint GetBodyCenter(bool) const override { return BodyPoint(); }
    TRect GetBody() const override;
    bool IsLinePct(TPoint grid, TPoint pict) const override;
    int GetPctPinDir(int) const override { return m_dir; }
    TRect GetPctSizeRect(CVC*) const override { return GetBody(); }
};
