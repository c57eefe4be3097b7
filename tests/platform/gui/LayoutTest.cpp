/*
 * Checks the sizes two layout helpers give a window, against sizes worked out by hand or asked of
 * its own layout. Each window is shown and exposed before it is measured. LayoutAtLeast must hold
 * a lower bound that grows with the contents; FitHeightForWidth must keep the width and raise the
 * height.
 */
#include "platform/gui/Layout.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace layout_test {
namespace {

// A window with margins of 5 whose cell holds one label of a fixed size.
struct Window {
    QWidget w;
    QLabel* label;
    explicit Window(QSize least, QSize labelSize) {
        auto* column = new QVBoxLayout;
        // A nested layout adds no margins of its own, so only the 5 pixels on each side join the
        // label: 50 + 2 * 5 = 60 where the width has no bound.
        kx9::LayoutAtLeast(&w, least, 5)->addLayout(column, 0, 0);
        label = new QLabel(&w);
        label->setFixedSize(labelSize);
        column->addWidget(label);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
    }
};

TEST(LayoutAtLeast, KeepsTheLeastSizeAndGrowsForLargerContents) {
    struct Row {
        QSize least, label, window;
    } rows[] = {
        {{300, 200}, {50, 20}, {300, 200}},  // the least size, margins included
        {{300, 200}, {400, 20}, {410, 200}}, // a wider content: 400 + 2 * 5
        {{300, 200}, {50, 250}, {300, 260}}, // a taller content
        {{0, 200}, {50, 20}, {60, 200}},     // no bound on the width
    };
    for (const Row& r : rows) {
        Window win(r.least, r.label);
        EXPECT_EQ(win.w.size(), r.window);
        EXPECT_EQ(win.w.minimumSize(), r.window);
    }
}

TEST(FitHeightForWidth, GrowsAWindowToItsWrappedText) {
    QWidget w;
    auto* column = new QVBoxLayout(&w);
    auto* label = new QLabel(QString(40, 'x').replace("xxxx", "xxx "), &w);
    label->setWordWrap(true);
    column->addWidget(label);
    w.resize(120, 10);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    kx9::FitHeightForWidth(&w);
    EXPECT_EQ(w.width(), 120);
    // Lower bounds, as text heights depend on font and style.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GE(w.height(), column->totalHeightForWidth(120));
}

} // namespace
} // namespace layout_test
