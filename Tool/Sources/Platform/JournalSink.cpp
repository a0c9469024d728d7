#include "JournalSink.h"

#include <string>

#include <sys/uio.h>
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
    writeText(type, subsystem, category, LogText(message));
}

// The message's field is put together from the text's parts in UTF-8, so a large tail is copied
// once and never converted.
void JournalSink::writeText(OsLogType type, const QString &subsystem, const QString &category, const LogText &message)
{
    std::string messageField = "MESSAGE=";
    message.appendUtf8(messageField);
    const QByteArray priorityField = "PRIORITY=" + QByteArray::number(priorityOf(type));
    const QByteArray identifierField = "SYSLOG_IDENTIFIER=" + subsystem.toUtf8();
    const QByteArray categoryField = "CATEGORY=" + category.toUtf8();
    const auto field = [](const auto &bytes) { return iovec{const_cast<char *>(bytes.data()), std::size_t(bytes.size())}; };
    const iovec fields[] = {field(messageField), field(priorityField), field(identifierField), field(categoryField)};
    // A missing journal (no systemd in a container) only makes sd_journal_sendv fail; logging
    // must never fail its caller, so its result is not looked at.
    sd_journal_sendv(fields, int(std::size(fields)));
}

} // namespace Platform
