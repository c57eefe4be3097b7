#include "gui/editors/EditPWLForm.h"

#include "document/Doc.h"
#include "gui/common/GuiFuncs.h"
#include "gui/document/GuiDoc.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Layout.h"
#include "solver/PWL.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TEditPWLForm* EditPWLForm = nullptr;

namespace {

QString QText(const AnsiString& s) {
    return QString::fromStdString(s);
}

AnsiString AText(const QString& s) {
    return s.toStdString();
}

enum PwlColumn { kArrowColumn, kFromColumn, kValueColumn, kToColumn, kColumns };

} // namespace

void TPwlGrid::CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TPwlGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TPwlGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    // Enter in a cell's editor ends the editing with this hint.
    if (hint == QAbstractItemDelegate::SubmitModelCache) emit enterPressed();
}

TEditPWLForm::TEditPWLForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("PWL Editor");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The buttons are a row of their own rather than a tool bar, so that a larger font widens
    // the dialog instead of hiding buttons behind an overflow menu.
    ToolBar = new QWidget(this);
    auto* tools = new QHBoxLayout(ToolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    const auto action = [this, tools](const char* name, const char* text, const char* hint) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        auto* button = new QToolButton(ToolBar);
        button->setObjectName(QString(name) + "Button");
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setDefaultAction(a);
        tools->addWidget(button);
        return a;
    };
    const auto separator = [tools] { tools->addSpacing(8); };
    OpenPWLBtn = action("OpenPWLBtn", "Open", "Open PWL data");
    SavePWLBtn = action("SavePWLBtn", "Save", "Save PWL data");
    separator();
    PlusBtn = action("PlusBtn", "Split", "Split selected row");
    MinusBtn = action("MinusBtn", "Remove", "Remove selected row");
    ClearBtn = action("ClearBtn", "Delete all", "Delete all data");
    separator();
    SymmBtn = action("SymmBtn", "Symm.", "Symmetrical");
    NonSymmBtn = action("NonSymmBtn", "Non-symm.", "Non-symmetrical");
    SymmGroup = new QActionGroup(this);
    for (QAction* a : {SymmBtn, NonSymmBtn}) {
        a->setCheckable(true);
        SymmGroup->addAction(a);
    }
    separator();
    UpdateBtn = action("UpdateBtn", "Refresh", "Refresh");
    tools->addStretch();

    PaintBox = new QWidget(this);
    PaintBox->setObjectName("PaintBox");
    PaintBox->setMinimumHeight(40);
    PaintBox->setContextMenuPolicy(Qt::CustomContextMenu);
    PageMenu = new QMenu(this);

    PageControl = new QTabWidget(this);

    TableTabSheet = new QWidget;
    PWLStringGrid = new TPwlGrid(0, kColumns, TableTabSheet);
    PWLStringGrid->setObjectName("PWLStringGrid");
    PWLStringGrid->verticalHeader()->hide();
    PWLStringGrid->verticalHeader()->setDefaultSectionSize(
        std::max(16, PWLStringGrid->fontMetrics().height() + 4));
    PWLStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PWLStringGrid->setEditTriggers(QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    const int widths[kColumns] = {25, 75, 74, 73};
    for (int c = 0; c < kColumns; ++c)
        PWLStringGrid->setColumnWidth(c, widths[c]);
    PWLStringGrid->horizontalHeader()->setStretchLastSection(true);
    auto* tableLayout = new QVBoxLayout(TableTabSheet);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(PWLStringGrid);
    PageControl->addTab(TableTabSheet, "Table");

    AddRemoveTabSheet = new QWidget;
    AddBtn = new QPushButton("Add points in the range", AddRemoveTabSheet);
    RemoveBtn = new QPushButton("Remove points in the range", AddRemoveTabSheet);
    FromEdit = new QLineEdit("0", AddRemoveTabSheet);
    ToEdit = new QLineEdit("1", AddRemoveTabSheet);
    StepEdit = new QLineEdit(".1", AddRemoveTabSheet);
    auto* addRemove = new QGridLayout(AddRemoveTabSheet);
    addRemove->addWidget(AddBtn, 0, 0, 1, 2);
    addRemove->addWidget(RemoveBtn, 1, 0, 1, 2);
    addRemove->addWidget(new QLabel("From", AddRemoveTabSheet), 0, 2);
    addRemove->addWidget(FromEdit, 0, 3);
    addRemove->addWidget(new QLabel("To", AddRemoveTabSheet), 1, 2);
    addRemove->addWidget(ToEdit, 1, 3);
    addRemove->addWidget(new QLabel("Interval", AddRemoveTabSheet), 2, 2);
    addRemove->addWidget(StepEdit, 2, 3);
    addRemove->setRowStretch(3, 1);
    PageControl->addTab(AddRemoveTabSheet, "Add/remove");

    ApproxTabSheet = new QWidget;
    FunctionComboBox = new QComboBox(ApproxTabSheet);
    FunctionEdit = new QLineEdit(ApproxTabSheet);
    ApproximateBtn = new QPushButton("Approximate using\nexisting points", ApproxTabSheet);
    AutoCheckBox = new QCheckBox("Automatic update", ApproxTabSheet);
    ApprIntervalBtn = new QPushButton("Approximate\nin the range", ApproxTabSheet);
    ApprFromEdit = new QLineEdit("0", ApproxTabSheet);
    ApprToEdit = new QLineEdit("1", ApproxTabSheet);
    ApprIntervalsComboBox = new QComboBox(ApproxTabSheet);
    ApprIntervalsComboBox->setEditable(true);
    ApprIntervalsComboBox->addItems({"5", "10", "20", "30", "40", "50"});
    ApprIntervalsComboBox->setCurrentText("10");
    auto* approx = new QGridLayout(ApproxTabSheet);
    approx->addWidget(new QLabel("f(x) =", ApproxTabSheet), 0, 0);
    approx->addWidget(FunctionComboBox, 0, 1);
    approx->addWidget(FunctionEdit, 0, 2, 1, 3);
    approx->addWidget(ApproximateBtn, 1, 0, 1, 2);
    approx->addWidget(AutoCheckBox, 1, 2, 1, 3);
    approx->addWidget(ApprIntervalBtn, 2, 0, 3, 2);
    approx->addWidget(new QLabel("From", ApproxTabSheet), 2, 2);
    approx->addWidget(ApprFromEdit, 2, 3);
    approx->addWidget(new QLabel("To", ApproxTabSheet), 3, 2);
    approx->addWidget(ApprToEdit, 3, 3);
    approx->addWidget(new QLabel("Intervals", ApproxTabSheet), 4, 2);
    approx->addWidget(ApprIntervalsComboBox, 4, 3);
    approx->setColumnStretch(4, 1);
    approx->setRowStretch(5, 1);
    PageControl->addTab(ApproxTabSheet, "Approximate");

    // The pages keep at least 170 pixels, more when their controls need it.
    PageControl->setMinimumHeight(std::max(170, PageControl->minimumSizeHint().height()));
    for (int tag = 0; tag < PageControl->count(); ++tag) {
        QAction* item = PageMenu->addAction(PageControl->tabText(tag));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag] { ShowPage(tag); });
    }

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(PaintBox);
    Splitter->addWidget(PageControl);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(0, 1);

    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    // Enter belongs to the grid and the edits: it never closes the dialog.
    for (QPushButton* b : {OkBtn, CancelBtn, AddBtn, RemoveBtn, ApproximateBtn, ApprIntervalBtn})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);

    auto* form = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {394, 361})->addLayout(form, 0, 0);
    form->addWidget(ToolBar);
    form->addWidget(Splitter, 1);
    form->addLayout(bottom);

    connect(OpenPWLBtn, &QAction::triggered, this, [this] { OpenPWLBtnClick(); });
    connect(SavePWLBtn, &QAction::triggered, this, [this] { SavePWLBtnClick(); });
    connect(PlusBtn, &QAction::triggered, this, [this] { PlusBtnClick(); });
    connect(MinusBtn, &QAction::triggered, this, [this] { MinusBtnClick(); });
    connect(ClearBtn, &QAction::triggered, this, [this] { ClearBtnClick(); });
    connect(SymmBtn, &QAction::triggered, this, [this] { SymmBtnClick(); });
    connect(NonSymmBtn, &QAction::triggered, this, [this] { NonSymmBtnClick(); });
    connect(UpdateBtn, &QAction::triggered, this, [this] { UpdateBtnClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
    connect(ApproximateBtn, &QPushButton::clicked, this, [this] { ApproximateBtnClick(); });
    connect(ApprIntervalBtn, &QPushButton::clicked, this, [this] { ApprIntervalBtnClick(); });
    connect(AutoCheckBox, &QCheckBox::clicked, this, [this] { UpdateAllPWL(); });
    connect(FunctionComboBox, &QComboBox::activated, this, [this](int) { UpdateBtnClick(); });
    connect(FunctionEdit, &QLineEdit::returnPressed, this, [this] { UpdateAllPWL(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int) { UpdateBtns(); });
    connect(PaintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QList<QAction*> items = PageMenu->actions();
        for (int tag = 0; tag < items.size(); ++tag)
            items[tag]->setChecked(tag == PageControl->currentIndex());
        PageMenu->popup(PaintBox->mapToGlobal(p));
    });
    connect(PWLStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SelectCell(row); });
    // The check rebuilds the grid, so it runs after the grid has finished with the key.
    connect(
        PWLStringGrid, &TPwlGrid::enterPressed, this, [this] { UpdateAllPWL(); },
        Qt::QueuedConnection);
}

