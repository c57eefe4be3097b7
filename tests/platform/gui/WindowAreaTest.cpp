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
    third->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(third->geometry(), normal);
}

} // namespace
} // namespace window_area_test
