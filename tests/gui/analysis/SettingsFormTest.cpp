/*
 * Tests the settings window against a small document without running the solver. Binding the
 * window to a document and one analysis's settings chooses the pages; typed text is then accepted
 * by Enter, Apply or a list choice and stored in the document, the scale or the selected traces. A
 * refused entry brings one message box, leaves the stored value and shows it again. A timer in the
 * fixture answers those boxes and records their texts, which the tests read back. Where a run is
 * needed, the document's thread pointer and running flag are set by hand.
 */
#include "gui/analysis/SettingsForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "document/Variable.h"
#include "gui/analysis/GuiTran.h"
#include "gui/analysis/Scale.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "solver/Calc.h"
#include "solver/Data.h"
#include "support/gui/DialogLayout.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace settings_form_test {
namespace {

// A document with a source, two resistors and a few traces of each analysis.
struct SettingsFormTest : ::testing::Test {
    // A copy of all preferences, taken while the fixture is built and written back in TearDown.
    SPreferences keep = Preferences;
    // Declared before the form, so the form is destroyed first and does not outlive its document.
    CGuiDoc doc;
    TSettingsForm form{nullptr};
    std::vector<std::string> boxes;
    std::vector<QMessageBox::StandardButton> defaults; // each box's default button
    bool answerYes = true;
    QTimer answer;

    void SetUp() override {
        Preferences.AppBeep = false;
        ASSERT_TRUE(doc.IsValid());
        // The name appears at the front of the window title, which the binding test checks.
        doc.m_doc->doc_name = "amp";
        for (const char* type : {"V_V", "R_R", "R_R"})
            doc.m_doc->cmps->AddCmp(type);
        // Every message box is answered as soon as it shows, its text kept.
        answer.setInterval(0);
        // With an interval of 0 the timer fires whenever the event loop turns, and that includes
        // the nested loop of a modal box. This is how a box is answered while the call that opened
        // it is still waiting.
        QObject::connect(&answer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Stored as title, bar, text. The boxes here have an empty title, so the expected
            // strings begin with the bar.
            boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
            defaults.push_back(box->standardButton(box->defaultButton()));
            // The button is found by its role and not its caption, so Yes and OK both count as
            // agreement. With answerYes off only a No button is pressed.
            for (QAbstractButton* b : box->buttons()) {
                const auto role = box->buttonRole(b);
                if ((answerYes &&
                     (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole)) ||
                    (!answerYes && role == QMessageBox::NoRole)) {
                    // One click ends the box, so the loop stops here and does not touch its other
                    // buttons.
                    b->click();
                    return;
                }
            }
        });
        answer.start();
        form.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The form lets go of the document before the thread pointer is cleared and before the
        // members are destroyed.
        form.InitTranData(nullptr, nullptr, nullptr);
        // Some tests put an invented address here; it must be gone before the document is
        // destroyed.
        doc.m_tranThread = nullptr;
        doc.m_tranRunning = false;
        Preferences = keep;
    }
    CCmp* Cmp(int i) { return doc.m_doc->cmps->GetAt(i); }
    CTraces& Traces(bool transient = true) {
        return transient ? *doc.m_doc->tran->traces : *doc.m_doc->freq->traces;
    }
    void AddTraces(int n, bool transient = true) {
        CTran* tran = transient ? doc.m_doc->tran.get() : doc.m_doc->freq.get();
        // The traces alternate between the components at index 1 and 2, so neighbouring traces
        // refer to different ones.
        for (int i = 0; i < n; ++i)
            tran->AddTranTrace(std::make_unique<CTrace>(tran->traces.get()), TRACE_V,
                               Cmp(1 + i % 2)->id, "", 0x0000ff);
    }
    // The window is bound twice because PageOf takes only a number: page 0 means a different tab
    // for each analysis, so the analysis has to be shown before the page can be looked up.
    void Bind(bool transient, int page) {
        CWinSettings* ws = transient ? doc.m_tranSettings.get() : doc.m_freqSettings.get();
        form.InitTranData(&doc, ws, nullptr);
        form.InitTranData(&doc, ws, form.PageOf(page));
    }
    void Type(QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void Enter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }
    std::string LastBox() { return boxes.empty() ? std::string() : boxes.back(); }
    // Selecting rows changes the list only; UpdateTraceSelection carries the choice to the traces
    // and to the format page.
    void SelectTraces(std::initializer_list<int> rows) {
        form.TracesCheckListBox->clearSelection();
        for (int r : rows)
            form.TracesCheckListBox->item(r)->setSelected(true);
        form.UpdateTraceSelection();
    }
};

double ValueOf(const QString& text) {
    // Starts as NaN, which equals nothing, so a text that yields no number fails the comparison
    // that follows.
    double v = std::nan("");
    formula(text.toStdString(), v);
    return v;
}

TEST_F(SettingsFormTest, UnboundShowsSettingsAndNoPageAndDoesNothing) {
    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_FALSE(form.PageControl->isVisible());
    // Both ways of accepting are called without a document and must return quietly, with no box.
    form.AcceptActive();
    form.ApplyBtnClick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(form.TranSettings->isEnabled());
}

// The trace list's move buttons showed their captions, the names "TranDataUp" and
// "TranDataDown", as words; each button of the bar shows a picture or a word a user reads.
TEST_F(SettingsFormTest, NoToolButtonShowsAnActionsName) {
    // Matches joined words such as "TranDataUp": a capital, small letters, a second capital and
    // then only word characters. A single word such as "Add" or a text with a space does not
    // match.
    const QRegularExpression name("^[A-Z][a-z]+[A-Z]\\w*$");
    int pictures = 0;
    for (QAction* a : form.SettingsToolBar->actions()) {
        if (a->isSeparator()) continue;
        auto* button = qobject_cast<QToolButton*>(form.SettingsToolBar->widgetForAction(a));
        ASSERT_NE(button, nullptr) << a->objectName().toStdString();
        // An icon counts only if the button shows it alone; beside a caption the text is still
        // checked.
        const bool picture =
            !a->icon().isNull() && button->toolButtonStyle() == Qt::ToolButtonIconOnly;
        // Adds 1 or 0, so the total is the number of buttons with a picture, compared with 4
        // below.
        pictures += picture;
        if (!picture) {
            EXPECT_FALSE(name.match(a->text()).hasMatch()) << a->text().toStdString();
        }
        EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
    }
    EXPECT_EQ(pictures, 4);
    for (QAction* a : {form.TranMoveUp, form.TranMoveDown})
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
}

