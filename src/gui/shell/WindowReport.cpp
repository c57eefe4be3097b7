/*
 * Answers a request file beside the report path with a text snapshot of the program's visible
 * windows. A directory watcher triggers the answer, which compares the request's text with the
 * last one served and then writes a fresh report. The report is built by one recursive walk: each
 * visible window goes through the widget writer, which prints its own line, then the lines of its
 * items, then its children. State kept between requests is the path, the last request's text and
 * the watcher; the rest is read anew from Qt each time.
 */
#include "gui/shell/WindowReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextStream>
#include <functional>

namespace {

// The backslash has to be replaced first. Done last, it would double the backslashes that the
// other replacements put in, and a tab would come out as \\t instead of \t.
QString ReportText(QString s) {
    s.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return s;
}

QString ReportRect(QPoint at, QSize size) {
    return QString("%1,%2,%3,%4").arg(at.x()).arg(at.y()).arg(size.width()).arg(size.height());
}

// A null widget gives an empty string without the tab, so the header line then holds its word and
// a blank only.
QString ReportName(const QWidget* w) {
    return w ? QString(w->metaObject()->className()) + '\t' + w->objectName() : QString();
}

// There is no Q_OBJECT here: the class declares no signals or slots of its own, and the connection
// to a lambda needs none.
class CWindowReport : public QObject {
public:
    explicit CWindowReport(QString path) : path_(std::move(path)) {
        // The directory is watched, not the request file, because that file may not exist yet and
        // a watch on a file is lost when it is removed or replaced. The parameter has been moved
        // from, so path_ is used from here on.
        watcher_.addPath(QFileInfo(path_).absolutePath());
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Answer(); });
        // A request that was there before the watcher started raises no signal, so it is looked
        // for once by hand.
        Answer();
    }

