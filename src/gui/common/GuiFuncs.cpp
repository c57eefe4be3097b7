/*
 * Shared helpers for the windows: message boxes with an optional beep, small drawing routines,
 * colour choice, the storing of fonts and window bounds in XML, graph axes and the lookup of help
 * topics. The drawing routines work on the caller's canvas and rely on its present pen, brush or
 * font wherever they set none. The XML routines follow the node's write flag, so one call serves
 * both loading and saving. Preferences supplies the beep switch, the custom colours and the help
 * file's name.
 */
#include "gui/common/GuiFuncs.h"

#include "gui/common/Pixel.h"
#include "gui/common/Preferences.h"
#include "platform/FileExists.h"
#include "platform/gui/Color.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Monitors.h"
#include "values/NumText.h"
#include "values/XMLNode.h"

#include <QColorDialog>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdint>

using kx9::CCanvas;

// The beep comes before the box, because the call that shows the box returns only with the user's
// answer. The three functions after this one keep the same order.
bool Ask(const AnsiString& caption, const AnsiString& text) {
    OutBeep();
    return kx9::ShowMessageBox(kx9::MessageKind::Question, caption, text);
}

// Differs from Ask only in the message kind, which offers no default answer; it is meant for
// questions where a hasty key press would cost data.
bool AskBeforeLoss(const AnsiString& caption, const AnsiString& text) {
    OutBeep();
    return kx9::ShowMessageBox(kx9::MessageKind::QuestionNoDefault, caption, text);
}

void Err(const AnsiString& caption, const AnsiString& text) {
    OutBeep();
    kx9::ShowMessageBox(kx9::MessageKind::Warning, caption, text);
}

void Done(const AnsiString& caption, const AnsiString& text) {
    OutBeep();
    kx9::ShowMessageBox(kx9::MessageKind::Plain, caption, text);
}

// The preference is tested here, so the message functions can call this unconditionally.
void OutBeep() {
    if (Preferences.AppBeep) kx9::Beep();
}

bool IsScriptRunning() {
    return false;
}

// The mirroring is done before the turn, and the order matters: (3, 1) mirrored is (3, -1), and
// one quarter turn makes it (1, 3), whereas turning first and mirroring afterwards would give (-1,
// -3).
TPoint Dir(TPoint p, int dir, bool mirror) {
    if (mirror) p.y = -p.y;
    // The double remainder brings negative directions into 0 to 3, since % keeps the sign in C++:
    // -1 becomes 3.
    switch (((dir % 4) + 4) % 4) {
    case 1:
        return {-p.y, p.x};
    case 2:
        return {-p.x, -p.y};
    case 3:
        return {p.y, -p.x};
    default:
        return p;
    }
}

void DrawRect(CCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y1);
    canvas->LineTo(x2, y2);
    canvas->LineTo(x1, y2);
    canvas->LineTo(x1, y1);
}

void DrawRect(CCanvas* canvas, TRect r) {
    DrawRect(canvas, r.left, r.top, r.right, r.bottom);
}

// The point is the centre and h half the side: (10, 10) with h = 3 spans 7 to 13.
void DrawRect(CCanvas* canvas, int x, int y, int h) {
    DrawRect(canvas, x - h, y - h, x + h, y + h);
}

void DrawPixel(CCanvas* canvas, int x, int y) {
    canvas->SetPixel(x, y, canvas->PenColor());
}

