// Measurements of a run between the two cursors of its trace list, and the
// few run operations built on the same point reading: peak and unity-gain
// search, spectrum reading, phase unwrapping and annotations.

#include "document/Trace.h"
#include "document/Traces.h"
#include "solver/Data.h"
#include "solver/DataValues.h"
#include "values/NumText.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

using kx9::data::InLogRange;
using kx9::data::LineIntegral;
using kx9::data::ModeOf;
using kx9::data::SquareIntegral;
using kx9::data::ViewIndexOf;

// NaN marks "no result" throughout these measurements: result slots start as NaN, and a slot still
// NaN when read makes the getter answer false.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Works as a remainder because the block size is a power of two: point 600 lies at position 600 &
// 255 = 88 of block 2.
constexpr int kPosMask = kDataBlockPoints - 1;
// Below this a magnitude or a frequency has no logarithm worth taking.
constexpr double kTiny = 1e-30;

// Smallest and largest of the values taken in; NaNs are left out.
struct SRange {
    // Both ends start as NaN, and the negated comparisons in Add are true against NaN, so the
    // first real value sets both ends. Written as v < lo and v > hi, they would never take a
    // value.
    double lo = kNaN;
    double hi = kNaN;
    void Add(double v) {
        if (std::isnan(v)) return;
        if (!(lo <= v)) lo = v;
        if (!(hi >= v)) hi = v;
    }
};

// y at x on the straight line through two points; the later value when they share x.
double LineAt(double xa, double ya, double xb, double yb, double x) {
    // The test also keeps the division away from a zero width when both points share one x.
    return xb > xa ? ya + (x - xa) * (yb - ya) / (xb - xa) : yb;
}

bool Value(double v, double* value) {
    *value = v;
    return !std::isnan(v);
}

// Either operand missing makes the difference missing, so a delta with one cursor outside the run
// gives no value rather than half of one.
bool Difference(double a, double b, double* value) {
    *value = kNaN;
    if (std::isnan(a) || std::isnan(b)) return false;
    *value = a - b;
    return true;
}

// A magnitude that InLogRange refuses leaves NaN and false instead of an infinite or undefined
// logarithm. A magnitude of 10 gives 20 dB.
bool Decibels(double r, double* db) {
    *db = kNaN;
    if (!InLogRange(r)) return false;
    *db = 20.0 * std::log10(r);
    return true;
}

// The position in VarNames is used directly as the EMeasurement index into the result arrays, so
// the table and the enumeration must keep the same order.
int MeasurementIndex(const AnsiString& name) {
    for (int k = 0; k < CData::kMeasurements; ++k)
        if (kx9::SameText(name, VarNames[std::size_t(k)])) return k;
    return -1;
}

} // namespace

// Divisor for the mean and for delta and pp. With bus_fp = 4 it is 16, so a difference of 32 reads
// as 2.
double CData::BusScale() const {
    // 2 to the power of the fraction bits, taken modulo 32 as a shift would.
    if (ModeOf(trace) == TRACE_BUS && trace->bus_fp >= 1)
        return std::ldexp(1.0, trace->bus_fp & 31);
    return 1.0;
}

// Has to run before any block summary is used. A changed mode, threshold or view alters the values
// read from the same stored points, so summaries built under the old key must not be mixed with
// new ones.
void CData::CheckSummaries() {
    const SSummaryKey key{ModeOf(trace), trace ? trace->dig_threshold : 0.0, ViewIndexOf(trace)};
    if (key.mode == summary_key_.mode && key.threshold == summary_key_.threshold &&
        key.view == summary_key_.view)
        return;
    ClearTranData();
    summary_key_ = key;
}

