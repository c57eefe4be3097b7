/*
 * Turns a request for help into a page of the HTML help folder and shows it in one reusable
 * browser window. A request arrives as a context number or as a widget, the latter also from F1
 * through an application-wide event filter. Lookups over constant tables turn it into a page
 * string, a file name with an optional "#anchor", and OpenHelpPage passes that to the window. The
 * window is held in a static QPointer, so it is built on first use and again after the user has
 * closed it. When a modal window is active, the help is tied to it before being shown, because
 * otherwise the modal window would block it.
 */
#include "gui/common/Help.h"

#include "document/ElemSet.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "models/ElemLabel.h"
#include "platform/gui/QtText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

// File names are relative to the help folder. "index.html" is also written out in
// HelpPageOfContext, HelpPageFor and THelpWindow::Open as the fallback, so a rename must reach
// those too.
constexpr SHelpPage kPages[] = {
    {.file = "index.html", .title = "KX9 help"},
    {.file = "first-circuit.html", .title = "A first circuit"},
    {.file = "main.html", .title = "The main window"},
    {.file = "schematic.html", .title = "The schematic window"},
    {.file = "transient.html", .title = "The transient window"},
    {.file = "ac.html", .title = "The AC window"},
    {.file = "settings.html", .title = "The Settings window"},
    {.file = "switching.html", .title = "The switching-state search"},
    {.file = "components.html", .title = "The Components window"},
    {.file = "variables.html", .title = "The Variables window"},
    {.file = "messages.html", .title = "The Messages window"},
    {.file = "dialogs.html", .title = "Dialogs and editors"},
    {.file = "code.html", .title = "Formulas and C code"},
    {.file = "codeblock.html", .title = "A clocked PI controller in C"},
};

// The window field must equal the widget's objectName exactly. A context of 0 means the window has
// no number of its own, and HelpPageOfContext passes over such rows. A page may carry an anchor
// after '#'.
constexpr SWindowHelp kWindows[] = {
    {.window = "MainForm", .context = 0, .page = "main.html"},
    {.window = "CirWinForm", .context = kHelpSchematic, .page = "schematic.html"},
    {.window = "TranWinForm", .context = kHelpTransient, .page = "transient.html"},
    {.window = "FreqWinForm", .context = kHelpAC, .page = "ac.html"},
    {.window = "SettingsForm", .context = 0, .page = "settings.html"},
    {.window = "ElemWinForm", .context = kHelpComponents, .page = "components.html"},
    {.window = "VarWinForm", .context = 0, .page = "variables.html"},
    {.window = "MessagesWinForm", .context = 0, .page = "messages.html"},
    {.window = "EditCodeForm", .context = kHelpCodeEditor, .page = "code.html"},
    {.window = "AboutForm", .context = 0, .page = "first-circuit.html"},
    {.window = "EditPreferencesForm", .context = 0, .page = "dialogs.html#EditPreferencesForm"},
    {.window = "CirSettingsForm", .context = 0, .page = "dialogs.html#CirSettingsForm"},
    {.window = "TranAdvancedForm", .context = 0, .page = "dialogs.html#TranAdvancedForm"},
    {.window = "CustomErrorForm", .context = 0, .page = "dialogs.html#CustomErrorForm"},
    {.window = "EditCmpForm", .context = 0, .page = "dialogs.html#EditCmpForm"},
    {.window = "EditPWLForm", .context = 0, .page = "dialogs.html#EditPWLForm"},
    {.window = "EditPWLStringsForm", .context = 0, .page = "dialogs.html#EditPWLStringsForm"},
    {.window = "EditRootsForm", .context = 0, .page = "dialogs.html#EditRootsForm"},
    {.window = "EditStringsForm", .context = 0, .page = "dialogs.html#EditStringsForm"},
    {.window = "LabelNameForm", .context = 0, .page = "dialogs.html#LabelNameForm"},
    {.window = "RenameForm", .context = 0, .page = "dialogs.html#RenameForm"},
    {.window = "SheetsForm", .context = 0, .page = "dialogs.html#SheetsForm"},
    {.window = "MoreWindowsForm", .context = 0, .page = "dialogs.html#MoreWindowsForm"},
};

