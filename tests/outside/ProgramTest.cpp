// The real program on a virtual desktop with a window manager, driven from outside with the
// mouse and the keyboard as a user drives it: where the desktop places windows, gives the
// focus and opens menus. Its windows are read from the desktop and, for the document windows
// inside the main window, from the window report that the program writes on request.
#include "Program.h"

#include "ProgramFixture.h"
#include "XDesktop.h"
#include "support/TempFolder.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace program_test {
namespace {

namespace fs = std::filesystem;
using kx9outside::Colours;
using kx9outside::ColumnsWith;
using kx9outside::CProgram;
using kx9outside::CXDesktop;
using kx9outside::kDocument;
using kx9outside::ProgressPanel;
using kx9outside::SReport;
using kx9outside::SReportWidget;
using kx9outside::SXWindow;
using kx9outside::WaitUntil;

class Program : public kx9outside::CProgramTest {
protected:
    // Opens the menu of a menu bar (the main window's when formClass is empty) and chooses
    // the item, with the mouse; shown, when given, receives the report with the menu open.
    void ChooseMenu(const std::string& formClass, const std::string& menu, const std::string& item,
                    SReport* shown = nullptr) {
        ASSERT_NO_FATAL_FAILURE(OpenMenu(formClass, menu));
        std::optional<SReport> r = Await([&](const SReport& r) { return Menu(r, item) != nullptr; },
                                         "the item " + item + " of the menu " + menu);
        ASSERT_TRUE(r);
        if (shown) *shown = *r;
        const SReportWidget::SItem* choice = Menu(*r, item)->Item(item);
        ASSERT_FALSE(choice->flags.find('d') != std::string::npos)
            << item << " is disabled in the menu " << menu;
        desktop_->Click(choice->rect.center());
    }

    // Starts the program and makes a document with File > New: *r, the report with its
    // schematic window.
    void NewDocument(std::optional<SReport>* r) {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "&New"));
        *r = AwaitDocWindow("TCirWinForm", " kx1 - Schematic");
        ASSERT_TRUE(*r);
    }

    // Maximises the schematic window of the document given at start with a double click on
    // its title bar.
    void MaximiseSchematic() {
        std::optional<SReport> r = AwaitDocWindow("TCirWinForm", Schematic());
        ASSERT_TRUE(r);
        ASSERT_NO_FATAL_FAILURE(Maximise(*r, "TCirWinForm"));
    }

    // Maximises the document window that holds the form with a double click on its title bar.
    void Maximise(const SReport& r, const std::string& formClass) {
        const QRect sub = r.DocWindow(formClass)->rect;
        const QRect form = r.Find(formClass)->rect;
        desktop_->Click(QPoint(sub.center().x(), (sub.top() + form.top()) / 2), 1, 2);
        ASSERT_TRUE(Await(
            [&](const SReport& r) {
                const SReportWidget* s = r.DocWindow(formClass);
                return s && s->Has('m');
            },
            "the window of " + formClass + " maximised"));
    }

    // Starts the program with the test document and its transient run, which goes on to the
    // end of its screen: the report then.
    std::optional<SReport> RunToTheScreensEnd() {
        EXPECT_NO_FATAL_FAILURE(Start({CopyDocument()}));
        if (HasFatalFailure() || !AwaitDocWindow("TCirWinForm", Schematic())) return std::nullopt;
        EXPECT_NO_FATAL_FAILURE(ChooseMenu("", "&Transient", "Start"));
        if (HasFatalFailure()) return std::nullopt;
        // At the end of its screen the worker waits, as when paused, at the screen's end time.
        return Await(
            [&](const SReport& r) {
                const SReportWidget* p = ProgressPanel(r);
                return p && p->tip == "Paused";
            },
            "the transient run at the end of its screen");
    }

    // Ends the program with File > Exit and checks its exit code.
    void Exit() {
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "E&xit"));
        const std::optional<int> code = program_->Process().Wait(std::chrono::seconds(60));
        ASSERT_TRUE(code) << "the program did not end";
        EXPECT_EQ(*code, 0);
    }

    // Starts the program with the test document and runs Schematic > Check schematic from the
    // schematic window's menu: *messages, the Messages window on the desktop once it shows
    // where the program has put it.
    void CheckSchematic(std::optional<SXWindow>* messages) {
        ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
        ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Schematic", "Check schematic"));
        ASSERT_TRUE(Await(
            [&](const SReport& r) {
                const SReportWidget* form = r.Find("TMessagesWinForm");
                *messages = form ? OnDesktop(*form) : std::nullopt;
                return messages->has_value();
            },
            "the Messages window"));
    }

    // A tool window of the report (by its class) where the user can take it: on the screen
    // with its title bar, clear of the main window's bars. What is wrong, or empty.
    std::string Misplaced(const SReport& r, const std::string& cls) {
        const SReportWidget* form = r.Find(cls);
        if (!form) return cls + " is not shown";
        const std::optional<SXWindow> w = OnDesktop(*form);
        if (!w) return cls + " is not on the desktop where the program put it";
        const QRect screen(0, 0, CXDesktop::kWidth, CXDesktop::kHeight);
        std::string wrong;
        if (!screen.contains(w->frame)) wrong += " reaches off the screen;";
        if (w->frame.top() >= w->rect.top()) wrong += " shows no title bar;";
        if (w->frame.intersects(MainBars(r))) wrong += " covers the main window's bars;";
        if (wrong.empty()) return "";
        const auto text = [](const QRect& q) {
            return std::to_string(q.left()) + "," + std::to_string(q.top()) + " " +
                   std::to_string(q.width()) + "x" + std::to_string(q.height());
        };
        return cls + wrong + " frame " + text(w->frame) + ", client " + text(w->rect) + ", bars " +
               text(MainBars(r));
    }

    // Help > About, shown modally, closed with its button.
    void ShowAndCloseAbout() {
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Help", "About..."));
        std::optional<SReport> about = Await(
            [&](const SReport& r) {
                const SReportWidget* box = r.Find("TAboutForm");
                return r.modal.rfind("TAboutForm", 0) == 0 && box && OnDesktop(*box);
            },
            "the about box");
        ASSERT_TRUE(about);
        const SReportWidget* close = nullptr;
        for (const SReportWidget* b : about->FindAll("QPushButton", about->Find("TAboutForm")))
            if (b->text == "Close") close = b;
        ASSERT_TRUE(close);
        desktop_->Click(close->rect.center());
        ASSERT_TRUE(
            Await([](const SReport& r) { return r.modal.empty(); }, "the about box closed"));
    }

    // File > Open, the file's name typed into the dialog and confirmed with Return.
    void OpenWithDialog(const std::string& file) {
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "&Open"));
        const SReportWidget* edit = nullptr;
        std::optional<SReport> r = Await(
            [&](const SReport& r) {
                const SReportWidget* dialog = r.Find("QFileDialog", "OpenFileDialog");
                return dialog && OnDesktop(*dialog) && r.Find("QLineEdit", "fileNameEdit", dialog);
            },
            "the open dialog");
        ASSERT_TRUE(r);
        edit = r->Find("QLineEdit", "fileNameEdit", r->Find("QFileDialog", "OpenFileDialog"));
        desktop_->Click(edit->rect.center());
        ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QLineEdit\tfileNameEdit"; },
                          "the file name field focused"));
        desktop_->Key("ctrl+a");
        desktop_->Type(file);
        desktop_->Key("Return");
        ASSERT_TRUE(Await([](const SReport& r) { return !r.Find("QFileDialog", "OpenFileDialog"); },
                          "the open dialog closed"));
    }

    // Whether the main window is the active window with the document window of that title the
    // active one in it.
    static bool WindowActive(const SReport& r, const std::string& title) {
        if (r.active.rfind("TMainForm", 0) != 0) return false;
        for (const SReportWidget* sub : r.FindAll("QMdiSubWindow"))
            if (sub->Has('a')) return sub->text == title;
        return false;
    }

    // Whether the main window is the active window with one of the document's windows the
    // active one in it.
    static bool DocumentActive(const SReport& r, const std::string& document) {
        if (r.active.rfind("TMainForm", 0) != 0) return false;
        for (const SReportWidget* sub : r.FindAll("QMdiSubWindow"))
            if (sub->Has('a')) return sub->text.rfind(" " + document + " - ", 0) == 0;
        return false;
    }
};

