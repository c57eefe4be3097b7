#include "blocks/ElemDll.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiWindows.h"
#include "gui/editors/EditCmpForm.h"
#include "support/TempFolder.h"
#include "support/gui/SheetDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace edit_cmp_ok_test {
namespace {

// Undo records survive saving while a test lives.
struct KeepUndo {
    bool was = Preferences.DocClearUndo;
    KeepUndo() { Preferences.DocClearUndo = false; }
    ~KeepUndo() { Preferences.DocClearUndo = was; }
};

// The editor behind the shell's hook, driven while it is shown modally.
struct Hooked : kx9test::SheetDriver {
    TEditCmpForm form;
    KeepUndo keep;

    Hooked() { form.SetShellHooks(); }
    // Opens the editor on the component through the document's command; act runs once the
    // dialog is shown and must close it.
    bool Edit(CCmp* cmp, const std::function<void(TEditCmpForm&)>& act, bool recordUndo = true) {
        bool ran = false;
        QTimer::singleShot(0, &form, [&] {
            ran = form.isVisible() && QApplication::activeModalWidget() == &form;
            act(form);
            if (form.isVisible()) form.reject(); // a failed step must not hang the test
        });
        const bool done = doc.EditCmp(true, cmp->id, recordUndo, nullptr);
        EXPECT_TRUE(ran);
        return done;
    }
    static void Click(TEditCmpForm& f, int x, int y) {
        QTest::mouseClick(f.CmpPaintBox, Qt::LeftButton, {}, QPoint(x + 50, y + 50));
    }
};

int OutputRow(const TEditCmpForm& f) {
    for (int i = 0; i < 32; ++i)
        if (f.m_pins.Right(i)) return i;
    return 0;
}

class EditCmpOk : public kx9test::TempFolderTest {
protected:
    std::string Saved(CGuiDoc& doc, const char* name) {
        doc.m_modifiedDate = "2026-12-15 12:00:00";
        EXPECT_TRUE(doc.SaveGuiDoc(Path(name)));
        return ReadBytes(Path(name));
    }
};

TEST_F(EditCmpOk, WritesTheSymbolIntoTheSavedDocumentAndUndoesAsOneStep) {
    Hooked h;
    CCmp* cmp = h.Place("X_C", {8, 4});
    ASSERT_NE(cmp, nullptr);
    const std::string before = Saved(h.doc, "before.kx9");
    const int undoPos = h.doc.m_undoPos;
    ASSERT_TRUE(h.Edit(cmp, [](TEditCmpForm& f) {
        f.HComboBox->setCurrentIndex(3);               // height 4
        Hooked::Click(f, -6, 32);                      // left row 1 off
        Hooked::Click(f, -6, 96);                      // left row 3 on
        Hooked::Click(f, 100, 96);                     // right row 3 on
        Hooked::Click(f, 64, 128 + 6);                 // the clock at column 1
        Hooked::Click(f, 64, 128 + 32);                // inverted
        f.DefaultCheckBox->click();                    // the user's own names
        f.NamesInMemo->setPlainText("a\nb c");         // one short
        f.NamesOutMemo->setPlainText("p\nq\nr\ns\nt"); // one too many
        f.OkBtn->click();
    }));
    const CCustomElemType& s = *cmp->custom;
    EXPECT_EQ(s.w, 2);
    EXPECT_EQ(s.h, 4);
    EXPECT_EQ(s.left[0], 0b1101u);
    EXPECT_EQ(s.right[0], 0b1111u);
    EXPECT_EQ(s.bottom, 0b10u);
    EXPECT_EQ(s.in_names, "a,\"b c\",");
    EXPECT_EQ(s.out_names, "p,q,r,s");
    EXPECT_FALSE(s.default_names);
    EXPECT_EQ(cmp->view, 1);
    EXPECT_EQ(h.form.NamesOutMemo->toPlainText(), "p\nq\nr\ns"); // the extra line went
    EXPECT_EQ(cmp->node_count, 3 + 4 + 1);                       // rebuilt from the symbol
    EXPECT_TRUE(h.doc.m_modified);
    EXPECT_EQ(h.doc.m_undoPos, undoPos + 1);

    // Saved and read back: the same symbol.
    const std::string after = Saved(h.doc, "after.kx9");
    CGuiDoc back;
    ASSERT_TRUE(back.OpenGuiDoc(Path("after.kx9"))) << back.m_error;
    const CCmp* read = back.m_doc->cmps->GetCmp(cmp->id);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->custom, nullptr);
    const CCustomElemType& r = *read->custom;
    EXPECT_EQ(r.w, s.w);
    EXPECT_EQ(r.h, s.h);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(r.left[k], s.left[k]) << k;
        EXPECT_EQ(r.right[k], s.right[k]) << k;
    }
    EXPECT_EQ(r.bottom, s.bottom);
    EXPECT_EQ(r.top, s.top);
    EXPECT_EQ(r.in_names, s.in_names);
    EXPECT_EQ(r.out_names, s.out_names);
    EXPECT_EQ(r.default_names, s.default_names);
    EXPECT_EQ(read->view, 1);

    // One undo gives the file before the edit, redo the one after it (a save ends the redo).
    ASSERT_TRUE(h.doc.Undo(true, true));
    EXPECT_EQ(h.doc.m_undoPos, undoPos);
    ASSERT_TRUE(h.doc.Redo(true));
    EXPECT_EQ(Saved(h.doc, "redone.kx9"), after);
    ASSERT_TRUE(h.doc.Undo(true, true));
    EXPECT_EQ(Saved(h.doc, "undone.kx9"), before);
}

