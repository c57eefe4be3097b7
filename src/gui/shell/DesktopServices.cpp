/*
 * Carries out desktop and web requests by passing them on: the prompt and the update check go to
 * the main window's forms and do nothing while a form is missing, and pages open through the
 * replaceable OpenUrl.
 */
#include "gui/shell/DesktopServices.h"

#include "gui/common/Preferences.h"
#include "gui/shell/CheckUpdatesForm.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/SubscribeForm.h"
#include "gui/shell/WebClient.h"

#include <QDesktopServices>

CDesktopServices::CDesktopServices(QString programPath, CToolRunner runTool)
    : OpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      programPath_(std::move(programPath)), runTool_(std::move(runTool)) {}

bool CDesktopServices::RegisterFileTypes() {
    // Cleared first, so FileTypesFailure does not report an earlier attempt; registration turned
    // off counts as success.
    failedPath_.clear();
    if (!Preferences.AppRegisterFileTypes) return true;
    return ::RegisterFileTypes(programPath_, UserDataFolder(), runTool_, &failedPath_);
}

void CDesktopServices::SubscriptionPrompt() {
    if (MainForm && MainForm->SubscribeForm) MainForm->SubscribeForm->Run();
}

void CDesktopServices::CheckUpdates(bool startUp) {
    if (MainForm && MainForm->CheckUpdatesForm)
        MainForm->CheckUpdatesForm->Execute(startUp, MainForm->FirstRun, MainForm->PrevVersion);
}

void CDesktopServices::OpenWebSite() {
    const QUrl url = CWebClient::ServerUrl(Preferences.AppServerHost, "/kx9");
    if (!url.isEmpty() && OpenUrl) OpenUrl(url);
}
