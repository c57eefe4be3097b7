/*
 * Stores the points of one run in fixed-size blocks cut from larger memory chunks, and serves
 * lookups, interpolation and block summaries over them. Every block but the last is full, so point
 * i sits in block i >> kDataBlockShift at position i & kPosMask. Points enter at the end; when the
 * last block is full NewBlock cuts another, and if no chunk can be had it drops the points of the
 * oldest one. Raw points are interleaved doubles (x, y, and b for AC), while sampled points hold
 * one scaled number and take x from their index. Stored x excludes the trace's shift, which
 * lookups and indexed reads apply. The sample type has to be set before the first block exists.
 */
#include "solver/Data.h"

#include "document/Trace.h"
#include "document/Tran.h"
#include "platform/Prefault.h"
#include "solver/DataValues.h"
#include "values/Compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Masking stands in for a remainder only because a block's point count is a power of two.
constexpr int kPosMask = kDataBlockPoints - 1;

using kx9::data::InLogRange;
using kx9::data::ModeOf;
using kx9::data::ViewOf;

// Copies the bytes out because a packed sample need not be aligned for T.
template <typename T>
double Load(const std::byte* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return double(v);
}

} // namespace

// Type 0 means raw doubles and has no sample width, so it gives 0 like any type outside 1 to 8.
int SampleWidth(int sampleType) {
    static constexpr int widths[9] = {0, 1, 1, 2, 2, 4, 4, 4, 8};
    return sampleType >= 1 && sampleType <= 8 ? widths[sampleType] : 0;
}

// ---- CDataBlock

double CDataBlock::SampleY(int i) const {
    const int width = SampleWidth(sample_type);
    double stored = 0.0;
    if (width > 0 && width <= bytes_per_point) {
        const std::byte* p = data + std::size_t(i) * std::size_t(bytes_per_point);
        switch (sample_type) {
        case 1: stored = Load<std::int8_t>(p); break;
        case 2: stored = Load<std::uint8_t>(p); break;
        case 3: stored = Load<std::int16_t>(p); break;
        case 4: stored = Load<std::uint16_t>(p); break;
        case 5: stored = Load<std::int32_t>(p); break;
        case 6: stored = Load<std::uint32_t>(p); break;
        case 7: stored = Load<float>(p); break;
        case 8: stored = Load<double>(p); break;
        default: break;
        }
    }
    // A stored 130 with offset 128, scale 0.5 and zero 1 reads as (130 - 128) * 0.5 + 1 = 2. A
    // type that does not fit the point's bytes is read as a stored 0.
    return (stored - y_offset) * y_scale + y_zero;
}

// Serves sampled blocks only: a raw block returns false and leaves x and y untouched. The x given
// is without the trace's shift.
bool CDataBlock::GetBlockDataAt(int i, double* x, double* y) const {
    if (sample_type == 0 || i < 0 || i >= count || !data) return false;
    *x = x_zero + i * x_step;
    *y = SampleY(i);
    return true;
}

// Scans all points again, for callers that moved, replaced or loaded some: the range may have
// shrunk, which widening it point by point cannot show. An empty block keeps its old range.
void CDataBlock::CreateBlockFD() {
    if (count <= 0 || !data) return;
    double lo = 0.0;
    double hi = 0.0;
    for (int i = 0; i < count; ++i) {
        const double y = sample_type == 0 ? Doubles()[i * stride + 1] : SampleY(i);
        if (i == 0 || y < lo) lo = y;
        if (i == 0 || y > hi) hi = y;
    }
    y_min = lo;
    y_max = hi;
}

