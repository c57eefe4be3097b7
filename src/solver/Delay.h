#pragma once
// The history of a delayed wave: a component writes its value at every accepted time point
// and reads it back as it was at an earlier time, linearly interpolated. Records the reader
// has passed are dropped chunk by chunk, so the history holds about the delay's worth of
// points. Used by the run's thread only.

#include "platform/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTran;

class CDelay {
public:
    static constexpr int kChunkRecords = 1024;

    // Records of (t, v), or of (t, v, z) with two values.
    explicit CDelay(bool two_values = false);
    virtual ~CDelay();
    CDelay(const CDelay&) = delete;
    CDelay& operator=(const CDelay&) = delete;

    // The analysis whose memory statistic counts the listed chunks; the chunks already held
    // move from the old analysis to the new one. Null: no counting.
    void SetAnalysis(CTran* tran);
    CTran* Analysis() const { return m_analysis; }

    // Appends a record; times must not decrease. z is kept only with two values. False, with
    // nothing stored, when a new chunk cannot be had.
    bool WriteDelay(double t, double v, double z = 0.0);
    // The value(s) at time T: the first record's before it, the last record's after it, 0
    // without records. Records at or before an earlier requested time may be gone. z only
    // for a history of two values (else it is left alone).
    void GetDelay(double T, double* v, double* z = nullptr);
    // The pending records, oldest first: t, v (and z) as exact hex texts, without separators.
    AnsiString GetDelayData() const;
    // Releases every chunk and the spare; the history is empty.
    void ClearDelay();

    int Count() const { return m_count; }
    int ReadPosition() const { return m_read; }
    int ChunkCount() const { return int(m_chunks.size()); }
    bool HasSpare() const { return m_spare != nullptr; }
    std::uint64_t ChunkBytes() const;

private:
    const double* Record(int j) const;
    void DropFirstChunk();

    CTran* m_analysis = nullptr;
    int m_values; // doubles per record
    std::vector<std::unique_ptr<double[]>> m_chunks;
    std::unique_ptr<double[]> m_spare;
    int m_count = 0; // records written, from the start of the first chunk
    int m_read = 0;  // the reader's record, in the first chunk
};