// Expects L <= R; the callers swap first. With points at 0, 1, 2, 3 and cursors at 0.5 and 2.5, ib
// is 1 and ie is 2. With cursors at 0.2 and 0.7, ib is 1 and ie is 0: ib > ie tells the caller
// that no point lies between them.
bool CData::SpanPoints(double* L, double* R, int* ib, int* ie) const {
    double x = 0.0;
    double y = 0.0;
    const int i1 = Find(*L);
    if (i1 >= count_ - 1) return false; // L at or after the last point
    *ib = i1 + 1;
    // L lies before the data, so the span starts at the first point. The caller's L moves too,
    // because the mean is later divided by R - L.
    if (i1 < 0) {
        *ib = 0;
        GetDataAt(0, &x, &y, false);
        *L = x;
    }
    const int i2 = Find(*R);
    if (i2 < 0) return false; // R before the first point
    *ie = i2;
    // The same at the other end: R moves back to the last point, which also means that no partial
    // segment follows ie.
    if (i2 >= count_ - 1) {
        *ie = count_ - 1;
        GetDataAt(*ie, &x, &y, false);
        *R = x;
    }
    return true;
}

// Needs ib <= ie. For points 200 to 600 it takes positions 200 to 255 of block 0, the whole of
// block 1 and positions 0 to 88 of block 2, then adds the two segments 255-256 and 511-512 that no
// single block covers.
CData::SBodySums CData::SumBlocks(int ib, int ie) {
    CheckSummaries();
    SBodySums sums;
    SRange range;
    SRange phase;
    const bool ac = stride_ >= 3;
    const bool logic = !ac && ModeOf(trace) != 0;
    const int first = ib >> kDataBlockShift;
    const int last = ie >> kDataBlockShift;
    for (int b = first; b <= last; ++b) {
        CDataBlock& block = *blocks_[std::size_t(b)];
        const int from = b == first ? ib & kPosMask : 0;
        const int to = b == last ? ie & kPosMask : kDataBlockPoints - 1;
        // A shift of 0 is enough here, since extremes do not depend on x and integrals use only
        // differences of x.
        block.CalcBlock(from, to, trace, 0.0);
        range.Add(block.sum_min);
        range.Add(block.sum_max);
        // An AC run has no integral measurements, so only the extremes of magnitude and phase are
        // gathered.
        if (ac) {
            phase.Add(block.sum_phase_min);
            phase.Add(block.sum_phase_max);
            continue;
        }
        sums.integral += block.sum_integral;
        sums.integral2 += block.sum_integral2;
        if (b == first) continue;
        // The segment from the last point of the block before to this block's first.
        double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
        GetDataAt((b << kDataBlockShift) - 1, &xa, &ya, true);
        GetDataAt(b << kDataBlockShift, &xb, &yb, true);
        // Logic values hold until the next point, so the segment is a rectangle of the earlier
        // value. The integral of the square is left out because RMS and deviation are not reported
        // for these modes.
        if (logic) {
            sums.integral += ya * (xb - xa);
        } else {
            sums.integral += LineIntegral(ya, yb, xb - xa);
            sums.integral2 += SquareIntegral(ya, yb, xb - xa);
        }
    }
    sums.min = range.lo;
    sums.max = range.hi;
    sums.phase_min = phase.lo;
    sums.phase_max = phase.hi;
    return sums;
}

