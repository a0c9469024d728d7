#pragma once

#include <QDateTime>
#include <QString>

// The two time stamps of log lines, in the local time zone with digits as the default locale
// writes them. The zone is looked up again at most once a second, so a changed zone shows in
// lines logged a second later.
namespace LogTime {

// "yyyy-MM-dd'T'HH:mm:ss": the loggers' lines.
QString withoutZone(const QDateTime &time);
// "yyyy-MM-dd'T'HH:mm:ssZ" with the numeric offset, for example "+0530": the in-memory list.
QString withZone(const QDateTime &time);

} // namespace LogTime
