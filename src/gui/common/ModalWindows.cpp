#include "gui/common/ModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

// Marks a tool window that gave up staying on top while a modal window blocks it.
constexpr const char* kOnTopDropped = "kx9OnTopDropped";

bool IsModalWindow(const QWidget* w) {
    return w->isWindow() && w->windowModality() != Qt::NonModal && w->windowType() != Qt::Popup;
}

void CentreOn(QWidget* dialog, const QWidget* owner) {
    QRect r(QPoint(0, 0), dialog->frameGeometry().size());
    r.moveCenter(owner->frameGeometry().center());
    if (const QScreen* screen = owner->screen()) {
        const QRect work = screen->availableGeometry();
        r.moveLeft(
            std::clamp(r.left(), work.left(), std::max(work.left(), work.right() + 1 - r.width())));
        r.moveTop(
            std::clamp(r.top(), work.top(), std::max(work.top(), work.bottom() + 1 - r.height())));
    }
    // Moved, the dialog is not centred on its parent again when it goes on to show.
    dialog->move(r.topLeft());
}

// The window past the tool windows that own it.
QWidget* PastToolWindows(QWidget* window) {
    while (window && window->windowType() == Qt::Tool && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

void Shown(QWidget* dialog) {
    if (QWindow* window = dialog->windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint);
    const QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QWidget* owner = ModalOwner(dialog);
    // A tool window is small and at the screen's side: its dialogs open over the main window.
    if (owner && owner != parent && owner->isVisible() && !owner->isMinimized())
        CentreOn(dialog, owner);
}

class CModalWindowRules : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked) {
            if (auto* window = qobject_cast<QWindow*>(target)) Blocked(window, type);
            return false;
        }
        if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() ||
            !target->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(target);
        if (!IsModalWindow(widget)) return false;
        if (type == QEvent::Show) {
            Shown(widget);
            Remember(widget);
        } else {
            Hidden(widget);
        }
        return false;
    }

private:
    // The window that takes the keyboard back once the dialog closes: its owner, else the
    // main window that was active when it opened.
    void Remember(QWidget* dialog) {
        QWidget* back = ModalOwner(dialog);
        if (!back) back = PastToolWindows(QApplication::activeWindow());
        std::erase_if(m_back, [dialog](const SBack& b) { return !b.dialog || b.dialog == dialog; });
        if (back && back != dialog) m_back.push_back({.dialog = dialog, .back = back});
    }

    void Hidden(QWidget* dialog) {
        QPointer<QWidget> back;
        std::erase_if(m_back, [&](const SBack& b) {
            if (b.dialog != dialog) return !b.dialog;
            back = b.back;
            return true;
        });
        // Once the closing has run its course: the desktop would give the keyboard to the
        // window it had last, a tool window or one behind the main window.
        QTimer::singleShot(0, this, [back] {
            if (!back || !back->isVisible() || QApplication::activeModalWidget() ||
                QApplication::activePopupWidget())
                return;
            back->activateWindow();
        });
    }

    // A window that stays on top may be raised by the desktop above a modal window when
    // clicked, though it takes no input then; so while it is blocked it stays on top no more,
    // and the modal window, which does, keeps above it.
    static void Blocked(QWindow* window, QEvent::Type type) {
        if (type == QEvent::WindowBlocked) {
            if (window->type() != Qt::Tool || !(window->flags() & Qt::WindowStaysOnTopHint)) return;
            window->setProperty(kOnTopDropped, true);
            window->setFlag(Qt::WindowStaysOnTopHint, false);
        } else if (window->property(kOnTopDropped).toBool()) {
            window->setProperty(kOnTopDropped, QVariant());
            window->setFlag(Qt::WindowStaysOnTopHint);
        }
    }

    struct SBack {
        QPointer<QWidget> dialog;
        QPointer<QWidget> back;
    };
    std::vector<SBack> m_back;
};

} // namespace

QWidget* ModalOwner(const QWidget* dialog) {
    return PastToolWindows(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
}

void InstallModalWindowRules() {
    static QPointer<CModalWindowRules> rules;
    if (rules || !qApp) return;
    rules = new CModalWindowRules(qApp);
    qApp->installEventFilter(rules);
}
