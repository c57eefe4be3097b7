// The main of the GUI test programs: widgets, fonts and images need a QApplication (the tests
// run with QT_QPA_PLATFORM=offscreen).
#include "support/run/TestRun.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kx9test::CTestRun run;
    int result = 0;
    {
        QApplication app(argc, argv);
        // Qt keeps its own settings (the file dialogs' state) where the first of them was
        // read: in the program's folder, not in one that a test pointed the configuration at.
        const QString config = QString::fromStdString(run.Config().string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        ::testing::InitGoogleTest(&argc, argv);
        run.CheckTemporaryFolder();
        result = RUN_ALL_TESTS();
    }
    return result;
}
