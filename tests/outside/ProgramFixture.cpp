/*
 * Drives the program as a user would, with clicks and keys on a virtual desktop, and checks the
 * outcome through its reports and the desktop's windows. One desktop serves the whole suite, while
 * each test gets a program object and folder of its own. The helpers share a pattern: wait for a
 * report that meets a condition, take a rectangle from it, click there, then wait for the next
 * report. Rectangles in reports are in desktop coordinates, so they can be clicked as they are.
 * Widget pointers belong to the report they came from and must not be used after it is replaced.
 */
#include "ProgramFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace kx9outside {

namespace fs = std::filesystem;

// Collects the different colours of an area with the alpha byte masked off. The area is cut to the
// picture first, so pixel is not asked for a point outside it; with no overlap the set is empty.
std::set<QRgb> Colours(const QImage& shot, const QRect& area) {
    std::set<QRgb> colours;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            colours.insert(shot.pixel(x, y) & 0xFFFFFFu);
    return colours;
}

// Counts columns, not pixels: three matching pixels above each other add 1, as the inner loop
// stops at the first. Alpha is ignored as in Colours, so the colour must be given without it.
int ColumnsWith(const QImage& shot, const QRect& area, QRgb colour) {
    int columns = 0;
    const QRect r = area.intersected(shot.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if ((shot.pixel(x, y) & 0xFFFFFFu) == colour) {
                ++columns;
                break;
            }
    return columns;
}

// Position, then size, for messages: "10,20 300x40".
std::string Text(const QRect& q) {
    std::ostringstream s;
    s << q.left() << "," << q.top() << " " << q.width() << "x" << q.height();
    return s.str();
}

const SReportWidget* ProgressPanel(const SReport& r) {
    const SReportWidget* tran = r.DocWindow("TTranWinForm");
    // Without this test a missing document window would become a null scope, and Find would search
    // the whole report.
    return tran ? r.Find("QLabel", "TranProgressPanel", tran) : nullptr;
}

std::unique_ptr<CXDesktop> CProgramTest::desktop_;
std::string CProgramTest::desktopFolder_;
std::string CProgramTest::desktopError_;

void CProgramTest::SetUpTestSuite() {
    // The process id keeps the folders of test programs that run at the same time apart.
    desktopFolder_ =
        (fs::temp_directory_path() / ("kx9_desktop_" + std::to_string(::getpid()))).string();
    fs::create_directories(desktopFolder_);
    desktop_ = std::make_unique<CXDesktop>();
    // A failed start leaves no desktop but keeps the error text, which SetUp then reports in each
    // test.
    if (!desktop_->Start(desktopFolder_, &desktopError_)) desktop_.reset();
}

void CProgramTest::TearDownTestSuite() {
    // The desktop goes first, since it was started with this folder.
    desktop_.reset();
    fs::remove_all(desktopFolder_);
}

void CProgramTest::SetUp() {
    TempFolderTest::SetUp();
    ASSERT_TRUE(desktop_) << desktopError_;
    program_ = std::make_unique<CProgram>(*desktop_, Path("program"));
}

void CProgramTest::TearDown() {
    // The picture and the log are taken while the program still exists. Without a desktop SetUp
    // stopped before it made program_, so there is nothing to show.
    if (HasFailure() && desktop_) {
        const std::string shot = Screenshot("failed");
        ADD_FAILURE() << "the screen is in " << shot << "\nthe program's output ends:\n"
                      << program_->LogTail();
    }
    // Destroying the program ends its process group, so this comes before the base class finishes
    // with the test's folder.
    program_.reset();
    TempFolderTest::TearDown();
}

// The name is made of the test and the given word, so the same word used twice in one test
// replaces the first picture.
std::string CProgramTest::Screenshot(const std::string& what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string file =
        std::string(KX9_TEST_OUTPUT_DIR) + "/outside-" + info->name() + "-" + what + ".png";
    desktop_->Screenshot().save(QString::fromStdString(file));
    return file;
}

// Tests open a copy, so whatever the program saves leaves the test data as it was. A second call
// puts the original content back.
std::string CProgramTest::CopyDocument() {
    const std::string copy = Path(std::string(kDocument) + ".kx9");
    fs::copy_file(std::string(KX9_TEST_DATA_DIR) + "/" + kDocument + ".kx9", copy,
                  fs::copy_options::overwrite_existing);
    return copy;
}

std::string CProgramTest::CopyExample(const std::string& name) {
    const std::string copy = Path(name + ".kx9");
    fs::copy_file(fs::path(KX9_TEST_DATA_DIR) / ".." / ".." / ".." / "examples" / (name + ".kx9"),
                  copy, fs::copy_options::overwrite_existing);
    return copy;
}

// Returns once the main window is active and no window titled "About..." is shown, so that later
// keys and clicks reach the main window. main_ keeps the window as it was at that moment and does
// not follow later moves.
void CProgramTest::Start(const std::vector<std::string>& args) {
    std::string error;
    ASSERT_TRUE(program_->Start(args, &error)) << error;
    std::optional<SXWindow> main;
    ASSERT_TRUE(WaitUntil([&] {
        main = program_->MainWindow();
        return main && !program_->Window("About") && desktop_->ActiveWindow() == main->id;
    })) << "no active main window without the splash";
    main_ = *main;
}

// Adds a failure without leaving the test, so callers still have to check the result before they
// use it.
std::optional<SReport> CProgramTest::Await(const Condition& condition, const std::string& what) {
    std::optional<SReport> r = program_->WaitReport(condition);
    if (r) return r;
    // What the program showed instead: its active window, its modal window and its focus.
    const std::optional<SReport> last = program_->Report(std::chrono::seconds(10));
    ADD_FAILURE() << "no report of the program shows " << what
                  << "; active: " << (last ? last->active : "?")
                  << ", modal: " << (last ? last->modal : "?")
                  << ", focus: " << (last ? last->focus : "?");
    return r;
}

std::optional<SReport> CProgramTest::AwaitDocWindow(const std::string& formClass,
                                                    const std::string& title) {
    return Await(
        [&](const SReport& r) {
            const SReportWidget* sub = r.DocWindow(formClass);
            return sub && sub->text == title;
        },
        "a document window \"" + title + "\"");
}

// With no form class it looks for the bar whose direct parent is the main form, because document
// windows inside that form can have menu bars of their own. Otherwise it takes the first bar
// inside the document window.
const SReportWidget* CProgramTest::MenuBar(const SReport& r, const std::string& formClass) {
    if (formClass.empty()) {
        for (const SReportWidget* bar : r.FindAll("QMenuBar")) {
            const SReportWidget* owner = r.Parent(bar);
            if (owner && owner->cls == "TMainForm") return bar;
        }
        return nullptr;
    }
    const SReportWidget* sub = r.DocWindow(formClass);
    return sub ? r.Find("QMenuBar", "", sub) : nullptr;
}

// Finds an open menu by an item it contains, so the caller need not know which of several open
// menus holds it.
const SReportWidget* CProgramTest::Menu(const SReport& r, const std::string& item) {
    for (const SReportWidget& w : r.widgets)
        if (w.parent < 0 && w.cls == "QMenu" && w.Item(item)) return &w;
    return nullptr;
}

void CProgramTest::OpenMenu(const std::string& formClass, const std::string& menu) {
    std::optional<SReport> r = Await(
        [&](const SReport& r) {
            const SReportWidget* bar = MenuBar(r, formClass);
            return bar && bar->Item(menu);
        },
        "the menu " + menu);
    ASSERT_TRUE(r);
    // The menu is a window of the desktop of its own. A loaded desktop may leave the
    // program's input unhandled until the next event reaches it; then the title is clicked
    // again, a few times at most.
    const QPoint title = MenuBar(*r, formClass)->Item(menu)->rect.center();
    // Any shown window of the program that the window manager does not manage counts as the open
    // menu, so none may be open from before.
    const auto open = [&] {
        for (const SXWindow& w : program_->Windows())
            if (!w.managed) return true;
        return false;
    };
    bool opened = false;
    // Three attempts of 20 seconds each give a limit of about a minute. The loop ends as soon as a
    // menu shows, since another click on the title could close it.
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        desktop_->Click(title);
        opened = WaitUntil(open, std::chrono::seconds(20));
    }
    ASSERT_TRUE(opened) << "the menu " << menu << " did not open";
}

