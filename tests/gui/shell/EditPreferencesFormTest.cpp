/*
 * Tests the preferences dialog between its two neighbours: the global Preferences, which fill its
 * controls when it is shown, and the preferences file, which Apply writes after storing the
 * controls. Start() has to come first, since the tests use the program's own form, and values
 * meant to be shown are set before Open() or followed by UpdateAllPref(). The colour, font and
 * library dialogs are replaced through callbacks, and message boxes are recorded and answered by
 * AnswerBoxes. Colour schemes and the reset go another way: they ask first, change Preferences and
 * open windows directly, and leave the file alone.
 */
#include "gui/shell/EditPreferencesForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/MessagesWinForm.h"
#include "gui/shell/Prefs.h"
#include "support/TestTraces.h"
#include "support/gui/DialogLayout.h"
#include "support/gui/MainFormFixture.h"
#include "support/gui/MessageBoxes.h"
#include "values/NumText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace edit_preferences_form_test {
namespace {

// The colour is kept in the item's user data, not in its text. item() gives null for a row that
// does not exist, so callers check the count or use a row known to be there.
TColor ListColor(const QListWidget* list, int row) {
    return TColor(list->item(row)->data(Qt::UserRole).toUInt());
}

class EditPreferencesFormTest : public kx9test::MainFormFixture {
protected:
    // The program's single form, not a new one, so Start() must have run before.
    TEditPreferencesForm& Dialog() { return *EditPreferencesForm; }
    // The dialog as opening shows it, without its modal loop.
    TEditPreferencesForm& Open() {
        // show() returns at once, unlike the modal call the program uses, so a test can go on
        // working with the open dialog. Preferences changed after this point are not in the
        // controls until UpdateAllPref() runs.
        TEditPreferencesForm& d = Dialog();
        d.show();
        QCoreApplication::processEvents();
        return d;
    }
    // Runs open, which shows the dialog modally, reads the shown dialog with inside and closes
    // it with Cancel.
    static void WhileShown(const std::function<void()>& open,
                           const std::function<void(TEditPreferencesForm&)>& inside) {
        bool shown = false;
        // Queued first, because open() does not return while the dialog is up; the timer fires in
        // the dialog's modal loop. If no preferences dialog is active then, inside is skipped and
        // the check on shown fails.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TEditPreferencesForm*>(QApplication::activeModalWidget());
            if (!d) return;
            shown = true;
            inside(*d);
            // Ends the modal loop, so open() can return without storing anything.
            d->CancelBtn->click();
        });
        open();
        EXPECT_TRUE(shown);
    }
    std::string Header() const { return EditPreferencesForm->CategoryPanel->text().toStdString(); }
};

TEST_F(EditPreferencesFormTest, EachCallerOpensItsPageWithItsHeader) {
    Start();
    ASSERT_NE(EditPreferencesForm, nullptr);
    struct SCaller {
        const char* name;
        std::function<void()> open;
        QWidget* page;
        const char* header;
    };
    // The schematic and graph entries of the table need a document with both windows open, so
    // these are made before the commands are looked up.
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    doc->OpenTran(true);
    auto* graph = dynamic_cast<TGraphWinBase*>(doc->m_tranWin.get());
    ASSERT_NE(graph, nullptr);
    auto* cirAction = doc->m_cirWin->Form()->findChild<QAction*>("CirPreferencesAction");
    ASSERT_NE(cirAction, nullptr);
    TEditPreferencesForm& d = Dialog();
    // The functions only hold references to the locals above, which live as long as the table. In
    // the graph's popup menu the preferences command is found by position, as the last entry.
    const SCaller callers[] = {
        {"main window", [&] { form->Actions["FilePreferencesAction"]->trigger(); }, d.PrefTabSheet,
         "Preferences"},
        {"schematic window", [&] { cirAction->trigger(); }, d.CirViewTabSheet, "Schematic"},
        {"Messages window", [&] { form->MessagesWinForm->PreferencesItem->trigger(); },
         d.WarningsTabSheet, "Warnings"},
        {"graph window", [&] { graph->PlotPopupMenu->actions().back()->trigger(); },
         d.TranViewTabSheet, "Graphs"},
    };
    for (const SCaller& c : callers) {
        SCOPED_TRACE(c.name);
        WhileShown(c.open, [&](TEditPreferencesForm& shown) {
            EXPECT_EQ(Header(), c.header);
            EXPECT_EQ(shown.PageControl->currentWidget(), c.page);
            // Filling the controls must not count as an edit, so there is nothing to apply right
            // after opening.
            EXPECT_FALSE(shown.ApplyBtn->isEnabled());
        });
        // Closing forgets the page, so the next caller starts from its own.
        EXPECT_EQ(d.StartPage, nullptr);
    }
}

