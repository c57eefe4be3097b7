#include "support/DocRunner.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Convert.h"
#include "document/Doc.h"
#include "document/FreqSweep.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "platform/StringList.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "solver/DataValues.h"
#include "values/Compare.h"
#include "values/NumText.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>

namespace kx9test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The traces of an analysis that receive points, in list order.
std::vector<CTrace*> RunTraces(const CTran& tran) {
    std::vector<CTrace*> out;
    for (const auto& t : tran.traces->traces)
        if (t && t->current_run) out.push_back(t.get());
    return out;
}

// A trace's next point while the rows are merged: x, the value and (AC) the phase. The
// transient points are read a block at a time.
class PointCursor {
public:
    PointCursor(const CTrace& trace, bool ac) : trace_(&trace), ac_(ac) { Read(); }
    bool Done() const { return done_; }
    double X() const { return x_; }
    const double* Values() const { return values_; }
    void Next() {
        ++index_;
        Read();
    }

private:
    static constexpr int kRead = kDataBlockPoints;

    void Read() {
        const CData& run = *trace_->current_run;
        done_ = index_ >= run.GetCount();
        if (done_) return;
        if (ac_) {
            double a = 0.0;
            run.GetFreqDataAt(index_, &x_, &a, &values_[1]);
            values_[0] = kx9::data::ViewOf(trace_, a, values_[1]);
            return;
        }
        if (index_ >= read_end_) {
            read_from_ = index_;
            read_end_ = index_ + run.GetBlockDataAt(index_, kRead, xs_, ys_, false);
            if (read_end_ <= index_) {
                // A point the block read could not give: as GetDataAt reads it alone.
                read_end_ = index_;
                run.GetDataAt(index_, &x_, &values_[0], false);
                return;
            }
        }
        x_ = xs_[index_ - read_from_];
        values_[0] = ys_[index_ - read_from_];
    }

    const CTrace* trace_;
    bool ac_;
    int index_ = 0;
    bool done_ = true;
    double x_ = 0.0;
    double values_[2] = {0.0, 0.0};
    int read_from_ = 0;
    int read_end_ = 0;
    double xs_[kRead];
    double ys_[kRead];
};

// One row of cells as a CSV line, as StringList::CommaText writes it: a number needs no
// quotes, a NaN cell stays empty (quoted when it is the only one).
void AppendCsvRow(std::string& csv, const double* row, std::size_t width) {
    if (width == 1 && std::isnan(row[0])) {
        csv += "\"\"\n";
        return;
    }
    const auto write = [row, width](char* out) {
        char* const from = out;
        for (std::size_t c = 0; c < width; ++c) {
            if (c > 0) *out++ = ',';
            if (!std::isnan(row[c])) out += kx9::FormatGeneralC(out, row[c], 17);
        }
        *out++ = '\n';
        return std::size_t(out - from);
    };
    const std::size_t room = width * (kx9::kGeneralTextMax + 1) + 1;
    // A row of a few traces is made apart and appended, which spares the string its
    // growing and shrinking (and the zeros the growing writes).
    char line[1024];
    if (room <= sizeof line) {
        csv.append(line, write(line));
        return;
    }
    const std::size_t start = csv.size();
    csv.resize(start + room);
    csv.resize(start + write(csv.data() + start));
}

std::string CsvHeader(const std::vector<std::string>& names) {
    kx9::StringList line;
    for (const std::string& name : names)
        line.Add(name);
    return line.CommaText() + "\n";
}

// The CSV text is written to file in pieces of this size.
constexpr std::size_t kCsvPiece = 1 << 16;

bool WriteCsv(std::FILE* file, std::string& csv) {
    const bool ok = std::fwrite(csv.data(), 1, csv.size(), file) == csv.size();
    csv.clear();
    return ok;
}

