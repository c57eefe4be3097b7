/*
 * Drives the schematic window through its actions, wheel, mouse, keys, tabs and scroll bars, and
 * checks the resulting view, captions, action states and drawing. Most tests build a Window, which
 * shows a parentless form over a new document and collects popup menus in a list; those about
 * window size and activation put forms in an MDI area instead. A test sets the view state
 * directly, redraws, sends the input and reads the state back. Preferences and GuiShell are global
 * and outlive a test, so whatever a test changes there has to be put back before it ends.
 */
#include "gui/schematic/CirWinForm.h"

#include "document/Doc.h"
#include "document/ElemSet.h"
#include "gui/schematic/CmpPicker.h"
#include "gui/schematic/Curs.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "platform/Clock.h"
#include "platform/gui/Color.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/PrintTypes.h"
#include "support/gui/ToolBars.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cir_win_form_test {
namespace {

// A schematic window of its own (no window area) over a new document, shown offscreen.
struct Window {
    // Filled in the constructor body, since the form needs the document first. The form deletes
    // the document when it goes, so doc stays a plain pointer and must not be deleted here.
    std::unique_ptr<TCirWinForm> win;
    CGuiDoc* doc;
    std::vector<QMenu*> popups;

    Window() : doc(new CGuiDoc) {
        win = std::make_unique<TCirWinForm>(nullptr, doc);
        // Menus are recorded in place of being opened, so a right press returns at once and the
        // test can check which menu was asked for. The hook keeps this, so the struct has to stay
        // at its address.
        win->popup_menu = [this](QMenu* m, QPoint) { popups.push_back(m); };
        win->resize(800, 600);
        win->show();
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor can't
        // use it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(win.get(), 60000));
        win->DrawCir();
    }
    // Takes away the pointer SetRunning may have left. This body runs before the members are
    // destroyed, so the form and its document go down without seeing a worker that is really an
    // int.
    ~Window() { doc->m_freqThread = nullptr; }
    CSheet* Sheet() const { return doc->GetSheet(-1); }
    CVC* VC() const { return Sheet()->VC(); }
    kx9::CDrawSurface* Box() const { return win->PaintBox; }
    // The states are worked out anew on each call, so a test can change the sheet or the run and
    // ask again straight away.
    bool Enabled(const char* name) {
        win->UpdateActions();
        return win->Action(name)->isEnabled();
    }
    std::string Status() const { return win->CirStatusPanel->text().toStdString(); }
    std::string Caption() const { return win->windowTitle().toStdString(); }
    // An AC run as the command gates see it: its worker exists.
    void SetRunning(bool on) {
        // Supplies an address that is not null and nothing more. Nothing may be called through it
        // as a thread, so while it is set a test can only use code that looks at the pointer
        // itself.
        static int fake;
        doc->m_freqThread = on ? reinterpret_cast<CFreqThread*>(&fake) : nullptr;
    }
    // The delta is in Qt's eighths of a degree, so 120 is one notch of a common wheel. The event
    // is delivered before the call returns, and callers check the view on the next line.
    void Wheel(int delta, Qt::KeyboardModifiers m, QPoint at = {200, 150}) {
        // The pixel delta is empty and no button is reported, even when a test has pressed one
        // before.
        QWheelEvent e(at, Box()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, m,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(Box(), &e);
    }
    // Grid point g in paint-box pixels.
    QPoint Px(TPoint g) const {
        // The result holds for the current centre and size only, so the view has to be set before
        // asking.
        const TPoint s = VC()->GridToScreen(g);
        return {s.x, s.y};
    }
};

TEST(CirWinCaption, NameSchematicAndTheModifiedMark) {
    Window w;
    const std::string name = w.doc->m_doc->doc_name;
    EXPECT_EQ(w.Caption(), " " + name + " - Schematic");
    // Modified() brings the caption up to date by itself; the direct writes to fields further down
    // need a SetCaption call.
    w.doc->Modified();
    EXPECT_EQ(w.Caption(), " " + name + " - Schematic (modified)");

    // The full path only when the preference asks for it and the document has a file.
    w.doc->m_modified = false;
    // With the preference on but no file name yet, the document's name is still what shows.
    Preferences.DocShowFullPath = true;
    w.win->SetCaption();
    EXPECT_EQ(w.Caption(), " " + name + " - Schematic");
    w.doc->m_doc->file_name = "/tmp/designs/buck.kx9";
    w.win->SetCaption();
    EXPECT_EQ(w.Caption(), " /tmp/designs/buck.kx9 - Schematic");
    Preferences.DocShowFullPath = false;
    w.win->SetCaption();
    EXPECT_EQ(w.Caption(), " " + name + " - Schematic");
}

TEST(CirWinZoom, LimitsOfTheZoomActionsAndOneStep) {
    Window w;
    // 128 pixels per grid unit is the upper limit and 1 the lower; at each end only the way back
    // stays enabled.
    w.VC()->m_size = 128;
    EXPECT_FALSE(w.Enabled("CirZoomInAction"));
    EXPECT_TRUE(w.Enabled("CirZoomOutAction"));
    w.VC()->m_size = 1;
    EXPECT_TRUE(w.Enabled("CirZoomInAction"));
    EXPECT_FALSE(w.Enabled("CirZoomOutAction"));
    // One above the lower limit a step is still left: 2 / 1.4 = 1.43, cut to 1.
    w.VC()->m_size = 2;
    EXPECT_TRUE(w.Enabled("CirZoomOutAction"));

    // One step in: 32 * 1.4 = 44.8 -> 44, and the view centres on the cursor.
    w.VC()->m_size = 32;
    // A start value away from the cursor's 3, so the check below proves that the centre moved.
    w.VC()->m_centerX = 7.5;
    w.Sheet()->Curs()->m_pos = {3, 4};
    w.win->Action("CirZoomInAction")->trigger();
    EXPECT_EQ(w.VC()->m_size, 44);
    EXPECT_DOUBLE_EQ(w.VC()->m_centerX, 3.0);
    EXPECT_DOUBLE_EQ(w.VC()->m_centerY, 4.0);
    // The page keys are the zoom shortcuts.
    EXPECT_EQ(w.win->Action("CirZoomInAction")->shortcut(), QKeySequence(Qt::Key_PageUp));
    EXPECT_EQ(w.win->Action("CirZoomOutAction")->shortcut(), QKeySequence(Qt::Key_PageDown));
}

TEST(CirWinGrid, DrawnFromThirteenPixelsPerGridUnitOnly) {
    Window w;
    Preferences.CirShowGrid = true;
    const QColor grid = kx9::ToQColor(Preferences.CirGridColor);
    // Counts the pixels that match the grid colour exactly. The bitmap is fetched on each call, so
    // the count belongs to the latest DrawCir.
    auto gridPixels = [&] {
        int n = 0;
        const QImage& img = w.win->Bitmap();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)) == grid;
        return n;
    };
    w.VC()->m_centerX = 0;
    w.VC()->m_centerY = 0;
    w.VC()->m_size = 13;
    w.win->DrawCir();
    const QImage& img = w.win->Bitmap();
    const int W = img.width(), H = img.height();
    // Grid points every 13 pixels from the middle, nothing between them.
    EXPECT_EQ(QColor(img.pixel(W / 2, H / 2)), grid);
    // One column to the right and two rows up: 2 * 13 = 26.
    EXPECT_EQ(QColor(img.pixel(W / 2 + 13, H / 2 - 26)), grid);
    EXPECT_NE(QColor(img.pixel(W / 2 + 6, H / 2)), grid);
    EXPECT_NE(QColor(img.pixel(W / 2 + 1, H / 2 + 1)), grid);
    // A lower bound, as the exact number depends on where the middle falls: 30 pixels hold 2 or 3
    // points that are 13 apart, and 30 / 13 gives 2.
    const int columns = W / 13, rows = H / 13;
    EXPECT_GE(gridPixels(), columns * rows);

