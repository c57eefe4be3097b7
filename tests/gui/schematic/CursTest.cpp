/*
 * Checks the schematic cursor's state without a sheet or canvas: the two-legged wire it pulls, its
 * XML form, its selection rectangle and the element it carries. The wire tests feed a table of
 * target points to one cursor, because the shape at each step depends on the steps before it. The
 * others call the cursor directly and compare its public fields.
 */
#include "gui/schematic/Curs.h"

#include "gui/schematic/Element.h"
#include "gui/schematic/Wire.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <vector>

namespace curs_test {
namespace {

struct SLineStep {
    TPoint to;
    TPoint corner; // the first leg's end
    bool oneLeg;
    // Direction of the last leg: 0 right, 1 down, 2 left, 3 up, and -1 when the wire has no
    // length.
    int dir;
};

// A wire started at (0, 0) followed through the points of a path.
void FollowLine(const std::vector<SLineStep>& steps) {
    CCurs curs;
    curs.StartLine({0, 0});
    EXPECT_TRUE(curs.m_lineActive);
    EXPECT_TRUE(curs.m_oneLeg);
    for (const SLineStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.to.x << "," << s.to.y);
        curs.MoveLine(s.to);
        EXPECT_EQ(curs.m_line1->m_pos, (TPoint{0, 0}));
        EXPECT_EQ(curs.m_line1->m_pos1, s.corner);
        EXPECT_EQ(curs.m_oneLeg, s.oneLeg);
        EXPECT_EQ(curs.m_dir, s.dir);
        EXPECT_EQ(curs.m_pos, s.to);
        // The second line always runs from the corner to the target, so with one leg, where the
        // two coincide, it has no length.
        EXPECT_EQ(curs.m_line2->m_pos, s.corner);
        EXPECT_EQ(curs.m_line2->m_pos1, s.to);
        EXPECT_EQ(curs.m_lineDiag->m_pos1, s.to);
    }
}

TEST(CursLine, FoldsIntoAnLAndBack) {
    // Going right first fixes a horizontal first leg, so (3, 2) bends at (3, 0) and ends
    // downwards.
    FollowLine({{{3, 0}, {3, 0}, true, 0},
                {{3, 2}, {3, 0}, false, 1},
                {{3, 0}, {3, 0}, true, 0},
                {{5, 0}, {5, 0}, true, 0},
                {{5, -4}, {5, 0}, false, 3}});
}

TEST(CursLine, TheFirstLegKeepsItsFirstOrientation) {
    // Leaving the start downwards makes a vertical first leg; sideways moves bend it.
    FollowLine({{{0, 2}, {0, 2}, true, 1},
                {{-3, 4}, {0, 4}, false, 2},
                {{-1, 1}, {0, 1}, false, 2},
                // Back onto the start's row: one horizontal leg.
                {{-2, 0}, {-2, 0}, true, 2},
                {{0, 0}, {0, 0}, true, -1}});
}

TEST(CursXML, PointAndDirectionWithAbsentValuesKept) {
    CCurs curs;
    curs.m_pos = {4, -2};
    curs.m_dir = 3;
    CXMLNode out("Curs");
    ASSERT_TRUE(curs.SerializeCurs(&out));
    EXPECT_EQ(out.GetAttribute("p", ""), "4,-2");
    EXPECT_EQ(out.GetAttribute("dir", ""), "3");
    CXMLNode in("Curs");
    in.CreateAttribute("p", "7,8");
    // Switches the node to reading, after its attribute has been put in. It has no "dir", so the 3
    // set above must survive.
    in.write = false;
    ASSERT_TRUE(curs.SerializeCurs(&in));
    EXPECT_EQ(curs.m_pos, (TPoint{7, 8}));
    EXPECT_EQ(curs.m_dir, 3);
    EXPECT_FALSE(curs.SerializeCurs(nullptr));
}

TEST(CursRect, DrawnFromAnyCornerEndsNormalised) {
    CCurs curs;
    curs.StartSelectionRect({5, 6});
    // A move that stays on the starting point doesn't activate the rectangle.
    curs.MoveSelectionRect({5, 6});
    EXPECT_FALSE(curs.m_rectActive);
    curs.MoveSelectionRect({1, 9});
    EXPECT_TRUE(curs.m_rectActive);
    // Started at (5, 6) and pulled to (1, 9): left and right swap, while top and bottom are
    // already in order.
    EXPECT_EQ(curs.EndSelectionRect(), (TRect{1, 6, 5, 9}));
    EXPECT_FALSE(curs.m_rectActive);
    curs.OffsetSelection({2, -1}, false, {});
    EXPECT_EQ(curs.m_selRect, (TRect{3, 5, 7, 8}));
    EXPECT_EQ(curs.m_pos, (TPoint{2, -1}));
}

TEST(CursElem, CarriesAKnownTypeOnly) {
    CCurs curs;
    curs.m_pos = {3, 3};
    // The value a wire without length leaves behind; taking up an element must turn it into a real
    // direction, 0.
    curs.m_dir = -1;
    curs.SetElem("R_R");
    ASSERT_TRUE(curs.m_elem);
    EXPECT_EQ(curs.m_elemType, "R_R");
    EXPECT_EQ(curs.m_dir, 0);
    EXPECT_EQ(curs.m_elem->m_pos, (TPoint{3, 3}));
    // An unknown code also drops the element carried until now, rather than keeping it.
    curs.SetElem("NO_SUCH_TYPE");
    EXPECT_FALSE(curs.m_elem);
    EXPECT_TRUE(curs.m_elemType.empty());
}

} // namespace
} // namespace curs_test
