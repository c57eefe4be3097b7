/*
 * Checks CPcts, the list that holds a sheet's wires, dots, grounds, labels and component symbols,
 * by building small lists by hand and comparing what a call leaves behind. The flow in a test is
 * to add objects, often sort them with ArrangePcts, run one operation such as CompressLines,
 * InsertElements or SelectNetPct, then read back wire ends, list positions, selection flags or
 * pixels. Where a CGuiDoc is attached, the undo record is read too, so the order of recorded steps
 * is part of the expected result. Most lists have no document and most selection calls get a null
 * canvas, which keeps undo and drawing out of the test. Two tests guard cost rather than results:
 * one counts the questions put to wires, the other walks a very long chain.
 */
#include "gui/schematic/Pcts.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Dot.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/schematic/LabelDot.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Sheets.h"
#include "gui/schematic/Wire.h"
#include "platform/gui/Color.h"
#include "support/CaseName.h"
#include "support/GrowsLinearly.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <QImage>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace pcts_test {
namespace {

// Two ends compared exactly as stored: (4,0)-(0,0) and (0,0)-(4,0) are different values, so a wire
// left in the wrong direction fails a comparison. The order goes by y before x, first end before
// second, which is why (3,-1)-(3,1) stands before (2,0)-(5,0) in expected lists.
struct SSeg {
    TPoint a, b;
    friend bool operator==(const SSeg&, const SSeg&) = default;
    friend bool operator<(const SSeg& l, const SSeg& r) {
        return std::tie(l.a.y, l.a.x, l.b.y, l.b.x) < std::tie(r.a.y, r.a.x, r.b.y, r.b.x);
    }
};

void PrintTo(const SSeg& s, std::ostream* os) {
    *os << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ")";
}

// Takes its argument by value so that a test can pass a braced list of segments and get it back in
// the order WiresOf uses.
std::vector<SSeg> Sorted(std::vector<SSeg> segs) {
    std::sort(segs.begin(), segs.end());
    return segs;
}

// The wires of a list as ends in normal form, sorted.
std::vector<SSeg> WiresOf(const CPcts& list) {
    // The ends are copied without being turned round, so the normal form is the list's own work
    // and not something this helper hides. The cast also accepts classes derived from CWire.
    std::vector<SSeg> segs;
    for (int i = 0; i < list.GetSize(); ++i)
        if (const auto* w = dynamic_cast<const CWire*>(list.GetAt(i)))
            segs.push_back({w->m_pos, w->m_pos1});
    std::sort(segs.begin(), segs.end());
    return segs;
}

// The alpha part is dropped from nothing here: QColor::rgb gives an opaque value, which is what
// pixel returns for the RGB32 images of SScreen, so the two compare directly.
QRgb Rgb(TColor c) {
    return kx9::ToQColor(c).rgb();
}

// A view and an image of the given size filled with one colour, with a canvas on it.
struct SScreen {
    CVC vc;
    QImage image;
    // Declared after the image, since members are destroyed in reverse order and the canvas that
    // draws on the image has to go first. It is a pointer so that it can be made after the image
    // has been filled.
    std::unique_ptr<kx9::CCanvas> canvas;
    SScreen(int scale, int w, int h, QRgb fill) : image(w, h, QImage::Format_RGB32) {
        vc.m_size = scale;
        vc.UpdateVC({0, 0, w, h});
        image.fill(fill);
        canvas = std::make_unique<kx9::CCanvas>(image);
    }
    // Takes a grid point, not a pixel. The converted point has to lie inside the image, because
    // QImage::pixel has no valid result outside it.
    QRgb At(TPoint grid) const {
        const TPoint s = vc.GridToScreen(grid);
        return image.pixel(s.x, s.y);
    }
};

int CountKind(const CPcts& list, PCT_TYPE kind) {
    int n = 0;
    for (int i = 0; i < list.GetSize(); ++i)
        n += list.GetAt(i)->GetPctType() == kind;
    return n;
}

// The list owns the wire and the returned pointer is only a way to look at it or change it. It
// survives sorting, but not an operation that deletes the wire, such as a merge. The wire goes in
// through AddPct, which appends without sorting, so callers that need list order call ArrangePcts.
CWire* AddWire(CPcts& list, TPoint a, TPoint b) {
    auto w = std::make_unique<CWire>(a, b);
    CWire* raw = w.get();
    list.AddPct(std::move(w));
    return raw;
}

// The names of the steps of an undo record, joined by commas.
std::string StepNames(const CXMLNode* record) {
    // A null record gives an empty string, so a test can compare without first checking that a
    // record was opened.
    std::string names;
    for (int i = 0; record && i < record->ChildCount(); ++i) {
        // The cast is needed because GetNode is called on a record received as const; the node is
        // only read.
        const CXMLNode* step = const_cast<CXMLNode*>(record)->GetNode(i);
        if (i) names += ",";
        names += step->name;
    }
    return names;
}

// ---- the normal form

struct SNormalCase {
    // One row of the table: the wires and dots put in, and the wires expected out. The expected
    // wires may stand in any order, because the test sorts them, but their ends must be in normal
    // form. The dots have to survive, since the test expects as many afterwards as were put in; a
    // row with duplicate dots would fail.
    const char* what;
    std::vector<SSeg> wires;
    std::vector<TPoint> dots;
    std::vector<SSeg> expected;
};

// The plain tests below use the same suite name without a clash, because the table's rows run
// under the prefixed name Table/PctsNormalForm.
class PctsNormalForm : public ::testing::TestWithParam<SNormalCase> {};

TEST_P(PctsNormalForm, GivesTheExpectedWires) {
    const SNormalCase& c = GetParam();
    CPcts list(nullptr);
    for (const SSeg& s : c.wires)
        AddWire(list, s.a, s.b);
    for (const TPoint p : c.dots)
        list.AddPct(std::make_unique<CDot>(p));
    // Zero-length wires are taken out in a step of their own before merging and cutting start, so
    // the two zero-length rows test this pair of calls and not CompressLines alone.
    list.RemoveZeroLines();
    list.CompressLines();
    std::vector<SSeg> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WiresOf(list), expected) << c.what;
    EXPECT_EQ(CountKind(list, PCT_DOT), int(c.dots.size())) << c.what;
    // Neighbours may compare equal: two wires that start at the same point do, as ComparePct does
    // not look at the second end. So the check is for "not greater" instead of "less".
    for (int i = 1; i < list.GetSize(); ++i)
        EXPECT_LE(CPcts::ComparePct(list.GetAt(i - 1), list.GetAt(i)), 0) << c.what;
}

// Rows come in pairs that differ in one detail. Rows (0,0)-(2,0) and (2,0)-(5,0) touch and become
// (0,0)-(5,0), while a start at (3,0) leaves a gap and both stay. Two wires crossing at (2,2) stay
// two without a dot and become four with one. Four ends meeting at (2,2) are not joined again,
// although the halves lie in line and touch, since that would turn a junction into a crossing of
// two wires.
INSTANTIATE_TEST_SUITE_P(
    Table, PctsNormalForm,
    ::testing::Values(
        SNormalCase{
            "duplicate horizontal", {{{0, 0}, {4, 0}}, {{4, 0}, {0, 0}}}, {}, {{{0, 0}, {4, 0}}}},
        SNormalCase{
            "overlapping horizontal", {{{2, 0}, {6, 0}}, {{0, 0}, {4, 0}}}, {}, {{{0, 0}, {6, 0}}}},
        SNormalCase{
            "contained horizontal", {{{0, 0}, {8, 0}}, {{2, 0}, {5, 0}}}, {}, {{{0, 0}, {8, 0}}}},
        SNormalCase{
            "touching horizontal", {{{0, 0}, {2, 0}}, {{2, 0}, {5, 0}}}, {}, {{{0, 0}, {5, 0}}}},
        SNormalCase{"horizontal with a gap",
                    {{{0, 0}, {2, 0}}, {{3, 0}, {5, 0}}},
                    {},
                    {{{0, 0}, {2, 0}}, {{3, 0}, {5, 0}}}},
        SNormalCase{"horizontal on two rows",
                    {{{0, 0}, {4, 0}}, {{1, 1}, {3, 1}}},
                    {},
                    {{{0, 0}, {4, 0}}, {{1, 1}, {3, 1}}}},
        SNormalCase{
            "overlapping vertical", {{{1, 2}, {1, 6}}, {{1, 0}, {1, 4}}}, {}, {{{1, 0}, {1, 6}}}},
        SNormalCase{"touching vertical, other columns between",
                    {{{1, 0}, {1, 3}}, {{1, 3}, {1, 5}}, {{4, 1}, {4, 2}}},
                    {},
                    {{{1, 0}, {1, 5}}, {{4, 1}, {4, 2}}}},
        SNormalCase{"a chain of three",
                    {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}},
                    {},
                    {{{0, 0}, {3, 0}}}},
        SNormalCase{"zero-length alone", {{{3, 3}, {3, 3}}}, {}, {}},
        SNormalCase{
            "zero-length on a wire", {{{0, 0}, {4, 0}}, {{2, 0}, {2, 0}}}, {}, {{{0, 0}, {4, 0}}}},
        SNormalCase{"T junction splits the wire it ends on",
                    {{{0, 0}, {4, 0}}, {{2, 0}, {2, 3}}},
                    {},
                    {{{0, 0}, {2, 0}}, {{2, 0}, {4, 0}}, {{2, 0}, {2, 3}}}},
        SNormalCase{"end on a vertical wire",
                    {{{3, 0}, {3, 6}}, {{0, 2}, {3, 2}}},
                    {},
                    {{{3, 0}, {3, 2}}, {{3, 2}, {3, 6}}, {{0, 2}, {3, 2}}}},
        SNormalCase{"crossing without a dot",
                    {{{0, 2}, {4, 2}}, {{2, 0}, {2, 4}}},
                    {},
                    {{{0, 2}, {4, 2}}, {{2, 0}, {2, 4}}}},
        SNormalCase{"four ends meeting stay four wires, a crossing",
                    {{{0, 2}, {2, 2}}, {{2, 2}, {4, 2}}, {{2, 0}, {2, 2}}, {{2, 2}, {2, 4}}},
                    {},
                    {{{0, 2}, {2, 2}}, {{2, 2}, {4, 2}}, {{2, 0}, {2, 2}}, {{2, 2}, {2, 4}}}},
        SNormalCase{"crossing with a dot",
                    {{{0, 2}, {4, 2}}, {{2, 0}, {2, 4}}},
                    {{2, 2}},
                    {{{0, 2}, {2, 2}}, {{2, 2}, {4, 2}}, {{2, 0}, {2, 2}}, {{2, 2}, {2, 4}}}},
        SNormalCase{"diagonal wires are never merged or split",
                    {{{0, 0}, {4, 4}}, {{0, 0}, {4, 4}}, {{4, 0}, {0, 4}}},
                    {{2, 2}},
                    {{{0, 0}, {4, 4}}, {{0, 0}, {4, 4}}, {{4, 0}, {0, 4}}}}));

