// The help shown from a dialog, the parameter editors and the message boxes on the real
// desktop: that the help scrolls while a dialog is open, where the editors open and where the
// keys are then, and that a message box shows its whole title.
#include "Program.h"
#include "ProgramFixture.h"
#include "XDesktop.h"
#include "support/TempFolder.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
// Last: its macros would clash with the names of the headers above.
#include <X11/Xlib.h>

namespace editors_test {
namespace {

namespace fs = std::filesystem;
using kx9outside::CProgram;
using kx9outside::CXDesktop;
using kx9outside::SReport;
using kx9outside::SReportWidget;
using kx9outside::SXWindow;
using kx9outside::Text;
using kx9outside::WaitUntil;

// How far the picture moved up from before to after: the smallest shift by which the lower
// part of before is the upper part of after, row for row; 0 for none.
int ShiftedUp(const QImage& before, const QImage& after) {
    const int h = std::min(before.height(), after.height());
    for (int dy = 1; dy < h - 8; ++dy) {
        bool same = true;
        for (int y = 0; y + dy < h && same; ++y)
            for (int x = 0; x < before.width() && same; ++x)
                same = before.pixel(x, y + dy) == after.pixel(x, y);
        if (same) return dy;
    }
    return 0;
}

// How wide the title text is that the window manager drew in a window's title bar: the run of
// columns, nearest the bar's middle, whose pixels stand out from the bar's colour of their row,
// letters at most a few columns apart; 0 when there is none.
int TitleInkWidth(const QImage& shot, const QRect& frame, const QRect& client) {
    const int top = frame.top() + 3, bottom = client.top() - 3;
    if (bottom <= top) return 0;
    std::vector<bool> ink(std::size_t(frame.width()), false);
    for (int y = top; y < bottom; ++y) {
        std::map<QRgb, int> count;
        for (int x = frame.left(); x <= frame.right(); ++x)
            ++count[shot.pixel(x, y)];
        const QRgb back =
            std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        for (int x = frame.left(); x <= frame.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(back)) + std::abs(qGreen(p) - qGreen(back)) +
                          std::abs(qBlue(p) - qBlue(back));
            if (d > 120) ink[std::size_t(x - frame.left())] = true;
        }
    }
    const int mid = frame.width() / 2;
    int start = -1;
    for (int d = 0; d < frame.width() / 2 && start < 0; ++d)
        for (const int x : {mid - d, mid + d})
            if (start < 0 && x >= 0 && x < frame.width() && ink[std::size_t(x)]) start = x;
    if (start < 0) return 0;
    constexpr int kGap = 5;
    const auto reach = [&](int step) {
        int last = start;
        for (int x = start + step, gap = 0; x >= 0 && x < frame.width() && gap <= kGap; x += step)
            if (ink[std::size_t(x)]) {
                last = x;
                gap = 0;
            } else {
                ++gap;
            }
        return last;
    };
    return reach(1) - reach(-1) + 1;
}

class Editors : public kx9outside::CProgramTest {
protected:
    // A copy of the example RcStep whose three parts have the editors of their kinds: C1 an
    // impedance by its roots, R1 a resistor by its PWL table, V1 a source by its list of values.
    std::string EditorsDocument() {
        const std::string file = CopyExample("RcStep");
        std::string text = ReadBytes(file);
        const struct {
            const char* from;
            const char* to;
        } edits[] = {
            {.from =
                 R"(type="C_C" id="3" name="C1" descr="" view="0" node0="0" node1="1" model="C" c="1e-6" ic="0")",
             .to =
                 R"(type="Z_Z" id="3" name="C1" descr="" view="0" node0="0" node1="1" model="Roots" z="1e+3" roots="0, 1, -1000, 0")"},
            {.from = R"(model="R" r="1e+3")", .to = R"(model="PWL")"},
            {.from = R"(model="V" v="5")", .to = R"(model="List" list="0, 0, 1e-3, 5")"},
        };
        for (const auto& e : edits) {
            const std::size_t at = text.find(e.from);
            if (at == std::string::npos) return "";
            text.replace(at, std::string(e.from).size(), e.to);
        }
        WriteBytes(file, text);
        return file;
    }

