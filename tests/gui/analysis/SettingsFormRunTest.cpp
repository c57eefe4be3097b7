/*
 * Drives the settings window as a user would and then runs the real analyses on an RC low-pass, to
 * show that what was typed reaches the solver. The fixture binds the window through GuiShell, and
 * each run test types values, starts a run, waits with the event loop turning and copies the
 * points out under the analysis lock. The points are compared with the closed formulas for a
 * capacitor charging and for a first-order filter. The last test goes the other way and opens the
 * settings from the graph windows' menus. Teardown must stop the run and unbind the window before
 * the document goes.
 */
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/SettingsForm.h"
#include "gui/analysis/TranWinForm.h"
#include "gui/analysis/WinSettings.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "platform/Thread.h"
#include "solver/Data.h"
#include "support/TestTraces.h"
#include "support/gui/GraphArea.h"
#include "support/gui/RcSheet.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace settings_form_run_test {
namespace {

constexpr double kTau = 1e-3; // 1 kOhm and 1 uF
constexpr double kPi = 3.14159265358979323846;

// The event loop runs meanwhile, and with it the workers' synchronous calls. The bound only
// ends a test that would hang.
bool WaitUntil(const std::function<bool()>& ready, int ms = 60000) {
    return QTest::qWaitFor(ready, ms);
}

// The points of a trace's current run, read under the analysis lock.
std::vector<std::pair<double, double>> Points(CTran* tran, const CTrace* trace, bool ac) {
    // Held until the function returns, so all the points copied belong to one state of the run.
    CTranLock lock(tran);
    std::vector<std::pair<double, double>> out;
    const CData* data = trace->current_run;
    // A trace without a run gives an empty list, which the callers' size checks turn into a plain
    // failure.
    for (int i = 0; data && i < data->GetCount(); ++i) {
        double x = 0, a = 0, b = 0;
        if (ac)
            data->GetFreqDataAt(i, &x, &a, &b);
        else
            data->GetDataAt(i, &x, &a, false);
        // Only x and the first value are kept; the second value of an AC point is dropped.
        out.emplace_back(x, a);
    }
    return out;
}

// The RC low-pass with V(C1) in both analyses and the settings window bound to it, which
// changes what the next run does through its widgets only.
class SettingsFormRun : public ::testing::Test {
protected:
    kx9test::GraphArea area{800, 600};
    // Read while the fixture is built, before SetUp changes the preference, so TearDown can put it
    // back.
    int statusTimer = Preferences.TranUpdateStatusTimer;
    bool autoSave = Preferences.DocAutoSaveOnStart;
    TSettingsForm form{nullptr};
    kx9test::SRcSheet rc;
    // Refers to the object owned by rc.doc, so it must not be used once TearDown has reset that
    // pointer.
    CGuiDoc& doc = *rc.doc;
    CTrace* tranTrace = nullptr;
    CTrace* acTrace = nullptr;

