#include "platform/gui/FileDialog.h"

#include "support/gui/FileDialogDriver.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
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
    QTimer::singleShot(
        0, [&] { listShown = kx9test::ReturnInTheCompletionList(dialog, "alp", "ha.kxc"); });
    EXPECT_EQ(kx9::ExecFileDialog(dialog), folder.filePath("alpha.kxc"));
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(kx9test::ShownListWindows().empty());

    // Cancelled: no file.
    QTimer::singleShot(0, [&] { dialog.reject(); });
    EXPECT_TRUE(kx9::ExecFileDialog(dialog).isEmpty());
}

TEST(NameFilters, DescriptionsLoseTheirBracketsAndPatternsTheirSemicolons) {
    EXPECT_EQ(kx9::NameFilters("All text files (*.csv,*.txt)|*.csv;*.txt|All files (*.*)|*.*"),
              QStringList({"All text files (*.csv *.txt)", "All files (*.*)"}));
    // A description without patterns after it is left out.
    EXPECT_EQ(kx9::NameFilters("C-code (*.c)|*.c|Text"), QStringList({"C-code (*.c)"}));
}

} // namespace
} // namespace file_dialog_test
