/*
 * Starts the program under test in a private folder tree and reads back what it shows. Two views
 * are offered: the desktop's windows filtered by the process id, and a text report that is
 * requested through a numbered file and parsed into a flat list of widgets. Parent indexes in that
 * list keep the widget tree, and the searches walk up them. The pointers that the searches return
 * point into the report, so they last only as long as it does and is not changed.
 */
#include "Program.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kx9outside {
namespace {

// Splits at tabs and keeps empty fields, the last one included.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');)
        fields.push_back(f);
    // getline yields nothing after a final tab. A widget line with an empty tip would come out
    // with 7 fields instead of 8 and be skipped by ParseReport.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// Turns \t, \n and \r into the control characters; any other escaped character stands for itself,
// so two backslashes give one. A lone backslash at the end is kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Reads "x,y,w,h": "10,20,300,40" becomes a rectangle at 10,20 of 300 by 40. Empty input gives an
// empty rectangle at 0,0.
QRect Rect(const std::string& s) {
    int x = 0, y = 0, w = 0, h = 0;
    char comma = 0;
    std::istringstream in(s);
    in >> x >> comma >> y >> comma >> w >> comma >> h;
    return QRect(x, y, w, h);
}

// Accepts the text only when its first line carries the number asked for, so a report left from an
// earlier request counts as none.
std::optional<SReport> ParseReport(const std::string& text, const std::string& seq) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "seq " + seq) return std::nullopt;
    SReport r;
    std::vector<int> open; // the last widget of each depth
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        // The word ends at the first space or tab, whichever comes first. Spaces inside a widget's
        // text therefore do not matter, as a tab follows its "w".
        const std::string word = line.substr(0, std::min(space, line.find('\t')));
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "active")
            r.active = rest;
        else if (word == "modal")
            r.modal = rest;
        else if (word == "popup")
            r.popup = rest;
        else if (word == "focus")
            r.focus = rest;
        const std::vector<std::string> f = Fields(line);
        if (f.size() >= 8 && f[0] == "w") {
            SReportWidget w;
            w.depth = std::stoi(f[1]);
            w.cls = f[2];
            w.name = f[3];
            w.rect = Rect(f[4]);
            w.flags = f[5];
            w.text = Unescape(f[6]);
            w.tip = Unescape(f[7]);
            // Cutting the stack to the widget's depth leaves its ancestors, the nearest last. For
            // depths 0, 1, 2, 1 the fourth widget cuts the stack to one entry and gets parent 0,
            // not 2.
            open.resize(std::size_t(w.depth));
            w.parent = open.empty() ? -1 : open.back();
            open.push_back(int(r.widgets.size()));
            r.widgets.push_back(w);
        } else if (f.size() >= 4 && f[0] == "i" && !r.widgets.empty()) {
            // An item line belongs to the widget line read last, so the order of the lines
            // matters.
            r.widgets.back().items.push_back({Unescape(f[1]), Rect(f[2]), f[3]});
        }
    }
    return r;
}

} // namespace

const SReportWidget::SItem* SReportWidget::Item(const std::string& text) const {
    for (const SItem& item : items)
        if (item.text == text) return &item;
    return nullptr;
}

const SReportWidget* SReport::Parent(const SReportWidget* w) const {
    return w && w->parent >= 0 ? &widgets[std::size_t(w->parent)] : nullptr;
}

// Looks strictly below scope: a widget is not inside itself. A null scope gives false, so the
// searches test for null before they call this.
bool SReport::Inside(const SReportWidget* w, const SReportWidget* scope) const {
    for (const SReportWidget* p = Parent(w); p; p = Parent(p))
        if (p == scope) return true;
    return false;
}

std::vector<const SReportWidget*> SReport::FindAll(const std::string& cls,
                                                   const SReportWidget* scope) const {
    std::vector<const SReportWidget*> found;
    for (const SReportWidget& w : widgets)
        if (w.cls == cls && (!scope || Inside(&w, scope))) found.push_back(&w);
    return found;
}

// A null scope widens the search to the whole report. A caller that passes the result of another
// search has to check it first if a miss must not match elsewhere.
const SReportWidget* SReport::Find(const std::string& cls, const std::string& name,
                                   const SReportWidget* scope) const {
    for (const SReportWidget& w : widgets)
        if ((cls.empty() || w.cls == cls) && (name.empty() || w.name == name) &&
            (!scope || Inside(&w, scope)))
            return &w;
    return nullptr;
}

