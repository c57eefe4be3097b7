/*
 * Tests the parameter table, in which the current row gets an edit box, a combo box or no editor
 * at all, depending on the kind of its value. The rows hold untyped pointers to the values, and an
 * entry travels from the editor through OnParamChanged to AcceptParam, which writes it into the
 * value that the tests then read. The fixture plays the host window in that path and counts the
 * calls. Rows and values belong to the caller and must stay alive while the frame is bound to
 * them. Dialogs are answered by handlers that have to be in place before the key press or click
 * that opens them.
 */
#include "gui/shell/ParamListFrame.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/editors/EditStringsForm.h"
#include "gui/schematic/RenameForm.h"
#include "support/gui/ModalDriver.h"
#include "values/Formula.h"
#include "values/NameValue.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace param_list_frame_test {
namespace {

// The null ends the list, so the valid indexes are 0 for "Fast" and 1 for "Slow".
const char* const kChoiceTexts[] = {"Fast", "Slow", nullptr};

// Values of every kind, and a table of rows bound to them.
struct SValues {
    CFormula r, c, v;
    std::int32_t active = 0;
    // The blank before the 2 and the empty third item are there for the list editor test, which
    // expects both to be gone after OK.
    AnsiString list = "1, 2,,3";
    AnsiString file;
    AnsiString trace = "V(1)";
    SText slope{0, kChoiceTexts};
    // The rows point at the other members of this same object, so a copy of SValues would still
    // edit the values of the original.
    std::vector<CParam> rows;

    SValues() {
        r.SetVal(1000.0);
        c.SetVal(1e-9);
        v.SetVal(5.0);
        Add(CParam::kFormula, "R", "Ohm", &r);                // 0
        Add(CParam::kFormula, "C", "F", &c);                  // 1
        Add(CParam::kOnOff, "Active", nullptr, &active);      // 2
        Add(CParam::kTextList, "X", nullptr, &list);          // 3
        Add(CParam::kSubcircuitFile, "File", nullptr, &file); // 4
        Add(CParam::kTrace, "Trace", nullptr, &trace);        // 5
        Add(CParam::kChoice, "Slope", nullptr, &slope);       // 6
        Add(CParam::kFormula, "V", "V", &v);                  // 7
        // A default row marks the end. InitParamList gets a bare pointer without a count, so a
        // table lacking this row would be read past its end. The eight rows before it give a
        // ParamCount of 8.
        rows.emplace_back();
    }
    void Add(int kind, const char* name, const char* unit, void* value) {
        CParam p(kind, name, unit);
        // The pointer has no type, so the kind alone tells the frame what it points to: a
        // CFormula, an int32, a string or an SText. Kind and value must therefore be changed
        // together.
        p.value = value;
        rows.push_back(p);
    }
};

// A frame on a document with a host that records the undo point and stores, as the windows do.
struct Fixture {
    SPreferences keep = Preferences;
    CGuiDoc doc;
    SValues values;
    // Declared after doc and values, so it is destroyed before them and does not outlive what it
    // points to.
    TParamListFrame frame;
    int changes = 0;
    int enters = 0;

