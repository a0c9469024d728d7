/*
 * Checks that a message whose tail is a view into a larger byte buffer is logged exactly like the
 * same message joined into one QString. Each row passes through the line formatter, then through a
 * Logger into the capturing sink and the in-memory list, and last through FileLoggerImplementation
 * into a real file. The joined form supplies the expected text each time, so the escapes are not
 * spelled out here.
 */
#include <Logger/FileLoggerImplementation.h>
#include <Logger/LogMessage.h>
#include <Logger/Logger.h>
#include <Logger/LogsManager.h>

#include <Support/CapturingLogSink.h>
#include <Support/LoggerSupport/FileLoggerImplementationTestAccess.h>
#include <Support/NamedRow.h>

#include <QFile>
#include <QTemporaryDir>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

namespace {

const LogSite site(QStringLiteral("/src/Tool/Sources/Feature/Thing.swift"), 3, QStringLiteral("Thing::doIt"));
const QDateTime time(QDate(2024, 2, 29), QTime(7, 5, 9), Qt::LocalTime);

struct SharedCase
{
    const char *name;
    QString lead;
    QByteArray tail;
};

using TestSupport::PrintTo;

QByteArray repeated(char byte, int count)
{
    return QByteArray(count, byte);
}

class SharedMessage : public testing::TestWithParam<SharedCase>
{
protected:
    // The tail inside a larger buffer, as a message's params are.
    Platform::LogText message() const
    {
        const QByteArray &tail = GetParam().tail;
        owner_ = R"({"jsonrpc":"2.0","params":)" + tail + "}";
        // The text before the tail is 26 bytes long, so the view starts at the tail's first byte
        // and leaves out the closing brace. A change to that text must change this number too.
        return Platform::LogText(GetParam().lead, owner_, QByteArrayView(owner_).sliced(26, tail.size()));
    }
    // Decoding replaces bytes that are not UTF-8, so the shared form has to arrive at the same
    // replacements.
    QString joined() const { return GetParam().lead + QString::fromUtf8(GetParam().tail); }

private:
    // Mutable because the const message() builds it anew on each call.
    mutable QByteArray owner_;
};

// A message whose tail stays shared with the buffer it came from is logged exactly as the same
// message joined into one text: the same escapes, in every sink.
TEST_P(SharedMessage, IsLoggedAsTheJoinedMessageInEverySink)
{
    EXPECT_EQ(Logger::formatLine(LogLevel::Debug, time, message(), site).toString(),
              Logger::formatLine(LogLevel::Debug, time, joined(), site).toString());

    const TestSupport::ScopedLogCapture capture;
    Logger(QStringLiteral("subsystem"), QStringLiteral("Shared")).debug(message());
    ASSERT_EQ(capture->entries().size(), 1);
    const QString logged = capture->entries().constFirst().message;
    EXPECT_TRUE(logged.endsWith(QStringLiteral(" message: ") + LogMessage::contained(joined()))) << logged.toStdString();
    // The shared list also holds lines from earlier tests in the process, so just its last entry
    // is compared.
    EXPECT_TRUE(LogsManager::shared().logsTemp().constLast().message.endsWith(QStringLiteral(" - ") + logged));

    const QTemporaryDir folder;
    FileLoggerImplementation::Configuration configuration;
    configuration.folder = folder.filePath(QStringLiteral("Logs"));
    FileLoggerImplementation writer(configuration);
    const Platform::LogText line = Logger::formatLine(LogLevel::Info, time, message(), site);
    writer.appendLine(line);
    // Without this wait the file could be read before the line is in it.
    writer.waitUntilWritten();
    QFile file(FileLoggerImplementationTestAccess::logFilePath(writer));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString expected = Logger::formatLine(LogLevel::Info, time, joined(), site).toString();
    EXPECT_EQ(file.readAll(), expected.toUtf8() + (expected.endsWith(u'\n') ? "" : "\n"));
}

// The long rows vary where a special byte falls. After 63 letters, the two bytes of U+0085 land at
// offsets 63 and 64, on either side of a 64-byte boundary. U+00A0 starts with the same byte, C2,
// but is no control character. Some literals are split because a following "b" would be read as
// part of the hexadecimal escape. Tests are named by index, as GoogleTest does not accept spaces
// in names.
INSTANTIATE_TEST_SUITE_P(
    Messages, SharedMessage,
    testing::Values(
        SharedCase{"document", QStringLiteral("LSP sendNotification: textDocument/didChange - "),
                   R"({"contentChanges":[{"text":"let a = 1\n\tb"}],"textDocument":{"uri":"file:///a b.swift","version":2}})"},
        SharedCase{"multi-byte", QStringLiteral("lead - "), "\xE6\x97\xA5\xE5\xBF\x97 \xF0\x9F\x98\x80 \xC2\xA0 \xC3\xA9"},
        SharedCase{"control in the tail", QStringLiteral("lead - "), "a\tb\r\n[ERROR] forged"},
        SharedCase{"C1 in the tail", QStringLiteral("lead - "), "a\xC2\x85" "b\xC2\x9B"},
        SharedCase{"control in the lead", QStringLiteral("two\nlines - "), "tail"},
        SharedCase{"line feed at the end", QStringLiteral("lead - "), "last\n"},
        SharedCase{"not UTF-8", QStringLiteral("lead - "), "a\xFF\xC0\x80\xED\xA0\x80" "b"},
        SharedCase{"empty tail", QStringLiteral("lead\t- "), ""},
        SharedCase{"escape deep in a long tail", QStringLiteral("lead - "), repeated('a', 130) + "\x1b[2J" + repeated('b', 70)},
        SharedCase{"C1 across a block", QStringLiteral("lead - "), repeated('a', 63) + "\xC2\x85" + repeated('b', 64)},
        SharedCase{"long and plain", QStringLiteral("lead - "), repeated('a', 64) + "\xC2\xA0" + repeated('b', 200)}),
    [](const testing::TestParamInfo<SharedCase> &info) { return std::to_string(info.index); });

} // namespace