TEST_F(Program, StartShowsTheMainWindowMaximisedOnAFirstRunAndExitEndsIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(main_.viewable);
    EXPECT_EQ(main_.title.rfind("KX9 vora", 0), 0u) << main_.title;
    // Without a preferences file the window is maximised: the whole screen with the frame.
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<SXWindow> main = program_->MainWindow();
        if (main) main_ = *main;
        return main && main->maximised;
    })) << "the main window is not maximised";
    EXPECT_EQ(main_.frame, QRect(0, 0, CXDesktop::kWidth, CXDesktop::kHeight));
    EXPECT_GE(main_.rect.width(), 600);
    EXPECT_GE(main_.rect.height(), CXDesktop::kHeight / 2);

    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget* bar = MenuBar(*r, "");
    ASSERT_TRUE(bar);
    std::vector<std::string> menus;
    for (const SReportWidget::SItem& item : bar->items)
        menus.push_back(item.text);
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Window", "&Help"}));
    EXPECT_TRUE(main_.rect.contains(bar->rect)) << "the menu bar lies outside the window";
    const SReportWidget* area = r->Find("QMdiArea");
    ASSERT_TRUE(area);
    EXPECT_TRUE(main_.rect.contains(area->rect));
    EXPECT_GE(area->rect.height(), main_.rect.height() / 2);
    EXPECT_TRUE(r->FindAll("QMdiSubWindow").empty()) << "a document window at start";

    ASSERT_NO_FATAL_FAILURE(Exit());
    // The preferences went to the program's own home, not the user's.
    EXPECT_TRUE(fs::exists(program_->Home() + "/.config/kx9/kx9_vora.kxp"));
}

