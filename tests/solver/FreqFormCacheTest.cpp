// The AC sweep's stamp form and layout caches on their own: the form made from the stamps at
// omega 1 and 2 is usable only once a first point agrees with it within rounding, in the layout
// it was made in; the layout's hit writes the values at their places and misses on another
// column or flag.

#include "solver/FreqFormCache.h"

#include "solver/ComplexLayoutCache.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <vector>

namespace freq_form_cache_test {
namespace {

constexpr int kUnknowns = 3;

// Rows 1 and 2 of B with their diagonals and one entry beside, C with the diagonals only.
struct SRows {
    CSparseRows b;
    CSparseRows c;
};

SRows MakeRows(double scale) {
    SRows rows;
    rows.b.Resize(kUnknowns);
    rows.c.Resize(kUnknowns);
    for (int i = 1; i < kUnknowns; i++) {
        SSparseRow& brow = rows.b[i];
        rows.b.Append(brow, i);
        rows.b.Values(brow)[0] = scale * i;
        rows.b.Append(brow, 3 - i);
        rows.b.Values(brow)[1] = -scale;
        rows.b.SetFlags(brow);
        SSparseRow& crow = rows.c[i];
        rows.c.Append(crow, i);
        rows.c.Values(crow)[0] = 10 * scale * i;
        rows.c.SetFlags(crow);
    }
    return rows;
}

// Each column j of a row at place j - 1 among the factors' entries.
CComplexLayoutCache MakeLayout(const SRows& rows) {
    CComplexLayoutCache layout;
    layout.Clear();
    const auto place = [](int j) { return j >= 1 && j < kUnknowns ? j - 1 : -1; };
    for (int i = 1; i < kUnknowns; i++) {
        layout.AddRow(rows.b, rows.b[i], place);
        layout.AddRow(rows.c, rows.c[i], place);
    }
    layout.End(kUnknowns);
    return layout;
}

TEST(ComplexLayoutCache, HitWritesEachValueAtItsPlaceAndMissesOnAnotherLayout) {
    const SRows rows = MakeRows(1);
    const CComplexLayoutCache layout = MakeLayout(rows);
    EXPECT_TRUE(layout.Holds(kUnknowns));
    EXPECT_FALSE(layout.Holds(kUnknowns + 1));
    // Two complex entries; a row's later column overwrites an earlier one at the same place,
    // as gathering does: the entries of row 2 (places 1 and 0) come after those of row 1.
    std::vector<double> values(4, 7.0);
    const SRows twice = MakeRows(2);
    ASSERT_TRUE(layout.Rewrite(twice.b, twice.c, values.data(), 2));
    // Real parts from B, imaginary from C: place 0 takes B's row 2 column 1 (-2) after row
    // 1's diagonal (2), place 1 row 2's diagonal (4) after row 1's column 2 (-2); C's
    // diagonals 20 and 40.
    EXPECT_EQ(values[0], -2.0);
    EXPECT_EQ(values[1], 20.0);
    EXPECT_EQ(values[2], 4.0);
    EXPECT_EQ(values[3], 40.0);

    SRows unflagged = MakeRows(1);
    unflagged.b.Flags(unflagged.b[2])[1] = 0;
    EXPECT_FALSE(layout.Rewrite(unflagged.b, unflagged.c, values.data(), 2));
    EXPECT_FALSE(layout.SameLayout(MakeLayout(unflagged)));
    EXPECT_TRUE(layout.SameLayout(MakeLayout(twice)));
    EXPECT_FALSE(CComplexLayoutCache().SameLayout(CComplexLayoutCache()));
}

TEST(FreqFormCache, UsableOnlyOnceTheFirstPointAgreesInItsLayout) {
    const CComplexLayoutCache layout = MakeLayout(MakeRows(1));
    const std::vector<double> fixed = {1.0, -2.0, 0.5, 3.0};
    const std::vector<double> slope = {0.0, 4.0, -1.5, 1e-3};
    const auto at = [&](double omega) {
        std::vector<double> values(fixed.size());
        for (std::size_t e = 0; e < fixed.size(); e++)
            values[e] = fixed[e] + omega * slope[e];
        return values;
    };
    struct SCase {
        const char* name;
        bool regathered;
        double error; // relative, on the first point's entry 1
        bool usable;
    };
    for (const SCase& c :
         {SCase{.name = "agrees", .regathered = true, .error = 0, .usable = true},
          SCase{.name = "rounding", .regathered = true, .error = 1e-14, .usable = true},
          SCase{.name = "disagrees", .regathered = true, .error = 1e-9, .usable = false},
          SCase{.name = "gathered afresh", .regathered = false, .error = 0, .usable = false}}) {
        CFreqFormCache form;
        EXPECT_TRUE(form.Untried()) << c.name;
        form.SetAtOne(at(1).data(), fixed.size());
        form.MakeFromTwo(at(2).data(), layout);
        EXPECT_FALSE(form.Usable()) << c.name;
        for (std::size_t e = 0; e < fixed.size(); e++) {
            EXPECT_NEAR(form.Fixed()[e], fixed[e], 1e-12) << c.name;
            EXPECT_NEAR(form.Slope()[e], slope[e], 1e-12) << c.name;
        }
        std::vector<double> point = at(5e3);
        point[1] *= 1 + c.error;
        if (form.CheckDue(c.regathered, fixed.size())) form.Check(point.data(), 5e3);
        EXPECT_EQ(form.Usable(), c.usable) << c.name;
        // The check is made once.
        EXPECT_FALSE(form.CheckDue(true, fixed.size())) << c.name;
        if (!c.usable) continue;
        // Other values in the same layout keep it; another layout (a 0 Hz point leaves entries
        // out) sets it aside until the factors hold its own again.
        form.NoteLayout(MakeLayout(MakeRows(2)));
        EXPECT_TRUE(form.Usable()) << c.name;
        SRows other = MakeRows(1);
        other.c.Flags(other.c[1])[0] = 0;
        form.NoteLayout(MakeLayout(other));
        EXPECT_FALSE(form.Usable()) << c.name;
        form.NoteLayout(layout);
        EXPECT_TRUE(form.Usable()) << c.name;
        form.Reset();
        EXPECT_TRUE(form.Untried()) << c.name;
        EXPECT_FALSE(form.Usable()) << c.name;
    }
}

} // namespace
} // namespace freq_form_cache_test
