#include "gui/schematic/SheetsForm.h"

#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/QtText.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using kx9::QText;

TSheetsForm::TSheetsForm(CGuiDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setObjectName("SheetsForm");
    auto* bar = new QToolBar(this);
    auto button = [&](const char* text, const char* hint) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    AddBtn = button("Add", "Add new sheet");
    RemoveBtn = button("Remove", "Remove sheet");
    CopyBtn = button("Copy", "Copy sheet");
    PasteBtn = button("Paste", "Paste sheet");
    RenameBtn = button("Rename", "Rename sheet");
    UpBtn = button("Up", "Move up");
    DownBtn = button("Down", "Move down");
    SheetsListBox = new QListWidget(this);
    auto* close = new QPushButton("Close", this);
    close->setDefault(true);

    connect(AddBtn, &QToolButton::clicked, this, &TSheetsForm::AddBtnClick);
    connect(RemoveBtn, &QToolButton::clicked, this, &TSheetsForm::RemoveBtnClick);
    connect(CopyBtn, &QToolButton::clicked, this, &TSheetsForm::CopyBtnClick);
    connect(PasteBtn, &QToolButton::clicked, this, &TSheetsForm::PasteBtnClick);
    connect(RenameBtn, &QToolButton::clicked, this, &TSheetsForm::RenameBtnClick);
    connect(UpBtn, &QToolButton::clicked, this, [this] { UpDownBtnClick(-1); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { UpDownBtnClick(1); });
    connect(SheetsListBox, &QListWidget::itemClicked, this, &TSheetsForm::SheetsListBoxClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(SheetsListBox);
    layout->addLayout(bottom);
}

void TSheetsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowTitle(
        QText(" " + (m_doc && m_doc->m_doc ? m_doc->m_doc->doc_name : "") + " - Sheets"));
    CreateSheetsList();
    UpdateButtons();
}

void TSheetsForm::CreateSheetsList() {
    SheetsListBox->clear();
    if (!m_doc) return;
    for (int i = 0; i < m_doc->GetSheetCount(); ++i)
        SheetsListBox->addItem(QText(m_doc->GetSheet(i)->Name()));
    SheetsListBox->setCurrentRow(m_doc->GetActiveSheetIndex());
}

void TSheetsForm::UpdateButtons() {
    const int row = SheetsListBox->currentRow();
    const bool selected = row >= 0;
    const int rows = SheetsListBox->count();
    CopyBtn->setEnabled(m_doc && m_doc->GuiCopySheet(false) && selected);
    PasteBtn->setEnabled(m_doc && m_doc->GuiPasteSheet(false));
    AddBtn->setEnabled(m_doc && m_doc->GuiInsertSheet(false));
    RemoveBtn->setEnabled(m_doc && m_doc->GuiDeleteSheet(false, false) && selected && rows > 1);
    RenameBtn->setEnabled(m_doc && m_doc->GuiRenameSheet(false) && selected);
    UpBtn->setEnabled(row >= 1);
    DownBtn->setEnabled(selected && row < rows - 1);
}

void TSheetsForm::AddBtnClick() {
    if (m_doc) m_doc->GuiInsertSheet(true);
    CreateSheetsList();
    UpdateButtons();
}

void TSheetsForm::RemoveBtnClick() {
    if (!m_doc || !m_doc->GuiDeleteSheet(true, false)) return;
    CreateSheetsList();
    UpdateButtons();
}

void TSheetsForm::RenameBtnClick() {
    if (m_doc) m_doc->GuiRenameSheet(true);
    CreateSheetsList();
}

void TSheetsForm::CopyBtnClick() {
    if (m_doc) m_doc->GuiCopySheet(true);
    UpdateButtons();
}

void TSheetsForm::PasteBtnClick() {
    if (m_doc) m_doc->GuiPasteSheet(true);
    CreateSheetsList();
    UpdateButtons();
}

void TSheetsForm::UpDownBtnClick(int tag) {
    if (!m_doc || !m_doc->m_sheets) return;
    const int before = m_doc->GetActiveSheetIndex();
    m_doc->m_sheets->MoveSheet(tag < 0);
    // The order of the tabs is saved with the document.
    if (m_doc->GetActiveSheetIndex() != before) m_doc->Modified();
    CreateSheetsList();
    SheetTabsChanged();
    UpdateButtons();
}

void TSheetsForm::SheetsListBoxClick() {
    const int row = SheetsListBox->currentRow();
    if (!m_doc || !m_doc->m_sheets || row < 0) return;
    m_doc->m_sheets->SetActiveSheetIndex(row);
    SheetTabsChanged();
    if (m_doc->m_cirWin) m_doc->m_cirWin->DrawCir();
    UpdateButtons();
}

void TSheetsForm::SheetTabsChanged() {
    if (m_doc && m_doc->m_cirWin) m_doc->m_cirWin->UpdateSheetTab();
}