    // A centre between grid points moves the columns by the fraction.
    w.VC()->m_centerX = 0.5;
    w.win->DrawCir();
    // Grid point 0 now lies 0.5 * 13 = 6.5 pixels left of the middle and is drawn in the pixel 6
    // to the left.
    EXPECT_EQ(QColor(w.win->Bitmap().pixel(W / 2 - 6, H / 2)), grid);

    // One pixel below the smallest scale that shows the grid.
    w.VC()->m_size = 12;
    w.win->DrawCir();
    EXPECT_EQ(gridPixels(), 0);

    // The preference switches it off at any scale.
    Preferences.CirShowGrid = false;
    // Far above the limit of 13, so only the preference can account for the missing grid.
    w.VC()->m_size = 40;
    w.win->DrawCir();
    EXPECT_EQ(gridPixels(), 0);
    // The preference is global; left off, it would hide the grid in later tests.
    Preferences.CirShowGrid = true;
}

// One wheel notch and its outcome: size is the expected scale after starting from 32, and dx and
// dy are the shift of the centre in grid units.
struct WheelCase {
    const char* what;
    Qt::KeyboardModifiers mods;
    int delta;
    int size;
    double dx, dy;
};

// A zoom step multiplies or divides by 1.4 and drops the fraction: 32 * 1.4 = 44.8 gives 44, and
// 32 / 1.4 = 22.86 gives 22. A scroll step moves the centre by 2 grid units and leaves the scale
// alone.
TEST(CirWinWheel, DefaultActionsByModifier) {
    static const WheelCase cases[] = {
        {"down zooms in", {}, -120, 44, 0, 0},
        {"up zooms out", {}, 120, 22, 0, 0},
        {"Ctrl down scrolls left", Qt::ControlModifier, -120, 32, -2, 0},
        {"Ctrl up scrolls right", Qt::ControlModifier, 120, 32, 2, 0},
        {"Shift down scrolls down", Qt::ShiftModifier, -120, 32, 0, 2},
        {"Shift up scrolls up", Qt::ShiftModifier, 120, 32, 0, -2},
        {"Ctrl Shift does nothing", Qt::ControlModifier | Qt::ShiftModifier, -120, 32, 0, 0},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so neither the view nor a part of a notch carries over from
        // the one before.
        Window w;
        w.VC()->m_size = 32;
        w.VC()->m_centerX = 5;
        w.VC()->m_centerY = 5;
        w.win->DrawCir();
        // Zooming keeps the grid point under the mouse; the middle of the box keeps the centre.
        const QPoint middle(w.Box()->width() / 2, w.Box()->height() / 2);
        w.Wheel(c.delta, c.mods, middle);
        EXPECT_EQ(w.VC()->m_size, c.size);
        EXPECT_DOUBLE_EQ(w.VC()->m_centerX, 5 + c.dx);
        EXPECT_DOUBLE_EQ(w.VC()->m_centerY, 5 + c.dy);
    }
}

