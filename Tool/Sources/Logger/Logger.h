#pragma once

#include "FileLogger.h"
#include "LogSite.h"

#include <Platform/LogText.h>

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>

enum class LogLevel { Debug, Info, Error };

// One logger per category. Each line goes at once to the unified log and the in-memory list;
// info and error lines are also queued for the rotating log file, which is written on a thread
// of its own. Safe to use from any thread.
class Logger
{
public:
    Logger(QString subsystem, QString category);

    static const Logger &service();
    static const Logger &ui();
    static const Logger &client();
    static const Logger &debugLogger();
    static const Logger &updateChecker();
    static const Logger &communicationBridge();

    QString subsystem() const { return subsystem_; }
    QString category() const { return category_; }

    void debug(const QString &message, const LogSite &site = std::source_location::current()) const;
    // A message in parts, such as a lead and a message's encoded params: its tail stays shared
    // by the line in every sink.
    void debug(const Platform::LogText &message, const LogSite &site = std::source_location::current()) const;
    void info(const QString &message, const LogSite &site = std::source_location::current()) const;
    void error(const QString &message, const LogSite &site = std::source_location::current()) const;
    // "[ERROR] [<time>]: at file: ... error: <the error's description>".
    void error(const std::exception &error, const LogSite &site = std::source_location::current()) const;

    // Logs the line that makeLine makes (through any logger) later on this thread: before the next
    // line the thread logs, or at logHeldLines(), whichever comes first, so that lines keep the
    // order of the calls. For a line whose making would delay work that waits, such as an
    // answer's line while its caller waits for the answer; the caller sees to it that
    // logHeldLines() runs soon after that work.
    static void logLater(std::function<void()> makeLine);
    static void logHeldLines();

    // The line as it is logged, without a trailing line feed. The message (or the error's
    // description) is inserted as LogMessage::contained() gives it, so the unified log, the
    // in-memory list and the file all carry the same text.
    static Platform::LogText formatLine(LogLevel level, const QDateTime &time, const Platform::LogText &message, const LogSite &site);
    static QString formatErrorLine(const QDateTime &time, const std::exception &error, const LogSite &site);

private:
    // The time of a line about to be made; the lines held by logLater() are logged first.
    static QDateTime lineTime();
    void log(LogLevel level, const Platform::LogText &line) const;

    QString subsystem_;
    QString category_;
    FileLogger fileLogger_;
};
