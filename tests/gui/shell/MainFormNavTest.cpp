#include "document/Doc.h"
#include "gui/analysis/WinSettings.h"
#include "gui/schematic/CirWinForm.h"
#include "gui/document/GuiDoc.h"
#include "gui/common/Preferences.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/MessagesWinForm.h"
#include "gui/shell/MoreWindowsForm.h"
#include "gui/shell/ShellServices.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace main_form_nav_test {
namespace {

const QColor kBack(184, 215, 240);
const QColor kGroup(221, 221, 221);
const QColor kFrame(119, 119, 119);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kArrowOff(192, 192, 192);

QStringList g_warnings;
void CatchWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) g_warnings << text;
}

class MainFormNavTest : public kx9test::MainFormFixture {
protected:
    void Start(int width) {
        MainFormFixture::Start();
        // The first start maximises; the tests choose the bar's room.
        form->setWindowState(Qt::WindowNoState);
        form->resize(width, 500);
        Settle();
    }
    std::vector<CGuiDoc*> NewDocs(int n) {
        for (int i = 0; i < n; ++i)
            form->Actions["FileNewDocAction"]->trigger();
        Settle();
        std::vector<CGuiDoc*> docs;
        for (int i = 0; i < form->GetGuiDocCount(); ++i)
            docs.push_back(form->GetGuiDoc(i));
        return docs;
    }
    void Activate(CGuiDoc* doc) {
        form->MdiArea->setActiveSubWindow(Sub(doc));
        Settle();
    }
    static QMdiSubWindow* Sub(CGuiDoc* doc) {
        return qobject_cast<QMdiSubWindow*>(doc->m_cirWin->Form());
    }
    QWidget* Bar() const { return form->NavigationPaintBox; }
    int BarWidth() const { return Bar()->width(); }
    // The middle of a rectangle of the bar's layout, on the screen as it is scrolled now.
    QPoint At(const TRect& r) const {
        return {(r.left + r.right) / 2 - form->NavOffset, (r.top + r.bottom) / 2};
    }
    static const SNavigationBar& Nav(CGuiDoc* doc) { return doc->m_navigationBar; }
    static const TRect& IconRect(CGuiDoc* doc, int kind) {
        return doc->m_navigationBar.Win[kind]->NavRect;
    }
    // The bar as it paints itself.
    QImage Shot(QWidget* box = nullptr) const { return (box ? box : Bar())->grab().toImage(); }
    QColor Pixel(const QImage& image, int barX, int y) const {
        return QColor(image.pixel(barX - form->NavOffset, y));
    }
    void Move(QPoint p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), Bar()->mapToGlobal(QPointF(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Bar(), &e);
    }
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Bar(), button, {}, p);
        Settle();
    }
    void ClickButton(bool right, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(right ? form->NavigationRightPaintBox : form->NavigationLeftPaintBox,
                          button, {}, {10, 15});
        Settle();
    }
    QString ToolTip() const { return Bar()->toolTip(); }
    // Runs the More Windows dialog with body acting in it; a dialog left open is cancelled.
    void WithMoreWindows(const std::function<void(TMoreWindowsForm*)>& body) {
        TMoreWindowsForm* more = form->MoreWindowsForm;
        QTimer::singleShot(0, more, [more, body] {
            body(more);
            if (more->isVisible()) more->reject();
        });
        form->WinMoreClick();
        Settle();
    }
    QMdiSubWindow* ActiveSub() const { return form->MdiArea->activeSubWindow(); }
};

