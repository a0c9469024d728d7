#include "EventLoopResumption.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// The resumptions asked for and not yet run. They run when the event loop is about to wait, at the
// end of the pass that asked for them: the answer read from a pipe reaches its caller, and the
// caller's next request the pipe, before the loop polls again. The zero-interval timer runs them
// in a loop that does not wait (a plain processEvents()). A timer rather than a posted event:
// starting it on the loop's own thread needs no wake-up of the loop, which a posted event pays
// with a write and a read of the loop's wake-up descriptor.
struct PendingResumptions
{
    std::vector<std::coroutine_handle<>> handles;
    // The batch being run; kept so that its storage serves every pass.
    std::vector<std::coroutine_handle<>> running;
    QPointer<QTimer> timer;
};

thread_local PendingResumptions pending;

void resumePending()
{
    // Runs until nothing is left, resumptions asked for meanwhile included. A nested event loop
    // inside one of them finds the timer started again and runs its own passes, with storage of
    // its own while this pass holds the kept batch storage.
    std::vector<std::coroutine_handle<>> batch = std::move(pending.running);
    while (!pending.handles.empty()) {
        batch.swap(pending.handles);
        for (const std::coroutine_handle<> handle : batch)
            handle.resume();
        batch.clear();
    }
    pending.running = std::move(batch);
    if (pending.timer)
        pending.timer->stop();
}

} // namespace

void resumePendingNow()
{
    resumePending();
}

void resumeFromEventLoop(std::coroutine_handle<> handle)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application (the program is ending) there is no event loop left to run it.
    if (!application)
        return;
    if (!pending.timer) {
        pending.timer = new QTimer(application);
        pending.timer->setSingleShot(true);
        pending.timer->setInterval(0);
        QObject::connect(pending.timer, &QTimer::timeout, &resumePending);
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, pending.timer, &resumePending);
    }
    pending.handles.push_back(handle);
    if (!pending.timer->isActive())
        pending.timer->start();
}
