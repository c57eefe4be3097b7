/*
 * Checks the built help folder against the tables it is made from, and the help window against the
 * running program. The plain tests read files under kFolder and compare them with the contexts,
 * element types and key maps that the program reports. The HelpKeyTest tests start the main form,
 * press F1 in one window after another and read the page the help window then shows. Showing help
 * depends on the global Preferences.HelpFileName, so it is set before ShowHelp or F1 is used. The
 * KeysOf overloads turn live actions and key maps into the same name-to-text map, so the two can
 * be compared as wholes.
 */
#include "gui/common/Help.h"

#include "document/ElemType.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/HelpPages.h"
#include "gui/common/KeyMaps.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/editors/EditCodeForm.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/LabelNameForm.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/VarWinForm.h"
#include "support/gui/MainFormFixture.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace help_test {
namespace {

const AnsiString kFolder = KX9_HELP_DIR;

// A file that cannot be opened gives an empty string, which the callers take as a missing page.
// Binary mode keeps line ends as stored, so the text can be compared byte for byte with generated
// pages.
AnsiString ReadFile(const AnsiString& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every context the program's windows, element types and code words can ask for.
std::set<int> ProgramContexts() {
    // A set, because element types and words may share a context and each number then needs
    // checking only once.
    std::set<int> contexts = {kHelpGeneral,
                              TCirWinForm::kHelpContext,
                              TEditCodeForm::kHelpContext,
                              TElemWinForm::kHelpContext,
                              TVarWinForm::kHelpContext,
                              TLabelNameForm::kHelpContext,
                              kHelpTransient,
                              kHelpAC,
                              kHelpCodeReturn};
    for (const SElemType* t : HelpElemTypes())
        contexts.insert(t->help_id);
    for (const SHelpWord& w : HelpWords())
        contexts.insert(w.context);
    // A window may have a page but no context number; its zero is left out here, and its page is
    // checked by name instead.
    for (const SWindowHelp& w : WindowHelp())
        if (w.context) contexts.insert(w.context);
    return contexts;
}

// The page (file and anchor) is in the folder, has a title and holds its anchor.
::testing::AssertionResult PageExists(const AnsiString& page) {
    // For a page without an anchor, hash is npos and substr(0, npos) keeps the whole name. For
    // "code.html#w211" the file is code.html and the anchor searched for is name="w211".
    const auto hash = page.find('#');
    const AnsiString html = ReadFile(kFolder + "/" + page.substr(0, hash));
    if (html.empty()) return ::testing::AssertionFailure() << page << ": no such page";
    const auto open = html.find("<title>"), close = html.find("</title>");
    // The opening tag is 7 characters long, so with open at 10 a closing tag at 17 means an empty
    // title, which counts as none.
    if (open == AnsiString::npos || close == AnsiString::npos || close <= open + 7)
        return ::testing::AssertionFailure() << page << ": no title";
    if (hash != AnsiString::npos &&
        html.find("name=\"" + page.substr(hash + 1) + "\"") == AnsiString::npos)
        return ::testing::AssertionFailure() << page << ": no anchor";
    return ::testing::AssertionSuccess();
}

TEST(HelpPages, EveryContextOfTheProgramLeadsToAPageWithATitle) {
    for (const int context : ProgramContexts()) {
        // An empty page name means the context is unknown. The assertion stops there, since
        // joining it to the folder would name no file.
        const AnsiString page = HelpPageOfContext(context);
        ASSERT_FALSE(page.empty()) << context;
        EXPECT_TRUE(PageExists(page)) << context;
    }
    for (const SWindowHelp& w : WindowHelp())
        EXPECT_TRUE(PageExists(w.page)) << w.window;
    for (const SHelpPage& p : HelpPages())
        EXPECT_TRUE(PageExists(p.file));
    // Each type has its own anchor, even where types share a context.
    for (const SElemType* t : HelpElemTypes()) {
        // The file comes from the type's family and the anchor from its own code, so the check
        // does not depend on help_id, which several types can share.
        const SElemFamily* family = ElemFamilyOf(t->code);
        ASSERT_NE(family, nullptr) << t->code;
        EXPECT_TRUE(PageExists(AnsiString(family->file) + "#" + t->code));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(kFolder + "/" + ElemPictureFile(*t))))
            << t->code;
    }
}

