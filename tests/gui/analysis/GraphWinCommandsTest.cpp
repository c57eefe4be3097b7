/*
 * Checks the commands of the transient and AC graph windows: their texts, keys, places in menus
 * and tool bars, enabled states and effect on the document's phase mode. Each test builds a
 * Windows object, which opens both windows from one document, and then finds commands by name
 * through Action. Enabled and ticked states are brought up to date by UpdateActions, so the tests
 * call it after changing the document and before reading them. An AC run is only imitated, by a
 * placeholder worker pointer in the document that must be gone before the document is destroyed.
 */
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/document/GuiDoc.h"
#include "support/gui/GraphArea.h"
#include "support/gui/ToolBars.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace graph_win_commands_test {
namespace {

// A document with both graph windows open in a shown window area.
struct Windows {
    // Declared first so that it exists before the document opens windows in it and is destroyed
    // after the document.
    kx9test::GraphArea area{1000, 700};
    std::unique_ptr<CGuiDoc> doc = std::make_unique<CGuiDoc>();
    // Both pointers are borrowed from the document, which holds the windows. They stay null if a
    // window did not open or has another type, so the tests assert them before use.
    TTranWinForm* tran = nullptr;
    TFreqWinForm* freq = nullptr;

    Windows() {
        doc->OpenTran(true);
        doc->OpenFreq(true);
        tran = dynamic_cast<TTranWinForm*>(doc->m_tranWin.get());
        freq = dynamic_cast<TFreqWinForm*>(doc->m_freqWin.get());
    }
    // A destructor's body runs before its members are destroyed, so the document never gets to
    // clean up a worker that does not exist.
    ~Windows() { doc->m_freqThread = nullptr; }
    // An AC run as the command gates see it: its worker exists.
    void SetACRunning(bool on) {
        // Only the address matters, as a non-null value. There is no CFreqThread behind it, so
        // nothing that uses the worker itself may run while it is set.
        static int fake;
        doc->m_freqThread = on ? reinterpret_cast<CFreqThread*>(&fake) : nullptr;
    }
};

// The items of a menu or tool bar: "-" for a separator, a submenu by its title.
std::string Items(const QList<QAction*>& actions) {
    // Joining everything into one string lets a single comparison cover order, separators and
    // number of items, and a failure prints the whole list.
    QStringList items;
    for (QAction* a : actions)
        items << (a->isSeparator() ? QString("-") : a->text());
    return items.join('|').toStdString();
}

TEST(GraphWinCommands, TransientWindowRunCommandsWithTheirMenuAndToolBar) {
    Windows w;
    ASSERT_NE(w.tran, nullptr);
    struct Row {
        const char* name;
        const char* caption;
        const char* hint;
        // An empty sequence means that the command must have no shortcut at all, not that the key
        // goes unchecked.
        QKeySequence key;
    };
    const Row rows[] = {
        {"TransientSettingsAction", "Settings", "Transient settings", {}},
        {"TransientStartAction", "Start", "Start transient", QKeySequence(Qt::Key_F6)},
        {"TransientStopAction", "Stop", "Stop transient", QKeySequence(Qt::Key_F7)},
        {"TransientPauseAction", "Pause", "Pause transient", {}},
        {"TransientContinueAction", "Continue", "Continue transient", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = w.tran->Action(r.name);
        // The lines below use the pointer, so a missing command has to end the test here.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text().toStdString(), r.caption);
        EXPECT_EQ(a->toolTip().toStdString(), r.hint);
        EXPECT_EQ(a->shortcut(), r.key);
        EXPECT_FALSE(a->icon().isNull());
    }

    // The menu joins the main menu bar as "Transient", group 5.
    const std::vector<kx9::SMergeMenu> menus = w.tran->MergedMenus();
    // Indexing the list below is valid only if it has exactly this one entry.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].group, 5);
    EXPECT_EQ(menus[0].menu, w.tran->TransientMenu);
    EXPECT_EQ(Items(w.tran->TransientMenu->actions()), "Settings|-|Start|Pause|Continue|Stop");
    // The first item, "Settings", carries a submenu; Items lists only one level, so the submenu
    // needs a comparison of its own.
    EXPECT_EQ(Items(w.tran->TransientMenu->actions()[0]->menu()->actions()),
              "Simulation|Add traces|Format traces|Screen");
    // The same order as the menu, plus a closing separator that the menu does not have.
    EXPECT_EQ(Items(w.tran->TranMenuToolBar->actions()), "Settings|-|Start|Pause|Continue|Stop|-");
    // The settings button drops its menu down.
    auto* settings = qobject_cast<QToolButton*>(
        w.tran->TranMenuToolBar->widgetForAction(w.tran->Action("TransientSettingsAction")));
    // The cast gives null if the tool bar shows something other than a tool button for the action,
    // and the button may lack a menu; both are ruled out before the menu is read.
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->menu(), nullptr);
    EXPECT_EQ(Items(settings->menu()->actions()), "Simulation|Add traces|Format traces|Screen");

    // Without a run only Start can be done; during an AC run not even that.
    w.tran->UpdateActions();
    EXPECT_TRUE(w.tran->Action("TransientStartAction")->isEnabled());
    EXPECT_FALSE(w.tran->Action("TransientStopAction")->isEnabled());
    EXPECT_FALSE(w.tran->Action("TransientPauseAction")->isEnabled());
    EXPECT_FALSE(w.tran->Action("TransientContinueAction")->isEnabled());
    // The worker belongs to the document that both windows share, so setting it for the AC window
    // also blocks the transient Start.
    w.SetACRunning(true);
    // The enabled flags still hold the state of the last update until this call.
    w.tran->UpdateActions();
    EXPECT_FALSE(w.tran->Action("TransientStartAction")->isEnabled());
}

TEST(GraphWinCommands, ACWindowRunAndPhaseCommands) {
    Windows w;
    ASSERT_NE(w.freq, nullptr);
    EXPECT_EQ(w.freq->Action("ACStartAction")->toolTip().toStdString(), "Start AC");
    EXPECT_EQ(w.freq->Action("ACStartAction")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w.freq->Action("ACStopAction")->toolTip().toStdString(), "Stop AC");
    EXPECT_EQ(w.freq->Action("FreqTabAction")->shortcut(), QKeySequence(Qt::Key_Tab));

    // "View", group 2, and "AC", group 3.
    const std::vector<kx9::SMergeMenu> menus = w.freq->MergedMenus();
    // Both entries are indexed below, the phase menu first and the run menu second.
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].group, 2);
    EXPECT_EQ(Items(menus[0].menu->actions()), "Phase Off|Phase On|Phase separate");
    EXPECT_EQ(menus[1].group, 3);
    EXPECT_EQ(Items(menus[1].menu->actions()), "Settings|-|Start|Stop");
    EXPECT_EQ(Items(w.freq->FreqMenuToolBar->actions()),
              "Settings|-|Start|Stop|-|Phase Off|Phase On|Phase separate");
    // Separators have no picture, so they are left out of the icon check.
    for (QAction* a : w.freq->FreqMenuToolBar->actions())
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        }

    w.freq->UpdateActions();
    EXPECT_TRUE(w.freq->Action("ACStartAction")->isEnabled());
    EXPECT_FALSE(w.freq->Action("ACStopAction")->isEnabled());
    w.SetACRunning(true);
    w.freq->UpdateActions();
    EXPECT_FALSE(w.freq->Action("ACStartAction")->isEnabled());
    EXPECT_TRUE(w.freq->Action("ACStopAction")->isEnabled());
    // Takes the placeholder away before any command is triggered, since the commands below really
    // run.
    w.SetACRunning(false);

    // The phase buttons set the document's mode and tick the one in force; Tab steps it
    // through off, on and separate.
    auto ticked = [&] {
        // Gives one digit for each button in the order off, on, separate, so "001" means that only
        // "Phase separate" is ticked. The update comes first because the ticks follow the
        // document's mode only then.
        w.freq->UpdateActions();
        std::string t;
        for (const char* name : {"FreqMagAction", "FreqMagAndPhaseAction", "FreqMagPhaseAction"})
            t += w.freq->Action(name)->isChecked() ? '1' : '0';
        return t;
    };
    w.freq->Action("FreqMagAction")->trigger();
    EXPECT_EQ(w.doc->m_phase, 0);
    EXPECT_EQ(ticked(), "100");
    w.freq->Action("FreqMagPhaseAction")->trigger();
    EXPECT_EQ(w.doc->m_phase, 2);
    EXPECT_EQ(ticked(), "001");
    // The mode is 2 at this point, so the first step already wraps round to 0. The four steps thus
    // visit all three modes and pass the wrap twice.
    const int steps[] = {0, 1, 2, 0};
    for (int expected : steps) {
        w.freq->Action("FreqTabAction")->trigger();
        EXPECT_EQ(w.doc->m_phase, expected);
    }
    // The last step left mode 0, and the ticks must follow a change made by key just as they
    // follow one made by button.
    EXPECT_EQ(ticked(), "100");
}

