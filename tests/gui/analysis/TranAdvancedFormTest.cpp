/*
 * Drives the advanced transient settings dialog with simulated keys and clicks and checks what
 * reaches the document behind it. The fixture opens the form on a fresh document for each test. A
 * test then edits fields, ends the dialog and compares the document with a snapshot taken earlier
 * or with the values it typed. A message box raised by OK is answered from a timer, and its texts
 * are kept in the fixture for the checks. Since the form stays open after a refusal, FormShow
 * reloads it from the document before the next round.
 */
#include "gui/analysis/TranAdvancedForm.h"

#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/Preferences.h"
#include "solver/Calc.h"
#include "values/ErrStr.h"
#include "values/Eval.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace tran_advanced_form_test {
namespace {

// The value a number text of the dialog reads as.
double ValueOf(const QString& text) {
    // NaN equals nothing, itself included, so a text that leaves v without a value fails any
    // EXPECT_EQ on the result.
    double v = std::nan("");
    formula(text.toStdString(), v);
    return v;
}

// The advanced settings of a document, to see that nothing changed.
struct Settings {
    double zero;
    bool dc, sbs, ise, so;
    int timeout, mode;
    double customDetection, customSwitching;
    std::complex<double> z0;
    AnsiString zparam;
    bool operator==(const Settings&) const = default;
};

// The values fill Settings by position, so the order here must follow its members; two swapped
// bools would still compile. Of the step multipliers only the STEP_CUSTOM pair is copied, so a
// changed preset goes unnoticed by the comparison.
Settings Of(const CDoc& d) {
    return {d.zero,
            d.dc,
            d.sbs,
            d.ise,
            d.so,
            d.timeout,
            d.step_mode,
            d.step_min_factor[STEP_CUSTOM],
            d.step_restart_factor[STEP_CUSTOM],
            d.z0,
            d.zparam};
}

// form is declared after doc and so destroyed before it, which keeps form.m_guiDoc pointing to a
// living document.
struct AdvancedFormTest : ::testing::Test {
    CGuiDoc doc;
    TTranAdvancedForm form;
    QString boxTitle, boxText;
    int boxes = 0;

    void SetUp() override {
        Preferences.AppBeep = false;
        ASSERT_TRUE(doc.IsValid());
        form.m_guiDoc = &doc;
        form.open();
        QCoreApplication::processEvents();
    }
    // Tests set m_tranThread to the address of a local int, which is gone by now. The pointer must
    // be null again before doc is destroyed.
    void TearDown() override {
        doc.m_tranThread = nullptr;
        doc.m_tranRunning = false;
    }
    // Clicks OK, answering any message box and keeping its texts.
    void ClickOk() {
        // The timer has to be queued before the click: a modal box runs its own event loop inside
        // mouseClick, which would not return until someone answers. The timer fires in that loop
        // and presses the box's Ok button. It fires once, so a second box from the same click
        // would hang the test.
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                ++boxes;
                box->button(QMessageBox::Ok)->click();
            }
        });
        QTest::mouseClick(form.OkBtn, Qt::LeftButton);
        // If no box came up, the timer is still pending and runs here. It finds no QMessageBox and
        // leaves boxes, boxTitle and boxText alone, so callers set boxes to 0 first.
        QCoreApplication::processEvents();
    }
    void Type(QLineEdit* edit, const char* text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Works only while the list index of each mode equals its STEP_ constant. Keys move one entry
    // at a time, so the form also passes through the modes in between. A mode outside the list
    // would loop forever, as the index stops at either end.
    void ChooseMode(int mode) {
        while (form.TranStepComboBox->currentIndex() < mode)
            QTest::keyClick(form.TranStepComboBox, Qt::Key_Down);
        while (form.TranStepComboBox->currentIndex() > mode)
            QTest::keyClick(form.TranStepComboBox, Qt::Key_Up);
    }
};

