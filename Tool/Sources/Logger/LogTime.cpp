#include "LogTime.h"

#include <cstdlib>

namespace LogTime {

namespace {

void appendPadded(QString &out, int value, int width)
{
    out += QString::number(value).rightJustified(width, u'0');
}

} // namespace

// Formatting by hand: QDateTime::toString goes through the locale machinery, which costs more
// than everything else a log line does.
QString withoutZone(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    QString out;
    out.reserve(24);
    appendPadded(out, date.year(), 4);
    out += u'-';
    appendPadded(out, date.month(), 2);
    out += u'-';
    appendPadded(out, date.day(), 2);
    out += u'T';
    appendPadded(out, clock.hour(), 2);
    out += u':';
    appendPadded(out, clock.minute(), 2);
    out += u':';
    appendPadded(out, clock.second(), 2);
    return out;
}

QString withZone(const QDateTime &time)
{
    const int offset = time.toLocalTime().offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    QString out = withoutZone(time);
    out += offset < 0 ? u'-' : u'+';
    appendPadded(out, minutes / 60, 2);
    appendPadded(out, minutes % 60, 2);
    return out;
}

} // namespace LogTime
