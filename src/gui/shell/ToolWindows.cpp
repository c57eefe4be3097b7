#include "gui/shell/ToolWindows.h"

#include "gui/document/GuiWindows.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/ParamListFrame.h"
#include "gui/shell/VarWinForm.h"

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
    };
    GuiShell.accept_params = [] {
        if (ElemWinForm) ElemWinForm->ParamFrame->Accept();
        if (VarWinForm) VarWinForm->ParamFrame->Accept();
    };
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