// Every command of both windows with its caption, hint and key.
TEST(GraphWinCommands, EveryCommandHasItsCaptionHintAndKey) {
    Windows w;
    ASSERT_NE(w.tran, nullptr);
    ASSERT_NE(w.freq, nullptr);
    struct Row {
        // For the shared rows this is only the part after the window's prefix; the other tables
        // give the full name.
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence key;
    };
    // The zoom and cursor commands are the same in both windows but for the name's prefix.
    const Row shared[] = {
        {"HorPlusAction", "Horizontal Zoom In", "Zoom in (Ctrl-PgUp)", {}},
        {"HorMinusAction", "Horizontal Zoom Out", "Zoom out (Ctrl-PgDn)", {}},
        {"HorScreenAction", "Horizontal Fit the Screen", "Fit the Screen (Ctrl-Home)", {}},
        {"VertPlusAction", "Vertical Zoom In", "Zoom in (PgUp)", {}},
        {"VertMinusAction", "Vertical Zoom Out", "Zoom out (PgDn)", {}},
        {"VertScreenAction", "Vertical Fit the Screen", "Fit the Screen (Home)", {}},
        {"FitScreenAction", "Fit the screen", "Fit the screen (Shift-Home)", {}},
        {"CursMoveAction", "TranCursMove", "Cursors", {}},
        {"CursZoomAction", "TranCursZoom", "Zoom", {}},
        {"CursHandAction", "TranCursHand", "Scrolling", {}},
        {"PreferencesAction", "Preferences...", "Preferences", {}},
    };
    const Row tranOnly[] = {
        {"TranVertHomeAction", "Reset vertical scale", "Reset vertical scale", {}},
        {"TransientSettingsAction", "Settings", "Transient settings", {}},
        {"TransientStartAction", "Start", "Start transient", QKeySequence(Qt::Key_F6)},
        {"TransientStopAction", "Stop", "Stop transient", QKeySequence(Qt::Key_F7)},
        {"TransientPauseAction", "Pause", "Pause transient", {}},
        {"TransientContinueAction", "Continue", "Continue transient", {}},
    };
    const Row freqOnly[] = {
        {"FreqMagAction", "Phase Off", "Phase Off", {}},
        {"FreqMagAndPhaseAction", "Phase On", "Phase On", {}},
        {"FreqMagPhaseAction", "Phase separate", "Phase separate", {}},
        {"FreqTabAction", "FreqTabAction", "", QKeySequence(Qt::Key_Tab)},
        {"ACSettingsAction", "Settings", "AC settings", {}},
        {"ACStartAction", "Start", "Start AC", QKeySequence(Qt::Key_F9)},
        {"ACStopAction", "Stop", "Stop AC", {}},
    };
    // An ASSERT macro returns from the function it stands in, which must return void. Inside this
    // lambda a missing command ends only its own row, and the remaining rows are still checked.
    auto check = [](TGraphWinBase* win, const std::string& name, const Row& r) {
        // Adds the full command name to each failure message, as the same row is used for two
        // windows.
        SCOPED_TRACE(name);
        QAction* a = win->Action(name.c_str());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text().toStdString(), r.caption);
        // Read from the property because toolTip() falls back to the action's text when no tip is
        // set. That would hide the empty hint expected of FreqTabAction.
        EXPECT_EQ(a->property("hint").toString().toStdString(), r.hint);
        EXPECT_EQ(a->shortcut(), r.key);
    };
    // "HorPlusAction" becomes "TranHorPlusAction" in one window and "FreqHorPlusAction" in the
    // other. The keys named in these hints, such as Ctrl-PgUp, are text only: the rows expect no
    // shortcut on the action itself.
    for (const Row& r : shared) {
        check(w.tran, std::string("Tran") + r.name, r);
        check(w.freq, std::string("Freq") + r.name, r);
    }
    for (const Row& r : tranOnly)
        check(w.tran, r.name, r);
    for (const Row& r : freqOnly)
        check(w.freq, r.name, r);
    // The AC window has no reset of the vertical scale.
    EXPECT_EQ(w.freq->Action("FreqVertHomeAction"), nullptr);

    kx9test::ExpectOwnPictures(w.tran->TranToolBar);
    kx9test::ExpectOwnPictures(w.tran->TranMenuToolBar);
    kx9test::ExpectOwnPictures(w.freq->FreqToolBar);
    kx9test::ExpectOwnPictures(w.freq->FreqMenuToolBar);
}

} // namespace
} // namespace graph_win_commands_test
