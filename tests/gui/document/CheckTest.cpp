/*
 * Tests the check that a schematic document runs over its sheets: it adds and removes junction
 * dots, gives component pins their node numbers and collects findings such as open pins or
 * overlaps. A test draws through SCircuit, which puts objects straight into the sheet lists, then
 * sorts the lists and runs the check. Small helpers turn the resulting lists into sorted,
 * printable values to compare with tables of expected dots, wires, nodes and messages. Node
 * numbers live in components shared by all sheets, so one label name connects sheets. Preferences
 * and GuiShell are global: a test that changes them has to restore them before it ends.
 */
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/schematic/Dot.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/LabelDot.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "support/CaseName.h"
#include "support/GrowsLinearly.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// Geometry used throughout: a resistor at p in direction 0 has pin 0 at p + (2, 0), pin 1 at
// p and its body at p + (1, 0); a ground at p in direction 1 has its body at p + (0, 1).

namespace check_test {
namespace {

// The warning switches as a test left them are put back.
struct SWarnings {
    bool all = Preferences.CirWarnings;
    // The copy in the constructor takes its length from Preferences.CirWarning, so this array must
    // be at least as long as that one.
    bool each[4];
    SWarnings() {
        std::copy(std::begin(Preferences.CirWarning), std::end(Preferences.CirWarning), each);
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so the next
    // test does not inherit changed switches. The object must therefore be created before the
    // first switch is set.
    ~SWarnings() {
        Preferences.CirWarnings = all;
        std::copy(std::begin(each), std::end(each), Preferences.CirWarning);
    }
};

// A document whose sheets get their objects straight into their lists, recording nothing.
struct SCircuit {
    CGuiDoc doc;
    // Bound to a member of doc, so doc has to be declared, and thereby constructed, before it.
    CCmps& cmps = *doc.m_doc->cmps;

    // The loop starts at 1 because a new document already has its first sheet: SCircuit(2) adds
    // just "Sheet2". Sheet indices are 0-based while the names count from 1.
    explicit SCircuit(int sheets = 1) {
        for (int i = 1; i < sheets; ++i)
            doc.m_sheets->AddSheet("Sheet" + std::to_string(i + 1));
        // Tests expect to start on the first sheet, whichever one adding sheets has left active.
        doc.m_sheets->SetActiveSheetIndex(0);
    }
    // The list passes work on one sheet at a time, and a test that calls one of them directly
    // reaches it through here.
    CPcts& List(int sheet = 0) { return *doc.GetSheet(sheet)->Pcts(); }
    CWire* Wire(TPoint a, TPoint b, int sheet = 0) { return Add<CWire>(sheet, a, b); }
    CGround* Ground(TPoint p, int dir, int sheet = 0) { return Add<CGround>(sheet, p, dir); }
    CDot* Dot(TPoint p, int sheet = 0) { return Add<CDot>(sheet, p); }
    // One call makes two things: the component in cmps, which all sheets share and which holds the
    // node numbers, and the element that pictures it on one sheet. The component is returned
    // because tests read its nodes; the element has to be looked up in the sheet's list.
    CCmp* Cmp(const char* code, TPoint p, int dir = 0, int sheet = 0) {
        CCmp* c = cmps.AddCmp(code);
        CElement* e = Add<CElement>(sheet);
        e->m_pos = p;
        e->m_dir = dir;
        e->SetCmp(c);
        return c;
    }
    // The net label of that name, made on first use; one more picture of it.
    CCmp* Label(const char* name, TPoint p, int sheet = 0) {
        // A second call with the same name finds the existing component, so labels of one name
        // share one nodes array. That is what carries a net from sheet to sheet: Label("N1", ...,
        // 0) and Label("N1", ..., 1) return the same pointer.
        CCmp* c = cmps.GetCmp(AnsiString(name));
        if (!c) c = cmps.GetCmp(cmps.AddLabel(name));
        Add<CLabelDot>(sheet, &cmps, c->id, p);
        return c;
    }
    // The drawing calls leave a list in the order they were made, while numbering follows the
    // sorted order. A test that calls a pass itself, without Check, has to call this after its
    // last added object.
    void Arrange() {
        for (int i = 0; i < doc.GetSheetCount(); ++i)
            List(i).ArrangePcts();
    }
    // Sorts, then runs the whole check over the document. With number false the dots are still
    // brought up to date but the pins keep the node numbers they had.
    void Check(bool number = true) {
        Arrange();
        doc.DoDotsVerifyNodes(0, number);
    }

private:
    template <class T, class... A>
    T* Add(int sheet, A&&... args) {
        // The raw pointer is taken before the move, since afterwards p is empty. The list owns the
        // object; the check may remove a dot or merge a wire away, so a returned pointer to one of
        // those should not be relied on after a check.
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = p.get();
        List(sheet).AddPct(std::move(p));
        return raw;
    }
};

// Sorted by y and then x, so expected dots have to be written in that order: (2, -4) before (2,
// -2), (0, 0) before (0, 4). Duplicates are kept, so two dots at one point make a comparison fail
// instead of passing for one.
std::vector<TPoint> Dots(const CPcts& list) {
    std::vector<TPoint> dots;
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i)->GetPctType() == PCT_DOT) dots.push_back(list.GetAt(i)->m_pos);
    std::sort(dots.begin(), dots.end(),
              [](TPoint a, TPoint b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    return dots;
}

// Each comparison adds 0 or 1. Disabled objects are counted like the others, which the case of the
// disabled wire depends on.
int CountKind(const CPcts& list, PCT_TYPE kind) {
    int n = 0;
    for (int i = 0; i < list.GetSize(); ++i)
        n += list.GetAt(i)->GetPctType() == kind;
    return n;
}

// One number per pin, pin 0 first. The array is cut at node_count so that entries beyond the
// component's pins do not enter a comparison.
std::vector<std::int32_t> Nodes(const CCmp* c) {
    return {c->nodes.begin(), c->nodes.begin() + c->node_count};
}

// Joins the step names with commas, as in "del_pct,new_pct". A null record gives an empty string,
// so a test that finds no record fails in its comparison and does not crash.
std::string StepNames(CXMLNode* record) {
    std::string names;
    for (int i = 0; record && i < record->ChildCount(); ++i)
        names += (i ? "," : "") + record->GetNode(i)->name;
    return names;
}

// A copy of the parts of a message that tests compare. Being a copy it stays valid when a later
// check replaces the document's messages.
struct SMsg {
    std::string name, text;
    TRect rect;
    friend bool operator==(const SMsg&, const SMsg&) = default;
};

// GoogleTest finds this function by its argument type and uses it to show the fields of a message
// when a comparison fails.
void PrintTo(const SMsg& m, std::ostream* os) {
    *os << "{\"" << m.name << "\", \"" << m.text << "\", ";
    PrintTo(m.rect, os);
    *os << "}";
}

// The located findings of the document.
std::vector<SMsg> Located(const CGuiDoc& doc) {
    std::vector<SMsg> found;
    for (int i = 0; i < doc.GetMessagesCount(); ++i) {
        const SMessage* m = doc.GetMessageW(i);
        // A message tied to a place has -1 in located. Plain ones, such as the no-ground message
        // with its 0, are left out here and are looked for by their text instead.
        if (m->located == -1) found.push_back({m->name, m->text, m->rect});
    }
    return found;
}

constexpr const char* kNoGround = "Possibly floating schematic (no ground)";

// Looks for the exact text among all messages, so a test may ask about the ground without caring
// which other findings the circuit produces.
bool HasNoGroundMessage(const CGuiDoc& doc) {
    for (int i = 0; i < doc.GetMessagesCount(); ++i)
        if (doc.GetMessageW(i)->text == kNoGround) return true;
    return false;
}

using kx9test::CaseName;

// ---- junction dots

struct SDotCase {
    // Becomes the test's name through CaseName. GoogleTest refuses two equal names in one suite,
    // so each description must be distinct.
    const char* what;
    std::function<void(SCircuit&)> build;
    // What remains after the check, in the order of Dots: by y, then by x.
    std::vector<TPoint> dots;
    // Wires left after the check, which is fewer than were drawn where two merge.
    int wires;
};

class CheckDots : public ::testing::TestWithParam<SDotCase> {};

// The repeated check runs without sorting again, so it works on the list just as the first one
// left it. It must neither add a dot beside a new one nor take away one that was just made.
TEST_P(CheckDots, AreAddedAndRemovedByTheConnectionsAtTheirPoint) {
    const SDotCase& c = GetParam();
    SCircuit s;
    c.build(s);
    s.Check();
    EXPECT_EQ(Dots(s.List()), c.dots);
    EXPECT_EQ(CountKind(s.List(), PCT_WIRE), c.wires);
    // A second check finds nothing more to do.
    s.doc.DoDotsVerifyNodes(0, true);
    EXPECT_EQ(Dots(s.List()), c.dots);
}

// The cases pin down a count of what meets at a point. Two connections need no dot and three need
// one. Four wire ends from the four directions are a crossing, which gets no dot but keeps one it
// has. Four connections with a pin among them do need a dot. A label on the point makes the dot
// unnecessary.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckDots,
    ::testing::Values(SDotCase{"three wire ends at a T",
                               [](SCircuit& s) {
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {8, 0});
                                   s.Wire({4, 0}, {4, 4});
                               },
                               {{4, 0}},
                               3},
                      SDotCase{"four wire ends from the four directions: a crossing",
                               [](SCircuit& s) {
                                   // The halves of each line stay separate although they are
                                   // collinear, because other wires end at the same point: 4
                                   // drawn, 4 left.
                                   s.Wire({0, 4}, {4, 4});
                                   s.Wire({4, 4}, {8, 4});
                                   s.Wire({4, 0}, {4, 4});
                                   s.Wire({4, 4}, {4, 8});
                               },
                               {},
                               4},
                      SDotCase{"a dot already on a crossing stays",
                               [](SCircuit& s) {
                                   s.Wire({0, 4}, {4, 4});
                                   s.Wire({4, 4}, {8, 4});
                                   s.Wire({4, 0}, {4, 4});
                                   s.Wire({4, 4}, {4, 8});
                                   // The same wires as in the crossing before. The dot is all that
                                   // tells joined lines from crossing ones, so removing it would
                                   // change the circuit.
                                   s.Dot({4, 4});
                               },
                               {{4, 4}},
                               4},
                      SDotCase{"a dot between two collinear wires goes and the wires merge",
                               [](SCircuit& s) {
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {8, 0});
                                   // Two ends are not a junction, so the dot goes. With it gone,
                                   // (0, 0)-(4, 0) and (4, 0)-(8, 0) become (0, 0)-(8, 0), hence
                                   // the count of 1.
                                   s.Dot({4, 0});
                               },
                               {},
                               1},
                      SDotCase{"a dot in a corner goes",
                               [](SCircuit& s) {
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {4, 4});
                                   // Again two ends, but at a right angle: the dot is as
                                   // superfluous as between collinear wires, while the wires
                                   // cannot merge and both remain.
                                   s.Dot({4, 0});
                               },
                               {},
                               2},
                      SDotCase{"a dot with nothing at it goes",
                               [](SCircuit& s) {
                                   s.Dot({9, 9});
                               },
                               {},
                               0},
                      SDotCase{"a label on a T needs no dot",
                               [](SCircuit& s) {
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {8, 0});
                                   s.Wire({4, 0}, {4, 4});
                                   // Without the label these three ends would get a dot, as in the
                                   // first case.
                                   s.Label("N1", {4, 0});
                               },
                               {},
                               3},
                      SDotCase{"a component pin and two wire ends",
                               [](SCircuit& s) {
                                   // The pin counts as a connection like a wire end, so one pin
                                   // and two ends make the three that call for a dot.
                                   s.Cmp("R_R", {4, 0}); // pin 1 at (4, 0)
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {4, 4});
                               },
                               {{4, 0}},
                               2},
                      SDotCase{"a component pin and wire ends from the three other directions",
                               [](SCircuit& s) {
                                   s.Cmp("R_R", {0, 0}); // pin 0 at (2, 0), toward -x
                                   s.Wire({2, -4}, {2, 0});
                                   s.Wire({2, 0}, {2, 4});
                                   // With the pin pointing toward -x, all four directions are
                                   // taken as at a crossing. One of the four is a pin, though, so
                                   // the point is a junction and gets its dot.
                                   s.Wire({2, 0}, {6, 0});
                               },
                               {{2, 0}},
                               3},
                      SDotCase{"a ground and wire ends from the three other directions",
                               [](SCircuit& s) {
                                   // The ground's body lies below the point, at (4, 1), and takes
                                   // the fourth direction; the wires come from the left, the right
                                   // and above.
                                   s.Ground({4, 0}, 1);
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {8, 0});
                                   s.Wire({4, -4}, {4, 0});
                               },
                               {{4, 0}},
                               3},
                      SDotCase{"a disabled wire does not count",
                               [](SCircuit& s) {
                                   s.Wire({0, 0}, {4, 0});
                                   s.Wire({4, 0}, {8, 0});
                                   // Just two enabled ends are left at (4, 0), so the dot there is
                                   // surplus. The disabled wire still enters the count: two halves
                                   // of the horizontal line and the disabled one make 3.
                                   s.Wire({4, 0}, {4, 4})->m_disabled = true;
                                   s.Dot({4, 0});
                               },
                               {},
                               3}), // merged, then split again at the disabled wire's end
    [](const auto& info) { return CaseName(info.param.what); });

