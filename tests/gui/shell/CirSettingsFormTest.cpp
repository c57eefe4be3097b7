/*
 * Drives the schematic settings dialog against a document and checks what reaches that document,
 * and when. Showing a page fills its fields from the document, typing enables Apply, and Apply
 * checks the entries before it stores them, marks the document modified and, for the logic levels,
 * sets bit 4 in the calculation's commands. Leaving a page or pressing Esc drops what was typed,
 * so each page has to be applied before the next is shown. The later tests reach the dialog
 * through the schematic window and change levels around a real transient run, which needs its
 * thread to end before the shared Preferences are put back.
 */
#include "gui/shell/CirSettingsForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Thread.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/DialogLayout.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/MessageBoxes.h"
#include "support/gui/RcSheet.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cir_settings_form_test {
namespace {

// A document bound to a dialog shown without its modal loop.
struct SBound {
    // Declared before the form, so it is destroyed after it: the dialog never outlives the
    // document it points to.
    CGuiDoc doc;
    TCirSettingsForm form;

    // The name and the binding come before show(), because showing is when the dialog reads its
    // document. A test that changes the document afterwards has to show the page or the dialog
    // again.
    SBound() {
        doc.m_doc->doc_name = "amp";
        form.GuiDoc = &doc;
        form.show();
        QCoreApplication::processEvents();
    }
    // Hides the dialog while its document is still bound and only then cuts the link, so the form
    // is destroyed without one.
    ~SBound() {
        form.hide();
        form.GuiDoc = nullptr;
    }
};

std::vector<std::string> Nodes(QTreeWidget* tree) {
    std::vector<std::string> nodes;
    // The iterator visits a parent before its children. The indent tells only top level from
    // below: a grandchild would get the same two spaces as a child.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.push_back(((*it)->parent() ? "  " : "") + (*it)->text(0).toStdString());
    return nodes;
}

TEST(CirSettingsForm, ShowsTheDocumentPageFirstWithTheDocumentsName) {
    SBound b;
    b.doc.m_doc->file_name = "/home/ada/amp.kx9";
    b.doc.m_created = "2026-01-02 10:00";
    // SBound has already shown the dialog once, before the path and the creation time were set.
    // Showing it again makes it read them.
    b.form.hide();
    b.form.show();
    EXPECT_EQ(b.form.windowTitle(), " amp - Settings");
    // The blank after "Components" belongs to the expected text, as does the one that starts the
    // window title above.
    EXPECT_EQ(Nodes(b.form.TreeView),
              (std::vector<std::string>{"Document", "  Summary", "  Components ", "  Library"}));
    EXPECT_EQ(b.form.SettingsPageControl->currentWidget(), b.form.DocumentTabSheet);
    EXPECT_EQ(b.form.LocationEdit->text(), "/home/ada/amp.kx9");
    EXPECT_TRUE(b.form.LocationEdit->isReadOnly());
    EXPECT_EQ(b.form.CreatedLabel->text(), "2026-01-02 10:00");
    EXPECT_FALSE(b.form.ApplyBtn->isEnabled());
}

// The three levels are stored together or not at all: one bad entry also discards the two good
// ones. Accepted sets must satisfy low < threshold < high, with equality refused at both ends.
TEST(CirSettingsForm, TheLevelsAreStoredOnlyWhenAllThreePass) {
    struct SCase {
        const char *low, *high, *threshold;
        const char* message; // empty: accepted
        // Stay 0 in the refused cases, where they are not read.
        double storedLow = 0, storedHigh = 0, storedThreshold = 0;
    };
    // Order matters when two rules are broken: with 5, 1 and 2.5 the threshold is also below the
    // low level, yet the message is about the high level. "1m" is read as 1e-3, and negative
    // levels are fine, as -1, 1 and 0 show.
    const SCase cases[] = {
        {"0", "5", "2.5", "", 0.0, 5.0, 2.5},
        {"1m", "3.3", "1.65", "", 1e-3, 3.3, 1.65},
        {"-1", "1", "0", "", -1.0, 1.0, 0.0},
        {"5", "5", "2.5", "High level <= Low level"},
        {"5", "1", "2.5", "High level <= Low level"},
        {"0", "5", "0", "Threshold <= Low level"},
        {"1", "3", "0.5", "Threshold <= Low level"},
        {"0", "5", "5", "Threshold >= High level"},
        {"0", "5", "7", "Threshold >= High level"},
        {"inf", "5", "2.5", "Low level:\nInfinite value not allowed"},
        {"0", "inf", "2.5", "High level:\nInfinite value not allowed"},
        {"0", "5", "-inf", "Threshold:\nInfinite value not allowed"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.low) + " " + c.high + " " + c.threshold);
        // A new document and dialog for each case, so the modified flag and the command bits at
        // the end come from this case alone.
        SBound b;
        CDoc& d = *b.doc.m_doc;
        // These differ from all the values typed in the table, so a level stored by mistake would
        // show. They are set before ShowPage, which copies them into the fields.
        d.logic_low = 0.25;
        d.logic_high = 4.5;
        d.logic_threshold = 2.0;
        b.form.ShowPage(b.form.ComponentsTabSheet);
        EXPECT_EQ(b.form.LogicalHighEdit->text(), "4.5");
        b.form.LogicalLowEdit->setText(c.low);
        b.form.LogicalHighEdit->setText(c.high);
        b.form.LogicalThresholdEdit->setText(c.threshold);
        EXPECT_TRUE(b.form.ApplyBtn->isEnabled());
        // Has to exist before the click, since the message box opens inside it.
        kx9test::AnswerBoxes boxes;
        b.form.ApplyBtn->click();
        // An empty message starts with its terminating zero, which makes the case an accepted one.
        const bool accepted = !*c.message;
        if (accepted) {
            EXPECT_TRUE(boxes.seen.empty());
            // Accepted values have gone through text, so they are compared with a few units of
            // rounding allowed. The refused branch compares exactly, because nothing may have
            // touched the levels there.
            EXPECT_DOUBLE_EQ(d.logic_low, c.storedLow);
            EXPECT_DOUBLE_EQ(d.logic_high, c.storedHigh);
            EXPECT_DOUBLE_EQ(d.logic_threshold, c.storedThreshold);
            EXPECT_FALSE(b.form.ApplyBtn->isEnabled());
        } else {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].title, "");
            EXPECT_EQ(boxes.seen[0].text, c.message);
            // Nothing stored, and the fields show the stored levels again.
            EXPECT_EQ(d.logic_low, 0.25);
            EXPECT_EQ(d.logic_high, 4.5);
            EXPECT_EQ(d.logic_threshold, 2.0);
            // The field writes 0.25 with an exponent of -3, as 250e-3, so the text differs from
            // the number set above although the value is the same.
            EXPECT_EQ(b.form.LogicalLowEdit->text(), "250e-3");
            EXPECT_EQ(b.form.LogicalHighEdit->text(), "4.5");
            EXPECT_EQ(b.form.LogicalThresholdEdit->text(), "2");
            EXPECT_FALSE(b.form.ApplyBtn->isEnabled());
        }
        EXPECT_EQ(b.doc.m_modified, accepted);
        // Bit 4 is set along with the stored levels and stays clear after a refusal, so a run is
        // not told of a change that did not happen.
        EXPECT_EQ((d.calc->commands & 4) != 0, accepted);
    }
}