TEST_F(AdvancedFormTest, ShowsTheDocumentDefaultsAndTheMultipliersOfEachMode) {
    EXPECT_EQ(form.windowTitle(), "Advanced settings");
    EXPECT_EQ(form.TranStepComboBox->currentText(), "Optimal switching");
    // Numbers are compared by value, so the form may write them in any notation. 0.125 and 0.25
    // are exact in binary, which makes plain equality sound.
    EXPECT_EQ(ValueOf(form.TranSwitchStepEdit->text()), 0.125);
    EXPECT_EQ(ValueOf(form.TranFirstStepEdit->text()), 0.25);
    EXPECT_FALSE(form.TranSwitchStepEdit->isEnabled());
    EXPECT_FALSE(form.TranFirstStepEdit->isEnabled());
    EXPECT_EQ(form.TranTimeoutEdit->text(), "5");
    EXPECT_TRUE(form.TranCompressCheckBox->isChecked());
    EXPECT_FALSE(form.TranSuppressOscillationsCheckBox->isChecked());
    EXPECT_TRUE(form.TranSuppressOscillationsCheckBox->isEnabled());
    EXPECT_FALSE(form.TranSBSCheckBox->isEnabled());
    EXPECT_EQ(ValueOf(form.ZeroEdit->text()), 1e-12);
    EXPECT_EQ(form.Z0ReEdit->text(), "50");
    EXPECT_EQ(form.Z0ImEdit->text(), "0");
    EXPECT_TRUE(form.OkBtn->isEnabled());

    ChooseMode(STEP_CONSTANT);
    EXPECT_EQ(form.m_stepMode, STEP_CONSTANT);
    EXPECT_FALSE(form.TranSuppressOscillationsCheckBox->isEnabled());
    EXPECT_EQ(form.TranSwitchStepEdit->text(), "1");
    EXPECT_EQ(form.TranFirstStepEdit->text(), "1");
    ChooseMode(STEP_ACCURATE);
    EXPECT_EQ(ValueOf(form.TranSwitchStepEdit->text()), 0.015625);
    EXPECT_EQ(ValueOf(form.TranFirstStepEdit->text()), 0.125);
    ChooseMode(STEP_CUSTOM);
    EXPECT_TRUE(form.TranSwitchStepEdit->isEnabled());
    EXPECT_TRUE(form.TranFirstStepEdit->isEnabled());
    EXPECT_TRUE(form.TranSuppressOscillationsCheckBox->isEnabled());
}

TEST_F(AdvancedFormTest, ARejectedFieldShowsItsMessageAndStoresNothing) {
    double unused = 0.0;
    ASSERT_FALSE(formula("2*(", unused, doc.m_doc.get()));
    // Copied at once, because m_global_errstr is global and the refusals below may overwrite it.
    // The expected messages thus follow the parser's own wording.
    const std::string parseError = m_global_errstr;
    // The text 1e308*10 has finite operands, but the product passes the largest double, about
    // 1.8e308, and becomes infinite. It therefore tests the check on the result rather than the
    // parser.
    const struct {
        const char* field;
        const char* text;
        std::string message;
    } rows[] = {
        {"zero", "0", "Zero <= 0"},
        {"zero", "-1e-3", "Zero <= 0"},
        {"zero", "2*(", "Zero:\n" + parseError},
        {"zero", "1e308*10", "Zero:\nInfinite value not allowed"},
        {"timeout", "-1", "Time-out < 0"},
        {"detection", "0", "Switching point detection <= 0"},
        {"detection", "1e308*10", "Switching point detection:\nInfinite value not allowed"},
        {"switching", "2*(", "Switching:\n" + parseError},
        {"switching", "-0.5", "Switching <= 0"},
        {"re", "2*(", "Re(Z0):\n" + parseError},
        {"im", "1e308*10", "Im(Z0):\nInfinite value not allowed"},
    };
    const Settings before = Of(*doc.m_doc);
    for (const auto& r : rows) {
        form.FormShow();
        // Valid edits in the fields before and after the bad one, which must not be stored.
        Type(form.ZeroEdit, "1e-9");
        QTest::mouseClick(form.TranCompressCheckBox, Qt::LeftButton);
        Type(form.TranTimeoutEdit, "7");
        // The mode comes before the two multipliers, since their edits are enabled only in custom
        // mode and a disabled edit takes no keys.
        ChooseMode(STEP_CUSTOM);
        Type(form.TranSwitchStepEdit, "0.3");
        Type(form.TranFirstStepEdit, "0.4");
        Type(form.Z0ReEdit, "75");
        const std::string field = r.field;
        // Any name not listed ends at Z0ImEdit, so a row for another field needs its own branch.
        QLineEdit* edit = field == "zero"        ? form.ZeroEdit
                          : field == "timeout"   ? form.TranTimeoutEdit
                          : field == "detection" ? form.TranSwitchStepEdit
                          : field == "switching" ? form.TranFirstStepEdit
                          : field == "re"        ? form.Z0ReEdit
                                                 : form.Z0ImEdit;
        Type(edit, r.text);
        boxes = 0;
        ClickOk();
        EXPECT_EQ(boxes, 1) << r.field << " " << r.text;
        EXPECT_EQ(boxTitle, "");
        EXPECT_EQ(boxText.toStdString(), r.message);
        EXPECT_TRUE(form.isVisible()) << r.field;
        EXPECT_TRUE(Of(*doc.m_doc) == before) << r.field << " " << r.text;
        EXPECT_FALSE(doc.m_modified);
        EXPECT_EQ(doc.m_doc->calc->commands & 1, 0);
    }
}

