#pragma once
// Answers the next modal message box with OK, keeping its caption and text, for tests whose
// code under test shows one.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>

namespace kx9test {

inline QTimer* CloseNextMessageBox(QString* title, QString* text) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, title, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *title = box->windowTitle();
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
    return timer;
}

} // namespace kx9test
