// Typing values and keyboard use on the real desktop: where the keys go after a click, F3,
// Enter and the editors open, with the focus the desktop gives.
#include "Program.h"
#include "ProgramFixture.h"
#include "XDesktop.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace entry_keys_test {
namespace {

namespace fs = std::filesystem;
using kx9outside::CProgram;
using kx9outside::CXDesktop;
using kx9outside::SReport;
using kx9outside::SReportWidget;
using kx9outside::SXWindow;
using kx9outside::WaitUntil;

// A grid point of a sheet and the view that shows it, as a document stores them.
struct SView {
    int size = 0;
    double centerX = 0, centerY = 0;
};

class EntryKeys : public kx9outside::CProgramTest {
protected:
    // Opens a menu of the main window's menu bar with the mouse and chooses the item (a
    // submenu's item when sub is given); shown receives the report with the menu open.
    void ChooseMenu(const std::string& menu, const std::string& item, SReport* shown = nullptr,
                    const std::string& sub = "") {
        ASSERT_NO_FATAL_FAILURE(OpenMenu("", menu));
        std::optional<SReport> r = Await([&](const SReport& r) { return Menu(r, item) != nullptr; },
                                         "the item " + item + " of the menu " + menu);
        ASSERT_TRUE(r);
        if (shown) *shown = *r;
        const SReportWidget::SItem* choice = Menu(*r, item)->Item(item);
        ASSERT_EQ(choice->flags.find('d'), std::string::npos) << item << " is disabled";
        desktop_->Click(choice->rect.center());
        if (sub.empty()) return;
        r = Await([&](const SReport& r) { return Menu(r, sub) != nullptr; },
                  "the item " + sub + " of " + item);
        ASSERT_TRUE(r);
        desktop_->Click(Menu(*r, sub)->Item(sub)->rect.center());
    }

    // The view of a document's first sheet and the grid point of a component's picture.
    static SView ViewOf(const std::string& text) {
        std::smatch m;
        SView v;
        if (std::regex_search(text, m,
                              std::regex(R"re(<VC size="(\d+)" center_x="([-0-9.e+]+)" )re"
                                         R"re(center_y="([-0-9.e+]+)")re"))) {
            v.size = std::stoi(m[1]);
            v.centerX = std::stod(m[2]);
            v.centerY = std::stod(m[3]);
        }
        return v;
    }

    // Where the schematic draws a grid point, as the view maps it into the drawing.
    static QPoint OnScreen(const SView& v, const QRect& drawing, double x, double y) {
        return drawing.topLeft() + QPoint(int((x - v.centerX) * v.size) + drawing.width() / 2,
                                          int((y - v.centerY) * v.size) + drawing.height() / 2);
    }

    // The main window active with the focus in the schematic's drawing.
    static bool DrawingFocused(const SReport& r) {
        return r.active.rfind("TMainForm", 0) == 0 && r.focus == "QWidget\tPaintBox";
    }

    static bool DeleteEnabled(const SReport& r) {
        for (const SReportWidget* b : r.FindAll("QToolButton", r.DocWindow("TCirWinForm")))
            if (b->text == "Delete") return !b->Has('d');
        return false;
    }

    // Clicks the point of the drawing and waits until the click has selected something there.
    void ClickToSelect(QPoint at) {
        bool selected = false;
        for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
            desktop_->Click(at);
            selected = program_
                           ->WaitReport([](const SReport& r) { return DeleteEnabled(r); },
                                        std::chrono::seconds(20))
                           .has_value();
        }
        ASSERT_TRUE(selected) << "the click at " << at.x() << "," << at.y() << " selected nothing";
    }

    // The Components window's value edit box with the keyboard focus, its text all selected.
    static const SReportWidget* FocusedValue(const SReport& r) {
        const SReportWidget* form = r.Find("TElemWinForm");
        const SReportWidget* edit = form ? r.Find("QLineEdit", "ParamEdit", form) : nullptr;
        if (!edit || r.active.rfind("TElemWinForm", 0) != 0) return nullptr;
        return edit->Has('f') ? edit : nullptr;
    }