// The items form a path: with two, the first is clicked to open a submenu, and the second is
// awaited there. Nothing waits for the effect of the last click; that is left to the caller.
void CProgramTest::ChooseMenu(const std::string& menu, const std::vector<std::string>& items) {
    // An assertion in a helper leaves only that helper, so the failure has to be passed on
    // explicitly.
    ASSERT_NO_FATAL_FAILURE(OpenMenu("", menu));
    for (const std::string& item : items) {
        const std::optional<SReport> r =
            Await([&](const SReport& r) { return Menu(r, item) != nullptr; },
                  "the item " + item + " of the menu " + menu);
        ASSERT_TRUE(r);
        const SReportWidget::SItem* choice = Menu(*r, item)->Item(item);
        // The flag d marks a disabled item; clicking it would do nothing and the failure would
        // show up later, far from its cause.
        ASSERT_EQ(choice->flags.find('d'), std::string::npos) << item << " is disabled";
        desktop_->Click(choice->rect.center());
    }
}

// Matches a reported window to one on the desktop by equal rectangle and by title. Only the first
// line of the text is compared: "Save\nchanges" looks for a title that begins with "Save".
std::optional<SXWindow> CProgramTest::OnDesktop(const SReportWidget& window) {
    const std::string title = window.text.substr(0, window.text.find('\n'));
    for (const SXWindow& w : program_->Windows())
        if (w.rect == window.rect && w.title.rfind(title, 0) == 0) return w;
    return std::nullopt;
}