// The line takes the canvas's present pen, so the caller sets the style beforehand.
void DrawDotLine(CCanvas* canvas, int x1, int y1, int x2, int y2) {
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

void OutScrollBar(CCanvas* canvas, TColor fill, TRect r, bool right, bool arrow, bool enabled,
                  int width) {
    // The brush, and further down the pen's colour and width, are saved and put back, so that the
    // caller's drawing can go on unchanged.
    const TColor brush = canvas->BrushColor();
    canvas->SetBrushColor(fill);
    if (right)
        canvas->FillRect({r.right - width, r.top, r.right, r.bottom});
    else
        canvas->FillRect({r.left, r.top, r.left + width, r.bottom});
    canvas->SetBrushColor(brush);
    if (!arrow) return;
    const TColor pen = canvas->PenColor();
    const int pen_width = canvas->PenWidth();
    canvas->SetPenWidth(1);
    canvas->SetPenColor(enabled ? 0x000000 : 0xC0C0C0);
    // The arrow is centred on half of r.bottom and, on the left side, drawn from x = 5, so the
    // rectangle is expected to start at the canvas's origin.
    const int m = r.bottom / 2;
    // Strokes of growing length from the tip outwards: 4 pixels at the tip, 16 at the end.
    if (right) {
        canvas->MoveTo(r.right - 5, m);
        canvas->LineTo(r.right - 12, m);
        for (int k = 0; k <= 6; ++k) {
            canvas->MoveTo(r.right - 6 - k, m - 1 - k);
            canvas->LineTo(r.right - 6 - k, m + 3 + k);
        }
    } else {
        canvas->MoveTo(5, m);
        canvas->LineTo(12, m);
        for (int k = 0; k <= 6; ++k) {
            canvas->MoveTo(6 + k, m - 1 - k);
            canvas->LineTo(6 + k, m + 3 + k);
        }
    }
    canvas->SetPenColor(pen);
    canvas->SetPenWidth(pen_width);
}

void DrawSplitter(CCanvas* canvas, TRect r, int y) {
    const TColor pen = canvas->PenColor();
    const int pen_width = canvas->PenWidth();
    canvas->SetPenWidth(1);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    const std::array<TColor, 3> colours{0xEEEEEE, 0xAAAAAA, 0x777777};
    // Three adjoining lines from light to dark, on y - 1, y and y + 1, look like a raised edge.
    for (int i = 0; i < 3; ++i) {
        canvas->SetPenColor(colours[i]);
        canvas->MoveTo(r.left, y - 1 + i);
        canvas->LineTo(r.right, y - 1 + i);
    }
    canvas->SetPenColor(pen);
    canvas->SetPenWidth(pen_width);
}

void outcolor(CCanvas* canvas, TRect r, const AnsiString& text, TColor colour, bool selected,
              TColor background) {
    const TColor brush = canvas->BrushColor();
    // An unselected row is filled with whatever brush the caller has set; only a selected one uses
    // the background argument.
    if (selected) canvas->SetBrushColor(background);
    canvas->FillRect(r);
    kx9::CFont font = canvas->Font();
    canvas->TextOut(r.left + 30, r.top + 1, text);
    const TRect swatch{r.left + 2, r.top + 2, r.left + 25, r.bottom - 2};
    const TColor pen = canvas->PenColor();
    canvas->SetPenWidth(1);
    if (colour == kx9::kNoColor) {
        canvas->SetBrushColor(0xFFFFFF);
        canvas->FillRect(swatch);
        canvas->SetPenColor(0x000000);
        // Four diagonals make the cross of "no colour".
        const int w = swatch.right - swatch.left, h = swatch.bottom - swatch.top;
        // Each pass crosses one half of the swatch: with w = 23 the first covers offsets 0 to 11
        // and the second 11 to 22.
        for (int k = 0; k < 2; ++k) {
            canvas->MoveTo(swatch.left + k * w / 2, swatch.top);
            canvas->LineTo(swatch.left + k * w / 2 + w / 2, swatch.bottom);
            canvas->MoveTo(swatch.left + k * w / 2 + w / 2, swatch.top);
            canvas->LineTo(swatch.left + k * w / 2, swatch.bottom);
        }
        (void)h;
    } else {
        canvas->SetBrushColor(colour);
        canvas->FillRect(swatch);
    }
    // A black outline inside a white one keeps the swatch's edge visible on light and dark rows
    // alike.
    canvas->SetPenColor(0x000000);
    DrawRect(canvas, swatch.left - 1, swatch.top - 1, swatch.right, swatch.bottom);
    canvas->SetPenColor(0xFFFFFF);
    DrawRect(canvas, swatch.left - 2, swatch.top - 2, swatch.right + 1, swatch.bottom + 1);
    canvas->SetPenColor(pen);
    canvas->SetBrushColor(brush);
}

// Empty items are skipped without holding a place, and an item that is no number becomes white:
// "255,,abc" gives two colours, 255 and 0xFFFFFF. Anything after sixteen colours is ignored.
std::vector<TColor> CustomColorsFromText(const AnsiString& text) {
    std::vector<TColor> colours;
    std::size_t start = 0;
    while (start <= text.size() && colours.size() < 16) {
        std::size_t comma = text.find(',', start);
        if (comma == AnsiString::npos) comma = text.size();
        const AnsiString item = kx9::Trim(std::string_view(text).substr(start, comma - start));
        if (!item.empty()) colours.push_back(kx9::ToIntDef(item, 0xFFFFFF) & 0xFFFFFF);
        // After the last item, start is one past the size, which ends the loop before substr could
        // be asked for a position beyond the text.
        start = comma + 1;
    }
    return colours;
}

// Writes decimal numbers that CustomColorsFromText reads back; the mask keeps the 24 colour bits.
AnsiString CustomColorsToText(const std::vector<TColor>& colours) {
    AnsiString text;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(colours[i] & 0xFFFFFF);
    }
    return text;
}

