/*
 * Draws lines, shapes and texts onto an image through one painter that stays open for the canvas's
 * lifetime, so the image must outlive the canvas. Pen and mode changes go to the painter at once,
 * while brush and font are only stored and applied by the call that draws with them. Texts pass
 * through TextOut, which may drop, record, hold or draw them; WriteHeldTexts sends held ones
 * through it again.
 */
#include "platform/gui/Canvas.h"

#include "platform/gui/Color.h"

#include <QFontMetrics>
#include <algorithm>
#include <utility>

namespace kx9 {

namespace {

// Coordinates far outside the image are clamped before they reach the painter, whose
// fixed-point arithmetic overflows on them.
constexpr int kCoordLimit = 1 << 22;
int Clamp(int v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Gives a valid colour for kNoColor too, where ToQColor would hand the painter an invalid one.
QColor Opaque(TColor c) {
    const TColor v = ResolveColor(c);
    return QColor(RedOf(v), GreenOf(v), BlueOf(v));
}

} // namespace

CCanvas::CCanvas(QImage& image) : m_image(image), m_painter(&image) {
    // Without antialiasing each touched pixel gets the full pen colour, so drawing the same line
    // twice with Xor restores the image exactly.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    ApplyPen();
    ApplyMode();
}

CCanvas::~CCanvas() {
    m_painter.end();
}

void CCanvas::SetPenColor(TColor c) {
    m_penColor = c;
    ApplyPen();
}

void CCanvas::SetPenWidth(int width) {
    m_penWidth = std::max(0, width);
    ApplyPen();
}

void CCanvas::SetPenStyle(PenStyle style) {
    m_penStyle = style;
    ApplyPen();
}

void CCanvas::SetPenMode(PenMode mode) {
    m_penMode = mode;
    ApplyMode();
}

void CCanvas::ApplyPen() {
    const QColor color = Opaque(m_penColor);
    // Width 0 is Qt's one-pixel pen, so 0 and 1 become the same pen and 3 stays 3.
    const int width = m_penWidth <= 1 ? 0 : m_penWidth;
    // Live drawing sets the same pen for every point it draws: the painter keeps the pen it
    // has (only the saved and restored drawing of pixels and texts sets another meanwhile).
    if (m_penApplied && color == m_appliedColor && width == m_appliedWidth &&
        m_penStyle == m_appliedStyle)
        return;
    m_penApplied = true;
    m_appliedColor = color;
    m_appliedWidth = width;
    m_appliedStyle = m_penStyle;
    QPen pen(color);
    pen.setWidth(width);
    pen.setCosmetic(true);
    pen.setStyle(m_penStyle == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
}

// The composition mode belongs to the whole painter, so Xor and Not also act on fills, single
// pixels and texts.
void CCanvas::ApplyMode() {
    switch (m_penMode) {
    case PenMode::Copy:
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case PenMode::Xor:
        // A white pen over 0x123456 leaves 0xEDCBA9; drawn again it gives 0x123456 back. A black
        // pen changes nothing.
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case PenMode::Not:
        // Inverts what is there; the pen colour has no effect.
        m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    }
}

void CCanvas::SetFont(const CFont& font, int pixel_height) {
    m_font = font;
    m_fontHeight = std::max(1, pixel_height);
}

void CCanvas::MoveTo(int x, int y) {
    m_penPos = {Clamp(x), Clamp(y)};
}

void CCanvas::LineTo(int x, int y) {
    const TPoint to{Clamp(x), Clamp(y)};
    m_painter.drawLine(m_penPos.x, m_penPos.y, to.x, to.y);
    m_penPos = to;
}

void CCanvas::Ellipse(int left, int top, int right, int bottom) {
    m_painter.setBrush(Opaque(m_brushColor));
    // A QRect made of two points includes both, so 0 to 10 is 11 pixels wide, unlike in FillRect.
    m_painter.drawEllipse(
        QRect(QPoint(Clamp(left), Clamp(top)), QPoint(Clamp(right), Clamp(bottom))));
    m_painter.setBrush(Qt::NoBrush);
}

void CCanvas::EllipseOutline(int left, int top, int right, int bottom) {
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(
        QRect(QPoint(Clamp(left), Clamp(top)), QPoint(Clamp(right), Clamp(bottom))));
}

// The corners may come in either order; a rectangle without width or height draws nothing.
void CCanvas::FillRect(TRect r) {
    const int left = Clamp(std::min(r.left, r.right)), right = Clamp(std::max(r.left, r.right));
    const int top = Clamp(std::min(r.top, r.bottom)), bottom = Clamp(std::max(r.top, r.bottom));
    if (right <= left || bottom <= top) return;
    m_painter.fillRect(QRect(left, top, right - left, bottom - top), Opaque(m_brushColor));
}

void CCanvas::SetPixel(int x, int y, TColor c) {
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return;
    // Saving and restoring puts the old pen back, which ApplyPen relies on when it skips a pen it
    // has already set.
    m_painter.save();
    m_painter.setPen(Opaque(c));
    m_painter.drawPoint(x, y);
    m_painter.restore();
}

// A point outside the image reads as 0, the same value as black.
TColor CCanvas::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return 0;
    return FromQColor(QColor(m_image.pixel(x, y)));
}

void CCanvas::KeepTextBoxes(std::vector<STextBox>* boxes, bool apart) {
    m_textBoxes = boxes;
    m_textsApart = apart;
}

void CCanvas::TextOut(int x, int y, const AnsiString& text) {
    const QFont font = ToQFont(m_font, m_fontHeight);
    // Turned texts are neither recorded nor tested, as their cells are not upright rectangles.
    if (m_textBoxes && m_escapement == 0) {
        const QFontMetrics metrics(font);
        // A text at x 10 that is 40 wide covers 10 to 50. One starting at 50 does not meet it,
        // because the right edge is excluded.
        const TRect box{Clamp(x), Clamp(y),
                        Clamp(x) + metrics.horizontalAdvance(QString::fromStdString(text)),
                        Clamp(y) + metrics.height()};
        if (m_textsApart)
            for (const STextBox& b : *m_textBoxes)
                if (box.left < b.box.right && b.box.left < box.right && box.top < b.box.bottom &&
                    b.box.top < box.bottom)
                    return;
        m_textBoxes->push_back({box, text});
    }
    // Font, turn and clip are kept with the text because the caller may change them before it is
    // written. The pen mode is not kept: the one set at writing time applies.
    if (m_heldTexts) {
        const QFontMetrics metrics(font);
        m_heldTexts->push_back(
            {.x = x,
             .y = y,
             .box = {Clamp(x), Clamp(y),
                     Clamp(x) + metrics.horizontalAdvance(QString::fromStdString(text)),
                     Clamp(y) + metrics.height()},
             .text = text,
             .font = m_font,
             .font_height = m_fontHeight,
             .escapement = m_escapement,
             .clipped = m_painter.hasClipping(),
             .clip = m_painter.clipBoundingRect().toAlignedRect()});
        return;
    }
    m_painter.save();
    m_painter.setFont(font);
    m_painter.setPen(Opaque(m_font.color));
    m_painter.translate(Clamp(x), Clamp(y));
    // Qt turns clockwise for positive angles, hence the minus: 900 tenths become -90 degrees and
    // the text reads upwards.
    m_painter.rotate(-m_escapement / 10.0);
    // drawText places the baseline, so the ascent moves the text down until its cell's top is at
    // the origin.
    m_painter.drawText(0, QFontMetrics(font).ascent(), QString::fromStdString(text));
    m_painter.restore();
}

void CCanvas::WriteHeldTexts(const std::vector<SHeldText>& held) {
    const CFont font = m_font;
    const int height = m_fontHeight;
    const int escapement = m_escapement;
    // Both lists are detached during the writing. Otherwise TextOut would hold the texts again
    // instead of drawing them, and the apart rule would drop those whose own cells are already in
    // the list.
    std::vector<STextBox>* boxes = std::exchange(m_textBoxes, nullptr);
    std::vector<SHeldText>* holding = std::exchange(m_heldTexts, nullptr);
    for (const SHeldText& t : held) {
        // Each text gets its own clip, or none, and the restore brings back the caller's.
        m_painter.save();
        if (t.clipped)
            m_painter.setClipRect(t.clip);
        else
            m_painter.setClipping(false);
        m_font = t.font;
        m_fontHeight = t.font_height;
        m_escapement = t.escapement;
        TextOut(t.x, t.y, t.text);
        m_painter.restore();
    }
    m_font = font;
    m_fontHeight = height;
    m_escapement = escapement;
    m_textBoxes = boxes;
    m_heldTexts = holding;
}

// Measures with the same font that TextOut draws with, so the result matches the recorded cells.
TPoint CCanvas::TextExtent(const AnsiString& text) {
    const QFontMetrics metrics(ToQFont(m_font, m_fontHeight));
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void CCanvas::SetClipRect(TRect r) {
    // QRect includes its second point, hence the -1: left 10 and right 20 keep columns 10 to 19. A
    // clip set before is replaced, not intersected.
    m_painter.setClipRect(QRect(QPoint(Clamp(r.left), Clamp(r.top)),
                                QPoint(Clamp(r.right) - 1, Clamp(r.bottom) - 1)));
}

void CCanvas::ClearClip() {
    m_painter.setClipping(false);
}

CClipRegion::CClipRegion(CCanvas* canvas, TRect r) : m_canvas(canvas) {
    if (m_canvas) m_canvas->SetClipRect(r);
}

CClipRegion::~CClipRegion() {
    // Switches clipping off altogether. When regions are nested, the end of the inner one ends the
    // outer one's clip as well.
    if (m_canvas) m_canvas->ClearClip();
}

} // namespace kx9