    Fixture() {
        frame.OnParamChanged = [this](CParam* row, QWidget* control) {
            ++changes;
            // The frame reports an entry and leaves storing it to the host. Without this call the
            // count would rise but the value would stay as it was.
            frame.AcceptParam(row, control, &doc);
        };
        frame.OnParamEnter = [this] { ++enters; };
        // This puts the splitter at x = 60, where the splitter test presses the mouse.
        frame.ParamWidth = 60;
        frame.SetFont(Preferences.CirElemFont);
        SetPaintHeight(200);
        frame.show();
        // Active, so that the edit box has the focus and loses it when it is hidden.
        frame.activateWindow();
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        // Runs before the members are destroyed, so the document is not torn down with the made-up
        // thread pointer even if a test stops in the middle of a run.
        doc.m_tranThread = nullptr;
        doc.m_tranRunning = false;
        Preferences = keep;
    }
    void SetPaintHeight(int h) {
        // Adds the border at the top and bottom, so that the paint box itself is h high. With a
        // border of 1, a height of 100 needs a frame of 102.
        frame.resize(260, h + 2 * frame.Panel->frameWidth());
        QCoreApplication::processEvents();
    }
    // Font size 8 (rows of 19 pixels) in a paint box 100 pixels high: five whole rows.
    void FiveRowsOfSize8() {
        kx9::CFont font = Preferences.CirElemFont;
        font.size = 8;
        frame.SetFont(font);
        SetPaintHeight(100);
    }
    void Bind(CCmp* cmp = nullptr) { frame.InitParamList(&doc, values.rows.data(), cmp); }
    // Types text into the current row's edit box and presses a key there.
    void Type(const char* text, Qt::Key key = Qt::Key_Return) {
        frame.ParamEdit->setFocus();
        // Selecting and deleting first makes the text replace the old entry. An empty text
        // therefore leaves an empty box when the key is pressed.
        frame.ParamEdit->selectAll();
        QTest::keyClick(frame.ParamEdit, Qt::Key_Backspace);
        QTest::keyClicks(frame.ParamEdit, text);
        QTest::keyClick(frame.ParamEdit, key);
    }
    void SetRunning(bool on) {
        // Its address merely serves as a non-null thread pointer. It refers to an int, so nothing
        // may use it as a CTranThread.
        static int fakeWorker = 0;
        doc.m_tranThread = on ? reinterpret_cast<CTranThread*>(&fakeWorker) : nullptr;
        doc.m_tranRunning = on;
    }
};

TEST(ParamListFrame, BindingShowsTheFirstRowsEditorWithoutFocusAndNoRowsShowNothing) {
    Fixture f;
    // A null table is valid and means no rows: Index becomes -1, and Edit must then do nothing
    // instead of opening an editor for a row that does not exist.
    f.frame.InitParamList(&f.doc, nullptr, nullptr);
    EXPECT_EQ(f.frame.ParamCount, 0);
    EXPECT_EQ(f.frame.Index, -1);
    f.frame.Edit();
    EXPECT_FALSE(f.frame.ParamEdit->isVisible());
    EXPECT_FALSE(f.frame.ParamComboBox->isVisible());

    f.Bind();
    EXPECT_EQ(f.frame.ParamCount, 8);
    EXPECT_EQ(f.frame.Index, 0);
    EXPECT_TRUE(f.frame.ParamEdit->isVisible());
    // Binding happens whenever the host shows another object, so it must not pull the keyboard
    // away from where the user is working.
    EXPECT_FALSE(f.frame.ParamEdit->hasFocus());
    EXPECT_EQ(f.frame.ParamEdit->text(), QString::fromStdString(f.values.r.OutValue()));
    EXPECT_EQ(f.frame.ActiveEditor, f.frame.ParamEdit);
}

TEST(ParamListFrame, RowHeightFollowsTheFontSize) {
    Fixture f;
    // The steps are uneven: from size 8 to 9 a row grows by one pixel, from 9 to 10 by two.
    const std::pair<int, int> sizes[] = {{8, 19}, {10, 22}, {9, 20}, {7, 18}};
    for (const auto& [size, height] : sizes) {
        kx9::CFont font = Preferences.CirElemFont;
        font.size = size;
        f.frame.SetFont(font);
        EXPECT_EQ(f.frame.RowHeight, height) << size;
    }
}

TEST(ParamListFrame, FiveRowsOfNineteenFitAHundredPixelsAndTheScrollBarComesFromSix) {
    Fixture f;
    f.FiveRowsOfSize8();
    for (int count : {5, 6}) {
        std::vector<CParam> rows(f.values.rows.begin(), f.values.rows.begin() + count);
        rows.emplace_back();
        f.frame.InitParamList(&f.doc, rows.data(), nullptr);
        // Five rows take 5 * 19 = 95 of the 100 pixels, while six would need 114. Only whole rows
        // count, so the number stays 5 and the sixth row brings the scroll bar.
        EXPECT_EQ(f.frame.VisibleCount, 5) << count;
        EXPECT_EQ(f.frame.ParamScrollBar->isVisible(), count == 6) << count;
    }
}

TEST(ParamListFrame, PageKeysMoveByTheVisibleRowsLessOne) {
    Fixture f;
    f.FiveRowsOfSize8();
    // Ten numeric rows.
    std::vector<CFormula> numbers(10);
    std::vector<CParam> rows;
    for (CFormula& n : numbers) {
        rows.emplace_back(CParam::kFormula, "N", nullptr);
        // The vector of numbers already has its final size, so the addresses stored here stay
        // valid.
        rows.back().value = &n;
    }
    rows.emplace_back();
    f.frame.InitParamList(&f.doc, rows.data(), nullptr);
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // With five rows in view a page is four: 9 goes to 5 and 0 goes to 4. Moves stop at the ends,
    // so 7 + 4 = 11 becomes 9, the last row.
    const Case cases[] = {{9, Qt::Key_PageUp, 5},  {0, Qt::Key_PageDown, 4},
                          {0, Qt::Key_PageUp, 0},  {9, Qt::Key_PageDown, 9},
                          {3, Qt::Key_Up, 2},      {9, Qt::Key_Down, 9},
                          {7, Qt::Key_PageDown, 9}};
    for (const Case& c : cases) {
        f.frame.SetIndex(c.from);
        QTest::keyClick(f.frame.ParamEdit, c.key);
        EXPECT_EQ(f.frame.Index, c.to) << c.from << " " << c.key;
        // The current row is always in view.
        EXPECT_GE(f.frame.Index, f.frame.StartIndex);
        EXPECT_LT(f.frame.Index, f.frame.StartIndex + f.frame.VisibleCount);
    }
    // Leaving a row whose text was not touched must not count as an entry, or moving through the
    // table would record undo points.
    EXPECT_EQ(f.changes, 0);
}

TEST(ParamListFrame, AnExpressionIsEvaluatedOnceAndOnlyItsNumberStays) {
    Fixture f;
    f.Bind();
    f.Type("2*3");
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.values.r.value, 6.0);
    // The formula keeps the result 6 and not the expression, so "2*3" cannot be seen or evaluated
    // again later.
    EXPECT_EQ(f.values.r.text, "");
    EXPECT_EQ(f.frame.ParamEdit->text(), "6");
    EXPECT_EQ(f.enters, 1);
    // The same text again is no change.
    f.Type("6");
    EXPECT_EQ(f.changes, 1);
}

