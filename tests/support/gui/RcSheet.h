#pragma once
// An RC low-pass drawn on the first sheet of a new document, for tests that run it: V1 (1 V)
// drives R1 (1 kOhm) into C1 (1 uF, starting discharged), the source and the capacitor
// grounded. Every connection is a wire with its corner below the parts, so no wire runs
// through a pin; Place, Connect and Ground add more parts the same way.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "models/ElemV.h"

#include <memory>

namespace kx9test {

struct SRcSheet {
    std::unique_ptr<CGuiDoc> doc = std::make_unique<CGuiDoc>();
    CCmp* v = nullptr;
    CCmp* r = nullptr;
    CCmp* c = nullptr;
    CElement* ev = nullptr; // the pictures of V1, R1 and C1
    CElement* er = nullptr;
    CElement* ec = nullptr;
    int corner = 40;

    SRcSheet() {
        ev = Place("V_V", {0, 0}, &v);
        er = Place("R_R", {20, 0}, &r);
        ec = Place("C_C", {40, 0}, &c);
        static_cast<CElemV*>(v)->m_v.SetVal(1.0);
        static_cast<CElemR*>(r)->m_r.SetVal(1000.0);
        static_cast<CElemC*>(c)->m_c.SetVal(1e-6);
        static_cast<CElemC*>(c)->m_ic.SetVal(0.0);
        Connect(ev->GetPctPinPoint(1), er->GetPctPinPoint(1));
        Connect(er->GetPctPinPoint(0), ec->GetPctPinPoint(1));
        Ground(ev->GetPctPinPoint(0));
        Ground(ec->GetPctPinPoint(0));
        Arrange();
    }

    CElement* Place(const char* code, TPoint p, CCmp** cmp) {
        *cmp = doc->m_doc->cmps->AddCmp(code);
        auto e = std::make_unique<CElement>();
        e->m_pos = p;
        e->m_dir = 0;
        e->SetCmp(*cmp);
        CElement* raw = e.get();
        doc->GetSheet(0)->Pcts()->AddPct(std::move(e));
        return raw;
    }
    void Add(std::unique_ptr<CPct> pct) { doc->GetSheet(0)->Pcts()->AddPct(std::move(pct)); }
    void Connect(TPoint a, TPoint b) {
        const int y = corner++;
        Add(std::make_unique<CWire>(a, TPoint{a.x, y}));
        Add(std::make_unique<CWire>(TPoint{a.x, y}, TPoint{b.x, y}));
        Add(std::make_unique<CWire>(TPoint{b.x, y}, b));
    }
    void Ground(TPoint p) { Add(std::make_unique<CGround>(p, 1)); }
    // After parts were added: the sheet's list in its drawing order.
    void Arrange() { doc->GetSheet(0)->Pcts()->ArrangePcts(); }
};

} // namespace kx9test