TEST(CheckDots, NewDotsAreSelectedAndEveryChangeIsRecorded) {
    SCircuit s;
    s.Wire({0, 0}, {4, 0});
    s.Wire({4, 0}, {8, 0});
    s.Wire({4, 0}, {4, 4});
    // A second place, well away from the T, where the opposite is needed: a surplus dot between
    // collinear wires. One check thus has to record both a removal and an addition.
    s.Wire({20, 0}, {24, 0});
    s.Wire({24, 0}, {28, 0});
    s.Dot({24, 0});
    s.Arrange();
    // Recording has to be open before the check changes anything, or its steps would have no
    // record to go into. The sorting comes earlier and so stays outside the record.
    s.doc.StartUndo();
    s.doc.DoDotsVerifyNodes(0, true);
    // The surplus dot goes first, the wire normal form records its own steps, and the new
    // dot comes last.
    CXMLNode* record = s.doc.m_undoRecord;
    // An ASSERT, because the lines below read the first and the last step and need them to be
    // different ones.
    ASSERT_GE(record->ChildCount(), 2);
    EXPECT_EQ(record->GetNode(0)->name, "del_pct");
    EXPECT_EQ(record->GetNode(0)->GetAttribute("type", ""), "dot");
    CXMLNode* last = record->GetNode(record->ChildCount() - 1);
    EXPECT_EQ(last->name, "new_pct");
    ASSERT_EQ(Dots(s.List()), (std::vector<TPoint>{{4, 0}}));
    EXPECT_EQ(CountKind(s.List(), PCT_WIRE), 4); // (20, 0) to (28, 0) is one wire now
    for (int i = 0; i < s.List().GetSize(); ++i) {
        const CPct* p = s.List().GetAt(i);
        // Tests both sides: the new dot is selected, and no wire is, not even the one that came
        // out of the merge.
        EXPECT_EQ(p->m_selected, p->GetPctType() == PCT_DOT);
        if (p->GetPctType() == PCT_DOT) {
            // The step carries the same id as the object in the list, which ties the recorded
            // addition to this very dot.
            EXPECT_EQ(last->GetAttributeInt("undo_id", -1), p->m_undoId);
        }
    }
}

// ---- node numbering

