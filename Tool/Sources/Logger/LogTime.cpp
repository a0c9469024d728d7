#include "LogTime.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace LogTime {

namespace {

// Rereading the zone costs a look at the zone file; doing it for every line would cost more
// than the rest of the line. Returns how many times it has been reread.
unsigned followZoneChanges()
{
    static std::atomic<std::time_t> lastRead{0};
    static std::atomic<unsigned> rereads{0};
    const std::time_t now = std::time(nullptr);
    if (lastRead.exchange(now, std::memory_order_relaxed) != now) {
        tzset();
        return rereads.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    return rereads.load(std::memory_order_relaxed);
}

// Lines come many to a second: each thread keeps the fields of its last second until the zone
// is reread.
std::tm localFields(const QDateTime &time)
{
    struct Cached
    {
        std::time_t second;
        unsigned zoneReads;
        std::tm fields;
    };
    thread_local std::optional<Cached> cached;
    const unsigned zoneReads = followZoneChanges();
    const std::time_t seconds = std::time_t(time.toSecsSinceEpoch());
    if (!cached || cached->second != seconds || cached->zoneReads != zoneReads) {
        std::tm fields{};
        localtime_r(&seconds, &fields);
        cached = Cached{seconds, zoneReads, fields};
    }
    return cached->fields;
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

constexpr qsizetype lengthWithoutZone = 19;
constexpr qsizetype lengthWithZone = lengthWithoutZone + 5;

} // namespace

QString withoutZone(const QDateTime &time)
{
    QString out(lengthWithoutZone, Qt::Uninitialized);
    writeWithoutZone(reinterpret_cast<char16_t *>(out.data()), localFields(time));
    return out;
}

QString withZone(const QDateTime &time)
{
    const std::tm fields = localFields(time);
    const long offsetMinutes = std::labs(fields.tm_gmtoff) / 60;
    QString out(lengthWithZone, Qt::Uninitialized);
    char16_t *end = writeWithoutZone(reinterpret_cast<char16_t *>(out.data()), fields);
    *end++ = fields.tm_gmtoff < 0 ? u'-' : u'+';
    end = writeDigits(end, int(offsetMinutes / 60), 2);
    writeDigits(end, int(offsetMinutes % 60), 2);
    return out;
}

} // namespace LogTime
