// The solver's arrays: their sizes, the memory bound, zeroing and the
// non-zero flags.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Tran.h"
#include "platform/Random.h"
#include "solver/Calc.h"
#include "solver/ComplexLU.h"
#include "solver/LeastUsed.h"
#include "solver/SparseLU.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <type_traits>

namespace {

// One matrix may not reach this many bytes.
constexpr std::int64_t kMatrixByteLimit = 1000000000;

// The low k bytes of a word set, for k from 0 to 8.
constexpr std::uint64_t kRowBytes[9] = {0,
                                        0xff,
                                        0xffff,
                                        0xffffff,
                                        0xffffffff,
                                        0xffffffffff,
                                        0xffffffffffff,
                                        0xffffffffffffff,
                                        0xffffffffffffffff};

template <class T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

} // namespace

std::atomic<int> rand_counter{0};

void SeedRunRandom() {
    // Documents starting runs at once each take the counter and move it on.
    int counter = rand_counter.load();
    kx9::SRandC(static_cast<unsigned>(std::time(nullptr)) + static_cast<unsigned>(counter));
    const int step = kx9::RandC() % 123;
    while (!rand_counter.compare_exchange_weak(counter, (counter + step) % 65536)) {
    }
}

CCalc::CCalc(CDoc* owner) : doc(owner) {
    if (doc) run_zero = doc->zero;
    freq_vars.CreateFreqVarlist();
}

void CCalc::InitCalc(bool transient_run) {
    transient = transient_run;
    ClearCalc();
    error_text.clear();
    error_kind = 0;
    // The time-out counts from the run's start even for a caller that never stamps the clock
    // itself; a new solver's stamp is the program's start.
    ResetTimeout();
    startup_count = 0;
    startup_limit = 0;
    // Every bit set: the first step rebuilds everything and sets the traces up.
    commands.store(CalcCommand::kAll);
    run_state = kRunSetUp;
    first_point = true;
    sparse_solves = 0;
    freq_points_together = 0;
    sparse_refactors = 0;
    sparse_analyses = 0;
    kept_stamp_passes = 0;
    stamp_passes = 0;
    step_searches = 0;
    step_search_passes = 0;
    dense_replays = 0;
    sparse_held = 0;
    run_zero = doc->zero;
    if (transient) {
        tran_start = doc->start;
        tran_screen = doc->screen;
        tran_step = doc->step;
        no_start_trigger = !doc->start_trigger || doc->start_trigger_f.empty();
        t = 0;
    } else {
        ac_settings.type = doc->ac_type;
        ac_settings.list = doc->ac_list;
        ac_settings.from = doc->ac_from;
        ac_settings.to = doc->ac_to;
        ac_settings.points = doc->ac_points;
        ac_settings.scale = doc->ac_scale;
        ac_settings.id = doc->ac_source;
        ac_settings.alg = doc->ac_alg;
        ac_settings.dcop = doc->ac_dcop;
        ac_settings.faf = doc->ac_faf;
        ac_settings.fhl = doc->ac_fhl;
        ac_settings.fmr = doc->ac_fmr;
        ac_settings.fsh = doc->ac_fsh;
        ac_settings.step = doc->step;
    }
    SeedRunRandom();
    freq_vars.SetFreqVarlist(0.0);
    // Every model is released and initialised again by the run.
    if (doc->cmps)
        for (const auto& cmp : doc->cmps->list)
            if (cmp) cmp->run_model = 0;
    terminate.store(false);
    pause.store(false);
}

void CCalc::SetFreqVarlist(double f) {
    freq_vars.SetFreqVarlist(f);
}

CCalc::~CCalc() {
    ClearCalc();
}

bool CCalc::MatrixSizeAllowed(std::int64_t n) {
    // Sizes are products in 64 bits; far beyond the bound n * n itself could overflow.
    if (n < 0 || n > 1000000) return false;
    return n * n * 8 < kMatrixByteLimit;
}

bool CCalc::UnknownsAllowed(std::int64_t n) {
    // Every index of the run, the function nodes' and the sparse factors' included, stays in int.
    return n >= 0 && n <= std::numeric_limits<int>::max() / 4;
}

std::int64_t CCalc::MatrixBytes(std::int64_t n, std::int64_t m) {
    return ArrayBytes(n, m) + 18 * n * n;
}

bool CCalc::MemoryAllows(std::int64_t bytes) const {
    // Memory that the system overcommits fails only when touched: the check comes first.
    const std::uint64_t available = available_memory ? available_memory() : 0;
    return available == 0 || bytes < 0 || std::uint64_t(bytes) <= available;
}

