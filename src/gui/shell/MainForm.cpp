#include "gui/shell/MainForm.h"

#include "gui/analysis/CustomErrorForm.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/SettingsForm.h"
#include "gui/analysis/TranAdvancedForm.h"
#include "gui/common/ActionIcons.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Help.h"
#include "gui/common/KeyMaps.h"
#include "gui/common/Preferences.h"
#include "gui/document/GuiDoc.h"
#include "gui/editors/EditCmpForm.h"
#include "gui/editors/EditPWLForm.h"
#include "gui/editors/EditPWLStringsForm.h"
#include "gui/editors/EditStringsForm.h"
#include "gui/shell/AboutForm.h"
#include "gui/shell/CheckUpdatesForm.h"
#include "gui/shell/CirSettingsForm.h"
#include "gui/shell/EditPreferencesForm.h"
#include "gui/shell/ElemWinForm.h"
#include "gui/shell/MessagesWinForm.h"
#include "gui/shell/MoreWindowsForm.h"
#include "gui/shell/ShellServices.h"
#include "gui/shell/SubscribeForm.h"
#include "gui/shell/ToolWindows.h"
#include "gui/shell/VarWinForm.h"
#include "platform/gui/ActionUpdate.h"
#include "platform/gui/MenuMerge.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/WindowArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <ctime>
#include <string_view>

int ScreenMinX = 0, ScreenMaxX = 0, ScreenMinY = 0, ScreenMaxY = 0;
AnsiString m_exeFilePath;
AnsiString m_hlpFileName;
bool Q = false;
TMainForm* MainForm = nullptr;

namespace {

// The custom cursors by number; drawn from the desktop's own shapes.
const std::map<int, Qt::CursorShape>& CursorShapes() {
    static const std::map<int, Qt::CursorShape> shapes = {
        {1, Qt::CrossCursor},       {10, Qt::ArrowCursor},        {11, Qt::DragCopyCursor},
        {12, Qt::ArrowCursor},      {13, Qt::PointingHandCursor}, {14, Qt::OpenHandCursor},
        {15, Qt::ClosedHandCursor}, {16, Qt::PointingHandCursor}, {17, Qt::OpenHandCursor},
        {18, Qt::ClosedHandCursor}, {19, Qt::PointingHandCursor}, {20, Qt::OpenHandCursor},
        {21, Qt::ClosedHandCursor}, {22, Qt::PointingHandCursor}, {23, Qt::OpenHandCursor},
        {24, Qt::ClosedHandCursor}, {25, Qt::IBeamCursor},        {26, Qt::OpenHandCursor},
        {27, Qt::ClosedHandCursor}, {28, Qt::OpenHandCursor},     {29, Qt::ClosedHandCursor},
        {30, Qt::OpenHandCursor},   {31, Qt::ClosedHandCursor},   {32, Qt::OpenHandCursor},
        {33, Qt::ClosedHandCursor}, {34, Qt::OpenHandCursor},     {35, Qt::ClosedHandCursor},
        {36, Qt::CrossCursor},      {37, Qt::CrossCursor},        {38, Qt::CrossCursor},
        {39, Qt::CrossCursor},      {40, Qt::CrossCursor},
    };
    return shapes;
}

// Today as whole days since 30 December 1899.
int Today() {
    return int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

} // namespace

const QCursor& AppCursor(int number) {
    static std::map<int, QCursor> cursors;
    static const QCursor arrow(Qt::ArrowCursor);
    auto it = cursors.find(number);
    if (it != cursors.end()) return it->second;
    auto shape = CursorShapes().find(number);
    if (shape == CursorShapes().end()) return arrow;
    return cursors.emplace(number, QCursor(shape->second)).first->second;
}

TMainForm::TMainForm(const AnsiString& exeFolder, CShellServices* services) : services_(services) {
    if (!services_) {
        noServices_ = std::make_unique<CShellServices>();
        services_ = noServices_.get();
    }
    MainForm = this;
    std::srand(unsigned(std::time(nullptr)));
    // Overflow and invalid operations give infinities and NaNs, which the solver tests.
    fedisableexcept(FE_ALL_EXCEPT);
    Placement = SMainPlacement{};
    PrefLoaded = false;
    m_exeFilePath = exeFolder;
    m_hlpFileName = m_exeFilePath + "help/index.html";
    PrefFileName = PreferencesFilePath(m_exeFilePath);

    setObjectName("MainForm");
    setMinimumWidth(600);
    resize(Placement.width, Placement.height);
    // The top panel (tool bar and navigation bar) above the window area.
    auto* client = new QWidget(this);
    client->setObjectName("MainClient");
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MainPanel = new QWidget(client);
    MainPanel->setObjectName("MainPanel");
    MainPanel->setFixedHeight(32);
    column->addWidget(MainPanel);
    MdiArea = new QMdiArea(client);
    MdiArea->setBackground(QColor(184, 215, 240));
    column->addWidget(MdiArea, 1);
    setCentralWidget(client);
    GuiShell.make_graph_window = [area = MdiArea](CGuiDoc* doc, bool transient) {
        return MakeGraphWindow(area, doc, transient);
    };

    QRect desktop;
    for (QScreen* s : QGuiApplication::screens())
        desktop = desktop.united(s->geometry());
    ScreenMinX = desktop.left() - 10 * desktop.width();
    ScreenMaxX = desktop.left() + 10 * desktop.width();
    ScreenMinY = desktop.top() - 10 * desktop.height();
    ScreenMaxY = desktop.top() + 10 * desktop.height();

    FirstTimeTimer = new QTimer(this);
    FirstTimeTimer->setInterval(100);
    connect(FirstTimeTimer, &QTimer::timeout, this, &TMainForm::FirstTimeTimerTimer);
    CheckUpdatesTimer = new QTimer(this);
    CheckUpdatesTimer->setInterval(100);
    connect(CheckUpdatesTimer, &QTimer::timeout, this, &TMainForm::CheckUpdatesTimerTimer);

    CreateActions();
    CreateMenus();
    CreateNavigationControls();
    ConnectDocCommands();
    SetDocShellHooks(true);
    GuiShell.main_action = [this](const char* name) -> QAction* {
        auto it = Actions.find(name);
        return it == Actions.end() ? nullptr : it->second;
    };
    // Activation, and the close of the last document window, change the menu bar.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        MergeDocumentMenus();
        // The desktop gives the main window's focus back to the widget that held it last
        // whenever the main window becomes active again (after a dialog, when a tool window
        // hides): that widget must lie in the document window activated meanwhile, or the
        // window holding it becomes the active one again and takes the commands with it.
        // While the main window is active the window area moves the focus itself, but not
        // into a window it activates while nothing holds the focus (a document opened from
        // the command line once the main window is up).
        if (!sub) return;
        const QWidget* focus = QApplication::focusWidget();
        if (!isActiveWindow() || !focus || !sub->isAncestorOf(focus)) FocusActiveWindow();
    });
    kx9::AddActionUpdate(this, [this] { UpdateActions(); });
}

