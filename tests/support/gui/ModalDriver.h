#pragma once
// Answers the next modal dialog of a class for tests whose code under test runs it: once the
// dialog is the active modal widget and shown, the answer is called with it (and closes it, by
// a click or accept() / reject()).

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kx9test {

template <class T>
QTimer* AnswerNextModal(std::function<void(T&)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
    return timer;
}

} // namespace kx9test
