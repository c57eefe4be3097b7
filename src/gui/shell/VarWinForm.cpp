/*
 * Shows the variables of one document as rows of a parameter list and turns edits and commands
 * into undoable changes of that document. InitVarWin binds the document; UpdateVarList then builds
 * one row per variable and sets VarCount, which Variable needs to get from a row back to its
 * component. Edits come back from ParamFrame through ParamChanged, and Add, Remove and Delete all
 * change the document first and rebuild the rows after. The document's m_replay flag marks
 * rebuilds and undos, during which nothing is stored.
 */
#include "gui/shell/VarWinForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/KeyMaps.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/RenameForm.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/ToolWindows.h"
#include "platform/gui/ActionUpdate.h"
#include "platform/gui/QtText.h"
#include "platform/gui/ToolWindowPlace.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using kx9::QText;

TVarWinForm* VarWinForm = nullptr;

namespace {

// Passed to IsSimRunning by all three commands, so that they are refused under the same condition.
constexpr int kVarWinRuns = 0xFFFF;

// Null without a document or without its inner m_doc; callers test the result instead of both
// steps.
CCmps* VarWinCmps(const CGuiDoc* doc) {
    return doc && doc->m_doc ? doc->m_doc->cmps.get() : nullptr;
}

} // namespace

TVarWinForm::TVarWinForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("VarWinForm");
    setWindowTitle("Variables");
    setProperty("helpContext", kHelpContext);
    setMinimumSize(176, 165);
    resize(219, 183);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize({16, 16});
    auto add = [this](const char* name, const char* caption, const char* icon) {
        return MakeToolWindowAction(this, name, caption, caption, icon);
    };
    VarWinPlus = add("VarWinPlus", "Add", "VarWinPlus");
    VarWinMinus = add("VarWinMinus", "Remove", "VarWinMinus");
    VarWinDelete = add("VarWinDelete", "Delete all", "EditDeleteAction");
    VarWinUndoAction = add("VarWinUndoAction", "Undo", "EditUndoAction");
    VarWinUndoAction->setShortcut(KeyOf(VariablesKeys(), "VarWinUndoAction"));
    VarWinRedoAction = add("VarWinRedoAction", "Redo", "EditRedoAction");
    VarWinRedoAction->setShortcut(KeyOf(VariablesKeys(), "VarWinRedoAction"));
    for (QAction* a : {VarWinPlus, VarWinMinus, VarWinDelete})
        ToolBar->addAction(a);
    // These two have no button. Adding them to the window itself is what makes their shortcuts
    // work while it is active.
    for (QAction* a : {VarWinUndoAction, VarWinRedoAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(VarWinPlus, &QAction::triggered, this, [this] { VarPlus(true); });
    connect(VarWinMinus, &QAction::triggered, this, [this] { VarMinus(true); });
    connect(VarWinDelete, &QAction::triggered, this, [this] { VarDelete(true); });
    // The direction is copied into the lambda, but GuiDoc is read when the action fires, so the
    // document bound at that moment is undone.
    for (const bool undo : {true, false})
        connect(undo ? VarWinUndoAction : VarWinRedoAction, &QAction::triggered, this,
                [this, undo] { ToolWindowUndo(GuiDoc, undo); });

    ParamFrame = new TParamListFrame(this);
    ParamFrame->OnParamChanged = [this](CParam* row, QWidget* control) {
        ParamChanged(row, control);
    };
    ParamFrame->ParamWidth = 60;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(ParamFrame, 1);
    kx9::AddActionUpdate(this, [this] { UpdateActions(); });
}

TVarWinForm::~TVarWinForm() {
    // ParamFrame is a child widget and is deleted only after this body, in the base destructor; a
    // change it reported then would reach a window already half destroyed.
    ParamFrame->OnParamChanged = nullptr;
    if (VarWinForm == this) VarWinForm = nullptr;
    // A window that set no hooks must leave them alone, since they may belong to another one.
    if (!hooked_) return;
    GuiShell.select_var = nullptr;
    GuiShell.var_update = nullptr;
}

void TVarWinForm::SetShellHooks() {
    hooked_ = true;
    GuiShell.select_var = [this](CGuiDoc* doc, int id) {
        if (doc != GuiDoc) return;
        if (!isVisible()) show();
        SelectVar(id);
    };
    GuiShell.var_update = [this] {
        // The row selected meanwhile (an undone variable's own) stays current.
        const int row = ParamFrame->Index;
        UpdateVarList();
        if (row > 0) ParamFrame->SetIndex(row);
    };
}

void TVarWinForm::InitVarWin(CGuiDoc* doc) {
    // What was typed belongs to the document bound so far.
    ParamFrame->Accept();
    // With a count of 0, Variable returns null until the rows of the new document are built, so an
    // old count is not applied to its components.
    VarCount = 0;
    GuiDoc = doc;
    SetCaption();
    UpdateVarList();
}

void TVarWinForm::SetCaption() {
    AnsiString caption = "Variables";
    if (GuiDoc && GuiDoc->m_doc) caption = GuiDoc->m_doc->doc_name + " - " + caption;
    setWindowTitle(QText(caption));
}

// Takes the variables to be the last VarCount components of the document. With 7 components and 2
// variables, row 0 is component 5 and row 1 is component 6. The result is right only while
// VarCount matches the document, so UpdateVarList must follow each adding or removal.
CCmp* TVarWinForm::Variable(int k) const {
    const CCmps* cmps = VarWinCmps(GuiDoc);
    if (!cmps || k < 0 || k >= VarCount) return nullptr;
    return cmps->GetAt(k + cmps->Count() - VarCount);
}

void TVarWinForm::UpdateVarList() {
    // Typed text is stored (or refused) first, unless a removal asked to skip it: the rebuild
    // below replays, which stores nothing.
    if (!ParamFrame->SkipAccept) ParamFrame->Accept();
    VarCount = 0;
    // The flag may already be set, for example when an undo triggers this rebuild, so its old
    // value is put back at the end instead of false.
    const bool replay = GuiDoc ? GuiDoc->m_replay : false;
    if (GuiDoc) GuiDoc->m_replay = true;
    ParamFrame->SetFont(Preferences.CirElemFont);
    std::vector<CParam> table;
    if (const CCmps* cmps = VarWinCmps(GuiDoc)) {
        for (int i = 0; i < cmps->Count(); ++i) {
            CCmp* cmp = cmps->GetAt(i);
            if (!cmp || !cmp->IsVariable()) continue;
            CParamRows rows = cmp->GetParamsList();
            if (rows.size() < 1) continue;
            // Only the first parameter row of a variable is shown, under the variable's name.
            CParam row = *rows.begin();
            // The name lives in the variable, which the rows never outlive.
            row.name = cmp->name.c_str();
            table.push_back(row);
        }
        VarCount = int(table.size());
    }
    // InitParamList gets a bare pointer and no count, so an empty row closes the table.
    table.emplace_back();
    // A hidden window still gets its VarCount but no rows; showEvent calls this method again to
    // fill them in.
    if (isVisible()) ParamFrame->InitParamList(GuiDoc, GuiDoc ? table.data() : nullptr, nullptr);
    if (GuiDoc) GuiDoc->m_replay = replay;
}

// Rebuilds the list first, so that a variable just added can be found. An id that is not among the
// variables selects row 0.
void TVarWinForm::SelectVar(int id) {
    UpdateVarList();
    int row = 0;
    for (int k = 0; k < VarCount; ++k)
        if (const CCmp* v = Variable(k); v && v->id == id) row = k;
    ParamFrame->SetIndex(row);
}

void TVarWinForm::SetRunningVarForm(bool running) {
    ParamFrame->SetRunningParams(running);
}

// Called for each change in the list. A user's change opens an undo step before AcceptParam stores
// the new value, so the step is recorded while the variable still has the old one. In a replay
// both are left out, but the document is still marked as changed and the schematic redrawn.
void TVarWinForm::ParamChanged(CParam* row, QWidget* control) {
    if (!GuiDoc) return;
    LastParam = row;
    LastControl = control;
    if (!GuiDoc->m_replay) {
        if (CCmp* v = Variable(ParamFrame->Index)) {
            GuiDoc->StartUndo();
            GuiDoc->AddUndo("param_cmp", v, row);
        }
        ParamFrame->AcceptParam(row, control, GuiDoc);
    }
    GuiDoc->CmpModified();
    GuiDoc->Modified();
    GuiDoc->SetTranContMode(CalcCommand::kEdited);
    if (GuiDoc->m_cirWin) GuiDoc->m_cirWin->DrawCir();
}

// With execute false this only tells whether the command is possible, which UpdateActions uses to
// enable the button; the other two commands work the same way. True with execute set means that a
// variable was added.
bool TVarWinForm::VarPlus(bool execute) {
    CCmps* cmps = VarWinCmps(GuiDoc);
    if (!cmps || GuiDoc->IsSimRunning(kVarWinRuns)) return false;
    if (!execute) return true;
    AnsiString name = cmps->GetNewName("Var");
    if (!ExecuteRename("Add variable", "", "Name", name)) return false;
    // Trimmed before the search, so that " Var1 " is recognised as the existing name "Var1".
    name = kx9::Trim(name);
    if (cmps->GetCmp(name)) {
        Err("Add variable", name + " : name is already used by another component");
        return false;
    }
    const int id = GuiDoc->AddVariable(name);
    if (id < 0) return false;
    UpdateVarList();
    int row = 0;
    for (int k = 0; k < VarCount; ++k)
        if (const CCmp* v = Variable(k); v && v->id == id) row = k;
    ParamFrame->SetIndex(row);
    return true;
}

bool TVarWinForm::VarMinus(bool execute) {
    if (!GuiDoc || GuiDoc->IsSimRunning(kVarWinRuns) || VarCount == 0) return false;
    const int index = ParamFrame->Index;
    if (index < 0 || index >= VarCount) return false;
    if (!execute) return true;
    CCmp* v = Variable(index);
    if (!v) return false;
    if (!AskBeforeLoss("", "Do you want to remove variable '" + v->name + "' ?")) return false;
    GuiDoc->RemoveVariable(v);
    // The removed variable's row is still in the list and may hold typed text. Accepting it would
    // store a value for a variable that the document no longer has.
    ParamFrame->SkipAccept = true;
    UpdateVarList();
    ParamFrame->SkipAccept = false;
    // Keeps the selection at the same place, or moves it up at the end of the list: removing row 2
    // of 3 leaves 2 rows, and min(2, 1) selects row 1.
    ParamFrame->SetIndex(std::min(index, VarCount - 1));
    if (ElemWinForm) ElemWinForm->Update();
    return true;
}

bool TVarWinForm::VarDelete(bool execute) {
    if (!GuiDoc || GuiDoc->IsSimRunning(kVarWinRuns) || VarCount < 1) return false;
    if (!execute) return true;
    if (!AskBeforeLoss("", "Do you want to delete all variables?")) return false;
    GuiDoc->DeleteVariables();
    // As in VarMinus, the rows shown still belong to removed variables, so their text is not
    // accepted.
    ParamFrame->SkipAccept = true;
    UpdateVarList();
    ParamFrame->SkipAccept = false;
    if (ElemWinForm) ElemWinForm->Update();
    return true;
}

void TVarWinForm::UpdateActions() {
    VarWinPlus->setEnabled(VarPlus(false));
    VarWinMinus->setEnabled(VarMinus(false));
    VarWinDelete->setEnabled(VarDelete(false));
}

void TVarWinForm::DropParams(CGuiDoc* doc, CCmp* cmp) {
    if (!doc || doc != GuiDoc) return;
    // Only a variable's rows are shown here.
    if (!cmp || cmp->IsVariable()) ParamFrame->DropParams();
}

// The order matters: InitVarWin begins by accepting pending text, so the rows and the frame's
// document pointer must be gone before it, or that text would be stored into the document being
// deleted.
void TVarWinForm::DocDeleted(CGuiDoc* doc) {
    if (!doc || doc != GuiDoc) return;
    ParamFrame->DropParams();
    ParamFrame->GuiDoc = nullptr;
    InitVarWin(nullptr);
}

bool TVarWinForm::SerializeVarWin(CXMLNode* node) {
    if (!node) return false;
    const bool visible = node->AttributeBool("visible", isVisible());
    // The stored place first, so that the showing keeps it in reach.
    if (!node->write && node->GetNode("Win", 0)) placed_ = true;
    SerializeWin(node, this);
    if (visible != isVisible()) setVisible(visible);
    ParamFrame->ParamWidth = node->AttributeInt("param_width", ParamFrame->ParamWidth);
    return true;
}

void TVarWinForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Below the Components window's first place.
    if (!event->spontaneous())
        kx9::PlaceToolWindow(this, {.corner = Qt::TopRightCorner, .beside = {0, 215}}, placed_);
    UpdateVarList();
}

void TVarWinForm::closeEvent(QCloseEvent* event) {
    // Set before the window goes, so that the loss of activation that closing brings does not make
    // changeEvent accept the typed text.
    Closing = true;
    QWidget::closeEvent(event);
}

void TVarWinForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only losing the activation counts: going to another window stores what was typed here.
    if (event->type() != QEvent::ActivationChange || isActiveWindow()) return;
    if (!Closing) ParamFrame->Accept();
    Closing = false;
}