TEST_F(MainFormNavTest, EachDocumentIsAGroupWithItsWindowIconsAndCloseIcon) {
    Start(1400);
    // Without documents only the background, both arrows grey.
    QImage empty = Shot();
    EXPECT_EQ(form->NavWidth, 0);
    EXPECT_EQ(QColor(empty.pixel(5, 15)), kBack);
    EXPECT_EQ(QColor(empty.pixel(BarWidth() - 5, 15)), kBack);
    EXPECT_EQ(QColor(Shot(form->NavigationLeftPaintBox).pixel(8, 15)), kArrowOff);
    EXPECT_EQ(QColor(Shot(form->NavigationRightPaintBox).pixel(12, 15)), kArrowOff);

    const std::vector<CGuiDoc*> docs = NewDocs(2);
    CGuiDoc* a = docs[0];
    CGuiDoc* b = docs[1];
    a->OpenTran(true);
    Settle();
    ASSERT_TRUE(a->m_tranWin);
    // The transient window's activation makes its document and kind the active ones.
    EXPECT_EQ(form->ActiveGuiDoc, a);
    EXPECT_EQ(form->ActiveWinKind, 1);

    const QImage shot = Shot();
    const int bottom = Bar()->height();
    ASSERT_EQ(bottom, 30);
    // a: name, schematic icon, transient icon, close icon, side by side.
    EXPECT_EQ(Nav(a).ItemRect.left, 0);
    EXPECT_EQ(Nav(a).ItemRect.top, 2);
    EXPECT_EQ(Nav(a).ItemRect.bottom, bottom - 1);
    ASSERT_NE(Nav(a).Win[0], nullptr);
    ASSERT_NE(Nav(a).Win[1], nullptr);
    EXPECT_EQ(Nav(a).Win[9], nullptr);
    EXPECT_EQ(Nav(a).Win[0], a->m_cirSettings.get());
    const TRect sa = IconRect(a, 0), ta = IconRect(a, 1);
    EXPECT_EQ(sa.right - sa.left, 22);
    EXPECT_EQ(sa.top, 4);
    EXPECT_EQ(sa.bottom, bottom - 3);
    EXPECT_EQ(ta.left, sa.right);
    EXPECT_EQ(ta.right - ta.left, 22);
    EXPECT_EQ(Nav(a).CloseRect.left, ta.right);
    EXPECT_EQ(Nav(a).CloseRect.right, Nav(a).ItemRect.right);
    // b follows after an 8-pixel gap, with its schematic icon only.
    EXPECT_EQ(Nav(b).ItemRect.left, Nav(a).ItemRect.right + 8);
    EXPECT_EQ(Nav(b).Win[1], nullptr);
    EXPECT_EQ(Nav(b).CloseRect.left, IconRect(b, 0).right);
    EXPECT_EQ(form->NavWidth, Nav(b).ItemRect.right);
    EXPECT_EQ(form->NavOffset, 0);

    // Colours: the gap shows the background; the active group has a black frame and a white
    // name field; the other a grey frame and grey fill.
    EXPECT_EQ(Pixel(shot, Nav(a).ItemRect.right + 4, 15), kBack);
    EXPECT_EQ(Pixel(shot, 0, 15), kBlack);
    EXPECT_EQ(Pixel(shot, 2, 4), kWhite);
    EXPECT_EQ(Pixel(shot, Nav(b).ItemRect.left, 15), kFrame);
    EXPECT_EQ(Pixel(shot, Nav(b).ItemRect.left + 2, 4), kGroup);
    // With the transient window active its icon has the white field, the schematic icon not,
    // and the name field reaches the schematic icon.
    EXPECT_EQ(Pixel(shot, ta.left + 1, ta.top - 1), kWhite);
    EXPECT_EQ(Pixel(shot, sa.left + 1, sa.top), kGroup);
    EXPECT_EQ(Pixel(shot, sa.left - 1, 15), kWhite);
    // The close icon's cross, and-ed with the grey brush.
    const TRect ca = Nav(a).CloseRect;
    EXPECT_EQ(Pixel(shot, ca.left + 3 + 7, ca.top + 4 + 7), QColor(128, 0, 0));

    // The schematic window active: its icon gets the white field and the name field stops
    // 4 pixels before it.
    Activate(a);
    EXPECT_EQ(form->ActiveWinKind, 0);
    const QImage again = Shot();
    EXPECT_EQ(Pixel(again, sa.left + 1, sa.top - 1), kWhite);
    EXPECT_EQ(Pixel(again, ta.left + 1, ta.top), kGroup);
    EXPECT_EQ(Pixel(again, sa.left - 2, 15), kGroup);
    EXPECT_EQ(Pixel(again, sa.left - 5, 15), kWhite);
}