// The integral is put together from three parts: the piece from L to the first point inside, the
// points ib to ie through SumBlocks, and the piece from the last point inside to R. For y = 10t
// sampled at 0, 1, 2, 3 with cursors 0.5 and 2.5 these are 3.75 + 15 + 11.25 = 30, and the mean
// over the span of 2 is 15.
void CData::CalcTranData(bool withFrequency, double L, double R) {
    results.fill(kNaN);
    phase_results.fill(kNaN);
    const bool logic = ModeOf(trace) != 0;
    double left = kNaN;
    double right = kNaN;
    // Read before the cursors are put in order, so left and right stay with the cursor they were
    // asked for and delta keeps its sign. A cursor outside the run gives NaN, which the range
    // later skips.
    GetDataPoint(L, &left, true);
    GetDataPoint(R, &right, true);
    results[kLeft] = left;
    results[kRight] = right;
    if (count_ <= 0 || std::isnan(L) || std::isnan(R)) return;

    double x = 0.0;
    double y = 0.0;
    if (count_ == 1) {
        GetDataAt(0, &x, &y, true);
        results[kMin] = results[kMax] = y;
        results[kMean] = y / BusScale();
        if (!logic) {
            results[kRms] = std::fabs(y); // a constant is its own RMS value
            results[kSd] = 0.0;
        }
        return;
    }
    // Cursors in either order measure the span between them.
    if (R < L) std::swap(L, R);

    int ib = 0;
    int ie = 0;
    if (!SpanPoints(&L, &R, &ib, &ie)) return;

    SRange range;
    double A = 0.0; // integral of the value
    double Q = 0.0; // integral of its square
    double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
    if (ib > ie) {
        // Both cursors between the same two points.
        GetDataAt(ie, &xa, &ya, true);
        GetDataAt(ib, &xb, &yb, true);
        // With both cursors at one place, a width of 1 makes A the value itself and Q its square.
        // The mean and RMS below then come out right without a division, while the integral is
        // reported as 0.
        const double span = R > L ? R - L : 1.0;
        if (!(xb > xa)) {
            // Two points at one instant: the later value over the whole span.
            range.Add(yb);
            A = yb * span;
            Q = yb * yb * span;
        } else if (logic) {
            range.Add(left);
            range.Add(right);
            A = ya * span;
        } else {
            range.Add(left);
            range.Add(right);
            const double yL = LineAt(xa, ya, xb, yb, L);
            const double yR = LineAt(xa, ya, xb, yb, R);
            A = LineIntegral(yL, yR, span);
            Q = SquareIntegral(yL, yR, span);
        }
    } else {
        range.Add(left);
        range.Add(right);
        GetDataAt(ib, &xb, &yb, true);
        range.Add(yb);
        // The piece between L and the first point inside. It is absent when ib is 0, because
        // SpanPoints has then moved L onto that point.
        if (ib > 0 && xb > L) {
            GetDataAt(ib - 1, &xa, &ya, true);
            if (logic) {
                A = ya * (xb - L);
            } else {
                const double yL = LineAt(xa, ya, xb, yb, L);
                A = LineIntegral(yL, yb, xb - L);
                Q = SquareIntegral(yL, yb, xb - L);
            }
        }
        const SBodySums body = SumBlocks(ib, ie);
        range.Add(body.min);
        range.Add(body.max);
        A += body.integral;
        Q += body.integral2;
        if (ie < count_ - 1) {
            GetDataAt(ie, &xa, &ya, true);
            if (logic) {
                A += ya * (R - xa);
            } else {
                GetDataAt(ie + 1, &xb, &yb, true);
                const double yR = LineAt(xa, ya, xb, yb, R);
                A += LineIntegral(ya, yR, R - xa);
                Q += SquareIntegral(ya, yR, R - xa);
            }
        }
    }

    results[kMin] = range.lo;
    results[kMax] = range.hi;
    // Uses the cursors as SpanPoints left them, so a cursor far outside the data does not dilute
    // the mean with time that has no points.
    const double span = R - L;
    results[kIntegral] = span == 0.0 ? 0.0 : A;
    double mean = A;
    double M = Q;
    if (span > 0.0) {
        mean = A / span;
        M = Q / span;
    } else if (ib <= ie) {
        // Every point at one instant: the value there.
        double v = kNaN;
        if (GetDataPoint(R, &v, true)) {
            mean = v;
            M = v * v;
        }
    }
    results[kMean] = mean / BusScale();
    if (!logic) {
        const double rms = M > 0.0 ? std::sqrt(M) : 0.0;
        // Mean square less squared mean, so an RMS of 5 and a mean of 3 give a deviation of 4.
        // Rounding can push the difference slightly below 0 for a nearly constant trace, which is
        // why it is limited before the root.
        const double var = rms * rms - mean * mean;
        results[kRms] = rms;
        results[kSd] = var > 0.0 ? std::sqrt(var) : 0.0;
    }

    if (!withFrequency) return;
    // Crossings of the mean, in the trace's own units (before the bus scaling).
    int rising = 0;
    // r1 and rn are the first and last rising crossings, s1 and sn the falling ones. Only these
    // and the counts are needed for an average period.
    int falling = 0;
    double r1 = 0.0, rn = 0.0, s1 = 0.0, sn = 0.0;
    bool previous = false;
    double xp = 0.0;
    double dp = 0.0;
    for (int i = ib; i <= ie; ++i) {
        if (!GetDataAt(i, &x, &y, true)) break;
        const double d = y - mean;
        if (std::isnan(d)) continue;
        // A value exactly on the mean counts as above it. As the two signs differ here, d - dp
        // cannot be 0.
        if (previous && (d >= 0.0) != (dp >= 0.0)) {
            // Linear interpolation of the crossing: from -1 at x = 1 to 3 at x = 2 it lies at 1 +
            // 1/4 = 1.25.
            const double xc = xp - (x - xp) * dp / (d - dp);
            if (d >= 0.0) {
                if (rising++ == 0) r1 = xc;
                rn = xc;
            } else {
                if (falling++ == 0) s1 = xc;
                sn = xc;
            }
        }
        previous = true;
        xp = x;
        dp = d;
    }
    // A period needs two crossings in the same direction. The direction with more of them is used,
    // rising on a tie, so the divisor is at least 1. Rising crossings at 1, 3 and 5 give (5 - 1) /
    // 2 = 2.
    if (rising <= 1 && falling <= 1) return;
    const double period = rising < falling ? (sn - s1) / (falling - 1) : (rn - r1) / (rising - 1);
    results[kPeriod] = period;
    // Crossings that all share one instant give a period of 0, and then the frequency stays
    // without a value.
    if (period > 0.0) results[kFreq] = 1.0 / period;
}

