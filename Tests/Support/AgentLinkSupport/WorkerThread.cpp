/*
 * Runs a thread with a context object moved to it, and queues posted work there.
 */
#include "WorkerThread.h"

namespace TestSupport {

WorkerThread::WorkerThread()
{
    context_.moveToThread(&thread_);
    thread_.start();
}

WorkerThread::~WorkerThread()
{
    thread_.quit();
    // A QThread must not be destroyed while it runs.
    thread_.wait();
}

void WorkerThread::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

} // namespace TestSupport
