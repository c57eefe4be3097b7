#pragma once
// Functions that every window shares: the message boxes with their beep, the orientation rule
// of schematic points, small drawing helpers, colour lists and the colour dialog, the XML forms
// of a font and of a window's placement, and the help-word lookup.

#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Font.h"

#include <span>
#include <vector>

class CXMLNode;
class QWidget;

// The boxes beep first when the beep preference is on; the caption is cut to 255 bytes and
// the text to 1023, never inside a UTF-8 sequence.
bool Ask(const AnsiString& caption, const AnsiString& text);
// Ask with No as the default button, for questions whose Yes gives up the user's data.
bool AskBeforeLoss(const AnsiString& caption, const AnsiString& text);
void Err(const AnsiString& caption, const AnsiString& text);
void Done(const AnsiString& caption, const AnsiString& text);
void OutBeep();

// Always false: no script drives the windows.
bool IsScriptRunning();

// Places a point of an object's own frame on the sheet: y negated when mirrored, then turned
// by dir quarter turns (dir modulo 4), clockwise on the screen.
TPoint Dir(TPoint p, int dir, bool mirror = false);

void DrawRect(kx9::CCanvas* canvas, int x1, int y1, int x2, int y2);
void DrawRect(kx9::CCanvas* canvas, TRect r);
// The square from (x - h, y - h) to (x + h, y + h).
void DrawRect(kx9::CCanvas* canvas, int x, int y, int h);
void DrawPixel(kx9::CCanvas* canvas, int x, int y);
void DrawDotLine(kx9::CCanvas* canvas, int x1, int y1, int x2, int y2);
// A scroll button at the left (or right) edge of r, band width wide, with an outward arrow.
void OutScrollBar(kx9::CCanvas* canvas, TColor fill, TRect r, bool right, bool arrow, bool enabled,
                  int width);
void DrawSplitter(kx9::CCanvas* canvas, TRect r, int y);
inline TColor _black_(TColor c) {
    return c;
}
inline TColor _gray_(TColor c) {
    return c;
}
inline TColor _white_(TColor c) {
    return c;
}

// One item of a colour list: text at (left + 30, top + 1), a swatch of the colour (crossed
// white for "no colour") framed black and white; the background when selected.
void outcolor(kx9::CCanvas* canvas, TRect r, const AnsiString& text, TColor colour, bool selected,
              TColor background);
// The colour dialog with the custom colours of the preferences; true when accepted.
bool editcolor(TColor& c);

// The custom colours as the comma-separated preference text, and back (16 entries).
std::vector<TColor> CustomColorsFromText(const AnsiString& text);
AnsiString CustomColorsToText(const std::vector<TColor>& colours);

// "name", "size", "color", "bold", "italic"; an older element with "Name" is read from the
// capitalised attributes only.
void SerializeFont(CXMLNode* node, kx9::CFont* font);

// The window's placement in the child "Win": the monitor's number and the position relative
// to that monitor. Reading keeps the window within reach of the monitor it names (an unknown
// or negative number means the first). bounds is left, top, right, bottom on the desktop.
void SerializeWin(CXMLNode* node, TRect& bounds, const std::vector<TRect>& monitors);
void SerializeWin(CXMLNode* node, QWidget* form);

// The axes of a piecewise-linear table's plot in r for x0..x1 and y0..y1, with ticks or a dotted
// grid and, when asked, numbers; autoY chooses the vertical step from ySpacing pixels, else the
// lines are at 0, 1, 2, ... without numbers.
void DrawPWLAxes(kx9::CCanvas* canvas, TRect r, double x0, double x1, double y0, double y1,
                 bool labels, bool grid, bool autoY, int xSpacing, int ySpacing);

// Once per run: reports a missing help file.
void HelpFileCheck();
// The word of letters, digits and dots around caret position pos; empty when neither
// neighbour of pos belongs to a word.
AnsiString FindHelpWord(const AnsiString& text, int pos);
// The help context of a word of the expression language, the C code or the commands; -1 when
// the word is none of them.
int GetHelpContext(const AnsiString& word);
// The table GetHelpContext searches, in its order.
struct SHelpWord {
    const char* word;
    int context;
};
std::span<const SHelpWord> HelpWords();
