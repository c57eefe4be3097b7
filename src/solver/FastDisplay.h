#pragma once
// The per-run cache from which the transient graph window redraws a trace:
// for every pixel column the trace touches, the rows at which it enters and
// leaves the column and the smallest and largest rows it reaches there, plus
// the data-point marker bookkeeping. Its size follows the window width, not
// the number of points.

#include <array>
#include <memory>
#include <vector>

class CData;
class CTrace;

// The graph window's drawing-style record of one trace during one drawing pass. The cache only
// owns its memory; the graph window's drawing functions initialise and use it.
struct SDrawStyle {
    int line_mode = 0; // the trace's "simple_line": 1 draws segments between points
    int dp_mode = 0;   // the trace's "simple_dp": the callers draw markers when 1
    int width = 1;     // line width, or the phase line width in the AC window's phase pane
    int last_x = 0;    // the pixel of the last move
    int last_y = 0;
    bool jump = false; // set, with its count cleared, by a long move
    long long jump_count = 0;
};

// One pixel column of a trace. Rows grow downwards, so min_row is the
// highest point on screen and max_row the lowest.
struct SFastColumn {
    int column = 0;
    int enter = 0;
    int min_row = 0;
    int max_row = 0;
    int leave = 0;
};

struct SMarkerPoint {
    int x = 0;
    int y = 0;
};

class CFastDisplay {
public:
    static constexpr int kMaxBitCaches = 16;
    static constexpr int kNoCoverage = -100;

    CFastDisplay() : draw_style(std::make_unique<SDrawStyle>()) {}
    CFastDisplay(const CFastDisplay&) = delete;
    CFastDisplay& operator=(const CFastDisplay&) = delete;

    CTrace* trace = nullptr; // null for a per-bit cache
    int marker_size = 1;
    std::vector<SMarkerPoint> markers; // capacity() is the room the window grows by 1024
    std::vector<int> row_coverage;     // per row plus marker size at both ends; -100 none
    bool digital = false;
    int digital_style = 0;
    int last_row = 0;
    int last_column = 0;
    int high_row = 0;
    int low_row = 0;
    bool bus = false;
    int width = 0;
    std::array<std::unique_ptr<CFastDisplay>, kMaxBitCaches> bit_caches;
    std::unique_ptr<SDrawStyle> draw_style;

    // Releases the column records, the markers, the row coverage and every bit
    // cache; the trace, the flags and the drawing-style record stay.
    void ClearFastDisplay();

    // Prepares an empty cache for width pixel columns (room for width + 10
    // records). False, with no records, for a negative width or when the
    // records cannot be allocated.
    bool CreateFastDisplay(CTrace* trace, int width);

    // Room for 1024 marker points and rows + 2 * markerSize coverage entries
    // of -100. False when either cannot be allocated or the sizes are negative.
    bool CreateFastDisplayDataPoints(int markerSize, int rows);

    // Column records in use and the room for them.
    int GetCount() const { return count_; }
    int GetCapacity() const { return int(columns_.size()); }
    const SFastColumn* GetColumn(int i) const;
    bool HasRecords() const { return !columns_.empty(); }

    // The trace reaches row in column: extends the last record when it is that
    // column, else starts a new one. False when the records are full (count
    // may not exceed capacity - 2) or the cache has none.
    bool AddPixel(int column, int row);
    // A stretch of points inside one column, known by its first and last rows
    // and its extremes (a whole block drawn as one vertical line).
    bool AddSpan(int column, int enter, int minRow, int maxRow, int leave);

    // Fills the records from a run's points with the given pixel mapping
    // (column = floor(x * xFactor + xOffset), row = floor(y * yFactor +
    // yOffset)); points outside columns 0 .. width - 1 or with no finite
    // pixel are left out. A block whose points all fall into one column is
    // taken from its stored extremes without reading its points.
    bool FillFastDisplay(CData& run, double xFactor, double xOffset, double yFactor,
                         double yOffset);

    // The graph window's column step for a point, or a run of points, in one pixel column with
    // its first, lowest, highest and last row. A column left of the plot (below 0), or the first
    // of all, replaces entry 0, so that the line enters the plot from the last point before it;
    // another column than the last entry's starts an entry, counted while the count stays below
    // capacity - 2 (beyond that it is overwritten by the next one); the last entry's column
    // grows. True when an entry was counted. Nothing (false) without records.
    bool AddColumnStep(int column, int first, int low, int high, int last) {
        // Inline: a whole drawing of a long run takes this step for most of its points.
        const int n = count_;
        if (n > 0 && column >= 0) {
            SFastColumn& prev = columns_[std::size_t(n - 1)];
            if (prev.column == column) {
                prev.leave = last;
                if (high > prev.max_row) prev.max_row = high;
                if (low < prev.min_row) prev.min_row = low;
                return false;
            }
        }
        return AddColumn(column, first, low, high, last);
    }

    // AddColumnStep(columns[k], rows[k], rows[k], rows[k], rows[k]) for k = 0 .. n - 1 in
    // turn, with the entry being extended kept at hand.
    void AddColumnSteps(const int* columns, const int* rows, int n);

    // Markers exist from CreateFastDisplayDataPoints until a clear or a failed growth.
    bool HasMarkers() const { return markers.capacity() > 0 && !row_coverage.empty(); }
    // A data-point marker at (x, y), thinned: none within the marker size of the previous one
    // and none in a row that an earlier marker still covers at x. True when it was added.
    bool AddMarker(int x, int y);

private:
    // AddColumnStep for a point that does not extend the last entry.
    bool AddColumn(int column, int first, int low, int high, int last);
    std::vector<SFastColumn> columns_;
    int count_ = 0;
};

// A pixel coordinate from a double: floor, limited to +-2^30, false for NaN.
bool PixelFromDouble(double v, int* pixel);
