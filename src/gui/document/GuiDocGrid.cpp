// The value grids that the graph windows ask the document for: the horizontal lines and
// labels of a transient pane, the magnitude and phase lines of the AC plot and its frequency
// lines. The window has set the pen (colour, dotted) and the font; the loop counts bound the
// work for any scale.

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphFuncs.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Pixel.h"
#include "gui/common/Preferences.h"
#include "platform/gui/Canvas.h"
#include "values/Compare.h"
#include "values/NumText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using kx9::CCanvas;

namespace {

constexpr int kMaxHorLines = 200;
constexpr int kMaxDecades = 101;
constexpr int kMaxVertLines = 100;

// Truncation toward zero of a computed pixel coordinate, held to a range that the int and the
// canvas both take.
int Pixel(double v) {
    return kx9::BoundedPixel(v, -kx9::kPixelLimit);
}

int FontHeight(CCanvas* canvas) {
    return std::abs(canvas->FontHeight());
}

// Single pixels every 8 columns, for the minor lines.
void DottedRow(CCanvas* canvas, int y, int right) {
    for (int x = 0; x < right; x += 8)
        DrawPixel(canvas, x, y);
}

void DottedColumn(CCanvas* canvas, int x, int bottom) {
    for (int y = 0; y < bottom; y += 8)
        DrawPixel(canvas, x, y);
}

int TextWidth(CCanvas* canvas, const AnsiString& text) {
    return canvas->TextExtent(text).x;
}

// The units of the plotted traces of a list, each once, with the colour of its first trace.
std::vector<std::pair<AnsiString, TColor>> PlottedUnits(const CTraces* traces) {
    std::vector<std::pair<AnsiString, TColor>> units;
    if (!traces) return units;
    for (int i = 0; i < traces->Count(); ++i) {
        const CTrace* t = traces->GetAt(i);
        if (!t || !t->plot) continue;
        const AnsiString u = TraceUnit(t);
        if (u.empty()) continue;
        if (std::none_of(units.begin(), units.end(), [&](const auto& e) { return e.first == u; }))
            units.emplace_back(u, t->color);
    }
    return units;
}

// The axis' units beside its last label (at x, y, saying text): after it, or before it when
// before is set or there is no room up to right. One unit is written in the labels' colour,
// several each in the colour of its trace.
void UnitsBeside(CCanvas* canvas, int x, int y, const AnsiString& text, bool before, int right,
                 const std::vector<std::pair<AnsiString, TColor>>& units) {
    if (units.empty()) return;
    int total = 0;
    for (const auto& u : units)
        total += TextWidth(canvas, u.first) + 4;
    int ux = x + TextWidth(canvas, text) + 4;
    if (before || ux + total > right) ux = x - total;
    const kx9::CFont font = canvas->Font();
    const int height = canvas->FontHeight();
    for (const auto& [unit, color] : units) {
        kx9::CFont f = font;
        if (units.size() > 1) f.color = color;
        canvas->SetFont(f, height);
        canvas->TextOut(ux, y, unit);
        ux += TextWidth(canvas, unit) + 4;
    }
    canvas->SetFont(font, height);
}

// The trace's vertical scale and middle value as the transient window draws them.
void TraceScale(const CWinSettings* settings, const CTrace* trace, double& scale, double& mid) {
    if (settings->Kind() == 1) return CWinSettings::GetTraceScale(trace, scale, mid);
    scale = trace->scale;
    mid = trace->mid;
}

bool SameScale(double s1, double m1, double s2, double m2) {
    return CompareValuesRes(s1, s2, 1e-6) == 0 && CompareValuesRes(m1, m2, 1e-6) == 0;
}

// The magnitude pane's label rule: the row of a labelled line and whether it gets its label.
struct SMagnitudeLabels {
    CCanvas* canvas;
    const CWinSettings* settings;
    TRect rect;
    bool notSeparate;
    int fh;
    int hp; // the pane height less the room of two label rows
    int e;
    // The last label written, which the axis' unit goes beside.
    mutable int last_x = 0, last_y = 0;
    mutable AnsiString last_text;

    void Unit(const std::vector<std::pair<AnsiString, TColor>>& units) const {
        if (last_text.empty()) return;
        UnitsBeside(canvas, last_x, last_y, last_text, Preferences.TranLeftRight != 0,
                    rect.right - 2, units);
    }

    void Out(int y, const AnsiString& text) const {
        if (!settings->numbers) return;
        int lift = 0;
        if (notSeparate) {
            if (y > rect.bottom - e) return;
            if (y > hp) lift = fh + 2;
        } else if (y > rect.bottom - e) {
            lift = fh + 2;
        }
        const int x = Preferences.TranLeftRight == 0 ? 6 : rect.right - 4 - TextWidth(canvas, text);
        canvas->TextOut(x, y + 1 - lift, text);
        last_x = x;
        last_y = y + 1 - lift;
        last_text = text;
    }
};

} // namespace