// Fills left, right, min and max for magnitude and phase, plus the slope. The other slots stay
// NaN, so asking for a mean or an RMS of an AC run yields no value.
void CData::CalcFreqData(bool, double L, double R) {
    results.fill(kNaN);
    phase_results.fill(kNaN);
    double left = kNaN, right = kNaN, phaseLeft = kNaN, phaseRight = kNaN, db = kNaN;
    GetFreqDataPoint(L, &left, &db, &phaseLeft);
    GetFreqDataPoint(R, &right, &db, &phaseRight);
    results[kLeft] = left;
    results[kRight] = right;
    phase_results[kLeft] = phaseLeft;
    phase_results[kRight] = phaseRight;
    if (count_ <= 0 || stride_ < 3 || sample_type_ != 0 || std::isnan(L) || std::isnan(R)) return;

    // The slope in dB per decade means something for magnitudes only.
    const bool slopes = ViewIndexOf(trace) == 0 && !(trace && trace->kind == TRACE_VSWR);
    double f = 0.0, a = 0.0, p = 0.0;
    if (count_ == 1) {
        FreqPointAt(0, &f, &a, &p, true);
        results[kMin] = results[kMax] = a;
        phase_results[kMin] = phase_results[kMax] = p;
        return;
    }
    // Kept apart because the swap and SpanPoints change L and R, while the slope at the end must
    // pair each magnitude with the cursor it was read at.
    const double cursorLeft = L;
    const double cursorRight = R;
    if (R < L) std::swap(L, R);

    int ib = 0;
    int ie = 0;
    if (!SpanPoints(&L, &R, &ib, &ie)) return;

    SRange range;
    SRange phase;
    if (ib > ie) {
        double fa = 0.0, ya = 0.0, pa = 0.0, fb = 0.0, yb = 0.0, pb = 0.0;
        FreqPointAt(ie, &fa, &ya, &pa, true);
        FreqPointAt(ib, &fb, &yb, &pb, true);
        if (fb == fa) {
            range.Add(yb);
            phase.Add(pb);
        } else {
            range.Add(left);
            range.Add(right);
            phase.Add(phaseLeft);
            phase.Add(phaseRight);
            // Slope of the one segment that holds both cursors, in dB per decade: magnitude 1 at 1
            // kHz and 0.5 at 2 kHz give -6.02 / 0.301 = -20. It remains the result when the
            // cursors coincide; otherwise the slope between the cursors replaces it below.
            if (slopes && fa > kTiny && fb > kTiny && ya > kTiny && yb > kTiny)
                results[kSlope] = 20.0 * std::log10(yb / ya) / std::log10(fb / fa);
        }
    } else {
        range.Add(left);
        range.Add(right);
        phase.Add(phaseLeft);
        phase.Add(phaseRight);
        FreqPointAt(ib, &f, &a, &p, true);
        range.Add(a);
        phase.Add(p);
        const SBodySums body = SumBlocks(ib, ie);
        range.Add(body.min);
        range.Add(body.max);
        phase.Add(body.phase_min);
        phase.Add(body.phase_max);
    }
    results[kMin] = range.lo;
    results[kMax] = range.hi;
    phase_results[kMin] = phase.lo;
    phase_results[kMax] = phase.hi;

    // The order of the cursors does not matter, since swapping them inverts both ratios. A NaN
    // magnitude fails the comparison, so no slope is formed from a missing value.
    if (slopes && left > kTiny && right > kTiny && cursorLeft != cursorRight &&
        cursorLeft > kTiny && cursorRight > kTiny)
        results[kSlope] = 20.0 * std::log10(left / right) / std::log10(cursorLeft / cursorRight);
}

