/*
 * Runs a tool window that lists the components of the bound document in a grid and edits the model
 * and parameters of the selected one. InitElemWin binds a document, Update refills the grid, and
 * OutCmp loads the selected component into the model list and the parameter frame. Edits come back
 * through ModelsComboBoxChange and ParamChanged, which record an undo step before they alter the
 * component and then mark the document modified. SelectedId ties grid, model list and frame
 * together, filling_ silences the grid's own signals during a refill, and the document's m_replay
 * keeps a refill from being stored as an edit. Pending text has to be accepted or dropped before
 * the frame's rows are bound to something else.
 */
#include "gui/shell/ElemWinForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/KeyMaps.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/ToolWindows.h"
#include "platform/gui/ActionUpdate.h"
#include "platform/gui/QtText.h"
#include "platform/gui/ToolWindowPlace.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using kx9::QText;

// Cleared by the destructor only when it still points at the window being destroyed.
TElemWinForm* ElemWinForm = nullptr;

namespace {

// Shared by both IsSimRunning checks, so the model list and the attachment action lock under the
// same condition.
constexpr int kElemWinRuns = 0xFFFF;

// Null when there is no document window or it holds no document; callers take that as an empty
// list.
CCmps* ElemWinCmps(const CGuiDoc* doc) {
    return doc && doc->m_doc ? doc->m_doc->cmps.get() : nullptr;
}

// The value column's own width. As the last column it fills the rest of the grid, but never
// less than its own width: the default one carried it past the grid's edge in the window's
// first size, with its title cut. The least its title needs in bold, as the selected row's
// column titles are drawn.
int LeastValueWidth(const QTableWidget* grid) {
    const QHeaderView* header = grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QTableWidgetItem* title = grid->horizontalHeaderItem(1);
    // Bold title width plus the header margin on both sides: a title 30 pixels wide with a margin
    // of 4 gives 30 + 2 * 4 = 38.
    return QFontMetrics(bold).horizontalAdvance(title ? title->text() : QString()) +
           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

} // namespace

TElemWinForm::TElemWinForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("ElemWinForm");
    setWindowTitle("Components");
    setProperty("helpContext", kHelpContext);
    setMinimumSize(396, 200);
    resize(394, 215);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setIconSize({16, 16});
    auto add = [this](const char* name, const char* caption, const char* hint, const char* icon) {
        return MakeToolWindowAction(this, name, caption, hint, icon);
    };
    ElemWinNextViewAction =
        add("ElemWinNextViewAction", "Next view", "Next view (+/-)", "EditNextViewAction");
    ElemWinEditCmp = add("ElemWinEditCmp", "Edit component...", "Edit component", "ElemWinEditCmp");
    ElemWinAttachment = add("ElemWinAttachment", "Attachment", "Attachment", "ElemWinAttachment");
    ElemWinAttachment->setCheckable(true);
    ElemWinHelp = add("ElemWinHelp", "Help", "Help", "HelpHelpAction");
    ElemWinHelp->setShortcut(KeyOf(ComponentsKeys(), "ElemWinHelp"));
    ElemWinUndoAction = add("ElemWinUndoAction", "Undo", "Undo", "EditUndoAction");
    ElemWinUndoAction->setShortcut(KeyOf(ComponentsKeys(), "ElemWinUndoAction"));
    ElemWinRedoAction = add("ElemWinRedoAction", "Redo", "Redo", "EditRedoAction");
    ElemWinRedoAction->setShortcut(KeyOf(ComponentsKeys(), "ElemWinRedoAction"));
    ToolBar1->addAction(ElemWinNextViewAction);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ElemWinEditCmp);
    ToolBar1->addAction(ElemWinAttachment);
    AttachmentToolButton = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(ElemWinAttachment));
    if (AttachmentToolButton) AttachmentToolButton->setObjectName("AttachmentToolButton");
    ToolBar1->addAction(ElemWinHelp);
    // Undo and Redo have no toolbar button, and a shortcut fires only for an action that belongs
    // to a widget, so the actions are added to the window itself. The window context makes the
    // keys work whichever child has the focus.
    for (QAction* a : {ElemWinHelp, ElemWinUndoAction, ElemWinRedoAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    // The cast gives null without a document or when its window is of another type, and the action
    // then does nothing.
    connect(ElemWinNextViewAction, &QAction::triggered, this, [this] {
        if (auto* win = GuiDoc ? dynamic_cast<TCirWinForm*>(GuiDoc->m_cirWin) : nullptr)
            win->NextView(true);
    });
    connect(ElemWinEditCmp, &QAction::triggered, this, [this] {
        if (GuiDoc) GuiDoc->EditCmp(true, SelectedId, true, nullptr);
    });
    // The click has already toggled the checkable action by itself. UpdateActions sets the check
    // mark back to what the component really holds, for instance when nothing was attached.
    connect(ElemWinAttachment, &QAction::triggered, this, [this] {
        ElemAttachment(true, nullptr);
        UpdateActions();
    });
    connect(ElemWinHelp, &QAction::triggered, this, [this] { ShowHelp(ElemWinHelpExecute()); });
    for (const bool undo : {true, false})
        connect(undo ? ElemWinUndoAction : ElemWinRedoAction, &QAction::triggered, this,
                [this, undo] { ToolWindowUndo(GuiDoc, undo); });

    CmpStringGrid = new QTableWidget(1, 2, this);
    CmpStringGrid->setObjectName("CmpStringGrid");
    CmpStringGrid->setHorizontalHeaderLabels({"Name", "Value"});
    CmpStringGrid->verticalHeader()->hide();
    CmpStringGrid->verticalHeader()->setDefaultSectionSize(16);
    CmpStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CmpStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CmpStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CmpStringGrid->setWordWrap(false);
    CmpStringGrid->horizontalHeader()->setStretchLastSection(true);
    CmpStringGrid->setColumnWidth(0, 70);
    CmpStringGrid->setColumnWidth(1, LeastValueWidth(CmpStringGrid));
    // The filter catches Return and focus changes in the grid, see eventFilter.
    CmpStringGrid->installEventFilter(this);
    // This signal also comes when code moves the current cell, which is why the refilling code
    // raises filling_ around such moves.
    connect(CmpStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row) { CellSelected(row); });
    connect(CmpStringGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditFromGrid(); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    ElemNamePanel = new QLabel(Panel1);
    ElemNamePanel->setObjectName("ElemNamePanel");
    ElemNamePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ElemNamePanel->setFixedSize(59, 21);
    ElemNamePanel->setAlignment(Qt::AlignCenter);
    ModelsComboBox = new QComboBox(Panel1);
    ModelsComboBox->setObjectName("ModelsComboBox");
    ModelsComboBox->setMaxVisibleItems(15);
    ModelsComboBox->setFocusPolicy(Qt::ClickFocus);
    ModelsComboBox->installEventFilter(this);
    // Qt sends activated only for a choice by the user, so OutCmp can refill the list and set its
    // index without changing the component's model.
    connect(ModelsComboBox, &QComboBox::activated, this,
            [this](int index) { ModelsComboBoxChange(index); });
    ParamFrame = new TParamListFrame(Panel1);
    ParamFrame->OnParamChanged = [this](CParam* row, QWidget* control) {
        ParamChanged(row, control);
    };
    ParamFrame->OnParamEnter = [this] { ParamEnter(); };
    ParamFrame->ParamWidth = 60;
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(ElemNamePanel);
    top->addWidget(ModelsComboBox, 1);
    auto* right = new QVBoxLayout(Panel1);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    right->addLayout(top);
    right->addWidget(ParamFrame, 1);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName("Splitter");
    Splitter->addWidget(CmpStringGrid);
    Splitter->addWidget(Panel1);
    Splitter->setSizes({161, 233});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter, 1);

    kx9::AddActionUpdate(this, [this] { UpdateActions(); });
}

