#pragma once
// What a GUI document asks of the windows that show it and of the application shell. The
// windows implement these; the application sets the shell's hooks at start-up. Until a
// window or hook exists, the document simply does without it.

#include "platform/Text.h"

#include <functional>
#include <memory>

class CCmp;
class CGuiDoc;
class CTrace;
class CWinSettings;
class QAction;
class QWidget;
class TTranWinForm;

// The schematic window of a document.
class CCirWin {
public:
    virtual ~CCirWin() = default;
    virtual void SetCaption() = 0;
    virtual void NewPrefs() = 0;
    virtual void DrawCir() = 0;
    // The status line: its text, and the warning colour (yellow) or the button face.
    virtual void SetStatus(const AnsiString& text, bool warn) = 0;
    // The scroll bars follow the active sheet's extent.
    virtual void SetCirScrollBars() {}
    // The paint box's mouse pointer, by the number the application registers it under.
    virtual void SetMouseCursor(int id) { (void)id; }
    // The component picker's highlight; an empty code clears it.
    virtual void SelectCmpNew(const AnsiString& code) { (void)code; }
    // The sheet tabs: one per sheet, the active one selected.
    virtual void UpdateSheetTab() {}
    // The window whose placement the document stores; null when there is none to take.
    virtual QWidget* Form() { return nullptr; }
    // The component bar above the schematic: shown or hidden, its height in pixels, and its
    // list of element types rebuilt.
    virtual bool ComponentsBarVisible() const { return true; }
    virtual int ComponentsBarHeight() const { return 64; }
    virtual void SetComponentsBarHeight(int) {}
    virtual void ShowComponentsBar(bool) {}
    virtual void InitSelectCmpList() {}
};

// A transient or AC graph window.
class CGraphWin {
public:
    virtual ~CGraphWin() = default;
    virtual void SetCaption() = 0;
    virtual void NewPrefs() = 0;
    virtual void NewTrace() = 0;
    // The status panel; the AC window shows the sweep's progress there.
    virtual void DisplayStatus() = 0;
    // The transient window's memory panel.
    virtual void SetMemoryText(const AnsiString& text) = 0;
    // Shows the window, restored to normal size when it is minimised.
    virtual void ShowNormal() = 0;
    virtual void CloseWindow() = 0;
    // The window whose placement the document stores; null when there is none to take.
    virtual QWidget* Form() { return nullptr; }
    // The full drawing of the plot; full also rebuilds what depends on the scale.
    virtual void DrawPlot(bool full) { (void)full; }
    // The text of the status panel ("Calculating AC response...", or empty).
    virtual void DisplayStatusText(const AnsiString& text) { (void)text; }
    // The transient window's legend.
    virtual void DrawLegend() {}
    // This window as the transient window that live drawing draws on; null for any other.
    virtual TTranWinForm* TranForm() { return nullptr; }
};

// The hooks of the shell, main thread only.
struct SGuiShell {
    // Graph windows for a document: transient (true) or AC (false). May throw.
    std::function<std::unique_ptr<CGraphWin>(CGuiDoc*, bool transient)> make_graph_window;
    // A graph window closes: store its placement and rebuild the navigation.
    std::function<void(CGuiDoc*, CWinSettings*)> destroy_form;
    // The analysis settings window.
    std::function<void()> create_trace_list;
    std::function<void()> update_active;
    std::function<void()> update_ac_source;
    // The analysis settings window's fields that follow a run: the transient time fields, the
    // AC screen fields, and the whole window disabled during an AC run (true) or enabled.
    std::function<void()> update_tran_hor;
    std::function<void()> update_freq_screen;
    // The transient traces' fields (scale, mid) after a graph window changed them.
    std::function<void()> update_tran_traces;
    std::function<void(bool disabled)> set_settings_disabled;
    // The Components window: refill its list, show a component, open a component's editor.
    std::function<void()> elem_update;
    std::function<void(CCmp*)> elem_select;
    std::function<void(CCmp*)> elem_edit;
    // The schematic window of a document read from a file that has none yet; the window owns
    // the document. May give null.
    std::function<CCirWin*(CGuiDoc*)> make_cir_window;
    // The main window's side of a schematic window: made for the active document, activated
    // (true) or deactivated, and destroyed, which removes and deletes its document. Without the
    // last hook the window deletes the document itself.
    std::function<void()> new_doc;
    std::function<void(bool activate, CGuiDoc*, CWinSettings*)> activate_form;
    std::function<void(CGuiDoc*)> delete_gui_doc_main;
    // Saves through the main window (asking for a name when needed); true when written.
    std::function<bool(CGuiDoc*, bool evenIfRunning)> save_gui_doc_main;
    // The preferences dialog at the schematic view page.
    std::function<void()> edit_preferences;
    // The preferences dialog at the page of that name ("WarningsTabSheet"); null opens its
    // root page.
    std::function<void(const char* page)> edit_preferences_at;
    // The analysis settings window for a document's transient or AC settings, at a page:
    // 0 simulation, 1 add traces, 2 format traces, 3 screen.
    std::function<void(CGuiDoc*, CWinSettings*, int page)> open_settings;
    // An action of the main window by name ("WindowShowTranAction"); null when it has none.
    std::function<QAction*(const char* name)> main_action;
    // The Messages window: bound to a document's findings and shown, or hidden.
    std::function<void(CGuiDoc*)> show_messages;
    std::function<void()> hide_messages;
    // A document is being deleted: windows that hold it without owning it let go of it.
    std::function<void(CGuiDoc*)> doc_deleted;
    // The Variables window: made visible, with variable id of the document selected.
    std::function<void(CGuiDoc*, int id)> select_var;
    // The component editor of a custom symbol, shown modally; true when it closed with OK.
    // recordUndo: the editor records an "edit_cmp" step before it writes the symbol.
    std::function<bool(CGuiDoc*, CCmp*, bool recordUndo)> edit_cmp_form;
    // The Components window's parameter list: its rebuilding held (true) or released while a
    // component applies its symbol, and its values shown again when the window is visible.
    std::function<void(bool hold)> elem_params_hold;
    std::function<void()> elem_update_params;
    // The analysis settings window: shows the transient (true) or AC analysis of a document,
    // switching only when it shows the other one, at that analysis' own page; and takes a
    // trace just added to that analysis into its data.
    std::function<void(CGuiDoc*, bool transient)> settings_show_analysis;
    std::function<void(CTrace*, bool transient)> settings_add_trace;
    // A click on a trace of a graph window's legend: that trace becomes the only selected one,
    // or (toggle) its selection is inverted.
    std::function<void(int index, bool toggle)> settings_select_one_trace;
    // The analysis settings window lets go of a document being deleted.
    std::function<void(CGuiDoc*)> settings_doc_deleted;
    // The Components and Variables windows in their running (read-only) mode, or editable.
    std::function<void(bool running)> set_running_forms;
    // The Components and Variables windows: text pending in their parameter lists is accepted
    // (or refused with its message) before a run starts or an undo replays.
    std::function<void()> accept_params;
    // A component of a document is about to be deleted or to have its parameters rebuilt (null:
    // the whole document goes): the parameter lists let go of the rows that point into it
    // without storing anything.
    std::function<void(CGuiDoc*, CCmp*)> drop_params;
    // The Variables window rebuilds its rows.
    std::function<void()> var_update;
    // The schematic settings dialog bound to a document, shown modally; true when accepted.
    std::function<bool(CGuiDoc*)> edit_cir_settings;
};

extern SGuiShell GuiShell;