TEST_F(SettingsFormTest, BindingShowsTheAnalysisPagesAndRemembersThePagePerAnalysis) {
    Bind(true, 0);
    EXPECT_EQ(form.windowTitle(), "amp - Transient settings - Simulation");
    EXPECT_EQ(form.PageControl->currentWidget(), form.TranTabSheet);
    EXPECT_FALSE(form.PageControl->isTabVisible(form.PageControl->indexOf(form.FreqTabSheet)));
    EXPECT_TRUE(form.AdvancedSettingsBtn->isVisible());
    form.PageControl->setCurrentWidget(form.TranScreenTabSheet);
    // The page is remembered by its object name in the settings of the analysis shown, so each
    // analysis has its own.
    EXPECT_EQ(doc.m_tranSettings->settings_page, "TranScreenTabSheet");
    EXPECT_EQ(form.windowTitle(), "amp - Transient settings - Screen");
    // The AC analysis opens on its own last page, and switching back returns to the screen.
    form.TranSettingsExecute(1);
    EXPECT_EQ(form.PageControl->currentWidget(), form.FreqTracesTabSheet);
    EXPECT_EQ(form.windowTitle(), "amp - AC settings - Format traces");
    EXPECT_TRUE(form.ACSettings->isChecked());
    form.TranSettingsExecute(0);
    EXPECT_EQ(form.PageControl->currentWidget(), form.TranScreenTabSheet);
    // A schematic window of the same document keeps the analysis shown.
    CWinSettings schematic(0);
    form.InitTranData(&doc, &schematic, nullptr);
    EXPECT_EQ(form.m_winSettings, doc.m_tranSettings.get());
    // Another document binds the window to that one; deleting it unbinds.
    {
        CGuiDoc other;
        other.m_doc->doc_name = "filter";
        // The hooks are in place before the inner document dies, and after the closing brace the
        // form must not point to it any more.
        form.SetShellHooks();
        form.InitTranData(&other, &schematic, nullptr);
        EXPECT_EQ(form.m_guiDoc, &other);
        // "filter - " is nine characters; the rest of the title depends on the page.
        EXPECT_EQ(form.windowTitle().left(9), "filter - ");
    }
    EXPECT_EQ(form.m_guiDoc, nullptr);
    EXPECT_EQ(form.windowTitle(), "Settings");
}

TEST_F(SettingsFormTest, EveryMessageOfTheRunAndScreenPages) {
    double unused = 0.0;
    // The parser is run on the same bad text to learn its message, which is copied at once because
    // a later formula may overwrite the global string.
    ASSERT_FALSE(formula("2*(", unused, doc.m_doc.get()));
    const std::string parseError = m_global_errstr;
    struct Row {
        bool transient;
        int page;
        const char* field;
        const char* text;
        std::string message;
    };
    // 1e308*10 overflows to infinity, and the difference of two infinities is NaN, so the two
    // cases get different messages. Some rows depend on the defaults: 2e6 lies right of the right
    // bound 1e6, and 90 lies above the top, which is 40 in decibels.
    const Row rows[] = {
        {true, 0, "TranScreenEdit", "2*(", "Invalid value\n" + parseError},
        {true, 0, "TranScreenEdit", "1e308*10", "Infinite value not allowed"},
        {true, 0, "TranStepEdit", "1e308*10-1e308*10", "Invalid value\nNot a number"},
        {true, 0, "TranScreenEdit", "0", "Screen <= 0"},
        {true, 0, "TranStepEdit", "-1", "Step <= 0"},
        {true, 3, "ScreenEdit", "-2", "Screen <= 0"},
        {true, 3, "StartEdit", "1e308*10", "Infinite value not allowed"},
        {false, 0, "FreqFromEdit", "2000", "To < From"},
        {false, 0, "FreqFromEdit", "0", "From <= 0"},
        {false, 0, "FreqFromEdit", "1e308*10-1e308*10", "Invalid value\nNot a number"},
        {false, 3, "FreqLeftEdit", "2e6", "Left >= Right"},
        {false, 3, "FreqLeftEdit", "0", "Left <= 0"},
        {false, 3, "FreqBotEdit", "90", "Top <= Bottom"},
        {false, 3, "FreqTopEdit", "1e308*1e308", "Infinite value not allowed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " " + r.text);
        Bind(r.transient, r.page);
        auto* edit = form.findChild<QLineEdit*>(r.field);
        ASSERT_NE(edit, nullptr);
        const QString before = edit->text();
        // The stored values are noted as well as the text, to show that a refused entry changes
        // neither.
        const double screen = doc.m_doc->screen, from = doc.m_doc->ac_from;
        const double left = doc.m_freqSettings->scale->left;
        // Emptied for each row, so the count of one below belongs to this entry alone.
        boxes.clear();
        Type(edit, r.text);
        Enter(edit);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "|" + r.message);
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(doc.m_doc->screen, screen);
        EXPECT_EQ(doc.m_doc->ac_from, from);
        EXPECT_EQ(doc.m_freqSettings->scale->left, left);
    }
    // The "To" field has its own messages, and the phase bounds theirs.
    Bind(false, 0);
    boxes.clear();
    Type(form.FreqToEdit, "-5");
    // From and To are both negative and in the right order, so the complaint must be about From
    // itself and not about their order.
    form.FreqFromEdit->setText("-10");
    form.FreqScaleComboBox->blockSignals(true);
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|From <= 0");
    form.FreqScaleComboBox->blockSignals(false);
    Bind(false, 3);
    // Copying the top's text gives both bounds the same value, which would leave the phase axis
    // without height.
    form.FreqPhaseBotComboBox->setEditText(form.FreqPhaseTopComboBox->currentText());
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Phase Top = Phase Bottom");
}

TEST_F(SettingsFormTest, TransientRunPageStoresValuesAndTheStepSetsCommandBitOne) {
    const int id = doc.AddVariable("tw");
    // The id is checked because the lookup on the next line needs a component that was really
    // added.
    ASSERT_GT(id, 0);
    auto* tw = dynamic_cast<CVariable*>(doc.m_doc->cmps->GetCmp(id));
    ASSERT_NE(tw, nullptr);
    // With tw at 5e-3 the text "2*tw" must store 0.01, so variables of the document are usable in
    // a field.
    tw->val.SetVal(5e-3);
    Bind(true, 0);
    // Cleared so that a set bit can be traced to the entry just accepted.
    doc.m_doc->calc->commands = 0;
    Type(form.TranScreenEdit, "2*tw");
    EXPECT_TRUE(form.ApplyBtn->isEnabled());
    // A field being edited turns pale yellow; accepting or reverting it brings back the palette's
    // own colour.
    EXPECT_EQ(form.TranScreenEdit->palette().color(QPalette::Base), QColor(255, 255, 204));
    Enter(form.TranScreenEdit);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc.m_doc->screen, 0.01);
    EXPECT_EQ(ValueOf(form.TranScreenEdit->text()), 0.01);
    EXPECT_FALSE(form.ApplyBtn->isEnabled());
    // A new screen leaves the bit with value 1 alone, while a new step sets it. The two entries
    // are accepted separately so that the difference shows.
    EXPECT_EQ(doc.m_doc->calc->commands & 1, 0);
    EXPECT_TRUE(doc.m_modified);
    Type(form.TranStepEdit, "1e-5");
    form.ApplyBtnClick();
    EXPECT_EQ(doc.m_doc->step, 1e-5);
    EXPECT_EQ(doc.m_doc->calc->commands & 1, 1);
    // Esc reverts an edit without storing it.
    Type(form.TranStepEdit, "3");
    QTest::keyClick(form.TranStepEdit, Qt::Key_Escape);
    EXPECT_EQ(ValueOf(form.TranStepEdit->text()), 1e-5);
    EXPECT_EQ(form.TranStepEdit->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
}

