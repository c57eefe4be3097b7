/*
 * Connects the shell to the Components and Variables windows through three hooks, and holds the
 * action maker and the undo call for tool windows. The hooks keep no window: each call reads the
 * global pointers and passes over a window that is null, so either window may be missing or go
 * while the hooks are set.
 */
#include "gui/shell/ToolWindows.h"

#include "gui/analysis/SettingsForm.h"
#include "gui/common/ActionIcons.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/VarWinForm.h"

#include <QAction>

void SetToolWindowHooks(bool set) {
    if (!set) {
        GuiShell.set_running_forms = nullptr;
        GuiShell.accept_params = nullptr;
        GuiShell.drop_params = nullptr;
        return;
    }
    GuiShell.set_running_forms = [](bool running) {
        if (ElemWinForm) ElemWinForm->SetRunningElemForm(running);
        if (VarWinForm) VarWinForm->SetRunningVarForm(running);
        // The trace list's commands follow the run.
        if (SettingsForm) SettingsForm->UpdateActions();
    };
    GuiShell.accept_params = [] {
        if (ElemWinForm) ElemWinForm->ParamFrame->Accept();
        if (VarWinForm) VarWinForm->ParamFrame->Accept();
    };
    // A null cmp means that the whole document goes, so the windows let go of the document itself
    // and not just of one component's rows.
    GuiShell.drop_params = [](CGuiDoc* doc, CCmp* cmp) {
        if (cmp) {
            if (ElemWinForm) ElemWinForm->DropParams(doc, cmp);
            if (VarWinForm) VarWinForm->DropParams(doc, cmp);
        } else {
            if (ElemWinForm) ElemWinForm->DocDeleted(doc);
            if (VarWinForm) VarWinForm->DocDeleted(doc);
        }
    };
}

QAction* MakeToolWindowAction(QWidget* owner, const char* name, const char* caption,
                              const char* hint, const char* icon) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setIcon(ActionIcon(icon));
    return action;
}

void ToolWindowUndo(CGuiDoc* doc, bool undo) {
    if (!doc) return;
    // While the flag is set, TVarWinForm::ParamChanged records no undo step and stores no text, so
    // the undo does not add steps of its own.
    doc->m_replay = true;
    doc->Undo(true, undo);
    doc->m_replay = false;
}
