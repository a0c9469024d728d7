#pragma once

#include <QDateTime>
#include <QStringView>

#include <array>

// The two time stamps of log lines, in the local time zone with digits as the default locale
// writes them. The zone is looked up again at most once a second, so a changed zone shows in
// lines logged a second later.
namespace LogTime {

// A time stamp's characters, held by value: a log line is built around them with no string of
// their own.
class Stamp
{
public:
    QStringView view() const { return QStringView(characters_.data(), size_); }

private:
    friend Stamp withoutZone(const QDateTime &time);
    friend Stamp withZone(const QDateTime &time);

    std::array<char16_t, 24> characters_{};
    qsizetype size_ = 0;
};

// "yyyy-MM-dd'T'HH:mm:ss": the loggers' lines.
Stamp withoutZone(const QDateTime &time);
// "yyyy-MM-dd'T'HH:mm:ssZ" with the numeric offset, for example "+0530": the in-memory list.
Stamp withZone(const QDateTime &time);

} // namespace LogTime
