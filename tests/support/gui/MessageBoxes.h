#pragma once
// Answers the next modal message box with OK (or the button given), keeping its caption and
// text, for tests whose code under test shows one.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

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

} // namespace kx9test