// Summarises positions from to to, both included, into the sum_ fields. The integrals cover the
// steps between points of this range only, so the step from one block to the next is not in them.
// An empty range leaves the old sums in place with sum_valid false.
void CDataBlock::CalcBlock(int from, int to, const CTrace* trace, double shift) {
    const bool whole = from == 0 && to == kDataBlockPoints - 1;
    // The kept summary is returned without a look at trace or shift, so after a change of either
    // ClearTranData has to run first. A partial range overwrites the same fields and so ends their
    // validity.
    if (whole && sum_valid) return;
    sum_valid = false;
    from = std::max(from, 0);
    to = std::min(to, count - 1);
    if (from > to || !data) return;

    const bool ac = stride >= 3;
    const double xshift = (trace ? trace->shift : 0.0) + shift;
    const int mode = ac ? 0 : ModeOf(trace);
    double xp = 0.0;
    double yp = 0.0;
    for (int k = from; k <= to; ++k) {
        double x = 0.0;
        double y = 0.0;
        double b = 0.0;
        if (sample_type == 0) {
            const double* p = Doubles() + k * stride;
            x = p[0];
            y = p[1];
            if (ac) b = p[2];
        } else {
            GetBlockDataAt(k, &x, &y);
        }
        x += xshift;
        y = ac ? ViewOf(trace, y, b) : kx9::data::LevelOf(trace, y);
        if (k == from) {
            sum_min = sum_max = y;
            sum_integral = sum_integral2 = 0.0;
            if (ac) sum_phase_min = sum_phase_max = b;
        } else {
            // With a non-zero mode, a level of 1 at x 2 followed by 0 at x 5 adds 1 * 3. The
            // square integral stays 0 there, and for AC data both integrals do.
            const double dx = x - xp;
            if (!ac && mode != 0) {
                sum_integral += yp * dx; // a logic value holds until the next point
            } else if (!ac) {
                sum_integral += kx9::data::LineIntegral(yp, y, dx);
                sum_integral2 += kx9::data::SquareIntegral(yp, y, dx);
            }
            sum_min = std::min(sum_min, y);
            sum_max = std::max(sum_max, y);
            if (ac) {
                sum_phase_min = std::min(sum_phase_min, b);
                sum_phase_max = std::max(sum_phase_max, b);
            }
        }
        xp = x;
        yp = y;
    }
    // Only a full block keeps its summary: a partial one still receives points.
    if (whole && count == kDataBlockPoints) sum_valid = true;
}

// ---- CData

CData::CData(CTrace* ownerTrace, CTran* ownerAnalysis)
    : trace(ownerTrace), analysis(ownerAnalysis),
      annotations(new (std::nothrow) CAnnotations(this)) {
    // A store without a trace counts as transient: 2 doubles or 16 bytes a point, against 3
    // doubles or 24 bytes for AC. The annotations may be null here, as their allocation does not
    // throw.
    const bool transient = !trace || trace->transient;
    stride_ = transient ? 2 : 3;
    bytes_per_point_ = 8 * stride_;
    results.fill(kNaN);
    phase_results.fill(kNaN);
}

// Only the trace's current run hands its annotations back, so destroying an older run leaves the
// trace's own alone. ClearData then takes the memory off the analysis' account.
CData::~CData() {
    if (trace && trace->current_run == this && annotations && trace->annotations)
        trace->annotations->CopyAnnotations(annotations.get());
    ClearData();
}

CDataBlock* CData::GetBlock(int i) const {
    return i >= 0 && i < int(blocks_.size()) ? blocks_[i].get() : nullptr;
}

double CData::Shift() const {
    return trace ? trace->shift : 0.0;
}

int CData::TraceMode() const {
    return ModeOf(trace);
}

double CData::LevelOf(double y) const {
    return kx9::data::LevelOf(trace, y);
}

void CData::AddMemory(std::uint64_t bytes) {
    if (analysis) analysis->AddMemory(bytes);
}

void CData::SubMemory(std::uint64_t bytes) {
    if (analysis) analysis->SubMemory(bytes);
}

bool CData::SetSampleType(int sampleType, double xZero, double xStep, double yZero,
                          double yScale, double yOffset) {
    // Blocks copy the type, width and scaling when they are cut, so a change is refused once one
    // exists. A refusal leaves the old settings untouched.
    if (!blocks_.empty() || sampleType < 0 || sampleType > 8) return false;
    if (sampleType != 0 && !(isgood(xStep) && xStep > 0.0 && isgood(xZero))) return false;
    sample_type_ = sampleType;
    bytes_per_point_ = sampleType == 0 ? 8 * stride_ : SampleWidth(sampleType);
    x_zero_ = xZero;
    x_step_ = xStep;
    y_zero_ = yZero;
    y_scale_ = yScale;
    y_offset_ = yOffset;
    return true;
}

// Blocks only point into the chunks, so both go together. own_bytes_ is reported before it is
// zeroed, and the null current_chunk_ makes the next NewBlock allocate. count_ is left to the
// caller.
void CData::ReleaseChunks() {
    blocks_.clear();
    first_x_.clear();
    chunks_.clear();
    SubMemory(own_bytes_);
    own_bytes_ = 0;
    current_chunk_ = nullptr;
    current_blocks_ = 0;
    blocks_cut_ = 0;
}