// Reads what the last CalcTranData left behind and computes only delta and pp, whose own slots are
// never filled.
bool CData::GetDataVar(int index, double, double* value) const {
    *value = kNaN;
    if (index < 0 || index >= kMeasurements) return false;
    if (index == kDelta || index == kPp) {
        const bool delta = index == kDelta;
        if (!Difference(results[delta ? kRight : kMax], results[delta ? kLeft : kMin], value))
            return false;
        *value /= BusScale();
        return true;
    }
    return Value(results[std::size_t(index)], value);
}

bool CData::GetFreqDataVar(int index, double, double* value, bool db) const {
    *value = kNaN;
    if (index < 0 || index >= kMeasurements) return false;
    const bool pair = index == kDelta || index == kPp;
    const double hi = results[index == kDelta ? kRight : kMax];
    const double lo = results[index == kDelta ? kLeft : kMin];
    if (!db) return pair ? Difference(hi, lo, value) : Value(results[std::size_t(index)], value);
    // In decibels a difference is taken between the two logarithms, so it expresses a ratio: 10
    // against 1 gives 20 dB, not the decibels of 9.
    if (pair) {
        double dbHi = kNaN;
        double dbLo = kNaN;
        return Decibels(hi, &dbHi) && Decibels(lo, &dbLo) && Difference(dbHi, dbLo, value);
    }
    switch (index) {
    case kLeft:
    case kRight:
    case kMin:
    case kMax:
        return Decibels(results[std::size_t(index)], value);
    default:
        return Value(results[std::size_t(index)], value); // the slope is in dB already
    }
}

bool CData::GetFreqDataVarPhase(int index, double, double* value) const {
    *value = kNaN;
    if (index < 0 || index >= kMeasurements) return false;
    if (index == kDelta) {
        // A phase counts only where the matching magnitude has a value; the same rule holds for pp
        // and the single results below.
        if (std::isnan(results[kLeft]) || std::isnan(results[kRight])) return false;
        return Difference(phase_results[kRight], phase_results[kLeft], value);
    }
    if (index == kPp) {
        if (std::isnan(results[kMin]) || std::isnan(results[kMax])) return false;
        return Difference(phase_results[kMax], phase_results[kMin], value);
    }
    if (std::isnan(results[std::size_t(index)])) return false;
    return Value(phase_results[std::size_t(index)], value);
}

