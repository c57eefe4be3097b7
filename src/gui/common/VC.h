#pragma once
// The view converter of a sheet: its scale (pixels per grid unit) and the grid point shown at
// the centre of the window. It converts between grid units, picture units (1/32 grid unit)
// and screen pixels, knows the visible part of the grid, scrolls and zooms, and draws the two
// things all symbols are made of: turned texts and picture streams.

#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Font.h"

#include <cstdint>
#include <vector>

class CXMLNode;

// Picture units per grid unit.
inline constexpr int kPctUnits = 32;

// The sheet: every grid point of a picture lies within -kSheetLimit to kSheetLimit in x and
// y, so that its picture units, a symbol's extent around it and the difference of any two
// points of the sheet stay well inside 32 bits. A point beyond it is never read.
inline constexpr std::int32_t kSheetLimit = 1 << 24;
inline constexpr bool InSheet(std::int64_t x, std::int64_t y) {
    return x >= -kSheetLimit && x <= kSheetLimit && y >= -kSheetLimit && y <= kSheetLimit;
}
inline constexpr bool InSheet(TPoint p) {
    return InSheet(p.x, p.y);
}
// The view's centre and the cursor are kept within half of it, so that whatever a window
// shows around them, and whatever is placed there, lies inside the sheet.
inline constexpr std::int32_t kViewLimit = kSheetLimit / 2;

class CVC {
public:
    std::int32_t m_size = 32; // pixels per grid unit, 1 to 128
    double m_centerX = 0.0, m_centerY = 0.0;
    TPoint m_screenCenter{};
    TRect m_screenRect{};
    TRect m_gridRect{}; // the visible grid points, one unit inside the window's edges

    static constexpr std::int32_t kMinSize = 1, kMaxSize = 128;

    CVC() = default;
    virtual ~CVC() = default;

    // "size", "center_x", "center_y"; read with the current values as defaults, the size
    // kept within its limits and the centre within kViewLimit.
    bool SerializeVC(CXMLNode* node);
    void UpdateVC(TRect screen);

    TPoint GridToScreen(TPoint g) const;
    TPoint ScreenToGrid(TPoint s) const;
    void ScreenToDoubleGrid(TPoint s, double& x, double& y) const;
    TPoint ScreenToPct(TPoint s) const;
    TPoint PctToScreen(TPoint p) const;
    static TPoint GridToPct(TPoint g) { return {kPctUnits * g.x, kPctUnits * g.y}; }
    static TPoint PctToGrid(TPoint p);

    bool OutsideGridRect(TPoint pt, int margin) const;
    bool OutsideGridRect(TRect r, int margin) const;
    // Moves the centre a quarter of the view towards a point outside it; true when it moved.
    // The caller then calls UpdateVC.
    bool ShiftGridRect(TPoint pt);

    // dir 1 zooms in, any other zooms out; false at the limits. The centre stays.
    bool Zoom(int dir);
    // Zooms keeping the grid point under screen point s in place.
    bool ZoomPoint(bool in, TPoint s);
    // Shows the grid rectangle r as large as the window allows.
    void ZoomRect(TRect r);

    // Draws (or only measures, when draw is false) a text anchored at a point of a symbol and
    // returns the screen rectangle it takes. align -1, 0, 1: a block of lines centred on the
    // anchor, lines left-aligned, centred or right-aligned; -2: one line beginning at the
    // anchor, -3 centred on it, -4 ending at it.
    TRect TextDraw(kx9::CCanvas* canvas, const kx9::CFont* font, TPoint p, int dir, bool mir,
                   TPoint offset, int textDir, const AnsiString& text, TColor colour, int percent,
                   bool draw, int align) const;
    // Draws a picture stream for an object at grid point p.
    void PictDraw(kx9::CCanvas* canvas, TPoint p, int dir, bool mir, const std::int32_t* stream,
                  TColor colour, int width, TColor textColour) const;

private:
    static std::int32_t NextZoom(std::int32_t size, bool in);
};

// What a text beside a symbol keeps clear of, from one record of a picture stream: a filled
// disc (a polarity mark) or the box of a stroke, circle or filled rectangle, in picture units
// of the own frame.
struct SStreamShape {
    TRect box;
    bool disc; // the box is the disc's centre plus and minus its radius
};
std::vector<SStreamShape> StreamShapes(const std::int32_t* stream);
