#include "support/gui/DialogLayout.h"

#include "gui/common/Preferences.h"
#include "gui/editors/EditCodeForm.h"
#include "gui/editors/EditRootsForm.h"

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
             form->RootsText = "1,-2,0,2,-1.103,636.8m,-1.103,-636.8m";
             return std::unique_ptr<QDialog>(std::move(form));
         },
         {394, 361}},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

} // namespace
} // namespace dialog_layout_test