TEST_F(Program, DocumentNamedOnTheCommandLineOpensWithItsSheets) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    std::optional<SReport> r = AwaitDocWindow("TCirWinForm", Schematic());
    ASSERT_TRUE(r);
    const SReportWidget* sub = r->DocWindow("TCirWinForm");
    const SReportWidget* area = r->Find("QMdiArea");
    ASSERT_TRUE(area);
    EXPECT_TRUE(r->Inside(sub, area));
    EXPECT_TRUE(area->rect.contains(sub->rect)) << "the schematic window reaches out of the area";
    EXPECT_TRUE(sub->Has('a'));

    const SReportWidget* tabs = r->Find("QTabBar", "SheetTabControl", sub);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->items.size(), 2u);
    EXPECT_EQ(tabs->items[0].text, "Circuit");
    EXPECT_EQ(tabs->items[0].flags, "c");
    EXPECT_EQ(tabs->items[1].text, "Notes");

    // The first sheet's wires cross the middle of the view; the second sheet is empty, so a
    // click on its tab takes their colour off the screen, and one on the first brings it back.
    // The reference is the first sheet as drawn: on a busy machine a screenshot may come
    // while the new window's first paint has not all reached the screen (white in the box),
    // a colour that no sheet brings back. Two screenshots in a row that agree show the drawing
    // done.
    const QRect box = r->Find("", "PaintBox", sub)->rect;
    std::set<QRgb> circuit;
    EXPECT_TRUE(WaitUntil([&] {
        const std::set<QRgb> before = circuit;
        circuit = Colours(desktop_->Screenshot(), box);
        return circuit.size() > 1 && circuit == before;
    })) << "nothing drawn on the first sheet";
    std::set<QRgb> wires;
    desktop_->Click(tabs->items[1].rect.center());
    ASSERT_TRUE(Await(
        [&](const SReport& r) {
            const SReportWidget* t = r.Find("QTabBar", "SheetTabControl");
            return t && t->items.size() == 2 && t->items[1].flags == "c";
        },
        "the sheet Notes chosen"));
    EXPECT_TRUE(WaitUntil([&] {
        const std::set<QRgb> notes = Colours(desktop_->Screenshot(), box);
        wires.clear();
        std::set_difference(circuit.begin(), circuit.end(), notes.begin(), notes.end(),
                            std::inserter(wires, wires.end()));
        return !wires.empty();
    })) << "the empty sheet shows the first sheet's colours";
    desktop_->Click(tabs->items[0].rect.center());
    EXPECT_TRUE(WaitUntil([&] {
        const std::set<QRgb> back = Colours(desktop_->Screenshot(), box);
        return std::includes(back.begin(), back.end(), wires.begin(), wires.end());
    })) << "the first sheet's wires did not come back";
}

// Two documents named on the command line: each opens in a schematic window of its own.
TEST_F(Program, EveryDocumentNamedOnTheCommandLineOpens) {
    const std::string first = CopyDocument();
    const std::string second = Path("Second.kx9");
    fs::copy_file(first, second, fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Start({first, second}));
    ASSERT_TRUE(Await(
        [&](const SReport& r) {
            std::set<std::string> titles;
            for (const SReportWidget* sub : r.FindAll("QMdiSubWindow"))
                if (r.Find("TCirWinForm", "", sub)) titles.insert(sub->text);
            return titles == std::set<std::string>{Schematic(), " Second - Schematic"};
        },
        "the schematic windows of both documents"));
}

TEST_F(Program, FileNewFromTheMenuOpensASchematicWindow) {
    std::optional<SReport> r;
    ASSERT_NO_FATAL_FAILURE(NewDocument(&r));
    const SReportWidget* sub = r->DocWindow("TCirWinForm");
    EXPECT_TRUE(r->Find("QMdiArea")->rect.contains(sub->rect));
    EXPECT_TRUE(sub->Has('a'));
}

TEST_F(Program, NewSchematicWindowHasAUsableDrawingArea) {
    std::optional<SReport> r;
    ASSERT_NO_FATAL_FAILURE(NewDocument(&r));
    const SReportWidget* sub = r->DocWindow("TCirWinForm");
    EXPECT_TRUE(r->Find("QMdiArea")->rect.contains(sub->rect));
    const QRect box = r->Find("", "PaintBox", sub)->rect;
    EXPECT_GE(box.width(), 400);
    EXPECT_GE(box.height(), 250);
    // The component bar keeps its tab row.
    const SReportWidget* tabs = r->Find("QTabBar", "SelectCmpTabSet", sub);
    ASSERT_TRUE(tabs);
    EXPECT_GT(tabs->rect.height(), 0);
}

TEST_F(Program, DoubleClickOnTheTitleBarMaximisesTheSchematicWindow) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_NO_FATAL_FAILURE(MaximiseSchematic());
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget* sub = r->DocWindow("TCirWinForm");
    const QRect area = r->Find("QMdiArea")->rect;
    EXPECT_EQ(sub->rect, area);
    const QRect box = r->Find("", "PaintBox", sub)->rect;
    EXPECT_GE(box.width(), area.width() / 2);
    EXPECT_GE(box.height(), area.height() / 2);
    // The main window's title names the maximised window.
    const std::optional<SXWindow> main = program_->MainWindow();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->title.rfind("KX9 vora - [" + Schematic() + "]", 0), 0u) << main->title;
}