TEST_F(EditPreferencesFormTest, TheTreeShowsEveryPageUnderItsParent) {
    Start();
    TEditPreferencesForm& d = Open();
    std::vector<std::string> nodes;
    for (QTreeWidgetItemIterator it(d.TreeView); *it; ++it) {
        std::string indent;
        // Climbs to the root and adds two spaces for each ancestor. "Components" lies below
        // Schematic, Document and Preferences and so gets six.
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            indent += "  ";
        nodes.push_back(indent + (*it)->text(0).toStdString());
        // A parent has to be open from the start; a leaf passes without being expanded.
        EXPECT_TRUE((*it)->isExpanded() || (*it)->childCount() == 0);
    }
    EXPECT_EQ(nodes, (std::vector<std::string>{"Preferences", "  Application", "    Library",
                                               "  Document", "    Schematic", "      Components",
                                               "      Warnings", "      Mouse", "    Graphs",
                                               "      Legend", "      Mouse", "    Transient"}));
    // A node shows its page with its name in the header.
    QTreeWidgetItem* legend = d.TreeView->topLevelItem(0)->child(1)->child(1)->child(0);
    // The indices 0, 1, 1, 0 lead from Preferences to its second child Document, on to its second
    // child Graphs and to the first child there, Legend. Making the node current is enough to
    // switch the page, without a click.
    d.TreeView->setCurrentItem(legend);
    EXPECT_EQ(Header(), "Legend");
    EXPECT_EQ(d.PageControl->currentWidget(), d.LegendTabSheet);
}

TEST_F(EditPreferencesFormTest, TheDefaultValuesAreShown) {
    Start();
    // Must run before Open(), which copies the preferences into the controls.
    SetDefaultPreferences(0);
    TEditPreferencesForm& d = Open();
    const std::pair<QComboBox*, const char*> shown[] = {
        {d.CirLineWidthComboBox, "1"},
        {d.CirCursWidthComboBox, "2"},
        {d.TranLineWidthComboBox, "1"},
        {d.TranPhaseWidthComboBox, "1"},
        {d.TranDataPointSizeComboBox, "1"},
        {d.CirFontSizeComboBox, "10"},
        {d.CirElemFontSizeComboBox, "8"},
        {d.TranFontSizeComboBox, "8"},
        {d.TranVertSizeComboBox, "150"},
        {d.TranHorSizeComboBox, "100"},
        {d.TranLeftRightComboBox, "Left"},
        {d.CirElemUnitsComboBox, "Grey"},
        {d.TranStatusUpdateComboBox, "500"},
        {d.LegendFontSizeComboBox, "8"},
        {d.LegendFrameWidthComboBox, "2"},
        {d.CirWheelComboBox, "Zoom"},
        {d.CirWheelCtrlComboBox, "Hor scroll"},
        {d.CirWheelShiftComboBox, "Vert scroll"},
        {d.CirWheelCtrlShiftComboBox, "None"},
        {d.TranWheelComboBox, "Hor zoom"},
        {d.TranWheelCtrlComboBox, "Vert zoom"},
        {d.TranWheelShiftComboBox, "Hor scroll"},
        {d.TranWheelCtrlShiftComboBox, "Vert scroll"},
    };
    for (const auto& [box, text] : shown)
        EXPECT_EQ(box->currentText().toStdString(), text) << box->objectName().toStdString();
    // The new-component values: 1 kOhm, 1 nF, 1 uH and 0 V with 6 digits.
    EXPECT_EQ(d.CirElemREdit->text(), "1e+3");
    // Numbers are written with an exponent instead of a scale letter, although letters are
    // accepted when typed.
    EXPECT_EQ(d.CirElemCEdit->text(), "1e-9");
    EXPECT_EQ(d.CirElemLEdit->text(), "1e-6");
    EXPECT_EQ(d.CirElemVdEdit->text(), "0");
    EXPECT_EQ(d.DocAuthorEdit->text(), "Unknown");
    EXPECT_TRUE(d.CirWarningsCheckBox->isChecked());
    // The master switch for warnings is on by default, yet this single warning is off, so the
    // boxes do not simply follow it.
    EXPECT_FALSE(d.CirWarningCheckBox[2]->isChecked());
    EXPECT_TRUE(d.LegendColorTextCheckBox->isChecked());
    EXPECT_FALSE(d.LegendColorBoxCheckBox->isChecked());
    // The colour lists in their order, with the colours of the scheme in use.
    ASSERT_EQ(d.CirColorsListBox->count(), 9);
    EXPECT_EQ(d.CirColorsListBox->item(4)->text(), "Text");
    EXPECT_EQ(ListColor(d.CirColorsListBox, 4), Preferences.CirFont.color);
    // Asserted, not expected, because item() returns null past the end and the next line would use
    // it. Five rows come before the traces, so "New trace 8" stands in row 5 + 7 = 12.
    ASSERT_EQ(d.TranColorsListBox->count(), 13);
    EXPECT_EQ(d.TranColorsListBox->item(12)->text(), "New trace 8");
    EXPECT_EQ(ListColor(d.TranColorsListBox, 12), 0x008000u);
    ASSERT_EQ(d.LegendColorsListBox->count(), 5);
    EXPECT_EQ(d.LegendColorsListBox->item(4)->text(), "Frame");
    EXPECT_FALSE(d.ApplyBtn->isEnabled());
    // A single changed control is enough to enable Apply.
    d.CirGridCheckBox->click();
    EXPECT_TRUE(d.ApplyBtn->isEnabled());
}