TEST(HelpPages, TheBuiltFolderMatchesTheTables) {
    // The pages are generated again from the sources and must equal the built files exactly. After
    // a change to a table or a source page, the help folder has to be rebuilt before this passes.
    for (const auto& [file, text] : HelpFolderPages(KX9_HELP_SOURCE_DIR)) {
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_EQ(ReadFile(kFolder + "/" + file), text) << file << " is older than the tables";
    }
}

// Each window's page is named after its key map and holds a row for every key of it.
TEST(HelpPages, EveryCommandKeyIsInItsWindowsKeyTable) {
    // The six maps are the ones compared with live actions in
    // TheWindowsActionsHaveTheKeysOfTheirKeyMaps. A seventh map fails here until both the count
    // and that test are extended.
    ASSERT_EQ(KeyMaps().size(), 6u);
    for (const SKeyMap& map : KeyMaps()) {
        const AnsiString html = ReadFile(kFolder + "/" + map.window + ".html");
        ASSERT_FALSE(html.empty()) << map.window;
        // A marker left in the built page would mean that the key table was not put in its place.
        EXPECT_EQ(html.find("<!-- keys"), AnsiString::npos) << map.window;
        for (const SActionKey& k : map.keys) {
            // The row is built without any escaping, so the page must hold the key text and the
            // description exactly as the map gives them.
            const AnsiString row =
                "<tr><td>" + KeyText(k.key).toStdString() + "</td><td>" + k.does + "</td></tr>";
            EXPECT_NE(html.find(row), AnsiString::npos) << map.window << ": " << row;
        }
    }
    // Written as the menus show them.
    const AnsiString schematic = ReadFile(kFolder + "/schematic.html");
    for (const char* key : {"<td>Ctrl+C</td>", "<td>PgUp</td>", "<td>PgDown</td>", "<td>Del</td>"})
        EXPECT_NE(schematic.find(key), AnsiString::npos) << key;
    EXPECT_NE(ReadFile(kFolder + "/main.html").find("<td>F10</td>"), AnsiString::npos);
}

TEST(HelpPages, TheResistorsPageNamesItsModelsParametersAndUnits) {
    const AnsiString html = ReadFile(kFolder + "/elements-r.html");
    for (const char* text :
         {"name=\"R_R\"", "name=\"R_Pot\"", "Model PWL", "<td>R</td><td>Ohm</td>", "pict/R_R.png"})
        EXPECT_NE(html.find(text), AnsiString::npos) << text;
}

TEST(HelpPages, AContextWithoutAPageOpensTheContents) {
    // The number belongs to no page. The lookup by context reports that with an empty name, while
    // the lookup by widget and ShowHelp fall back to the contents page.
    EXPECT_EQ(HelpPageOfContext(987654), "");
    QWidget plain;
    plain.setProperty("helpContext", 987654);
    EXPECT_EQ(HelpPageFor(&plain), "index.html");
    EXPECT_EQ(HelpPageFor(nullptr), "index.html");
    Preferences.HelpFileName = kFolder + "/index.html";
    ShowHelp(987654);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->Page(), "index.html");
    EXPECT_EQ(HelpWindow()->Title(), "KX9 help");
    HelpWindow()->close();
}

TEST(HelpPages, SearchListsThePagesHoldingEveryWord) {
    Preferences.HelpFileName = kFolder + "/index.html";
    ShowHelp(kHelpGeneral);
    ASSERT_NE(HelpWindow(), nullptr);
    // Both words must be on a page for it to be listed: elements-r.html has them, while
    // elements-c.html must not appear on the strength of one word alone. The result is read from
    // the links in the browser's HTML.
    HelpWindow()->Search("Potentiometer Ohm");
    const QString html = HelpWindow()->Browser()->toHtml();
    EXPECT_TRUE(html.contains("elements-r.html"));
    EXPECT_FALSE(html.contains("elements-c.html"));
    HelpWindow()->close();
}

