/*
 * Loads a document's analysis settings into a modal dialog, lets the user edit them and writes
 * them back together. Showing the dialog takes the document from m_guiDoc and fills the controls,
 * so m_guiDoc has to be set first. Choosing a step mode reloads the two multiplier fields from the
 * values stored for that mode. OK reads the numeric fields into locals and touches the document
 * only after the last of them has passed its check. m_stepMode links these steps: it picks the
 * multipliers shown, decides whether they are editable and becomes the stored mode.
 */
#include "gui/analysis/TranAdvancedForm.h"

#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/GuiFuncs.h"
#include "platform/gui/Layout.h"
#include "values/ErrStr.h"
#include "values/Eval.h"
#include "values/NumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

TTranAdvancedForm* TranAdvancedForm = nullptr;

namespace {

// A value typed into an edit: evaluated with the document's variables. Empty with the
// message when it fails.
std::optional<double> Evaluate(const QLineEdit* edit, CDoc* doc, const char* name, bool positive,
                               AnsiString* message) {
    double v = 0.0;
    const AnsiString text = edit->text().toStdString();
    // A failed evaluation leaves its reason in the global m_global_errstr, which is copied at once
    // into the caller's message.
    if (!formula(text, v, doc)) {
        *message = AnsiString(name) + ":\n" + m_global_errstr;
        return std::nullopt;
    }
    // An expression can evaluate without error and still give infinity or NaN. Both are refused
    // here, because fields that accept any sign have no later test.
    if (std::isinf(v) || std::isnan(v)) {
        *message = AnsiString(name) + ":\nInfinite value not allowed";
        return std::nullopt;
    }
    // Zero is refused along with negative numbers: 0 typed into the field named "Zero" gives the
    // message "Zero <= 0".
    if (positive && !(v > 0.0)) {
        *message = AnsiString(name) + " <= 0";
        return std::nullopt;
    }
    return v;
}

QString Text(const AnsiString& s) {
    return QString::fromStdString(s);
}

} // namespace

