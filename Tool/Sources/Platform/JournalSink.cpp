#include "JournalSink.h"

#include <syslog.h>
#include <systemd/sd-journal.h>

namespace Platform {

namespace {

int priorityOf(OsLogType type)
{
    switch (type) {
    case OsLogType::Debug:
        return LOG_DEBUG;
    case OsLogType::Info:
        return LOG_INFO;
    case OsLogType::Error:
        return LOG_ERR;
    }
    return LOG_INFO;
}

} // namespace

void JournalSink::write(OsLogType type, const QString &subsystem, const QString &category, const QString &message)
{
    // A missing journal (no systemd in a container) only makes sd_journal_send fail; logging
    // must never fail its caller, so its result is not looked at.
    sd_journal_send("MESSAGE=%s", message.toUtf8().constData(),
                    "PRIORITY=%i", priorityOf(type),
                    "SYSLOG_IDENTIFIER=%s", subsystem.toUtf8().constData(),
                    "CATEGORY=%s", category.toUtf8().constData(),
                    nullptr);
}

} // namespace Platform