TElemWinForm::~TElemWinForm() {
    // The frame is a child widget and outlives this body, being deleted by the base class. Without
    // its callback it can no longer call into a form that is already partly destroyed.
    ParamFrame->OnParamChanged = nullptr;
    if (ElemWinForm == this) ElemWinForm = nullptr;
    // The hooks capture this, so they have to go with the window; a window that never set them
    // leaves those of another one alone.
    if (!hooked_) return;
    GuiShell.elem_update = nullptr;
    GuiShell.elem_select = nullptr;
    GuiShell.elem_edit = nullptr;
    GuiShell.elem_params_hold = nullptr;
    GuiShell.elem_update_params = nullptr;
}

void TElemWinForm::SetShellHooks() {
    hooked_ = true;
    GuiShell.elem_update = [this] { Update(); };
    GuiShell.elem_select = [this](CCmp* cmp) {
        if (cmp) SelectElem(cmp->id);
    };
    GuiShell.elem_edit = [this](CCmp* cmp) {
        if (cmp) EditElemWin(cmp->id);
    };
    // Called with true before the rebuild and with false after it; painting stays locked in
    // between, so the frame does not draw rows that are being replaced.
    GuiShell.elem_params_hold = [this](bool hold) {
        // The component rebuilds the parameters its rows point at: they go unread.
        if (hold) ParamFrame->DropParams();
        ParamFrame->PaintLocked = hold;
    };
    // A hidden window is skipped, because showEvent runs a full Update anyway.
    GuiShell.elem_update_params = [this] {
        if (isVisible()) ParamFrame->UpdateParams();
    };
}

