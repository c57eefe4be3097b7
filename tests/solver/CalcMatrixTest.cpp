#include "document/Doc.h"
#include "solver/Calc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace calc_matrix_test {

namespace {

TEST(CalcMatrix, NewSolverIsEmpty) {
    CDoc doc;
    CCalc calc(&doc);
    EXPECT_EQ(calc.doc, &doc);
    EXPECT_TRUE(calc.transient);
    EXPECT_EQ(calc.unknown_count, 0);
    EXPECT_EQ(calc.total_count, 0);
    EXPECT_EQ(calc.matrix_bytes, 0);
    EXPECT_TRUE(calc.b_matrix.empty());
    EXPECT_TRUE(std::isnan(calc.next_event));
    EXPECT_EQ(calc.Zero(), 1e-12);
}

TEST(CalcMatrix, RunToleranceStartsAtTheDocumentsZero) {
    CDoc doc;
    doc.zero = 1e-9;
    CCalc calc(&doc);
    EXPECT_EQ(calc.Zero(), 1e-9);
}

struct BoundCase {
    std::int64_t n;
    bool allowed;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << "n=" << c.n;
}

class CalcMatrixBound : public testing::TestWithParam<BoundCase> {};

TEST_P(CalcMatrixBound, OneMatrixStaysBelowAGigabyte) {
    EXPECT_EQ(CCalc::MatrixSizeAllowed(GetParam().n), GetParam().allowed);
}

// 11180^2 * 8 = 999,939,200 bytes; 11181^2 * 8 = 1,000,118,088. In 32 bits
// 65536^2 * 8 wraps to 0 and 46341^2 overflows.
INSTANTIATE_TEST_SUITE_P(Rows, CalcMatrixBound,
                         testing::Values(BoundCase{1, true}, BoundCase{11180, true},
                                         BoundCase{11181, false}, BoundCase{46341, false},
                                         BoundCase{65536, false}, BoundCase{1 << 20, false},
                                         BoundCase{std::int64_t(1) << 40, false},
                                         BoundCase{-1, false}));

TEST(CalcMatrix, TooBigIsRefusedBeforeAnythingIsAllocated) {
    CDoc doc;
    CCalc calc(&doc);
    // Dense rows at any size, as the dense benchmark keeps them.
    calc.sparse_rows_from = std::numeric_limits<int>::max();
    ASSERT_TRUE(calc.AllocMatr(3, 4));
    // 65536 unknowns would need 64 GiB for the matrices: the check must see
    // that without allocating (a 32-bit size would wrap to 0 here).
    for (const std::int64_t n : {std::int64_t(11181), std::int64_t(65536), std::int64_t(1) << 33}) {
        calc.error_text.clear();
        EXPECT_FALSE(calc.AllocMatr(n, n));
        EXPECT_EQ(calc.GetError(), "Schematic too big");
        EXPECT_EQ(calc.unknown_count, 0);
        EXPECT_EQ(calc.total_count, 0);
        EXPECT_TRUE(calc.b_matrix.empty());
        EXPECT_TRUE(calc.x.empty());
    }
}

TEST(CalcMatrix, MemoryCountIn64Bits) {
    EXPECT_EQ(CCalc::MatrixBytes(1, 1), 80 + 67 + 18);
    EXPECT_EQ(CCalc::MatrixBytes(10, 12), 80 * 12 + 67 * 10 + 18 * 100);
    // 18 * 11180^2 + 147 * 11180 is beyond the 32-bit range.
    EXPECT_EQ(CCalc::MatrixBytes(11180, 11180), std::int64_t(2251506660));
}

TEST(CalcMatrix, AllocMatrSizesAndZeroes) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 6));
    EXPECT_EQ(calc.unknown_count, 4);
    EXPECT_EQ(calc.total_count, 6);
    EXPECT_EQ(calc.matrix_bytes, 80 * 6 + 67 * 4 + 18 * 16);
    EXPECT_EQ(calc.x.size(), 6u);
    EXPECT_EQ(calc.x_prev.size(), 6u);
    EXPECT_EQ(calc.links.size(), 6u);
    EXPECT_EQ(calc.drivers.size(), 6u);
    EXPECT_EQ(calc.y.size(), 4u);
    EXPECT_EQ(calc.u.size(), 4u);
    EXPECT_EQ(calc.singular.size(), 4u);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(calc.b_matrix[i][j], 0.0);
            EXPECT_EQ(calc.c_matrix[i][j], 0.0);
            EXPECT_EQ(calc.b_flags[i][j], 0);
        }
    // B and C are separate.
    calc.AddB(2, 3, 1.5);
    EXPECT_EQ(calc.c_matrix[2][3], 0.0);
    calc.DeleteMatr();
    EXPECT_EQ(calc.unknown_count, 0);
    EXPECT_TRUE(calc.b_matrix.empty());
}