// Kind and ends of every object, in list order.
std::vector<std::tuple<int, int, int, int, int>> ListOf(const CPcts& list) {
    // An object that is not a wire repeats its position as its second end, so one tuple shape
    // serves for all kinds. Direction and disabled state are left out, so the comparison below
    // does not see them.
    std::vector<std::tuple<int, int, int, int, int>> out;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CPct* p = list.GetAt(i);
        const auto* w = dynamic_cast<const CWire*>(p);
        const TPoint e = w ? w->m_pos1 : p->m_pos;
        out.emplace_back(p->GetPctType(), p->m_pos.x, p->m_pos.y, e.x, e.y);
    }
    return out;
}

TEST(PctsNormalForm, CutsAtPinsAsSplittingAtEveryPinInListOrderDoes) {
    // The reference: merging alone (selected wires are never cut), then SplitLines at every
    // pin point of every object in list order, as the normal form is defined.
    std::mt19937 random(26);
    // Gives 0 to hi - 1. The fixed seed and the standard's exact definition of mt19937 make the
    // same rounds come up on each run, so a reported round number can be reproduced.
    auto n = [&random](int hi) { return int(random() % unsigned(hi)); };
    for (int round = 0; round < 3000; ++round) {
        CPcts fast(nullptr), reference(nullptr);
        for (CPcts* list : {&fast, &reference})
            list->m_undoCounter = 0;
        std::vector<std::pair<int, std::vector<int>>> items;
        const int count = 3 + n(12);
        for (int k = 0; k < count; ++k) {
            // Of ten equally likely values, 0 to 3 give a horizontal wire, 4 to 7 a vertical one,
            // 8 a diagonal and 9 a dot. Starts lie in 0 to 4 and lengths in 1 to 4, a small area
            // in which overlaps, junctions and crossings are frequent.
            const int kind = n(10);
            const int x = n(5), y = n(5), len = 1 + n(4);
            std::vector<int> v;
            if (kind < 4)
                v = {x, y, x + len, y}; // horizontal
            else if (kind < 8)
                v = {x, y, x, y + len}; // vertical
            else if (kind == 8)
                v = {x, y, x + 2, y + 1};
            else
                v = {x, y};
            // Wires get a fifth entry, set in about one case of four; a dot keeps its two. The
            // length of the vector is what tells the two apart when the lists are filled.
            if (v.size() == 4) v.push_back(n(4) == 0); // disabled wires merge less
            items.emplace_back(kind, v);
        }
        // Both lists get their own objects from the same data in the same order. The order
        // matters, because sorting is stable and ListOf compares position by position.
        for (CPcts* list : {&fast, &reference})
            for (const auto& [kind, v] : items) {
                if (v.size() == 2)
                    list->AddPct(std::make_unique<CDot>(TPoint{v[0], v[1]}));
                else
                    AddWire(*list, {v[0], v[1]}, {v[2], v[3]})->m_disabled = v[4] != 0;
            }
        fast.CompressLines();
        // Index -1 addresses the whole list. With everything selected CompressLines can merge but
        // not cut, which leaves the cutting to the loop below; the selection is taken back first,
        // or SplitLines would leave the wires whole too.
        reference.Select(nullptr, nullptr, true, -1);
        reference.CompressLines();
        reference.Select(nullptr, nullptr, false, -1);
        // The size and the pin count are asked for again on each pass, since SplitLines adds wires
        // while the loop runs and the pins of the new pieces have to be visited as well.
        for (int i = 0; i < reference.GetSize(); ++i)
            for (int k = 0; k < reference.GetAt(i)->GetPctPinCount(); ++k)
                reference.SplitLines(reference.GetAt(i)->GetPctPinPoint(k));
        // The cuts can leave new pieces out of order, and the comparison is by position, so the
        // reference is sorted before it is compared.
        reference.ArrangePcts();
        ASSERT_EQ(ListOf(fast), ListOf(reference)) << "round " << round;
    }
}

// The name holds two rules. Along a row, wires join only if their style agrees. In a column, a
// wire that starts strictly inside another joins it whatever its state, and one that merely
// touches needs the same disabled state.
TEST(PctsNormalForm, MergingAsksForEqualStyleHorizontallyAndInsideVerticallyNot) {
    CPcts list(nullptr);
    AddWire(list, {0, 0}, {2, 0});
    // Flipping the low bits makes the colour differ from the default whatever that default is, so
    // the touching wires (0,0)-(2,0) and (2,0)-(5,0) have to stay apart.
    AddWire(list, {2, 0}, {5, 0})->m_wireColor ^= 0xff;
    AddWire(list, {0, 3}, {2, 3});
    AddWire(list, {1, 3}, {4, 3})->m_disabled = true;
    // Vertical: one starting inside merges whatever its state, one touching only when the
    // disabled state agrees.
    AddWire(list, {7, 0}, {7, 4});
    // Starts at 2, inside 0 to 4, so the column becomes (7,0)-(7,6) in spite of the disabled flag.
    // In column 9 the second wire starts at 2, exactly where the first ends, and both remain.
    AddWire(list, {7, 2}, {7, 6})->m_disabled = true;
    AddWire(list, {9, 0}, {9, 2});
    AddWire(list, {9, 2}, {9, 5})->m_disabled = true;
    list.CompressLines();
    // The two overlapping ones stay apart, each cut at the other's end.
    const std::vector<SSeg> expected{{{0, 0}, {2, 0}}, {{7, 0}, {7, 6}}, {{9, 0}, {9, 2}},
                                     {{2, 0}, {5, 0}}, {{9, 2}, {9, 5}}, {{0, 3}, {1, 3}},
                                     {{1, 3}, {2, 3}}, {{1, 3}, {2, 3}}, {{2, 3}, {4, 3}}};
    // Row 3 shows the cutting: (0,3)-(2,3) is cut at x = 1 and (1,3)-(4,3) at x = 2, so the
    // stretch (1,3)-(2,3) appears twice, once from each wire, and is not merged because the
    // disabled states differ.
    std::vector<SSeg> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(WiresOf(list), sorted);
}

TEST(PctsNormalForm, DuplicateDotsAndGroundsGoAndDotsOnLabelsToo) {
    CCmps cmps(nullptr);
    const int n1 = cmps.AddLabel("N1");
    CPcts list(nullptr);
    // Eight objects go in and four stay. The repeated ground goes, but the one with direction 3 at
    // the same point remains; three equal dots become one; the dot at (3,0) goes because a label
    // stands there.
    list.AddPct(std::make_unique<CGround>(TPoint{5, 5}, 1));
    list.AddPct(std::make_unique<CDot>(TPoint{1, 1}));
    list.AddPct(std::make_unique<CGround>(TPoint{5, 5}, 1));
    list.AddPct(std::make_unique<CGround>(TPoint{5, 5}, 3));
    list.AddPct(std::make_unique<CDot>(TPoint{1, 1}));
    list.AddPct(std::make_unique<CDot>(TPoint{1, 1}));
    list.AddPct(std::make_unique<CDot>(TPoint{3, 0}));
    list.AddPct(std::make_unique<CLabelDot>(&cmps, n1, TPoint{3, 0}));
    list.CompressLines();
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list.GetAt(0)->GetPctType(), PCT_LABEL);
    EXPECT_EQ(list.GetAt(1)->GetPctType(), PCT_GROUND);
    EXPECT_EQ(list.GetAt(2)->GetPctType(), PCT_GROUND);
    // Only a difference is asked for, since the sort order does not cover direction and two
    // grounds at one point compare equal.
    EXPECT_NE(list.GetAt(1)->m_dir, list.GetAt(2)->m_dir);
    EXPECT_EQ(list.GetAt(3)->GetPctType(), PCT_DOT);
    EXPECT_EQ(list.GetAt(3)->m_pos, (TPoint{1, 1}));
}