bool CGuiDoc::DrawTranGrid(CCanvas* canvas, TRect rect, CWinSettings* settings, int pane) {
    if (!canvas || !settings || !m_doc || !m_doc->tran || !m_doc->tran->traces) return false;
    const CTraces* traces = m_doc->tran->traces.get();

    // One grid needs one vertical scale: that of the selected traces when any is, else that of
    // every plotted trace.
    bool found = false, selected = false, mismatch = false;
    double scale = 1.0, mid = 0.0;
    for (int i = 0; i < traces->Count(); ++i) {
        const CTrace* t = traces->GetAt(i);
        if (!t || !t->plot) continue;
        double s = 0.0, m = 0.0;
        TraceScale(settings, t, s, m);
        if (!found || (t->selected && !selected)) {
            found = true;
            selected = t->selected;
            mismatch = false;
            scale = s;
            mid = m;
        } else if (t->selected) {
            if (!SameScale(scale, mid, s, m)) return false;
        } else if (!selected && !SameScale(scale, mid, s, m)) {
            mismatch = true;
        }
    }
    if (!found || mismatch) return false;

    const CAW* aw = GetAW(pane);
    const int h = aw ? aw->plot_height : 0;
    const int H = rect.bottom - rect.top;
    const int fh = FontHeight(canvas);
    if (h < 1 || H < 2 * fh) return true;

    const double span = scale * H / h;
    const double a = std::fabs(span);
    const double m = span < 0 ? -mid : mid;
    const double step = GetScaleStep1(a, H, 2 * Preferences.TranHorSize, 2 * fh);
    double v = GetScaleStart(m - a, step);
    if (!isgood(step) || !isgood(v)) return true;

    int lastX = 0, lastY = 0;
    AnsiString lastText;
    for (int n = 0; n < kMaxHorLines && v < m + a; ++n) {
        v = IsTooSmall(v, step);
        const int y = Pixel(H * (v - m) * -0.5 / a + (H / 2 + rect.top));
        DrawDotLine(canvas, rect.left, y, rect.right, y);
        if (settings->numbers && y <= rect.bottom - 2 * fh) {
            const AnsiString text = sprintf3(span < 0 ? -v : v, 10);
            const int x = Preferences.TranLeftRight == 0 ? rect.left + 6
                                                         : rect.right - 4 - TextWidth(canvas, text);
            canvas->TextOut(x, y + 1, text);
            lastX = x;
            lastY = y + 1;
            lastText = text;
        }
        v += step;
    }
    // The values' unit beside the top label.
    if (!lastText.empty())
        UnitsBeside(canvas, lastX, lastY, lastText, Preferences.TranLeftRight != 0, rect.right - 2,
                    PlottedUnits(traces));
    return true;
}

