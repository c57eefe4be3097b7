/*
 * Hands a table of schematic dialogs to the shared layout check, which is run on them at two
 * fonts. Each case holds a name, a function that builds the dialog, a size and, for one, a step
 * that prepares it.
 */
#include "support/gui/DialogLayout.h"

#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/LabelNameForm.h"
#include "gui/schematic/RenameForm.h"
#include "gui/schematic/SheetsForm.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace dialog_layout_test {
namespace {

using kx9test::SDialogCase;

// The dialogs over a document with two sheets, a label and a resistor.
TEST(SchematicDialogLayout, NothingOverlapsOrClipsAtTheDefaultFontAndALargerOne) {
    CGuiDoc doc;
    doc.m_doc->cmps->AddLabel("Label1");
    doc.m_doc->cmps->AddCmp("R_R");
    doc.m_sheets->AddSheet("Second sheet");
    // Holds the document by reference, so the document has to outlive the cases.
    auto labelName = [&doc] {
        auto form = std::make_unique<TLabelNameForm>();
        form->m_doc = &doc;
        return std::unique_ptr<QDialog>(std::move(form));
    };
    // The cast to TLabelNameForm in the last case holds because labelName builds exactly that
    // form.
    const SDialogCase cases[] = {
        {"sheets", [&doc] { return std::make_unique<TSheetsForm>(&doc); }, {0, 0}},
        {"rename",
         [] {
             auto form = std::make_unique<TRenameForm>();
             // Filled in before the form is handed over, so its texts are already set.
             form->InitRename("Sheet", "Rename sheet Second sheet",
                              "Enter new sheet name:", "Second sheet");
             return std::unique_ptr<QDialog>(std::move(form));
         },
         {250, 0}},
        {"label name", labelName, {0, 0}},
        {"label name with the longest message",
         labelName,
         {0, 0},
         [](QDialog* d) { static_cast<TLabelNameForm*>(d)->NameEdit->setText("R1"); }},
    };
    kx9test::ExpectLaidOutAtBothFonts(cases);
}

} // namespace
} // namespace dialog_layout_test