private:
    void Answer() {
        QFile request(path_ + ".request");
        if (!request.open(QIODevice::ReadOnly)) return;
        const QString seq = QString::fromUtf8(request.readAll()).trimmed();
        // Writing the report changes the watched directory too, which leads back here; the
        // comparison with the last text ends that loop. A new request therefore needs a text that
        // differs from the one before it.
        if (seq.isEmpty() || seq == answered_) return;
        // Noted before the report is opened, so a request whose report cannot be opened is not
        // tried again under the same text.
        answered_ = seq;
        QSaveFile out(path_);
        if (!out.open(QIODevice::WriteOnly)) return;
        QTextStream s(&out);
        s << "seq " << seq << '\n';
        s << "active " << ReportName(QApplication::activeWindow()) << '\n';
        s << "modal " << ReportName(QApplication::activeModalWidget()) << '\n';
        s << "popup " << ReportName(QApplication::activePopupWidget()) << '\n';
        s << "focus " << ReportName(QApplication::focusWidget()) << '\n';
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) Widget(s, w, 0);
        // The stream buffers its text. It must be emptied into the file before the commit, or the
        // end of the report would be missing when the temporary file takes the final name.
        s.flush();
        out.commit();
    }

    // Picks the widgets worth a line. Plain containers without a name, and those whose name starts
    // with "qt_" as Qt's internal ones do, are left out unless their class is listed; their
    // children are still visited.
    static bool Reported(const QWidget* w) {
        const QString name = w->objectName();
        return w->isWindow() || qobject_cast<const QMdiSubWindow*>(w) ||
               qobject_cast<const QMdiArea*>(w) || qobject_cast<const QMenuBar*>(w) ||
               qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
               (!name.isEmpty() && !name.startsWith("qt_"));
    }

    static QString Flags(const QWidget* w) {
        QString f;
        // A document window is not a desktop window, so its activity comes from its MDI area;
        // other widgets must be windows to get the letter. Letters are added in a fixed order: a
        // focused edit box with all its text selected gives "fs".
        const auto* sub = qobject_cast<const QMdiSubWindow*>(w);
        if (sub ? sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub
                : w->isWindow() && w->isActiveWindow())
            f += 'a';
        if (w->isMaximized()) f += 'm';
        if (w->isMinimized()) f += 'n';
        if (!w->isEnabled()) f += 'd';
        if (w->hasFocus()) f += 'f';
        if (const auto* button = qobject_cast<const QAbstractButton*>(w);
            button && button->isChecked())
            f += 'c';
        // An edit box whose whole text is selected, as typing then replaces it.
        if (const auto* edit = qobject_cast<const QLineEdit*>(w);
            edit && !edit->text().isEmpty() && edit->selectedText() == edit->text())
            f += 's';
        return f;
    }

    // The order of the tests matters: a message box is also a window, and the window test would
    // return its title without its text.
    static QString Text(const QWidget* w) {
        if (const auto* box = qobject_cast<const QMessageBox*>(w))
            return box->windowTitle() + '\n' + box->text();
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w)) return w->windowTitle();
        if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
        if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
        // A help page by its file and anchor.
        if (const auto* browser = qobject_cast<const QTextBrowser*>(w)) {
            // A page at /help/intro.html#pins is reported as "intro.html#pins", without its
            // directory.
            const QUrl page = browser->source();
            return page.fileName() + (page.hasFragment() ? '#' + page.fragment() : QString());
        }
        return {};
    }

    // Shared by menu bars and menus. Both can give an action's geometry, but not through a common
    // base class, so the caller passes that call in as rect, in the owner's coordinates.
    static void Items(QTextStream& s, const QWidget* owner, const QList<QAction*>& actions,
                      const std::function<QRect(QAction*)>& rect) {
        for (QAction* a : actions) {
            if (a->isSeparator() || !a->isVisible()) continue;
            const QRect r = rect(a);
            s << "i\t" << ReportText(a->text()) << '\t'
              << ReportRect(owner->mapToGlobal(r.topLeft()), r.size()) << '\t'
              << (a->isEnabled() ? "" : "d") << (a->isChecked() ? "c" : "") << '\n';
        }
    }

    // The column titles of a table with their whole sections, which may reach past the
    // table's edge.
    static void ColumnTitles(QTextStream& s, const QTableView* table) {
        const QHeaderView* header = table->horizontalHeader();
        if (!header->isVisible() || !table->model()) return;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            // The index is the logical one, so lines come in the model's column order even when
            // the user has moved columns. The position allows for sideways scrolling and can lie
            // left of the viewport.
            const QPoint at =
                header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(i), 0));
            s << "i\t" << ReportText(table->model()->headerData(i, Qt::Horizontal).toString())
              << '\t' << ReportRect(at, QSize(header->sectionSize(i), header->height())) << "\t\n";
        }
    }

    // How far a text is scrolled down: its view with "scrolled N of M" pixels.
    static void Scrolled(QTextStream& s, const QAbstractScrollArea* area) {
        const QWidget* view = area->viewport();
        const QScrollBar* bar = area->verticalScrollBar();
        // These are the scroll bar's own value and maximum: "0 of 0" means that the whole text
        // fits.
        s << "i\tscrolled " << bar->value() << " of " << bar->maximum() << '\t'
          << ReportRect(view->mapToGlobal(QPoint(0, 0)), view->size()) << "\t\n";
    }

    // Writes one widget, then its subtree. The item lines must follow directly after the "w" line,
    // before any child, as nothing else ties them to their owner.
    static void Widget(QTextStream& s, QWidget* w, int depth) {
        const bool reported = Reported(w);
        if (reported) {
            s << "w\t" << depth << '\t' << w->metaObject()->className() << '\t' << w->objectName()
              << '\t' << ReportRect(w->mapToGlobal(QPoint(0, 0)), w->size()) << '\t' << Flags(w)
              << '\t' << ReportText(Text(w)) << '\t' << ReportText(w->toolTip()) << '\n';
            if (auto* bar = qobject_cast<QMenuBar*>(w))
                Items(s, bar, bar->actions(), [bar](QAction* a) { return bar->actionGeometry(a); });
            else if (auto* menu = qobject_cast<QMenu*>(w))
                Items(s, menu, menu->actions(),
                      [menu](QAction* a) { return menu->actionGeometry(a); });
            else if (auto* tabs = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < tabs->count(); ++i) {
                    const QRect r = tabs->tabRect(i);
                    s << "i\t" << ReportText(tabs->tabText(i)) << '\t'
                      << ReportRect(tabs->mapToGlobal(r.topLeft()), r.size()) << '\t'
                      << (tabs->currentIndex() == i ? "c" : "") << '\n';
                }
            else if (auto* table = qobject_cast<QTableView*>(w))
                ColumnTitles(s, table);
            else if (auto* list = qobject_cast<QListWidget*>(w))
                for (int i = 0; i < list->count(); ++i) {
                    const QListWidgetItem* item = list->item(i);
                    if (item->isHidden()) continue;
                    // The rectangle is in viewport coordinates, so the viewport maps it to the
                    // screen, not the list, whose frame would shift it.
                    const QRect r = list->visualItemRect(item);
                    s << "i\t" << ReportText(item->text()) << '\t'
                      << ReportRect(list->viewport()->mapToGlobal(r.topLeft()), r.size()) << '\t'
                      << (list->currentItem() == item ? "c" : "") << (item->isSelected() ? "s" : "")
                      << '\n';
                }
            else if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
                Scrolled(s, static_cast<QAbstractScrollArea*>(w));
        }
        // Child windows are skipped because the loop over top-level widgets reports them already.
        // A hidden child ends its whole branch. Below an unreported widget the depth stays the
        // same, so depth counts reported ancestors only.
        for (QObject* o : w->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (child && !child->isWindow() && child->isVisible())
                Widget(s, child, reported ? depth + 1 : depth);
        }
    }

    QString path_;
    QString answered_;
    QFileSystemWatcher watcher_;
};

} // namespace

// An empty variable counts as not set. The path is made absolute at the start, so a later change
// of the working directory does not move the report. The caller owns the object, and requests are
// answered only while it lives and the event loop runs.
std::unique_ptr<QObject> StartWindowReport() {
    const QString path = qEnvironmentVariable("KX9_DIAG_FILE");
    if (path.isEmpty()) return nullptr;
    return std::make_unique<CWindowReport>(QFileInfo(path).absoluteFilePath());
}
