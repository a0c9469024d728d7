#include "LogsManager.h"

#include "LogTime.h"

#include <QStringBuilder>

LogsManager &LogsManager::shared()
{
    static LogsManager manager;
    return manager;
}

LogsManager::LogsManager(std::function<QDateTime()> clock) : clock_(std::move(clock)) {}

void LogsManager::add(const QString &line)
{
    LogEntry entry{QUuid::createUuid(), LogTime::withZone(clock_()).view() % QLatin1StringView(" - ") % line};
    QMutexLocker lock(&mutex_);
    logs_.append(std::move(entry));
    if (logs_.size() > capacity)
        logs_.remove(0, logs_.size() - capacity);
}

QList<LogEntry> LogsManager::logsTemp() const
{
    QMutexLocker lock(&mutex_);
    return logs_;
}