void CGuiDoc::DrawACGrid(CCanvas* canvas, TRect rect, CWinSettings* settings, bool notSeparate) {
    if (!canvas || !settings || !settings->scale) return;
    const CScale& sc = *settings->scale;
    const int fh = FontHeight(canvas);
    const int L = 2 * fh + 4;
    const int hp = rect.bottom - L;
    const int e = fh + 2;
    if (hp == 0 || L > rect.bottom) return;
    const int bottom = rect.bottom;
    const SMagnitudeLabels labels{canvas, settings, rect, notSeparate, fh, hp, e, 0, 0, {}};
    const int hor = Preferences.TranHorSize;
    // The magnitudes' unit beside the top label; decibels carry theirs in every label.
    const CTraces* traces = m_doc && m_doc->freq ? m_doc->freq->traces.get() : nullptr;
    struct SUnitAtEnd {
        const SMagnitudeLabels& labels;
        const CTraces* traces;
        bool db;
        ~SUnitAtEnd() {
            if (!db) labels.Unit(PlottedUnits(traces));
        }
    } unitAtEnd{labels, traces, sc.vlog && sc.db};

    if (sc.vlog && !sc.db) {
        double t = std::log10(sc.top);
        double b = std::log10(sc.bot);
        const double ext = e * (t - b) / hp;
        t += ext;
        b -= ext;
        const double tv = std::pow(10.0, t);
        const double bv = std::pow(10.0, b);
        if (!isgood(tv) || !isgood(bv)) return;
        auto row = [&](double w) { return Pixel(bottom - (w - b) * bottom / (t - b)); };

        if (25.0 * bv <= tv) {
            // Decades, with the minor lines between them while there is room for them.
            const double range = t - b;
            const double step = GetScaleStep1(range, bottom, hor, 2 * fh);
            const double s = GetScaleStart(b, 1.0);
            if (!isgood(step) || !isgood(s)) return;
            const double x = hor * range / bottom;
            const int every = std::max(1, int(std::floor(step)));
            const int k0 = x < 0.6 ? 1 : 2;
            int d = int(std::floor(s)) - 1;
            for (int n = 0; n < kMaxDecades; ++n, ++d) {
                const int y = row(d);
                if (y < rect.top) break;
                if (y > bottom) continue;
                if (d % every == 0) {
                    DrawDotLine(canvas, 0, y, rect.right, y);
                    labels.Out(y, sprintf3(std::pow(10.0, d), 12));
                } else {
                    DottedRow(canvas, y, rect.right);
                }
                if (x < 0.9)
                    for (int k = 2; k < 10; k += k0)
                        DottedRow(canvas, row(std::log10(k * std::pow(10.0, d))), rect.right);
            }
        } else {
            // Less than 25 to 1: linear steps on the logarithmic axis.
            const double step = GetScaleStep1(tv - bv, bottom, hor, 2 * fh);
            double v = GetScaleStart(bv, step);
            if (!isgood(step) || !isgood(v)) return;
            for (int n = 0; n < kMaxHorLines && v < tv; ++n, v += step) {
                const int y = row(std::log10(v));
                if (y > bottom) continue;
                DrawDotLine(canvas, 0, y, rect.right, y);
                labels.Out(y, sprintf3(v, 12));
            }
        }
        return;
    }

    const bool db = sc.vlog && sc.db;
    double t = db ? 20.0 * std::log10(sc.top) : sc.top;
    double b = db ? 20.0 * std::log10(sc.bot) : sc.bot;
    const double ext = e * (t - b) / hp;
    t += ext;
    b -= ext;
    const double step = GetScaleStep1(t - b, bottom, hor, 2 * fh);
    double v = GetScaleStart(b, step);
    if (!isgood(step) || !isgood(v) || !(v < t)) return;
    for (int n = 0; n < kMaxHorLines; ++n) {
        v = IsTooSmall(v, step);
        const int y = Pixel(bottom - (v - b) * bottom / (t - b));
        if (y <= bottom) {
            DrawDotLine(canvas, 0, y, rect.right, y);
            labels.Out(y, db ? sprintf3(v, 12) + " dB" : sprintf3(v, 12));
        }
        v += step;
        if (v >= t) break;
    }
}

void CGuiDoc::DrawACPhaseGrid(CCanvas* canvas, TRect rect, CWinSettings* settings, int phase) {
    if (!canvas || !settings || !settings->scale || phase == 0) return;
    const int fh = FontHeight(canvas);
    const int H = rect.bottom - rect.top;
    const int L = 2 * fh + 4;
    const int h = H > L ? H - L : 1;
    const int e = fh + 2;
    const double phb = settings->scale->phb;
    double pht = settings->scale->pht;
    if (!isgood(pht) || !isgood(phb)) return;
    if (phase == 1) canvas->SetPenStyle(kx9::PenStyle::Solid);
    if (pht == phb) pht = phb + 360.0;

    int n = std::max(3, H / 3 / e);
    if (H < L * n) n = H / 2 / e;
    // A pane too low for two label rows still gets its lines one range apart.
    n = std::max(1, n);
    const double dd = std::fabs(pht - phb) / n;
    double step = 360.0;
    for (double s : {1.0, 2.0, 5.0, 15.0, 45.0, 90.0, 180.0, 360.0}) {
        if (s >= dd) {
            step = s;
            break;
        }
    }
    if (dd > 360.0) step = (std::trunc(dd / 360.0) + 1.0) * 360.0;

    const int dir = phb < pht ? 1 : -1;
    const kx9::CFont font = canvas->Font();
    const int fontHeight = canvas->FontHeight();
    kx9::CFont italic = font;
    italic.italic = true;
    canvas->SetFont(italic, fontHeight);
    // The step keeps the count near n; the bounds of the lines' numbers and the cap guard the
    // arithmetic of extreme ranges.
    const auto line = [step](double v) {
        return kx9::BoundedPixel(std::trunc(v / step), 0, -2000000000, 2000000000);
    };
    const long long last = line(pht) + dir;
    long long k = line(phb) - dir;
    int lastX = 0, lastY = 0;
    AnsiString lastText;
    for (int count = 0; k != last && count < 1000; k += dir, ++count) {
        const int y = Pixel((rect.bottom - e) - (k * step - phb) * h / (pht - phb));
        if (y < rect.top + e || y > rect.bottom - e) continue;
        if (phase == 1) {
            const int x0 = Preferences.TranLeftRight == 0 ? rect.right - 10 : 0;
            DrawDotLine(canvas, x0, y, x0 + 10, y);
        } else {
            DrawDotLine(canvas, 0, y, rect.right, y);
        }
        if (settings->numbers) {
            char text[320]; // room for the largest double written whole
            std::snprintf(text, sizeof text, "%.0f", std::trunc(k * step));
            const int x =
                Preferences.TranLeftRight == 0 ? rect.right - 10 - TextWidth(canvas, text) : 10;
            canvas->TextOut(x, y - e, text);
            lastX = x;
            lastY = y - e;
            lastText = text;
        }
    }
    UnitsBeside(canvas, lastX, lastY, lastText, Preferences.TranLeftRight == 0, rect.right - 2,
                lastText.empty() ? std::vector<std::pair<AnsiString, TColor>>{}
                                 : std::vector<std::pair<AnsiString, TColor>>{{"deg", 0}});
    canvas->SetFont(font, fontHeight);
    canvas->SetPenStyle(kx9::PenStyle::Dot);
}

