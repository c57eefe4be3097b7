#pragma once
// The drawing canvas of every window that draws: a painter on the window's screen image with
// the pen, brush and font state of the desktop model. XOR drawing (drawing twice erases) and
// the inverting copy are raster operations, which work on images only.

#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Font.h"

#include <QImage>
#include <QPainter>
#include <vector>

namespace kx9 {

enum class PenMode { Copy, Xor, Not };
enum class PenStyle { Solid, Dot };

// A text that the canvas wrote: its cell (right and bottom excluded) and what it says.
struct STextBox {
    TRect box;
    AnsiString text;
};

// A text held back by the canvas to be written later, with the font and clip it was given.
struct SHeldText {
    int x = 0, y = 0;
    TRect box; // the unturned cell, right and bottom excluded
    AnsiString text;
    CFont font;
    int font_height = 0;
    int escapement = 0;
    bool clipped = false;
    QRect clip;
};

class CCanvas {
public:
    explicit CCanvas(QImage& image);
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;
    ~CCanvas();

    QImage& Image() { return m_image; }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    void SetPenColor(TColor c);
    TColor PenColor() const { return m_penColor; }
    // Width in pixels; 0 and 1 both draw one pixel wide.
    void SetPenWidth(int width);
    int PenWidth() const { return m_penWidth; }
    void SetPenStyle(PenStyle style);
    PenStyle GetPenStyle() const { return m_penStyle; }
    void SetPenMode(PenMode mode);
    PenMode GetPenMode() const { return m_penMode; }
    bool IsXor() const { return m_penMode == PenMode::Xor; }

    void SetBrushColor(TColor c) { m_brushColor = c; }
    TColor BrushColor() const { return m_brushColor; }

    // The font with its cell height in pixels; escapement turns the text counter-clockwise
    // in tenths of a degree.
    void SetFont(const CFont& font, int pixel_height);
    const CFont& Font() const { return m_font; }
    int FontHeight() const { return m_fontHeight; }
    void SetFontEscapement(int tenths) { m_escapement = tenths; }
    int FontEscapement() const { return m_escapement; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return m_penPos; }
    // The outline with the pen, filled with the brush.
    void Ellipse(int left, int top, int right, int bottom);
    // The outline only.
    void EllipseOutline(int left, int top, int right, int bottom);
    // Fills the rectangle (right and bottom excluded) with the brush colour.
    void FillRect(TRect r);
    void SetPixel(int x, int y, TColor c);
    TColor GetPixel(int x, int y) const;

    // Writes text with its cell's top left at (x, y) in the font's own turned frame, in the
    // font's colour on a transparent background.
    void TextOut(int x, int y, const AnsiString& text);
    // Width and height of the text's cell (unturned), in pixels.
    TPoint TextExtent(const AnsiString& text);
    // While a list is given, every unturned text written goes into it with its cell; with
    // apart, a text whose cell meets one already in the list is left out, so that labels
    // placed by different rules never overprint each other. Null ends it.
    void KeepTextBoxes(std::vector<STextBox>* boxes, bool apart);
    // While a list is given, texts are not written but kept in it (after the text-box rule
    // above), so that a drawing can write its labels over what it draws after them. Null
    // ends it; WriteHeldTexts writes them.
    void HoldTexts(std::vector<SHeldText>* held) { m_heldTexts = held; }
    void WriteHeldTexts(const std::vector<SHeldText>& held);

    void SetClipRect(TRect r);
    void ClearClip();

private:
    void ApplyPen();
    void ApplyMode();

    QImage& m_image;
    QPainter m_painter;
    TColor m_penColor = 0;
    int m_penWidth = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    PenMode m_penMode = PenMode::Copy;
    TColor m_brushColor = 0xFFFFFF;
    CFont m_font;
    int m_fontHeight = 13;
    int m_escapement = 0;
    TPoint m_penPos{};
    // The pen the painter has, as ApplyPen last gave it.
    bool m_penApplied = false;
    QColor m_appliedColor;
    int m_appliedWidth = 0;
    PenStyle m_appliedStyle = PenStyle::Solid;
    std::vector<STextBox>* m_textBoxes = nullptr;
    bool m_textsApart = false;
    std::vector<SHeldText>* m_heldTexts = nullptr;
};

// A clip rectangle for the lifetime of the object.
class CClipRegion {
public:
    CClipRegion(CCanvas* canvas, TRect r);
    CClipRegion(const CClipRegion&) = delete;
    CClipRegion& operator=(const CClipRegion&) = delete;
    ~CClipRegion();

private:
    CCanvas* m_canvas;
};

} // namespace kx9