TEST_F(EditPreferencesFormTest, AGridlineIntervalIsReadThroughApply) {
    Start();
    TEditPreferencesForm& d = Open();
    // Typed as text, without choosing an entry of the list. The blanks around the number are
    // ignored.
    d.TranVertSizeComboBox->setEditText(" 175 ");
    EXPECT_TRUE(d.ApplyBtn->isEnabled());
    d.ApplyBtn->click();
    EXPECT_EQ(Preferences.TranVertSize, 175);
    EXPECT_FALSE(d.ApplyBtn->isEnabled());
}

TEST_F(EditPreferencesFormTest, WidthsOutsideTheListAreCorrectedAndValuesReadWithScaleLetters) {
    Start();
    Preferences.CirWireWidth = 9; // the list offers 1 to 8
    TEditPreferencesForm& d = Open();
    // No entry matches 9, so the list has no selection. Opening alone does not correct the stored
    // width; Apply does that below.
    EXPECT_EQ(d.CirLineWidthComboBox->currentIndex(), -1);
    // The letter scales the number: 2.2k is 2200, 2.2n is 2.2e-9, and 10m is 0.01, so a small m
    // means a thousandth.
    d.CirElemREdit->setText("2.2k");
    d.CirElemCEdit->setText("2.2n");
    d.CirElemLEdit->setText("10m");
    d.CirElemVdEdit->setText("0");
    d.Apply();
    EXPECT_EQ(Preferences.CirWireWidth, 1);
    EXPECT_EQ(d.CirLineWidthComboBox->currentText(), "1");
    EXPECT_DOUBLE_EQ(Preferences.CirElemR, 2200.0);
    EXPECT_DOUBLE_EQ(Preferences.CirElemC, 2.2e-9);
    EXPECT_DOUBLE_EQ(Preferences.CirElemL, 0.01);
    // 0 is a valid Vd, whereas R must be greater than 0.
    EXPECT_EQ(Preferences.CirElemVd, 0.0);
}