bool editcolor(TColor& c) {
    const std::vector<TColor> custom = CustomColorsFromText(Preferences.CustomColors);
    // Qt keeps its custom colours for the whole application rather than per dialog, so the stored
    // ones have to be loaded before the dialog opens.
    for (int i = 0; i < int(custom.size()) && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, kx9::ToQColor(custom[i]));
    QColorDialog dialog(kx9::ToQColor(c == kx9::kNoColor ? 0xFFFFFF : c));
    // On cancel neither c nor the preference changes, even if custom colours were edited in the
    // dialog.
    if (dialog.exec() != QDialog::Accepted) return false;
    c = kx9::FromQColor(dialog.selectedColor());
    std::vector<TColor> stored;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        stored.push_back(kx9::FromQColor(QColorDialog::customColor(i)));
    Preferences.CustomColors = CustomColorsToText(stored);
    return true;
}

void SerializeFont(CXMLNode* node, kx9::CFont* font) {
    if (!node || !font) return;
    if (node->write) {
        node->Attribute("name", font->name);
        node->AttributeInt("size", font->size);
        node->AttributeColor("color", font->color);
        node->AttributeBool("bold", font->bold);
        node->AttributeBool("italic", font->italic);
        return;
    }
    // The presence of "Name" decides the spelling for all five attributes, so the two forms are
    // not mixed within one node.
    const bool old_form = node->AttributeExists("Name");
    font->name = node->GetAttribute(old_form ? "Name" : "name", font->name);
    font->size = node->GetAttributeInt(old_form ? "Size" : "size", font->size);
    font->color = node->AttributeColor(old_form ? "Color" : "color", font->color);
    // Unlike the name, size and colour, a missing style does not keep the font's present value: it
    // means not bold and not italic.
    font->bold = node->GetAttributeBool(old_form ? "Bold" : "bold", false);
    font->italic = node->GetAttributeBool(old_form ? "Italic" : "italic", false);
}

