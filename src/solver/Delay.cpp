/*
 * Keeps timed records in a queue of fixed-size chunks: WriteDelay appends at the end, while
 * GetDelay moves a read position forward and interpolates there. Once the reader has left the
 * first chunk, DropFirstChunk unlists it and may keep it as the spare that the next full chunk
 * calls for. The reader cannot go back, so requested times should not decrease. The analysis, if
 * set, is told of each listed chunk gained or lost; the spare is not counted.
 */
#include "solver/Delay.h"

#include "document/Tran.h"
#include "values/Compare.h"

#include <limits>
#include <new>

CDelay::CDelay(bool two_values) : m_values(two_values ? 3 : 2) {}

CDelay::~CDelay() {
    ClearDelay();
}

std::uint64_t CDelay::ChunkBytes() const {
    return std::uint64_t(kChunkRecords) * std::uint64_t(m_values) * sizeof(double);
}

void CDelay::SetAnalysis(CTran* tran) {
    if (tran == m_analysis) return;
    const std::uint64_t held = ChunkBytes() * m_chunks.size();
    if (m_analysis) m_analysis->SubMemory(held);
    m_analysis = tran;
    if (m_analysis) m_analysis->AddMemory(held);
}

const double* CDelay::Record(int j) const {
    return m_chunks[std::size_t(j / kChunkRecords)].get() + (j % kChunkRecords) * m_values;
}

bool CDelay::WriteDelay(double t, double v, double z) {
    // The record index must stay an int.
    if (m_count == std::numeric_limits<int>::max()) return false;
    // True exactly when the listed chunks are full, also after a drop, which takes 1024 records
    // off the count along with one chunk. The count rises last, so a failure leaves the records as
    // they were.
    if (m_count % kChunkRecords == 0) {
        std::unique_ptr<double[]> chunk = std::move(m_spare);
        if (!chunk) {
            chunk.reset(new (std::nothrow) double[std::size_t(kChunkRecords) * m_values]);
            if (!chunk) return false;
        }
        try {
            m_chunks.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (m_analysis) m_analysis->AddMemory(ChunkBytes());
    }
    double* r =
        m_chunks[std::size_t(m_count / kChunkRecords)].get() + (m_count % kChunkRecords) * m_values;
    r[0] = t;
    r[1] = v;
    if (m_values == 3) r[2] = z;
    ++m_count;
    return true;
}

// Runs when m_read reaches 1024, the first record of the second chunk, which becomes record 0
// here. Pointers into the old chunk must be fetched again afterwards.
void CDelay::DropFirstChunk() {
    std::unique_ptr<double[]> first = std::move(m_chunks.front());
    m_chunks.erase(m_chunks.begin());
    if (!m_spare) m_spare = std::move(first);
    m_read = 0;
    m_count -= kChunkRecords;
    if (m_analysis) m_analysis->SubMemory(ChunkBytes());
}

void CDelay::GetDelay(double T, double* v, double* z) {
    const bool with_z = z && m_values == 3;
    if (m_count == 0) {
        *v = 0.0;
        if (with_z) *z = 0.0;
        return;
    }
    const double* cur = Record(m_read);
    *v = cur[1];
    if (with_z) *z = cur[2];
    // With records (0, 0), (1, 10), (2, 20) and T = 1.5, the reader advances to (1, 10) and gives
    // 10 + 10 * 0.5 = 15.
    while (m_read < m_count - 1) {
        if (cur[0] >= T) return;
        const double* next = Record(m_read + 1);
        if (next[0] > T) {
            // cur[0] < T < next[0]: the span is not empty.
            const double w = (T - cur[0]) / (next[0] - cur[0]);
            *v += (next[1] - *v) * w;
            if (with_z) *z += (next[2] - *z) * w;
            return;
        }
        if (++m_read == kChunkRecords) DropFirstChunk();
        cur = Record(m_read);
        *v = cur[1];
        if (with_z) *z = cur[2];
    }
}

AnsiString CDelay::GetDelayData() const {
    AnsiString text;
    for (int j = m_read; j < m_count; ++j) {
        const double* r = Record(j);
        for (int i = 0; i < m_values; ++i)
            text += double_to_hex(r[i]);
    }
    return text;
}

void CDelay::ClearDelay() {
    if (m_analysis) m_analysis->SubMemory(ChunkBytes() * m_chunks.size());
    m_chunks.clear();
    m_spare.reset();
    m_count = 0;
    m_read = 0;
}