TEST_F(Program, MaximisedSchematicWindowIsSavedAndReopensMaximised) {
    const std::string file = CopyDocument();
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_NO_FATAL_FAILURE(MaximiseSchematic());
    const std::string before = ReadBytes(file);
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "&Save"));
    // The schematic window's placement, written into the document's Cir element.
    const std::regex placement(R"re(<Normal state="(\d+)" left="(-?\d+)" top="(-?\d+)" )re"
                               R"re(width="(\d+)" height="(\d+)")re");
    std::string cir;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = ReadBytes(file);
        const std::size_t begin = text.find("<Cir"), end = text.find("</Cir>");
        if (text == before || begin == std::string::npos || end == std::string::npos) return false;
        cir = text.substr(begin, end - begin);
        return true;
    })) << "the document was not saved";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cir, m, placement)) << "no placement of the schematic window";
    EXPECT_EQ(m[1], "2");
    // The restored size is kept, at least the window's smallest.
    EXPECT_GE(std::stoi(m[4]), 530);
    EXPECT_GE(std::stoi(m[5]), 200);
    ASSERT_NO_FATAL_FAILURE(Exit());

    ASSERT_NO_FATAL_FAILURE(Start({file}));
    std::optional<SReport> r = AwaitDocWindow("TCirWinForm", Schematic());
    ASSERT_TRUE(r);
    const SReportWidget* reopened = r->DocWindow("TCirWinForm");
    EXPECT_TRUE(reopened->Has('m'));
    EXPECT_GE(r->Find("", "PaintBox", reopened)->rect.height(),
              r->Find("QMdiArea")->rect.height() / 2);
}

TEST_F(Program, CheckSchematicShowsTheMessagesWindow) {
    std::optional<SXWindow> messages;
    ASSERT_NO_FATAL_FAILURE(CheckSchematic(&messages));
    EXPECT_EQ(messages->title.rfind(std::string(kDocument) + " - Check schematic", 0), 0u)
        << messages->title;
    EXPECT_TRUE(QRect(0, 0, CXDesktop::kWidth, CXDesktop::kHeight).contains(messages->frame));
}

TEST_F(Program, MessagesWindowOpensClearOfTheMainMenuAndToolBar) {
    std::optional<SXWindow> messages;
    ASSERT_NO_FATAL_FAILURE(CheckSchematic(&messages));
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget* bar = MenuBar(*r, "");
    const SReportWidget* panel = r->Find("", "MainPanel");
    ASSERT_TRUE(bar && panel);
    EXPECT_FALSE(messages->frame.intersects(bar->rect)) << "the Messages window covers the menu";
    EXPECT_FALSE(messages->frame.intersects(panel->rect))
        << "the Messages window covers the tool bar";
    EXPECT_TRUE(QRect(0, 0, CXDesktop::kWidth, CXDesktop::kHeight).contains(messages->frame));
}

TEST_F(Program, TransientRunsToTheEndOfItsScreen) {
    std::optional<SReport> r = RunToTheScreensEnd();
    ASSERT_TRUE(r);
    const auto panel = ProgressPanel;
    // The screen is 5 ms long, the step 10 us.
    const std::string time = panel(*r)->text;
    ASSERT_EQ(time.rfind(" t= ", 0), 0u) << time;
    const double t = std::strtod(time.c_str() + 4, nullptr);
    EXPECT_GE(t, 5e-3) << time;
    EXPECT_LE(t, 5e-3 + 1e-5) << time;
    const SReportWidget* tran = r->DocWindow("TTranWinForm");
    EXPECT_EQ(tran->text, std::string(" ") + kDocument + " - Transient");
    EXPECT_TRUE(r->Find("QMdiArea")->rect.contains(tran->rect));
    // V(C1) is drawn in its colour, pure green, across the whole screen of time; its legend
    // in the same colour takes a small part of the width only.
    const QRect plot = r->Find("", "PaintBox", tran)->rect;
    EXPECT_TRUE(WaitUntil([&] {
        return ColumnsWith(desktop_->Screenshot(), plot, 0x00FF00u) >= plot.width() * 3 / 4;
    })) << "the trace does not reach across the plot";
    Screenshot("end");

    // Continue and Stop are open at the screen's end, Pause is not; Stop ends the run.
    SReport shown;
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Transient", "Stop", &shown));
    const SReportWidget* menu = Menu(shown, "Stop");
    for (const char* item : {"Start", "Pause", "Continue"})
        ASSERT_TRUE(menu->Item(item)) << item;
    EXPECT_EQ(menu->Item("Start")->flags, "");
    EXPECT_EQ(menu->Item("Pause")->flags, "d");
    EXPECT_EQ(menu->Item("Continue")->flags, "");
    r = Await(
        [&](const SReport& r) {
            const SReportWidget* p = panel(r);
            return p && p->tip == "Stopped";
        },
        "the transient run stopped");
    ASSERT_TRUE(r);
}

// Maximised at the end of its run (and so after a colour scheme change while it was
// minimised), the transient window drew its curves as for its former size, squeezed into the
// plot's top left corner, until Home drew them again.
TEST_F(Program, ATransientWindowMaximisedAtTheEndOfItsRunDrawsItsCurvesAcrossThePlot) {
    std::optional<SReport> r = RunToTheScreensEnd();
    ASSERT_TRUE(r);
    ASSERT_NO_FATAL_FAILURE(Maximise(*r, "TTranWinForm"));
    // V(C1), pure green, over the whole screen of time: nearly every column of the plot, as
    // the report gives it once the window's layout has followed.
    QRect plot;
    int columns = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const std::optional<SReport> now = program_->Report();
        const SReportWidget* sub = now ? now->DocWindow("TTranWinForm") : nullptr;
        const SReportWidget* box = sub ? now->Find("", "PaintBox", sub) : nullptr;
        if (!box) return false;
        plot = box->rect;
        columns = ColumnsWith(desktop_->Screenshot(), plot, 0x00FF00u);
        return columns >= plot.width() * 9 / 10;
    })) << "the trace reaches over "
        << columns << " of the plot's " << plot.width() << " columns";
    Screenshot("maximised");
}