// Empties the store but keeps its sample type, stride and scaling, so it can be filled again in
// the same form.
void CData::ClearData() {
    fast_display.ClearFastDisplay();
    ReleaseChunks();
    count_ = 0;
    merging_ = false;
    last_point_ = nullptr;
    read_index_ = 0;
    ClearFFTData();
}

bool CData::AllocateChunk() {
    const std::uint64_t block_bytes =
        std::uint64_t(kDataBlockPoints) * std::uint64_t(bytes_per_point_);
    // A whole chunk, else one block where the limit leaves no room for a chunk: a store
    // below one chunk still keeps its newest points. A heap that refuses a chunk is not
    // pressed for its last blocks.
    for (const int blocks : {kDataChunkBlocks, 1}) {
        const std::uint64_t bytes = std::uint64_t(blocks) * block_bytes;
        // Testing bytes against the limit first keeps the unsigned subtraction from wrapping. With
        // a limit of 100, 50 held and 60 wanted, 50 > 40 skips this size.
        if (bytes > memory_limit || own_bytes_ > memory_limit - bytes) continue;
        std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[bytes]);
        if (!chunk) return false;
        current_chunk_ = chunk.get();
        current_blocks_ = blocks;
        prefaulted_blocks_ = 0;
        chunks_.push_back({std::move(chunk), blocks});
        own_bytes_ += bytes;
        AddMemory(bytes);
        return true;
    }
    return false;
}

// Adds an empty block at the end, or returns nullptr when there is neither memory nor an old block
// to give up. It can lower count_, so callers work out their block index again afterwards, and
// dropped_ tells them that old points went.
CDataBlock* CData::NewBlock() {
    dropped_ = false;
    std::unique_ptr<CDataBlock> block(new (std::nothrow) CDataBlock);
    if (!block) return nullptr;
    block->sample_type = sample_type_;
    block->stride = stride_;
    block->bytes_per_point = bytes_per_point_;
    // Has to come before the drop below, which may erase the very block that x continues from.
    if (sample_type_ != 0) {
        // x continues from the block before, also after old blocks were given up.
        block->x_zero = blocks_.empty()
                            ? x_zero_
                            : blocks_.back()->x_zero + x_step_ * double(kDataBlockPoints);
        block->x_step = x_step_;
        block->y_zero = y_zero_;
        block->y_scale = y_scale_;
        block->y_offset = y_offset_;
    }
    if (!current_chunk_) {
        if (!AllocateChunk()) {
            if (blocks_.empty()) return nullptr;
            // Give up the oldest chunk and cut from it again.
            std::byte* oldest = blocks_.front()->chunk;
            auto it = std::find_if(chunks_.begin(), chunks_.end(),
                                   [&](const SChunk& c) { return c.bytes.get() == oldest; });
            if (it == chunks_.end()) return nullptr;
            std::size_t k = 0;
            // Blocks of one chunk are neighbours, so the run at the front is all that has to go.
            // Later points move down: if the run held 512 points, point 512 becomes point 0.
            while (k < blocks_.size() && blocks_[k]->chunk == oldest) {
                count_ -= blocks_[k]->count;
                ++k;
            }
            blocks_.erase(blocks_.begin(), blocks_.begin() + std::ptrdiff_t(k));
            // Sampled stores keep no first_x_ entries, hence the smaller of the two counts.
            first_x_.erase(first_x_.begin(),
                           first_x_.begin() + std::ptrdiff_t(std::min(k, first_x_.size())));
            // Moving the chunk out before the erase keeps its memory alive at the same address, so
            // oldest stays valid. It goes to the end of the list as the newest chunk, and
            // own_bytes_ does not change.
            SChunk reused = std::move(*it);
            chunks_.erase(it);
            current_blocks_ = reused.blocks;
            chunks_.push_back(std::move(reused));
            current_chunk_ = oldest;
            prefaulted_blocks_ = current_blocks_; // its pages are in use already
            dropped_ = true;
            // With a single chunk the last point went too, and its memory is about to be
            // overwritten, so AddDataPoint must not compare with it.
            if (blocks_.empty()) last_point_ = nullptr;
            // The reading position may now lie beyond the points.
            read_index_ = std::min(read_index_, count_);
        }
        blocks_cut_ = 0;
    }
    block->index_in_chunk = blocks_cut_++;
    block->chunk = current_chunk_;
    const std::size_t block_bytes = std::size_t(kDataBlockPoints) * std::size_t(bytes_per_point_);
    block->data = current_chunk_ + std::size_t(block->index_in_chunk) * block_bytes;
    if (block->index_in_chunk >= prefaulted_blocks_) {
        // The next blocks of a fresh chunk come in with one request, as many as were cut
        // from it before (at least 16 kB): far fewer page faults, and a chunk's pages are
        // resident only once at least half of them hold points.
        const int k = block->index_in_chunk;
        // With blocks of 4096 bytes least is 4: block 0 brings in blocks 0 to 3, block 4 brings in
        // 4 to 7 and block 8 brings in 8 to 15, as far as the chunk reaches.
        const int least = std::max(1, int(16384 / block_bytes));
        const int end = std::min(current_blocks_, k + std::max(k, least));
        kx9::PrefaultPages(block->data, std::size_t(end - k) * block_bytes);
        prefaulted_blocks_ = end;
    }
    // A chunk cut to its end is no longer current, so the next block allocates or reuses one.
    if (blocks_cut_ == current_blocks_) current_chunk_ = nullptr;
    CDataBlock* result = block.get();
    blocks_.push_back(std::move(block));
    return result;
}

