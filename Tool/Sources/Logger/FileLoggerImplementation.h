#pragma once

#include "ProductConfiguration.h"

#include <Platform/LogText.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Appends the loggers' info and error lines to the live log file, moves it aside once it grows
// past maxLogSize, keeps the maxLogs newest moved-aside files (other files in the folder are not
// its own and stay), and drops lines instead of letting the live file grow past logOverflowLimit
// while it cannot be moved. Every process of the product appends to the same live file; a lock
// file next to it lets one process at a time move it. Nothing here reports a failure to its
// caller: a line that cannot be written is lost. A log folder that is a symbolic link or open to
// other users, and a live file that is a symbolic link, are refused, and the first refusal is
// said in one line on standard error.
//
// All work runs on one worker thread owned by the instance, one line at a time in the order the
// lines were handed over, so callers on any thread never wait for the disk and no Qt event loop
// is needed. A woken worker lets a burst of lines gather for a moment (gatherTime) before it
// writes them: where the disk is fast, a worker that took each line as it came went back to
// sleep after every line, and waking it cost the caller a system call per line.
class FileLoggerImplementation
{
public:
    struct Configuration
    {
        QString folder = FileLoggingLocation::path();
        QString baseName = bundleIdentifierBase();
        QString extension = QStringLiteral("log");
        qint64 maxLogSize = 5'000'000;        // bytes above which the live file is moved aside
        qint64 logOverflowLimit = 10'000'000; // bytes above which lines are dropped while it cannot be
        qint64 maxLogs = 10;                  // moved-aside files kept
        std::chrono::seconds maxLockTime{3600};
        std::function<QDateTime()> clock = &QDateTime::currentDateTime;
    };

    // The instance every FileLogger of the process writes through. It lives until the process
    // ends; what is queued when the process exits normally is still written.
    static FileLoggerImplementation &shared();

    FileLoggerImplementation();
    explicit FileLoggerImplementation(Configuration configuration);
    // Writes what is queued, then stops the worker.
    ~FileLoggerImplementation();

    FileLoggerImplementation(const FileLoggerImplementation &) = delete;
    FileLoggerImplementation &operator=(const FileLoggerImplementation &) = delete;

    // Queues one line as UTF-8, ending it with a line feed unless it already ends with one, and
    // returns at once.
    void appendLine(const Platform::LogText &line);
    // Returns once every line queued before the call has been written or dropped.
    void waitUntilWritten();
    // baseName + "-" + yyyyMMddHHmmss (local time) + "." + extension
    QString rotatedFileName(const QDateTime &time) const;

private:
    // Defined with the tests and benchmarks, which find the live file through it.
    friend struct FileLoggerImplementationTestAccess;

    // Lines one after the other, and where each ends.
    struct Lines
    {
        std::string bytes;
        std::vector<std::size_t> ends;
    };

    static constexpr std::chrono::microseconds gatherTime{1000};

    void run();
    void write(const Lines &lines);

    // The descriptor to write the next line to, or -1 when the line is to be dropped.
    int currentStream();
    void openLogFile();
    // A descriptor of the log folder, made when missing, or -1 when it cannot be had or is refused.
    int openFolder();
    void reportRefusal(const QString &reason);
    void rotateLog();
    // Whether the name has rotatedFileName's form, with any fourteen digits.
    bool isRotatedFileName(QStringView name) const;
    void pruneLogs() const;
    void removeStaleLock() const;
    void releaseLock(int lockDescriptor) const;

    const Configuration configuration_;
    const QString logName_;
    const QString logFilePath_;
    const QString lockFilePath_;
    const QByteArray encodedLogFilePath_;
    const QByteArray encodedLockFilePath_;
    const QByteArray encodedFolder_;
    const QByteArray encodedLogName_;

    // Touched by the worker only.
    int logDescriptor_ = -1;
    bool refusalReported_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    Lines queue_;
    std::uint64_t queuedCount_ = 0;
    std::uint64_t writtenCount_ = 0;
    // The worker waits for lines and nothing else: the next line wakes it. While it gathers a
    // burst or writes, lines are only queued.
    bool workerIdle_ = false;
    // Callers in waitUntilWritten(): the worker writes at once instead of gathering.
    int flushWaiters_ = 0;
    bool stopping_ = false;

    std::thread worker_;
};