// The condition fills *window on each look, so on success it belongs to the returned report, and
// after a timeout it is empty. window must not be null.
std::optional<SReport> CProgramTest::AwaitShown(const std::string& cls, const std::string& name,
                                                std::optional<SXWindow>* window) {
    return Await(
        [&](const SReport& r) {
            const SReportWidget* w = r.Find(cls, name);
            *window = w && w->parent < 0 ? OnDesktop(*w) : std::nullopt;
            return window->has_value();
        },
        "the window " + cls + " " + name + " on the desktop");
}

// The smallest rectangle around both bars, or an empty one if either is missing.
QRect CProgramTest::MainBars(const SReport& r) {
    const SReportWidget* bar = MenuBar(r);
    const SReportWidget* panel = r.Find("", "MainPanel");
    return bar && panel ? bar->rect.united(panel->rect) : QRect();
}

// The later place in the stacking list counts as higher: with the order 5, 9 window 9 is above 5.
// A window not in the list gives false.
bool CProgramTest::StackedAbove(unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> order = desktop_->Stacking();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}

const SReportWidget* CProgramTest::Button(const SReport& r, const SReportWidget* window,
                                          const std::string& text) {
    // Push buttons are tried before tool buttons, so one of those wins when both carry the text.
    for (const std::string cls : {"QPushButton", "QToolButton"})
        for (const SReportWidget* b : r.FindAll(cls, window))
            if (b->text == text) return b;
    return nullptr;
}

bool CProgramTest::FocusInside(const SReport& r, const std::string& cls) {
    const SReportWidget* scope = r.Find(cls);
    if (!scope) return false;
    // The flag f marks the focus. The scope is compared separately because Inside does not count a
    // widget as inside itself.
    for (const SReportWidget& w : r.widgets)
        if (w.Has('f') && (&w == scope || r.Inside(&w, scope))) return true;
    return false;
}

