// kx9-run DOCUMENT.kx9 [--ac] [--csv FILE] [--until T] [--dense] [--stats] [--memory BYTES]
//        [--allow-native]: runs a stored document's transient analysis for one screen (or until
// T) or, with --ac, its AC sweep, and writes every trace's points as CSV to FILE or to the
// standard output; the run's error text goes to the standard error. --dense solves with the
// dense elimination only, for comparing the two; --stats writes the counts of the sparse
// factorisations and the program's peak resident memory to the standard error. --memory
// gives each trace's point store at most BYTES, as a memory limit would: it keeps the newest
// blocks of 256 points that fit. A DLL block's native library is loaded only with
// --allow-native: without it a document that names or attaches one stops with a message
// naming it, as running an untrusted document would run its code. The exit code is 0 when the run
// succeeded, 1 when it failed (also when the sweep went on past points it could not solve, which
// the CSV leaves out), 2 for a wrong call, 3 when the run succeeded but a trace's store dropped
// points (the CSV then lacks them).

#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "platform/DecimalText.h"
#include "platform/Prefault.h"
#include "solver/Calc.h"
#include "support/DocRunner.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The peak resident memory of this program in kB (0 where the system does not tell): that of
// its own image, not of the process it was started from, as the resource usage would count.
long PeakKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

int Usage(const char* message) {
    std::fprintf(stderr,
                 "%s\nusage: kx9-run DOCUMENT.kx9 [--ac] [--csv FILE] [--until T] [--dense] "
                 "[--stats] [--memory BYTES] [--allow-native]\n",
                 message);
    return 2;
}

// The native libraries that the run asked to load and was not allowed to, by the blocks that
// name or attach them.
class NativeGate {
public:
    explicit NativeGate(bool allow) : allow_(allow) {}
    bool Ask(const CDoc* doc, const CCmp& block) {
        if (allow_) return true;
        const AnsiString what = block.attachment.empty() ? CElemDll::LibraryKey(doc, block)
                                                         : AnsiString("the library attached to it");
        std::lock_guard lock(mutex_);
        refused_.push_back(block.name + " : native code not loaded: " + what);
        return false;
    }
    std::vector<std::string> Refused() {
        std::lock_guard lock(mutex_);
        return refused_;
    }

private:
    const bool allow_;
    std::mutex mutex_;
    std::vector<std::string> refused_;
};

} // namespace

int main(int argc, char** argv) {
    // As the program does.
    kx9::UseLargeHeapPages();
    std::string document;
    std::string csv_file;
    bool allow_native = false;
    kx9test::RunOptions options;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--ac") == 0) {
            options.ac = true;
        } else if (std::strcmp(arg, "--dense") == 0) {
            options.solve_path = CCalc::SOLVE_DENSE;
        } else if (std::strcmp(arg, "--stats") == 0) {
            stats = true;
        } else if (std::strcmp(arg, "--allow-native") == 0) {
            allow_native = true;
        } else if (std::strcmp(arg, "--memory") == 0) {
            if (++i >= argc) return Usage("--memory needs a number of bytes");
            const std::string_view text = argv[i];
            std::uint64_t bytes = 0;
            bool digits = !text.empty() && text.size() <= 19;
            for (const char c : text) {
                digits = digits && c >= '0' && c <= '9';
                bytes = bytes * 10 + std::uint64_t(c - '0');
            }
            if (!digits) return Usage("--memory needs a number of bytes");
            options.point_memory = bytes;
        } else if (std::strcmp(arg, "--csv") == 0) {
            if (++i >= argc) return Usage("--csv needs a file name");
            csv_file = argv[i];
        } else if (std::strcmp(arg, "--until") == 0) {
            if (++i >= argc) return Usage("--until needs a time");
            // Decimal only, as every number text of ours: strtod would take "0x10" as 16 s.
            const std::string_view text = argv[i];
            std::size_t used = 0;
            const double t = kx9::StrtodDecimalC(text, &used);
            if (used == 0 || used != text.size() || !std::isfinite(t) || t < 0)
                return Usage("--until needs a time in seconds, 0 or more");
            options.until = t;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return Usage((std::string("unknown option ") + arg).c_str());
        } else if (document.empty()) {
            document = arg;
        } else {
            return Usage("one document only");
        }
    }
    if (document.empty()) return Usage("no document given");
    if (options.ac && options.until) return Usage("--until is for the transient run");

    // Every library a DLL block would load, named or attached, asks first.
    NativeGate gate(allow_native);
    SetAttachedDllConsent(
        [&gate](const CDoc* doc, const CCmp& block) { return gate.Ask(doc, block); });

    // The CSV is written as the rows are merged. A file that cannot be opened is reported
    // after the run, with the run's own messages.
    std::FILE* out = csv_file.empty() ? stdout : std::fopen(csv_file.c_str(), "wb");
    options.csv_file = out;
    const kx9test::RunResult result = kx9test::RunDocument(document, options);
    bool written = out && result.csv_written;
    if (out == stdout)
        written = std::fflush(stdout) == 0 && written;
    else if (out)
        written = std::fclose(out) == 0 && written;
    if (!result.warnings.empty()) std::fprintf(stderr, "%s\n", result.warnings.c_str());
    if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
    if (stats)
        std::fprintf(stderr,
                     "unknowns %d, sparse solves %lld, factors in the kept pivot order %lld, "
                     "with a pivot search %lld, orderings %lld, dense eliminations taken back "
                     "%lld, with held factors %lld, stamping passes made %lld, taken back %lld, "
                     "switching searches of steps %lld, their passes %lld, peak memory %ld kB\n",
                     result.unknowns, result.sparse_solves, result.sparse_refactors,
                     result.sparse_fresh, result.sparse_analyses, result.dense_replays,
                     result.sparse_held, result.stamp_passes, result.kept_passes,
                     result.step_searches, result.search_passes, PeakKilobytes());
    SetAttachedDllConsent({});
    const std::vector<std::string> refused = gate.Refused();
    for (const std::string& line : refused)
        std::fprintf(stderr, "%s\n", line.c_str());
    if (!refused.empty()) std::fprintf(stderr, "give --allow-native to run native code\n");
    if (!written) {
        std::fprintf(stderr, "%s : error writing the CSV\n",
                     csv_file.empty() ? "standard output" : csv_file.c_str());
        return 1;
    }
    if (!result.ok) return 1;
    if (result.truncated) {
        std::fprintf(stderr, "One or more traces have been truncated\n");
        return 3;
    }
    return 0;
}