TEST(CirWinWheel, InvertedZoomAndTheLeftButtonDown) {
    // No scale is set here, so the 22 below rests on the scale a new view starts with.
    Window w;
    Preferences.CirWheelInvertZoom = true;
    w.Wheel(-120, {});
    EXPECT_EQ(w.VC()->m_size, 22);
    Preferences.CirWheelInvertZoom = false;
    // Half-notch steps add up to one notch.
    w.Wheel(-60, {});
    // Half a notch is held back and changes nothing yet.
    EXPECT_EQ(w.VC()->m_size, 22);
    w.Wheel(-60, {});
    // The second half completes the notch: 22 * 1.4 = 30.8, cut to 30.
    EXPECT_EQ(w.VC()->m_size, 30);

    QTest::mousePress(w.Box(), Qt::LeftButton, {}, {100, 100});
    w.Wheel(-120, {});
    // The wheel event itself reports no button, so it is the press sent before that holds the zoom
    // back.
    EXPECT_EQ(w.VC()->m_size, 30);
    QTest::mouseRelease(w.Box(), Qt::LeftButton, {}, {100, 100});
    w.Wheel(-120, {});
    // A single step, 30 * 1.4 = 42. The notch turned while the button was down is dropped and not
    // saved up; two steps would have given 58.
    EXPECT_EQ(w.VC()->m_size, 42);
}

