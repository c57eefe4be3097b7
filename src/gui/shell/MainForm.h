#pragma once
// The main window: the window area of the document windows, the menus, tool bar and actions,
// the start-up sequence run at its first showing, and the exit that asks every document window
// and then saves the preferences. The program's single windows are made here too, in their
// fixed order.

#include "gui/shell/Prefs.h"
#include "platform/Text.h"

#include <QImage>
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CGuiDoc;
class CShellServices;
class CWinSettings;
class QFileDialog;
class QAction;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class QCursor;
class TAboutForm;
class TCheckUpdatesForm;
class TMessagesWinForm;
class TMoreWindowsForm;
namespace kx9 {
class CCanvas;
}
class TSubscribeForm;

// The clipping bounds of drawing coordinates: ten desktop sizes around the desktop.
extern int ScreenMinX, ScreenMaxX, ScreenMinY, ScreenMaxY;
// The program's folder with its trailing separator.
extern AnsiString m_exeFilePath;
extern AnsiString m_hlpFileName;
// True when the preferences were read and the periodic prompts were due at start-up.
extern bool Q;

// The cursor registered under a number (1, 10 to 40); the arrow for any other number.
const QCursor& AppCursor(int number);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // services may be null: nothing is registered, checked or sent then.
    TMainForm(const AnsiString& exeFolder, CShellServices* services);
    ~TMainForm() override;

    SMainPlacement Placement; // the stored placement of the preferences file
    std::vector<CGuiDoc*> GuiDocList;
    CGuiDoc* ActiveGuiDoc = nullptr;
    int ActiveWinKind = 0;
    int NavOffset = 0;
    int NavWidth = 0;
    bool NavCanLeft = false;
    bool NavCanRight = false;
    int NavHintId = -1;
    AnsiString PrefFileName;
    bool PrefLoaded = false;
    bool FirstRun = false;
    AnsiString PrevVersion;
    // The documents named on the command line, each opened in turn once the start-up sequence
    // has run; one that cannot be opened says so and why, as File > Open does.
    std::vector<AnsiString> StartFileNames;
    // Called once the main window has closed with every document: the program ends there.
    std::function<void()> OnClosed;

    QMdiArea* MdiArea = nullptr;
    QToolBar* MainToolBar = nullptr;
    QTimer* FirstTimeTimer = nullptr;
    QTimer* CheckUpdatesTimer = nullptr;
    std::map<AnsiString, QAction*> Actions; // by action name, e.g. "FileNewDocAction"
    std::vector<QMenu*> Menus;              // File, Window, Help
    // The menus' groups; the active document window's menus join the bar by theirs.
    static constexpr int kFileGroup = 1, kWindowGroup = 200, kHelpGroup = 200;
    // The bar shows the main window's menus and those of the active document window.
    void MergeDocumentMenus();

    // The single windows after the main window, in creation order; AboutForm first.
    void CreateSingleForms();
    // The widget whose help the Help command opens: the focused one, else the active window
    // when it is not this one, else the active document window, else this window.
    QWidget* HelpTarget();
    std::vector<QWidget*> SingleForms;
    TAboutForm* AboutForm = nullptr;
    TCheckUpdatesForm* CheckUpdatesForm = nullptr;
    TSubscribeForm* SubscribeForm = nullptr;
    TMessagesWinForm* MessagesWinForm = nullptr;
    TMoreWindowsForm* MoreWindowsForm = nullptr;

    bool SaveLoadPreferences(bool save, const AnsiString& fileName, bool withWindows,
                             bool showError);
    void NewPrefs(bool recolour);

    void FirstTimeTimerTimer();
    void CheckUpdatesTimerTimer();
    // Refreshes the enabled and checked states of the actions: the main window's part of the
    // program's update pass, which runs after input and before a menu opens.
    void UpdateActions();

    // ---- documents (MainFormDocs.cpp)
    bool CreateNewDoc();
    // The New command: a new document with its schematic window.
    void FileNewDoc();
    bool FileOpenDoc();
    // 1 when the document was opened, 0 when not (the reason was shown).
    int OpenGuiDocMain(AnsiString fileName);
    // A document opened from a component's attachment is written back into it.
    bool SaveGuiDocMain(CGuiDoc* doc, bool evenIfRunning);
    // Writes the document into the attachment of the component it came from (by the parent
    // document's name and the component's id), which marks that document modified; false,
    // after the error box, when either is gone or its analysis computes, or when the user
    // keeps a paused transient's attachment.
    bool SaveGuiDocMainToAttachment(CGuiDoc* doc);
    bool SaveGuiDocMainAs(CGuiDoc* doc, bool evenIfRunning = false);
    bool FileClose(bool doIt);
    void SetAllCaptions();
    void NewDoc();
    void ActivateForm(bool activate, CGuiDoc* doc, CWinSettings* ws);
    void DestroyForm(CGuiDoc* doc, CWinSettings* ws);
    void DeleteGuiDocMain(CGuiDoc* doc);
    int GetGuiDocCount() const { return int(GuiDocList.size()); }
    CGuiDoc* GetGuiDoc(int index) const;
    // ---- navigation bar and window list (MainFormNav.cpp)
    static constexpr int kNavSlots = 15;
    static constexpr int kNavButtonWidth = 20;
    static constexpr int kNavHeight = 30;
    QWidget* MainPanel = nullptr;
    QWidget* NavigationLeftPaintBox = nullptr; // Tag 0
    QWidget* NavigationPaintBox = nullptr;
    QWidget* NavigationRightPaintBox = nullptr; // Tag 1
    // The bar's icons: k the icon of window kind k when it is the active window, 16 + k
    // otherwise, 15 the close icon; a null image is not drawn.
    std::vector<QImage> NBImageList;
    // Lays the groups out; showActive scrolls the active document's group into view.
    void CreateNavigationBar(bool showActive);
    // Paints the bar and both scroll buttons into their images and shows them.
    void DrawNavigationBar();
    void DrawNavigationItem(kx9::CCanvas* canvas, CGuiDoc* doc, CWinSettings* ws);
    void NavigationPaintBoxPaint();
    void NavigationScrollPaintBoxPaint(QWidget* sender);
    // Positions in the bar's client pixels.
    void NavigationPaintBoxMouseMove(QPoint pos);
    void ShowNavigationHint(int id, const AnsiString& text);
    void NavigationPaintBoxMouseDown(Qt::MouseButton button, QPoint pos);
    void NavigationScrollPaintBoxMouseDown(QWidget* sender, Qt::MouseButton button);
    // The painted bar and buttons, as last drawn.
    const QImage& NavigationImage() const { return navImage_; }
    const QImage& NavigationButtonImage(bool right) const {
        return right ? navRightImage_ : navLeftImage_;
    }
    // The Window menu's entries Win1 to Win9 (Tag 1 to 9) and "More Windows..." (Tag 10).
    std::array<QAction*, 9> WinActions{};
    QAction* WinMore = nullptr;
    void CreateWindowList();
    // Brings the n-th window (from 1) of the enumeration forward; always true.
    bool ShowWindowList(int n);
    void WinMoreClick();
    // The window in a slot of the document's navigation record; null when none.
    QWidget* GetTileForm(CGuiDoc* doc, int slot) const;
    // A document window's caption as the window list shows it.
    static QString WindowCaption(const QWidget* form);

    // Runs the open or save dialog: the chosen file, empty when cancelled. Tests set it to
    // answer in place of the user; unset, the dialog runs modally.
    std::function<AnsiString(QFileDialog&)> RunFileDialog;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void OpenStartFilesWhenShown();
    void CreateActions();
    void ConnectDocCommands();
    void MakeFileDialogs();
    // The file chosen in the dialog (through RunFileDialog where set); empty when cancelled.
    AnsiString ChooseFile(QFileDialog& dialog);
    // Gives the focus to the active document window unless it holds it already; while the
    // main window is not the desktop's active window, the focus it gets back on activation.
    void FocusActiveWindow();
    // The folder an open or save dialog starts in for the document (null for none).
    AnsiString DialogFolder(const CGuiDoc* doc) const;
    AnsiString lastDocFolder_; // of the document last opened or saved
    // Writes the document to the file: false after the error box; the captions follow.
    bool WriteGuiDoc(CGuiDoc* doc, const AnsiString& fileName);
    void SetDocShellHooks(bool set);
    // The Components, Variables and settings windows bound to the active document.
    void BindToolWindows();
    void UpdateDocActions();
    void DocsChanged();
    QFileDialog* OpenFileDialog = nullptr;
    QFileDialog* SaveDocDialog = nullptr;
    void CreateMenus();
    void CreateNavigationControls();
    void CreateWindowMenuEntries(QMenu* window);
    void NavigationChanged(bool showActive);
    void GraphWindowActivated(QWidget* sub);
    // Window-level keys give way to a focused document window that has the same key.
    void UpdateShortcutOwners(QWidget* focus);
    void ShowDocWindow(QWidget* form, bool restore);
    // The document windows in list order, each document's by slot; with their settings.
    std::vector<QWidget*> EnumerateWindows(std::vector<CWinSettings*>* settings) const;
    QImage navImage_;
    QImage navLeftImage_;
    QImage navRightImage_;
    bool navPainting_ = false;
    QPoint navPointer_;
    std::vector<QMetaObject::Connection> navConnections_;
    // The action with its key from the main window's key map.
    QAction* AddAction(const char* name, const QString& caption, bool built);
    CShellServices* services_;
    std::unique_ptr<CShellServices> noServices_;
    bool shown_ = false;
};

extern TMainForm* MainForm;