    // Opens the README's first example and clicks its resistor: the report then.
    std::optional<SReport> ClickTheResistor(std::string* file) {
        *file = CopyExample("RcStep");
        EXPECT_NO_FATAL_FAILURE(Start({*file}));
        std::optional<SReport> r;
        if (!HasFatalFailure()) r = AwaitDocWindow("TCirWinForm", " RcStep - Schematic");
        if (!r) return r;
        // R1 runs from its point (8,2) to the right over two grid units.
        const std::string text = ReadBytes(*file);
        const SView view = ViewOf(text);
        EXPECT_GT(view.size, 0) << "no view in the example";
        const QRect drawing = r->Find("", "PaintBox", r->DocWindow("TCirWinForm"))->rect;
        const QPoint body = OnScreen(view, drawing, 9, 2);
        EXPECT_TRUE(drawing.contains(body)) << "R1 lies out of the example's view";
        if (::testing::Test::HasFailure()) return std::nullopt;
        EXPECT_NO_FATAL_FAILURE(ClickToSelect(body));
        if (::testing::Test::HasFatalFailure()) return std::nullopt;
        return program_->Report();
    }
};

// After a click on R1, F3 showed the Components window with the focus left in the schematic:
// the "2k" typed went to the schematic's letter keys and the resistor kept its value.
TEST_F(EntryKeys, F3AfterAClickOnAComponentPutsTheFocusIntoItsValue) {
    std::string file;
    ASSERT_TRUE(ClickTheResistor(&file));
    desktop_->Key("F3");
    std::optional<SReport> r = Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "1e+3" && edit->Has('s');
        },
        "R1's value focused and selected in the Components window");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Find("QLabel", "ElemNamePanel", r->Find("TElemWinForm"))->text, "R1");
    desktop_->Type("2k");
    desktop_->Key("Return");
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic (modified)"));
    ASSERT_TRUE(Await(DrawingFocused, "the focus back in the schematic's drawing"));

    // With the window shown but the keys in the schematic, F3 brings them to the value again;
    // in the window it hides it, and the keys are back in the schematic.
    desktop_->Key("F3");
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "2e+3" && edit->Has('s');
        },
        "R1's new value focused and selected again"));
    desktop_->Key("F3");
    ASSERT_TRUE(Await([](const SReport& r) { return !r.Find("TElemWinForm") && DrawingFocused(r); },
                      "the Components window hidden and the focus in the schematic's drawing"));

    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&File", "&Save"));
    EXPECT_TRUE(WaitUntil([&] {
        return ReadBytes(file).find(R"(name="R1" descr="" view="0" node0="1" node1="2" model="R" )"
                                    R"(r="2e+3")") != std::string::npos;
    })) << ReadBytes(file);
    // Save keeps the keys in the schematic.
    EXPECT_TRUE(Await(DrawingFocused, "the focus in the schematic's drawing after Save"));
}

// Enter on a selected component opened its editor in the Components window, but the keys
// stayed with the schematic.
TEST_F(EntryKeys, EnterOnAComponentPutsTheFocusIntoItsValue) {
    std::string file;
    ASSERT_TRUE(ClickTheResistor(&file));
    desktop_->Key("Return");
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "1e+3" && edit->Has('s');
        },
        "R1's value focused and selected in the Components window"));
    desktop_->Type("4k7");
    desktop_->Key("Return");
    // Enter stores the value and gives the keys back to the schematic.
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic (modified)"));
    ASSERT_TRUE(Await(DrawingFocused, "the focus back in the schematic's drawing"));
    desktop_->Key("ctrl+s");
    EXPECT_TRUE(WaitUntil([&] {
        return ReadBytes(file).find(R"(name="R1" descr="" view="0" node0="1" node1="2" model="R" )"
                                    R"(r="4.7e+3")") != std::string::npos;
    })) << ReadBytes(file);
}

// A click into the value "1e+3" put the caret at its end, so that typing "2k" gave "1e+32k".
TEST_F(EntryKeys, AClickIntoAValueSelectsItWhole) {
    std::string file;
    ASSERT_TRUE(ClickTheResistor(&file));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Window", "Components"));
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* form = r.Find("TElemWinForm");
            const SReportWidget* edit = form ? r.Find("QLineEdit", "ParamEdit", form) : nullptr;
            return edit && edit->text == "1e+3" && OnDesktop(*form);
        },
        "R1's value in the Components window");
    ASSERT_TRUE(r);
    // Right of the text, where a click puts the caret at the end.
    const QRect edit = r->Find("QLineEdit", "ParamEdit", r->Find("TElemWinForm"))->rect;
    desktop_->Click(QPoint(edit.right() - 4, edit.center().y()));
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "1e+3" && edit->Has('s');
        },
        "R1's value focused and selected whole"));
    desktop_->Type("2k");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "2k";
        },
        "the value replaced by \"2k\""));
    // A second click places the caret: what is typed then goes where it was put. It lands
    // apart from the first, still right of the text, so that the two never make a double
    // click, which selects the word, however fast they follow each other.
    desktop_->Click(QPoint(edit.right() - 24, edit.center().y()));
    desktop_->Type("2");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "2k2";
        },
        "\"2\" added at the end"));
}