    // The help page's view with how far it is scrolled ("scrolled N of M").
    static const SReportWidget::SItem* Scrolled(const SReport& r) {
        const SReportWidget* browser = r.Find("QTextBrowser", "HelpBrowser");
        if (!browser) return nullptr;
        for (const SReportWidget::SItem& item : browser->items)
            if (item.text.rfind("scrolled ", 0) == 0) return &item;
        return nullptr;
    }
    static int ScrolledBy(const SReport& r) {
        const SReportWidget::SItem* item = Scrolled(r);
        return item ? std::atoi(item->text.c_str() + std::strlen("scrolled ")) : -1;
    }

    // A window of the test on the desktop with that title and width, once the window manager
    // shows it active; closed by CloseTitledWindow or at the test's end.
    std::optional<SXWindow> ShowTitledWindow(const std::string& title, int width) {
        display_ = XOpenDisplay(desktop_->DisplayName().c_str());
        if (!display_) return std::nullopt;
        own_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, unsigned(width),
                                   120, 0, 0, 0xFFFFFF);
        XChangeProperty(display_, own_, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XMapRaised(display_, own_);
        XFlush(display_);
        std::optional<SXWindow> shown;
        WaitUntil([&] {
            for (const SXWindow& w : desktop_->Windows())
                if (w.id == own_ && w.viewable && w.frame != w.rect) shown = w;
            return shown && desktop_->ActiveWindow() == own_;
        });
        return shown;
    }
    void CloseTitledWindow() {
        if (!display_) return;
        XDestroyWindow(display_, own_);
        XCloseDisplay(display_);
        display_ = nullptr;
    }

    // The box shows its whole title: as wide as the same title on a wide window of the test.
    void TitleShownWhole(const SXWindow& box) {
        ASSERT_FALSE(box.title.empty());
        const QImage boxShot = SettledPicture(QRect(0, 0, CXDesktop::kWidth, CXDesktop::kHeight));
        const int shown = TitleInkWidth(boxShot, box.frame, box.rect);
        // The same title on a wide window of the desktop's own, active as the box was.
        const std::optional<SXWindow> wide = ShowTitledWindow(box.title, 700);
        ASSERT_TRUE(wide) << "the window manager did not show a window of the test";
        const QImage wideShot = SettledPicture(QRect(0, 0, CXDesktop::kWidth, CXDesktop::kHeight));
        const int whole = TitleInkWidth(wideShot, wide->frame, wide->rect);
        CloseTitledWindow();
        ASSERT_GT(whole, 0) << "no title found on the wide window";
        EXPECT_EQ(shown, whole) << "the box " << Text(box.frame) << " shows its title \""
                                << box.title << "\" " << shown << " pixels wide, a wide window "
                                << whole;
    }

    // The part of the screen inside the rectangle once two looks in a row find it the same.
    QImage SettledPicture(const QRect& area) {
        QImage last = desktop_->Screenshot().copy(area);
        QImage now;
        WaitUntil([&] {
            now = desktop_->Screenshot().copy(area);
            const bool same = now == last;
            last = now;
            return same;
        });
        return now;
    }