TEST(CirWinActions, CaptionsShortcutsAndHints) {
    Window w;
    // An empty key means that the action itself has no shortcut, even where the caption names a
    // key. An empty hint means that the action has none.
    struct Row {
        const char* name;
        const char* caption;
        QKeySequence key;
        const char* hint;
    };
    const Row rows[] = {
        {"EditCopyAction", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "Copy"},
        {"EditDeleteAction", "Delete", QKeySequence(Qt::Key_Delete), "Delete"},
        {"EditRedoAction", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), "Redo"},
        {"EditTabAction", "Tab", QKeySequence(Qt::Key_Tab), ""},
        {"EditNextViewAction", "Next view    +/-", {}, "Next view (+/-)"},
        {"EditRotateTextAction", "Rotate text", QKeySequence(Qt::CTRL | Qt::Key_T),
         "Rotate attributes"},
        {"CirFitScreenAction",
         "Schematic to the screen",
         {},
         "Schematic to the screen\n(Ctrl-Home)"},
        {"CirSelFitScreenAction",
         "Selection to the screen",
         {},
         "Selection to the screen\n(Shift-Home)"},
        // The menu's caption names the key the window reads itself; the button shows the hint.
        {"CirCursLineAction", "Wire mode\tSpace", {}, "Wire"},
        {"TransientPauseAction", "Pause", {}, "Pause transient"},
        {"ACStartAction", "Start AC", {}, "Start AC"},
        {"CirSheetCopyAction", "&Copy sheet", {}, "Copy seleted sheet"},
        {"CirSheetsAction", "Sheets...", {}, "Schematic sheets"},
        {"CirPlaceCmpAction", "Enter - Place component", {}, "Place component"},
        {"Attr2Action", "Name and value", {}, ""},
        {"FileSaveDocAction", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), "Save"},
        {"Edit45degreesAction", "Set at 45 degrees", {}, "Set component at 45 degrees"},
        {"CirEnableAction", "Enable", QKeySequence(Qt::CTRL | Qt::Key_E), "Enable"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = w.win->Action(r.name);
        // ASSERT, as the lines below use the pointer; a wrong name ends the test here and the
        // trace tells which row it was.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text().toStdString(), r.caption);
        EXPECT_EQ(a->shortcut(), r.key);
        EXPECT_EQ(a->property("hint").toString().toStdString(), r.hint);
        // Without a tool tip of its own a QAction returns one made from its text, so there is no
        // empty string to compare with.
        if (*r.hint) {
            EXPECT_EQ(a->toolTip().toStdString(), r.hint);
        }
    }
    // The short text for a button, kept apart from the longer menu caption with its key.
    EXPECT_EQ(w.win->Action("CirCursLineAction")->iconText().toStdString(), "Wire");
}

