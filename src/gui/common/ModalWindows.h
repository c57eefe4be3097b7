#pragma once
// The rules of the program's modal windows (dialogs, editors, message boxes) on the desktop:
// each lies above the tool windows that stay on top, a dialog of a tool window opens centred
// on the window that owns the tool window, and once the last modal window closes the keyboard
// goes back to that owner, the main window with its active document window.

class QWidget;

// The window a dialog belongs to: its parent's window or, for a tool window's dialog, the
// window that owns the tool window; null for a dialog without a parent.
QWidget* ModalOwner(const QWidget* dialog);
// Applies the rules to every modal window of the application from now on.
void InstallModalWindowRules();
