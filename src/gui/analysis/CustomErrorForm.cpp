/*
 * Builds a warning dialog from an icon, a read-only text area and a row of buttons, and centres it
 * on the primary screen when shown. The check box and the advanced button start hidden and appear
 * only if they are shown explicitly. The dialog's result tells the buttons apart: 1 for OK, 4 for
 * the advanced settings.
 */
#include "gui/analysis/CustomErrorForm.h"

#include "platform/gui/Layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

TCustomErrorForm* CustomErrorForm = nullptr;

TCustomErrorForm::TCustomErrorForm(QWidget* owner) : QDialog(owner) {
    setObjectName("CustomErrorForm");
    setWindowTitle("KX9");
    // CustomizeWindowHint turns off the default title bar buttons, so the frame has a title but no
    // close button. Escape still rejects the dialog, with result 0.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    // Laid out, not placed: at the designed font the controls stand where the design puts
    // them (the memo at 72, 8, 328 by 129 in a client of 404 by 195); a larger font grows the
    // dialog around the memo instead of clipping the controls below it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    // These numbers add up to the design size: 16 + 37 + 19 puts the memo at x 72, and 72 + 328 +
    // 4 is the width 404. In height, 8 + 129 + 9 plus the 49 of the button panel make 195.
    top->setContentsMargins(16, 8, 4, 9);
    top->setSpacing(19);
    column->addLayout(top, 1);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(37, 34);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(34, 34));
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    auto* imageColumn = new QVBoxLayout;
    imageColumn->setContentsMargins(0, 8, 0, 0);
    imageColumn->addWidget(Image1);
    // Takes up the spare height, so the icon stays at the top when the memo grows.
    imageColumn->addStretch();
    top->addLayout(imageColumn);

    CustomErrorMemo = new QTextEdit(this);
    CustomErrorMemo->setObjectName("CustomErrorMemo");
    CustomErrorMemo->setMinimumSize(328, 129);
    CustomErrorMemo->setFrameShape(QFrame::NoFrame);
    CustomErrorMemo->setReadOnly(true);
    CustomErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A text edit paints its background on the viewport, so the role is set there to make the memo
    // blend into the dialog.
    CustomErrorMemo->viewport()->setBackgroundRole(QPalette::Window);
    top->addWidget(CustomErrorMemo, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 29, 0);
    kx9::LayoutAtLeast(Panel1, {0, 49}, 0)->addLayout(buttons, 0, 0);
    column->addWidget(Panel1);

    DoNotShowCheckBox = new QCheckBox("Do not show this message again", Panel1);
    DoNotShowCheckBox->setObjectName("DoNotShowCheckBox");
    DoNotShowCheckBox->hide();
    buttons->addWidget(DoNotShowCheckBox);

    AdvancedSettingsBtn = new QPushButton("Advanced settings...", Panel1);
    AdvancedSettingsBtn->setObjectName("AdvancedSettingsBtn");
    AdvancedSettingsBtn->setMinimumSize(132, 25);
    connect(AdvancedSettingsBtn, &QPushButton::clicked, this, [this] { done(4); });
    AdvancedSettingsBtn->hide();
    buttons->addSpacing(11);
    buttons->addWidget(AdvancedSettingsBtn);
    // Pushes OK to the right edge whether or not the hidden controls, which take no room in the
    // layout, are shown.
    buttons->addStretch(1);

    OkBtn = new QPushButton("OK", Panel1);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setMinimumSize(64, 25);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    buttons->addWidget(OkBtn);

    // The layout is activated right after the resize, so the children have their geometry before
    // the first show.
    resize(404, 195);
    column->activate();
}

void TCustomErrorForm::showEvent(QShowEvent* event) {
    // The base class may place the dialog itself, so the move has to come afterwards. For a 404 by
    // 195 dialog on an available area of 1920 by 1080 at the origin, the centres (959, 539) and
    // (201, 97) give the position (758, 442).
    QDialog::showEvent(event);
    // Centred on the screen, not on the window that was active.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
