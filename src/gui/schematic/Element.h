#pragma once
// The picture of a component: its element type's symbol, view and model pictures, pin names of
// subcircuit and custom blocks, and its name and value labels. Without a component it is the
// symbol that the schematic cursor carries.

#include "gui/schematic/Pct.h"
#include "platform/Text.h"

#include <cstdint>
#include <functional>
#include <vector>

struct SElemType;
struct SElemView;

class CPcts;

class CElement : public CPct {
public:
    std::int32_t m_view = 0; // the view when there is no component
    const SElemType* m_type = nullptr;

    CElement() = default;

    // The carried symbol of a type: false when the registry has no such type.
    bool SetCursElement(const AnsiString& typeCode, TPoint p, int dir, int view);
    // Shows cmp (its id, type and the type's label points for the direction).
    void SetCmp(CCmp* cmp);

    int GetViewCount() const;
    int GetCurrentView() const;
    const SElemView* GetView() const;

    PCT_TYPE GetPctType() const override { return PCT_ELEMENT; }
    void DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) override;
    bool SerializePct(CXMLNode* node, CCmps* cmps, bool undo) override;
    bool IsLine(TPoint grid) const override;
    bool IsBody(TPoint grid) const override;
    TPoint GetBodyCenter(bool twice) const override;
    TRect GetBody() const override;
    bool IsLinePct(TPoint grid, TPoint pict) const override;
    int GetPctPinCount() const override;
    TPoint GetPctPinPoint(int i) const override;
    int GetPctPinDir(int i) const override;
    TRect GetPctSizeRect(CVC* vc) const override;

    // Steps the view; with step 0 only answers whether there is more than one view.
    bool PlusMinusView(int step);
    // The plus and minus keys: steps the view and flips the symbol when the view wraps.
    void PlusMinus(int step);

    // A pin name to draw: at the pin point, turned and aligned as the text drawing takes it.
    struct SPinName {
        AnsiString text;
        TPoint pin;
        TPoint offset;
        int dir;
        int align;
        int percent;
    };
    // The pin names of a subcircuit block (outside its body) and of a custom block (inside);
    // none for other components and for a carried symbol.
    std::vector<SPinName> GetPinNames() const;

    // The sheet's pictures while the sheet draws this one: its labels laid out at their
    // default places keep clear of the other symbols and wires, and of the labels of the
    // pictures before it. Null when drawn alone (a carried symbol).
    const CPcts* m_neighbours = nullptr;

private:
    // Each box of the symbol's strokes and discs (round true), in picture units from origin
    // (grid), widened by the pen's reach.
    void ForShapeBoxes(const std::function<void(TRect, bool)>& take, TPoint origin) const;
    bool StepView(int step, bool& wrapped);
    void BodyPoints(TPoint& b0, TPoint& b1) const;
    void DrawPinNames(kx9::CCanvas* canvas, CVC* vc, TColor c);
    // The name and value labels still at their default place, laid out for the texts shown.
    void PlaceDefaultLabels(CGuiDoc* doc, kx9::CCanvas* canvas, const CVC* vc);
};
