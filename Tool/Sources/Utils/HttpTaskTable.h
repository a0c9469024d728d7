#pragma once

#include <QHash>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QUuid>

#include <atomic>
#include <memory>

// One request that was given a task id and is still running.
struct HttpRunningTask
{
    QPointer<QNetworkReply> reply;
    std::atomic_bool cancelled = false;
};

// The running requests by task id. Callers register and cancel from any thread, completions
// remove their own entries on the event-loop thread; the lock is held only for the map
// operation itself.
class HttpTaskTable
{
public:
    // Stores the task under the id, replacing whatever was stored there.
    void insert(const QUuid &taskId, std::shared_ptr<HttpRunningTask> task);
    // Removes the entry only while it still maps to this task: a completion must not drop the
    // entry of a later request registered under the same id.
    void removeIfOwn(const QUuid &taskId, const std::shared_ptr<HttpRunningTask> &task);
    // Removes and returns the entry, or null when there is none.
    std::shared_ptr<HttpRunningTask> take(const QUuid &taskId);
    qsizetype size() const;

private:
    mutable QMutex mutex_;
    QHash<QUuid, std::shared_ptr<HttpRunningTask>> tasks_;
};
