#pragma once
// A widget that keeps a persistent screen image and paints it in its paint event. Small
// changes are drawn onto the image (through a CCanvas) and followed by Invalidate of the
// changed rectangle; full repaints render into a second image that replaces the first. A
// worker thread draws onto the image only under ImageLock() and asks for a repaint with a
// queued call.

#include "platform/Types.h"

#include <QImage>
#include <QWidget>
#include <mutex>

namespace kx9 {

class CDrawSurface : public QWidget {
public:
    explicit CDrawSurface(QWidget* parent = nullptr);

    QImage& ScreenImage() { return m_screen; }
    std::mutex& ImageLock() { return m_lock; }
    // Colour of a new or enlarged image.
    void SetBackground(TColor c) { m_background = c; }
    TColor Background() const { return m_background; }
    // A new image of the widget's size filled with the background, for a full repaint.
    QImage NewImage() const;
    // Puts a fully repainted image in place and repaints the widget.
    void ReplaceImage(QImage image);
    void Invalidate(TRect r);
    void InvalidateAll() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_screen;
    std::mutex m_lock;
    TColor m_background = 0xFFFFFF;
};

} // namespace kx9
