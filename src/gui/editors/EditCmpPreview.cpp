// The symbol editor's preview: drawn whole from the working copy on every paint and after every
// change, in picture units (32 to a grid unit) at the dialog's scale and origin.

#include "gui/common/Preferences.h"
#include "gui/editors/EditCmpForm.h"
#include "platform/gui/Canvas.h"
#include "values/NameValue.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

using kx9::ESymbolFamily;
using kx9::SSymbolPins;

namespace {

// Half the side of a click box, and the radius of the circles that Round draws.
constexpr int t = kx9::kPinTolerance;

// The drawing primitives in picture units.
class CPreviewPen {
public:
    // Keeps a reference to the canvas, which must outlive the pen.
    CPreviewPen(kx9::CCanvas& canvas, int scale, int x0, int y0)
        : c(canvas), m_scale(scale), m_x0(x0), m_y0(y0) {}

    kx9::CCanvas& c;

    // At scale 1 and origin 50, picture unit 64 lands on pixel 114. The mouse handlers of the form
    // reverse this, so the two must change together.
    int X(int x) const { return m_scale * x + m_x0; }
    int Y(int y) const { return m_scale * y + m_y0; }
    void MoveTo(int x, int y) { c.MoveTo(X(x), Y(y)); }
    void LineTo(int x, int y) { c.LineTo(X(x), Y(y)); }
    void Line(int x1, int y1, int x2, int y2) {
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    // Drawn as four lines, so the inside is not filled, whatever the brush.
    void Rect(int x1, int y1, int x2, int y2) {
        MoveTo(x1, y1);
        LineTo(x1, y2);
        LineTo(x2, y2);
        LineTo(x2, y1);
        LineTo(x1, y1);
    }
    void Cross(int x1, int y1, int x2, int y2) {
        Line(x1, y1, x2, y2);
        Line(x1, y2, x2, y1);
    }
    void Arc(int x1, int y1, int x2, int y2) { c.EllipseOutline(X(x1), Y(y1), X(x2), Y(y2)); }
    void Circle(int x1, int y1, int x2, int y2) { c.Ellipse(X(x1), Y(y1), X(x2), Y(y2)); }
    // The circle of radius t centred at (x, y): its outline, or filled with the brush.
    void Round(int x, int y, bool filled) {
        if (filled)
            Circle(x - t, y - t, x + t, y + t);
        else
            Arc(x - t, y - t, x + t, y + t);
    }
    void TextOutW(int x, int y, const AnsiString& text) { c.TextOut(X(x), Y(y), text); }
    // The text ending at x.
    void TextRight(int x, int y, const AnsiString& text) {
        // The extent is in pixels and X multiplies by the scale, so it is divided first. It
        // depends on the current font, which must be set before.
        TextOutW(x - c.TextExtent(text).x / m_scale, y, text);
    }
    void Pen(TColor colour) { c.SetPenColor(colour); }
    void Brush(TColor colour) { c.SetBrushColor(colour); }
    void FontColour(TColor colour) {
        // Changes the colour on a copy of the font and passes the present height on, so the text
        // size stays.
        kx9::CFont font = c.Font();
        font.color = colour;
        c.SetFont(font, c.FontHeight());
    }

private:
    int m_scale, m_x0, m_y0;
};

// The name part of an output line: the left side of an assignment, or the whole line.
AnsiString OutputLabel(const AnsiString& line) {
    AnsiString left, right, index;
    find_equal_sign(line, left, right, index);
    return left;
}

int FirstBit(std::uint32_t mask) {
    // Tests from the lowest bit: a mask of binary 1100 gives 2. An empty mask gives -1, which
    // bodyWithGap avoids by testing the mask first.
    for (int c = 0; c < 32; ++c)
        if (mask >> c & 1u) return c;
    return -1;
}

} // namespace

void TEditCmpForm::PaintPreview() {
    // While this is set, UpdateImage does not ask for another paint; otherwise each paint would
    // request the next without end.
    m_inPaint = true;
    UpdateImage();
    m_inPaint = false;
}

void TEditCmpForm::SetWarning(const char* text) {
    if (!text) {
        LWarningLabel->hide();
        OkBtn->setEnabled(true);
        OkBtn->show();
        return;
    }
    LWarningLabel->setText(text);
    LWarningLabel->show();
    // A warning also blocks OK, so a symbol with it cannot be stored. The next Draw clears both
    // before it checks again.
    OkBtn->setEnabled(false);
}

void TEditCmpForm::UpdateImage() {
    // A widget without a size still gets one pixel, because a QImage of size zero is null and
    // cannot be painted on.
    const QSize size(std::max(1, CmpPaintBox->width()), std::max(1, CmpPaintBox->height()));
    if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGB32);
    {
        // The inner scope ends the canvas before the image is shown.
        kx9::CCanvas canvas(m_image);
        Draw(canvas);
    }
    if (!m_inPaint) CmpPaintBox->update();
}