TEST(CirWinActions, EnabledStatesFollowTheSheetAndTheRun) {
    Window w;
    CPcts* pcts = w.Sheet()->Pcts();
    // An empty sheet: nothing to select, copy or fit.
    EXPECT_FALSE(w.Enabled("CirSelectAllAction"));
    EXPECT_FALSE(w.Enabled("CirFitScreenAction"));
    EXPECT_FALSE(w.Enabled("CirSelectNetAction"));
    EXPECT_TRUE(w.Enabled("CirCursLineAction"));
    EXPECT_TRUE(w.Enabled("CirSheetInsertAction"));
    EXPECT_FALSE(w.Enabled("CirSheetDeleteAction")); // the only sheet stays
    EXPECT_TRUE(w.Enabled("EditTabAction"));
    // isChecked() only reads the last state, so the ticks have to be refreshed by hand; Enabled()
    // does this itself.
    w.win->UpdateActions();
    EXPECT_TRUE(w.win->Action("Attr2Action")->isChecked());
    EXPECT_FALSE(w.win->Action("Attr0Action")->isChecked());
    EXPECT_TRUE(w.win->Action("CirCursMoveAction")->isChecked());

    // A wire, selected: all of it can be selected, and its net.
    pcts->AddLine({1, 1}, {5, 1});
    // The new wire is enough for both commands: AddLine leaves it selected, which gives the net
    // command its starting point.
    EXPECT_TRUE(w.Enabled("CirSelectAllAction"));
    EXPECT_TRUE(w.Enabled("CirSelectNetAction"));

    // Shows that the check is available before wire mode, so the refusal below comes from the
    // mode.
    EXPECT_TRUE(w.Enabled("CirCheckAction"));
    // In wire mode neither the net can be selected nor the schematic checked; the tick
    // follows the cursor.
    w.win->SetCirCursMode(true, CCurs::kWireMode);
    EXPECT_FALSE(w.Enabled("CirSelectNetAction"));
    EXPECT_FALSE(w.Enabled("CirCheckAction"));
    EXPECT_TRUE(w.win->Action("CirCursLineAction")->isChecked());
    EXPECT_FALSE(w.win->Action("CirCursMoveAction")->isChecked());
    // Back to select mode, so that the refusals during the run can't come from wire mode.
    w.win->SetCirCursMode(true, CCurs::kSelectMode);

    // During a run: no wire mode, no sheet commands.
    w.SetRunning(true);
    EXPECT_FALSE(w.Enabled("CirCursLineAction"));
    EXPECT_TRUE(w.Enabled("CirCursMoveAction"));
    EXPECT_FALSE(w.Enabled("CirSheetInsertAction"));
    EXPECT_FALSE(w.Enabled("CirSheetsAction"));
    EXPECT_FALSE(w.Enabled("CirCheckAction"));
    w.SetRunning(false);
    EXPECT_TRUE(w.Enabled("CirSheetInsertAction"));

    // The display mode ticks its action and Tab steps it.
    w.win->Action("EditTabAction")->trigger();
    // Tab goes one on from mode 2, which was ticked at the start, to 3.
    EXPECT_EQ(w.doc->m_displayMode, 3);
    w.win->UpdateActions();
    EXPECT_TRUE(w.win->Action("Attr3Action")->isChecked());
    // An AttrN action sets its own mode directly, whatever the current one is.
    w.win->Action("Attr0Action")->trigger();
    EXPECT_EQ(w.doc->m_displayMode, 0);
}

TEST(CirWinToolBars, EveryButtonShowsItsPictureAtTheWindowsDefaultSize) {
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Built inside a real MDI area, because the size under test is the one the area gives a new
    // subwindow. The form's parent is that subwindow.
    auto* win = new TCirWinForm(area, new CGuiDoc);
    win->parentWidget()->show();
    // Lets the pending layout and resize events run before sizes are read.
    QCoreApplication::processEvents();
    // The area gives the new window its size hint, which has room for every button.
    EXPECT_GE(area->viewport()->width(), win->parentWidget()->width());
    // Fixes the number of buttons as well as their look, so adding or removing one means changing
    // this sum.
    EXPECT_EQ(kx9test::CheckToolBarButtons(win), 25 + 7);
    // The buttons' tool tips are the actions' hints.
    for (QToolBar* bar : win->findChildren<QToolBar*>())
        for (QAction* a : bar->actions()) {
            // Separators are in the bar's action list too but carry no hint.
            if (a->isSeparator()) continue;
            EXPECT_EQ(a->toolTip(), a->property("hint").toString())
                << a->objectName().toStdString();
        }
    // The window's menus wait for the main menu bar; there is no menu row in the window.
    EXPECT_TRUE(win->findChildren<QMenuBar*>().isEmpty());
    const std::vector<kx9::SMergeMenu> menus = win->MergedMenus();
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(menus[0].menu, win->EditMenu);
    EXPECT_EQ(menus[1].menu, win->ViewMenu);
    // Groups may repeat but must not go down, so the list is already in menu bar order.
    for (std::size_t i = 1; i < menus.size(); ++i)
        EXPECT_LE(menus[i - 1].group, menus[i].group);
    EXPECT_GT(menus.front().group, 1);  // after File
    EXPECT_LT(menus.back().group, 200); // before Window and Help
    // Deletes the subwindow and with it the form, which takes its document along.
    delete win->parentWidget();
}

