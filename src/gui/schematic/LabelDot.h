#pragma once
// The picture of a net label: a dot in a ring, the model's picture, and the label's name and
// value.

#include "gui/schematic/Pct.h"

class CLabelDot : public CPct {
public:
    CLabelDot() = default;
    CLabelDot(CCmps* cmps, int id, TPoint p);

    PCT_TYPE GetPctType() const override { return PCT_LABEL; }
    void DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) override;
    bool SerializePct(CXMLNode* node, CCmps* cmps, bool undo) override;
    TPoint GetBodyCenter(bool twice) const override;
    bool IsLinePct(TPoint grid, TPoint pict) const override;
    int GetPctPinDir(int) const override { return PIN_DIR_LABEL; }
    TRect GetPctSizeRect(CVC* vc) const override;
};
