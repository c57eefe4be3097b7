// Dialogs, editors and message boxes on the real desktop: where they open, that they lie above
// the tool windows that stay on top, that the help shows in front of them, and where the
// focus goes when they close.
#include "Program.h"
#include "ProgramFixture.h"
#include "XDesktop.h"
#include "support/TempFolder.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace dialog_test {
namespace {

namespace fs = std::filesystem;
using kx9outside::CProgram;
using kx9outside::CXDesktop;
using kx9outside::kDocument;
using kx9outside::SReport;
using kx9outside::SReportWidget;
using kx9outside::SXWindow;
using kx9outside::Text;
using kx9outside::WaitUntil;

class Dialogs : public kx9outside::CProgramTest {
protected:
    // Waits until the desktop stacks upper above every one of the others, and finds it so
    // still once the program has answered a report (the desktop may restack a window that
    // has just been shown); false with what lies above it.
    bool AboveAll(const SXWindow& upper, const std::vector<SXWindow>& others, std::string* wrong) {
        const auto above = [&] {
            return std::all_of(others.begin(), others.end(),
                               [&](const SXWindow& o) { return StackedAbove(upper.id, o.id); });
        };
        const bool ok = WaitUntil(above, std::chrono::seconds(30)) && program_->Report() && above();
        if (!ok)
            for (const SXWindow& o : others)
                if (!StackedAbove(upper.id, o.id)) *wrong += " \"" + o.title + "\" lies above it;";
        return ok;
    }

    // Starts the program with the example Controller, whose code block is X1.
    void StartController() {
        ASSERT_NO_FATAL_FAILURE(Start({CopyExample("Controller")}));
        ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " Controller - Schematic"));
        ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QWidget\tPaintBox"; },
                          "the focus in the drawing"));
    }

    // The code editor of X1 opened from the Components window.
    void OpenCodeEditor(std::optional<SXWindow>* editor) {
        OpenRowEditor("X1", "TEditCodeForm", editor, "EditCodeForm");
    }
};

// The Advanced settings dialog, opened from the settings window, lay behind it and behind the
// Components window, and so did its message boxes, even after a click on a tool window.
TEST_F(Dialogs, ADialogAndItsMessageBoxLieAboveTheToolWindows) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    desktop_->Key("F3");
    std::optional<SXWindow> components, settings, advanced, box;
    ASSERT_TRUE(AwaitShown("TElemWinForm", "", &components));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Transient", {"Settings", "Simulation"}));
    std::optional<SReport> r = AwaitShown("TSettingsForm", "", &settings);
    ASSERT_TRUE(r);
    r = Await(
        [&](const SReport& r) {
            return Button(r, r.Find("TSettingsForm"), "Advanced settings...") != nullptr;
        },
        "the button Advanced settings");
    ASSERT_TRUE(r);
    desktop_->Click(Button(*r, r->Find("TSettingsForm"), "Advanced settings...")->rect.center());
    r = AwaitShown("TTranAdvancedForm", "", &advanced);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->modal.rfind("TTranAdvancedForm", 0), 0u) << r->modal;
    std::string wrong;
    EXPECT_TRUE(AboveAll(*advanced, {*settings, *components}, &wrong))
        << "the Advanced settings dialog:" << wrong;

    // A value refused: the message box lies above them all.
    const SReportWidget* zero = r->Find("QLineEdit", "ZeroEdit", r->Find("TTranAdvancedForm"));
    ASSERT_TRUE(zero);
    desktop_->Click(zero->rect.center());
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QLineEdit\tZeroEdit"; },
                      "the focus in the field Zero"));
    desktop_->Key("ctrl+a");
    desktop_->Type("0");
    desktop_->Key("Return");
    r = AwaitShown("QMessageBox", "", &box);
    ASSERT_TRUE(r);
    EXPECT_NE(r->Find("QMessageBox")->text.find("Zero <= 0"), std::string::npos)
        << r->Find("QMessageBox")->text;
    wrong.clear();
    EXPECT_TRUE(AboveAll(*box, {*advanced, *settings, *components}, &wrong))
        << "the message box:" << wrong;

    // A click on a tool window's title bar while the box is open leaves the box above it.
    for (const SXWindow& tool : {*settings, *components}) {
        desktop_->Click(QPoint(tool.frame.center().x(), (tool.frame.top() + tool.rect.top()) / 2));
        wrong.clear();
        EXPECT_TRUE(AboveAll(*box, {*advanced, tool}, &wrong))
            << "after a click on \"" << tool.title << "\":" << wrong;
    }
}