TEST(CirSettingsForm, ALevelThatIsNoNumberNamesItsField) {
    SBound b;
    b.form.ShowPage(b.form.ComponentsTabSheet);
    b.form.LogicalHighEdit->setText("abc");
    kx9test::AnswerBoxes boxes;
    b.form.ApplyBtn->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix. The wording after
    // the field name is left open; the next check merely requires that there is some.
    EXPECT_EQ(boxes.seen[0].text.rfind("High level:\n", 0), 0u) << boxes.seen[0].text;
    EXPECT_GT(boxes.seen[0].text.size(), std::string("High level:\n").size());
    EXPECT_EQ(b.doc.m_doc->logic_high, 5.0);
}

TEST(CirSettingsForm, AnUnchangedPageAppliedLeavesTheDocumentUnmodified) {
    SBound b;
    // Apply reports success on a page without changes too, so true means "nothing refused" and not
    // "something stored".
    for (QWidget* page : {b.form.DocumentTabSheet, b.form.SummaryTabSheet,
                          b.form.ComponentsTabSheet, b.form.LibrariesTabSheet}) {
        b.form.ShowPage(page);
        EXPECT_TRUE(b.form.Apply());
    }
    EXPECT_FALSE(b.doc.m_modified);
    EXPECT_EQ(b.doc.m_doc->calc->commands & 4, 0);
}