bool TEditPWLForm::Edit(const AnsiString& caption, AnsiString& text, CPWL& pwl, CGuiDoc* guiDoc) {
    setWindowTitle(QText(caption));
    Text = text;
    PWL = &pwl;
    GuiDoc = guiDoc;
    if (exec() != QDialog::Accepted) return false;
    text = Text;
    return true;
}

void TEditPWLForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TEditPWLForm::done(int result) {
    // What a showing kept of the table goes with it; the next one starts from Text.
    Table.negRows.clear();
    Table.intervals.clear();
    QDialog::done(result);
}

PwlPrompts TEditPWLForm::Prompts() const {
    PwlPrompts p;
    p.error = [](const AnsiString& caption, const AnsiString& text) { Err(caption, text); };
    p.ask = [](const AnsiString& caption, const AnsiString& text) { return Ask(caption, text); };
    return p;
}

void TEditPWLForm::FormShow() {
    Doc = GuiDoc ? GuiDoc->m_doc.get() : nullptr;
    Showing = true;
    Table = PwlTable{};
    Labels = PWL ? PwlLabelsOf(*PWL) : PwlLabels{};
    PWLStringGrid->setHorizontalHeaderLabels({"", QText(PwlFromHeader(Labels)),
                                              QText(PwlValueHeader(Labels)),
                                              QText(PwlToHeader(Labels))});
    FunctionEdit->setText(PWL ? QText(PWL->m_editor_function) : QString());
    FunctionComboBox->clear();
    FunctionComboBox->addItem(QText(Labels.funcName));
    if (!Labels.intName.empty()) FunctionComboBox->addItem(QText(Labels.intName));
    FunctionComboBox->setCurrentIndex(
        std::clamp(PWL ? int(PWL->m_editor_mode) : 0, 0, FunctionComboBox->count() - 1));
    CreateList();
    UpdateAllPWL();
    Showing = false;
}