TEST(PctsNormalForm, FourGridDirectionsAtAPointAreACrossingAndSplitNothing) {
    // An overlapping wire through (2, 2), where wire ends meet.
    CPcts list(nullptr);
    // This wire runs through (2,2) without ending there. The other four each end there, coming
    // from left, right, above and below.
    AddWire(list, {1, 2}, {3, 2});
    AddWire(list, {0, 2}, {2, 2});
    AddWire(list, {2, 2}, {4, 2});
    AddWire(list, {2, 0}, {2, 2});
    CWire* down = AddWire(list, {2, 2}, {2, 4});
    // SplitLines is called directly, because CompressLines would first merge the overlapping wires
    // of row 2 and remove the situation under test.
    list.SplitLines(TPoint{2, 2});
    EXPECT_EQ(list.GetSize(), 5);
    // Three directions only: the wire through the point is cut.
    down->m_pos1 = down->m_pos = {9, 9};
    // The wire from below has been moved away to a zero-length one at (9,9). It still counts in
    // the size, so the step from 5 to 6 is exactly the one cut of (1,2)-(3,2) at x = 2.
    list.SplitLines(TPoint{2, 2});
    EXPECT_EQ(list.GetSize(), 6);
    const std::vector<SSeg> w = WiresOf(list);
    EXPECT_TRUE(std::count(w.begin(), w.end(), SSeg{{1, 2}, {2, 2}}) == 1);
    EXPECT_TRUE(std::count(w.begin(), w.end(), SSeg{{2, 2}, {3, 2}}) == 1);
}

TEST(PctsNormalForm, SplittingRecordsTheEditAndTheNewWireForUndo) {
    CGuiDoc doc;
    CPcts list(&doc);
    const int first = list.AddLine({0, 0}, {4, 0});
    ASSERT_EQ(first, 0);
    list.AddLine({2, 0}, {2, 3});
    list.Select(nullptr, nullptr, false, -1); // selected wires are not cut
    // Opens a fresh record, so that the steps written by the two AddLine calls do not show up in
    // the one that is checked.
    doc.StartUndo();
    list.CompressLines();
    // The end of wire 2 at (2,0) cuts wire 1. The edit comes first and holds the old state, then
    // the new piece gets the next free id, 3, as 1 and 2 went to the added lines.
    EXPECT_EQ(StepNames(doc.m_undoRecord), "edit_pct,new_pct");
    const CXMLNode* edit = doc.m_undoRecord->GetNode(0);
    EXPECT_EQ(edit->GetAttribute("p1", ""), "4,0"); // the wire before it was cut
    // The list in this test was made by hand and belongs to no sheet, yet its steps carry the id
    // of the sheet that the document returns for -1.
    EXPECT_EQ(edit->GetAttributeInt("sheet_id", 0), doc.GetSheet(-1)->Id());
    EXPECT_EQ(edit->GetAttribute("undo_id", ""), "1");
    EXPECT_EQ(doc.m_undoRecord->GetNode(1)->GetAttribute("undo_id", ""), "3");
    EXPECT_EQ(list.m_undoCounter, 3);
}

TEST(PctsNormalForm, MergesAndDeletionsAreRecordedBeforeTheChange) {
    CGuiDoc doc;
    CPcts list(&doc);
    // The ids are set by hand, because objects added through AddPct are not the subject here and
    // the steps need something to be told apart by.
    AddWire(list, {0, 0}, {4, 0})->m_undoId = 1;
    AddWire(list, {2, 0}, {6, 0})->m_undoId = 2;
    AddWire(list, {1, 0}, {3, 0})->m_undoId = 3; // inside: only deleted
    list.AddPct(std::make_unique<CDot>(TPoint{9, 9}));
    list.AddPct(std::make_unique<CDot>(TPoint{9, 9}));
    // AddPct appends, so the two dots are at 3 and 4, behind the three wires. This holds only
    // until the first sort, which puts dots before wires.
    list.GetAt(3)->m_undoId = 4;
    list.GetAt(4)->m_undoId = 5;
    doc.StartUndo();
    list.CompressLines();
    EXPECT_EQ(WiresOf(list), (std::vector<SSeg>{{{0, 0}, {6, 0}}}));
    // Dots are cleared before wires are merged, and the later of two equal dots goes, here id 5.
    // Wire 3 ends at x = 3, inside wire 1, so it is deleted with no edit. Wire 2 reaches x = 6, so
    // wire 1 is recorded with its old end (4,0), grown, and wire 2 deleted.
    EXPECT_EQ(StepNames(doc.m_undoRecord), "del_pct,del_pct,edit_pct,del_pct");
    const CXMLNode* dot = doc.m_undoRecord->GetNode(0);
    EXPECT_EQ(dot->GetAttribute("type", ""), "dot");
    EXPECT_EQ(dot->GetAttribute("undo_id", ""), "5");
    EXPECT_EQ(dot->GetAttributeInt("sheet_id", 0), doc.GetSheet(-1)->Id());
    // Sorted by the first end: (0,0)-(4,0), (1,0)-(3,0), (2,0)-(6,0).
    EXPECT_EQ(doc.m_undoRecord->GetNode(1)->GetAttribute("undo_id", ""), "3");
    // The recorded end is the one from before the merge. A step taken after the change would hold
    // (6,0) and could not bring the shorter wire back.
    const CXMLNode* grow = doc.m_undoRecord->GetNode(2);
    EXPECT_EQ(grow->GetAttribute("undo_id", ""), "1");
    EXPECT_EQ(grow->GetAttribute("p1", ""), "4,0");
    EXPECT_EQ(doc.m_undoRecord->GetNode(3)->GetAttribute("undo_id", ""), "2");
}

TEST(PctsUndo, NoWireEditIsRecordedWhileAWireIsBeingDrawn) {
    CGuiDoc doc;
    CSheet* sheet = doc.GetSheet(-1);
    ASSERT_NE(sheet, nullptr);
    CWire wire({0, 0}, {1, 0});
    doc.StartUndo();
    // The control case: with no drawing in progress the same call does add a step, so the missing
    // one further down is due to the mouse state.
    doc.AddUndo("edit_pct", &wire);
    EXPECT_EQ(StepNames(doc.m_undoRecord), "edit_pct");
    SScreen screen(16, 200, 200, qRgb(0, 0, 0));
    sheet->VC()->UpdateVC({0, 0, 200, 200});
    sheet->Curs()->m_mode = CCurs::kWireMode;
    // Pressing the button in wire mode puts the sheet into its drawing state, which is what the
    // undo code looks at. The wire used for the steps is a separate one, so the rule depends on
    // the state and not on which wire is edited.
    sheet->OnLButtonDown(screen.canvas.get(), screen.vc.GridToScreen({2, 2}));
    ASSERT_EQ(sheet->MouseState(), CSheet::kMouseDrawingWire);
    doc.AddUndo("edit_pct", &wire);
    doc.AddUndo("new_pct", &wire);
    // Three calls were made and two steps are there: the edit made during drawing was left out,
    // while the new wire was recorded.
    EXPECT_EQ(StepNames(doc.m_undoRecord), "edit_pct,new_pct");
}

// ---- adding

