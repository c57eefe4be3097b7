// The README's picture: the program at a fixed size with the inverter example open, its
// schematic above its transient window after one screen's run. The test writes it beside the
// test program each time; KX9_SCREENSHOT names a further file to write it to, which is how
// docs/screenshot.png is made again.

#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/shell/MainForm.h"
#include "platform/Thread.h"
#include "platform/gui/WindowArea.h"
#include "support/gui/MainFormFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace readme_screenshot_test {
namespace {

namespace fs = std::filesystem;

// The repository's top folder, from this folder's data folder.
const fs::path kTop = fs::path(KX9_TEST_DATA_DIR "/../../../..").lexically_normal();
constexpr int kWidth = 1024, kHeight = 768;

class ReadmeScreenshot : public kx9test::MainFormFixture {};

TEST_F(ReadmeScreenshot, TheInverterRunsInTheProgram) {
    // A copy, so that nothing the program does touches the example itself.
    const std::string file = Path("Inverter.kx9");
    fs::copy_file(kTop / "examples/Inverter.kx9", file);
    Start(file);
    Settle();
    form->resize(kWidth, kHeight);
    Settle();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->m_tranWin, nullptr);
    kx9::TileDocumentWindows(form->MdiArea, true);
    Settle();
    // The whole circuit in view, as the schematic's zoom to fit shows it.
    ASSERT_TRUE(static_cast<TCirWinForm*>(doc->m_cirWin)->ZoomFitScreen(true, 0));
    Settle();

    doc->StartTran(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->m_tranThread && !doc->m_tranRunning; }, 120000));
    Settle();
    // The graph window repaints from the worker's screen image once the screen is done; the
    // grab below paints every window afresh.
    Settle();
    const QImage shot = form->grab().toImage();
    ASSERT_TRUE(doc->StopTran(true));
    EXPECT_TRUE(QTest::qWaitFor([] { return kx9::CThread::Alive() == 0; }, 120000));
    ASSERT_EQ(shot.width(), kWidth);
    ASSERT_EQ(shot.height(), kHeight);

    // A palette of 256 colours keeps the stored file small.
    const QImage small = shot.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QString built = QCoreApplication::applicationDirPath() + "/readme_screenshot.png";
    ASSERT_TRUE(small.save(built));
    if (const QByteArray target = qgetenv("KX9_SCREENSHOT"); !target.isEmpty()) {
        ASSERT_TRUE(small.save(QString::fromLocal8Bit(target)));
    }

    // The stored picture is one the test writes: the same size, and small.
    const fs::path stored = kTop / "docs/screenshot.png";
    ASSERT_TRUE(fs::exists(stored)) << stored;
    EXPECT_LT(fs::file_size(stored), 150u * 1024);
    const QSize size = QImageReader(QString::fromStdString(stored.string())).size();
    EXPECT_EQ(size, QSize(kWidth, kHeight));
}

} // namespace
} // namespace readme_screenshot_test