std::string CProgramTest::Chosen(const SReport& r) {
    const SReportWidget* panel = r.Find("QLabel", "ElemNamePanel", r.Find("TElemWinForm"));
    return panel ? panel->text : std::string();
}

// Opens the components window if needed, walks down to the named component, then down its
// parameter rows until one offers an edit button, and clicks that. Each key press is followed by a
// wait for its visible effect, so the keys cannot run ahead of the program.
void CProgramTest::OpenRowEditor(const std::string& component, const std::string& cls,
                                 std::optional<SXWindow>* editor, const std::string& object_name) {
    std::optional<SReport> r = program_->Report();
    ASSERT_TRUE(r);
    // The key is sent only when the window is absent from the report.
    if (!r->Find("TElemWinForm")) desktop_->Key("F3");
    std::optional<SXWindow> components;
    r = AwaitShown("TElemWinForm", "", &components);
    ASSERT_TRUE(r);
    const SReportWidget* grid = r->Find("QTableWidget", "CmpStringGrid");
    ASSERT_TRUE(grid && !grid->items.empty());
    const SReportWidget::SItem& name = grid->items.front();
    // The click lands 6 pixels below the first item, level with its middle: for a bottom edge at
    // 119 it is at y 125. It must come before r is replaced, as name points into the old report.
    desktop_->Click(QPoint(name.rect.center().x(), name.rect.bottom() + 6));
    r = Await([](const SReport& r) { return r.focus == "QTableWidget\tCmpStringGrid"; },
              "the focus in the list of components");
    ASSERT_TRUE(r);
    // The list is in the order of the names; the click chose the first.
    for (int row = 0; row < 8 && Chosen(*r) != component; ++row) {
        const std::string before = Chosen(*r);
        desktop_->Key("Down");
        r = Await([&](const SReport& r) { return Chosen(r) != before; },
                  "the next component chosen");
        ASSERT_TRUE(r);
    }
    ASSERT_EQ(Chosen(*r), component);
    const auto editButton = [](const SReport& r) {
        return r.Find("QToolButton", "EditBtn", r.Find("TElemWinForm"));
    };
    const SReportWidget* rows = r->Find("", "ParamPaintBox", r->Find("TElemWinForm"));
    ASSERT_TRUE(rows);
    // The click goes to the first row, three quarters across: with a left edge of 100 and a width
    // of 400 that is x 400. It is left out when a button already shows.
    if (!editButton(*r))
        desktop_->Click(
            QPoint(rows->rect.left() + rows->rect.width() * 3 / 4, rows->rect.top() + 6));
    // The row in use by its edit box's place: each Down moves it on by one.
    const auto rowAt = [](const SReport& r) {
        const SReportWidget* edit = r.Find("", "ParamEdit", r.Find("TElemWinForm"));
        // -1 means that the edit box is absent or lacks the focus, so its position cannot be
        // relied on yet.
        return edit && edit->Has('f') ? edit->rect.top() : -1;
    };
    r = Await([&](const SReport& r) { return editButton(r) || rowAt(r) >= 0; },
              "the keys in a parameter row");
    ASSERT_TRUE(r);
    for (int row = 0; row < 12 && !editButton(*r); ++row) {
        const int before = rowAt(*r);
        desktop_->Key("Down");
        r = Await(
            [&](const SReport& r) {
                // A moment without a focused edit box does not count as a move; the box must be
                // back at a different height, or the button must have appeared.
                return editButton(r) || (rowAt(r) >= 0 && rowAt(r) != before);
            },
            "the next parameter row");
        ASSERT_TRUE(r);
    }
    ASSERT_TRUE(editButton(*r)) << "no row of " << component << " with an editor";
    desktop_->Click(editButton(*r)->rect.center());
    r = AwaitShown(cls, object_name, editor);
    ASSERT_TRUE(r);
    // The modal entry is the class, a tab and the object name, so only its start is compared.
    EXPECT_EQ(r->modal.rfind(cls, 0), 0u) << r->modal;
}

} // namespace kx9outside
