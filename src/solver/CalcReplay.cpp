// The dense replay cache's entries made and replayed: a hit takes the forward elimination of an
// equal matrix, and only the right-hand side goes through its steps again (DenseReplayCache.h).

#include "solver/Calc.h"

#include <algorithm>

// The right-hand side (in column 0, as gauss set it) through the entry's steps, and the rows the
// elimination left in place of the matrix handed over.
void CCalc::ReplayForward(const CDenseReplayCache::SEntry& entry) {
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** F = b_flags.data();
    replay_rhs_.resize(static_cast<std::size_t>(n));
    double* rhs = replay_rhs_.data();
    for (int i = 0; i < n; i++)
        rhs[i] = i == 0 ? 0.0 : B[i][0];
    for (const CDenseReplayCache::SRhsStep& step : entry.steps) {
        if (step.row < 0) {
            const int c = -step.row;
            std::swap(rhs[c], rhs[step.pivot]);
            if (step.f != 1) rhs[c] /= step.f;
        } else {
            rhs[step.row] = sub_rule(rhs[step.row], step.f * rhs[step.pivot]);
        }
    }
    for (int i = 1; i < n; i++) {
        double* row = B[i];
        char* flags = F[i];
        // The dense rows hold B's entries and nothing else (MakeDense).
        const SSparseRow& entries = b_rows[i];
        const int* cols = b_rows.Cols(entries);
        for (int q = 0; q < entries.size; q++) {
            row[cols[q]] = 0;
            flags[cols[q]] = 0;
        }
        flags[0] = 0;
        const int q_end = entry.left_starts[i + 1];
        for (int q = entry.left_starts[i]; q < q_end; q++) {
            const int j = entry.left_cols[q];
            row[j] = entry.left_values[q];
            flags[j] = entry.left_flags[q];
        }
        row[0] = rhs[i];
    }
}

void CCalc::InsertForward(std::uint64_t hash, std::vector<CDenseReplayCache::SRhsStep>& steps) {
    const int n = unknown_count;
    CDenseReplayCache::SEntry entry;
    entry.hash = hash;
    entry.zero = run_zero;
    entry.excluded.assign(excluded.begin(), excluded.begin() + n);
    entry.sizes.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) {
        const SSparseRow& row = b_rows[i];
        entry.sizes[i] = row.size;
        const int* cols = b_rows.Cols(row);
        entry.cols.insert(entry.cols.end(), cols, cols + row.size);
        entry.cols.push_back(0);
        const double* values = b_rows.Values(row);
        entry.values.insert(entry.values.end(), values, values + row.size);
        entry.values.push_back(0);
        const char* flags = b_rows.Flags(row);
        entry.flags.insert(entry.flags.end(), flags, flags + row.size);
        entry.flags.push_back(row.any);
    }
    // Every entry the rows hold, flagged or not, and column 0's flag.
    entry.left_starts.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i < n; i++) {
        const double* row = b_matrix[i];
        const char* flags = b_flags[i];
        for (int j = 0; j < n; j++) {
            if ((j == 0 || row[j] == 0) && !flags[j]) continue;
            entry.left_cols.push_back(j);
            entry.left_values.push_back(j == 0 ? 0.0 : row[j]);
            entry.left_flags.push_back(flags[j]);
        }
        entry.left_starts[i + 1] = static_cast<int>(entry.left_cols.size());
    }
    entry.steps.swap(steps);
    if (replays_.Insert(std::move(entry))) RecountMatrixBytes();
}
