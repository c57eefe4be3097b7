/*
 * Converts between grid, picture and screen coordinates through the scale m_size and the view's
 * centre, and draws turned texts and picture streams with the result. The conversions to and from
 * the screen read m_screenCenter and the visibility tests read m_gridRect; UpdateVC derives both,
 * so it has to run after the window, the scale or the centre changes. PictDraw and StreamShapes
 * share WalkStream, which decodes the records and tracks the stream's offset and divisor, and
 * PictDraw hands text records on to TextDraw.
 */
#include "gui/common/VC.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "platform/Clock.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <vector>

using kx9::CCanvas;
using kx9::MulDiv;

namespace {

// Screen coordinates from doubles: truncated towards zero, kept in range.
std::int32_t Trunc(double v) {
    // NaN is caught first because clamp would let it through, and converting it is undefined. Both
    // bounds are exact doubles, so 1e12 gives 2147483647.
    if (!(v == v)) return 0;
    return std::int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Rounds down on both sides of zero, where Trunc alone pulls negatives up: -0.5 gives -1, not 0.
// Callers that add 0.5 first get the nearest whole number.
std::int32_t Floor(double v) {
    return Trunc(std::floor(v));
}

TRect Normal(TPoint a, TPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Walks a picture stream: each drawing record goes to visit with its operation, its numbers
// and, for a text, its characters; the offset and scale records are applied here, into the
// offset and divisor that visit maps the numbers with.
struct SStreamWalk {
    TPoint offset{};
    int d = kPctUnits;
};

// The visitor gets a pointer to the record's numbers before s moves past them. A zero ends the
// stream only where an operation is expected, so zero coordinates do no harm as long as each case
// steps over its exact count; a wrong count would make the walk read coordinates as operations.
template <class Visit>
void WalkStream(const std::int32_t* s, SStreamWalk& walk, Visit&& visit) {
    while (*s != 0) {
        const std::int32_t op = *s++;
        switch (op) {
        case 'm':
        case 'l':
            visit(op, s, AnsiString());
            s += 2;
            break;
        case 'c':
        case 'e':
            visit(op, s, AnsiString());
            s += 3;
            break;
        case 't': {
            // A text record is x, y, size and direction, then one character per number up to a
            // zero; args keeps the start while s runs on through the characters.
            const std::int32_t* args = s;
            s += 4;
            AnsiString text;
            while (*s != 0)
                text += char(*s++ & 0xFF);
            // Steps over the text's own terminator, which would otherwise end the whole stream.
            ++s;
            visit(op, args, text);
            break;
        }
        case 'o':
            // Replaces the earlier offset instead of adding to it, and holds for the records that
            // follow.
            walk.offset = {s[0], s[1]};
            s += 2;
            break;
        case 's':
            walk.d = s[0];
            s += 1;
            break;
        default:
            // 'r', 'b' and records this version does not know take four numbers.
            visit(op, s, AnsiString());
            s += 4;
            break;
        }
    }
}

// Writing direction u and downward direction v of a text turned by textDir.
void TextAxes(int textDir, TPoint& u, TPoint& v) {
    // v is u turned a quarter clockwise on a screen whose y grows downward. The mask wraps the
    // direction into 0 to 3, so -1 acts as 3, a text running upward.
    switch (textDir & 3) {
    case 1:
        u = {0, 1}, v = {-1, 0};
        break;
    case 2:
        u = {-1, 0}, v = {0, -1};
        break;
    case 3:
        u = {0, -1}, v = {1, 0};
        break;
    default:
        u = {1, 0}, v = {0, 1};
        break;
    }
}

TPoint Scale(TPoint u, int k) {
    return {u.x * k, u.y * k};
}

// Returns at least one line: empty text gives one empty line, and a trailing newline adds an empty
// last one. A carriage return at a line's end is dropped.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        AnsiString line =
            text.substr(start, nl == AnsiString::npos ? AnsiString::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == AnsiString::npos) break;
        start = nl + 1;
    }
    return lines;
}

} // namespace

