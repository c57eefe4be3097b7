/*
 * Holds the visible ranges of a graph window and moves them in answer to zooming, scrolling and
 * thumb dragging. An AC range goes through the same path in each operation: ToAxis turns its ends
 * into logarithms when the axis is logarithmic, a helper moves them there, FromAxis turns them
 * back, and a setter bounds the result before it is stored. The transient axis is linear and is
 * computed on start and width directly. The two drag records are shared by all scales, so a drag
 * has to begin with continuing false.
 */
#include "gui/analysis/Scale.h"

#include "values/XMLNode.h"

#include <cmath>

namespace {

// The widest screen is twice the largest value, so a range from -1e300 to 1e300 still fits.
constexpr double kMaxValue = 1e300;
constexpr double kMaxScreen = 2e300;
constexpr double kMinLog = 1e-30;
constexpr double kMaxPhase = 1e6;
constexpr double kMinRelWidth = 1e-9;

bool BothFinite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// A range never narrower than a relative 1e-9 of its low end.
void KeepMinWidth(double low, double& high) {
    // With low at 1e6 the least width is 1e-3: a high end nearer than that is moved to 1e6 + 1e-3.
    if (std::fabs(high - low) < std::fabs(low) * kMinRelWidth)
        high = low + std::fabs(low) * kMinRelWidth;
}

// One axis of the AC scale as low and high ends, on logarithms when the axis is logarithmic.
struct SAxis {
    double low;
    double high;
    bool log;

    double Width() const { return high - low; }
};

// On logarithms a fixed distance is a fixed ratio, which lets zooming and shifting use the same
// arithmetic for both kinds of axis.
SAxis ToAxis(double low, double high, bool log) {
    if (log) return {std::log(low), std::log(high), true};
    return {low, high, false};
}

double FromAxis(double v, bool log) {
    return log ? std::exp(v) : v;
}

// The point at pos keeps its value while the width is scaled around it. For 0 to 10 with in, steps
// 1 and pos 0.5, r is 0.5 and the anchor 5, which gives 2.5 to 7.5.
SAxis Zoomed(SAxis a, bool in, double steps, double pos) {
    const double z = std::pow(2.0, steps);
    const double r = in ? 1.0 / z : z;
    const double d = a.Width();
    const double anchor = a.low + pos * d;
    return {anchor - pos * r * d, anchor + (1.0 - pos) * r * d, a.log};
}

double HorScrollFactor(int code) {
    switch (code) {
    case SCROLL_LINE_UP:
        return -0.1;
    case SCROLL_LINE_DOWN:
        return 0.1;
    case SCROLL_PAGE_UP:
        return -0.4;
    case SCROLL_PAGE_DOWN:
        return 0.4;
    default:
        return 0.0;
    }
}

// Up the screen is toward the high end, so the up codes raise the range.
double VertScrollFactor(int code) {
    switch (code) {
    case SCROLL_LINE_UP:
        return 0.1;
    case SCROLL_LINE_DOWN:
        return -0.1;
    case SCROLL_PAGE_UP:
        return 0.5;
    case SCROLL_PAGE_DOWN:
        return -0.5;
    default:
        return 0.0;
    }
}

SAxis Shifted(SAxis a, double move) {
    return {a.low + move, a.high + move, a.log};
}

// The half width and centre of a scroll-bar drag, taken at its first position. One pair serves
// every magnitude axis and one every phase axis: only one thumb can be dragged at a time, on
// the main thread.
struct STrack {
    bool started = false;
    double half = 0.0;
    double centre = 0.0;
};
STrack magnitude_track;
STrack phase_track;

// The thumb is measured from the range stored at the start of the drag, not from the current one,
// so successive calls don't add up. Position 500 gives the starting centre; 250 gives the centre
// plus one half width, because lower positions lie toward the high end.
SAxis Tracked(STrack& track, SAxis a, bool continuing, int position) {
    if (!continuing || !track.started) {
        track.half = a.Width() * 0.5;
        track.centre = (a.high + a.low) * 0.5;
        track.started = true;
    }
    const double c = track.centre + (position - 500) * track.half / -250.0;
    return {c - track.half, c + track.half, a.log};
}

} // namespace

