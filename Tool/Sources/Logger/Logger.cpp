/*
 * Turns messages and exceptions into log lines and hands them to the sinks. Each logging method
 * takes its time from lineTime(), has the line built by a format function, then passes it to
 * log(), which writes to the unified log, the in-memory list and, above debug level, the file.
 * Lines put off with logLater() wait in a list of their own thread, and lineTime() empties that
 * list first, so the thread's lines keep the order of its calls.
 */
#include "Logger.h"

#include "LogMessage.h"
#include "LogTime.h"
#include "LogsManager.h"
#include "ProductConfiguration.h"

#include <Platform/OsLog.h>

#include <QStringBuilder>

#include <array>
#include <utility>
#include <vector>

namespace {

// Ends with the bracket that opens the time stamp; the format functions write the closing one.
// Error shares the return after the switch, so a value outside the enumerators still gets a
// prefix.
QLatin1StringView prefix(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QLatin1StringView("[DEBUG] [");
    case LogLevel::Info:
        return QLatin1StringView("[INFO] [");
    case LogLevel::Error:
        break;
    }
    return QLatin1StringView("[ERROR] [");
}

Platform::OsLogType osLogType(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return Platform::OsLogType::Debug;
    case LogLevel::Info:
        return Platform::OsLogType::Info;
    case LogLevel::Error:
        break;
    }
    return Platform::OsLogType::Error;
}

// A line number's decimal digits, held by value like the time stamp.
class LineNumberText
{
public:
    explicit LineNumberText(unsigned line)
    {
        do {
            digits_[--start_] = char16_t(u'0' + line % 10);
            line /= 10;
        } while (line != 0);
    }
    QStringView view() const { return QStringView(digits_.data() + start_, digits_.data() + digits_.size()); }

private:
    std::array<char16_t, 10> digits_{};
    qsizetype start_ = qsizetype(std::tuple_size_v<decltype(digits_)>);
};

// One list per thread, so no lock is needed. What a thread still holds when it ends is destroyed
// without being logged.
thread_local std::vector<std::function<void()>> heldLines;

} // namespace

Logger::Logger(QString subsystem, QString category) : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

// The static is built at the accessor's first call, once even when several threads arrive
// together. The category must be a string literal, as QStringLiteral requires.
#define NAVELLO_SHARED_LOGGER(accessor, categoryName)                                            \
    const Logger &Logger::accessor()                                                             \
    {                                                                                            \
        static const Logger logger(defaultBundleIdentifierBase(), QStringLiteral(categoryName)); \
        return logger;                                                                           \
    }

NAVELLO_SHARED_LOGGER(service, "Service")
NAVELLO_SHARED_LOGGER(ui, "UI")
NAVELLO_SHARED_LOGGER(client, "Client")
NAVELLO_SHARED_LOGGER(debugLogger, "Debug")
NAVELLO_SHARED_LOGGER(updateChecker, "UpdateChecker")
NAVELLO_SHARED_LOGGER(communicationBridge, "CommunicationBridge")

#undef NAVELLO_SHARED_LOGGER

Platform::LogText Logger::formatLine(LogLevel level, const QDateTime &time, const Platform::LogText &message, const LogSite &site)
{
    // Only the head is rebuilt, so a long tail is not copied here. The views point into a
    // temporary stamp and number text that live until the end of the full expression, so the
    // concatenation must not be kept in an auto variable. A result reads "[INFO]
    // [2024-05-01T10:20:30] at file: a.cpp line: 42 function: f message: hello".
    const Platform::LogText contained = LogMessage::contained(message);
    return contained.withHead(prefix(level) % LogTime::withoutZone(time).view() % QLatin1StringView("] at file: ") % site.file
                              % QLatin1StringView(" line: ") % LineNumberText(site.line).view() % QLatin1StringView(" function: ")
                              % site.function % QLatin1StringView(" message: ") % contained.head());
}

QString Logger::formatErrorLine(const QDateTime &time, const std::exception &error, const LogSite &site)
{
    // Differs from formatLine() in the colon after the time's bracket and in "error: " before the
    // text.
    return prefix(LogLevel::Error) % LogTime::withoutZone(time).view() % QLatin1StringView("]: at file: ") % site.file
        % QLatin1StringView(" line: ") % LineNumberText(site.line).view() % QLatin1StringView(" function: ") % site.function
        % QLatin1StringView(" error: ") % LogMessage::contained(QString::fromUtf8(error.what()));
}

void Logger::debug(const QString &message, const LogSite &site) const
{
    log(LogLevel::Debug, formatLine(LogLevel::Debug, lineTime(), message, site));
}

void Logger::debug(const Platform::LogText &message, const LogSite &site) const
{
    log(LogLevel::Debug, formatLine(LogLevel::Debug, lineTime(), message, site));
}

void Logger::info(const QString &message, const LogSite &site) const
{
    log(LogLevel::Info, formatLine(LogLevel::Info, lineTime(), message, site));
}

void Logger::error(const QString &message, const LogSite &site) const
{
    log(LogLevel::Error, formatLine(LogLevel::Error, lineTime(), message, site));
}

void Logger::error(const std::exception &error, const LogSite &site) const
{
    log(LogLevel::Error, formatErrorLine(lineTime(), error, site));
}

void Logger::logLater(std::function<void()> makeLine)
{
    // Nothing runs yet, so whatever the function captures must stay valid until the line is made.
    heldLines.push_back(std::move(makeLine));
}

// A function that calls logLater() adds to the new, empty list, and its line comes out before the
// next one this thread logs.
void Logger::logHeldLines()
{
    // Taken out first: the lines' own logging comes back through lineTime().
    for (const std::function<void()> &makeLine : std::exchange(heldLines, {}))
        makeLine();
}

QDateTime Logger::lineTime()
{
    // Runs before the clock is read, so a held line, which takes its own time when it is made, is
    // not stamped later than the line that follows it.
    if (!heldLines.empty())
        logHeldLines();
    return QDateTime::currentDateTimeUtc();
}

// The in-memory list is filled on the caller's thread: appending under its lock costs less than
// handing the line to another thread, and lines then arrive in the order of the calls.
void Logger::log(LogLevel level, const Platform::LogText &line) const
{
    Platform::OsLog::write(osLogType(level), subsystem_, category_, line);
    LogsManager::shared().add(line);
    if (level != LogLevel::Debug)
        fileLogger_.log(line);
}
