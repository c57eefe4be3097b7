#pragma once
// What a document remembers about one of its windows (kind 0 schematic, 1 transient, 9 AC):
// whether it was open, its normal placement and state, and for the graph windows the drawing
// switches, the legend's position and the axis scales. The settings travel in the document
// file and are applied to and taken from the real windows. The graph windows' legend is drawn
// here, and answers the mouse questions about it.

#include "gui/analysis/Scale.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>

class CGuiDoc;
class CTrace;
class CTraces;
class CXMLNode;
class QWidget;

namespace kx9 {
class CCanvas;
}

class CWinSettings {
public:
    explicit CWinSettings(int kind);
    virtual ~CWinSettings() = default;
    CWinSettings(const CWinSettings&) = delete;
    CWinSettings& operator=(const CWinSettings&) = delete;

    int Kind() const { return m_kind; }

    AnsiString name;               // "Schematic", "Transient" or "AC"
    std::unique_ptr<CScale> scale; // the axis scales, of the window's kind
    int image_index = -1;          // the window's icon in the main window's image list
    TRect NavRect{};               // the icon's place in the navigation bar; the main window's
    bool visible = false;          // the window was open
    std::uint8_t state = 0;        // 0 normal, 1 minimised, 2 maximised
    int left = 0, top = 0, width = 0, height = 0; // the normal (restored) placement
    bool numbers = true;
    bool names = true; // the legend
    bool vert_grid = true;
    bool hor_grid = true;
    double legend_x = 0.95;    // the legend's right edge, a fraction of the plot width
    double legend_y = 0.05;    // its top edge, a fraction of the plot height
    TRect legend_rect{};       // where DrawLegend last drew the legend's body
    TRect legend_frame_rect{}; // that rectangle grown by the frame width + 2
    int row_height = 0;        // of one legend row, set by DrawLegend
    // The page of the analysis settings window shown first for this window, by its name.
    AnsiString settings_page;
    // The graph window shows its cursors and their measurements: set once a cursor was
    // placed. The cursors' places are the trace list's.
    bool cursors = false;

    // Reads or writes the settings inside the caller's element, by its direction: "Win" with
    // "visible" and its "Normal" placement (older documents keep the placement on "Win"); for
    // the graph windows "Attributes", "Legend", "Scale" and, given the window's trace list,
    // "Cursors" with the cursors' places (a document without it shows none). False for a
    // null node.
    bool SerializeWinSettings(CXMLNode* node, CTraces* traces = nullptr);
    // Takes visible, state and the normal placement from a window (none: not visible).
    void GetWinSettings(QWidget* form);
    // Gives a window its stored placement and state; nothing when none was ever taken.
    void SetWinSettings(QWidget* form) const;

    // Where the legend of the plotted traces goes in the plot rectangle, remembered without
    // drawing it; the rectangle with its frame. What is drawn before it can keep clear of it.
    TRect PlaceLegend(kx9::CCanvas* canvas, TRect plot, CTraces* traces);
    // Draws the legend of the plotted traces in the plot rectangle and remembers where.
    void DrawLegend(kx9::CCanvas* canvas, CGuiDoc* doc, TRect plot, CTraces* traces);
    // The point lies on the legend, its frame included.
    bool GetLegend(TPoint p) const;
    // The point lies in the frame band (for a point already known to be on the legend).
    bool GetLegendFrame(TPoint p) const;
    // The outline of a legend being dragged, in exclusive-or: drawing it twice removes it.
    void DrawDragLegendRect(kx9::CCanvas* canvas, TRect r) const;
    // The list index of the trace whose legend row holds the point, or -1.
    int SelectLegendTrace(TPoint p, CGuiDoc* doc, CTraces* traces) const;
    // A trace's vertical scale (0 counts as 1) and mid; 1 and 0 for no trace.
    static void GetTraceScale(const CTrace* trace, double& scale, double& offset);

private:
    int m_kind;
};
