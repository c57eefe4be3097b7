/*
 * Checks that the small dialogs of the shell lay out without overlapping or clipped parts, at the
 * default font and a larger one. Each entry of kCases has a function that builds a dialog already
 * filled with sample texts, a size and, where needed, a step to carry out on the shown dialog; the
 * shared helper does the measuring. The last test shows one About form twice, first as splash and
 * then as box, because it is about what the first showing leaves behind in the object.
 */
#include "support/gui/DialogLayout.h"

#include "gui/shell/AboutForm.h"
#include "gui/shell/CheckUpdatesForm.h"
#include "gui/shell/MoreWindowsForm.h"
#include "gui/shell/SubscribeForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dialog_layout_test {
namespace {

using kx9test::SDialogCase;

std::unique_ptr<QDialog> About() {
    return std::make_unique<TAboutForm>(nullptr, "/opt/kx9/bin/", nullptr);
}

const SDialogCase kCases[] = {
    {"about box", About, {310, 273}},
    {"splash",
     [] {
         auto about = std::make_unique<TAboutForm>(nullptr, "/opt/kx9/bin/", nullptr);
         about->ShowSplash();
         // Otherwise the splash could close itself while it is being measured.
         about->CloseTimer->stop();
         return std::unique_ptr<QDialog>(std::move(about));
     },
     {310, 0}},
    {"more windows", [] { return std::make_unique<TMoreWindowsForm>(nullptr); }, {194, 226}},
    {"update notice",
     [] {
         // Sample texts stand in the labels before the layout is measured, since an empty label
         // takes up no width and would hide an overlap.
         auto form = std::make_unique<TCheckUpdatesForm>(nullptr);
         form->VerLabel->setText("Version: 3.12");
         form->BuildLabel->setText("Build: 3.12.60.13");
         form->DateLabel->setText("Date: 05/30/2024");
         return std::unique_ptr<QDialog>(std::move(form));
     },
     {329, 201}},
    {"subscription prompt",
     [] {
         auto form = std::make_unique<TSubscribeForm>(nullptr);
         form->SentLabel->setText("OK sends the address you enter and the program's version "
                                  "(3.12.59.12) to updates.example.org over an encrypted "
                                  "connection, nothing else. Cancel sends nothing.");
         return std::unique_ptr<QDialog>(std::move(form));
     },
     {340, 152},
     [](QDialog* d) {
         // A wrong address shows the error line in the open prompt.
         auto* form = static_cast<TSubscribeForm*>(d);
         form->EmailEdit->setText("name at example");
         // The entry is refused, so accept() leaves the prompt open and the error line takes part
         // in the measuring.
         form->accept();
         EXPECT_TRUE(form->ErrorLabel->isVisible());
     }},
};

TEST(ShellDialogLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    kx9test::ExpectLaidOutAtBothFonts(kCases);
}

// Help > About after the splash: the box gets back the height that the splash gave up.
TEST(ShellDialogLayout, TheAboutBoxAfterTheSplashHasItsWholeHeight) {
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        std::optional<kx9test::CLargerAppFont> font;
        if (larger) font.emplace();
        TAboutForm about(nullptr, "/opt/kx9/bin/", nullptr);
        about.ShowSplash();
        about.CloseTimer->stop();
        // The height is read only once the window is really on screen, after its layout has been
        // applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        const int splashHeight = about.height();
        EXPECT_LT(splashHeight, TAboutForm::kClientHeight);
        std::vector<std::string> faults;
        // A default QSize is -1 by -1, so the checks below fail if the box was never measured.
        QSize shown;
        // Queued before ShowModalAbout, which blocks until the box closes. Inside its loop the
        // pending layout is finished first, then the box is measured, and the click on OK ends the
        // loop.
        QTimer::singleShot(0, [&] {
            QCoreApplication::processEvents();
            shown = about.size();
            faults = kx9test::LayoutFaults(&about);
            about.OkBtn->click();
        });
        about.ShowModalAbout();
        // Lower bounds only: the larger font may need more room than the nominal size.
        EXPECT_GE(shown.width(), TAboutForm::kClientWidth);
        EXPECT_GE(shown.height(), TAboutForm::kClientHeight);
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
    }
}

} // namespace
} // namespace dialog_layout_test
