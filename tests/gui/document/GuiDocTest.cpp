/*
 * Checks a CGuiDoc with no real window behind it: the state of a new document, the calls it makes
 * to its circuit and graph windows, and the texts it builds for display. Stub windows count those
 * calls. The circuit window is attached by setting m_cirWin directly, while graph windows come
 * from the factory in GuiShell, which the document calls on opening. Preferences and GuiShell are
 * globals shared by the tests, so a test that changes them puts them back at its end.
 */
#include "gui/document/GuiDoc.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Tran.h"
#include "gui/common/Preferences.h"
#include "solver/Calc.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace gui_doc_test {
namespace {

struct CirWinForGuiDocTest : CCirWin {
    int captions = 0, prefs = 0, draws = 0;
    AnsiString status;
    bool warn = false;
    void SetCaption() override { ++captions; }
    void NewPrefs() override { ++prefs; }
    void DrawCir() override { ++draws; }
    void SetStatus(const AnsiString& text, bool w) override {
        status = text;
        warn = w;
    }
};

// Counts go through pointers because the document owns the graph window and destroys it on
// closing; the test still has to read them afterwards.
struct GraphWinForGuiDocTest : CGraphWin {
    int* shown;
    int* closed;
    AnsiString* memory;
    GraphWinForGuiDocTest(int* s, int* c, AnsiString* m) : shown(s), closed(c), memory(m) {}
    void SetCaption() override {}
    void NewPrefs() override {}
    void NewTrace() override {}
    void DisplayStatus() override {}
    void SetMemoryText(const AnsiString& text) override { *memory = text; }
    void ShowNormal() override { ++*shown; }
    void CloseWindow() override { ++*closed; }
};

TEST(GuiDoc, NewDocumentDefaults) {
    // Set before the document is built, since its constructor copies the author and the library
    // path.
    Preferences.DocAuthor = "Ann";
    Preferences.AppLib = "/lib/kx9";
    CGuiDoc doc;
    ASSERT_TRUE(doc.IsValid());
    EXPECT_EQ(doc.GetSheetCount(), 1);
    // Index -1 stands for the active sheet. GetAW has no such shortcut and returns null for -1.
    ASSERT_NE(doc.GetSheet(-1), nullptr);
    EXPECT_EQ(doc.GetSheet(-1)->Name(), "Sheet1");
    EXPECT_EQ(doc.GetSheet(0), doc.GetSheet(-1));
    EXPECT_EQ(doc.GetSheet(1), nullptr);
    EXPECT_EQ(doc.GetActiveSheetIndex(), 0);
    EXPECT_EQ(doc.GetAWSize(), 1);
    EXPECT_NE(doc.GetActiveAW(), nullptr);
    EXPECT_EQ(doc.GetAW(1), nullptr);
    EXPECT_EQ(doc.GetAW(-1), nullptr);
    EXPECT_EQ(doc.m_undo->name, "KX9_undo");
    EXPECT_EQ(doc.m_undo->ChildCount(), 0);
    // -1 means that no record can be undone; the first record gets position 0.
    EXPECT_EQ(doc.m_undoPos, -1);
    EXPECT_EQ(doc.m_displayMode, 2);
    EXPECT_EQ(doc.m_phase, 2);
    EXPECT_EQ(doc.m_phaseRatio, 0.6);
    EXPECT_EQ(doc.m_created, doc.m_modifiedDate);
    EXPECT_FALSE(doc.m_created.empty());
    EXPECT_EQ(doc.m_title, "No title");
    EXPECT_EQ(doc.m_revision, "1.0");
    EXPECT_EQ(doc.m_project, "Unknown");
    EXPECT_EQ(doc.m_author, "Ann");
    EXPECT_EQ(doc.m_doc->libraries, "/lib/kx9");
    EXPECT_EQ(doc.m_tranSettings->Kind(), 1);
    EXPECT_EQ(doc.m_freqSettings->Kind(), 9);
    EXPECT_EQ(doc.m_cirSettings->Kind(), 0);
    EXPECT_TRUE(doc.m_guiTran->IsTransient());
    EXPECT_FALSE(doc.m_guiFreq->IsTransient());
    EXPECT_FALSE(doc.m_pauseEvent->IsSet());
    EXPECT_TRUE(doc.m_backup);
    EXPECT_FALSE(doc.m_modified);
    Preferences.DocAuthor.clear();
    Preferences.AppLib.clear();
}

TEST(GuiDoc, ModifiedRefreshesTheCaptionOnlyTheFirstTime) {
    CGuiDoc doc;
    CirWinForGuiDocTest win;
    doc.m_cirWin = &win;
    doc.Modified();
    doc.Modified();
    EXPECT_EQ(win.captions, 1);
    EXPECT_TRUE(doc.m_modified);
    doc.m_modified = false; // as a save does
    doc.Modified();
    EXPECT_EQ(win.captions, 2);
    // SetCaptions refreshes without looking at m_modified, so the count goes from 2 to 3 although
    // the document is already modified.
    doc.SetCaptions();
    EXPECT_EQ(win.captions, 3);
    doc.NewPrefs(true);
    EXPECT_EQ(win.prefs, 1);
    doc.OutCirStatus("Operation is not allowed while simulation is running", true);
    // The document puts a space before the text it passes on.
    EXPECT_EQ(win.status, " Operation is not allowed while simulation is running");
    EXPECT_TRUE(win.warn);
}

TEST(GuiDoc, DisplayModeCyclesAndRedraws) {
    CGuiDoc doc;
    CirWinForGuiDocTest win;
    doc.m_cirWin = &win;
    std::vector<int> modes;
    for (int i = 0; i < 4; ++i) {
        // -1 asks for the next mode. A new document starts at 2, so four calls give 3, 0, 1 and 2.
        doc.SetDisplayMode(-1);
        modes.push_back(doc.m_displayMode);
    }
    EXPECT_EQ(modes, (std::vector<int>{3, 0, 1, 2}));
    doc.SetDisplayMode(7); // stored unchanged
    EXPECT_EQ(doc.m_displayMode, 7);
    doc.SetDisplayMode(-1);
    EXPECT_EQ(doc.m_displayMode, 0);
    // Four steps, the direct set to 7 and the step from 7 to 0 each redraw once: 4 + 1 + 1 = 6.
    EXPECT_EQ(win.draws, 6);
}

TEST(GuiDoc, ErrorTextJoinsLines) {
    CGuiDoc doc;
    doc.SetGuiDocError("a");
    EXPECT_EQ(doc.m_error, "a");
    doc.SetGuiDocError("b");
    EXPECT_EQ(doc.m_error, "a\nb");
}

TEST(GuiDoc, CommandBitsAndTheAcSourceCheck) {
    CGuiDoc doc;
    doc.SetTranContMode(CalcCommand::kEdited);
    doc.SetTranContMode(CalcCommand::kTraces);
    // The two requests are combined, so the second does not replace the first.
    EXPECT_EQ(doc.m_doc->calc->commands.load(), 6);
    int updates = 0;
    GuiShell.update_ac_source = [&updates] { ++updates; };
    // No component has id 42 here, so CmpModified resets the source to -1; an id that exists is
    // kept, as shown below.
    doc.m_doc->ac_source = 42;
    doc.CmpModified();
    EXPECT_EQ(doc.m_doc->ac_source, -1);
    CCmp* v = doc.m_doc->cmps->AddCmp("V_V");
    ASSERT_NE(v, nullptr);
    doc.m_doc->ac_source = v->id;
    doc.CmpModified();
    EXPECT_EQ(doc.m_doc->ac_source, v->id);
    // The shell callback runs on each CmpModified, whether or not the source id changed.
    EXPECT_EQ(updates, 2);
    GuiShell.update_ac_source = nullptr;
    EXPECT_EQ(doc.GetNameToDisplay(v, doc.IsACSource(v)), v->name + " (AC)");
    EXPECT_EQ(doc.GetNameToDisplay(v, false), v->name);
}

TEST(GuiDoc, GraphWindowsOpenCloseAndShowMemory) {
    int shown = 0, closed = 0, made = 0;
    AnsiString memory;
    GuiShell.make_graph_window = [&](CGuiDoc*, bool) -> std::unique_ptr<CGraphWin> {
        ++made;
        return std::make_unique<GraphWinForGuiDocTest>(&shown, &closed, &memory);
    };
    {
        CGuiDoc doc;
        doc.OpenTran(true);
        // The second call finds the window open: it is shown again, and the factory is not asked
        // for another.
        doc.OpenTran(true);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(shown, 2);
        doc.m_doc->tran->AddMemory(12345678);
        doc.UpdateMemoryStatus();
        EXPECT_EQ(memory, "12 MB ");
        doc.m_doc->tran->SubMemory(99999999); // never below zero
        doc.UpdateMemoryStatus();
        EXPECT_EQ(memory, "0 MB ");
        doc.OpenTran(false);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(doc.m_tranWin, nullptr);
        // With no window left, closing does nothing and the count stays at 1.
        doc.OpenTran(false);
        EXPECT_EQ(closed, 1);
        doc.OpenFreq(true);
        EXPECT_NE(doc.m_freqWin, nullptr);
        // A window that destroys itself is forgotten, not deleted again.
        GraphWinForGuiDocTest* self = static_cast<GraphWinForGuiDocTest*>(doc.m_freqWin.get());
        int destroyed = 0;
        GuiShell.destroy_form = [&destroyed](CGuiDoc*, CWinSettings*) { ++destroyed; };
        // The document gives up its ownership without deleting the window, then tells the shell.
        // That is why the test still deletes the window through self.
        doc.DestroyGuiDocForm(doc.m_freqSettings.get());
        EXPECT_EQ(doc.m_freqWin, nullptr);
        EXPECT_EQ(destroyed, 1);
        delete self;
        // Null settings are ignored, and the shell is not called.
        doc.DestroyGuiDocForm(nullptr);
        EXPECT_EQ(destroyed, 1);
        doc.OpenFreq(true);
    }
    // One close came from OpenTran(false) and one from the document's destructor. The window that
    // destroyed itself adds none.
    EXPECT_EQ(closed, 2); // the open AC window closes with its document
    GuiShell.make_graph_window = [](CGuiDoc*, bool) -> std::unique_ptr<CGraphWin> {
        throw std::runtime_error("no window");
    };
    CGuiDoc doc;
    // An exception from the factory does not leave OpenTran; the document just stays without a
    // transient window.
    doc.OpenTran(true);
    EXPECT_EQ(doc.m_tranWin, nullptr);
    GuiShell = SGuiShell{};
}

TEST(GuiDoc, MainValueShowsTheParameterOrTheModelName) {
    CGuiDoc doc;
    CCmp* r = doc.m_doc->cmps->AddCmp("R_R");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(GetMainValue(r, false).empty());
    EXPECT_EQ(doc.GetValueToDisplay(r), GetMainValue(r, false));
    // For an enciphered component the file name takes the place of the parameter value.
    r->enciphered = true;
    r->file_name = "lib.kxc";
    EXPECT_EQ(GetMainValue(r, false), "lib.kxc");
    EXPECT_EQ(GetMainValue(nullptr, true), "");
}

} // namespace
} // namespace gui_doc_test
