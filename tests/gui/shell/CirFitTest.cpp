// The schematic's zoom to fit in the program: every component's texts stay in view.

#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/document/GuiWindows.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/shell/MainForm.h"
#include "platform/gui/WindowArea.h"
#include "support/gui/MainFormFixture.h"

#include <QMdiArea>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace cir_fit_test {
namespace {

namespace fs = std::filesystem;

// The test data directory lies four levels below the root of the source tree. lexically_normal
// resolves the ".." parts as text, without asking the disk, so "examples" can be appended
// directly.
const fs::path kTop = fs::path(KX9_TEST_DATA_DIR "/../../../..").lexically_normal();

// The examples whose texts reach below the fitted view when drawn at the new zoom.
class CirFit : public kx9test::MainFormFixture,
               public ::testing::WithParamInterface<const char*> {};

// Passes when each text rectangle that has a width lies within the screen rectangle; touching an
// edge is allowed.
TEST_P(CirFit, FitCutsAComponentsText) {
    {
        const char* example = GetParam();
        const std::string file = Path(example);
        // Work on a copy, so the example in the source tree stays as it is. copy_file throws if
        // the source is missing or the target exists.
        fs::copy_file(kTop / "examples" / example, file);
        Start(file);
        Settle();
        form->resize(1024, 768);
        CGuiDoc* doc = form->ActiveGuiDoc;
        ASSERT_NE(doc, nullptr);
        // Tile before zooming: the fit has to be worked out for the size the window ends up with,
        // so the layout is settled first.
        kx9::TileDocumentWindows(form->MdiArea, true);
        Settle();
        auto* win = static_cast<TCirWinForm*>(doc->m_cirWin);
        ASSERT_TRUE(win->ZoomFitScreen(true, 0));
        Settle();
        CSheet* sheet = win->GetSheet();
        const TRect screen = sheet->VC()->m_screenRect;
        for (int i = 0; i < sheet->Pcts()->GetSize(); ++i)
            for (const TRect& t : sheet->Pcts()->GetAt(i)->m_textRect) {
                // A rectangle of no width shows no text, so its position does not matter here.
                if (t.left == t.right) continue;
                EXPECT_TRUE(t.left >= screen.left && t.right <= screen.right &&
                            t.top >= screen.top && t.bottom <= screen.bottom)
                    << "text " << t.left << "," << t.top << "-" << t.right << "," << t.bottom
                    << " of picture " << i << " outside " << screen.left << "," << screen.top << "-"
                    << screen.right << "," << screen.bottom;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CirFit, ::testing::Values("OpAmp.kx9", "Counter.kx9"));

} // namespace
} // namespace cir_fit_test
