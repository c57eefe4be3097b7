// The keys of the graph windows, the ending of the program and the settings window, on a
// virtual desktop with a window manager: where the window manager gives the focus and
// activates windows, which an offscreen run does not show.
#include "Program.h"
#include "ProgramFixture.h"
#include "XDesktop.h"
#include "support/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace keys_test {
namespace {

namespace fs = std::filesystem;
using kx9outside::CProgram;
using kx9outside::CXDesktop;
using kx9outside::kDocument;
using kx9outside::SReport;
using kx9outside::SReportWidget;
using kx9outside::SXWindow;
using kx9outside::WaitUntil;

class Keys : public kx9outside::CProgramTest {
protected:
    // Opens a menu of the main window's menu bar with the mouse and chooses the item.
    void ChooseMenu(const std::string& menu, const std::string& item) {
        CProgramTest::ChooseMenu(menu, {item});
    }

    // The desktop's title of the program's window of that class; empty while none is shown.
    std::string TitleOf(const std::string& cls) {
        const std::optional<SReport> r = program_->Report();
        const SReportWidget* w = r ? r->Find(cls) : nullptr;
        const std::optional<SXWindow> x = w ? OnDesktop(*w) : std::nullopt;
        return x ? x->title : "";
    }

    static bool SubActive(const SReport& r, const std::string& formClass) {
        const SReportWidget* sub = r.DocWindow(formClass);
        return sub && sub->Has('a') && r.active.rfind("TMainForm", 0) == 0;
    }
};

// The tool windows' titles were their captions with " — " and the program's long name after
// them, so that the window manager cut them in the middle.
TEST_F(Keys, ToolWindowTitlesAreTheirCaptionsAlone) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    struct SCase {
        const char* key;
        const char* cls;
        std::string title;
    };
    const SCase cases[] = {
        {.key = "F3", .cls = "TElemWinForm", .title = std::string(kDocument) + " - Components"},
        {.key = "F4", .cls = "TVarWinForm", .title = std::string(kDocument) + " - Variables"},
    };
    for (const SCase& c : cases) {
        desktop_->Key(c.key);
        std::string title;
        EXPECT_TRUE(WaitUntil([&] {
            title = TitleOf(c.cls);
            return title == c.title;
        })) << c.cls
            << " is titled \"" << title << "\"";
    }
    // The main window's title names the program and the window in use, without a repetition.
    const std::optional<SXWindow> main = program_->MainWindow();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->title.find("Circuit Simulator"), std::string::npos) << main->title;
}

// With the help window open, File > Exit and the main window's close box closed the main
// window only: the help window and an empty Components window stayed, and the program went
// on until the help window was closed.
TEST_F(Keys, ExitAndTheCloseBoxEndTheProgramWithTheHelpWindowOpen) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "File > Exit");
        program_ = std::make_unique<CProgram>(*desktop_, Path(closeBox ? "box" : "exit"));
        ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
        ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
        desktop_->Key("F3");
        ASSERT_TRUE(Await(
            [&](const SReport& r) {
                const SReportWidget* form = r.Find("TElemWinForm");
                return form && OnDesktop(*form);
            },
            "the Components window"));
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Help", "Help"));
        ASSERT_TRUE(WaitUntil([&] { return program_->Window("KX9 help").has_value(); }))
            << "no help window";
        if (closeBox) {
            desktop_->CloseWindow(main_.id);
        } else {
            // The help window may lie over the menu bar: the main window is made active with a
            // click on its bottom edge, and its menu is opened from the keyboard.
            desktop_->Click(QPoint(main_.rect.center().x(), main_.rect.bottom() - 2));
            ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("TMainForm", 0) == 0; },
                              "the main window active"));
            desktop_->Key("alt+f");
            ASSERT_TRUE(Await([](const SReport& r) { return Menu(r, "E&xit") != nullptr; },
                              "the File menu open"));
            desktop_->Key("x");
        }
        const std::optional<int> code = program_->Process().Wait(std::chrono::seconds(60));
        ASSERT_TRUE(code) << "the program did not end; its windows: " << [&] {
            std::string titles;
            for (const SXWindow& w : program_->Windows())
                titles += " \"" + w.title + "\"";
            return titles;
        }();
        EXPECT_EQ(*code, 0);
    }
}