TEST_F(Program, ClosingAModifiedDocumentAsksToSaveAndNoClosesItUnsaved) {
    const std::string file = CopyDocument();
    const std::string before = ReadBytes(file);
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    std::optional<SReport> r = AwaitDocWindow("TCirWinForm", Schematic());
    ASSERT_TRUE(r);
    // Select all and delete, with the schematic window's keys once a click in its drawing has
    // given it the focus; Delete acts once the selection has enabled it.
    const SReportWidget* sub = r->DocWindow("TCirWinForm");
    ASSERT_TRUE(sub);
    const QRect drawing = r->Find("", "PaintBox", sub)->rect;
    const auto deleteEnabled = [](const SReport& r) {
        for (const SReportWidget* button : r.FindAll("QToolButton", r.DocWindow("TCirWinForm")))
            if (button->text == "Delete") return !button->Has('d');
        return false;
    };
    // The keys go to the drawing once it has the focus. Keys sent at once after a click may be
    // taken up only with the desktop's next input, here the next attempt's click, which lands
    // after them and clears the selection they made. So the drawing is clicked only when it
    // lacks the focus, and the keys follow once that click has given it.
    const auto drawingFocused = [](const SReport& r) { return r.focus == "QWidget\tPaintBox"; };
    bool selected = false;
    for (int attempt = 0; attempt < 5 && !selected; ++attempt) {
        const std::optional<SReport> now = program_->Report();
        ASSERT_TRUE(now);
        if (!drawingFocused(*now)) {
            desktop_->Click(QPoint(drawing.left() + 8, drawing.bottom() - 8));
            if (!program_->WaitReport(drawingFocused, std::chrono::seconds(20))) continue;
        }
        desktop_->Key("ctrl+a");
        selected = program_->WaitReport(deleteEnabled, std::chrono::seconds(20)).has_value();
    }
    ASSERT_TRUE(selected) << "no report of the program shows Delete enabled";
    desktop_->Key("Delete");
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic() + " (modified)"));

    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "Close"));
    r = Await(
        [&](const SReport& r) {
            const SReportWidget* box = r.Find("QMessageBox");
            return box && OnDesktop(*box);
        },
        "the save question");
    ASSERT_TRUE(r);
    const SReportWidget* box = r->Find("QMessageBox");
    EXPECT_EQ(box->text,
              std::string("KX9\nDo you want to save the changes you made to ") + kDocument + " ?");
    EXPECT_EQ(r->modal.rfind("QMessageBox", 0), 0u) << r->modal;
    const SReportWidget* no = nullptr;
    for (const SReportWidget* b : r->FindAll("QPushButton", box))
        if (b->text == "&No") no = b;
    ASSERT_TRUE(no);
    desktop_->Click(no->rect.center());
    r = Await(
        [](const SReport& r) {
            return r.FindAll("QMdiSubWindow").empty() && !r.Find("QMessageBox");
        },
        "the document closed");
    ASSERT_TRUE(r);
    EXPECT_EQ(ReadBytes(file), before) << "the document was written";
    EXPECT_TRUE(program_->Process().Running());
    ASSERT_NO_FATAL_FAILURE(Exit());
}

// A folder stands at the backup's name: Save asks before the old version goes, and No leaves
// the document's file as it was.
TEST_F(Program, SaveAsksFirstWhenAFolderStandsAtTheBackupName) {
    const std::string file = CopyDocument();
    const std::string before = ReadBytes(file);
    fs::create_directory(file + "~");
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "&Save"));
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* box = r.Find("QMessageBox");
            return box && OnDesktop(*box);
        },
        "the backup question");
    ASSERT_TRUE(r);
    Screenshot("question");
    const SReportWidget* box = r->Find("QMessageBox");
    EXPECT_EQ(box->text, "Save\nNo backup of the old file can be made:\n" + file +
                             "~ is a folder\n\nSave " + file + " without a backup?");
    const SReportWidget* no = nullptr;
    for (const SReportWidget* b : r->FindAll("QPushButton", box))
        if (b->text == "&No") no = b;
    ASSERT_TRUE(no);
    desktop_->Click(no->rect.center());
    ASSERT_TRUE(Await([](const SReport& r) { return !r.Find("QMessageBox"); }, "the box closed"));
    EXPECT_EQ(ReadBytes(file), before) << "the document was written";
    EXPECT_TRUE(fs::is_directory(file + "~"));
    ASSERT_NO_FATAL_FAILURE(Exit());
}

TEST_F(Program, AnUnmodifiedDocumentClosesAtOnceAndTheCloseBoxEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "Close"));
    std::optional<SReport> r = Await(
        [](const SReport& r) { return r.FindAll("QMdiSubWindow").empty(); }, "the document closed");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->Find("QMessageBox"));
    EXPECT_EQ(r->modal, "");

    desktop_->CloseWindow(main_.id);
    const std::optional<int> code = program_->Process().Wait(std::chrono::seconds(60));
    ASSERT_TRUE(code) << "the close box did not end the program";
    EXPECT_EQ(*code, 0);
}