TEST(ParamListFrame, AnExpressionThatFailsAsksAgainAndCancelKeepsTheOldValue) {
    Fixture f;
    f.Bind();
    QString caption, upper, label, text;
    // Set up before typing, because the Return key inside Type opens the dialog and comes back
    // after it has been answered.
    kx9test::AnswerNextModal<TRenameForm>([&](TRenameForm& d) {
        caption = d.windowTitle();
        upper = d.ErrorLabel->text();
        label = d.Label->text();
        text = d.Edit->text();
        d.CancelBtn->click();
    });
    f.Type("1/0");
    EXPECT_EQ(caption, "Parameter");
    EXPECT_EQ(upper, "Division by zero");
    EXPECT_EQ(label, "Enter new expression :");
    EXPECT_EQ(text, "1/0");
    // The failed expression never reaches the value: it is still 1000 and not marked as invalid.
    EXPECT_EQ(f.values.r.value, 1000.0);
    EXPECT_FALSE(f.values.r.invalid);

    // OK with a text that evaluates stores it.
    kx9test::AnswerNextModal<TRenameForm>([&](TRenameForm& d) {
        d.Edit->setText("4.7k");
        d.OkBtn->click();
    });
    f.Type("1/0");
    // The text from the dialog is what counts, not the "1/0" typed in the box. The suffix k
    // multiplies by 1000, so 4.7k gives 4700.
    EXPECT_EQ(f.values.r.value, 4700.0);
}

TEST(ParamListFrame, NumbersOverInvalidAndEmptyEntries) {
    Fixture f;
    f.values.r.invalid = true;
    f.values.r.text = "=X*2";
    f.Bind();
    // An invalid value shows this marker instead of its number or its text. Entering a plain
    // number clears the mark.
    EXPECT_EQ(f.frame.ParamEdit->text(), "#VAL");
    f.Type("10");
    EXPECT_FALSE(f.values.r.invalid);
    EXPECT_EQ(f.values.r.value, 10.0);
    EXPECT_EQ(f.frame.ParamEdit->text(), "10");

    // An empty entry keeps the number of a value that may not be empty ...
    f.Type("");
    EXPECT_EQ(f.values.r.value, 10.0);
    EXPECT_EQ(f.frame.ParamEdit->text(), "10");
    // ... and empties one that may.
    f.values.r.empty = true;
    f.Type("");
    EXPECT_TRUE(f.values.r.IsEmpty());
    EXPECT_EQ(f.frame.ParamEdit->text(), "");
}

