#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>

#include <chrono>

// Whether the future finished within the wait. The caller's event loop runs meanwhile, and the
// work behind the future goes on either way, so a caller that gives up can still take its late
// result.
template<typename T>
QCoro::Task<bool> finishedWithin(QFuture<T> future, std::chrono::milliseconds wait)
{
    if (future.isFinished())
        co_return true;
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    co_await qCoro(&watcher, &QFutureWatcherBase::finished, wait);
    co_return future.isFinished();
}
