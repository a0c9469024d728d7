/*
 * Collects log entries in a list that tests read back whole or filtered by text. One mutex guards
 * each access to the list, so logging and reading may happen on different threads.
 */
#include "CapturingLogSink.h"

namespace TestSupport {

std::shared_ptr<CapturingLogSink> CapturingLogSink::install()
{
    auto sink = std::make_shared<CapturingLogSink>();
    Platform::OsLog::setSink(sink);
    return sink;
}

void CapturingLogSink::write(Platform::OsLogType type, const QString &subsystem, const QString &category, const QString &message)
{
    QMutexLocker lock(&mutex_);
    entries_.append({type, subsystem, category, message});
}

QList<CapturedLogEntry> CapturingLogSink::entries() const
{
    QMutexLocker lock(&mutex_);
    // The copy is made while the lock is held, so the caller can go through it without locking.
    return entries_;
}

QStringList CapturingLogSink::messagesContaining(const QString &text) const
{
    QMutexLocker lock(&mutex_);
    QStringList found;
    for (const CapturedLogEntry &entry : entries_) {
        if (entry.message.contains(text))
            found.append(entry.message);
    }
    return found;
}

void CapturingLogSink::clear()
{
    QMutexLocker lock(&mutex_);
    entries_.clear();
}

} // namespace TestSupport
