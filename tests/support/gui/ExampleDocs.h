#pragma once
// The example documents of examples/, drawn as a user draws them: components placed on the
// first sheet, wires between their pins, grounds, the traces chosen and the screen set. The
// generator (kx9-make-examples) saves them and the examples' tests build them again, both
// through the program's own document code, so the files follow the format's writers.

#include "blocks/ElemCode.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/schematic/LabelDot.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "platform/gui/Canvas.h"
#include "support/gui/FormlessGraph.h"
#include "values/XMLNode.h"

#include <QImage>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kx9test {

// The paint box the examples' stored views are fitted to: the schematic window of a main
// window at its first size.
inline constexpr TRect kExampleView{0, 0, 640, 400};

class ExampleSheet {
public:
    std::unique_ptr<CGuiDoc> doc = std::make_unique<CGuiDoc>();

    // A component of the type at p (grid units) turned by dir, named, its model and
    // parameters set by their saved names as the component's own reader takes them.
    CElement* Place(const char* code, const char* name, TPoint p, int dir,
                    std::initializer_list<std::pair<const char*, const char*>> params = {}) {
        CCmp* cmp = doc->m_doc->cmps->AddCmp(code);
        cmp->name = name;
        Set(cmp, params);
        auto e = std::make_unique<CElement>();
        e->m_pos = p;
        e->m_dir = dir;
        e->SetCmp(cmp);
        CElement* raw = e.get();
        doc->GetSheet(0)->Pcts()->AddPct(std::move(e));
        return raw;
    }
    // Parameters by their attribute names; "Signal.x" is attribute x of the child element
    // Signal (the waveform), "SubCir.x" of the subcircuit's.
    // The model goes first, since a model of its own reads other parameters.
    static void Set(CCmp* cmp, std::initializer_list<std::pair<const char*, const char*>> params) {
        for (int pass = 0; pass < 2; ++pass) {
            CXMLNode node("Cmp");
            node.write = true;
            cmp->SerializeCmp(&node, false, true);
            for (const auto& [key, value] : params) {
                const std::string k = key;
                if ((k == "model") != (pass == 0)) continue;
                CXMLNode* target = &node;
                std::string attr = k;
                if (const std::size_t dot = k.find('.'); dot != std::string::npos) {
                    const std::string child = k.substr(0, dot);
                    target = node.GetNode(child, 0);
                    if (!target) target = node.CreateNode(child);
                    attr = k.substr(dot + 1);
                }
                if (!target->SetAttribute(attr, value)) target->CreateAttribute(attr, value);
            }
            node.write = false;
            cmp->SerializeCmp(&node, false, true);
        }
    }
    // A wire along the corners of path.
    void Wire(std::initializer_list<TPoint> path) {
        const std::vector<TPoint> p(path);
        for (std::size_t i = 1; i < p.size(); ++i)
            Add(std::make_unique<CWire>(p[i - 1], p[i]));
    }
    void Ground(TPoint p) { Add(std::make_unique<CGround>(p, 1)); }
    // A net label at p; its component's id, for a trace of the net's voltage.
    int Label(const char* name, TPoint p) {
        CCmps* cmps = doc->m_doc->cmps.get();
        const int id = cmps->AddLabel(name);
        Add(std::make_unique<CLabelDot>(cmps, id, p));
        return id;
    }
    static TPoint Pin(const CElement* e, int i) { return e->GetPctPinPoint(i); }
    static CCmp* Cmp(const CElement* e) { return e->m_cmp; }

    // A trace of the component: a voltage or current, transient or AC.
    CTrace* Trace(const CElement* e, int kind, bool transient) {
        return Trace(e->m_id, kind, transient);
    }
    CTrace* Trace(int cmpId, int kind, bool transient) {
        auto t = std::make_unique<CTrace>();
        t->transient = transient;
        return doc->AddTrace(std::move(t), kind, cmpId, "");
    }
    void Screen(double screen, double step) {
        doc->m_doc->screen = screen;
        doc->m_doc->step = step;
    }
    void Sweep(const CElement* source, double from, double to, int points) {
        CDoc& d = *doc->m_doc;
        d.ac_source = e_id(source);
        d.ac_from = from;
        d.ac_to = to;
        d.ac_points = points;
        d.ac_scale = 0;
    }
    // The list in its drawing order, once every picture is placed.
    std::unique_ptr<CGuiDoc> Done() {
        Drawn();
        ShowTranWindow();
        doc->m_modified = false;
        return std::move(doc);
    }
    // The drawn document saved as the attachment of a subcircuit component, as the
    // schematic's Save to Attachment does.
    void AttachTo(CCmp* cmp) {
        Drawn();
        doc->SaveGuiDocToAttachment(cmp);
    }