// The settings window opened on "Format traces" with "Simulation" scrolled out of its tab
// row, and Esc left it open.
TEST_F(Keys, TheSettingsWindowShowsAllItsTabsAndEscHidesIt) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    desktop_->Key("F5");
    ASSERT_TRUE(Await([](const SReport& r) { return SubActive(r, "TTranWinForm"); },
                      "the transient window active"));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Transient", "Settings"));
    std::optional<SReport> r =
        Await([](const SReport& r) { return Menu(r, "Format traces") != nullptr; },
              "the Settings submenu");
    ASSERT_TRUE(r);
    desktop_->Click(Menu(*r, "Format traces")->Item("Format traces")->rect.center());
    std::string wrong = "no settings window";
    r = program_->WaitReport([&](const SReport& r) {
        const SReportWidget* form = r.Find("TSettingsForm");
        const SReportWidget* tabs = form ? r.Find("QTabBar", "", form) : nullptr;
        if (!tabs || !OnDesktop(*form) || r.active.rfind("TSettingsForm", 0) != 0) return false;
        wrong.clear();
        std::vector<std::string> shown;
        for (const SReportWidget::SItem& tab : tabs->items) {
            if (tab.rect.isEmpty()) continue; // a page of the other analysis
            shown.push_back(tab.text);
            if (!tabs->rect.contains(tab.rect) || !form->rect.contains(tab.rect))
                wrong += " \"" + tab.text + "\" lies out of the tab row;";
            if (tab.text == "Format traces" && tab.flags != "c") wrong += " not on Format traces;";
        }
        if (shown !=
            std::vector<std::string>{"Simulation", "Add traces", "Format traces", "Screen"})
            wrong += " tabs shown: " + std::to_string(shown.size());
        return wrong.empty();
    });
    EXPECT_TRUE(r) << wrong;
    ASSERT_NO_FATAL_FAILURE(Screenshot("settings"));
    desktop_->Key("Escape");
    EXPECT_TRUE(Await([](const SReport& r) { return !r.Find("TSettingsForm"); },
                      "the settings window hidden"));
}

// The checked one of the AC window's phase buttons: 0 off, 1 on, 2 separate; -1 for none.
int PhaseShown(const SReport& r) {
    static const char* const kPhases[] = {"Phase Off", "Phase On", "Phase separate"};
    const SReportWidget* sub = r.DocWindow("TFreqWinForm");
    for (int i = 0; sub && i < 3; ++i)
        for (const SReportWidget* b : r.FindAll("QToolButton", sub))
            if (b->text == kPhases[i] && b->Has('c')) return i;
    return -1;
}

// A number shown in a field or a status panel ("-2.5e-3", " t= 5e-3"), NaN for none.
double Number(const std::string& text) {
    const std::size_t at = text.find_first_of("-0123456789");
    if (at == std::string::npos) return std::nan("");
    char* end = nullptr;
    const double v = std::strtod(text.c_str() + at, &end);
    return end == text.c_str() + at ? std::nan("") : v;
}

// The transient window's run time and state as its progress panel shows them.
std::pair<double, std::string> Progress(const SReport& r) {
    const SReportWidget* tran = r.DocWindow("TTranWinForm");
    const SReportWidget* p = tran ? r.Find("QLabel", "TranProgressPanel", tran) : nullptr;
    return p ? std::pair(Number(p->text), p->tip) : std::pair(std::nan(""), std::string());
}

