/*
 * Copies the exposed part of a kept image to the widget on each paint event. Painting, replacing
 * and resizing take the same lock, so the image is not swapped while it is being copied.
 */
#include "platform/gui/DrawSurface.h"

#include "platform/gui/Color.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace kx9 {

CDrawSurface::CDrawSurface(QWidget* parent) : QWidget(parent) {
    // The image covers the whole widget: Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_screen = NewImage();
}

QImage CDrawSurface::NewImage() const {
    // An empty size would give a null image, on which no painter can draw.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(ToQColor(ResolveColor(m_background)));
    return image;
}

void CDrawSurface::ReplaceImage(QImage image) {
    {
        std::lock_guard guard(m_lock);
        m_screen = std::move(image);
    }
    update();
}

void CDrawSurface::Invalidate(TRect r) {
    // The corners may come in either order, and both are included: 0 to 10 repaints 11 columns.
    update(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).normalized());
}

void CDrawSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    std::lock_guard guard(m_lock);
    painter.drawImage(event->rect(), m_screen, event->rect());
}

void CDrawSurface::resizeEvent(QResizeEvent* event) {
    QImage image = NewImage();
    {
        std::lock_guard guard(m_lock);
        QPainter painter(&image);
        // The old drawing stays at the top left; newly gained area shows the background.
        painter.drawImage(0, 0, m_screen);
        m_screen = std::move(image);
    }
    QWidget::resizeEvent(event);
}

} // namespace kx9