void CCalc::ClearCalc() {
    DeleteMatr();
    states.clear();
    state_hashes.clear();
    run_cmps.clear();
    step_cmps_valid_ = false;
    ClearNodeChangeList();
    CountMatrixBytes(0);
    run_state = kRunSetUp;
}

void CCalc::CountMatrixBytes(std::int64_t bytes) {
    if (counted_analysis_ && matrix_bytes > 0)
        counted_analysis_->SubMemory(std::uint64_t(matrix_bytes));
    matrix_bytes = bytes;
    // The analysis is remembered: the next run may be of the other kind.
    counted_analysis_ = nullptr;
    if (bytes > 0 && doc) {
        counted_analysis_ = transient ? doc->tran.get() : doc->freq.get();
        if (counted_analysis_) counted_analysis_->AddMemory(std::uint64_t(bytes));
    }
}

void CCalc::RecountMatrixBytes() {
    if (unknown_count < 1) return;
    const std::int64_t n = unknown_count;
    const std::int64_t m = total_count;
    // Without dense copies the entry rows stand for the 18 n^2 bytes of the dense rows.
    std::int64_t bytes = matrix_block.empty() ? ArrayBytes(n, m) : MatrixBytes(n, m);
    const auto held = [](const auto& v) { return HeldBytes(v); };
    bytes += b_rows.Bytes() + c_rows.Bytes();
    bytes += std::int64_t(stamps_.Bytes());
    if (sparse_lu_) bytes += std::int64_t(sparse_lu_->Bytes());
    if (complex_lu_) bytes += std::int64_t(complex_lu_->Bytes());
    bytes +=
        held(complex_work_) + held(complex_cols_) + held(sparse_order_cols_) + held(freq_lanes_);
    bytes += complex_layout_.Bytes() + freq_form_.Bytes();
    bytes += replays_.Bytes();
    bytes += std::int64_t(trapezoid_terms_.Bytes() + start_terms_.Bytes());
    bytes += placed_b_.Bytes() + factor_cache_.Bytes() + held(sparse_order_) + held(device_ends_) +
             held(expected_);
    bytes += held(active_) + held(active_place_) + held(c_starts_) + held(c_cols_) +
             held(c_values_) + held(sparse_work_) + step_places_.Bytes() + held(sparse_pairs_) +
             dense_step_.Bytes();
    if (bytes != matrix_bytes) CountMatrixBytes(bytes);
}

void CCalc::DeleteMatr() {
    Release(matrix_block);
    Release(flag_block);
    Release(b_matrix);
    Release(c_matrix);
    Release(b_flags);
    Release(c_flags);
    Release(u);
    Release(x);
    Release(x_prev);
    Release(y);
    Release(y_prev);
    Release(y_imag);
    Release(singular);
    Release(excluded);
    Release(signal_row);
    Release(drivers);
    Release(links);
    Release(link_order);
    Release(link_steps_);
    Release(level_starts_);
    Release(linked_);
    Release(work_cols);
    Release(work_free);
    Release(work_pivot);
    Release(work_done);
    Release(work_rows);
    Release(work_factors);
    Release(work_block);
    b_rows.Release();
    c_rows.Release();
    stamps_.Release();
    sparse_rows = false;
    sparse_lu_.reset();
    complex_lu_.reset();
    Release(complex_work_);
    Release(freq_lanes_);
    freq_lanes_solved_ = 0;
    Release(complex_cols_);
    Release(sparse_order_cols_);
    complex_layout_ = CComplexLayoutCache{};
    freq_form_ = CFreqFormCache{};
    ClearFactorCaches();
    replays_.Clear();
    Release(replay_rhs_);
    placed_b_.Clear();
    Release(device_ends_);
    Release(expected_);
    Release(sparse_order_);
    tran_sparse_ = false;
    Release(active_);
    Release(active_place_);
    Release(c_starts_);
    Release(c_cols_);
    Release(c_values_);
    Release(sparse_work_);
    step_places_.Clear();
    dense_step_.Release();
    unknown_count = 0;
    total_count = 0;
    CountMatrixBytes(0);
}

