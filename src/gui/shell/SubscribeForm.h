#pragma once
// The subscription prompt of the periodic start-up: asks for an e-mail address for the maker's
// newsletters, says what will be sent and to whom, and sends the address only when the user
// confirms one of a valid form. Cancel sends nothing.

#include "platform/Text.h"

#include <QDialog>

class CWebClient;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Whether text has the form of an e-mail address: one "@" between a local part of the
// characters addresses allow and a domain of at least two dot-separated labels.
bool IsEmailAddress(const QString& text);

class TSubscribeForm : public QDialog {
    Q_OBJECT
public:
    explicit TSubscribeForm(QWidget* owner);

    QLabel* PromptLabel = nullptr;
    QLabel* SentLabel = nullptr;
    QLabel* ErrorLabel = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QCheckBox* DoNotShowCheckBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    CWebClient* SubscribeClient = nullptr;

    // The prompt, when a server is set: shows the dialog, takes the tick of "Do not show this
    // message again", and sends a confirmed address, after which the prompt is not shown
    // again. True when a request was sent.
    bool Run();
    // OK keeps the dialog open while the address has no valid form.
    void accept() override;

signals:
    // The server's reply to a sent address has ended; ok when it was accepted.
    void SubscribeFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
};