// F1 in a modal dialog set the help page, but the help window stayed behind the dialog, where
// no click or key reached it.
TEST_F(Dialogs, F1InADialogShowsTheHelpInFrontAndInUseWhileTheDialogStaysOpen) {
    struct SCase {
        const char* dialog;
        const char* page;
    };
    const SCase cases[] = {
        {.dialog = "TEditPreferencesForm", .page = "dialogs.html#EditPreferencesForm"},
        {.dialog = "TEditCodeForm", .page = "code.html"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::optional<SXWindow> dialog, help;
        if (std::string(c.dialog) == "TEditCodeForm") {
            ASSERT_NO_FATAL_FAILURE(StartController());
            ASSERT_NO_FATAL_FAILURE(OpenCodeEditor(&dialog));
        } else {
            ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
            ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
            ASSERT_NO_FATAL_FAILURE(ChooseMenu("&File", {"Preferences..."}));
            ASSERT_TRUE(AwaitShown(c.dialog, "", &dialog));
        }
        ASSERT_TRUE(Await([&](const SReport& r) { return r.active.rfind(c.dialog, 0) == 0; },
                          std::string("the dialog ") + c.dialog + " active"));
        desktop_->Key("F1");
        std::optional<SReport> r = AwaitShown("THelpWindow", "HelpWindow", &help);
        ASSERT_TRUE(r);
        r = Await(
            [&](const SReport& r) {
                const SReportWidget* browser = r.Find("QTextBrowser", "HelpBrowser");
                return browser && browser->text.rfind(c.page, 0) == 0 &&
                       r.active.rfind("THelpWindow", 0) == 0;
            },
            std::string("the help window active at ") + c.page);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->modal.rfind(c.dialog, 0), 0u) << "the dialog closed: " << r->modal;
        // In front of every other window of the program.
        std::vector<SXWindow> others;
        for (const SXWindow& w : program_->Windows())
            if (w.managed && w.id != help->id) others.push_back(w);
        std::string wrong;
        EXPECT_TRUE(AboveAll(*help, others, &wrong)) << "the help window:" << wrong;
        // It takes the keys and the mouse.
        const SReportWidget* search = r->Find("QLineEdit", "HelpSearch");
        ASSERT_TRUE(search);
        desktop_->Click(search->rect.center());
        ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QLineEdit\tHelpSearch"; },
                          "the focus in the help's search field"));
        const SReportWidget* contents = Button(*r, r->Find("THelpWindow"), "Contents");
        ASSERT_TRUE(contents);
        desktop_->Click(contents->rect.center());
        r = Await(
            [](const SReport& r) {
                const SReportWidget* browser = r.Find("QTextBrowser", "HelpBrowser");
                return browser && browser->text == "index.html";
            },
            "the help's contents");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->modal.rfind(c.dialog, 0), 0u) << "the dialog closed: " << r->modal;
        program_.reset();
        program_ = std::make_unique<CProgram>(*desktop_, Path(std::string("program-") + c.dialog));
    }
}