bool CCalc::AllocMatr(std::int64_t n, std::int64_t m) {
    DeleteMatr();
    // The bounds are checked on the 64-bit sizes before anything is allocated. Dense rows hold
    // n^2 entries each matrix; entry rows hold what the circuit stamps, about linear in n, so
    // only their arrays by unknown are known here, and the dense bound stays with the dense
    // copies that an elimination on them may make.
    const bool entry_rows = n > sparse_rows_from;
    if (n < 1 || m < n || !UnknownsAllowed(n) || m > std::numeric_limits<int>::max() / 2 ||
        (entry_rows ? !MemoryAllows(ArrayBytes(n, m)) : !MatrixSizeAllowed(n))) {
        error_text = "Schematic too big";
        return false;
    }
    const std::size_t nn = static_cast<std::size_t>(n);
    const std::size_t mm = static_cast<std::size_t>(m);
    try {
        x.assign(mm, 0.0);
        x_prev.assign(mm, 0.0);
        y.assign(nn, 0.0);
        y_prev.assign(nn, 0.0);
        y_imag.assign(nn, 0.0);
        u.assign(nn, 0.0);
        singular.assign(nn, 0);
        excluded.assign(nn, 0);
        signal_row.assign(nn, 0);
        drivers.assign(mm, SDriver{});
        links.assign(mm, SLink{});
        link_order.reserve(nn);
        work_cols.assign(nn, 0);
        work_free.assign(nn, 0);
        work_pivot.assign(nn, 0.0);
        work_done.assign(nn, 0);
        work_rows.assign(nn, nullptr);
        work_factors.assign(nn, 0.0);
    } catch (const std::bad_alloc&) {
        DeleteMatr();
        error_text = "No enough memory";
        return false;
    }
    unknown_count = static_cast<int>(n);
    total_count = static_cast<int>(m);
    // A big circuit's rows hold a few entries each: N^2 dense entries would be
    // mostly zeros, and clearing them would cost more than its solves.
    sparse_rows = entry_rows;
    stamps_.ForgetRows();
    if (sparse_rows) {
        try {
            b_rows.Resize(nn);
            c_rows.Resize(nn);
        } catch (const std::bad_alloc&) {
            DeleteMatr();
            error_text = "No enough memory";
            return false;
        }
        RecountMatrixBytes();
        return true;
    }
    if (!AllocDense()) {
        DeleteMatr();
        error_text = "No enough memory";
        return false;
    }
    CountMatrixBytes(MatrixBytes(n, m));
    return true;
}

bool CCalc::AllocDense() {
    const std::size_t nn = static_cast<std::size_t>(unknown_count);
    if (!MemoryAllows(18 * std::int64_t(nn) * std::int64_t(nn))) return false;
    try {
        matrix_block.assign(2 * nn * nn, 0.0);
        flag_block.assign(2 * nn * nn, 0);
        b_matrix.resize(nn);
        c_matrix.resize(nn);
        b_flags.resize(nn);
        c_flags.resize(nn);
    } catch (const std::bad_alloc&) {
        Release(matrix_block);
        Release(flag_block);
        Release(b_matrix);
        Release(c_matrix);
        Release(b_flags);
        Release(c_flags);
        return false;
    }
    for (std::size_t i = 0; i < nn; i++) {
        b_matrix[i] = matrix_block.data() + i * nn;
        c_matrix[i] = matrix_block.data() + nn * nn + i * nn;
        b_flags[i] = flag_block.data() + i * nn;
        c_flags[i] = flag_block.data() + nn * nn + i * nn;
    }
    return true;
}

bool CCalc::MakeDense() {
    if (!sparse_rows) return true;
    if (matrix_block.empty()) {
        if (!MatrixSizeAllowed(unknown_count)) {
            error_text = "Schematic too big";
            return false;
        }
        if (!AllocDense()) {
            error_text = "No enough memory";
            return false;
        }
        RecountMatrixBytes();
    } else {
        std::fill(matrix_block.begin(), matrix_block.end(), 0.0);
        std::fill(flag_block.begin(), flag_block.end(), 0);
    }
    const int n = unknown_count;
    const auto copy = [n](const CSparseRows& rows, std::vector<double*>& dense,
                          std::vector<char*>& flags) {
        for (int i = 0; i < n; i++) {
            const SSparseRow& row = rows[i];
            const int* cols = rows.Cols(row);
            const double* values = rows.Values(row);
            const char* row_flags = rows.Flags(row);
            for (int q = 0; q < row.size; q++) {
                dense[i][cols[q]] = values[q];
                flags[i][cols[q]] = row_flags[q];
            }
            flags[i][0] = row.any;
        }
    };
    copy(b_rows, b_matrix, b_flags);
    copy(c_rows, c_matrix, c_flags);
    return true;
}

void CSparseRows::Release() {
    std::vector<SSparseRow>().swap(rows_);
    std::vector<int>().swap(cols_);
    std::vector<double>().swap(values_);
    std::vector<char>().swap(flags_);
    moved_ = false;
}

