/*
 * Keeps update rules with their owners and runs them together in one pass. Input reaches the pass
 * through an event filter on the application object, which arms a zero-delay timer; direct callers
 * run it at once. A single updater, made on first use, holds the rules, and without an application
 * object the free functions do nothing.
 */
#include "platform/gui/ActionUpdate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace kx9 {

namespace {

// The pass and its timer; a child of the application object, so it goes with it.
class CActionUpdater : public QObject {
public:
    explicit CActionUpdater(QCoreApplication* app) : QObject(app) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { Run(); });
        app->installEventFilter(this);
    }

    void Add(QObject* owner, std::function<void()> update) {
        m_rules.push_back({owner, std::move(update)});
        Request();
    }
    void Request() {
        // An armed timer is left alone, so ten key events handled before it fires still give one
        // pass.
        if (!m_timer.isActive()) m_timer.start();
    }
    void Run() {
        // A direct call also serves a waiting request. Stopping before the rules run lets a
        // request made by a rule arm a new pass.
        m_timer.stop();
        ++m_passes;
        // A rule may add or remove windows; the pass works on what was there when it began.
        std::erase_if(m_rules, [](const SRule& r) { return r.owner.isNull(); });
        // A rule that calls AddActionUpdate grows m_rules, which would invalidate a loop running
        // over it.
        const std::vector<SRule> rules = m_rules;
        for (const SRule& r : rules)
            if (!r.owner.isNull()) r.update();
    }
    long Passes() const { return m_passes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Show:
        case QEvent::Close:
        case QEvent::DeferredDelete:
            Request();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct SRule {
        QPointer<QObject> owner;
        std::function<void()> update;
    };
    QTimer m_timer;
    std::vector<SRule> m_rules;
    long m_passes = 0;
};

CActionUpdater* Updater() {
    // Turns null when the application object deletes its child, so a later application object gets
    // a new updater.
    static QPointer<CActionUpdater> updater;
    QCoreApplication* app = QCoreApplication::instance();
    if (!updater && app) updater = new CActionUpdater(app);
    return updater;
}

} // namespace

void AddActionUpdate(QObject* owner, std::function<void()> update) {
    if (CActionUpdater* u = Updater(); u && owner && update) u->Add(owner, std::move(update));
}

void RequestActionUpdate() {
    if (CActionUpdater* u = Updater()) u->Request();
}

void UpdateAllActions() {
    if (CActionUpdater* u = Updater()) u->Run();
}

void UpdateBeforeShow(QMenu* menu) {
    if (menu) QObject::connect(menu, &QMenu::aboutToShow, menu, [] { UpdateAllActions(); });
}

long ActionUpdatePasses() {
    CActionUpdater* u = Updater();
    return u ? u->Passes() : 0;
}

} // namespace kx9
