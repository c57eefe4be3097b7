#include "gui/analysis/SettingsForm.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/schematic/CmpPicker.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/MessagesWinForm.h"
#include "gui/shell/VarWinForm.h"
#include "platform/gui/DrawSurface.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/PrintTypes.h"
#include "values/XMLNode.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <functional>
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
    // The document saved to the named file and closed; the file.
    std::string SaveAndClose(CGuiDoc* doc, const char* name) {
        const std::string file = Path(name);
        EXPECT_TRUE(doc->SaveGuiDoc(file));
        delete Sub(doc);
        Settle();
        return file;
    }
    CGuiDoc* Open(const std::string& file) {
        EXPECT_EQ(form->OpenGuiDocMain(file), 1);
        Settle();
        return form->ActiveGuiDoc;
    }
    // Maximised over the whole area, and back at the normal bounds when restored.
    void ExpectMaximisedRestoringTo(QMdiSubWindow* sub, QRect normal) {
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->geometry(), Area());
        sub->showNormal();
        Settle();
        EXPECT_EQ(sub->geometry(), normal);
    }
    // The file's text with one attribute text replaced, written back.
    static void Patch(const std::string& file, const QByteArray& from, const QByteArray& to) {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        ASSERT_TRUE(text.contains(from));
        text.replace(from, to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static CXMLNode* NormalOf(CXMLNode& root) {
        CXMLNode* doc = root.GetNode("Doc", 0);
        CXMLNode* cir = doc ? doc->GetNode("Cir", 0) : nullptr;
        CXMLNode* win = cir ? cir->GetNode("Win", 0) : nullptr;
        return win ? win->GetNode("Normal", 0) : nullptr;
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
    // Three quarters of the area, but wide enough for all its tool-bar buttons.
    const int wide = std::min(first->sizeHint().width(), area.width());
    ASSERT_GT(wide, area.width() * 3 / 4);
    const QSize expected = QSize(wide, area.height() * 3 / 4).expandedTo(minimum);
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

// A document saved from a maximised window stored a normal width and height of 0 and
// reopened small and not maximised.
TEST_F(WindowPlacementTest, AMaximisedWindowIsSavedWithItsRestoredBoundsAndReopensMaximised) {
    StartAt(1000, 800);
    CGuiDoc* doc = New();
    Sub(doc)->setGeometry(30, 20, 600, 400);
    Settle();
    Sub(doc)->showMaximized();
    Settle();
    const std::string file = SaveAndClose(doc, "max.kx9");
    CXMLNode root("KX9");
    ASSERT_TRUE(root.ReadFromFile(file));
    CXMLNode* normal = NormalOf(root);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->GetAttributeInt("state", -1), 2);
    EXPECT_EQ(normal->GetAttributeInt("left", -1), 30);
    EXPECT_EQ(normal->GetAttributeInt("top", -1), 20);
    EXPECT_EQ(normal->GetAttributeInt("width", -1), 600);
    EXPECT_EQ(normal->GetAttributeInt("height", -1), 400);

    // Opened again with no other window: maximised, restoring to those bounds.
    ASSERT_EQ(form->GetGuiDocCount(), 0);
    CGuiDoc* opened = Open(file);
    ExpectDrawnAtFullSize(Cir(opened));
    ExpectMaximisedRestoringTo(Sub(opened), QRect(30, 20, 600, 400));
}

// A document stored maximised, opened while another window was maximised, was drawn in a
// corner of its stored normal size until another document was activated.
TEST_F(WindowPlacementTest, AStoredMaximisedWindowFillsTheAreaAtOnceBesideAMaximisedOne) {
    StartAt(1000, 800);
    CGuiDoc* stored = New();
    Sub(stored)->setGeometry(10, 10, 640, 480);
    Settle();
    const std::string file = SaveAndClose(stored, "stored.kx9");
    Patch(file, "state=\"0\"", "state=\"2\"");

    Sub(New())->showMaximized();
    Settle();
    CGuiDoc* opened = Open(file);
    EXPECT_GT(Cir(opened)->PaintBox->width(), 640);
    EXPECT_GT(Cir(opened)->PaintBox->height(), 480 - 200);
    ExpectDrawnAtFullSize(Cir(opened));
    ExpectMaximisedRestoringTo(Sub(opened), QRect(10, 10, 640, 480));
}

// The graph windows stored their placement but opened where the area put them.
TEST_F(WindowPlacementTest, GraphWindowsReopenAtTheirStoredPlacement) {
    StartAt(1000, 800);
    CGuiDoc* doc = New();
    doc->OpenTran(true);
    doc->OpenFreq(true);
    Settle();
    ASSERT_NE(doc->m_tranWin, nullptr);
    ASSERT_NE(doc->m_freqWin, nullptr);
    auto* tran = qobject_cast<QMdiSubWindow*>(doc->m_tranWin->Form());
    auto* freq = qobject_cast<QMdiSubWindow*>(doc->m_freqWin->Form());
    ASSERT_NE(tran, nullptr);
    ASSERT_NE(freq, nullptr);
    tran->setGeometry(50, 60, 700, 400);
    freq->setGeometry(70, 80, 720, 420);
    Settle();
    freq->showMaximized();
    Settle();
    const std::string file = SaveAndClose(doc, "graphs.kx9");
    ASSERT_EQ(form->GetGuiDocCount(), 0);

    CGuiDoc* opened = Open(file);
    ASSERT_NE(opened->m_tranWin, nullptr);
    ASSERT_NE(opened->m_freqWin, nullptr);
    tran = qobject_cast<QMdiSubWindow*>(opened->m_tranWin->Form());
    freq = qobject_cast<QMdiSubWindow*>(opened->m_freqWin->Form());
    EXPECT_EQ(tran->geometry(), QRect(50, 60, 700, 400));
    form->MdiArea->setActiveSubWindow(freq);
    Settle();
    ExpectMaximisedRestoringTo(freq, QRect(70, 80, 720, 420));
}

// The Messages window opened at the top left, over the main window's menu and tool bar.
class MessagesPlacementTest : public WindowPlacementTest {
protected:
    // The band of the menu bar and the tool bar, in desktop coordinates.
    QRect MenuAndToolBand() const {
        const QRect menu(form->menuBar()->mapToGlobal(QPoint(0, 0)), form->menuBar()->size());
        const QRect tools(form->MainPanel->mapToGlobal(QPoint(0, 0)), form->MainPanel->size());
        return menu.united(tools);
    }
    QRect AreaOnDesktop() const {
        return QRect(form->MdiArea->mapToGlobal(QPoint(0, 0)), form->MdiArea->size());
    }
    TMessagesWinForm* Messages() const { return form->MessagesWinForm; }
    void ShowMessages(CGuiDoc* doc) {
        ASSERT_TRUE(GuiShell.show_messages);
        GuiShell.show_messages(doc);
        Settle();
        ASSERT_TRUE(Messages()->isVisible());
    }
};

TEST_F(MessagesPlacementTest, WithoutAStoredPlaceItOpensInsideTheWindowArea) {
    StartAt(1000, 800);
    CGuiDoc* doc = New();
    ShowMessages(doc);
    const QRect frame = Messages()->frameGeometry();
    EXPECT_FALSE(frame.intersects(MenuAndToolBand()));
    EXPECT_TRUE(AreaOnDesktop().contains(frame));
    EXPECT_EQ(frame.bottomRight(), AreaOnDesktop().bottomRight());
    EXPECT_EQ(Messages()->size(), QSize(511, 326));

    // Where the user moves it, it stays when shown again.
    Messages()->hide();
    Messages()->move(frame.left() - 200, frame.top() - 100);
    const QPoint moved = Messages()->pos();
    ShowMessages(doc);
    EXPECT_EQ(Messages()->pos(), moved);
}

TEST_F(MessagesPlacementTest, AStoredPlaceIsKeptUnlessItCoversTheMenuOrToolBar) {
    StartAt(700, 500);
    CGuiDoc* doc = New();
    auto readStored = [this](int left, int top) {
        CXMLNode node("Messages");
        node.write = true;
        CXMLNode* win = node.CreateNode("Win");
        win->CreateAttributeInt("monitor", 0);
        win->CreateAttributeInt("left", left);
        win->CreateAttributeInt("top", top);
        win->CreateAttributeInt("width", 320);
        win->CreateAttributeInt("height", 150);
        node.write = false;
        win->write = false;
        Messages()->SerializeMessages(&node);
    };
    // Over the menu bar: moved down to the top of the window area, its left kept.
    const QRect band = MenuAndToolBand();
    readStored(band.left() + 20, band.top() + 2);
    ShowMessages(doc);
    QRect frame = Messages()->frameGeometry();
    EXPECT_FALSE(frame.intersects(band));
    EXPECT_EQ(frame.top(), AreaOnDesktop().top());
    EXPECT_EQ(Messages()->geometry().left(), band.left() + 20);
    EXPECT_EQ(Messages()->size(), QSize(320, 150));

    // Elsewhere on the monitor: where it was stored.
    Messages()->hide();
    readStored(20, band.bottom() + 40);
    ShowMessages(doc);
    EXPECT_EQ(Messages()->geometry().topLeft(), QPoint(20, band.bottom() + 40));
}

// The Components, Variables and Settings windows opened in the screen's corner over the main
// window's menu bar and tool bar; one stored off every screen showed a strip at its edge.
class ToolWindowPlacementTest : public MessagesPlacementTest {
protected:
    QRect Screen() const { return form->screen()->availableGeometry(); }
    static void ReadStored(const std::function<void(CXMLNode*)>& serialize, int left, int top) {
        CXMLNode node("Window");
        node.write = true;
        CXMLNode* win = node.CreateNode("Win");
        win->CreateAttributeInt("monitor", 0);
        win->CreateAttributeInt("left", left);
        win->CreateAttributeInt("top", top);
        win->CreateAttributeInt("width", 420);
        win->CreateAttributeInt("height", 215);
        node.write = false;
        win->write = false;
        serialize(&node);
    }
};

TEST_F(ToolWindowPlacementTest, FirstShownBesideTheWindowAreaEachInAPlaceOfItsOwn) {
    StartAt(760, 560);
    New();
    std::vector<QRect> frames;
    for (QWidget* w : std::initializer_list<QWidget*>{ElemWinForm, VarWinForm, SettingsForm}) {
        ASSERT_NE(w, nullptr);
        w->show();
        Settle();
        const QRect frame = w->frameGeometry();
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(frame.intersects(MenuAndToolBand()));
        EXPECT_TRUE(Screen().contains(frame)) << testing::PrintToString(frame);
        EXPECT_GE(frame.top(), AreaOnDesktop().top());
        frames.push_back(frame);
    }
    // Components at the area's top right corner, Variables below it; Settings keeps to the
    // area's top (left of Components where the area is wide enough).
    EXPECT_EQ(frames[0].topRight(), AreaOnDesktop().topRight());
    EXPECT_EQ(frames[1].right(), frames[0].right());
    EXPECT_GT(frames[1].top(), frames[0].bottom());
    EXPECT_EQ(frames[2].top(), AreaOnDesktop().top());
}

TEST_F(ToolWindowPlacementTest, AStoredPlaceOffEveryScreenIsMovedBackOn) {
    StartAt(700, 500);
    New();
    ASSERT_NE(ElemWinForm, nullptr);
    ReadStored([](CXMLNode* n) { ElemWinForm->SerializeElemWin(n); }, 5000, -3000);
    ElemWinForm->show();
    Settle();
    const QRect frame = ElemWinForm->frameGeometry();
    EXPECT_TRUE(Screen().contains(frame)) << testing::PrintToString(frame);
    EXPECT_FALSE(frame.intersects(MenuAndToolBand()));
    EXPECT_EQ(ElemWinForm->size(), QSize(420, 215));
}

// Tile Horizontally and Tile Vertically both made one grid, whose third column ran off the
// area's right edge with seven windows.
class TilingTest : public WindowPlacementTest {
protected:
    std::vector<QMdiSubWindow*> subs;
    void OpenWindows(int n) {
        for (int i = 0; i < n; ++i)
            subs.push_back(Sub(New()));
    }
    void Tile(const char* action) {
        form->Actions[action]->trigger();
        Settle();
    }
    // Every window that is not minimised inside the area, not cut below the size its
    // contents need, and clear of the minimised ones.
    void ExpectAllInside() {
        for (QMdiSubWindow* s : subs) {
            if (s->isMinimized()) continue;
            EXPECT_TRUE(Area().contains(s->geometry())) << testing::PrintToString(s->geometry());
            EXPECT_EQ(s->size(), s->size().expandedTo(s->minimumSizeHint()));
            for (QMdiSubWindow* m : subs) {
                if (m->isMinimized()) {
                    EXPECT_FALSE(s->geometry().intersects(m->geometry()));
                }
            }
        }
    }
};

TEST_F(TilingTest, HorizontallyStacksFullWidthWindowsTopToBottom) {
    StartAt(1000, 1200);
    OpenWindows(3);
    subs[1]->showMaximized();
    Settle();
    Tile("WindowTileHorizontalAction");
    const QRect area = Area();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        const int y = area.height() * i / n, next = area.height() * (i + 1) / n;
        EXPECT_FALSE(subs[i]->isMaximized());
        EXPECT_EQ(subs[i]->geometry(), QRect(0, y, area.width(), next - y)) << i;
    }
}

TEST_F(TilingTest, VerticallySetsFullHeightWindowsSideBySide) {
    StartAt(1800, 700);
    OpenWindows(3);
    Tile("WindowTileVerticalAction");
    const QRect area = Area();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        const int x = area.width() * i / n, next = area.width() * (i + 1) / n;
        EXPECT_EQ(subs[i]->geometry(), QRect(x, 0, next - x, area.height())) << i;
    }
}

TEST_F(TilingTest, SevenWindowsStayInsideTheAreaBothWaysAndAMinimisedOneIsLeftAlone) {
    StartAt(1000, 800);
    OpenWindows(7);
    subs[6]->showMinimized();
    Settle();
    const QRect minimised = subs[6]->geometry();
    const QRect area = Area();
    Tile("WindowTileVerticalAction");
    EXPECT_EQ(Area(), area); // the main window does not grow to hold them
    ExpectAllInside();
    EXPECT_TRUE(subs[6]->isMinimized());
    EXPECT_EQ(subs[6]->geometry(), minimised);
    Tile("WindowTileHorizontalAction");
    EXPECT_EQ(Area(), area);
    ExpectAllInside();
    EXPECT_TRUE(subs[6]->isMinimized());
    EXPECT_EQ(subs[6]->geometry(), minimised);
}

} // namespace
} // namespace window_placement_test
