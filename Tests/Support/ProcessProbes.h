#pragma once

#include "AwaitHelpers.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QtGlobal>

#include <string>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TestSupport {

// True while the process exists, also as a zombie nobody has reaped.
inline bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// The bytes waiting unread in the standard input of a process whose input is a pipe; -1 when
// that cannot be found out. The pipe is opened a second time through /proc, which leaves its
// content alone.
inline int unreadStandardInput(qint64 pid)
{
    const int descriptor = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    int count = -1;
    if (::ioctl(descriptor, FIONREAD, &count) != 0)
        count = -1;
    ::close(descriptor);
    return count;
}

// The first line the process writes on its standard output, trimmed: how a child tells that it
// is ready or where it can be reached. Empty when it ends, or the time runs out, before a whole
// line.
inline QByteArray firstOutputLine(QProcess &process, std::chrono::milliseconds timeout = defaultTimeout)
{
    waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, timeout);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

// The file descriptors this process has open.
inline int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// The fields of /proc/<pid>/stat after the name: the state, the parent's id, ... Nothing for a
// process that has ended (also one reaped after it was listed).
inline QList<QByteArray> processStatus(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 ? QList<QByteArray>() : line.mid(nameEnd + 2).split(' ');
}

// The ids of this process's children, zombies included.
inline QList<qint64> childProcesses()
{
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    QList<qint64> children;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 pid = name.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        const QList<QByteArray> status = processStatus(pid);
        if (status.size() > 1 && status[1] == self)
            children.append(pid);
    }
    return children;
}

} // namespace TestSupport