TEST(CalcMatrix, ZeroMatrKeepsTheSolutionVectors) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 4));
    calc.AddB(1, 1, 2);
    calc.AddC(1, 2, 3);
    calc.SetU(1, 4);
    calc.SetY(2, 5);
    calc.y_imag[2] = 1;
    calc.SetXzero(2);
    calc.SetYsignal(1);
    calc.SetYzShort(1, 2);
    calc.x = {0, 1, 2, 3};
    calc.x_prev = {0, 4, 5, 6};
    calc.y_prev = {0, 7, 8};
    calc.ZeroMatr();
    EXPECT_EQ(calc.b_matrix[1][1], 0.0);
    EXPECT_EQ(calc.c_matrix[1][2], 0.0);
    EXPECT_EQ(calc.u[1], 0.0);
    EXPECT_EQ(calc.y[2], 0.0);
    EXPECT_EQ(calc.y_imag[2], 0.0);
    EXPECT_EQ(calc.excluded[2], 0);
    EXPECT_EQ(calc.signal_row[1], 0);
    EXPECT_EQ(calc.links[2].kind, 0);
    EXPECT_EQ(calc.x, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(calc.x_prev, (std::vector<double>{0, 4, 5, 6}));
    EXPECT_EQ(calc.y_prev, (std::vector<double>{0, 7, 8}));
}

TEST(CalcMatrix, FlagsMarkNonZeroEntriesOfRowsThatTakePart) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(4, 4));
    calc.SetB(1, 2, 1.0);
    calc.SetB(2, 3, std::nan(""));
    calc.SetC(3, 1, -2.0);
    calc.SetB(3, 0, 9.0); // column 0 is not an entry of the system
    calc.SetB(0, 1, 1.0); // neither is row 0
    calc.SetB(2, 2, 1.0);
    calc.SetXzero(2);
    calc.UpdateFlags();
    EXPECT_EQ(calc.b_flags[1][2], 1);
    EXPECT_EQ(calc.b_flags[1][0], 1);
    EXPECT_EQ(calc.c_flags[1][0], 0);
    // Excluded rows keep no flags, NaN or not.
    EXPECT_EQ(calc.b_flags[2][3], 0);
    EXPECT_EQ(calc.b_flags[2][0], 0);
    EXPECT_EQ(calc.b_flags[3][0], 0);
    EXPECT_EQ(calc.c_flags[3][1], 1);
    EXPECT_EQ(calc.c_flags[3][0], 1);
    EXPECT_EQ(calc.b_flags[0][1], 0);
    // NaN counts as an entry.
    calc.excluded[2] = 0;
    calc.UpdateFlags();
    EXPECT_EQ(calc.b_flags[2][3], 1);
}

