// The forward eliminations kept for matrices that the sparse factors refused. The dense rules
// decide such a matrix (singular, or too poorly conditioned for the factors' checks), and a
// switching search meets the same few of them at every step, with another right-hand side
// each time: the pivots, the row steps and the rows the elimination leaves depend on the matrix
// (and the cancellation tolerance) alone, so an equal matrix takes them back and only the
// right-hand side goes through the steps again, by the same rule in the same order.

#include "solver/Calc.h"
#include "solver/LeastUsed.h"

#include <algorithm>
#include <cstring>

namespace {

// The kept eliminations take this many bytes at most, and one of them at most a quarter.
constexpr std::int64_t kReplayBytes = std::int64_t(16) << 20;

std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
    return (h ^ w ^ (h >> 29)) * 0x9e3779b97f4a7c15ull;
}

} // namespace

std::int64_t CCalc::SDenseReplay::Bytes() const {
    return HeldBytes(sizes) + HeldBytes(cols) + HeldBytes(values) + HeldBytes(flags) +
           HeldBytes(excluded) + HeldBytes(steps) + HeldBytes(left_starts) + HeldBytes(left_cols) +
           HeldBytes(left_values) + HeldBytes(left_flags) + std::int64_t(sizeof(SDenseReplay));
}

// A hash of B's rows as handed over, the excluded unknowns and the tolerance.
std::uint64_t CCalc::DenseKey() const {
    const int n = unknown_count;
    std::uint64_t h = static_cast<std::uint64_t>(n);
    std::uint64_t w;
    std::memcpy(&w, &run_zero, sizeof w);
    h = Mix(h, w);
    for (int i = 0; i < n; i++) {
        const SSparseRow& row = b_rows[i];
        h = Mix(h, static_cast<std::uint64_t>(row.size) << 8 | static_cast<unsigned char>(row.any) |
                       static_cast<std::uint64_t>(excluded[i] != 0) << 7);
        const int* cols = b_rows.Cols(row);
        const double* values = b_rows.Values(row);
        for (int q = 0; q < row.size; q++) {
            std::memcpy(&w, values + q, sizeof w);
            h = Mix(h, w + static_cast<std::uint64_t>(cols[q]));
        }
    }
    return h;
}

CCalc::SDenseReplay* CCalc::FindDenseReplay(std::uint64_t hash) {
    const int n = unknown_count;
    for (SDenseReplay& kept : dense_replays_) {
        if (kept.hash != hash || kept.zero != run_zero ||
            static_cast<int>(kept.sizes.size()) != n ||
            std::memcmp(kept.excluded.data(), excluded.data(), static_cast<std::size_t>(n)) != 0)
            continue;
        bool same = true;
        std::size_t at = 0;
        for (int i = 0; i < n && same; i++) {
            const SSparseRow& row = b_rows[i];
            const std::size_t size = static_cast<std::size_t>(row.size);
            same = row.size == kept.sizes[i] && at + size <= kept.cols.size() &&
                   kept.flags[at + size] == row.any &&
                   std::memcmp(kept.cols.data() + at, b_rows.Cols(row), size * sizeof(int)) == 0 &&
                   std::memcmp(kept.values.data() + at, b_rows.Values(row),
                               size * sizeof(double)) == 0 &&
                   std::memcmp(kept.flags.data() + at, b_rows.Flags(row), size) == 0;
            at += size + 1;
        }
        if (!same) continue;
        kept.used = ++dense_replay_clock_;
        return &kept;
    }
    return nullptr;
}

// The right-hand side (in column 0, as gauss set it) through the kept steps, and the rows the
// elimination left in place of the matrix handed over.
void CCalc::ReplayForward(const SDenseReplay& kept) {
    const int n = unknown_count;
    double** B = b_matrix.data();
    char** F = b_flags.data();
    replay_rhs_.resize(static_cast<std::size_t>(n));
    double* rhs = replay_rhs_.data();
    for (int i = 0; i < n; i++)
        rhs[i] = i == 0 ? 0.0 : B[i][0];
    for (const SRhsStep& step : kept.steps) {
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
        const int q_end = kept.left_starts[i + 1];
        for (int q = kept.left_starts[i]; q < q_end; q++) {
            const int j = kept.left_cols[q];
            row[j] = kept.left_values[q];
            flags[j] = kept.left_flags[q];
        }
        row[0] = rhs[i];
    }
}

void CCalc::KeepForward(std::uint64_t hash, std::vector<SRhsStep>& steps) {
    const int n = unknown_count;
    SDenseReplay kept;
    kept.hash = hash;
    kept.zero = run_zero;
    kept.excluded.assign(excluded.begin(), excluded.begin() + n);
    kept.sizes.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) {
        const SSparseRow& row = b_rows[i];
        kept.sizes[i] = row.size;
        const int* cols = b_rows.Cols(row);
        kept.cols.insert(kept.cols.end(), cols, cols + row.size);
        kept.cols.push_back(0);
        const double* values = b_rows.Values(row);
        kept.values.insert(kept.values.end(), values, values + row.size);
        kept.values.push_back(0);
        const char* flags = b_rows.Flags(row);
        kept.flags.insert(kept.flags.end(), flags, flags + row.size);
        kept.flags.push_back(row.any);
    }
    // Every entry the rows hold, flagged or not, and column 0's flag.
    kept.left_starts.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i < n; i++) {
        const double* row = b_matrix[i];
        const char* flags = b_flags[i];
        for (int j = 0; j < n; j++) {
            if ((j == 0 || row[j] == 0) && !flags[j]) continue;
            kept.left_cols.push_back(j);
            kept.left_values.push_back(j == 0 ? 0.0 : row[j]);
            kept.left_flags.push_back(flags[j]);
        }
        kept.left_starts[i + 1] = static_cast<int>(kept.left_cols.size());
    }
    kept.steps.swap(steps);
    const std::int64_t bytes = kept.Bytes();
    if (bytes > kReplayBytes / 4) return;
    MakeRoom(dense_replays_, dense_replay_bytes_, bytes, kReplayBytes);
    kept.used = ++dense_replay_clock_;
    dense_replay_bytes_ += bytes;
    dense_replays_.push_back(std::move(kept));
    RecountMatrixBytes();
}
