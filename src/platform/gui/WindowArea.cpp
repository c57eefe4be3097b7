#include "platform/gui/WindowArea.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>

namespace kx9 {

QRect DefaultDocumentWindowGeometry(const QMdiArea* area, const QWidget* window, int others) {
    const QRect r = area->viewport()->rect();
    const QSize size =
        QSize(r.width() * 3 / 4, r.height() * 3 / 4).expandedTo(window->minimumSize());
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
    sub->setGeometry(DefaultDocumentWindowGeometry(area, sub, others));
    if (maximised) sub->setWindowState(sub->windowState() | Qt::WindowMaximized);
    return sub;
}

} // namespace kx9