// A typed number that was no number, or out of range, was stored as a default or a bound
// without a word ("abc" as 100, 5 as 20, a resistance of 0 as 1000, a text as nothing).
TEST_F(EditPreferencesFormTest, ARefusedEntrySaysWhyOnceOnItsPageAndShowsTheStoredValue) {
    Start();
    // Both differ from the defaults, 150 and 1000, so an entry replaced by a default would not
    // pass for an unchanged one.
    Preferences.TranVertSize = 175;
    Preferences.CirElemR = 4700.0;
    TEditPreferencesForm& d = Open();
    // A copy taken after opening, so each later comparison is with what the controls showed at
    // first.
    const SPreferences before = Preferences;
    struct SCase {
        QWidget* field; // an editable list or an edit
        const char* typed;
        std::string message;
        QWidget* page;
        std::function<bool()> unchanged;
    };
    // Compares the preferences behind all the fields used in the table, so a refusal that changed
    // a neighbouring value is noticed as well.
    const auto same = [&before] {
        return Preferences.TranVertSize == before.TranVertSize &&
               Preferences.TranHorSize == before.TranHorSize &&
               Preferences.CirFont.size == before.CirFont.size &&
               Preferences.LegendFrameWidth == before.LegendFrameWidth &&
               Preferences.TranUpdateStatusTimer == before.TranUpdateStatusTimer &&
               Preferences.CirElemR == before.CirElemR && Preferences.CirElemC == before.CirElemC &&
               Preferences.CirElemVd == before.CirElemVd;
    };
    // Each field has its own limits: the vertical interval starts at 20, the horizontal one at 25.
    // "1e999" is written as a number but overflows a double, so it is refused as infinite, while
    // "lots" is no number at all. For Vd only values below 0 are refused.
    const SCase cases[] = {
        {d.TranVertSizeComboBox, "abc", "Vertical gridlines interval:\nNot a whole number",
         d.TranViewTabSheet, same},
        {d.TranVertSizeComboBox, "5", "Vertical gridlines interval:\n20 to 10000",
         d.TranViewTabSheet, same},
        {d.TranHorSizeComboBox, "20000", "Horizontal gridlines interval:\n25 to 10000",
         d.TranViewTabSheet, same},
        {d.TranHorSizeComboBox, "1.5", "Horizontal gridlines interval:\nNot a whole number",
         d.TranViewTabSheet, same},
        {d.CirFontSizeComboBox, "big", "Schematic font size:\nNot a whole number",
         d.CirViewTabSheet, same},
        {d.LegendFrameWidthComboBox, "", "Legend frame width:\nNot a whole number",
         d.LegendTabSheet, same},
        {d.TranStatusUpdateComboBox, "soon", "Status update interval:\nNot a whole number",
         d.TranTabSheet, same},
        {d.CirElemREdit, "0", "R <= 0", d.CirElemTabSheet, same},
        {d.CirElemREdit, "-1k", "R <= 0", d.CirElemTabSheet, same},
        {d.CirElemCEdit, "lots", "C:\nNot a number", d.CirElemTabSheet, same},
        {d.CirElemCEdit, "1e999", "C:\nInfinite value not allowed", d.CirElemTabSheet, same},
        {d.CirElemVdEdit, "-0.7", "Vd < 0", d.CirElemTabSheet, same},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // A case names either an editable list, whose inner line edit takes the text, or a plain
        // edit. Both are then handled the same way.
        auto* list = qobject_cast<QComboBox*>(c.field);
        auto* edit = list ? list->lineEdit() : qobject_cast<QLineEdit*>(c.field);
        ASSERT_NE(edit, nullptr);
        const QString stored = edit->text();
        // Another page is shown: the refusal shows the field's own.
        d.TreeView->setCurrentItem(d.TreeView->topLevelItem(0));
        // Makes sure that the case starts away from the field's page; otherwise the page check
        // after the refusal would prove nothing.
        ASSERT_EQ(d.PageControl->currentWidget(), d.PrefTabSheet);
        edit->setText(c.typed);
        // Stays alive for both attempts of the case and adds up their messages.
        kx9test::AnswerBoxes boxes;
        d.OkBtn->click();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "");
        EXPECT_EQ(boxes.seen[0].text, c.message);
        EXPECT_EQ(edit->text(), stored);
        EXPECT_TRUE(c.unchanged());
        // A refused entry keeps the dialog open even on OK, so the user can correct it.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.PageControl->currentWidget(), c.page);
        // The font dialog's Apply checks the same way, and once.
        edit->setText(c.typed);
        // The first refusal has put the stored text back, which is why the bad one was typed
        // again. The count of 2 includes the earlier message, so this attempt added exactly one.
        EXPECT_FALSE(d.Apply());
        EXPECT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(edit->text(), stored);
        EXPECT_TRUE(c.unchanged());
    }
}