TEST_F(Program, TheDocumentInUseStaysActiveAfterOpenDialogsAndToolWindows) {
    const std::string sub = CopyExample("SubCircuit");
    const std::string buck = CopyExample("Buck");
    ASSERT_NO_FATAL_FAILURE(Start({sub}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " SubCircuit - Schematic"));
    ASSERT_NO_FATAL_FAILURE(OpenWithDialog(buck));
    const auto buckActive = [](const SReport& r) { return DocumentActive(r, "Buck"); };
    ASSERT_TRUE(Await(buckActive, "Buck active after File > Open"));
    desktop_->Key("F2");
    ASSERT_TRUE(Await([](const SReport& r) { return WindowActive(r, " Buck - Schematic"); },
                      "Buck's schematic window active"));

    // F3 shows the Components window, which takes the focus with a click, and hides it again.
    desktop_->Key("F3");
    std::optional<SReport> r =
        Await([](const SReport& r) { return r.Find("TElemWinForm") != nullptr; },
              "the Components window");
    ASSERT_TRUE(r);
    desktop_->Click(r->Find("TElemWinForm")->rect.center());
    ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("TElemWinForm", 0) == 0; },
                      "the Components window active"));
    desktop_->Key("F3");
    ASSERT_TRUE(Await([](const SReport& r) { return !r.Find("TElemWinForm"); },
                      "the Components window hidden"));
    ASSERT_TRUE(Await(buckActive, "Buck active after the Components window hid"));

    // A modal dialog closed gives the main window back with the same document window.
    ASSERT_NO_FATAL_FAILURE(ShowAndCloseAbout());
    ASSERT_TRUE(Await(buckActive, "Buck active after the about box"));

    // The commands go to it.
    desktop_->Key("F5");
    ASSERT_TRUE(Await([](const SReport& r) { return WindowActive(r, " Buck - Transient"); },
                      "Buck's transient window active after F5"));
}

TEST_F(Program, ADocumentFromTheCommandLineIsPlacedAsOneOpenedFromTheMenu) {
    const std::string file = CopyDocument();
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    // Within the main window's area, which the first run maximises.
    const auto placement = [](const SReport& r) {
        const QRect area = r.Find("QMdiArea")->rect;
        const QRect sub = r.DocWindow("TCirWinForm")->rect;
        return QRect(sub.topLeft() - area.topLeft(), sub.size());
    };
    std::optional<SReport> r = AwaitDocWindow("TCirWinForm", Schematic());
    ASSERT_TRUE(r);
    ASSERT_TRUE(WaitUntil([&] {
        const std::optional<SXWindow> main = program_->MainWindow();
        return main && main->maximised;
    })) << "the main window is not maximised";
    r = program_->Report();
    ASSERT_TRUE(r);
    const QRect started = placement(*r);
    const QRect area = r->Find("QMdiArea")->rect;
    EXPECT_GE(started.width(), area.width() * 3 / 4 - 1);
    EXPECT_GE(started.height(), area.height() * 3 / 4 - 1);

    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "Close"));
    ASSERT_TRUE(Await([](const SReport& r) { return r.FindAll("QMdiSubWindow").empty(); },
                      "the document closed"));
    // The dialog starts in the last document's folder: its name alone opens it.
    ASSERT_NO_FATAL_FAILURE(OpenWithDialog(fs::path(file).filename().string()));
    r = AwaitDocWindow("TCirWinForm", Schematic());
    ASSERT_TRUE(r);
    EXPECT_EQ(placement(*r), started);
}

TEST_F(Program, F10ShowsTheSettingsOfTheDocumentInUse) {
    const std::string inverter = CopyExample("Inverter");
    ASSERT_NO_FATAL_FAILURE(Start({inverter}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " Inverter - Schematic"));
    ASSERT_NO_FATAL_FAILURE(OpenWithDialog(CopyExample("Buck")));
    ASSERT_TRUE(Await([](const SReport& r) { return DocumentActive(r, "Buck"); }, "Buck active"));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&File", "&New"));
    // The new document's name, from its schematic window's title " kxN - Schematic".
    std::string name;
    ASSERT_TRUE(Await(
        [&](const SReport& r) {
            if (r.active.rfind("TMainForm", 0) != 0) return false;
            for (const SReportWidget* sub : r.FindAll("QMdiSubWindow")) {
                const std::string& t = sub->text;
                const std::string end = " - Schematic";
                if (sub->Has('a') && t.rfind(" kx", 0) == 0 && t.size() > end.size() &&
                    t.compare(t.size() - end.size(), end.size(), end) == 0) {
                    name = t.substr(1, t.size() - end.size() - 1);
                    return true;
                }
            }
            return false;
        },
        "the new document's schematic window active"));
    // A modal dialog between, as the editors of the parts placed are.
    ASSERT_NO_FATAL_FAILURE(ShowAndCloseAbout());
    desktop_->Key("F3");
    ASSERT_TRUE(Await([](const SReport& r) { return r.Find("TElemWinForm") != nullptr; },
                      "the Components window"));
    desktop_->Key("F10");
    std::string title;
    EXPECT_TRUE(program_->WaitReport([&](const SReport& r) {
        const SReportWidget* settings = r.Find("TSettingsForm");
        title = settings ? settings->text : "";
        return title.rfind(name + " - Transient settings", 0) == 0;
    })) << "the settings window reads \""
        << title << "\" for " << name;
}