// Entry rows come out in column order, whatever the order of the stamps, each entry with its
// value and a flag that marks a non-zero entry (column 0 never), the row's flag any of them.
TEST(CalcMatrix, EntryRowsAreSortedAndFlagged) {
    CDoc doc;
    CCalc calc(&doc);
    calc.sparse_rows_from = 4;
    ASSERT_TRUE(calc.AllocMatr(9, 9));
    ASSERT_TRUE(calc.sparse_rows);
    for (const auto& [j, v] : std::vector<std::pair<int, double>>{
             {7, 2.5}, {2, -1.0}, {0, 4.0}, {5, 0.0}, {8, std::nan("")}, {1, 3.0}})
        calc.SetB(3, j, v);
    calc.SetC(4, 6, 0.0);
    calc.UpdateFlags();
    const SSparseRow& row = calc.b_rows[3];
    ASSERT_EQ(row.size, 6);
    const int* cols = calc.b_rows.Cols(row);
    const double* values = calc.b_rows.Values(row);
    const char* flags = calc.b_rows.Flags(row);
    EXPECT_EQ(std::vector<int>(cols, cols + 6), (std::vector<int>{0, 1, 2, 5, 7, 8}));
    EXPECT_EQ(values[0], 4.0);
    EXPECT_EQ(values[1], 3.0);
    EXPECT_EQ(values[2], -1.0);
    EXPECT_EQ(values[3], 0.0);
    EXPECT_EQ(values[4], 2.5);
    EXPECT_TRUE(std::isnan(values[5]));
    EXPECT_EQ(std::vector<char>(flags, flags + 6), (std::vector<char>{0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(row.any, 1);
    // A row of zeros only takes no part.
    const SSparseRow& zeros = calc.c_rows[4];
    ASSERT_EQ(zeros.size, 1);
    EXPECT_EQ(calc.c_rows.Flags(zeros)[0], 0);
    EXPECT_EQ(zeros.any, 0);
}

// Every row is flagged from its own entries whatever its length and its place in the store
// (the last rows of a store, rows of more than eight entries, rows stamped out of order and
// in order; those taking part sorted), the excluded rows and the reference's row not at all;
// UpdateFlags tells whether a row taking part has no entry flagged in B or C.
TEST(CalcMatrix, EntryRowsOfEveryLengthAreFlaggedFromTheirOwnEntries) {
    CDoc doc;
    CCalc calc(&doc);
    calc.sparse_rows_from = 4;
    constexpr int n = 14;
    ASSERT_TRUE(calc.AllocMatr(n, n));
    ASSERT_TRUE(calc.sparse_rows);
    // Row i holds i + 1 entries, columns from the top down (out of order), every third a zero;
    // row 0 holds some too, row 12 nothing (an empty row) and row 13 a zero only.
    const auto value = [](int i, int j) { return (i + j) % 3 == 0 ? 0.0 : 10.0 * i + j; };
    const auto stamp = [&] {
        for (int j = 5; j >= 0; j--)
            calc.SetB(0, j, 1.0 + j);
        for (int i = 1; i <= 11; i++)
            for (int j = i; j >= 0; j--)
                calc.SetB(i, j, value(i, j));
        calc.SetB(13, 13, 0.0);
        calc.SetC(13, 2, 0.0);
        calc.SetC(9, 4, -2.0);
        for (const int i : {4, 10})
            calc.excluded[i] = 1;
    };
    const auto check = [&](const char* when) {
        for (int i = 0; i < n; i++) {
            const SSparseRow& row = calc.b_rows[i];
            const bool takes_part = i != 0 && !calc.excluded[i];
            bool any = false;
            for (int q = 0; q < row.size; q++) {
                const int j = calc.b_rows.Cols(row)[q];
                if (takes_part && q > 0) {
                    EXPECT_LT(calc.b_rows.Cols(row)[q - 1], j) << when << i;
                }
                const bool flag = takes_part && j != 0 && calc.b_rows.Values(row)[q] != 0;
                EXPECT_EQ(calc.b_rows.Flags(row)[q], flag ? 1 : 0) << when << i << " " << j;
                any |= flag;
            }
            if (takes_part) {
                EXPECT_EQ(row.any, any ? 1 : 0) << when << i;
            }
        }
        EXPECT_EQ(calc.c_rows[9].any, 1) << when;
        EXPECT_EQ(calc.c_rows.Flags(calc.c_rows[9])[0], 1) << when;
        EXPECT_EQ(calc.c_rows[13].any, 0) << when;
    };
    stamp();
    EXPECT_TRUE(calc.UpdateFlags());
    check("stamped out of order, row ");
    // Rows 12 and 13 take part with nothing in them; excluded, they leave none empty.
    calc.ZeroMatr();
    stamp();
    calc.excluded[12] = 1;
    calc.excluded[13] = 1;
    EXPECT_FALSE(calc.UpdateFlags());
    check("stamped again in order, row ");
    // The diagonals set to 0: each row's flags follow, and row 1 is left with column 0 only.
    for (int i = 1; i <= 11; i++)
        calc.SetB(i, i, 0.0);
    EXPECT_TRUE(calc.UpdateFlags());
    check("with zeros, row ");
    EXPECT_EQ(calc.b_rows[1].any, 0);
    EXPECT_EQ(calc.b_rows[11].any, 1);
}

// Rows that grow in turn move in their matrix's store: each keeps its entries in the order
// they came, zeroing keeps the columns, and the same stamps again land on them.
TEST(CalcMatrix, EntryRowsKeepTheirEntriesAsTheyGrowInTurn) {
    CDoc doc;
    CCalc calc(&doc);
    calc.sparse_rows_from = 4;
    ASSERT_TRUE(calc.AllocMatr(12, 12));
    ASSERT_TRUE(calc.sparse_rows);
    // Row i takes column (i + r) % 12 in round r, with the value 100 i + r.
    const auto stamp = [&calc] {
        for (int r = 0; r < 11; r++)
            for (int i = 1; i <= 6; i++)
                calc.AddB(i, (i + r) % 12, 100.0 * i + r);
        calc.AddC(3, 5, 2.5);
    };
    const auto check = [&calc](bool zero) {
        for (int i = 1; i <= 6; i++) {
            const SSparseRow& row = calc.b_rows[i];
            ASSERT_EQ(row.size, 11) << i;
            for (int r = 0; r < 11; r++) {
                EXPECT_EQ(calc.b_rows.Cols(row)[r], (i + r) % 12) << i << " " << r;
                EXPECT_EQ(calc.b_rows.Values(row)[r], zero ? 0.0 : 100.0 * i + r) << i << " " << r;
                EXPECT_EQ(calc.b_rows.Flags(row)[r], 0) << i << " " << r;
            }
        }
        const SSparseRow& c = calc.c_rows[3];
        ASSERT_EQ(c.size, 1);
        EXPECT_EQ(calc.c_rows.Cols(c)[0], 5);
        EXPECT_EQ(calc.c_rows.Values(c)[0], zero ? 0.0 : 2.5);
        for (int i = 7; i < 12; i++)
            EXPECT_EQ(calc.b_rows[i].size, 0) << i;
    };
    stamp();
    check(false);
    calc.ZeroMatr();
    check(true);
    calc.RecountMatrixBytes();
    const std::int64_t held = calc.matrix_bytes;
    stamp();
    check(false);
    calc.RecountMatrixBytes();
    EXPECT_EQ(calc.matrix_bytes, held);
    // Flagged in column order, as any row: row 2 lacks column 1, column 0 takes no part.
    calc.UpdateFlags();
    const SSparseRow& row = calc.b_rows[2];
    ASSERT_EQ(row.size, 11);
    for (int q = 0; q < row.size; q++) {
        EXPECT_EQ(calc.b_rows.Cols(row)[q], q == 0 ? 0 : q + 1);
        EXPECT_EQ(calc.b_rows.Values(row)[q], q == 0 ? 210.0 : 200.0 + q - 1);
        EXPECT_EQ(calc.b_rows.Flags(row)[q], q == 0 ? 0 : 1);
    }
}

TEST(CalcMatrix, PrevCopies) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(2, 3));
    calc.x = {0, 1, 2};
    calc.ToPrev();
    EXPECT_EQ(calc.x_prev, (std::vector<double>{0, 1, 2}));
    calc.x = {0, 5, 6};
    calc.FromPrev();
    EXPECT_EQ(calc.x, (std::vector<double>{0, 1, 2}));
}

TEST(CalcMatrix, NodeChangeQueue) {
    CDoc doc;
    CCalc calc(&doc);
    EXPECT_TRUE(calc.AddNodeChange(3, 5));
    EXPECT_TRUE(calc.AddNodeChange(5, 7));
    ASSERT_EQ(calc.node_changes.size(), 2u);
    EXPECT_EQ(calc.node_changes[1], std::make_pair(5, 7));
    calc.ClearNodeChangeList();
    EXPECT_TRUE(calc.node_changes.empty());
}

} // namespace

