/*
 * Checks how a window's menus join the main window's by group number, first as a bare order and
 * then in a menu bar. Titles turns either result into one string of titles, so that a whole order
 * is compared at once. The menus belong to the Menus fixture, and the bar only shows their
 * actions.
 */
#include "platform/gui/MenuMerge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace menu_merge_test {
namespace {

std::string Titles(const std::vector<QMenu*>& menus) {
    QStringList t;
    for (QMenu* m : menus)
        t << m->title();
    return t.join(' ').toStdString();
}

std::string Titles(QMenuBar& bar) {
    QStringList t;
    for (QAction* a : bar.actions())
        t << a->text();
    return t.join(' ').toStdString();
}

// The three main menus take two groups, 1 for File and 200 for Window and Help, which leaves the
// numbers between to a window's menus.
struct Menus {
    QMenu file{"File"}, window{"Window"}, help{"Help"};
    QMenu edit{"Edit"}, view{"View"}, schematic{"Schematic"}, transient{"Transient"}, ac{"AC"};
    std::vector<kx9::SMergeMenu> own() { return {{1, &file}, {200, &window}, {200, &help}}; }
};

TEST(MenuMerge, WindowMenusSitBetweenTheMainMenusByGroup) {
    Menus m;
    EXPECT_EQ(Titles(kx9::MergedMenuOrder(m.own(), {})), "File Window Help");
    // Equal groups keep each side's order; the window's come after the main window's.
    EXPECT_EQ(Titles(kx9::MergedMenuOrder(
                  m.own(),
                  {{2, &m.edit}, {2, &m.view}, {4, &m.schematic}, {5, &m.transient}, {6, &m.ac}})),
              "File Edit View Schematic Transient AC Window Help");
    // Given as 3, 2 but ordered by number: View of group 2 comes before AC of group 3.
    EXPECT_EQ(Titles(kx9::MergedMenuOrder(m.own(), {{3, &m.ac}, {2, &m.view}})),
              "File View AC Window Help");
    EXPECT_EQ(Titles(kx9::MergedMenuOrder(m.own(), {{250, &m.ac}})), "File Window Help AC");
}

TEST(MenuMerge, AWindowMenuOfAMainGroupTakesItsPlace) {
    Menus m;
    EXPECT_EQ(Titles(kx9::MergedMenuOrder(m.own(), {{1, &m.edit}, {1, &m.view}})),
              "Edit View Window Help");
    // A single menu of group 200 displaces both Window and Help.
    EXPECT_EQ(Titles(kx9::MergedMenuOrder(m.own(), {{200, &m.ac}})), "File AC");
}

TEST(MenuMerge, TheBarIsRebuiltOnlyWhenItsMenusChange) {
    Menus m;
    QMenuBar bar;
    kx9::MergeMenuBar(&bar, m.own(), {});
    EXPECT_EQ(Titles(bar), "File Window Help");
    kx9::MergeMenuBar(&bar, m.own(), {{2, &m.edit}, {5, &m.transient}});
    EXPECT_EQ(Titles(bar), "File Edit Transient Window Help");
    const QList<QAction*> before = bar.actions();
    kx9::MergeMenuBar(&bar, m.own(), {{2, &m.edit}, {5, &m.transient}});
    // Compares action pointers, not titles: the same actions must stand in the same order.
    EXPECT_EQ(bar.actions(), before);
    kx9::MergeMenuBar(&bar, m.own(), {});
    EXPECT_EQ(Titles(bar), "File Window Help");
    // The menus stay their owners'.
    EXPECT_EQ(m.edit.menuAction()->parent(), &m.edit);
}

} // namespace
} // namespace menu_merge_test