// The traces' points merged into rows in x order: each row takes the next point of every trace
// whose next point lies at the smallest x, so points a trace repeats at one x stay apart. With
// a file, the CSV goes there as it is made and no rows are kept; else the rows and the CSV
// text are kept in result.
void CollectRows(const CTran& tran, bool ac, std::FILE* file, RunResult& result) {
    result.names = {ac ? "f" : "t"};
    std::vector<PointCursor> cursors;
    for (const CTrace* t : RunTraces(tran)) {
        const AnsiString name = t->GetTraceName();
        result.names.push_back(name);
        if (ac) result.names.push_back(name + ".phase");
        cursors.emplace_back(*t, ac);
    }
    const std::size_t width = ac ? 2 : 1;
    const std::size_t row_width = result.names.size();
    result.csv = CsvHeader(result.names);
    bool written = true;
    std::vector<double> row(row_width);
    for (;;) {
        double x = kNaN;
        for (const PointCursor& cursor : cursors)
            if (!cursor.Done() && !(cursor.X() >= x)) x = cursor.X();
        if (std::isnan(x)) break;
        std::fill(row.begin(), row.end(), kNaN);
        row[0] = x;
        for (std::size_t k = 0; k < cursors.size(); ++k) {
            PointCursor& cursor = cursors[k];
            if (cursor.Done() || cursor.X() != x) continue;
            for (std::size_t c = 0; c < width; ++c)
                row[1 + k * width + c] = cursor.Values()[c];
            cursor.Next();
        }
        AppendCsvRow(result.csv, row.data(), row_width);
        if (!file) {
            result.rows.push_back(row);
        } else if (result.csv.size() >= kCsvPiece) {
            written = WriteCsv(file, result.csv) && written;
        }
    }
    if (file) result.csv_written = WriteCsv(file, result.csv) && written;
}

// One transient screen (or until the given time, or for the given solver calls) as the transient
// run worker computes it.
void RunTransient(CDoc& doc, const RunOptions& options, RunResult& result) {
    CCalc& calc = *doc.calc;
    calc.solve_path = options.solve_path;
    calc.sparse_refactor = options.sparse_refactor;
    calc.remember_transitions = options.remember_transitions;
    calc.guess_ahead = options.guess_ahead;
    doc.tran->truncated = false;
    calc.sim_start();
    if (options.point_memory) {
        CTranLock lock(doc.tran.get());
        for (CTrace* t : RunTraces(*doc.tran))
            t->current_run->memory_limit = *options.point_memory;
    }
    const double end = options.until ? *options.until : calc.tran_start + calc.tran_screen;
    bool ok = true;
    for (int calls = 0;; ++calls) {
        if (options.steps && calls >= *options.steps) {
            calc.GetCurState();
            break;
        }
        if (!calc.sim_execute()) {
            ok = false;
            break;
        }
        if (calc.run_state != 1 && CompareValues(calc.t, end) >= 0) {
            calc.GetCurState();
            break;
        }
    }
    result.sparse_solves = calc.sparse_solves;
    result.sparse_refactors = calc.sparse_refactors;
    result.sparse_analyses = calc.sparse_analyses;
    result.sparse_fresh = calc.sparse_fresh;
    result.dense_replays = calc.dense_replays;
    result.sparse_held = calc.sparse_held;
    result.kept_passes = calc.kept_stamp_passes;
    result.stamp_passes = calc.stamp_passes;
    result.step_searches = calc.step_searches;
    result.search_passes = calc.step_search_passes;
    result.matrix_bytes = calc.matrix_bytes;
    result.unknowns = calc.unknown_count;
    calc.sim_stop();
    result.truncated = doc.tran->truncated;
    result.ok = ok && calc.GetError().empty();
    result.error = calc.GetError();
}

// The AC sweep as the AC run worker computes it, without its window; the failing frequency,
// -1 before any, in failed_at.
bool SweepSteps(CDoc& doc, const RunOptions& options, double& failed_at) {
    CCalc& calc = *doc.calc;
    const SAcSettings& s = calc.ac_settings;
    if (const AnsiString why = kx9::freq::CheckSweepSettings(s); !why.empty()) {
        calc.SetError(why.c_str());
        return false;
    }
    int node = 0;
    if (!kx9::freq::PrepareSweep(doc, node) || !kx9::freq::LinearizeSweep(calc)) return false;
    using kx9::freq::PointResult;
    return kx9::freq::SweepPoints(calc, node, failed_at, [&](int i, double f, bool solved) {
        if (options.freq_point) {
            const PointResult result = options.freq_point(i, f, solved, calc);
            if (result != PointResult::Next) return result;
        }
        return solved && !doc.freq->AddFreqPoint(f) ? PointResult::Fail : PointResult::Next;
    });
}

