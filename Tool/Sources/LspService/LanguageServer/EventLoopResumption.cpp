#include "EventLoopResumption.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace {

// Resumptions asked for in one pass of the event loop run together in the next pass, in the
// order they were asked for: one posted event per pass instead of one per resumption.
struct PendingResumptions
{
    std::vector<std::coroutine_handle<>> handles;
    bool posted = false;
};

thread_local PendingResumptions pending;

void resumePending()
{
    pending.posted = false;
    // A resumption asked for while these run waits for the next pass. The batch is local, so a
    // nested event loop inside one of them runs its own batches safely.
    std::vector<std::coroutine_handle<>> batch;
    batch.swap(pending.handles);
    for (const std::coroutine_handle<> handle : batch)
        handle.resume();
    batch.clear();
    if (pending.handles.empty())
        batch.swap(pending.handles); // keeps the capacity for the next pass
}

} // namespace

void resumeFromEventLoop(std::coroutine_handle<> handle)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application (the program is ending) there is no event loop left to run it.
    if (!application)
        return;
    pending.handles.push_back(handle);
    if (!pending.posted) {
        pending.posted = true;
        QMetaObject::invokeMethod(application, &resumePending, Qt::QueuedConnection);
    }
}
