/*
 * Hands the editor dialogs to a shared layout check as named cases, each with a function that
 * builds the form. A form is filled before it is handed over, because its content decides what has
 * to fit. The symbol editor also needs components on a sheet, which must outlive the forms that
 * point to them.
 */
#include "support/gui/DialogLayout.h"

#include "document/Cmp.h"
#include "document/CustomElemType.h"
#include "gui/common/Preferences.h"
#include "gui/editors/EditCmpForm.h"
#include "gui/editors/EditCodeForm.h"
#include "gui/editors/EditRootsForm.h"
#include "support/gui/SheetDriver.h"

#include <gtest/gtest.h>
#include <memory>

namespace dialog_layout_test {
namespace {

using kx9test::SDialogCase;

TEST(EditorDialogLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    Preferences.AppBeep = false;
    const SDialogCase cases[] = {
        {"code", [] { return std::make_unique<TEditCodeForm>(); }, {210, 180}},
        {"roots",
         [] {
             auto form = std::make_unique<TEditRootsForm>();
             // Negative numbers and ones with an m suffix fill the form, so it is not checked
             // blank.
             form->RootsText = "1,-2,0,2,-1.103,636.8m,-1.103,-636.8m";
             return std::unique_ptr<QDialog>(std::move(form));
         },
         {394, 361}},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

TEST(EditorDialogLayout, TheSymbolEditorFitsEveryFamilyAtTheDefaultFontAndALargerOne) {
    kx9test::SheetDriver d;
    CCmp* dll = d.Place("X_DLL", {4, 4});
    CCmp* gate = d.Place("Y_CUSTOM", {10, 4});
    CCmp* windings = d.Place("W_CUSTOM", {14, 4});
    ASSERT_TRUE(dll && gate && windings && windings->custom);
    // No pins: the two-line warning shows.
    for (auto& mask : windings->custom->left)
        mask = 0;
    for (auto& mask : windings->custom->right)
        mask = 0;
    auto editor = [&d](CCmp* cmp) {
        // cmp is copied because the parameter ends with the outer call; d lives until the test
        // returns, so a reference is enough.
        return [&d, cmp] {
            auto form = std::make_unique<TEditCmpForm>();
            form->m_doc = &d.doc;
            form->m_cmp = cmp;
            return std::unique_ptr<QDialog>(std::move(form));
        };
    };
    const SDialogCase cases[] = {
        {"symbol editor of a library block", editor(dll), {504, 354}},
        {"symbol editor of a custom gate", editor(gate), {504, 354}},
        {"symbol editor of windings without pins", editor(windings), {504, 354}},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

} // namespace
} // namespace dialog_layout_test