TEST(CheckNodes, RunOnAcrossTwoSheetsThroughALabelAndGroundsAreZero) {
    // Sheet 1: R1 (pins (2, 0) and (0, 0)), a wire from (2, 0) to label N1 at (6, 0).
    // Sheet 2: N1 at (0, 5), a wire to R2's pin 1 at (4, 5); R2's pin 0 at (6, 5) wired to a
    // ground at (10, 5).
    for (const bool groundOnFirst : {false, true}) {
        SCircuit s(2);
        CCmp* r1 = s.Cmp("R_R", {0, 0});
        s.Wire({2, 0}, {6, 0});
        CCmp* n1 = s.Label("N1", {6, 0});
        if (groundOnFirst) s.Ground({0, 0}, 2);
        s.Label("N1", {0, 5}, 1);
        CCmp* r2 = s.Cmp("R_R", {4, 5}, 0, 1);
        s.Wire({0, 5}, {4, 5}, 1);
        s.Wire({6, 5}, {10, 5}, 1);
        s.Ground({10, 5}, 1, 1);
        s.Check();
        // Sheet 1 gives N1 and R1's pin 0 the number 1 and R1's pin 1 the number 2 (0 with
        // its ground); sheet 2 gives R2's pin 1 the label's 1 and pin 0 the next number, 3,
        // which its ground turns into 0.
        EXPECT_EQ(Nodes(n1), (std::vector<std::int32_t>{1}));
        EXPECT_EQ(Nodes(r1), (std::vector<std::int32_t>{1, groundOnFirst ? 0 : 2}));
        EXPECT_EQ(Nodes(r2), (std::vector<std::int32_t>{0, 1}));

        // Sheet by sheet the next free number runs on from the first sheet to the second.
        for (CCmp* c : {r1, r2, n1})
            std::fill(c->nodes.begin(), c->nodes.begin() + c->node_count, -1);
        // Calls the pass of each sheet itself, with the first free number as second argument and
        // the sheet's index as third; the result is the next free number. Sheet 1 uses 1 and 2 and
        // returns 3. Sheet 2 uses 3 and returns 4, although its ground turned that 3 into 0: a
        // number once given out is not reused. The -1 filled in above keeps leftovers of the
        // earlier check from passing as results.
        EXPECT_EQ(s.List(0).DotsVerifyNodes(0, 1, 0, true), 3);
        EXPECT_EQ(s.List(1).DotsVerifyNodes(0, 3, 1, true), 4);
        EXPECT_EQ(Nodes(r2), (std::vector<std::int32_t>{0, 1}));
    }
}

TEST(CheckNodes, WiresCrossingWithTheirEndsAtOnePointStayTwoNets) {
    // Horizontal: RA's pin 0 at (0, 4), wires to (4, 4) and on to RB's pin 1 at (8, 4).
    // Vertical: label L1 at (4, 0), wires down through (4, 4) to label L2 at (4, 8).
    SCircuit s;
    // Two units left of the wire's start, so that pin 0 at (0, 4) touches the wire and pin 1 at
    // (-2, 4) stays open.
    CCmp* ra = s.Cmp("R_R", {-2, 4});
    CCmp* rb = s.Cmp("R_R", {8, 4});
    CCmp* l1 = s.Label("L1", {4, 0});
    CCmp* l2 = s.Label("L2", {4, 8});
    s.Wire({0, 4}, {4, 4});
    s.Wire({4, 4}, {8, 4});
    s.Wire({4, 0}, {4, 4});
    s.Wire({4, 4}, {4, 8});
    s.Check();
    // No dot may appear at (4, 4): with one there the four ends would be a junction and the two
    // nets would be one.
    EXPECT_TRUE(Dots(s.List()).empty());
    // Labels come first in the list: L1 and L2 get 1; RA's pins 2 and 3; RB's free pin 4.
    EXPECT_EQ(Nodes(l1), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Nodes(l2), (std::vector<std::int32_t>{1}));
    // Pin 0 of RA and pin 1 of RB share the 2: the horizontal net has gone straight on through (4,
    // 4) without picking up the 1 of the vertical one.
    EXPECT_EQ(Nodes(ra), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Nodes(rb), (std::vector<std::int32_t>{4, 2}));
}