TEST(CirSettingsForm, EscRevertsAndEnterApplies) {
    SBound b;
    b.doc.m_title = "Amplifier";
    b.form.ShowPage(b.form.SummaryTabSheet);
    EXPECT_EQ(b.form.TitleEdit->text(), "Amplifier");
    b.form.TitleEdit->setFocus();
    b.form.TitleEdit->setText("Mixer");
    // A plain QDialog closes on Esc. Here the key must only restore the field, which is why the
    // visibility is checked before the text.
    QTest::keyClick(b.form.TitleEdit, Qt::Key_Escape);
    EXPECT_TRUE(b.form.isVisible());
    EXPECT_EQ(b.form.TitleEdit->text(), "Amplifier");
    EXPECT_FALSE(b.form.ApplyBtn->isEnabled());
    EXPECT_EQ(b.doc.m_title, "Amplifier");

    b.form.TitleEdit->setText("Mixer");
    QTest::keyClick(b.form.TitleEdit, Qt::Key_Return);
    EXPECT_TRUE(b.form.isVisible());
    EXPECT_EQ(b.doc.m_title, "Mixer");
    EXPECT_FALSE(b.form.ApplyBtn->isEnabled());

    // In the comments Enter applies too instead of breaking the line.
    b.form.CommentsMemo->setPlainText("first\nsecond");
    // With the cursor at the end, a line break let through would be appended and show up in both
    // comparisons below.
    b.form.CommentsMemo->moveCursor(QTextCursor::End);
    QTest::keyClick(b.form.CommentsMemo, Qt::Key_Return);
    EXPECT_EQ(b.doc.m_comments, "first\nsecond");
    EXPECT_EQ(b.form.CommentsMemo->toPlainText(), "first\nsecond");

    // A failed check says why once, keeps the dialog and shows the stored level again.
    b.form.ShowPage(b.form.ComponentsTabSheet);
    const QString stored = b.form.LogicalThresholdEdit->text();
    // A new document's high level is 5, so a threshold of 9 breaks the order of the levels.
    b.form.LogicalThresholdEdit->setText("9");
    {
        kx9test::AnswerBoxes boxes;
        // Key_Enter is the keypad's key, Key_Return the main one; between them the steps of this
        // test cover both.
        QTest::keyClick(b.form.LogicalThresholdEdit, Qt::Key_Enter);
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    EXPECT_EQ(b.form.LogicalThresholdEdit->text(), stored);
    EXPECT_TRUE(b.form.isVisible());
}

TEST(CirSettingsForm, AnotherPageShowsTheStoredValuesAgain) {
    SBound b;
    b.doc.m_title = "Amplifier";
    b.form.ShowPage(b.form.SummaryTabSheet);
    b.form.TitleEdit->setText("Mixer");
    // The switch itself discards "Mixer": no question is asked and nothing is stored, so coming
    // back shows the document's title.
    b.form.ShowPage(b.form.LibrariesTabSheet);
    b.form.ShowPage(b.form.SummaryTabSheet);
    EXPECT_EQ(b.form.TitleEdit->text(), "Amplifier");
    EXPECT_EQ(b.doc.m_title, "Amplifier");
}

TEST(CirSettingsForm, EditedLibrariesAreStoredByApplyOnly) {
    SBound b;
    b.doc.m_doc->libraries = "/lib/a";
    b.form.ShowPage(b.form.LibrariesTabSheet);
    EXPECT_EQ(b.form.LibMemo->toPlainText(), "/lib/a");
    std::string caption;
    bool accept = false;
    // Takes the place of the modal library editor. Its result tells OK from Cancel, and because
    // accept is captured by reference the same function plays both parts.
    b.form.EditLibraries = [&](QWidget* parent, const AnsiString& c, AnsiString& text) {
        EXPECT_EQ(parent, &b.form);
        caption = c;
        if (accept) text += "\n/lib/b";
        return accept;
    };
    b.form.EditLibBtn->click();
    EXPECT_EQ(caption, "Edit Libraries");
    EXPECT_FALSE(b.form.ApplyBtn->isEnabled());
    accept = true;
    b.form.EditLibBtn->click();
    EXPECT_EQ(b.form.LibMemo->toPlainText(), "/lib/a\n/lib/b");
    EXPECT_TRUE(b.form.ApplyBtn->isEnabled());
    // Confirming the editor changes only the memo in the dialog. The document and its modified
    // flag wait for Apply.
    EXPECT_EQ(b.doc.m_doc->libraries, "/lib/a");
    EXPECT_FALSE(b.doc.m_modified);
    b.form.ApplyBtn->click();
    EXPECT_EQ(b.doc.m_doc->libraries, "/lib/a\n/lib/b");
    EXPECT_TRUE(b.doc.m_modified);
}

// Title, levels and library folders are part of the saved document.
TEST(CirSettingsForm, AStoredChangeMarksTheDocumentModifiedAndIsSaved) {
    QTemporaryDir folder;
    const std::string file = (folder.path() + "/settings.kx9").toStdString();
    {
        // The inner scope destroys the dialog and the document before the file is read, so the
        // values checked below can come from the file alone.
        SBound b;
        b.form.ShowPage(b.form.SummaryTabSheet);
        const std::pair<QLineEdit*, const char*> typed[] = {{b.form.TitleEdit, "Amplifier"},
                                                            {b.form.AuthorEdit, "Ada"},
                                                            {b.form.OrganizationEdit, "Lab"},
                                                            {b.form.RevisionEdit, "B"},
                                                            {b.form.ProjectEdit, "Audio"}};
        for (const auto& [edit, text] : typed)
            edit->setText(text);
        b.form.CommentsMemo->setPlainText("two\nlines");
        EXPECT_FALSE(b.doc.m_modified);
        // Needed before the next ShowPage, which would otherwise drop the entries of this page.
        ASSERT_TRUE(b.form.Apply());
        EXPECT_TRUE(b.doc.m_modified);
        b.form.ShowPage(b.form.ComponentsTabSheet);
        // Both levels are typed before one Apply, because the check looks at the levels together
        // and not field by field.
        b.form.LogicalHighEdit->setText("3.3");
        b.form.LogicalThresholdEdit->setText("1.5");
        ASSERT_TRUE(b.form.Apply());
        b.form.ShowPage(b.form.LibrariesTabSheet);
        b.form.EditLibraries = [](QWidget*, const AnsiString&, AnsiString& text) {
            text = "/lib/audio";
            return true;
        };
        b.form.EditLibBtn->click();
        ASSERT_TRUE(b.form.Apply());
        ASSERT_TRUE(b.doc.SaveGuiDoc(file));
        EXPECT_FALSE(b.doc.m_modified);
    }
    CGuiDoc reopened;
    ASSERT_TRUE(reopened.OpenGuiDoc(file)) << reopened.m_error;
    EXPECT_EQ(reopened.m_title, "Amplifier");
    EXPECT_EQ(reopened.m_author, "Ada");
    EXPECT_EQ(reopened.m_organization, "Lab");
    EXPECT_EQ(reopened.m_revision, "B");
    EXPECT_EQ(reopened.m_project, "Audio");
    EXPECT_EQ(reopened.m_comments, "two\nlines");
    EXPECT_EQ(reopened.m_doc->logic_high, 3.3);
    EXPECT_EQ(reopened.m_doc->logic_threshold, 1.5);
    // The folders are kept as a list of lines.
    EXPECT_EQ(QString::fromStdString(reopened.m_doc->libraries)
                  .split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts),
              QStringList{"/lib/audio"});
}