CScale::CScale(int kind) : kind(kind) {}

bool CScale::SerializeScale(CXMLNode* node) {
    if (!node) return false;
    if (IsTran()) {
        const double s = node->AttributeDouble("start", start);
        const double w = node->AttributeDouble("screen", screen);
        // A damaged file must not leave an unusable range: what it gives passes the setter.
        if (!node->write) SetTranTime(s, w);
    } else if (IsFreq()) {
        const double t_ph = node->AttributeDouble("pht", pht);
        const double b_ph = node->AttributeDouble("phb", phb);
        const double t = node->AttributeDouble("top", top);
        const double b = node->AttributeDouble("bot", bot);
        const double l = node->AttributeDouble("left", left);
        const double r = node->AttributeDouble("right", right);
        vlog = node->AttributeBool("vlog", vlog);
        db = node->AttributeBool("db", db);
        hlog = node->AttributeBool("hlog", hlog);
        // The log flags are read above, before these calls, because SetFreqVert and SetFreqHor
        // choose their bounds by vlog and hlog.
        if (!node->write) {
            SetFreqPhase(t_ph, b_ph);
            SetFreqVert(t, b);
            SetFreqHor(l, r);
        }
    }
    return true;
}

void CScale::SetTranTime(double s, double w) {
    if (!BothFinite(s, w)) return;
    if (s < -kMaxValue) s = -kMaxValue;
    if (w > kMaxScreen) w = kMaxScreen;
    // The right end is brought back by moving the start, not by narrowing: start 9e299 with width
    // 2e299 becomes start 8e299.
    if (s + w > kMaxValue) s = kMaxValue - w;
    if (std::fabs(w) < std::fabs(s) * kMinRelWidth) w = std::fabs(s) * kMinRelWidth;
    start = s;
    screen = w;
}

namespace {

// The bounds of a frequency or magnitude range, linear or logarithmic.
void KeepRange(double& low, double& high, bool log) {
    // A logarithmic axis needs positive, ordered ends. From -5 to 0, low becomes 1e-30 and high
    // 2e-30.
    if (log) {
        if (low < kMinLog) low = kMinLog;
        if (high <= low) high = low + kMinLog;
    } else if (low < -kMaxValue) {
        low = -kMaxValue;
    }
    if (high > kMaxValue) high = kMaxValue;
    KeepMinWidth(low, high);
}

} // namespace

void CScale::SetFreqHor(double l, double r) {
    if (!BothFinite(l, r)) return;
    KeepRange(l, r, hlog);
    left = l;
    right = r;
}

void CScale::SetFreqVert(double t, double b) {
    if (!BothFinite(t, b)) return;
    KeepRange(b, t, vlog);
    top = t;
    bot = b;
}

void CScale::SetFreqPhase(double t, double b) {
    if (!BothFinite(t, b)) return;
    if (b < -kMaxPhase) b = -kMaxPhase;
    if (t > kMaxPhase) t = kMaxPhase;
    KeepMinWidth(b, t);
    pht = t;
    phb = b;
}

void CScale::HorZoom(bool in, double steps, double pos) {
    if (IsTran()) {
        const double z = std::pow(2.0, steps);
        // Zooming in one step at pos 0.5 on start 0 and screen 1 gives width 0.5 and start 0.25,
        // so the time 0.5 stays in the middle.
        const double w = (in ? 1.0 / z : z) * screen;
        SetTranTime(start + pos * (screen - w), w);
    } else if (IsFreq()) {
        const SAxis a = Zoomed(ToAxis(left, right, hlog), in, steps, pos);
        SetFreqHor(FromAxis(a.low, hlog), FromAxis(a.high, hlog));
    }
}