// A grid row number is also the component's index in the document's list, since Update counts from
// the front without gaps. Null for a row outside 0 to CmpCount - 1, such as the blank row of an
// empty grid.
CCmp* TElemWinForm::ListedCmp(int i) const {
    const CCmps* cmps = ElemWinCmps(GuiDoc);
    if (!cmps || i < 0 || i >= CmpCount) return nullptr;
    return cmps->GetAt(i);
}

// Both -1 and 0 stand for no selection. The component is looked up by id each time, so no pointer
// is kept that a deletion could leave dangling.
CCmp* TElemWinForm::SelectedCmp() const {
    const CCmps* cmps = ElemWinCmps(GuiDoc);
    return cmps && SelectedId > 0 ? cmps->GetCmp(SelectedId) : nullptr;
}

void TElemWinForm::InitElemWin(CGuiDoc* doc) {
    // What was typed belongs to the document bound so far.
    ParamFrame->Accept();
    SelectedId = -1;
    CmpCount = 0;
    GuiDoc = doc;
    SetCaption();
    Update();
}

// A document named "Filter" gives "Filter - Components"; without a document the plain word stays.
void TElemWinForm::SetCaption() {
    AnsiString caption = "Components";
    if (GuiDoc && GuiDoc->m_doc) caption = GuiDoc->m_doc->doc_name + " - " + caption;
    setWindowTitle(QText(caption));
}

// Rebuilds the grid and keeps the selection by id where the component still exists, otherwise
// moves it to the first row, or to -1 when nothing is listed.
void TElemWinForm::Update() {
    // Typed text is stored (or refused) first: the refill below replays, which stores nothing.
    ParamFrame->Accept();
    CmpCount = 0;
    // The earlier flag is put back at the end instead of false, so an Update made during a replay
    // does not end that replay.
    const bool replay = GuiDoc ? GuiDoc->m_replay : false;
    if (GuiDoc) GuiDoc->m_replay = true;
    ParamFrame->SetFont(Preferences.CirElemFont);
    filling_ = true;
    if (const CCmps* cmps = ElemWinCmps(GuiDoc)) {
        // Counting stops at the first variable: two components followed by a variable give
        // CmpCount 2 and rows 0 and 1.
        while (CmpCount < cmps->Count() && !cmps->GetAt(CmpCount)->IsVariable())
            ++CmpCount;
        CmpStringGrid->clearContents();
        // At least one row stays, so an empty document shows a blank line; CmpCount remains 0 and
        // the row selects nothing.
        CmpStringGrid->setRowCount(std::max(CmpCount, 1));
        UpdateCmpList();
        // SelectElem raises and lowers the flag itself, so it is lowered here and raised again
        // only around the fallback move.
        filling_ = false;
        if (!SelectElem(SelectedId)) {
            if (CmpCount > 0) {
                filling_ = true;
                CmpStringGrid->setCurrentCell(0, 0);
                filling_ = false;
                SelectedId = ListedCmp(0)->id;
            } else {
                SelectedId = -1;
            }
        }
    } else {
        CmpStringGrid->clearContents();
        CmpStringGrid->setRowCount(1);
        SelectedId = -1;
    }
    filling_ = false;
    // Needed for the fallback and empty cases, where SelectElem returned false before it reached
    // its own OutCmp.
    OutCmp();
    if (GuiDoc) GuiDoc->m_replay = replay;
}

