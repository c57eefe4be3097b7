#include "gui/shell/CheckUpdatesForm.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/Prefs.h"
#include "gui/shell/WebClient.h"
#include "platform/gui/Layout.h"
#include "values/XMLNode.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class CLinkLabel : public QLabel {
public:
    CLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {
        setTextFormat(Qt::PlainText);
        setText(text);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        setPalette(p);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

QLabel* PlainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString ProgramVersionText() {
    return QStringLiteral("%1.%2.%3.%4").arg(kVerMajor).arg(kVerRev).arg(kVerCore).arg(kVerGui);
}

QPixmap ProductLogo(int size) {
    QPixmap logo(size, size);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    const QColor ink(0x20, 0x30, 0x40);
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(184, 215, 240));
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 8.0, size / 8.0);
    p.setPen(QPen(ink, std::max(2, size / 16)));
    const double s = size / 64.0;
    const QPointF wave[] = {{10 * s, 44 * s}, {20 * s, 44 * s}, {26 * s, 26 * s},
                            {36 * s, 54 * s}, {42 * s, 44 * s}, {54 * s, 44 * s}};
    p.drawPolyline(wave, 6);
    QFont f("Arial");
    f.setBold(true);
    f.setPixelSize(std::max(6, size / 4));
    p.setFont(f);
    p.drawText(QRectF(0, 2 * s, size, 22 * s), Qt::AlignCenter, "KX9");
    return logo;
}

QLabel* MakeLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick) {
    return new CLinkLabel(text, parent, std::move(onClick));
}

std::optional<SBuildInfo> ParseUpdateReply(const QByteArray& reply) {
    const AnsiString text = reply.toStdString();
    const int at = CXMLNode::FindNode(text, "Version");
    if (at < 0) return std::nullopt;
    CXMLNode node;
    if (node.ExecuteNode(text, at) < 0) return std::nullopt;
    SBuildInfo build;
    build.ver = node.GetAttributeInt("Ver", -1);
    build.rev = node.GetAttributeInt("Rev", -1);
    build.core = node.GetAttributeInt("Core", -1);
    build.gui = node.GetAttributeInt("GUI", -1);
    build.date = node.GetAttributeSafe("Date", "");
    return build;
}

bool IsNewerBuild(const SBuildInfo& build) {
    return build.core > kVerCore || build.gui > kVerGui;
}

TCheckUpdatesForm::TCheckUpdatesForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      CheckUpdatesClient(new CWebClient(this)),
      OpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setWindowTitle("KX9 vora Update");
    auto* layout = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {329, 201})->addLayout(layout, 0, 0);
    HeaderLabel = new QLabel("New KX9 vora build available:", this);
    HeaderLabel->setTextFormat(Qt::PlainText);
    HeaderLabel->setAlignment(Qt::AlignCenter);
    QFont hf = HeaderLabel->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setBold(true);
    HeaderLabel->setFont(hf);
    layout->addWidget(HeaderLabel);

    auto* row = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(ProductLogo(64));
    row->addWidget(logo, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    VerLabel = PlainLabel(this);
    BuildLabel = PlainLabel(this);
    DateLabel = PlainLabel(this);
    DownloadLabel =
        MakeLinkLabel("Download at KX9 website", this, [this] { DownloadLabelClick(); });
    for (QLabel* l : {VerLabel, BuildLabel, DateLabel, DownloadLabel})
        texts->addWidget(l);
    row->addLayout(texts, 1);
    layout->addLayout(row);

    NotifyCheckBox = new QCheckBox("Do not notify about new KX9 builds", this);
    layout->addWidget(NotifyCheckBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CloseButton = new QPushButton("Close", this);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
}

QUrlQuery TCheckUpdatesForm::F(bool firstRun, const AnsiString& prevVersion) {
    QUrlQuery query;
    query.addQueryItem("ver", ProgramVersionText());
    const AnsiString from = firstRun ? "0.0.0.0" : prevVersion;
    if (!from.empty()) query.addQueryItem("from", QString::fromStdString(from));
    return query;
}

QUrl TCheckUpdatesForm::DownloadUrl() const {
    QUrlQuery query;
    query.addQueryItem("page", "download");
    return CWebClient::ServerUrl(Preferences.AppServerHost, "/kx9/index.php", query);
}

void TCheckUpdatesForm::Execute(bool showResult, bool firstRun, const AnsiString& prevVersion) {
    if (CheckDone) return;
    ShowResult = showResult;
    if (!Q && !firstRun && prevVersion.empty()) return;
    CheckDone = true;
    const AnsiString host = Preferences.AppServerHost;
    const QUrl url =
        CWebClient::ServerUrl(host, "/kx9/updates_vora/index.php", F(firstRun, prevVersion));
    // A reply could announce nothing when notices are off: then nothing is asked.
    if (url.isEmpty() || !Preferences.AppNewUpdate) return;
    if (Preferences.AppServerAgreed != host) {
        const AnsiString question =
            "KX9 vora can ask " + host +
            " whether a newer build is available.\n\nThe request sends the program's version (" +
            ProgramVersionText().toStdString() +
            ") and the version it was updated from, nothing else.\n\nAllow update checks with "
            "this server?";
        if (!Ask("KX9 vora Update", question)) return;
        Preferences.AppServerAgreed = host;
    }
    CheckUpdatesClient->Get(url, [this](bool ok, const QByteArray& body) {
        CheckUpdatesClientRequestCompleted(ok, body);
    });
}

void TCheckUpdatesForm::CheckUpdatesClientRequestCompleted(bool ok, const QByteArray& body) {
    const std::optional<SBuildInfo> build = ok ? ParseUpdateReply(body) : std::nullopt;
    if (!build || !ShowResult || !Preferences.AppNewUpdate || !IsNewerBuild(*build)) {
        emit CheckFinished(false);
        return;
    }
    const SBuildInfo& b = *build;
    VerLabel->setText(QStringLiteral("Version: %1.%2").arg(b.ver).arg(b.rev));
    BuildLabel->setText(
        QStringLiteral("Build: %1.%2.%3.%4").arg(b.ver).arg(b.rev).arg(b.core).arg(b.gui));
    DateLabel->setText("Date: " + QString::fromStdString(b.date));
    const QUrl download = DownloadUrl();
    DownloadLabel->setToolTip(download.toString());
    DownloadLabel->setVisible(!download.isEmpty());
    NotifyCheckBox->setChecked(false);
    exec();
    if (NotifyCheckBox->isChecked()) Preferences.AppNewUpdate = false;
    emit CheckFinished(true);
}

void TCheckUpdatesForm::DownloadLabelClick() {
    const QUrl url = DownloadUrl();
    if (!url.isEmpty() && OpenUrl) OpenUrl(url);
    reject();
}