// Esc with an edit not yet accepted takes it back and keeps the window; Esc without one, in a
// field or elsewhere in the window, closes it as its close box does.
TEST_F(SettingsFormTest, EscTakesBackAnEditAndWithoutOneClosesTheWindow) {
    Bind(true, 0);
    doc.m_doc->step = 1e-5;
    // The step was changed behind the window's back, so the fields are loaded again before
    // anything is typed.
    form.UpdateActive();
    Type(form.TranStepEdit, "3");
    QTest::keyClick(form.TranStepEdit, Qt::Key_Escape);
    // The first Esc finds an edit to take back and keeps the window. The second finds none and
    // closes it, which is why the two key presses must stay in this order.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ValueOf(form.TranStepEdit->text()), 1e-5);
    QTest::keyClick(form.TranStepEdit, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());

    form.show();
    // Sent to the tab bar, to show that closing does not depend on an entry field having the
    // focus.
    QTest::keyClick(form.PageControl->tabBar(), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SettingsFormTest, PointsAndTheSourceListOfTheACPage) {
    CCmp* source = nullptr;
    for (int i = 0; i < doc.m_doc->cmps->Count(); ++i)
        if (Cmp(i)->name == "V1") source = Cmp(i);
    ASSERT_NE(source, nullptr);
    // 0 names no component, so the list must come up with nothing chosen, index -1.
    doc.m_doc->ac_source = 0;
    Bind(false, 0);
    // Of the three components only the source is offered, not the resistors.
    ASSERT_EQ(form.FreqSourceComboBox->count(), 1);
    EXPECT_EQ(form.FreqSourceComboBox->itemText(0).toStdString(), source->name);
    EXPECT_EQ(form.FreqSourceComboBox->currentIndex(), -1);
    doc.m_modified = false;
    // Choosing a source is stored at once, without Apply, and marks the document as changed.
    form.FreqSourceComboBoxSelect(0);
    EXPECT_EQ(doc.m_doc->ac_source, source->id);
    EXPECT_TRUE(doc.m_modified);

    // Points that are no whole number, or none, are refused with the reason.
    doc.m_doc->ac_points = 200;
    form.FreqPointsComboBox->setEditText("abc");
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Invalid value\nNot a whole number");
    EXPECT_EQ(doc.m_doc->ac_points, 200);
    form.FreqPointsComboBox->setEditText("0");
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Points <= 0");
    EXPECT_EQ(doc.m_doc->ac_points, 200);
    // The refused 0 is replaced by the stored 200 in the field.
    EXPECT_EQ(form.FreqPointsComboBox->currentText(), "200");
    // Blanks around the number are accepted, and 1 passes where 0 did not.
    form.FreqPointsComboBox->setEditText(" 1 ");
    form.ApplyBtnClick();
    EXPECT_EQ(doc.m_doc->ac_points, 1);
    boxes.clear();
    // Equal bounds pass; a linear sweep takes From = 0.
    form.FreqScaleComboBox->setCurrentIndex(1);
    EXPECT_EQ(doc.m_doc->ac_scale, 1);
    // Index 1 is the linear sweep, which has no logarithm to take. On the logarithmic scale the
    // same 0 is refused with "From <= 0".
    form.FreqFromEdit->setText("0");
    form.ApplyBtnClick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc.m_doc->ac_from, 0.0);
}

TEST_F(SettingsFormTest, LogSwitchingMendsTheLeftBoundAndDecibelsRoundTrip) {
    CScale& s = *doc.m_freqSettings->scale;
    s.hlog = false;
    // A left bound of 0 is valid only while the axis is linear, which makes the switch to
    // logarithmic below the interesting step.
    s.left = 0.0;
    s.right = 1e6;
    s.vlog = true;
    s.db = true;
    s.top = 100.0;
    s.bot = 1e-4;
    Bind(false, 3);
    // The magnitude is stored as a factor and shown in decibels: 20 * log10(100) is 40.
    EXPECT_EQ(ValueOf(form.FreqTopEdit->text()), 40.0);
    form.FreqHorLogCheckBox->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(s.hlog);
    // The switch cannot keep 0, so it puts the left bound three decades below the right one: 1e6 /
    // 1000.
    EXPECT_DOUBLE_EQ(s.left, 1000.0);
    // Accepting the page turned 100 into 40 dB and back, so the value is compared with a small
    // allowance.
    EXPECT_NEAR(s.top, 100.0, 1e-9);
    // Already log: a left bound of 0 cannot be mended.
    Type(form.FreqLeftEdit, "0");
    Enter(form.FreqLeftEdit);
    EXPECT_EQ(LastBox(), "|Left <= 0");
    // Only the switch itself repairs the bound. A 0 typed on an axis that is already logarithmic
    // is an error, and 1000 stays.
    EXPECT_DOUBLE_EQ(s.left, 1000.0);
}

// Entries were refused while a transient run computed: the field took its old value back
// silently, though the run takes the step at its next step and the screen and the traces
// under the analysis lock.
TEST_F(SettingsFormTest, EntriesOfEveryPageAreTakenWhileATransientRunComputes) {
    AddTraces(2);
    Traces().GetAt(0)->selected = true;
    Bind(true, 0);
    doc.m_tranRunning = true;
    // An invented address that merely makes the pointer non-null. Nothing called in this test may
    // dereference it, and TearDown clears it.
    doc.m_tranThread = reinterpret_cast<CTranThread*>(1);
    doc.m_doc->calc->commands = 0;
    Type(form.TranScreenEdit, "5");
    Enter(form.TranScreenEdit);
    EXPECT_EQ(doc.m_doc->screen, 5.0);
    // The new screen is stored during the run without setting the bit; only the step entered below
    // sets it.
    EXPECT_EQ(doc.m_doc->calc->commands & 1, 0);
    Type(form.TranStepEdit, "2e-5");
    Enter(form.TranStepEdit);
    EXPECT_EQ(doc.m_doc->step, 2e-5);
    EXPECT_EQ(doc.m_doc->calc->commands & 1, 1);
    EXPECT_EQ(ValueOf(form.TranStepEdit->text()), 2e-5);

    Bind(true, 3);
    Type(form.ScreenEdit, "3");
    Enter(form.ScreenEdit);
    EXPECT_EQ(doc.m_tranSettings->scale->screen, 3.0);

    Bind(true, 2);
    SelectTraces({0});
    form.TranTraceWidthComboBox->setEditText("3");
    form.ApplyBtnClick();
    // Just the selected trace takes the width; the other one keeps 1.
    EXPECT_EQ(Traces().GetAt(0)->width, 3);
    EXPECT_EQ(Traces().GetAt(1)->width, 1);
    EXPECT_TRUE(boxes.empty());

    // What waits for the run says so below the list, and is back once it pauses.
    EXPECT_FALSE(form.TracesMinus(false));
    EXPECT_FALSE(form.TracesMove(false, 1));
    EXPECT_TRUE(form.TranCheckLabel->text().contains("paused or stopped"))
        << form.TranCheckLabel->text().toStdString();
    // A thread that exists but is not running is the paused state, in which removing is allowed
    // again.
    doc.m_tranRunning = false;
    // The flag was changed directly, so the actions and the label below the list have to be
    // brought up to date by hand.
    form.UpdateActions();
    EXPECT_TRUE(form.TracesMinus(false));
    EXPECT_EQ(form.TranCheckLabel->text(), "Check traces to be shown on the graph");
}