TEST_F(EditPreferencesFormTest, ApplyWritesAFileThatReadsBackTheSame) {
    Start();
    TEditPreferencesForm& d = Open();
    // Stands in for the colour dialog. The three bytes of 0x123456 differ, so a swapped order of
    // red and blue would be seen.
    d.EditColor = [](TColor& c) {
        c = 0x123456;
        return true;
    };
    d.AppBeepCheckBox->setChecked(false);
    d.DocAuthorEdit->setText("Ada");
    // The list starts at width 1, so index 2 stores a width of 3.
    d.CirLineWidthComboBox->setCurrentIndex(2);
    d.CirGridCheckBox->setChecked(false);
    d.CirElemLEdit->setText("4.7m");
    d.CirWarningCheckBox[2]->setChecked(true);
    d.CirWheelCtrlShiftComboBox->setCurrentIndex(3);
    d.TranWheelComboBox->setCurrentIndex(0);
    d.TranHorSizeComboBox->setEditText("250");
    d.LegendColorBoxCheckBox->setChecked(true);
    d.TranStatusUpdateComboBox->setEditText("300");
    d.TranColorsListBox->setCurrentRow(5); // "New trace 1"
    // The signal is sent directly, so no mouse position is needed. It carries the current item,
    // which is why the row is selected first.
    emit d.TranColorsListBox->itemDoubleClicked(d.TranColorsListBox->currentItem());
    EXPECT_EQ(ListColor(d.TranColorsListBox, 5), 0x123456u);
    ASSERT_TRUE(d.Apply());
    ASSERT_TRUE(QFile::exists(QString::fromStdString(form->PrefFileName)));

    // Wipes the values in memory, so whatever is found below was read from the file.
    Preferences = SPreferences{};
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(form->PrefFileName, nullptr, prev));
    EXPECT_FALSE(Preferences.AppBeep);
    EXPECT_EQ(Preferences.DocAuthor, "Ada");
    EXPECT_EQ(Preferences.CirWireWidth, 3);
    EXPECT_FALSE(Preferences.CirShowGrid);
    EXPECT_DOUBLE_EQ(Preferences.CirElemL, 4.7e-3);
    EXPECT_TRUE(Preferences.CirWarning[2]);
    EXPECT_EQ(Preferences.CirWheelCtrlShift, 3);
    EXPECT_EQ(Preferences.TranWheel, 0);
    EXPECT_EQ(Preferences.TranHorSize, 250);
    EXPECT_TRUE(Preferences.LegendColorBox);
    EXPECT_EQ(Preferences.TranUpdateStatusTimer, 300);
    // Row 5 of the list is trace 0: the rows before it hold the other graph colours.
    EXPECT_EQ(Preferences.TranTraceColor[0], 0x123456u);
    EXPECT_EQ(Preferences.TranTraceColor[1], 0xFFFF00u); // the others as they were
}

TEST_F(EditPreferencesFormTest, AFailedSaveSaysSoAndKeepsTheNewValues) {
    Start();
    // The folder does not exist, so the file cannot be created. The name has to be replaced before
    // Apply, which writes to it.
    form->PrefFileName = Path("no such folder/kx9_vora.kxp");
    TEditPreferencesForm& d = Open();
    d.TranHorSizeComboBox->setEditText("300");
    {
        kx9test::AnswerBoxes boxes;
        // False here means that the file was not written. The values have been taken over all the
        // same, unlike after a refused entry, where nothing is stored.
        EXPECT_FALSE(d.Apply());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Preferences");
        // Only the start of the message is fixed; a reason may follow it.
        EXPECT_EQ(
            boxes.seen[0].text.rfind("Cannot save KX9 Preferences:\n" + form->PrefFileName, 0), 0u)
            << boxes.seen[0].text;
    }
    EXPECT_EQ(Preferences.TranHorSize, 300);
    // OK closes whatever the save gave.
    d.TranHorSizeComboBox->setEditText("350");
    {
        kx9test::AnswerBoxes boxes;
        d.OkBtn->click();
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    // A failed save does not hold the dialog open, whereas a refused entry does.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Preferences.TranHorSize, 350);
}

TEST_F(EditPreferencesFormTest, TheListsTextColourWinsOverTheFontDialogs) {
    Start();
    TEditPreferencesForm& d = Open();
    // Stands in for the font dialog, closed with OK. It also hands back a colour, 0x0000FF, which
    // the colour list is to overrule.
    d.RunFontDialog = [](kx9::CFont& font, const std::function<void(const kx9::CFont&)>&) {
        font.name = "Serif";
        font.size = 14;
        font.bold = true;
        font.color = 0x0000FF;
        return true;
    };
    d.EditColor = [](TColor& c) {
        c = 0x00AA00;
        return true;
    };
    d.CirFontBtn->click();
    // The chosen font shows in the controls at once, while Preferences wait for Apply.
    EXPECT_EQ(d.CirFontSizeComboBox->currentText(), "14");
    EXPECT_TRUE(d.ApplyBtn->isEnabled());
    d.CirColorsListBox->setCurrentRow(4); // "Text"
    // The colour picked in the list, 0x00AA00, is the one stored; name, size and weight still come
    // from the font dialog.
    emit d.CirColorsListBox->itemDoubleClicked(d.CirColorsListBox->currentItem());
    d.Apply();
    EXPECT_EQ(Preferences.CirFont.name, "Serif");
    EXPECT_EQ(Preferences.CirFont.size, 14);
    EXPECT_TRUE(Preferences.CirFont.bold);
    EXPECT_EQ(Preferences.CirFont.color, 0x00AA00u);
}

TEST_F(EditPreferencesFormTest, TheFontDialogsApplyStoresAndSavesAtOnce) {
    Start();
    TEditPreferencesForm& d = Open();
    d.DocAuthorEdit->setText("Grace");
    // Presses Apply in the font dialog and then cancels it. What was applied must survive the
    // false that is returned.
    d.RunFontDialog = [](kx9::CFont& font, const std::function<void(const kx9::CFont&)>& apply) {
        kx9::CFont shown = font;
        shown.size = 16;
        apply(shown);
        return false; // then cancelled
    };
    d.TranFontBtn->click();
    EXPECT_EQ(d.TranFontSizeComboBox->currentText(), "16");
    EXPECT_EQ(Preferences.TranFont.size, 16);
    // The font dialog's Apply stores the whole preferences dialog, so the author typed before goes
    // along with the font.
    EXPECT_EQ(Preferences.DocAuthor, "Grace");
    EXPECT_FALSE(d.ApplyBtn->isEnabled());
    // Cleared before loading, so the size of 16 proves that the file was written too, without any
    // Apply in the preferences dialog itself.
    Preferences = SPreferences{};
    AnsiString prev;
    ASSERT_TRUE(LoadPreferencesFile(form->PrefFileName, nullptr, prev));
    EXPECT_EQ(Preferences.TranFont.size, 16);
}

TEST_F(EditPreferencesFormTest, EnterAtTheResetAndSchemeQuestionsKeepsThePreferences) {
    Start();
    TEditPreferencesForm& d = Open();
    for (QToolButton* button : {d.ResetBtn, d.ResetWhiteBtn, d.ResetBWBtn, d.ResetBlacktBtn}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Values that neither the schemes nor the reset would leave: the schemes' backgrounds are
        // black or white, and the default interval is 150.
        Preferences.CirBckColor = 0x0000AA;
        Preferences.TranVertSize = 300;
        // Preferences were changed behind the open dialog, so its controls are brought into line
        // first.
        d.UpdateAllPref();
        // NoButton picks no answer, as Enter does, so the box's default button decides. That has
        // to be No, for all four buttons.
        kx9test::AnswerBoxes boxes({QMessageBox::NoButton});
        button->click();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].byDefault, QMessageBox::No);
        EXPECT_EQ(Preferences.CirBckColor, 0x0000AAu);
        EXPECT_EQ(Preferences.TranVertSize, 300);
    }
}