void CSparseRows::Append(SSparseRow& row, int j) {
    if (row.size == row.room) {
        // The last row of the store grows where it stands; another moves to the end.
        const int end = static_cast<int>(cols_.size());
        const int start = row.start + row.room == end ? row.start : end;
        const int grown = std::max(4, 2 * row.room);
        const std::size_t need = static_cast<std::size_t>(start) + static_cast<std::size_t>(grown);
        cols_.resize(need);
        values_.resize(need, 0.0);
        flags_.resize(need, 0);
        if (start != row.start) {
            const auto from = static_cast<std::ptrdiff_t>(row.start);
            std::copy_n(cols_.begin() + from, row.size, cols_.begin() + start);
            std::copy_n(values_.begin() + from, row.size, values_.begin() + start);
            std::copy_n(flags_.begin() + from, row.size, flags_.begin() + start);
            // The places left behind stay 0 and unflagged.
            std::fill_n(values_.begin() + from, row.size, 0.0);
            std::fill_n(flags_.begin() + from, row.size, 0);
            moved_ = true;
        }
        row.start = start;
        row.room = grown;
    }
    int* cols = Cols(row);
    if (row.size > 0 && cols[row.size - 1] > j) row.sorted = 0;
    cols[row.size] = j;
    Values(row)[row.size] = 0.0;
    Flags(row)[row.size] = 0;
    row.size++;
}

void CSparseRows::Zero(SSparseRow& row) {
    std::fill(Values(row), Values(row) + row.size, 0.0);
    // A row without any flag has none set.
    if (row.any) std::fill(Flags(row), Flags(row) + row.size, 0);
    row.any = 0;
    row.diagonal = 0;
}

void CSparseRows::ZeroAll() {
    if (moved_) {
        // In row order again, each row's room its entries: rows keep their columns, so that
        // few move once the stamps have been seen.
        std::vector<int> cols;
        cols.reserve(cols_.size());
        for (SSparseRow& row : rows_) {
            const int start = static_cast<int>(cols.size());
            cols.insert(cols.end(), Cols(row), Cols(row) + row.size);
            row.start = start;
            row.room = row.size;
        }
        std::copy(cols.begin(), cols.end(), cols_.begin());
        cols_.resize(cols.size());
        values_.resize(cols.size());
        flags_.resize(cols.size());
        moved_ = false;
    }
    std::fill(values_.begin(), values_.end(), 0.0);
    std::fill(flags_.begin(), flags_.end(), 0);
    for (SSparseRow& row : rows_) {
        row.any = 0;
        row.diagonal = 0;
    }
}

std::int64_t CSparseRows::Bytes() const {
    return std::int64_t(rows_.capacity() * sizeof(SSparseRow) + cols_.capacity() * sizeof(int) +
                        values_.capacity() * sizeof(double) + flags_.capacity());
}

double& CCalc::RowAppend(CSparseRows& rows, SSparseRow& row, int j) {
    rows.Append(row, j);
    return rows.Values(row)[row.size - 1];
}

void CCalc::ZeroMatr() {
    // Whatever stamps follow, the arrays no longer hold the cache's current entry: it is
    // evicted to the store. Rows it swapped in stay the working ones (it takes a copy): the
    // stamps that follow find their places in the columns of the last stamping, where those of
    // an older one would append.
    stamps_.DetachSwapped(b_rows, c_rows);
    EvictStamps();
    stamps_.RowsChanged();
    if (sparse_rows) {
        // The dense copies, if any, are made afresh before each dense elimination. The rows
        // keep their columns, in column order since the last flags, so that the same stamps
        // find their places; an unflagged 0 takes part nowhere, as a missing entry.
        b_rows.ZeroAll();
        c_rows.ZeroAll();
    } else {
        std::fill(matrix_block.begin(), matrix_block.end(), 0.0);
        std::fill(flag_block.begin(), flag_block.end(), 0);
    }
    std::fill(y.begin(), y.end(), 0.0);
    std::fill(y_imag.begin(), y_imag.end(), 0.0);
    std::fill(u.begin(), u.end(), 0.0);
    std::fill(singular.begin(), singular.end(), 0);
    std::fill(excluded.begin(), excluded.end(), 0);
    std::fill(signal_row.begin(), signal_row.end(), 0);
    std::fill(drivers.begin(), drivers.end(), SDriver{});
    std::fill(links.begin(), links.end(), SLink{});
    link_order.clear();
    link_steps_.clear();
}