// Stores a raw point without checking the order of x, which is the callers' task. False means
// either that nothing was stored or that the point was stored at the cost of old ones; count_ and
// last_point_ are right in both cases.
bool CData::Append(double x, double y, double b) {
    if (count_ == std::numeric_limits<int>::max()) return false;
    bool dropped = false;
    if ((count_ >> kDataBlockShift) >= int(blocks_.size())) {
        if (!NewBlock()) return false;
        dropped = dropped_;
    }
    // count_ is read anew because NewBlock may have dropped points and lowered it.
    CDataBlock& block = *blocks_[count_ >> kDataBlockShift];
    const int pos = count_ & kPosMask;
    double* d = block.Doubles() + pos * stride_;
    d[0] = x;
    d[1] = y;
    if (stride_ == 3) d[2] = b;
    last_point_ = d;
    // Each raw block adds its first x to first_x_, the index that Find searches before it looks
    // into a block.
    if (pos == 0) {
        first_x_.push_back(x);
        block.y_max = block.y_min = y;
    } else {
        if (y > block.y_max) block.y_max = y;
        if (y < block.y_min) block.y_min = y;
    }
    ++block.count;
    ++count_;
    if (trace) ++trace->not_drawn;
    return !dropped;
}

// Adds a transient point, refusing a time before the last one. A sampled store ignores the call
// and returns true.
bool CData::AddDataPoint(double t, double y) {
    if (sample_type_ != 0) return true;
    if (last_point_) {
        // Stored times never decrease: lookups rely on it.
        if (!(t >= last_point_[0])) return false;
        // A flat run is kept as its two ends. Of (0,5), (1,5), (2,5), (3,5) the second is appended
        // and turns merging on, and the later ones only move its time, leaving (0,5) and (3,5).
        if (compress) {
            const bool equal = CompareValues(y, last_point_[1]) == 0;
            if (merging_) {
                if (equal) {
                    last_point_[0] = t;
                    // The moved point may start its block.
                    if (((count_ - 1) & kPosMask) == 0 && !first_x_.empty()) first_x_.back() = t;
                    return true;
                }
                merging_ = false;
            } else if (equal) {
                // Equal here means within CompareValues, so the earlier end takes the new value
                // and the run is exactly level.
                last_point_[1] = y;
                merging_ = true;
            }
        }
    } else if (std::isnan(t)) {
        // Later NaN times already fail the >= test above; the first point has nothing to be
        // compared with.
        return false;
    }
    return Append(t, y, 0.0);
}

// Takes points in any order of frequency: one below the last is sorted in by InsertFreqDataPoint,
// the others are appended.
bool CData::AddFreqDataPoint(double f, double a, double b) {
    if (sample_type_ != 0 || stride_ != 3 || std::isnan(f)) return false;
    if (last_point_ && f < last_point_[0]) return InsertFreqDataPoint(f, a, b);
    return Append(f, a, b);
}