TMainForm::~TMainForm() {
    for (const QMetaObject::Connection& c : navConnections_)
        disconnect(c);
    // The window area closes its windows as the base class destroys it; the menu bar is gone
    // by then.
    disconnect(MdiArea, nullptr, this, nullptr);
    GuiShell.make_graph_window = nullptr;
    GuiShell.main_action = nullptr;
    // The single windows go with this window.
    if (CustomErrorForm && CustomErrorForm->parent() == this) CustomErrorForm = nullptr;
    if (TranAdvancedForm && TranAdvancedForm->parent() == this) TranAdvancedForm = nullptr;
    if (EditPreferencesForm && EditPreferencesForm->parent() == this) EditPreferencesForm = nullptr;
    if (CirSettingsForm && CirSettingsForm->parent() == this) CirSettingsForm = nullptr;
    if (EditPWLForm && EditPWLForm->parent() == this) EditPWLForm = nullptr;
    if (EditPWLStringsForm && EditPWLStringsForm->parent() == this) EditPWLStringsForm = nullptr;
    if (MainForm == this) {
        SetToolWindowHooks(false);
        SetDocShellHooks(false);
        MainForm = nullptr;
    }
}

QAction* TMainForm::AddAction(const char* name, const QString& caption, bool built) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(KeyOf(MainWindowKeys(), name));
    // Commands that later parts of the program provide stay disabled until then.
    action->setProperty("kx9Built", built);
    action->setEnabled(built);
    Actions[name] = action;
    return action;
}

