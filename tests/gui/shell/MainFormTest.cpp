/*
 * Runs the main window through starting, showing its commands and windows, handling faults and
 * exiting, and checks what it shows and what it writes to disk. The fixture points the
 * configuration folder at a temporary one and resets the global preferences; a test then prepares
 * its files and calls Start, which builds the window and takes the start-up timers out of the
 * event loop. From there the tests call the timer handlers by hand, so the number of ticks is
 * exact. Modal boxes block their caller, so their answers are arranged before the call that opens
 * them.
 */
#include "gui/shell/MainForm.h"

#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/editors/EditPWLStringsForm.h"
#include "gui/common/Preferences.h"
#include "gui/shell/AboutForm.h"
#include "gui/shell/Application.h"
#include "gui/shell/ShellServices.h"
#include "support/gui/MainFormFixture.h"
#include "support/ScopedEnv.h"
#include "support/gui/MessageBoxes.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace main_form_test {
namespace {

// Counts the calls the window makes to the shell instead of acting on them, so a test can tell
// that a prompt ran once, or not at all.
struct MainFormTestServices : CShellServices {
    int updateChecks = 0;
    int prompts = 0;
    void CheckUpdates(bool) override { ++updateChecks; }
    void SubscriptionPrompt() override { ++prompts; }
};

// A main window whose preferences live in a temporary configuration folder.
class MainFormTest : public ::testing::Test {
protected:
    QTemporaryDir config;
    std::optional<kx9test::CScopedEnv> configHome; // given back before config goes
    // Stands in for the program's own folder. It begins empty, so the preferences go to the
    // configuration folder unless a test puts a file here.
    QTemporaryDir program;
    MainFormTestServices services;
    // Declared after services because the window holds a pointer to them and has to be destroyed
    // first.
    std::unique_ptr<TMainForm> form;
    kx9test::SStartTimers started;

    // Builds no window: tests have to be able to put files in place before the start reads them.
    void SetUp() override {
        // The preferences are a global that outlives the window, so a value changed by one test
        // would otherwise reach the next.
        Preferences = SPreferences{};
        // Has to come before Start, since the path of the preferences file is worked out from this
        // variable.
        configHome.emplace("XDG_CONFIG_HOME", config.path().toStdString());
        QCoreApplication::setApplicationName("kx9"); // as the program names itself
    }
    void TearDown() override {
        form.reset();
        Preferences = SPreferences{};
    }
    // Spelled out by hand rather than taken from PreferencesFilePath, so that the tests can check
    // that function against it.
    std::string prefsPath() const { return (config.path() + "/kx9/kx9_vora.kxp").toStdString(); }
    // Can be called again in one test once form has been reset, which plays a second start over
    // the files the first one left. The path is passed with its final slash because file names are
    // appended to it directly.
    void Start() {
        form = std::make_unique<TMainForm>(program.path().toStdString() + "/", &services);
        form->CreateSingleForms();
        form->show();
        // Taken over before events are processed, so that no start-up tick can run before the test
        // asks for it.
        started = kx9test::TakeOverStartTimers(*form);
        QCoreApplication::processEvents();
    }
};

// Answers the next message box with OK, keeping its caption and text.
void CloseNextBoxForMainFormTest(QString* title, QString* text) {
    // Call this before the code that opens the box. That code blocks in the box's own event loop,
    // and the zero timer fires inside it. Both strings have to live until then; they stay
    // untouched if no message box is visible.
    QTimer::singleShot(0, [title, text] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *title = box->windowTitle();
                *text = box->text();
                // The click ends the box's loop and lets the blocked caller go on, so the caption
                // and text are read first.
                box->button(QMessageBox::Ok)->click();
                return;
            }
    });
}

