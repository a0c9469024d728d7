#pragma once

#include "FileLogger.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <source_location>

enum class LogLevel { Debug, Info, Error };

// Where a log line was written: the caller's source file, line and function. By default the
// call site's own, taken by the compiler; the function is shown in a readable form (see
// LogSite::readableFunction).
struct LogSite
{
    QString file;
    unsigned line = 0;
    QString function;

    LogSite(QString file, unsigned line, QString function);
    // Implicit, so that a logging call's default argument std::source_location::current()
    // names the caller.
    LogSite(const std::source_location &location);
    // "QCoro::Task<void> ns::Type::method(int) const" -> "ns::Type::method".
    static QString readableFunction(const char *signature);
};

// One logger per category. Each line goes at once to the unified log and, in the background,
// to the in-memory list and (info and error lines) to the rotating log file.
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
    void info(const QString &message, const LogSite &site = std::source_location::current()) const;
    void error(const QString &message, const LogSite &site = std::source_location::current()) const;
    // "[ERROR] [<time>]: at file: ... error: <the error's description>".
    void error(const std::exception &error, const LogSite &site = std::source_location::current()) const;

    // The line as it is logged, without a trailing line feed.
    static QString formatLine(LogLevel level, const QDateTime &time, const QString &message, const LogSite &site);
    static QString formatErrorLine(const QDateTime &time, const std::exception &error, const LogSite &site);

private:
    void log(LogLevel level, const QString &line) const;

    QString subsystem_;
    QString category_;
    FileLogger fileLogger_;
};