// Rewrites the texts of the existing rows without touching the row count or the selection, so the
// edit handlers can call it after each change.
void TElemWinForm::UpdateCmpList() {
    if (!GuiDoc || !GuiDoc->m_doc) return;
    const int acSource = GuiDoc->m_doc->ac_source;
    for (int i = 0; i < CmpCount; ++i) {
        CCmp* cmp = ListedCmp(i);
        if (!cmp) continue;
        AnsiString name = cmp->name;
        // Marks the component whose id the document holds as its AC source.
        if (cmp->id == acSource) name += " (AC)";
        CmpStringGrid->setItem(i, 0, new QTableWidgetItem(QText(name)));
        CmpStringGrid->setItem(i, 1, new QTableWidgetItem(QText(GetMainValue(cmp, true))));
    }
    CmpStringGrid->setColumnCount(2);
}

// Selects by component id, not by row. When the id is negative or not listed it returns false and
// leaves the selection as it was, which Update uses to choose its fallback.
bool TElemWinForm::SelectElem(int id) {
    if (id < 0 || CmpCount <= 0) return false;
    int row = -1;
    for (int i = 0; i < CmpCount && row < 0; ++i)
        if (const CCmp* cmp = ListedCmp(i); cmp && cmp->id == id) row = i;
    if (row < 0) return false;
    // Without the flag, moving the cell would run CellSelected, which would load the component a
    // second time and could pass the selection on to the document.
    filling_ = true;
    CmpStringGrid->setCurrentCell(row, 0);
    CmpStringGrid->selectRow(row);
    CmpStringGrid->scrollToItem(CmpStringGrid->item(row, 0));
    filling_ = false;
    SelectedId = id;
    OutCmp();
    return true;
}

// Shows the selected component, or clears name, models and parameters when there is none.
void TElemWinForm::OutCmp() {
    ModelsComboBox->clear();
    AnsiString name;
    CCmp* cmp = nullptr;
    if (!GuiDoc)
        SelectedId = 0;
    else
        cmp = SelectedCmp();
    CParamRows rows;
    if (cmp) {
        name = cmp->name;
        rows = cmp->GetParamsList();
        // An enciphered component shows its file name as the only entry; ModelsComboBoxChange
        // refuses to act on it.
        if (cmp->enciphered) {
            ModelsComboBox->addItem(QText(cmp->file_name));
            ModelsComboBox->setCurrentIndex(0);
        } else if (cmp->type) {
            // Stays -1 when no entry has the component's model id, which leaves the box without a
            // choice. The model table ends at the entry with a null name.
            int chosen = -1;
            for (const SElemModel* m = cmp->type->models; m && m->name; ++m) {
                if (m->id == cmp->model) chosen = ModelsComboBox->count();
                ModelsComboBox->addItem(QText(m->name));
            }
            ModelsComboBox->setCurrentIndex(chosen);
        }
    }
    ModelsComboBox->setEnabled(!GuiDoc || !GuiDoc->IsSimRunning(kElemWinRuns));
    ElemNamePanel->setText(QText(name));
    // The frame is bound only while the window is visible; showing it runs Update, which comes
    // back here.
    if (isVisible()) ParamFrame->InitParamList(GuiDoc, cmp ? rows.data() : nullptr, cmp);
}