void TMainForm::CreateActions() {
    AddAction("FileNewDocAction", "&New", true);
    AddAction("FileOpenDocAction", "&Open", true);
    AddAction("FileSaveDocAction", "&Save", true);
    AddAction("FileSaveDocAsAction", "Save &As...", true);
    AddAction("FileCloseDocAction", "Close", true);
    connect(AddAction("FilePreferencesAction", "Preferences...", true), &QAction::triggered, this,
            [] {
                if (EditPreferencesForm) EditPreferencesForm->EditPreferences(nullptr);
            });
    connect(AddAction("FileExitAction", "E&xit", true), &QAction::triggered, this, &QWidget::close);
    for (const char* name : {"WindowElemAction", "WindowVarAction", "WindowConfigAction"}) {
        const bool first = name[6] == 'E';
        const char* caption = first ? "Components" : name[6] == 'V' ? "Variables" : "Settings";
        AddAction(name, caption, true)->setCheckable(true);
    }
    connect(Actions["WindowElemAction"], &QAction::triggered, this, [] {
        if (ElemWinForm) ElemWinForm->ShowOrHide();
    });
    connect(Actions["WindowVarAction"], &QAction::triggered, this, [] {
        if (VarWinForm) VarWinForm->setVisible(!VarWinForm->isVisible());
    });
    connect(Actions["WindowConfigAction"], &QAction::triggered, this, [this] {
        if (!SettingsForm) return;
        if (SettingsForm->isVisible()) return SettingsForm->hide();
        SettingsForm->InitTranData(ActiveGuiDoc, nullptr, nullptr);
        SettingsForm->show();
    });
    connect(AddAction("WindowShowCirAction", "Show Schematic", true), &QAction::triggered, this,
            [this] {
                if (!ActiveGuiDoc || !ActiveGuiDoc->m_cirWin) return;
                ShowDocWindow(ActiveGuiDoc->m_cirWin->Form(), true);
                activateWindow();
            });
    connect(AddAction("WindowShowTranAction", "Show Transient", true), &QAction::triggered, this,
            [this] {
                if (!ActiveGuiDoc) return;
                ActiveGuiDoc->OpenTran(true);
                // Pressed in a tool window, the key leaves the keyboard there unless the main
                // window, which holds the graph window, becomes the active one.
                activateWindow();
            });
    connect(AddAction("WindowShowACAction", "Show AC", true), &QAction::triggered, this, [this] {
        if (!ActiveGuiDoc) return;
        ActiveGuiDoc->OpenFreq(true);
        activateWindow();
    });
    connect(AddAction("WindowTileHorizontalAction", "Tile &Horizontally", true),
            &QAction::triggered, this, [this] { kx9::TileDocumentWindows(MdiArea, true); });
    connect(AddAction("WindowTileVerticalAction", "&Tile Vertically", true), &QAction::triggered,
            this, [this] { kx9::TileDocumentWindows(MdiArea, false); });
    connect(AddAction("WindowCascadeAction", "&Cascade", true), &QAction::triggered, MdiArea,
            &QMdiArea::cascadeSubWindows);
    connect(AddAction("HelpHelpAction", "Help", true), &QAction::triggered, this,
            [this] { ShowHelpFor(HelpTarget()); });
    // F1 is this window's and its document windows'; a tool window with a Help command of its
    // own takes its F1, which this one's would make ambiguous there.
    Actions["HelpHelpAction"]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Actions["HelpHelpAction"]);
    connect(AddAction("HelpAboutAction", "About...", true), &QAction::triggered, this, [this] {
        if (AboutForm) AboutForm->ShowModalAbout();
    });
    for (auto& [name, action] : Actions) {
        action->setIcon(ActionIcon(name));
        // The buttons' hints are the captions.
        action->setToolTip(QString(action->text()).remove('&'));
    }
}