TEST_F(MainFormTest, FirstStartAndExitWriteTheDefaults) {
    Start();
    EXPECT_EQ(form->windowTitle(), "KX9 vora");
    EXPECT_EQ(form->PrefFileName, prefsPath());
    EXPECT_TRUE(form->FirstRun);
    EXPECT_TRUE(form->isMaximized());
    EXPECT_FALSE(Q);
    // The two start-up timers run the update check once: the first starts the second.
    ASSERT_TRUE(started.firstTime);
    form->FirstTimeTimerTimer();
    ASSERT_TRUE(form->CheckUpdatesTimer->isActive());
    form->CheckUpdatesTimerTimer();
    EXPECT_FALSE(form->CheckUpdatesTimer->isActive());
    // A further tick after the timer has stopped must not check again: three handler calls in all,
    // one check counted.
    form->CheckUpdatesTimerTimer();
    EXPECT_EQ(services.updateChecks, 1);
    EXPECT_EQ(services.prompts, 0);
    // The exit writes the file that the rest of the test reads back.
    EXPECT_TRUE(form->close());

    CXMLNode root("KX9_preferences");
    ASSERT_TRUE(root.ReadFromFile(prefsPath()));
    // The nodes are compared by position, so moving a section in the written file fails here even
    // if its content is right.
    const char* order[] = {"Version",   "Win",     "Components",  "Variables", "Messages",
                           "Settings",  "Globals", "Application", "Library",   "Document",
                           "Schematic", "Graphs",  "Transient"};
    // An assertion, not an expectation, because the loop below dereferences all 13 nodes.
    ASSERT_EQ(root.ChildCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(root.GetNode(i)->name, order[i]);
    EXPECT_EQ(root.GetAttribute("Ver", ""), "3");
    // One attribute to find: the node names from the root downwards, the attribute's name and its
    // exact text. For example Schematic, Schematic, Font with "size" has to read "10".
    struct Expect {
        std::vector<const char*> path;
        const char* attribute;
        const char* value;
    };
    // The defaults and the black scheme of a first start.
    const Expect expected[] = {
        {{"Version"}, "Date", "04/24/2024"},
        {{"Version"}, "Ver", "3"},
        {{"Version"}, "Rev", "12"},
        {{"Version"}, "Core", "59"},
        {{"Version"}, "GUI", "12"},
        {{"Win"}, "state", "2"},
        {{"Win"}, "left", "10"},
        {{"Win"}, "width", "700"},
        {{"Win"}, "height", "600"},
        {{"Globals"}, "CustomColors", ""},
        {{"Globals", "CodeFont"}, "name", "Courier New"},
        {{"Globals", "CodeFont"}, "size", "10"},
        {{"Application"}, "Beep", "true"},
        {{"Application"}, "Update", "true"},
        {{"Application"}, "LastUpdate", "0"},
        {{"Application"}, "ShowRegistry", "true"},
        {{"Application"}, "ShowSubscribe", "true"},
        {{"Library"}, "Lib", ""},
        {{"Document"}, "Author", "Unknown"},
        {{"Document"}, "Organization", "Unknown"},
        {{"Document"}, "Backup", "true"},
        {{"Document"}, "AutoSaveOnStart", "false"},
        {{"Document"}, "ClearUndo", "true"},
        {{"Document"}, "ClearScaleUndo", "true"},
        {{"Document"}, "ShowFullPath", "false"},
        {{"Schematic", "Schematic", "Font"}, "name", "Tahoma"},
        {{"Schematic", "Schematic", "Font"}, "size", "10"},
        {{"Schematic", "Schematic", "Font"}, "color", "255,255,0"},
        {{"Schematic", "Schematic", "Font"}, "bold", "false"},
        {{"Schematic", "Schematic"}, "LineWidth", "1"},
        {{"Schematic", "Schematic"}, "CursWidth", "2"},
        {{"Schematic", "Schematic"}, "Grid", "true"},
        {{"Schematic", "Schematic", "Colors"}, "Bck", "0,0,0"},
        {{"Schematic", "Schematic", "Colors"}, "Elem", "0,255,255"},
        {{"Schematic", "Schematic", "Colors"}, "Grid", "0,0,255"},
        {{"Schematic", "Schematic", "Colors"}, "Curs", "255,0,0"},
        {{"Schematic", "Schematic", "Colors"}, "Disabled", "128,128,128"},
        {{"Schematic", "Components", "Font"}, "name", "MS Sans Serif"},
        {{"Schematic", "Components", "Font"}, "size", "8"},
        {{"Schematic", "Components"}, "Units", "1"},
        {{"Schematic", "Warnings"}, "Wall", "true"},
        {{"Schematic", "Warnings"}, "W2", "false"},
        {{"Schematic", "Warnings"}, "W3", "true"},
        {{"Schematic", "Mouse"}, "Wheel", "1"},
        {{"Schematic", "Mouse"}, "WheelShift", "3"},
        {{"Schematic", "Mouse"}, "WheelCtrlShift", "0"},
        {{"Schematic", "Mouse"}, "WheelInvZoom", "false"},
        {{"Graphs", "Graphs", "Font"}, "size", "8"},
        {{"Graphs", "Graphs", "Font"}, "color", "192,192,192"},
        {{"Graphs", "Graphs"}, "VertSize", "150"},
        {{"Graphs", "Graphs"}, "HorSize", "100"},
        {{"Graphs", "Graphs"}, "LeftRight", "0"},
        {{"Graphs", "Graphs"}, "DataPointSize", "1"},
        {{"Graphs", "Colors"}, "Bck", "0,0,0"},
        {{"Graphs", "Colors"}, "BckSelected", "0,0,255"},
        {{"Graphs", "Colors"}, "Trace0", "0,255,0"},
        {{"Graphs", "Colors"}, "Trace6", "166,202,240"},
        {{"Graphs", "Colors"}, "Trace7", "0,128,0"},
        {{"Graphs", "Legend"}, "FontSize", "8"},
        {{"Graphs", "Legend"}, "FrameWidth", "2"},
        {{"Graphs", "Legend"}, "ColorText", "true"},
        {{"Graphs", "Legend"}, "ColorBox", "false"},
        {{"Graphs", "Legend"}, "Text", "192,192,192"},
        {{"Graphs", "Legend"}, "BckSelected", "0,0,255"},
        {{"Graphs", "Mouse"}, "WheelCtrl", "2"},
        {{"Graphs", "Mouse"}, "WheelShift", "4"},
        {{"Graphs", "Mouse"}, "WheelCtrlShift", "5"},
        {{"Transient"}, "UpdateStatusTimer", "500"},
    };
    CXMLNode* version = root.GetNode("Version", 0);
    EXPECT_EQ(version->GetAttributeSafe("Copyright", ""), "Copyright (C) 2026 The KX9 Project");
    CXMLNode* components = root.GetNode("Schematic", 0)->GetNode("Components", 0);
    // Compared as numbers, so the way the file spells 1e-9 does not matter. Each fallback differs
    // from the expected value, so a missing attribute fails: 0 against 1000 for R, and 1 against 0
    // for Vd.
    EXPECT_EQ(components->GetAttributeDouble("R", 0), 1000.0);
    EXPECT_EQ(components->GetAttributeDouble("C", 0), 1e-9);
    EXPECT_EQ(components->GetAttributeDouble("L", 0), 1e-6);
    EXPECT_EQ(components->GetAttributeDouble("Vd", 1), 0.0);
    for (const Expect& e : expected) {
        CXMLNode* n = &root;
        std::string where;
        for (const char* name : e.path) {
            where += std::string("/") + name;
            // Once a step is missing the pointer stays null to the end of the path, and the
            // assertion below reports the whole path, such as /Schematic/Schematic/Font.
            n = n ? n->GetNode(name, 0) : nullptr;
        }
        ASSERT_NE(n, nullptr) << where;
        // Tells a missing attribute from an empty one, which matters for entries such as Lib whose
        // expected text is empty.
        EXPECT_TRUE(n->AttributeExists(e.attribute)) << where << " " << e.attribute;
        EXPECT_EQ(n->GetAttribute(e.attribute, "?"), e.value) << where << " " << e.attribute;
    }
}

// A FIFO in the preferences file's place made the start wait for a writer for ever: the start
// refuses it at once, in this thread, as a first start with the defaults, and the exit leaves
// it as it is.
TEST_F(MainFormTest, PreferencesFileThatIsAFifoStartsWithTheDefaults) {
    // The program has not run yet, so its folder does not exist and the FIFO could not be made
    // without this.
    ASSERT_TRUE(QDir().mkpath(config.path() + "/kx9"));
    ASSERT_EQ(::mkfifo(prefsPath().c_str(), 0600), 0);
    Start();
    EXPECT_EQ(form->PrefFileName, prefsPath());
    EXPECT_TRUE(form->FirstRun);
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(form->close());
    struct stat info {};
    // Looks at the directory entry without opening it, as opening a FIFO for reading could block
    // this test too. A regular file written in its place would show here.
    ASSERT_EQ(::lstat(prefsPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Needs no window: the choice of path depends only on whether the file exists beside the program,
// so the same call is made before and after creating it.
TEST_F(MainFormTest, PreferencesStayBesideTheProgramWhenKeptThere) {
    const std::string exe = program.path().toStdString() + "/";
    EXPECT_EQ(PreferencesFilePath(exe), prefsPath());
    // The temporary stream is closed at the end of this statement, so the file is there for the
    // next call. Its content is not valid preferences, and the path is chosen all the same.
    std::ofstream(exe + "kx9_vora.kxp") << "x";
    EXPECT_EQ(PreferencesFilePath(exe), exe + "kx9_vora.kxp");
}

TEST_F(MainFormTest, SecondStartRunsThePeriodicPromptsAndSavesAtOnce) {
    Start();
    ASSERT_TRUE(form->close());
    form.reset();
    // Sets the counts back to zero so that the prompt counted below belongs to the second start
    // alone. The object keeps its address, which the next window receives.
    services = {};
    Start();
    EXPECT_FALSE(form->FirstRun);
    EXPECT_TRUE(Q);
    // The first start wrote 0 here, as the defaults test shows, so a large value can only have
    // been set by the second start.
    EXPECT_GT(Preferences.AppLastUpdate, 45000);
    EXPECT_EQ(services.prompts, 1);
    CXMLNode root("KX9_preferences");
    // Read while the window is still open, which proves that the start itself saved the new value
    // and did not leave it to the exit.
    ASSERT_TRUE(root.ReadFromFile(prefsPath()));
    EXPECT_EQ(root.GetNode("Application", 0)->GetAttributeInt("LastUpdate", 0),
              Preferences.AppLastUpdate);
    // Same version, not a first run: the first start-up timer starts no update check.
    ASSERT_TRUE(started.firstTime);
    form->FirstTimeTimerTimer();
    EXPECT_FALSE(form->CheckUpdatesTimer->isActive());
    EXPECT_EQ(services.updateChecks, 0);
}

TEST_F(MainFormTest, FailedWriteShowsTheMessage) {
    Start();
    QString title, text;
    Preferences.AppBeep = false;
    // A regular file used as if it were a folder: nothing can be created below it, whatever rights
    // the test runs with, so the write is sure to fail.
    const std::string blocker = (program.path() + "/blocker").toStdString();
    std::ofstream(blocker) << "x";
    CloseNextBoxForMainFormTest(&title, &text);
    // The last argument decides whether a failure is shown: true here opens the box, false further
    // down only returns the failure.
    EXPECT_FALSE(form->SaveLoadPreferences(true, blocker + "/p.kxp", true, true));
    EXPECT_EQ(title, "Preferences");
    EXPECT_TRUE(text.startsWith(
        QString::fromStdString("Cannot save KX9 Preferences:\n" + blocker + "/p.kxp\n\n")))
        << text.toStdString();
    title.clear();
    // The exit and start-up saves fail silently.
    EXPECT_FALSE(form->SaveLoadPreferences(true, blocker + "/p.kxp", true, false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(title.isEmpty());
}

// A receiver whose event handler throws, as a fault in any window's handler would: a
// standard exception for the user event, one of no known kind for the next; the one after
// that it takes.
struct ThrowingReceiver : QObject {
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Out of range");
        // An int carries no message, which is why the matching case expects a box with an empty
        // text.
        if (e->type() == QEvent::Type(QEvent::User + 1)) throw 42;
        if (e->type() == QEvent::Type(QEvent::User + 2)) return true;
        return QObject::event(e);
    }
};

TEST_F(MainFormTest, ExceptionFromAnEventHandlerIsShownAndTheProgramGoesOn) {
    Start();
    Preferences.AppBeep = false;
    form->FileNewDoc();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    CGuiDoc* doc = form->GetGuiDoc(0);
    // With unsaved changes a close set off by mistake has to ask, and so shows up as a second box.
    doc->Modified();
    struct SCase {
        QEvent::Type type;
        const char* shown;
    };
    for (const SCase& c :
         {SCase{QEvent::User, "Out of range"}, SCase{QEvent::Type(QEvent::User + 1), ""}}) {
        SCOPED_TRACE(c.shown);
        // A question after the message would be the close asking about the document:
        // cancelled, so that it cannot end the test.
        kx9test::AnswerBoxes boxes({QMessageBox::Ok, QMessageBox::Cancel});
        ThrowingReceiver receiver;
        QEvent event(c.type);
        // Delivered directly, not posted, so the result can be checked: false when the handler
        // threw, true when it took the event.
        EXPECT_FALSE(TApplication::Deliver(&receiver, &event));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Deferred deletions are not sure to run in processEvents outside a running event loop, so
        // they are flushed here. A window queued for deletion would then be gone before the checks
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "KX9 Circuit Simulator - Vora");
        EXPECT_EQ(boxes.seen[0].text, c.shown);
        // Nothing was closed: the window, the document and its changes stay.
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(form->GetGuiDocCount(), 1);
        EXPECT_EQ(form->GetGuiDoc(0), doc);
        EXPECT_TRUE(doc->m_modified);
        EXPECT_TRUE(doc->m_cirWin->Form()->isVisible());
    }
    // An event that its handler takes counts as handled.
    ThrowingReceiver receiver;
    QEvent taken(QEvent::Type(QEvent::User + 2));
    EXPECT_TRUE(TApplication::Deliver(&receiver, &taken));
    // Leaves no unsaved changes for the teardown to deal with.
    doc->m_modified = false;
}

TEST_F(MainFormTest, MaximisedWindowKeepsItsLastNormalBounds) {
    Start();
    // A first start is maximised, so the window has to be made normal before bounds of its own can
    // be given to it.
    form->showNormal();
    form->setGeometry(50, 60, 640, 480);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->SaveLoadPreferences(true, prefsPath(), true, false));
    // The first number is the window state, 0 for normal and 2 for maximised, followed by left,
    // top, width and height.
    EXPECT_EQ(form->Placement, (SMainPlacement{0, 50, 60, 640, 480}));
    form->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->SaveLoadPreferences(true, prefsPath(), true, false));
    // Only the state went from 0 to 2. The bounds are still 50, 60, 640, 480 and not those of the
    // screen, so a later return to normal has a size to go back to.
    EXPECT_EQ(form->Placement, (SMainPlacement{2, 50, 60, 640, 480}));
}

TEST_F(MainFormTest, MenusShowTheirCommandsWithTheirShortcuts) {
    Start();
    ASSERT_EQ(form->Menus.size(), 3u);
    EXPECT_EQ(form->Menus[0]->title(), "&File");
    EXPECT_EQ(form->Menus[1]->title(), "&Window");
    EXPECT_EQ(form->Menus[2]->title(), "&Help");
    // Flattens a menu into one string per entry: text, a bar, then the shortcut. "Close|" is
    // therefore an entry without a shortcut, and "-" is a separator.
    auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? "-" : a->text() + "|" + a->shortcut().toString());
        return list;
    };
    EXPECT_EQ(texts(form->Menus[0]),
              (QStringList{"&New|Ctrl+N", "&Open|Ctrl+O", "-", "&Save|Ctrl+S", "Save &As...|", "-",
                           "Close|", "-", "Preferences...|", "-", "E&xit|"}));
    EXPECT_EQ(texts(form->Menus[1]), (QStringList{"Components|F3",
                                                  "Variables|F4",
                                                  "Settings|F10",
                                                  "-",
                                                  "Show Schematic|F2",
                                                  "Show Transient|F5",
                                                  "Show AC|F8",
                                                  "-",
                                                  "Tile &Horizontally|",
                                                  "&Tile Vertically|",
                                                  "&Cascade|",
                                                  "-",
                                                  "Win1|",
                                                  "Win2|",
                                                  "Win3|",
                                                  "Win4|",
                                                  "Win5|",
                                                  "Win6|",
                                                  "Win7|",
                                                  "Win8|",
                                                  "Win9|",
                                                  "More Windows...|"}));
    // The window entries show only while there are windows to list.
    for (QAction* a : form->WinActions)
        EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(form->WinMore->isVisible());
    EXPECT_EQ(texts(form->Menus[2]), (QStringList{"Help|F1", "-", "About...|"}));
    // Called by hand so that the enabled states are up to date at this point.
    form->UpdateActions();
    // What later versions provide stays disabled; the document commands that need a document
    // wait for one; new, open, preferences, exit and about work.
    EXPECT_TRUE(form->Actions["FileNewDocAction"]->isEnabled());
    EXPECT_TRUE(form->Actions["FileOpenDocAction"]->isEnabled());
    EXPECT_FALSE(form->Actions["FileSaveDocAction"]->isEnabled());
    EXPECT_FALSE(form->Actions["FileCloseDocAction"]->isEnabled());
    EXPECT_TRUE(form->Actions["FilePreferencesAction"]->isEnabled());
    EXPECT_FALSE(form->Actions["WindowShowTranAction"]->isEnabled());
    EXPECT_TRUE(form->Actions["FileExitAction"]->isEnabled());
    EXPECT_TRUE(form->Actions["HelpAboutAction"]->isEnabled());
}

