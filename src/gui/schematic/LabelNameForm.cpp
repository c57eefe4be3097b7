/*
 * Builds the label name dialog and judges the name on every change. Showing the form proposes a
 * free name and fills the list, with the proposal in row 0 and the existing labels after it;
 * UpdateErrorLabel relies on that order to tell a new name from a existing one. Typing and list
 * clicks both end in UpdateErrorLabel, which sets the message, its colour, the selected row and
 * whether OK can be pressed.
 */
#include "gui/schematic/LabelNameForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "values/NameValue.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TLabelNameForm::TLabelNameForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LabelNameForm");
    setWindowTitle("Label");
    setProperty("helpContext", kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    Label1 = new QLabel("Name", this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName("NameEdit");
    nameRow->addWidget(Label1);
    nameRow->addWidget(NameEdit, 1);
    layout->addLayout(nameRow);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName("ErrorLabel");
    layout->addWidget(ErrorLabel);
    Label3 = new QLabel("Select label:", this);
    layout->addWidget(Label3);
    LabelsListBox = new QListWidget(this);
    LabelsListBox->setObjectName("LabelsListBox");
    layout->addWidget(LabelsListBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetError("", kErrorColor, true);

    connect(NameEdit, &QLineEdit::textChanged, this, [this] { NameEditChange(); });
    connect(LabelsListBox, &QListWidget::itemClicked, this, [this] { LabelsListBoxClick(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

AnsiString TLabelNameForm::Name() const {
    return kx9::Trim(NameEdit->text().toStdString());
}

TColor TLabelNameForm::ErrorColor() const {
    return kx9::FromQColor(ErrorLabel->palette().color(QPalette::WindowText));
}

void TLabelNameForm::SetError(const char* text, TColor colour, bool ok) {
    ErrorLabel->setText(text);
    QPalette p = ErrorLabel->palette();
    p.setColor(QPalette::WindowText, kx9::ToQColor(colour));
    ErrorLabel->setPalette(p);
    OkBtn->setEnabled(ok);
}

void TLabelNameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; refilling then would discard what the user typed.
    if (!event->spontaneous()) FormShow();
}

void TLabelNameForm::FormShow() {
    // Read again on every show, so m_doc must be set before the dialog opens. Without a document
    // the list holds just the proposal "Label1".
    m_cmps = m_doc && m_doc->m_doc ? m_doc->m_doc->cmps.get() : nullptr;
    setWindowTitle("Place label");
    const AnsiString proposed = m_cmps ? m_cmps->GetNewName("Label") : AnsiString("Label1");
    {
        // Without the blocker, setting the text would run the check against the list of the
        // previous showing, before it is refilled below.
        const QSignalBlocker block(NameEdit);
        NameEdit->setText(QString::fromStdString(proposed));
    }
    // Selects the whole proposal, so that typing replaces it.
    NameEdit->setSelection(0, 999);
    NameEdit->setFocus();
    LabelsListBox->clear();
    LabelsListBox->addItem(QString::fromStdString(proposed));
    if (m_cmps)
        for (const auto& c : m_cmps->list)
            if (c->IsLabel()) LabelsListBox->addItem(QString::fromStdString(c->name));
    LabelsListBox->setCurrentRow(0);
    UpdateErrorLabel();
}

void TLabelNameForm::UpdateErrorLabel() {
    const AnsiString name = Name();
    if (name.empty()) {
        SetError("No name", kErrorColor, false);
        return;
    }
    // A pasted circuit or several lines would give a name no file or list can hold.
    if (name.find_first_of("\r\n<>") != AnsiString::npos) {
        SetError("A name cannot hold a line end, '<' or '>'", kErrorColor, false);
        return;
    }
    // Finds the first row with this name, ignoring case; row 0 is the proposal and later rows are
    // existing labels. If the proposal is "Label3" and the document has "OUT", typing "out" gives
    // row 1, an existing label.
    int equal = -1;
    for (int i = 0; i < LabelsListBox->count() && equal < 0; ++i)
        if (kx9::SameText(LabelsListBox->item(i)->text().toStdString(), name)) equal = i;
    if (equal > 0) {
        // Moving the row in code does not emit itemClicked, so the typed text is not overwritten
        // by the list's spelling.
        LabelsListBox->setCurrentRow(equal);
        SetError("Existing label", kTextColor, true);
        return;
    }
    if (equal == 0)
        LabelsListBox->setCurrentRow(0);
    else
        LabelsListBox->setCurrentRow(-1);
    // Names of listed labels have already returned above, so a component found here is of another
    // kind and its name cannot be taken.
    if (m_cmps && m_cmps->GetCmp(name)) {
        SetError("The name is already used by another component", kErrorColor, false);
        return;
    }
    // A reserved constant name is only a warning: OK stays enabled.
    if (is_valid_name(name) == 1)
        SetError("This is reserved constant name", kReservedColor, true);
    else
        SetError("New label", kTextColor, true);
}

void TLabelNameForm::NameEditChange() {
    UpdateErrorLabel();
}

void TLabelNameForm::LabelsListBoxClick() {
    const QListWidgetItem* item = LabelsListBox->currentItem();
    if (!item || !item->isSelected()) return;
    // Changing the text already runs the check through textChanged; the direct call below also
    // covers a click on the name that is in the field, when no signal comes.
    NameEdit->setText(item->text());
    UpdateErrorLabel();
}