// Appends the point to gain a slot and then shifts higher frequencies up by one. Inserting 15 into
// 10, 20, 30 moves 30 and 20 and writes 15 at index 1. The copy in point is needed because the
// shift overwrites the appended slot.
bool CData::InsertFreqDataPoint(double f, double a, double b) {
    if (sample_type_ != 0 || stride_ != 3 || std::isnan(f)) return false;
    const double point[3] = {f, a, b};
    const bool stored = Append(f, a, b);
    if (count_ == 0) return stored;
    // Move the new point down past every point of a higher frequency.
    int i = count_ - 1;
    // The strict comparison puts a point after those of equal frequency. If Append stored nothing,
    // the last point is an old one already in order and nothing moves.
    while (i > 0 && PointAt(i - 1)[0] > f) {
        std::memcpy(PointAt(i), PointAt(i - 1), sizeof(double) * 3);
        --i;
    }
    if (i == count_ - 1) return stored;
    std::memcpy(PointAt(i), point, sizeof point);
    // From the insertion on, every block has changed points, so its range, first x and summary are
    // renewed.
    for (int k = i >> kDataBlockShift; k < int(blocks_.size()); ++k) {
        blocks_[k]->CreateBlockFD();
        blocks_[k]->sum_valid = false; // its points moved
        if (k < int(first_x_.size())) first_x_[k] = blocks_[k]->Doubles()[0];
    }
    last_point_ = PointAt(count_ - 1);
    return stored;
}

// Overwrites the first point, whose time may not pass the second's, so that the order Find needs
// survives. An empty or sampled store returns true with nothing done.
bool CData::ReplaceDataPoint(double t, double y) {
    if (blocks_.empty() || count_ == 0 || sample_type_ != 0) return true;
    if (std::isnan(t) || (count_ > 1 && t > PointAt(1)[0])) return false;
    double* p = PointAt(0);
    p[0] = t;
    p[1] = y;
    first_x_[0] = t;
    blocks_[0]->CreateBlockFD();
    blocks_[0]->sum_valid = false;
    return true;
}

// Gives the index of the last sample at or before x, counted from the first block still held, as
// older ones may be gone. From 0 with a step of 0.5, x = 1.7 gives int(3.4) = 3.
int CData::FindFixed(double x) const {
    const CDataBlock& first = *blocks_[0];
    const double x0 = first.x_zero;
    const double dx = first.x_step;
    // A step that is not finite and positive has no index to give.
    if (!(isgood(dx) && dx > 0.0 && isgood(x0))) return -1;
    if (!(x >= x0)) return -1;
    // Comes before the cast, since converting a double too large for int is undefined.
    if (x - x0 > double(count_ - 1) * dx) return count_ - 1;
    const int i = int((x - x0) / dx);
    return std::clamp(i, 0, count_ - 1);
}

// Gives the last point whose x is not above the one asked for, within CompareValues' tolerance, or
// -1 before the first point. Past the end it gives the last point, so callers decide whether that
// counts as a hit.
int CData::Find(double x) const {
    if (blocks_.empty() || count_ <= 0) return -1;
    x -= Shift();
    if (sample_type_ != 0) return FindFixed(x);
    if (CompareValues(PointAt(0)[0], x) > 0) return -1;
    // Throughout, lo starts at or before x and hi lies after it or past the end. With blocks
    // starting at 0, 10 and 20, x = 12 moves lo to 1 and then hi to 2, so block 1 is searched in
    // the same way.
    int lo = 0;
    int hi = int(first_x_.size());
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (CompareValues(first_x_[std::size_t(mid)], x) > 0)
            hi = mid;
        else
            lo = mid;
    }
    const CDataBlock& block = *blocks_[lo];
    const double* d = block.Doubles();
    int plo = 0;
    int phi = block.count;
    while (phi - plo > 1) {
        const int mid = (plo + phi) / 2;
        if (CompareValues(d[mid * stride_], x) > 0)
            phi = mid;
        else
            plo = mid;
    }
    return (lo << kDataBlockShift) + plo;
}

bool CData::GetDataAt(int i, double* x, double* y, bool levels) const {
    *x = 0.0;
    *y = 0.0;
    return GetBlockDataAt(i, 1, x, y, levels) == 1;
}

// Copies at most n points and never crosses a block's end, so a caller wanting more goes on from i
// plus the count returned. 0 means i is out of range or n is not positive.
int CData::GetBlockDataAt(int i, int n, double* x, double* y, bool levels) const {
    if (i < 0 || i >= count_ || n <= 0) return 0;
    // Setting the position bits and adding 1 gives the next block's first index: with 256 points a
    // block, i = 300 gives 511 + 1 = 512.
    const int end = std::min({count_, i + n, (i | kPosMask) + 1});
    int k = 0;
    if (sample_type_ != 0) {
        const CDataBlock* block = blocks_[i >> kDataBlockShift].get();
        while (i + k < end && block->GetBlockDataAt((i + k) & kPosMask, x + k, y + k))
            ++k;
    } else {
        const double* p = PointAt(i);
        for (; i + k < end; ++k, p += stride_) {
            x[k] = p[0];
            y[k] = p[1];
        }
    }
    const double shift = Shift();
    for (int j = 0; j < k; ++j)
        x[j] += shift;
    if (levels && TraceMode() != TRACE_ANALOG)
        for (int j = 0; j < k; ++j)
            y[j] = LevelOf(y[j]);
    return k;
}