void TEditPWLForm::CreateList() {
    Table.SetText(Text, Prompts());
    TableToGrid();
}

bool TEditPWLForm::UpdateList() {
    GridToTable();
    const bool passed = Table.Check(Labels, Doc, Prompts());
    TableToGrid();
    return passed;
}

void TEditPWLForm::UpdateAllPWL() {
    UpdateList();
    if (AutoCheckBox->isChecked()) {
        TakeFunction();
        ApproximateFunction(Table, Function, Prompts());
        TableToGrid();
        UpdateList();
    }
    CreateFunction();
    DrawPWL();
    UpdateBtns();
}

void TEditPWLForm::TakeFunction() {
    Function.expression = AText(FunctionEdit->text());
    Function.funcIndex = std::max(FunctionComboBox->currentIndex(), 0);
    Function.inverse = Labels.inverse;
    Function.doc = Doc;
    Function.SetTable(Table);
}

bool TEditPWLForm::CreateFunction() {
    TakeFunction();
    return Function.CreateFunction();
}

void TEditPWLForm::TableChanged() {
    // The command changed the table, not the grid: the grid shows it before the check reads it.
    TableToGrid();
    UpdateAllPWL();
}

void TEditPWLForm::DrawPWL() {
    PaintBox->update();
}

void TEditPWLForm::UpdateBtns() {
    SymmBtn->setChecked(Table.symmetric);
    NonSymmBtn->setChecked(!Table.symmetric);
    ClearBtn->setEnabled(Table.Count() > 0);
    const bool tablePage = PageControl->currentWidget() == TableTabSheet;
    PlusBtn->setEnabled(tablePage);
    MinusBtn->setEnabled(tablePage && Table.Count() >= 2);
    // A symmetric table starts at 0.
    ApprFromEdit->setEnabled(!Table.symmetric);
    QPalette p = ApprFromEdit->palette();
    p.setColor(QPalette::Base,
               palette().color(Table.symmetric ? QPalette::Button : QPalette::Base));
    ApprFromEdit->setPalette(p);
    if (Table.symmetric) ApprFromEdit->setText("0");
}

