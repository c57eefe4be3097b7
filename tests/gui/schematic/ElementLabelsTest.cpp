#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "platform/gui/Canvas.h"
#include "support/gui/SheetDriver.h"
#include "values/XMLNode.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace element_labels_test {
namespace {

// At 32 pixels per grid unit one pixel is one picture unit.
constexpr int kScale = 32;
// A pin's connection dot: the junction dot's radius and the pin handles' half size.
constexpr int kPinDotRadius = 6;

struct SDisc {
    TPoint centre; // pixels
    int radius;
    std::string what;
};

// The filled discs of a drawing stream (the polarity marks beside a pin), in pixels.
void StreamDiscs(const std::int32_t* s, const CElement& e, const CVC& vc, std::vector<SDisc>& out) {
    if (!s) return;
    TPoint offset{};
    int d = 32;
    const TPoint origin = vc.GridToScreen(e.m_pos);
    while (*s != 0) {
        const std::int32_t op = *s++;
        if (op == 'e') {
            const TPoint q = Dir({s[0] + offset.x, s[1] + offset.y}, e.m_dir, e.m_mir);
            out.push_back({{origin.x + q.x * kScale / d, origin.y + q.y * kScale / d},
                           std::max(1, s[2] * kScale / d),
                           "mark"});
        }
        if (op == 'm' || op == 'l' || op == 'o') {
            if (op == 'o') offset = {s[0], s[1]};
            s += 2;
        } else if (op == 'c' || op == 'e') {
            s += 3;
        } else if (op == 's') {
            d = s[0];
            s += 1;
        } else if (op == 't') {
            s += 4;
            while (*s != 0)
                ++s;
            ++s;
        } else {
            s += 4;
        }
    }
}

// What a text must keep clear of: the connection dot at every pin and the symbol's marks.
std::vector<SDisc> Dots(const CElement& e, const CVC& vc) {
    std::vector<SDisc> dots;
    for (int i = 0; i < e.GetPctPinCount(); ++i)
        dots.push_back(
            {vc.GridToScreen(e.GetPctPinPoint(i)), kPinDotRadius, "pin " + std::to_string(i)});
    StreamDiscs(e.m_type->picture, e, vc, dots);
    if (const SElemView* view = e.GetView()) {
        StreamDiscs(view->picture, e, vc, dots);
        StreamDiscs(view->picture_on, e, vc, dots);
    }
    return dots;
}

bool Empty(const TRect& r) {
    return r.left == r.right;
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Covers(const TRect& r, const SDisc& c) {
    const int x = std::clamp(c.centre.x, r.left, r.right);
    const int y = std::clamp(c.centre.y, r.top, r.bottom);
    const int dx = x - c.centre.x, dy = y - c.centre.y;
    return dx * dx + dy * dy < c.radius * c.radius;
}

// The pixels of a symbol drawn alone on white that lie inside r.
int SymbolPixelsIn(const QImage& symbol, const TRect& r) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(symbol.height(), r.bottom); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(symbol.constScanLine(y));
        for (int x = std::max(0, r.left); x < std::min(symbol.width(), r.right); ++x)
            n += (line[x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return n;
}

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A view of 32 pixels per grid unit centred on the picture's body.
struct SView {
    QImage image{320, 320, QImage::Format_RGB32};
    CVC vc;
    explicit SView(const CElement& e) {
        image.fill(Qt::white);
        const TRect b = e.GetBody();
        vc.m_size = kScale;
        vc.m_centerX = (b.left + b.right) / 2.0;
        vc.m_centerY = (b.top + b.bottom) / 2.0;
        vc.UpdateVC({0, 0, image.width(), image.height()});
    }
};

// The faults of the drawn labels of e: texts over each other, a text over a dot.
std::vector<std::string> LabelFaults(CElement& e, CGuiDoc* doc, const CVC& vc,
                                     const std::string& where) {
    std::vector<std::string> faults;
    const TRect* t = e.m_textRect;
    if (!Empty(t[0]) && !Empty(t[1]) && Overlap(t[0], t[1]))
        faults.push_back(where + ": name " + RectText(t[0]) + " over value " + RectText(t[1]));
    for (const SDisc& dot : Dots(e, vc))
        for (int k = 0; k < 2; ++k)
            if (!Empty(t[k]) && Covers(t[k], dot))
                faults.push_back(where + ": " + (k == 0 ? "name " : "value ") + RectText(t[k]) +
                                 " over " + dot.what + " at " + std::to_string(dot.centre.x) + "," +
                                 std::to_string(dot.centre.y) + " (" +
                                 doc->GetValueToDisplay(e.m_cmp) + ")");
    return faults;
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v)
        s += "\n  " + x;
    return s;
}

// The eight ways a component comes to lie: placed turned and mirrored as the cursor carried it,
// and placed plainly and then turned and mirrored on the sheet.
struct SOrientation {
    int dir;
    bool mir;
    bool afterwards;
};

std::string OrientationText(const SOrientation& o) {
    return std::string(o.afterwards ? "turned " : "placed ") + "dir " + std::to_string(o.dir) +
           (o.mir ? " mirrored" : "");
}

void Orient(CElement& e, CCmp* cmp, const SOrientation& o) {
    e.m_pos = {5, 5};
    if (!o.afterwards) {
        e.m_dir = o.dir;
        e.m_mir = o.mir;
        e.SetCmp(cmp);
        return;
    }
    e.m_dir = 0;
    e.m_mir = false;
    e.SetCmp(cmp);
    if (o.mir) e.Mirror(1);
    if (o.dir) e.Rotate(o.dir);
}

std::vector<SOrientation> AllOrientations() {
    std::vector<SOrientation> all;
    for (bool afterwards : {false, true})
        for (bool mir : {false, true})
            for (int dir = 0; dir < 4; ++dir)
                all.push_back({dir, mir, afterwards});
    return all;
}

TEST(GuiElementLabels, NoTypeDrawsItsNameOverItsValueOrATextOverAPinDot) {
    CGuiDoc doc;
    doc.m_displayMode = 2;
    CCmps* cmps = doc.m_doc->cmps.get();
    std::vector<std::string> faults, over_symbol;
    int checked = 0;
    // At the schematic font and at one half as large again.
    const SPreferences saved = Preferences;
    for (const int size : {saved.CirFont.size, saved.CirFont.size * 3 / 2}) {
        Preferences.CirFont.size = size;
        for (int i = 0; i < int(ElemSet.Count()); ++i) {
            const SElemType* type = ElemSet.GetElemType(i);
            if (!type || !type->code || std::string(type->code) == "label") continue;
            CCmp* cmp = cmps->AddCmp(type->code);
            if (!cmp) continue;
            for (const SOrientation& o : AllOrientations()) {
                CElement e;
                Orient(e, cmp, o);
                if (e.GetPctPinCount() == 0) continue;
                SView view(e);
                // The symbol alone first, then its labels measured.
                doc.m_displayMode = 0;
                {
                    kx9::CCanvas canvas(view.image);
                    e.DrawPct(&doc, &canvas, &view.vc, true);
                }
                doc.m_displayMode = 2;
                QImage labels = view.image.copy();
                {
                    kx9::CCanvas canvas(labels);
                    e.DrawPct(&doc, &canvas, &view.vc, true);
                }
                if (Empty(e.m_textRect[0]) || Empty(e.m_textRect[1])) continue;
                ++checked;
                const std::string where = std::string(type->code) + " " + OrientationText(o) +
                                          " at " + std::to_string(size) + " points";
                for (std::string& f : LabelFaults(e, &doc, view.vc, where))
                    faults.push_back(std::move(f));
                for (int k = 0; k < 2; ++k)
                    if (const int n = SymbolPixelsIn(view.image, e.m_textRect[k]))
                        over_symbol.push_back(where + (k ? ": value " : ": name ") +
                                              RectText(e.m_textRect[k]) + " over " +
                                              std::to_string(n) + " pixels of the symbol");
            }
        }
    }
    Preferences = saved;
    EXPECT_GT(checked, 800);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
    EXPECT_TRUE(over_symbol.empty()) << over_symbol.size() << " faults:" << Joined(over_symbol);
}

// Switches and capacitors carried to the sheet turned and mirrored by the sheet's commands, as
// the user places them, their labels measured as the sheet draws them; the sheets are saved as
// one picture beside the test program.
TEST(GuiElementLabels, SwitchesAndCapacitorsPlacedTurnedKeepTheirTextsApart) {
    std::vector<std::string> faults;
    const char* codes[] = {"S_S", "S_S3", "C_C"};
    QImage picture(640, 480 * 3, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int row = 0; row < 3; ++row) {
        kx9test::SheetDriver f;
        f.doc.m_displayMode = 2;
        for (int k = 0; k < 8; ++k) {
            const int dir = k % 4;
            const bool mir = k >= 4;
            // The cursor points the way the last placed part left it: the symbol starts plain.
            f.Sheet()->Curs()->m_dir = 0;
            f.Sheet()->Curs()->SetElem(codes[row]);
            {
                kx9::CCanvas canvas(f.image);
                if (mir) f.Sheet()->Mirror(true, &canvas, 1);
                if (dir) f.Sheet()->Rotate(true, &canvas, dir);
            }
            const TPoint at{2 + 5 * dir, mir ? 10 : 3};
            f.Mouse(at, {});
            {
                kx9::CCanvas canvas(f.image);
                f.Sheet()->OnDblClick(&canvas, kx9test::SheetDriver::Px(at));
            }
            f.UnselectAll();
        }
        f.image.fill(Qt::black);
        {
            kx9::CCanvas canvas(f.image);
            f.Sheet()->DrawSheet(&canvas, -1, true);
        }
        painter.drawImage(0, 480 * row, f.image);
        CPcts* pcts = f.Sheet()->Pcts();
        int elements = 0;
        for (int i = 0; i < pcts->GetSize(); ++i) {
            auto* e = dynamic_cast<CElement*>(pcts->GetAt(i));
            if (!e) continue;
            ++elements;
            EXPECT_FALSE(Empty(e->m_textRect[0]) || Empty(e->m_textRect[1])) << e->m_cmp->name;
            for (std::string& s :
                 LabelFaults(*e, &f.doc, *f.Sheet()->VC(),
                             std::string(codes[row]) + " " + e->m_cmp->name + " dir " +
                                 std::to_string(e->m_dir) + (e->m_mir ? " mirrored" : "")))
                faults.push_back(std::move(s));
        }
        EXPECT_EQ(elements, 8) << codes[row];
    }
    painter.end();
    EXPECT_TRUE(picture.save(QCoreApplication::applicationDirPath() + "/gui_element_labels.png"));
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Joined(faults);
}

// A document keeps its labels where they were saved: one moved by the user over the other text
// stays there, and the other, saved at its default place, shows where it was. Labels neither
// read nor moved are laid out again when their symbol turns; once the user moved one, both
// turn with the symbol.
TEST(GuiElementLabels, StoredLabelsShowWhereTheyWereSavedAndOnlyNewOnesAreLaidOut) {
    CGuiDoc doc;
    doc.m_displayMode = 2;
    CCmps* cmps = doc.m_doc->cmps.get();
    CCmp* s = cmps->AddCmp("S_S");
    CElement placed;
    placed.m_pos = {5, 5};
    placed.m_dir = 1;
    placed.SetCmp(s);
    SView view(placed);
    auto draw = [&](CElement& e) {
        kx9::CCanvas canvas(view.image);
        e.DrawPct(&doc, &canvas, &view.vc, true);
    };
    draw(placed);
    const TRect laid_name = placed.m_textRect[0], laid_value = placed.m_textRect[1];
    const TPoint laid_at[2] = {placed.m_textPos[0], placed.m_textPos[1]};
    EXPECT_FALSE(Overlap(laid_name, laid_value));
    // The user drags the value onto the name.
    placed.SetPctTextRect(&view.vc, 1, laid_name);
    draw(placed);
    EXPECT_TRUE(Overlap(placed.m_textRect[0], placed.m_textRect[1]));
    const TPoint moved = placed.m_textPos[1];

    CXMLNode node("Pct");
    node.write = true;
    placed.SerializePct(&node, cmps, false);
    node.write = false;
    CElement read;
    ASSERT_TRUE(read.SerializePct(&node, cmps, false));
    draw(read);
    EXPECT_EQ(read.m_textPos[0], placed.m_textPos[0]);
    EXPECT_EQ(read.m_textPos[1], moved);
    EXPECT_EQ(read.m_textRect[0], laid_name);
    EXPECT_EQ(read.m_textRect[1], placed.m_textRect[1]);
    // Stored offsets turn with the symbol, as they always did.
    const TPoint own_name = read.m_textPos[0];
    read.Rotate(1);
    draw(read);
    EXPECT_EQ(read.m_textPos[0], own_name);

    placed.Rotate(1);
    draw(placed);
    EXPECT_EQ(placed.m_textPos[0], own_name);
    EXPECT_EQ(placed.m_textPos[1], moved);

    // Labels neither read nor moved follow a turn: laid out for the new orientation.
    CElement fresh;
    fresh.m_pos = {5, 5};
    fresh.m_dir = 0;
    fresh.SetCmp(s);
    draw(fresh);
    const TPoint at_dir_0 = fresh.m_textPos[0];
    fresh.Rotate(1);
    draw(fresh);
    EXPECT_NE(fresh.m_textPos[0], at_dir_0);
    EXPECT_EQ(fresh.m_textPos[0], laid_at[0]);
    EXPECT_EQ(fresh.m_textPos[1], laid_at[1]);
}

} // namespace
} // namespace element_labels_test