// Interpolates between the points around t. Past the last point it succeeds only where t equals
// that point's time within the tolerance; on failure y is NaN.
bool CData::GetDataPoint(double t, double* y, bool levels) const {
    *y = kNaN;
    const int i = Find(t);
    if (i < 0 || i >= count_) return false;
    double x0 = 0.0;
    double y0 = 0.0;
    if (!GetDataAt(i, &x0, &y0, levels)) return false;
    if (i < count_ - 1) {
        if (levels && TraceMode() != 0) {
            *y = y0; // a logic value holds until the next point
            return true;
        }
        // Between (2,10) and (4,20), t = 3 gives 15. Two points at the same time give the first
        // one's value instead of a division by zero.
        double x1 = 0.0;
        double y1 = 0.0;
        if (!GetDataAt(i + 1, &x1, &y1, levels)) return false;
        *y = x1 > x0 ? y0 + (y1 - y0) * (t - x0) / (x1 - x0) : y0;
        return true;
    }
    if (CompareValues(x0, t) >= 0) {
        *y = y0;
        return true;
    }
    return false;
}

bool CData::FreqPointAt(int i, double* f, double* a, double* p, bool view) const {
    if (i < 0 || i >= count_ || sample_type_ != 0) return false;
    const double* d = PointAt(i);
    *f = d[0] + Shift();
    *p = stride_ >= 3 ? d[2] : 0.0;
    *a = view ? ViewOf(trace, d[1], *p) : d[1];
    return true;
}

// Finds the points around f and the weight w of the second, for both frequency readers. It fails
// outside the data, and on a logarithmic magnitude axis also where either magnitude is out of
// InLogRange.
bool CData::FreqSpan(double f, bool view, SFreqSpan* s) const {
    const int i = Find(f);
    if (i < 0 || i >= count_) return false;
    const bool vlog = trace && trace->ac_vlog;
    const bool hlog = trace && trace->ac_hlog;
    if (!FreqPointAt(i, &s->f0, &s->a0, &s->p0, view)) return false;
    if (vlog && !InLogRange(s->a0)) return false;
    s->between = false;
    if (i < count_ - 1) {
        if (!FreqPointAt(i + 1, &s->f1, &s->a1, &s->p1, view)) return false;
        if (vlog && !InLogRange(s->a1)) return false;
        // Two points at one frequency leave no width to divide by, so the first is used alone.
        if (!(s->f1 > s->f0)) return true;
        // The weight follows the axis: between 10 and 1000, f = 100 gives 0.5 on the logarithmic
        // axis and 90 / 990, about 0.09, on the linear one.
        if (hlog) {
            if (!(s->f0 > 0.0)) return false;
            s->w = std::log10(f / s->f0) / std::log10(s->f1 / s->f0);
        } else {
            s->w = (f - s->f0) / (s->f1 - s->f0);
        }
        s->between = true;
        return true;
    }
    return CompareValues(s->f0, f) >= 0; // at the last point within the tolerance
}

bool CData::GetFreqDataPoint(double f, double* a, double* db, double* phase) const {
    *a = *db = *phase = kNaN;
    SFreqSpan s;
    if (!FreqSpan(f, true, &s)) return false;
    const bool vlog = trace && trace->ac_vlog;
    const double db0 = vlog ? 20.0 * std::log10(s.a0) : kNaN;
    if (!s.between) {
        *a = s.a0;
        *db = db0;
        *phase = s.p0;
        return true;
    }
    // On a logarithmic axis the interpolation runs in dB: halfway between 1 and 100 is 20 dB, so a
    // is 10 and not 50.5. On a linear axis db stays NaN.
    if (vlog) {
        *db = db0 + (20.0 * std::log10(s.a1) - db0) * s.w;
        *a = std::pow(10.0, *db / 20.0);
    } else {
        *a = s.a0 + (s.a1 - s.a0) * s.w;
    }
    *phase = s.p0 + (s.p1 - s.p0) * s.w;
    return true;
}