TEST(PctsAdding, KeepsTheListOrderGivesUndoIdsAndSelects) {
    CCmps cmps(nullptr);
    const int n1 = cmps.AddLabel("N1");
    CGuiDoc doc;
    CPcts list(&doc);
    // A line without length is refused: the result is -1 and no undo record is opened, so the user
    // gets no empty step.
    EXPECT_EQ(list.AddLine({1, 1}, {1, 1}), -1);
    EXPECT_EQ(doc.m_undo->ChildCount(), 0);
    // The result is the index at which the object now stands. Labels sort before grounds, grounds
    // before dots and dots before wires, so these four calls, made in the opposite order, each
    // return 0.
    EXPECT_EQ(list.AddLine({3, 2}, {0, 2}), 0);
    EXPECT_EQ(list.AddDot({5, 0}), 0);
    EXPECT_EQ(list.AddGround({1, 3}, 1), 0);
    EXPECT_EQ(list.AddLabelDot(&cmps, n1, {9, 9}), 0);
    EXPECT_EQ(list.AddDot({5, 0}), 2); // the dot that stands there
    EXPECT_EQ(list.AddDot({9, 9}), 0); // the label that stands there
    EXPECT_EQ(list.AddDot({2, 0}), 2); // before the dot of equal y and larger x
    ASSERT_EQ(list.GetSize(), 5);
    const PCT_TYPE kinds[] = {PCT_LABEL, PCT_GROUND, PCT_DOT, PCT_DOT, PCT_WIRE};
    // The ids follow the order of adding, not the list order. The two AddDot calls that found
    // something already standing at their point used up no id, so the last dot gets 5.
    const int ids[] = {4, 3, 5, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.GetAt(i)->GetPctType(), kinds[i]);
        EXPECT_EQ(list.GetAt(i)->m_undoId, ids[i]);
        EXPECT_TRUE(list.GetAt(i)->m_selected);
        EXPECT_EQ(list.GetUndoId(ids[i]), i);
    }
    EXPECT_EQ(list.GetUndoId(6), -1);
    // Lines, grounds and labels open a record each; dots add to the current one.
    ASSERT_EQ(doc.m_undo->ChildCount(), 3);
    // The wire and the first dot share record 0, the ground is alone in record 1, and the label
    // and the dot at (2,0) share record 2.
    EXPECT_EQ(StepNames(doc.m_undo->GetNode(0)), "new_pct,new_pct");
    EXPECT_EQ(StepNames(doc.m_undo->GetNode(1)), "new_pct");
    EXPECT_EQ(StepNames(doc.m_undo->GetNode(2)), "new_pct,new_pct");
    EXPECT_EQ(doc.m_undo->GetNode(2)->GetNode(1)->GetAttribute("undo_id", ""), "5");
    EXPECT_EQ(list.CountLabels(n1), 1);
    EXPECT_EQ(list.GetSelectedCount(), 5);
    // GetSelected gives an index only when exactly one object is selected; with five it answers
    // -1, the same as for none.
    EXPECT_EQ(list.GetSelected(), -1);
    list.Select(nullptr, nullptr, false, -1);
    list.Select(nullptr, nullptr, true, 0);
    EXPECT_EQ(list.GetSelected(), 0);
    // Answers for a single selected label with its index. For the ground at index 1 the answer
    // below is -1, although GetSelected would accept it.
    EXPECT_EQ(list.GetSelectedElemLabel(), 0);
    list.Select(nullptr, nullptr, false, 0);
    list.Select(nullptr, nullptr, true, 1);
    EXPECT_EQ(list.GetSelectedElemLabel(), -1);
}

TEST(PctsAdding, ArrangeIsStableAndCompareOrdersByKindYX) {
    CPcts list(nullptr);
    CWire* a = AddWire(list, {2, 1}, {5, 1});
    list.AddPct(std::make_unique<CDot>(TPoint{7, 0}));
    CWire* b = AddWire(list, {2, 1}, {2, 4});
    AddWire(list, {0, 1}, {1, 1});
    list.ArrangePcts();
    EXPECT_EQ(list.GetAt(0)->GetPctType(), PCT_DOT);
    EXPECT_EQ(list.GetAt(1)->m_pos, (TPoint{0, 1}));
    // Both wires start at (2,1), so they compare equal and only a stable sort keeps a before b.
    // Comparing pointers also shows that sorting moves the objects' places in the list and leaves
    // the objects themselves where they are.
    EXPECT_EQ(list.GetAt(2), a);
    EXPECT_EQ(list.GetAt(3), b);
    EXPECT_EQ(CPcts::ComparePct(a, b), 0);
    EXPECT_EQ(CPcts::ComparePct(list.GetAt(0), a), -1);
    EXPECT_EQ(CPcts::ComparePct(a, list.GetAt(1)), 1);
}

// ---- dropping a component or a ground onto wires

struct SResistor {
    // The symbols refer to components kept here, so the helper is declared before the lists in the
    // tests and outlives them.
    CCmps cmps{nullptr};
    // Adds a new component on each call, so two symbols from one helper do not share a component.
    // The direction is 0 for a symbol lying to the right of its place and 1 for one turned down.
    std::unique_ptr<CElement> At(TPoint p, int dir) {
        CCmp* r = cmps.AddCmp("R_R");
        auto e = std::make_unique<CElement>();
        e->m_pos = p;
        e->m_dir = dir;
        e->SetCmp(r);
        return e;
    }
};

TEST(PctsInsert, AResistorDroppedOnAWireCutsItAtItsPins) {
    // Direction 0 at (3, 0): pins (5, 0) and (3, 0), body (4, 0).
    SResistor r;
    CGuiDoc doc;
    CPcts list(&doc);
    list.AddLine({0, 0}, {10, 0});
    const int i = list.AddElement(r.At({3, 0}, 0));
    ASSERT_EQ(i, 0);
    // The wire keeps its left part up to pin (3,0), and a new wire starts at pin (5,0); the part
    // under the body is gone. The result tells whether a wire was changed.
    EXPECT_TRUE(list.InsertElement(i));
    EXPECT_EQ(WiresOf(list), (std::vector<SSeg>{{{0, 0}, {3, 0}}, {{5, 0}, {10, 0}}}));
    // Record 1 was opened by AddElement and InsertElement adds to it, so the drop and the cuts it
    // causes are held together.
    EXPECT_EQ(StepNames(doc.m_undo->GetNode(1)), "new_pct,edit_pct,new_pct");
    // Nothing left to cut.
    EXPECT_FALSE(list.InsertElement(i));
}

TEST(PctsInsert, AWireFromPinToPinGoesAndAWireEndingUnderTheSymbolIsCutBack) {
    SResistor r;
    CPcts list(nullptr);
    AddWire(list, {3, 0}, {5, 0});
    list.AddElement(r.At({3, 0}, 0));
    EXPECT_TRUE(list.InsertElement(0));
    EXPECT_EQ(WiresOf(list), std::vector<SSeg>{});

    // Turned down (direction 1) at (3, 0): pins (3, 2) pointing up and (3, 0) pointing down.
    CPcts down(nullptr);
    AddWire(down, {3, -5}, {3, 1}); // runs into the body from above
    AddWire(down, {0, 0}, {6, 0});  // crosses pin (3, 0) sideways: stays
    AddWire(down, {3, 2}, {8, 2});  // ends at pin (3, 2): stays
    const int i = down.AddElement(r.At({3, 0}, 1));
    // Makes sure that the turned symbol has its pins where the comments say, as the expected wires
    // depend on it.
    ASSERT_EQ(down.GetAt(i)->GetPctPinPoint(0), (TPoint{3, 2}));
    // The wire from above ends at (3,1), under the body, and is shortened to the pin at (3,0). The
    // row through (3,0) only passes the pin at a right angle to the symbol and is neither cut nor
    // split.
    EXPECT_TRUE(down.InsertElement(i));
    EXPECT_EQ(WiresOf(down), Sorted({{{0, 0}, {6, 0}}, {{3, -5}, {3, 0}}, {{3, 2}, {8, 2}}}));
}

TEST(PctsInsert, AGroundCutsBackTheWireThroughItsPinAndBody) {
    CGuiDoc doc;
    CPcts list(&doc);
    list.AddLine({4, 0}, {4, 10});
    list.AddLine({0, 7}, {9, 7});
    const int down = list.AddGround({4, 4}, 1); // body point (4, 5)
    EXPECT_TRUE(list.InsertGround(down));
    // A ground has one pin, so unlike with a resistor nothing continues behind it: of (4,0)-(4,10)
    // only the part up to the pin remains and everything past the body is dropped. That is why one
    // edit is recorded and no new wire.
    EXPECT_EQ(WiresOf(list), (std::vector<SSeg>{{{4, 0}, {4, 4}}, {{0, 7}, {9, 7}}}));
    EXPECT_EQ(StepNames(doc.m_undo->GetNode(2)), "new_pct,edit_pct");

    const int up = list.AddGround({6, 7}, 2); // body point (5, 7), left of the pin
    EXPECT_TRUE(list.InsertGround(up));
    // The side kept is the one away from the body, not the longer one: (6,7)-(9,7) stays, while
    // the stretch from 0 to 6 goes.
    EXPECT_EQ(WiresOf(list), (std::vector<SSeg>{{{4, 0}, {4, 4}}, {{6, 7}, {9, 7}}}));
    // A ground whose body leaves every wire alone.
    const int beside = list.AddGround({9, 7}, 1);
    EXPECT_FALSE(list.InsertGround(beside));
}

