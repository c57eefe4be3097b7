#pragma once
// The visible ranges of a graph window: the time axis of the transient window (start and width
// of the screen), the frequency, magnitude and phase axes of the AC window. Every change of a
// range goes through the setters, which keep each range finite, ordered where it must be,
// inside fixed bounds and never narrower than a relative 1e-9; the zoom, scroll and tracking
// operations all end in them. The scale also maps between pixel columns and axis values.

class CXMLNode;

// Scroll codes of the scroll bars.
enum : int {
    SCROLL_LINE_UP = 0, // or left
    SCROLL_LINE_DOWN = 1,
    SCROLL_PAGE_UP = 2,
    SCROLL_PAGE_DOWN = 3,
};

class CScale {
public:
    // Kind 1 the transient window, 9 the AC window; a scale of another kind has no range.
    explicit CScale(int kind);
    virtual ~CScale() = default;

    int kind;
    // Transient: time at the left edge and the visible width, in seconds.
    double start = 0.0;
    double screen = 1.0;
    // AC: frequency axis in hertz.
    bool hlog = true;
    double left = 1.0;
    double right = 1e6;
    // AC: magnitude axis.
    bool vlog = true;
    bool db = true;
    double top = 100.0;
    double bot = 1e-4;
    // AC: phase axis in degrees.
    double pht = 180.0;
    double phb = -180.0;

    // Reads or writes the attributes of the "Scale" element; false only for a missing node.
    bool SerializeScale(CXMLNode* node);

    // A range whose values are not both finite changes nothing.
    void SetTranTime(double start, double width);
    void SetFreqHor(double left, double right);
    void SetFreqVert(double top, double bottom);
    void SetFreqPhase(double top, double bottom);

    // steps 1 doubles or halves the width; pos (0 left or bottom, 1 right or top) stays put.
    void HorZoom(bool in, double steps, double pos);
    // code is one of the SCROLL_ codes (any other moves nothing); k multiplies the move.
    void HorScroll(int code, double k);
    void VertZoom(bool in, double steps, double pos);
    void VertScroll(int code, double k);
    // Follows the thumb of a scroll bar resting at 500; continuing false starts a drag. True,
    // or continuing when the scale has no such axis.
    bool VertScrollTrack(bool continuing, int position);
    void PhaseZoom(bool in, double steps, double pos);
    void PhaseScroll(int code, double k);
    bool PhaseScrollTrack(bool continuing, int position);

    // The horizontal axis value at a pixel column of a plot width pixels wide.
    double GetT(int pixel, int width) const;
    // The pixel column of a horizontal value, plus 0.5 so that truncation rounds.
    double GetCursX(double value, int width) const;

    bool IsTran() const { return kind == 1; }
    bool IsFreq() const { return kind == 9; }
};
