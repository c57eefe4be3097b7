#pragma once
// A schematic window that only keeps the last status text and its warning flag, for tests that
// check what a document reported on its status line.

#include "gui/document/GuiWindows.h"
#include "platform/Text.h"

namespace kx9test {

struct StatusCirWin : CCirWin {
    explicit StatusCirWin(bool dropLeadingBlank = false) : drop_leading_blank(dropLeadingBlank) {}
    AnsiString status;
    bool warn = false;
    // The sheet's texts start with a blank that sets them off on the status line; tests that
    // compare them without it drop it.
    bool drop_leading_blank;
    void SetCaption() override {}
    void NewPrefs() override {}
    void DrawCir() override {}
    void SetStatus(const AnsiString& text, bool w) override {
        status = drop_leading_blank && !text.empty() && text[0] == ' ' ? text.substr(1) : text;
        warn = w;
    }
};

} // namespace kx9test