    void SetUp() override {
        Preferences.TranUpdateStatusTimer = 100;
        Preferences.DocAutoSaveOnStart = false;
        // Both values differ from what the transient test types, so a run that still used them
        // would show in its width and its step.
        doc.m_doc->screen = 1e-3;
        doc.m_doc->step = 1e-5;
        doc.m_doc->ac_source = rc.v->id;
        tranTrace = kx9test::AddTrace(*doc.m_doc->tran->traces, TRACE_V, rc.c->id, "V(C1)");
        acTrace = kx9test::AddTrace(*doc.m_doc->freq->traces, TRACE_V, rc.c->id, "V(C1)");
        // Connects GuiShell with this window; Open works only after that.
        form.SetShellHooks();
        form.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The order matters: a waiting or running worker is stopped first, then the window lets go
        // of the document, then the document is deleted. The preferences return only when no
        // thread is alive that could still read them.
        if (doc.m_tranThread) doc.TransientStop(true);
        form.InitTranData(nullptr, nullptr, nullptr);
        rc.doc.reset();
        EXPECT_TRUE(WaitUntil([] { return kx9::CThread::Alive() == 0; }));
        Preferences.TranUpdateStatusTimer = statusTimer;
        Preferences.DocAutoSaveOnStart = autoSave;
    }
    void Open(bool transient, int page) {
        GuiShell.open_settings(
            &doc, transient ? doc.m_tranSettings.get() : doc.m_freqSettings.get(), page);
    }
    static void Type(QLineEdit* edit, const char* text) {
        edit->setFocus();
        // The selection makes the typed keys replace the old text instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Enter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }
    // Paused or at the end of a screen: the worker waits for Continue.
    bool Waiting() const { return doc.m_tranThread && !doc.m_tranRunning; }
};

TEST_F(SettingsFormRun, TheNextTransientRunFollowsScreenStepAndANewTrace) {
    Open(true, 0);
    ASSERT_EQ(form.PageControl->currentWidget(), form.TranTabSheet);
    Type(form.TranScreenEdit, "2e-3");
    Enter(form.TranScreenEdit);
    Type(form.TranStepEdit, "2e-5");
    // The step was typed without Enter, so this checks that the button accepts a field still being
    // edited.
    QTest::mouseClick(form.ApplyBtn, Qt::LeftButton);
    ASSERT_EQ(doc.m_doc->screen, 2e-3);
    ASSERT_EQ(doc.m_doc->step, 2e-5);

    // The current of R1 added on the add page, through the window's own action.
    Open(true, 1);
    form.activateWindow();
    // Adding a trace is possible only while the window is active, and activation arrives later
    // through the event loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 10000));
    form.TraceTypeListBox->setCurrentRow(1);
    form.TraceTypeListBoxClick();
    QListWidgetItem* r1 = nullptr;
    // Looked up by its text, so the test does not depend on the order of the list.
    for (int i = 0; i < form.CmpListBox->count(); ++i)
        if (form.CmpListBox->item(i)->text() == "R1") r1 = form.CmpListBox->item(i);
    ASSERT_NE(r1, nullptr);
    form.CmpListBox->clearSelection();
    r1->setSelected(true);
    ASSERT_TRUE(form.TranDataAdd->isEnabled());
    form.TranDataAdd->trigger();
    CTraces& traces = *doc.m_doc->tran->traces;
    ASSERT_EQ(traces.Count(), 2);
    const CTrace* current = traces.GetAt(1);
    EXPECT_EQ(current->kind, TRACE_I);
    EXPECT_EQ(current->cmp_id, rc.r->id);

    ASSERT_TRUE(doc.TransientStart(true));
    ASSERT_TRUE(WaitUntil([this] { return Waiting(); }));
    const auto v = Points(doc.m_doc->tran.get(), tranTrace, false);
    // 2e-3 at steps of 2e-5 is about 100 points. The check also guards the uses of back() and of
    // the middle element below.
    ASSERT_GT(v.size(), 50u);
    // The run ends its screen at the new width (within a step), with the new step between its
    // points.
    EXPECT_GE(v.back().first, 2e-3 - 1e-12);
    EXPECT_LE(v.back().first, 2e-3 + 2e-5);
    std::vector<double> steps;
    for (std::size_t i = 1; i < v.size(); ++i)
        steps.push_back(v[i].first - v[i - 1].first);
    // The median is taken so that a few shorter or longer steps do not decide the result.
    // nth_element leaves the list partly reordered, and nothing needs its order afterwards.
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    EXPECT_NEAR(steps[steps.size() / 2], 2e-5, 1e-12);
    // The new trace has its points too: the current into C1, exp(-t / tau) / 1 kOhm.
    const auto i = Points(doc.m_doc->tran.get(), current, false);
    ASSERT_EQ(i.size(), v.size());
    // After one time constant, at 1 ms, the current is exp(-1) / 1000, about 0.37 mA. The absolute
    // value leaves the sign, which depends on the counting direction, out of the check.
    for (const auto& [t, a] : i)
        EXPECT_NEAR(std::fabs(a), std::exp(-t / kTau) / 1000.0, 1e-7) << t;
    EXPECT_EQ(i.back().first, v.back().first);
}

TEST_F(SettingsFormRun, TheNextACSweepFollowsItsRangeAndPoints) {
    Open(false, 0);
    ASSERT_EQ(form.PageControl->currentWidget(), form.FreqTabSheet);
    // Index 0 is the logarithmic sweep and index 1 the linear one.
    form.FreqScaleComboBox->setCurrentIndex(0);
    Type(form.FreqToEdit, "1000");
    Type(form.FreqFromEdit, "10");
    Type(form.FreqPointsComboBox->lineEdit(), "7");
    Enter(form.FreqPointsComboBox->lineEdit());
    ASSERT_EQ(doc.m_doc->ac_points, 7);
    ASSERT_EQ(doc.m_doc->ac_from, 10.0);
    ASSERT_EQ(doc.m_doc->ac_to, 1000.0);

    ASSERT_TRUE(doc.ACStart(true));
    // The document drops its thread pointer and the thread itself ends; both are awaited before
    // the points are read.
    ASSERT_TRUE(WaitUntil([this] { return !doc.m_freqThread && kx9::CThread::Alive() == 0; }));
    const auto p = Points(doc.m_doc->freq.get(), acTrace, true);
    // Seven points a third of a decade apart, each 1 / sqrt(1 + (w R C)^2).
    ASSERT_EQ(p.size(), 7u);
    for (std::size_t k = 0; k < p.size(); ++k) {
        // 10 to 1000 is two decades in six intervals, so each point is 10^(1/3) times the one
        // before: 10, 21.5, 46.4, 100 and so on.
        const double f = 10.0 * std::pow(10.0, double(k) / 3.0);
        EXPECT_NEAR(p[k].first, f, f * 1e-9);
        // Already multiplied by R C. At 100 Hz it is 0.628, which gives a gain of about 0.847.
        const double w = 2 * kPi * f * kTau;
        EXPECT_NEAR(p[k].second, 1 / std::sqrt(1 + w * w), 1e-6) << f;
    }
    // A linear sweep of four points after the scale list is changed.
    form.FreqScaleComboBox->setCurrentIndex(1);
    Type(form.FreqPointsComboBox->lineEdit(), "4");
    Enter(form.FreqPointsComboBox->lineEdit());
    ASSERT_TRUE(doc.ACStart(true));
    ASSERT_TRUE(WaitUntil([this] { return !doc.m_freqThread && kx9::CThread::Alive() == 0; }));
    const auto q = Points(doc.m_doc->freq.get(), acTrace, true);
    ASSERT_EQ(q.size(), 4u);
    // Three intervals share 990 Hz, 330 each, so the points are 10, 340, 670 and 1000.
    EXPECT_NEAR(q[1].first, 340.0, 1e-9);
    EXPECT_NEAR(q[3].first, 1000.0, 1e-9);
}

TEST_F(SettingsFormRun, TheGraphWindowsOpenTheSettingsAtAPage) {
    doc.OpenTran(true);
    doc.OpenFreq(true);
    auto* tran = dynamic_cast<TTranWinForm*>(doc.m_tranWin.get());
    auto* ac = dynamic_cast<TFreqWinForm*>(doc.m_freqWin.get());
    ASSERT_NE(tran, nullptr);
    ASSERT_NE(ac, nullptr);
    form.hide();
    struct Case {
        TGraphWinBase* win;
        const char* action;
        const char* hint;
        // Indexed by the position of the menu item: run, add, traces, screen.
        QWidget* pages[4];
    };
    const Case cases[] = {
        {tran,
         "TransientSettingsAction",
         "Transient settings",
         {form.TranTabSheet, form.AddTabSheet, form.TranTracesTabSheet, form.TranScreenTabSheet}},
        {ac,
         "ACSettingsAction",
         "AC settings",
         {form.FreqTabSheet, form.AddTabSheet, form.FreqTracesTabSheet, form.FreqScreenTabSheet}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto* action = c.win->findChild<QAction*>(c.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), "Settings");
        EXPECT_EQ(action->toolTip(), c.hint);
        const QList<QToolButton*> buttons = c.win->findChildren<QToolButton*>();
        // The tool button has no name to search by here, so it is found through the action it
        // shows.
        const auto button = std::find_if(buttons.begin(), buttons.end(),
                                         [&](QToolButton* b) { return b->defaultAction() == action; });
        ASSERT_NE(button, buttons.end());
        ASSERT_NE(c.win->SettingsPopupMenu, nullptr);
        ASSERT_EQ((*button)->menu(), c.win->SettingsPopupMenu);
        // The tool bar's drop-down and the plot's pop-up menu hold the same four items.
        QMenu* popupSettings = c.win->PlotPopupMenu->actions().front()->menu();
        ASSERT_NE(popupSettings, nullptr);
        for (QMenu* menu : {c.win->SettingsPopupMenu, popupSettings}) {
            ASSERT_EQ(menu->actions().size(), 4);
            for (int tag = 0; tag < 4; ++tag) {
                // Hidden before each item, or the visibility check would pass on the window left
                // open by the item before.
                form.hide();
                menu->actions()[tag]->trigger();
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(form.m_guiDoc, &doc);
                EXPECT_EQ(form.PageControl->currentWidget(), c.pages[tag]) << tag;
            }
        }
        EXPECT_EQ(c.win->PlotPopupMenu->actions().back()->text(), "Preferences...");
    }
    // The two windows word this entry differently, and both wordings are pinned.
    EXPECT_EQ(ac->PlotPopupMenu->actions().front()->text(), "Settings");
    EXPECT_EQ(tran->PlotPopupMenu->actions().front()->text(), "Settings...");
}

} // namespace
} // namespace settings_form_run_test