TEST(PctsInsert, InsertElementsCutsUnderEveryComponentAndGround) {
    SResistor r;
    CPcts list(nullptr);
    AddWire(list, {0, 0}, {10, 0});
    AddWire(list, {0, 5}, {0, 9});
    list.AddPct(r.At({6, 0}, 0));
    list.AddPct(std::make_unique<CGround>(TPoint{0, 6}, 1));
    // AddPct leaves the new objects at the end of the list, so it is sorted before the call, the
    // state in which the other tests of InsertElements call it too.
    list.ArrangePcts();
    EXPECT_TRUE(list.InsertElements());
    EXPECT_EQ(WiresOf(list),
              (std::vector<SSeg>{{{0, 0}, {6, 0}}, {{8, 0}, {10, 0}}, {{0, 5}, {0, 6}}}));
    // A second run finds nothing under the symbols, so the operation can be repeated without harm
    // to the wires it has already cut.
    EXPECT_FALSE(list.InsertElements());
}

using kx9test::CaseName;

// What dropping objects onto wires leaves: the wires in list order and the undo steps, each
// with its object's id.
struct SDropCase {
    const char* what;
    std::vector<SSeg> wires;
    std::vector<std::pair<TPoint, int>> resistors, grounds; // place and direction
    std::vector<SSeg> after;
    // In "two resistors on one wire", wire 1 is cut at 3 and 5 and the rest (5,0)-(20,0) becomes
    // 3, as 2 is the other line. The second resistor then cuts wire 3 at 12 and 14, and the last
    // piece becomes 4. An empty text also means that InsertElements has to return false.
    std::string steps;
};

class PctsInsertCase : public testing::TestWithParam<SDropCase> {};

TEST_P(PctsInsertCase, InsertElementsCutsTheWiresUnderWhatWasDropped) {
    const SDropCase& c = GetParam();
    SResistor r;
    CGuiDoc doc;
    CPcts list(&doc);
    for (const SSeg& w : c.wires) // numbered 1, 2, ... for the undo steps
        list.AddLine(w.a, w.b);
    for (const auto& [p, dir] : c.resistors)
        list.AddPct(r.At(p, dir));
    for (const auto& [p, dir] : c.grounds)
        list.AddPct(std::make_unique<CGround>(p, dir));
    // The symbols come in through AddPct behind the wires and have to be sorted in, since the
    // wires are later compared in list order.
    list.ArrangePcts();
    // Starts a record after the lines were added, so that it holds only the steps of the cutting.
    doc.StartUndo();
    EXPECT_EQ(list.InsertElements(), c.steps != "");
    // Collected here and not with WiresOf, which sorts: the order that InsertElements leaves in
    // the list is part of what the table checks.
    std::vector<SSeg> after;
    for (int i = 0; i < list.GetSize(); ++i)
        if (const auto* w = dynamic_cast<const CWire*>(list.GetAt(i)))
            after.push_back({w->m_pos, w->m_pos1});
    EXPECT_EQ(after, c.after);
    std::string steps;
    for (int i = 0; doc.m_undoRecord && i < doc.m_undoRecord->ChildCount(); ++i) {
        const CXMLNode* step = doc.m_undoRecord->GetNode(i);
        steps += std::string(steps.empty() ? "" : ",") + step->name.c_str() + " " +
                 step->GetAttribute("undo_id", "").c_str();
    }
    EXPECT_EQ(steps, c.steps);
}

// A resistor in direction 0 at (x, y) has its pins at (x + 2, y) and (x, y), its body at
// (x + 1, y); turned down (direction 1) at (x, y), its pins are (x, y + 2) and (x, y).
INSTANTIATE_TEST_SUITE_P(
    Drops, PctsInsertCase,
    testing::Values(
        SDropCase{"a resistor on a wire's middle",
                  {{{0, 0}, {10, 0}}},
                  {{{3, 0}, 0}},
                  {},
                  {{{0, 0}, {3, 0}}, {{5, 0}, {10, 0}}},
                  "edit_pct 1,new_pct 2"},
        SDropCase{"a resistor at a wire's end",
                  {{{5, 0}, {10, 0}}, {{0, 0}, {3, 0}}, {{3, 0}, {3, 6}}},
                  {{{3, 0}, 0}},
                  {},
                  {{{0, 0}, {3, 0}}, {{3, 0}, {3, 6}}, {{5, 0}, {10, 0}}},
                  ""},
        SDropCase{"a wire running into a resistor's body is cut back",
                  {{{4, 0}, {10, 0}}, {{3, -5}, {3, 1}}},
                  {{{3, 0}, 0}, {{3, 0}, 1}},
                  {},
                  {{{3, -5}, {3, 0}}, {{5, 0}, {10, 0}}},
                  "edit_pct 1,edit_pct 2"},
        SDropCase{"a ground on a wire",
                  {{{4, 0}, {4, 10}}, {{0, 7}, {9, 7}}},
                  {},
                  {{{4, 4}, 1}, {{6, 7}, 2}},
                  {{{4, 0}, {4, 4}}, {{6, 7}, {9, 7}}},
                  "edit_pct 1,edit_pct 2"},
        SDropCase{"two resistors on one wire",
                  {{{0, 0}, {20, 0}}, {{0, 4}, {6, 4}}},
                  {{{3, 0}, 0}, {{12, 0}, 0}, {{6, 2}, 1}},
                  {},
                  {{{0, 0}, {3, 0}}, {{5, 0}, {12, 0}}, {{14, 0}, {20, 0}}, {{0, 4}, {6, 4}}},
                  "edit_pct 1,new_pct 3,edit_pct 3,new_pct 4"},
        SDropCase{"a diagonal wire ends on a pin and a resistor lies along a vertical wire",
                  {{{5, 0}, {8, 3}}, {{20, -3}, {20, 9}}},
                  {{{3, 0}, 0}, {{20, 2}, 1}},
                  {},
                  {{{20, -3}, {20, 2}}, {{5, 0}, {8, 3}}, {{20, 4}, {20, 9}}},
                  "edit_pct 2,new_pct 3"}),
    [](const auto& info) { return CaseName(info.param.what); });

// A wire that counts the questions asked of it.
class CCountingWire : public CWire {
public:
    // The counter lives outside, so that many wires add to one total. It must outlive the wires;
    // the pointer also lets the const overrides count. Reading the ends directly from the members
    // is not counted.
    CCountingWire(TPoint a, TPoint b, std::int64_t& asked) : CWire(a, b), m_asked(&asked) {}
    PCT_TYPE GetPctType() const override { return ++*m_asked, CWire::GetPctType(); }
    bool IsLine(TPoint p) const override { return ++*m_asked, CWire::IsLine(p); }
    int GetPctPinCount() const override { return ++*m_asked, CWire::GetPctPinCount(); }
    TPoint GetPctPinPoint(int i) const override { return ++*m_asked, CWire::GetPctPinPoint(i); }

private:
    std::int64_t* m_asked;
};

// The questions that InsertElements asks the wires of a chain of n resistors joined by wires.
std::int64_t WireQuestionsForResistors(int n) {
    // Declared before the list, since the wires in the list hold a pointer to it.
    std::int64_t asked = 0;
    SResistor r;
    CPcts list(nullptr);
    for (int k = 0; k < n; ++k) {
        // Resistor k has its pins at 8k and 8k + 2, and its wire runs from 8k + 2 to 8k + 8, the
        // first pin of the next. For k = 1 that is a resistor at 8 and 10 and a wire from 10 to
        // 16, so no wire lies under a body.
        list.AddPct(r.At({8 * k, 0}, 0));
        list.AddPct(
            std::make_unique<CCountingWire>(TPoint{8 * k + 2, 0}, TPoint{8 * k + 8, 0}, asked));
    }
    list.ArrangePcts();
    // Sorting asks the wires for their kind as well, so the count starts again here and covers
    // InsertElements alone.
    asked = 0;
    // With nothing to cut, the count shows the cost of the search and not that of changing the
    // list.
    EXPECT_FALSE(list.InsertElements());
    return asked;
}

TEST(PctsInsertScale, DrawingOneWireInALargeSheetAsksEachWireAboutAsOftenAsInASmallOne) {
    // Comparing every resistor with every wire would ask sixteen times as many.
    kx9test::ExpectGrowsLinearly(WireQuestionsForResistors, 400);
}

// ---- selection

TEST(PctsSelect, InsideARectangleCutsWiresAtItsBorder) {
    CPcts list(nullptr);
    AddWire(list, {0, 0}, {10, 0});
    AddWire(list, {3, -4}, {3, 4});
    list.AddPct(std::make_unique<CDot>(TPoint{3, 1}));
    list.AddPct(std::make_unique<CDot>(TPoint{6, 0}));
    list.ArrangePcts();
    // The last argument chooses the mode: false selects what lies inside and cuts at the border,
    // true selects what is touched. The row is cut at x = 2 and 5 and the column at y = -1 and 1,
    // giving three pieces each, of which the middle ones are selected.
    list.SelectInRect(nullptr, nullptr, {2, -1, 5, 1}, false);
    std::vector<SSeg> selected;
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* w = dynamic_cast<const CWire*>(list.GetAt(i));
        if (w && w->m_selected) selected.push_back({w->m_pos, w->m_pos1});
    }
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<SSeg>{{{3, -1}, {3, 1}}, {{2, 0}, {5, 0}}}));
    EXPECT_EQ(WiresOf(list).size(), 6u);
    int dots = 0;
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i)->GetPctType() == PCT_DOT && list.GetAt(i)->m_selected) {
            ++dots;
            EXPECT_EQ(list.GetAt(i)->m_pos, (TPoint{3, 1})); // on the edge counts as inside
        }
    EXPECT_EQ(dots, 1);
}

