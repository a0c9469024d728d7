#pragma once

#include "LogEntry.h"
#include "LogTime.h"

#include <Platform/LogText.h>

#include <QDateTime>
#include <QList>
#include <QMutex>

#include <functional>

// The newest log lines of this process, each stamped with its arrival time. Lines arrive from
// any thread; one lock serialises them.
class LogsManager
{
public:
    static constexpr qsizetype capacity = 300;
    // What the window shows of one line, in UTF-16 units: a debug line can carry a whole
    // document, and 300 of those would hold gigabytes. The file and the journal get the whole line.
    static constexpr qsizetype lineLimit = 16 * 1024;
    static constexpr QStringView cutMark = u"… [cut]";

    static LogsManager &shared();

    explicit LogsManager(std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc);

    // Appends "<arrival time yyyy-MM-dd'T'HH:mm:ssZ> - <line>", dropping the oldest beyond 300;
    // a line beyond lineLimit is kept as its head followed by cutMark.
    void add(const Platform::LogText &line);
    // Oldest first.
    QList<LogEntry> logsTemp() const;

private:
    // A line as it arrived, its parts still shared with the other sinks. The entry's text, its
    // time stamp and its id are made only when the list is read (the log window, rarely), not
    // for every line: a random id cost more than the rest of the line (the processor's random
    // source is slow on some machines), the stamp's local time a fifth of it. Once made, the id
    // stays.
    struct Arrival
    {
        mutable QUuid id;
        QDateTime time;
        Platform::LogText line;
    };

    std::function<QDateTime()> clock_;
    mutable QMutex mutex_;
    QList<Arrival> arrivals_;
};
