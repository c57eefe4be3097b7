#include "platform/gui/ToolWindowPlace.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace kx9 {
namespace {

QMargins FrameOf(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

// The work area the window shows in: that of the screen holding its middle, else of its
// owner's screen. A owner reaching past it (as offscreen, where the screen is small) widens
// it, so that the window may still open at the owner's side.
QRect WorkArea(const QWidget* window, const QWidget* owner) {
    const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen) screen = owner->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    return work.united(owner->frameGeometry());
}

// The part of the document area that a maximised document window leaves free of the tool bars
// along its sides, which a tool window must not cover.
QRect ClearOfSideBars(const QMdiArea* area, QRect r) {
    const QMdiSubWindow* sub = area->activeSubWindow();
    if (!sub || !sub->isMaximized()) return r;
    for (const QToolBar* bar : sub->findChildren<const QToolBar*>()) {
        if (!bar->isVisible() || bar->orientation() != Qt::Vertical) continue;
        const QRect b(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        if (b.center().x() > r.center().x())
            r.setRight(std::min(r.right(), b.left() - 1));
        else
            r.setLeft(std::max(r.left(), b.right() + 1));
    }
    return r;
}

} // namespace

void PlaceToolWindow(QWidget* window, const SToolSlot& slot, bool& placed) {
    QWidget* owner = window ? window->parentWidget() : nullptr;
    const auto* area = owner ? owner->findChild<const QMdiArea*>() : nullptr;
    if (!area) return;
    const QRect wholeArea(area->mapToGlobal(QPoint(0, 0)), area->size());
    const QRect areaRect = ClearOfSideBars(area, wholeArea);
    const QRect ownerFrame = owner->frameGeometry();
    const QRect bars(ownerFrame.left(), ownerFrame.top(), ownerFrame.width(),
                     wholeArea.top() - ownerFrame.top());
    // The frame is known once the window was shown; before, the owner's is the best guess.
    const bool framed = window->frameGeometry() != window->geometry();
    QMargins frame = FrameOf(framed ? window : owner);
    // A maximised owner has thin borders or none, this window will have the desktop's normal
    // ones above its title bar too: a guess at least as wide keeps its frame inside the area
    // and off the owner's bars.
    if (!framed && owner->isMaximized()) {
        constexpr int kLeastBorder = 8;
        frame =
            QMargins(std::max(frame.left(), kLeastBorder), frame.top() + kLeastBorder,
                     std::max(frame.right(), kLeastBorder), std::max(frame.bottom(), kLeastBorder));
    }
    const QSize least = window->minimumSize();
    QRect outer = window->geometry().marginsAdded(frame);
    if (!std::exchange(placed, true)) {
        // Placed by its client rectangle, which every platform takes as given whether the
        // window was shown before or not.
        const QSize taken = slot.beside.grownBy(frame);
        const int dx = slot.beside.width() > 0 ? taken.width() : 0;
        const int dy = slot.beside.height() > 0 ? taken.height() : 0;
        const QSize size = outer.size().boundedTo(areaRect.size());
        const bool right =
            slot.corner == Qt::TopRightCorner || slot.corner == Qt::BottomRightCorner;
        const bool top = slot.corner == Qt::TopLeftCorner || slot.corner == Qt::TopRightCorner;
        const int x = right ? areaRect.right() + 1 - dx - size.width() : areaRect.left() + dx;
        const int y = top ? areaRect.top() + dy : areaRect.bottom() + 1 - dy - size.height();
        outer = QRect(QPoint(std::max(areaRect.left(), x), std::max(areaRect.top(), y)), size);
    }
    // A stored or moved place over a side bar moves beside it.
    const QRect leftBars(wholeArea.topLeft(), QPoint(areaRect.left() - 1, wholeArea.bottom()));
    const QRect rightBars(QPoint(areaRect.right() + 1, wholeArea.top()), wholeArea.bottomRight());
    if (rightBars.isValid() && outer.intersects(rightBars))
        outer.moveRight(std::max(areaRect.right(), areaRect.left() + outer.width() - 1));
    else if (leftBars.isValid() && outer.intersects(leftBars))
        outer.moveLeft(areaRect.left());
    const QRect work = WorkArea(window, owner);
    if (!work.isEmpty()) {
        outer.setSize(outer.size().boundedTo(work.size()));
        outer.moveLeft(std::clamp(outer.left(), work.left(), work.right() + 1 - outer.width()));
        outer.moveTop(std::clamp(outer.top(), work.top(), work.bottom() + 1 - outer.height()));
    }
    if (owner->isVisible() && !owner->isMinimized() && outer.intersects(bars)) {
        outer.moveTop(areaRect.top());
        // Below the bars it may have to be shorter to keep its frame in the work area.
        if (!work.isEmpty() && outer.bottom() > work.bottom()) outer.setBottom(work.bottom());
    }
    QRect client = outer.marginsRemoved(frame);
    client.setSize(client.size().expandedTo(least));
    window->setGeometry(client);
}

} // namespace kx9
