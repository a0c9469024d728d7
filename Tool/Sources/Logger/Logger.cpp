#include "Logger.h"

#include "LogTime.h"
#include "LogsManager.h"
#include "ProductConfiguration.h"

#include <Platform/OsLog.h>

#include <QDateTime>

LogSite::LogSite(QString file, unsigned line, QString function)
    : file(std::move(file)), line(line), function(std::move(function))
{
}

LogSite::LogSite(const std::source_location &location)
    : file(QString::fromUtf8(location.file_name())), line(location.line()), function(readableFunction(location.function_name()))
{
}

QString LogSite::readableFunction(const char *signature)
{
    const std::string_view text(signature);
    // The parameter list starts at the first '(' that is not part of a return type's template
    // arguments; the name starts after the last space before it that is outside '<...>'.
    int depth = 0;
    std::size_t open = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    std::size_t start = 0;
    depth = 0;
    for (std::size_t i = open; i-- > 0;) {
        const char c = text[i];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return QString::fromUtf8(text.substr(start, open - start));
}

Logger::Logger(QString subsystem, QString category) : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

#define NAVELLO_SHARED_LOGGER(accessor, categoryName)                                     \
    const Logger &Logger::accessor()                                                      \
    {                                                                                     \
        static const Logger logger(defaultBundleIdentifierBase(), QStringLiteral(categoryName)); \
        return logger;                                                                    \
    }

NAVELLO_SHARED_LOGGER(service, "Service")
NAVELLO_SHARED_LOGGER(ui, "UI")
NAVELLO_SHARED_LOGGER(client, "Client")
NAVELLO_SHARED_LOGGER(debugLogger, "Debug")
NAVELLO_SHARED_LOGGER(updateChecker, "UpdateChecker")
NAVELLO_SHARED_LOGGER(communicationBridge, "CommunicationBridge")

#undef NAVELLO_SHARED_LOGGER

QString Logger::formatLine(LogLevel level, const QDateTime &time, const QString &message, const LogSite &site)
{
    QString prefix;
    switch (level) {
    case LogLevel::Debug:
        prefix = QStringLiteral("[DEBUG] [");
        break;
    case LogLevel::Info:
        prefix = QStringLiteral("[INFO] [");
        break;
    case LogLevel::Error:
        prefix = QStringLiteral("[ERROR] [");
        break;
    }
    return prefix + LogTime::withoutZone(time) + QStringLiteral("] at file: ") + site.file + QStringLiteral(" line: ")
        + QString::number(site.line) + QStringLiteral(" function: ") + site.function + QStringLiteral(" message: ") + message;
}

QString Logger::formatErrorLine(const QDateTime &time, const std::exception &error, const LogSite &site)
{
    return QStringLiteral("[ERROR] [") + LogTime::withoutZone(time) + QStringLiteral("]: at file: ") + site.file
        + QStringLiteral(" line: ") + QString::number(site.line) + QStringLiteral(" function: ") + site.function
        + QStringLiteral(" error: ") + QString::fromUtf8(error.what());
}

void Logger::debug(const QString &message, const LogSite &site) const
{
    log(LogLevel::Debug, formatLine(LogLevel::Debug, QDateTime::currentDateTime(), message, site));
}

void Logger::info(const QString &message, const LogSite &site) const
{
    log(LogLevel::Info, formatLine(LogLevel::Info, QDateTime::currentDateTime(), message, site));
}

void Logger::error(const QString &message, const LogSite &site) const
{
    log(LogLevel::Error, formatLine(LogLevel::Error, QDateTime::currentDateTime(), message, site));
}

void Logger::error(const std::exception &error, const LogSite &site) const
{
    log(LogLevel::Error, formatErrorLine(QDateTime::currentDateTime(), error, site));
}

void Logger::log(LogLevel level, const QString &line) const
{
    const auto type = level == LogLevel::Debug ? Platform::OsLogType::Debug
        : level == LogLevel::Info              ? Platform::OsLogType::Info
                                               : Platform::OsLogType::Error;
    Platform::OsLog::write(type, subsystem_, category_, line);
    LogsManager::shared().add(line);
    if (level != LogLevel::Debug)
        fileLogger_.log(line.endsWith(u'\n') ? line : line + u'\n');
}