class HelpKeyTest : public kx9test::MainFormFixture {
protected:
    // Start comes first because it makes the form the tests use. The help path is set before the
    // key is installed, so the first F1 already finds the built folder.
    void StartWithHelp() {
        Start();
        Preferences.HelpFileName = kFolder + "/index.html";
        InstallHelpKey();
    }
    // Sends the key as a user would, to the widget that has the focus, or to the window itself if
    // none has. The window must be active first, or the focus could belong to another one. A
    // failed assertion leaves only this helper, so the calling test goes on to its own checks.
    void Key(QWidget* window, Qt::Key key) {
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, key);
        Settle();
    }
    void TearDown() override {
        // Deleted before the base fixture tears down, so that a page opened by one test cannot
        // satisfy the HelpWindow() checks of the next.
        if (HelpWindow()) delete HelpWindow();
        MainFormFixture::TearDown();
    }
};

// Every action of the window that has a key, by name, with its key as text.
std::map<AnsiString, AnsiString> KeysOf(const QList<QAction*>& actions) {
    std::map<AnsiString, AnsiString> keys;
    for (const QAction* a : actions) {
        // The main window lends a key to a document window that has the same; it keeps its own.
        const QVariant own = a->property("kx9Shortcut");
        const QKeySequence key = own.isValid() ? own.value<QKeySequence>() : a->shortcut();
        // Actions without a key are left out, as the key maps have no rows for them. Comparing
        // whole maps then catches both a missing key and an extra one. Names index the result, so
        // two actions of one name would leave only the later key.
        if (!key.isEmpty())
            keys[a->objectName().toStdString()] =
                key.toString(QKeySequence::PortableText).toStdString();
    }
    return keys;
}

// The actions of the window inside a document window's frame (the frame has the area's own).
std::map<AnsiString, AnsiString> KeysOf(QWidget* frame) {
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    // A null frame, or one that holds no window, gives an empty map, so the comparison with a key
    // map that has rows fails instead of crashing.
    if (!sub || !sub->widget()) return {};
    return KeysOf(sub->widget()->findChildren<QAction*>());
}

std::map<AnsiString, AnsiString> KeysOf(std::span<const SActionKey> map) {
    std::map<AnsiString, AnsiString> keys;
    // KeyText must give the same spelling as Qt's portable text in the overload for actions, for
    // example "Ctrl+C", or equal keys would compare as different.
    for (const SActionKey& k : map)
        keys[k.action] = KeyText(k.key).toStdString();
    return keys;
}

// The windows' actions have exactly the keys of the maps the help pages are made from: a key
// given to an action elsewhere, or a row whose action lost it, fails here.
TEST_F(HelpKeyTest, TheWindowsActionsHaveTheKeysOfTheirKeyMaps) {
    StartWithHelp();
    QList<QAction*> mainActions;
    for (const auto& [name, action] : form->Actions)
        mainActions.push_back(action);
    EXPECT_EQ(KeysOf(mainActions), KeysOf(MainWindowKeys()));

    // The transient and AC windows belong to a document, so one is made first and both windows are
    // opened from it before their actions can be read.
    form->Actions["FileNewDocAction"]->trigger();
    Settle();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    doc->OpenTran(true);
    Settle();
    doc->OpenFreq(true);
    Settle();
    ASSERT_NE(doc->m_tranWin, nullptr);
    ASSERT_NE(doc->m_freqWin, nullptr);
    EXPECT_EQ(KeysOf(doc->m_tranWin->Form()), KeysOf(TransientKeys()));
    EXPECT_EQ(KeysOf(doc->m_freqWin->Form()), KeysOf(ACKeys()));
    // An inactive schematic window lends some of its keys to the active window; active, it has
    // them all.
    form->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(doc->m_cirWin->Form()));
    Settle();
    EXPECT_EQ(KeysOf(doc->m_cirWin->Form()), KeysOf(SchematicKeys()));
    ASSERT_NE(::ElemWinForm, nullptr);
    ASSERT_NE(::VarWinForm, nullptr);
    // These two are windows of their own without a subwindow frame, so their actions are collected
    // directly from the form.
    EXPECT_EQ(KeysOf(::ElemWinForm->findChildren<QAction*>()), KeysOf(ComponentsKeys()));
    EXPECT_EQ(KeysOf(::VarWinForm->findChildren<QAction*>()), KeysOf(VariablesKeys()));
}