namespace {

TEST(CalcInit, TransientRunTakesTheTransientSettings) {
    CDoc doc;
    doc.start = 0.5;
    doc.screen = 2.0;
    doc.step = 1e-6;
    doc.zero = 1e-10;
    CCalc calc(&doc);
    ASSERT_TRUE(calc.AllocMatr(3, 3));
    calc.error_text = "old";
    calc.error_kind = 1;
    calc.run_state = 6;
    calc.t = 7.0;
    calc.first_point = false;
    calc.terminate = true;
    calc.pause = true;
    calc.startup_count = 3;
    calc.InitCalc(true);
    EXPECT_TRUE(calc.transient);
    EXPECT_EQ(calc.unknown_count, 0);
    EXPECT_TRUE(calc.b_matrix.empty());
    EXPECT_EQ(calc.GetError(), "");
    EXPECT_EQ(calc.error_kind, 0);
    EXPECT_EQ(calc.commands.load(), 65535);
    EXPECT_EQ(calc.run_state, 0);
    EXPECT_EQ(calc.startup_count, 0);
    EXPECT_TRUE(calc.first_point);
    EXPECT_FALSE(calc.terminate.load());
    EXPECT_FALSE(calc.pause.load());
    EXPECT_EQ(calc.tran_start, 0.5);
    EXPECT_EQ(calc.tran_screen, 2.0);
    EXPECT_EQ(calc.tran_step, 1e-6);
    EXPECT_EQ(calc.t, 0.0);
    EXPECT_EQ(calc.Zero(), 1e-10);
    EXPECT_TRUE(calc.no_start_trigger);
}

TEST(CalcInit, StartTriggerNeedsItsSwitchAndAFormula) {
    CDoc doc;
    CCalc calc(&doc);
    doc.start_trigger = true;
    calc.InitCalc(true);
    EXPECT_TRUE(calc.no_start_trigger);
    doc.start_trigger_f = "v(out)>1";
    calc.InitCalc(true);
    EXPECT_FALSE(calc.no_start_trigger);
    doc.start_trigger = false;
    calc.InitCalc(true);
    EXPECT_TRUE(calc.no_start_trigger);
}

TEST(CalcInit, AcRunTakesTheAcSettings) {
    CDoc doc;
    doc.ac_type = 1;
    doc.ac_list = "1,2";
    doc.ac_from = 10;
    doc.ac_to = 1e6;
    doc.ac_points = 50;
    doc.ac_scale = 1;
    doc.ac_source = 7;
    doc.ac_alg = 3;
    doc.ac_dcop = true;
    doc.ac_faf = "0.2";
    doc.ac_fhl = false;
    doc.ac_fmr = 20;
    doc.ac_fsh = true;
    doc.step = 1e-5;
    CCalc calc(&doc);
    calc.t = 3.0;
    calc.InitCalc(false);
    EXPECT_FALSE(calc.transient);
    const SAcSettings& s = calc.ac_settings;
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.list, "1,2");
    EXPECT_EQ(s.from, 10);
    EXPECT_EQ(s.to, 1e6);
    EXPECT_EQ(s.points, 50);
    EXPECT_EQ(s.scale, 1);
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.alg, 3);
    EXPECT_TRUE(s.dcop);
    EXPECT_EQ(s.faf, "0.2");
    EXPECT_FALSE(s.fhl);
    EXPECT_EQ(s.fmr, 20);
    EXPECT_TRUE(s.fsh);
    EXPECT_EQ(s.step, 1e-5);
}

TEST(CalcInit, FrequencyVariablesStartAtZero) {
    CDoc doc;
    CCalc calc(&doc);
    ASSERT_EQ(calc.freq_vars.Count(), 4);
    calc.SetFreqVarlist(50.0);
    EXPECT_EQ(calc.freq_vars.Var(0)->elements[0].d, 50.0);
    calc.InitCalc(true);
    EXPECT_EQ(calc.freq_vars.Var(0)->elements[0].d, 0.0);
    EXPECT_EQ(calc.freq_vars.Var(1)->elements[0].d, 0.0);
}

TEST(CalcInit, RandomCounterMovesOnWithinItsRange) {
    CDoc doc;
    CCalc calc(&doc);
    rand_counter = 65530;
    for (int i = 0; i < 50; i++) {
        const int before = rand_counter.load();
        calc.InitCalc(true);
        const int after = rand_counter.load();
        EXPECT_GE(after, 0);
        EXPECT_LT(after, 65536);
        EXPECT_EQ((after - before + 65536) % 65536 < 123, true);
    }
}

} // namespace

} // namespace calc_matrix_test