// The help window opened at the screen's top left, over the main window's menu bar and tool
// bar.
TEST_F(Dialogs, TheHelpWindowOpensClearOfTheMainWindowsBars) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QWidget\tPaintBox"; },
                      "the focus in the drawing"));
    desktop_->Key("F1");
    std::optional<SXWindow> help;
    std::optional<SReport> r = AwaitShown("THelpWindow", "HelpWindow", &help);
    ASSERT_TRUE(r);
    const QRect bars = MainBars(*r);
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_TRUE(QRect(0, 0, CXDesktop::kWidth, CXDesktop::kHeight).contains(help->frame))
        << Text(help->frame);
    EXPECT_LT(help->frame.top(), help->rect.top()) << "no title bar";
    EXPECT_FALSE(help->frame.intersects(bars))
        << "the help window " << Text(help->frame) << " covers the bars " << Text(bars);
}

// The Components window opened over the right tool bar of the maximised schematic window, so
// that a click meant for Wire hit it.
TEST_F(Dialogs, TheComponentsWindowKeepsClearOfTheMaximisedSchematicsToolBar) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    std::optional<SReport> r = AwaitDocWindow("TCirWinForm", Schematic());
    ASSERT_TRUE(r);
    const QRect sub = r->DocWindow("TCirWinForm")->rect;
    const QRect form = r->Find("TCirWinForm")->rect;
    desktop_->Click(QPoint(sub.center().x(), (sub.top() + form.top()) / 2), 1, 2);
    r = Await(
        [](const SReport& r) {
            const SReportWidget* s = r.DocWindow("TCirWinForm");
            return s && s->Has('m');
        },
        "the schematic window maximised");
    ASSERT_TRUE(r);
    desktop_->Key("F3");
    std::optional<SXWindow> components;
    r = AwaitShown("TElemWinForm", "", &components);
    ASSERT_TRUE(r);
    const SReportWidget* bar = r->Find("QToolBar", "CirToolBar", r->DocWindow("TCirWinForm"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(components->frame.intersects(bar->rect))
        << "the Components window " << Text(components->frame) << " covers the tool bar "
        << Text(bar->rect);
    EXPECT_FALSE(components->frame.intersects(MainBars(*r)));
}

// The code editor, opened from the Components window, lay at the screen's top right over the
// main window's title and navigation bars; after Cancel or OK, with its help shown by F1, the
// keyboard went to the help window hidden behind the main window.
TEST_F(Dialogs, TheCodeEditorOpensCentredOnTheMainWindowAndGivesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(StartController());
    for (const char* button : {"Cancel", "OK"}) {
        SCOPED_TRACE(button);
        std::optional<SXWindow> editor, help;
        ASSERT_NO_FATAL_FAILURE(OpenCodeEditor(&editor));
        const std::optional<SXWindow> main = program_->MainWindow();
        ASSERT_TRUE(main);
        const QPoint off = editor->frame.center() - main->frame.center();
        EXPECT_LE(off.manhattanLength(), 40)
            << "the editor " << Text(editor->frame) << ", the main window " << Text(main->frame);
        std::optional<SReport> r = program_->Report();
        ASSERT_TRUE(r);
        EXPECT_FALSE(editor->frame.intersects(MainBars(*r)))
            << "the editor " << Text(editor->frame) << " covers the main window's bars "
            << Text(MainBars(*r));
        ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("TEditCodeForm", 0) == 0; },
                          "the editor active"));
        desktop_->Key("F1");
        r = AwaitShown("THelpWindow", "HelpWindow", &help);
        ASSERT_TRUE(r);
        const SReportWidget* close = Button(*r, r->Find("TEditCodeForm"), button);
        ASSERT_TRUE(close);
        // The help leaves the editor's buttons to be seen and clicked.
        EXPECT_FALSE(help->frame.intersects(close->rect))
            << "the help window " << Text(help->frame) << " covers " << button;
        desktop_->Click(close->rect.center());
        r = Await(
            [](const SReport& r) {
                const SReportWidget* sub = r.DocWindow("TCirWinForm");
                return r.modal.empty() && r.active.rfind("TMainForm", 0) == 0 && sub &&
                       sub->Has('a') && r.focus == "QWidget\tPaintBox";
            },
            "the keyboard back in the schematic window");
        ASSERT_TRUE(r);
    }
}

} // namespace
} // namespace dialog_test
