#pragma once
// The real program on the virtual desktop: started with a home and data folders of its own,
// seen through the desktop's windows and through the report of its windows that it writes on
// request (KX9_DIAG_FILE), since its document windows live inside the main window.

#include "Process.h"
#include "XDesktop.h"

#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kx9outside {

// One widget of the program's window report.
struct SReportWidget {
    struct SItem {
        std::string text;
        QRect rect;
        std::string flags;
    };
    int depth = 0;
    int parent = -1; // index in the report, -1 for a window
    std::string cls;
    std::string name;
    QRect rect; // global
    std::string flags;
    std::string text;
    std::string tip;
    std::vector<SItem> items; // of a menu bar, a menu or a tab row
    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
    const SItem* Item(const std::string& text) const;
};

struct SReport {
    std::string active, modal, popup, focus; // "class<TAB>object name", empty for none
    std::vector<SReportWidget> widgets;

    // The first widget (in report order) below scope, or anywhere for null, of that class
    // and object name (an empty one matches any).
    const SReportWidget* Find(const std::string& cls, const std::string& name = "",
                              const SReportWidget* scope = nullptr) const;
    std::vector<const SReportWidget*> FindAll(const std::string& cls,
                                              const SReportWidget* scope = nullptr) const;
    const SReportWidget* Parent(const SReportWidget* w) const;
    bool Inside(const SReportWidget* w, const SReportWidget* scope) const;
    // The document window (the sub-window) that holds a widget of that class.
    const SReportWidget* DocWindow(const std::string& formClass) const;
};

class CProgram {
public:
    // folder holds the program's home, its data folders, its report and its log.
    CProgram(CXDesktop& desktop, std::string folder);
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    bool Start(const std::vector<std::string>& args, std::string* error);
    // "NAME=value" entries that the next Start adds to the program's environment.
    std::vector<std::string> extraEnv;
    CProcess& Process() { return process_; }
    const std::string& Home() const { return home_; }
    std::string LogTail() const;

    // The program's shown windows on the desktop.
    std::vector<SXWindow> Windows();
    // Its main window: a managed window titled "KX9 vora..."; nothing while there is none.
    std::optional<SXWindow> MainWindow();
    // A shown window whose title begins with the text.
    std::optional<SXWindow> Window(const std::string& titleStart);

    // A fresh report; nothing when the program gave none within the time.
    std::optional<SReport> Report(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Asks for reports until one satisfies the condition; that one, or nothing.
    std::optional<SReport> WaitReport(const std::function<bool(const SReport&)>& condition,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    CXDesktop& desktop_;
    std::string folder_;
    std::string home_;
    std::string report_;
    int seq_ = 0;
    CProcess process_;
};

} // namespace kx9outside