TEST_F(SettingsFormTest, RemovingRefusedAndWindowDisabledWhileARunComputes) {
    AddTraces(1);
    Traces().GetAt(0)->selected = true;
    Bind(true, 0);
    doc.m_tranRunning = true;
    doc.m_tranThread = reinterpret_cast<CTranThread*>(1);
    EXPECT_FALSE(form.TracesMinus(false));
    // Paused: the same entry is taken, and removing too.
    doc.m_tranRunning = false;
    Type(form.TranScreenEdit, "5");
    Enter(form.TranScreenEdit);
    // The running flag alone makes the difference: the thread pointer is still set when this entry
    // is taken.
    EXPECT_EQ(doc.m_doc->screen, 5.0);
    EXPECT_TRUE(form.TracesMinus(false));
    // An AC run disables the window, and its entries with it.
    form.SetDisabled(true);
    EXPECT_FALSE(form.LeftPanel->isEnabled());
    EXPECT_FALSE(form.RightPanel->isEnabled());
    Type(form.TranScreenEdit, "6");
    // Accepting while the panels are disabled must not store anything, so the screen stays at 5.
    form.AcceptActive();
    EXPECT_EQ(doc.m_doc->screen, 5.0);
    form.SetDisabled(false);
    EXPECT_TRUE(form.LeftPanel->isEnabled());
}

// Enter in an editable list did nothing: the list holds the focus for its edit line and passes
// the keys on past the line's filter, so "abc" stayed in Points and the format page's texts
// stayed unchecked.
TEST_F(SettingsFormTest, EnterInAnEditableListAcceptsThePage) {
    AddTraces(1);
    AddTraces(1, false);
    Traces().GetAt(0)->selected = true;
    Traces(false).GetAt(0)->selected = true;
    double unused = 0.0;
    // The parser's own message for an unknown name is fetched here, since the box is expected to
    // repeat it.
    ASSERT_FALSE(formula("abc", unused, doc.m_doc.get()));
    const std::string unknown = m_global_errstr;
    struct Row {
        bool transient;
        int page;
        const char* list;
        const char* text;
        std::string message; // empty: taken
        const char* shown;   // the list's text afterwards
    };
    // The rows build on each other: 250 accepted in the second row stays in the document until the
    // end. For a refused entry the last column is the stored value that must come back.
    const Row rows[] = {
        {false, 0, "FreqPointsComboBox", "abc", "Invalid value\nNot a whole number", "500"},
        {false, 0, "FreqPointsComboBox", "250", "", "250"},
        {true, 2, "TranTraceWidthComboBox", "0", "Invalid width", "1"},
        {true, 2, "TranTraceWidthComboBox", "21", "Invalid width", "1"},
        {true, 2, "TranTraceScaleComboBox", "0", "Scale = 0", "10"},
        {true, 2, "TranTraceMidComboBox", "abc", "Invalid value\n" + unknown, "0"},
        {true, 2, "TranTraceMidComboBox", "2", "", "2"},
        {false, 2, "FreqTraceWidthComboBox", "0", "Invalid width", "1"},
        {false, 3, "FreqPhaseTopComboBox", "90", "", "90"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.list) + " " + r.text);
        Bind(r.transient, r.page);
        auto* list = form.findChild<QComboBox*>(r.list);
        ASSERT_NE(list, nullptr);
        // A hidden list would still take keys sent by a test, though no user could reach it.
        ASSERT_TRUE(list->isVisible());
        boxes.clear();
        // The user's keys go to the list, which has the focus.
        list->lineEdit()->selectAll();
        // The whole text is selected beforehand, so the keys replace it. Sending them to the list
        // and not to its line takes the path a user's keys take.
        QTest::keyClicks(list, r.text);
        EXPECT_TRUE(form.ApplyBtn->isEnabled());
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(LastBox(), r.message.empty() ? "" : "|" + r.message);
        EXPECT_EQ(list->currentText().toStdString(), r.shown);
        // Apply goes back to disabled whether the entry was taken or refused, because in both
        // cases no edit is left open.
        EXPECT_FALSE(form.ApplyBtn->isEnabled());
    }
    EXPECT_EQ(doc.m_doc->ac_points, 250);
    EXPECT_EQ(Traces().GetAt(0)->mid, 2.0);
    EXPECT_EQ(doc.m_freqSettings->scale->pht, 90.0);
    // Esc in a list reverts it.
    Bind(false, 0);
    form.FreqPointsComboBox->lineEdit()->selectAll();
    QTest::keyClicks(form.FreqPointsComboBox, "7");
    // Esc goes to the list too, so the 7 is dropped before it can reach the document.
    QTest::keyClick(form.FreqPointsComboBox, Qt::Key_Escape);
    EXPECT_EQ(form.FreqPointsComboBox->currentText(), "250");
    EXPECT_EQ(doc.m_doc->ac_points, 250);
}

TEST_F(SettingsFormTest, ARunsRefreshKeepsTheFieldBeingEdited) {
    // The refresh arrives through GuiShell, so the hooks must be set for it to reach this window.
    form.SetShellHooks();
    Bind(true, 3);
    Type(form.ScreenEdit, "7");
    // Changes the start in the settings without telling the window, as happens when a run moves
    // the graph on.
    doc.m_tranSettings->scale->start = 2.0;
    GuiShell.update_tran_hor();
    // The field being edited is left alone while the other one is loaded anew.
    EXPECT_EQ(form.ScreenEdit->text(), "7");
    EXPECT_EQ(ValueOf(form.StartEdit->text()), 2.0);
    EXPECT_TRUE(form.ApplyBtn->isEnabled());
    Enter(form.ScreenEdit);
    EXPECT_EQ(doc.m_tranSettings->scale->screen, 7.0);
    // Accepting the screen must not bring back an old start, which is why the untouched field had
    // to be refreshed.
    EXPECT_EQ(doc.m_tranSettings->scale->start, 2.0);
}