void TMainForm::CreateMenus() {
    // An empty name is a separator.
    auto AddMenuItem = [this](QWidget* to, const char* name) {
        if (*name)
            to->addAction(Actions[name]);
        else if (auto* menu = qobject_cast<QMenu*>(to))
            menu->addSeparator();
        else
            static_cast<QToolBar*>(to)->addSeparator();
    };
    QMenu* file = menuBar()->addMenu("&File");
    for (const char* name :
         {"FileNewDocAction", "FileOpenDocAction", "", "FileSaveDocAction", "FileSaveDocAsAction",
          "", "FileCloseDocAction", "", "FilePreferencesAction", "", "FileExitAction"})
        AddMenuItem(file, name);
    QMenu* window = menuBar()->addMenu("&Window");
    for (const char* name :
         {"WindowElemAction", "WindowVarAction", "WindowConfigAction", "", "WindowShowCirAction",
          "WindowShowTranAction", "WindowShowACAction", "", "WindowTileHorizontalAction",
          "WindowTileVerticalAction", "WindowCascadeAction"})
        AddMenuItem(window, name);
    CreateWindowMenuEntries(window);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(Actions["HelpHelpAction"]);
    help->addSeparator();
    help->addAction(Actions["HelpAboutAction"]);
    Menus = {file, window, help};
    for (QMenu* menu : Menus)
        kx9::UpdateBeforeShow(menu);

    MainToolBar = new QToolBar("Tools", MainPanel);
    MainToolBar->setObjectName("MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setIconSize({16, 16});
    for (const char* name :
         {"FileNewDocAction", "FileOpenDocAction", "FileSaveDocAction", "FilePreferencesAction", "",
          "WindowElemAction", "WindowVarAction", "WindowConfigAction"})
        AddMenuItem(MainToolBar, name);
}

void TMainForm::UpdateActions() {
    for (auto& [name, action] : Actions)
        action->setEnabled(action->property("kx9Built").toBool());
    Actions["WindowConfigAction"]->setChecked(SettingsForm && SettingsForm->isVisible());
    Actions["WindowElemAction"]->setChecked(ElemWinForm && ElemWinForm->isVisible());
    Actions["WindowVarAction"]->setChecked(VarWinForm && VarWinForm->isVisible());
    for (const char* name : {"WindowShowCirAction", "WindowShowTranAction", "WindowShowACAction"})
        Actions[name]->setEnabled(ActiveGuiDoc != nullptr);
    UpdateDocActions();
}

void TMainForm::MergeDocumentMenus() {
    // The window last active keeps its menus while another program has the focus.
    kx9::CMenuMergeSource* source = nullptr;
    if (QMdiSubWindow* sub = MdiArea->currentSubWindow())
        source = dynamic_cast<kx9::CMenuMergeSource*>(sub->widget());
    const std::vector<kx9::SMergeMenu> own = {
        {kFileGroup, Menus[0]}, {kWindowGroup, Menus[1]}, {kHelpGroup, Menus[2]}};
    kx9::MergeMenuBar(menuBar(), own,
                      source ? source->MergedMenus() : std::vector<kx9::SMergeMenu>{});
}

void TMainForm::CreateSingleForms() {
    struct SForm {
        const char* name;
        const char* caption;
        bool tool;
    };
    // After the main window, in the program's start order. The other dialogs are made where
    // they are asked for: they keep nothing between openings.
    static const SForm forms[] = {
        {"EditCmpForm", "Edit component", false},
        {"EditPreferencesForm", "Preferences", false},
        {"EditPWLForm", "PWL table", false},
        {"EditPWLStringsForm", "PWL data", false},
        {"EditStringsForm", "Text list", false},
        {"MessagesWinForm", "Messages", true},
        {"MoreWindowsForm", "More Windows", false},
        {"CirSettingsForm", "Schematic settings", false},
        {"SettingsForm", "Settings", true},
        {"VarWinForm", "Variables", true},
        {"ElemWinForm", "Components", true},
        {"CheckUpdatesForm", "KX9 vora Update", false},
        {"CustomErrorForm", "Transient error", false},
        {"TranAdvancedForm", "Advanced transient settings", false},
        {"SubscribeForm", "Subscribe", false},
    };
    AboutForm = new TAboutForm(this, m_exeFilePath, services_);
    AboutForm->setObjectName("AboutForm");
    SingleForms = {AboutForm};
    for (const SForm& f : forms) {
        QWidget* form = nullptr;
        if (f.name == std::string_view("CheckUpdatesForm"))
            form = CheckUpdatesForm = new TCheckUpdatesForm(this);
        else if (f.name == std::string_view("EditCmpForm")) {
            auto* editCmp = new TEditCmpForm(this);
            editCmp->SetShellHooks();
            editCmp->EditDllVariables = EditStringsValues;
            form = editCmp;
        } else if (f.name == std::string_view("SubscribeForm"))
            form = SubscribeForm = new TSubscribeForm(this);
        else if (f.name == std::string_view("MessagesWinForm")) {
            form = MessagesWinForm = new TMessagesWinForm(this);
            MessagesWinForm->SetShellHooks();
        } else if (f.name == std::string_view("MoreWindowsForm"))
            form = MoreWindowsForm = new TMoreWindowsForm(this);
        else if (f.name == std::string_view("EditPWLForm"))
            form = EditPWLForm = new TEditPWLForm(this);
        else if (f.name == std::string_view("EditPWLStringsForm"))
            form = EditPWLStringsForm = new TEditPWLStringsForm(this);
        else if (f.name == std::string_view("EditStringsForm"))
            form = EditStringsForm = new TEditStringsForm(this);
        else if (f.name == std::string_view("CustomErrorForm"))
            form = CustomErrorForm = new TCustomErrorForm(this);
        else if (f.name == std::string_view("SettingsForm")) {
            form = SettingsForm = new TSettingsForm(this);
            SettingsForm->SetShellHooks();
            SettingsForm->InitTranData(ActiveGuiDoc, nullptr, nullptr);
        } else if (f.name == std::string_view("VarWinForm")) {
            form = VarWinForm = new TVarWinForm(this);
            VarWinForm->SetShellHooks();
            VarWinForm->InitVarWin(ActiveGuiDoc);
        } else if (f.name == std::string_view("ElemWinForm")) {
            form = ElemWinForm = new TElemWinForm(this);
            ElemWinForm->SetShellHooks();
            ElemWinForm->InitElemWin(ActiveGuiDoc);
        } else if (f.name == std::string_view("TranAdvancedForm"))
            form = TranAdvancedForm = new TTranAdvancedForm(this);
        else if (f.name == std::string_view("EditPreferencesForm")) {
            form = EditPreferencesForm = new TEditPreferencesForm(this);
            EditPreferencesForm->SetShellHooks();
        } else if (f.name == std::string_view("CirSettingsForm")) {
            form = CirSettingsForm = new TCirSettingsForm(this);
            CirSettingsForm->SetShellHooks();
        }
        form->setObjectName(f.name);
        // A caller that shows a form gives its caption; until then it has the form's own.
        if (form->windowTitle().isEmpty()) form->setWindowTitle(f.caption);
        SingleForms.push_back(form);
    }
    SetToolWindowHooks(true);
}

QWidget* TMainForm::HelpTarget() {
    // The tool windows share this window's keys: F1 there is theirs.
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    if (QWidget* active = QApplication::activeWindow(); active && active != this) return active;
    if (QMdiSubWindow* sub = MdiArea->activeSubWindow(); sub && sub->widget()) return sub->widget();
    return this;
}

bool TMainForm::SaveLoadPreferences(bool save, const AnsiString& fileName, bool withWindows,
                                    bool showError) {
    SPrefsWindows windows;
    windows.placement = &Placement;
    if (MessagesWinForm)
        windows.messages = [this](CXMLNode* n) { MessagesWinForm->SerializeMessages(n); };
    if (SettingsForm) windows.settings = [](CXMLNode* n) { SettingsForm->SerializeTranData(n); };
    if (ElemWinForm) windows.components = [](CXMLNode* n) { ElemWinForm->SerializeElemWin(n); };
    if (VarWinForm) windows.variables = [](CXMLNode* n) { VarWinForm->SerializeVarWin(n); };
    if (save) {
        Placement.state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
        if (Placement.state != 2) {
            const QRect g = geometry();
            Placement = {Placement.state, g.left(), g.top(), g.width(), g.height()};
        }
        AnsiString message;
        const bool ok = SavePreferencesFile(fileName, withWindows ? &windows : nullptr, &message);
        if (!ok && showError) Err("Preferences", message);
        return ok;
    }
    if (!LoadPreferencesFile(fileName, withWindows ? &windows : nullptr, PrevVersion)) return false;
    if (withWindows) {
        const std::vector<TRect> monitors = kx9::MonitorRects();
        const TRect m = monitors.empty() ? TRect{0, 0, 1024, 768} : monitors.front();
        const TRect r = PlaceOnMonitor(Placement, m);
        setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
        if (state != Placement.state)
            setWindowState(Placement.state == 2   ? Qt::WindowMaximized
                           : Placement.state == 1 ? Qt::WindowMinimized
                                                  : Qt::WindowNoState);
    }
    return true;
}

void TMainForm::NewPrefs(bool recolour) {
    for (CGuiDoc* doc : GuiDocList)
        if (doc) doc->NewPrefs(recolour);
    if (SettingsForm) SettingsForm->CreateTranData(nullptr);
    if (ElemWinForm) ElemWinForm->Update();
    if (VarWinForm) VarWinForm->UpdateVarList();
}

bool TMainForm::event(QEvent* event) {
    const bool done = QMainWindow::event(event);
    // Activated again (after a dialog, when a tool window hides), the main window gives the
    // focus back to the widget that held it last, or without one to its first control: the
    // document window holding that one would become the active window and take the commands
    // with it. The window area has just activated its current window again: it keeps the
    // focus.
    if (event->type() == QEvent::WindowActivate) FocusActiveWindow();
    return done;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TMainForm::FormShow() {
    setWindowTitle("KX9 vora");
    if (AboutForm) AboutForm->ShowSplash();
    SetDefaultPreferences(0);
    SetDefaultPreferences(1);
    PrevVersion.clear();
    const bool ok = SaveLoadPreferences(false, PrefFileName, true, true);
    FirstRun = !ok;
    PrefLoaded = true;
    Q = false;
    if (ok) {
        const int today = Today();
        Q = Preferences.AppLastUpdate + 7 < today;
        if (Q) {
            Preferences.AppLastUpdate = today;
            SaveLoadPreferences(true, PrefFileName, true, false);
        }
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    NavigationChanged(false);
    Preferences.HelpFileName = m_hlpFileName;
    if (!services_->RegisterFileTypes() && !FirstRun && Q && Preferences.AppShowRegistry) {
        QMessageBox box(this);
        box.setWindowTitle("KX9 vora");
        // The types are the user's own MIME package, icons and desktop entry: say which file
        // could not be written, so that its folder can be put right.
        QString text = "Cannot update KX9 file types and icons: the MIME package, icons and "
                       "desktop entry in the user's data folder could not be written.";
        if (const QString failed = services_->FileTypesFailure(); !failed.isEmpty())
            text += "\nCannot write " + failed + ".";
        box.setText(text);
        auto* check = new QCheckBox("Do not show this message again", &box);
        box.setCheckBox(check);
        box.exec();
        Preferences.AppShowRegistry = !check->isChecked();
    }
    if (Q && Preferences.AppShowSubscribe) services_->SubscriptionPrompt();
    if (AboutForm) AboutForm->StartFade();
    FirstTimeTimer->start();
    if (!StartFileNames.empty()) OpenStartFilesWhenShown();
}

namespace {

// Runs the call once, after the window is first exposed and the events before it are served.
class CWhenExposed final : public QObject {
public:
    CWhenExposed(QWindow* window, QObject* context, std::function<void()> call)
        : QObject(window), context_(context), call_(std::move(call)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() &&
            call_) {
            QTimer::singleShot(0, context_, std::move(call_));
            call_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QObject* context_;
    std::function<void()> call_;
};

} // namespace

void TMainForm::OpenStartFilesWhenShown() {
    // Until the desktop shows the main window it may not have its final size (a first run's
    // maximised window is sized by the window manager): the document windows are placed in the
    // area as an open from the menu places them, once the window is there.
    const std::vector<AnsiString> names = StartFileNames;
    auto open = [this, names] {
        for (const AnsiString& name : names)
            OpenGuiDocMain(name);
    };
    QWindow* window = windowHandle();
    if (!window || window->isExposed())
        QTimer::singleShot(0, this, open);
    else
        new CWhenExposed(window, this, open);
}

void TMainForm::FirstTimeTimerTimer() {
    if (FirstTimeTimer->isActive()) FirstTimeTimer->stop();
    if (FirstRun || !PrevVersion.empty()) CheckUpdatesTimer->start();
}

void TMainForm::CheckUpdatesTimerTimer() {
    if (!CheckUpdatesTimer->isActive()) return;
    CheckUpdatesTimer->stop();
    services_->CheckUpdates(true);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Every document answers before any window closes: a refusal or a Cancel at any question
    // keeps every document open with its windows and runs.
    std::vector<CGuiDoc*> answered;
    // A document whose window has closed is gone.
    const auto forget = [this, &answered] {
        for (CGuiDoc* doc : answered)
            if (std::find(GuiDocList.begin(), GuiDocList.end(), doc) != GuiDocList.end())
                doc->m_closeAnswered = false;
    };
    for (CGuiDoc* doc : std::vector<CGuiDoc*>(GuiDocList)) {
        // The runs go on until every document has answered: the windows' closing stops them.
        if (!doc->GuiDocMainCloseQuery(false)) {
            forget();
            event->ignore();
            return;
        }
        doc->m_closeAnswered = true;
        answered.push_back(doc);
    }
    MdiArea->closeAllSubWindows();
    if (!MdiArea->subWindowList().isEmpty()) {
        forget();
        event->ignore();
        return;
    }
    if (PrefLoaded) SaveLoadPreferences(true, PrefFileName, true, false);
    event->accept();
    if (OnClosed) OnClosed();
}