void TEditCmpForm::Draw(kx9::CCanvas& canvas) {
    SetWarning(nullptr);
    const int w = CurrentWidth(), h = CurrentHeight();
    // Works on m_pins itself and not on a copy, so a redraw can change what OK will store.
    m_pins.Crop(w, h);
    // The scroll range follows the height; the origin follows a position that it cut.
    {
        // A lower maximum can move the bar's value, and the signal would start another UpdateImage
        // inside this one. The origin is therefore set here: if the height falls to 8 while the
        // bar is at 20, the value becomes 8 and the origin 50 - 256 = -206.
        const QSignalBlocker block(VScrollBar);
        VScrollBar->setMaximum(h > 5 ? h : 5);
        m_y0 = 50 - 32 * VScrollBar->value();
    }
    kx9::CFont font = Preferences.CirFont;
    font.color = Preferences.CirElemColor;
    canvas.SetFont(font, 16 * m_scale);
    canvas.SetBrushColor(Preferences.CirBckColor);
    // The image is reused while its size stays, so the last picture must be covered first. Without
    // a component this blank is the result.
    canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});
    if (!m_cmp) return;

    CPreviewPen d(canvas, m_scale, m_x0, m_y0);
    const TColor elem = Preferences.CirElemColor, curs = Preferences.CirCursColor,
                 back = Preferences.CirBckColor;
    SSymbolPins& p = m_pins;

    // The click boxes of row i, crossed where a pin is, and the left pin's lead.
    auto rowBoxes = [&](int i) {
        const int y = 32 * i;
        d.Pen(curs);
        d.Rect(-2 * t, y - t, 0, y + t);
        if (p.Left(i)) d.Cross(-2 * t, y - t, 0, y + t);
        d.Rect(32 * w + 32, y - t, 32 * w + 32 + 2 * t, y + t);
        if (p.Right(i)) d.Cross(32 * w + 32, y - t, 32 * w + 32 + 2 * t, y + t);
        d.Pen(elem);
        // The right lead is left to the callers, because a gate draws its own around the inversion
        // circle.
        if (p.Left(i)) d.Line(0, y, 16, y);
    };
    auto rowItems = [&](int i) {
        rowBoxes(i);
        if (p.Right(i)) d.Line(32 * w + 32, 32 * i, 32 * w + 16, 32 * i);
    };
    auto clockItems = [&](int c) {
        // Column c sits at 32 * (c + 1), so column 0 is at 32, and b is one row below the last.
        const int x = 32 * (c + 1), b = 32 * h;
        d.Pen(curs);
        d.Rect(x - t, b, x + t, b + 2 * t);
        if (!p.Bottom(c)) return;
        d.Cross(x - t, b, x + t, b + 2 * t);
        d.Brush(curs);
        // Filled when the clock is inverted, so the circle works as the mark of the "Invert"
        // choice.
        d.Round(x, b + 32, m_view != 0);
        d.Brush(back);
        d.FontColour(curs);
        d.TextOutW(x + 16, b + 24, "Invert");
        d.Cross(x - t, b, x + t, b + 2 * t);
        d.Pen(elem);
        d.FontColour(elem);
        d.Line(x, b, x, b - 10);
        // y grows downwards. For a height of 2, b is 64: the normal triangle has its tip at 44 and
        // its base at 54, pointing into the body, and the inverted one swaps the two.
        const int tip = m_view == 0 ? b - 20 : b - 10, base = m_view == 0 ? b - 10 : b - 20;
        d.MoveTo(x, tip);
        d.LineTo(x + 6, base);
        d.LineTo(x - 6, base);
        d.LineTo(x, tip);
    };
    auto bodyWithGap = [&] {
        d.Pen(elem);
        d.MoveTo(16, -16);
        d.LineTo(32 * w + 16, -16);
        d.LineTo(32 * w + 16, 32 * h - 16);
        if (p.bottom) {
            // Leaves the bottom edge open for 6 units where the clock triangle crosses it. A first
            // pin in column 0 gives a gap from 35 to 29. Further bottom pins get none.
            const int f = FirstBit(p.bottom);
            d.LineTo(32 * (f + 1) + 3, 32 * h - 16);
            d.MoveTo(32 * (f + 1) - 3, 32 * h - 16);
        }
        d.LineTo(16, 32 * h - 16);
        d.LineTo(16, -16);
    };
    // Line k of a list beside the k-th pin of a side, as far as the list goes.
    auto inputLabels = [&](int rows, const TStringList& lines) {
        int k = 0;
        for (int i = 0; i < rows && k < lines.Count(); ++i)
            if (p.Left(i)) d.TextOutW(20, 32 * i - 10, lines[k++]);
    };
    auto outputLabels = [&](int rows, const TStringList& lines, bool namePart) {
        int k = 0;
        for (int i = 0; i < rows && k < lines.Count(); ++i)
            if (p.Right(i)) {
                const AnsiString& line = lines[k++];
                d.TextRight(32 * w + 12, 32 * i - 10, namePart ? OutputLabel(line) : line);
            }
    };
    auto firstRight = [&] {
        for (int i = 0; i < 256; ++i)
            if (p.Right(i)) return i;
        return 0;
    };

    switch (Family()) {
    case ESymbolFamily::kFunction:
    case ESymbolFamily::kBus: {
        d.Pen(elem);
        // These symbols need an output, so an empty right side gets a pin in row 0, in the working
        // copy too. This comes before the labels, which look for that pin.
        if (SSymbolPins::Empty(p.right)) SSymbolPins::SetBit(p.right, 0, true);
        bodyWithGap();
        if (Family() == ESymbolFamily::kBus) {
            // Bits are numbered downwards from the top: three pins read 2, 1, 0.
            int n = SSymbolPins::Count(p.left, 32);
            for (int i = 0; i < 32; ++i)
                if (p.Left(i)) d.TextOutW(20, 32 * i - 10, std::to_string(--n));
            d.TextRight(32 * w + 12, 32 * firstRight() - 10, "bus");
        } else {
            inputLabels(32, MemoLines(NamesInMemo));
            const TStringList outs = MemoLines(NamesOutMemo);
            // There is one output, so only the first line is shown, beside the first right pin.
            if (outs.Count() > 0) d.TextRight(32 * w + 12, 32 * firstRight() - 10, outs[0]);
        }
        for (int i = 0; i < h; ++i)
            rowItems(i);
        for (int c = 0; c < w; ++c)
            clockItems(c);
        break;
    }
    case ESymbolFamily::kCode:
    case ESymbolFamily::kSubcircuit: {
        const bool code = Family() == ESymbolFamily::kCode;
        bodyWithGap();
        inputLabels(256, MemoLines(NamesInMemo));
        // A code output line may be an assignment, so only its left side is shown; a subcircuit's
        // line is shown whole.
        outputLabels(256, MemoLines(NamesOutMemo), code);
        for (int i = 0; i < h; ++i)
            rowItems(i);
        if (code)
            for (int c = 0; c < w; ++c)
                clockItems(c);
        break;
    }
    case ESymbolFamily::kCustomBlock: {
        d.Pen(elem);
        // A front rectangle with a slanted strip 4 units wide along its top and left edges, which
        // makes the block look raised.
        d.Line(14, -18, 18, -14);
        d.LineTo(18, 32 * h - 16);
        d.LineTo(32 * w + 16, 32 * h - 16);
        d.LineTo(32 * w + 16, -14);
        d.LineTo(18, -14);
        d.MoveTo(18, 32 * h - 16);
        d.LineTo(14, 32 * h - 20);
        d.LineTo(14, -18);
        d.LineTo(32 * w + 12, -18);
        d.LineTo(32 * w + 16, -14);
        for (int i = 0; i < h; ++i)
            rowItems(i);
        for (int c = 0; c < w; ++c) {
            // Each column has a box above and one below the body. A pin adds the cross and a lead
            // of 16 units towards the body.
            const int x = 32 * (c + 1), b = 32 * h;
            d.Pen(curs);
            d.Rect(x - t, -32 - 2 * t, x + t, -32);
            if (p.Top(c)) d.Cross(x - t, -32 - 2 * t, x + t, -32);
            d.Rect(x - t, b, x + t, b + 2 * t);
            if (p.Bottom(c)) d.Cross(x - t, b, x + t, b + 2 * t);
            d.Pen(elem);
            if (p.Top(c)) d.Line(x, -32, x, -16);
            if (p.Bottom(c)) d.Line(x, b, x, b - 16);
        }
        break;
    }
    case ESymbolFamily::kGate: {
        // Brings m_gate in line with the box, from which OkBtnClick later stores it. An index of
        // -1, no choice, counts as 0.
        m_gate = std::max(0, YFunctionComboBox->currentIndex());
        d.Pen(elem);
        // A gate keeps at least one input and one output: a side left empty gets its pin in row 0
        // back.
        if (SSymbolPins::Empty(p.left)) SSymbolPins::SetBit(p.left, 0, true);
        if (SSymbolPins::Empty(p.right)) SSymbolPins::SetBit(p.right, 0, true);
        d.Rect(16, -16, 32 * w + 16, 32 * h - 16);
        for (int i = 0; i < h; ++i) {
            const int y = 32 * i;
            rowBoxes(i);
            if (!p.Right(i)) continue;
            if (m_view == 1) {
                // The inversion circle spans 14 to 24 units past 32 * w and takes the place of the
                // inner lead, so the line stops at 24 instead of 16.
                d.Line(32 * w + 32, y, 32 * w + 24, y);
                d.Arc(32 * w + 14, y - 5, 32 * w + 24, y + 5);
            } else {
                d.Line(32 * w + 32, y, 32 * w + 16, y);
            }
            d.Pen(curs);
            d.Brush(curs);
            // Every output row has its own circle, but all show the one m_view, so the outputs are
            // inverted together.
            d.Round(32 * w + 64, y, m_view != 0);
            d.Brush(back);
            d.FontColour(curs);
            d.TextOutW(32 * w + 80, y - 8, "Invert");
        }
        d.FontColour(elem);
        // The order is that of the entries AND, OR and XOR in the function box.
        static const char* const signs[] = {"&", "1", "=1"};
        d.TextOutW(24, -8, signs[std::clamp(m_gate, 0, 2)]);
        break;
    }
    case ESymbolFamily::kWindings: {
        d.Pen(elem);
        // The core, a bar 2 units wide from 4 above the first row to 4 below the last: for a
        // height of 3 it ends at 68, and row 2 is at 64.
        d.MoveTo(31, -4);
        d.LineTo(31, 32 * h - 28);
        d.LineTo(33, 32 * h - 28);
        d.LineTo(33, -4);
        d.LineTo(31, -4);
        int windings = 0;
        for (int side = 0; side < 2; ++side) {
            // s mirrors the right side, whose offsets count leftwards from its pins. For a width
            // of 1, x0 is 64 and u, v and z are 54, 46 and 42.
            const int s = side == 0 ? 1 : -1, x0 = side == 0 ? 0 : 32 * w + 32;
            const auto& pins = side == 0 ? p.left : p.right;
            const std::uint32_t dots = side == 0 ? p.ldot : p.rdot;
            const int u = x0 + 10 * s, v = x0 + 18 * s, z = x0 + 22 * s, d1 = x0 + 15 * s,
                      d2 = x0 + 19 * s;
            // The row of a pin still waiting for its partner, or -1. Pins pair up from the top:
            // with rows 0, 2 and 3, the winding runs from 0 to 2, and row 3 gets a lead alone.
            int upper = -1;
            for (int i = 0; i < 32; ++i) {
                if (!SSymbolPins::Bit(pins, i)) continue;
                d.Line(x0, 32 * i, u, 32 * i);
                if (upper < 0) {
                    upper = i;
                    continue;
                }
                const int j = upper;
                upper = -1;
                d.MoveTo(u, 32 * j);
                // A turn is 16 units high, two to a row, so a winding from row 0 to row 2 has four
                // turns and ends exactly at 64.
                for (int k = 0; k < 2 * (i - j); ++k) {
                    const int y0 = 32 * j + 16 * k;
                    d.LineTo(v, y0 + 2);
                    d.LineTo(z, y0 + 6);
                    d.LineTo(z, y0 + 10);
                    d.LineTo(v, y0 + 14);
                    d.LineTo(u, y0 + 16);
                }
                // The dot bit is kept at the lower pin's row. When set, the mark stands just above
                // the upper pin, otherwise just below the lower one.
                if (dots >> i & 1u)
                    d.Rect(d1, 32 * j - 4, d2, 32 * j - 8);
                else
                    d.Rect(d1, 32 * i + 4, d2, 32 * i + 8);
                ++windings;
            }
        }
        // One to nine windings pass; any other number shows a warning and turns OK off.
        if (windings == 0) SetWarning("No windings!");
        if (windings >= 10) SetWarning("Too many\nwindings!");
        d.Pen(curs);
        d.Brush(curs);
        for (int side = 0; side < 2; ++side) {
            const auto& pins = side == 0 ? p.left : p.right;
            const std::uint32_t dots = side == 0 ? p.ldot : p.rdot;
            const int bx1 = side == 0 ? -2 * t : 32 * w + 32, bx2 = side == 0 ? 0 : bx1 + 2 * t;
            const int cx = side == 0 ? -26 : 32 * w + 58;
            for (int i = 0; i < h; ++i) {
                d.Rect(bx1, 32 * i - t, bx2, 32 * i + t);
                if (SSymbolPins::Bit(pins, i)) d.Cross(bx1, 32 * i - t, bx2, 32 * i + t);
            }
            for (const auto& [j, i] : kx9::WindingPairs(pins)) {
                // Both ends get an outline and the filled circle then covers the one that carries
                // the dot. It reads the same bit as the mark drawn above, so the two agree.
                d.Round(cx, 32 * j, false);
                d.Round(cx, 32 * i, false);
                d.Round(cx, 32 * ((dots >> i & 1u) ? j : i), true);
            }
        }
        d.Brush(back);
        break;
    }
    // This family has no picture of its own, so just the background is shown.
    case ESymbolFamily::kPlain:
        break;
    }
}
