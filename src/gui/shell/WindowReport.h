#pragma once
// A report of the program's windows for tests that drive the program from outside, where the
// document windows inside the main window are no windows of the desktop. Off unless the
// environment variable KX9_DIAG_FILE names a file: then, each time a file of that name with
// ".request" appended is created or renamed into place, the program writes the report to the
// named file (through a temporary file and a rename), first the line "seq " with the request's
// text, so that the asker knows which request it answers.
//
// The report, one line a widget, tab-separated, depth-first from every visible window:
//   w <depth> <class> <object name> <x>,<y>,<w>,<h> <flags> <text> <tool tip>
// with global client coordinates; flags are letters: a active window, m maximised, n
// minimised, d disabled, f has the focus; text is the title of a window or document window
// (of a message box: its title, a line end and its text) or a label's or button's text (with
// \t, \n, \r and \\ for a tab, line end, carriage return and backslash). Each item of a
// visible menu bar or menu, each tab of a tab row and each column title of a table (with its
// whole section, which may reach past the table's edge) follows its owner as
//   i <text> <x>,<y>,<w>,<h> <flags>
// with the flags d disabled, c checked (the current tab).
// Before them: the lines "active", "modal", "popup" and "focus", each with the class and the
// object name of that widget, or nothing after the word when there is none.

#include <memory>

class QObject;

// The watcher that answers requests; null when KX9_DIAG_FILE is not set.
std::unique_ptr<QObject> StartWindowReport();
