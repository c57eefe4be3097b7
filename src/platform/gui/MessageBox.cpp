/*
 * Shows modal message boxes with bounded texts and provides the beep and a scoped wait cursor.
 * Caption and text are cut by bytes at whole characters before Qt gets them.
 */
#include "platform/gui/MessageBox.h"

#include "platform/Utf8.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace kx9 {

std::string_view CutCaption(std::string_view caption) {
    return Utf8Prefix(caption, kMessageCaptionLimit);
}

std::string_view CutMessageText(std::string_view text) {
    return Utf8Prefix(text, kMessageTextLimit);
}

bool ShowMessageBox(MessageKind kind, std::string_view caption, std::string_view text) {
    const std::string_view c = CutCaption(caption), t = CutMessageText(text);
    // Without an active window the parent is null and the box stands alone.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8(c.data(), qsizetype(c.size())));
    box.setText(QString::fromUtf8(t.data(), qsizetype(t.size())));
    // Markup in the text is shown as typed instead of being interpreted.
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
    case MessageKind::Question:
    case MessageKind::QuestionNoDefault:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter alone never gives up what the user has.
        box.setDefaultButton(kind == MessageKind::Question ? QMessageBox::Yes : QMessageBox::No);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    const int answer = box.exec();
    // Closing a question with Esc counts as No. A box with only OK gives true even then, since Qt
    // takes a single button as the escape button.
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

void Beep() {
    QApplication::beep();
}

CWaitCursor::CWaitCursor() {
    // Qt stacks override cursors, so wait cursors may be nested as long as each is restored once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace kx9
