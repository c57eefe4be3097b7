/*
 * Drives TEditCodeForm, the code editor dialog, by its buttons, keys and static Execute, and
 * checks the memo text, the CodeModified flag and the message boxes that result. Tests of the form
 * itself show it without a modal loop through the fixture's Show and put a Boxes object in scope
 * before the action that may ask something. Where a modal dialog opens, by Execute or the font
 * button, a zero-delay timer is queued first, because the call does not return until that queued
 * step closes the dialog. Preferences is global, so what a test changes there is seen by other
 * forms too.
 */
#include "gui/editors/EditCodeForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/MessageBox.h"
#include "support/TempFolder.h"
#include "support/gui/MessageBoxes.h"
#include "values/Param.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace edit_code_form_test {
namespace {

using Boxes = kx9test::AnswerBoxes;
using Seen = std::vector<std::pair<std::string, std::string>>;

// The form shown (not modally) with a code, as the caller fills it.
class EditCodeFormTest : public kx9test::TempFolderTest {
protected:
    // gtest builds a new fixture for each test, so the flag, the memo and the line number state
    // never carry over from one test to the next.
    TEditCodeForm form;

    void SetUp() override {
        TempFolderTest::SetUp();
        Preferences.AppBeep = false;
        // A path that does not exist gives the help test a fixed message to expect and keeps a
        // real help window from opening.
        Preferences.HelpFileName = "/nonexistent/kx9-help/index.html";
    }
    void Show(const AnsiString& code) {
        // The text goes in before the form is shown, as a caller does it, and must leave
        // CodeModified false.
        form.SetMemoText(code);
        form.show();
        // Lets the events queued by show() run, so that the test acts on a form that is really up.
        QCoreApplication::processEvents();
    }
};

TEST_F(EditCodeFormTest, AnEmptyCodeChecksWithoutErrors) {
    Show("");
    Boxes boxes;
    form.CheckBtn->trigger();
    // Said() lists title and text of the boxes in order. The good result has an empty title, a
    // fault has the title "Error".
    EXPECT_EQ(boxes.Said(), (Seen{{"", "No errors found"}}));
    EXPECT_FALSE(form.CodeModified);
}

TEST_F(EditCodeFormTest, AnErrorIsReportedWithItsLine) {
    struct SCase {
        const char* code;
        // Null stands for code without an error.
        const char* message;
    };
    const SCase cases[] = {
        // The "do" on line 3 has no "while".
        {"int a;\r\nmain() {\r\n  do { a = 1; }\r\n}\r\n",
         "Syntax error: 'while' not found\r\nline 3 :   do { a = 1; }"},
        {"init() {\r\n}\r\nmain() {\r\nx = 1;\r\n",
         "Syntax error: '}' not found\r\nline 3 : main() {"},
        {"int a;\r\nmain() {\r\n  a = 1;\r\n}\r\n", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The form is not shown here: the check needs the memo's text and no visible window.
        form.SetMemoText(c.code);
        Boxes boxes;
        form.CheckBtn->trigger();
        const Seen expected =
            c.message ? Seen{{"Error", c.message}} : Seen{{"", "No errors found"}};
        EXPECT_EQ(boxes.Said(), expected);
        // Checking must not alter the code, its CR LF line ends included.
        EXPECT_EQ(form.MemoText(), c.code);
    }
}

// The check said "No errors found" for code whose run read "sum +" as sum and "u = " as 0, and
// then only warned of it; a block now refuses such code, and the check calls it an error.
TEST_F(EditCodeFormTest, CheckReportsAnOperandOrValueMissingAsAnError) {
    struct SCase {
        const char* code;
        const char* message;
    };
    // The first part of the message quotes the statement without its indent and semicolon, or
    // names the variable that gets no value; the second part quotes the whole line as it stands in
    // the memo.
    const SCase cases[] = {
        {"double sum, u;\r\nmain() {\r\n  u = sum +;\r\n}\r\n",
         "Syntax error: operand expected at the end of 'u = sum +'\r\nline 3 :   u = sum +;"},
        {"double u;\r\nmain() {\r\n  u = ;\r\n}\r\n",
         "Syntax error: no value assigned to 'u'\r\nline 3 :   u = ;"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        form.SetMemoText(c.code);
        Boxes boxes;
        form.CheckBtn->trigger();
        EXPECT_EQ(boxes.Said(), (Seen{{"Error", c.message}}));
        EXPECT_EQ(form.MemoText(), c.code);
    }
}

// Presses Enter in the next message box, keeping its text: the box's default button answers.
struct EnterInNextBox {
    // Stays empty when no box appears, so a missing question fails the comparison.
    std::string text;
    QTimer timer;
    EnterInNextBox() {
        // The box does not exist yet when this object is made, so the timer polls for it. The
        // ticks arrive inside the box's own modal loop while the click that opened it is still
        // waiting.
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Nothing modal yet, or not visible yet: try again at the next tick.
            if (!box || !box->isVisible()) return;
            // Stopped before the key goes out, so that a later tick cannot answer a second box.
            timer.stop();
            // The text is read first, since Return closes the box.
            text = box->text().toStdString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer.start();
    }
};

// OK took "u = 2*e + ;" without a word, and the run read it as "u = 2*e". Now OK shows the
// check's message and keeps such code only after Yes; No, and Enter, go back to the code.
TEST_F(EditCodeFormTest, OkAsksBeforeItKeepsCodeThatTheCheckFindsFaulty) {
    const AnsiString faulty = "double i;\r\nmain() {\r\n  i = i + e;\r\n  u = 2*e + ;\r\n}";
    const std::string question =
        "Syntax error: operand expected at the end of 'u = 2*e +'\r\nline 4 :   u = 2*e + ;"
        "\r\n\r\nA run will not start with this error.\r\nKeep the code as it is?";
    Show(faulty);
    QTest::keyClicks(form.CodeMemo, " ");
    {
        Boxes boxes({QMessageBox::No});
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        EXPECT_EQ(boxes.Said(), (Seen{{"Error", question}}));
    }
    EXPECT_TRUE(form.isVisible());
    // A refused OK must keep the flag, or closing the form afterwards would drop the change
    // without asking.
    EXPECT_TRUE(form.CodeModified);
    {
        // This time a real box is answered by its default button. The form staying open shows that
        // Enter means No.
        EnterInNextBox enter;
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        EXPECT_EQ(enter.text, question);
    }
    EXPECT_TRUE(form.isVisible());
    // A syntax error of the parser asks the same way.
    form.SetMemoText("main() {\r\n  u = 1\r\n}");
    {
        Boxes boxes({QMessageBox::No});
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        EXPECT_EQ(boxes.Said(), (Seen{{"Error", "Syntax error: ';' not found\r\nline 2 :   u = 1"
                                                "\r\n\r\nA run will not start with this "
                                                "error.\r\nKeep the code as it is?"}}));
    }
    EXPECT_TRUE(form.isVisible());
    // A line too long for the box is cut before the question, which the box shows whole.
    form.SetMemoText("u = " + std::string(2000, '1') + " +;");
    {
        // The 2000 digits would appear twice, once in the quoted statement and once in the quoted
        // line, so the uncut text would have over 4000 characters.
        Boxes boxes({QMessageBox::No});
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        // Must stop the test on failure, because seen[0] is read next.
        ASSERT_EQ(boxes.seen.size(), 1u);
        const std::string& said = boxes.seen[0].text;
        EXPECT_LE(said.size(), kx9::kMessageTextLimit);
        // These 50 characters end just before the first digit, so the start of the message has
        // survived the cut.
        EXPECT_EQ(said.substr(0, 50), "Syntax error: operand expected at the end of 'u = ");
        EXPECT_TRUE(said.ends_with("...\r\n\r\nA run will not start with this error.\r\n"
                                   "Keep the code as it is?"))
            << said;
    }
    EXPECT_TRUE(form.isVisible());
    // hide() takes the form away without the question that close() asks about changed code.
    form.hide();

    // Yes keeps the faulty code as typed.
    QTimer::singleShot(0, [] {
        // Runs inside the modal loop of Execute. The fixture's form was never modal, so the form
        // found here is the one that Execute shows.
        auto* f = qobject_cast<TEditCodeForm*>(QApplication::activeModalWidget());
        if (f) QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    AnsiString code = faulty;
    // In place before Execute starts, because OK is clicked and the question asked while that call
    // is still running.
    Boxes boxes({QMessageBox::Yes});
    EXPECT_TRUE(TEditCodeForm::Execute(nullptr, "X2.Code", code));
    EXPECT_EQ(boxes.Said(), (Seen{{"Error", question}}));
    EXPECT_EQ(code, faulty);
}

TEST_F(EditCodeFormTest, TheTemplateReplacesTheCode) {
    const AnsiString expected = "// Declare global variables here...\r\n\r\ninit() {\r\n"
                                "// Write initialization code here...\r\n\r\n}\r\n\r\nmain() {\r\n"
                                "// Write main code here...\r\n\r\n}\r\n";
    Show("");
    {
        Boxes boxes; // an empty memo asks nothing
        form.TemplateBtn->trigger();
        EXPECT_TRUE(boxes.seen.empty());
    }
    EXPECT_EQ(form.MemoText(), expected);
    // Even in an empty memo the template counts as a change to the caller's code.
    EXPECT_TRUE(form.CodeModified);
    // The template checks without errors.
    Boxes boxes;
    form.CheckBtn->trigger();
    EXPECT_EQ(boxes.Said(), (Seen{{"", "No errors found"}}));
}

// Enter at a question that would throw the code away keeps it.
TEST_F(EditCodeFormTest, EnterAtTheQuestionsThatDiscardCodeKeepsIt) {
    const AnsiString code = "main() {\r\nout1 = in1;\r\n}";
    Show(code);
    for (QAction* button : {form.ClearBtn, form.TemplateBtn}) {
        SCOPED_TRACE(button->text().toStdString());
        // The scripted answer is neither Yes nor No; byDefault then tells which button Enter would
        // press.
        Boxes boxes({QMessageBox::NoButton});
        button->trigger();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
        EXPECT_EQ(form.MemoText(), code);
    }
    // Set by hand because reject() has nothing to ask about while the code is unchanged.
    form.CodeModified = true;
    Boxes boxes({QMessageBox::NoButton});
    // In a QDialog the Escape key ends up in reject(), so this covers leaving by keyboard.
    form.reject();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.CodeModified);
}

TEST_F(EditCodeFormTest, ClearAndTemplateAskFirstAndNoLeavesTheCode) {
    const AnsiString code = "main() {\r\nout1 = in1;\r\n}";
    struct SCase {
        // A pointer to member lets the table name the button without a form; it is applied below
        // as form.*c.button.
        QAction* TEditCodeForm::*button;
        const char* question;
        const char* after; // after Yes
    };
    const SCase cases[] = {
        {&TEditCodeForm::ClearBtn, "Do you want to clear code?", ""},
        {&TEditCodeForm::TemplateBtn, "Do you want to clear code and set template?",
         TEditCodeForm::kTemplate},
    };
    Show(code);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.question);
        // The Yes of the previous case replaced the text and set the flag, so both are put back
        // for each case.
        form.SetMemoText(code);
        form.CodeModified = false;
        {
            // The inner block ends this object before the one that answers Yes is made, so the two
            // sets of answers do not overlap.
            Boxes boxes({QMessageBox::No});
            (form.*c.button)->trigger();
            EXPECT_EQ(boxes.Said(), (Seen{{"", c.question}}));
        }
        EXPECT_EQ(form.MemoText(), code);
        EXPECT_FALSE(form.CodeModified);
        Boxes boxes({QMessageBox::Yes});
        (form.*c.button)->trigger();
        EXPECT_EQ(boxes.Said(), (Seen{{"", c.question}}));
        // toPlainText() separates lines by a bare LF, and kTemplate is compared in that form;
        // MemoText() gives the same text with CR LF.
        EXPECT_EQ(form.CodeMemo->toPlainText().toStdString(), c.after);
        EXPECT_TRUE(form.CodeModified);
    }
    // Clear on an empty memo acts at once.
    form.SetMemoText("");
    form.CodeModified = false;
    Boxes boxes;
    form.ClearBtn->trigger();
    EXPECT_TRUE(boxes.seen.empty());
    // Clearing counts as a change even when there was nothing to clear.
    EXPECT_TRUE(form.CodeModified);
}

TEST_F(EditCodeFormTest, ClosingAfterTypingAsksAndNoKeepsTheFormOpen) {
    const char* question =
        "The code has been modified\nDo you want to exit without saving the code?";
    Show("x = 1;");
    EXPECT_FALSE(form.CodeModified); // the caller's text is no change
    QTest::keyClicks(form.CodeMemo, "y");
    ASSERT_TRUE(form.CodeModified);
    // A save to a file does not spare the question.
    form.SaveCodeFile(Path("saved.c"));
    {
        Boxes boxes({QMessageBox::No});
        // close() asks, and No has to cancel the close itself, not merely keep the text.
        form.close();
        EXPECT_EQ(boxes.Said(), (Seen{{"", question}}));
    }
    EXPECT_TRUE(form.isVisible());
    const AnsiString typed = form.MemoText();
    EXPECT_NE(typed, "x = 1;");
    {
        Boxes boxes({QMessageBox::Yes});
        form.close();
        EXPECT_EQ(boxes.Said(), (Seen{{"", question}}));
    }
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // Cancel and OK after changes ask nothing.
    for (QPushButton* TEditCodeForm::*button : {&TEditCodeForm::CancelBtn, &TEditCodeForm::OkBtn}) {
        // The form is reused after being closed, and typing must set the flag anew. The typed z
        // has to leave code that the check accepts, or OK would ask its own question.
        Show("x = 1;");
        QTest::keyClicks(form.CodeMemo, "z");
        Boxes boxes;
        QTest::mouseClick(form.*button, Qt::LeftButton);
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.CodeModified);
    }
    // Holds the result of the last round, so OkBtn must stay last in the list above.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(EditCodeFormTest, LineNumbersShowTheCodeReadOnlyAndGiveItBack) {
    // The tab shows that numbering keeps the indent as it is, and the missing final line break
    // shows whether the exact text comes back.
    const AnsiString code = "int a;\r\nmain() {\r\n\ta = 1;\r\n}";
    Show(code);
    form.LineNumbersBtn->trigger();
    EXPECT_TRUE(form.LineNumbersOn);
    EXPECT_TRUE(form.LineNumbersBtn->isChecked());
    // Numbers are set right in three columns, followed by a colon and a blank. The numbered view
    // ends its last line with a break that the code itself lacks.
    EXPECT_EQ(form.MemoText(), "  1: int a;\r\n  2: main() {\r\n  3: \ta = 1;\r\n  4: }\r\n");
    EXPECT_TRUE(form.CodeMemo->isReadOnly());
    for (QAction* a : {form.OpenBtn, form.SaveBtn, form.ClearBtn, form.TemplateBtn, form.CheckBtn,
                       form.FontBtn, form.ScriptHelp})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The memo now holds numbers mixed with code; OK stays off so that they cannot be handed back
    // as code.
    EXPECT_FALSE(form.OkBtn->isEnabled());
    EXPECT_TRUE(form.CancelBtn->isEnabled());
    EXPECT_TRUE(form.LineNumbersBtn->isEnabled());
    // Typing changes nothing.
    QTest::keyClicks(form.CodeMemo, "q");
    EXPECT_EQ(form.MemoText(), "  1: int a;\r\n  2: main() {\r\n  3: \ta = 1;\r\n  4: }\r\n");

    form.LineNumbersBtn->trigger();
    EXPECT_FALSE(form.LineNumbersOn);
    EXPECT_FALSE(form.LineNumbersBtn->isChecked());
    // Equal to the original again, without the line break that the numbered view added.
    EXPECT_EQ(form.MemoText(), code);
    EXPECT_FALSE(form.CodeMemo->isReadOnly());
    EXPECT_TRUE(form.OkBtn->isEnabled());
    EXPECT_TRUE(form.CheckBtn->isEnabled());
    // The code counts as changed, so the close box asks.
    EXPECT_TRUE(form.CodeModified);

    // From line 1000 on the numbers take four columns.
    AnsiString many;
    for (int i = 1; i <= 1000; ++i)
        many += "x\r\n";
    form.SetMemoText(many);
    form.LineNumbersBtn->trigger();
    const AnsiString numbered = form.MemoText();
    EXPECT_EQ(numbered.substr(0, 8), "  1: x\r\n");
    EXPECT_NE(numbered.find("\r\n999: x\r\n1000: x\r\n"), AnsiString::npos);
    form.LineNumbersBtn->trigger();
    EXPECT_EQ(form.MemoText(), many);

    // A new showing starts with the numbers off and everything enabled.
    form.LineNumbersBtn->trigger();
    // Hidden with the numbers still on, so the next showing has to reset the flag, the button and
    // the read-only state.
    form.hide();
    Show(code);
    EXPECT_FALSE(form.LineNumbersOn);
    EXPECT_FALSE(form.LineNumbersBtn->isChecked());
    EXPECT_TRUE(form.OkBtn->isEnabled());
    EXPECT_FALSE(form.CodeMemo->isReadOnly());
}

TEST_F(EditCodeFormTest, CodeFilesAreReadAndWrittenWithCrLf) {
    const std::string file = Path("code.c");
    Show("int a;\nmain() {\n}");
    form.CodeModified = false;
    // The save dialog offers C code first.
    QString title, filter;
    QStringList filters;
    // This hook takes the place of running the dialog: it gets the dialog fully set up and returns
    // the chosen path, an empty one meaning cancelled.
    form.RunFileDialog = [&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        filter = dialog.selectedNameFilter();
        return AnsiString(file);
    };
    form.SaveBtn->trigger();
    EXPECT_EQ(title, "Save code");
    EXPECT_EQ(filter, "C code (*.c)");
    EXPECT_EQ(filters.size(), 3);
    EXPECT_FALSE(form.CodeModified);
    // The LF line ends become CR LF in the file, and the last line gets a break it did not have in
    // the memo.
    EXPECT_EQ(ReadBytes(file), "int a;\r\nmain() {\r\n}\r\n");

    form.SetMemoText("");
    form.CodeModified = false;
    form.OpenBtn->trigger();
    EXPECT_EQ(title, "Open code");
    EXPECT_EQ(filters.value(0), "All text files (*.txt *.c)");
    EXPECT_EQ(form.MemoText(), "int a;\r\nmain() {\r\n}\r\n");
    // Text read from a file differs from what the caller gave, so it counts as a change.
    EXPECT_TRUE(form.CodeModified);

    // A file that cannot be read leaves the memo empty.
    form.RunFileDialog = [&](QFileDialog&) { return AnsiString(Path("none.c")); };
    // Lives to the end of the test, so the boxes add up: the failed open is seen[0] and the failed
    // save seen[1].
    Boxes boxes;
    form.OpenBtn->trigger();
    EXPECT_EQ(boxes.Said(), (Seen{{"Open code", "Error: Cannot open file"}}));
    EXPECT_EQ(form.MemoText(), "");
    // A file that cannot be written leaves the memo.
    form.SetMemoText("x = 1;");
    // The folder does not exist, so the file cannot be created.
    form.RunFileDialog = [&](QFileDialog&) { return AnsiString(Path("no/such/x.c")); };
    form.SaveBtn->trigger();
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].title, "Save code");
    // rfind with position 0 tests for a prefix; the reason that follows is left open.
    EXPECT_EQ(boxes.seen[1].text.rfind("Error: ", 0), 0u);
    EXPECT_EQ(form.MemoText(), "x = 1;");
    // A cancelled dialog does nothing.
    form.RunFileDialog = [](QFileDialog&) { return AnsiString(); };
    form.OpenBtn->trigger();
    EXPECT_EQ(form.MemoText(), "x = 1;");
}

