#pragma once

#include <Platform/LogText.h>

#include <QString>

namespace LogMessage {

// The message as a log line carries it: control characters other than the line feed written as
// escapes ("\r", "\t", "\x1B"), and every line after the first begun with a tab. No message can
// then pass for a line of its own or reach a terminal showing the log as a control sequence. A
// message with neither comes back as it is, without a copy.
QString contained(const QString &message);
// The same for a text in parts. A tail without control characters stays shared; otherwise the
// contained text is one head.
Platform::LogText contained(const Platform::LogText &message);

} // namespace LogMessage
