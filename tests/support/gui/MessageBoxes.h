#pragma once
// Answers modal message boxes for tests whose code under test shows them, keeping what each
// box said: the next box with OK (or the button given), or every box while a guard lives.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace kx9test {

inline QTimer* CloseNextMessageBox(QString* title, QString* text,
                                   QMessageBox::StandardButton button = QMessageBox::Ok) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, title, text, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *title = box->windowTitle();
        *text = box->text();
        box->button(button)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
    return timer;
}

// Answers every modal message box while it lives, with the buttons queued (then Yes where the
// box has it, else OK; NoButton presses Enter, a button the box lacks Escape), and keeps each
// box's caption, text and default button in turn.
struct AnswerBoxes {
    struct Seen {
        std::string title, text;
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton; // what Enter answers
    };
    std::vector<Seen> seen;
    // What the boxes said, as caption and text pairs.
    std::vector<std::pair<std::string, std::string>> Said() const {
        std::vector<std::pair<std::string, std::string>> said;
        for (const Seen& s : seen)
            said.emplace_back(s.title, s.text);
        return said;
    }
    std::deque<QMessageBox::StandardButton> answers;
    QTimer timer;

    explicit AnswerBoxes(std::deque<QMessageBox::StandardButton> a = {}) : answers(std::move(a)) {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                            box->standardButton(box->defaultButton())});
            QMessageBox::StandardButton b = QMessageBox::Ok;
            if (box->button(QMessageBox::Yes)) b = QMessageBox::Yes;
            if (!answers.empty()) {
                b = answers.front();
                answers.pop_front();
            }
            // NoButton stands for Enter, which answers with the box's default button; a box
            // without the button queued (a message where a question was expected) is closed
            // with Escape.
            if (b == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Return);
            else if (QAbstractButton* button = box->button(b))
                button->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        timer.start();
    }
};

} // namespace kx9test