TEST_F(MainFormNavTest, HintsNameTheIconOrTheDocumentUnderThePointer) {
    Start(1400);
    const std::vector<CGuiDoc*> docs = NewDocs(2);
    CGuiDoc* a = docs[0];
    CGuiDoc* b = docs[1];
    a->OpenTran(true);
    Settle();

    const struct {
        TRect rect;
        int id;
        QString text;
    } rows[] = {
        {Nav(a).CloseRect, 102, "Close"},
        {IconRect(a, 0), 0, "Schematic"},
        {IconRect(a, 1), 1, "Transient"},
        {{Nav(a).ItemRect.left, 2, IconRect(a, 0).left, 29},
         101,
         QString::fromStdString(a->m_doc->doc_name)},
        {Nav(b).CloseRect, 102, "Close"},
    };
    for (const auto& row : rows) {
        Move(At(row.rect));
        EXPECT_EQ(form->NavHintId, row.id) << row.text.toStdString();
        EXPECT_EQ(ToolTip(), row.text);
    }
    // Nothing under the pointer: no hint.
    Move({Nav(a).ItemRect.right + 4, 15});
    EXPECT_EQ(form->NavHintId, -1);
    EXPECT_TRUE(ToolTip().isEmpty());
    Move({5, 0});
    EXPECT_EQ(form->NavHintId, -1);

    // A saved document is named by its file.
    dialogAnswer = (files.path() + "/stage.kx9").toStdString();
    ASSERT_TRUE(form->SaveGuiDocMainAs(b));
    Settle();
    Move(At({Nav(b).ItemRect.left, 2, IconRect(b, 0).left, 29}));
    EXPECT_EQ(form->NavHintId, 101);
    EXPECT_EQ(ToolTip().toStdString(), b->m_doc->file_name);
    // The same entry again changes nothing; leaving the bar forgets it.
    Bar()->setToolTip("kept");
    Move(At({Nav(b).ItemRect.left, 2, IconRect(b, 0).left, 29}));
    EXPECT_EQ(ToolTip(), "kept");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Bar(), &leave);
    EXPECT_EQ(form->NavHintId, -1);
}

TEST_F(MainFormNavTest, ClicksShowTheWindowOrCloseTheDocument) {
    Start(1400);
    std::vector<CGuiDoc*> docs = NewDocs(3);
    CGuiDoc* a = docs[0];
    CGuiDoc* b = docs[1];
    CGuiDoc* c = docs[2];
    ASSERT_EQ(form->ActiveGuiDoc, c);

    // The name shows the schematic window.
    Click(At({Nav(a).ItemRect.left, 2, IconRect(a, 0).left, 29}));
    EXPECT_EQ(form->ActiveGuiDoc, a);
    EXPECT_EQ(ActiveSub(), Sub(a));
    // The schematic icon likewise, restored when minimised.
    Sub(b)->showMinimized();
    Settle();
    Click(At(IconRect(b, 0)));
    EXPECT_EQ(form->ActiveGuiDoc, b);
    EXPECT_FALSE(Sub(b)->isMinimized());

    // A transient icon appears once the window is open; its click restores and shows it.
    EXPECT_EQ(Nav(a).Win[1], nullptr);
    a->OpenTran(true);
    Settle();
    ASSERT_NE(Nav(a).Win[1], nullptr);
    QWidget* tran = a->m_tranWin->Form();
    tran->showMinimized();
    Activate(c);
    Click(At(IconRect(a, 1)));
    EXPECT_FALSE(tran->isMinimized());
    EXPECT_EQ(ActiveSub(), tran);
    EXPECT_EQ(form->ActiveGuiDoc, a);
    EXPECT_EQ(form->ActiveWinKind, 1);

    // The right button on an inactive document's close icon does nothing; the left one
    // closes that document and no other.
    Activate(c);
    Click(At(Nav(b).CloseRect), Qt::RightButton);
    EXPECT_EQ(form->GetGuiDocCount(), 3);
    EXPECT_EQ(form->ActiveGuiDoc, c);
    Click(At(Nav(b).CloseRect));
    ASSERT_EQ(form->GetGuiDocCount(), 2);
    EXPECT_EQ(form->GetGuiDoc(0), a);
    EXPECT_EQ(form->GetGuiDoc(1), c);
    // The active document's close icon closes it.
    Activate(c);
    Click(At(Nav(c).CloseRect));
    ASSERT_EQ(form->GetGuiDocCount(), 1);
    EXPECT_EQ(form->GetGuiDoc(0), a);
    // The bar follows: one group left.
    EXPECT_EQ(form->NavWidth, Nav(a).ItemRect.right);
}