TEST(CirSettingsFormLayout, EveryPageFitsAtTheDefaultFontAndALargerOne) {
    // The pages belong to a form that does not exist yet, so the list holds functions that pick a
    // page from a form. The unary plus turns each lambda into a plain function pointer; without it
    // the elements would have different types and the list could not be deduced.
    for (QWidget* (*page)(TCirSettingsForm&) :
         {+[](TCirSettingsForm& f) { return f.DocumentTabSheet; },
          +[](TCirSettingsForm& f) { return f.SummaryTabSheet; },
          +[](TCirSettingsForm& f) { return f.ComponentsTabSheet; },
          +[](TCirSettingsForm& f) { return f.LibrariesTabSheet; }}) {
        for (const bool larger : {false, true}) {
            // Filled only in the second pass and before the dialog is built, so the dialog is
            // created under the larger font. It is destroyed at the end of the pass.
            std::optional<kx9test::CLargerAppFont> font;
            if (larger) font.emplace();
            const kx9test::SDialogCase c{"schematic settings",
                                         [] { return std::make_unique<TCirSettingsForm>(); },
                                         {587, 477},
                                         [page](QDialog* d) {
                                             auto* f = static_cast<TCirSettingsForm*>(d);
                                             f->ShowPage(page(*f));
                                         }};
            kx9test::ExpectLaidOut(c, larger ? "larger" : "default");
        }
    }
}

