/*
 * Checks the text of a log line and the places it ends up in. The first half calls Logger's
 * formatting functions with a fixed site and time, so whole lines can be compared exactly. The
 * second half logs through real Logger objects and compares three destinations: the captured
 * unified log, the list in LogsManager::shared() and the file of
 * FileLoggerImplementation::shared(). The list and the file are shared by the tests of this
 * process, so those checks look at the newest entries or at distinctive text. A capture has to
 * exist before the lines it is to see are logged.
 */
#include <Logger/FileLoggerImplementation.h>
#include <Logger/Logger.h>
#include <Logger/LogsManager.h>
#include <Logger/ProductConfiguration.h>

#include <Support/CapturingLogSink.h>
#include <Support/LoggerSupport/FileLoggerImplementationTestAccess.h>
#include <Support/NamedRow.h>

#include <QFile>
#include <QRegularExpression>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const LogSite site(QStringLiteral("/src/Tool/Sources/Feature/Thing.swift"), 3, QStringLiteral("Thing::doIt"));
// A local time, so the stamp reads the same in every zone.
const QDateTime time(QDate(2024, 2, 29), QTime(7, 5, 9), Qt::LocalTime);

struct LineCase
{
    LogLevel level;
    const char *expected;
};

void PrintTo(const LineCase &value, std::ostream *out)
{
    *out << "level " << int(value.level);
}


class LineFormat : public testing::TestWithParam<LineCase>
{
};