void SerializeWin(CXMLNode* node, TRect& bounds, const std::vector<TRect>& monitors) {
    if (!node) return;
    const TRect none{};
    if (node->write) {
        CXMLNode* win = node->GetNode("Win", 0);
        if (!win) win = node->CreateNode("Win");
        if (!win) return;
        win->write = true;
        // The position is stored relative to its monitor: with a monitor starting at 1920, a left
        // edge of 2020 is written as 100. A negative answer for bounds on no monitor becomes the
        // first one.
        const int monitor = std::max(0, kx9::MonitorOf(monitors, bounds));
        const TRect& m = monitors.empty() ? none : monitors[monitor];
        win->SetAttributeInt("monitor", monitor);
        win->SetAttributeInt("left", bounds.left - m.left);
        win->SetAttributeInt("top", bounds.top - m.top);
        win->SetAttributeInt("width", bounds.right - bounds.left);
        win->SetAttributeInt("height", bounds.bottom - bounds.top);
        return;
    }
    CXMLNode* win = node->GetNode("Win", 0);
    // Without a stored window the caller's bounds stay untouched.
    if (!win) return;
    int monitor = win->GetAttributeInt("monitor", 0);
    // A negative number would index before the list: it means the first monitor, as an
    // unknown one does.
    if (monitor < 0 || monitor >= int(monitors.size())) monitor = 0;
    const TRect& m = monitors.empty() ? none : monitors[monitor];
    const std::int64_t width = win->GetAttributeInt("width", 500);
    const std::int64_t height = win->GetAttributeInt("height", 400);
    // The sums are made in 64 bits, because an extreme number in the document added to the
    // monitor's origin could overflow an int.
    std::int64_t left = std::int64_t(m.left) + win->GetAttributeInt("left", 10);
    std::int64_t top = std::int64_t(m.top) + win->GetAttributeInt("top", 10);
    // Keeps a part of the window within reach. On a monitor from 0 to 1920, a window 500 wide
    // stored at -900 moves to -400, which leaves 100 pixels showing, and one stored at 3000 moves
    // to 1820. Without a monitor list the position is taken as stored.
    if (!monitors.empty()) {
        if (top < m.top) top = m.top + 10;
        if (top > m.bottom - 100) top = m.bottom - 100;
        if (left + width < m.left + 100) left = m.left + 100 - width;
        if (left > m.right - 100) left = m.right - 100;
    }
    auto clamp32 = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
    };
    bounds = {clamp32(left), clamp32(top), clamp32(left + width), clamp32(top + height)};
}

