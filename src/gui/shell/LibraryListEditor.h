#pragma once
// The library folders of the preferences and of a document are edited in the text-list editor,
// with its "Add library" button shown. Both dialogs reach it through this one function.

#include "platform/Text.h"

#include <functional>

class QWidget;

// How a dialog runs the editor: caption, the list (one folder a line) in and, on OK, out;
// true when the editor closed with OK.
using FEditLibraries =
    std::function<bool(QWidget* parent, const AnsiString& caption, AnsiString& text)>;

// The text-list editor on a library list, with its folder button, shown modally. True after
// OK, text then the editor's lines; false after Cancel, text untouched.
bool EditLibraryList(QWidget* parent, const AnsiString& caption, AnsiString& text);
