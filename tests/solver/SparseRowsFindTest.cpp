// The place of a column in an entry row: a long row in column order is searched by halves, and
// must find what a scan from the row's start finds, for every column held and between them.

#include "solver/SparseRows.h"

#include <gtest/gtest.h>
#include <vector>

namespace sparse_rows_find_test {
namespace {

// The first place of column j in `cols`, -1 when none: the scan from the start.
int Scanned(const std::vector<int>& cols, int j) {
    for (std::size_t q = 0; q < cols.size(); q++)
        if (cols[q] == j) return static_cast<int>(q);
    return -1;
}

struct SCase {
    const char* name;
    int size;   // entries of the row
    int step;   // between successive columns
    int repeat; // every `repeat`-th column held twice in a row (0: none)
};

TEST(SparseRowsFind, LongSortedRowFindsWhatAScanFinds) {
    const SCase cases[] = {
        {.name = "just past the scanned length",
         .size = CSparseRows::kScannedRow + 1,
         .step = 1,
         .repeat = 0},
        {.name = "a power of two", .size = 64, .step = 3, .repeat = 0},
        {.name = "odd length, gaps", .size = 101, .step = 7, .repeat = 0},
        {.name = "the reference's row of a big circuit", .size = 1000, .step = 2, .repeat = 0},
        {.name = "columns held twice", .size = 77, .step = 2, .repeat = 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSparseRows rows;
        rows.Resize(2);
        std::vector<int> cols;
        int j = 1;
        while (static_cast<int>(cols.size()) < c.size) {
            cols.push_back(j);
            if (c.repeat && static_cast<int>(cols.size()) % c.repeat == 0 &&
                static_cast<int>(cols.size()) < c.size)
                cols.push_back(j);
            j += c.step;
        }
        for (const int col : cols)
            rows.Append(rows[1], col);
        ASSERT_TRUE(rows[1].sorted);
        ASSERT_GT(rows[1].size, CSparseRows::kScannedRow);
        const int last = cols.back();
        for (int k = 0; k <= last + 2; k++)
            EXPECT_EQ(rows.Find(rows[1], k), Scanned(cols, k)) << "column " << k;
    }
}

} // namespace
} // namespace sparse_rows_find_test
