/*
 * Runs a small text prompt as one blocking call. ExecuteRename builds the dialog on the stack,
 * fills it through InitRename and, when it closes with OK, copies the edit's text back to the
 * caller. Focus and height are settled only when the dialog is shown.
 */
#include "gui/schematic/RenameForm.h"

#include "platform/gui/QtText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using kx9::QText;

// The widgets get this dialog or its layout as parent, so Qt deletes them with it and the raw
// pointers need no delete.
TRenameForm::TRenameForm(QWidget* parent) : QDialog(parent) {
    setObjectName("RenameForm");
    setWindowTitle("Rename");
    ErrorLabel = new QLabel(this);
    Label = new QLabel("Enter new name:", this);
    Edit = new QLineEdit(this);
    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ErrorLabel);
    layout->addWidget(Label);
    layout->addWidget(Edit);
    layout->addLayout(buttons);
    setMinimumWidth(250);
}

void TRenameForm::InitRename(const AnsiString& caption, const AnsiString& upperLine,
                             const AnsiString& label, const AnsiString& text) {
    setWindowTitle(QText(caption));
    ErrorLabel->setText(QText(upperLine));
    Label->setText(QText(label));
    Edit->setEchoMode(QLineEdit::Normal);
    Edit->setText(QText(text));
}

AnsiString TRenameForm::Text() const {
    return kx9::StdText(Edit->text());
}

void TRenameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The height can be fixed only now, because the size hint depends on the texts InitRename has
    // set. The width stays free from 250 upwards.
    setFixedHeight(sizeHint().height());
    Edit->setFocus();
    Edit->selectAll();
}

void TRenameForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ExecuteRename(const AnsiString& caption, const AnsiString& upperLine, const AnsiString& label,
                   AnsiString& text) {
    TRenameForm form(QApplication::activeWindow());
    form.InitRename(caption, upperLine, label, text);
    // On cancel the caller's text stays as it was passed in.
    if (form.exec() != QDialog::Accepted) return false;
    text = form.Text();
    return true;
}
