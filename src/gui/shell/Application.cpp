#include "gui/shell/Application.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Help.h"
#include "gui/common/ModalWindows.h"
#include "gui/shell/DesktopServices.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/WindowReport.h"
#include "platform/Thread.h"
#include "platform/gui/SyncDispatcher.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kExitWaitMs = 1000;

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("kx9");
    // No display name: the desktop would add it to every window's title, and the window
    // manager would then cut the captions short in the middle.
    // The analysis workers' calls into the main thread run from this event loop.
    kx9::InstallSyncDispatcher();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    return Deliver(receiver, event);
}

bool TApplication::Deliver(QObject* receiver, QEvent* event) {
    QApplication* const app = qApp;
    if (!app) return false;
    try {
        return app->QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(&e);
    } catch (...) {
        ShowException(nullptr);
    }
    return false;
}

void TApplication::ShowException(const std::exception* e) {
    Err("KX9 Circuit Simulator - Vora", e ? e->what() : "");
}

int RunApplication(int argc, char** argv) {
    try {
        TApplication app(argc, argv);
        InstallHelpKey();
        InstallModalWindowRules();
        // Tests that drive the program from outside read its windows there; off by default.
        const std::unique_ptr<QObject> report = StartWindowReport();
        const AnsiString exeFolder =
            QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString() + "/";
        CDesktopServices services(QCoreApplication::applicationFilePath());
        TMainForm main(exeFolder, &services);
        main.CreateSingleForms();
        // Qt has taken its own options out of argv: the rest name documents.
        for (int i = 1; i < argc; ++i)
            main.StartFileNames.emplace_back(argv[i]);
        // The help window and the tool windows end with the main window: none of them keeps
        // the program running without it.
        main.OnClosed = [&main] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &main && w->isVisible()) w->hide();
            QCoreApplication::quit();
        };
        main.show();
        app.exec();
        // The runs of the documents closed at the exit end in a second, and their documents
        // go with them. A worker that has not ended by then (a read that blocks) is not
        // joined: every change has been saved or given up, the preferences are written, and
        // the process ends without it.
        if (!kx9::ServeEventsUntil([] { return kx9::CThread::Alive() == 0; }, kExitWaitMs)) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kx9: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "kx9: unknown error\n");
    }
    return 0;
}