// The net label must stay the last row, because ElemFamilyOf takes it by position. Letters are
// case-sensitive: 'L' is the inductors, 'l' the label.
constexpr SElemFamily kFamilies[] = {
    {.letter = 'R', .file = "elements-r.html", .title = "Resistors"},
    {.letter = 'C', .file = "elements-c.html", .title = "Capacitors"},
    {.letter = 'L', .file = "elements-l.html", .title = "Inductors"},
    {.letter = 'D', .file = "elements-d.html", .title = "Diodes and thyristors"},
    {.letter = 'V', .file = "elements-v.html", .title = "Voltage sources and the voltmeter"},
    {.letter = 'I', .file = "elements-i.html", .title = "Current sources"},
    {.letter = 'S', .file = "elements-s.html", .title = "Switches"},
    {.letter = 'A', .file = "elements-a.html", .title = "The ammeter"},
    {.letter = 'O', .file = "elements-o.html", .title = "Amplifiers and controlled sources"},
    {.letter = 'T', .file = "elements-t.html", .title = "Transistors"},
    {.letter = 'F', .file = "elements-f.html", .title = "Function blocks"},
    {.letter = 'W', .file = "elements-w.html", .title = "Windings, transformers and the wattmeter"},
    {.letter = 'Y', .file = "elements-y.html", .title = "Logic"},
    {.letter = 'X', .file = "elements-x.html", .title = "Lines, blocks, subcircuits and code"},
    {.letter = 'Z', .file = "elements-z.html", .title = "The impedance"},
    {.letter = 'l', .file = "elements-label.html", .title = "The net label"},
};

// A shown page as Open takes it: the file relative to the folder, and the anchor.
AnsiString PageOfUrl(const QUrl& url, const QString& folder) {
    QString file = url.isLocalFile() ? url.toLocalFile() : url.path();
    // The closing slash keeps a sibling folder whose name merely begins the same from matching.
    const QString prefix = QDir(folder).absolutePath() + "/";
    if (file.startsWith(prefix)) file = file.mid(prefix.size());
    AnsiString page = kx9::StdText(file);
    // The fragment is put back after '#', giving the same form that Open splits.
    if (url.hasFragment()) page += "#" + kx9::StdText(url.fragment());
    return page;
}

// Returns a reference so that OpenHelpPage can store a new window in it. The QPointer turns null
// by itself when the window is deleted.
QPointer<THelpWindow>& TheHelpWindow() {
    static QPointer<THelpWindow> window;
    return window;
}

class CHelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true ends the delivery of the key press. Everything that is not a plain F1 aimed
    // at a widget gets false and goes on as usual, so F1 with Shift or Ctrl stays free for other
    // uses.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        // The focused widget sees the key first; what reaches the filter is no command's.
        if (!target->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(target);
        // Without a focused widget the key goes to the window: its active document window,
        // when it has one, is what the user looks at.
        if (widget->isWindow())
            if (auto* area = widget->findChild<QMdiArea*>(); area && area->activeSubWindow())
                if (QWidget* document = area->activeSubWindow()->widget()) widget = document;
        ShowHelpFor(widget);
        return true;
    }
};

} // namespace

std::span<const SHelpPage> HelpPages() {
    return kPages;
}

std::span<const SWindowHelp> WindowHelp() {
    return kWindows;
}

std::span<const SElemFamily> ElemFamilies() {
    return kFamilies;
}

// The family is the letter before the first underscore, after one optional leading underscore:
// both "R_x" and "_R_x" give 'R' and so elements-r.html, while "Rx" gives null. The result points
// into the static table and is not to be freed.
const SElemFamily* ElemFamilyOf(std::string_view code) {
    // Tested before the letter rule, so the label's code need not follow that pattern.
    if (code == CElemLabel::m_elemtype.code) return &kFamilies[std::size(kFamilies) - 1];
    if (!code.empty() && code.front() == '_') code.remove_prefix(1);
    // The length test comes first, since it guards the reads of code[1] and code.front() on an
    // empty or one-character code.
    if (code.size() < 2 || code[1] != '_') return nullptr;
    for (const SElemFamily& f : kFamilies)
        if (f.letter == code.front()) return &f;
    return nullptr;
}

// The types of ElemSet in their own order, then the net label, which is added by hand.
std::vector<const SElemType*> HelpElemTypes() {
    std::vector<const SElemType*> types;
    for (int i = 0; i < int(ElemSet.Count()); ++i)
        types.push_back(ElemSet.GetElemType(i));
    types.push_back(&CElemLabel::m_elemtype);
    return types;
}