TEST_F(EditCmpOk, UndoKeepsWhatRebuildingTheSymbolResets) {
    // The symbol, the clock inversion and a gate's function come back; a code block's start
    // assignments and a library block's file and functions stay.
    for (const char* code : {"X_C", "X_DLL", "Y_CUSTOM"}) {
        Hooked h;
        CCmp* cmp = h.Place(code, {8, 4});
        ASSERT_NE(cmp, nullptr) << code;
        if (auto* block = dynamic_cast<CCodeBlock*>(cmp)) block->m_ic = "k=2";
        if (auto* dll = dynamic_cast<CElemDll*>(cmp)) {
            dll->m_dll = "filter.so";
            dll->m_main = "step";
        }
        const std::string before = Saved(h.doc, "before.kx9");
        ASSERT_TRUE(h.Edit(cmp, [](TEditCmpForm& f) {
            Hooked::Click(f, -6, 0);
            if (f.YFunctionComboBox->isVisible()) {
                f.YFunctionComboBox->setCurrentIndex(1);
                Hooked::Click(f, 32 * f.CurrentWidth() + 64, 32 * OutputRow(f));
            } else {
                Hooked::Click(f, 32, 32 * f.CurrentHeight() + 6);
                Hooked::Click(f, 32, 32 * f.CurrentHeight() + 32);
            }
            f.OkBtn->click();
        })) << code;
        EXPECT_EQ(cmp->view, 1) << code;
        const std::string after = Saved(h.doc, "after.kx9");
        ASSERT_NE(after, before) << code;
        ASSERT_TRUE(h.doc.Undo(true, true)) << code;
        EXPECT_EQ(Saved(h.doc, "undone.kx9"), before) << code;
    }
}

TEST_F(EditCmpOk, CancelLeavesTheComponentAndRecordsNothing) {
    Hooked h;
    CCmp* cmp = h.Place("X_C", {8, 4});
    ASSERT_NE(cmp, nullptr);
    const std::string before = Saved(h.doc, "before.kx9");
    const int undoPos = h.doc.m_undoPos;
    h.doc.m_modified = false;
    EXPECT_TRUE(h.Edit(cmp, [](TEditCmpForm& f) {
        Hooked::Click(f, -6, 0);
        f.CancelBtn->click();
    }));
    EXPECT_EQ(h.doc.m_undoPos, undoPos);
    EXPECT_FALSE(h.doc.m_modified);
    EXPECT_EQ(Saved(h.doc, "after.kx9"), before);
}

TEST_F(EditCmpOk, TheHookOpensEveryShapedFamily) {
    for (const char* code : {"F_CUSTOM", "Y_FUNCTION", "Y_BUS", "L_CUSTOM", "W_CUSTOM", "X_CUSTOM",
                             "X_KX9", "X_C", "X_DLL", "Y_CUSTOM"}) {
        Hooked h;
        CCmp* cmp = h.Place(code, {8, 4});
        ASSERT_NE(cmp, nullptr) << code;
        bool found = false;
        EXPECT_TRUE(h.doc.EditCmp(false, cmp->id, true, &found)) << code;
        EXPECT_TRUE(found) << code;
        const int undoPos = h.doc.m_undoPos;
        std::string caption;
        bool okEnabled = false;
        EXPECT_TRUE(h.Edit(cmp, [&](TEditCmpForm& f) {
            caption = f.windowTitle().toStdString();
            okEnabled = f.OkBtn->isEnabled();
            f.OkBtn->click();
        })) << code;
        EXPECT_EQ(caption, "Edit " + cmp->name) << code;
        EXPECT_TRUE(okEnabled) << code;
        EXPECT_EQ(h.doc.m_undoPos, undoPos + 1) << code;
        // Without its flag the editor records no step.
        EXPECT_TRUE(h.Edit(
            cmp, [](TEditCmpForm& f) { f.OkBtn->click(); }, false))
            << code;
        EXPECT_EQ(h.doc.m_undoPos, undoPos + 1) << code;
    }
}

TEST_F(EditCmpOk, WindingsGateAndLibraryBlockSettings) {
    Hooked h;
    // Three pins on the left: OK keeps the first two as one winding, the third without its dot.
    CCmp* w = h.Place("W_CUSTOM", {4, 4});
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < 8; ++k)
        w->custom->left[k] = w->custom->right[k] = 0;
    w->custom->left[0] = 0b111;
    w->custom->left_dots[0] = 0b110;
    w->custom->h = 3;
    w->UpdateCustom();
    ASSERT_TRUE(h.Edit(w, [](TEditCmpForm& f) { f.OkBtn->click(); }));
    EXPECT_EQ(w->custom->left[0], 0b11u);
    EXPECT_EQ(w->custom->left_dots[0], 0b10u);
    EXPECT_EQ(w->node_count, 2);

    // The gate's function and output inversion.
    CCmp* g = h.Place("Y_CUSTOM", {12, 4});
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(h.Edit(g, [](TEditCmpForm& f) {
        f.YFunctionComboBox->setCurrentIndex(2);
        Hooked::Click(f, 32 * f.CurrentWidth() + 64, 32 * OutputRow(f));
        f.OkBtn->click();
    }));
    EXPECT_EQ(g->aux_int, 2);
    EXPECT_EQ(g->view, 1);

    // A library block's variable names, which only it stores.
    CCmp* d = h.Place("X_DLL", {16, 4});
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(h.Edit(d, [](TEditCmpForm& f) {
        f.NamesVarMemo->setPlainText("k=1\ngain");
        f.OkBtn->click();
    }));
    EXPECT_EQ(d->custom->var_names, "k=1,gain");
}

} // namespace
} // namespace edit_cmp_ok_test