TEST(ParamListFrame, EscRestoresTheStoredValue) {
    Fixture f;
    f.Bind();
    f.Type("33", Qt::Key_Escape);
    EXPECT_EQ(f.frame.ParamEdit->text(), QString::fromStdString(f.values.r.OutValue()));
    EXPECT_EQ(f.values.r.value, 1000.0);
    // Esc also calls OnParamEnter, so a host cannot take that call as a sign that something was
    // stored.
    EXPECT_EQ(f.enters, 1);
}

TEST(ParamListFrame, AChoiceIsStoredAtOnceAndATraceRowShowsNoEditor) {
    Fixture f;
    f.Bind();
    f.frame.SetIndex(2);
    ASSERT_EQ(f.frame.ActiveEditor, f.frame.ParamComboBox);
    EXPECT_EQ(f.frame.ParamComboBox->itemText(0), "Off");
    EXPECT_EQ(f.frame.ParamComboBox->itemText(1), "On");
    f.frame.ParamComboBox->setCurrentIndex(1);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
    // sends it itself. The index is stored at once, without Return: 1 stands for "On" here and for
    // "Slow" in row 6.
    emit f.frame.ParamComboBox->activated(1);
    EXPECT_EQ(f.values.active, 1);
    EXPECT_EQ(f.changes, 1);

    f.frame.SetIndex(6);
    f.frame.ParamComboBox->setCurrentIndex(1);
    emit f.frame.ParamComboBox->activated(1);
    EXPECT_EQ(f.values.slope.index, 1);

    // A trace row can be the current row, but it has no editor, so ActiveEditor is null and code
    // using it must allow for that.
    f.frame.SetIndex(5);
    EXPECT_EQ(f.frame.Index, 5);
    EXPECT_EQ(f.frame.ActiveEditor, nullptr);
    EXPECT_FALSE(f.frame.ParamEdit->isVisible());
    EXPECT_FALSE(f.frame.ParamComboBox->isVisible());
}

TEST(ParamListFrame, TheSplitterStopsTwentyPixelsFromTheLeft) {
    Fixture f;
    f.Bind();
    QWidget* box = f.frame.ParamPaintBox;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_EQ(f.frame.DragMode, 7);
    // Built by hand so that it reports the left button as held during the move, as in a real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(f.frame.DragMode, 0);
    // The mouse went to x = 5, but the width is held at its minimum of 20.
    EXPECT_EQ(f.frame.ParamWidth, 20);
    // A click away from the splitter selects a row.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(100, f.frame.RowHeight + 5));
    EXPECT_EQ(f.frame.Index, 1);
}

TEST(ParamListFrame, NothingIsEditedOrStoredDuringARun) {
    Fixture f;
    f.Bind();
    // Leaves an entry that has not been confirmed, so that Accept further down would have
    // something to store if the run did not prevent it.
    f.frame.ParamEdit->setText("22");
    f.SetRunning(true);
    // The document's state and the frame's own switch are separate. The document is set first,
    // then the frame is told, both at the start and at the end of the run.
    f.frame.SetRunningParams(true);
    EXPECT_FALSE(f.frame.ParamEdit->isVisible());
    f.frame.SetIndex(1);
    EXPECT_FALSE(f.frame.ParamEdit->isVisible());
    f.frame.Accept();
    EXPECT_EQ(f.changes, 0);
    f.SetRunning(false);
    f.frame.SetRunningParams(false);
    f.frame.SetIndex(1);
    EXPECT_TRUE(f.frame.ParamEdit->isVisible());
}