    Display* display_ = nullptr;
    Window own_ = 0;
};

// The help shown with F1 from a dialog was tested only on a page that fits its window: that
// it scrolls with the wheel and with the keys while the dialog stays open was never seen.
TEST_F(Editors, TheHelpShownFromADialogScrollsWithTheWheelAndTheKeys) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyExample("Controller")}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " Controller - Schematic"));
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QWidget\tPaintBox"; },
                      "the focus in the drawing"));
    std::optional<SXWindow> editor, help;
    ASSERT_NO_FATAL_FAILURE(OpenRowEditor("X1", "TEditCodeForm", &editor));
    ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("TEditCodeForm", 0) == 0; },
                      "the code editor active"));
    desktop_->Key("F1");
    std::optional<SReport> r = AwaitShown("THelpWindow", "HelpWindow", &help);
    ASSERT_TRUE(r);
    r = Await(
        [](const SReport& r) {
            const SReportWidget* browser = r.Find("QTextBrowser", "HelpBrowser");
            return browser && browser->text.rfind("code.html", 0) == 0 &&
                   r.active.rfind("THelpWindow", 0) == 0;
        },
        "the help window active at the code page");
    ASSERT_TRUE(r);
    // On to a long page: the first that the help's search finds for a word of the sources'
    // pages, opened with the keys (a click beside the text, Tab to the link, Enter).
    const SReportWidget* search = r->Find("QLineEdit", "HelpSearch");
    ASSERT_TRUE(search);
    desktop_->Click(search->rect.center());
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QLineEdit\tHelpSearch"; },
                      "the focus in the help's search field"));
    desktop_->Type("amplitude");
    r = Await(
        [](const SReport& r) {
            const SReportWidget* field = r.Find("QLineEdit", "HelpSearch");
            return field && field->text == "amplitude";
        },
        "the word in the search field");
    ASSERT_TRUE(r);
    const QRect browser = r->Find("QTextBrowser", "HelpBrowser")->rect;
    const QImage code = SettledPicture(browser);
    desktop_->Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return SettledPicture(browser) != code; }))
        << "no results of the search";
    desktop_->Click(browser.topLeft() + QPoint(3, 3));
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QTextBrowser\tHelpBrowser"; },
                      "the focus in the help's page"));
    desktop_->Key("Tab");
    desktop_->Key("Return");
    r = Await(
        [](const SReport& r) {
            const SReportWidget* browser = r.Find("QTextBrowser", "HelpBrowser");
            return browser && browser->text.rfind("elements-", 0) == 0 &&
                   r.focus == "QTextBrowser\tHelpBrowser";
        },
        "an element page found by the search, with the keys");
    ASSERT_TRUE(r);

    // The page's view, how far it is scrolled and what the desktop shows of it.
    r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget::SItem* view = Scrolled(*r);
    ASSERT_TRUE(view);
    const QRect page = view->rect.adjusted(2, 2, -2, -2);
    ASSERT_GT(page.height(), 200) << Text(page);
    ASSERT_EQ(view->text.rfind("scrolled 0 of ", 0), 0u) << view->text;
    int top = 0;
    QImage before = SettledPicture(page);
    struct SStep {
        const char* what;
        std::function<void()> act;
    };
    const SStep steps[] = {
        {.what = "the wheel", .act = [&] { desktop_->Click(page.center(), 5, 3); }},
        {.what = "Down", .act = [&] { desktop_->Key("Down"); }},
        {.what = "Page Down", .act = [&] { desktop_->Key("Next"); }},
        {.what = "Space", .act = [&] { desktop_->Key("space"); }},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        int now = top;
        r = Await(
            [&](const SReport& r) {
                now = ScrolledBy(r);
                return now > top;
            },
            "the page scrolled on");
        ASSERT_TRUE(r);
        // The wheel's clicks come one by one: a picture counts once the scroll reported before
        // it and after it agree, so that picture and offset belong to one state.
        QImage after;
        EXPECT_TRUE(WaitUntil([&] {
            const int was = now;
            after = SettledPicture(page);
            const std::optional<SReport> again = program_->Report();
            if (!again) return false;
            now = ScrolledBy(*again);
            return now == was && after != before;
        })) << "the desktop shows the page where it was, or it kept scrolling";
        // What stays in view has moved up by as much.
        if (now - top < page.height() - 8) {
            EXPECT_EQ(ShiftedUp(before, after), now - top);
        }
        top = now;
        before = after;
    }
    // Still in front of the editor, which stays open.
    EXPECT_TRUE(StackedAbove(help->id, editor->id));
    r = program_->Report();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->modal.rfind("TEditCodeForm", 0), 0u) << "the editor closed: " << r->modal;
}

