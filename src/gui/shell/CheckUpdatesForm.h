#pragma once
// The update check: once per run, after the user has allowed this server to be asked, it
// sends the program's version to the maker's web server and, when the reply announces a newer
// build, shows the notice with a link to the download page. Nothing that names the user or the
// machine is sent.

#include "platform/Text.h"

#include <QDialog>
#include <QPixmap>
#include <QUrlQuery>
#include <functional>
#include <optional>

class CWebClient;
class QCheckBox;
class QLabel;
class QPushButton;

// The program's version as the update server and the subscription receive it.
QString ProgramVersionText();
// The product logo, drawn at size by size pixels.
QPixmap ProductLogo(int size);
// A label drawn as a link (blue, underlined, hand cursor) that calls onClick when clicked.
QLabel* MakeLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick);

// The build that an update reply announces; -1 for a missing number, "" for a missing date.
struct SBuildInfo {
    int ver = -1;
    int rev = -1;
    int core = -1;
    int gui = -1;
    AnsiString date;
};
// The first "Version" element of a reply; none when there is none or it does not read.
std::optional<SBuildInfo> ParseUpdateReply(const QByteArray& reply);
// Whether the build is newer than this one.
bool IsNewerBuild(const SBuildInfo& build);

class TCheckUpdatesForm : public QDialog {
    Q_OBJECT
public:
    explicit TCheckUpdatesForm(QWidget* owner);

    QLabel* HeaderLabel = nullptr;
    QLabel* VerLabel = nullptr;
    QLabel* BuildLabel = nullptr;
    QLabel* DateLabel = nullptr;
    QLabel* DownloadLabel = nullptr;
    QCheckBox* NotifyCheckBox = nullptr;
    QPushButton* CloseButton = nullptr;
    CWebClient* CheckUpdatesClient = nullptr;

    // Whether a newer build may be announced; set by Execute.
    bool ShowResult = false;
    // Set once the check has run (or was found to be off) in this run.
    bool CheckDone = false;
    // Opens a page in the user's browser; replaceable for tests.
    std::function<void(const QUrl&)> OpenUrl;

    // The check, at most once per run: asks the user first when the server setting names a
    // server not yet allowed; sends nothing without a server, with notices turned off or
    // without the user's consent. firstRun and prevVersion are the main window's.
    void Execute(bool showResult, bool firstRun, const AnsiString& prevVersion);
    // What the request sends: the version and the one the program was updated from.
    static QUrlQuery F(bool firstRun, const AnsiString& prevVersion);
    void CheckUpdatesClientRequestCompleted(bool ok, const QByteArray& body);
    void DownloadLabelClick();

signals:
    // The check has ended; shown tells whether the notice was shown.
    void CheckFinished(bool shown);

private:
    QUrl DownloadUrl() const;
};
