#include "gui/common/ModalWindows.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace modal_windows_test {
namespace {

// A main window with a tool window that stays on top, as the program's Components window.
struct SWindows {
    QWidget main;
    QWidget* tool = new QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
    SWindows() {
        InstallModalWindowRules();
        main.setGeometry(100, 80, 900, 700);
        main.show();
        tool->setGeometry(700, 90, 200, 150);
        tool->show();
    }
};

// Runs the dialog modally; inspect sees it shown, then it closes.
void RunModal(QDialog& dialog, const std::function<void()>& inspect) {
    QTimer::singleShot(0, &dialog, [&] {
        inspect();
        dialog.reject();
    });
    dialog.exec();
}

TEST(ModalWindows, ADialogOfAToolWindowOpensCentredOnItsOwner) {
    SWindows w;
    QDialog dialog(w.tool);
    dialog.resize(300, 200);
    EXPECT_EQ(ModalOwner(&dialog), &w.main);
    QPoint centre;
    RunModal(dialog, [&] { centre = dialog.frameGeometry().center(); });
    const QPoint off = centre - w.main.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}

TEST(ModalWindows, AModalWindowStaysOnTopAndABlockedToolWindowOnlyWhileItIsOpen) {
    SWindows w;
    QDialog dialog(&w.main);
    bool dialogOnTop = false, toolOnTop = true;
    RunModal(dialog, [&] {
        dialogOnTop = dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        toolOnTop = w.tool->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    });
    EXPECT_TRUE(dialogOnTop);
    EXPECT_FALSE(toolOnTop);
    EXPECT_TRUE(w.tool->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(ModalWindows, AParentlessDialogBelongsToNoWindow) {
    QDialog dialog;
    EXPECT_EQ(ModalOwner(&dialog), nullptr);
}

} // namespace
} // namespace modal_windows_test