void CGuiDoc::DrawACVertGrid(CCanvas* canvas, TRect rect, CWinSettings* settings, int splitY) {
    if (!canvas || !settings || !settings->scale) return;
    CScale& sc = *settings->scale;
    const int W = rect.right;
    if (W <= 1) return;
    const int fh = FontHeight(canvas);
    const int vert = Preferences.TranVertSize;
    int lastX = 0;
    AnsiString lastText;
    auto label = [&](int x, const AnsiString& text) {
        if (!settings->numbers || TextWidth(canvas, text) + x >= W - 2) return;
        canvas->TextOut(x + 4, rect.bottom - fh - 4, text);
        if (splitY >= 1) canvas->TextOut(x + 4, splitY - fh - 4, text);
        lastX = x + 4;
        lastText = text;
    };
    // The frequencies' unit beside the last label, in every row of labels.
    struct SUnitAtEnd {
        std::function<void()> write;
        ~SUnitAtEnd() { write(); }
    } unitAtEnd{[&] {
        if (lastText.empty()) return;
        const std::vector<std::pair<AnsiString, TColor>> hz{{"Hz", 0}};
        UnitsBeside(canvas, lastX, rect.bottom - fh - 4, lastText, false, W - 2, hz);
        if (splitY >= 1) UnitsBeside(canvas, lastX, splitY - fh - 4, lastText, false, W - 2, hz);
    }};
    // Equal steps across the plot, at the columns that column() gives.
    auto linearSteps = [&](auto column) {
        const double l = sc.left, r = sc.right;
        const double step = GetScaleStep(vert * (r - l) / W);
        double v = GetScaleStart(l, step);
        if (!isgood(step) || !isgood(v) || !(v < r)) return;
        for (int n = 0; n < kMaxVertLines; ++n) {
            v = IsTooSmall(v, step);
            const int x = column(v);
            if (x > 0) DrawDotLine(canvas, x, 0, x, rect.bottom);
            label(x, sprintf3(v, 12));
            v += step;
            if (v >= r) break;
        }
    };

    if (!sc.hlog) {
        linearSteps([&](double v) { return Pixel((v - sc.left) * W / (sc.right - sc.left)); });
        return;
    }
    // A logarithmic axis without width shows six decades, and keeps them.
    if (sc.right <= sc.left) sc.SetFreqHor(sc.left, 1e6 * sc.left);
    const double l = sc.left, r = sc.right;
    if (20.0 * l > r) {
        linearSteps([&](double v) { return Pixel(sc.GetCursX(v, W)); });
        return;
    }
    const double ll = std::log10(l), lr = std::log10(r);
    const double dec = vert * (lr - ll) / W;
    const double step = GetScaleStep(dec);
    const double s = GetScaleStart(ll, 1.0);
    if (!isgood(step) || !isgood(s)) return;
    const int every = std::max(1, int(std::floor(step)));
    int d = int(std::floor(s)) - 1;
    const int k0 = dec < 0.6 ? 1 : 2;
    // Every decade moves right by at least W / (lr - ll) columns, so the plot's right edge
    // ends the loop; the count is a guard.
    for (int labelled = 0, n = 0; labelled < kMaxDecades && n < 4000; ++d, ++n) {
        const int x = Pixel((d - ll) * W / (lr - ll));
        if (x >= W) break;
        if (x >= 0) {
            if (d % every == 0) {
                if (x > 0) DrawDotLine(canvas, x, 0, x, rect.bottom);
                label(x, sprintf3(std::pow(10.0, d), 12));
                ++labelled;
            } else if (every < 20) {
                DottedColumn(canvas, x, rect.bottom);
            }
        }
        if (dec < 0.9)
            for (int k = 2; k < 10; k += k0)
                DottedColumn(canvas, Pixel(sc.GetCursX(k * std::pow(10.0, d), W)), rect.bottom);
    }
}