TEST_F(EditCodeFormTest, AnAppliedFontStaysWhenTheFontDialogIsCancelled) {
    // Kept so that the global font can be put back at the end for later tests.
    const kx9::CFont old = Preferences.CodeFont;
    Show("x = 1;");
    // Derived from the current size, so it is sure to differ from it.
    const int size = old.size + 5;
    QTimer::singleShot(0, [size] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        QFont f = dialog->currentFont();
        f.setPointSize(size);
        dialog->setCurrentFont(f);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        // Without an Apply button nothing is applied and the size checks below fail; the dialog is
        // still closed, so the test does not hang.
        if (QPushButton* apply = box ? box->button(QDialogButtonBox::Apply) : nullptr)
            apply->click();
        // Cancelling after Apply must not roll the font back.
        dialog->reject();
    });
    form.FontBtn->trigger();
    EXPECT_EQ(Preferences.CodeFont.size, size);
    EXPECT_EQ(form.CodeMemo->font().pointSize(), size);
    // The next showing uses it too.
    form.hide();
    // A second form has no memo font of its own from before, so the size it shows must come from
    // Preferences.
    TEditCodeForm other;
    other.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(other.CodeMemo->font().pointSize(), size);
    Preferences.CodeFont = old;
}

// The only case that asks for help: the missing help file is reported once per run.
TEST_F(EditCodeFormTest, HelpFindsTheWordAtTheCaretAndReportsTheMissingHelpFile) {
    Show("int a;\r\n  while (a < 3) a = a + 1;\r\n\r\nreturn a;\r\nfoo\r\n");
    form.activateWindow();
    // Qt delivers shortcut keys to the active window, so the test waits for that before pressing
    // F1.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Line and column count from 0, and a column is a number of characters from the start of the
    // line.
    auto caret = [&](int line, int column) {
        QTextCursor c(form.CodeMemo->document()->findBlockByNumber(line));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        form.CodeMemo->setTextCursor(c);
    };
    caret(1, 4); // inside "while" of an indented line
    {
        Boxes boxes;
        QTest::keyClick(form.CodeMemo, Qt::Key_F1);
        EXPECT_EQ(boxes.Said(),
                  (Seen{{"Help", "Help file not found:\n/nonexistent/kx9-help/index.html"}}));
    }
    EXPECT_EQ(form.property("helpContext").toInt(), 253);
    // Made after the one report of the missing file, so it must stay empty through all the cases
    // below. The F1 press therefore has to come first.
    Boxes boxes;
    struct SCase {
        int line, column, context;
    };
    const SCase cases[] = {
        {1, 7, 253},  // just after "while"
        {1, 1, 250},  // between two blanks
        {2, 0, 250},  // an empty line
        {3, 2, 2581}, // "return"
        {4, 1, 250},  // a word the help does not know
        {0, 1, 231},  // "int"
    };
    for (const SCase& c : cases) {
        caret(c.line, c.column);
        // The context is both returned and left in the form's property, and the two must agree.
        EXPECT_EQ(form.ScriptHelpExecute(), c.context) << c.line << "," << c.column;
        EXPECT_EQ(form.property("helpContext").toInt(), c.context);
    }
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_FALSE(form.CodeModified);
}