TEST_F(MainFormNavTest, ScrollingMovesByWholeGroupsAndFollowsTheActiveDocument) {
    Start(800);
    const std::vector<CGuiDoc*> docs = NewDocs(7);
    const int w = BarWidth();
    // Room for two groups, not for all.
    ASSERT_GT(w, 2 * (Nav(docs[1]).ItemRect.right - Nav(docs[0]).ItemRect.right));
    ASSERT_GT(form->NavWidth, w);
    CGuiDoc* last = docs.back();
    ASSERT_EQ(form->ActiveGuiDoc, last);
    // The newest is active: its right edge meets the bar's right edge.
    EXPECT_EQ(form->NavOffset, Nav(last).ItemRect.right - w);
    Shot();
    EXPECT_TRUE(form->NavCanLeft);
    EXPECT_FALSE(form->NavCanRight);
    EXPECT_EQ(QColor(Shot(form->NavigationLeftPaintBox).pixel(8, 15)), kBlack);
    EXPECT_EQ(QColor(Shot(form->NavigationRightPaintBox).pixel(12, 15)), kArrowOff);
    // The bar's image is shifted: the last group's frame ends at the bar's right edge.
    EXPECT_EQ(QColor(Shot().pixel(w - 1, 15)), kBlack);

    // The right mouse button does not scroll; the left button scrolls one group at a time.
    const int before = form->NavOffset;
    ClickButton(false, Qt::RightButton);
    EXPECT_EQ(form->NavOffset, before);
    int clicks = 0;
    while (form->NavCanLeft && clicks < 10) {
        const int offset = form->NavOffset;
        int expected = offset;
        for (auto it = docs.rbegin(); it != docs.rend(); ++it)
            if (Nav(*it).ItemRect.left < offset) {
                expected = Nav(*it).ItemRect.left;
                break;
            }
        ClickButton(false);
        ++clicks;
        EXPECT_EQ(form->NavOffset, expected);
        EXPECT_LT(form->NavOffset, offset);
    }
    EXPECT_EQ(form->NavOffset, 0);
    EXPECT_FALSE(form->NavCanLeft);
    EXPECT_TRUE(form->NavCanRight);
    EXPECT_EQ(QColor(Shot(form->NavigationLeftPaintBox).pixel(8, 15)), kArrowOff);
    EXPECT_EQ(QColor(Shot(form->NavigationRightPaintBox).pixel(12, 15)), kBlack);

    // Right: the first group cut off at the right edge comes whole into view.
    int expected = 0;
    for (CGuiDoc* doc : docs)
        if (Nav(doc).ItemRect.right > w) {
            expected = Nav(doc).ItemRect.right - w;
            break;
        }
    ClickButton(true);
    EXPECT_EQ(form->NavOffset, expected);

    // Activating a document right of the view brings its right edge to the bar's right
    // edge; one left of it gets its left edge at the bar's left edge.
    Activate(docs[0]);
    EXPECT_EQ(form->NavOffset, 0);
    CGuiDoc* right = nullptr;
    for (CGuiDoc* doc : docs)
        if (Nav(doc).ItemRect.right > w) {
            right = doc;
            break;
        }
    ASSERT_NE(right, nullptr);
    Activate(right);
    EXPECT_EQ(form->NavOffset, Nav(right).ItemRect.right - w);
    Activate(last);
    Activate(docs[1]);
    EXPECT_EQ(form->NavOffset, Nav(docs[1]).ItemRect.left);

    // A click in the shifted bar finds the icon under it.
    Activate(last);
    const QPoint icon = At(IconRect(docs[5], 0));
    ASSERT_GE(icon.x(), 0);
    ASSERT_LT(icon.x(), w);
    Click(icon);
    EXPECT_EQ(form->ActiveGuiDoc, docs[5]);

    // After the last document goes the offset is 0 again and the bar empty.
    Activate(last);
    ASSERT_GT(form->NavOffset, 0);
    for (QMdiSubWindow* sub : form->MdiArea->subWindowList())
        delete sub;
    Settle();
    EXPECT_EQ(form->NavOffset, 0);
    EXPECT_EQ(form->NavWidth, 0);
    const QImage empty = Shot();
    EXPECT_EQ(QColor(empty.pixel(1, 15)), kBack);
    EXPECT_EQ(QColor(empty.pixel(w - 1, 15)), kBack);
    EXPECT_FALSE(form->NavCanLeft);
    EXPECT_FALSE(form->NavCanRight);
}

