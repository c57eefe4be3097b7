#pragma once
// The point store of one trace in one run: (t, y) pairs of a transient run or
// (f, magnitude, phase in degrees) triples of an AC run, in blocks of 256
// points cut from chunks of 65,536 points. Points are never moved once
// written, so a point index i always lies in block i / 256 at position
// i % 256. When no further chunk can be had, the oldest chunk is given up and
// reused, so that a long run keeps its newest points instead of failing.
// Where a whole chunk no longer fits, chunks of one block are taken, so that
// a store smaller than a chunk still keeps its newest blocks.
//
// The store has no lock of its own: every access that can overlap a running
// worker holds the analysis lock, readers included (lookups write the
// reading position and the block summaries).

#include "platform/Text.h"
#include "solver/Annotations.h"
#include "solver/FastDisplay.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

class CTrace;
class CTran;

inline constexpr int kDataBlockShift = 8;
inline constexpr int kDataBlockPoints = 1 << kDataBlockShift; // 256
inline constexpr int kDataChunkBlocks = 256;
inline constexpr int kDataChunkPoints = kDataBlockPoints * kDataChunkBlocks; // 65,536

// Storage width in bytes of one fixed-step sample of the given sample type
// (1 to 8); 0 for any other type.
int SampleWidth(int sampleType);

class CDataBlock {
public:
    int sample_type = 0; // 0: points stored as doubles; 1 to 8: fixed-step samples
    int stride = 2;      // doubles per stored point
    int bytes_per_point = 16;
    // Fixed-step samples: x = x_zero + i * x_step, y = (stored - y_offset) * y_scale + y_zero.
    double x_zero = 0.0;
    double x_step = 1.0;
    double y_zero = 0.0;
    double y_scale = 1.0;
    double y_offset = 0.0;
    std::byte* data = nullptr; // first point of the block inside its chunk
    int count = 0;
    std::byte* chunk = nullptr;
    int index_in_chunk = 0;
    double y_max = 0.0; // extremes of the stored y (AC: magnitude), kept while appending
    double y_min = 0.0;
    // Block summary for the measurements.
    double sum_min = 0.0;
    double sum_max = 0.0;
    double sum_integral = 0.0;
    double sum_integral2 = 0.0; // integral of the square
    double sum_phase_min = 0.0;
    double sum_phase_max = 0.0;
    bool sum_valid = false; // the summary covers positions 0 to 255

    double* Doubles() const { return reinterpret_cast<double*>(data); }

    // x and y of fixed-step sample i; false outside 0 .. count - 1 and for a
    // block of points stored as doubles.
    bool GetBlockDataAt(int i, double* x, double* y) const;
    // y_max and y_min from the block's points; nothing for an empty block.
    void CreateBlockFD();
    // The summary over positions from .. to (limited to the block's points).
    void CalcBlock(int from, int to, const CTrace* trace, double shift);

private:
    double SampleY(int i) const;
};

class CData {
public:
    static constexpr int kMeasurements = 13;
    static constexpr std::uint64_t kNoMemoryLimit = std::numeric_limits<std::uint64_t>::max();

    // analysis is the analysis whose memory statistic counts this run's
    // chunks (the analysis of the trace's list); either may be null.
    explicit CData(CTrace* trace, CTran* analysis = nullptr);
    ~CData();
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;

    CTrace* trace;
    CTran* analysis;
    int run_id = 0;
    int announced_size = 0; // points announced by the document's "Data" element
    int data_id = 0;        // id given by the "Data" element, the run id once loaded
    // Data compression: a repeated value moves the last point instead of
    // adding one. Set from the document's "dc" setting when the run is made.
    bool compress = true;
    // Bytes of chunks this run may hold; a chunk beyond it counts as an
    // allocation that failed (the oldest chunk is reused).
    std::uint64_t memory_limit = kNoMemoryLimit;

    CFastDisplay fast_display;
    std::unique_ptr<CAnnotations> annotations; // null only when its allocation failed
    std::vector<double> spectrum;              // n magnitudes, then n phases
    double spectrum_step = 0.0;
    std::array<double, kMeasurements> results;
    std::array<double, kMeasurements> phase_results;

    int GetCount() const { return count_; }
    int GetBlockCount() const { return int(blocks_.size()); }
    CDataBlock* GetBlock(int i) const;
    std::uint64_t GetOwnBytes() const { return own_bytes_; }
    int GetStride() const { return stride_; }
    int GetBytesPerPoint() const { return bytes_per_point_; }
    int GetSampleType() const { return sample_type_; }
    bool IsMerging() const { return merging_; }

