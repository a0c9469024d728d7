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
    std::vector<std::function<void()>> endOfPass;
    // The batches being run; kept so that their storage serves every pass.
    std::vector<std::coroutine_handle<>> running;
    std::vector<std::function<void()>> endOfPassRunning;
    QPointer<QTimer> timer;
};

thread_local PendingResumptions pending;

void resumePending()
{
    // Runs until nothing is left, resumptions and end-of-pass work asked for meanwhile included.
    // A nested event loop inside one of them finds the timer started again and runs its own
    // passes, with storage of its own while this pass holds the kept batch storage.
    std::vector<std::coroutine_handle<>> batch = std::move(pending.running);
    std::vector<std::function<void()>> work = std::move(pending.endOfPassRunning);
    for (;;) {
        while (!pending.handles.empty()) {
            batch.swap(pending.handles);
            for (const std::coroutine_handle<> handle : batch)
                handle.resume();
            batch.clear();
        }
        if (pending.endOfPass.empty())
            break;
        work.swap(pending.endOfPass);
        for (const std::function<void()> &run : work)
            run();
        work.clear();
    }
    pending.running = std::move(batch);
    pending.endOfPassRunning = std::move(work);
    if (pending.timer)
        pending.timer->stop();
}

// False when there is no application (the program is ending) and so no event loop left to run
// anything.
bool scheduleRun()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    if (!pending.timer) {
        pending.timer = new QTimer(application);
        pending.timer->setSingleShot(true);
        pending.timer->setInterval(0);
        QObject::connect(pending.timer, &QTimer::timeout, &resumePending);
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, pending.timer, &resumePending);
    }
    if (!pending.timer->isActive())
        pending.timer->start();
    return true;
}

} // namespace

void resumePendingNow()
{
    resumePending();
}

void resumeFromEventLoop(std::coroutine_handle<> handle)
{
    if (scheduleRun())
        pending.handles.push_back(handle);
}

bool atEndOfPass(std::function<void()> work)
{
    if (!scheduleRun())
        return false;
    pending.endOfPass.push_back(std::move(work));
    return true;
}
