#include <Logger/LogTime.h>
#include <Logger/LogsManager.h>

#include <QSet>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

#include <ctime>

namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC); // 2024-01-01T00:00:00Z

// Sets the process's zone for one test and puts the previous one back.
class ScopedZone
{
public:
    explicit ScopedZone(const char *zone) : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedZone()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray previous_;
};

TEST(LogsManager, KeepsTheNewest300StampedWithTheirArrival)
{
    const ScopedZone zone("UTC0");
    int tick = 0;
    LogsManager manager([&tick] { return start.addSecs(tick); });
    for (tick = 1; tick <= 301; ++tick)
        manager.add(QStringLiteral("line %1").arg(tick));

    const QList<LogEntry> logs = manager.logsTemp();
    ASSERT_EQ(logs.size(), 300);
    EXPECT_EQ(logs.constFirst().message, "2024-01-01T00:00:02+0000 - line 2");
    EXPECT_EQ(logs.constLast().message, "2024-01-01T00:05:01+0000 - line 301");
    QSet<QUuid> ids;
    for (const LogEntry &entry : logs)
        ids.insert(entry.id);
    EXPECT_EQ(ids.size(), 300);
    EXPECT_FALSE(ids.contains(QUuid()));
}

struct ZoneCase
{
    const char *zone; // POSIX form, so no zone database is needed
    const char *withZone;
    const char *withoutZone;
};

void PrintTo(const ZoneCase &value, std::ostream *out)
{
    *out << value.zone;
}


class LogTimeZones : public testing::TestWithParam<ZoneCase>
{
};

TEST_P(LogTimeZones, StampLocalTimeAndNumericOffset)
{
    const ScopedZone zone(GetParam().zone);
    const QDateTime time = start.addSecs(3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(LogTime::withZone(time).view().toString(), GetParam().withZone);
    EXPECT_EQ(LogTime::withoutZone(time).view().toString(), GetParam().withoutZone);

    LogsManager manager([time] { return time; });
    manager.add(QStringLiteral("a line\n"));
    EXPECT_EQ(manager.logsTemp().constFirst().message, QString::fromUtf8(GetParam().withZone) + " - a line\n");
}

INSTANTIATE_TEST_SUITE_P(Offsets, LogTimeZones,
                         testing::Values(ZoneCase{"UTC0", "2024-01-01T03:04:05+0000", "2024-01-01T03:04:05"},
                                         ZoneCase{"<+0530>-5:30", "2024-01-01T08:34:05+0530", "2024-01-01T08:34:05"},
                                         ZoneCase{"<-0330>3:30", "2023-12-31T23:34:05-0330", "2023-12-31T23:34:05"},
                                         ZoneCase{"<+1345>-13:45", "2024-01-01T16:49:05+1345", "2024-01-01T16:49:05"}));

} // namespace