    // Makes the run a fixed-step run (sample type 1 to 8) or a run of doubles
    // (type 0, the scaling kept). Refused, with nothing changed, when the run
    // holds blocks, when the type is outside 0 .. 8, or for a fixed-step type
    // when x_step is not finite and above 0 or x_zero is not finite.
    bool SetSampleType(int sampleType, double xZero, double xStep, double yZero, double yScale,
                       double yOffset);
    double GetXZero() const { return x_zero_; }
    double GetXStep() const { return x_step_; }
    double GetYZero() const { return y_zero_; }
    double GetYScale() const { return y_scale_; }
    double GetYOffset() const { return y_offset_; }

    // Empties the run: cache, blocks and chunks, spectrum. Annotations,
    // fixed-step settings, announced size and run id stay.
    void ClearData();

    // Appends a transient point; false when it could not be stored or when
    // storing it gave up the oldest chunk. A time that is NaN or below the
    // last stored time is refused (false, nothing stored).
    bool AddDataPoint(double t, double y);
    // Appends an AC point, with the same results; no data compression. A
    // frequency below the last stored one is put into its place so that the
    // frequencies stay in order; a NaN frequency is refused.
    bool AddFreqDataPoint(double f, double a, double b);
    // Appends the AC point and moves it down to its place in frequency order.
    bool InsertFreqDataPoint(double f, double a, double b);
    // Overwrites the first stored point. Refused (false) when t is NaN or
    // beyond the second point's time, which would break the order of x.
    bool ReplaceDataPoint(double t, double y);
    // Cuts the next block from the current chunk (or a new or reused one) and
    // appends it to the list; null when none could be made.
    CDataBlock* NewBlock();

    // Index of the last point at or before x (within 1e-12 relative), -1 for none.
    int Find(double x) const;
    // Point i, x with the trace's shift; levels turns digital and bus values
    // into logic levels. Zeros and false outside 0 .. count - 1.
    bool GetDataAt(int i, double* x, double* y, bool levels) const;
    // Points i, i + 1, ... as GetDataAt reads them, at most n and none beyond the block of
    // point i, into x and y; answers how many were read (0 outside 0 .. count - 1). A whole
    // drawing of a long run reads its points this way.
    int GetBlockDataAt(int i, int n, double* x, double* y, bool levels) const;
    // The value at time t, linear between points; NaN and false outside the run.
    bool GetDataPoint(double t, double* y, bool levels) const;
    // The AC value at frequency f as the graph windows show it.
    bool GetFreqDataPoint(double f, double* a, double* db, double* phase) const;
    // The AC value at frequency f as the expression evaluator reads it.
    bool GetFreqDataPointFormula(double f, double* a, double* phase) const;

    // Sequential reading.
    bool GetFirst(int i);
    bool GetNext(double* x, double* y, bool levels);
    bool GetNextFreqData(double* f, double* a, double* b);

    // t of the last point plus the trace's shift; NaN for an empty run.
    double GetLastTime() const;

    // The points as raw binary data, block after block, no header.
    bool Save(std::FILE* file) const;
    // Reads n points in the same layout into new blocks; stops at the end of
    // the data. The number of points read.
    int Open(std::FILE* file, int n);

    // Appends one fixed-step sample of the run's sample width; false for a
    // run of doubles, when no block could be made, or when the oldest chunk
    // was given up.
    bool AddBlockData(const void* sample);
    // Every point: the stored doubles block after block, or (x, y) pairs with
    // the levels conversion for a fixed-step run.
    std::vector<double> Copy() const;
    // Appends n points of stride doubles each; nothing for a fixed-step run.
    // Stops, false, at a point whose x is NaN or below the last stored x.
    bool Paste(const double* buffer, int n);
    // This run becomes a copy of the source's points and layout; false when
    // not every point could be copied.
    bool Duplicate(const CData& source);

    // Measurements of the trace between two cursors, in the order of
    // VarNames; "delta" and "pp" are formed when asked for.
    enum EMeasurement : int {
        kLeft,
        kRight,
        kDelta,
        kMin,
        kMax,
        kPp,
        kMean,
        kRms,
        kSd,
        kFreq,
        kPeriod,
        kSlope,
        kIntegral
    };
    // The measurement part of a trace name ("rms", "phase.max", "(1m)")
    // between the cursors of the trace's list. False when the name is not a
    // measurement; found becomes true only when a value came out.
    bool GetTraceValue(const AnsiString& name, double* value, bool* found);
    // The same with the cursors given.
    bool GetTraceValueAt(const AnsiString& name, double left, double right, double* value,
                         bool* found);
    // Every transient result between the two positions; period and frequency
    // only when asked for, since they read every point.
    void CalcTranData(bool withFrequency, double left, double right);
    // Every AC result and phase result between the two positions.
    void CalcFreqData(bool, double left, double right);
    // A result by index; false (value NaN) when it has none. The unnamed
    // argument has no effect.
    bool GetDataVar(int index, double, double* value) const;
    bool GetFreqDataVar(int index, double, double* value, bool db) const;
    bool GetFreqDataVarPhase(int index, double, double* value) const;