TEST(CirWinSheetTabs, FollowTheSheetList) {
    Window w;
    QTabBar* tabs = w.win->SheetTabControl;
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "Sheet1");
    w.doc->m_sheets->AddSheet("Power");
    w.doc->m_sheets->AddSheet("Control");
    // The sheets were added behind the window's back, so the tabs must be told to read the list
    // again.
    w.win->UpdateSheetTab();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1).toStdString(), "Power");
    EXPECT_EQ(tabs->tabText(2).toStdString(), "Control");
    // Compared with the document's index and not with a fixed number: tab and active sheet have to
    // agree, whichever sheet is active.
    EXPECT_EQ(tabs->currentIndex(), w.doc->GetActiveSheetIndex());

    // Choosing a tab makes its sheet active.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(w.doc->GetActiveSheetIndex(), 0);
    // A right press on a tab activates it too and opens the sheet menu.
    QTest::mousePress(tabs, Qt::RightButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(w.doc->GetActiveSheetIndex(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    ASSERT_EQ(w.popups.size(), 1u);
    EXPECT_EQ(w.popups[0], w.win->SheetPopupMenu);

    // Removes the active sheet, Power at index 1, so Control moves from index 2 to 1.
    w.doc->m_sheets->DeleteSheet();
    w.win->UpdateSheetTab();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1).toStdString(), "Control");
    EXPECT_EQ(tabs->currentIndex(), w.doc->GetActiveSheetIndex());
}