TEST_F(EditPreferencesFormTest, ResetAndSchemesAskFirstAndWriteNoFile) {
    Start();
    TEditPreferencesForm& d = Open();
    struct SButton {
        QToolButton* button;
        const char* title;
        const char* text;
        TColor cirBck, tranTrace1;
    };
    const SButton buttons[] = {
        {d.ResetWhiteBtn, "Color scheme", "Set color scheme to Color with white background?",
         0xFFFFFF, 0x008000},
        {d.ResetBWBtn, "Color scheme", "Set color scheme to Grayscale?", 0xFFFFFF, 0x222222},
        {d.ResetBlacktBtn, "Color scheme", "Set color scheme to Color with black background?",
         0x000000, 0xFFFF00},
    };
    for (const SButton& b : buttons) {
        SCOPED_TRACE(b.text);
        // Set again for each scheme, so that the colour after No and the colour after Yes can be
        // told from each other and from the previous scheme's.
        Preferences.CirBckColor = 0x0000AA;
        d.UpdateAllPref();
        {
            // The recorder lives in a block of its own, so the next one starts with an empty list
            // and its own answer.
            kx9test::AnswerBoxes boxes({QMessageBox::No});
            b.button->click();
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].title, b.title);
            EXPECT_EQ(boxes.seen[0].text, b.text);
        }
        EXPECT_EQ(Preferences.CirBckColor, 0x0000AAu);
        {
            kx9test::AnswerBoxes boxes({QMessageBox::Yes});
            b.button->click();
            EXPECT_EQ(boxes.seen.size(), 1u);
        }
        EXPECT_EQ(Preferences.CirBckColor, b.cirBck);
        EXPECT_EQ(Preferences.TranTraceColor[1], b.tranTrace1);
        // Row 0 of the schematic's list is the background; the list has to follow the scheme
        // without being opened again.
        EXPECT_EQ(ListColor(d.CirColorsListBox, 0), b.cirBck);
        // A scheme goes straight into Preferences, so nothing is left for Apply to store.
        EXPECT_FALSE(d.ApplyBtn->isEnabled());
    }
    // The reset: the defaults, the colours kept.
    Preferences.TranVertSize = 300;
    // With the interval of 300, a second value off its default of 1, so the reset is seen to reach
    // the schematic's settings as well as the graphs'.
    Preferences.CirWireWidth = 4;
    d.UpdateAllPref();
    {
        kx9test::AnswerBoxes boxes({QMessageBox::No});
        d.ResetBtn->click();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Preferences");
        EXPECT_EQ(boxes.seen[0].text, "Reset all preferences to default?");
    }
    EXPECT_EQ(Preferences.TranVertSize, 300);
    {
        kx9test::AnswerBoxes boxes({QMessageBox::Yes});
        d.ResetBtn->click();
    }
    EXPECT_EQ(Preferences.TranVertSize, 150);
    EXPECT_EQ(Preferences.CirWireWidth, 1);
    EXPECT_EQ(d.TranVertSizeComboBox->currentText(), "150");
    // The loop above ended with the black scheme, so its background is the one in use and must
    // survive the reset.
    EXPECT_EQ(Preferences.CirBckColor, 0x000000u);
    // Neither writes the file; the next Apply or the exit does.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(form->PrefFileName)));
}