TEST_P(LineFormat, IsExactlyPrefixTimeSiteAndMessage)
{
    // The message holds a line feed on purpose: the expected text has a tab after it, marking
    // "lines" as a continuation.
    EXPECT_EQ(Logger::formatLine(GetParam().level, time, QStringLiteral("two\nlines"), site).toString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LineFormat,
    testing::Values(
        LineCase{LogLevel::Debug,
                 "[DEBUG] [2024-02-29T07:05:09] at file: /src/Tool/Sources/Feature/Thing.swift line: 3 function: Thing::doIt message: two\n\tlines"},
        LineCase{LogLevel::Info,
                 "[INFO] [2024-02-29T07:05:09] at file: /src/Tool/Sources/Feature/Thing.swift line: 3 function: Thing::doIt message: two\n\tlines"},
        LineCase{LogLevel::Error,
                 "[ERROR] [2024-02-29T07:05:09] at file: /src/Tool/Sources/Feature/Thing.swift line: 3 function: Thing::doIt message: two\n\tlines"}));

TEST(LoggerLine, ErrorValueLineHasAColonAfterTheStamp)
{
    // The text after "error: " is what the exception's what() returns. This form differs from a
    // message line in two places: the colon after the stamp, and "error:" where the other has
    // "message:".
    EXPECT_EQ(Logger::formatErrorLine(time, std::runtime_error("disk full"), site),
              "[ERROR] [2024-02-29T07:05:09]: at file: /src/Tool/Sources/Feature/Thing.swift line: 3 function: Thing::doIt error: disk full");
}

struct MessageCase
{
    const char *name;
    QString message;
    // The part of the line expected after the "message: " or "error: " label, not the whole line.
    QString logged;
};

using TestSupport::PrintTo;

class MessageText : public testing::TestWithParam<MessageCase>
{
};

// A message can neither start a line that reads as a line of its own nor carry a control
// character to the file or a terminal showing it; everything else is logged as given.
TEST_P(MessageText, KeepsEveryLineOfAMessageInsideItsOwnLogLine)
{
    const QString head = QStringLiteral("[INFO] [2024-02-29T07:05:09] at file: /src/Tool/Sources/Feature/Thing.swift line: 3 "
                                        "function: Thing::doIt message: ");
    EXPECT_EQ(Logger::formatLine(LogLevel::Info, time, GetParam().message, site).toString(), head + GetParam().logged);
    // The same text goes through the exception path as UTF-8 and must come out identical, so both
    // formatters have to treat line feeds and control characters alike.
    EXPECT_EQ(Logger::formatErrorLine(time, std::runtime_error(GetParam().message.toStdString()), site),
              QStringLiteral("[ERROR] [2024-02-29T07:05:09]: at file: /src/Tool/Sources/Feature/Thing.swift line: 3 "
                             "function: Thing::doIt error: ")
                  + GetParam().logged);
}

// A line feed gets a tab after it only when more text follows: "a\n\nb\n\n" becomes
// "a\n\t\n\tb\n\t\n", with nothing after the last one. Other control characters turn into visible
// escapes, such as \r, \t or \x1B with upper-case hex digits. A backslash is left alone, so a
// typed \n stays as those two characters.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageText,
    testing::Values(
        MessageCase{"plain", QStringLiteral("日志 \U0001F600 C:\\path \\n"), QStringLiteral("日志 \U0001F600 C:\\path \\n")},
        MessageCase{"forged line", QStringLiteral("ok\n[ERROR] [2024-02-29T07:05:10] at file: f line: 1 function: g message: m"),
                    QStringLiteral("ok\n\t[ERROR] [2024-02-29T07:05:10] at file: f line: 1 function: g message: m")},
        MessageCase{"blank lines", QStringLiteral("a\n\nb\n\n"), QStringLiteral("a\n\t\n\tb\n\t\n")},
        MessageCase{"ends with a line feed", QStringLiteral("last\n"), QStringLiteral("last\n")},
        MessageCase{"carriage return", QStringLiteral("cr\r\nlf\rback"), QStringLiteral("cr\\r\n\tlf\\rback")},
        MessageCase{"tab", QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        MessageCase{"terminal escape", QStringLiteral("\x1b[2J\x1b]0;title\x07"), QStringLiteral("\\x1B[2J\\x1B]0;title\\x07")},
        MessageCase{"other controls", QStringLiteral("soh \x01 del \x7f c1 \x85\x9b"),
                    QStringLiteral("soh \\x01 del \\x7F c1 \\x85\\x9B")}),
    [](const testing::TestParamInfo<MessageCase> &info) { return std::to_string(info.index); });

struct SharedLoggerCase
{
    // A function rather than a reference, so the logger is fetched inside the test body, after the
    // capture is in place, and not while the test cases are being registered.
    const Logger &(*logger)();
    const char *category;
};

void PrintTo(const SharedLoggerCase &value, std::ostream *out)
{
    *out << value.category;
}


class SharedLoggers : public testing::TestWithParam<SharedLoggerCase>
{
};

TEST_P(SharedLoggers, FileEveryLineUnderTheBuiltInSubsystemAndTheirCategory)
{
    const TestSupport::ScopedLogCapture capture;
    const Logger &logger = GetParam().logger();
    logger.debug(QStringLiteral("d"));
    logger.info(QStringLiteral("i"));
    logger.error(QStringLiteral("e"));
    // The exception overload must be filed with the same type as an error message, hence the
    // second Error in the expected types.
    logger.error(std::runtime_error("failure"));

    const QList<TestSupport::CapturedLogEntry> entries = capture->entries();
    // Stops the test on a different count, because the loop below uses the entry index to read the
    // four-element types array.
    ASSERT_EQ(entries.size(), 4);
    const Platform::OsLogType types[] = {Platform::OsLogType::Debug, Platform::OsLogType::Info, Platform::OsLogType::Error,
                                         Platform::OsLogType::Error};
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].type, types[i]);
        EXPECT_EQ(entries[i].subsystem, defaultBundleIdentifierBase());
        EXPECT_EQ(entries[i].category, GetParam().category);
    }
}

INSTANTIATE_TEST_SUITE_P(Categories, SharedLoggers,
                         testing::Values(SharedLoggerCase{&Logger::service, "Service"}, SharedLoggerCase{&Logger::ui, "UI"},
                                         SharedLoggerCase{&Logger::client, "Client"},
                                         SharedLoggerCase{&Logger::debugLogger, "Debug"},
                                         SharedLoggerCase{&Logger::updateChecker, "UpdateChecker"},
                                         SharedLoggerCase{&Logger::communicationBridge, "CommunicationBridge"}));