TTranAdvancedForm::TTranAdvancedForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TranAdvancedForm");
    setWindowTitle("Advanced settings");
    PageControl = new QTabWidget(this);
    // The two pages are created without a parent; addTab hands each one to the tab widget, which
    // then owns it.
    TransientTabSheet = new QWidget;
    ACTabSheet = new QWidget;
    PageControl->addTab(TransientTabSheet, "Transient");
    PageControl->addTab(ACTabSheet, "AC");

    OptionsGroupBox = new QGroupBox(" Simulation step ", TransientTabSheet);
    TranStepComboBox = new QComboBox(OptionsGroupBox);
    // The position of an item is its step mode: the index is stored in step_mode and selects the
    // entry of both multiplier arrays. Reordering the items would change the meaning of stored
    // documents.
    TranStepComboBox->addItems(
        {"Constant step", "Fast switching", "Optimal switching", "Accurate switching", "Custom"});
    StepMultipliersLabel = new QLabel("Step multipliers:", OptionsGroupBox);
    TranSwitchStepEdit = new QLineEdit(OptionsGroupBox);
    TranSwitchStepLabel = new QLabel("Switching point detection", OptionsGroupBox);
    TranFirstStepEdit = new QLineEdit(OptionsGroupBox);
    TranFirstStepLabel = new QLabel("Switching", OptionsGroupBox);
    TranSuppressOscillationsCheckBox = new QCheckBox("Suppress oscillations", OptionsGroupBox);
    // The multipliers are shown with 6 significant digits.
    for (QLineEdit* edit : {TranSwitchStepEdit, TranFirstStepEdit})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("0.00000e-00") + 8);
    auto* options = new QGridLayout(OptionsGroupBox);
    options->addWidget(TranStepComboBox, 0, 0, 1, 2);
    options->addWidget(StepMultipliersLabel, 1, 0, 1, 2);
    options->addWidget(TranSwitchStepEdit, 2, 0);
    options->addWidget(TranSwitchStepLabel, 2, 1);
    options->addWidget(TranFirstStepEdit, 3, 0);
    options->addWidget(TranFirstStepLabel, 3, 1);
    options->addWidget(TranSuppressOscillationsCheckBox, 4, 0, 1, 2);

    SwitchingGroupBox = new QGroupBox(" Convergence ", TransientTabSheet);
    TranTimeoutEdit = new QLineEdit(SwitchingGroupBox);
    TranTimeoutEdit->setToolTip("Set 0 for no time-out");
    TranIgnoreSwitchingErrorCheckBox = new QCheckBox("Ignore No solution error", SwitchingGroupBox);
    auto* convergence = new QGridLayout(SwitchingGroupBox);
    convergence->addWidget(TranTimeoutEdit, 0, 0);
    convergence->addWidget(new QLabel("Time-out, s", SwitchingGroupBox), 0, 1);
    convergence->addWidget(TranIgnoreSwitchingErrorCheckBox, 1, 0, 1, 2);

    GroupBox3 = new QGroupBox(" Data ", TransientTabSheet);
    TranCompressCheckBox = new QCheckBox("Data compression", GroupBox3);
    TranSBSCheckBox = new QCheckBox("Save data before Start", GroupBox3);
    // Stays greyed out, and OkBtnClick stores false in sbs without reading this box.
    TranSBSCheckBox->setEnabled(false);
    auto* dataBox = new QVBoxLayout(GroupBox3);
    dataBox->addWidget(TranCompressCheckBox);
    dataBox->addWidget(TranSBSCheckBox);

    auto* transient = new QGridLayout(TransientTabSheet);
    transient->addWidget(OptionsGroupBox, 0, 0, 2, 1);
    transient->addWidget(SwitchingGroupBox, 0, 1);
    transient->addWidget(GroupBox3, 1, 1);

    GroupBox1 = new QGroupBox(" Z0 for Gamma and VSWR traces ", ACTabSheet);
    Z0ReEdit = new QLineEdit(GroupBox1);
    Z0ImEdit = new QLineEdit(GroupBox1);
    auto* z0 = new QHBoxLayout(GroupBox1);
    z0->addWidget(Z0ReEdit);
    z0->addWidget(new QLabel("+ j", GroupBox1));
    z0->addWidget(Z0ImEdit);
    z0->addWidget(new QLabel("Ohm", GroupBox1));
    ZparGroupBox = new QGroupBox(" z parameter for 'z-function' component ", ACTabSheet);
    ZParamComboBox = new QComboBox(ZparGroupBox);
    // The two items are only suggestions; other text can be typed, and FormShow replaces the text
    // with the document's own.
    ZParamComboBox->setEditable(true);
    ZParamComboBox->addItems({"exp(s*T)", "(2+s*T)/(2-s*T)"});
    auto* zpar = new QHBoxLayout(ZparGroupBox);
    zpar->addWidget(new QLabel("z = ", ZparGroupBox));
    zpar->addWidget(ZParamComboBox, 1);
    auto* ac = new QVBoxLayout(ACTabSheet);
    ac->addWidget(GroupBox1);
    ac->addWidget(ZparGroupBox);
    ac->addStretch();

    // Belongs to the dialog and not to a page, so it stays visible whichever tab is selected.
    ZeroEdit = new QLineEdit(this);
    ZeroEdit->setObjectName("ZeroEdit");
    OkBtn = new QPushButton("OK", this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Zero (machine precision)", this));
    bottom->addWidget(ZeroEdit);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    // The designed 458 by 304 pixels are the least; a larger font grows the dialog.
    auto* form = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {458, 304})->addLayout(form, 0, 0);
    form->addWidget(PageControl, 1);
    form->addLayout(bottom);

    // The activated signal also comes when the user picks the current item again. The multiplier
    // fields are then reloaded too, and unconfirmed typing in them is lost.
    connect(TranStepComboBox, &QComboBox::activated, this,
            [this](int) { TranStepComboBoxChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Result 2 keeps Cancel apart from 1, which means stored, and from 0, which QDialog gives on
    // Escape.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

// The controls are filled before the base class handles the event, so the dialog appears with the
// document's current values.
void TTranAdvancedForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TTranAdvancedForm::FormShow() {
    // A borrowed pointer, taken anew at each showing. Without a gui document it becomes null, the
    // controls keep their old contents, and OkBtnClick does nothing.
    m_doc = m_guiDoc ? m_guiDoc->m_doc.get() : nullptr;
    if (!m_doc) return;
    // OK evaluates this text again, so the printed digits are what gets stored even if the field
    // is untouched. The machine zero is therefore given 12 digits, where the multipliers and Z0
    // get 6.
    ZeroEdit->setText(Text(sprintf3(m_doc->zero, 12)));
    TranCompressCheckBox->setChecked(m_doc->dc);
    TranTimeoutEdit->setText(QString::number(m_doc->timeout));
    TranIgnoreSwitchingErrorCheckBox->setChecked(m_doc->ise);
    // A mode outside the arrays, such as -1, is shown as STEP_OPTIMAL so that it can't index the
    // multipliers. The document keeps its own value until OK.
    m_stepMode =
        m_doc->step_mode >= 0 && m_doc->step_mode < STEP_MODES ? m_doc->step_mode : STEP_OPTIMAL;
    TranStepComboBox->setCurrentIndex(m_stepMode);
    // Setting the index from code does not send activated, so the multiplier fields have to be
    // refreshed by this call.
    UpdateTranSteps();
    Z0ReEdit->setText(Text(sprintf3(m_doc->z0.real(), 6)));
    Z0ImEdit->setText(Text(sprintf3(m_doc->z0.imag(), 6)));
    ZParamComboBox->setEditText(Text(m_doc->zparam));
    // This is the state at the time of showing; OkBtnClick asks again.
    OkBtn->setEnabled(!m_guiDoc->IsSimRunning(-1));
}

void TTranAdvancedForm::TranStepComboBoxChange() {
    m_stepMode = TranStepComboBox->currentIndex();
    UpdateTranSteps();
}

void TTranAdvancedForm::UpdateTranSteps() {
    // Protects the array accesses below, including the index -1 that a combo box gives when
    // nothing is selected.
    if (!m_doc || m_stepMode < 0 || m_stepMode >= STEP_MODES) return;
    const bool custom = m_stepMode == STEP_CUSTOM;
    for (QWidget* w :
         {static_cast<QWidget*>(StepMultipliersLabel), static_cast<QWidget*>(TranSwitchStepLabel),
          static_cast<QWidget*>(TranFirstStepLabel)})
        w->setEnabled(custom);
    for (QLineEdit* edit : {TranSwitchStepEdit, TranFirstStepEdit}) {
        edit->setEnabled(custom);
        // The colour comes from the dialog's palette and not the edit's, whose Base may already be
        // overwritten. Returning to the custom mode thus restores the normal background.
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, palette().color(custom ? QPalette::Base : QPalette::Button));
        edit->setPalette(p);
    }
    // The fixed modes show their multipliers too, only greyed out.
    TranSwitchStepEdit->setText(Text(sprintf3(m_doc->step_min_factor[m_stepMode], 6)));
    TranFirstStepEdit->setText(Text(sprintf3(m_doc->step_restart_factor[m_stepMode], 6)));
    // With a constant step the box is shown unchecked whatever the document holds; OkBtnClick then
    // leaves the stored flag alone.
    TranSuppressOscillationsCheckBox->setEnabled(m_stepMode > 0);
    TranSuppressOscillationsCheckBox->setChecked(m_stepMode >= 1 && m_doc->so);
}

void TTranAdvancedForm::OkBtnClick() {
    // An analysis may have started since the button was enabled, so the running state is tested
    // again before any field is read.
    if (!m_guiDoc || !m_doc || m_guiDoc->IsSimRunning(-1) || m_entries.Busy()) return;
    AnsiString message;
    // The field that failed shows its stored value again, ready for the next entry.
    const auto fail = [&](QLineEdit* edit, const AnsiString& stored) {
        // The lambda refers to the local message, so the text must be set before fail is called.
        // Evaluate does that itself; the time-out branch does it by hand.
        m_entries.Refuse(message, [&] {
            edit->setText(Text(stored));
            edit->setFocus();
            edit->selectAll();
        });
    };

    // Every field is checked before any is stored: a rejected field leaves the document as
    // it was, so that Cancel after a message still means no change.
    const std::optional<double> zero = Evaluate(ZeroEdit, m_doc, "Zero", true, &message);
    if (!zero) return fail(ZeroEdit, sprintf3(m_doc->zero, 12));
    // This reader gets only the text and no document, so variables can't be used here. 0 passes
    // and means no time-out.
    const std::optional<int> timeout = kx9::ReadWholeNumber(TranTimeoutEdit->text().toStdString());
    if (!timeout || *timeout < 0) {
        message =
            timeout ? AnsiString("Time-out < 0") : AnsiString("Time-out:\n") + kx9::kNotWholeNumber;
        return fail(TranTimeoutEdit, std::to_string(m_doc->timeout));
    }
    const int mode = m_stepMode;
    std::optional<double> detection, switching;
    // The fixed modes don't read these fields, and both optionals stay empty. They may be
    // dereferenced below only under the same condition.
    if (mode == STEP_CUSTOM) {
        detection =
            Evaluate(TranSwitchStepEdit, m_doc, "Switching point detection", true, &message);
        if (!detection) return fail(TranSwitchStepEdit, sprintf3(m_doc->step_min_factor[mode], 6));
        switching = Evaluate(TranFirstStepEdit, m_doc, "Switching", true, &message);
        if (!switching)
            return fail(TranFirstStepEdit, sprintf3(m_doc->step_restart_factor[mode], 6));
    }
    // Both parts of Z0 may be zero or negative, for example 50 and -10; only failed or non-finite
    // results are refused.
    const std::optional<double> z0re = Evaluate(Z0ReEdit, m_doc, "Re(Z0)", false, &message);
    if (!z0re) return fail(Z0ReEdit, sprintf3(m_doc->z0.real(), 6));
    const std::optional<double> z0im = Evaluate(Z0ImEdit, m_doc, "Im(Z0)", false, &message);
    if (!z0im) return fail(Z0ImEdit, sprintf3(m_doc->z0.imag(), 6));

    m_doc->zero = *zero;
    m_doc->dc = TranCompressCheckBox->isChecked();
    m_doc->sbs = false;
    m_doc->timeout = *timeout;
    m_doc->ise = TranIgnoreSwitchingErrorCheckBox->isChecked();
    m_doc->step_mode = mode;
    // Only the custom entry is written, so the multipliers of the fixed modes stay as they are.
    if (mode == STEP_CUSTOM) {
        m_doc->step_min_factor[STEP_CUSTOM] = *detection;
        m_doc->step_restart_factor[STEP_CUSTOM] = *switching;
    }
    // In the constant mode the box was unchecked by UpdateTranSteps, not by the user; storing it
    // would wipe the setting kept for the other modes.
    if (mode != STEP_CONSTANT) m_doc->so = TranSuppressOscillationsCheckBox->isChecked();
    m_doc->z0 = {*z0re, *z0im};
    // Kept as text and only trimmed: unlike the numeric fields it is not evaluated here, so a
    // mistake in it raises no message.
    m_doc->zparam = kx9::Trim(ZParamComboBox->currentText().toStdString());
    m_guiDoc->Modified();
    m_guiDoc->SetTranContMode(1);
    done(1);
}