bool CVC::SerializeVC(CXMLNode* node) {
    if (!node) return false;
    m_size = node->AttributeInt("size", m_size);
    m_centerX = node->AttributeDouble("center_x", m_centerX);
    m_centerY = node->AttributeDouble("center_y", m_centerY);
    if (!node->write) {
        // Every conversion divides by the size; a centre far off would put the grid points
        // of the window, and what is placed there, outside the sheet.
        m_size = std::clamp(m_size, kMinSize, kMaxSize);
        // NaN is unequal to itself and would pass through clamp unchanged, so it becomes 0.
        auto keep = [](double c) {
            return c == c ? std::clamp(c, -double(kViewLimit), double(kViewLimit)) : 0.0;
        };
        m_centerX = keep(m_centerX);
        m_centerY = keep(m_centerY);
    }
    return true;
}

void CVC::UpdateVC(TRect screen) {
    // For a window 640 pixels wide at 32 pixels per unit and centre 0, w is 20 and the visible
    // columns run from floor(-9.5) + 1 = -9 to floor(10.5) - 1 = 9.
    const double w = double(screen.right - screen.left) / m_size;
    const double h = double(screen.bottom - screen.top) / m_size;
    m_gridRect = {Floor(m_centerX - w / 2 + 0.5) + 1, Floor(m_centerY - h / 2 + 0.5) + 1,
                  Floor(m_centerX + w / 2 + 0.5) - 1, Floor(m_centerY + h / 2 + 0.5) - 1};
    m_screenRect = screen;
    m_screenCenter = {screen.left + (screen.right - screen.left) / 2,
                      screen.top + (screen.bottom - screen.top) / 2};
}

TPoint CVC::GridToScreen(TPoint g) const {
    return {Trunc((g.x - m_centerX) * m_size + m_screenCenter.x),
            Trunc((g.y - m_centerY) * m_size + m_screenCenter.y)};
}

TPoint CVC::ScreenToGrid(TPoint s) const {
    // Takes the nearest grid point: at 32 pixels per unit and centre 0, 15 pixels right of the
    // screen centre is still column 0, and 16 pixels is column 1.
    return {Floor(double(s.x - m_screenCenter.x) / m_size + m_centerX + 0.5),
            Floor(double(s.y - m_screenCenter.y) / m_size + m_centerY + 0.5)};
}

void CVC::ScreenToDoubleGrid(TPoint s, double& x, double& y) const {
    x = double(s.x - m_screenCenter.x) / m_size + m_centerX;
    y = double(s.y - m_screenCenter.y) / m_size + m_centerY;
}

TPoint CVC::ScreenToPct(TPoint s) const {
    return {Floor((double(s.x - m_screenCenter.x) / m_size + m_centerX) * kPctUnits + 0.5),
            Floor((double(s.y - m_screenCenter.y) / m_size + m_centerY) * kPctUnits + 0.5)};
}

TPoint CVC::PctToScreen(TPoint p) const {
    auto axis = [this](std::int32_t v, std::int32_t centre, double grid_centre) {
        // The product needs 64 bits: a sheet coordinate reaches 2^29 picture units, and times 128
        // that is 2^36. Rounding comes before the centre is applied; at size 10, 8 units give 2.5
        // and so 3 pixels.
        const double scaled = std::floor(double(std::int64_t(m_size) * v) / kPctUnits + 0.5);
        return Trunc(scaled + centre - grid_centre * m_size);
    };
    return {axis(p.x, m_screenCenter.x, m_centerX), axis(p.y, m_screenCenter.y, m_centerY)};
}

TPoint CVC::PctToGrid(TPoint p) {
    return {Floor(double(p.x) / kPctUnits + 0.5), Floor(double(p.y) / kPctUnits + 0.5)};
}

bool CVC::OutsideGridRect(TPoint pt, int margin) const {
    return pt.x + margin < m_gridRect.left || pt.x - margin > m_gridRect.right ||
           pt.y - margin > m_gridRect.bottom || pt.y + margin < m_gridRect.top;
}