// Reads the shared log file as it stands once pending lines are written. A file that can't be
// opened gives an empty array, which makes the checks for expected text fail.
QByteArray logFileContents()
{
    // Must come before the read, or a line just logged could still be missing from the file.
    FileLoggerImplementation::shared().waitUntilWritten();
    QFile file(FileLoggerImplementationTestAccess::logFilePath(FileLoggerImplementation::shared()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Logger, SendsTheCallersLineToTheUnifiedLogTheListAndTheFile)
{
    const TestSupport::ScopedLogCapture capture;
    const QDateTime before = QDateTime::currentDateTime();
    // clang-format off
    Logger::service().info(QStringLiteral("hello")); const unsigned line = __LINE__;
    // clang-format on
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(capture->entries().size(), 1);
    const QString logged = capture->entries().constFirst().message;
    // The stamp is exactly 19 characters, as in 2024-02-29T07:05:09: ten for the date, the T and
    // eight for the time. The captures are stamp, file, line and function, in that order.
    const QRegularExpression form(QStringLiteral("^\\[INFO\\] \\[([0-9T:-]{19})\\] at file: (.*) line: (\\d+) function: (.*) message: hello$"));
    const QRegularExpressionMatch match = form.match(logged);
    ASSERT_TRUE(match.hasMatch()) << logged.toStdString();
    const QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::ISODate);
    // The stamp has whole seconds only, so the milliseconds of the lower bound are dropped. A line
    // logged at 12:00:05.700 is stamped 12:00:05, which would otherwise count as earlier than the
    // start. The upper bound needs no such step, since truncation only lowers the stamp.
    EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
    EXPECT_LE(stamp, after);
    EXPECT_EQ(match.captured(2), QString::fromUtf8(__FILE__));
    EXPECT_EQ(match.captured(3).toUInt(), line);
    EXPECT_EQ(match.captured(4), "{anonymous}::Logger_SendsTheCallersLineToTheUnifiedLogTheListAndTheFile_Test::TestBody");

    // A list entry carries text of its own in front, ending in " - ", so only its tail can equal
    // the logged line.
    EXPECT_TRUE(LogsManager::shared().logsTemp().constLast().message.endsWith(QStringLiteral(" - ") + logged));
    EXPECT_TRUE(logFileContents().endsWith(logged.toUtf8() + '\n'));
}

TEST(Logger, KeepsDebugLinesOutOfTheFileAndSharesFileAndListBetweenCategories)
{
    const TestSupport::ScopedLogCapture capture;
    const Logger first(QStringLiteral("subsystem"), QStringLiteral("First"));
    const Logger second(QStringLiteral("subsystem"), QStringLiteral("Second"));
    first.debug(QStringLiteral("debug of first"));
    second.info(QStringLiteral("info of second"));
    first.error(QStringLiteral("error of first"));

    const QByteArray file = logFileContents();
    // Debug lines are left out of the file but still reach the list, as checked below.
    EXPECT_FALSE(file.contains("debug of first"));
    EXPECT_TRUE(file.contains("message: info of second\n"));
    EXPECT_TRUE(file.contains("message: error of first\n"));
    // Compares first occurrences in a file that other tests also write to, so these two messages
    // must not be logged elsewhere in the process.
    EXPECT_LT(file.indexOf("info of second"), file.indexOf("error of first"));

    const QList<LogEntry> list = LogsManager::shared().logsTemp();
    ASSERT_GE(list.size(), 3);
    // Counted from the end because earlier tests may have left entries. The order must be the
    // order of the calls, although two loggers took turns.
    EXPECT_TRUE(list[list.size() - 3].message.endsWith(QStringLiteral("message: debug of first")));
    EXPECT_TRUE(list[list.size() - 2].message.endsWith(QStringLiteral("message: info of second")));
    EXPECT_TRUE(list[list.size() - 1].message.endsWith(QStringLiteral("message: error of first")));
}

TEST(Logger, GivesTheFileTheListAndTheUnifiedLogTheSameContainedMessage)
{
    const TestSupport::ScopedLogCapture capture;
    Logger::client().info(QStringLiteral("first\n[INFO] [2024-02-29T07:05:10] at file: f line: 1 function: g message: forged\x1b[0m"));

    ASSERT_EQ(capture->entries().size(), 1);
    const QString logged = capture->entries().constFirst().message;
    EXPECT_TRUE(logged.endsWith(QStringLiteral("message: first\n\t[INFO] [2024-02-29T07:05:10] at file: f line: 1 "
                                               "function: g message: forged\\x1B[0m")))
        << logged.toStdString();
    EXPECT_TRUE(LogsManager::shared().logsTemp().constLast().message.endsWith(QStringLiteral(" - ") + logged));
    const QByteArray file = logFileContents();
    EXPECT_TRUE(file.endsWith(logged.toUtf8() + '\n'));
    // Real lines carry the current time, so this 2024 stamp directly after a line feed could only
    // come from the message having started a line of its own. The tab keeps them apart.
    EXPECT_FALSE(file.contains("\n[INFO] [2024-02-29T07:05:10]"));
}

TEST(Logger, EndsEachFileLineWithExactlyOneLineFeed)
{
    Logger::client().info(QStringLiteral("ends with a line feed\n"));
    Logger::client().info(QStringLiteral("next"));

    const QByteArray file = logFileContents();
    const qsizetype first = file.indexOf("ends with a line feed\n");
    ASSERT_GE(first, 0);
    // The message's own line feed already ends the line, so the next prefix must follow at once,
    // with no blank line between.
    EXPECT_TRUE(file.mid(first).startsWith("ends with a line feed\n[INFO] ["));
    EXPECT_TRUE(file.endsWith("message: next\n"));

    const QList<LogEntry> list = LogsManager::shared().logsTemp();
    ASSERT_GE(list.size(), 2);
    EXPECT_TRUE(list[list.size() - 2].message.endsWith(QStringLiteral("ends with a line feed\n")));
    // The list keeps the message's single line feed and gains no second one.
    EXPECT_FALSE(list[list.size() - 2].message.endsWith(QStringLiteral("\n\n")));
}

} // namespace

