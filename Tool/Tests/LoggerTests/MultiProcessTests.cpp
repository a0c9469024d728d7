#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Two processes of the product append to one live file while it crosses the size limit again and
// again. Lines may be dropped only above the overflow limit and may be lost only by pruning; both
// are out of reach here (the writers' overflow limit and kept-file count are unbounded), so every
// line of both processes must be found exactly once, whole, in the live or a rotated file.
TEST(ProcessesSharingTheLogFile, LoseNoLineAndLeaveNoLock)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Logs"));
    const int lineCount = 20000;
    const char *tags[] = {"first", "second"};

    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char *tag : tags) {
        auto writer = std::make_unique<QProcess>();
        // Both clocks start at the same second, so their rotations compete for the same names.
        writer->start(QStringLiteral(LOG_WRITER_PROCESS),
                      {folder, QStringLiteral("com.example.product"), QString::fromLatin1(tag), QString::number(lineCount),
                       QStringLiteral("60000"), QStringLiteral("1900000000")});
        writers.push_back(std::move(writer));
    }
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000)) << writer->errorString().toStdString();
        ASSERT_EQ(writer->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(files.contains(QStringLiteral("com.example.product.log.lock")));
    EXPECT_GT(files.size(), 10) << "the writers rotated too rarely to meet";

    QHash<QByteArray, int> seen;
    for (const QString &name : files) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        ASSERT_TRUE(content.isEmpty() || content.endsWith('\n')) << name.toStdString();
        for (const QByteArray &text : content.split('\n')) {
            if (!text.isEmpty())
                ++seen[text];
        }
    }
    ASSERT_EQ(seen.size(), 2 * lineCount);
    const QByteArray padding(40, 'x');
    for (const char *tag : tags) {
        for (int i = 0; i < lineCount; ++i) {
            const QByteArray text = QByteArray(tag) + ' ' + QByteArray::number(i) + ' ' + padding;
            ASSERT_EQ(seen.value(text), 1) << text.toStdString();
        }
    }
}

} // namespace