TEST(PctsSelect, TouchingARectangleSelectsWhatMeetsItAndDrawsTheChange) {
    CPcts list(nullptr);
    AddWire(list, {0, 0}, {10, 0});
    AddWire(list, {0, 3}, {10, 3});
    AddWire(list, {0, 2}, {2, 4}); // diagonal beside the rectangle
    SScreen screen(8, 200, 100, qRgb(128, 128, 128));
    // Taken before the selection is drawn: this is the grey fill, as nothing has been drawn yet.
    // It guards the colour check below, which would prove nothing if the fill happened to have the
    // selection colour.
    const QRgb before = screen.At({5, 0});
    list.SelectInRect(screen.canvas.get(), &screen.vc, {4, -1, 6, 1}, true);
    // The indices follow the order of adding, because the list was not sorted and this mode adds
    // no pieces.
    EXPECT_TRUE(list.GetAt(0)->m_selected);
    EXPECT_FALSE(list.GetAt(1)->m_selected);
    EXPECT_FALSE(list.GetAt(2)->m_selected);
    EXPECT_EQ(WiresOf(list).size(), 3u); // nothing cut
    const TColor sel = Preferences.CirSelColor;
    EXPECT_NE(screen.At({5, 0}), before);
    EXPECT_EQ(screen.At({5, 0}), Rgb(sel));
}

// Two sheets: on A a wire ends at label N1; on B, N1 starts a wire to a resistor, whose other
// side is another net; a second label N2 and a ground stand apart.
struct STwoSheets {
    // First member, so it is destroyed after both lists, whose labels and symbol refer to it.
    CCmps cmps{nullptr};
    CPcts a{nullptr}, b{nullptr};
    int n1, n2;
    CWire *wa, *wb1, *wb2, *beyond;
    CPct *la, *lb, *l2;
    STwoSheets() {
        n1 = cmps.AddLabel("N1");
        n2 = cmps.AddLabel("N2");
        wa = AddWire(a, {0, 0}, {2, 0});
        // AddPct returns the index of the new object, which is turned into a pointer at once. The
        // pointers stay good through the sorting at the end, while the indices would not.
        la = a.GetAt(a.AddPct(std::make_unique<CLabelDot>(&cmps, n1, TPoint{2, 0})));
        lb = b.GetAt(b.AddPct(std::make_unique<CLabelDot>(&cmps, n1, TPoint{5, 5})));
        l2 = b.GetAt(b.AddPct(std::make_unique<CLabelDot>(&cmps, n2, TPoint{0, 0})));
        wb1 = AddWire(b, {5, 5}, {5, 8});
        wb2 = AddWire(b, {5, 8}, {9, 8});
        auto r = std::make_unique<CElement>();
        r->m_pos = {9, 8};
        r->SetCmp(cmps.AddCmp("R_R")); // pins (11, 8) and (9, 8)
        b.AddPct(std::move(r));
        beyond = AddWire(b, {11, 8}, {12, 8});
        a.ArrangePcts();
        b.ArrangePcts();
    }
};

TEST(PctsSelectNet, FollowsALabelToAnotherSheetAndStopsAtComponents) {
    STwoSheets s;
    // The walk goes from wire wa to the label at (2,0), to the label of the same name on the other
    // sheet, and from there over (5,5)-(5,8) and (5,8)-(9,8) to the resistor's pin. There it ends,
    // so the wire at the other pin is not reached.
    s.a.SelectNetPct(s.wa, {&s.a, &s.b});
    EXPECT_TRUE(s.la->m_selected);
    EXPECT_TRUE(s.lb->m_selected);
    EXPECT_TRUE(s.wb1->m_selected);
    EXPECT_TRUE(s.wb2->m_selected);
    EXPECT_FALSE(s.l2->m_selected);
    EXPECT_FALSE(s.beyond->m_selected);
    EXPECT_TRUE(s.wa->m_selected); // reached again through the label
    for (int i = 0; i < s.b.GetSize(); ++i)
        if (s.b.GetAt(i)->GetPctType() == PCT_ELEMENT) {
            EXPECT_FALSE(s.b.GetAt(i)->m_selected);
        }
}

TEST(PctsSelectNet, FromTheSelectionAndThroughGroundsOnEverySheet) {
    STwoSheets s;
    s.a.AddPct(std::make_unique<CGround>(TPoint{7, 7}, 1));
    // The two grounds differ in place, direction and sheet. They belong to one net all the same,
    // as a ground joins its net by kind alone.
    const int gb = s.b.AddPct(std::make_unique<CGround>(TPoint{30, 30}, 0));
    AddWire(s.b, {30, 30}, {30, 34});
    CWire* far = AddWire(s.b, {30, 34}, {35, 34});
    s.a.ArrangePcts();
    s.b.ArrangePcts();
    s.b.Select(nullptr, nullptr, false, -1);
    EXPECT_FALSE(s.b.SelectPctNetCheck());
    ASSERT_NE(gb, -1);
    // Selection is set by kind, since the index in gb was taken before the list was sorted and may
    // now belong to another object.
    for (int i = 0; i < s.b.GetSize(); ++i)
        s.b.GetAt(i)->m_selected = s.b.GetAt(i)->GetPctType() == PCT_GROUND;
    EXPECT_TRUE(s.b.SelectPctNetCheck());
    // GetSelected yields a usable index only because exactly one object, the ground, is selected
    // at this point.
    s.b.SelectNetPct(s.b.GetAt(s.b.GetSelected()), {&s.a, &s.b});
    EXPECT_TRUE(far->m_selected);
    int groundsA = 0;
    for (int i = 0; i < s.a.GetSize(); ++i)
        groundsA += s.a.GetAt(i)->GetPctType() == PCT_GROUND && s.a.GetAt(i)->m_selected;
    EXPECT_EQ(groundsA, 1);
    EXPECT_FALSE(s.wb1->m_selected);

    // From a component: its pins start the walk.
    s.b.Select(nullptr, nullptr, false, -1);
    for (int i = 0; i < s.b.GetSize(); ++i)
        s.b.GetAt(i)->m_selected = s.b.GetAt(i)->GetPctType() == PCT_ELEMENT;
    EXPECT_TRUE(s.b.SelectPctNetCheck());
    // Net selection from the component's pins: both wires at them, not further than N1.
    s.b.SelectPctNet();
    EXPECT_TRUE(s.wb2->m_selected);
    EXPECT_TRUE(s.beyond->m_selected);
    EXPECT_TRUE(s.wb1->m_selected);
    EXPECT_TRUE(s.lb->m_selected);
}

TEST(PctsSelectNet, CrossingWiresAreTwoNetsWithoutADotAndOneWithIt) {
    for (const bool dot : {false, true}) {
        CPcts list(nullptr);
        AddWire(list, {0, 2}, {4, 2});
        AddWire(list, {2, 0}, {2, 4});
        if (dot) list.AddPct(std::make_unique<CDot>(TPoint{2, 2}));
        list.CompressLines();
        // The wire is looked up by a point on it, since CompressLines may have replaced or deleted
        // the ones that were added.
        const int start = list.GetLineGrid({0, 2}, PCT_WIRE, false);
        ASSERT_GE(start, 0);
        list.SelectNetPct(list.GetAt(start));
        const int far = list.GetLineGrid({2, 4}, PCT_WIRE, false);
        ASSERT_GE(far, 0);
        EXPECT_EQ(list.GetAt(far)->m_selected, dot) << "dot " << dot;
        // With the dot, both wires are cut at (2,2), and the walk collects four pieces and the
        // dot, five objects. Without it, the two wires stay whole and only the one the walk
        // started on is selected.
        EXPECT_EQ(list.GetSelectedCount(), dot ? 5 : 1) << "dot " << dot;
    }
}

TEST(PctsSelectNet, ThroughTheDocumentsSheets) {
    CGuiDoc doc;
    ASSERT_TRUE(doc.IsValid());
    CCmps* cmps = doc.m_doc->cmps.get();
    const int n1 = cmps->AddLabel("N1");
    CSheet* second = doc.m_sheets->NewSheet();
    ASSERT_NE(second, nullptr);
    CPcts* a = doc.GetSheet(0)->Pcts();
    CPcts* b = second->Pcts();
    ASSERT_EQ(GetSheetPcts(doc.GetSheet(0)), a);
    ASSERT_EQ(GetSheetPcts(second), b);
    EXPECT_EQ(GetSheetPcts(nullptr), nullptr);
    CWire* start = AddWire(*a, {0, 0}, {2, 0});
    a->AddPct(std::make_unique<CLabelDot>(cmps, n1, TPoint{2, 0}));
    b->AddPct(std::make_unique<CLabelDot>(cmps, n1, TPoint{4, 4}));
    CWire* there = AddWire(*b, {4, 4}, {4, 9});
    a->ArrangePcts();
    b->ArrangePcts();
    // No list of sheets is passed, so the walk has to find the other sheet through the document,
    // where the test above handed the sheets over.
    a->SelectNetPct(start);
    EXPECT_TRUE(b->GetAt(0)->m_selected);
    EXPECT_TRUE(there->m_selected);
}