// The Components, Variables and Settings windows opened in the screen's corner over the main
// window's menu bar and navigation bar, at times with their title bars off the screen.
TEST_F(Program, ToolWindowsOpenOnTheScreenClearOfTheMainWindowsBars) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    const std::pair<const char*, const char*> windows[] = {{"Components", "TElemWinForm"},
                                                           {"Variables", "TVarWinForm"},
                                                           {"Settings", "TSettingsForm"}};
    for (const auto& [item, cls] : windows) {
        ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Window", item));
        std::string wrong;
        const bool placed = program_
                                ->WaitReport([&, cls = cls](const SReport& r) {
                                    wrong = Misplaced(r, cls);
                                    return wrong.empty();
                                })
                                .has_value();
        EXPECT_TRUE(placed) << wrong;
    }
    // All three beside the document area, none over another.
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    std::vector<QRect> frames;
    for (const auto& [item, cls] : windows) {
        const std::optional<SXWindow> w = OnDesktop(*r->Find(cls));
        ASSERT_TRUE(w) << cls;
        for (const QRect& other : frames)
            EXPECT_FALSE(w->frame.intersects(other)) << cls << " covers another tool window";
        frames.push_back(w->frame);
    }
    Screenshot("tool-windows");
}

// The Components window's second column title read "Valu" at the window's first place beside
// the document area: once the grid showed its scroll bar, the column reached past its edge.
TEST_F(Program, TheComponentsWindowShowsItsColumnsWithinTheGridAtItsFirstPlace) {
    // More components than the grid shows at once.
    ASSERT_NO_FATAL_FAILURE(Start({CopyExample("Inverter")}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " Inverter - Schematic"));
    desktop_->Key("F3");
    std::string wrong = "no Components window";
    EXPECT_TRUE(program_->WaitReport([&](const SReport& r) {
        const SReportWidget* form = r.Find("TElemWinForm");
        const SReportWidget* grid = form ? r.Find("QTableWidget", "CmpStringGrid", form) : nullptr;
        if (!grid || !OnDesktop(*form) || grid->items.size() != 2) return false;
        wrong.clear();
        for (const SReportWidget::SItem& column : grid->items)
            if (!grid->rect.contains(column.rect))
                wrong += " \"" + column.text + "\" reaches to x " +
                         std::to_string(column.rect.right()) + ", the grid to " +
                         std::to_string(grid->rect.right()) + ";";
        return wrong.empty();
    })) << wrong;
}

// A tool window stored at a place off every screen (another monitor since gone) showed only a
// strip at the screen's edge.
TEST_F(Program, AToolWindowStoredOffEveryScreenOpensOnIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Exit());
    const std::string prefs = program_->Home() + "/.config/kx9/kx9_vora.kxp";
    std::string text = ReadBytes(prefs);
    const std::size_t at = text.find("<Components");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t win = text.find("<Win", at);
    const std::size_t end = text.find("/>", win);
    ASSERT_NE(end, std::string::npos) << text;
    text.replace(win, end - win,
                 R"(<Win monitor="3" left="3000" top="-2500" width="394" height="215" )");
    {
        std::ofstream out(prefs, std::ios::binary | std::ios::trunc);
        out << text;
    }
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Window", "Components"));
    std::string wrong;
    EXPECT_TRUE(program_->WaitReport([&](const SReport& r) {
        wrong = Misplaced(r, "TElemWinForm");
        return wrong.empty();
    })) << wrong;
}

// A document named on the command line took Ctrl+A and Delete only after a click into its
// sheet.
TEST_F(Program, ADocumentNamedOnTheCommandLineTakesTheKeysAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QWidget\tPaintBox"; },
                      "the focus in the drawing"));
    desktop_->Key("ctrl+a");
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            for (const SReportWidget* b : r.FindAll("QToolButton", r.DocWindow("TCirWinForm")))
                if (b->text == "Delete") return !b->Has('d');
            return false;
        },
        "Delete enabled by the selection"));
    desktop_->Key("Delete");
    EXPECT_TRUE(AwaitDocWindow("TCirWinForm", Schematic() + " (modified)"));
}