TEST_F(SettingsFormTest, AddingTracesOfEachKindWithSeveralComponentsSelected) {
    form.SetShellHooks();
    AddTraces(1);
    Bind(true, 1);
    // Selected beforehand, to show that adding moves the selection from the old trace to the new
    // ones.
    Traces().GetAt(0)->selected = true;
    form.CreateTraceList();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 10000));
    form.TraceTypeListBox->setCurrentRow(0);
    form.TraceTypeListBoxClick();
    ASSERT_GE(form.CmpListBox->count(), 3);
    form.CmpListBox->selectAll();
    ASSERT_TRUE(form.TracesAdd(true));
    // One trace was there, and each of the three selected components adds its own.
    ASSERT_EQ(Traces().Count(), 4);
    EXPECT_FALSE(Traces().GetAt(0)->selected);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(Traces().GetAt(i)->selected);
        EXPECT_TRUE(form.TracesCheckListBox->item(i)->isSelected());
        EXPECT_EQ(form.TracesCheckListBox->item(i)->checkState(), Qt::Checked);
    }
    // Z on the AC page refers to no component.
    form.TranSettingsExecute(1);
    // Row 2 is Z on the AC page; on the transient page the same row is P.
    form.TraceTypeListBox->setCurrentRow(2);
    form.TraceTypeListBoxClick();
    EXPECT_TRUE(form.TracesAdd(true));
    ASSERT_EQ(Traces(false).Count(), 1);
    EXPECT_EQ(Traces(false).GetAt(0)->kind, TRACE_Z);
    // Z is not tied to a component, so the id is 0 and the component list plays no part.
    EXPECT_EQ(Traces(false).GetAt(0)->cmp_id, 0);
}

TEST_F(SettingsFormTest, MovingABlockOfSelectedTracesAndRemovingThem) {
    AddTraces(4);
    for (int i = 0; i < 4; ++i)
        Traces().GetAt(i)->name = std::to_string(i);
    Bind(true, 2);
    SelectTraces({1, 2});
    // The false call asks whether the block can move, and the true call moves it.
    EXPECT_TRUE(form.TracesMove(false, -1));
    form.TracesMove(true, -1);
    const auto order = [this] {
        std::string s;
        for (int i = 0; i < Traces().Count(); ++i)
            s += Traces().GetAt(i)->name;
        return s;
    };
    // From "0123" the block 1, 2 passes the 0 above it and gives "1203". It then stands at the top
    // and can go no higher.
    EXPECT_EQ(order(), "1203");
    EXPECT_FALSE(form.TracesMove(false, -1));
    EXPECT_TRUE(form.TracesMove(false, 1));
    form.TracesMove(true, 1);
    form.TracesMove(true, 1);
    // Moving down twice goes through "0123" to "0312". The selection must follow the traces, or
    // the second call would move others.
    EXPECT_EQ(order(), "0312");
    EXPECT_FALSE(form.TracesMove(false, 1));
    // The list shows the new order as well, not only the stored traces.
    EXPECT_EQ(form.TracesCheckListBox->item(3)->text(), "2");
    // Removing traces 2 and 3 selects trace 1.
    ASSERT_TRUE(form.TracesMinus(true));
    EXPECT_EQ(order(), "03");
    EXPECT_TRUE(Traces().GetAt(1)->selected);
    EXPECT_FALSE(Traces().GetAt(0)->selected);
}

TEST_F(SettingsFormTest, TheQuestionToDeleteAllTracesDefaultsToNo) {
    AddTraces(3);
    Bind(true, 2);
    answerYes = false;
    EXPECT_FALSE(form.TracesDelete(true));
    // The timer noted the box's default button before answering, so an Enter pressed too soon
    // would delete nothing.
    EXPECT_EQ(defaults, std::vector{QMessageBox::No});
    EXPECT_EQ(Traces().Count(), 3);
}

TEST_F(SettingsFormTest, DeleteAllAsksFirst) {
    AddTraces(3);
    Bind(true, 2);
    answerYes = false;
    EXPECT_FALSE(form.TracesDelete(true));
    // The box has to be answered with Yes for anything to happen; after No the three traces are
    // still there.
    EXPECT_EQ(LastBox(), "|Do you want to delete all traces?");
    EXPECT_EQ(Traces().Count(), 3);
    answerYes = true;
    EXPECT_TRUE(form.TracesDelete(true));
    EXPECT_EQ(Traces().Count(), 0);
    EXPECT_EQ(form.TracesCheckListBox->count(), 0);
    // With the list empty, the same question gets a no, because nothing is left to delete.
    EXPECT_FALSE(form.TracesDelete(false));
}

// The Scale and Mid boxes of the format page cut a value of twelve digits ("3086" of it).
TEST_F(SettingsFormTest, TheFormatPageShowsWholeValuesAtBothFonts) {
    AddTraces(1);
    // Twelve significant digits, one value with leading zeros and one with a sign, so the boxes
    // have long texts to fit.
    Traces().GetAt(0)->scale = 0.0308641975309;
    Traces().GetAt(0)->mid = -12345.6789012;
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // Filled in the second round only and destroyed at the end of that round, so the object
        // exists just while the larger font is tested.
        std::optional<kx9test::CLargerAppFont> font;
        if (larger) font.emplace();
        QCoreApplication::processEvents();
        Bind(true, 2);
        SelectTraces({0});
        for (int round = 0; round < 3; ++round) // the layouts asking again after the font
            QCoreApplication::processEvents();
        ASSERT_TRUE(form.TranTracePanel->isVisible());
        EXPECT_FALSE(form.TranTraceScaleComboBox->currentText().isEmpty());
        // Every fault is reported by itself and the test goes on, so one run names all the boxes
        // that do not fit.
        for (const std::string& fault : kx9test::LayoutFaults(form.TranTracePanel))
            ADD_FAILURE() << fault;
    }
}

TEST_F(SettingsFormTest, FormatPageShowsCommonAndMixedValues) {
    AddTraces(2);
    Traces().GetAt(0)->scale = 10.0;
    Traces().GetAt(1)->scale = 20.0;
    Traces().GetAt(1)->simple_dp = true;
    Bind(true, 2);
    SelectTraces({0, 1});
    // Values that differ show as an empty text or a half-checked box; a value the traces share,
    // here the middle 0, is shown.
    EXPECT_EQ(form.TranTraceScaleComboBox->currentText(), "");
    EXPECT_EQ(form.TranTraceMidComboBox->currentText(), "0");
    EXPECT_EQ(form.TranTraceSimpleDPCheckBox->checkState(), Qt::PartiallyChecked);
    // An empty scale keeps both; 5 sets both and keeps the old ones in the history.
    form.ApplyBtnClick();
    EXPECT_EQ(Traces().GetAt(1)->scale, 20.0);
    // The half-checked box does not behave like the empty text: on Apply it counts as checked, so
    // trace 0, which differed from trace 1, takes the flag too.
    EXPECT_TRUE(Traces().GetAt(0)->simple_dp);
    form.TranTraceScaleComboBox->setEditText("5");
    form.ApplyBtnClick();
    EXPECT_EQ(Traces().GetAt(0)->scale, 5.0);
    EXPECT_EQ(Traces().GetAt(1)->scale, 5.0);
    // The replaced scale goes to the front of the trace's own history, which is 20 for trace 1.
    EXPECT_EQ(Traces().GetAt(1)->scale_history.substr(0, 2), "20");
    for (const char* w : {"0", "21"}) {
        form.TranTraceWidthComboBox->setEditText(w);
        form.ApplyBtnClick();
        EXPECT_EQ(LastBox(), "|Invalid width");
    }
    form.TranTraceScaleComboBox->setEditText("0");
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Scale = 0");
    form.TranTraceScaleComboBox->setEditText("1e308*10-1e308*10");
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Invalid value\nNot a number");
    // None of the refused entries above may have touched the 5 accepted earlier.
    EXPECT_EQ(Traces().GetAt(0)->scale, 5.0);
}