// The PWL editor opened with the focus on its Open button: what was typed into the highlighted
// cell of the table went nowhere.
TEST_F(EntryKeys, ThePwlEditorOpensWithTheKeysInTheHighlightedCell) {
    std::string file = CopyExample("RcStep");
    std::string text = ReadBytes(file);
    const std::string plain = R"(model="R" r="1e+3")";
    ASSERT_NE(text.find(plain), std::string::npos);
    text.replace(text.find(plain), plain.size(), R"(model="PWL")");
    WriteBytes(file, text);
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Window", "Components"));
    // R1's table row with its editor button, once R1 is chosen in the list.
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* form = r.Find("TElemWinForm");
            return form && OnDesktop(*form) && r.Find("QTableWidget", "CmpStringGrid", form);
        },
        "the Components window");
    ASSERT_TRUE(r);
    const QRect grid = r->Find("QTableWidget", "CmpStringGrid", r->Find("TElemWinForm"))->rect;
    // The list's rows: C1, R1, V1 under the column titles.
    const int title = r->Find("QTableWidget", "CmpStringGrid")->items.at(0).rect.height();
    desktop_->Click(QPoint(grid.left() + 20, grid.top() + title + 16 + 8));
    r = Await(
        [](const SReport& r) {
            const SReportWidget* form = r.Find("TElemWinForm");
            const SReportWidget* name = form ? r.Find("QLabel", "ElemNamePanel", form) : nullptr;
            return name && name->text == "R1" && r.Find("QToolButton", "EditBtn", form);
        },
        "R1's table row with its editor button");
    ASSERT_TRUE(r);
    desktop_->Click(r->Find("QToolButton", "EditBtn", r->Find("TElemWinForm"))->rect.center());
    r = Await(
        [&](const SReport& r) {
            const SReportWidget* editor = r.Find("TEditPWLForm");
            return editor && OnDesktop(*editor) && r.modal.rfind("TEditPWLForm", 0) == 0 &&
                   r.active.rfind("TEditPWLForm", 0) == 0;
        },
        "the PWL editor");
    ASSERT_TRUE(r);
    EXPECT_TRUE(Await([](const SReport& r) { return r.focus == "TPwlGrid\tPWLStringGrid"; },
                      "the keys in the PWL editor's table"));
    desktop_->Type("7");
    desktop_->Key("Return");
    r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget* ok = nullptr;
    for (const SReportWidget* b : r->FindAll("QPushButton", r->Find("TEditPWLForm")))
        if (b->text == "OK") ok = b;
    ASSERT_TRUE(ok);
    desktop_->Click(ok->rect.center());
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* form = r.Find("TElemWinForm");
            const SReportWidget* edit = form ? r.Find("QLineEdit", "ParamEdit", form) : nullptr;
            return !r.Find("TEditPWLForm") && edit && edit->text.find('7') != std::string::npos;
        },
        "the table with the 7 typed in R1's row"));
}

