// The fixture of the outside suites: one virtual desktop per suite, the real program started
// afresh in a folder of its own for each case, and the helpers that drive it with the mouse
// and read what it shows.
#pragma once

#include "Program.h"
#include "XDesktop.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kx9outside {

using Condition = std::function<bool(const SReport&)>;

inline constexpr const char* kDocument = "RCDrawn"; // data: an RC low-pass on two sheets

// The colours of a screen area.
std::set<QRgb> Colours(const QImage& shot, const QRect& area);

// The columns of a screen area that hold the colour somewhere.
int ColumnsWith(const QImage& shot, const QRect& area, QRgb colour);

// A rectangle as "left,top widthxheight".
std::string Text(const QRect& q);

// The transient window's status field of the run's progress.
const SReportWidget* ProgressPanel(const SReport& r);

class CProgramTest : public kx9test::TempFolderTest {
protected:
    // One desktop serves every case of a suite; each case starts the program afresh in a
    // folder of its own.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    // A failed case leaves a picture of the screen and the end of the program's output.
    void TearDown() override;

    // Saves the screen beside the other tests' pictures; the file's path.
    std::string Screenshot(const std::string& what);

    // A copy of the test document, which a case may change.
    std::string CopyDocument();
    // A copy of one of the program's examples.
    std::string CopyExample(const std::string& name);

    // Starts the program and waits for its start: the main window shown, the splash gone and
    // the main window the desktop's active window.
    void Start(const std::vector<std::string>& args = {});

    // A report that satisfies the condition; a failure naming what was awaited when none came.
    std::optional<SReport> Await(const Condition& condition, const std::string& what);

    // The report once a document window holding the form is shown with the title.
    std::optional<SReport> AwaitDocWindow(const std::string& formClass, const std::string& title);

    // The main window's menu bar, or that of the document window that holds the form.
    static const SReportWidget* MenuBar(const SReport& r, const std::string& formClass = "");
    // The shown menu that holds the item.
    static const SReportWidget* Menu(const SReport& r, const std::string& item);

    // Opens the menu of a menu bar (the main window's when formClass is empty) with the mouse.
    void OpenMenu(const std::string& formClass, const std::string& menu);

    // Opens a menu of the main window's menu bar with the mouse and chooses the items in turn
    // (a sub-menu's title, then its item).
    void ChooseMenu(const std::string& menu, const std::vector<std::string>& items);

    // The desktop window of a window of the report, once the two agree where it is (the
    // window manager may still move a window that has just been shown).
    std::optional<SXWindow> OnDesktop(const SReportWidget& window);

    // The report once a window of that class (and object name) is shown where the desktop
    // has it; *window, its desktop window.
    std::optional<SReport> AwaitShown(const std::string& cls, const std::string& name,
                                      std::optional<SXWindow>* window);

    // The band of the main window's menu bar and its panel of tool bar and navigation bar.
    static QRect MainBars(const SReport& r);

    // Whether the desktop stacks the window upper above lower.
    bool StackedAbove(unsigned long upper, unsigned long lower);

    // The button of a window of the report with that text.
    static const SReportWidget* Button(const SReport& r, const SReportWidget* window,
                                       const std::string& text);

    // The focus widget lies inside the window of that class.
    static bool FocusInside(const SReport& r, const std::string& cls);

    // The component chosen in the Components window.
    static std::string Chosen(const SReport& r);

    // Opens the editor of the first parameter row of the component that has one, from the
    // Components window (shown with F3 unless it is): the component chosen in the window's
    // list with the arrow keys, then its rows stepped through to the first with an editor
    // button. *editor, the editor of that class (and object name) on the desktop.
    void OpenRowEditor(const std::string& component, const std::string& cls,
                       std::optional<SXWindow>* editor, const std::string& object_name = "");

    std::string Schematic() const { return std::string(" ") + kDocument + " - Schematic"; }

    static std::unique_ptr<CXDesktop> desktop_;
    static std::string desktopFolder_;
    static std::string desktopError_;
    std::unique_ptr<CProgram> program_;
    SXWindow main_;
};

} // namespace kx9outside