void CSparseRows::SortRow(SSparseRow& row) {
    // A row holds a few entries, each column once: sorted in place, without allocating.
    const int k = row.size;
    int* const cols = Cols(row);
    double* const values = Values(row);
    for (int q = 1; q < k; q++) {
        const int j = cols[q];
        const double v = values[q];
        int p = q;
        for (; p > 0 && cols[p - 1] > j; p--) {
            cols[p] = cols[p - 1];
            values[p] = values[p - 1];
        }
        cols[p] = j;
        values[p] = v;
    }
    row.sorted = 1;
}

void CSparseRows::SetFlags(SSparseRow& row) {
    // Mostly in order already: the rows keep their columns from the last time.
    if (!row.sorted) [[unlikely]]
        SortRow(row);
    const int* const cols = Cols(row);
    const double* const values = Values(row);
    char* const flags = Flags(row);
    const int k = row.size;
    // NaN compares unequal to 0 and so counts as an entry.
    char any = 0;
    for (int q = 0; q < k; q++) {
        const char f = static_cast<char>((cols[q] != 0) & (values[q] != 0));
        flags[q] = f;
        any |= f;
    }
    row.any = any;
}

void CSparseRows::FlagPlaces() {
    // A place outside every row holds a 0 and is left unflagged.
    const std::size_t places = values_.size();
    const int* const cols = cols_.data();
    const double* const values = values_.data();
    char* const flags = flags_.data();
    for (std::size_t q = 0; q < places; q++)
        flags[q] = static_cast<char>((cols[q] != 0) & (values[q] != 0));
}

inline char CSparseRows::SettleRow(SSparseRow& row, bool skip) {
    const int k = row.size;
    // Most rows of C hold nothing.
    if (k == 0) {
        row.any = 0;
        return 0;
    }
    if (!skip && k <= 8 && row.sorted && static_cast<std::size_t>(row.start) + 8 <= flags_.size())
        [[likely]] {
        // The row's flags read as one word, without a branch on them (and nothing stored
        // there: a word read across the last row's stores would wait for them).
        std::uint64_t word;
        std::memcpy(&word, flags_.data() + row.start, sizeof word);
        const char any = static_cast<char>((word & kRowBytes[k]) != 0);
        row.any = any;
        return any;
    }
    return SettleRowSlowly(row, skip);
}

char CSparseRows::SettleRowSlowly(SSparseRow& row, bool skip) {
    if (skip) {
        std::fill_n(Flags(row), row.size, 0);
        row.any = 0;
        return 0;
    }
    // Sorted, and flagged again in the new order.
    SetFlags(row);
    return row.any;
}

void CCalc::SetRowFlags(int i, bool with_c) {
    if (sparse_rows) {
        // In column order, so that the sums over a row run as over a dense row.
        b_rows.SetFlags(b_rows[i]);
        if (with_c) c_rows.SetFlags(c_rows[i]);
        return;
    }
    // NaN compares unequal to 0 and so counts as an entry. The row is read through locals:
    // the flag stores could alias the row pointers.
    const auto flag = [n = unknown_count](const double* values, char* flags) {
        char any = 0;
        for (int j = 1; j < n; j++) {
            const char f = values[j] != 0;
            flags[j] = f;
            any |= f;
        }
        flags[0] = any;
    };
    flag(b_matrix[i], b_flags[i]);
    if (with_c) flag(c_matrix[i], c_flags[i]);
}

bool CCalc::UpdateFlags() {
    const int n = unknown_count;
    const char* const skip = excluded.data();
    bool empty_row = false;
    if (sparse_rows) {
        // Every place of a store at once, then each row settled: the reference's row and the
        // excluded rows are left unflagged.
        b_rows.FlagPlaces();
        c_rows.FlagPlaces();
        b_rows.SettleRow(b_rows[0], true);
        c_rows.SettleRow(c_rows[0], true);
        for (int i = 1; i < n; i++) {
            const bool left_out = skip[i] != 0;
            const char any =
                b_rows.SettleRow(b_rows[i], left_out) | c_rows.SettleRow(c_rows[i], left_out);
            empty_row |= !left_out & !any;
        }
        return empty_row;
    }
    for (int i = 1; i < n; i++) {
        if (skip[i]) continue;
        SetRowFlags(i, true);
        empty_row |= !RowHasB(i) && !RowHasC(i);
    }
    return empty_row;
}

void CCalc::ToPrev() {
    x_prev = x;
}

void CCalc::FromPrev() {
    x = x_prev;
}

bool CCalc::AddNodeChange(int a, int b) {
    try {
        node_changes.emplace_back(a, b);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CCalc::ClearNodeChangeList() {
    std::vector<std::pair<int, int>>().swap(node_changes);
}
