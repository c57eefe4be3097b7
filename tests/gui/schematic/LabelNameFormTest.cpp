/*
 * Puts a real TLabelNameForm on screen and drives it with simulated keys, clipboard pastes and
 * mouse clicks, then reads its widgets back. The fixture fills a document, hands it to the form
 * and shows it, so a test starts from a freshly filled dialog. The name field is the source of the
 * rest: after a change of its text the message, its colour, the OK button and the selected list
 * row have to agree with it. The widgets need a running QApplication, which the fixture does not
 * create.
 */
#include "gui/schematic/LabelNameForm.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace label_name_form_test {
namespace {

// A document with the labels Label1 and Label2, a resistor R1 and a variable gain.
class LabelNameFormTest : public ::testing::Test {
protected:
    // Declared before the form, so that it is destroyed after it: the form keeps a pointer to this
    // document.
    CGuiDoc doc;
    TLabelNameForm form;

    void SetUp() override {
        CCmps& cmps = *doc.m_doc->cmps;
        ASSERT_GE(cmps.AddLabel("Label1"), 0);
        ASSERT_GE(cmps.AddLabel("Label2"), 0);
        ASSERT_NE(cmps.AddCmp("R_R"), nullptr);
        ASSERT_GE(cmps.AddVariable("gain"), 0);
        // The document has to be set before show(), because the proposed name and the list are
        // expected to be there once the form is visible.
        form.m_doc = &doc;
        form.show();
        QCoreApplication::processEvents();
    }

    // Row 0 is the proposed name and the existing labels follow, so the fixture's document gives
    // "Label3,Label1,Label2".
    std::string Items() const {
        std::string items;
        for (int i = 0; i < form.LabelsListBox->count(); ++i)
            items += (i ? "," : "") + form.LabelsListBox->item(i)->text().toStdString();
        return items;
    }
    // The row of the first selected item, or -1 when nothing is selected, the same convention as
    // SCase::selected.
    int Selected() const {
        const auto selected = form.LabelsListBox->selectedItems();
        return selected.isEmpty() ? -1 : form.LabelsListBox->row(selected.front());
    }
};

TEST_F(LabelNameFormTest, ProposesTheFirstFreeLabelNameAndListsTheExistingLabels) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Place label");
    EXPECT_EQ(form.NameEdit->text().toStdString(), "Label3");
    // The whole proposal is selected, so the first key typed replaces it.
    EXPECT_EQ(form.NameEdit->selectedText().toStdString(), "Label3");
    EXPECT_EQ(Items(), "Label3,Label1,Label2");
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(form.ErrorLabel->text().toStdString(), "New label");
    EXPECT_EQ(form.ErrorColor(), TLabelNameForm::kTextColor);
    EXPECT_TRUE(form.OkBtn->isEnabled());
    EXPECT_EQ(form.Label1->text().toStdString(), "Name");
    EXPECT_EQ(form.Label3->text().toStdString(), "Select label:");
}

TEST_F(LabelNameFormTest, TextsColoursAndOkFollowTheName) {
    struct SCase {
        const char* typed;
        const char* text;
        TColor colour;
        bool ok;
        int selected; // the list item selected, -1 none
    };
    // The rows count in the list Label3, Label1, Label2. Case and outer spaces do not matter, so "
    // LABEL2 " finds row 2. "label3" selects row 0 and still counts as new, since that row is only
    // the proposal. A reserved name changes the message and colour but leaves OK enabled, unlike a
    // name taken by a component.
    const SCase cases[] = {
        {"label1", "Existing label", TLabelNameForm::kTextColor, true, 1},
        {"  LABEL2 ", "Existing label", TLabelNameForm::kTextColor, true, 2},
        {"label3", "New label", TLabelNameForm::kTextColor, true, 0},
        {"Out", "New label", TLabelNameForm::kTextColor, true, -1},
        {"r1", "The name is already used by another component", TLabelNameForm::kErrorColor, false,
         -1},
        {"GAIN", "The name is already used by another component", TLabelNameForm::kErrorColor,
         false, -1},
        {"pi", "This is reserved constant name", TLabelNameForm::kReservedColor, true, -1},
        {"High", "This is reserved constant name", TLabelNameForm::kReservedColor, true, -1},
        {"   ", "No name", TLabelNameForm::kErrorColor, false, -1},
        {"", "No name", TLabelNameForm::kErrorColor, false, -1},
        {"2a", "New label", TLabelNameForm::kTextColor, true, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        // Empties the field first, or the typed text would be added to that of the previous case.
        // For the empty case no key follows, and the deletion alone has to give "No name".
        form.NameEdit->selectAll();
        QTest::keyClick(form.NameEdit, Qt::Key_Delete);
        QTest::keyClicks(form.NameEdit, c.typed);
        EXPECT_EQ(form.ErrorLabel->text().toStdString(), c.text);
        EXPECT_EQ(form.ErrorColor(), c.colour);
        EXPECT_EQ(form.OkBtn->isEnabled(), c.ok);
        if (c.selected >= 0)
            EXPECT_EQ(Selected(), c.selected);
        else
            EXPECT_EQ(Selected(), -1);
    }
}

TEST_F(LabelNameFormTest, ANameWithALineEndOrMarkupIsRefusedAndKeptAsPasted) {
    const char* const pasted[] = {
        "<KX9><Sheet name=\"Main\"/></KX9>", "Label\nOut", "Out\r\nIn", "a<b", "a>b",
    };
    for (const char* text : pasted) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        form.NameEdit->selectAll();
        QApplication::clipboard()->setText(text);
        form.NameEdit->paste();
        const std::string shown = form.NameEdit->text().toStdString();
        // One refused character left in the field is enough here; the exact text after the paste
        // is not compared.
        EXPECT_NE(shown.find_first_of("\r\n<>"), std::string::npos) << shown;
        EXPECT_EQ(form.ErrorLabel->text().toStdString(),
                  "A name cannot hold a line end, '<' or '>'");
        EXPECT_EQ(form.ErrorColor(), TLabelNameForm::kErrorColor);
        EXPECT_FALSE(form.OkBtn->isEnabled());
        // Enter does not close the dialog with that name.
        QTest::keyClick(form.NameEdit, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.NameEdit->text().toStdString(), shown);
    }
}

TEST_F(LabelNameFormTest, PickingAnExistingLabelTakesItsNameAndOkGivesTheTrimmedName) {
    QListWidgetItem* label2 = form.LabelsListBox->item(2);
    // The item rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list widget itself.
    const QRect r = form.LabelsListBox->visualItemRect(label2);
    QTest::mouseClick(form.LabelsListBox->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(form.NameEdit->text().toStdString(), "Label2");
    EXPECT_EQ(form.ErrorLabel->text().toStdString(), "Existing label");
    EXPECT_EQ(Selected(), 2);

    form.NameEdit->setText("  Vout ");
    EXPECT_EQ(form.Name(), "Vout");
    QTest::mouseClick(form.OkBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Shown again in a document that got Label3: the proposal moves on.
    ASSERT_GE(doc.m_doc->cmps->AddLabel("Label3"), 0);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.NameEdit->text().toStdString(), "Label4");
    // Vout was accepted above and is still not listed: closing the form with OK does not add the
    // label to the document.
    EXPECT_EQ(Items(), "Label4,Label1,Label2,Label3");
}

} // namespace
} // namespace label_name_form_test
