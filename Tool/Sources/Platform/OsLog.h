#pragma once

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
};

// The process-wide unified log: the systemd journal unless a sink was installed.
class OsLog
{
public:
    static void write(OsLogType type, const QString &subsystem, const QString &category, const QString &message);
    // Replaces the sink for the whole process; null restores the journal.
    static void setSink(std::shared_ptr<OsLogSink> sink);
};

} // namespace Platform
