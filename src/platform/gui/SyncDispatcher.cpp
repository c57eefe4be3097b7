#include "platform/gui/SyncDispatcher.h"

#include "platform/Thread.h"
#include "platform/gui/ActionUpdate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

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

} // namespace kx9