// Handles a row chosen in the grid. It ignores moves made while filling, the blank row and the
// component already selected.
void TElemWinForm::CellSelected(int row) {
    if (filling_ || !GuiDoc || row < 0 || row >= CmpCount) return;
    const CCmp* cmp = ListedCmp(row);
    if (!cmp || cmp->id == SelectedId) return;
    const int id = cmp->id;
    SelectedId = id;
    OutCmp();
    // The document's selection follows only when the user works in the grid; a cell moved from
    // elsewhere does not send the selection back.
    if (CmpStringGrid->hasFocus()) GuiDoc->SelectCmp(id, true);
}

void TElemWinForm::EditFromGrid() {
    if (SelectedId < 0) return;
    // 2 makes ParamEnter return the keys to the grid once the value is entered.
    FocusReturn = 2;
    ParamFrame->Edit();
}

void TElemWinForm::EditElemWin(int id) {
    if (!isVisible()) show();
    // 1 makes ParamEnter hand the keys back to the owner window. It is set after show and before
    // Edit, so the edit starts with its way back known.
    FocusReturn = 1;
    SelectElem(id);
    // The keys go to the value: the window takes them from the document window.
    raise();
    activateWindow();
    ParamFrame->Edit();
}

// One command with three outcomes. It hides a visible window that has the keys or for which
// GetOneSelectedCmp gives no component; with a component it opens or activates the window on its
// value; otherwise it just shows the window.
void TElemWinForm::ShowOrHide() {
    const CCmp* cmp = GuiDoc ? GuiDoc->GetOneSelectedCmp() : nullptr;
    // A tool window counts as active along with its owner: only the desktop's says where the
    // keys are.
    if (isVisible() && (!cmp || QApplication::activeWindow() == this))
        hide();
    else if (cmp)
        EditElemWin(cmp->id);
    else
        show();
}

void TElemWinForm::SetRunningElemForm(bool running) {
    ParamFrame->SetRunningParams(running);
    ModelsComboBox->setEnabled(!running);
}

// Sends the focus back to where the edit was started from, then clears the mark so that the next
// entry does not jump there again. With 0 the focus stays in the frame.
void TElemWinForm::ParamEnter() {
    if (FocusReturn == 2)
        CmpStringGrid->setFocus(Qt::OtherFocusReason);
    else if (FocusReturn == 1 && parentWidget())
        parentWidget()->activateWindow();
    FocusReturn = 0;
}

// The window's own help page applies unless a component with a type is selected, whose page
// replaces it. The property is kept in step with the result.
int TElemWinForm::ElemWinHelpExecute() {
    HelpFileCheck();
    int context = kHelpContext;
    if (const CCmp* cmp = GuiDoc && SelectedId > 0 ? SelectedCmp() : nullptr; cmp && cmp->type)
        context = cmp->type->help_id;
    setProperty("helpContext", context);
    return context;
}

// Applies a model picked by the user. The entries were added in table order, so the list index is
// also the table index, while the component stores the model's id, which need not equal it.
void TElemWinForm::ModelsComboBoxChange(int index) {
    CCmp* cmp = SelectedId >= 0 ? SelectedCmp() : nullptr;
    if (!cmp || cmp->enciphered || !cmp->type || !cmp->type->models || index < 0) return;
    int count = 0;
    // Finds the table's length by its null name, so that an index past the end is refused before
    // it is used.
    while (cmp->type->models[count].name)
        ++count;
    if (index >= count) return;
    const int model = cmp->type->models[index].id;
    if (model == cmp->model) return;
    GuiDoc->StartUndo();
    // Recorded while the component still has its old model, so it has to stay ahead of the
    // assignment below.
    GuiDoc->AddUndo("model_cmp", cmp, nullptr);
    cmp->model = model;
    if (isVisible()) {
        // Fetched after the model is set, so the list belongs to the new model.
        CParamRows rows = cmp->GetParamsList();
        // The old model's rows go unread: what was pending belonged to them.
        ParamFrame->DropParams();
        ParamFrame->InitParamList(GuiDoc, rows.data(), cmp);
    }
    if (GuiDoc->m_cirWin) GuiDoc->m_cirWin->DrawCir();
    GuiDoc->CmpModified();
    GuiDoc->Modified();
    GuiDoc->SetTranContMode(CalcCommand::kEdited);
    UpdateCmpList();
}

