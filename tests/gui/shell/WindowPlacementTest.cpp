#include "gui/document/GuiDoc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/CmpPicker.h"
#include "gui/shell/MainForm.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/PrintTypes.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Where the document windows and the tool windows of the main window open, keep their
// restored bounds and go when the window area is tiled. Expected places follow from the
// window area's size; no window manager is involved offscreen.

namespace window_placement_test {
namespace {

class WindowPlacementTest : public kx9test::MainFormFixture {
protected:
    // A normal main window of the given size at a known place.
    void StartAt(int width, int height) {
        Start();
        form->showNormal();
        form->setGeometry(40, 30, width, height);
        Settle();
    }
    QRect Area() const { return form->MdiArea->viewport()->rect(); }
    static QMdiSubWindow* Sub(CGuiDoc* doc) {
        return qobject_cast<QMdiSubWindow*>(doc->m_cirWin->Form());
    }
    static TCirWinForm* Cir(CGuiDoc* doc) { return static_cast<TCirWinForm*>(doc->m_cirWin); }
    CGuiDoc* New() {
        form->Actions["FileNewDocAction"]->trigger();
        Settle();
        return form->ActiveGuiDoc;
    }
    // The paint box shows a full repaint of its own size.
    static void ExpectDrawnAtFullSize(TCirWinForm* cir) {
        const QSize box = cir->PaintBox->size();
        EXPECT_EQ(cir->Bitmap().size(), box);
        EXPECT_EQ(cir->PaintBox->ScreenImage().size(), box);
    }
};

// File > New gave a window about 220 pixels high whose drawing area was a 45-pixel strip.
TEST_F(WindowPlacementTest, NewWindowsOpenAtAUsableSizeOrMaximisedLikeTheActiveOne) {
    StartAt(1000, 800);
    const QRect area = Area();
    CGuiDoc* a = New();
    QMdiSubWindow* first = Sub(a);
    const QSize minimum = first->minimumSize().expandedTo(first->minimumSizeHint());
    const QSize expected = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(minimum);
    EXPECT_EQ(first->geometry(), QRect(area.topLeft(), expected));
    EXPECT_GE(Cir(a)->PaintBox->height(), area.height() / 2);
    ExpectDrawnAtFullSize(Cir(a));

    // The next one a step down and right, as large, inside the area.
    QMdiSubWindow* second = Sub(New());
    EXPECT_EQ(second->size(), expected);
    EXPECT_GT(second->x(), first->x());
    EXPECT_GT(second->y(), first->y());
    EXPECT_TRUE(area.contains(second->geometry()));

    // While the active window is maximised, a new one opens maximised, and its restored
    // bounds are the usable ones.
    second->showMaximized();
    Settle();
    CGuiDoc* c = New();
    QMdiSubWindow* third = Sub(c);
    EXPECT_TRUE(third->isMaximized());
    EXPECT_EQ(third->geometry(), area);
    ExpectDrawnAtFullSize(Cir(c));
    EXPECT_GT(Cir(c)->PaintBox->height(), area.height() / 2);
    third->showNormal();
    Settle();
    EXPECT_EQ(third->size(), expected);
}

// The component bar squeezed the drawing area of a small window to a strip.
TEST_F(WindowPlacementTest, TheComponentBarNeverSqueezesTheDrawingAreaBelowItsMinimum) {
    StartAt(1000, 800);
    CGuiDoc* doc = New();
    TCirWinForm* cir = Cir(doc);
    QMdiSubWindow* sub = Sub(doc);
    sub->resize(1, 1); // as small as the window goes
    Settle();
    EXPECT_GE(sub->width(), 530);
    EXPECT_GE(sub->height(), 200);
    EXPECT_GE(cir->PaintBox->height(), TCirWinForm::kPaintBoxMinHeight);
    cir->SetComponentsBarHeight(199);
    Settle();
    EXPECT_GE(cir->PaintBox->height(), TCirWinForm::kPaintBoxMinHeight);
    EXPECT_GE(cir->SelectCmpPanel->height(), TCirWinForm::kBarMinHeight);
    ExpectDrawnAtFullSize(cir);
}

} // namespace
} // namespace window_placement_test