void RunSweep(CDoc& doc, const RunOptions& options, RunResult& result) {
    CCalc& calc = *doc.calc;
    {
        CTranLock lock(doc.freq.get());
        doc.freq->traces->CreateRunData(true);
    }
    calc.InitCalc(false);
    calc.solve_path = options.solve_path;
    calc.freq_points_at_once = options.freq_points_at_once;
    calc.ResetTimeout();
    // The source runs in its AC model for the whole sweep.
    CCmp* source = calc.ac_settings.id > 0 ? doc.cmps->GetCmp(calc.ac_settings.id) : nullptr;
    const std::int32_t saved_model = source ? source->model : 0;
    if (source) source->model = MODEL_SIN;
    double failed_at = -1.0;
    const bool ok = SweepSteps(doc, options, failed_at);
    result.sparse_solves = calc.sparse_solves;
    result.freq_together = calc.freq_points_together;
    result.stamp_passes = calc.stamp_passes;
    result.unknowns = calc.unknown_count;
    if (source) source->model = saved_model;
    kx9::freq::EndSweep(doc);
    if (!ok && calc.GetError().empty()) calc.SetError("Unknown error");
    AnsiString error = calc.GetError();
    if (!error.empty()) error = kx9::freq::SweepErrorText(error, failed_at);
    result.ok = ok;
    result.error = error;
}

} // namespace

int RunResult::Column(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

std::string ToCsv(const std::vector<std::string>& names,
                  const std::vector<std::vector<double>>& rows) {
    std::string csv = CsvHeader(names);
    for (const std::vector<double>& row : rows)
        AppendCsvRow(csv, row.data(), row.size());
    return csv;
}

std::unique_ptr<CDoc> LoadDocument(const std::string& path, std::string& error) {
    error.clear();
    std::unique_ptr<CDoc> doc;
    CXMLNode root("KX9");
    try {
        doc = std::make_unique<CDoc>();
    } catch (const std::bad_alloc&) {
        error = "No enough memory";
        return nullptr;
    }
    if (!root.ReadFromFile(path)) {
        // The reader's text names the file only when its contents are wrong.
        error = root.GetNodeError();
        if (error.find(path) == std::string::npos) error = path + " : " + error;
        return nullptr;
    }
    bool converted = false;
    if (!ConvertToVer3(&root, converted)) {
        error = ConvertToVer3_str;
        return nullptr;
    }
    CXMLNode* body = root.GetNode("Doc", 0);
    if (!body) {
        error = path + " : wrong file format";
        return nullptr;
    }
    if (body->AttributeExists("Encr1")) {
        error = "Encrypted document not supported";
        return nullptr;
    }
    const std::filesystem::path full = std::filesystem::absolute(path);
    doc->file_name = full.string();
    doc->doc_name = full.stem().string();
    body->write = false;
    if (!doc->SerializeDoc(body, false, false)) {
        error = root.GetNodeError();
        if (error.empty()) error = path + " : wrong file format";
        return nullptr;
    }
    // What the reader could not take in, as the GUI document reports it after opening.
    error = root.GetNodeError();
    doc->tran->traces->UpdateTraces();
    doc->freq->traces->UpdateTraces();
    doc->cmps->CalculateFormulas();
    return doc;
}

RunResult RunDoc(CDoc& doc, const RunOptions& options) {
    RunResult result;
    if (options.ac)
        RunSweep(doc, options, result);
    else
        RunTransient(doc, options, result);
    CTran& tran = options.ac ? *doc.freq : *doc.tran;
    {
        CTranLock lock(&tran);
        CollectRows(tran, options.ac, options.csv_file, result);
    }
    return result;
}

RunResult RunDocument(const std::string& path, const RunOptions& options) {
    std::string error;
    std::unique_ptr<CDoc> doc = LoadDocument(path, error);
    if (!doc) {
        RunResult result;
        result.error = error;
        return result;
    }
    RunResult result = RunDoc(*doc, options);
    result.warnings = error;
    return result;
}

} // namespace kx9test