TEST_F(MainFormTest, SingleWindowsAreMadeInTheirOrderWithCaptions) {
    Start();
    // Guards the fixed indexes below, the highest of which is 15. The order is part of what is
    // tested.
    ASSERT_EQ(form->SingleForms.size(), 16u);
    EXPECT_EQ(form->SingleForms[0], form->AboutForm);
    EXPECT_EQ(form->SingleForms[0]->windowTitle(), "About");
    EXPECT_EQ(form->SingleForms[3]->objectName(), "EditPWLForm");
    EXPECT_EQ(form->SingleForms[12]->objectName(), "CheckUpdatesForm");
    EXPECT_EQ(form->SingleForms[12]->windowTitle(), "KX9 vora Update");
    EXPECT_EQ(form->SingleForms[15]->objectName(), "SubscribeForm");
    for (QWidget* w : form->SingleForms)
        EXPECT_FALSE(w->windowTitle().isEmpty()) << w->objectName().toStdString();
}

// The single forms were placeholders that said "This window is not available yet."; the data
// text editor is the real one, made once, so its check boxes keep their state.
TEST_F(MainFormTest, NoSingleFormIsAPlaceholderAndTheDataTextEditorIsMadeOnce) {
    Start();
    for (QWidget* w : form->SingleForms)
        for (const QLabel* label : w->findChildren<QLabel*>())
            EXPECT_NE(label->text(), "This window is not available yet.")
                << w->objectName().toStdString();
    ASSERT_NE(EditPWLStringsForm, nullptr);
    // As a child of the main window the editor is deleted together with it, so the global pointer
    // must not be used after the window has gone.
    EXPECT_EQ(EditPWLStringsForm->parent(), form.get());
    // Changed before the editor is opened. Finding it still unchecked afterwards shows that the
    // call used this same object and did not build a new one.
    EditPWLStringsForm->GridlinesCheckBox->setChecked(false);
    AnsiString text = "0,0,1,1";
    // Queued first because the next call returns only when the dialog has closed; the timer
    // cancels it from inside, hence the expected false.
    QTimer::singleShot(0, EditPWLStringsForm, [] { EditPWLStringsForm->reject(); });
    EXPECT_FALSE(EditPWLDataText("PWL data", 4, text, "x", "y"));
    EXPECT_FALSE(EditPWLStringsForm->GridlinesCheckBox->isChecked());
}

