#pragma once
// A main window for tests of the shell: its own program and settings folders, no update check
// or prompt, and file dialogs answered by the test (dialogAnswer; empty cancels) with their
// titles kept in turn.

#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/shell/AboutForm.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/ShellServices.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kx9test {

// The start-up timers (the splash's fade, the first of the update check's two) are the tests'
// to drive: stopped just after the main window's first show, before any event is served. The
// answer tells which of them the start had started.
struct SStartTimers {
    bool fade = false;
    bool firstTime = false;
};
inline SStartTimers TakeOverStartTimers(TMainForm& form) {
    SStartTimers started;
    started.fade = form.AboutForm->CloseTimer->isActive();
    form.AboutForm->CloseTimer->stop();
    started.firstTime = form.FirstTimeTimer->isActive();
    form.FirstTimeTimer->stop();
    return started;
}

struct QuietShellServices : CShellServices {
    void CheckUpdates(bool) override {}
    void SubscriptionPrompt() override {}
};

class MainFormFixture : public ::testing::Test {
protected:
    QTemporaryDir config;
    QTemporaryDir program;
    QTemporaryDir files;
    QuietShellServices services;
    std::unique_ptr<TMainForm> form;
    QStringList dialogTitles;
    AnsiString dialogAnswer;

    void SetUp() override {
        Preferences = SPreferences{};
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCoreApplication::setApplicationName("kx9");
    }
    void TearDown() override {
        // Unmodified documents go with their windows and leave the list empty.
        if (form) {
            for (QMdiSubWindow* sub : form->MdiArea->subWindowList())
                delete sub;
            Settle();
            EXPECT_EQ(form->GetGuiDocCount(), 0);
            EXPECT_EQ(form->ActiveGuiDoc, nullptr);
        }
        form.reset();
        Preferences = SPreferences{};
    }
    void Start(const AnsiString& startFile = {}) {
        Start(startFile.empty() ? std::vector<AnsiString>{} : std::vector<AnsiString>{startFile});
    }
    void Start(const std::vector<AnsiString>& startFiles) {
        form = std::make_unique<TMainForm>(program.path().toStdString() + "/", &services);
        form->CreateSingleForms();
        form->StartFileNames = startFiles;
        form->RunFileDialog = [this](QFileDialog& dialog) {
            dialogTitles << dialog.windowTitle();
            return dialogAnswer;
        };
        form->show();
        TakeOverStartTimers(*form);
        QCoreApplication::processEvents();
    }
    std::string Path(const char* name) const { return (files.path() + "/" + name).toStdString(); }
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The event loop is run until the state holds, a bounded number of rounds; no clock.
    static bool Until(const std::function<bool()>& state) {
        for (int round = 0; round < 20; ++round) {
            if (state()) return true;
            Settle();
        }
        return state();
    }
};

} // namespace kx9test
