#pragma once
// Runs a stored document the way its analyses run, without a window, for whole-circuit tests
// and for the kx9-run program. RunDocument(path, options) opens the .kx9 file (an older format
// is converted as on opening), then either runs its transient analysis with the document's own
// settings and traces from the run settings' start time for one screen width (or until
// options.until, or for at most options.steps solver calls), or, with options.ac, sweeps the
// AC analysis over the frequencies of its AC settings, one AC point per frequency in order.
// The result holds ok (false when opening or the run failed), error (the run's error text as a
// user sees it, "Transient error:\nt=..." or "AC error:\n..."; empty on success), the column
// names (first "t" or "f", then every trace by its display name; an AC trace adds
// "<name>.phase" in degrees), the points as rows (one per stored point, in order; NaN where a
// trace has no point in that row, as when data compression merged repeated values) and the
// same table as CSV text (empty when the document could not be opened). Typical use:
//   const kx9test::RunResult r = kx9test::RunDocument(KX9_TEST_DATA_DIR "/RC.kx9");
//   ASSERT_TRUE(r.ok) << r.error;
//   const int v = r.Column("V(C1)");
//   for (const auto& row : r.rows) EXPECT_NEAR(row[v], 3 * std::exp(-row[0] / 1e-3), 3e-5);
// RunDoc does the same on a document already in memory (built or changed by a test), and
// LoadDocument only opens one.

#include "document/FreqSweep.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDoc;
class CCalc;

namespace kx9test {

struct RunOptions {
    bool ac = false;             // the AC sweep instead of the transient run
    std::optional<double> until; // transient: run until this time instead of one screen
    int solve_path = 0;          // CCalc::solve_path (0: the solver's own choice)
    int freq_points_at_once = 0; // AC: CCalc::freq_points_at_once (0: the solver's own choice)
    // AC: shown each point (its index, frequency, whether it was solved and the solver with its
    // solution) before it is stored; Stop or Fail ends the sweep as the AC run worker's stop or
    // a failed store does.
    std::function<kx9::freq::PointResult(int i, double f, bool solved, const CCalc& calc)>
        freq_point{};
    bool sparse_refactor = true; // transient: CCalc::sparse_refactor
    bool remember_transitions = true; // transient: CCalc::remember_transitions
    bool guess_ahead = true;          // transient: CCalc::guess_ahead
    // The CSV written to this file as it is made; the result then keeps no rows and no CSV
    // text, and csv_written says whether every write succeeded (kx9-run).
    std::FILE* csv_file = nullptr;
    // transient: at most this many solver calls (CCalc::sim_execute), so that the work of one
    // run stays bounded whatever the document's settings (the fuzz targets)
    std::optional<int> steps{};
    // transient: each trace's point store holds at most this many bytes, as a memory limit
    // leaves it (CData::memory_limit)
    std::optional<std::uint64_t> point_memory{};
};

struct RunResult {
    bool ok = false;
    std::string error;
    std::string warnings; // RunDocument: what opening the document reported, as LoadDocument
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    std::string csv;
    bool csv_written = true;        // false when a write to RunOptions::csv_file failed
    bool truncated = false;         // transient: a trace's store dropped points (CTran)
    long long sparse_solves = 0;    // the solves that went the sparse way
    long long freq_together = 0;    // AC: the points solved together with others
    long long sparse_refactors = 0; // transient: the sparse factors in the kept pivot order
    long long sparse_analyses = 0;  // transient: the orderings of the sparse factors
    long long sparse_fresh = 0;     // transient: the sparse factors made with a pivot search
    long long dense_replays = 0;    // transient: the dense eliminations taken back
    long long sparse_held = 0;      // transient: the solves with held factors of their states
    long long kept_passes = 0;      // transient: the stamping passes taken back
    long long stamp_passes = 0;     // the stamping passes made
    long long step_searches = 0;    // transient: the switching searches of the steps
    long long search_passes = 0;    // transient: the passes of those searches
    long long matrix_bytes = 0;     // transient: the solver's matrix memory at the run's end
    int unknowns = 0;               // the unknowns of the run's matrices

    // The index of the named column; -1 when there is none.
    int Column(std::string_view name) const;
};

// Opens a document file as the GUI document does: the tree read, converted from an older
// format, the body read, traces of vanished components dropped and the formulas evaluated.
// Null with the reason in error when it cannot be opened; else error holds what the reader
// reported of the parts it could not read (empty for a clean document).
std::unique_ptr<CDoc> LoadDocument(const std::string& path, std::string& error);

RunResult RunDoc(CDoc& doc, const RunOptions& options = {});
RunResult RunDocument(const std::string& path, const RunOptions& options = {});

// The table as CSV: the names, then one line per row; a NaN cell stays empty.
std::string ToCsv(const std::vector<std::string>& names,
                  const std::vector<std::vector<double>>& rows);

} // namespace kx9test
