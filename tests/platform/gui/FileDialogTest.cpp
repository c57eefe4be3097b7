#include "platform/gui/FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace file_dialog_test {
namespace {

// The dialog's completion list is shown for a typed prefix, then Return (in the list, where
// the keys go while it is shown) chooses the file.
TEST(ExecFileDialog, ReturnInTheCompletionListChoosesTheFileAndClosesTheList) {
    QTemporaryDir folder;
    for (const char* name : {"alpha.kxc", "alpine.kxc"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, "Load component", folder.path(), "kx9 component (*.kxc)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    bool listShown = false;
    QTimer::singleShot(0, [&] {
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->completer(), nullptr);
        QAbstractItemView* list = edit->completer()->popup();
        edit->setFocus();
        // The folder is read in the background: the list shows once its names are known.
        for (int i = 0; i < 50 && !listShown; ++i) {
            edit->clear();
            QTest::keyClicks(edit, "alp");
            listShown = QTest::qWaitFor([list] { return list->isVisible(); }, 100);
        }
        QTest::keyClicks(edit, "ha.kxc");
        QTest::keyClick(list->isVisible() ? static_cast<QWidget*>(list) : edit, Qt::Key_Return);
    });
    EXPECT_EQ(kx9::ExecFileDialog(dialog), folder.filePath("alpha.kxc"));
    EXPECT_TRUE(listShown);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<QAbstractItemView*>(w))
            << w->metaObject()->className() << " is still shown";

    // Cancelled: no file.
    QTimer::singleShot(0, [&] { dialog.reject(); });
    EXPECT_TRUE(kx9::ExecFileDialog(dialog).isEmpty());
}

} // namespace
} // namespace file_dialog_test