// Reads the stored magnitudes without the trace's view, though FreqSpan still applies the axis
// settings to the weight and the range test.
bool CData::GetFreqDataPointFormula(double f, double* a, double* phase) const {
    *a = *phase = kNaN;
    SFreqSpan s;
    if (!FreqSpan(f, false, &s)) return false;
    // The evaluator always reads the magnitude linearly.
    *a = s.between ? s.a0 + (s.a1 - s.a0) * s.w : s.a0;
    *phase = s.between ? s.p0 + (s.p1 - s.p0) * s.w : s.p0;
    return true;
}

// Sets the position even when it is out of range; the next read then fails. GetNext and
// GetNextFreqData share this one position.
bool CData::GetFirst(int i) {
    read_index_ = i;
    return i >= 0 && i < count_;
}

bool CData::GetNext(double* x, double* y, bool levels) {
    if (read_index_ < 0 || read_index_ >= count_) return false;
    const bool ok = GetDataAt(read_index_, x, y, levels);
    ++read_index_;
    return ok;
}

bool CData::GetNextFreqData(double* f, double* a, double* b) {
    if (read_index_ < 0 || read_index_ >= count_) return false;
    const bool ok = FreqPointAt(read_index_, f, a, b, false);
    ++read_index_;
    return ok;
}

// An empty store asks for index -1, which fails and gives NaN. Otherwise the trace's shift is
// included.
double CData::GetLastTime() const {
    double x = 0.0;
    double y = 0.0;
    return GetDataAt(count_ - 1, &x, &y, false) ? x : kNaN;
}

// Writes the bare points block by block, with no count, type or scaling, so the reader has to know
// these. A failed write leaves the earlier blocks in the file.
bool CData::Save(std::FILE* file) const {
    if (!file) return false;
    for (const auto& block : blocks_) {
        if (block->count <= 0) continue;
        const std::size_t n = std::size_t(block->count);
        if (std::fwrite(block->data, std::size_t(bytes_per_point_), n, file) != n) return false;
    }
    return true;
}

// Appends up to n points in the form Save writes, with the type already set, and returns how many
// were read. That can exceed what is held at the end, if NewBlock dropped old ones.
int CData::Open(std::FILE* file, int n) {
    if (!file) return 0;
    int read = 0;
    while (read < n && count_ < std::numeric_limits<int>::max()) {
        if ((count_ >> kDataBlockShift) >= int(blocks_.size()) && !NewBlock()) break;
        CDataBlock& block = *blocks_[count_ >> kDataBlockShift];
        const int pos = count_ & kPosMask;
        const int want = std::min(n - read, kDataBlockPoints - pos);
        const std::size_t got =
            std::fread(block.data + std::size_t(pos) * std::size_t(bytes_per_point_),
                       std::size_t(bytes_per_point_), std::size_t(want), file);
        // A block cut just before stays empty at the end and takes the next point, since blocks
        // are chosen by count_.
        if (got == 0) break;
        if (pos == 0 && sample_type_ == 0) first_x_.push_back(block.Doubles()[0]);
        block.count += int(got);
        count_ += int(got);
        read += int(got);
        block.CreateBlockFD();
        if (int(got) < want) break;
    }
    // The next point must start its own flat run and not move the last one loaded.
    merging_ = false;
    last_point_ = sample_type_ == 0 && count_ > 0 ? PointAt(count_ - 1) : nullptr;
    return read;
}

// Copies one encoded sample of bytes_per_point_ bytes, its x following from its index. As with
// Append, false may also mean that it was stored but old points were dropped.
bool CData::AddBlockData(const void* sample) {
    if (sample_type_ == 0 || !sample || count_ == std::numeric_limits<int>::max()) return false;
    bool dropped = false;
    if ((count_ >> kDataBlockShift) >= int(blocks_.size())) {
        if (!NewBlock()) return false;
        dropped = dropped_;
    }
    CDataBlock& block = *blocks_[count_ >> kDataBlockShift];
    const int pos = count_ & kPosMask;
    std::memcpy(block.data + std::size_t(pos) * std::size_t(bytes_per_point_), sample,
                std::size_t(bytes_per_point_));
    ++block.count;
    ++count_;
    double x = 0.0;
    double y = 0.0;
    block.GetBlockDataAt(pos, &x, &y);
    if (pos == 0 || y > block.y_max) block.y_max = y;
    if (pos == 0 || y < block.y_min) block.y_min = y;
    return !dropped;
}

