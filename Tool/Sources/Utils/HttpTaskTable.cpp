/*
 * Each method holds the one mutex for its whole body, so no thread gets between a lookup and the
 * erase after it.
 */
#include "HttpTaskTable.h"

void HttpTaskTable::insert(const QUuid &taskId, std::shared_ptr<HttpRunningTask> task)
{
    QMutexLocker lock(&mutex_);
    tasks_.insert(taskId, std::move(task));
}

void HttpTaskTable::removeIfOwn(const QUuid &taskId, const std::shared_ptr<HttpRunningTask> &task)
{
    QMutexLocker lock(&mutex_);
    // Pointer identity decides: if B replaced A under one id, A's removal leaves B.
    if (const auto found = tasks_.constFind(taskId); found != tasks_.cend() && *found == task)
        tasks_.erase(found);
}

std::shared_ptr<HttpRunningTask> HttpTaskTable::take(const QUuid &taskId)
{
    QMutexLocker lock(&mutex_);
    return tasks_.take(taskId);
}

qsizetype HttpTaskTable::size() const
{
    QMutexLocker lock(&mutex_);
    return tasks_.size();
}
