#include "gui/shell/ToolWindows.h"

#include "gui/document/GuiWindows.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/ParamListFrame.h"

void SetToolWindowHooks(bool set) {
    if (!set) {
        GuiShell.set_running_forms = nullptr;
        GuiShell.accept_params = nullptr;
        GuiShell.drop_params = nullptr;
        return;
    }
    GuiShell.set_running_forms = [](bool running) {
        if (ElemWinForm) ElemWinForm->SetRunningElemForm(running);
    };
    GuiShell.accept_params = [] {
        if (ElemWinForm) ElemWinForm->ParamFrame->Accept();
    };
    GuiShell.drop_params = [](CGuiDoc* doc, CCmp* cmp) {
        if (!ElemWinForm) return;
        if (cmp)
            ElemWinForm->DropParams(doc, cmp);
        else
            ElemWinForm->DocDeleted(doc);
    };
}