void SerializeWin(CXMLNode* node, QWidget* form) {
    if (!node || !form) return;
    const QRect g = form->geometry();
    // The right and bottom are computed from the size, because QRect's own right() and bottom()
    // lie one pixel short of left + width and top + height.
    TRect bounds{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    const std::vector<TRect> monitors = kx9::MonitorRects();
    SerializeWin(node, bounds, monitors);
    if (!node->write)
        form->setGeometry(bounds.left, bounds.top, bounds.right - bounds.left,
                          bounds.bottom - bounds.top);
}

namespace {

// A power of ten times 2, 4, 5 or 10 at or above q: the mantissa and the power.
void ChooseAxisStep(double q, int& mantissa, double& power) {
    // q must be above 0 for the logarithm. For q = 30 the exponent is 1 and the remaining factor
    // about 3, so the mantissa is 4 and the power 10: a step of 40.
    const double e = std::log10(q);
    const double n = std::floor(e);
    const double m = std::pow(10.0, e - n);
    mantissa = m <= 2 ? 2 : m <= 4 ? 4 : m <= 5 ? 5 : 10;
    power = std::pow(10.0, n);
}

int RoundPixel(double v) {
    return kx9::BoundedPixel(std::floor(v + 0.5));
}

} // namespace

void DrawPWLAxes(CCanvas* canvas, TRect r, double x0, double x1, double y0, double y1, bool labels,
                 bool grid, bool autoY, int xSpacing, int ySpacing) {
    if (!canvas) return;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // An empty or inverted range has no pixel scale; a step of 0 would never advance.
    if (!(x1 > x0) || !(y1 > y0) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return;
    canvas->SetPenColor(0x808080);
    canvas->SetPenWidth(1);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    // The row where y is 0: with a height of 200 and a range from -1 to 3 it lies 50 pixels above
    // the bottom. The column of x = 0 is found in the same way.
    const int axis_y = RoundPixel(r.bottom + double(height) * y0 / (y1 - y0));
    const int axis_x = kx9::BoundedPixel(r.left - double(width) * x0 / (x1 - x0), r.left);
    canvas->MoveTo(r.left, axis_y);
    canvas->LineTo(r.right, axis_y);
    canvas->MoveTo(axis_x, r.top);
    canvas->LineTo(axis_x, r.bottom);
    // The height is a divisor in the vertical step, so an empty rectangle has to leave before it.
    if ((!labels && !grid) || height == 0) return;
    const int text_height = canvas->TextExtent("0").y;

    auto line = [canvas](int xa, int ya, int xb, int yb, bool dotted) {
        canvas->SetPenStyle(dotted ? kx9::PenStyle::Dot : kx9::PenStyle::Solid);
        canvas->MoveTo(xa, ya);
        canvas->LineTo(xb, yb);
        canvas->SetPenStyle(kx9::PenStyle::Solid);
    };

    // Vertical values.
    double step = 1.0;
    if (autoY) {
        int m = 10;
        double power = 1.0;
        // Turns the wanted spacing from pixels into values: 40 pixels at a height of 200 and a
        // range of 12 are 2.4, which gives a step of 4.
        ChooseAxisStep(ySpacing * (y1 - y0) / height, m, power);
        step = m * power;
        // A range near the largest double gives an infinite step, and so would every smaller
        // one tried: no values then.
        while (std::isfinite(step) && step > (y1 - y0) / 2) {
            // The mantissas go down as 10, 5, 4, 2 and then 10 again at a tenth of the power, so a
            // step of 20 is followed by one of 10.
            int next_m = m == 2 ? 10 : m == 4 ? 2 : m == 5 ? 4 : 5;
            const double next_power = m == 2 ? power / 10 : power;
            const double smaller = next_m * next_power;
            // The step shrinks only while neighbouring values stay at least two text heights
            // apart. With a height of 60, a range of 10 and text 12 high, a step of 5 leaves 30
            // pixels and is accepted.
            if (smaller * height / (y1 - y0) < 2.0 * text_height) break;
            m = next_m;
            power = next_power;
            step = smaller;
        }
    }
    // Starts at the first multiple of the step inside the range. Without autoY the values are the
    // whole numbers from 0 upwards. An infinite step makes v not a number, so the loop is not
    // entered.
    double v = autoY ? std::ceil(y0 / step) * step : 0.0;
    // The count also ends the loop when the step is too small beside v for the addition to change
    // it.
    for (int count = 0; v < y1 && count < 200; ++count, v += step) {
        // Zero already has the axis line. The tolerance is needed because repeated addition may
        // miss zero by a rounding error.
        if (std::fabs(v) < step / 10) continue;
        const int row = RoundPixel(r.bottom - double(height) * (v - y0) / (y1 - y0));
        if (row <= r.top || row >= r.bottom) continue;
        if (grid)
            line(r.left, row, r.right, row, true);
        else
            line(axis_x - 3, row, axis_x + 3, row, false);
        if (!labels || !autoY) continue;
        const AnsiString text = sprintf3(v, 6);
        const TPoint size = canvas->TextExtent(text);
        // The label goes under its line, or above it where it would pass the bottom edge.
        const int ty = row + 2 + size.y <= r.bottom ? row + 2 : row - 2 - size.y;
        int tx = std::max(axis_x + 5, r.left + 5);
        if (tx + size.x > r.right - 7) tx = r.right - 3 - size.x;
        canvas->TextOut(tx, ty, text);
    }

    // Horizontal values.
    if (width <= 0) return;
    int m = 10;
    double power = 1.0;
    // There is no shrinking here as there is for the vertical values; the first step chosen
    // stands.
    ChooseAxisStep(xSpacing * (x1 - x0) / width, m, power);
    step = m * power;
    v = std::ceil(x0 / step) * step;
    for (int count = 0; v < x1 && count < 200; ++count, v += step) {
        // A rounding remainder near zero is set to exactly 0, so that its label reads as zero.
        // Unlike on the vertical axis, zero is labelled here, though it gets no line of its own.
        const double value = std::fabs(v) < step / 10 ? 0.0 : v;
        const int col = RoundPixel(double(width) * (value - x0) / (x1 - x0) + r.left);
        if (col > r.left && col < r.right && value != 0) {
            if (grid)
                line(col, r.top, col, r.bottom, true);
            else
                line(col, axis_y - 3, col, axis_y + 2, false);
        }
        if (!labels) continue;
        const AnsiString text = sprintf3(value, 6);
        const TPoint size = canvas->TextExtent(text);
        // A label that would pass the right edge is moved back inside, and the next line then
        // keeps it clear of the left one.
        int tx = col - 5 + size.x <= r.right ? col - 5 : r.right - 1 - size.x;
        tx = std::max(tx, r.left + 2);
        const int ty = axis_y + 2 + size.y <= r.bottom ? axis_y + 2 : axis_y - 2 - size.y;
        canvas->TextOut(tx, ty, text);
    }
}

void HelpFileCheck() {
    static bool checked = false;
    if (checked) return;
    // Set before the message appears, so that a call made while the box is open returns at once
    // and the message comes at most once per run.
    checked = true;
    if (kx9::FileExists(Preferences.HelpFileName)) return;
    Err("Help", "Help file not found:\n" + Preferences.HelpFileName);
}

namespace {

bool IsHelpWordChar(char c) {
    // The dot belongs to a word so that names such as "scope.get" are found whole.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

// Related words share a topic number. FindHelpWord yields only letters, digits and dots, so a word
// with any other character could not be found from a text.
constexpr SHelpWord kHelpWords[] = {
    {"sin", 211},
    {"cos", 211},
    {"tan", 211},
    {"tg", 211},
    {"sqrt", 212},
    {"sqr", 212},
    {"sq", 213},
    {"pow", 214},
    {"pwr", 214},
    {"exp", 215},
    {"ln", 216},
    {"log", 216},
    {"log10", 216},
    {"lg", 216},
    {"log2", 216},
    {"lb", 216},
    {"asin", 217},
    {"acos", 217},
    {"atan", 217},
    {"atan2", 217},
    {"abs", 218},
    {"mag", 218},
    {"sign", 219},
    {"db", 220},
    {"sum", 221},
    {"mean", 221},
    {"average", 221},
    {"min", 221},
    {"max", 221},
    {"round", 222},
    {"floor", 222},
    {"ceil", 222},
    {"phase", 223},
    {"re", 224},
    {"im", 224},
    {"rand", 225},
    {"random", 225},
    {"gauss", 225},
    {"par", 226},
    {"lim", 227},
    {"limit", 227},
    {"islow", 228},
    {"ishigh", 228},
    {"bool", 230},
    {"int", 231},
    {"float", 232},
    {"double", 232},
    {"complex", 233},
    {"int64", 234},
    {"if", 251},
    {"else", 251},
    {"for", 252},
    {"while", 253},
    {"do", 254},
    {"switch", 255},
    {"case", 255},
    {"default", 255},
    {"continue", 256},
    {"break", 257},
    {"return", 258},
    {"open", 621},
    {"save", 622},
    {"close", 623},
    {"logdata", 624},
    {"tran", 625},
    {"pause", 626},
    {"cont", 627},
    {"stop", 628},
    {"ac", 629},
    {"ready", 630},
    {"cursors", 631},
    {"saveic", 632},
    {"export", 633},
    {"savedata", 634},
    {"clear", 635},
    {"store", 636},
    {"storetext", 637},
    {"sleep", 639},
    {"exit", 640},
    {"display", 641},
    {"rununtil", 642},
    {"traces", 643},
    {"scope.on", 644},
    {"scope.off", 645},
    {"scope.refresh", 646},
    {"scope.getn", 647},
    {"scope.get", 648},
    {"scope.select", 649},
    {"scope.status", 650},
    {"scope.update", 651},
    {"scope.run", 652},
    {"scope.single", 653},
    {"scope.stop", 654},
    {"scope.read", 655},
    {"scope.log", 656},
    {"scope.cmd", 657},
    {"cmd", 658},
    {"scope.image", 659},
};
// Catches a row lost or added by accident; the number has to change together with the table.
static_assert(std::size(kHelpWords) == 98);

} // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const SHelpWord> HelpWords() {
    return kHelpWords;
}

// The position is a gap between characters and may equal the text's length. In "x=scope.get(1)"
// position 5 widens both ways to "scope.get", and a position just behind a word still finds it.
// With no word character on either side the result is empty.
AnsiString FindHelpWord(const AnsiString& text, int pos) {
    if (pos < 0 || pos > int(text.size())) return {};
    int begin = pos, end = pos;
    while (begin > 0 && IsHelpWordChar(text[begin - 1]))
        --begin;
    while (end < int(text.size()) && IsHelpWordChar(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}

// Only a whole word matches, so "log" cannot be taken for "log10" and the table needs no
// particular order. The result is -1 for an unknown word.
int GetHelpContext(const AnsiString& word) {
    for (const SHelpWord& row : kHelpWords)
        if (kx9::SameText(row.word, word)) return row.context;
    return -1;
}