// Only the code editor was seen to open centred on the main window: the roots, PWL and data
// editors, opened from the Components window too, and the keyboard back in the schematic
// after Cancel.
TEST_F(Editors, TheParameterEditorsOpenCentredOnTheMainWindowAndGiveTheKeyboardBack) {
    const std::string file = EditorsDocument();
    ASSERT_FALSE(file.empty()) << "the example RcStep is not as this test knows it";
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    struct SCase {
        const char* component;
        const char* editor;
    };
    const SCase cases[] = {
        {.component = "C1", .editor = "TEditRootsForm"},
        {.component = "R1", .editor = "TEditPWLForm"},
        {.component = "V1", .editor = "TEditPWLStringsForm"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.editor);
        std::optional<SXWindow> editor;
        ASSERT_NO_FATAL_FAILURE(OpenRowEditor(c.component, c.editor, &editor));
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
        const SReportWidget* cancel = Button(*r, r->Find(c.editor), "Cancel");
        ASSERT_TRUE(cancel);
        desktop_->Click(cancel->rect.center());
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

// The data editor of a list opened with the keys on the Open button of its tool bar, so that
// what was typed went nowhere.
TEST_F(Editors, TheDataEditorOpensWithTheKeysInItsList) {
    const std::string file = EditorsDocument();
    ASSERT_FALSE(file.empty()) << "the example RcStep is not as this test knows it";
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    std::optional<SXWindow> editor;
    ASSERT_NO_FATAL_FAILURE(OpenRowEditor("V1", "TEditPWLStringsForm", &editor));
    ASSERT_TRUE(Await(
        [](const SReport& r) {
            return r.active.rfind("TEditPWLStringsForm", 0) == 0 &&
                   r.focus == "QPlainTextEdit\tEditStringsMemo";
        },
        "the keys in the data editor's list"));
    // A pair typed on a line of its own at the end joins the list.
    desktop_->Key("ctrl+End");
    desktop_->Key("Return");
    desktop_->Type("2e-3,7");
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    const SReportWidget* ok = Button(*r, r->Find("TEditPWLStringsForm"), "OK");
    ASSERT_TRUE(ok);
    desktop_->Click(ok->rect.center());
    EXPECT_TRUE(Await(
        [](const SReport& r) {
            const SReportWidget* form = r.Find("TElemWinForm");
            const SReportWidget* edit = form ? r.Find("QLineEdit", "ParamEdit", form) : nullptr;
            return !r.Find("TEditPWLStringsForm") && edit &&
                   edit->text.find("2e-3") != std::string::npos;
        },
        "the list with the pair typed in V1's row"));
}

// The message box of a refused value ("Zero <= 0") was so narrow that the window manager cut
// its title to its first and last letters: the title the desktop shows is as wide on the box
// as on a wide window.
TEST_F(Editors, TheMessageBoxOfARefusedValueShowsItsWholeTitle) {
    ASSERT_NO_FATAL_FAILURE(Start({CopyExample("RcStep")}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("&Transient", {"Settings", "Simulation"}));
    std::optional<SXWindow> settings, advanced, box;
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
    EXPECT_NE(r->Find("QMessageBox")->text.find("Zero <= 0"), std::string::npos);
    ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("QMessageBox", 0) == 0; },
                      "the message box active"));
    ASSERT_NO_FATAL_FAILURE(TitleShownWhole(*box));
}

// The data editor's message of a value it cannot read, under the title "PWL data".
TEST_F(Editors, TheDataEditorsMessageBoxShowsItsWholeTitle) {
    const std::string file = EditorsDocument();
    ASSERT_FALSE(file.empty()) << "the example RcStep is not as this test knows it";
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    ASSERT_TRUE(AwaitDocWindow("TCirWinForm", " RcStep - Schematic"));
    std::optional<SXWindow> editor, box;
    ASSERT_NO_FATAL_FAILURE(OpenRowEditor("V1", "TEditPWLStringsForm", &editor));
    ASSERT_TRUE(Await([](const SReport& r) { return r.focus == "QPlainTextEdit\tEditStringsMemo"; },
                      "the keys in the data editor's list"));
    desktop_->Key("ctrl+End");
    desktop_->Key("Return");
    desktop_->Type("x,y");
    desktop_->Key("Return");
    std::optional<SReport> r = AwaitShown("QMessageBox", "", &box);
    ASSERT_TRUE(r);
    ASSERT_TRUE(Await([](const SReport& r) { return r.active.rfind("QMessageBox", 0) == 0; },
                      "the message box active"));
    ASSERT_NO_FATAL_FAILURE(TitleShownWhole(*box));
}

} // namespace
} // namespace editors_test