// The return value says whether the name was understood, found whether a value came out. A known
// measurement without a result therefore returns true and leaves value and found untouched, so the
// caller must set found to false beforehand.
bool CData::GetTraceValueAt(const AnsiString& name, double L, double R, double* value,
                            bool* found) {
    AnsiString what = name;
    bool phase = false;
    if (what.size() >= 5 && kx9::SameText(std::string_view(what).substr(0, 5), "phase")) {
        phase = true; // "phase" and one separator, as in phase.max
        what = what.size() > 6 ? what.substr(6) : AnsiString();
    }
    // An empty name, or "phase" alone, asks for the value at the right cursor.
    if (what.empty()) what = "right";
    const bool ac = stride_ >= 3;
    const bool db = trace && trace->ac_vlog && trace->ac_db;

    if (what[0] == '(') {
        // A value request: the number between the brackets.
        const AnsiString text = what.size() >= 2 ? what.substr(1, what.size() - 2) : AnsiString();
        double at = 0.0;
        // Text that is no number makes the whole name unknown, unlike a valid position outside the
        // run, which is understood but has no value.
        if (!indig(text, at)) return false;
        double v = kNaN;
        if (!ac) {
            if (!GetDataPoint(at, &v, false)) return true;
        } else {
            double a = kNaN, d = kNaN, p = kNaN;
            if (!GetFreqDataPoint(at, &a, &d, &p)) return true;
            v = phase ? p : db ? d : a;
        }
        *value = v;
        *found = true;
        return true;
    }

    const int index = MeasurementIndex(what);
    if (index < 0) return false;
    double v = kNaN;
    bool ok = false;
    // The results are computed anew on each request and overwrite those of the one before. The
    // phase prefix matters only for an AC run.
    if (!ac) {
        // Period and frequency read every point: only when asked for.
        CalcTranData(index == kFreq || index == kPeriod, L, R);
        ok = GetDataVar(index, 0.0, &v);
    } else {
        CalcFreqData(false, L, R);
        ok = phase ? GetFreqDataVarPhase(index, 0.0, &v) : GetFreqDataVar(index, 0.0, &v, db);
    }
    if (ok) {
        *value = v;
        *found = true;
    }
    return true;
}

bool CData::GetTraceValue(const AnsiString& name, double* value, bool* found) {
    // Without a trace list there are no cursors: measurements give no value.
    const CTraces* list = trace ? trace->owner : nullptr;
    // NaN cursors make the calculations stop early, but a request such as "(1m)" still works
    // because it carries its own position.
    return GetTraceValueAt(name, list ? list->left_cursor : kNaN, list ? list->right_cursor : kNaN,
                           value, found);
}

// Walks until the values have risen and then fall. From the first of 5, 3, 4, 6, 2 it passes the
// initial fall and stops at 6. Without any rise it settles on the starting point. On success x is
// moved onto a stored point.
bool CData::FindMax(double* x, bool forward, bool maximum) const {
    if (count_ <= 0) return false;
    const bool ac = stride_ >= 3;
    auto read = [&](int i, double* px, double* pv) {
        double p = 0.0;
        *pv = kNaN;
        if (ac ? FreqPointAt(i, px, pv, &p, true) : GetDataAt(i, px, pv, true)) {
            // A dip is searched as a peak of the negated values, so the walk below needs only one
            // direction of comparison.
            if (!maximum) *pv = -*pv;
        }
    };
    const int start = std::clamp(Find(*x), 0, count_ - 1);
    const int step = forward ? 1 : -1;
    double xj = 0.0, vj = 0.0;
    read(start, &xj, &vj);
    int peak = start;
    bool rising = false;
    for (int j = start;;) {
        const int k = j + step;
        if (k < 0 || k >= count_) {
            if (rising) peak = j; // rising up to the end
            break;
        }
        double xk = 0.0, vk = 0.0;
        read(k, &xk, &vk);
        // Points sharing one x form a vertical jump and are not judged as a rise or fall; the walk
        // goes on from the last of them.
        if (xk != xj) {
            if (vk > vj) {
                rising = true;
            } else if (vk < vj && rising) {
                peak = j;
                break;
            }
        }
        j = k;
        xj = xk;
        vj = vk;
    }
    double v = 0.0;
    read(peak, x, &v);
    return true;
}