TEST_F(HelpKeyTest, F1InTheSchematicWindowOpensItsPage) {
    StartWithHelp();
    form->Actions["FileNewDocAction"]->trigger();
    Settle();
    ASSERT_NE(form->ActiveGuiDoc, nullptr);
    // The key goes to the main form, yet the page expected is the schematic's: the active document
    // window decides, not the top-level window around it.
    Key(form.get(), Qt::Key_F1);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    EXPECT_EQ(HelpWindow()->Page(), "schematic.html");
    EXPECT_EQ(HelpWindow()->Title(), "The schematic window");
}

TEST_F(HelpKeyTest, F1InTheTransientWindowOpensItsPage) {
    StartWithHelp();
    form->Actions["FileNewDocAction"]->trigger();
    Settle();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    // F5 goes through the real key handling and has to open the transient window. That window is
    // then activated explicitly, so the F1 below does not depend on which window the opening left
    // active.
    Key(form.get(), Qt::Key_F5);
    ASSERT_NE(doc->m_tranWin, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(doc->m_tranWin->Form());
    ASSERT_NE(sub, nullptr);
    form->MdiArea->setActiveSubWindow(sub);
    Settle();
    Key(form.get(), Qt::Key_F1);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->Page(), "transient.html");
}

TEST_F(HelpKeyTest, F1InTheCodeEditorOpensTheTopicOfTheWordAtTheCaret) {
    StartWithHelp();
    TEditCodeForm editor(form.get());
    editor.show();
    editor.CodeMemo->setPlainText("y = sin(t);");
    QTextCursor caret = editor.CodeMemo->textCursor();
    // Counting from 0, y is at 0 and the s of sin at 4, so position 5 puts the caret between s and
    // i. The whole word around the caret must be found, not just the part after it.
    caret.setPosition(5);
    editor.CodeMemo->setTextCursor(caret);
    editor.CodeMemo->setFocus();
    Key(&editor, Qt::Key_F1);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->Page(), "code.html#w211");
    // Without a word at the caret, the editor's own page.
    caret.setPosition(0);
    // Emptying the text as well leaves no word on either side of the caret. With "y = sin(t);"
    // still there, position 0 would touch the y.
    editor.CodeMemo->setTextCursor(caret);
    editor.CodeMemo->setPlainText("");
    Key(&editor, Qt::Key_F1);
    EXPECT_EQ(HelpWindow()->Page(), "code.html");
    editor.hide();
}

TEST_F(HelpKeyTest, F1InADialogWithoutAHelpCommandOpensItsPage) {
    StartWithHelp();
    ASSERT_NE(::VarWinForm, nullptr);
    ::VarWinForm->show();
    // The form was shown first because Key waits for the window to become active, which a hidden
    // window cannot do.
    Key(::VarWinForm, Qt::Key_F1);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->Page(), "variables.html");
}

TEST_F(HelpKeyTest, F1InTheComponentsWindowOpensItsPage) {
    StartWithHelp();
    ASSERT_NE(::ElemWinForm, nullptr);
    ::ElemWinForm->show();
    Key(::ElemWinForm, Qt::Key_F1);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->Page(), "components.html");
}

} // namespace
} // namespace help_test