// Called by the frame for a changed parameter. During a replay nothing is stored and no undo step
// is made, though the grid, the drawing and the modified state are still updated.
void TElemWinForm::ParamChanged(CParam* row, QWidget* control) {
    if (!GuiDoc || SelectedId < 0) return;
    // The rows' own component: a new selection rebinds the rows after SelectedId moved on.
    CCmp* cmp = ParamFrame->Cmp ? ParamFrame->Cmp : SelectedCmp();
    if (!cmp) return;
    LastParam = row;
    LastControl = control;
    if (!GuiDoc->m_replay) {
        GuiDoc->StartUndo();
        // The undo step comes before AcceptParam, which takes the new value from the control into
        // the row.
        GuiDoc->AddUndo("param_cmp", cmp, row);
        ParamFrame->AcceptParam(row, control, GuiDoc);
    }
    UpdateCmpList();
    GuiDoc->Modified();
    if (GuiDoc->m_cirWin) GuiDoc->m_cirWin->DrawCir();
    GuiDoc->SetTranContMode(CalcCommand::kEdited);
}

// Tells whether the attachment command is available and, with execute, also runs it. The attached
// result is set before the checks that can refuse, so a running simulation disables the button but
// leaves it checked for a component with an attachment.
bool TElemWinForm::ElemAttachment(bool execute, bool* attached) {
    if (attached) *attached = false;
    CCmp* cmp = GuiDoc && SelectedId > 0 ? SelectedCmp() : nullptr;
    if (!cmp) return false;
    if (attached) *attached = !cmp->attachment.empty();
    if (GuiDoc->IsSimRunning(kElemWinRuns) || cmp->enciphered || !cmp->CanAttach()) return false;
    // For a DLL model with nothing attached, the query also needs a file name to attach; without
    // one the action is disabled.
    if (attached && cmp->model == MODEL_DLL && cmp->attachment.empty()) {
        if (GuiDoc->GetCmpFileName(cmp, true).empty()) return false;
        if (execute) GuiDoc->AttachmentExecute(cmp);
        return true;
    }
    if (execute) GuiDoc->AttachmentExecute(cmp);
    return true;
}

AnsiString TElemWinForm::ElemWinAttachmentHint() const {
    const CCmp* cmp = GuiDoc && SelectedId > 0 ? SelectedCmp() : nullptr;
    if (!cmp || cmp->enciphered) return "Attachment";
    // An existing attachment is tested before the model, because the command then removes it
    // whatever the model is.
    if (!cmp->attachment.empty()) return "Remove attachment";
    switch (cmp->model) {
    case MODEL_FILE:
    case MODEL_CODE_FILE:
        return "Attach file";
    case MODEL_SUBCIR:
        return "Attach subcircuit";
    case MODEL_DLL:
        return "Attach DLL";
    default:
        return "Attachment";
    }
}

// Makes the same calls as the triggered actions but with false as the execute argument, so the
// state is only asked for and nothing is carried out.
void TElemWinForm::UpdateActions() {
    auto* cir = GuiDoc ? dynamic_cast<TCirWinForm*>(GuiDoc->m_cirWin) : nullptr;
    ElemWinNextViewAction->setEnabled(cir && cir->NextView(false));
    ElemWinEditCmp->setEnabled(GuiDoc && GuiDoc->EditCmp(false, SelectedId, false, nullptr));
    bool attached = false;
    ElemWinAttachment->setEnabled(ElemAttachment(false, &attached));
    ElemWinAttachment->setChecked(attached);
    ElemWinAttachment->setToolTip(QText(ElemWinAttachmentHint()));
}

