// The cache of dense forward eliminations: its key, lookup and bound.

#include "solver/DenseReplayCache.h"

#include "solver/LeastUsed.h"

#include <cstring>
#include <utility>

namespace {

// The shift folds high bits into low ones, because a multiplication carries changes upward only.
std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
    return (h ^ w ^ (h >> 29)) * 0x9e3779b97f4a7c15ull;
}

} // namespace

std::int64_t CDenseReplayCache::SEntry::Bytes() const {
    return HeldBytes(sizes) + HeldBytes(cols) + HeldBytes(values) + HeldBytes(flags) +
           HeldBytes(excluded) + HeldBytes(steps) + HeldBytes(left_starts) + HeldBytes(left_cols) +
           HeldBytes(left_values) + HeldBytes(left_flags) + std::int64_t(sizeof(SEntry));
}

std::uint64_t CDenseReplayCache::Key(const CSparseRows& b, const std::vector<char>& excluded, int n,
                                     double zero) {
    std::uint64_t h = static_cast<std::uint64_t>(n);
    std::uint64_t w;
    std::memcpy(&w, &zero, sizeof w);
    h = Mix(h, w);
    for (int i = 0; i < n; i++) {
        const SSparseRow& row = b[i];
        // The size sits above bit 7, the exclusion in bit 7 and the row's flag below: size 3,
        // excluded, flag 1 gives 0x381.
        h = Mix(h, static_cast<std::uint64_t>(row.size) << 8 | static_cast<unsigned char>(row.any) |
                       static_cast<std::uint64_t>(excluded[i] != 0) << 7);
        const int* cols = b.Cols(row);
        const double* values = b.Values(row);
        for (int q = 0; q < row.size; q++) {
            std::memcpy(&w, values + q, sizeof w);
            h = Mix(h, w + static_cast<std::uint64_t>(cols[q]));
        }
    }
    return h;
}

// The returned pointer leads into entries_, so it must not be kept across Insert or Clear, which
// may move or free the entries.
const CDenseReplayCache::SEntry* CDenseReplayCache::Find(std::uint64_t hash, const CSparseRows& b,
                                                         const std::vector<char>& excluded, int n,
                                                         double zero) {
    for (SEntry& entry : entries_) {
        if (entry.hash != hash || entry.zero != zero || static_cast<int>(entry.sizes.size()) != n ||
            std::memcmp(entry.excluded.data(), excluded.data(), static_cast<std::size_t>(n)) != 0)
            continue;
        bool same = true;
        std::size_t at = 0;
        for (int i = 0; i < n && same; i++) {
            const SSparseRow& row = b[i];
            const std::size_t size = static_cast<std::size_t>(row.size);
            // The size is compared first, since the later comparisons rely on it for their
            // lengths. Bytes are compared, not numbers, so that a replay starts from the very same
            // bits.
            same =
                row.size == entry.sizes[i] && at + size <= entry.cols.size() &&
                entry.flags[at + size] == row.any &&
                std::memcmp(entry.cols.data() + at, b.Cols(row), size * sizeof(int)) == 0 &&
                std::memcmp(entry.values.data() + at, b.Values(row), size * sizeof(double)) == 0 &&
                std::memcmp(entry.flags.data() + at, b.Flags(row), size) == 0;
            // The extra place after each row holds its flag: rows of sizes 2 and 3 start at 0 and
            // 3, with their flags at 2 and 6.
            at += size + 1;
        }
        if (!same) continue;
        entry.used = ++clock_;
        return &entry;
    }
    return nullptr;
}

// Does not look for an equal entry, so it belongs after a miss in Find. The size is taken before
// the move empties the vectors; above 4 MiB the entry is refused and nothing is evicted for it.
bool CDenseReplayCache::Insert(SEntry&& entry) {
    const std::int64_t bytes = entry.Bytes();
    if (bytes > kBytes / 4) return false;
    MakeRoom(entries_, bytes_, bytes, kBytes);
    entry.used = ++clock_;
    bytes_ += bytes;
    entries_.push_back(std::move(entry));
    return true;
}

std::int64_t CDenseReplayCache::Bytes() const {
    return bytes_ + HeldBytes(entries_);
}

void CDenseReplayCache::Clear() {
    std::vector<SEntry>().swap(entries_);
    bytes_ = 0;
}