TEST(CirWinActivation, SharedShortcutsGivenUpAndTakenBack) {
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 800);
    int activations = 0, deactivations = 0;
    // The hook refers to this test's local counters, so it must be cleared before they go out of
    // scope.
    GuiShell.activate_form = [&](bool on, CGuiDoc*, CWinSettings* ws) {
        ++(on ? activations : deactivations);
        EXPECT_EQ(ws->Kind(), 0);
    };
    auto* a = new TCirWinForm(area, new CGuiDoc);
    auto* b = new TCirWinForm(area, new CGuiDoc);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 60000));
    // Offscreen nobody clicks the window to the front, and Qt matches window shortcuts in the
    // active window only.
    QApplication::setActiveWindow(&main);

    // Lists the keys in the order of kSharedShortcuts; the expected list below has to follow that
    // order.
    auto keys = [](TCirWinForm* w) {
        std::vector<QKeySequence> k;
        for (const char* name : TCirWinForm::kSharedShortcuts)
            k.push_back(w->Action(name)->shortcut());
        return k;
    };
    const std::vector<QKeySequence> shared = {
        QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_C),
        QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_V),
        QKeySequence(Qt::Key_Delete)};
    // Five empty sequences, one for each shared shortcut. The vectors are compared whole, so the
    // number must grow with the list.
    const std::vector<QKeySequence> none(5);

    // First a, then b, so that a has really been active and gives its keys up on the change.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    EXPECT_TRUE(b->IsFormActive());
    EXPECT_FALSE(a->IsFormActive());
    EXPECT_EQ(keys(a), none);
    EXPECT_EQ(keys(b), shared);
    // Other shortcuts stay.
    EXPECT_EQ(a->Action("EditRotateLeftAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    // Ctrl+A in the active window selects there, never in the inactive one.
    a->Doc()->GetSheet(-1)->Pcts()->AddLine({1, 1}, {4, 1});
    b->Doc()->GetSheet(-1)->Pcts()->AddLine({1, 1}, {4, 1});
    // A new wire comes selected; both sheets are cleared so that a selection found later can only
    // come from the key.
    a->Doc()->GetSheet(-1)->UnselectAll(nullptr);
    b->Doc()->GetSheet(-1)->UnselectAll(nullptr);
    // Select all depends on what the sheet holds, and the shortcut of a disabled action does
    // nothing, so the states are refreshed before the key.
    b->UpdateActions();
    b->PaintBox->setFocus();
    QTest::keyClick(b->PaintBox, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(b->Doc()->GetSheet(-1)->Pcts()->GetSelectedCount(), 1);
    EXPECT_EQ(a->Doc()->GetSheet(-1)->Pcts()->GetSelectedCount(), 0);

    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    EXPECT_EQ(keys(a), shared);
    EXPECT_EQ(keys(b), none);
    // A second deactivation in a row keeps the saved keys.
    b->FormDeactivate();
    // Had the second deactivation saved the keys again, it would have stored the empty ones and
    // this activation would bring back nothing.
    b->FormActivate();
    EXPECT_EQ(keys(b), shared);
    // Lower bounds, since showing the windows may add changes of its own.
    EXPECT_GE(activations, 3);
    EXPECT_GE(deactivations, 2);

    // Closing a window deletes its document; no hook is left behind.
    GuiShell.activate_form = nullptr;
    // The hook is already cleared, so closing the windows can no longer reach the counters.
    delete a->parentWidget();
    delete b->parentWidget();
}

TEST(CirWinMouse, PressAndKeysReachTheSheet) {
    Window w;
    w.VC()->m_size = 32;
    w.VC()->m_centerX = 0;
    w.VC()->m_centerY = 0;
    w.win->DrawCir();
    QTest::mousePress(w.Box(), Qt::LeftButton, {}, w.Px({2, 2}));
    // Read while the button is still down, as the text belongs to the press.
    EXPECT_EQ(w.Status(), " Move to select");
    QTest::mouseRelease(w.Box(), Qt::LeftButton, {}, w.Px({2, 2}));

    // Space: wire mode; a drag draws a wire that the sheet keeps.
    w.win->PaintBox->setFocus();
    QTest::keyClick(w.win->PaintBox, Qt::Key_Space);
    EXPECT_EQ(w.Sheet()->Curs()->m_mode, CCurs::kWireMode);
    QTest::mousePress(w.Box(), Qt::LeftButton, {}, w.Px({1, 1}));
    EXPECT_EQ(w.Status(), " Draw wire");
    // Built by hand so that it carries the left button as held, which makes the move a drag. The
    // wire runs from (1, 1) to (4, 1), 3 * 32 = 96 pixels.
    QMouseEvent move(QEvent::MouseMove, w.Px({4, 1}), w.Box()->mapToGlobal(w.Px({4, 1})),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w.Box(), &move);
    QTest::mouseRelease(w.Box(), Qt::LeftButton, {}, w.Px({4, 1}));
    EXPECT_EQ(w.Sheet()->Pcts()->m_pcts.size(), 1u);
    EXPECT_TRUE(w.doc->m_modified);
    EXPECT_NE(w.Caption().find(" (modified)"), std::string::npos);

    // During a run Space stays in select mode and warns.
    QTest::keyClick(w.win->PaintBox, Qt::Key_Space);
    // This Space only leaves wire mode again. The run starts after it, so the next Space is the
    // one that asks for wire mode and is refused.
    EXPECT_EQ(w.Sheet()->Curs()->m_mode, CCurs::kSelectMode);
    w.SetRunning(true);
    QTest::keyClick(w.win->PaintBox, Qt::Key_Space);
    EXPECT_EQ(w.Sheet()->Curs()->m_mode, CCurs::kSelectMode);
    EXPECT_EQ(w.Status(), " Operation is not allowed while simulation is running");
    EXPECT_EQ(w.win->CirStatusPanel->palette().color(QPalette::Window), QColor(Qt::yellow));
    w.SetRunning(false);

    // A right press in select mode opens the schematic menu.
    QTest::mousePress(w.Box(), Qt::RightButton, {}, w.Px({8, 8}));
    // The first right press of the test, so there is exactly one menu in the list.
    ASSERT_EQ(w.popups.size(), 1u);
    EXPECT_EQ(w.popups[0], w.win->CirPopupMenu);
}

TEST(CirWinMouse, DoubleClickOnEmptySpaceCentresTheView) {
    Window w;
    w.VC()->m_size = 32;
    w.VC()->m_centerX = 0;
    w.VC()->m_centerY = 0;
    w.win->DrawCir();
    // 16 pixels are half a grid unit at scale 32, so the expected centre is 3 + 0.5 = 3.5: the
    // view takes the exact point and doesn't snap to the grid.
    const QPoint at = w.Px({3, 2}) + QPoint(16, 0);
    QTest::mouseDClick(w.Box(), Qt::LeftButton, {}, at);
    EXPECT_DOUBLE_EQ(w.VC()->m_centerX, 3.5);
    EXPECT_DOUBLE_EQ(w.VC()->m_centerY, 2.0);
}

TEST(CirWinScrollBars, StepsMoveTheCentreAndTheBarsShowTheView) {
    Window w;
    w.VC()->m_size = 20;
    w.VC()->m_centerX = 0;
    w.VC()->m_centerY = 0;
    w.win->DrawCir();
    const int W = w.VC()->m_screenRect.right, H = w.VC()->m_screenRect.bottom;
    w.win->HorScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // A single step is one whole grid unit, whatever the scale.
    EXPECT_DOUBLE_EQ(w.VC()->m_centerX, 1.0);
    w.win->VertScrollBar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page is a quarter of the window in whole pixels, turned into grid units: with a height of
    // 502, 502 / 4 = 125 and 125 / 20 = 6.25. Sub moves up, hence the minus.
    EXPECT_DOUBLE_EQ(w.VC()->m_centerY, -double(H / 4) / 20);

    // The extent is the cursor point (0, 0): the bar spans it plus one window.
    const TPoint corner = w.VC()->GridToScreen({0, 0});
    // The value is in thousandths of the window. With W = 600 and the centre at 1, point 0 lies at
    // 300 - 20 = 280, and (600 - 280) * 1000 / 600 gives 533.
    EXPECT_EQ(w.win->HorScrollBar->value(), kx9::MulDiv(W - corner.x, 1000, W));
    EXPECT_EQ(w.win->VertScrollBar->value(), kx9::MulDiv(H - corner.y, 1000, H));
}

// The letter tabs are laid out under the row of the window's component bar, where the mouse
// finds them, and the " R " tab brings the resistor into the row's visible cells.
TEST(CirWinComponentBar, LetterTabsUnderTheRowChooseWhatTheRowShows) {
    Window w;
    TCmpPicker* bar = w.win->SelectCmpPanel;
    QTabBar* tabs = bar->SelectCmpTabSet;
    std::vector<std::string> expected{" All "};
    // Works the tabs out from the element set: a letter gets a tab if at least one type's code
    // begins with it, and the break keeps it to one. The inner loop ends at the null after the
    // last type.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        for (int i = 0; const SElemType* t = ElemSet.GetElemType(i); ++i)
            if (t->code && t->code[0] == letter) {
                expected.push_back(std::string(" ") + letter + " ");
                break;
            }
    std::vector<std::string> texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.push_back(tabs->tabText(i).toStdString());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(tabs->currentIndex(), 0);

    const int r = int(std::find(texts.begin(), texts.end(), " R ") - texts.begin());
    // If no tab matched, find returned the end and r equals the count; the test stops here before
    // it uses r as an index.
    ASSERT_LT(r, tabs->count());
    // The tab bar has its own height below the row and its " R " tab is where the mouse is.
    EXPECT_GE(tabs->height(), tabs->sizeHint().height());
    // Moved into the bar's coordinates, so that it can be compared with the row and the bar's own
    // area.
    const QRect tabsArea(tabs->mapTo(bar, QPoint(0, 0)), tabs->size());
    EXPECT_FALSE(tabsArea.intersects(bar->SelectCmpPaintBox->geometry()));
    EXPECT_TRUE(bar->rect().contains(tabsArea));
    EXPECT_GT(bar->SelectCmpPaintBox->height(), 0);
    const QPoint at = tabs->tabRect(r).center();
    // Asks the window which child is at that point, so a widget lying over the tabs would show up
    // here.
    EXPECT_EQ(w.win->childAt(tabs->mapTo(w.win.get(), at)), tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(bar->TabCaption(bar->CurrentTab()), " R ");

    const auto& items = bar->Items();
    // Compares the text of the code, not the pointers.
    const auto k = std::find_if(items.begin(), items.end(), [](const SSelectCmpItem& it) {
        return it.type->code == std::string("R_R");
    });
    ASSERT_NE(k, items.end());
    // The left edge of the first visible item is where the row begins, so positions in the row are
    // measured from it.
    const int x0 = items[std::size_t(bar->FirstVisible())].left;
    EXPECT_EQ(bar->FirstVisible(), 0);
    // The item must end inside the row with a margin on both sides. With a margin of 4 and a row
    // 300 wide, its right edge may be at most 292 from x0.
    EXPECT_LE(k->right - x0 + TCmpPicker::kMargin,
              bar->SelectCmpPaintBox->width() - TCmpPicker::kMargin);
}

} // namespace
} // namespace cir_win_form_test
