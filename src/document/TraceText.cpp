// A trace's value texts (bus values, value lists) and the ranges it finds
// over its stored points.

#include "document/Trace.h"
#include "platform/CLocale.h"
#include "platform/LeadingInt.h"
#include "platform/StringList.h"
#include "solver/Data.h"
#include "values/Compare.h"
#include "values/NumText.h"
#include "values/TextFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Phases are held in degrees; CalcTraceMinMaxY uses this to turn them into radians for cos and
// sin.
constexpr double kPi = 3.14159265358;

// "%o.%0*o" or "%X.%0*X" of a value with f fraction bits, in digit groups of
// groupBits bits; the fraction is widened so that no group is lost.
AnsiString GroupedFraction(int v, int f, int groupBits, bool hex) {
    // Rounds up to whole digits: 5 fraction bits in hex give (5 + 3) / 4 = 2 digits. The mask
    // below needs f under 32, which GetBusNumberString ensures by clamping.
    const int digits = (f + groupBits - 1) / groupBits;
    // The left shift lines the fraction up with the point. For v = 54, f = 5 in hex, the low bits
    // 10110 (22) move up by 3 to 176, so the text is "1.B0", that is 1.6875. The value is 64 bits
    // wide because f = 31 in octal takes 11 digits, or 33 bits.
    const std::uint64_t fraction = std::uint64_t(std::uint32_t(v) & ((1u << f) - 1u))
                                   << (groupBits * digits - f);
    const unsigned whole = unsigned(v >> f); // arithmetic: the sign stays
    return hex ? kx9::FormatC("%X.%0*llX", whole, digits, (unsigned long long)fraction)
               : kx9::FormatC("%o.%0*llo", whole, digits, (unsigned long long)fraction);
}

AnsiString BinaryText(int v, int f) {
    AnsiString text;
    const auto bits = std::uint32_t(v);
    for (int i = 31; i >= 0; --i) {
        const bool one = (bits >> i) & 1u;
        // Drops leading zeros, but never at bit f or below, so a digit stands before the point: v
        // = 1 with f = 2 gives "0.01", and v = 0 with f = 0 gives "0".
        if (!one && text.empty() && i > f) continue;
        text += one ? '1' : '0';
        if (i == f && i > 0) text += '.';
    }
    return text;
}

// The text of the first line "value,text" of the table whose number is value.
AnsiString TableText(const AnsiString& table, int value) {
    // Splits each line at its first comma, so the text itself may hold commas. Lines without a
    // comma are skipped, and an empty table or a number that is not listed gives an empty text.
    if (table.empty()) return {};
    TStringList lines;
    SetStringListText(&lines, table);
    for (const AnsiString& line : lines) {
        const auto comma = line.find(',');
        if (comma == AnsiString::npos) continue;
        if (kx9::LeadingInt(std::string_view(line).substr(0, comma)) == value)
            return line.substr(comma + 1);
    }
    return {};
}

// Linear interpolation at x on the segment (x0, y0) - (x1, y1).
double Between(double x, double x0, double y0, double x1, double y1) {
    // A segment of no width, as at a vertical step, gives its end value instead of a division by
    // zero.
    return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
}

// NaN in lo or hi means "not set yet", so the first real value sets both; later values can only
// widen the range.
void Enter(double v, double& lo, double& hi) {
    if (std::isnan(v)) return; // a NaN would make the range look unset
    if (std::isnan(lo) || lo > v) lo = v;
    if (std::isnan(hi) || hi < v) hi = v;
}

} // namespace

