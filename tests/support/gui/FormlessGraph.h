#pragma once
// A graph window without a form: a document records it open but takes no placement from it,
// so the program places the window as it places a new one.

#include "gui/document/GuiWindows.h"

namespace kx9test {

struct SFormlessGraph : CGraphWin {
    void SetCaption() override {}
    void NewPrefs() override {}
    void NewTrace() override {}
    void DisplayStatus() override {}
    void SetMemoryText(const AnsiString&) override {}
    void ShowNormal() override {}
    void CloseWindow() override {}
};

} // namespace kx9test
