// Writes numbered lines through its own FileLoggerImplementation, as one more process of the
// product would.
//   LogWriterProcess <folder> <base name> <tag> <line count> <max log size> <first clock second>
// Each line is "<tag> <number> <padding>\n". The clock starts at the given second (since the
// epoch) and moves one second per reading, so every rotation of this process names a new file
// while the rotations of two processes started at the same second meet on the same names.

#include <Logger/FileLoggerImplementation.h>

#include <QString>

#include <cstdlib>
#include <limits>

int main(int argc, char **argv)
{
    if (argc != 7)
        return 2;
    const QString tag = QString::fromLocal8Bit(argv[3]);
    const int lineCount = std::atoi(argv[4]);
    qint64 second = std::atoll(argv[6]);

    FileLoggerImplementation::Configuration configuration;
    configuration.folder = QString::fromLocal8Bit(argv[1]);
    configuration.baseName = QString::fromLocal8Bit(argv[2]);
    configuration.maxLogSize = std::atoll(argv[5]);
    configuration.logOverflowLimit = std::numeric_limits<qint64>::max();
    configuration.maxLogs = std::numeric_limits<qint64>::max();
    configuration.clock = [&second] { return QDateTime::fromSecsSinceEpoch(second++); };
    FileLoggerImplementation writer(std::move(configuration));

    const QString padding(40, u'x');
    for (int i = 0; i < lineCount; ++i)
        writer.appendLine(QStringLiteral("%1 %2 %3").arg(tag).arg(i).arg(padding));
    writer.waitUntilWritten();
    return 0;
}
