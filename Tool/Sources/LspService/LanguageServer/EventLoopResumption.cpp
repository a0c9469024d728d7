#include "EventLoopResumption.h"

#include "LinkUsageError.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

// The resumptions asked for on this thread and not yet run. They run when the event loop is about
// to wait, at the end of the pass that asked for them: the answer read from a pipe reaches its
// caller, and the caller's next request the pipe, before the loop polls again. The zero-interval
// timer runs them in a loop that does not wait (a plain processEvents()). A timer rather than a
// posted event: starting it on the loop's own thread needs no wake-up of the loop, which a posted
// event pays with a write and a read of the loop's wake-up descriptor.
//
// Each list is one queue read from its front by every pass, nested ones included: a pass is
// never the only one to know what is left. The storage is kept from pass to pass.
struct PendingResumptions
{
    std::vector<std::coroutine_handle<>> handles;
    size_t nextHandle = 0;
    std::vector<std::function<void()>> endOfPass;
    size_t nextWork = 0;
    // How many passes run now, one inside the other, and whether one ran inside another.
    int runningPasses = 0;
    bool nested = false;
    // A child of the thread's event dispatcher, so that it lives on the thread and goes with its
    // event loop.
    QPointer<QTimer> timer;
};

thread_local PendingResumptions pending;

// None once the application is gone (the program is ending), and on a thread that Qt did not
// start and that runs no event loop.
QAbstractEventDispatcher *eventDispatcher()
{
    return QCoreApplication::instance() ? QAbstractEventDispatcher::instance() : nullptr;
}

// An event loop that a resumption runs inside itself takes the wake-ups of the loop around it:
// once the outer pass ends, that loop would wait for the next event before it saw what the nested
// one did for it (its quit(), above all). A pass that had another inside it wakes the loop.
class PassScope
{
public:
    PassScope()
    {
        if (++pending.runningPasses > 1)
            pending.nested = true;
    }
    ~PassScope()
    {
        if (--pending.runningPasses > 0 || !std::exchange(pending.nested, false))
            return;
        if (QAbstractEventDispatcher *dispatcher = eventDispatcher())
            dispatcher->wakeUp();
    }
    PassScope(const PassScope &) = delete;
    PassScope &operator=(const PassScope &) = delete;
};

void resumePending()
{
    // Runs until nothing is left, resumptions and end-of-pass work asked for meanwhile included.
    // A nested event loop inside one of them runs passes of its own over the same queue.
    const PassScope scope;
    for (;;) {
        if (pending.nextHandle < pending.handles.size()) {
            const std::coroutine_handle<> handle = pending.handles[pending.nextHandle++];
            handle.resume();
            continue;
        }
        pending.handles.clear();
        pending.nextHandle = 0;
        if (pending.nextWork == pending.endOfPass.size())
            break;
        // Moved out: work asked for while it runs may grow the queue under it.
        const std::function<void()> work = std::move(pending.endOfPass[pending.nextWork++]);
        work();
    }
    pending.endOfPass.clear();
    pending.nextWork = 0;
    if (pending.timer)
        pending.timer->stop();
}

// False when this thread has no event loop and so nothing to run anything.
bool scheduleRun()
{
    if (!pending.timer) {
        QAbstractEventDispatcher *dispatcher = eventDispatcher();
        if (!dispatcher)
            return false;
        pending.timer = new QTimer(dispatcher);
        pending.timer->setSingleShot(true);
        pending.timer->setInterval(0);
        QObject::connect(pending.timer, &QTimer::timeout, &resumePending);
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

void requireEventLoop()
{
    if (!pending.timer && !eventDispatcher())
        throw LinkUsageError(LinkUsageError::Kind::noEventLoop);
}