AnsiString CTrace::GetBusNumberString(int value, int prefix) const {
    const int b = bus_bits != 0 ? bus_bits : data_bits;
    // Cuts the value to the bus width for the binary, octal and hex forms: -1 on a 4-bit bus
    // becomes 15 and prints as "F" in hex. Other widths leave the value whole, since a shift by 32
    // is undefined. Decimal and table texts use the uncut value and keep its sign.
    const int v = b >= 1 && b <= 31 ? int(std::uint32_t(value) & ((1u << b) - 1u)) : value;
    // Shifts by 32 or more, or by a negative count, have no meaning.
    const int f = std::clamp(bus_fp, 0, 31);
    AnsiString text;
    switch (bus_format) {
    case 0:
        text = BinaryText(v, f);
        // A single binary digit gets no prefix. Prefix 1 selects the lower-case form, and any
        // other nonzero prefix the upper-case one.
        if (prefix != 0 && text.size() > 1) text = (prefix == 1 ? "0b" : "0B") + text;
        return text;
    case 1:
        text = f == 0 ? kx9::FormatC("%o", unsigned(v)) : GroupedFraction(v, f, 3, false);
        if (prefix != 0 && text != "0") text = "0" + text;
        return text;
    case 2:
        text = f == 0 ? kx9::FormatC("%X", unsigned(v)) : GroupedFraction(v, f, 4, true);
        if (prefix != 0 && text != "0") text = (prefix == 1 ? "0x" : "0X") + text;
        return text;
    case 3:
        // Dividing by 2^f needs at most f decimals, so the text is exact: 5 with f = 2 gives
        // "1.25".
        return f == 0 ? kx9::FormatC("%i", value) : kx9::FormatC("%.*f", f, std::ldexp(value, -f));
    case 4:
        return TableText(bus_text, value);
    default:
        return "n/a";
    }
}

// Transient traces are sampled by from, to and step; AC traces by from, to, count and linear, with
// which choosing magnitude (0) or phase (1). A failed point returns an error text in place of the
// whole list, so callers must tell the two apart by content.
AnsiString CTrace::GetTraceString(double from, double to, double step, int count, int linear,
                                  int which) const {
    const CData* run = GetData(0);
    if (!run) run = GetData(-1);
    if (!run) return "No data";

    AnsiString text;
    const auto append = [&text](const AnsiString& item) {
        if (!text.empty()) text += ',';
        text += item;
    };
    if (transient) {
        int n = 1;
        if (step > 0) {
            // The 1 counts the starting point, and the extra 0.1 absorbs rounding: 0.3 / 0.1 comes
            // out just under 3 and still gives 4 points.
            const double points = std::trunc((to - from) / step + 1.1);
            // Beyond the int range the list would end at the run's last point anyway.
            if (points > 1) n = points < double(INT_MAX) ? int(points) : INT_MAX;
        }
        for (int i = 0; i < n; ++i) {
            const double t = n > 1 ? from + i * step : from;
            double y = 0.0;
            if (!run->GetDataPoint(t, &y, true)) return "No data at t=" + sprintf3(t, 12);
            append(sprintf3(y, 12));
        }
        return text;
    }

    // Logarithmic spacing takes log(from), so from must be positive.
    if (from <= 0 && linear == 0) return "Invalid range";
    if (count >= 10001) return "Number of points > 10000";
    // An empty or reversed range yields the single point at from, and the n - 1 divisor below is
    // used only when n > 1.
    const int n = from >= to ? 1 : std::max(count, 1);
    for (int i = 0; i < n; ++i) {
        double f = from;
        if (n > 1) {
            // Logarithmic points are evenly spaced in log(f): 1 to 100 with count 3 gives 1, 10
            // and 100.
            f = linear != 0
                    ? from + i * (to - from) / (n - 1)
                    : std::exp(std::log(from) + i * (std::log(to) - std::log(from)) / (n - 1));
        }
        double a = 0.0;
        double db = 0.0;
        double phase = 0.0;
        const bool ok = run->GetFreqDataPoint(f, &a, &db, &phase);
        // The dB value takes over before the isgood test, so a magnitude whose dB is not usable is
        // reported as invalid data.
        if (ac_vlog && ac_db) a = db;
        const double taken = which == 0 ? a : phase;
        if (!ok || ((which == 0 || which == 1) && !isgood(taken)))
            return "No data or invalid data at f=" + sprintf3(f, 12);
        if (which == 0 || which == 1) append(sprintf3(taken, 12));
    }
    return text;
}

