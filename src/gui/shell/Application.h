#pragma once
// The application object: an exception that escapes an event handler is shown, and the
// program goes on with its message loop, so that no open document is lost to it.

#include <QApplication>
#include <exception>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Delivers the event as the application object does; an exception that escapes the
    // receiver's handler is shown, the event counts as not handled, and nothing else changes.
    static bool Deliver(QObject* receiver, QEvent* event);
    // Shows the exception (null: one of no known kind, shown with an empty message).
    static void ShowException(const std::exception* e);
};

// The program: the main window, the single windows, the message loop. One argument names a
// document to open. Returns the exit code, 0 also after an escaped exception.
int RunApplication(int argc, char** argv);