// Lets go of the rows before their owner changes or disappears. A null component means whichever
// one the frame shows; another document or component leaves the frame alone.
void TElemWinForm::DropParams(CGuiDoc* doc, CCmp* cmp) {
    if (!doc || doc != GuiDoc) return;
    if (!cmp || cmp == ParamFrame->Cmp) ParamFrame->DropParams();
}

// The order matters: InitElemWin begins by accepting typed text, so the rows and the frame's
// document are dropped first and nothing is written into a document that is going away.
void TElemWinForm::DocDeleted(CGuiDoc* doc) {
    if (!doc || doc != GuiDoc) return;
    ParamFrame->DropParams();
    ParamFrame->GuiDoc = nullptr;
    InitElemWin(nullptr);
}

// Serves both directions: node->write tells saving from loading, and each attribute call is given
// the current value. Only loading applies the column and splitter sizes.
bool TElemWinForm::SerializeElemWin(CXMLNode* node) {
    if (!node) return false;
    const bool visible = node->AttributeBool("visible", isVisible());
    // The stored place first, so that the showing keeps it in reach.
    if (!node->write && node->GetNode("Win", 0)) placed_ = true;
    SerializeWin(node, this);
    if (visible != isVisible()) setVisible(visible);
    QList<int> sizes = Splitter->sizes();
    const int list = node->AttributeInt("list", sizes.value(0));
    ParamFrame->ParamWidth = node->AttributeInt("param_width", ParamFrame->ParamWidth);
    const int name = node->AttributeInt("name", CmpStringGrid->columnWidth(0));
    const int value = node->AttributeInt("value", CmpStringGrid->columnWidth(1));
    if (!node->write) {
        if (sizes.size() == 2 && list > 0) {
            // The total width is kept: sizes 161 and 233 with a stored list width of 200 become
            // 200 and 194. A stored width above the total gives the right side 0 instead of a
            // negative size.
            const int total = sizes[0] + sizes[1];
            Splitter->setSizes({list, std::max(0, total - list)});
        }
        if (name > 0) CmpStringGrid->setColumnWidth(0, name);
        // A wider stored width would carry the column past the grid again.
        if (value > 0)
            CmpStringGrid->setColumnWidth(1, std::min(value, LeastValueWidth(CmpStringGrid)));
    }
    return true;
}

void TElemWinForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not move it.
    if (!event->spontaneous())
        kx9::PlaceToolWindow(this, {.corner = Qt::TopRightCorner, .beside = {}}, placed_);
    // Catches up on what was skipped while the window was hidden, since OutCmp does not fill the
    // frame then.
    Update();
}

void TElemWinForm::closeEvent(QCloseEvent* event) {
    // Raised before the base class handles the event, so the loss of activation that follows does
    // not store half-typed text.
    Closing = true;
    QWidget::closeEvent(event);
}

void TElemWinForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Goes on only when the window has just lost activation; gaining it changes nothing here.
    if (event->type() != QEvent::ActivationChange || isActiveWindow()) return;
    // Leaving the window stores what was typed, unless it is closing.
    if (!Closing) ParamFrame->Accept();
    // Both marks last for one activation: the next time the window is left, typed text is stored
    // again, and an old return target no longer applies.
    Closing = false;
    FocusReturn = 0;
}

// Return or Enter in the grid starts editing the value, and true keeps the key from the table's
// own handling.
bool TElemWinForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CmpStringGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditFromGrid();
            return true;
        }
    }
    // When the user moves to the grid or the model list, the pending return target is cancelled,
    // so a later entry does not pull the focus away.
    if ((watched == CmpStringGrid || watched == ModelsComboBox) && event->type() == QEvent::FocusIn)
        FocusReturn = 0;
    return QWidget::eventFilter(watched, event);
}
