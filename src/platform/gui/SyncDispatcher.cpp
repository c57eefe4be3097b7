#include "platform/gui/SyncDispatcher.h"

#include "platform/Thread.h"
#include "platform/gui/ActionUpdate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace kx9 {

namespace {

const QEvent::Type kSyncEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CSyncDispatcher : public QObject {
public:
    explicit CSyncDispatcher(QObject* parent) : QObject(parent) {
        SetSyncPoster([this] { QCoreApplication::postEvent(this, new QEvent(kSyncEvent)); });
    }
    // The poster is taken away under its lock, so no worker posts to a dead object.
    ~CSyncDispatcher() override { SetSyncPoster({}); }

protected:
    bool event(QEvent* e) override {
        if (e->type() != kSyncEvent) return QObject::event(e);
        ProcessSyncCalls();
        // A worker's call may have ended or paused its run: the commands follow.
        RequestActionUpdate();
        return true;
    }
};

CSyncDispatcher* g_dispatcher = nullptr;

} // namespace

void InstallSyncDispatcher() {
    QCoreApplication* app = QCoreApplication::instance();
    if (g_dispatcher || !app || !IsMainThread()) return;
    g_dispatcher = new CSyncDispatcher(app);
    QObject::connect(g_dispatcher, &QObject::destroyed, [] { g_dispatcher = nullptr; });
}

bool ServeEventsUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    if (!QCoreApplication::instance() || !IsMainThread()) return false;
    InstallSyncDispatcher();
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    // A worker's end shows in the state that done reads, not in an event of its own: looked
    // at often enough for a person not to notice.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    poll.start(10);
    loop.exec();
    return done();
}

} // namespace kx9