TEST(CheckNodes, AWireEndOnTheMiddleOfAWireJoinsOnceTheWireIsSplit) {
    SCircuit s;
    CCmp* a = s.Label("A", {0, 0});
    CCmp* b = s.Label("B", {4, 4});
    s.Wire({0, 0}, {8, 0});
    s.Wire({4, 0}, {4, 4});
    // The second wire ends at (4, 0), in the middle of the first, where the first has no end. The
    // check leaves the long wire whole here, so nothing joins them and the labels get 1 and 2.
    s.Check();
    EXPECT_EQ(Nodes(a), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Nodes(b), (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(Dots(s.List()).empty());

    // Cuts (0, 0)-(8, 0) into two wires at (4, 0). Now three ends meet there, so the next check
    // adds a dot and finds a single net.
    s.List().CompressLines();
    s.Check();
    EXPECT_EQ(Nodes(a), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Nodes(b), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Dots(s.List()), (std::vector<TPoint>{{4, 0}}));
}

TEST(CheckNodes, FindNextNodeMergesDownToTheLowerNumberOrToGround) {
    SCircuit s;
    CCmp* a = s.Label("A", {0, 0});
    CCmp* b = s.Label("B", {4, 0});
    CCmp* r = s.Cmp("R_R", {10, 0}); // an unconnected bystander numbered 7 too
    s.Wire({0, 0}, {4, 0});
    s.Arrange();
    // The numbers are set by hand instead of by a check, so that the merge starts from known
    // values: A's 3 is the lower one, B's 7 the one to be replaced.
    a->nodes[0] = 3;
    b->nodes[0] = 7;
    r->nodes[0] = 7;
    r->nodes[1] = 5;
    // Starts at label B with its number 7, follows the wire to A and meets 3. The lower number
    // wins and is returned, and every pin that held 7 changes with it.
    EXPECT_EQ(s.List().FindNextNode({4, 0}, PIN_DIR_LABEL, 7), 3);
    EXPECT_EQ(b->nodes[0], 3);
    EXPECT_EQ(r->nodes[0], 3); // a merge renumbers everywhere
    EXPECT_EQ(r->nodes[1], 5);

    // A ground on the net takes the whole net to 0.
    s.Ground({0, 0}, 3);
    // The ground was appended at the end, so the list has to be sorted again before the next walk.
    s.Arrange();
    // A walk marks the objects it has been through in m_visited. The marks of the first walk are
    // cleared because the second one has to pass over the same wire.
    for (int i = 0; i < s.List().GetSize(); ++i)
        s.List().GetAt(i)->m_visited = 0;
    // Starts with the 3 that the first walk left. The ground's 0 is lower still, so both labels
    // end at 0.
    EXPECT_EQ(s.List().FindNextNode({4, 0}, PIN_DIR_LABEL, 3), 0);
    EXPECT_EQ(a->nodes[0], 0);
    EXPECT_EQ(b->nodes[0], 0);
}

TEST(CheckNodes, WithoutNumberingThePinNodesStayAsTheyWere) {
    SCircuit s;
    CCmp* r = s.Cmp("R_R", {0, 0});
    s.Wire({0, 0}, {0, 4});
    s.Wire({0, 4}, {4, 4});
    s.Wire({0, 4}, {-4, 4});
    // Values that a numbering run would replace, since it would start from 1; finding them
    // unchanged shows that no numbering took place.
    r->nodes[0] = 7;
    r->nodes[1] = 8;
    s.Check(false);
    EXPECT_EQ(Nodes(r), (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(Dots(s.List()), (std::vector<TPoint>{{0, 4}})); // the dots are still made
}

TEST(CheckNodes, AChainOfAHundredThousandWiresIsNumberedWithoutRecursion) {
    // R1's pin 0 at (0, 0) starts a staircase of wires that ends at a ground.
    SCircuit s;
    CCmp* r1 = s.Cmp("R_R", {-2, 0});
    // A walk that called itself for each next wire would be this many calls deep at the end of the
    // chain and could run out of stack.
    constexpr int kWires = 100000;
    TPoint p{0, 0};
    for (int i = 0; i < kWires; ++i) {
        // Even steps go right and odd ones down: (0, 0), (1, 0), (1, 1), (2, 1) and so on to
        // (50000, 50000). Neighbouring wires are never collinear, so none can merge and shorten
        // the chain, and each corner has just two ends, so no dots arise.
        const TPoint q = i % 2 == 0 ? TPoint{p.x + 1, p.y} : TPoint{p.x, p.y + 1};
        s.Wire(p, q);
        p = q;
    }
    s.Ground(p, 1); // the last wire is vertical and comes down to p
    s.Check();
    // Pin 0 got 1 and its ground made it 0; pin 1 got 2.
    EXPECT_EQ(Nodes(r1), (std::vector<std::int32_t>{0, 2}));
    EXPECT_TRUE(Dots(s.List()).empty());
    // Only R1's open pin 1 is reported.
    ASSERT_EQ(s.doc.GetMessagesCount(), 1);
    // The text counts pins from 1, so the pin with index 1 is reported as pin 2.
    EXPECT_EQ(s.doc.GetMessageW(0)->text, "Floating pin 2");
}

TEST(CheckNodes, TheRunCheckNumbersOnTheMainThreadOnly) {
    SCircuit s;
    CCmp* r = s.Cmp("R_R", {0, 0});
    s.Ground({0, 0}, 2);
    s.Arrange();
    // 42 is not a number that this small circuit would be given, so it shows whether the pins were
    // renumbered.
    r->nodes[0] = r->nodes[1] = 42;
    // Starts as true, so the false expected below has to come from the call.
    bool answer = true;
    std::thread worker([&] { answer = s.doc.CheckForRun(true); });
    // The answer and the nodes are read after the join, so the worker can no longer be writing
    // them.
    worker.join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(Nodes(r), (std::vector<std::int32_t>{42, 42}));
    EXPECT_TRUE(s.doc.CheckForRun(true));
    // On the main thread the same call does number: pin 0 gets the first number, 1, and pin 1
    // stands on the ground and gets 0.
    EXPECT_EQ(Nodes(r), (std::vector<std::int32_t>{1, 0}));
}

// ---- the findings

struct SMsgCase {
    const char* what;
    std::function<void(SCircuit&)> build;
    // Goes into Preferences.CirWarning[2]; the test sets the other switches to the same values for
    // each case.
    bool floatingOn;
    // Compared as a list, so the order in which the findings are reported is part of the
    // expectation.
    std::vector<SMsg> expected;
};

class CheckMessages : public ::testing::TestWithParam<SMsgCase> {};

TEST_P(CheckMessages, NameTheObjectsWithTheirRectangles) {
    const SMsgCase& c = GetParam();
    // Has to come before the assignments below, since it saves the switches as it finds them.
    SWarnings keep;
    Preferences.CirWarnings = true;
    Preferences.CirWarning[0] = Preferences.CirWarning[1] = true;
    Preferences.CirWarning[2] = c.floatingOn;
    // This is the switch of the no-ground message. Many of these circuits have no ground, and that
    // message is the subject of tests of its own.
    Preferences.CirWarning[3] = false;
    SCircuit s;
    c.build(s);
    s.Check();
    EXPECT_EQ(Located(s.doc), c.expected);
    for (int i = 0; i < s.doc.GetMessagesCount(); ++i)
        EXPECT_EQ(s.doc.GetMessageW(i)->sheet, 0);
}

// Rectangles are left, top, right, bottom. A resistor or ground body is a single point here: the
// resistor at (0, 0) gives {1, 0, 1, 0}, the ground at (9, 9) gives {9, 10, 9, 10}. Findings come
// object by object in list order, labels before components before grounds, and for one object the
// missing connection comes before the overlaps.
INSTANTIATE_TEST_SUITE_P(Cases, CheckMessages,
                         ::
                             testing::
                                 Values(SMsgCase{"a lone resistor",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                 },
                                                 false,
                                                 {{"R1", "Not connected", {1, 0, 1, 0}}}},
                                        SMsgCase{"one pin wired, floating pins not asked for",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     // The wire ends on pin 1 at (0, 0) and leaves pin 0
                                                     // at (2, 0) open. Its text counts from 1 and
                                                     // therefore says pin 1.
                                                     s.Wire({-3, 0}, {0, 0});
                                                 },
                                                 false,
                                                 {{"R1", "Floating pin 1", {1, 0, 1, 0}}}},
                                        SMsgCase{"one pin wired, floating pins asked for",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     // The same drawing and the same finding as in the
                                                     // case before: a component with one open pin is
                                                     // reported whichever way CirWarning[2] stands.
                                                     s.Wire({-3, 0}, {0, 0});
                                                 },
                                                 true,
                                                 {{"R1", "Floating pin 1", {1, 0, 1, 0}}}},
                                        SMsgCase{"a wire through a pin connects it",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     s.Wire({-3, 0}, {0, 0});
                                                     // Passes over pin 0 at (2, 0) with its middle and
                                                     // has no end there. That is enough for the pin not
                                                     // to be reported as floating.
                                                     s.Wire({2, -2}, {2, 2});
                                                 },
                                                 true,
                                                 {}},
                                        SMsgCase{"a lone label and a lone ground",
                                                 [](SCircuit& s) {
                                                     s.Label("N1", {5, 5});
                                                     s.Ground({9, 9}, 1);
                                                 },
                                                 false,
                                                 {{"N1", "Not connected", {5, 5, 5, 5}},
                                                  {"Ground", "Not connected", {9, 10, 9, 10}}}},
                                        SMsgCase{"a label on a component's body",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     // The label stands on the body at (1, 0), not on a
                                                     // pin, so it connects nothing: both objects are
                                                     // reported as unconnected and the overlap comes on
                                                     // top.
                                                     s.Label("N1", {1, 0});
                                                 },
                                                 false,
                                                 {{"N1", "Not connected", {1, 0, 1, 0}},
                                                  {"R1", "Not connected", {1, 0, 1, 0}},
                                                  {"R1 , N1",
                                                   "Overlapping component and label",
                                                   {1, 0, 1, 0}}}},
                                        SMsgCase{
                                            "a label on a ground's body",
                                            [](SCircuit& s) {
                                                s.Ground({5, 5}, 1);
                                                s.Wire({5, 3}, {5, 5});
                                                // The wire reaches the ground's pin at (5, 5), so
                                                // the ground is connected. The label is on the body
                                                // one below, which leaves the label alone
                                                // unconnected.
                                                s.Label("N1", {5, 6});
                                            },
                                            false,
                                            {{"N1", "Not connected", {5, 6, 5, 6}},
                                             {"N1", "Overlapping label and ground", {5, 6, 5, 6}}}},
                                        SMsgCase{"a component over two wires is reported once",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     s.Wire({-2, 0}, {4, 0});
                                                     // Both wires run over the body at (1, 0). The first
                                                     // also covers both pins, so nothing is open and the
                                                     // single overlap is all that is reported.
                                                     s.Wire({1, -2}, {1, 2});
                                                 },
                                                 false,
                                                 {{"R1",
                                                   "Overlapping component and wire",
                                                   {1, 0, 1, 0}}}},
                                        SMsgCase{"a ground over a wire",
                                                 [](SCircuit& s) {
                                                     s.Ground({5, 5}, 1);
                                                     s.Wire({5, 3}, {5, 5});
                                                     // Runs across the ground's body at (5, 6); the wire
                                                     // above it merely connects the pin and is no
                                                     // overlap.
                                                     s.Wire({3, 6}, {7, 6});
                                                 },
                                                 false,
                                                 {{"Ground",
                                                   "Overlapping ground and wire",
                                                   {5, 6, 5, 6}}}},
                                        SMsgCase{
                                            "a diagonal wire meets a body only with an end in it",
                                            [](SCircuit& s) {
                                                s.Cmp("R_R", {0, 0});
                                                s.Wire({-2, 0}, {0, 0});
                                                s.Wire({2, 0}, {4, 0});
                                                s.Wire(
                                                    {0, -1},
                                                    {2,
                                                     1}); // passes over (1, 0) without an end there
                                                // This end lies in the body and is the one that
                                                // brings the finding. The two wires along y = 0 stop
                                                // at the pins, so they connect R1 without touching
                                                // its body.
                                                s.Wire({1, 0}, {3, 3});
                                            },
                                            false,
                                            {{"R1",
                                              "Overlapping component and wire",
                                              {1, 0, 1, 0}}}},
                                        SMsgCase{
                                            "two components on top of each other, the earlier "
                                            "named first",
                                            [](SCircuit& s) {
                                                s.Cmp("R_R", {0, 0});
                                                // With equal positions the pins coincide and connect
                                                // each other, so neither resistor counts as
                                                // unconnected. The pair is named once, not once from
                                                // each side.
                                                s.Cmp("R_R", {0, 0});
                                            },
                                            false,
                                            {{"R1 , R2", "Overlapping components", {1, 0, 1, 0}}}},
                                        SMsgCase{
                                            "a pin on another component's body, both ways",
                                            [](SCircuit& s) {
                                                s.Cmp("R_R", {0, 0});
                                                // R2's pin 1 at (1, 0) lies on R1's body, and R1's
                                                // pin 0 at (2, 0) lies on R2's body. These are two
                                                // different places, so the pair is reported twice,
                                                // each time with the body that is hit and its
                                                // owner's name first. No two pins meet, hence both
                                                // are unconnected as well.
                                                s.Cmp("R_R", {1, 0});
                                            },
                                            false,
                                            {{"R1", "Not connected", {1, 0, 1, 0}},
                                             {"R1 , R2", "Overlapping components", {1, 0, 1, 0}},
                                             {"R2", "Not connected", {2, 0, 2, 0}},
                                             {"R2 , R1", "Overlapping components", {2, 0, 2, 0}}}},
                                        SMsgCase{"a ground's body on a component's body",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     s.Wire({-2, 0}, {0, 0});
                                                     s.Wire({2, 0}, {4, 0});
                                                     // The ground's pin is at (1, -1), where nothing
                                                     // reaches it, and its body falls on R1's body at (1,
                                                     // 0). R1 has both pins wired, so the ground alone is
                                                     // unconnected.
                                                     s.Ground({1, -1}, 1);
                                                 },
                                                 false,
                                                 {{"R1",
                                                   "Overlapping component and ground",
                                                   {1, 0, 1, 0}},
                                                  {"Ground", "Not connected", {1, 0, 1, 0}}}},
                                        SMsgCase{"a component's pin on a ground's body",
                                                 [](SCircuit& s) {
                                                     s.Ground({5, 5}, 1);
                                                     // Pin 1 at (5, 6) hits the ground's body while R1's
                                                     // own body is at (6, 6). The overlap is found at the
                                                     // ground's turn, so it carries the ground's
                                                     // rectangle and comes after the ground's missing
                                                     // connection.
                                                     s.Cmp("R_R", {5, 6});
                                                 },
                                                 false,
                                                 {{"R1", "Not connected", {6, 6, 6, 6}},
                                                  {"Ground", "Not connected", {5, 6, 5, 6}},
                                                  {"R1",
                                                   "Overlapping component and ground",
                                                   {5, 6, 5, 6}}}},
                                        SMsgCase{"two grounds on top of each other",
                                                 [](SCircuit& s) {
                                                     s.Ground({5, 5}, 1);
                                                     // As with the two resistors, the coinciding pins
                                                     // connect each other and the pair gives one finding.
                                                     s.Ground({5, 5}, 1);
                                                 },
                                                 false,
                                                 {{"Ground", "Overlapping grounds", {5, 6, 5, 6}}}},
                                        SMsgCase{"disabled symbols are not checked",
                                                 [](SCircuit& s) {
                                                     s.Cmp("R_R", {0, 0});
                                                     // The resistor is the sole object, so it has index
                                                     // 0. Enabled, it would be reported as not connected,
                                                     // as in the first case.
                                                     s.List().GetAt(0)->m_disabled = true;
                                                 },
                                                 false,
                                                 {}}),
                         [](const auto& info) { return CaseName(info.param.what); });

