#pragma once
// The parts of the system that a stamping pass writes beside its numbers: B's and C's rows kept
// as their entries, the outputs that drive unknowns and the links between unknowns.

#include <algorithm>
#include <cstdint>
#include <vector>

class CCmp;

// The component output that drives an unknown.
struct SDriver {
    CCmp* cmp = nullptr;
    int pin = 0;
};

// One unknown's relation to the unknown it follows after every solve.
struct SLink {
    int kind = 0;     // 0 none, 1 equal, 2 plus a constant, 3 plus a signal
    int target = 0;   // the unknown followed (0: the reference)
    double value = 0; // the constant of kind 2
    int signal = 0;   // the row of y added for kind 3
    bool reversed = false;
    int level = 0;   // working field of the link order
    int back = 0;    // working field of chain reversal
    int section = 0; // working field of the floating-section search
    // An equal link's value: that of `root`, a chain of equal links away, plus 0 where one
    // of them adds it (a sum that turns -0 into +0), as following the chain would make it.
    int root = 0;
    bool plus = false;
    // The unknowns joined by links so far, as sets: one past the index of the next unknown of
    // the set towards its representative, 0 at the representative. A chain ends at the root
    // of its set, so that a link closes a loop only within one set.
    int group = 0;
};

// One row of B or C kept as its entries: a run of places in its matrix's entry store, with
// room to grow. A flag marks an entry as taking part, as the dense rows' flags do.
struct SSparseRow {
    int start = 0; // the first place in the store
    int size = 0;  // the entries held
    int room = 0;  // the places the row may fill before it moves
    char any = 0;  // the flag of column 0: some entry of columns 1.. takes part
    // A row of C: its own column was stamped since the row was zeroed.
    char diagonal = 0;
    // The columns are known to be in ascending order.
    char sorted = 1;
};

// The rows of one matrix kept as their entries, all in one store: the walks over the rows
// then run through memory in order, and zeroing the matrix is one fill.
class CSparseRows {
public:
    // Rows of at most this many entries are searched from their start.
    static constexpr int kScannedRow = 32;
    void Resize(std::size_t n) { rows_.resize(n); }
    void Release();
    std::size_t size() const { return rows_.size(); }
    SSparseRow& operator[](std::size_t i) { return rows_[i]; }
    const SSparseRow& operator[](std::size_t i) const { return rows_[i]; }
    int* Cols(const SSparseRow& row) { return cols_.data() + row.start; }
    const int* Cols(const SSparseRow& row) const { return cols_.data() + row.start; }
    double* Values(const SSparseRow& row) { return values_.data() + row.start; }
    const double* Values(const SSparseRow& row) const { return values_.data() + row.start; }
    char* Flags(const SSparseRow& row) { return flags_.data() + row.start; }
    const char* Flags(const SSparseRow& row) const { return flags_.data() + row.start; }

    // The place of column j in the row, -1 when the row holds none. A long row in column order
    // (the reference's, which takes an entry from every element to ground) is searched by
    // halves: a stamping pass over it would otherwise grow with the square of its entries.
    int Find(const SSparseRow& row, int j) const {
        const int* cols = Cols(row);
        if (row.size > kScannedRow && row.sorted) [[unlikely]] {
            const int* const end = cols + row.size;
            const int* const at = std::lower_bound(cols, end, j);
            return at != end && *at == j ? static_cast<int>(at - cols) : -1;
        }
        for (int q = 0; q < row.size; q++)
            if (cols[q] == j) return q;
        return -1;
    }
    // Column j appended with 0, unflagged. Places in the store (pointers into it) do not
    // hold across an append.
    void Append(SSparseRow& row, int j);
    // Every entry of the row 0 and unflagged, the columns kept.
    void Zero(SSparseRow& row);
    // The row in column order.
    void SortRow(SSparseRow& row);
    // The row in column order, each entry of columns 1.. flagged when it is not 0, and the
    // row's flag of column 0 set when one is.
    void SetFlags(SSparseRow& row);
    // Every place of the store flagged when it is not 0 and not in column 0, as SetFlags
    // flags it, in one loop; each row is then settled by SettleRow.
    void FlagPlaces();
    // After FlagPlaces: a row left out (skip) unflagged, its flag of column 0 cleared; any
    // other as SetFlags leaves it. Returns the row's flag of column 0.
    char SettleRow(SSparseRow& row, bool skip);
    char SettleRowSlowly(SSparseRow& row, bool skip);
    // Every entry 0 and unflagged, the columns kept: the next stamps mostly land on them.
    // Rows that moved to the end of the store as they grew are laid out in row order again.
    void ZeroAll();
    // Bytes held by the rows and the store.
    std::int64_t Bytes() const;

private:
    std::vector<SSparseRow> rows_;
    std::vector<int> cols_;
    std::vector<double> values_;
    std::vector<char> flags_;
    // Some row moved since the rows were laid out in order.
    bool moved_ = false;
};

// What AdjustX does for each link, in link_order: the unknown's value from another's.
struct SLinkStep {
    int unknown = 0;
    int from = 0; // an equal link's root, else its target
    int signal = 0;
    char kind = 0;
    char reversed = 0;
    char plus = 0;
    double value = 0;
};