// A time-out that was no whole number became 0, no time-out, without a word; a refused field
// kept the refused text instead of the stored value.
TEST_F(AdvancedFormTest, ARefusedFieldSaysWhyOnceAndShowsItsStoredValueAgain) {
    double unused = 0.0;
    ASSERT_FALSE(formula("abc", unused, doc.m_doc.get()));
    const std::string unknown = m_global_errstr;
    // These values differ from the defaults, for example 7 against 5 for the time-out, so a field
    // that fell back to its default would be noticed.
    doc.m_doc->timeout = 7;
    doc.m_doc->step_min_factor[STEP_CUSTOM] = 0.375;
    doc.m_doc->z0 = {75.0, 0.0};
    const struct {
        QLineEdit* edit;
        const char* text;
        std::string message;
        const char* stored;
    } rows[] = {
        {form.TranTimeoutEdit, "abc", "Time-out:\nNot a whole number", "7"},
        {form.TranTimeoutEdit, "2.5", "Time-out:\nNot a whole number", "7"},
        {form.TranTimeoutEdit, "-1", "Time-out < 0", "7"},
        {form.ZeroEdit, "0", "Zero <= 0", "1e-12"},
        {form.TranSwitchStepEdit, "abc", "Switching point detection:\n" + unknown, "0.375"},
        {form.Z0ReEdit, "abc", "Re(Z0):\n" + unknown, "75"},
    };
    // Taken after the three assignments above; an earlier snapshot would differ in every row.
    const Settings before = Of(*doc.m_doc);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        form.FormShow();
        ChooseMode(STEP_CUSTOM);
        Type(r.edit, r.text);
        boxes = 0;
        ClickOk();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(boxText.toStdString(), r.message);
        EXPECT_EQ(ValueOf(r.edit->text()), ValueOf(r.stored));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(Of(*doc.m_doc) == before);
    }
}