// Answers the first stored point on the other side of 1, or exactly on it, without interpolation:
// magnitudes 4, 2, 0.5 at 10, 100, 1000 give 1000 going forward from 10. With no crossing, x
// becomes the starting point's frequency and the answer is still true; only an empty run gives
// false.
bool CData::FindGain(double* x, bool forward) const {
    if (count_ <= 0) return false;
    const int i = std::clamp(Find(*x), 0, count_ - 1);
    double f = 0.0, a = 0.0;
    GetDataAt(i, &f, &a, false);
    if (a == 1.0) return true;
    const bool above = a > 1.0;
    const int step = forward ? 1 : -1;
    for (int j = i + step; j >= 0 && j < count_; j += step) {
        double fj = 0.0, aj = 0.0;
        GetDataAt(j, &fj, &aj, false);
        if (above ? aj <= 1.0 : aj >= 1.0) {
            *x = fj;
            return true;
        }
    }
    *x = f;
    return true;
}

// Shares read_index_ with the sequential point reading, so the two cannot be interleaved. With 4
// bins, bin 1 takes its magnitude from entry 1 and its phase from entry 5.
bool CData::GetNextFFTData(double* f, double* a, double* b) {
    const int n = int(spectrum.size() / 2);
    if (read_index_ < 0 || read_index_ >= n) return false;
    const int j = read_index_++;
    *f = j * spectrum_step;
    *a = spectrum[std::size_t(j)];
    *b = spectrum[std::size_t(n + j)];
    return true;
}

void CData::PasteFFT(CData* source) {
    if (!source) return;
    // Copied first: the source may be this run, whose spectrum ClearData releases.
    const std::vector<double> bins = source->spectrum;
    const double step = source->spectrum_step;
    ClearData();
    const int n = int(bins.size() / 2);
    // Checked after ClearData, so the run ends up empty even when the spectrum cannot be taken
    // over.
    if (n < 2 || stride_ != 3 || sample_type_ != 0) return;
    std::vector<double> points;
    points.reserve(std::size_t(n - 1) * 3);
    for (int j = 1; j < n; ++j) { // bin 0 has no place on a frequency axis
        points.push_back(j * step);
        points.push_back(bins[std::size_t(j)]);
        points.push_back(bins[std::size_t(n + j)]);
    }
    Paste(points.data(), n - 1);
    AdjustPhase();
}

// Folds each phase into -180 to 180 and adds a running offset of whole turns. Phases 170, -170,
// -10 become 170, 190, 350.
void CData::AdjustPhase() {
    if (stride_ < 3 || sample_type_ != 0) return;
    double previous = 0.0;
    double offset = 0.0;
    for (int i = 0; i < count_; ++i) {
        double* point = PointAt(i);
        double p = std::fmod(point[2], 360.0);
        if (p > 180.0)
            p -= 360.0;
        else if (p < -180.0)
            p += 360.0;
        // Only a jump from beyond 90 on one side to beyond 90 on the other counts as a wrap; a
        // step from 80 to -100 is left as it is.
        if (previous > 90.0 && p < -90.0)
            offset += 360.0;
        else if (previous < -90.0 && p > 90.0)
            offset -= 360.0;
        point[2] = p + offset;
        // The folded phase is remembered, not the unwrapped one, because the wrap test compares
        // values within -180 to 180.
        previous = p;
    }
    ClearTranData(); // the phase summaries no longer hold
}

void CData::Annotate(double t) {
    if (!annotations) return;
    // Both failures, no list or no memory, leave the run without the new mark and raise no error.
    // On success the list takes ownership.
    std::unique_ptr<CAnnotation> annotation(new (std::nothrow) CAnnotation(this));
    if (!annotation) return;
    annotation->t = t;
    annotations->AddAnnotation(std::move(annotation));
}

void CData::DeleteAnnotation(CAnnotation* annotation) {
    if (!annotations || !annotation) return;
    for (int i = 0; i < annotations->GetAnnotationsSize(); ++i) {
        // Matched by address only, so a pointer that is not in the list is never dereferenced. The
        // annotation is gone after the removal, and the caller must drop its pointer.
        if (annotations->GetAnnotationAt(i) == annotation) {
            annotations->RemoveAnnotationAt(i);
            return;
        }
    }
}