TEST(PctsSelectNet, AChainOfAHundredThousandWiresIsWalkedWithoutRecursion) {
    constexpr int kWires = 100000;
    CPcts list(nullptr);
    for (int i = 0; i < kWires; ++i) {
        // A staircase, so that no two wires would merge.
        const TPoint a{i / 2, (i + 1) / 2}, b{(i + 1) / 2, (i + 2) / 2};
        // The first steps are (0,0)-(0,1), (0,1)-(1,1) and (1,1)-(1,2): each wire starts where the
        // one before it ends, so the walk reaches a wire only through its neighbour. A recursive
        // walk would go one call deeper for each of them.
        AddWire(list, a, b);
    }
    list.SelectNetPct(list.GetAt(0));
    EXPECT_EQ(list.GetSelectedCount(), kWires);
    list.Select(nullptr, nullptr, false, -1);
    // The second walk starts at the far end and uses SelectPctNet, which takes its start from the
    // selection, so both entry points are covered, each from its own end.
    list.GetAt(kWires - 1)->m_selected = true;
    list.SelectPctNet();
    EXPECT_EQ(list.GetSelectedCount(), kWires);
}

// ---- handles and rubber bands

TEST(PctsHandles, OneWireHasTwoAndWiresMeetingAtOnePointOne) {
    CCmps cmps(nullptr);
    const int n1 = cmps.AddLabel("N1");
    CPcts list(nullptr);
    CWire* a = AddWire(list, {0, 0}, {3, 0});
    CWire* b = AddWire(list, {3, 0}, {3, 5});
    list.AddPct(std::make_unique<CLabelDot>(&cmps, n1, TPoint{3, 0}));
    CWire* c = AddWire(list, {1, 1}, {2, 1});
    a->m_selected = true;
    list.CreateLinePoints();
    ASSERT_EQ(list.m_linePointCount, 2);
    EXPECT_EQ(list.m_linePoints[0], (TPoint{0, 0}));
    // Handles are in units of 32 to a grid step, so the end at x = 3 gives 96.
    EXPECT_EQ(list.m_linePoints[1], (TPoint{96, 0}));
    // A handle is hit up to 6 units away on either axis, the limit included: (90,6) is 6 off on
    // both, while (89,0) is 7 off and misses.
    EXPECT_EQ(list.IsLinePoint({90, 6}), 1);
    EXPECT_EQ(list.IsLinePoint({89, 0}), 0);
    b->m_selected = true;
    list.GetAt(2)->m_selected = true; // the label at the common point
    list.CreateLinePoints();
    // With two wires selected, the only handle is the point they share, and the selected label
    // there does not disturb it. Once a wire that does not end at that point joins the selection,
    // no handle is left and nothing can be hit.
    ASSERT_EQ(list.m_linePointCount, 1);
    EXPECT_EQ(list.m_linePoints[0], (TPoint{96, 0}));
    c->m_selected = true; // does not meet there
    list.CreateLinePoints();
    EXPECT_EQ(list.m_linePointCount, 0);
    EXPECT_EQ(list.IsLinePoint({96, 0}), 0);
}

TEST(PctsHandles, DrawnAsSquaresInTheSelectionColourAndErased) {
    CPcts list(nullptr);
    AddWire(list, {1, 1}, {3, 1})->m_selected = true;
    list.CreateLinePoints();
    const TColor bck = Preferences.CirBckColor, sel = Preferences.CirSelColor;
    // The image starts in the background colour, so that the erased handle further down can be
    // compared with an untouched picture.
    SScreen screen(32, 300, 200, Rgb(bck));
    list.DrawLinePoints(screen.canvas.get(), &screen.vc, true);
    const TPoint s = screen.vc.GridToScreen({1, 1});
    const QImage& image = screen.image;
    // Half-size 6 at 32 pixels per grid unit.
    EXPECT_EQ(image.pixel(s.x - 6, s.y - 6), Rgb(sel));
    EXPECT_EQ(image.pixel(s.x + 6, s.y), Rgb(sel));
    // The centre keeps the background, so the handle is an outline and not a filled square; the
    // point 8 pixels out shows where it stops.
    EXPECT_EQ(image.pixel(s.x, s.y), Rgb(bck));
    EXPECT_EQ(image.pixel(s.x + 8, s.y), Rgb(bck));
    // False draws the same outlines in the background colour. Whatever lay under them is not
    // restored by this.
    list.DrawLinePoints(screen.canvas.get(), &screen.vc, false);
    EXPECT_EQ(image.pixel(s.x - 6, s.y - 6), Rgb(bck));
}

TEST(PctsRubber, APinOnOneWireEndStretchesItAPinOnTwoGetsANewWire) {
    SResistor r;
    CGuiDoc doc;
    CPcts list(&doc);
    CWire* left = AddWire(list, {0, 0}, {3, 0});   // ends at pin (3, 0)
    CWire* right1 = AddWire(list, {5, 0}, {8, 0}); // two wires at pin (5, 0)
    CWire* right2 = AddWire(list, {5, -3}, {5, 0});
    list.AddPct(r.At({3, 0}, 0));
    list.ArrangePcts();
    const int e = list.GetBody({4, 0}, PCT_ELEMENT, false);
    ASSERT_GE(e, 0);
    list.GetAt(e)->m_selected = true;
    doc.StartUndo();
    list.CreateRubberLines(false, {});
    // The value names the end that moves: 1 for the first, 2 for the second, 0 for none. The left
    // wire has its second end on pin (3,0), so it gets 2.
    EXPECT_EQ(left->m_rubber, 2);
    EXPECT_EQ(right1->m_rubber, 0);
    EXPECT_EQ(right2->m_rubber, 0);
    EXPECT_EQ(StepNames(doc.m_undoRecord), "new_pct");
    CWire* added = nullptr;
    for (int i = 0; i < list.GetSize(); ++i)
        if (auto* w = dynamic_cast<CWire*>(list.GetAt(i)); w && w->m_pos == w->m_pos1) added = w;
    // The added wire is known by its zero length, as no other wire here has its ends in one point.
    // It starts at the pin with both ends on (5,0), and its first end is the one that moves.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_pos, (TPoint{5, 0}));
    EXPECT_EQ(added->m_rubber, 1);
    EXPECT_FALSE(added->m_selected);

    list.OffsetSelection({0, 2}, false, {}, true);
    EXPECT_EQ(list.GetAt(e)->m_pos, (TPoint{3, 2}));
    // Only the end on the pin follows the symbol, which makes the left wire a slanted one from
    // (0,0) to (3,2). The new wire opens up between the moved pin and the place where the two
    // other wires still meet.
    EXPECT_EQ(left->m_pos1, (TPoint{3, 2}));
    EXPECT_EQ(added->m_pos, (TPoint{5, 2}));
    EXPECT_EQ(added->m_pos1, (TPoint{5, 0}));
    // The step for the new wire is no longer in the current record, so this call, made with true
    // as its last argument, began one of its own. The three edits match the three objects moved:
    // the symbol and two wires.
    EXPECT_EQ(StepNames(doc.m_undoRecord), "edit_pct,edit_pct,edit_pct");
    // Ends the stretching: the marks are cleared and the ends put in normal form. This must wait
    // until the move is over, because swapping the ends would leave m_rubber naming the wrong one.
    list.DeleteRubberLines();
    EXPECT_EQ(added->m_rubber, 0);
    EXPECT_EQ(added->m_pos, (TPoint{5, 0})); // normalised
    EXPECT_EQ(added->m_pos1, (TPoint{5, 2}));
    EXPECT_EQ(WiresOf(list).size(), 4u);

    // Only at one point: the other pin keeps its wire still.
    CPcts only(nullptr);
    CWire* a = AddWire(only, {0, 0}, {3, 0});
    CWire* b = AddWire(only, {5, 0}, {8, 0});
    only.AddPct(r.At({3, 0}, 0));
    only.ArrangePcts();
    only.GetAt(0)->m_selected = true;
    // With true, only the pin at the given point is looked at. A single wire starts there, so its
    // first end is marked and no wire is added.
    only.CreateRubberLines(true, {5, 0});
    EXPECT_EQ(a->m_rubber, 0);
    EXPECT_EQ(b->m_rubber, 1);
}