// Widens min_y and max_y, and for AC the phase limits too, without resetting them. Calls for
// several runs therefore combine, and a fresh range needs the limits set to NaN beforehand.
void CTrace::CalcTraceMinMaxY(CData* run, double x0, double x1, bool scaled, bool hold) {
    if (!run || !isgood(x0) || !isgood(x1)) return;
    // Starts one point early so that the segment crossing x0 has its left end.
    run->GetFirst(std::max(run->Find(x0) - 1, 0));

    if (!transient) {
        double f = 0.0;
        double m = 0.0;
        double p = 0.0;
        while (run->GetNextFreqData(&f, &m, &p)) {
            double v = m;
            if (ac_out == 1) v = m * std::cos(p * kPi / 180);
            if (ac_out == 2) v = m * std::sin(p * kPi / 180);
            // On a logarithmic axis, values below 1e-30, including zero and negatives, stay out of
            // the range; their phase still counts.
            if (!(ac_vlog && v < 1e-30)) Enter(v, min_y, max_y);
            Enter(p, min_phase, max_phase);
            if (f >= x1) break;
        }
        return;
    }

    const auto enter = [&](double v) { Enter(scaled ? (v - mid) / scale : v, min_y, max_y); };
    double px = 0.0;
    double py = 0.0;
    bool havePrev = false;   // (px, py) is a point of the run
    bool prevBefore = false; // ... and lies before x0
    double x = 0.0;
    double y = 0.0;
    while (run->GetNext(&x, &y, hold)) {
        // Points before x0 are only remembered, as the left end for interpolation.
        if (x < x0) {
            px = x;
            py = y;
            havePrev = prevBefore = true;
            continue;
        }
        if (prevBefore) {
            if (x > x1) {
                // The whole range lies within this one segment.
                enter(Between(x0, px, py, x, y));
                // With points (0, 0) and (10, 10) and the range 2 to 3, the values 2 and 3 are
                // entered and 10 is not.
                enter(Between(x1, px, py, x, y));
                return;
            }
            if (x > px) enter(Between(x0, px, py, x, y));
            enter(y);
        } else if (havePrev && x > x1 && x > px) {
            // The segment leaves the range here, so the value at x1 counts and the point beyond it
            // does not.
            enter(Between(x1, px, py, x, y));
        } else {
            enter(y);
        }
        if (x >= x1) return;
        px = x;
        py = y;
        havePrev = true;
        prevBefore = false;
    }
}

double CTrace::GetMinT() const {
    double result = std::numeric_limits<double>::quiet_NaN();
    for (const auto& run : runs) {
        if (!run || run->GetCount() < 1) continue;
        double x = 0.0;
        double y = 0.0;
        run->GetDataAt(0, &x, &y, true);
        // A logarithmic axis cannot show x <= 0, so a run that starts there is represented by its
        // second point, or skipped if that is not positive either.
        if (ac_hlog && x <= 0) {
            if (run->GetCount() < 2) continue;
            run->GetDataAt(1, &x, &y, true);
            if (x <= 0) continue;
        }
        // Written as a negated comparison so that it also holds while result is still NaN; with no
        // usable run, NaN is returned.
        if (!std::isnan(x) && !(x >= result)) result = x;
    }
    return result;
}

double CTrace::GetMaxT() const {
    double result = std::numeric_limits<double>::quiet_NaN();
    for (const auto& run : runs) {
        if (!run || run->GetCount() < 1) continue;
        double x = 0.0;
        double y = 0.0;
        run->GetDataAt(run->GetCount() - 1, &x, &y, true);
        if (ac_hlog && x <= 0) continue;
        if (!std::isnan(x) && !(x <= result)) result = x;
    }
    return result;
}

void CTrace::AddScaleHistory() {
    const AnsiString entry = sprintf3(scale, 12);
    TStringList list;
    SetStringListCommaText(&list, scale_history);
    // A stored history may hold repeats or more than ten entries; neither survives.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list[i] == entry) list.Delete(i);
    // Cuts the list to nine so that the new entry, placed first, makes at most ten.
    while (list.Count() >= 10)
        list.Delete(list.Count() - 1);
    list.Insert(0, entry);
    scale_history = GetStringListCommaText(&list);
}
