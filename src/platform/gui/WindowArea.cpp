#include "platform/gui/WindowArea.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <vector>

namespace kx9 {

namespace {

constexpr Qt::WindowStates kSizeStates = Qt::WindowMinimized | Qt::WindowMaximized;

// Follows one window and keeps its last bounds in the normal state. A window sees its
// state change before it acts on it, so the change that leaves the normal state records the
// bounds it leaves; later changes in the maximised or minimised state (activation, repeated
// notices) leave them alone.
class CNormalGeometry final : public QObject {
public:
    static constexpr const char* kName = "kx9NormalGeometry";

    explicit CNormalGeometry(QWidget* window) : QObject(window) {
        setObjectName(kName);
        m_normal = !(window->windowState() & kSizeStates);
        if (m_normal) rect = window->geometry();
        window->installEventFilter(this);
    }
    QRect rect;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* w = static_cast<const QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            if (m_normal) rect = w->geometry();
            m_normal = !(w->windowState() & kSizeStates);
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_normal;
};

CNormalGeometry* TrackerOf(const QWidget* window) {
    return window->findChild<CNormalGeometry*>(CNormalGeometry::kName, Qt::FindDirectChildrenOnly);
}

} // namespace

QRect DefaultDocumentWindowGeometry(const QMdiArea* area, const QWidget* window, int others) {
    const QRect r = area->viewport()->rect();
    // As wide as the contents would like (all tool-bar buttons showing) where the area
    // has room for that.
    const int wide = std::min(window->sizeHint().width(), r.width());
    const QSize size = QSize(std::max(r.width() * 3 / 4, wide), r.height() * 3 / 4)
                           .expandedTo(window->minimumSize());
    // One title bar further for each open window, from the top left again where the next
    // step would leave the area.
    const int step = std::max(8, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int room = std::min(r.width() - size.width(), r.height() - size.height());
    const int steps = std::max(1, room / step + 1);
    const int offset = (std::max(others, 0) % steps) * step;
    return QRect(r.topLeft() + QPoint(offset, offset), size);
}

QMdiSubWindow* AddDocumentWindow(QMdiArea* area, QWidget* widget) {
    QMdiSubWindow* current = area->currentSubWindow();
    const bool maximised = current && current->isMaximized();
    int others = 0;
    for (const QMdiSubWindow* s : area->subWindowList())
        if (s->isVisible() && !s->isMinimized()) ++others;
    QMdiSubWindow* sub = area->addSubWindow(widget);
    // A programmed size (a stored placement, a tiling) respects the contents as a drag does.
    sub->ensurePolished();
    sub->setMinimumSize(sub->minimumSizeHint());
    KeepNormalGeometry(sub);
    sub->setGeometry(DefaultDocumentWindowGeometry(area, sub, others));
    if (maximised) sub->setWindowState(sub->windowState() | Qt::WindowMaximized);
    return sub;
}

void KeepNormalGeometry(QWidget* window) {
    if (window && !TrackerOf(window)) new CNormalGeometry(window);
}

QRect NormalGeometry(const QWidget* window) {
    if (!window) return {};
    const bool normal = !(window->windowState() & kSizeStates);
    if (window->isWindow())
        return normal ? QRect(window->pos(), window->size()) : window->normalGeometry();
    if (normal) return window->geometry();
    const CNormalGeometry* tracker = TrackerOf(window);
    return tracker ? tracker->rect : QRect();
}

void TileDocumentWindows(QMdiArea* area, bool stacked) {
    if (!area) return;
    QRect r = area->viewport()->rect();
    std::vector<QMdiSubWindow*> windows;
    int minimisedTop = r.bottom() + 1;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isHidden()) continue;
        if (s->isMinimized()) {
            minimisedTop = std::min(minimisedTop, s->y());
            continue;
        }
        windows.push_back(s);
    }
    if (windows.empty()) return;
    // The minimised windows keep their row unless that would take half the area.
    if (minimisedTop > r.top() + r.height() / 2) r.setBottom(minimisedTop - 1);
    QSize least;
    for (QMdiSubWindow* s : windows) {
        if (s->isMaximized()) s->showNormal();
        least = least.expandedTo(s->minimumSize());
    }
    const int n = int(windows.size());
    const int along = stacked ? r.height() : r.width();
    const int across = stacked ? r.width() : r.height();
    const int leastAlong = std::max(1, stacked ? least.height() : least.width());
    const int fit = std::clamp(along / leastAlong, 1, n);
    // As few lines as hold them, as even as they can be.
    const int needed = (n + fit - 1) / fit;
    const int perLine = (n + needed - 1) / needed;
    const int lines = (n + perLine - 1) / perLine;
    for (int i = 0; i < n; ++i) {
        const int line = i / perLine, index = i % perLine;
        const int count = std::min(perLine, n - line * perLine);
        const int a0 = along * index / count, a1 = along * (index + 1) / count;
        const int c0 = across * line / lines, c1 = across * (line + 1) / lines;
        const QRect cell = stacked ? QRect(r.left() + c0, r.top() + a0, c1 - c0, a1 - a0)
                                   : QRect(r.left() + a0, r.top() + c0, a1 - a0, c1 - c0);
        QMdiSubWindow* s = windows[std::size_t(i)];
        const QSize size = cell.size().expandedTo(s->minimumSize());
        // A window larger than its cell overlaps the next one rather than leave the area.
        const int x = std::max(r.left(), std::min(cell.left(), r.right() + 1 - size.width()));
        const int y = std::max(r.top(), std::min(cell.top(), r.bottom() + 1 - size.height()));
        s->setGeometry(QRect(QPoint(x, y), size));
    }
}

} // namespace kx9