// Data of a trace's current run at the times 0, 0.1, ..., 1, inside a screen of 0 to 1.
void FillRun(CTrace* trace, const std::vector<double>& values) {
    CData* data = trace->CreateRunData(true);
    // Switched off so that equal neighbouring values, as in the constant case, are stored as they
    // are given.
    data->compress = false;
    for (std::size_t i = 0; i < values.size(); ++i)
        data->AddDataPoint(double(i) / double(values.size() - 1), values[i]);
}

TEST_F(SettingsFormTest, AutoscaleFitsTheScreenAndWidensAFlatTrace) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double mid, scale;
    };
    // The ranges by hand: (hi + lo) / 2 and (hi - lo) / 2, or mid +- 1 when too narrow.
    const Case cases[] = {
        {"range", {-1.0, 3.0, 0.5}, 1.0, 2.0},
        {"narrow", {2.0, 2.0000000001}, 2.00000000005, 1.0},
        {"constant", {5.0, 5.0, 5.0}, 5.0, 1.0},
        {"zero", {0.0, 0.0, 0.0}, 0.0, 1.0},
        {"no data", {}, 0.0, 10.0},
    };
    const int n = int(std::size(cases));
    AddTraces(n);
    for (int i = 0; i < n; ++i) {
        Traces().GetAt(i)->scale = 10.0;
        if (!cases[i].values.empty()) FillRun(Traces().GetAt(i), cases[i].values);
    }
    doc.m_guiTran->CreateRun();
    // The screen covers the times 0 to 1 that FillRun uses, so every value counts in the fit.
    doc.m_tranSettings->scale->start = 0.0;
    doc.m_tranSettings->scale->screen = 1.0;
    Bind(true, 2);
    // All traces are fitted by one click, so each must get its own range and not a common one.
    form.TranSelectAllTracesBtnClick();
    doc.m_modified = false;
    form.TranTraceVertAutoBtn->click();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        const CTrace* t = Traces().GetAt(i);
        EXPECT_NEAR(t->mid, cases[i].mid, 1e-12);
        EXPECT_NEAR(t->scale, cases[i].scale, 1e-12);
        // The old scale goes to the history only when a new one was set.
        EXPECT_EQ(t->scale_history.empty(), cases[i].values.empty());
    }
    EXPECT_TRUE(doc.m_modified);
    // Reset: mid 0 and scale 10, no history entry.
    SelectTraces({0});
    const std::string history = Traces().GetAt(0)->scale_history;
    form.TranTraceResetBtn->click();
    EXPECT_EQ(Traces().GetAt(0)->mid, 0.0);
    EXPECT_EQ(Traces().GetAt(0)->scale, 10.0);
    // A reset is not remembered: the history is the same as before the click, unlike after
    // autoscale.
    EXPECT_EQ(Traces().GetAt(0)->scale_history, history);
    // The second trace was not selected, so it keeps its fitted middle.
    EXPECT_NEAR(Traces().GetAt(1)->mid, 2.00000000005, 1e-12);
    EXPECT_EQ(ValueOf(form.TranTraceScaleComboBox->currentText()), 10.0);
}

TEST_F(SettingsFormTest, TheScaleHistoryDropsDownForOneSelectedTrace) {
    AddTraces(2);
    // The history is one text with commas between the entries, the latest first.
    Traces().GetAt(0)->scale_history = "5,20,0.5";
    Bind(true, 2);
    SelectTraces({0});
    QComboBox* box = form.TranTraceScaleComboBox;
    // Four pixels from the right edge is the arrow of the list; clicking there fills the list with
    // the history just before it drops down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    box->hidePopup();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "5");
    EXPECT_EQ(box->itemText(2), "0.5");
    // Filling the list must not choose an entry, or the trace's scale would be replaced by an old
    // one.
    EXPECT_EQ(ValueOf(box->currentText()), Traces().GetAt(0)->scale);
    SelectTraces({0, 1});
    form.TranTraceScaleComboBoxDropDown();
    // Two traces have two histories, so with both selected the list stays empty.
    EXPECT_EQ(box->count(), 0);
}

TEST_F(SettingsFormTest, TheColourDialogColoursTheSelectedTraces) {
    AddTraces(3);
    Traces().GetAt(0)->color = 0x112233;
    Bind(true, 2);
    std::vector<TColor> asked;
    bool choose = false;
    // Takes the place of the colour dialog: it notes the colour it is opened with and either
    // changes it and returns true or returns false as a cancelled dialog does.
    form.EditColor = [&](TColor& c) {
        asked.push_back(c);
        if (choose) c = 0x00ff00;
        return choose;
    };
    SelectTraces({0, 2});
    // Traces 0 and 2 have different colours, so the window has no common one to show.
    EXPECT_FALSE(form.m_colorCommon);
    doc.m_modified = false;
    form.TranTraceColorPaintBoxClick();
    // After a cancelled choice the colours stay and the document is not marked as changed.
    EXPECT_EQ(Traces().GetAt(2)->color, 0x0000ffu);
    EXPECT_FALSE(doc.m_modified);
    choose = true;
    QTest::mouseClick(form.TranTraceColorPaintBox, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 2u);
    // For mixed colours the dialog opens on that of the first selected trace.
    EXPECT_EQ(asked[1], 0x112233u);
    // The trace between the two was not selected and keeps its colour.
    EXPECT_EQ(Traces().GetAt(0)->color, 0x00ff00u);
    EXPECT_EQ(Traces().GetAt(1)->color, 0x0000ffu);
    EXPECT_EQ(Traces().GetAt(2)->color, 0x00ff00u);
    // The list item carries the colour for its own drawing, so it has to be updated along with the
    // trace.
    EXPECT_EQ(form.TracesCheckListBox->item(2)->data(Qt::UserRole).toInt(), 0x00ff00);
    EXPECT_TRUE(form.m_colorCommon);
    EXPECT_TRUE(doc.m_modified);
    // With nothing selected the dialog opens on black.
    SelectTraces({});
    form.TranTraceColorPaintBoxClick();
    EXPECT_EQ(asked.back(), 0u);
}

