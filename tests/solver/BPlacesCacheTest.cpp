// B's places in the sparse factors' matrix: after a hit of one stamping only the rows with C
// are written again, so every other way the rows or the excluded unknowns change must still
// reach the matrix, which must then hold what a placement of every row would.

#include "solver/BPlacesCache.h"

#include "solver/SparseLU.h"
#include "solver/SparseRows.h"

#include <gtest/gtest.h>
#include <vector>

namespace b_places_cache_test {
namespace {

// Unknowns 1..3 (0 the reference): a tridiagonal B, C in row 2 alone.
constexpr int kN = 4;

struct SSystem {
    CSparseRows b;
    CSparseRows c;
    std::vector<char> excluded = std::vector<char>(kN, 0);
};

void AddEntry(CSparseRows& rows, int i, int j, double v) {
    SSparseRow& row = rows[i];
    rows.Append(row, j);
    rows.Values(row)[row.size - 1] = v;
    rows.Flags(row)[row.size - 1] = 1;
    row.any = 1;
}

SSystem MakeSystem() {
    SSystem s;
    s.b.Resize(kN);
    s.c.Resize(kN);
    for (int i = 1; i < kN; i++) {
        if (i > 1) AddEntry(s.b, i, i - 1, -1.0);
        AddEntry(s.b, i, i, 4.0);
        if (i + 1 < kN) AddEntry(s.b, i, i + 1, -1.0);
    }
    AddEntry(s.c, 2, 2, 1e-6);
    return s;
}

// B's rows handed over as the columns of lu, as the solver hands them.
void Factor(CSparseLU& lu, const SSystem& s) {
    lu.Clear(kN - 1);
    for (int i = 1; i < kN; i++) {
        const SSparseRow& row = s.b[i];
        for (int q = 0; q < row.size; q++)
            lu.Add(s.b.Cols(row)[q] - 1, s.b.Values(row)[q]);
        lu.EndColumn();
    }
    ASSERT_TRUE(lu.Factor(1e-12));
}

void SetValue(CSparseRows& rows, int i, int j, double v) {
    SSparseRow& row = rows[i];
    rows.Values(row)[rows.Find(row, j)] = v;
}

// Each entry of lu's matrix against B's with the excluded unknowns as identity rows.
void ExpectPlaced(CSparseLU& lu, const SSystem& s) {
    const double* ax = lu.PlacedValues();
    ASSERT_NE(ax, nullptr);
    for (int i = 1; i < kN; i++)
        for (int j = 1; j < kN; j++) {
            const int at = lu.PlaceOf(i - 1, j - 1);
            if (at < 0) continue;
            double expected = 0;
            if (s.excluded[i]) {
                expected = i == j ? 1.0 : 0.0;
            } else if (!s.excluded[j]) {
                const int q = s.b.Find(s.b[i], j);
                if (q >= 0) expected = s.b.Values(s.b[i])[q];
            }
            EXPECT_EQ(ax[at], expected) << "row " << i << " column " << j;
        }
}

// A system factored, its places inserted and placed once by the stamping numbered 7.
struct SFirstHit {
    SSystem s = MakeSystem();
    CSparseLU lu;
    CBPlacesCache places;

    void Make() {
        ASSERT_NO_FATAL_FAILURE(Factor(lu, s));
        places.Insert(s.b, kN, lu);
        ASSERT_TRUE(places.Place(s.b, s.excluded, kN, lu, 7, s.c));
        ExpectPlaced(lu, s);
    }
};

TEST(BPlacesCache, EveryChangeSinceTheLastHitReachesTheMatrix) {
    struct SCase {
        const char* name;
        std::uint64_t second_stamping; // the first hit's is 7
        int row;                       // the row whose entry changes
        bool exclude;                  // unknown 3 excluded at the second hit
    };
    const SCase cases[] = {
        {.name = "row with C, same stamping", .second_stamping = 7, .row = 2, .exclude = false},
        {.name = "row without C, new stamping", .second_stamping = 8, .row = 1, .exclude = false},
        {.name = "row without C, no stamping", .second_stamping = 0, .row = 3, .exclude = false},
        {.name = "excluded unknown, same stamping",
         .second_stamping = 7,
         .row = 0,
         .exclude = true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFirstHit hit;
        ASSERT_NO_FATAL_FAILURE(hit.Make());
        auto& [s, lu, places] = hit;
        if (c.row > 0) SetValue(s.b, c.row, c.row, 5.5);
        if (c.exclude) s.excluded[3] = 1;
        ASSERT_TRUE(places.Place(s.b, s.excluded, kN, lu, c.second_stamping, s.c));
        ExpectPlaced(lu, s);
        // Back to all included, the same stamping: row 3 is no identity row any more.
        s.excluded[3] = 0;
        ASSERT_TRUE(places.Place(s.b, s.excluded, kN, lu, c.second_stamping, s.c));
        ExpectPlaced(lu, s);
    }
}

TEST(BPlacesCache, AMissForgetsTheLastHit) {
    SFirstHit hit;
    ASSERT_NO_FATAL_FAILURE(hit.Make());
    auto& [s, lu, places] = hit;
    // Another stamping whose row 3 takes a column it lacked: the miss has written its rows
    // before that one, row 1 without C among them.
    SSystem grown = MakeSystem();
    SetValue(grown.b, 1, 1, 6.0);
    AddEntry(grown.b, 3, 1, -0.5);
    EXPECT_FALSE(places.Place(grown.b, grown.excluded, kN, lu, 8, grown.c));
    // The first stamping again: its row 1 must be written back.
    ASSERT_TRUE(places.Place(s.b, s.excluded, kN, lu, 7, s.c));
    ExpectPlaced(lu, s);
}

} // namespace
} // namespace b_places_cache_test