TEST(PctsRubber, DraggingAHandleMovesTheWireEndsAtIt) {
    CPcts list(nullptr);
    CWire* a = AddWire(list, {0, 0}, {3, 0});
    CWire* b = AddWire(list, {3, 0}, {3, 5});
    a->m_selected = b->m_selected = true;
    list.OffsetSelection({1, -2}, true, {3, 0}, false);
    // Both ends at (3,0) move by (1,-2) to (4,-2), the others stay. For a slanted wire the normal
    // form puts the smaller y first, so the ends of the first wire change places although its x
    // grew.
    EXPECT_EQ(a->m_pos, (TPoint{4, -2})); // normalised: the moved end now comes first
    EXPECT_EQ(a->m_pos1, (TPoint{0, 0}));
    EXPECT_EQ(b->m_pos, (TPoint{4, -2}));
    EXPECT_EQ(b->m_pos1, (TPoint{3, 5}));
}

// ---- queries

TEST(PctsQueries, HitTestsAndExtent) {
    SResistor r;
    CPcts list(nullptr);
    // For an empty list the point passed in comes back as a rectangle without size, so the caller
    // has a defined place to work with.
    EXPECT_EQ(list.GetMinMax(nullptr, {4, 4}), (TRect{4, 4, 4, 4}));
    AddWire(list, {-2, 1}, {6, 1});
    list.AddPct(r.At({3, 3}, 0));
    list.AddPct(std::make_unique<CGround>(TPoint{0, 7}, 1));
    list.ArrangePcts();
    // The wire gives the left, top and right limits and the ground's body at (0,8) the bottom one,
    // so bodies count and not just pins.
    EXPECT_EQ(list.GetMinMax(nullptr, {}), (TRect{-2, 1, 6, 8}));
    EXPECT_EQ(list.GetBody({4, 3}, PCT_NONE, false), 0);
    EXPECT_EQ(list.GetBody({0, 8}, PCT_NONE, false), 1);
    EXPECT_EQ(list.GetBody({0, 8}, PCT_ELEMENT, false), -1);
    list.GetAt(0)->m_selected = true;
    // Here true leaves out objects that are selected, so the resistor, still under the point, is
    // no longer found. GetTextRect below uses its last argument the other way round.
    EXPECT_EQ(list.GetBody({4, 3}, PCT_NONE, true), -1);
    EXPECT_EQ(list.GetLineGrid({5, 3}, PCT_NONE, false), 0);
    EXPECT_EQ(list.GetLineGrid({2, 1}, PCT_NONE, false), 2);
    EXPECT_EQ(list.GetLineGrid({2, 1}, PCT_GROUND, false), -1);
    // The point is passed twice, in grid steps and in units of 32 to a step. (64,36) is 4 units
    // below the wire at y = 32, close enough to hit it.
    EXPECT_EQ(list.GetPctWithPoint({2, 1}, {64, 36}), 2);
    list.GetAt(0)->m_textRect[1] = {10, 10, 20, 20};
    list.GetAt(2)->m_textRect[0] = {15, 15, 30, 30};
    int which = -1;
    TRect rect;
    // The point lies in both text rectangles, on the corner of the first. The edge counts as
    // inside and the object that comes first in the list wins.
    EXPECT_EQ(list.GetTextRect({20, 20}, &which, &rect, false), 0);
    EXPECT_EQ(which, 1);
    EXPECT_EQ(rect, (TRect{10, 10, 20, 20}));
    EXPECT_EQ(list.GetTextRect({25, 25}, &which, nullptr, false), 2);
    EXPECT_EQ(which, 0);
    // With true only selected objects are asked. The wire whose text lies here is not selected, so
    // there is no hit.
    EXPECT_EQ(list.GetTextRect({25, 25}, &which, nullptr, true), -1);
    EXPECT_EQ(list.GetTextRect({0, 0}, &which, nullptr, false), -1);
}

// ---- XML

TEST(PctsXml, WrittenAndReadBack) {
    SResistor r;
    const int n1 = r.cmps.AddLabel("N1");
    CPcts list(nullptr);
    // Added from last to first in list order, so that the expected types below also show that
    // AddOnePct sorts the objects in.
    list.AddOnePct(std::make_unique<CWire>(TPoint{0, 0}, TPoint{4, 0}), false);
    list.AddOnePct(std::make_unique<CDot>(TPoint{4, 0}), false);
    list.AddOnePct(std::make_unique<CGround>(TPoint{4, 2}, 1), false);
    list.AddOnePct(r.At({4, 0}, 0), false);
    list.AddOnePct(std::make_unique<CLabelDot>(&r.cmps, n1, TPoint{0, 0}), false);
    list.GetAt(3)->m_disabled = true;

    CXMLNode node("Pcts");
    ASSERT_TRUE(list.SerializePcts(&node, &r.cmps, true));
    ASSERT_EQ(node.ChildCount(), 5);
    const char* types[] = {"label", "cmp", "gnd", "dot", "wire"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(node.GetNode(i)->name, "Pct");
        EXPECT_EQ(node.GetNode(i)->GetAttribute("type", ""), types[i]);
        EXPECT_EQ(node.GetNode(i)->GetAttributeInt("undo_id", 0), list.GetAt(i)->m_undoId);
    }
    // Through the text form, with an unknown kind and a picture of a missing component.
    AnsiString text;
    // Going through text tests the writer and the parser together, and makes it possible to put in
    // entries that the list itself would not write.
    node.WriteToString(text);
    const std::size_t end = text.rfind("</Pcts>");
    ASSERT_NE(end, AnsiString::npos);
    text.insert(end, "<Pct type=\"arrow\" p=\"1,1\" /><Pct type=\"cmp\" id=\"999\" p=\"2,2\" />");
    CXMLNode back("Pcts");
    ASSERT_GT(back.ExecuteNode(text, int(text.find("<Pcts"))), 0);
    // The node's flag decides the direction, not the last argument: the loop for the reversed list
    // below writes while passing false.
    back.write = false;
    CPcts read(nullptr);
    ASSERT_TRUE(read.SerializePcts(&back, &r.cmps, false));
    // Seven entries are read and five objects come out. The unknown kind and the symbol whose
    // component does not exist are skipped, and the call still succeeds, so one bad entry does not
    // cost the rest of the sheet.
    ASSERT_EQ(read.GetSize(), 5);
    for (int i = 0; i < 5; ++i) {
        const CPct* a = list.GetAt(i);
        const CPct* b = read.GetAt(i);
        EXPECT_EQ(b->GetPctType(), a->GetPctType());
        EXPECT_EQ(b->m_pos, a->m_pos);
        EXPECT_EQ(b->m_dir, a->m_dir);
        EXPECT_EQ(b->m_undoId, a->m_undoId);
        EXPECT_EQ(b->m_disabled, a->m_disabled);
        EXPECT_EQ(b->m_cmp, a->m_cmp);
    }
    EXPECT_EQ(dynamic_cast<const CWire*>(read.GetAt(4))->m_pos1, (TPoint{4, 0}));
    EXPECT_EQ(read.m_undoCounter, 0);

    // Read in another order, the list comes out sorted.
    CXMLNode reversed("Pcts");
    for (int i = 4; i >= 0; --i)
        list.GetAt(i)->SerializePct(reversed.CreateNode("Pct"), &r.cmps, false);
    reversed.write = false;
    CPcts sorted(nullptr);
    ASSERT_TRUE(sorted.SerializePcts(&reversed, &r.cmps, false));
    ASSERT_EQ(sorted.GetSize(), 5);
    for (int i = 1; i < 5; ++i)
        EXPECT_LT(CPcts::ComparePct(sorted.GetAt(i - 1), sorted.GetAt(i)), 0);
    EXPECT_FALSE(sorted.SerializePcts(nullptr, &r.cmps, false));
    EXPECT_EQ(CPcts::NewPct(""), nullptr);
    // Kind names are matched with their case: "wire" is the name written above, and "Wire" gives
    // null.
    EXPECT_EQ(CPcts::NewPct("Wire"), nullptr);
}

TEST(PctsDraw, SelectedObjectsAreDrawnLast) {
    // Two crossing wires: the selected one's colour is left at the crossing.
    CPcts list(nullptr);
    // The selected wire is added first, so drawing in plain list order would put the other one on
    // top at the crossing.
    AddWire(list, {1, 3}, {5, 3})->m_selected = true;
    AddWire(list, {3, 1}, {3, 5});
    SScreen screen(16, 200, 200, qRgb(128, 128, 128));
    list.DrawPcts(screen.canvas.get(), &screen.vc, -1, false);
    // If the two colours were equal, the pixel at the crossing would not tell which wire was drawn
    // last.
    ASSERT_NE(Rgb(Preferences.CirSelColor), Rgb(Preferences.CirWireColor));
    EXPECT_EQ(screen.At({3, 3}), Rgb(Preferences.CirSelColor));
    EXPECT_EQ(screen.At({3, 2}), Rgb(Preferences.CirWireColor));
    // With -1 each object is drawn in the colour of its own state, with 0 in the background
    // colour. The pixel at (4,3) lies on the horizontal wire only.
    list.DrawPcts(screen.canvas.get(), &screen.vc, 0, false); // erased
    EXPECT_EQ(screen.At({4, 3}), Rgb(Preferences.CirBckColor));
}

} // namespace
} // namespace pcts_test