TEST(ParamListFrame, TheListButtonEditsItemByItemAndAnUntouchedListCountsAsChanged) {
    Fixture f;
    CCmp* cmp = f.doc.m_doc->cmps->AddCmp("R_R");
    f.Bind(cmp);
    f.frame.SetIndex(3);
    ASSERT_TRUE(f.frame.EditBtn->isVisible());
    // The list cannot be typed into directly; it is changed through the button beside it.
    EXPECT_TRUE(f.frame.ParamEdit->isReadOnly());
    std::vector<AnsiString> lines;
    QString caption;
    kx9test::AnswerNextModal<TEditStringsForm>([&](TEditStringsForm& e) {
        caption = e.windowTitle();
        lines = e.Lines();
        e.OkBtn->click();
    });
    f.frame.EditBtn->click();
    EXPECT_EQ(caption, QString::fromStdString(cmp->name + ".X"));
    EXPECT_EQ(lines, (std::vector<AnsiString>{"1", " 2", "", "3"}));
    // The dialog gets the list split at its commas, with the blank and the empty item kept. On OK
    // the items are trimmed, empty ones dropped and the rest joined, so "1, 2,,3" becomes "1,2,3"
    // and counts as a change although nobody edited a line.
    EXPECT_EQ(f.values.list, "1,2,3");
    EXPECT_EQ(f.changes, 1);

    // Cancel changes nothing.
    kx9test::AnswerNextModal<TEditStringsForm>([](TEditStringsForm& e) { e.CancelBtn->click(); });
    f.frame.EditBtn->click();
    EXPECT_EQ(f.changes, 1);
}

TEST(ParamListFrame, AFileInTheDocumentsFolderIsStoredByItsName) {
    Fixture f;
    CCmp* cmp = f.doc.m_doc->cmps->AddCmp("R_R");
    f.Bind(cmp);
    f.frame.SetIndex(4);
    ASSERT_TRUE(f.frame.OpenBtn->isVisible());
    QString title;
    QStringList filters;
    AnsiString chosen = "/Work/sub.kx9";
    // Takes the place of running the dialog. It receives the dialog already set up, so title and
    // filters can be read, and its result is used as the chosen path. It captures chosen by
    // reference, so the loop can change the answer.
    f.frame.RunFileDialog = [&](QFileDialog& d) {
        title = d.windowTitle();
        filters = d.nameFilters();
        return chosen;
    };
    struct Case {
        const char* docFile;
        const char* chosen;
        const char* stored;
    };
    // In the document's own folder just the name is stored, without the extension, and "/Work"
    // matches "/work" despite the capital. An unsaved document has no folder to compare with, so
    // the full path stays, as it does for a file from another folder.
    const Case cases[] = {
        {"/work/main.kx9", "/Work/sub.kx9", "sub"},
        {"", "/Work/sub.kx9", "/Work/sub.kx9"},
        {"/work/main.kx9", "/other/sub.kx9", "/other/sub.kx9"},
    };
    for (const Case& c : cases) {
        f.doc.m_doc->file_name = c.docFile;
        chosen = c.chosen;
        f.frame.OpenBtn->click();
        EXPECT_EQ(f.values.file, c.stored) << c.docFile << " " << c.chosen;
    }
    EXPECT_EQ(title, QString::fromStdString(cmp->name + ".File"));
    EXPECT_EQ(filters, QStringList({"kx9 schematic (*.kx9)", "All files (*.*)"}));

    // With an attachment the row is grey and its button disabled.
    cmp->attachment = "x";
    // Selecting the row again makes the frame look at the component anew and pick up the
    // attachment.
    f.frame.SetIndex(4);
    EXPECT_FALSE(f.frame.OpenBtn->isEnabled());
    EXPECT_TRUE(f.frame.ParamEdit->isReadOnly());
}

TEST(ParamListFrame, ADataFileBesideTheDocumentKeepsItsExtension) {
    Fixture f;
    CCmp* cmp = f.doc.m_doc->cmps->AddCmp("R_R");
    AnsiString file;
    // The second, default row ends the table. The first becomes current on binding, so the open
    // button belongs to it without a call to SetIndex.
    CParam rows[2] = {{CParam::kDataFile, "File", nullptr}, {}};
    rows[0].value = &file;
    f.frame.InitParamList(&f.doc, rows, cmp);
    // Set after binding, which works because the document's folder is looked up when a file is
    // chosen.
    f.doc.m_doc->file_name = "/data/main.kx9";
    f.frame.RunFileDialog = [](QFileDialog&) -> AnsiString { return "/data/data.csv"; };
    f.frame.OpenBtn->click();
    // The folder is dropped as for a subcircuit, but ".csv" stays, whereas "/Work/sub.kx9" was cut
    // down to "sub".
    EXPECT_EQ(file, "data.csv");
}

} // namespace
} // namespace param_list_frame_test
