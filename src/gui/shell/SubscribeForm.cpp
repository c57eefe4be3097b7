/*
 * Checks the form of an e-mail address and runs the dialog that asks for one. Run builds the
 * server's URL first and shows nothing when there is none, then resets the fields and blocks in
 * exec. OK goes through accept, which lets only an empty or well-formed address close the dialog,
 * so Run need not check it again. A confirmed address goes to SubscribeClient, whose reply comes
 * later as SubscribeFinished, after Run has returned.
 */
#include "gui/shell/SubscribeForm.h"

#include "gui/common/Preferences.h"
#include "gui/shell/CheckUpdatesForm.h"
#include "gui/shell/WebClient.h"
#include "platform/gui/Layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bound of 128 is needed because isLetterOrNumber also holds for letters and digits of other
// scripts.
bool IsAsciiAlnum(QChar c) {
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// The dot is missing from this set on purpose: IsEmailAddress handles it apart, because its place
// matters. Letters and digits beyond ASCII are let through, other characters beyond ASCII are not.
bool IsLocalPartChar(QChar c) {
    static const QString others = "!#$%&'*+/=?^_`{|}~-";
    return IsAsciiAlnum(c) || others.contains(c) || (c.unicode() >= 128 && c.isLetterOrNumber());
}

// The empty test comes first because front and back need at least one character. It also refuses
// the empty label that split makes of a leading, trailing or doubled dot: "b..c" gives "b", "",
// "c".
bool IsDomainLabel(const QString& label) {
    if (label.isEmpty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (QChar c : label)
        if (!c.isLetterOrNumber() && c != '-') return false;
    return true;
}

} // namespace

bool IsEmailAddress(const QString& text) {
    if (text.size() > 254) return false;
    const qsizetype at = text.indexOf('@');
    // An index of -1 means no "@" and 0 an empty local part; both fail here, so front and back
    // below have a character to read. The index is also the length of the local part, hence the
    // limit of 64.
    if (at <= 0 || at > 64 || text.indexOf('@', at + 1) >= 0) return false;
    const QString local = text.left(at);
    if (local.front() == '.' || local.back() == '.' || local.contains("..")) return false;
    for (QChar c : local)
        if (c != '.' && !IsLocalPartChar(c)) return false;
    const QStringList labels = text.mid(at + 1).split('.');
    if (labels.size() < 2) return false;
    for (const QString& label : labels)
        if (!IsDomainLabel(label)) return false;
    return true;
}

TSubscribeForm::TSubscribeForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      SubscribeClient(new CWebClient(this)) {
    setWindowTitle("KX9 vora");
    auto* layout = new QVBoxLayout;
    kx9::LayoutAtLeast(this, {340, 152})->addLayout(layout, 0, 0);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(ProductLogo(48));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    PromptLabel = new QLabel(this);
    PromptLabel->setTextFormat(Qt::PlainText);
    PromptLabel->setWordWrap(true);
    PromptLabel->setText(
        "Enter email to subscribe to KX9 Newsletters. You can unsubscribe any time:");
    texts->addWidget(PromptLabel);
    EmailEdit = new QLineEdit(this);
    EmailEdit->setMaxLength(254);
    texts->addWidget(EmailEdit);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setTextFormat(Qt::PlainText);
    ErrorLabel->setWordWrap(true);
    QPalette p = ErrorLabel->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    ErrorLabel->setPalette(p);
    ErrorLabel->hide();
    texts->addWidget(ErrorLabel);
    SentLabel = new QLabel(this);
    SentLabel->setTextFormat(Qt::PlainText);
    SentLabel->setWordWrap(true);
    texts->addWidget(SentLabel);
    row->addLayout(texts, 1);
    layout->addLayout(row);

    DoNotShowCheckBox = new QCheckBox("Do not show this message again", this);
    layout->addWidget(DoNotShowCheckBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton("OK", this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TSubscribeForm::accept);
    CancelButton = new QPushButton("Cancel", this);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
}

// The labels wrap, so their height depends on the final width and on the text Run put into
// SentLabel; the height is therefore fitted at each showing.
void TSubscribeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    kx9::FitHeightForWidth(this);
}

void TSubscribeForm::accept() {
    const QString address = EmailEdit->text().trimmed();
    // An empty box may be confirmed: Run then sends nothing but still takes the tick.
    if (!address.isEmpty() && !IsEmailAddress(address)) {
        ErrorLabel->setText("This is not an e-mail address. Please enter one such as "
                            "name@example.org, or leave the box empty.");
        ErrorLabel->show();
        kx9::FitHeightForWidth(this);
        EmailEdit->setFocus();
        EmailEdit->selectAll();
        return;
    }
    QDialog::accept();
}

bool TSubscribeForm::Run() {
    const AnsiString host = Preferences.AppServerHost;
    const QUrl url = CWebClient::ServerUrl(host, "/kx9/updates/index.php");
    if (url.isEmpty()) return false;
    // The dialog can be run again, so what an earlier run left in it is cleared.
    EmailEdit->clear();
    ErrorLabel->hide();
    DoNotShowCheckBox->setChecked(false);
    SentLabel->setText("OK sends the address you enter and the program's version (" +
                       ProgramVersionText() + ") to " + QString::fromStdString(host) +
                       " over an encrypted connection, nothing else. Cancel sends nothing.");
    const int result = exec();
    // The tick counts after Cancel too, so it is stored before the result is looked at.
    Preferences.AppShowSubscribe = !DoNotShowCheckBox->isChecked();
    const QString address = EmailEdit->text().trimmed();
    if (result != QDialog::Accepted || address.isEmpty()) return false;
    const CWebClient::CForm form = {{"subscribe", address}, {"ver", ProgramVersionText()}};
    // True from PostForm means only that the request was started.
    if (!SubscribeClient->PostForm(
            url, form, [this](bool ok, const QByteArray&) { emit SubscribeFinished(ok); }))
        return false;
    // A confirmed address ends the prompt for good, whatever the server answers.
    Preferences.AppShowSubscribe = false;
    return true;
}