    void Drawn() {
        // The wires in the editor's normal form: joined where collinear, cut at the pins on
        // them, so a label placed on a wire joins its net.
        doc->GetSheet(0)->Pcts()->CompressLines();
        // The junction dots a check adds, as a user's check before saving leaves them.
        doc->DoDotsVerifyNodes(0, true);
        FitView();
        // What the program's own layout leaves over a pin name or a neighbour's wire.
        ClearTexts();
        FitView();
    }
    // A text's box in pixels of the view; empty when the text is not shown.
    static bool Shown(const TRect& r) { return r.left != r.right; }
    static bool Overlap(const TRect& a, const TRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    // The texts that lie over a stroke of the drawing without texts or over another text, as
    // (picture, text) pairs, with the sheet drawn at its view.
    std::vector<std::pair<int, int>> TextConflicts() {
        CSheet* sheet = doc->GetSheet(0);
        QImage image(kExampleView.right, kExampleView.bottom, QImage::Format_RGB32);
        auto draw = [&](int mode) {
            doc->m_displayMode = mode;
            image.fill(0);
            kx9::CCanvas canvas(image);
            sheet->DrawSheet(&canvas, -1, true);
        };
        draw(0);
        const QImage bare = image.copy();
        draw(2);
        std::vector<std::pair<int, int>> conflicts;
        CPcts* pcts = sheet->Pcts();
        for (int i = 0; i < pcts->GetSize(); ++i)
            for (int k = 0; k < 2; ++k) {
                const TRect t = pcts->GetAt(i)->m_textRect[k];
                if (!Shown(t)) continue;
                bool clear = t.left >= 0 && t.top >= 0 && t.right <= bare.width() &&
                             t.bottom <= bare.height();
                for (int y = std::max(0, t.top); clear && y < std::min(bare.height(), t.bottom);
                     ++y)
                    for (int x = std::max(0, t.left); clear && x < std::min(bare.width(), t.right);
                         ++x)
                        clear = bare.pixel(x, y) == qRgb(0, 0, 0);
                for (int j = 0; clear && j < pcts->GetSize(); ++j)
                    for (int m = 0; clear && m < 2; ++m)
                        if ((j != i || m != k) && Shown(pcts->GetAt(j)->m_textRect[m]))
                            clear = !Overlap(t, pcts->GetAt(j)->m_textRect[m]);
                if (!clear) conflicts.emplace_back(i, k);
            }
        return conflicts;
    }
    // A text that its own symbol's layout leaves over a neighbour goes to the nearest place,
    // in steps of a quarter grid unit, where it lies clear of everything.
    void ClearTexts() {
        CPcts* pcts = doc->GetSheet(0)->Pcts();
        for (int round = 0; round < 16; ++round) {
            const std::vector<std::pair<int, int>> conflicts = TextConflicts();
            if (conflicts.empty()) return;
            bool moved = false;
            for (const auto& [i, k] : conflicts) {
                CPct* pct = pcts->GetAt(i);
                const TPoint was = pct->m_textPos[k];
                pct->m_textAuto[0] = pct->m_textAuto[1] = false;
                for (int step = 1; step <= 12 && !moved; ++step)
                    for (const TPoint d :
                         {TPoint{0, -1}, TPoint{0, 1}, TPoint{-1, 0}, TPoint{1, 0}}) {
                        pct->m_textPos[k] = {was.x + 8 * step * d.x, was.y + 8 * step * d.y};
                        const std::vector<std::pair<int, int>> now = TextConflicts();
                        if (now.size() < conflicts.size() &&
                            std::find(now.begin(), now.end(), std::pair{i, k}) == now.end()) {
                            moved = true;
                            break;
                        }
                    }
                if (moved) break;
                pct->m_textPos[k] = was;
            }
            if (!moved) return;
        }
    }
    // The view centred on the drawing, its texts included, at the largest scale up to the
    // default one that shows it all in the example's window.
    void FitView() {
        CSheet* sheet = doc->GetSheet(0);
        CVC* vc = sheet->VC();
        QImage image(kExampleView.right, kExampleView.bottom, QImage::Format_RGB32);
        // The texts measured at one scale give the extent the next one fits.
        for (int pass = 0; pass < 2; ++pass) {
            vc->UpdateVC(kExampleView);
            {
                kx9::CCanvas canvas(image);
                sheet->DrawSheet(&canvas, -1, true);
            }
            TRect all{};
            for (int i = 0; i < sheet->Pcts()->GetSize(); ++i) {
                const TRect r = sheet->Pcts()->GetAt(i)->GetPctSizeRect(vc);
                all = i == 0 ? r
                             : TRect{std::min(all.left, r.left), std::min(all.top, r.top),
                                     std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
            }
            vc->ZoomRect({all.left - 1, all.top - 1, all.right + 1, all.bottom + 1});
            vc->m_size = std::min(vc->m_size, 32);
        }
        vc->UpdateVC(kExampleView);
    }

private:
    // The transient graph window saved open is opened with the document, so a new user sees
    // the graph when starting the run.
    void ShowTranWindow() {
        auto hook = std::move(GuiShell.make_graph_window);
        GuiShell.make_graph_window = [](CGuiDoc*, bool) -> std::unique_ptr<CGraphWin> {
            return std::make_unique<SFormlessGraph>();
        };
        doc->OpenTran(true);
        GuiShell.make_graph_window = std::move(hook);
    }
    void Add(std::unique_ptr<CPct> pct) { doc->GetSheet(0)->Pcts()->AddPct(std::move(pct)); }
    static int e_id(const CElement* e) { return e->m_id; }
};

struct SExample {
    const char* file; // in examples/
    const char* title;
    bool ac; // an AC sweep besides the transient screen
    std::function<std::unique_ptr<CGuiDoc>()> make;
};

const std::vector<SExample>& Examples();

} // namespace kx9test

namespace kx9test {

namespace examples {

// Directions of the two-pin symbols: 0 lies from pin 1 (at the position) to pin 0 two steps
// right; 1 stands with pin 1 on top and pin 0 below; 3 with pin 0 on top and pin 1 below.
enum { kRight = 0, kDown = 1, kUp = 3 };

// A source V1 on the left, R1 across the top to C1 on the right, both grounded.
inline std::unique_ptr<CGuiDoc> Rc(const char* v, const char* r, const char* c, bool ac) {
    ExampleSheet s;
    CElement* ev = s.Place("V_V", "V1", {4, 4}, kDown, {{"model", "V"}, {"v", v}});
    CElement* er = s.Place("R_R", "R1", {8, 2}, kRight, {{"r", r}});
    CElement* ec = s.Place("C_C", "C1", {14, 4}, kDown, {{"c", c}, {"ic", "0"}});
    s.Wire({{4, 4}, {4, 2}, {8, 2}});
    s.Wire({{10, 2}, {14, 2}, {14, 4}});
    s.Ground({4, 6});
    s.Ground({14, 6});
    s.Trace(ec, TRACE_V, true);
    s.Trace(er, TRACE_I, true);
    if (ac) {
        s.Screen(1e-3, 1e-6);
        s.Sweep(ev, 10, 100e3, 41);
        s.Trace(ec, TRACE_V, false);
    } else {
        s.Screen(5e-3, 5e-6);
    }
    return s.Done();
}

// 12 V switched at 100 kHz with duty 0.5 into L1 100 uH, C1 10 uF and Rload 5 Ohm, with a
// free-wheeling diode; it starts in its periodic state, so a screen shows the ripple.
inline std::unique_ptr<CGuiDoc> Buck() {
    ExampleSheet s;
    s.Place("V_V", "Vin", {2, 4}, kDown, {{"model", "V"}, {"v", "12"}});
    s.Place("S_S", "S1", {5, 2}, kRight,
            {{"model", "Pulse"}, {"a", "1"}, {"p", "10e-6"}, {"w", "5e-6"}});
    s.Place("D_D", "D1", {9, 6}, kUp, {{"model", "Diode"}, {"vd", "0"}});
    CElement* el = s.Place("L_L", "L1", {11, 2}, kRight, {{"l", "100e-6"}, {"ic", "1.05"}});
    CElement* ec = s.Place("C_C", "C1", {16, 4}, kDown, {{"c", "10e-6"}, {"ic", "6"}});
    s.Place("R_R", "Rload", {20, 6}, kUp, {{"r", "5"}});
    s.Wire({{2, 4}, {2, 2}, {5, 2}});
    s.Wire({{7, 2}, {9, 2}});
    s.Wire({{9, 2}, {11, 2}});
    s.Wire({{9, 2}, {9, 4}});
    s.Wire({{13, 2}, {16, 2}});
    s.Wire({{16, 2}, {20, 2}, {20, 4}});
    s.Wire({{16, 2}, {16, 4}});
    for (int x : {2, 9, 16, 20})
        s.Ground({x, 6});
    s.Trace(ec, TRACE_V, true);
    s.Trace(el, TRACE_I, true);
    s.Screen(1e-3, 1e-6);
    return s.Done();
}

// A 10 V, 50 Hz sine through an ideal diode into C1 1000 uF and Rload 1 kOhm; C1 starts at
// the peak, so the first cycle is already the periodic one.
inline std::unique_ptr<CGuiDoc> HalfWave() {
    ExampleSheet s;
    s.Place("V_V", "V1", {4, 4}, kDown,
            {{"model", "Sin"}, {"Signal.u1", "10"}, {"Signal.u0", "0"}, {"Signal.p", "20e-3"}});
    CElement* ed = s.Place("D_D", "D1", {8, 2}, kRight, {{"model", "Diode"}, {"vd", "0"}});
    CElement* ec = s.Place("C_C", "C1", {14, 4}, kDown, {{"c", "1000e-6"}, {"ic", "10"}});
    s.Place("R_R", "Rload", {18, 4}, kDown, {{"r", "1e3"}});
    s.Wire({{4, 4}, {4, 2}, {8, 2}});
    s.Wire({{10, 2}, {14, 2}, {14, 4}});
    s.Wire({{14, 2}, {18, 2}, {18, 4}});
    for (int x : {4, 14, 18})
        s.Ground({x, 6});
    s.Trace(ec, TRACE_V, true);
    s.Trace(ed, TRACE_I, true);
    s.Screen(100e-3, 10e-6);
    return s.Done();
}

// The same source and load behind a bridge of ideal diodes: its minus pin (left) drives the
// load's low side, its plus pin (right) the high side, the source sits across the top and
// bottom pins.
inline std::unique_ptr<CGuiDoc> Bridge() {
    ExampleSheet s;
    s.Place("V_V", "V1", {2, 4}, kDown,
            {{"model", "Sin"}, {"Signal.u1", "10"}, {"Signal.u0", "0"}, {"Signal.p", "20e-3"}});
    CElement* eb = s.Place("D_BR", "B1", {6, 4}, kRight, {{"vd", "0"}});
    CElement* ec = s.Place("C_C", "C1", {12, 4}, kDown, {{"c", "1000e-6"}, {"ic", "10"}});
    s.Place("R_R", "Rload", {16, 4}, kDown, {{"r", "1e3"}});
    s.Wire({{2, 4}, {2, 2}, {7, 2}, {7, 3}});
    s.Wire({{8, 4}, {12, 4}});
    s.Wire({{12, 4}, {16, 4}});
    s.Wire({{6, 4}, {5, 4}, {5, 8}, {12, 8}, {12, 6}});
    s.Wire({{12, 6}, {16, 6}});
    s.Ground({2, 6});
    s.Ground({7, 5});
    s.Trace(ec, TRACE_V, true);
    s.Trace(eb, TRACE_I, true);
    s.Screen(100e-3, 10e-6);
    return s.Done();
}

// 5 V into L1 100 uH, S1 to ground switched at 100 kHz with duty 0.5, D1 to C1 100 uF and
// Rload 10 Ohm. It starts where its periodic state has the switch closing: the inductor at
// its lowest current (2 A less half of 0.25 A), C1 at its highest voltage (10 V and half of
// 0.05 V).
inline std::unique_ptr<CGuiDoc> Boost() {
    ExampleSheet s;
    s.Place("V_V", "Vin", {2, 4}, kDown, {{"model", "V"}, {"v", "5"}});
    CElement* el = s.Place("L_L", "L1", {4, 2}, kRight, {{"l", "100e-6"}, {"ic", "1.875"}});
    s.Place("S_S", "S1", {8, 4}, kDown,
            {{"model", "Pulse"}, {"a", "1"}, {"p", "10e-6"}, {"w", "5e-6"}});
    s.Place("D_D", "D1", {10, 2}, kRight, {{"model", "Diode"}, {"vd", "0"}});
    CElement* ec = s.Place("C_C", "C1", {14, 4}, kDown, {{"c", "100e-6"}, {"ic", "10.025"}});
    s.Place("R_R", "Rload", {18, 4}, kDown, {{"r", "10"}});
    s.Wire({{2, 4}, {2, 2}, {4, 2}});
    s.Wire({{6, 2}, {8, 2}});
    s.Wire({{8, 2}, {8, 4}});
    s.Wire({{8, 2}, {10, 2}});
    s.Wire({{12, 2}, {14, 2}, {14, 4}});
    s.Wire({{14, 2}, {18, 2}, {18, 4}});
    for (int x : {2, 8, 14, 18})
        s.Ground({x, 6});
    s.Trace(ec, TRACE_V, true);
    s.Trace(el, TRACE_I, true);
    s.Screen(1e-3, 1e-6);
    return s.Done();
}

// A 1 V step, rising over 0.2 us, behind R1 50 Ohm into a line of 50 Ohm and 1 us, ended by RL 150
// Ohm: the incident half volt reaches the load after 1 us, and its reflection, (RL - Z0) / (RL +
// Z0) of it, comes back to the matched source end 1 us later and stays.
inline std::unique_ptr<CGuiDoc> Line() {
    ExampleSheet s;
    s.Place("V_V", "V1", {2, 4}, kDown,
            {{"model", "Step"},
             {"Signal.u1", "1"},
             {"Signal.u0", "0"},
             {"Signal.s", "1"},
             {"Signal.r", "0.2e-6"},
             {"Signal.d", "0.5e-6"}});
    s.Place("R_R", "R1", {4, 2}, kRight, {{"r", "50"}});
    s.Place("X_Line", "X1", {8, 2}, 0, {{"t", "1e-6"}, {"z", "50"}});
    s.Place("R_R", "RL", {13, 4}, kDown, {{"r", "150"}});
    s.Wire({{2, 4}, {2, 2}, {4, 2}});
    s.Wire({{6, 2}, {7, 2}, {8, 2}});
    s.Wire({{10, 2}, {13, 2}, {13, 4}});
    s.Wire({{8, 3}, {8, 4}});
    s.Wire({{10, 3}, {10, 4}});
    const int a = s.Label("A", {7, 2});
    const int b = s.Label("B", {13, 2});
    for (int x : {8, 10})
        s.Ground({x, 4});
    s.Ground({2, 6});
    s.Ground({13, 6});
    s.Trace(a, TRACE_V, true);
    s.Trace(b, TRACE_V, true);
    s.Screen(4e-6, 10e-9);
    return s.Done();
}

// The RC stage of the subcircuit: R1 1 kOhm from label "in" to label "out", C1 1 uF from
// "out" to ground.
inline void RcStage(CCmp* owner) {
    ExampleSheet s;
    s.Place("R_R", "R1", {4, 2}, kRight, {{"r", "1e3"}});
    s.Place("C_C", "C1", {8, 4}, kDown, {{"c", "1e-6"}, {"ic", "0"}});
    s.Wire({{2, 2}, {4, 2}});
    s.Wire({{6, 2}, {8, 2}, {8, 4}});
    s.Wire({{8, 2}, {10, 2}});
    s.Label("in", {2, 2});
    s.Label("out", {10, 2});
    s.Ground({8, 6});
    s.AttachTo(owner);
}

// A 1 V source into two blocks X1 and X2 that both hold the RC stage as their attachment, the
// second loading the first.
inline std::unique_ptr<CGuiDoc> SubCircuit() {
    ExampleSheet s;
    s.Place("V_V", "V1", {2, 4}, kDown, {{"model", "V"}, {"v", "1"}});
    const std::initializer_list<std::pair<const char*, const char*>> sub = {
        {"model", "SubCir"}, {"SubCir.label1", "in"}, {"SubCir.label2", "out"}};
    CElement* x1 = s.Place("X_B2", "X1", {5, 2}, 0, sub);
    CElement* x2 = s.Place("X_B2", "X2", {10, 2}, 0, sub);
    s.Wire({{2, 4}, {2, 2}, {5, 2}});
    s.Wire({{7, 2}, {10, 2}});
    s.Wire({{12, 2}, {14, 2}});
    const int mid = s.Label("mid", {8, 2});
    const int out = s.Label("out", {14, 2});
    s.Ground({2, 6});
    for (const CElement* x : {x1, x2})
        RcStage(ExampleSheet::Cmp(x));
    s.Trace(mid, TRACE_V, true);
    s.Trace(out, TRACE_V, true);
    s.Screen(10e-3, 10e-6);
    return s.Done();
}

// An inverting low-pass of an ideal op-amp: R1 10 kOhm in, R2 100 kOhm parallel to C1 10 nF
// in the feedback, gain -R2/R1 = -10 below the corner 1/(2 pi R2 C1) = 159 Hz. V1 steps the
// input to 0.1 V at the start, and its AC sweep shows the corner.
inline std::unique_ptr<CGuiDoc> OpAmp() {
    ExampleSheet s;
    CElement* ev = s.Place("V_V", "V1", {2, 6}, kDown, {{"model", "V"}, {"v", "0.1"}});
    s.Place("R_R", "R1", {6, 4}, kRight, {{"r", "10e3"}});
    s.Place("O_OD", "A1", {10, 2}, 0, {{"model", "OpAmp"}});
    s.Place("R_R", "R2", {10, 7}, kRight, {{"r", "100e3"}});
    s.Place("C_C", "C1", {10, 9}, kRight, {{"c", "10e-9"}, {"ic", "0"}});
    s.Place("R_R", "RL", {17, 3}, kDown, {{"r", "10e3"}});
    s.Wire({{2, 6}, {2, 4}, {6, 4}});
    s.Wire({{8, 4}, {10, 4}});
    s.Wire({{9, 4}, {9, 9}, {10, 9}});
    s.Wire({{9, 7}, {10, 7}});
    s.Wire({{12, 9}, {14, 9}, {14, 3}});
    s.Wire({{12, 7}, {14, 7}});
    s.Wire({{13, 3}, {17, 3}});
    s.Wire({{10, 2}, {8, 2}});
    const int out = s.Label("out", {16, 3});
    s.Ground({2, 8});
    s.Ground({8, 2});
    s.Ground({17, 5});
    s.Trace(out, TRACE_V, true);
    s.Screen(5e-3, 5e-6);
    s.Sweep(ev, 1, 100e3, 51);
    s.Trace(out, TRACE_V, false);
    return s.Done();
}

// A ripple counter of three D flip-flops, each with -Q fed back to D so that it toggles on the
// falling edges of its clock (view 3: Q and -Q swapped, falling edge); G1 clocks the first at
// 1 kHz and each Q clocks the next, so the bits Q0, Q1, Q2 count the clock's falling edges.
inline std::unique_ptr<CGuiDoc> Counter() {
    ExampleSheet s;
    CElement* eg = s.Place(
        "Y_LG", "G1", {1, 5}, 0,
        {{"model", "Pulse"}, {"Signal.p", "1e-3"}, {"Signal.w", "0.5e-3"}, {"Signal.d", "0"}});
    s.Wire({{3, 5}, {4, 5}});
    int bits[3] = {};
    for (int k = 0; k < 3; ++k) {
        const int x = 4 + 5 * k;
        const std::string name = "Y" + std::to_string(k + 1);
        s.Place("Y_FF", name.c_str(), {x, 4}, 0, {{"view", "3"}});
        s.Wire({{x + 2, 4}, {x + 3, 4}, {x + 3, 2}, {x - 1, 2}, {x - 1, 4}, {x, 4}});
        s.Wire({{x + 2, 5}, {x + (k < 2 ? 5 : 4), 5}});
        const std::string bit = "Q" + std::to_string(k);
        bits[k] = s.Label(bit.c_str(), {x + 4, 5});
    }
    s.Trace(eg, TRACE_V, true);
    for (int id : bits)
        s.Trace(id, TRACE_V, true);
    s.Screen(10e-3, 10e-6);
    return s.Done();
}

// A full bridge of four logic-controlled switches on 24 V, switched at 50 Hz by four logic
// generators: G1 and G4 close S1 and S4 for the first half period, G2 and G3 (the inverted
// view) S2 and S3 for the second, so A - B is a square wave of +-24 V. L1 100 mH feeds C1
// 200 uF and RL 15 Ohm (a corner of 36 Hz, Q 0.67), which keep its fundamental.
inline std::unique_ptr<CGuiDoc> Inverter() {
    ExampleSheet s;
    s.Place("V_V", "V1", {1, 5}, kDown, {{"model", "V"}, {"v", "24"}});
    const std::initializer_list<std::pair<const char*, const char*>> pulse = {
        {"model", "Pulse"}, {"Signal.p", "20e-3"}, {"Signal.w", "10e-3"}, {"Signal.d", "0"}};
    const std::initializer_list<std::pair<const char*, const char*>> inverted = {
        {"model", "Pulse"},
        {"view", "1"},
        {"Signal.p", "20e-3"},
        {"Signal.w", "10e-3"},
        {"Signal.d", "0"}};
    s.Place("Y_LG", "G1", {4, 3}, 0, pulse);
    s.Place("Y_LG", "G2", {4, 7}, 0, inverted);
    s.Place("Y_LG", "G3", {20, 3}, 2, inverted);
    s.Place("Y_LG", "G4", {20, 7}, 2, pulse);
    // The high switches at the top, the low ones below; the left leg's controls on its left,
    // the right leg's on its right.
    s.Place("S_LCS", "S1", {7, 2}, kDown, {{"model", "Switch"}});
    s.Place("S_LCS", "S2", {7, 6}, kDown, {{"model", "Switch"}});
    s.Place("S_LCS", "S3", {17, 4}, kUp, {{"model", "Switch"}});
    s.Place("S_LCS", "S4", {17, 8}, kUp, {{"model", "Switch"}});
    CElement* el = s.Place("L_L", "L1", {8, 5}, kRight, {{"l", "100e-3"}, {"ic", "0"}});
    CElement* ec = s.Place("C_C", "C1", {13, 4}, kRight, {{"c", "200e-6"}, {"ic", "0"}});
    s.Place("R_R", "RL", {13, 6}, kRight, {{"r", "15"}});
    s.Wire({{1, 5}, {1, 1}, {7, 1}, {7, 2}});
    s.Wire({{7, 1}, {17, 1}, {17, 2}});
    s.Wire({{7, 4}, {7, 6}});
    s.Wire({{17, 4}, {17, 6}});
    s.Wire({{7, 5}, {8, 5}});
    s.Wire({{10, 5}, {12, 5}});
    s.Wire({{13, 4}, {12, 4}, {12, 6}, {13, 6}});
    s.Wire({{15, 4}, {16, 4}, {16, 6}, {15, 6}});
    s.Wire({{16, 5}, {17, 5}});
    s.Label("A", {7, 5});
    s.Label("B", {17, 5});
    for (int x : {7, 17})
        s.Ground({x, 8});
    s.Ground({1, 7});
    // Scales that show the output's 13 V and the inductor's 1.3 A in full.
    s.Trace(ec, TRACE_V, true)->scale = 20;
    s.Trace(el, TRACE_I, true)->scale = 2;
    s.Screen(200e-3, 20e-6);
    return s.Done();
}

// A discrete integral controller in C: on each rising edge of G1 (10 kHz, the first at
// 0.05 ms) the block X1, a PI controller, takes the error e between its set point (V1, 1 V)
// and the measured y and sets its output u to 0.5 e plus the sum of 0.2 e over the edges; u
// holds until the next edge and drives the plant R1 1 kOhm, C1 1 uF, whose output y is fed
// back.
inline std::unique_ptr<CGuiDoc> Controller() {
    ExampleSheet s;
    // Two inputs on the left, one output on the right, the clock at the bottom.
    CElement* ex = s.Place("X_C", "X1", {6, 3}, 0,
                           {{"model", "C"},
                            {"Custom.w", "2"},
                            {"Custom.h", "2"},
                            {"Custom.l", "3"},
                            {"Custom.r", "1"},
                            {"Custom.b", "1"}});
    // The pins' names and the program as their editors keep them: a name for each pin, the
    // program's text unescaped.
    CCmp* code = ExampleSheet::Cmp(ex);
    code->custom->in_names = "set,y";
    code->custom->out_names = "u";
    // The help's worked page shows this program.
    static_cast<CElemCode*>(code)->m_code = "double kp = 0.5;\n"
                                            "double ki = 0.2;\n"
                                            "double sum = 0;\n"
                                            "main() {\n"
                                            "  double e = set - y;\n"
                                            "  sum = sum + ki * e;\n"
                                            "  u = kp * e + sum;\n"
                                            "}\n";
    s.Place("V_V", "V1", {3, 3}, kDown, {{"model", "V"}, {"v", "1"}});
    s.Place("Y_LG", "G1", {10, 6}, 2,
            {{"model", "Pulse"},
             {"Signal.p", "0.1e-3"},
             {"Signal.w", "0.05e-3"},
             {"Signal.d", "0.05e-3"}});
    s.Place("R_R", "R1", {11, 3}, kRight, {{"r", "1e3"}});
    s.Place("C_C", "C1", {15, 3}, kDown, {{"c", "1e-6"}, {"ic", "0"}});
    s.Wire({{3, 3}, {6, 3}});
    s.Wire({{9, 3}, {11, 3}});
    s.Wire({{13, 3}, {15, 3}});
    s.Wire({{8, 6}, {7, 6}, {7, 5}});
    s.Wire({{14, 3}, {14, 8}, {4, 8}, {4, 4}, {6, 4}});
    const int u = s.Label("u", {10, 3});
    const int y = s.Label("y", {14, 3});
    s.Ground({3, 5});
    s.Ground({15, 5});
    s.Trace(y, TRACE_V, true);
    s.Trace(u, TRACE_V, true);
    s.Screen(20e-3, 10e-6);
    return s.Done();
}

} // namespace examples

inline const std::vector<SExample>& Examples() {
    static const std::vector<SExample> list = {
        {"RcStep.kx9", "RC step response", false,
         [] { return examples::Rc("5", "1e3", "1e-6", false); }},
        {"RcLowPass.kx9", "RC low-pass, AC sweep", true,
         [] { return examples::Rc("1", "1e3", "100e-9", true); }},
        {"Buck.kx9", "Buck converter", false, examples::Buck},
        {"HalfWave.kx9", "Half-wave rectifier with a capacitor filter", false, examples::HalfWave},
        {"Bridge.kx9", "Bridge rectifier with a capacitor filter", false, examples::Bridge},
        {"Boost.kx9", "Boost converter", false, examples::Boost},
        {"Line.kx9", "Transmission line with a mismatched load", false, examples::Line},
        {"SubCircuit.kx9", "Subcircuit used twice", false, examples::SubCircuit},
        {"OpAmp.kx9", "Op-amp low-pass, step and AC sweep", true, examples::OpAmp},
        {"Counter.kx9", "Counter of flip-flops clocked by a logic generator", false,
         examples::Counter},
        {"Inverter.kx9", "Full-bridge inverter with an LC filter", false, examples::Inverter},
        {"Controller.kx9", "C-code block as a discrete controller in a closed loop", false,
         examples::Controller},
    };
    return list;
}

} // namespace kx9test
