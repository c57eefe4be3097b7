#pragma once
// A schematic window that only keeps the last status text and its warning flag, for tests that
// check what a document reported on its status line.

#include "gui/schematic/GuiWindows.h"
#include "platform/Text.h"

namespace kx9test {

struct StatusCirWin : CCirWin {
    AnsiString status;
    bool warn = false;
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override {}
    void SetStatus(const AnsiString& text, bool w) override {
        status = text;
        warn = w;
    }
};

} // namespace kx9test