// No key of the schematic showed wire mode: nothing told that Space switches to it, so the
// keyboard stopped at the wires. The Edit menu names the modes with the key, ticks the one in
// use, and in wire mode the arrow keys draw a wire.
TEST_F(EntryKeys, SpaceSwitchesToWireModeAsTheEditMenuShows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    desktop_->Key("ctrl+n");
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " kx1 - Schematic"));
    ASSERT_TRUE(Await(DrawingFocused, "the focus in the schematic's drawing"));
    const auto modes = [](const SReport& r) {
        std::string ticked;
        for (const SReportWidget* b : r.FindAll("QToolButton", r.DocWindow("TCirWinForm")))
            if ((b->text == "Selection" || b->text == "Wire") && b->Has('c')) ticked = b->text;
        return ticked;
    };
    ASSERT_TRUE(Await([&](const SReport& r) { return modes(r) == "Selection"; }, "selection mode"));
    desktop_->Key("space");
    ASSERT_TRUE(Await([&](const SReport& r) { return modes(r) == "Wire"; }, "wire mode"));
    SReport shown;
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Edit", "Wire mode\tSpace", &shown));
    const SReportWidget* edit = Menu(shown, "Wire mode\tSpace");
    ASSERT_TRUE(edit->Item("Selection mode"));
    EXPECT_EQ(edit->Item("Selection mode")->flags, "");
    EXPECT_EQ(edit->Item("Wire mode\tSpace")->flags, "c");
    // The menu chose wire mode again; the keys are back in the drawing.
    ASSERT_TRUE(Await(DrawingFocused, "the focus back in the schematic's drawing"));
    // The first step only turns the cursor, the next ones draw.
    for (const char* key : {"Down", "Down", "Down"})
        desktop_->Key(key);
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " kx1 - Schematic (modified)"));
    desktop_->Key("space");
    EXPECT_TRUE(
        Await([&](const SReport& r) { return modes(r) == "Selection"; }, "selection mode again"));
}

// On the Add traces page a click on the type "V" listed nothing; only a double click showed its
// components.
TEST_F(EntryKeys, OneClickOnATraceTypeListsItsComponents) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyExample("RcStep")}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Transient", "Settings", nullptr, "Add traces"));
    const auto items = [](const SReport& r, const char* list) {
        const SReportWidget* form = r.Find("TSettingsForm");
        const SReportWidget* box = form ? r.Find("QListWidget", list, form) : nullptr;
        std::vector<std::string> texts;
        for (const SReportWidget::SItem& item :
             box ? box->items : std::vector<SReportWidget::SItem>{})
            texts.push_back(item.text);
        return texts;
    };
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* form = r.Find("TSettingsForm");
            const std::vector<std::string> types = items(r, "TraceTypeListBox");
            return form && OnDesktop(*form) && !types.empty() && types.front() == "V";
        },
        "the Add traces page with its trace types");
    ASSERT_TRUE(r);
    const SReportWidget* types =
        r->Find("QListWidget", "TraceTypeListBox", r->Find("TSettingsForm"));
    // The components of the type show after the click, and only then.
    ASSERT_TRUE(items(*r, "CmpListBox").empty());
    // From the schematic, as after placing a part: the settings window is not the active one.
    desktop_->Click(r->Find("", "PaintBox", r->DocWindow("TCirWinForm"))->rect.topLeft() +
                    QPoint(10, 10));
    ASSERT_TRUE(Await(DrawingFocused, "the schematic in use"));
    desktop_->Click(types->items.front().rect.center());
    EXPECT_TRUE(Await(
        [&](const SReport& r) {
            return items(r, "CmpListBox") == std::vector<std::string>{"C1", "R1", "V1"};
        },
        "C1, R1 and V1 listed for the type V"));
}

// The groups of the navigation bar on the screen, left to right, runs of the row through the
// bar's middle apart from its background; for each whether the active document's white lies in
// it.
std::vector<bool> NavGroupsActive(const QImage& shot, const QRect& bar) {
    const QRgb background = qRgb(184, 215, 240) & 0xFFFFFFu;
    const int y = bar.center().y();
    std::vector<std::pair<int, int>> groups;
    for (int x = bar.left(); x <= bar.right(); ++x) {
        if ((shot.pixel(x, y) & 0xFFFFFFu) == background) continue;
        if (groups.empty() || x > groups.back().second + 1)
            groups.emplace_back(x, x);
        else
            groups.back().second = x;
    }
    std::vector<bool> active;
    for (const auto& [left, right] : groups) {
        bool white = false;
        for (int x = left; x <= right && !white; ++x)
            for (int row = bar.top(); row <= bar.bottom() && !white; ++row)
                white = (shot.pixel(x, row) & 0xFFFFFFu) == 0xFFFFFFu;
        active.push_back(white);
    }
    return active;
}