bool CVC::OutsideGridRect(TRect r, int margin) const {
    // True only when r, widened by margin, misses the visible grid entirely; a partial overlap
    // counts as inside. r must have its corners in order.
    return r.right + margin < m_gridRect.left || r.left - margin > m_gridRect.right ||
           r.top - margin > m_gridRect.bottom || r.bottom + margin < m_gridRect.top;
}

bool CVC::ShiftGridRect(TPoint pt) {
    // Each axis steps on its own, so a point beyond a corner moves the view diagonally. The step
    // is whole grid units: a visible width of 18 gives 18 / 4 = 4. m_gridRect itself stays put, so
    // a second call before UpdateVC would shift again.
    const int sx = pt.x < m_gridRect.left ? -1 : pt.x > m_gridRect.right ? 1 : 0;
    const int sy = pt.y < m_gridRect.top ? -1 : pt.y > m_gridRect.bottom ? 1 : 0;
    m_centerX += (m_gridRect.right - m_gridRect.left) * sx / 4;
    m_centerY += (m_gridRect.bottom - m_gridRect.top) * sy / 4;
    return sx != 0 || sy != 0;
}

// Returns the next scale, or 0 when the limit is already reached. Truncation makes the steps
// irreversible: 32 zooms in to 44, and 44 zooms out to 31.
std::int32_t CVC::NextZoom(std::int32_t size, bool in) {
    if (in) {
        if (size >= kMaxSize) return 0;
        std::int32_t n = std::int32_t(size * 1.4);
        // At small sizes the factor is lost in truncation: 1 * 1.4 gives 1 again, and without the
        // extra pixel zooming in would stick there.
        if (n == size) ++n;
        return std::min(n, kMaxSize);
    }
    if (size < 2) return 0;
    std::int32_t n = std::int32_t(size / 1.4);
    if (n == size) --n;
    return std::max(n, kMinSize);
}

bool CVC::Zoom(int dir) {
    const std::int32_t n = NextZoom(m_size, dir == 1);
    if (n == 0) return false;
    m_size = n;
    return true;
}

bool CVC::ZoomPoint(bool in, TPoint s) {
    const std::int32_t n = NextZoom(m_size, in);
    if (n == 0) return false;
    const std::int32_t old = m_size;
    const std::int64_t dx = s.x - m_screenCenter.x, dy = s.y - m_screenCenter.y;
    // Solves centre + dx / old = new centre + dx / n. With dx 88, old 32 and n 44, the centre
    // moves by (88 - 64) / 32 = 0.75, and the point stays at 2.75 units from the old centre. dx is
    // 64-bit so that its product with the scale cannot overflow.
    m_centerX += double(dx - dx * old / n) / old;
    m_centerY += double(dy - dy * old / n) / old;
    m_size = n;
    return true;
}

void CVC::ZoomRect(TRect r) {
    // Setting the lowest bit makes the spans odd, so an empty rectangle counts as one unit and the
    // divisions below never meet zero.
    const std::int32_t w = (r.right - r.left) | 1, h = (r.bottom - r.top) | 1;
    m_centerX = r.left + w / 2;
    m_centerY = r.top + h / 2;
    const double sw = double(m_screenRect.right - m_screenRect.left) / w;
    const double sh = double(m_screenRect.bottom - m_screenRect.top) / h;
    // The tighter axis decides the scale, so the rectangle fits in both. It relies on m_screenRect
    // from the last UpdateVC.
    m_size = std::clamp(Trunc(std::min(sw, sh)), kMinSize, kMaxSize);
}