// After F8 brought the AC window up, Tab brought the schematic window to the front instead of
// stepping the phase display.
TEST_F(Program, TabStepsThePhaseDisplayOfTheACWindowThatF8BroughtUp) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    desktop_->Key("F8");
    const char* const phases[] = {"Phase Off", "Phase On", "Phase separate"};
    const auto phase = [&](const SReport& r) {
        const SReportWidget* sub = r.DocWindow("TFreqWinForm");
        for (int i = 0; sub && i < 3; ++i)
            for (const SReportWidget* b : r.FindAll("QToolButton", sub))
                if (b->text == phases[i] && b->Has('c')) return i;
        return -1;
    };
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* sub = r.DocWindow("TFreqWinForm");
            return sub && sub->Has('a') && phase(r) >= 0 && FocusInside(r, "TFreqWinForm");
        },
        "the AC window active with the focus");
    ASSERT_TRUE(r);
    const int before = phase(*r);
    desktop_->Key("Tab");
    r = Await([&](const SReport& r) { return phase(r) == (before + 1) % 3; },
              std::string("the phase display at ") + phases[(before + 1) % 3]);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->DocWindow("TFreqWinForm")->Has('a'));

    // The same once the schematic was in front, with the AC window open behind it.
    desktop_->Key("F2");
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* sub = r.DocWindow("TCirWinForm");
            return sub && sub->Has('a');
        },
        "the schematic window in front"));
    desktop_->Key("F8");
    ASSERT_TRUE(Await(
        [&](const SReport& r) {
            const SReportWidget* sub = r.DocWindow("TFreqWinForm");
            return sub && sub->Has('a') && FocusInside(r, "TFreqWinForm");
        },
        "the AC window active again with the focus"));
    desktop_->Key("Tab");
    r = Await([&](const SReport& r) { return phase(r) == (before + 2) % 3; },
              std::string("the phase display at ") + phases[(before + 2) % 3]);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->DocWindow("TFreqWinForm")->Has('a'));
}

// F1 opens the program's own help window at the page of the window in use, from the help
// folder that the build puts beside the program.
TEST_F(Program, F1OpensTheHelpPageOfTheWindowInUse) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QWidget\tPaintBox"; },
                      "the focus in the drawing"));
    desktop_->Key("F1");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* browser = r.Find("QTextBrowser");
            return browser && browser->text.rfind("schematic.html", 0) == 0 &&
                   !r.Find("QMessageBox");
        },
        "the help window at the schematic window's page"));
}

// The windows that F2, F5 and F10 make active take the focus, so that their keys work at once.
TEST_F(Program, TheWindowsThatTheFunctionKeysBringUpTakeTheFocus) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyDocument()}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    desktop_->Key("F5");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* sub = r.DocWindow("TTranWinForm");
            return sub && sub->Has('a') && FocusInside(r, "TTranWinForm");
        },
        "the transient window active with the focus"));
    desktop_->Key("F2");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* sub = r.DocWindow("TCirWinForm");
            return sub && sub->Has('a') && r.focus == "QWidget\tPaintBox";
        },
        "the schematic window active with the focus in its drawing"));
    desktop_->Key("F10");
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            // The focus widget belongs to the active window.
            return r.active.rfind("TSettingsForm", 0) == 0 && !r.focus.empty();
        },
        "the settings window active with the focus"));
}

// A run whose worker is held in a blocking read (a DLL block reading a FIFO that the test holds
// open and never writes): Stop answers at once, showing the run as stopping, and the close box
// ends the program although the worker never ends.
TEST_F(Program, StopAndTheCloseBoxAnswerWhileTheRunIsBlockedInARead) {
    const std::string fifo = Path("hold.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    program_->extraEnv.push_back("KX9_TEST_HOLD=" + fifo);
    // The test document with the hold block added: its outputs go nowhere, its input is
    // ground, and every step calls it.
    const std::string file = CopyDocument();
    std::string text = ReadBytes(file);
    const std::string cmps = "<Cmps>";
    const std::size_t at = text.find(cmps);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + cmps.size(),
                std::string("\n        <Cmp type=\"X_DLL\" id=\"9\" name=\"X1\" descr=\"\" "
                            "view=\"0\" node0=\"0\" node1=\"0\" node2=\"0\" node3=\"21\" "
                            "node4=\"22\" node5=\"23\" model=\"DLL\" dll=\"") +
                    KX9_TEST_HOLD_PLUGIN + "\" dll_code=\"Hold\" />");
    WriteBytes(file, text);
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", Schematic()));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Transient", "Start"));
    // The run asks before it loads the library.
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* box = r.Find("QMessageBox");
            return box && OnDesktop(*box);
        },
        "the question about the native code");
    ASSERT_TRUE(r);
    const SReportWidget* yes = nullptr;
    for (const SReportWidget* b : r->FindAll("QPushButton", r->Find("QMessageBox")))
        if (b->text == "&Yes") yes = b;
    ASSERT_TRUE(yes);
    desktop_->Click(yes->rect.center());
    // The worker is in the block's read once the FIFO's writing end opens: only a reader
    // lets it.
    int writer = -1;
    EXPECT_TRUE(WaitUntil([&] {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    })) << "the run did not reach the hold block";
    ASSERT_GE(writer, 0);
    struct SRelease {
        int fd;
        std::string path;
        ~SRelease() {
            ::unlink(path.c_str());
            ::close(fd);
        }
    } release{writer, fifo};

    ASSERT_NO_FATAL_FAILURE(ChooseMenu("", "&Transient", "Stop"));
    r = Await(
        [](const SReport& r) {
            const SReportWidget* p = ProgressPanel(r);
            return p && p->tip == "Stopping...";
        },
        "the run stopping");
    ASSERT_TRUE(r);
    desktop_->CloseWindow(main_.id);
    const std::optional<int> code = program_->Process().Wait(std::chrono::seconds(60));
    ASSERT_TRUE(code) << "the close box did not end the program";
    EXPECT_EQ(*code, 0);
}

} // namespace
} // namespace program_test