void CScale::HorScroll(int code, double k) {
    const double f = HorScrollFactor(code);
    if (IsTran()) {
        SetTranTime(start + f * screen * k, screen);
    } else if (IsFreq()) {
        const SAxis a0 = ToAxis(left, right, hlog);
        // On a logarithmic axis this move multiplies both ends by one factor, so the number of
        // decades in view stays the same.
        const SAxis a = Shifted(a0, f * a0.Width() * k);
        SetFreqHor(FromAxis(a.low, hlog), FromAxis(a.high, hlog));
    }
}

void CScale::VertZoom(bool in, double steps, double pos) {
    if (!IsFreq()) return;
    const SAxis a = Zoomed(ToAxis(bot, top, vlog), in, steps, pos);
    SetFreqVert(FromAxis(a.high, vlog), FromAxis(a.low, vlog));
}

void CScale::VertScroll(int code, double k) {
    if (!IsFreq()) return;
    const SAxis a0 = ToAxis(bot, top, vlog);
    // The extra 0.5 halves the factors of VertScrollFactor: with k 1 a line moves 5% of the height
    // and a page 25%.
    const SAxis a = Shifted(a0, VertScrollFactor(code) * a0.Width() * k * 0.5);
    SetFreqVert(FromAxis(a.high, vlog), FromAxis(a.low, vlog));
}

bool CScale::VertScrollTrack(bool continuing, int position) {
    if (!IsFreq()) return continuing;
    const SAxis a = Tracked(magnitude_track, ToAxis(bot, top, vlog), continuing, position);
    SetFreqVert(FromAxis(a.high, vlog), FromAxis(a.low, vlog));
    return true;
}

void CScale::PhaseZoom(bool in, double steps, double pos) {
    if (!IsFreq()) return;
    const SAxis a = Zoomed(ToAxis(phb, pht, false), in, steps, pos);
    SetFreqPhase(a.high, a.low);
}

void CScale::PhaseScroll(int code, double k) {
    if (!IsFreq()) return;
    const SAxis a0 = ToAxis(phb, pht, false);
    const SAxis a = Shifted(a0, VertScrollFactor(code) * a0.Width() * k * 0.5);
    SetFreqPhase(a.high, a.low);
}

bool CScale::PhaseScrollTrack(bool continuing, int position) {
    if (!IsFreq()) return continuing;
    const SAxis a = Tracked(phase_track, ToAxis(phb, pht, false), continuing, position);
    SetFreqPhase(a.high, a.low);
    return true;
}

double CScale::GetT(int pixel, int width) const {
    // A plot without columns maps everything to its left edge.
    if (IsTran()) return width > 0 ? start + pixel * screen / width : start;
    if (!IsFreq()) return 0.0;
    if (width <= 0) return left;
    if (!hlog) return left + pixel * (right - left) / width;
    if (left <= 0.0 || right <= 0.0) return 0.0;
    const double ll = std::log(left);
    // Columns are spaced evenly in logarithms: from 1 to 1e6 on 600 pixels, column 300 is 1000.
    return std::exp(ll + pixel * (std::log(right) - ll) / width);
}

double CScale::GetCursX(double value, int width) const {
    double a = 0.0;
    double b = 0.0;
    if (IsTran()) {
        a = start;
        b = start + screen;
    } else if (IsFreq()) {
        a = left;
        b = right;
        if (hlog) {
            if (a > 0.0 && b > 0.0 && value > 0.0) {
                a = std::log(a);
                b = std::log(b);
                value = std::log(value);
            } else {
                // Equal ends make the test at the return fail, so a value without a logarithm maps
                // to column 0.
                a = b = value = 0.0;
            }
        }
    } else {
        return 0.0;
    }
    // The result isn't limited to the plot: a value left of the range gives a negative column. On
    // start 0, screen 1 and width 200, the value 0.5 gives 100.5, which truncates to 100.
    return b > a ? (value - a) * width / (b - a) + 0.5 : 0.0;
}
