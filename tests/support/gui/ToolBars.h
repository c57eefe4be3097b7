#pragma once
// Checks of a window's tool bars as the user sees them: no button behind a bar's overflow
// button, and every button with a picture that draws and a tool tip.

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace kx9test {

// Whether the picture draws something: the SVG icon engine is there and read the file.
inline bool IconDrawn(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

// Every button of the bar has a picture of its own: no two look alike.
inline void ExpectOwnPictures(const QToolBar* bar) {
    std::vector<std::pair<std::string, QImage>> seen;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        const std::string name = a->objectName().toStdString();
        const QImage image = a->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(image.isNull()) << name;
        for (const auto& [other, picture] : seen)
            EXPECT_NE(image, picture) << name << " looks like " << other;
        seen.emplace_back(name, image);
    }
}

// Checks every tool bar of the window (or the bar itself); answers the number of buttons.
inline int CheckToolBarButtons(QWidget* window) {
    QList<QToolBar*> bars = window->findChildren<QToolBar*>();
    if (auto* bar = qobject_cast<QToolBar*>(window)) bars.prepend(bar);
    int buttons = 0;
    for (QToolBar* bar : bars) {
        SCOPED_TRACE(bar->objectName().toStdString());
        if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
            EXPECT_FALSE(more->isVisible());
        }
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            SCOPED_TRACE(a->objectName().toStdString());
            ++buttons;
            QWidget* button = bar->widgetForAction(a);
            EXPECT_TRUE(button && button->isVisible());
            EXPECT_TRUE(IconDrawn(a->icon()));
            EXPECT_FALSE(a->toolTip().isEmpty());
        }
    }
    return buttons;
}

} // namespace kx9test