TEST_F(MainFormTest, AboutBoxTexts) {
    Start();
    TAboutForm* about = form->AboutForm;
    EXPECT_EQ(about->KX9HeaderLabel->text(), "KX9  Circuit Simulator");
    EXPECT_EQ(about->VersionLabel->text(), "KX9 vora Ver.3.12");
    // Put together from the same numbers as the Version node of the preferences: Ver 3, Rev 12,
    // Core 59 and GUI 12.
    EXPECT_EQ(about->BuildLabel->text(), "Build 3.12.59.12, 04/24/2024");
    EXPECT_TRUE(about->CopyrightLabel->text().contains("KX9"));
    EXPECT_EQ(about->PathEdit->text(), program.path() + "/");
    EXPECT_TRUE(about->PathEdit->isReadOnly());
    EXPECT_EQ(about->OkBtn->text(), "Close");
}

TEST_F(MainFormTest, SplashFadesAndClosesOrClosesOnAClick) {
    Start();
    TAboutForm* about = form->AboutForm;
    ASSERT_TRUE(about->isVisible());
    EXPECT_TRUE(about->IsSplash());
    EXPECT_TRUE(started.fade);
    EXPECT_EQ(about->CloseTimer->interval(), 20);
    // One count goes with each tick, so 100 counts at 20 ms make a splash of about two seconds.
    EXPECT_EQ(about->FadeCount, 100);
    // The ticks, driven one by one.
    for (int i = 0; i < 48; ++i)
        about->CloseTimerTimer();
    EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
    // From here the expected opacity is 5/255 for each count left: 51 left give 255/255, still
    // fully opaque.
    about->CloseTimerTimer(); // tick 49: old count 52
    EXPECT_NEAR(about->windowOpacity(), 255.0 / 255.0, 0.01);
    // Ticks 50 to 99, which leave one count and so an opacity of 5/255: barely there, but not yet
    // closed.
    for (int i = 0; i < 50; ++i)
        about->CloseTimerTimer();
    EXPECT_TRUE(about->isVisible());
    EXPECT_NEAR(about->windowOpacity(), 5.0 / 255.0, 0.01);
    // Tick 100 uses up the last count and closes the splash.
    about->CloseTimerTimer();
    EXPECT_FALSE(about->isVisible());

    // The timer's own ticks count the splash down.
    about->ShowSplash();
    about->StartFade();
    // Waits for a single real tick, not for the whole fade; the long limit only allows for a slow
    // machine.
    ASSERT_TRUE(QTest::qWaitFor([about] { return about->FadeCount < 100; }, 60000));
    // Stopped so that the splash cannot fade away by itself before the click below is checked.
    about->CloseTimer->stop();

    ASSERT_TRUE(about->isVisible());
    QTest::mouseClick(about->InfoPanel, Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(MainFormTest, AboutDuringTheSplashShowsTheModalBoxWithItsButton) {
    Start();
    TAboutForm* about = form->AboutForm;
    ASSERT_TRUE(about->IsSplash());
    // Fading: half-way through, its timer running.
    while (about->FadeCount > 26)
        about->CloseTimerTimer();
    ASSERT_TRUE(about->isVisible());
    // The loop stopped at 26 counts, which gives 130/255, about 0.51.
    ASSERT_LT(about->windowOpacity(), 0.6);
    // The loop above called the handler directly. The timer has to be really running here for the
    // check that the About command stops it to mean anything.
    about->CloseTimer->start();
    // Each starts with the opposite of what is expected, so the test fails if the code inside the
    // box never runs.
    bool buttons = false, closedOnClick = true, fading = true;
    double opacity = 0;
    // Queued before the command is triggered, since the trigger does not return until the modal
    // box closes.
    QTimer::singleShot(0, [&] {
        fading = about->CloseTimer->isActive();
        buttons = about->ButtonsPanel->isVisible();
        opacity = about->windowOpacity();
        // The same click closes the splash; on the modal box it must do nothing.
        QTest::mouseClick(about->InfoPanel, Qt::LeftButton);
        closedOnClick = !about->isVisible();
        // Ends the modal loop. Without it the trigger below would never return.
        about->OkBtn->click();
    });
    form->Actions["HelpAboutAction"]->trigger();
    EXPECT_FALSE(fading);
    EXPECT_TRUE(buttons);
    EXPECT_DOUBLE_EQ(opacity, 1.0);
    EXPECT_FALSE(closedOnClick);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(MainFormTest, ScreenshotOfTheMainWindowWithTheAboutBox) {
    Start();
    // A running fade would change the box's opacity, or close it, while the picture is being made.
    form->AboutForm->CloseTimer->stop();
    form->showNormal();
    form->setGeometry(0, 0, 800, 560);
    TAboutForm* about = form->AboutForm;
    about->close();
    // Changing the flags hides a widget, so it has to be shown again below.
    about->setWindowFlags(Qt::Dialog);
    // Lifts the height limits so that adjustSize can fit the box to its content.
    about->setMinimumHeight(0);
    about->setMaximumHeight(QWIDGETSIZE_MAX);
    about->show();
    about->adjustSize();
    QCoreApplication::processEvents();
    // Grabbing renders this window alone. The About box is a window of its own and has to be
    // painted in separately.
    QImage shot = form->grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        const QPixmap box = about->grab();
        // Centred by halving the space left over: a box 400 wide in a picture 800 wide would start
        // at 200.
        painter.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2,
                           box);
    }
    // Written beside the test program, not in a temporary folder, so the picture is still there
    // after the run and is replaced by the next one.
    const QString file = QCoreApplication::applicationDirPath() + "/main_window_about.png";
    ASSERT_TRUE(shot.save(file));
    EXPECT_GT(shot.width(), 600);
    about->close();
}

} // namespace
} // namespace main_form_test