TEST(CheckMessages, EveryPinThatNothingReachesIsNamedWithItsComponent) {
    // Every other pin is joined by a net label standing on it; the pins left open are
    // reported one by one, by their own name or else their number from 1.
    struct SCase {
        const char* code;
        // Pin indices from 0. Their order does not matter: {3, 2} still expects Q before -Q,
        // because findings follow the order of the pins.
        std::vector<int> open;
        std::vector<std::string> texts;
    };
    const std::vector<SCase> cases{
        {"V_V", {1}, {"Floating pin 2"}}, // the source's "+"
        {"D_D", {0}, {"Floating pin 1"}}, // the cathode
        {"D_D", {1}, {"Floating pin 2"}}, // the anode
        {"Y_FF", {2}, {"Floating pin Q"}},
        {"Y_FF", {3, 2}, {"Floating pin Q", "Floating pin -Q"}},
    };
    SWarnings keep;
    Preferences.CirWarnings = true;
    // All four single switches are off and the master switch is on, so these findings depend on
    // the master switch alone.
    std::fill(std::begin(Preferences.CirWarning), std::end(Preferences.CirWarning), false);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        SCircuit s;
        CCmp* cmp = s.Cmp(c.code, {0, 0});
        // Taken while the element is the one object in the list; after sorting, the labels would
        // come before it. Sorting reorders the list but leaves the element where it is in memory,
        // so the pointer can still be used after the check.
        const CPct* pct = s.List().GetAt(0);
        // Asks the element for its pins and their places, so the loop fits components with any
        // number of pins. Each label has a name of its own, which keeps the pins on separate nets.
        for (int k = 0; k < pct->GetPctPinCount(); ++k)
            if (std::find(c.open.begin(), c.open.end(), k) == c.open.end())
                s.Label(("N" + std::to_string(k)).c_str(), pct->GetPctPinPoint(k));
        s.Check();
        std::vector<std::string> texts;
        for (const SMsg& m : Located(s.doc)) {
            EXPECT_EQ(m.name, cmp->name);
            EXPECT_EQ(m.rect, pct->GetBody());
            texts.push_back(m.text);
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(CheckMessages, TheMasterSwitchSilencesEverythingButTheCheckStillWorks) {
    SWarnings keep;
    Preferences.CirWarnings = false;
    SCircuit s;
    CCmp* r = s.Cmp("R_R", {0, 0});
    // Lies exactly on the first resistor, an overlap that would be reported if the master switch
    // were on.
    s.Cmp("R_R", {0, 0});
    s.Wire({0, 0}, {0, 4});
    s.Wire({0, 4}, {4, 4});
    s.Wire({0, 4}, {-4, 4});
    s.Check();
    EXPECT_EQ(s.doc.GetMessagesCount(), 0);
    // Two pins and a wire end at (0, 0), three wire ends at (0, 4).
    EXPECT_EQ(Dots(s.List()), (std::vector<TPoint>{{0, 0}, {0, 4}}));
    // Pin 0 gets 1 and pin 1, with the wires at it, gets 2: the silenced messages leave the
    // numbering untouched.
    EXPECT_EQ(Nodes(r), (std::vector<std::int32_t>{1, 2}));
}

TEST(CheckMessages, EachCheckReplacesTheFindings) {
    SWarnings keep;
    Preferences.CirWarnings = Preferences.CirWarning[0] = true;
    SCircuit s;
    s.Cmp("R_R", {0, 0});
    s.Check();
    const int first = s.doc.GetMessagesCount();
    s.Check();
    // If the findings piled up, the second check would double the count.
    EXPECT_EQ(s.doc.GetMessagesCount(), first);
    // The count is one past the last valid index; there and at -1 the answer is null, so callers
    // can ask for a message without testing the index first.
    EXPECT_EQ(s.doc.GetMessageW(first), nullptr);
    EXPECT_EQ(s.doc.GetMessageW(-1), nullptr);
}

// A resistor and a voltage source in a loop: R1 from (0, 0) to (2, 0), V1 from (0, 4) to
// (2, 4), wires down both sides.
struct SLoop : SCircuit {
    // The loop is drawn on the first sheet whatever the number of sheets. All four pins are wired
    // and nothing overlaps, so the missing ground is what remains to be reported until a test adds
    // a reference.
    explicit SLoop(int sheets = 1) : SCircuit(sheets) {
        Cmp("R_R", {0, 0});
        Cmp("V_V", {0, 4});
        Wire({0, 0}, {0, 4});
        Wire({2, 0}, {2, 4});
    }
};

TEST(CheckNoGround, AFloatingCircuitIsReportedOnceWithoutAPlace) {
    SWarnings keep;
    Preferences.CirWarnings = Preferences.CirWarning[3] = true;
    SLoop s(2);
    s.Wire({10, 10}, {14, 10}, 1); // the second sheet has no reference either
    s.Check();
    // Two sheets without a reference give one message: the finding is about the document as a
    // whole, not about each sheet.
    ASSERT_EQ(s.doc.GetMessagesCount(), 1);
    const SMessage* m = s.doc.GetMessageW(0);
    EXPECT_EQ(m->name, "");
    EXPECT_EQ(m->text, kNoGround);
    // With no name and no place the message belongs to no object, which is why Located leaves it
    // out.
    EXPECT_EQ(m->located, 0);

    // Switch 3 off: nothing.
    Preferences.CirWarning[3] = false;
    s.Check();
    EXPECT_EQ(s.doc.GetMessagesCount(), 0);
}

TEST(CheckNoGround, NotForAGroundAnAmplifierAReferenceLabelOrAnEmptyDocument) {
    SWarnings keep;
    Preferences.CirWarnings = Preferences.CirWarning[3] = true;
    {
        SLoop s;
        s.Ground({0, 4}, 1);
        s.Check();
        EXPECT_FALSE(HasNoGroundMessage(s.doc));
    }
    {
        SLoop s;
        // Placed far from the loop and connected to nothing; its presence in the document is
        // enough to count as a reference.
        s.Cmp("O_O", {20, 20});
        s.Check();
        EXPECT_FALSE(HasNoGroundMessage(s.doc));
    }
    for (const std::int32_t model :
         {std::int32_t(MODEL_LABEL), std::int32_t(MODEL_IC), std::int32_t(MODEL_SIN)}) {
        SLoop s;
        s.Label("N1", {0, 2})->model = model;
        s.Check();
        // Of the three models, MODEL_SIN is the one that makes a label a reference. A plain label
        // or one with MODEL_IC leaves the loop floating.
        EXPECT_EQ(HasNoGroundMessage(s.doc), model != MODEL_SIN) << model;
    }
    {
        SCircuit s;
        // A wire without any component counts as an empty document, so there is no circuit that
        // could float.
        s.Wire({0, 0}, {4, 0});
        s.Check();
        EXPECT_FALSE(HasNoGroundMessage(s.doc));
    }
    {
        // A disabled amplifier gives no reference.
        SLoop s;
        s.Cmp("O_O", {20, 20});
        s.Arrange();
        // After sorting, the amplifier's index is not known, so it is found by its letter. Wires
        // have no component, hence the test of m_cmp before it is used.
        for (int i = 0; i < s.List().GetSize(); ++i)
            if (s.List().GetAt(i)->m_cmp && s.List().GetAt(i)->m_cmp->GetLetter() == 'O')
                s.List().GetAt(i)->m_disabled = true;
        s.Check();
        EXPECT_TRUE(HasNoGroundMessage(s.doc));
    }
}

TEST(CheckNoGround, AGroundOnALaterSheetGroundsTheCircuitOnAnEarlierOne) {
    SWarnings keep;
    Preferences.CirWarnings = Preferences.CirWarning[3] = true;
    SLoop s(2);
    s.Label("N1", {0, 2});
    s.Label("N1", {0, 0}, 1);
    // On the second sheet N1 is wired to a ground. The first sheet has been numbered by then and
    // gave N1 a number other than 0, so whether a circuit floats can be decided only once all
    // sheets are through.
    s.Wire({0, 0}, {0, 3}, 1);
    s.Ground({0, 3}, 1, 1);
    s.Check();
    EXPECT_FALSE(HasNoGroundMessage(s.doc));
    // Both sheets share this component, so the 0 set on the second sheet also holds for the loop
    // on the first.
    EXPECT_EQ(s.cmps.GetCmp(AnsiString("N1"))->nodes[0], 0);
}

// ---- the Check command and undo

TEST(CheckCommand, LeavesNoUndoRecordWhenNothingChangedAndOneWhenADotCame) {
    SCircuit s(2);
    s.Wire({0, 0}, {4, 0});
    // Two collinear wires touching end to end, with no dot between them, are left as they are by
    // the check, so there is nothing to record.
    s.Wire({4, 0}, {8, 0});
    s.Arrange();
    CGuiDoc* shown = nullptr;
    GuiShell.show_messages = [&](CGuiDoc* doc) { shown = doc; };
    EXPECT_TRUE(s.doc.CirCheck(false));
    EXPECT_EQ(s.doc.m_undoCount, 0);
    EXPECT_TRUE(s.doc.CirCheck(true));
    EXPECT_EQ(s.doc.m_undoCount, 0);
    // -1 stands for a position before any record.
    EXPECT_EQ(s.doc.m_undoPos, -1);
    EXPECT_EQ(shown, &s.doc);

    // A T on the second sheet while the first is active: the new dot's step names the
    // second sheet, and the first stays active.
    s.Wire({4, 0}, {4, 4}, 1);
    s.Wire({0, 0}, {4, 0}, 1);
    s.Wire({4, 0}, {8, 0}, 1);
    s.Arrange();
    EXPECT_TRUE(s.doc.CirCheck(true));
    // The record is read by index below, so it has to exist.
    ASSERT_EQ(s.doc.m_undoCount, 1);
    CXMLNode* record = s.doc.m_undo->GetNode(0);
    EXPECT_EQ(StepNames(record), "new_pct");
    // The step refers to the sheet by its id, not its index. The change can therefore be assigned
    // to the second sheet although another one was active.
    EXPECT_EQ(record->GetNode(0)->GetAttributeInt("sheet_id", -1), s.doc.GetSheet(1)->Id());
    EXPECT_EQ(s.doc.GetActiveSheetIndex(), 0);
    EXPECT_EQ(Dots(s.List(1)), (std::vector<TPoint>{{4, 0}}));

    // Checked again: nothing to change, no second record.
    EXPECT_TRUE(s.doc.CirCheck(true));
    EXPECT_EQ(s.doc.m_undoCount, 1);
    // The hook outlives this test but refers to a local variable of it, so it is cleared before
    // that variable goes.
    GuiShell.show_messages = nullptr;
}

TEST(CheckCommand, RefusedWhileTheCursorIsNotInItsSelectMode) {
    SCircuit s;
    s.Wire({0, 0}, {4, 0});
    s.Wire({4, 0}, {8, 0});
    s.Wire({4, 0}, {4, 4});
    s.Arrange();
    // The drawing has a T that needs a dot. If the command ran in spite of the wire mode, a dot
    // and an undo record would give it away.
    s.doc.GetSheet(0)->Curs()->m_mode = CCurs::kWireMode;
    EXPECT_FALSE(s.doc.CirCheck(false));
    EXPECT_FALSE(s.doc.CirCheck(true));
    EXPECT_TRUE(Dots(s.List()).empty());
    EXPECT_EQ(s.doc.m_undoCount, 0);
}

TEST(CheckCommand, ShowMessagesHidesTheWindowOnlyWithoutFindings) {
    SCircuit s;
    int shown = 0, hidden = 0;
    GuiShell.show_messages = [&](CGuiDoc*) { ++shown; };
    GuiShell.hide_messages = [&] { ++hidden; };
    EXPECT_FALSE(s.doc.ShowMessages(false));
    // With true the window is shown even when there is nothing to report; with false and no
    // findings it is hidden, and the result is false.
    EXPECT_TRUE(s.doc.ShowMessages(true));
    s.doc.AddMessage("something");
    EXPECT_TRUE(s.doc.ShowMessages(false));
    // Shown for the forced call and for the one after a finding was added; hidden for the first
    // call alone.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(hidden, 1);
    GuiShell.show_messages = nullptr;
    GuiShell.hide_messages = nullptr;
}

// ---- locating a finding

TEST(CheckShowMessage, SwitchesSheetSelectsInsideAndCentresOnTheRectangle) {
    SCircuit s(2);
    CWire* inside = s.Wire({-3, 2}, {0, 2}, 1);
    CWire* outside = s.Wire({5, 5}, {9, 5}, 1);
    s.Arrange();
    // The fourth value is the rectangle, from (-3, 2) to (0, 5). The wire drawn from (-3, 2) to
    // (0, 2) lies inside it, the one from (5, 5) outside.
    s.doc.AddMessage("X", "Not connected", 1, {-3, 2, 0, 5});
    s.doc.AddMessage("text only");
    s.doc.AddMessage("Y", "Not connected", 2, {0, 0, 0, 0}); // no such sheet

    CCurs* curs = s.doc.GetSheet(1)->Curs();
    // Indices -1 and 3 are out of range, 1 has no place and 2 names a sheet that does not exist.
    // They come before the valid index because that one moves the sheet and the cursor, after
    // which an unwanted move could go unnoticed.
    for (const int i : {-1, 1, 2, 3}) {
        EXPECT_EQ(s.doc.ShowMessage(i), 0);
        EXPECT_EQ(s.doc.GetActiveSheetIndex(), 0) << i;
        EXPECT_EQ(curs->m_pos, (TPoint{0, 0})) << i;
    }
    // The result is 0 here too, as for the refused indices, so it does not tell whether anything
    // was shown. The sheet, the selection and the cursor do.
    EXPECT_EQ(s.doc.ShowMessage(0), 0);
    EXPECT_EQ(s.doc.GetActiveSheetIndex(), 1);
    EXPECT_TRUE(inside->m_selected);
    EXPECT_FALSE(outside->m_selected);
    // (-3 + 0) / 2 truncates toward zero.
    EXPECT_EQ(curs->m_pos, (TPoint{-1, 3}));
    // The view is centred on the point where the cursor went; vertically (2 + 5) / 2 gives 3.
    EXPECT_EQ(s.doc.GetSheet(1)->VC()->m_centerX, -1);
    EXPECT_EQ(s.doc.GetSheet(1)->VC()->m_centerY, 3);
}

TEST(CheckShowMessage, LeadsToTheComponentAFindingNames) {
    SWarnings keep;
    Preferences.CirWarnings = Preferences.CirWarning[0] = true;
    SCircuit s;
    s.Cmp("R_R", {6, 2});
    // A wire far away from the component, there to show that objects outside the finding's
    // rectangle are not selected.
    s.Wire({20, 20}, {24, 20});
    s.Check();
    ASSERT_GE(s.doc.GetMessagesCount(), 1);
    ASSERT_EQ(s.doc.GetMessageW(0)->text, "Not connected");
    s.doc.ShowMessage(0);
    CPcts& list = s.List();
    for (int i = 0; i < list.GetSize(); ++i)
        EXPECT_EQ(list.GetAt(i)->m_selected, list.GetAt(i)->GetPctType() == PCT_ELEMENT);
    // The resistor stands at (6, 2), so its body, and with it the centre of the finding, is one to
    // the right.
    EXPECT_EQ(s.doc.GetSheet(0)->Curs()->m_pos, (TPoint{7, 2}));
}

// ---- the wire normal form and the check together

struct SSeg {
    // Equality distinguishes the two ends, and Segs does not swap them, so expected wires are
    // written with their ends in the order the normal form gives them, as in (4, -2)-(4, 6).
    TPoint a, b;
    friend bool operator==(const SSeg&, const SSeg&) = default;
};

void PrintTo(const SSeg& s, std::ostream* os) {
    *os << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ")";
}

// Orders by start point, then by end point, y before x in both. Wires that tie are equal in both
// ends, so it does not matter which of them comes first.
bool SegBefore(const SSeg& l, const SSeg& r) {
    return std::tie(l.a.y, l.a.x, l.b.y, l.b.x) < std::tie(r.a.y, r.a.x, r.b.y, r.b.x);
}

// Identical wires are all kept, since two colours may lie on the same stretch and both have to be
// found.
std::vector<SSeg> Segs(const CPcts& list) {
    std::vector<SSeg> segs;
    for (int i = 0; i < list.GetSize(); ++i)
        if (const auto* w = dynamic_cast<const CWire*>(list.GetAt(i)))
            segs.push_back({w->m_pos, w->m_pos1});
    std::sort(segs.begin(), segs.end(), SegBefore);
    return segs;
}

struct SSheetCase {
    const char* what;
    // Draws the sheet; returns the components whose node numbers are checked, in order.
    std::function<std::vector<CCmp*>(SCircuit&)> build;
    // May be listed in any order, since the test sorts them; the dots are compared as written and
    // have to be in the order of Dots.
    std::vector<SSeg> wires;
    std::vector<TPoint> dots;
    // One row for each component that build returns, in the same order, with one number per pin.
    std::vector<std::vector<std::int32_t>> nodes;
};

class CheckSheets : public ::testing::TestWithParam<SSheetCase> {};

TEST_P(CheckSheets, GiveTheWiresDotsAndNodesOfTheDrawing) {
    const SSheetCase& c = GetParam();
    SCircuit s;
    // The components belong to cmps, not to the sheet's list, so these pointers stay good while
    // the wires are cut and merged.
    const std::vector<CCmp*> watched = c.build(s);
    // As after drawing: the wires in their normal form, then the check of a save.
    s.Arrange();
    s.List().CompressLines();
    s.Check();
    std::vector<SSeg> wires = c.wires;
    std::sort(wires.begin(), wires.end(), SegBefore);
    EXPECT_EQ(Segs(s.List()), wires);
    EXPECT_EQ(Dots(s.List()), c.dots);
    std::vector<std::vector<std::int32_t>> nodes;
    for (const CCmp* w : watched)
        nodes.push_back(Nodes(w));
    EXPECT_EQ(nodes, c.nodes);
    // Each object is compared with the one before it: cutting wires and adding dots must leave the
    // list in sorted order, because numbering goes by it.
    for (int i = 1; i < s.List().GetSize(); ++i)
        EXPECT_LE(CPcts::ComparePct(s.List().GetAt(i - 1), s.List().GetAt(i)), 0);
    // What a save writes is what the next check keeps.
    s.List().CompressLines();
    s.doc.DoDotsVerifyNodes(0, true);
    EXPECT_EQ(Segs(s.List()), wires);
    EXPECT_EQ(Dots(s.List()), c.dots);
}

// Numbers go to the labels by their place in the sorted list, not by the order in which they were
// created. In the crossing cases the label at (4, -2) comes before the one at (0, 2), so the
// vertical net is 1 and the horizontal one 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckSheets,
    ::testing::
        Values(SSheetCase{"a T junction splits the wire it ends on",
                          [](SCircuit& s) {
                              s.Wire({0, 0}, {8, 0});
                              s.Wire({4, 0}, {4, 4});
                              return std::vector<CCmp*>{s.Label("A", {0, 0}), s.Label("B", {8, 0}),
                                                        s.Label("C", {4, 4})};
                          },
                          {{{0, 0}, {4, 0}}, {{4, 0}, {8, 0}}, {{4, 0}, {4, 4}}},
                          {{4, 0}},
                          {{1}, {1}, {1}}},
               SSheetCase{"wires crossing without a dot stay apart",
                          [](SCircuit& s) {
                              s.Wire({0, 2}, {8, 2});
                              // The wires cross with their middles and neither has an end at (4,
                              // 2), so nothing is cut.
                              s.Wire({4, -2}, {4, 6});
                              return std::vector<CCmp*>{s.Label("A", {0, 2}), s.Label("B", {8, 2}),
                                                        s.Label("C", {4, -2}),
                                                        s.Label("D", {4, 6})};
                          },
                          {{{0, 2}, {8, 2}}, {{4, -2}, {4, 6}}},
                          {},
                          {{2}, {2}, {1}, {1}}},
               SSheetCase{"four wire ends at one point are a crossing",
                          [](SCircuit& s) {
                              s.Wire({0, 2}, {4, 2});
                              s.Wire({4, 2}, {8, 2});
                              s.Wire({4, -2}, {4, 2});
                              // The same picture as the crossing before, drawn in four pieces. The
                              // nets and numbers come out the same, but the pieces are not merged
                              // because four ends meet at the point.
                              s.Wire({4, 2}, {4, 6});
                              return std::vector<CCmp*>{s.Label("A", {0, 2}), s.Label("B", {8, 2}),
                                                        s.Label("C", {4, -2}),
                                                        s.Label("D", {4, 6})};
                          },
                          {{{0, 2}, {4, 2}}, {{4, 2}, {8, 2}}, {{4, -2}, {4, 2}}, {{4, 2}, {4, 6}}},
                          {},
                          {{2}, {2}, {1}, {1}}},
               SSheetCase{"a ground's pin on a wire's middle cuts it",
                          [](SCircuit& s) {
                              // The pin cuts the wire at (4, 0), and the two new ends together
                              // with the pin make three connections, hence the dot. Both labels
                              // are then on the grounded net.
                              s.Ground({4, 0}, 1);
                              s.Wire({0, 0}, {8, 0});
                              return std::vector<CCmp*>{s.Label("A", {0, 0}), s.Label("B", {8, 0})};
                          },
                          {{{0, 0}, {4, 0}}, {{4, 0}, {8, 0}}},
                          {{4, 0}},
                          {{0}, {0}}},
               SSheetCase{
                   "a component's pins on a wire's middle cut it",
                   [](SCircuit& s) {
                       CCmp* r = s.Cmp("R_R", {2, -4}, 1); // pin 1 at (2, -4), pin 0 at (2, -2)
                       // The wire runs along the whole resistor and joins its pins, so both get 1.
                       // It is cut at each pin, the piece between them remains, and each pin with
                       // two wire ends needs a dot.
                       s.Wire({2, -6}, {2, 2});
                       return std::vector<CCmp*>{r, s.Label("A", {2, -6}), s.Label("B", {2, 2})};
                   },
                   {{{2, -6}, {2, -4}}, {{2, -4}, {2, -2}}, {{2, -2}, {2, 2}}},
                   {{2, -4}, {2, -2}},
                   {{1, 1}, {1}, {1}}},
               SSheetCase{"collinear overlapping wires merge",
                          [](SCircuit& s) {
                              s.Wire({0, 0}, {6, 0});
                              s.Wire({3, 0}, {9, 0});
                              s.Wire({5, 3}, {5, 9});
                              // (5, 3)-(5, 9) and (5, 1)-(5, 4) overlap and give (5, 1)-(5, 9).
                              // This line starts below y = 0, so it does not touch the horizontal
                              // wire.
                              s.Wire({5, 1}, {5, 4});
                              return std::vector<CCmp*>{s.Label("A", {0, 0}), s.Label("B", {9, 0})};
                          },
                          {{{0, 0}, {9, 0}}, {{5, 1}, {5, 9}}},
                          {},
                          {{1}, {1}}},
               SSheetCase{"collinear overlapping wires of two colours are cut at each other's ends",
                          [](SCircuit& s) {
                              s.Wire({0, 0}, {6, 0});
                              // Flipping the low bits is sure to give a different colour whatever
                              // the default is. Wires of different colours cannot merge, so the
                              // stretch from 3 to 6 is there twice. Three ends meet at (3, 0) and
                              // again at (6, 0), and each place gets a dot.
                              s.Wire({3, 0}, {9, 0})->m_wireColor ^= 0xff;
                              return std::vector<CCmp*>{s.Label("A", {0, 0}), s.Label("B", {9, 0})};
                          },
                          {{{0, 0}, {3, 0}}, {{3, 0}, {6, 0}}, {{3, 0}, {6, 0}}, {{6, 0}, {9, 0}}},
                          {{3, 0}, {6, 0}},
                          {{1}, {1}}},
               SSheetCase{
                   "wires from opposite sides of a pin are not merged through it",
                   [](SCircuit& s) {
                       CCmp* r = s.Cmp("R_R", {0, 0}); // pin 0 at (2, 0)
                       s.Wire({2, -4}, {2, 0});
                       // Without the pin these two would merge into one wire. The pin is a third
                       // connection, so the wires stay apart and a dot marks the point.
                       s.Wire({2, 0}, {2, 4});
                       return std::vector<CCmp*>{r, s.Label("A", {2, -4}), s.Label("B", {2, 4})};
                   },
                   {{{2, -4}, {2, 0}}, {{2, 0}, {2, 4}}},
                   {{2, 0}},
                   {{1, 2}, {1}, {1}}},
               SSheetCase{"a chain of touching wires merges up to a third wire end",
                          [](SCircuit& s) {
                              s.Wire({0, 0}, {2, 0});
                              s.Wire({2, 0}, {4, 0});
                              s.Wire({4, 0}, {6, 0});
                              // Starts at (4, 0) and stops the merging there: the first two wires
                              // become (0, 0)-(4, 0), and the third stays on its own.
                              s.Wire({4, 0}, {4, 3});
                              return std::vector<CCmp*>{s.Label("A", {0, 0}), s.Label("B", {6, 0}),
                                                        s.Label("C", {4, 3})};
                          },
                          {{{0, 0}, {4, 0}}, {{4, 0}, {6, 0}}, {{4, 0}, {4, 3}}},
                          {{4, 0}},
                          {{1}, {1}, {1}}},
               SSheetCase{"a diagonal wire's end cuts the wire it ends on",
                          [](SCircuit& s) {
                              s.Wire({0, 0}, {8, 0});
                              // Cutting depends on where the end lies, not on the direction of the
                              // wire: the diagonal splits the horizontal wire just as an upright
                              // one would.
                              s.Wire({4, 0}, {6, 2});
                              return std::vector<CCmp*>{s.Label("A", {0, 0}), s.Label("B", {8, 0}),
                                                        s.Label("C", {6, 2})};
                          },
                          {{{0, 0}, {4, 0}}, {{4, 0}, {8, 0}}, {{4, 0}, {6, 2}}},
                          {{4, 0}},
                          {{1}, {1}, {1}}},
               SSheetCase{"a label joins two nets to the lower number and a ground to 0",
                          [](SCircuit& s) {
                              s.Wire({0, 0}, {4, 0});
                              s.Wire({0, 6}, {4, 6});
                              s.Wire({10, 6}, {14, 6});
                              s.Ground({14, 6}, 1);
                              CCmp* a = s.Label("A", {0, 0});
                              CCmp* b = s.Label("B", {0, 6});
                              // The second A ties the upper wire to B's wire, and the second C
                              // ties it to the wire with the ground. Three separate wires are thus
                              // one net, and the ground takes all three labels to 0.
                              s.Label("A", {4, 6});
                              CCmp* c = s.Label("C", {4, 0});
                              s.Label("C", {10, 6});
                              return std::vector<CCmp*>{a, b, c};
                          },
                          {{{0, 0}, {4, 0}}, {{0, 6}, {4, 6}}, {{10, 6}, {14, 6}}},
                          {},
                          {{0}, {0}, {0}}}),
    [](const auto& info) { return CaseName(info.param.what); });

// ---- the work of the check grows with the sheet, not with its square

// A ground that counts every question the passes ask it.
class CCountingGround : public CGround {
public:
    // Keeps a pointer to the caller's counter, which must live at least as long as the ground
    // does.
    CCountingGround(TPoint p, int dir, std::int64_t& asked) : CGround(p, dir), m_asked(&asked) {}
    // Here and in the overrides below, the comma counts the question first and then passes on the
    // base class's answer, so the ground behaves like an ordinary one. The counter can be raised
    // from a const method because it is reached through a pointer.
    PCT_TYPE GetPctType() const override { return ++*m_asked, CGround::GetPctType(); }
    int GetPctPinCount() const override { return ++*m_asked, CGround::GetPctPinCount(); }
    TPoint GetPctPinPoint(int i) const override { return ++*m_asked, CGround::GetPctPinPoint(i); }
    int GetPctPinDir(int i) const override { return ++*m_asked, CGround::GetPctPinDir(i); }
    bool IsLine(TPoint p) const override { return ++*m_asked, CGround::IsLine(p); }
    TRect GetBody() const override { return ++*m_asked, CGround::GetBody(); }

private:
    std::int64_t* m_asked;
};

// The questions that opening (the dots added) and then saving (the check) ask the grounds of
// a row of n cells: a ground under a T of three wires, which needs its dot.
std::int64_t QuestionsForCells(int n) {
    // Declared before the circuit and so destroyed after it, which keeps the counter valid for
    // questions asked while the circuit is taken down.
    std::int64_t asked = 0;
    SCircuit s;
    for (int k = 0; k < n; ++k) {
        // A cell reaches from x - 2 to x + 2 and the next one starts 8 further on, so neighbouring
        // cells do not touch and the amount of real work per cell is constant.
        const int x = 8 * k;
        s.List().AddPct(std::make_unique<CCountingGround>(TPoint{x, 0}, 1, asked));
        s.Wire({x, -4}, {x, 0});
        s.Wire({x - 2, -4}, {x, -4});
        s.Wire({x, -4}, {x + 2, -4});
    }
    s.Arrange();
    // The questions of the sorting do not count towards the result.
    asked = 0;
    s.List().VerifyDots();
    s.doc.DoDotsVerifyNodes(0, true);
    // Makes sure that the work being measured was really done: each cell must have received its
    // one dot.
    EXPECT_EQ(int(Dots(s.List()).size()), n);
    for (int i = 0; i < s.List().GetSize(); ++i)
        if (const CCmp* c = s.List().GetAt(i)->m_cmp) {
            EXPECT_EQ(c->nodes[0], 0) << c->name;
        }
    return asked;
}

TEST(CheckScale, OpeningAndSavingALargeSheetAskEachObjectAboutAsOftenAsASmallOne) {
    // Counting questions instead of measuring time makes the outcome independent of the speed and
    // load of the machine.
    kx9test::ExpectGrowsLinearly(QuestionsForCells, 400);
}

} // namespace
} // namespace check_test