TEST_F(EditPreferencesFormTest, ASchemeRecoloursTheOpenGraphWindowAtOnce) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    CCmp* r = doc->m_doc->cmps->AddCmp("R_R");
    CTraces& traces = *doc->m_doc->tran->traces;
    // All three traces start with the same colour, one that is not in the grey scheme, so the
    // different greys below can only come from the scheme.
    for (const char* name : {"V(R1)", "I(R1)", "P(R1)"})
        kx9test::AddTrace(traces, TRACE_V, r->id, name)->color = 0x0000FF;
    doc->OpenTran(true);
    auto* graph = dynamic_cast<TGraphWinBase*>(doc->m_tranWin.get());
    ASSERT_NE(graph, nullptr);
    // Share of pure white pixels in the plot as it is now; the mask drops the alpha byte. A null
    // image gives 0 instead of dividing by its zero size.
    auto whiteShare = [graph] {
        const QImage& img = graph->PlotImage();
        long white = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                white += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        return img.isNull() ? 0.0 : double(white) / (double(img.width()) * img.height());
    };
    EXPECT_LT(whiteShare(), 0.5); // the black scheme of the first start

    TEditPreferencesForm& d = Open();
    {
        kx9test::AnswerBoxes boxes({QMessageBox::Yes});
        d.ResetBWBtn->click();
    }
    const TColor grey[3] = {0x000000, 0x222222, 0x444444};
    // Open traces are recoloured by their position: trace 0 turns black, 1 gets 0x222222 and 2
    // gets 0x444444.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(traces.traces[i]->color, grey[i]) << i;
    // The plot is fetched again here, without reopening the window, so it must have been redrawn
    // on the new background.
    EXPECT_GT(whiteShare(), 0.5);
    d.hide();
}

// The open schematic kept the black scheme's yellow text and cyan parts on the white scheme's
// background.
TEST_F(EditPreferencesFormTest, ASchemeRecoloursTheOpenSchematic) {
    Start();
    form->FileNewDoc();
    CGuiDoc* doc = form->ActiveGuiDoc;
    ASSERT_NE(doc, nullptr);
    CCmp* r = doc->m_doc->cmps->AddCmp("R_R");
    auto element = std::make_unique<CElement>();
    element->SetCmp(r);
    // The plain pointer is taken before the sheet becomes the owner, since the unique_ptr is empty
    // after the move. The sheet keeps the object alive for the checks.
    CPct* part = element.get();
    doc->GetSheet(0)->Pcts()->AddPct(std::move(element));
    auto wire = std::make_unique<CWire>(TPoint{0, 4}, TPoint{4, 4});
    CPct* line = wire.get();
    doc->GetSheet(0)->Pcts()->AddPct(std::move(wire));
    // The black scheme of the first start: cyan parts, yellow text (blue-green-red order).
    ASSERT_EQ(part->m_elemColor, 0xFFFF00u);
    ASSERT_EQ(part->m_textColor, 0x00FFFFu);

    TEditPreferencesForm& d = Open();
    {
        kx9test::AnswerBoxes boxes({QMessageBox::Yes});
        d.ResetWhiteBtn->click();
    }
    // The white scheme's blue parts, black text and green wires.
    for (const CPct* o : {part, line}) {
        // Part and wire each carry the full set of colours, so the same four values are expected
        // of both, whichever of them they draw with.
        EXPECT_EQ(o->m_elemColor, 0xFF0000u);
        EXPECT_EQ(o->m_textColor, 0x000000u);
        EXPECT_EQ(o->m_wireColor, 0x008000u);
        EXPECT_EQ(o->m_groundColor, 0x008000u);
    }
    d.hide();
}