void TEditPWLForm::OkBtnClick() {
    // The cell being edited counts, and only a table that passes the check reaches the
    // parameter: a faulty one shows its message, comes back as it last passed and stays open.
    PWLStringGrid->CommitEdit();
    const bool passed = UpdateList();
    DrawPWL();
    UpdateBtns();
    if (!passed) return;
    Text = Table.Text();
    if (PWL) {
        PWL->m_editor_function = AText(FunctionEdit->text());
        PWL->m_editor_mode = std::max(FunctionComboBox->currentIndex(), 0);
    }
    accept();
}

void TEditPWLForm::GridToTable() {
    PWLStringGrid->CommitEdit();
    const int n = std::min(PWLStringGrid->rowCount(), Table.Count());
    for (int r = 0; r < n; ++r) {
        const auto cell = [this, r](int c) {
            const QTableWidgetItem* item = PWLStringGrid->item(r, c);
            return item ? AText(item->text()) : AnsiString();
        };
        Table.rows[r].value = cell(kValueColumn);
        Table.rows[r].to = cell(kToColumn);
    }
}

void TEditPWLForm::TableToGrid() {
    filling_ = true;
    const int n = Table.Count();
    PWLStringGrid->setRowCount(n);
    const QBrush fixed = palette().button();
    for (int r = 0; r < n; ++r) {
        const PwlRow& row = Table.rows[r];
        const AnsiString texts[kColumns] = {r == Table.selRow ? "-->" : "", row.from, row.value,
                                            row.to};
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* item = PWLStringGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c < kValueColumn) {
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                    item->setBackground(fixed);
                }
                PWLStringGrid->setItem(r, c, item);
            }
            item->setText(QText(texts[c]));
        }
    }
    if (n > 0 && Table.selRow >= 0 && Table.selRow < n &&
        PWLStringGrid->currentRow() != Table.selRow)
        PWLStringGrid->setCurrentCell(Table.selRow,
                                      std::max(PWLStringGrid->currentColumn(), int(kValueColumn)));
    filling_ = false;
}