// The first match wins, in the order general, windows, language words, elements, so a number used
// twice goes to the earlier group. An empty result means the number is unknown; Open then shows
// the index page.
AnsiString HelpPageOfContext(int context) {
    if (context == kHelpGeneral) return "index.html";
    for (const SWindowHelp& w : kWindows)
        if (w.context != 0 && w.context == context) return w.page;
    if (context == kHelpCodeReturn) return "code.html#w" + std::to_string(context);
    // The anchor is the letter w and the number itself: context 412, if a word has it, gives
    // "code.html#w412". The help page needs anchors of that form.
    for (const SHelpWord& w : HelpWords())
        if (w.context == context) return "code.html#w" + std::to_string(context);
    // Keeps zero and negative numbers from matching an element type whose help_id holds such a
    // value.
    if (context > 0)
        for (const SElemType* t : HelpElemTypes())
            if (t->help_id == context)
                if (const SElemFamily* f = ElemFamilyOf(t->code))
                    return AnsiString(f->file) + "#" + t->code;
    return {};
}

AnsiString HelpPageOfWindow(std::string_view objectName) {
    for (const SWindowHelp& w : kWindows)
        if (objectName == w.window) return w.page;
    return {};
}

// Climbs from the widget through its parents and stops at the first one that leads to a page.
// Parents of windows are followed too, so a dialog that is not in the table gets the page of the
// window owning it. A null widget gives the index.
AnsiString HelpPageFor(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        int context = 0;
        // A CHelpSource is asked at the moment of the call, so its answer can depend on its
        // present state. It takes precedence over a "helpContext" property on the same widget.
        if (auto* source = dynamic_cast<CHelpSource*>(w))
            context = source->HelpContextNow();
        else if (const QVariant v = w->property("helpContext"); v.isValid())
            context = v.toInt();
        // A general or unknown context does not end the search: the widget's object name is tried
        // next, then its parent.
        if (context > kHelpGeneral)
            if (AnsiString page = HelpPageOfContext(context); !page.empty()) return page;
        if (AnsiString page = HelpPageOfWindow(kx9::StdText(w->objectName())); !page.empty())
            return page;
    }
    return "index.html";
}

THelpWindow::THelpWindow(const QString& folder) : QWidget(nullptr, Qt::Window), m_folder(folder) {
    setObjectName("HelpWindow");
    setWindowTitle("KX9 help");
    resize(760, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QToolBar(this);
    column->addWidget(bar);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("HelpBrowser");
    // Lets the browser find files that are named relative to the help folder.
    m_browser->setSearchPaths({folder});
    m_browser->setOpenExternalLinks(true);
    column->addWidget(m_browser, 1);
    QAction* back = bar->addAction("Back", m_browser, &QTextBrowser::backward);
    back->setObjectName("HelpBackAction");
    back->setShortcut(QKeySequence::Back);
    // Both arrows start disabled and follow the browser's history signals connected below.
    back->setEnabled(false);
    QAction* forward = bar->addAction("Forward", m_browser, &QTextBrowser::forward);
    forward->setObjectName("HelpForwardAction");
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    // An empty page name makes Open show the index.
    QAction* contents = bar->addAction("Contents", this, [this] { Open({}); });
    contents->setObjectName("HelpContentsAction");
    bar->addSeparator();
    m_search = new QLineEdit(this);
    m_search->setObjectName("HelpSearch");
    m_search->setPlaceholderText("Search");
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(260);
    bar->addWidget(m_search);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Search(m_search->text()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // The document is already loaded when this signal comes, so Title() reads the new page's
    // title.
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle("KX9 help - " + Title()); });
}

void THelpWindow::Open(const AnsiString& page) {
    const AnsiString target = page.empty() ? AnsiString("index.html") : page;
    // "dialogs.html#RenameForm" splits into the file "dialogs.html" and the fragment "RenameForm".
    // Without '#', find gives npos and substr keeps the whole string.
    const auto hash = target.find('#');
    // fromLocalFile would treat a '#' as part of the file name, so the fragment is set separately.
    QUrl url = QUrl::fromLocalFile(m_folder + "/" + kx9::QText(target.substr(0, hash)));
    if (hash != AnsiString::npos) url.setFragment(kx9::QText(target.substr(hash + 1)));
    m_browser->setSource(url);
    if (url.hasFragment()) m_browser->scrollToAnchor(url.fragment());
}