TRect CVC::TextDraw(CCanvas* canvas, const kx9::CFont* font, TPoint p, int dir, bool mir,
                    TPoint offset, int textDir, const AnsiString& text, TColor colour, int percent,
                    bool draw, int align) const {
    if (!canvas || !font) return {};
    kx9::CFont f = *font;
    if (draw) f.color = colour;
    // The height grows with the scale and is even except at the minimum of 1: size 32 with a 10
    // point font at 100 percent gives 2 * 32 * 1000 / 3200 = 20.
    const int height = std::max(1, 2 * MulDiv(m_size, font->size * percent, 3200));
    canvas->SetFont(f, height);
    const TPoint off = Dir(offset, dir, mir);
    const TPoint a = PctToScreen({kPctUnits * p.x + off.x, kPctUnits * p.y + off.y});
    // The escapement is in tenths of a degree counterclockwise, while textDir counts clockwise: 1
    // becomes 2700, a text running downward, which matches u from TextAxes.
    canvas->SetFontEscapement(textDir != 0 ? (4 - textDir) * 900 : 0);
    TPoint u, v;
    TextAxes(textDir, u, v);
    TRect result{};
    if (align >= -1) {
        const std::vector<AnsiString> lines = SplitLines(text);
        std::vector<TPoint> sizes;
        int W = 0, H = 0;
        for (const AnsiString& line : lines) {
            sizes.push_back(canvas->TextExtent(line));
            W = std::max(W, sizes.back().x);
            H += sizes.back().y;
        }
        // From the block's centre, goes back half its width along the writing direction and half
        // its height along the line direction. The same formula serves the four directions, and
        // Normal below orders the corners where an axis points left or up.
        const TPoint start = Add(a, Add(Scale(u, -(W / 2)), Scale(v, -(H / 2))));
        result = Normal(start, Add(a, Add(Scale(u, W / 2), Scale(v, H / 2))));
        if (draw) {
            int down = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const int shift = align == 1   ? W - sizes[i].x
                                  : align == 0 ? (W - sizes[i].x) / 2
                                               : 0;
                const TPoint at = Add(start, Add(Scale(u, shift), Scale(v, down)));
                canvas->TextOut(at.x, at.y, lines[i]);
                down += sizes[i].y;
            }
        }
    } else {
        const TPoint size = canvas->TextExtent(text);
        const int w = size.x, h = size.y;
        // k is the distance from the text's start to the anchor. For a text 40 by 10 it is 5, 35
        // or 20, so the end alignments let the text reach half a height past the anchor.
        const int k = align == -2 ? h / 2 : align == -4 ? w - h / 2 : w / 2;
        const TPoint start = Add(a, Add(Scale(u, -k), Scale(v, -(h / 2))));
        result = Normal(start, Add(start, Add(Scale(u, w), Scale(v, h))));
        if (draw) canvas->TextOut(start.x, start.y, text);
    }
    // Later texts on this canvas would otherwise come out turned.
    canvas->SetFontEscapement(0);
    return result;
}