// Ctrl+Tab goes to the window used before; the navigation bar shows which document is in use
// now: its group alone has the white of the active one.
TEST_F(EntryKeys, CtrlTabShowsInTheNavigationBarWhichDocumentIsInUse) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto active = [](const std::string& title) {
        return [title](const SReport& r) {
            for (const SReportWidget* sub : r.FindAll("QMdiSubWindow"))
                if (sub->Has('a')) return sub->text == title && DrawingFocused(r);
            return false;
        };
    };
    for (const char* title : {" kx1 - Schematic", " kx2 - Schematic", " kx3 - Schematic"}) {
        desktop_->Key("ctrl+n");
        ASSERT_TRUE(Await(active(title), std::string("the new document in use:") + title));
    }
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget* bar = r->Find("", "NavigationPaintBox");
    ASSERT_TRUE(bar);
    const QRect area = bar->rect;
    const auto shows = [&](std::vector<bool> groups) {
        std::vector<bool> seen;
        const bool agree = WaitUntil([&] {
            seen = NavGroupsActive(desktop_->Screenshot(), area);
            return seen == groups;
        });
        std::string text;
        for (const bool a : seen)
            text += a ? "active " : "other ";
        return agree ? ::testing::AssertionSuccess()
                     : ::testing::AssertionFailure() << "the bar's groups: " << text;
    };
    EXPECT_TRUE(shows({false, false, true}));
    desktop_->Key("ctrl+Tab");
    ASSERT_TRUE(Await(active(" kx2 - Schematic"), "kx2 in use after Ctrl+Tab"));
    EXPECT_TRUE(shows({false, true, false}));
    desktop_->Key("ctrl+Tab");
    ASSERT_TRUE(Await(active(" kx3 - Schematic"), "kx3 in use after Ctrl+Tab again"));
    EXPECT_TRUE(shows({false, false, true}));
}

// The topmost row of the plot's column that holds the colour; -1 for none.
int TopOf(const QImage& shot, int x, int top, int bottom, QRgb colour) {
    for (int y = top; y <= bottom; ++y)
        if ((shot.pixel(x, y) & 0xFFFFFFu) == colour) return y;
    return -1;
}