TEST_F(AdvancedFormTest, OkStoresEveryFieldMarksTheDocumentAndTellsAPausedRun) {
    // A paused run: the worker exists but does not run, so OK is allowed.
    int worker = 0;
    // Only null or not null may matter here. The address is that of an int, so nothing may read a
    // CTranThread through it.
    doc.m_tranThread = reinterpret_cast<CTranThread*>(&worker);
    doc.m_tranRunning = false;
    doc.m_doc->calc->commands = 0;
    // SetUp opened the form before the worker was set, so it is loaded again to judge OK in the
    // paused state.
    form.FormShow();
    ASSERT_TRUE(form.OkBtn->isEnabled());
    Type(form.ZeroEdit, "1e-15");
    QTest::mouseClick(form.TranCompressCheckBox, Qt::LeftButton);
    Type(form.TranTimeoutEdit, "0"); // no time-out
    QTest::mouseClick(form.TranIgnoreSwitchingErrorCheckBox, Qt::LeftButton);
    ChooseMode(STEP_CUSTOM);
    // The field takes an expression: 1/4 must be stored as 0.25.
    Type(form.TranSwitchStepEdit, "1/4");
    Type(form.TranFirstStepEdit, "0.5");
    QTest::mouseClick(form.TranSuppressOscillationsCheckBox, Qt::LeftButton);
    Type(form.Z0ReEdit, "-50");
    Type(form.Z0ImEdit, "12.5");
    form.ZParamComboBox->setEditText("  exp(s*T)  ");
    boxes = 0;
    ClickOk();
    EXPECT_EQ(boxes, 0) << boxText.toStdString();
    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());
    const CDoc& d = *doc.m_doc;
    EXPECT_EQ(d.zero, 1e-15);
    EXPECT_FALSE(d.dc);
    EXPECT_FALSE(d.sbs);
    EXPECT_EQ(d.timeout, 0);
    EXPECT_TRUE(d.ise);
    EXPECT_EQ(d.step_mode, STEP_CUSTOM);
    EXPECT_EQ(d.step_min_factor[STEP_CUSTOM], 0.25);
    EXPECT_EQ(d.step_restart_factor[STEP_CUSTOM], 0.5);
    EXPECT_EQ(d.step_min_factor[STEP_OPTIMAL], 0.125); // the presets stay
    EXPECT_TRUE(d.so);
    EXPECT_EQ(d.z0, std::complex<double>(-50.0, 12.5));
    EXPECT_EQ(d.zparam, "exp(s*T)");
    EXPECT_TRUE(doc.m_modified);
    // commands was set to 0 before the click, so bit 0 can only come from OK.
    EXPECT_EQ(d.calc->commands & 1, 1);

    // Constant step keeps the suppress-oscillations switch as it was.
    form.open();
    QCoreApplication::processEvents();
    ChooseMode(STEP_CONSTANT);
    ClickOk();
    EXPECT_EQ(doc.m_doc->step_mode, STEP_CONSTANT);
    // The box was ticked in custom mode earlier; constant mode disables it, and storing must not
    // turn that into false.
    EXPECT_TRUE(doc.m_doc->so);
}

TEST_F(AdvancedFormTest, CancelAndARunningAnalysisLeaveTheDocumentAsItWas) {
    const Settings before = Of(*doc.m_doc);
    Type(form.ZeroEdit, "1e-6");
    ChooseMode(STEP_FAST);
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    // QDialog::Rejected is 0, so the Cancel button ends the dialog with a code of its own.
    EXPECT_EQ(form.result(), 2);
    EXPECT_TRUE(Of(*doc.m_doc) == before);
    EXPECT_FALSE(doc.m_modified);

    // A running transient run, or an AC run, disables OK; clicking it anyway does nothing.
    int worker = 0;
    for (int which : {1, 2}) {
        if (which == 1) {
            doc.m_tranThread = reinterpret_cast<CTranThread*>(&worker);
            doc.m_tranRunning = true;
        } else {
            // With the transient worker gone, only m_freqThread can be what disables OK in the
            // second pass.
            doc.m_tranThread = nullptr;
            doc.m_freqThread = reinterpret_cast<CFreqThread*>(&worker);
        }
        form.open();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form.OkBtn->isEnabled()) << which;
        Type(form.ZeroEdit, "1e-6");
        // A mouse click would not reach the handler of a disabled button, so it is called directly
        // to test its own check.
        form.OkBtnClick();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(Of(*doc.m_doc) == before);
        form.reject();
    }
    // TearDown does not reset this pointer, and worker ends with this test.
    doc.m_freqThread = nullptr;
    // A running flag without a worker is cleared.
    doc.m_tranRunning = true;
    // This call does the clearing, so it must come before the check of the flag.
    EXPECT_FALSE(doc.IsSimRunning(1));
    EXPECT_FALSE(doc.m_tranRunning);
}

} // namespace
} // namespace tran_advanced_form_test
