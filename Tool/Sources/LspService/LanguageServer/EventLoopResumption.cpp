#include "EventLoopResumption.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// The resumptions asked for and not yet run, and the zero-interval timer that runs them in the
// event loop's next pass. A timer rather than a posted event: starting it on the loop's own thread
// needs no wake-up of the loop, which a posted event pays with a write and a read of the loop's
// wake-up descriptor.
struct PendingResumptions
{
    std::vector<std::coroutine_handle<>> handles;
    QPointer<QTimer> timer;
};

thread_local PendingResumptions pending;

void resumePending()
{
    // Runs until nothing is left, resumptions asked for meanwhile included. A nested event loop
    // inside one of them finds the timer started again and runs its own passes.
    std::vector<std::coroutine_handle<>> batch;
    while (!pending.handles.empty()) {
        batch.swap(pending.handles);
        for (const std::coroutine_handle<> handle : batch)
            handle.resume();
        batch.clear();
    }
    if (pending.timer)
        pending.timer->stop();
}

} // namespace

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
    }
    pending.handles.push_back(handle);
    if (!pending.timer->isActive())
        pending.timer->start();
}
