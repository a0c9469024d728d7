#include "LogTime.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace LogTime {

namespace {

// Rereading the zone costs a look at the zone file; doing it for every line would cost more
// than the rest of the line.
void followZoneChanges()
{
    static std::atomic<std::time_t> lastRead{0};
    const std::time_t now = std::time(nullptr);
    if (lastRead.load(std::memory_order_relaxed) != now) {
        lastRead.store(now, std::memory_order_relaxed);
        tzset();
    }
}

std::tm localFields(const QDateTime &time)
{
    followZoneChanges();
    const std::time_t seconds = std::time_t(time.toSecsSinceEpoch());
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

char16_t *writeDigits(char16_t *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char16_t(u'0' + value % 10);
    return out + width;
}

// Formatting by hand: QDateTime::toString goes through the locale machinery, which costs more
// than everything else a log line does.
char16_t *writeWithoutZone(char16_t *out, const std::tm &fields)
{
    out = writeDigits(out, fields.tm_year + 1900, 4);
    *out++ = u'-';
    out = writeDigits(out, fields.tm_mon + 1, 2);
    *out++ = u'-';
    out = writeDigits(out, fields.tm_mday, 2);
    *out++ = u'T';
    out = writeDigits(out, fields.tm_hour, 2);
    *out++ = u':';
    out = writeDigits(out, fields.tm_min, 2);
    *out++ = u':';
    return writeDigits(out, fields.tm_sec, 2);
}

} // namespace

Stamp withoutZone(const QDateTime &time)
{
    Stamp stamp;
    const char16_t *end = writeWithoutZone(stamp.characters_.data(), localFields(time));
    stamp.size_ = end - stamp.characters_.data();
    return stamp;
}

Stamp withZone(const QDateTime &time)
{
    const std::tm fields = localFields(time);
    const long offsetMinutes = std::labs(fields.tm_gmtoff) / 60;
    Stamp stamp;
    char16_t *end = writeWithoutZone(stamp.characters_.data(), fields);
    *end++ = fields.tm_gmtoff < 0 ? u'-' : u'+';
    end = writeDigits(end, int(offsetMinutes / 60), 2);
    end = writeDigits(end, int(offsetMinutes % 60), 2);
    stamp.size_ = end - stamp.characters_.data();
    return stamp;
}

} // namespace LogTime