// ---- through the schematic window, and in runs

class CirSettingsShellTest : public kx9test::MainFormFixture {};

TEST_F(CirSettingsShellTest, TheSchematicWindowsCommandShowsItForItsDocument) {
    Start();
    ASSERT_NE(CirSettingsForm, nullptr);
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    auto* action = doc->m_cirWin->Form()->findChild<QAction*>("CirSettingsAction");
    ASSERT_NE(action, nullptr);
    bool shown = false;
    // Queued before the action is triggered, because trigger() returns only after the modal dialog
    // has closed. The timer fires inside the dialog's own event loop, and the locals it refers to
    // are still alive then.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TCirSettingsForm*>(QApplication::activeModalWidget());
        if (!d) return;
        shown = true;
        EXPECT_EQ(d->GuiDoc, doc);
        EXPECT_EQ(d->windowTitle().toStdString(), " " + doc->m_doc->doc_name + " - Settings");
        d->ShowPage(d->SummaryTabSheet);
        d->TitleEdit->setText("Filter");
        d->OkBtn->click();
    });
    action->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc->m_title, "Filter");
    EXPECT_TRUE(doc->m_modified);
    // The program has one settings form for all documents. It must let go of this one on closing,
    // or it would keep a pointer to a document that may be closed later.
    EXPECT_EQ(CirSettingsForm->GuiDoc, nullptr);
}

// An inverter with its input grounded drives R2 (1 kOhm) to ground: R2 carries the high level.
struct SGateDoc : kx9test::SRcSheet {
    CCmp* gate = nullptr;
    CCmp* load = nullptr;
    CTrace* trace = nullptr;

