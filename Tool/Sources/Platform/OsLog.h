#pragma once

#include "LogText.h"

#include <QString>

#include <memory>

namespace Platform {

enum class OsLogType { Debug, Info, Error };

// Where the product's unified-log entries go. A sink may be called from any thread.
class OsLogSink
{
public:
    virtual ~OsLogSink() = default;
    virtual void write(OsLogType type, const QString &subsystem, const QString &category, const QString &message) = 0;
    // Every entry comes here. The text is joined for write() unless the sink takes the parts.
    virtual void writeText(OsLogType type, const QString &subsystem, const QString &category, const LogText &message)
    {
        write(type, subsystem, category, message.toString());
    }
};

// The process-wide unified log: the systemd journal unless a sink was installed. Debug entries
// reach the sink only when the process started with NAVELLO_DEBUG_LOG=1.
class OsLog
{
public:
    static void write(OsLogType type, const QString &subsystem, const QString &category, const LogText &message);
    // Replaces the sink for the whole process; null restores the journal.
    static void setSink(std::shared_ptr<OsLogSink> sink);
};

} // namespace Platform