TEST_F(EditCodeFormTest, ExecuteGivesTheCodeBackOnlyAfterOk) {
    auto drive = [](bool ok) {
        // ok is captured by value, because drive has already returned when the timer fires inside
        // Execute.
        QTimer::singleShot(0, [ok] {
            auto* f = qobject_cast<TEditCodeForm*>(QApplication::activeModalWidget());
            if (!f) return;
            // Typing goes in at the caret, so it is moved behind the given code first.
            f->CodeMemo->moveCursor(QTextCursor::End);
            QTest::keyClicks(f->CodeMemo, "b = 2;");
            QTest::mouseClick(ok ? f->OkBtn : f->CancelBtn, Qt::LeftButton);
        });
    };
    AnsiString code = "a = 1;\n";
    drive(false);
    EXPECT_FALSE(TEditCodeForm::Execute(nullptr, "C1.Code", code));
    // Cancel leaves the caller's string untouched, down to its bare LF.
    EXPECT_EQ(code, "a = 1;\n");
    drive(true);
    EXPECT_TRUE(TEditCodeForm::Execute(nullptr, "C1.Code", code));
    EXPECT_EQ(code, "a = 1;\r\nb = 2;");
}

// The code block's code edited as the parameter list will: the editor's OK, the row's flag
// from the document, and the host's undo step; Ctrl+Z brings the old code back.
TEST_F(EditCodeFormTest, ACodeTakenFromTheEditorIsUndoneAndRedone) {
    CGuiDoc doc;
    CCmp* block = doc.m_doc->cmps->AddCmp("X_C");
    ASSERT_NE(block, nullptr);
    CParamRows rows = block->GetParamsList();
    CParam* row = rows.Find("Code");
    ASSERT_NE(row, nullptr);
    *row->Text() = "a = 1;";
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<TEditCodeForm*>(QApplication::activeModalWidget());
        if (!f) return;
        f->CodeMemo->moveCursor(QTextCursor::End);
        QTest::keyClicks(f->CodeMemo, " b = 2;");
        QTest::mouseClick(f->OkBtn, Qt::LeftButton);
    });
    // The editor works on a copy; the row changes when StoreEditedCode puts the result into it.
    AnsiString code = *row->Text();
    ASSERT_TRUE(TEditCodeForm::Execute(nullptr, "C1.Code", code));
    ASSERT_TRUE(doc.StoreEditedCode(block, *row, code));
    // Opening the step, adding the row and marking the document make up one undo step, so a single
    // Undo below restores the old code.
    doc.StartUndo();
    doc.AddUndo("param_cmp", block, row);
    doc.Modified();
    EXPECT_EQ(*row->Text(), "a = 1; b = 2;");
    EXPECT_TRUE(doc.m_modified);
    ASSERT_TRUE(doc.Undo(true, true));
    EXPECT_EQ(*row->Text(), "a = 1;");
    ASSERT_TRUE(doc.Redo(true));
    EXPECT_EQ(*row->Text(), "a = 1; b = 2;");
}

} // namespace
} // namespace edit_code_form_test
