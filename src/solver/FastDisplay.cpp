/*
 * Reduces a trace to a few rows per pixel column and thins its data-point markers, so that
 * redrawing depends on the window width and not on the number of points. CreateFastDisplay has to
 * come first because it sizes the records. They are then filled either by FillFastDisplay, which
 * maps a run's blocks to pixels and adds them through AddSpan, or by the column steps, which take
 * pixels already mapped. Both ways append to columns_ and stop counting at capacity - 2. Markers
 * have their own storage, set up by CreateFastDisplayDataPoints and used by AddMarker.
 */
#include "solver/FastDisplay.h"

#include "document/Trace.h"
#include "solver/Data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr double kPixelLimit = 1073741824.0; // 2^30: far outside any window, safe to add to

// Gives the memory back; assigning {} would keep the capacity.
template <typename T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

} // namespace

bool PixelFromDouble(double v, int* pixel) {
    // On NaN the target keeps its old value, so the result must be tested before the pixel is
    // used.
    if (std::isnan(v)) return false;
    // Floor puts -0.5 at pixel -1, where truncation would pull it into column 0. The limits apply
    // before the cast because converting an out-of-range double to int is undefined; infinities
    // end on them too.
    const double f = std::floor(v);
    *pixel = f < -kPixelLimit ? -int(kPixelLimit) : f > kPixelLimit ? int(kPixelLimit) : int(f);
    return true;
}

void CFastDisplay::ClearFastDisplay() {
    Release(columns_);
    count_ = 0;
    Release(markers);
    Release(row_coverage);
    for (auto& bit : bit_caches)
        bit.reset();
}

bool CFastDisplay::CreateFastDisplay(CTrace* owner, int pixelWidth) {
    trace = owner;
    if (trace) {
        bus = trace->mode == 2;
        digital = trace->mode == 1;
        digital_style = trace->dig_style;
        if (digital || bus) {
            // Truncated toward zero like the graph window's mapping; a mapping
            // not yet set gives row 0 instead of an undefined conversion.
            const auto row = [&](double v) {
                const double r = std::trunc(v * trace->map_y_factor + trace->map_y_offset);
                int px = 0;
                return PixelFromDouble(r, &px) ? px : 0;
            };
            // Rows of logic levels 1 and 0: with factor -100 and offset 150 they are 50 and 150.
            high_row = row(1.0);
            low_row = row(0.0);
        }
    } else {
        // A null owner makes a per-bit cache: digital, and never a bus, so the creation of bit
        // caches below goes one level deep.
        bus = false;
        digital = true;
    }
    ClearFastDisplay();
    // The margin keeps pixelWidth + 10 within int, both as the record count and as the width
    // handed to the bit caches.
    if (pixelWidth < 0 || pixelWidth > std::numeric_limits<int>::max() - 20) return false;
    width = pixelWidth;
    try {
        columns_.assign(std::size_t(pixelWidth) + 10, SFastColumn{});
    } catch (const std::bad_alloc&) {
        Release(columns_);
        return false;
    }
    count_ = 0;

    if (trace && bus && trace->bus_content >= 0) {
        const int bits = trace->bus_bits != 0 ? trace->bus_bits : trace->data_bits;
        for (int b = 0; b < bits && b < kMaxBitCaches; ++b) {
            std::unique_ptr<CFastDisplay> bit(new (std::nothrow) CFastDisplay);
            // Running out of memory here still returns true, so later entries of bit_caches can be
            // null.
            if (!bit) break;
            bit->CreateFastDisplay(nullptr, pixelWidth + 10);
            bit_caches[std::size_t(b)] = std::move(bit);
        }
    }
    return true;
}