void CVC::PictDraw(CCanvas* canvas, TPoint p, int dir, bool mir, const std::int32_t* stream,
                   TColor colour, int width, TColor textColour) const {
    if (!canvas || !stream) return;
    const int pen_width = MulDiv(width, m_size, 32);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenWidth(pen_width);
    canvas->SetPenColor(colour);
    canvas->SetBrushColor(colour);
    // Points are scaled relative to this whole pixel, so scrolling does not change how a symbol's
    // lines round against each other.
    const TPoint origin = GridToScreen(p);
    SStreamWalk walk;
    auto place = [&](const std::int32_t* xy) {
        // The stream's offset is added before Dir, so it turns and mirrors with the symbol.
        const TPoint q = Dir({xy[0] + walk.offset.x, xy[1] + walk.offset.y}, dir, mir);
        return TPoint{origin.x + MulDiv(q.x, m_size, walk.d),
                      origin.y + MulDiv(q.y, m_size, walk.d)};
    };
    WalkStream(stream, walk, [&](std::int32_t op, const std::int32_t* s, const AnsiString& text) {
        switch (op) {
        case 'm': {
            const TPoint a = place(s);
            canvas->MoveTo(a.x, a.y);
            break;
        }
        case 'l': {
            const TPoint a = place(s);
            canvas->LineTo(a.x, a.y);
            break;
        }
        case 'c':
        case 'e': {
            const TPoint c = place(s);
            // The lower bounds keep small circles and dots visible when zoomed far out.
            const int r = std::max(op == 'c' ? 2 : 1, MulDiv(s[2], m_size, walk.d));
            if (op == 'c')
                canvas->EllipseOutline(c.x - r, c.y - r, c.x + r, c.y + r);
            else
                canvas->Ellipse(c.x - r, c.y - r, c.x + r, c.y + r);
            break;
        }
        case 'r': {
            const TPoint a = place(s), b = place(s + 2);
            DrawRect(canvas, a.x, a.y, b.x, b.y);
            break;
        }
        case 'b': {
            const TPoint a = place(s), b = place(s + 2);
            TRect r = Normal(a, b);
            // A bar under 3 pixels thick is redrawn around its middle, at least 2 pixels thick:
            // with a pen width of 1, edges 10 and 11 become 9 and 11.
            const int half = std::max(1, pen_width);
            if (r.right - r.left < 3) {
                const int mid = (r.left + r.right) / 2;
                r.left = mid - half, r.right = mid + half;
            }
            if (r.bottom - r.top < 3) {
                const int mid = (r.top + r.bottom) / 2;
                r.top = mid - half, r.bottom = mid + half;
            }
            canvas->FillRect(r);
            break;
        }
        case 't': {
            // A carried symbol draws in XOR, where texts would not erase cleanly.
            if (canvas->IsXor()) break;
            const TPoint at{s[0], s[1]};
            const int size = s[2], text_dir = s[3];
            // The remainder is made non-negative, then folded so that texts read rightward or
            // upward, never upside down: text direction 1 in a symbol turned by 1 gives 2, drawn
            // as 0.
            int turned = ((text_dir + dir) % 4 + 4) % 4;
            if (turned == 2) turned = 0;
            if (turned == 1) turned = 3;
            // The percentage cancels the preferred font's own size, so the record's size decides
            // the height: size 8 with a 10 point font gives 80 percent.
            const kx9::CFont& font = Preferences.CirFont;
            TextDraw(canvas, &font, p, dir, mir, at, turned, text, textColour,
                     MulDiv(100, size, font.size), true, 0);
            break;
        }
        default:
            break;
        }
    });
}

// Follows the same records as PictDraw but without turning, mirroring or pixel minimums. Texts
// yield no shape, and a null stream gives an empty list.
std::vector<SStreamShape> StreamShapes(const std::int32_t* stream) {
    std::vector<SStreamShape> shapes;
    if (!stream) return shapes;
    SStreamWalk walk;
    TPoint pen{};
    auto at = [&](std::int32_t x, std::int32_t y) {
        // Brings the stream's own divisor to picture units: with a divisor of 64, x 16 becomes 8.
        return TPoint{MulDiv(x + walk.offset.x, kPctUnits, walk.d),
                      MulDiv(y + walk.offset.y, kPctUnits, walk.d)};
    };
    auto add = [&](TPoint a, TPoint b, bool disc) { shapes.push_back({Normal(a, b), disc}); };
    WalkStream(stream, walk, [&](std::int32_t op, const std::int32_t* s, const AnsiString&) {
        switch (op) {
        case 'm':
        case 'l': {
            const TPoint p = at(s[0], s[1]);
            if (op == 'l') add(pen, p, false);
            // Moves and lines both leave the pen here, so consecutive lines chain. The pen is
            // stored already converted, so a later offset or scale record does not shift it.
            pen = p;
            break;
        }
        case 'c':
        case 'e': {
            const TPoint c = at(s[0], s[1]);
            const int r = MulDiv(s[2], kPctUnits, walk.d);
            add({c.x - r, c.y - r}, {c.x + r, c.y + r}, op == 'e');
            break;
        }
        case 'r':
        case 'b': {
            const TPoint a = at(s[0], s[1]), b = at(s[2], s[3]);
            if (op == 'b') {
                add(a, b, false);
            } else {
                // An outlined rectangle becomes its four sides, leaving the inside free for text,
                // whereas a filled one blocks its whole box.
                add(a, {b.x, a.y}, false);
                add({b.x, a.y}, b, false);
                add(b, {a.x, b.y}, false);
                add({a.x, b.y}, a, false);
            }
            break;
        }
        default:
            break;
        }
    });
    return shapes;
}
