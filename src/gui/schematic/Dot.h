#pragma once
// A junction dot: one filled circle where wires meet.

#include "gui/schematic/Pct.h"

class CDot : public CPct {
public:
    CDot() = default;
    explicit CDot(TPoint p) { m_pos = p; }

    PCT_TYPE GetPctType() const override { return PCT_DOT; }
    void DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) override;
    bool SerializePct(CXMLNode* node, CCmps* cmps, bool undo) override;
    bool IsLinePct(TPoint grid, TPoint pict) const override;
    int GetPctPinDir(int) const override { return PIN_DIR_DOT; }
};

// Draws the dot stream (radius width + 4 picture units) at p with line width 1.
void DrawDotStream(const CVC* vc, kx9::CCanvas* canvas, TPoint p, int width, TColor colour);
