/*
 * Checks the settings window from two sides: the main form's action that shows and hides it, and
 * the preferences file that keeps its visibility and place. The first test drives the program's
 * own SettingsForm after Start. The second uses forms of its own, joined to the saving and loading
 * functions by the settings callback.
 */
#include "gui/analysis/SettingsForm.h"
#include "gui/common/Preferences.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/Prefs.h"
#include "support/gui/MainFormFixture.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace settings_form_shell_test {
namespace {

using SettingsFormShell = kx9test::MainFormFixture;

TEST_F(SettingsFormShell, F10AndTheMenuItemShowAndHideTheWindow) {
    Start();
    ASSERT_NE(SettingsForm, nullptr);
    ASSERT_FALSE(SettingsForm->isVisible());
    QAction* item = form->Actions["WindowConfigAction"];
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Settings");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F10));
    form->activateWindow();
    // A shortcut is acted on only in an active window, so the key must not be sent before
    // activation has finished.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 10000));
    QTest::keyClick(form.get(), Qt::Key_F10);
    EXPECT_TRUE(SettingsForm->isVisible());
    // The key has shown the window, so the same action now has to hide it.
    item->trigger();
    EXPECT_FALSE(SettingsForm->isVisible());
}

TEST_F(SettingsFormShell, ThePreferencesFileKeepsVisibilityAndPlacement) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/kx9_vora.kxp").toStdString();
    TSettingsForm shown;
    shown.setGeometry(120, 90, 480, 500);
    shown.show();
    QCoreApplication::processEvents();
    // Taken after the events have run, since showing a window can change the geometry asked for.
    const QRect placed = shown.geometry();
    SPrefsWindows windows;
    windows.settings = [&shown](CXMLNode* n) { shown.SerializeTranData(n); };
    ASSERT_TRUE(SavePreferencesFile(path, &windows, nullptr));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<Settings visible=\"true\""));
    EXPECT_TRUE(text.contains("<Win "));

    // A hidden window elsewhere is shown where the file says.
    TSettingsForm read;
    read.setGeometry(10, 10, 430, 470);
    // From here the callback serves the second form, which starts hidden and elsewhere, so a match
    // with placed can only come from the file.
    windows.settings = [&read](CXMLNode* n) { read.SerializeTranData(n); };
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(path, &windows, prev));
    EXPECT_TRUE(read.isVisible());
    EXPECT_EQ(read.geometry(), placed);
    // And a hidden one is written hidden and read back hidden.
    read.hide();
    ASSERT_TRUE(SavePreferencesFile(path, &windows, nullptr));
    // Shown again after saving, so that it is the load that has to hide it.
    read.show();
    ASSERT_TRUE(LoadPreferencesFile(path, &windows, prev));
    EXPECT_FALSE(read.isVisible());
    EXPECT_FALSE(read.SerializeTranData(nullptr));
}

} // namespace
} // namespace settings_form_shell_test
