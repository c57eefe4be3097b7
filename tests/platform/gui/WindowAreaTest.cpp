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
