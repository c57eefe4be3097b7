/*
 * Lists the open document windows in a dialog and brings the picked one forward through the main
 * window. Each showing refills the list, from showEvent through FormShow, and the selection then
 * drives the OK button through OKActionUpdate. A line's position is its only link to its window:
 * ShowWindowList gets just that number, so the lines must keep the main window's order of
 * documents and slots.
 */
#include "gui/shell/MoreWindowsForm.h"

#include "gui/shell/MainForm.h"
#include "platform/gui/Layout.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMoreWindowsForm::TMoreWindowsForm(TMainForm* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_main(owner) {
    setObjectName("MoreWindowsForm");
    setWindowTitle("More Windows");
    auto* column = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {194, 226}, 0)->addLayout(column, 0, 0);
    column->setContentsMargins(0, 0, 0, 6);
    MoreWindowsListBox = new QListWidget(this);
    MoreWindowsListBox->setObjectName("MoreWindowsListBox");
    MoreWindowsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(MoreWindowsListBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &TMoreWindowsForm::OKActionExecute);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(MoreWindowsListBox, &QListWidget::itemDoubleClicked, this,
            &TMoreWindowsForm::OKActionExecute);
    connect(MoreWindowsListBox, &QListWidget::itemSelectionChanged, this,
            &TMoreWindowsForm::OKActionUpdate);
}

void TMoreWindowsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Walks the documents and, within each, the slots 0 to kNavSlots - 1, skipping the slots that hold
// no form. Without a main window the list stays empty, and OKActionUpdate at the end then disables
// OK.
void TMoreWindowsForm::FormShow() {
    MoreWindowsListBox->clear();
    if (m_main) {
        // Windows opened since the bar's last layout take their slots first.
        m_main->CreateNavigationBar(false);
        for (int i = 0; i < m_main->GetGuiDocCount(); ++i)
            for (int s = 0; s < TMainForm::kNavSlots; ++s)
                if (const QWidget* form = m_main->GetTileForm(m_main->GetGuiDoc(i), s))
                    MoreWindowsListBox->addItem(TMainForm::WindowCaption(form));
    }
    if (MoreWindowsListBox->count() > 0) MoreWindowsListBox->setCurrentRow(0);
    OKActionUpdate();
}

void TMoreWindowsForm::OKActionUpdate() {
    OKButton->setEnabled(!MoreWindowsListBox->selectedItems().isEmpty());
}

void TMoreWindowsForm::OKActionExecute() {
    if (MoreWindowsListBox->selectedItems().isEmpty()) return;
    // ShowWindowList counts from 1: the first line is row 0 and passes 1, the third passes 3.
    const int n = MoreWindowsListBox->currentRow() + 1;
    // Closed first, so that the chosen window is the last one activated.
    accept();
    if (m_main) m_main->ShowWindowList(n);
}
