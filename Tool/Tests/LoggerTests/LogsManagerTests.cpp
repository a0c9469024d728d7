/*
 * Checks the in-memory log list: how many lines it keeps, how a line is stamped and cut, and how a
 * time is written in zones with different offsets. Every test gives LogsManager a clock of its
 * own, so the stamps are known in advance, and sets the zone through ScopedZone before a line is
 * added. The zone belongs to the whole process, which is why it is put back when the test's scope
 * ends.
 */
#include <Logger/LogTime.h>
#include <Logger/LogsManager.h>

#include <QSet>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1704067200, Qt::UTC); // 2024-01-01T00:00:00Z

// Sets the process's zone for one test and puts the previous one back.
class ScopedZone
{
public:
    explicit ScopedZone(const char *zone) : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        // The C library may go on using the old zone until tzset reads the variable again.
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
    // Tells an unset TZ from an empty one, since the saved text is empty in both cases.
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
    // A set drops duplicates, so 300 members mean that no two entries share an id.
    QSet<QUuid> ids;
    for (const LogEntry &entry : logs)
        ids.insert(entry.id);
    EXPECT_EQ(ids.size(), 300);
    EXPECT_FALSE(ids.contains(QUuid()));
}

// A line beyond the limit is cut at a character's start, and what the list keeps holds no more
// than the text kept: not the message buffer a line's tail came from.
TEST(LogsManager, KeepsABoundedHeadOfEachLine)
{
    const ScopedZone zone("UTC0");
    const qsizetype limit = LogsManager::lineLimit;
    const QString cut = LogsManager::cutMark.toString();
    const QString letters(limit, u'a');
    const QString clef = QStringLiteral("\U0001D11E"); // two UTF-16 units
    struct Case
    {
        const char *name;
        QString head;
        QByteArray owner; // the message buffer the line's tail is taken from
        qsizetype tailStart;
        qsizetype tailSize;
        QString kept;
    };
    const QByteArray megabyte(1024 * 1024, 'b');
    // The head uses up the limit first: "head " takes 5, leaving limit - 5 for the tail. The clef
    // needs two units where one is left, so it goes whole. The tail counts in bytes: limit - 1
    // letters and a three-byte character make limit + 2, which is cut although it is just limit
    // UTF-16 units.
    const std::vector<Case> cases{
        {"a head of 1 MB", QString(1024 * 1024, u'a'), {}, 0, 0, letters + cut},
        {"a tail of 1 MB", QStringLiteral("head "), megabyte, 0, megabyte.size(), QStringLiteral("head ") + QString(limit - 5, u'b') + cut},
        {"a short tail of a 1 MB message", QStringLiteral("head "), megabyte, 100, 10, QStringLiteral("head bbbbbbbbbb")},
        {"exactly the limit", letters, {}, 0, 0, letters},
        {"a surrogate pair across the limit", letters.first(limit - 1) + clef, {}, 0, 0, letters.first(limit - 1) + cut},
        {"a character of three bytes across the limit", QString(), QByteArray(limit - 1, 'b') + "\xE2\x82\xAC", 0, limit + 2,
         QString(limit - 1, u'b') + cut},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Copies the bytes, so the buffer is not shared with the table and isDetached answers for
        // the list alone.
        QByteArray owner(testCase.owner.constData(), testCase.owner.size());
        LogsManager manager([] { return start; });
        // The LogText is a temporary that is gone after this statement; a buffer still shared then
        // is held by the list.
        manager.add(Platform::LogText(testCase.head, owner, QByteArrayView(owner).sliced(testCase.tailStart, testCase.tailSize)));
        EXPECT_EQ(manager.logsTemp().constFirst().message, QStringLiteral("2024-01-01T00:00:00+0000 - ") + testCase.kept);
        EXPECT_TRUE(owner.isEmpty() || owner.isDetached()) << "the list holds the message buffer";
    }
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

// POSIX offsets are positive to the west, so "-5:30" lies ahead of UTC: 03:04:05 becomes 08:34:05.
// With "3:30" the same moment falls on the previous day and year.
INSTANTIATE_TEST_SUITE_P(Offsets, LogTimeZones,
                         testing::Values(ZoneCase{"UTC0", "2024-01-01T03:04:05+0000", "2024-01-01T03:04:05"},
                                         ZoneCase{"<+0530>-5:30", "2024-01-01T08:34:05+0530", "2024-01-01T08:34:05"},
                                         ZoneCase{"<-0330>3:30", "2023-12-31T23:34:05-0330", "2023-12-31T23:34:05"},
                                         ZoneCase{"<+1345>-13:45", "2024-01-01T16:49:05+1345", "2024-01-01T16:49:05"}));

} // namespace