// The README's first circuit, its ten steps as written, on the desktop.
TEST_F(EntryKeys, TheReadmesFirstCircuitWalksAsWritten) {
    // 1. The example opens in its schematic window.
    ASSERT_NO_FATAL_FAILURE(Start({CopyExample("RcStep")}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    ASSERT_TRUE(Await(DrawingFocused, "the schematic in use"));
    const auto inUse = [](const std::string& cls) {
        return [cls](const SReport& r) {
            const SReportWidget* sub = r.DocWindow(cls);
            return sub && sub->Has('a') && r.active.rfind("TMainForm", 0) == 0;
        };
    };
    // 2. F5 shows the transient window; 3. Start on its tool bar runs the screen.
    const auto runToTheEnd = [&] {
        desktop_->Key("F5");
        std::optional<SReport> r = Await(inUse("TTranWinForm"), "the transient window in use");
        if (!r) return QRect();
        const SReportWidget* sub = r->DocWindow("TTranWinForm");
        const SReportWidget* start = nullptr;
        for (const SReportWidget* b : r->FindAll("QToolButton", sub))
            if (b->text == "Start" && !b->Has('d')) start = b;
        EXPECT_TRUE(start) << "no Start on the transient window's tool bar";
        if (!start) return QRect();
        desktop_->Click(start->rect.center());
        const bool ended = Await(
                               [](const SReport& r) {
                                   const SReportWidget* tran = r.DocWindow("TTranWinForm");
                                   const SReportWidget* p =
                                       tran ? r.Find("QLabel", "TranProgressPanel", tran) : nullptr;
                                   return p && p->tip == "Paused";
                               },
                               "the run at the end of its screen")
                               .has_value();
        return ended ? r->Find("", "PaintBox", sub)->rect : QRect();
    };
    const QRect plot = runToTheEnd();
    ASSERT_FALSE(plot.isEmpty());
    // V(C1) in pure green, read at 30 % of the screen (1.5 ms) clear of the legend.
    const int x = plot.left() + plot.width() * 3 / 10;
    int before = -1;
    ASSERT_TRUE(WaitUntil([&] {
        before = TopOf(desktop_->Screenshot(), x, plot.top(), plot.bottom(), 0x00FF00u);
        return before >= 0;
    })) << "no V(C1) drawn";
    // 4. PgUp zooms in and PgDn out again; Home fits the traces, in whose scale the curve is
    // read from now on.
    const auto row = [&] {
        return TopOf(desktop_->Screenshot(), x, plot.top(), plot.bottom(), 0x00FF00u);
    };
    int zoomed = before;
    desktop_->Key("Prior");
    EXPECT_TRUE(WaitUntil([&] {
        zoomed = row();
        return zoomed != before;
    })) << "PgUp changed nothing";
    desktop_->Key("Next");
    EXPECT_TRUE(WaitUntil([&] { return row() != zoomed; })) << "PgDn did not zoom out again";
    desktop_->Key("Home");
    ASSERT_TRUE(Await(inUse("TTranWinForm"), "the transient window in use after Home"));
    // Two looks that agree: the fitted picture is drawn.
    ASSERT_TRUE(WaitUntil([&] {
        const int last = before;
        before = row();
        return before >= 0 && before == last;
    }));
    // 5. F2 goes back to the schematic.
    desktop_->Key("F2");
    ASSERT_TRUE(Await(DrawingFocused, "the schematic in use after F2"));
    // 6. Click the resistor; F3 shows its parameters; 7. "2k" typed and Enter.
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    const std::string file = Path("RcStep.kx9");
    const SView view = ViewOf(ReadBytes(file));
    const QRect drawing = r->Find("", "PaintBox", r->DocWindow("TCirWinForm"))->rect;
    ASSERT_NO_FATAL_FAILURE(ClickToSelect(OnScreen(view, drawing, 9, 2)));
    desktop_->Key("F3");
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* edit = FocusedValue(r);
            return edit && edit->text == "1e+3" && edit->Has('s') &&
                   r.Find("QLabel", "ElemNamePanel", r.Find("TElemWinForm"))->text == "R1";
        },
        "R1's parameters with its value ready for typing"));
    desktop_->Type("2k");
    desktop_->Key("Return");
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic (modified)"));
    ASSERT_TRUE(Await(DrawingFocused, "the schematic in use after Enter"));
    // 8. F5 and Start again: the curve rises half as fast, lower at 1.5 ms:
    // 5 (1 - e^-1.5) = 3.88 V before, 5 (1 - e^-0.75) = 2.64 V now.
    ASSERT_EQ(runToTheEnd(), plot);
    int after = -1;
    EXPECT_TRUE(WaitUntil([&] {
        after = TopOf(desktop_->Screenshot(), x, plot.top(), plot.bottom(), 0x00FF00u);
        return after > before;
    })) << "V(C1) at 1.5 ms is at row "
        << after << ", before at " << before;
    // 9. File > Save As to a copy; the example stays as it came.
    const std::string copy = Path("MyRc.kx9");
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&File", "Save &As..."));
    r = Await(
        [&](const SReport& r) {
            const SReportWidget* dialog = r.Find("QFileDialog", "SaveDocDialog");
            return dialog && OnDesktop(*dialog) && r.Find("QLineEdit", "fileNameEdit", dialog);
        },
        "the Save As dialog");
    ASSERT_TRUE(r);
    desktop_->Click(r->Find("QLineEdit", "fileNameEdit", r->Find("QFileDialog", "SaveDocDialog"))
                        ->rect.center());
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QLineEdit\tfileNameEdit"; },
                      "the file name field focused"));
    desktop_->Key("ctrl+a");
    desktop_->Type(copy);
    desktop_->Key("Return");
    EXPECT_TRUE(WaitUntil([&] {
        return ReadBytes(copy).find(R"(model="R" r="2e+3")") != std::string::npos;
    })) << "the copy was not saved with R1's new value";
    EXPECT_NE(ReadBytes(file).find(R"(model="R" r="1e+3")"), std::string::npos);
    // 10. F1: the help page of the window in use.
    r = Await(
        [](const SReport& r) { return r.modal.empty() && r.active.rfind("TMainForm", 0) == 0; },
        "the main window in use after Save As");
    ASSERT_TRUE(r);
    std::string page;
    for (const SReportWidget* sub : r->FindAll("QMdiSubWindow"))
        if (sub->Has('a'))
            page = r->Find("TCirWinForm", "", sub)    ? "schematic.html"
                   : r->Find("TTranWinForm", "", sub) ? "transient.html"
                                                      : "";
    ASSERT_FALSE(page.empty());
    desktop_->Key("F1");
    EXPECT_TRUE(Await(
        [&](const SReport& r) {
            const SReportWidget* browser = r.Find("QTextBrowser");
            return browser && browser->text.rfind(page, 0) == 0;
        },
        "the help window at " + page));
}

} // namespace
} // namespace entry_keys_test