// F5 and F8 pressed in a tool window brought the graph window to the front in the main window
// but left the keys with the tool window: Space, End and Tab did not reach the graph window.
TEST_F(Keys, SpaceEndAndTabActInTheGraphWindowThatF5OrF8BroughtUpFromAToolWindow) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    // The run goes to the end of its first screen, 5 ms, and waits there as when paused.
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Transient", "Start"));
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            const auto [t, state] = Progress(r);
            return state == "Paused" && t >= 5e-3;
        },
        "the run at the end of its first screen"));
    // The settings window on the transient window's screen page is the active window.
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Transient", "Settings"));
    std::optional<SReport> r =
        Await([](const SReport& r) { return Menu(r, "Screen") != nullptr; }, "the submenu");
    ASSERT_TRUE(r);
    desktop_->Click(Menu(*r, "Screen")->Item("Screen")->rect.center());
    const auto start = [](const SReport& r) {
        const SReportWidget* edit = r.Find("QLineEdit", "StartEdit", r.Find("TSettingsForm"));
        return edit ? Number(edit->text) : std::nan("");
    };
    ASSERT_TRUE(Await(
        [&](const SReport& r) { return r.active.rfind("TSettingsForm", 0) == 0 && start(r) == 0; },
        "the settings window active on the screen page"));

    const auto tranInUse = [](const SReport& r) {
        return SubActive(r, "TTranWinForm") && FocusInside(r, "TTranWinForm");
    };
    desktop_->Key("F5");
    ASSERT_TRUE(Await(tranInUse, "the transient window active with the focus"));
    // End centres the screen, 5 ms wide, on the first time of the traces, 0.
    desktop_->Key("End");
    EXPECT_TRUE(Await([&](const SReport& r) { return std::abs(start(r) + 2.5e-3) < 1e-9; },
                      "the screen starting at -2.5e-3"));
    // Space continues the run, which stops again at the end of its next screen.
    desktop_->Key("space");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const auto [t, state] = Progress(r);
            return state == "Paused" && t > 5e-3 + 1e-4;
        },
        "the run at the end of its next screen"));

    // The same from the Components window, for the AC window and Tab.
    desktop_->Key("F3");
    r = Await(
        [&](const SReport& r) {
            const SReportWidget* form = r.Find("TElemWinForm");
            return form && OnDesktop(*form);
        },
        "the Components window");
    ASSERT_TRUE(r);
    desktop_->Click(r->Find("TElemWinForm")->rect.center());
    ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("TElemWinForm", 0) == 0; },
                      "the Components window active"));
    desktop_->Key("F8");
    r = Await(
        [](const SReport& r) {
            return SubActive(r, "TFreqWinForm") && FocusInside(r, "TFreqWinForm") &&
                   PhaseShown(r) >= 0;
        },
        "the AC window active with the focus");
    ASSERT_TRUE(r);
    const int before = PhaseShown(*r);
    desktop_->Key("Tab");
    r = Await([&](const SReport& r) { return PhaseShown(r) == (before + 1) % 3; },
              "the next phase display");
    ASSERT_TRUE(r);
    EXPECT_TRUE(SubActive(*r, "TFreqWinForm"));
}

// Tiling resized the graph windows, and each took the focus as it was resized: the keys went
// to a graph window while the schematic window was the one in use.
TEST_F(Keys, TheKeysStayWithTheSchematicWindowWhenTheGraphWindowsAreResized) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    for (const char* key : {"F5", "F8"}) {
        desktop_->Key(key);
        const std::string cls = std::string(key) == "F5" ? "TTranWinForm" : "TFreqWinForm";
        ASSERT_TRUE(Await([&](const SReport& r) { return SubActive(r, cls); }, cls + " active"));
    }
    const auto schematicInUse = [](const SReport& r) {
        return SubActive(r, "TCirWinForm") && r.focus == "QWidget\tPaintBox";
    };
    desktop_->Key("F2");
    ASSERT_TRUE(Await(schematicInUse, "the schematic window in use"));
    for (const char* tile : {"Tile &Horizontally", "&Tile Vertically"}) {
        SCOPED_TRACE(tile);
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Window", tile));
        // Tiled: the three windows side by side or one above another, none over another.
        std::optional<SReport> r = Await(
            [&](const SReport& r) {
                const std::vector<const SReportWidget*> subs = r.FindAll("QMdiSubWindow");
                for (const SReportWidget* a : subs)
                    for (const SReportWidget* b : subs)
                        if (a != b && a->rect.intersects(b->rect)) return false;
                return subs.size() == 3;
            },
            "the windows tiled");
        ASSERT_TRUE(r);
        EXPECT_TRUE(Await(schematicInUse, "the schematic window still in use"));
    }
}

} // namespace
} // namespace keys_test