AnsiString THelpWindow::Page() const {
    return PageOfUrl(m_browser->source(), m_folder);
}

QString THelpWindow::Title() const {
    return m_browser->documentTitle();
}

// Reads the folder's pages afresh at each search and lists those that contain all the words, in
// any order and case. Words match as parts of longer ones: "cap" finds "Capacitors".
void THelpWindow::Search(const QString& text) {
    // Blank input leaves the shown page as it is.
    const QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    // The typed text is escaped because it becomes part of the HTML; a '<' would otherwise be read
    // as a tag.
    QString html = "<html><head><title>Search</title></head><body><h1>Pages with " +
                   text.toHtmlEscaped() + "</h1><ul>";
    int found = 0;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({"*.html"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Comparing the plain text keeps tag and attribute names from counting as hits.
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(file.readAll()));
        const QString plain = doc.toPlainText();
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
            return plain.contains(w, Qt::CaseInsensitive);
        });
        if (!all) continue;
        const QString title = doc.metaInformation(QTextDocument::DocumentTitle);
        // The link is the bare file name, and the name also stands in for a missing title.
        html += "<li><a href=\"" + name + "\">" + (title.isEmpty() ? name : title).toHtmlEscaped() +
                "</a></li>";
        ++found;
    }
    if (found == 0) html += "<li>No page holds all of these words.</li>";
    html += "</ul></body></html>";
    m_browser->setHtml(html);
}

// The folder that contains the index file named in the preferences; empty when that file does not
// exist, which OpenHelpPage takes as missing help.
QString HelpFolder() {
    const QFileInfo index(kx9::QText(Preferences.HelpFileName));
    return index.exists() ? index.absolutePath() : QString();
}

namespace {

// The frame the desktop gives the help window once shown, guessed before: room for a title
// bar and borders.
QMargins ExpectedFrame(const QWidget* help) {
    constexpr int kBorder = 8;
    const int title = help->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 16;
    return QMargins(kBorder, title, kBorder, kBorder);
}

// The help window's first place: on the main window's document area, clear of its menu bar,
// tool bar and navigation bar, and smaller when the area is.
void PlaceHelpWindow(QWidget* help) {
    // Uses the first visible top-level window that has an MDI area. When there is none, the help
    // window keeps its default place.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const auto* area = top->isVisible() ? top->findChild<const QMdiArea*>() : nullptr;
        if (!area) continue;
        const QRect a(area->mapToGlobal(QPoint(0, 0)), area->size());
        const QMargins frame = ExpectedFrame(help);
        // With a frame of 8, 40, 8, 8 an area of 600 x 400 leaves 584 x 352, so the 760 x 620
        // window shrinks to that. The window's minimum size still wins over the area.
        QRect r(QPoint(0, 0),
                help->size().boundedTo(a.size().shrunkBy(frame)).expandedTo(help->minimumSize()));
        r.moveCenter(a.center());
        // Centring ignores the frame. In the 400-pixel area starting at y 0, the 352-pixel window
        // would get top 24 and its title bar would begin at -16; raising the top to 40 keeps the
        // title bar inside.
        r.moveTop(std::max(r.top(), a.top() + frame.top()));
        help->setGeometry(r);
        return;
    }
}

// Sets whether the help belongs to a modal window: shown above it and the tool windows when it
// does. The desktop reads the owner when the window is shown.
void SetHelpOwner(QWidget* help, QWindow* owner) {
    QWindow* window = help->windowHandle();
    // Without a native window there is nothing to set, hence the winId() call in OwnHelpWindow. An
    // unchanged owner returns early, which avoids hiding and reshowing the window.
    if (!window || window->transientParent() == owner) return;
    // A visible window must be hidden first so that the show() in OpenHelpPage makes the desktop
    // read the new owner.
    if (owner && help->isVisible()) help->hide();
    window->setTransientParent(owner);
    window->setFlag(Qt::WindowStaysOnTopHint, owner != nullptr);
}