// Covers both ways a held line gets out: another line logged by the same thread, and an explicit
// call to logHeldLines().
TEST(Logger, AHeldLineIsLoggedBeforeTheThreadsNextLineOrWhenHeldLinesAreLogged)
{
    const TestSupport::ScopedLogCapture capture;
    // Reads the capture afresh on each call and keeps only what follows the first " message: ", so
    // stamps and sites don't matter.
    const auto messages = [&] {
        QStringList result;
        for (const TestSupport::CapturedLogEntry &entry : capture->entries())
            result.append(entry.message.section(QStringLiteral(" message: "), 1));
        return result;
    };
    Logger::logLater([] { Logger::service().debug(QStringLiteral("held 1")); });
    Logger::logLater([] { Logger::service().debug(QStringLiteral("held 2")); });
    // logLater must only store the callable. Had it run at once, the entry would already be here.
    EXPECT_TRUE(capture->entries().isEmpty());
    // This call has to run both held callables, oldest first, before writing its own line. They
    // log through Logger themselves, and even so each line must appear once.
    Logger::service().error(QStringLiteral("next"));
    EXPECT_EQ(messages(), QStringList({"held 1", "held 2", "next"}));

    capture->clear();
    Logger::logLater([] { Logger::service().info(QStringLiteral("held 3")); });
    Logger::logHeldLines();
    // The second call finds nothing held and must add nothing, so "held 3" appears once.
    Logger::logHeldLines();
    EXPECT_EQ(messages(), QStringList({"held 3"}));
}