TEST_F(EditPreferencesFormTest, TheLibraryEditorDropsChangesNotApplied) {
    Start();
    Preferences.AppLib = "/lib/one";
    TEditPreferencesForm& d = Open();
    EXPECT_EQ(d.LibPaths, "/lib/one");
    EXPECT_EQ(d.AppLibMemo->toPlainText(), "/lib/one");
    std::string caption;
    AnsiString answer = "/lib/one\n/lib/two";
    bool accept = true;
    // Stands in for the library editor. answer and accept are captured by reference, so the test
    // can switch from Cancel to OK without replacing the function.
    d.EditLibraries = [&](QWidget* parent, const AnsiString& c, AnsiString& text) {
        EXPECT_EQ(parent, &d);
        caption = c;
        if (accept) text = answer;
        return accept;
    };
    // Cancelled: nothing changes.
    accept = false;
    // An edit not yet applied, used as a marker: it survives a cancelled editor and is lost after
    // a confirmed one.
    d.DocAuthorEdit->setText("Linus");
    d.EditLibBtn->click();
    EXPECT_EQ(caption, "Edit Libraries");
    EXPECT_EQ(d.DocAuthorEdit->text(), "Linus");
    EXPECT_TRUE(d.ApplyBtn->isEnabled());
    // Confirmed: the list is taken and the controls show the preferences again.
    accept = true;
    d.EditLibBtn->click();
    EXPECT_EQ(d.LibPaths, "/lib/one\n/lib/two");
    EXPECT_EQ(d.AppLibMemo->toPlainText(), "/lib/one\n/lib/two");
    // Reading the preferences back into the controls throws the typed "Linus" away, so the stored
    // author shows again.
    EXPECT_EQ(d.DocAuthorEdit->text(), "Unknown");
    // Still enabled after that refresh, because the new library list differs from the stored one
    // and waits for Apply.
    EXPECT_TRUE(d.ApplyBtn->isEnabled());
    EXPECT_EQ(Preferences.AppLib, "/lib/one");
    d.Apply();
    EXPECT_EQ(Preferences.AppLib, "/lib/one\n/lib/two");
    // The same list again: nothing to apply.
    d.EditLibBtn->click();
    // The editor hands back the list that was just applied. Confirming refreshes the controls, and
    // with no difference left the button goes off.
    EXPECT_FALSE(d.ApplyBtn->isEnabled());
}

TEST_F(EditPreferencesFormTest, WarningsSwitchTheirFourBoxes) {
    Start();
    TEditPreferencesForm& d = Open();
    ASSERT_TRUE(d.CirWarningsCheckBox->isChecked());
    // click() switches the box over, and the dependent boxes follow at once, before any Apply.
    // They are only disabled, so their own settings are not the question here.
    d.CirWarningsCheckBox->click();
    EXPECT_TRUE(d.ApplyBtn->isEnabled());
    for (QCheckBox* box : d.CirWarningCheckBox)
        EXPECT_FALSE(box->isEnabled());
    d.Apply();
    EXPECT_FALSE(Preferences.CirWarnings);
    d.CirWarningsCheckBox->click();
    for (QCheckBox* box : d.CirWarningCheckBox)
        EXPECT_TRUE(box->isEnabled());
}

TEST(EditPreferencesFormLayout, EveryPageFitsAtTheDefaultFontAndALargerOne) {
    // This test runs without the main form and builds its own dialogs, but they share the global
    // Preferences, which are put back at the end.
    const SPreferences keep = Preferences;
    static const char* const kPages[] = {
        "PrefTabSheet",     "AppTabSheet",     "LibTabSheet",       "DocTabSheet",
        "CirViewTabSheet",  "CirElemTabSheet", "WarningsTabSheet",  "CirMouseTabSheet",
        "TranViewTabSheet", "LegendTabSheet",  "TranMouseTabSheet", "TranTabSheet"};
    // Twelve pages at two fonts make 24 layouts, each with a newly built dialog, so no size is
    // carried over from another page.
    for (const char* page : kPages) {
        for (const bool larger : {false, true}) {
            std::optional<kx9test::CLargerAppFont> font;
            // Before the dialog is built, since its size and layout depend on the font in use at
            // that time.
            if (larger) font.emplace();
            const kx9test::SDialogCase c{page,
                                         [page] {
                                             auto d = std::make_unique<TEditPreferencesForm>();
                                             // The start page is chosen before the dialog is
                                             // shown, which is when it is used. The table holds
                                             // names because a page exists only once its dialog
                                             // does.
                                             d->StartPage = d->PageNamed(page);
                                             return std::unique_ptr<QDialog>(std::move(d));
                                         },
                                         {597, 377}};
            kx9test::ExpectLaidOut(c, larger ? "larger" : "default");
        }
    }
    Preferences = keep;
}

} // namespace
} // namespace edit_preferences_form_test
