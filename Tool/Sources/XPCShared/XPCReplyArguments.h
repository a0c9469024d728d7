#pragma once

#include <QByteArray>
#include <QDBusMessage>
#include <QString>

#include <optional>

// Reads a reply's arguments by position. A text or data that the reply lacks reads as empty, as
// a missing object does in the platform's replies; a flag or number it lacks, or any value of
// another type, fails with XPCConnectionError (invalidReplyName).
namespace XPCReplyArguments {

QString text(const QDBusMessage &reply, int index);
// A flag at `index` and the text after it: none when the flag is false or missing.
std::optional<QString> optionalText(const QDBusMessage &reply, int index);
bool flag(const QDBusMessage &reply, int index);
qint64 integer(const QDBusMessage &reply, int index);
// None for an empty array.
std::optional<QByteArray> data(const QDBusMessage &reply, int index);

} // namespace XPCReplyArguments