const SReportWidget* SReport::DocWindow(const std::string& formClass) const {
    for (const SReportWidget* sub : FindAll("QMdiSubWindow"))
        if (Find(formClass, "", sub)) return sub;
    return nullptr;
}

// home_ and report_ are built from the member folder_, because the parameter has been moved from
// by then; this needs folder_ declared before them.
CProgram::CProgram(CXDesktop& desktop, std::string folder)
    : desktop_(desktop), folder_(std::move(folder)), home_(folder_ + "/home"),
      report_(folder_ + "/report/windows.txt") {
    for (const char* sub :
         {"/home/.config", "/home/.local/share", "/home/.cache", "/run", "/report", "/tmp"})
        fs::create_directories(folder_ + sub);
    ::chmod((folder_ + "/run").c_str(), 0700);
}

bool CProgram::Start(const std::vector<std::string>& args, std::string* error) {
    std::vector<std::string> env = {
        "PATH=" + Env("PATH"),
        "DISPLAY=" + desktop_.DisplayName(),
        "HOME=" + home_,
        "XDG_CONFIG_HOME=" + home_ + "/.config",
        "XDG_DATA_HOME=" + home_ + "/.local/share",
        "XDG_CACHE_HOME=" + home_ + "/.cache",
        "XDG_RUNTIME_DIR=" + folder_ + "/run",
        // What the program writes for itself goes with the test's folder, even when the test
        // ends it before it could clean up.
        "TMPDIR=" + folder_ + "/tmp",
        "LANG=C.UTF-8",
        "QT_QPA_PLATFORM=xcb",
        // No session bus: nothing is started to find one.
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
        "KX9_DIAG_FILE=" + report_,
    };
    // Sanitizer options reach the program only if set here, since it inherits nothing else from
    // the test's environment.
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (!Env(pass).empty()) env.push_back(std::string(pass) + "=" + Env(pass));
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return process_.Start(KX9_PROGRAM, args, env, folder_ + "/kx9.log", -1, error);
}

// Gives at most the last 4000 bytes: of a log of 5000 it skips the first 1000.
std::string CProgram::LogTail() const {
    std::ifstream in(folder_ + "/kx9.log");
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return log.size() > 4000 ? log.substr(log.size() - 4000) : log;
}

std::vector<SXWindow> CProgram::Windows() {
    std::vector<SXWindow> mine;
    for (const SXWindow& w : desktop_.Windows())
        if (w.pid == process_.Pid() && w.viewable) mine.push_back(w);
    return mine;
}

std::optional<SXWindow> CProgram::Window(const std::string& titleStart) {
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    for (const SXWindow& w : Windows())
        if (w.title.rfind(titleStart, 0) == 0) return w;
    return std::nullopt;
}

std::optional<SXWindow> CProgram::MainWindow() {
    for (const SXWindow& w : Windows())
        if (w.managed && w.title.rfind("KX9 vora", 0) == 0) return w;
    return std::nullopt;
}

std::optional<SReport> CProgram::Report(std::chrono::milliseconds timeout) {
    // Each request gets a new number, which the answer must repeat in its first line: the first
    // request writes 1 and waits for "seq 1".
    const std::string seq = std::to_string(++seq_);
    // The request is renamed into place, which the program sees as one change of its folder.
    const std::string request = report_ + ".request";
    std::ofstream(request + ".tmp") << seq << '\n';
    fs::rename(request + ".tmp", request);
    std::optional<SReport> report;
    WaitUntil(
        [&] {
            std::ifstream in(report_);
            const std::string text{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            report = ParseReport(text, seq);
            // A program that has ended will not answer, so the wait stops early and the result
            // stays empty.
            return report.has_value() || !process_.Running();
        },
        timeout);
    return report;
}

std::optional<SReport> CProgram::WaitReport(const std::function<bool(const SReport&)>& condition,
                                            std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Each request may use the full timeout as well, so a last one begun just before the end
        // can stretch the whole wait to almost twice the time. No answer at all ends the wait at
        // once.
        std::optional<SReport> r = Report(timeout);
        if (!r) return std::nullopt;
        if (condition(*r)) return r;
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        PollPause();
    }
}

} // namespace kx9outside
