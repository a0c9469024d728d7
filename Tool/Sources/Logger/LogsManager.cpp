/*
 * Keeps the newest lines in a bounded list under one lock and puts off the costly formatting until
 * someone reads them.
 */
#include "LogsManager.h"

#include "LogTime.h"

#include <QStringBuilder>

LogsManager &LogsManager::shared()
{
    static LogsManager manager;
    return manager;
}

LogsManager::LogsManager(std::function<QDateTime()> clock) : clock_(std::move(clock)) {}

void LogsManager::add(const Platform::LogText &line)
{
    // Made before the lock is taken, to keep the locked part short. Arrivals are ordered by the
    // lock, so stamps from different threads can be slightly out of order.
    Arrival arrival{QUuid(), clock_(), line.cutTo(lineLimit, cutMark)};
    QMutexLocker lock(&mutex_);
    arrivals_.append(std::move(arrival));
    if (arrivals_.size() > capacity)
        arrivals_.remove(0, arrivals_.size() - capacity);
}

QList<LogEntry> LogsManager::logsTemp() const
{
    QMutexLocker lock(&mutex_);
    QList<LogEntry> entries;
    entries.reserve(arrivals_.size());
    for (const Arrival &arrival : arrivals_) {
        // Filled in under the lock through the mutable field, so later reads return the same id.
        if (arrival.id.isNull())
            arrival.id = QUuid::createUuid();
        entries.append(LogEntry{arrival.id, LogTime::withZone(arrival.time).view() % QLatin1StringView(" - ") % arrival.line.toString()});
    }
    return entries;
}