TEST_F(SettingsFormTest, TheACFormatPageShowsAndSetsItsValues) {
    AddTraces(2, false);
    Traces(false).GetAt(0)->ac_out = 1;
    Traces(false).GetAt(1)->phase_width = 3;
    Bind(false, 2);
    SelectTraces({0, 1});
    EXPECT_TRUE(form.FreqTracePanel->isVisible());
    // The two traces display different things, so the list shows no choice at all; the width and
    // the expression show an empty text for the same reason.
    EXPECT_EQ(form.FreqTraceOutComboBox->currentIndex(), -1);
    EXPECT_EQ(form.FreqTracePhaseWidthComboBox->currentText(), "");
    EXPECT_EQ(form.FreqTraceExprEdit->text(), "");
    EXPECT_EQ(form.FreqTraceTypeLabel->text(), "Trace");
    form.FreqTracePhaseWidthComboBox->setEditText("21");
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Invalid phase width");
    // One bad field stops the page, and trace 1 keeps its width of 3.
    EXPECT_EQ(Traces(false).GetAt(1)->phase_width, 3);
    form.FreqTraceWidthComboBox->setEditText("0");
    form.ApplyBtnClick();
    EXPECT_EQ(LastBox(), "|Invalid width");
    // Choosing a display accepts the page at once and renames the items.
    form.FreqTraceOutComboBox->setCurrentIndex(2);
    // Qt sends activated only when a user picks an item, not when the index is set from code, so
    // the signal is sent here by hand.
    emit form.FreqTraceOutComboBox->activated(2);
    EXPECT_EQ(Traces(false).GetAt(0)->ac_out, 2);
    EXPECT_EQ(Traces(false).GetAt(1)->ac_out, 2);
    // The item text comes from GetTraceName, which depends on the display chosen, so the list has
    // to be renamed with it.
    EXPECT_EQ(form.TracesCheckListBox->item(0)->text().toStdString(),
              Traces(false).GetAt(0)->GetTraceName());
    EXPECT_TRUE(form.TracesCheckListBox->item(0)->isSelected());
    form.FreqTracePhaseWidthComboBox->setEditText("4");
    form.ApplyBtnClick();
    EXPECT_EQ(Traces(false).GetAt(0)->phase_width, 4);
    EXPECT_EQ(Traces(false).GetAt(1)->phase_width, 4);
    EXPECT_EQ(form.FreqTracePhaseWidthComboBox->currentText(), "4");
    SelectTraces({});
    // Without a selection there is nothing to format, and a short text takes the panel's place.
    EXPECT_FALSE(form.FreqTracePanel->isVisible());
    EXPECT_EQ(form.FreqTraceInfoLabel->text(), "No traces selected");
}

TEST_F(SettingsFormTest, CheckAllChecksAndClearsExceptOnTheScreenPage) {
    AddTraces(3);
    Traces().GetAt(1)->plot = false;
    Bind(true, 2);
    // One trace of three is hidden, which shows as the half-checked state.
    EXPECT_EQ(form.CheckAllTracesCheckBox->checkState(), Qt::PartiallyChecked);
    const auto shown = [this] {
        std::string s;
        for (int i = 0; i < Traces().Count(); ++i)
            s += Traces().GetAt(i)->plot ? '1' : '0';
        return s;
    };
    form.CheckAllTracesCheckBox->click(); // grayed -> checked
    // The click on a half-checked box shows all traces and does not hide them.
    EXPECT_EQ(shown(), "111");
    form.CheckAllTracesCheckBox->click(); // checked -> unchecked
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(form.CheckAllTracesCheckBox->checkState(), Qt::Unchecked);
    form.CheckAllTracesCheckBox->setCheckState(Qt::Checked);
    // Setting the state from code sends no click, so the handler is called directly.
    form.CheckAllTracesCheckBoxClick();
    EXPECT_EQ(shown(), "111");
    // On the screen page clearing the box leaves the traces shown.
    Bind(true, 3);
    form.CheckAllTracesCheckBox->setCheckState(Qt::Unchecked);
    form.CheckAllTracesCheckBoxClick();
    EXPECT_EQ(shown(), "111");
    // The box is set back to what the traces say, so it does not stay cleared while all of them
    // are shown.
    EXPECT_EQ(form.CheckAllTracesCheckBox->checkState(), Qt::Checked);
}

TEST_F(SettingsFormTest, ADoubleClickInTheListSelectsAndLeavesTheCheckBoxes) {
    AddTraces(3);
    Traces().GetAt(1)->plot = false;
    Bind(true, 2);
    SelectTraces({0});
    QListWidget* list = form.TracesCheckListBox;
    // The position comes from the item itself, so the click lands on the third row whatever the
    // font or style.
    const QRect r = list->visualItemRect(list->item(2));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    // A mark kept during the double click must be down again afterwards, or the next click would
    // be taken for part of it.
    EXPECT_FALSE(form.m_dblClick);
    EXPECT_TRUE(Traces().GetAt(2)->selected);
    EXPECT_FALSE(Traces().GetAt(0)->selected);
    // The boxes and the plot flags are compared pair by pair; trace 1 was hidden and must still
    // be.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, Traces().GetAt(i)->plot) << i;
    EXPECT_FALSE(Traces().GetAt(1)->plot);
    EXPECT_TRUE(Traces().GetAt(2)->plot);
}

TEST_F(SettingsFormTest, SelectOneTraceFromAGraphWindow) {
    AddTraces(3);
    for (int i = 0; i < 3; ++i)
        Traces().GetAt(i)->selected = false;
    form.SetShellHooks();
    ASSERT_TRUE(GuiShell.settings_select_one_trace);
    GuiShell.settings_select_one_trace(1, false); // unbound: nothing
    // The hook exists but no document is bound, so the call must select nothing.
    EXPECT_EQ(Traces().GetSelectedCount(-1), 0);
    Bind(true, 2);
    const auto selected = [this] {
        std::string s;
        for (int i = 0; i < Traces().Count(); ++i)
            s += Traces().GetAt(i)->selected ? '1' : '0';
        return s;
    };
    GuiShell.settings_select_one_trace(1, false);
    // With false the trace becomes the only one selected.
    EXPECT_EQ(selected(), "010");
    form.SelectOneTrace(2, true);
    // With true the trace's own state is flipped and the others are kept: trace 2 joins trace 1
    // here, and the next call takes trace 1 out again.
    EXPECT_EQ(selected(), "011");
    EXPECT_TRUE(form.TracesCheckListBox->item(2)->isSelected());
    form.SelectOneTrace(1, true);
    EXPECT_EQ(selected(), "001");
    form.SelectOneTrace(0, false);
    EXPECT_EQ(selected(), "100");
    // -1 lies just below and 3 just above the valid indexes 0 to 2; both leave the selection as it
    // was.
    for (int index : {-1, 3})
        form.SelectOneTrace(index, false);
    EXPECT_EQ(selected(), "100");
}