bool CFastDisplay::CreateFastDisplayDataPoints(int markerSize, int rows) {
    marker_size = markerSize;
    // Keeps rows + 2 * markerSize within int, the type in which AddMarker holds the entry count.
    if (markerSize < 0 || rows < 0 || rows > std::numeric_limits<int>::max() / 2 - markerSize)
        return false;
    try {
        markers.clear();
        markers.reserve(1024);
        // Entry i stands for row i - markerSize: with size 3 and 100 rows, 106 entries cover rows
        // -3 to 102.
        row_coverage.assign(std::size_t(rows) + 2 * std::size_t(markerSize), kNoCoverage);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const SFastColumn* CFastDisplay::GetColumn(int i) const {
    return i >= 0 && i < count_ ? &columns_[std::size_t(i)] : nullptr;
}

bool CFastDisplay::AddSpan(int column, int enter, int minRow, int maxRow, int leave) {
    if (count_ > 0) {
        SFastColumn& last = columns_[std::size_t(count_ - 1)];
        // Only the last record is compared, so a column the trace comes back to later gets a
        // second record.
        if (last.column == column) {
            if (minRow < last.min_row) last.min_row = minRow;
            if (maxRow > last.max_row) last.max_row = maxRow;
            last.leave = leave;
            return true;
        }
    }
    // Tested after the extension above, so the last column can still grow when the records are
    // full.
    if (count_ >= GetCapacity() - 2) return false;
    columns_[std::size_t(count_++)] = SFastColumn{column, enter, minRow, maxRow, leave};
    return true;
}

bool CFastDisplay::AddPixel(int column, int row) {
    return AddSpan(column, row, row, row, row);
}

// Appends to the records already present. False also means that they filled up partway; those
// added until then stay.
bool CFastDisplay::FillFastDisplay(CData& run, double xFactor, double xOffset, double yFactor,
                                   double yOffset) {
    if (!HasRecords()) return false;
    const double shift = run.trace ? run.trace->shift : 0.0;
    const auto columnOf = [&](double x, int* c) {
        return PixelFromDouble((x + shift) * xFactor + xOffset, c) && *c >= 0 && *c < width;
    };
    const auto rowOf = [&](double y, int* r) { return PixelFromDouble(y * yFactor + yOffset, r); };

    bool ok = true;
    for (int b = 0; b < run.GetBlockCount() && ok; ++b) {
        const CDataBlock& block = *run.GetBlock(b);
        if (block.count <= 0) continue;
        if (block.sample_type == 0) {
            const int stride = block.stride;
            const double* d = block.Doubles();
            const double* lastPoint = d + (block.count - 1) * stride;
            // x never decreases: a block wholly left or right of the window adds nothing.
            const double cx0 = (d[0] + shift) * xFactor + xOffset;
            const double cx1 = (lastPoint[0] + shift) * xFactor + xOffset;
            // Both ends must lie on the same side; a block with one end on each side crosses the
            // window and is kept. A NaN position fails these comparisons and goes on to the point
            // loop.
            if ((cx0 < 0.0 && cx1 < 0.0) || (cx0 >= width && cx1 >= width)) continue;
            int c0 = 0;
            int c1 = 0;
            int r0 = 0;
            int r1 = 0;
            int rlo = 0;
            int rhi = 0;
            // A block inside one column is one vertical line from its extremes.
            if (columnOf(d[0], &c0) && columnOf(lastPoint[0], &c1) && c0 == c1 &&
                rowOf(d[1], &r0) && rowOf(lastPoint[1], &r1) && rowOf(block.y_min, &rlo) &&
                rowOf(block.y_max, &rhi)) {
                // A negative yFactor turns the extremes around: with factor -10 and offset 100, y
                // from 2 to 5 gives rows 80 and 50.
                if (rlo > rhi) std::swap(rlo, rhi);
                ok = AddSpan(c0, r0, rlo, rhi, r1);
                continue;
            }
            for (int k = 0; k < block.count && ok; ++k) {
                int c = 0;
                int r = 0;
                if (columnOf(d[k * stride], &c) && rowOf(d[k * stride + 1], &r))
                    ok = AddPixel(c, r);
            }
        } else {
            for (int k = 0; k < block.count && ok; ++k) {
                double x = 0.0;
                double y = 0.0;
                int c = 0;
                int r = 0;
                if (block.GetBlockDataAt(k, &x, &y) && columnOf(x, &c) && rowOf(y, &r))
                    ok = AddPixel(c, r);
            }
        }
    }
    return ok;
}

bool CFastDisplay::AddColumn(int column, int first, int low, int high, int last) {
    if (!HasRecords()) return false;
    const int n = count_;
    if (column < 0 || n == 0) {
        columns_[0] = SFastColumn{column, first, low, high, last};
        // The count stays, so points at columns -5 and then -2 leave one entry, for -2.
        if (n != 0) return false;
        count_ = 1;
        return true;
    }
    // AddColumnStep extended the last entry when it has this column. n never exceeds
    // capacity - 2, so entry n exists.
    columns_[std::size_t(n)] = SFastColumn{column, first, low, high, last};
    // When full, the entry just written stays uncounted and the next call overwrites it: at
    // capacity 12 the count stops at 10 and entry 10 is reused.
    if (n >= GetCapacity() - 2) return false;
    count_ = n + 1;
    return true;
}

void CFastDisplay::AddColumnSteps(const int* columns, const int* rows, int n) {
    int k = 0;
    while (k < n) {
        const int column = columns[k];
        if (count_ > 0 && column >= 0 && columns_[std::size_t(count_ - 1)].column == column) {
            SFastColumn e = columns_[std::size_t(count_ - 1)];
            do {
                const int r = rows[k];
                e.leave = r;
                if (r > e.max_row) e.max_row = r;
                if (r < e.min_row) e.min_row = r;
            } while (++k < n && columns[k] == column);
            columns_[std::size_t(count_ - 1)] = e;
        } else {
            // Later points of the same column extend this entry on the next pass, provided it was
            // counted.
            AddColumn(column, rows[k], rows[k], rows[k], rows[k]);
            ++k;
        }
    }
}

bool CFastDisplay::AddMarker(int x, int y) {
    if (!HasMarkers()) return false;
    const int ms = marker_size;
    const int rows = int(row_coverage.size());
    const long long row = (long long)y + ms;
    // An x equal to the coverage passes; only smaller ones are refused.
    if (row >= rows || row < 0 || x < row_coverage[std::size_t(row)]) return false;
    if (!markers.empty()) {
        const SMarkerPoint& prev = markers.back();
        // Both distances must be below the marker size, so a marker straight below the previous
        // one by ms or more is kept.
        if (std::llabs((long long)x - prev.x) < ms && std::llabs((long long)y - prev.y) < ms)
            return false;
    }
    markers.push_back(SMarkerPoint{x, y});
    const int reach = ms >= 4 ? ms / 2 : 2;
    const long long covered = (long long)x + reach;
    const int until = int(std::min<long long>((long long)y + 2 * ms, rows));
    // Entries y to y + 2 * ms - 1 stand for rows y - ms to y + ms - 1. With ms 4, a marker at (50,
    // 20) sets entries 20 to 27 to 52, which refuses x below 52 in rows 16 to 23.
    for (int r = std::max(y, 0); r < until; ++r)
        row_coverage[std::size_t(r)] = int(std::min<long long>(covered, kPixelLimit));
    // Growing as soon as the room is used up leaves a free slot for the next push_back, which
    // therefore need not allocate outside the try.
    if (markers.size() == markers.capacity()) {
        try {
            markers.reserve(markers.capacity() + 1024);
        } catch (const std::bad_alloc&) {
            Release(markers); // no further markers for this cache
        }
    }
    return true;
}
