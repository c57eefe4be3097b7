#include "platform/gui/Layout.h"

#include <QGridLayout>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace kx9 {

QGridLayout* LayoutAtLeast(QWidget* w, QSize least, int margin) {
    auto* grid = new QGridLayout(w);
    if (margin >= 0) grid->setContentsMargins(margin, margin, margin, margin);
    // The cell's least size is what the margins leave of the widget's; a larger need of the
    // cell's layout wins over it.
    const QMargins m = grid->contentsMargins();
    if (least.width() > 0)
        grid->setColumnMinimumWidth(0, std::max(0, least.width() - m.left() - m.right()));
    if (least.height() > 0)
        grid->setRowMinimumHeight(0, std::max(0, least.height() - m.top() - m.bottom()));
    return grid;
}

void FitHeightForWidth(QWidget* w) {
    QLayout* layout = w->layout();
    if (!layout || !layout->hasHeightForWidth()) return;
    layout->activate();
    const int h = layout->totalHeightForWidth(w->width());
    if (h > w->height()) w->resize(w->width(), h);
}

} // namespace kx9