TEST_F(SettingsFormTest, OneClickOrAnArrowKeyOnTheTraceTypeShowsItsComponents) {
    // Every component of the document has a voltage.
    std::vector<std::string> all;
    for (int i = 0; i < doc.m_doc->cmps->Count(); ++i)
        all.push_back(doc.m_doc->cmps->GetAt(i)->name);
    ASSERT_EQ(all.size(), 3u);
    const auto shown = [this] {
        std::vector<std::string> names;
        for (int i = 0; i < form.CmpListBox->count(); ++i)
            names.push_back(form.CmpListBox->item(i)->text().toStdString());
        return names;
    };
    Bind(true, 1);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 10000));
    ASSERT_EQ(form.PageControl->currentWidget(), form.AddTabSheet);
    QListWidget* types = form.TraceTypeListBox;
    const QRect v = types->visualItemRect(types->item(0));
    // A real mouse click at the middle of the item, without calling the handler, so the test also
    // covers the connection.
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, v.center());
    EXPECT_EQ(shown(), all);
    EXPECT_TRUE(form.CmpListBox->isVisible());
    // The keyboard: down to "I" (components with a current), up to "V" again.
    form.FormDeactivate();
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Down);
    // FormDeactivate took the choice away, so the first arrow key lands on row 0 and not on row 1.
    ASSERT_EQ(types->currentRow(), 0);
    EXPECT_EQ(shown(), all);
    QTest::keyClick(types, Qt::Key_Down);
    ASSERT_EQ(types->currentRow(), 1);
    EXPECT_FALSE(shown().empty());
    QTest::keyClick(types, Qt::Key_Up);
    EXPECT_EQ(shown(), all);
    // A double click on a listed component adds its voltage trace.
    const int before = Traces().Count();
    QListWidget* cmps = form.CmpListBox;
    const QPoint at = cmps->visualItemRect(cmps->item(0)).center();
    // A user's double click begins with a single one, which selects the component before the
    // second adds its trace.
    QTest::mouseClick(cmps->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(cmps->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(Traces().Count(), before + 1);
    EXPECT_EQ(Traces().GetAt(before)->kind, TRACE_V);
    // The list item holds the component's id as its user data, and the new trace must refer to the
    // same one.
    EXPECT_EQ(Traces().GetAt(before)->cmp_id, cmps->item(0)->data(Qt::UserRole).toInt());
}

TEST_F(SettingsFormTest, AddingNeedsTheActiveWindowAndAComponentOfTheKind) {
    Bind(true, 1);
    form.TraceTypeListBox->setCurrentRow(0);
    form.TraceTypeListBoxClick();
    ASSERT_GT(form.CmpListBox->count(), 0);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 10000));
    // The choice made after the activation (activating anew keeps none).
    form.TraceTypeListBox->setCurrentRow(0);
    form.TraceTypeListBoxClick();
    // The false call only asks. The answer is yes once the window is active and a kind and
    // component are chosen, and the action is enabled to match.
    EXPECT_TRUE(form.TracesAdd(false));
    EXPECT_TRUE(form.TranDataAdd->isEnabled());
    // A document without a component that carries power.
    CGuiDoc empty;
    empty.m_doc->doc_name = "empty";
    form.InitTranData(&empty, empty.m_tranSettings.get(), form.AddTabSheet);
    // Row 2 is P on the transient page. No component here carries power, so a text replaces the
    // button.
    form.TraceTypeListBox->setCurrentRow(2);
    form.TraceTypeListBoxClick();
    EXPECT_EQ(form.AddTraceLabel->text(), "No components for P trace");
    EXPECT_TRUE(form.AddTraceLabel->isVisible());
    EXPECT_FALSE(form.AddTraceBtn->isVisible());
    EXPECT_FALSE(form.TracesAdd(false));
    // The form belongs to the fixture and outlives this local document, so it must be unbound
    // before the function ends.
    form.InitTranData(nullptr, nullptr, nullptr);
}

} // namespace
} // namespace settings_form_test

namespace settings_form_test {
namespace {

// A refused entry lost the user's value: Points "abc" became 100 without a word, a width
// that was no number became 1, and an equal phase bound brought its box back again and again,
// each box's focus change choosing the typed item anew, while the field kept the refused text.
TEST_F(SettingsFormTest, ARefusedEntrySaysWhyOnceAndShowsTheStoredValueAgain) {
    AddTraces(1);
    AddTraces(1, false);
    Traces().GetAt(0)->selected = true;
    Traces().GetAt(0)->width = 3;
    Traces(false).GetAt(0)->selected = true;
    double unused = 0.0;
    ASSERT_FALSE(formula("abc", unused, doc.m_doc.get()));
    const std::string unknown = m_global_errstr;
    // Refers to the document's own scale, so the readers in the table see the current bounds.
    CScale& ac = *doc.m_freqSettings->scale;
    struct Row {
        bool transient;
        int page;
        const char* field; // an edit or an editable list
        const char* text;
        std::string message;
        const char* shown; // the stored value, shown again
        // Called after the entry has been handled, so it returns the value stored at that moment
        // and not the one at the time the table was built.
        std::function<double()> stored;
        double value;
    };
    const Row rows[] = {
        {false, 0, "FreqPointsComboBox", "abc", "Invalid value\nNot a whole number", "500",
         [&] { return double(doc.m_doc->ac_points); }, 500.0},
        {false, 0, "FreqPointsComboBox", "0", "Points <= 0", "500",
         [&] { return double(doc.m_doc->ac_points); }, 500.0},
        {false, 0, "FreqPointsComboBox", "1e99", "Invalid value\nNot a whole number", "500",
         [&] { return double(doc.m_doc->ac_points); }, 500.0},
        {false, 3, "FreqPhaseTopComboBox", "-180", "Phase Top = Phase Bottom", "180",
         [&] { return ac.pht; }, 180.0},
        {false, 3, "FreqPhaseBotComboBox", "180", "Phase Top = Phase Bottom", "-180",
         [&] { return ac.phb; }, -180.0},
        {false, 3, "FreqPhaseTopComboBox", "abc", "Invalid value\n" + unknown, "180",
         [&] { return ac.pht; }, 180.0},
        {true, 0, "TranStepEdit", "abc", "Invalid value\n" + unknown, nullptr,
         [&] { return doc.m_doc->step; }, doc.m_doc->step},
        {true, 2, "TranTraceWidthComboBox", "abc", "Invalid width", "3",
         [&] { return double(Traces().GetAt(0)->width); }, 3.0},
    };
    // Set after the table is built, which is enough because the readers look at the document only
    // when called.
    doc.m_doc->ac_points = 500;
    // A second window, needed only to take the activation away from the form and give it back.
    QWidget other;
    other.show();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " " + r.text);
        Bind(r.transient, r.page);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 30000));
        auto* list = form.findChild<QComboBox*>(r.field);
        QLineEdit* line = list ? list->lineEdit() : form.findChild<QLineEdit*>(r.field);
        ASSERT_NE(line, nullptr);
        // For an editable list the keys and the focus go to the list itself; a plain field gets
        // them directly.
        QWidget* field = list ? static_cast<QWidget*>(list) : line;
        const QString before = line->text();
        boxes.clear();
        field->setFocus();
        line->selectAll();
        QTest::keyClicks(field, r.text);
        QTest::keyClick(field, Qt::Key_Return);
        // The box is answered by the timer, so the test waits until no modal window is open before
        // it counts.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "|" + r.message);
        // Where the table gives no text, the field must show what it showed before the typing.
        EXPECT_EQ(line->text().toStdString(), r.shown ? r.shown : before.toStdString());
        EXPECT_EQ(r.stored(), r.value);
        // Leaving the window and coming back checks nothing again.
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 30000));
        QCoreApplication::processEvents();
        // Losing and regaining the activation moves the focus, which must not check the refused
        // text again; the count of boxes stays at one.
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(r.stored(), r.value);
    }
}

} // namespace
} // namespace settings_form_test
