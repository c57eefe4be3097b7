#pragma once
// The application object: an exception that escapes an event handler is shown, and the
// program then ends through the main window's normal close, so that every document window
// still asks to save its document.

#include <QApplication>
#include <exception>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the exception (null: one of no known kind, shown with an empty message) and asks
    // the main window to close.
    static void ShowException(const std::exception* e);
};

// The program: the main window, the single windows, the message loop. One argument names a
// document to open. Returns the exit code, 0 also after an escaped exception.
int RunApplication(int argc, char** argv);