void TEditPWLForm::SelectCell(int row) {
    if (filling_ || row < 0 || row >= Table.Count()) return;
    Table.selRow = row;
    filling_ = true;
    for (int r = 0; r < PWLStringGrid->rowCount(); ++r)
        if (QTableWidgetItem* item = PWLStringGrid->item(r, kArrowColumn))
            item->setText(r == row ? "-->" : "");
    filling_ = false;
}

void TEditPWLForm::ShowPage(int tag) {
    if (tag >= 0 && tag < PageControl->count()) PageControl->setCurrentIndex(tag);
}

void TEditPWLForm::UpdateBtnClick() {
    if (!Showing) UpdateAllPWL();
}

void TEditPWLForm::PlusBtnClick() {
    GridToTable();
    Table.SplitSelected();
    TableChanged();
}

void TEditPWLForm::MinusBtnClick() {
    GridToTable();
    if (Table.RemoveSelected()) TableChanged();
}

void TEditPWLForm::ClearBtnClick() {
    GridToTable();
    if (Table.ClearAll(Prompts())) TableChanged();
}

void TEditPWLForm::SymmBtnClick() {
    GridToTable();
    Table.MakeSymmetric();
    TableChanged();
}

void TEditPWLForm::NonSymmBtnClick() {
    GridToTable();
    Table.MakeNonSymmetric();
    TableChanged();
}

void TEditPWLForm::AddBtnClick() {
    GridToTable();
    if (Table.AddPointsCommand(AText(FromEdit->text()), AText(ToEdit->text()),
                               AText(StepEdit->text()), Prompts()))
        TableChanged();
}

void TEditPWLForm::RemoveBtnClick() {
    GridToTable();
    double from = 0.0, to = 0.0;
    if (!Table.AcceptRange(AText(FromEdit->text()), AText(ToEdit->text()), from, to, Prompts()))
        return;
    Table.RemovePoints(from, to);
    TableChanged();
}

QString TEditPWLForm::ChooseFile(QFileDialog& dialog) {
    if (RunFileDialog) return RunFileDialog(dialog);
    return kx9::ExecFileDialog(dialog);
}

void TEditPWLForm::OpenPWLBtnClick() {
    QFileDialog dialog(this, "Open PWL data");
    dialog.setObjectName("OpenPWLDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilters(
        {"All text files (*.csv *.txt)", "CSV (*.csv)", "Text (*.txt)", "All files (*)"});
    const QString file = ChooseFile(dialog);
    if (file.isEmpty()) return;
    GridToTable();
    Table.ReadDataFile(AText(file), Prompts());
    TableChanged();
}

void TEditPWLForm::SavePWLBtnClick() {
    QFileDialog dialog(this, "Save data");
    dialog.setObjectName("SavePWLDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilters({"Text (*.txt)", "CSV (*.csv)", "All files (*)"});
    const QString file = ChooseFile(dialog);
    if (file.isEmpty()) return;
    GridToTable();
    Table.WriteDataFile(AText(file), Prompts());
}

void TEditPWLForm::ApproximateBtnClick() {
    GridToTable();
    TakeFunction();
    ApproximateFunction(Table, Function, Prompts());
    TableChanged();
}

void TEditPWLForm::ApprIntervalBtnClick() {
    GridToTable();
    TakeFunction();
    if (ApproximateInRange(Table, Function, AText(ApprFromEdit->text()), AText(ApprToEdit->text()),
                           AText(ApprIntervalsComboBox->currentText()), Prompts()))
        TableChanged();
}

bool EditPWLTable(const AnsiString& caption, AnsiString& text, CPWL& pwl, CGuiDoc* guiDoc,
                  QWidget* parent) {
    if (EditPWLForm) return EditPWLForm->Edit(caption, text, pwl, guiDoc);
    TEditPWLForm form(parent ? parent : QApplication::activeWindow());
    return form.Edit(caption, text, pwl, guiDoc);
}
