#include "gui/analysis/CustomErrorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>

TCustomErrorForm* CustomErrorForm = nullptr;

TCustomErrorForm::TCustomErrorForm(QWidget* owner) : QDialog(owner) {
    setObjectName("CustomErrorForm");
    setWindowTitle("KX9");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(404, 195);
    setFont(QFont("Tahoma", 8));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(16, 16, 37, 34);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(34, 34));
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    CustomErrorMemo = new QTextEdit(this);
    CustomErrorMemo->setObjectName("CustomErrorMemo");
    CustomErrorMemo->setGeometry(72, 8, 328, 129);
    CustomErrorMemo->setFrameShape(QFrame::NoFrame);
    CustomErrorMemo->setReadOnly(true);
    CustomErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CustomErrorMemo->viewport()->setBackgroundRole(QPalette::Window);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 195 - 49, 404, 49);

    OkBtn = new QPushButton("OK", Panel1);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setGeometry(311, 13, 64, 25);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });

    DoNotShowCheckBox = new QCheckBox("Do not show this message again", Panel1);
    DoNotShowCheckBox->setObjectName("DoNotShowCheckBox");
    DoNotShowCheckBox->setGeometry(20, 15, 189, 17);
    DoNotShowCheckBox->hide();

    AdvancedSettingsBtn = new QPushButton("Advanced settings...", Panel1);
    AdvancedSettingsBtn->setObjectName("AdvancedSettingsBtn");
    AdvancedSettingsBtn->setGeometry(31, 13, 132, 25);
    connect(AdvancedSettingsBtn, &QPushButton::clicked, this, [this] { done(4); });
    AdvancedSettingsBtn->hide();
}

void TCustomErrorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the window that was active.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
