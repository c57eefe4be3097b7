#pragma once
// The services the program installs: file-type registration with the desktop, and the update
// check, subscription prompt and web site of the maker's server, all through the main
// window's single windows.

#include "gui/shell/FileTypes.h"
#include "gui/shell/ShellServices.h"

#include <QString>
#include <QUrl>
#include <functional>

class CDesktopServices : public CShellServices {
public:
    // programPath is the program file that the desktop entry names.
    explicit CDesktopServices(QString programPath, CToolRunner runTool = RunDesktopTool);

    // Writes into the user's data folder unless the preferences turn registration off.
    bool RegisterFileTypes() override;
    QString FileTypesFailure() const override { return failedPath_; }
    void SubscriptionPrompt() override;
    void CheckUpdates(bool startUp) override;
    // Opens the web site's page when a server is set.
    void OpenWebSite() override;

    // Opens a page in the user's browser; replaceable for tests.
    std::function<void(const QUrl&)> OpenUrl;

private:
    QString programPath_;
    CToolRunner runTool_;
    QString failedPath_;
};
