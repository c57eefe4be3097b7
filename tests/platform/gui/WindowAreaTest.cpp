#include "platform/gui/WindowArea.h"

#include "support/gui/PrintTypes.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <gtest/gtest.h>
#include <vector>

// Geometry of the window area worked out by hand from the area's size and the windows'
// minimum sizes.

namespace window_area_test {
namespace {

// An area without a frame, so that its viewport is its size, with windows of a least size
// in creation order.
struct SArea {
    QMdiArea area;
    std::vector<QMdiSubWindow*> subs;

    void Open(QSize size, int n, QSize least) {
        area.setFrameShape(QFrame::NoFrame);
        area.resize(size);
        area.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(area.viewport()->size(), size);
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow* sub = area.addSubWindow(new QWidget);
            sub->setMinimumSize(least);
            sub->show();
            subs.push_back(sub);
        }
        QCoreApplication::processEvents();
    }
};

struct WindowAreaTest : ::testing::Test, SArea {};

struct STiling {
    const char* what;
    QSize area;
    int windows;
    QSize least;
    bool stacked;
    std::vector<QRect> places;
};

const STiling kTilings[] = {
    // 300 pixels hold three windows of at least 100: two columns of three and two.
    {"stacked in two columns",
     {600, 300},
     5,
     {100, 100},
     true,
     {{0, 0, 300, 100},
      {0, 100, 300, 100},
      {0, 200, 300, 100},
      {300, 0, 300, 150},
      {300, 150, 300, 150}}},
    {"side by side in two rows",
     {300, 600},
     5,
     {100, 100},
     false,
     {{0, 0, 100, 300},
      {100, 0, 100, 300},
      {200, 0, 100, 300},
      {0, 300, 150, 300},
      {150, 300, 150, 300}}},
    {"one stack",
     {400, 300},
     3,
     {100, 100},
     true,
     {{0, 0, 400, 100}, {0, 100, 400, 100}, {0, 200, 400, 100}}},
    // Four columns of 75 pixels for windows at least 200 wide: shifted left to end inside.
    {"larger than their cells",
     {300, 300},
     4,
     {200, 200},
     true,
     {{0, 0, 200, 300}, {75, 0, 200, 300}, {100, 0, 200, 300}, {100, 0, 200, 300}}},
};

TEST(WindowArea, TilingsFillTheAreaInLinesOfWindowsThatFit) {
    for (const STiling& t : kTilings) {
        SArea a;
        a.Open(t.area, t.windows, t.least);
        kx9::TileDocumentWindows(&a.area, t.stacked);
        ASSERT_EQ(t.places.size(), a.subs.size()) << t.what;
        for (std::size_t i = 0; i < t.places.size(); ++i)
            EXPECT_EQ(a.subs[i]->geometry(), t.places[i]) << t.what << ", window " << i;
    }
}

TEST_F(WindowAreaTest, MaximisedWindowsAreRestoredAndHiddenOrMinimisedOnesLeftAlone) {
    Open({400, 400}, 4, {50, 50});
    subs[3]->showMinimized();
    subs[2]->hide();
    subs[0]->showMaximized();
    QCoreApplication::processEvents();
    const QRect minimised = subs[3]->geometry();
    const QRect hidden = subs[2]->geometry();
    kx9::TileDocumentWindows(&area, false);
    EXPECT_FALSE(subs[0]->isMaximized());
    EXPECT_TRUE(subs[3]->isMinimized());
    EXPECT_EQ(subs[3]->geometry(), minimised);
    EXPECT_EQ(subs[2]->geometry(), hidden);
    // The two tiled ones share the area above the minimised window's row.
    const int h = minimised.top();
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, 200, h));
    EXPECT_EQ(subs[1]->geometry(), QRect(200, 0, 200, h));
}

TEST_F(WindowAreaTest, NewWindowsCascadeAtThreeQuartersOfTheAreaOrOpenMaximised) {
    Open({800, 600}, 0, {});
    QMdiSubWindow* first = kx9::AddDocumentWindow(&area, new QWidget);
    first->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 600, 450));
    QMdiSubWindow* second = kx9::AddDocumentWindow(&area, new QWidget);
    second->show();
    QCoreApplication::processEvents();
    const int step = std::max(8, second->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_EQ(second->geometry(), QRect(step, step, 600, 450));
    // Past the last step that fits, the cascade starts again at the top left.
    const int steps = 150 / step + 1;
    EXPECT_EQ(kx9::DefaultDocumentWindowGeometry(&area, second, steps), QRect(0, 0, 600, 450));
    EXPECT_EQ(kx9::DefaultDocumentWindowGeometry(&area, second, steps - 1).topLeft(),
              QPoint((steps - 1) * step, (steps - 1) * step));

    second->showMaximized();
    QCoreApplication::processEvents();
    area.setActiveSubWindow(second);
    QMdiSubWindow* third = kx9::AddDocumentWindow(&area, new QWidget);
    third->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(third->isMaximized());
    EXPECT_EQ(third->geometry(), area.viewport()->rect());
    // Maximised before it was ever shown normal, it restores to the default bounds: the
    // third step, as two windows were open.
    const QRect normal(2 * step, 2 * step, 600, 450);
    EXPECT_EQ(kx9::NormalGeometry(third), normal);
    third->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(third->geometry(), normal);
}

// Contents that would like a given width, as a window whose tool bars need it.
struct CWide final : QWidget {
    explicit CWide(int width) : width_(width) {}
    QSize sizeHint() const override { return {width_, 100}; }
    int width_;
};

TEST_F(WindowAreaTest, NewWindowsAreAsWideAsTheirContentsAskWhereTheAreaAllows) {
    Open({800, 600}, 0, {});
    for (const int wanted : {700, 1000}) {
        SCOPED_TRACE(wanted);
        QMdiSubWindow* sub = kx9::AddDocumentWindow(&area, new CWide(wanted));
        const int frame = sub->sizeHint().width() - wanted;
        EXPECT_EQ(sub->width(), std::min(wanted + frame, 800));
        EXPECT_EQ(sub->height(), 450);
        delete sub;
    }
}

TEST_F(WindowAreaTest, RestoredBoundsOutlastMaximisingAndMinimising) {
    Open({800, 600}, 1, {50, 50});
    QMdiSubWindow* sub = subs[0];
    // Maximised, a child window that nobody followed knows no restored bounds.
    sub->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(kx9::NormalGeometry(sub), QRect());
    sub->showNormal();
    kx9::KeepNormalGeometry(sub);
    kx9::KeepNormalGeometry(sub); // once only
    sub->setGeometry(30, 40, 300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(kx9::NormalGeometry(sub), QRect(30, 40, 300, 200));
    sub->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(sub->geometry(), area.viewport()->rect());
    EXPECT_EQ(kx9::NormalGeometry(sub), QRect(30, 40, 300, 200));
    sub->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(kx9::NormalGeometry(sub), QRect(30, 40, 300, 200));
    sub->showNormal();
    sub->setGeometry(10, 20, 250, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(kx9::NormalGeometry(sub), QRect(10, 20, 250, 150));

    // A top-level window answers with its own restored bounds.
    QWidget top;
    top.setGeometry(50, 60, 320, 240);
    EXPECT_EQ(kx9::NormalGeometry(&top).size(), QSize(320, 240));
    EXPECT_EQ(kx9::NormalGeometry(nullptr), QRect());
}

} // namespace
} // namespace window_area_test
