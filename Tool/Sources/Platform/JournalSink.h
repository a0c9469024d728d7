#pragma once

#include "OsLog.h"

namespace Platform {

// Journal entries with SYSLOG_IDENTIFIER = subsystem and a CATEGORY field, at the priority of
// the entry's type.
class JournalSink final : public OsLogSink
{
public:
    void write(OsLogType type, const QString &subsystem, const QString &category, const QString &message) override;
    void writeText(OsLogType type, const QString &subsystem, const QString &category, const LogText &message) override;
};

} // namespace Platform