    // Gate output (pin 1) goes to the load's pin 1, while the gate's input and the load's other
    // end (both pin 0) are grounded. Arrange() follows once all connections are in place.
    SGateDoc() {
        CElement* g = Place("Y_1", {80, 0}, &gate);
        gate->view = 1; // the inverter
        CElement* r = Place("R_R", {100, 0}, &load);
        Connect(g->GetPctPinPoint(1), r->GetPctPinPoint(1));
        Ground(g->GetPctPinPoint(0));
        Ground(r->GetPctPinPoint(0));
        Arrange();
        // A screen of 1e-3 with steps of 1e-5 is 100 steps, so a run soon reaches the end of the
        // screen.
        doc->m_doc->screen = 1e-3;
        doc->m_doc->step = 1e-5;
        trace = kx9test::AddTrace(*doc->m_doc->tran->traces, TRACE_V, load->id, "V(R2)");
    }
    double Last() const {
        // The run's thread may be adding points, so the lock is held from fetching the current run
        // until its last point has been read.
        CTranLock lock(doc->m_doc->tran.get());
        CData* data = trace->current_run;
        double t = 0, y = NAN;
        // NAN makes EXPECT_NEAR fail whatever the expected value, so a run without data cannot
        // pass as a level of 0.
        if (!data || data->GetCount() == 0) return NAN;
        data->GetDataAt(data->GetCount() - 1, &t, &y, false);
        return y;
    }
    // True while the thread exists but pauses at the end of the screen. A finished run has no
    // thread and does not count as waiting.
    bool Waiting() const { return doc->m_tranThread && !doc->m_tranRunning; }
};

bool WaitUntil(const std::function<bool()>& ready) {
    // The bound only ends a test that would hang.
    return QTest::qWaitFor(ready, 60000);
}

TEST(CirSettingsRun, ALevelChangeTakesEffectAtTheNextRunAndOnContinue) {
    const SPreferences keep = Preferences;
    Preferences.DocAutoSaveOnStart = false;
    {
        SGateDoc g;
        CGuiDoc& d = *g.doc;
        TCirSettingsForm form;
        form.GuiDoc = &d;
        form.show();
        form.ShowPage(form.ComponentsTabSheet);
        // The threshold is typed along with the high level because it must lie below it: 1 suits
        // both 3.3 and 2.
        auto setHigh = [&](const char* high) {
            form.LogicalHighEdit->setText(high);
            form.LogicalThresholdEdit->setText("1");
            kx9test::AnswerBoxes boxes;
            EXPECT_TRUE(form.Apply());
            EXPECT_TRUE(boxes.seen.empty());
        };

        d.StartTran(0);
        ASSERT_TRUE(WaitUntil([&] { return g.Waiting(); }));
        // The sign depends on which pin of the load the voltage is taken from, so only the size is
        // compared.
        EXPECT_NEAR(std::fabs(g.Last()), 5.0, 1e-9);
        // At the screen's end the run waits: the dialog is allowed and tells the run.
        ASSERT_TRUE(d.CirSettings(false));
        // Cleared so that the bit found after setHigh can only come from that change.
        d.m_doc->calc->commands = 0;
        setHigh("3.3");
        EXPECT_NE(d.m_doc->calc->commands & 4, 0);
        // Continues the same run without a new start, so 3.3 at the next stop shows that the
        // waiting run took over the new level.
        ASSERT_TRUE(d.TransientContinue(true));
        ASSERT_TRUE(WaitUntil([&] { return g.Waiting(); }));
        EXPECT_NEAR(std::fabs(g.Last()), 3.3, 1e-9);
        ASSERT_TRUE(d.TransientStop(true));
        // Stopping is only a request. The thread has to be gone before the next start, so that
        // Waiting() cannot answer for the old run.
        ASSERT_TRUE(WaitUntil([&] { return !d.m_tranThread; }));

        setHigh("2");
        d.StartTran(0);
        ASSERT_TRUE(WaitUntil([&] { return g.Waiting(); }));
        EXPECT_NEAR(std::fabs(g.Last()), 2.0, 1e-9);
        ASSERT_TRUE(d.TransientStop(true));
        form.hide();
        form.GuiDoc = nullptr;
    }
    // The document is gone by now. Preferences are restored only after the last thread has ended,
    // so no thread sees them change.
    EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
    Preferences = keep;
}

} // namespace
} // namespace cir_settings_form_test