    // The x of the nearest peak (or dip) from x walking forward or backward.
    bool FindMax(double* x, bool forward, bool maximum) const;
    // The frequency of the nearest crossing of magnitude 1 from x.
    bool FindGain(double* x, bool forward) const;
    // The spectrum bin at the reading position, then the next.
    bool GetNextFFTData(double* f, double* a, double* b);
    // This run becomes the source's spectrum without its bin 0.
    void PasteFFT(CData* source);
    // Unwraps the stored phases of an AC run.
    void AdjustPhase();
    void Annotate(double t);
    // Removes and deletes the annotation; nothing when it is not in the list.
    void DeleteAnnotation(CAnnotation* annotation);

    // Operations the rest of the program does not need yet.
    std::byte* GetBlockData(int i) const;
    bool GetAdr(int i, int* block, int* position) const;
    // AC point i: f with the trace's shift, a and b as stored; zeros and false outside
    // 0 .. count - 1 and for a fixed-step run.
    bool GetFreqDataAt(int i, double* f, double* a, double* b) const;
    double* GetPhaseDataPointer(int i) const;
    void ClearTranData();
    void ClearFFTData();

private:
    // Sums of the block summaries over points ib .. ie and the segments
    // between the blocks.
    struct SBodySums {
        double min = 0.0, max = 0.0, phase_min = 0.0, phase_max = 0.0;
        double integral = 0.0, integral2 = 0.0;
    };
    SBodySums SumBlocks(int ib, int ie);
    // ib, the first point after L, and ie, the last at or before R; a cursor
    // beyond the data moves to its end. False when the cursors leave no span.
    bool SpanPoints(double* L, double* R, int* ib, int* ie) const;
    // The whole-block summaries hold values read with the trace's mode,
    // logic threshold and output view: a change of these makes them stale.
    void CheckSummaries();
    struct SSummaryKey {
        int mode = 0;
        double threshold = 0.0;
        int view = 0;
    };
    SSummaryKey summary_key_;
    double BusScale() const;
    double Shift() const;
    int TraceMode() const;
    double LevelOf(double y) const;
    bool Append(double x, double y, double b);
    bool AllocateChunk();
    void ReleaseChunks();
    void AddMemory(std::uint64_t bytes);
    void SubMemory(std::uint64_t bytes);
    int FindFixed(double x) const;
    double* PointAt(int i) const {
        return blocks_[i >> kDataBlockShift]->Doubles() + (i & (kDataBlockPoints - 1)) * stride_;
    }
    bool FreqPointAt(int i, double* f, double* a, double* p, bool view) const;
    // Point i = Find(f) and, when f lies beyond it, point i + 1 with the
    // weight towards it (logarithmic in frequency on a logarithmic axis).
    struct SFreqSpan {
        double f0 = 0.0, a0 = 0.0, p0 = 0.0;
        double f1 = 0.0, a1 = 0.0, p1 = 0.0;
        double w = 0.0;
        bool between = false;
    };
    bool FreqSpan(double f, bool view, SFreqSpan* s) const;

    int sample_type_ = 0;
    int stride_;
    int bytes_per_point_;
    int count_ = 0;
    std::uint64_t own_bytes_ = 0;
    std::vector<std::unique_ptr<CDataBlock>> blocks_;
    // x of the first point of every block that holds points: Find searches
    // this compact copy instead of touching one block record per step.
    std::vector<double> first_x_;
    struct SChunk {
        std::unique_ptr<std::byte[]> bytes;
        int blocks = 0; // kDataChunkBlocks, or 1 where a whole chunk did not fit
    };
    std::deque<SChunk> chunks_; // oldest first
    std::byte* current_chunk_ = nullptr;
    int current_blocks_ = 0; // the blocks of the current chunk
    int blocks_cut_ = 0;
    int prefaulted_blocks_ = 0; // blocks of the current chunk whose pages were asked in
    double x_zero_ = 0.0;
    double x_step_ = 1.0;
    double y_zero_ = 0.0;
    double y_scale_ = 1.0;
    double y_offset_ = 0.0;
    bool merging_ = false;
    double* last_point_ = nullptr;
    bool dropped_ = false; // the last NewBlock gave up the oldest chunk
    int read_index_ = 0;   // reading position of GetFirst and GetNext
};

// The measurement names, in the order of CData::EMeasurement.
inline constexpr std::array<const char*, CData::kMeasurements> VarNames = {
    "left", "right", "delta", "min",    "max",   "pp",      "mean",
    "rms",  "sd",    "freq",  "period", "slope", "integral"};