TEST_F(MainFormNavTest, WindowMenuListsNineWindowsAndMoreWindowsListsAll) {
    Start(1000);
    QMenu* window = form->Menus[1];
    std::vector<CGuiDoc*> docs = NewDocs(2);
    emit window->aboutToShow();
    EXPECT_TRUE(form->WinActions[0]->isVisible());
    EXPECT_TRUE(form->WinActions[1]->isVisible());
    for (int i = 2; i < 9; ++i)
        EXPECT_FALSE(form->WinActions[std::size_t(i)]->isVisible());
    EXPECT_FALSE(form->WinMore->isVisible());
    EXPECT_EQ(form->WinActions[0]->text(), Sub(docs[0])->windowTitle());

    // New four times, each with its transient and AC windows.
    docs = NewDocs(2);
    ASSERT_EQ(docs.size(), 4u);
    for (CGuiDoc* doc : docs) {
        doc->OpenTran(true);
        doc->OpenFreq(true);
    }
    Settle();
    emit window->aboutToShow();
    std::vector<QWidget*> expected;
    for (CGuiDoc* doc : docs)
        expected.insert(expected.end(),
                        {doc->m_cirWin->Form(), doc->m_tranWin->Form(), doc->m_freqWin->Form()});
    const int images[3] = {124, 137, 110};
    for (int i = 0; i < 9; ++i) {
        QAction* a = form->WinActions[std::size_t(i)];
        EXPECT_TRUE(a->isVisible()) << i;
        EXPECT_EQ(a->text(), TMainForm::WindowCaption(expected[std::size_t(i)])) << i;
        EXPECT_EQ(a->property("ImageIndex").toInt(), images[i % 3]) << i;
        EXPECT_EQ(a->property("Tag").toInt(), i + 1);
    }
    EXPECT_EQ(form->WinActions[1]->text().toStdString(),
              " " + docs[0]->m_doc->doc_name + " - Transient");
    EXPECT_TRUE(form->WinMore->isVisible());
    EXPECT_EQ(form->WinMore->text(), "More Windows...");

    // Entry 5: the second document's transient window.
    form->WinActions[4]->trigger();
    Settle();
    EXPECT_EQ(ActiveSub(), expected[4]);
    EXPECT_EQ(form->ActiveGuiDoc, docs[1]);
    EXPECT_EQ(form->ActiveWinKind, 1);
    // A minimised window is shown as it is.
    expected[2]->showMinimized();
    Settle();
    form->WinActions[2]->trigger();
    Settle();
    EXPECT_TRUE(expected[2]->isMinimized());
    EXPECT_TRUE(form->ShowWindowList(99));

    // The dialog lists all twelve; the tenth is the fourth document's schematic window.
    TMoreWindowsForm* more = form->MoreWindowsForm;
    ASSERT_NE(more, nullptr);
    QStringList listed;
    bool okEnabled = false;
    bool shown = false;
    int firstRow = -1;
    WithMoreWindows([&](TMoreWindowsForm* dialog) {
        shown = dialog->isVisible();
        for (int i = 0; i < dialog->MoreWindowsListBox->count(); ++i)
            listed << dialog->MoreWindowsListBox->item(i)->text();
        firstRow = dialog->MoreWindowsListBox->currentRow();
        okEnabled = dialog->OKButton->isEnabled();
        dialog->MoreWindowsListBox->setCurrentRow(9);
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(more->windowTitle(), "More Windows");
    ASSERT_EQ(listed.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(listed[i], TMainForm::WindowCaption(expected[std::size_t(i)]));
    EXPECT_EQ(firstRow, 0);
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(more->isVisible());
    EXPECT_EQ(ActiveSub(), Sub(docs[3]));
    EXPECT_EQ(form->ActiveGuiDoc, docs[3]);
    EXPECT_EQ(form->ActiveWinKind, 0);

    // Cancel changes nothing; a double click chooses like OK.
    WithMoreWindows([](TMoreWindowsForm* dialog) {
        dialog->MoreWindowsListBox->setCurrentRow(11);
        QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(ActiveSub(), Sub(docs[3]));
    WithMoreWindows([](TMoreWindowsForm* dialog) {
        QListWidget* list = dialog->MoreWindowsListBox;
        const QPoint row = list->visualItemRect(list->item(7)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    });
    EXPECT_FALSE(more->isVisible());
    EXPECT_EQ(ActiveSub(), expected[7]);
    EXPECT_EQ(form->ActiveGuiDoc, docs[2]);

    // Without a selection OK is off.
    more->show();
    more->MoreWindowsListBox->clearSelection();
    EXPECT_FALSE(more->OKButton->isEnabled());
    more->reject();

    // A closed window leaves the list at the next opening.
    docs[0]->OpenTran(false);
    Settle();
    emit window->aboutToShow();
    EXPECT_EQ(form->WinActions[1]->text(), TMainForm::WindowCaption(expected[2]));
}

TEST_F(MainFormNavTest, MessagesWindowIsHiddenWhenTheActiveDocumentChanges) {
    Start(1400);
    const std::vector<CGuiDoc*> docs = NewDocs(2);
    CGuiDoc* a = docs[0];
    CGuiDoc* b = docs[1];
    TMessagesWinForm* messages = form->MessagesWinForm;
    ASSERT_NE(messages, nullptr);
    Activate(a);
    ASSERT_TRUE(GuiShell.show_messages);
    GuiShell.show_messages(a);
    Settle();
    ASSERT_TRUE(messages->isVisible());
    // Another window of the same document keeps it.
    a->OpenTran(true);
    Settle();
    EXPECT_EQ(form->ActiveWinKind, 1);
    EXPECT_TRUE(messages->isVisible());
    Click(At(IconRect(a, 0)));
    EXPECT_TRUE(messages->isVisible());
    // Another document hides it, through the window area and through the bar.
    Activate(b);
    EXPECT_FALSE(messages->isVisible());
    GuiShell.show_messages(b);
    Settle();
    ASSERT_TRUE(messages->isVisible());
    Click(At({Nav(a).ItemRect.left, 2, IconRect(a, 0).left, 29}));
    EXPECT_EQ(form->ActiveGuiDoc, a);
    EXPECT_FALSE(messages->isVisible());
    // A file that is not there changes no document and keeps it.
    GuiShell.show_messages(a);
    Settle();
    QString title, text;
    kx9test::CloseNextMessageBox(&title, &text);
    EXPECT_EQ(form->OpenGuiDocMain(Path("absent.kx9")), 0);
    EXPECT_EQ(title, "Open");
    EXPECT_TRUE(messages->isVisible());
    EXPECT_EQ(form->GetGuiDocCount(), 2);
}

TEST_F(MainFormNavTest, CtrlSSavesOnceWhereverTheFocusIs) {
    Start(1000);
    const std::vector<CGuiDoc*> docs = NewDocs(1);
    CGuiDoc* doc = docs[0];
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 60000));
    QAction* mainSave = form->Actions["FileSaveDocAction"];
    const QKeySequence ctrlS(Qt::CTRL | Qt::Key_S);
    auto* cir = static_cast<TCirWinForm*>(doc->m_cirWin);
    QAction* cirSave = cir->Action("FileSaveDocAction");
    ASSERT_NE(cirSave, nullptr);
    EXPECT_EQ(cirSave->shortcut(), ctrlS);
    EXPECT_EQ(cirSave->shortcutContext(), Qt::WidgetWithChildrenShortcut);

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CatchWarnings);
    // In the schematic the window's own Save takes the key; the main window's gives way.
    QWidget* paintBox = cir->findChild<QWidget*>("PaintBox");
    ASSERT_NE(paintBox, nullptr);
    paintBox->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), paintBox);
    EXPECT_TRUE(mainSave->shortcut().isEmpty());
    QTest::keyClick(paintBox, Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(dialogTitles.size(), 1);

    // Outside it the main window's Save has the key again.
    doc->OpenTran(true);
    Settle();
    QWidget* plot = doc->m_tranWin->Form()->findChild<QWidget*>("PaintBox");
    ASSERT_NE(plot, nullptr);
    plot->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), plot);
    EXPECT_EQ(mainSave->shortcut(), ctrlS);
    QTest::keyClick(plot, Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(dialogTitles.size(), 2);

    // Back in the schematic: still one save per key.
    paintBox->setFocus();
    Settle();
    QTest::keyClick(paintBox, Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(dialogTitles.size(), 3);
    qInstallMessageHandler(previous);
    for (const QString& w : g_warnings)
        EXPECT_FALSE(w.contains("Ambiguous")) << w.toStdString();
}

} // namespace
} // namespace main_form_nav_test
