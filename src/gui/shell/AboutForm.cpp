#include "gui/shell/AboutForm.h"

#include "gui/shell/Prefs.h"
#include "gui/shell/ShellServices.h"
#include "platform/gui/Layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

QString Join(std::initializer_list<int> numbers) {
    QString text;
    for (int n : numbers) {
        if (!text.isEmpty()) text += '.';
        text += QString::number(n);
    }
    return text;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner, const AnsiString& exeFolder, CShellServices* services)
    : QDialog(owner), services_(services) {
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    // The panels keep their designed heights and the box its 310 by 273 pixels at the least;
    // a larger font makes them grow.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    header->setPalette(hp);
    auto* headerLayout = new QHBoxLayout;
    headerLayout->setContentsMargins(8, 2, 8, 2);
    kx9::LayoutAtLeast(header, {0, kHeaderHeight}, 0)->addLayout(headerLayout, 0, 0);
    KX9HeaderLabel = new QLabel("KX9  Circuit Simulator", header);
    QFont hf("Arial");
    hf.setPixelSize(21);
    hf.setBold(true);
    KX9HeaderLabel->setFont(hf);
    KX9HeaderLabel->setStyleSheet("color: white;");
    headerLayout->addWidget(KX9HeaderLabel);
    layout->addWidget(header);

    InfoPanel = new QWidget(this);
    InfoPanel->setAutoFillBackground(true);
    QPalette ip = InfoPanel->palette();
    ip.setColor(QPalette::Window, Qt::white);
    ip.setColor(QPalette::WindowText, Qt::black);
    InfoPanel->setPalette(ip);
    auto* info = new QVBoxLayout;
    kx9::LayoutAtLeast(InfoPanel, {kClientWidth, kClientHeight - kHeaderHeight - kButtonsHeight})
        ->addLayout(info, 0, 0);
    VersionLabel = new QLabel("KX9 vora Ver." + Join({kVerMajor, kVerRev}), InfoPanel);
    BuildLabel = new QLabel(
        "Build " + Join({kVerMajor, kVerRev, kVerCore, kVerGui}) + ", " + kBuildDate, InfoPanel);
    CopyrightLabel = new QLabel(kCopyright, InfoPanel);
    info->addWidget(VersionLabel);
    info->addWidget(BuildLabel);
    info->addWidget(CopyrightLabel);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel("Path :", InfoPanel));
    PathEdit = new QLineEdit(QString::fromStdString(exeFolder), InfoPanel);
    PathEdit->setReadOnly(true);
    PathEdit->setFocusPolicy(Qt::NoFocus);
    PathEdit->setToolTip("kx9 path");
    pathRow->addWidget(PathEdit);
    info->addLayout(pathRow);
    auto* supportRow = new QHBoxLayout;
    supportRow->addWidget(new QLabel("Submit your questions on the", InfoPanel));
    SupportWWW = new QLabel("<a href=\"#\" style=\"color: blue;\">KX9 Website.</a>", InfoPanel);
    SupportWWW->setCursor(Qt::PointingHandCursor);
    SupportWWW->setToolTip("The KX9 project's web site");
    connect(SupportWWW, &QLabel::linkActivated, this, [this] {
        if (services_) services_->OpenWebSite();
    });
    supportRow->addWidget(SupportWWW);
    supportRow->addStretch();
    info->addLayout(supportRow);
    info->addStretch();
    layout->addWidget(InfoPanel, 1);

    ButtonsPanel = new QWidget(this);
    auto* buttons = new QHBoxLayout;
    kx9::LayoutAtLeast(ButtonsPanel, {0, kButtonsHeight})->addLayout(buttons, 0, 0);
    buttons->addStretch();
    OkBtn = new QPushButton("Close", ButtonsPanel);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        OkBtn->setText("Close");
        close();
    });
    buttons->addWidget(OkBtn);
    layout->addWidget(ButtonsPanel);

    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(20);
    connect(CloseTimer, &QTimer::timeout, this, &TAboutForm::CloseTimerTimer);

    // Clicks on the panels and the header close the splash too.
    for (QWidget* w : {header, InfoPanel, ButtonsPanel, static_cast<QWidget*>(KX9HeaderLabel)})
        w->installEventFilter(this);
}

bool TAboutForm::IsSplash() const {
    return ButtonsPanel->isHidden();
}

void TAboutForm::showEvent(QShowEvent* event) {
    setWindowOpacity(1.0);
    CloseTimer->stop();
    ButtonsPanel->show();
    QDialog::showEvent(event);
}

void TAboutForm::ShowSplash() {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    show();
    ButtonsPanel->hide();
    layout()->activate();
    // The information panel at its own height, not stretched over the hidden buttons.
    adjustSize();
    setFixedHeight(InfoPanel->geometry().bottom() + 1 + 6);
    FadeCount = 100;
    repaint();
}

void TAboutForm::StartFade() {
    CloseTimer->start();
    show();
    raise();
}

void TAboutForm::ShowModalAbout() {
    if (isVisible()) {
        CloseTimer->stop();
        close();
    }
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The splash's height goes: the box takes what its panels need again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    ButtonsPanel->show();
    layout()->activate();
    adjustSize();
    exec();
}

void TAboutForm::CloseTimerTimer() {
    const int old = FadeCount;
    FadeCount = old - 1;
    if (old < 53) setWindowOpacity((old - 1) * 5 / 255.0);
    if (FadeCount < 1) {
        CloseTimer->stop();
        close();
    }
}

void TAboutForm::FormClick() {
    if (IsSplash()) {
        CloseTimer->stop();
        close();
    }
}

void TAboutForm::mousePressEvent(QMouseEvent* event) {
    FormClick();
    QDialog::mousePressEvent(event);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) FormClick();
    return QDialog::eventFilter(watched, event);
}
