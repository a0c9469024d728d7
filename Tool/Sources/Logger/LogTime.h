#pragma once

#include <QDateTime>
#include <QString>

// The two time stamps of log lines, in local time with the default locale.
namespace LogTime {

// "yyyy-MM-dd'T'HH:mm:ss": the loggers' lines.
QString withoutZone(const QDateTime &time);
// "yyyy-MM-dd'T'HH:mm:ssZ" with the numeric offset, for example "+0530": the in-memory list.
QString withZone(const QDateTime &time);

} // namespace LogTime
