/*
 * Builds the error dialog and the advanced settings dialog in the states that change their layout,
 * and hands them to a shared check at two fonts. Each case pairs a factory with a size and, where
 * needed, a step that brings the new dialog into its state.
 */
#include "support/gui/DialogLayout.h"

#include "document/Doc.h"
#include "gui/analysis/CustomErrorForm.h"
#include "gui/analysis/TranAdvancedForm.h"
#include "gui/document/GuiDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace dialog_layout_test {
namespace {

using kx9test::SDialogCase;

// The error dialog with a text that needs its scroll bar and one of its optional controls.
std::unique_ptr<QDialog> CustomError(bool advanced) {
    auto form = std::make_unique<TCustomErrorForm>();
    QString text;
    for (int i = 0; i < 12; ++i)
        text +=
            "The switching state search found no solution at step " + QString::number(i) + ".\n";
    form->CustomErrorMemo->setPlainText(text);
    // Exactly one of the two optional controls is shown, so each flag value gives a layout of its
    // own.
    form->AdvancedSettingsBtn->setVisible(advanced);
    form->DoNotShowCheckBox->setVisible(!advanced);
    return form;
}

TEST(AnalysisDialogLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    CGuiDoc doc;
    // The dialog keeps a plain pointer to doc, which lives until the test ends and so outlasts the
    // dialogs made during the check.
    auto advanced = [&doc] {
        auto form = std::make_unique<TTranAdvancedForm>();
        form->m_guiDoc = &doc;
        return std::unique_ptr<QDialog>(std::move(form));
    };
    const SDialogCase cases[] = {
        {"error with its advanced settings button", [] { return CustomError(true); }, {404, 195}},
        {"error with its do-not-show box", [] { return CustomError(false); }, {404, 195}},
        {"advanced settings, transient page", advanced, {458, 304}},
        {"advanced settings, custom step",
         advanced,
         {458, 304},
         [](QDialog* d) {
             // The cast holds because this step is paired with the factory that makes a
             // TTranAdvancedForm.
             auto* form = static_cast<TTranAdvancedForm*>(d);
             form->TranStepComboBox->setCurrentIndex(STEP_CUSTOM);
             form->TranStepComboBoxChange();
         }},
        {"advanced settings, AC page",
         advanced,
         {458, 304},
         [](QDialog* d) { static_cast<TTranAdvancedForm*>(d)->PageControl->setCurrentIndex(1); }},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

} // namespace
} // namespace dialog_layout_test