// A raw store gives its doubles as stored, stride_ to a point and without the shift, as Paste
// takes them. A sampled one gives x and y pairs with the shift and logic levels applied.
std::vector<double> CData::Copy() const {
    std::vector<double> out;
    if (sample_type_ == 0) {
        out.reserve(std::size_t(count_) * std::size_t(stride_));
        for (const auto& block : blocks_)
            out.insert(out.end(), block->Doubles(), block->Doubles() + block->count * stride_);
        return out;
    }
    out.reserve(std::size_t(count_) * 2);
    for (int i = 0; i < count_; ++i) {
        double x = 0.0;
        double y = 0.0;
        GetDataAt(i, &x, &y, true);
        out.push_back(x);
        out.push_back(y);
    }
    return out;
}

// Appends n points after those held and stops at the first NaN or decreasing x, keeping what went
// before. It also stops when Append reports a drop, though that point was stored.
bool CData::Paste(const double* buffer, int n) {
    if (sample_type_ != 0) return true;
    if (!buffer) return n <= 0;
    for (int k = 0; k < n; ++k) {
        const double* p = buffer + std::size_t(k) * std::size_t(stride_);
        if (std::isnan(p[0]) || (last_point_ && p[0] < last_point_[0])) return false;
        if (!Append(p[0], p[1], stride_ == 3 ? p[2] : 0.0)) return false;
    }
    merging_ = false;
    return true;
}

bool CData::Duplicate(const CData& source) {
    // Copying onto itself would otherwise clear the source first.
    if (&source == this) return true;
    ClearData();
    // The layout is taken over before any NewBlock, which sizes its memory by it.
    sample_type_ = source.sample_type_;
    stride_ = source.stride_;
    bytes_per_point_ = source.bytes_per_point_;
    x_zero_ = source.x_zero_;
    x_step_ = source.x_step_;
    y_zero_ = source.y_zero_;
    y_scale_ = source.y_scale_;
    y_offset_ = source.y_offset_;
    bool complete = true;
    // Each block is copied whole, then gets its own data, chunk and index back, or it would point
    // into the source's memory. This store's own limit applies, so old blocks may be dropped on
    // the way and the result is then false.
    for (const auto& from : source.blocks_) {
        CDataBlock* to = NewBlock();
        if (!to) return false;
        complete = complete && !dropped_;
        // Everything but where the points live.
        std::byte* data = to->data;
        std::byte* chunk = to->chunk;
        const int index = to->index_in_chunk;
        *to = *from;
        to->data = data;
        to->chunk = chunk;
        to->index_in_chunk = index;
        std::memcpy(to->data, from->data,
                    std::size_t(from->count) * std::size_t(bytes_per_point_));
        if (from->count > 0 && sample_type_ == 0) first_x_.push_back(to->Doubles()[0]);
        count_ += from->count;
    }
    last_point_ = sample_type_ == 0 && count_ > 0 ? PointAt(count_ - 1) : nullptr;
    return complete;
}

std::byte* CData::GetBlockData(int i) const {
    const CDataBlock* block = GetBlock(i);
    return block ? block->data : nullptr;
}

// Splits the index even when it is out of range, which only the result tells. With 256 points a
// block, 300 becomes block 1, position 44.
bool CData::GetAdr(int i, int* block, int* position) const {
    *block = i >> kDataBlockShift;
    *position = i & kPosMask;
    return i >= 0 && i < count_;
}

bool CData::GetFreqDataAt(int i, double* f, double* a, double* b) const {
    *f = *a = *b = 0.0;
    return FreqPointAt(i, f, a, b, false);
}

// Points at the stored doubles themselves, without the shift. The pointer is good only until the
// data is cleared or its chunk reused.
double* CData::GetPhaseDataPointer(int i) const {
    if (i < 0 || i >= count_ || sample_type_ != 0) return nullptr;
    return PointAt(i);
}

// Makes CalcBlock compute every block's summary again.
void CData::ClearTranData() {
    for (auto& block : blocks_) block->sum_valid = false;
}

void CData::ClearFFTData() {
    // The size is read before the clear, and whoever fills the spectrum has to have counted the
    // same bytes.
    SubMemory(std::uint64_t(spectrum.size()) * sizeof(double));
    spectrum.clear();
    spectrum.shrink_to_fit();
    spectrum_step = 0.0;
}