// Gives the help window back to the desktop's normal order once its modal window closes.
class CHelpOwnerWatch : public QObject {
public:
    // Being a child of the help window, the watch is deleted with it. The modal window may go
    // first, so it is held in a QPointer.
    CHelpOwnerWatch(QWidget* help, QWidget* modal) : QObject(help), m_help(help), m_modal(modal) {
        modal->installEventFilter(this);
    }
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target == m_modal && event->type() == QEvent::Hide) {
            m_modal->removeEventFilter(this);
            SetHelpOwner(m_help, nullptr);
            // The watch is still running its own event filter here, so it must not delete itself
            // at once.
            deleteLater();
        }
        // The modal window still has to receive its own events, the Hide included.
        return false;
    }

private:
    QWidget* m_help;
    QPointer<QWidget> m_modal;
};

// Beside the modal window when it would cover it, so that both stay readable: on the side with
// more room, narrower when the room is.
void PlaceBeside(QWidget* help, const QWidget* modal) {
    const QScreen* screen = modal->screen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    const QRect d = modal->frameGeometry();
    const QMargins frame = ExpectedFrame(help);
    constexpr int kLeast = 320;
    // Equal geometries mean the desktop has not reported a frame yet, so the guessed one is added.
    QRect outer = help->frameGeometry() == help->geometry() ? help->geometry().marginsAdded(frame)
                                                            : help->frameGeometry();
    if (!outer.intersects(d)) return;
    // On a work area 1920 wide from x 0, a modal window covering x 600 to 1299 leaves 600 on the
    // left and 620 on the right. A help window 776 wide is cut to 620 and placed at x 1300.
    const int left = d.left() - work.left(), right = work.right() - d.right();
    const int width = std::min(outer.width(), std::max(left, right));
    // With less than this on the better side, the help window stays where it is and overlaps.
    if (width < kLeast) return;
    outer.setWidth(width);
    outer.moveLeft(right >= left ? d.right() + 1 : d.left() - width);
    // Lines the tops up but moves the window higher if it would pass the bottom. The inner max
    // keeps the clamp's limits in order when the window is taller than the screen, and its top
    // then stays visible.
    outer.moveTop(
        std::clamp(d.top(), work.top(), std::max(work.top(), work.bottom() + 1 - outer.height())));
    help->setGeometry(outer.marginsRemoved(frame));
}

// A modal window blocks every other: the help asked for in one belongs to it, so that it shows
// above it and takes the mouse and the keys while it stays open.
void OwnHelpWindow(QWidget* help, QWidget* modal) {
    // Called for its side effect: it creates the native window, without which windowHandle() is
    // null and SetHelpOwner would do nothing.
    help->winId();
    // A window cannot be its own owner.
    if (modal == help) modal = nullptr;
    SetHelpOwner(help, modal ? modal->windowHandle() : nullptr);
    if (!modal) return;
    // Asking again from the same modal window must not add a second watch.
    if (!help->findChild<CHelpOwnerWatch*>(QString(), Qt::FindDirectChildrenOnly))
        new CHelpOwnerWatch(help, modal);
    PlaceBeside(help, modal);
}

void OpenHelpPage(const AnsiString& page) {
    const QString folder = HelpFolder();
    if (folder.isEmpty()) {
        HelpFileCheck();
        return;
    }
    QPointer<THelpWindow>& window = TheHelpWindow();
    // An open window is reused and keeps the place the user gave it, unless a modal window makes
    // PlaceBeside move it.
    if (!window) {
        window = new THelpWindow(folder);
        // Closing deletes the window, which clears the QPointer, so the next request builds a new
        // one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The window has no parent to delete it, so its deletion is requested when the application
        // quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
        PlaceHelpWindow(window);
    }
    window->Open(page);
    // Must come before show(), since the owner is read at that point.
    OwnHelpWindow(window, QApplication::activeModalWidget());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void ShowHelp(int context) {
    OpenHelpPage(HelpPageOfContext(context));
}

void ShowHelpFor(QWidget* widget) {
    OpenHelpPage(HelpPageFor(widget));
}

// Null before the first request and after the window has been closed; callers must test it.
THelpWindow* HelpWindow() {
    return TheHelpWindow();
}

// Needs the application object to exist and does nothing without it. Repeated calls install a
// single filter, which qApp owns.
void InstallHelpKey() {
    static QPointer<CHelpKeyFilter> filter;
    if (filter || !qApp) return;
    filter = new CHelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}
