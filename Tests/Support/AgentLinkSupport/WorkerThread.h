#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace TestSupport {

// A QThread that runs its own event loop, and a way to hand it work. The thread ends when the
// object is destroyed.
class WorkerThread
{
public:
    WorkerThread();
    ~WorkerThread();

    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Runs the work on the worker's thread, from its event loop; returns at once.
    void post(std::function<void()> work);
    QThread *thread() { return &thread_; }

private:
    QThread thread_;
    // Lives on the worker's thread, so that work posted to it runs there.
    QObject context_;
};

} // namespace TestSupport
